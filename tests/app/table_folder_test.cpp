// The window and the command-line tool agree on the table folder: in the same
// surroundings the folder the window shows is the one the tool names, and
// the tables the window builds there are the ones the tool then finds.
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "form_fixture.h"

namespace tessarion::app::testing {

namespace {

struct ToolStatus {
  QString folder;  // as the tool names it
  QString output;
  int exitCode = -1;
};

// `tessarion-cli tables status wd555` in this process's surroundings.
ToolStatus StatusOfTheTool() {
  QProcess tool;
  tool.setProcessChannelMode(QProcess::MergedChannels);
  tool.start(QStringLiteral(TESSARION_CLI),
             {QStringLiteral("tables"), QStringLiteral("status"), QStringLiteral("wd555")});
  ToolStatus status;
  if (!tool.waitForFinished(120000)) return status;
  status.output = QString::fromLocal8Bit(tool.readAll());
  status.exitCode = tool.exitCode();
  const QRegularExpressionMatch folder =
      QRegularExpression(QStringLiteral("^table folder: '([^']*)'")).match(status.output);
  if (folder.hasMatch()) status.folder = folder.captured(1);
  return status;
}

}  // namespace

class TestTableFolder : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void sameFolderAsTheTool_data();
  void sameFolderAsTheTool();
  void tablesBuiltInTheWindowAreTheTools();
  void workingFolderWithTables();

 private:
  std::unique_ptr<WindowUnderTest> window_;
  QTemporaryDir places_;  // the surroundings' folders
};

void TestTableFolder::initTestCase() {
  QVERIFY(places_.isValid());
  window_ = std::make_unique<WindowUnderTest>();
  QVERIFY(StartForm(window_->form));
}

void TestTableFolder::cleanupTestCase() {
  qunsetenv("TESSARION_TABLES");
  qunsetenv("XDG_DATA_HOME");
  window_.reset();
}

void TestTableFolder::sameFolderAsTheTool_data() {
  QTest::addColumn<QString>("tablesVariable");
  QTest::addColumn<QString>("dataHome");
  QTest::addColumn<QString>("expected");
  const QString root = places_.path();
  QTest::newRow("TESSARION_TABLES") << root + "/given" << root + "/data" << root + "/given";
  QTest::newRow("XDG_DATA_HOME") << QString() << root + "/data" << root + "/data/tessarion";
  QTest::newRow("home") << QString() << QString() << root + "/home/.local/share/tessarion";
}

void TestTableFolder::sameFolderAsTheTool() {
  QFETCH(QString, tablesVariable);
  QFETCH(QString, dataHome);
  QFETCH(QString, expected);
  qputenv("HOME", QFile::encodeName(places_.path() + "/home"));
  if (tablesVariable.isEmpty())
    qunsetenv("TESSARION_TABLES");
  else
    qputenv("TESSARION_TABLES", QFile::encodeName(tablesVariable));
  if (dataHome.isEmpty())
    qunsetenv("XDG_DATA_HOME");
  else
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));

  window_->form.UseTheTableFolderRule();
  const ToolStatus tool = StatusOfTheTool();
  QCOMPARE(window_->form.TableFolderText(), QDir::toNativeSeparators(expected));
  QCOMPARE(tool.folder, expected);
  // Nothing is made before the first save.
  QVERIFY(!QFileInfo::exists(expected));
  QCOMPARE(tool.exitCode, 1);
}

void TestTableFolder::tablesBuiltInTheWindowAreTheTools() {
  // In the per-user data folder, which the first save creates.
  qunsetenv("TESSARION_TABLES");
  qunsetenv("XDG_DATA_HOME");
  qputenv("HOME", QFile::encodeName(places_.path() + "/home"));
  window_->form.UseTheTableFolderRule();
  const QString data = places_.path() + "/home/.local/share/tessarion";
  QVERIFY(!QFileInfo::exists(data));

  TForm1& form = window_->form;
  window_->questions.confirmAnswer = true;
  form.Heuristic->Button(2)->click();
  QCOMPARE(form.Heuristic->ItemIndex(), 2);
  QVERIFY(window_->questions.errors.isEmpty());
  for (const char* name : {"p15", "p610", "p1115"})
    QCOMPARE(QFileInfo(data + '/' + name).size(), 524160);
  QVERIFY(!window_->folder.Has(QStringLiteral("p15")));

  const ToolStatus tool = StatusOfTheTool();
  QCOMPARE(tool.folder, data);
  QCOMPARE(tool.exitCode, 0);
  for (const char* name : {"p15", "p610", "p1115"})
    QVERIFY2(tool.output.contains(QRegularExpression(QStringLiteral("\\n%1 +ok\\n").arg(name))),
             qPrintable(tool.output));
}

void TestTableFolder::workingFolderWithTables() {
  // A working folder that holds a table file comes before the data folder,
  // for folders made before there was one.
  qunsetenv("TESSARION_TABLES");
  QFile table(window_->folder.Path() + "/p79");
  QVERIFY(table.open(QIODevice::WriteOnly));
  table.close();
  window_->form.UseTheTableFolderRule();
  const QString working = QDir(window_->folder.Path()).canonicalPath();
  QCOMPARE(QDir(window_->form.TableFolderText()).canonicalPath(), working);
  const ToolStatus tool = StatusOfTheTool();
  QCOMPARE(QDir(tool.folder).canonicalPath(), working);
}

}  // namespace tessarion::app::testing

QTEST_MAIN(tessarion::app::testing::TestTableFolder)
#include "table_folder_test.moc"
