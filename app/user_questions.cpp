#include "user_questions.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>

namespace tessarion::app {

bool MessageBoxQuestions::ConfirmQuit(QWidget* parent) {
  // "Confirm" is the customary title of a confirmation box. Only No keeps
  // the program running.
  return QMessageBox::question(
             parent, QStringLiteral("Confirm"), QStringLiteral("Do you really want to quit?"),
             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::No;
}

bool MessageBoxQuestions::Confirm(QWidget* parent, const QString& text, const QString& detail) {
  QMessageBox box(QMessageBox::Question, QString(), text, QMessageBox::Yes | QMessageBox::No,
                  parent);
  box.setDefaultButton(QMessageBox::Yes);
  // The lines as they are; a line that names a folder (it starts with it)
  // is never broken, so that the folder reads whole.
  QStringList lines;
  for (const QString& line : detail.split(QLatin1Char('\n')))
    lines << (line.startsWith(QLatin1Char('/'))
                  ? QStringLiteral("<span style=\"white-space:pre\">%1</span>")
                        .arg(line.toHtmlEscaped())
                  : line.toHtmlEscaped());
  const QString html =
      QStringLiteral("<p>") + lines.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
  box.setInformativeText(html);
  return box.exec() == QMessageBox::Yes;
}

void MessageBoxQuestions::ShowError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QString(), text, QMessageBox::Ok);
}

std::optional<QString> MessageBoxQuestions::AskPosition(QWidget* parent, const QString& text) {
  bool ok = false;
  const QString answer = QInputDialog::getText(
      parent, QStringLiteral("Enter position"),
      QStringLiteral("16 numbers 0 to 15 in reading order, rows from the top (0 = blank):"),
      QLineEdit::Normal, text, &ok);
  if (!ok) return std::nullopt;
  return answer;
}

}  // namespace tessarion::app
