#include "form_events.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QString>

#include "main_window.h"

namespace tessarion::app {

void FormEvents::Log(std::string_view line) {
  form_.AddMemoLine(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

// Searchdepth shows the bound of the running iteration, and once an
// iteration has ended the next bound, as the design's driver writes it.
void FormEvents::IterationStarted(int bound) { form_.Searchdepth->setText(QString::number(bound)); }

void FormEvents::IterationFinished(int bound, std::uint64_t) {
  form_.Searchdepth->setText(QString::number(bound + 2));
}

void FormEvents::TableWork(const TableProgress& progress) { form_.ShowTableProgress(progress); }

void FormEvents::Pump() { QCoreApplication::processEvents(); }

}  // namespace tessarion::app
