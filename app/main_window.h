// The main window Form1: the board, the choice of goal and heuristic, the
// Solve/Abort command, the read-outs of the five lower bounds and the log.
//
// Everything runs on one thread. Long work (the table start-up, table builds,
// solves, the playback of a solution) keeps the window alive by handling
// pending events at fixed points, so any handler here can run nested inside
// another one; the flags below say what is running.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "form_host.h"
#include "model/board.h"
#include "tables/startup.h"

class QButtonGroup;
class QFrame;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tessarion::app {

class UserQuestions;

// An image control showing one tile; its Tag is the tile's number.
class TileImage : public QLabel {
 public:
  TileImage(int tag, QWidget* parent);
  const int Tag;
};

// A timer with a Tag, as Timer1 counts the steps of a slide in it.
class TagTimer : public QTimer {
 public:
  using QTimer::QTimer;
  int Tag = 0;
};

// A radio group: a titled frame with one exclusive radio button per item.
class RadioGroup : public QGroupBox {
 public:
  // `itemTops`: the top edge of each item's button inside the frame.
  RadioGroup(const QString& caption, const QStringList& items, const QList<int>& itemTops,
             QWidget* parent);
  int ItemIndex() const;
  // Checks item `index`, which runs the group's click handler as a click would.
  void SetItemIndex(int index);
  QRadioButton* Button(int index) const;
  int Count() const;
  QStringList Items() const;
  QButtonGroup* Buttons() const { return buttons_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QButtonGroup* buttons_;
};

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // `questions` answers the window's questions (not owned); nullptr uses
  // message boxes. The window becomes the engine's host.
  explicit TForm1(UserQuestions* questions = nullptr, QWidget* parent = nullptr);
  ~TForm1() override;

  // The controls, named as in the layout.
  QLabel* Label5;
  QLabel* Label1;
  QLabel* Label3;
  QFrame* Panel1;
  QLabel* Label2;
  RadioGroup* Heuristic;
  QPlainTextEdit* Memo;
  QPushButton* ButtonSolve;
  RadioGroup* Type;
  QPushButton* BRandom;
  QPushButton* ApplySolution;
  QLineEdit* Time;
  QLineEdit* Nodes;
  RadioGroup* SolNum;
  QLineEdit* ManhattanDist;
  QLineEdit* WalkingDist;
  QLineEdit* _78Dist;
  QLineEdit* WD663Dist;
  QLineEdit* WD555Dist;
  QLineEdit* Searchdepth;
  QPlainTextEdit* Memo1;
  QPushButton* Button2;
  TagTimer* Timer1;
  // Shown while a table is built or read: the share done and the time left.
  QProgressBar* TableProgress;
  QLabel* TableProgressText;

  // Image k draws tile k (k = 1..15); entry 0, the blank, has no image.
  std::array<TileImage*, 16> TileImages{};
  // The position shown, edited and solved: screen cells, the user's numbers.
  tessarion::Board Board{};
  // The running slide: the image that moves and its direction on the screen
  // (0 left, 1 right, 2 up, 3 down).
  TileImage* SlidingTile = nullptr;
  int SlideDirection = 0;

  // Part of the window's life.
  void FormCreate();
  void FormActivate();
  void FormCloseQuery(bool& canClose);
  // Puts every tile image on its cell and writes the five read-outs.
  void RefreshDisplay();

  // Commands.
  void ButtonSolveClick();
  void HeuristicClick();
  void SolNumClick();
  void Button2Click();
  void TypeClick();
  void BRandomClick();
  void ApplySolutionClick();

  // The board's mouse, drag and animation handlers. `source` is the dragged
  // tile image, nullptr when the dragged object is not one.
  void Image1MouseDown(TileImage* sender, Qt::MouseButton button);
  void Image1DragOver(TileImage* sender, TileImage* source, bool& accept);
  void Image1DragDrop(TileImage* sender, TileImage* source);
  void Panel1DragOver(QWidget* sender, TileImage* source, bool& accept);
  void Panel1DragDrop(QWidget* sender, TileImage* source, int x, int y);
  void Timer1Timer();

  // Positions and solutions as text (context menus and shortcuts).
  // Sets the board from 16 numbers; shows ParsePosition's error otherwise.
  // Returns whether the board was set.
  bool SetPositionText(const QString& text);
  void PastePosition();
  void EnterPosition();
  void CopyPosition();
  void CopySolution();
  // The last reported solution: its tiles in the order of play, or empty.
  static QString SolutionText();

  // Times `count` solves of random positions and logs the total in ms.
  void RunBenchmark(int count);

  // What is running.
  bool StartupFinished() const { return startupFinished_; }
  bool SolveRunning() const { return solveRunning_; }
  bool TableWorkRunning() const { return tableWork_ > 0; }

  // The engine host's side of the window.
  void AddMemoLine(const QString& line);
  QStringList MemoLines() const;
  tessarion::Board PositionBeingSolved() const;
  void ShowTableProgress(double fraction);
  UserQuestions& Questions() { return *questions_; }

  // The drag payload that names a tile image of this window, and back.
  static QMimeData* TileMimeData(int tile);
  TileImage* DraggedTile(const QMimeData* mime) const;

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void CreateControls();
  void CreateActions();
  void SetTabOrder();
  void ShowMemoMenu(const QPoint& pos);
  void ShowBoardMenu(const QPoint& pos);

  bool StartSlide(int cell);
  int CellOfTile(int tile) const;
  void BeginDrag(TileImage* image, const QPoint& hotSpot);
  void ShowPosition(const tessarion::Board& board);

  void AskAndBuildSmallTables(const HeuristicInfo& heuristic, const QString& question);
  void AskAndBuildLargeTables();
  void FallBackToWalkingDistance();
  void BeginTableWork();
  void EndTableWork();
  void SetTableName(const QString& name);
  // Runs `work`; a failure it throws is shown to the user. Returns whether
  // `work` ran to its end.
  bool Guarded(const std::function<void()>& work);

  UserQuestions* questions_;
  FormHost host_;
  bool startupStarted_ = false;
  bool startupFinished_ = false;
  bool solveRunning_ = false;
  int tableWork_ = 0;
  std::optional<tessarion::Board> positionBeingSolved_;
  int memoLineCount_ = 0;
  QPoint pressPoint_;
  QString tableName_;
  QElapsedTimer progressClock_;
  double lastFraction_ = 0;
};

}  // namespace tessarion::app
