#include "records/record_location.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/support/qt_printers.h"

namespace {

// "sqlite FILE" or "postgres USER@HOST:PORT/DATABASE LOCALFILE", with whatever else it holds.
QString Named(const RecordLocation& l) {
  const QString server =
      QStringLiteral("%1@%2:%3/%4").arg(l.user, l.host).arg(l.port).arg(l.database);
  return l.kind == RecordLocation::Kind::Sqlite
             ? "sqlite " + l.file + (server == "@:5432/" ? "" : " " + server)
             : "postgres " + server + " " + l.localFile + l.file;
}

TEST(RecordLocation, ParsesFilesAndServers) {
  const QString home = DefaultRecordsFile();
  // the value, VELD32_RECORDS (null: unset), what it names
  const std::array<QString, 3> cases[] = {
      {"", {}, "sqlite " + home},
      {"", "/tmp/env.sqlite", "sqlite /tmp/env.sqlite"},
      {"/data/line.sqlite", "/tmp/env.sqlite", "sqlite /data/line.sqlite"},
      {"postgresql://qa@db1/line", {}, "postgres qa@db1:5432/line " + home},
      {"", "postgresql://qa@db1:6543/line", "postgres qa@db1:6543/line " + home}};
  for (const auto& [value, environment, named] : cases) {
    if (environment.isNull())
      qunsetenv("VELD32_RECORDS");
    else
      qputenv("VELD32_RECORDS", environment.toUtf8());
    const ParsedLocation parsed = ParseRecordLocation(value);
    qunsetenv("VELD32_RECORDS");
    EXPECT_EQ(parsed.error, QString());
    EXPECT_EQ(Named(parsed.location), named) << value.toStdString();
  }
  for (const char* refused :
       {"postgresql://qa:secret@db1/line", "postgresql://db1/line", "postgresql://qa@db1/",
        "postgresql://qa@db1:99999/line", "postgresql://qa@/line", "postgresql://qa@db1/line/2",
        "postgresql://qa@db1/line?sslmode=off", "postgresql://qa@db1/line#2",
        "postgresql://qa@db1:0/line", "postgresql://qa@db1/li%zzne"}) {
    const QString error = ParseRecordLocation(refused).error;
    EXPECT_TRUE(!error.isEmpty() && !error.contains("secret"))
        << refused << ": " << error.toStdString();
  }
}

}  // namespace
