// The progress of table work as the window shows it: the share of the whole
// build and the time left, replayed from the progress that real builds of
// the 7-8 pair reported (each table generated, then saved), at the times
// they reported it; and a step that the plan did not expect.
#include <cmath>
#include <vector>

#include <QTest>

#include "table_work_plan.h"

namespace tessarion::app::testing {

namespace {

// A step's progress: seconds since the step began, and the share of its
// work the engine reported.
struct Point {
  double seconds;
  double fraction;
};

// A build as it ran: the generation of p815 and of p17 and their saving,
// in the order the window builds them.
struct RecordedBuild {
  const char* conditions;
  std::vector<Point> p815;
  double p815Saving;
  std::vector<Point> p17;
  double p17Saving;
};

// Two cores shared with two compilers and other builds at a steady load of
// 9 to 11: the build had 26 % of the processor time (133 s, where it takes
// 67 s of two idle cores). (Where the load grows during a build, the time
// left grows with it: no estimate from the work done can know that.)
const RecordedBuild kLoaded = {
    "two cores, load 10",
    {{0.0, 0.000},   {6.3, 0.010},   {6.9, 0.012},   {7.8, 0.015},   {8.7, 0.017},   {10.5, 0.019},
     {13.7, 0.021},  {15.1, 0.023},  {15.9, 0.025},  {17.1, 0.027},  {18.2, 0.029},  {18.7, 0.031},
     {19.2, 0.034},  {20.0, 0.036},  {21.0, 0.040},  {22.8, 0.045},  {24.3, 0.052},  {26.2, 0.064},
     {31.7, 0.083},  {41.8, 0.112},  {61.4, 0.155},  {86.0, 0.215},  {130.2, 0.294}, {180.6, 0.392},
     {234.4, 0.501}, {285.1, 0.614}, {325.5, 0.721}, {372.5, 0.812}, {411.2, 0.882}, {444.3, 0.930},
     {456.9, 0.959}, {465.0, 0.975}, {470.5, 0.983}, {473.3, 0.987}, {474.9, 0.989}, {475.5, 0.992},
     {475.9, 0.994}, {476.2, 0.996}, {476.5, 0.998}, {478.0, 1.000}},
    0.88,
    {{0.0, 0.000},  {2.3, 0.022},  {2.4, 0.026},  {2.5, 0.030},  {2.7, 0.034},  {2.9, 0.039},
     {3.0, 0.043},  {3.2, 0.047},  {3.4, 0.052},  {3.7, 0.056},  {3.9, 0.061},  {4.1, 0.066},
     {4.3, 0.072},  {4.7, 0.080},  {5.1, 0.091},  {5.9, 0.109},  {7.2, 0.137},  {9.0, 0.179},
     {11.7, 0.239}, {15.6, 0.320}, {20.5, 0.419}, {26.2, 0.532}, {32.0, 0.647}, {37.1, 0.752},
     {41.5, 0.838}, {43.8, 0.899}, {45.4, 0.937}, {46.9, 0.959}, {47.8, 0.971}, {48.6, 0.978},
     {49.0, 0.983}, {49.2, 0.987}, {49.3, 0.991}, {49.4, 0.996}, {49.6, 1.000}},
    0.19,
};

struct Event {
  double seconds;  // since the build began
  TableProgress progress;
};

std::vector<Event> Replay(const RecordedBuild& build) {
  std::vector<Event> events;
  double start = 0;
  auto add = [&](TableId table, const std::vector<Point>& generating, double saving) {
    for (const Point& p : generating)
      events.push_back({start + p.seconds, {table, TablePhase::kGenerating, p.fraction}});
    start += generating.back().seconds;
    events.push_back({start, {table, TablePhase::kSaving, 0.0}});
    events.push_back({start + saving, {table, TablePhase::kSaving, 1.0}});
    start += saving;
  };
  add(TableId::k8to15, build.p815, build.p815Saving);
  add(TableId::k1to7, build.p17, build.p17Saving);
  return events;
}

const TableId kPair[] = {TableId::k8to15, TableId::k1to7};

}  // namespace

class TestTableProgress : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void wholeBuild_data();
  void wholeBuild();
  void stepNotPlanned();
};

void TestTableProgress::wholeBuild_data() {
  QTest::addColumn<int>("build");
  QTest::newRow(kLoaded.conditions) << 0;
}

void TestTableProgress::wholeBuild() {
  // The share grows with the whole build and never goes back; from 10 % on
  // the time left is within a factor of 1.5 of the time the build still
  // took (give or take the two seconds of its last steps).
  QFETCH(int, build);
  const RecordedBuild* const builds[] = {&kLoaded};
  const std::vector<Event> events = Replay(*builds[build]);
  const double end = events.back().seconds;
  TableWorkPlan plan = TableWorkPlan::For(kPair, true, [](TableId) { return false; });
  QCOMPARE(plan.Steps().size(), std::size_t{4});
  double before = 0;
  int estimates = 0;
  for (const Event& e : events) {
    const double done = plan.Advance(e.progress);
    QVERIFY2(done >= before, qPrintable(QString::number(e.seconds)));
    before = done;
    const auto left = plan.SecondsLeft(static_cast<long long>(e.seconds * 1000));
    if (done < 0.1 || done >= 1 || !left) continue;
    const double truth = end - e.seconds;
    ++estimates;
    QVERIFY2(double(*left) <= truth * 1.5 + 2 && double(*left) >= truth / 1.5 - 2,
             qPrintable(QStringLiteral("at %1 s (%2 %): %3 s left, truly %4 s")
                            .arg(e.seconds)
                            .arg(done * 100, 0, 'f', 1)
                            .arg(*left)
                            .arg(truth)));
  }
  QCOMPARE(before, 1.0);
  QVERIFY(estimates > 40);
}

void TestTableProgress::stepNotPlanned() {
  // p17's file was there, so the plan reads it; it turns out damaged and is
  // built: the steps join the plan where they come, and the share still
  // ends at the whole.
  TableWorkPlan plan =
      TableWorkPlan::For(kPair, true, [](TableId id) { return id == TableId::k1to7; });
  QCOMPARE(plan.Steps().size(), std::size_t{3});
  plan.Advance({TableId::k8to15, TablePhase::kGenerating, 1.0});
  plan.Advance({TableId::k8to15, TablePhase::kSaving, 1.0});
  const double read = plan.Advance({TableId::k1to7, TablePhase::kReading, 0.5});
  QVERIFY(read > 0.9 && read < 1);
  const double generating = plan.Advance({TableId::k1to7, TablePhase::kGenerating, 0.5});
  QVERIFY(generating > 0.5 && generating < 1);
  QCOMPARE(plan.Advance({TableId::k1to7, TablePhase::kSaving, 1.0}), 1.0);
  QVERIFY(!plan.SecondsLeft(500));  // too early to tell
}

}  // namespace tessarion::app::testing

QTEST_MAIN(tessarion::app::testing::TestTableProgress)
#include "table_progress_test.moc"
