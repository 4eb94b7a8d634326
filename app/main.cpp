// Tessarion: the window. Takes no arguments.
#include <exception>

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "main_window.h"
#include "tables/pattern_database.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tessarion"));
  QApplication::setApplicationVersion(QStringLiteral("1.02"));
  QGuiApplication::setDesktopFileName(QStringLiteral("tessarion"));
  try {
    // The table files live where the command-line tool finds them too.
    tessarion::SetTableFolder(tessarion::ChooseTableFolder());
    tessarion::app::TForm1 Form1;
    Form1.show();
    application.exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QString(), QString::fromLocal8Bit(e.what()));
  }
  return 0;
}
