#include "records/record_location.h"

#include <gtest/gtest.h>

#include "tests/support/qt_printers.h"

namespace {

struct EnvironmentValue {
  explicit EnvironmentValue(const QByteArray& value) {
    if (value.isNull())
      qunsetenv("VELD32_RECORDS");
    else
      qputenv("VELD32_RECORDS", value);
  }
  ~EnvironmentValue() { qunsetenv("VELD32_RECORDS"); }
};

TEST(RecordLocation, ParsesFilesAndServers) {
  using Kind = RecordLocation::Kind;
  struct Case {
    QString value;
    QByteArray environment;
    bool ok;
    Kind kind;
    QString file, user, host, database;
    int port;
  };
  const QString home = DefaultRecordsFile();
  const std::vector<Case> cases = {
      {"", {}, true, Kind::Sqlite, home, "", "", "", 5432},
      {"", "/tmp/env.sqlite", true, Kind::Sqlite, "/tmp/env.sqlite", "", "", "", 5432},
      {"/data/line.sqlite", "/tmp/env.sqlite", true, Kind::Sqlite, "/data/line.sqlite", "", "", "",
       5432},
      {"postgresql://qa@db1/line", {}, true, Kind::Postgres, "", "qa", "db1", "line", 5432},
      {"", "postgresql://qa@db1:6543/line", true, Kind::Postgres, "", "qa", "db1", "line", 6543},
      {"postgresql://qa:secret@db1/line", {}, false, Kind::Sqlite, "", "", "", "", 5432},
      {"postgresql://db1/line", {}, false, Kind::Sqlite, "", "", "", "", 5432},
      {"postgresql://qa@db1/", {}, false, Kind::Sqlite, "", "", "", "", 5432},
      {"postgresql://qa@db1:99999/line", {}, false, Kind::Sqlite, "", "", "", "", 5432},
      {"postgresql://qa@/line", {}, false, Kind::Sqlite, "", "", "", "", 5432},
      {"postgresql://qa@db1/line/2", {}, false, Kind::Sqlite, "", "", "", "", 5432},
      {"postgresql://qa@db1/line?sslmode=off", {}, false, Kind::Sqlite, "", "", "", "", 5432},
      {"postgresql://qa@db1/line#2", {}, false, Kind::Sqlite, "", "", "", "", 5432},
      {"postgresql://qa@db1:0/line", {}, false, Kind::Sqlite, "", "", "", "", 5432},
      {"postgresql://qa@db1/li%zzne", {}, false, Kind::Sqlite, "", "", "", "", 5432},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.value + " / " + QString::fromUtf8(c.environment)).toStdString());
    const EnvironmentValue environment(c.environment);
    const ParsedLocation parsed = ParseRecordLocation(c.value);
    EXPECT_EQ(parsed.error.isEmpty(), c.ok) << parsed.error.toStdString();
    if (!c.ok) {
      EXPECT_FALSE(parsed.error.contains(QStringLiteral("secret")));
      continue;
    }
    EXPECT_EQ(parsed.location.kind, c.kind);
    EXPECT_EQ(parsed.location.file, c.file);
    EXPECT_EQ(parsed.location.user, c.user);
    EXPECT_EQ(parsed.location.host, c.host);
    EXPECT_EQ(parsed.location.database, c.database);
    EXPECT_EQ(parsed.location.port, c.port);
    if (c.kind == Kind::Postgres) {
      EXPECT_EQ(parsed.location.localFile, home);
    }
  }
}

}  // namespace
