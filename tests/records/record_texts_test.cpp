// Records as texts: a records location parsed, a record as CSV.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "records/record_location.h"
#include "records/record_row.h"
#include "tests/records/sample_records.h"
#include "tests/support/csv_cells.h"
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
  qunsetenv("VELD32_RECORDS");
  for (const auto& [value, environment, named] : cases) {
    if (!environment.isNull()) qputenv("VELD32_RECORDS", environment.toUtf8());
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

// A record as CSV: every cell under its column, as stored, safe for a spreadsheet.
TEST(RecordRow, EveryCellUnderItsColumnAsStoredAndSafe) {
  ProgramSettings one = SampleRun({}, 1, {}, RunOutcome::Pass, SampleTime(0)).settings, two = one;
  two.number = 2;
  two.mode = TestMode::SingleMeasure;
  using Run = RunRecord&;
  using Change = ProgramChange&;
  const struct {
    std::function<void(Run, Change)> set;
    bool change;  // the cell is the change's, else the run's
    QByteArray column, cell;
  } cases[] = {
      {[](Run r, Change) { r.dut = "E-1"; }, false, "dut", "E-1"},
      {[](Run r, Change) { r.operatorName = "two\nlines"; }, false, "operator", "two\nlines"},
      {[](Run r, Change) { r.station = "=1+2"; }, false, "station", "'=1+2"},
      {[](Run r, Change) { r.impedanceOhms.reset(); }, false, "impedance_ohms", ""},
      {[](Run r, Change) { r.impedanceOhms = 62.5; }, false, "impedance_ohms", "62.5"},
      {[](Run r, Change) { r.outcome = RunOutcome::Error, r.errorText = "no reply, \"again\""; },
       false, "error", "no reply, \"again\""},
      {[](Run r, Change) { r.outcome = RunOutcome::Error; }, false, "verdict", "error"},
      {[](Run, Change) {}, false, "duration_s", "30"},
      {[](Run r, Change) { r.tester.calibrationOverdue = true; }, false, "calibration_overdue",
       "true"},
      {[](Run, Change c) { c.action = "-service"; }, true, "action", "'-service"},
      {[=](Run, Change c) {
         c.programsSent = {one, two};
       },
       true, "programs_sent",
       "[{\"program\":1,\"current_mA\":20,\"frequency_Hz\":50,\"pulse_width_us\":250,"
       "\"mode\":\"duration\",\"duration_s\":30,\"pass_ohms\":150,\"fail_ohms\":1000},"
       "{\"program\":2,\"current_mA\":20,\"frequency_Hz\":50,\"pulse_width_us\":250,"
       "\"mode\":\"single\",\"duration_s\":30,\"pass_ohms\":150,\"fail_ohms\":1000}]"},
      {[](Run, Change) {}, true, "programs_echoed", "[]"}};
  for (const auto& c : cases) {
    RunRecord run = SampleRun("E-0", 1, 50, RunOutcome::Pass, SampleTime(0));
    ProgramChange change;
    c.set(run, change);
    const RecordRow row = c.change ? ChangeRow(change) : RunRow(run);
    const QByteArray line = CsvLine(row);
    const QList<QList<QByteArray>> read = CsvCells(CsvHeader(row) + line);
    ASSERT_TRUE(line.endsWith('\n') && read.size() == 2 && read[1].size() == read[0].size() &&
                read[0].contains(c.column))
        << line.toStdString();
    EXPECT_EQ(read[1][read[0].indexOf(c.column)], c.cell) << line.toStdString();
  }
}

}  // namespace
