// The questions and messages the window puts to the user, behind a small
// interface so that tests can answer them without modal boxes.
#pragma once

#include <optional>

#include <QString>

class QWidget;

namespace tessarion::app {

class UserQuestions {
 public:
  virtual ~UserQuestions() = default;

  // "Do you really want to quit?" with Yes and No. True for Yes.
  virtual bool ConfirmQuit(QWidget* parent) = 0;
  // A question with an empty title, the question icon, Yes and No, and
  // `detail` (plain text, lines apart) below it when not empty. True for
  // Yes; any other way of closing the box is No.
  virtual bool Confirm(QWidget* parent, const QString& text, const QString& detail) = 0;
  // A failure: empty title, the error icon and OK.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // Asks for a position as text, offering `text` to edit. Nothing when the
  // user cancels.
  virtual std::optional<QString> AskPosition(QWidget* parent, const QString& text) = 0;
};

// The questions as message boxes and an input dialog.
class MessageBoxQuestions : public UserQuestions {
 public:
  bool ConfirmQuit(QWidget* parent) override;
  bool Confirm(QWidget* parent, const QString& text, const QString& detail) override;
  void ShowError(QWidget* parent, const QString& text) override;
  std::optional<QString> AskPosition(QWidget* parent, const QString& text) override;
};

}  // namespace tessarion::app
