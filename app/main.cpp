// Tessarion: the window. --help and --version answer on standard output
// without opening it (and without a display); other arguments are Qt's own.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <utility>

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QtGlobal>

#include "main_window.h"
#include "tessarion/tables.h"

namespace {

constexpr const char* kUsage =
    "Usage: tessarion [-h | --help] [-V | --version] [Qt options]\n"
    "\n"
    "Opens the Tessarion window, which finds optimal solutions of the 15-puzzle:\n"
    "set up a position on the board, pick the goal and a lower bound, press\n"
    "\"Solve!\". Without options it opens the window.\n"
    "\n"
    "Options:\n"
    "  -h, --help       print this help and exit\n"
    "  -V, --version    print the version and exit\n"
    "Qt's own options, such as -platform NAME or -style NAME, are taken too.\n"
    "\n"
    "Environment:\n"
    "  TESSARION_TABLES  the folder of the table files (see tessarion(1))\n"
    "  QT_QPA_PLATFORM   the Qt platform: xcb, wayland, or offscreen (no display)\n"
    "\n"
    "The command-line tool is tessarion-cli; see tessarion(1) and tessarion-cli(1).\n";

// The answer to --help or --version, or nullptr when neither is asked for.
const char* InformationAskedFor(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return kUsage;
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0)
      return "tessarion (Tessarion) " TESSARION_VERSION "\n";
  }
  return nullptr;
}

// While the application object is made: Qt's messages are held back, and
// its fatal one (no platform plugin could start, that is no display could
// be reached) becomes one line that says what to do, and exit status 1.
QtMessageHandler qtHandler = nullptr;
QList<std::pair<QtMsgType, QString>> heldMessages;
QMessageLogContext noContext;

void HoldQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    heldMessages.append({type, message});
    return;
  }
  if (!message.contains(QLatin1String("platform plugin"))) {
    qtHandler(type, context, message);
    return;
  }
  const QByteArray display = qgetenv("DISPLAY"), wayland = qgetenv("WAYLAND_DISPLAY");
  std::fprintf(stderr,
               "tessarion: no display to open the window on (%s); run it in a desktop session, "
               "or use tessarion-cli, which needs none\n",
               display.isEmpty() && wayland.isEmpty()
                   ? "neither DISPLAY nor WAYLAND_DISPLAY is set"
                   : ("cannot reach " +
                      (display.isEmpty() ? "WAYLAND_DISPLAY=" + wayland : "DISPLAY=" + display))
                         .constData());
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  tessarion::EndWithMessageOnCutTableFile(
      "tessarion: a table file was cut short while it was read (was it replaced in place?); "
      "the window is closed\n");
  // A save past the file-size limit fails with its message instead of
  // ending the window.
  std::signal(SIGXFSZ, SIG_IGN);
  // Before the application object, which needs a display.
  if (const char* answer = InformationAskedFor(argc, argv)) {
    std::cout << answer << std::flush;
    return std::cout ? 0 : 1;
  }
  qtHandler = qInstallMessageHandler(HoldQtMessages);
  QApplication application(argc, argv);
  qInstallMessageHandler(qtHandler);
  for (const auto& [type, message] : heldMessages) qtHandler(type, noContext, message);
  heldMessages.clear();
  QApplication::setApplicationName(QStringLiteral("Tessarion"));
  QApplication::setApplicationVersion(QStringLiteral(TESSARION_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("tessarion"));
  try {
    tessarion::app::TForm1 Form1;
    Form1.UseTheTableFolderRule();
    Form1.show();
    application.exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QString(), QString::fromLocal8Bit(e.what()));
  }
  return 0;
}
