// The main window Form1: the board, the choice of goal and heuristic, the
// Solve/Abort command, the read-outs of the lower bounds and the log.
//
// Everything runs on one thread. Long work (the table start-up, table builds,
// solves, the playback of a solution) keeps the window alive by handling
// pending events at fixed points, so any handler here can run nested inside
// another one; the flags below say what is running.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "Pruntables.h"
#include "board_view.h"
#include "form_events.h"
#include "table_work_plan.h"
#include "tessarion/tessarion.h"

class QAction;
class QButtonGroup;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QShortcut;

namespace tessarion::app {

class UserQuestions;

// A radio group: a titled frame with one exclusive radio button per item.
// The arrow keys only move the focus between the items; Space (or a click)
// chooses the focused one. Tab stops at the chosen item alone.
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
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Only the chosen item takes the focus from Tab.
  void UpdateTabStop();

  QButtonGroup* buttons_;
};

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // `questions` answers the window's questions (not owned); nullptr uses
  // message boxes. The window receives the events of the engine's
  // operations that it calls (SolveBoard, the table start-up and builds),
  // and its font
  // becomes the application's, so that dialogs and menus share it.
  explicit TForm1(UserQuestions* questions = nullptr, QWidget* parent = nullptr);
  ~TForm1() override;

  // The position shown, edited and solved: screen cells, the user's numbers.
  tessarion::Board Board{};

  // The controls, named as in the layout. Panel1 is the board view, which
  // owns the tile images, Timer1 and the running slide; the members below it
  // name its parts.
  BoardView* Panel1;
  std::array<TileImage*, 16> TileImages{};
  TagTimer* Timer1;
  TileImage*& SlidingTile;
  int& SlideDirection;
  QLabel* Label5;
  QLabel* Label1;
  QLabel* Label3;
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
  // The read-out beside each heuristic of the list, in its order; the five
  // of the design also under their names.
  std::vector<QLineEdit*> ReadOuts;
  QLineEdit* ManhattanDist;
  QLineEdit* WalkingDist;
  QLineEdit* _78Dist;
  QLineEdit* WD663Dist;
  QLineEdit* WD555Dist;
  QLineEdit* Searchdepth;
  QPlainTextEdit* Memo1;
  QPushButton* Button2;
  // Shown while a table is built or read: the share done, the time left and
  // the folder of the table files.
  QProgressBar* TableProgress;
  QLabel* TableProgressText;

  // Part of the window's life.
  void FormCreate();
  void FormActivate();
  void FormCloseQuery(bool& canClose);
  // Puts every tile image on its cell and writes the read-outs.
  void RefreshDisplay();
  // Writes the read-outs of the board.
  void RefreshReadOuts();

  // Commands.
  void ButtonSolveClick();
  void HeuristicClick();
  void SolNumClick();
  void Button2Click();
  void TypeClick();
  void BRandomClick();
  // Plays the last solution from the board on (it must lie on the
  // solution's way); during a playback the button reads "Stop" and stops it.
  void ApplySolutionClick();

  // The user's changes of the board and the goal, one step back and forth
  // (clicks, drags, keys, positions set as text, "Random", "Goal State", and
  // a playback from its first move to where it ended). Each step restores
  // the board with the goal it was shown with.
  void Undo();
  void Redo();
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }

  // Positions and solutions as text (context menus and shortcuts).
  // Sets the board from 16 numbers; shows ParsePosition's error otherwise.
  // Returns whether the board was set.
  bool SetPositionText(const QString& text);
  void PastePosition();
  void EnterPosition();
  void CopyPosition();
  void CopySolution();
  // Ctrl+C: the log's selection when the log has the focus and a selection,
  // otherwise the last solution.
  void CopySelectionOrSolution();
  // The last solution: its tiles in the order of play, or empty.
  QString SolutionText() const;

  // Times `count` solves of random positions and logs the total in ms.
  void RunBenchmark(int count);

  // What is running.
  bool StartupFinished() const { return startupFinished_; }
  bool SolveRunning() const { return solveRunning_; }
  bool TableWorkRunning() const { return tableWork_ > 0; }
  bool PlaybackRunning() const { return playing_; }

  // The engine events' side of the window.
  void AddMemoLine(const QString& line);
  QStringList MemoLines() const;
  void ShowTableProgress(const tessarion::TableProgress& progress);
  UserQuestions& Questions() { return *questions_; }
  // The goal chosen in Type.
  GoalOrientation SelectedGoal() const;
  // The window's operations on the engine: its tables, solves and
  // generator.
  Pruntables& Engine() { return engine_; }
  // Points the window's tables at the folder that the command-line tool uses
  // in the same surroundings (the rule of ChooseTableFolder). The start-up
  // calls it before the window is shown.
  void UseTheTableFolderRule();
  // The folder the table files are read from and saved to, absolute.
  QString TableFolderText() const;
  // Why table files cannot be saved in that folder, or empty when they can.
  // Tries it: makes the folders still missing and a file in the folder,
  // and removes what it made.
  QString TableFolderProblem() const;

  // The drag payload that names a tile image of this window.
  static QMimeData* TileMimeData(int tile) { return BoardView::TileMimeData(tile); }

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // What a step of Undo and Redo restores: the board and its goal.
  struct EditState {
    tessarion::Board board;
    GoalOrientation goal;
    bool operator==(const EditState&) const = default;
  };

  // The last solution found and the positions it passes through, from the
  // one solved to the goal of `goal`.
  struct Solution {
    GoalOrientation goal = GoalOrientation::kLowerRight;
    std::vector<int> moves;              // tiles in the order of play
    std::vector<tessarion::Board> path;  // moves.size() + 1 positions
  };

  void CreateControls();
  void CreateActions();
  void SetTabOrder();
  // Says what the read-outs, the buttons, the groups and the board are for.
  void AddToolTips();
  // The tip of Searchdepth, which follows the choice of "Compute".
  void ShowSearchdepthTip();
  void ShowMemoMenu(const QPoint& pos);
  void ShowBoardMenu(const QPoint& pos);

  // Enables and disables the commands, and locks the board, by what runs.
  void UpdateCommands();
  // Where the board stands on the last solution's way (0 = the position
  // solved), -1 when it is not on it or nothing is left to play.
  int SolutionStep() const;
  void PlayNextMove();
  void StopPlayback();
  void OnSlideEnded();
  EditState ShownState() const { return {Board, shownGoal_}; }
  // Keeps `before` for Undo, after a change of the board or goal by the user.
  void RecordEdit(const EditState& before);
  // Shows `board` as a change by the user (undoable); a running slide ends
  // first.
  void ChangeBoard(const tessarion::Board& board);
  // Undo and Redo: shows the last state of `from`, keeping the one shown in
  // `to`.
  void StepThroughHistory(std::vector<EditState>& from, std::vector<EditState>& to);
  // Moves the keyboard focus to the board when the control that has it has
  // just been disabled (Qt would hand it to the next field of the tab order).
  void KeepFocusOffDisabled(QWidget* focused);
  // True when the board may change now; otherwise says why and returns false.
  bool BoardEditable();

  // Ask whether to build the heuristic's missing tables and build them.
  // They return whether the user was asked or told anything.
  bool AskAndBuildSmallTables(const HeuristicInfo& heuristic, const QString& question);
  bool AskAndBuildLargeTables(const HeuristicInfo& heuristic, const QString& question);
  void FallBackToWalkingDistance();
  // What a build question adds below its text: how long building `tables`
  // takes on this computer and where they go, or that they cannot be saved
  // and why. Lines that name a folder start with it.
  QString BuildQuestionDetail(std::span<const TableId> tables) const;
  QString BuildTimeText(std::span<const TableId> tables) const;
  // Table work starts and ends; `plan` says what it will do, for its
  // progress.
  void BeginTableWork(TableWorkPlan plan = {});
  void EndTableWork();
  // The plan of loading (`build` false) or building `tables`.
  TableWorkPlan PlanFor(std::span<const TableId> tables, bool build) const;
  // The progress bar's share and text, and the label's first line.
  void ShowTableText(double done, const QString& left, const QString& state);
  // Runs `work`; a failure it throws is shown to the user. Returns whether
  // `work` ran to its end.
  bool Guarded(const std::function<void()>& work);

  UserQuestions* questions_;
  FormEvents events_;
  Pruntables engine_{events_};
  // The surface that holds the controls, inside the window's scroll area.
  QWidget* client_ = nullptr;
  bool startupStarted_ = false;
  bool startupFinished_ = false;
  bool solveRunning_ = false;
  int tableWork_ = 0;
  std::optional<tessarion::Board> positionBeingSolved_;
  std::optional<Solution> solution_;
  bool playing_ = false;
  std::vector<int> playback_;  // the moves still to play, next first
  QElapsedTimer playbackClock_;
  // The goal that the board is shown with: the selected item of Type, except
  // inside TypeClick, where it is still the one before the change.
  GoalOrientation shownGoal_ = GoalOrientation::kLowerRight;
  EditState playbackStart_{};  // where the running playback started
  std::vector<EditState> undo_;
  std::vector<EditState> redo_;
  QAction* undoAction_ = nullptr;
  QAction* redoAction_ = nullptr;
  QAction* copySolutionAction_ = nullptr;
  QShortcut* escapeKey_ = nullptr;
  int memoLineCount_ = 0;
  bool followLog_ = true;
  // The table work the progress shows, and the clock of its estimate.
  TableWorkPlan plan_;
  QElapsedTimer workClock_;
};

}  // namespace tessarion::app
