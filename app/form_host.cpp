/*
 * Turns the engine's callbacks into direct calls on the form and its widgets, keeping no state but
 * the form reference.
 */
#include "form_host.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QString>

#include "main_window.h"
#include "user_questions.h"

namespace tessarion::app {

namespace {

// The length goes along because a string_view need not end in a null; the QString holds its own
// copy.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void FormHost::AppendLog(std::string_view line) { form_.AddMemoLine(Text(line)); }

void FormHost::SetSearchDepthText(std::string_view text) { form_.Searchdepth->setText(Text(text)); }

GoalOrientation FormHost::SelectedOrientation() { return form_.Type->ItemIndex(); }

// Read afresh on each call, so a choice changed during ProcessEvents shows at the next one.
int FormHost::SelectedSolutionMode() { return form_.SolNum->ItemIndex(); }

Board FormHost::PositionBeingSolved() { return form_.PositionBeingSolved(); }

// Handlers run inside this call, so form state may differ when it returns.
void FormHost::ProcessEvents() { QCoreApplication::processEvents(); }

void FormHost::ShowOutOfMemory(std::string_view message) {
  form_.Questions().ShowError(&form_, Text(message));
}

void FormHost::ReportProgress(double fraction) { form_.ShowTableProgress(fraction); }

}  // namespace tessarion::app
