// Tessarion: the window. Takes no arguments.
#include <exception>

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "main_window.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tessarion"));
  QApplication::setApplicationVersion(QStringLiteral(TESSARION_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("tessarion"));
  try {
    tessarion::app::UseTheTableFolderRule();
    tessarion::app::TForm1 Form1;
    Form1.show();
    application.exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QString(), QString::fromLocal8Bit(e.what()));
  }
  return 0;
}
