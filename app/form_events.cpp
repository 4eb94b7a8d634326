#include "form_events.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QString>

#include "main_window.h"

namespace tessarion::app {

void FormEvents::Log(std::string_view line) {
  form_.AddMemoLine(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

void FormEvents::DepthShown(int depth) { form_.Searchdepth->setText(QString::number(depth)); }

void FormEvents::TableWork(const TableProgress& progress) { form_.ShowTableProgress(progress); }

void FormEvents::Pump() { QCoreApplication::processEvents(); }

}  // namespace tessarion::app
