#include "main_window.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QByteArray>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "heuristic_items.h"
#include "tile_pictures.h"
#include "user_questions.h"

namespace tessarion::app {

namespace {

// The heuristics after the design's five stand at the list's pitch below
// them, and the controls under the list move down as far.
constexpr int kBelowTheList = 24 * std::max(0, kHeuristicKindCount - 5);
constexpr int kClientWidth = 767;
constexpr int kClientHeight = 487 + kBelowTheList;
// Memo is anchored to all four sides: these margins stay fixed.
constexpr int kMemoLeft = 17;
constexpr int kMemoTop = 287 + kBelowTheList;
constexpr int kMemoRightMargin = kClientWidth - (17 + 740);
constexpr int kMemoBottomMargin = kClientHeight - (kMemoTop + 188);
// The least size of the window, which then scrolls, and what a window
// manager's frame takes around it.
constexpr int kLeastWidth = 240;
constexpr int kLeastHeight = 160;
constexpr QSize kWindowFrame(16, 48);

// A read-out: the program writes it; the user can select and copy its text
// but not change it.
// The read-out field of item `item` of the heuristics' list: the design's
// name and line for its five, the list's pitch below them for any later one.
struct ReadOutPlace {
  QString name;
  int top;
};
ReadOutPlace ReadOutPlaceOf(int item) {
  static const ReadOutPlace kDesign[] = {{QStringLiteral("ManhattanDist"), 21},
                                         {QStringLiteral("WalkingDist"), 45},
                                         {QStringLiteral("WD555Dist"), 69},
                                         {QStringLiteral("WD663Dist"), 93},
                                         {QStringLiteral("_78Dist"), 118}};
  constexpr int kDesignItems = static_cast<int>(std::size(kDesign));
  if (item < kDesignItems) return kDesign[item];
  return {QStringLiteral("ReadOut%1").arg(item), 118 + 24 * (item - kDesignItems + 1)};
}

QLineEdit* MakeEdit(const char* name, QRect geometry, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(geometry);
  edit->setReadOnly(true);
  return edit;
}

// Labels size themselves to their text, from the given width up, so that a
// font wider than the one the layout was measured with is not cut off.
QLabel* MakeLabel(const char* name, const QString& text, QRect geometry, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  geometry.setWidth(qMax(geometry.width(), label->sizeHint().width()));
  label->setGeometry(geometry);
  return label;
}

QPushButton* MakeButton(const char* name, const QString& text, QRect geometry, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  return button;
}

// A tooltip that wraps at a readable width (Qt wraps rich text only).
QString WrappedTip(const QString& text) {
  return QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString MinutesAndSeconds(qint64 seconds) {
  const QString mmss = QStringLiteral("%1:%2")
                           .arg((seconds / 60) % 60, seconds >= 3600 ? 2 : 1, 10, QLatin1Char('0'))
                           .arg(seconds % 60, 2, 10, QLatin1Char('0'));
  return seconds >= 3600 ? QString::number(seconds / 3600) + QLatin1Char(':') + mmss : mmss;
}

}  // namespace

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, const QList<int>& itemTops,
                       QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    button->setGeometry(9, itemTops[i], 0, 17);
    button->installEventFilter(this);
    buttons_->addButton(button, i);
  }
  connect(buttons_, &QButtonGroup::idToggled, this, &RadioGroup::UpdateTabStop);
  UpdateTabStop();
}

void RadioGroup::UpdateTabStop() {
  const int chosen = ItemIndex();
  for (int i = 0; i < Count(); ++i)
    Button(i)->setFocusPolicy(i == chosen || chosen < 0 ? Qt::StrongFocus : Qt::ClickFocus);
}

bool RadioGroup::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusIn) {
    // Tab into the group lands on the chosen item.
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    const int chosen = ItemIndex();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && chosen >= 0 &&
        watched != Button(chosen) && Button(chosen)->isEnabled())
      Button(chosen)->setFocus(reason);
    return QGroupBox::eventFilter(watched, e);
  }
  if (e->type() != QEvent::KeyPress) return QGroupBox::eventFilter(watched, e);
  const auto* key = static_cast<QKeyEvent*>(e);
  if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
    // Tab leaves the group from any item, also one the arrows focused.
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    QWidget* w = forward ? Button(Count() - 1) : Button(0);
    for (int guard = 0; guard < 1000; ++guard) {
      w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
      if (w->parentWidget() != this && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
          w->isVisible() && w->window() == window()) {
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        break;
      }
    }
    return true;
  }
  int step = 0;
  switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Down:
    case Qt::Key_Right: step = 1; break;
    default: return QGroupBox::eventFilter(watched, e);
  }
  if (key->modifiers() & ~Qt::KeypadModifier) return QGroupBox::eventFilter(watched, e);
  // Qt's radio buttons would choose the next item when the focused one is
  // chosen: a build question, or a new board, from a key meant to look.
  // Here the key moves the focus to the next enabled item, up to the ends.
  const int from = buttons_->id(static_cast<QAbstractButton*>(watched));
  for (int i = from + step; from >= 0 && i >= 0 && i < Count(); i += step) {
    if (Button(i)->isEnabled()) {
      Button(i)->setFocus(Qt::ShortcutFocusReason);
      break;
    }
  }
  return true;
}

void RadioGroup::resizeEvent(QResizeEvent* e) {
  QGroupBox::resizeEvent(e);
  for (QAbstractButton* button : buttons_->buttons())
    button->resize(width() - button->x() - 3, button->height());
}

int RadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void RadioGroup::SetItemIndex(int index) { buttons_->button(index)->setChecked(true); }

QRadioButton* RadioGroup::Button(int index) const {
  return static_cast<QRadioButton*>(buttons_->button(index));
}

int RadioGroup::Count() const { return static_cast<int>(buttons_->buttons().size()); }

QStringList RadioGroup::Items() const {
  QStringList items;
  for (int i = 0; i < Count(); ++i) items << Button(i)->text();
  return items;
}

TForm1::TForm1(UserQuestions* questions, QWidget* parent)
    : QWidget(parent),
      Panel1(new BoardView(Board, this)),
      Timer1(Panel1->Timer1),
      SlidingTile(Panel1->SlidingTile),
      SlideDirection(Panel1->SlideDirection),
      questions_(questions),
      events_(*this) {
  static MessageBoxQuestions messageBoxes;
  if (!questions_) questions_ = &messageBoxes;
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Tessarion 1.02"));
  setWindowIcon(ProgramIcon());
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  // As narrow as the Tahoma the layout was measured with: the condensed face
  // where it is installed, the plain one narrowed otherwise. Message boxes,
  // input dialogs, menus and tooltips are windows of their own and take the
  // application's font (which also replaces the desktop's fonts per class).
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStretch(QFont::SemiCondensed);
  font.setPointSize(8);
  QApplication::setFont(font);
  setFont(font);

  // The controls stand at the layout's places on a surface of the layout's
  // size at least, in a scroll area: a window smaller than the layout (a
  // small screen, large scaling) scrolls to every control.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("FormScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  client_ = new QWidget;
  client_->setObjectName(QStringLiteral("FormClient"));
  client_->setMinimumSize(kClientWidth, kClientHeight);
  scroll->setWidget(client_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  setMinimumSize(kLeastWidth, kLeastHeight);
  move(0, 0);
  // The layout's size, or less when the screen has less room.
  QSize size(kClientWidth, kClientHeight);
  if (const QScreen* shown = screen()) {
    const QSize room = shown->availableGeometry().size() - kWindowFrame;
    if (!room.isEmpty()) size = size.boundedTo(room).expandedTo(minimumSize());
  }
  resize(size);
  CreateControls();
  client_->installEventFilter(this);
  // Group captions sit on the frame's top line, as the layout expects.
  setStyleSheet(QStringLiteral(
      "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0px 2px; }"));
  CreateActions();
  SetTabOrder();
  AddToolTips();
  FormCreate();
}

TForm1::~TForm1() = default;

GoalOrientation TForm1::SelectedGoal() const {
  return static_cast<GoalOrientation>(Type->ItemIndex());
}

void TForm1::CreateControls() {
  Panel1->setParent(client_);
  Label5 = MakeLabel("Label5", QStringLiteral("Searchdepth"), {537, 55, 61, 13}, client_);
  Label1 = MakeLabel("Label1", QStringLiteral("Elapsed time (ms)"), {536, 81, 84, 13}, client_);
  Label3 = MakeLabel("Label3", QStringLiteral("Nodes generated"), {537, 107, 83, 13}, client_);

  Panel1->setGeometry(17, 13, 262, 261);
  Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Panel1, &QWidget::customContextMenuRequested, this, &TForm1::ShowBoardMenu);
  connect(Panel1, &BoardView::Edited, this, [this](const tessarion::Board& before) {
    RecordEdit({before, shownGoal_});
    // A slide shows its read-outs when it ends, as the design's refresh does.
    if (!Panel1->Sliding()) RefreshReadOuts();
  });
  connect(Panel1, &BoardView::SlideEnded, this, &TForm1::OnSlideEnded);

  QStringList heuristicLabels;
  for (const HeuristicItem& item : kHeuristicItems)
    heuristicLabels << QString::fromUtf8(item.label.data(), static_cast<int>(item.label.size()));
  QList<int> heuristicTops;
  for (int i = 0; i < heuristicLabels.size(); ++i) heuristicTops << 12 + 24 * i;
  Heuristic = new RadioGroup(QStringLiteral("Heuristic "), heuristicLabels, heuristicTops, client_);
  Heuristic->setObjectName(QStringLiteral("Heuristic"));
  Heuristic->setGeometry(293, 11, 182, 132 + kBelowTheList);
  Heuristic->SetItemIndex(1);

  Memo = new QPlainTextEdit(client_);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setGeometry(kMemoLeft, kMemoTop, 740, 188);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Long move lines wrap at the pane's width rather than scroll sideways.
  Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo->setReadOnly(true);
  Memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo, &QWidget::customContextMenuRequested, this, &TForm1::ShowMemoMenu);
  // The log follows new lines while its last line is in view; once the user
  // scrolls up it stays where it is, until scrolled back to the end.
  QScrollBar* bar = Memo->verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this,
          [this, bar](int value) { followLog_ = value >= bar->maximum(); });
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
    if (followLog_) bar->setValue(maximum);
  });

  ButtonSolve = MakeButton("ButtonSolve", QStringLiteral("Solve!"),
                           {528, 225 + kBelowTheList, 101, 49}, client_);

  Type = new RadioGroup(
      QStringLiteral("Goal State"),
      {QStringLiteral("Blank in upper left corner"), QStringLiteral("Blank in lower right corner")},
      {16, 37}, client_);
  Type->setObjectName(QStringLiteral("Type"));
  Type->setGeometry(293, 154 + kBelowTheList, 222, 63);
  Type->SetItemIndex(1);

  BRandom =
      MakeButton("BRandom", QStringLiteral("Random"), {293, 225 + kBelowTheList, 101, 49}, client_);
  ApplySolution = MakeButton("ApplySolution", QStringLiteral("Apply Solution"),
                             {409, 225 + kBelowTheList, 106, 49}, client_);
  ApplySolution->setEnabled(false);

  Time = MakeEdit("Time", {633, 78, 110, 21}, client_);
  Nodes = MakeEdit("Nodes", {633, 103, 110, 21}, client_);

  SolNum = new RadioGroup(QStringLiteral("Compute"),
                          {QStringLiteral("One solution"), QStringLiteral("All solutions")},
                          {15, 33}, client_);
  SolNum->setObjectName(QStringLiteral("SolNum"));
  SolNum->setGeometry(642, 219 + kBelowTheList, 101, 55);
  SolNum->SetItemIndex(0);

  // The read-outs, made in the design's order (the last of its list first)
  // so that the controls stack as it stacks them.
  static_assert(kHeuristicKindCount >= 5, "the design's five heuristics come first");
  ReadOuts.resize(kHeuristics.size());
  auto makeReadOut = [this](int item) {
    const ReadOutPlace place = ReadOutPlaceOf(item);
    QLineEdit* field = MakeEdit("", {476, place.top, 39, 21}, client_);
    field->setObjectName(place.name);
    ReadOuts[static_cast<std::size_t>(item)] = field;
  };
  for (int item : {0, 1, 4, 3, 2}) makeReadOut(item);
  for (int item = 5; item < kHeuristicKindCount; ++item) makeReadOut(item);
  ManhattanDist = ReadOuts[0];
  WalkingDist = ReadOuts[1];
  WD555Dist = ReadOuts[2];
  WD663Dist = ReadOuts[3];
  _78Dist = ReadOuts[4];
  Searchdepth = MakeEdit("Searchdepth", {633, 52, 110, 21}, client_);

  Memo1 = new QPlainTextEdit(client_);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(537, 33, 185, 89);
  Memo1->hide();
  Button2 = MakeButton("Button2", QStringLiteral("Button2"), {647, 145, 75, 25}, client_);
  Button2->hide();
  Label2 = MakeLabel("Label2", QString(), {750, 620, 0, 0}, client_);
  Label2->setEnabled(false);
  Label2->hide();

  TableProgress = new QProgressBar(client_);
  TableProgress->setObjectName(QStringLiteral("TableProgress"));
  TableProgress->setGeometry(537, 150, 206, 20);
  TableProgress->setRange(0, 1000);
  TableProgress->setFormat(QStringLiteral("%p%"));
  TableProgress->hide();
  TableProgressText = MakeLabel("TableProgressText", QString(), {537, 174, 206, 30}, client_);
  TableProgressText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  TableProgressText->hide();

  connect(ButtonSolve, &QPushButton::clicked, this, &TForm1::ButtonSolveClick);
  connect(BRandom, &QPushButton::clicked, this, &TForm1::BRandomClick);
  connect(ApplySolution, &QPushButton::clicked, this, &TForm1::ApplySolutionClick);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  // A radio group's click handler runs whenever an item becomes selected,
  // by the user or by the program.
  auto onSelect = [this](RadioGroup* group, void (TForm1::*handler)()) {
    connect(group->Buttons(), &QButtonGroup::idToggled, this, [this, handler](int, bool checked) {
      if (checked) (this->*handler)();
    });
  };
  onSelect(Heuristic, &TForm1::HeuristicClick);
  onSelect(Type, &TForm1::TypeClick);
  onSelect(SolNum, &TForm1::SolNumClick);
}

void TForm1::AddToolTips() {
  // The read-outs beside the heuristics: the bound of each for the board.
  for (const HeuristicInfo& h : kHeuristics) {
    QLineEdit* field = ReadOuts[static_cast<std::size_t>(h.kind)];
    const std::string_view label = Item(h.kind).label;
    QString tip = QStringLiteral(
                      "%1: a lower bound on the moves of the board's solutions for the chosen "
                      "goal; none is shorter. The higher it is, the faster the search.")
                      .arg(QString::fromUtf8(label.data(), static_cast<int>(label.size())));
    if (h.tableCount > 0) tip += QStringLiteral(" -1: its tables are not loaded.");
    field->setToolTip(WrappedTip(tip));
  }
  const std::pair<QWidget*, QString> tips[] = {
      {Panel1,
       QStringLiteral("Click a tile beside the blank to slide it there; the arrow keys slide the "
                      "tile beside the blank in their direction. Drag a tile onto another to "
                      "swap the two, or onto the blank to move it there. Ctrl+Z undoes a change. "
                      "Right-click the blank for the commands with positions as text.")},
      {ButtonSolve,
       QStringLiteral("Search for the shortest solutions of the board with the chosen heuristic "
                      "and goal; they are written into the log. While the search runs this "
                      "button reads \"Abort\" and stops it.")},
      {BRandom,
       QStringLiteral("Set up a random position from which the chosen goal can be reached.")},
      {ApplySolution,
       QStringLiteral("Play the last solution on the board, one move after the other, from "
                      "where the board stands on its way. While it plays this button reads "
                      "\"Stop\".")},
      {Type,
       QStringLiteral("The position to reach. Choosing one sets the board to it; Ctrl+Z brings "
                      "back the board and the goal before.")},
      {SolNum,
       QStringLiteral("One solution: the search ends at the first shortest solution, which "
                      "\"Apply Solution\" can play. All solutions: every shortest solution is "
                      "written into the log.")},
      {Time, QStringLiteral("The time the last search took, in milliseconds.")},
      {Nodes, QStringLiteral("The positions the last search generated.")}};
  for (const auto& [control, tip] : tips) control->setToolTip(WrappedTip(tip));
  ShowSearchdepthTip();
}

void TForm1::ShowSearchdepthTip() {
  Searchdepth->setToolTip(WrappedTip(
      SolNum->ItemIndex() == 0
          ? QStringLiteral("The bound of the search while it runs; afterwards the number of "
                           "moves of the solution.")
          : QStringLiteral("The bound of the search while it runs; afterwards the number of "
                           "moves of the shortest solutions, which the log lists.")));
}

void TForm1::SetTabOrder() {
  // The radio groups take the focus on their buttons.
  QList<QWidget*> order{Panel1};
  auto addGroup = [&order](RadioGroup* group) {
    for (int i = 0; i < group->Count(); ++i) order << group->Button(i);
  };
  addGroup(Heuristic);
  order << Memo << ButtonSolve;
  addGroup(Type);
  order << BRandom << ApplySolution << Time << Nodes;
  addGroup(SolNum);
  // The read-outs in the design's order, then any later ones.
  order << ManhattanDist << WalkingDist << _78Dist << WD663Dist << WD555Dist;
  for (std::size_t item = 5; item < ReadOuts.size(); ++item) order << ReadOuts[item];
  order << Searchdepth << Memo1 << Button2;
  for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void TForm1::CreateActions() {
  auto add = [this](const char* name, const QString& text, const QList<QKeySequence>& keys,
                    void (TForm1::*slot)()) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // The menus name the keys that work.
    action->setShortcutVisibleInContextMenu(true);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
    return action;
  };
  undoAction_ = add("UndoAction", QStringLiteral("Undo"), {QKeySequence(Qt::CTRL | Qt::Key_Z)},
                    &TForm1::Undo);
  redoAction_ =
      add("RedoAction", QStringLiteral("Redo"),
          {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
          &TForm1::Redo);
  add("PastePositionAction", QStringLiteral("Paste position"), {QKeySequence::Paste},
      &TForm1::PastePosition);
  add("EnterPositionAction", QStringLiteral("Enter position..."),
      {QKeySequence(Qt::CTRL | Qt::Key_E)}, &TForm1::EnterPosition);
  add("CopyPositionAction", QStringLiteral("Copy position"),
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}, &TForm1::CopyPosition);
  copySolutionAction_ = add("CopySolutionAction", QStringLiteral("Copy solution"),
                            {QKeySequence::Copy}, &TForm1::CopySelectionOrSolution);
  undoAction_->setEnabled(false);
  redoAction_->setEnabled(false);
  // Shift+F10 and the Menu key open the context menu of the board or the
  // log: on the board at the blank, in the log at its cursor.
  auto* menuKey = new QShortcut(this);
  menuKey->setKeys({QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
  connect(menuKey, &QShortcut::activated, this, [this] {
    if (Memo->hasFocus()) {
      Q_EMIT Memo->customContextMenuRequested(Memo->cursorRect().center());
    } else if (Panel1->hasFocus()) {
      Q_EMIT Panel1->customContextMenuRequested(Panel1->BlankCentre());
    }
  });
  // Escape stops what runs: the search (as "Abort" does) or the playback
  // (as "Stop" does). It is taken only while one of them runs.
  escapeKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escapeKey_->setEnabled(false);
  connect(escapeKey_, &QShortcut::activated, this, [this] {
    if (solveRunning_ && ButtonSolve->isEnabled())
      ButtonSolveClick();
    else if (playing_)
      StopPlayback();
  });
}

void TForm1::ShowBoardMenu(const QPoint& pos) {
  QMenu menu(this);
  menu.addActions(actions());
  menu.insertSeparator(actions().at(2));
  menu.exec(Panel1->mapToGlobal(pos));
}

void TForm1::ShowMemoMenu(const QPoint& pos) {
  // The log's own commands, then the window's. Ctrl+C copies the selection
  // when there is one, so "Copy solution" names the key only when there is
  // none.
  QMenu menu(this);
  const bool selection = Memo->textCursor().hasSelection();
  QAction* copy = menu.addAction(QStringLiteral("Copy"), Memo, &QPlainTextEdit::copy);
  copy->setEnabled(selection);
  QAction* selectAll =
      menu.addAction(QStringLiteral("Select All"), Memo, &QPlainTextEdit::selectAll);
  selectAll->setShortcut(QKeySequence::SelectAll);
  selectAll->setShortcutVisibleInContextMenu(true);
  if (selection) {
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutVisibleInContextMenu(true);
  }
  menu.addSeparator();
  for (QAction* action : actions()) {
    if (action == copySolutionAction_ && selection)
      menu.addAction(action->text(), this, &TForm1::CopySolution);
    else
      menu.addAction(action);
    if (action == redoAction_) menu.addSeparator();
  }
  menu.exec(Memo->viewport()->mapToGlobal(pos));
}

void TForm1::FormCreate() {
  for (int k = 1; k <= 15; ++k) TileImages[k] = Panel1->TileImages[k];
  Board = GoalBoard(GoalOrientation::kLowerRight);
}

bool TForm1::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QWidget::event(e);
}

void TForm1::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Where the window is never activated (an X server without a window
  // manager), the start-up still runs once the window is on screen.
  if (!startupStarted_) QTimer::singleShot(0, this, &TForm1::FormActivate);
}

void TForm1::FormActivate() {
  if (startupStarted_) return;
  startupStarted_ = true;
  std::vector<TableId> all;
  for (const TableInfo& t : kTables) all.push_back(t.id);
  BeginTableWork(PlanFor(all, false));
  ShowTableText(0, QStringLiteral("starting"), QStringLiteral("Loading tables"));
  const bool ok = Guarded([this] { engine_.InitialiseTables(); });
  EndTableWork();
  if (!ok) std::exit(EXIT_FAILURE);  // everything else needs the tables
  startupFinished_ = true;
  RefreshDisplay();
  // The arrow keys play from the start.
  if (!focusWidget()) Panel1->setFocus(Qt::OtherFocusReason);
}

void TForm1::closeEvent(QCloseEvent* e) {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (canClose)
    e->accept();
  else
    e->ignore();
}

void TForm1::FormCloseQuery(bool& canClose) {
  if (!questions_->ConfirmQuit(this)) {
    canClose = false;
    return;
  }
  // Whatever runs (a solve, a build, a playback) ends with the process. Search
  // and build threads may still be at work, so the process ends without
  // running the destructors of static objects under their feet.
  std::fflush(nullptr);
  std::_Exit(0);
}

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
  // The log is anchored to all four sides of the controls' surface.
  if (watched == client_ && e->type() == QEvent::Resize)
    Memo->setGeometry(kMemoLeft, kMemoTop, qMax(0, client_->width() - kMemoLeft - kMemoRightMargin),
                      qMax(0, client_->height() - kMemoTop - kMemoBottomMargin));
  return QWidget::eventFilter(watched, e);
}

void TForm1::RefreshDisplay() {
  Panel1->PlaceTiles();
  RefreshReadOuts();
}

void TForm1::RefreshReadOuts() {
  // The field beside each heuristic, in the order of the list.
  for (const HeuristicInfo& h : kHeuristics)
    ReadOuts[static_cast<std::size_t>(h.kind)]->setText(
        QString::number(engine_.Readout(h.kind, Board, SelectedGoal())));
  // Where the tables are, for whoever looks for their files.
  const QString folder = QStringLiteral("Table files: %1").arg(TableFolderText());
  Heuristic->setToolTip(folder);
  TableProgressText->setToolTip(folder);
  UpdateCommands();
}

void TForm1::UpdateCommands() {
  QWidget* const focused = focusWidget();
  const bool idle = !solveRunning_ && !playing_;
  ButtonSolve->setEnabled(solveRunning_ || (!playing_ && tableWork_ == 0));
  BRandom->setEnabled(idle);
  // "Apply Solution" plays only a solution that belongs to the board; while
  // it plays it reads "Stop".
  ApplySolution->setEnabled(playing_ ||
                            (!solveRunning_ && SolNum->ItemIndex() == 0 && SolutionStep() >= 0));
  Type->setEnabled(idle);
  Heuristic->setEnabled(idle && tableWork_ == 0);
  undoAction_->setEnabled(!undo_.empty());
  redoAction_->setEnabled(!redo_.empty());
  escapeKey_->setEnabled(solveRunning_ || playing_);
  // The board waits for the search and the playback; it says so when the
  // user tries to change it.
  Panel1->SetEditLock(solveRunning_
                          ? QStringLiteral("The board stays as it is while the search runs.")
                      : playing_ ? QStringLiteral("The solution is playing; \"Stop\" ends it.")
                                 : QString());
  KeepFocusOffDisabled(focused);
}

void TForm1::KeepFocusOffDisabled(QWidget* focused) {
  // A disabled control loses the focus to the next one of the tab order: at
  // the end of a playback started from the keyboard, "Apply Solution" would
  // hand it to the "Elapsed time" read-out. The board is where the keys act.
  if (focused && focused != Panel1 && !focused->isEnabled()) Panel1->setFocus(Qt::OtherFocusReason);
}

void TForm1::UseTheTableFolderRule() { engine_.SetTableFolder(ChooseTableFolder()); }

QString TForm1::TableFolderText() const {
  const std::filesystem::path& folder = engine_.Tables().Folder().path;
  return QDir::toNativeSeparators(
      folder.empty() ? QDir::currentPath()
                     : QDir(QString::fromStdString(folder.string())).absolutePath());
}

QString TForm1::TableFolderProblem() const {
  // Tried rather than told from the permissions, which pass everything for
  // root (and /proc makes no folder, not even for root): the folders still
  // missing are made, a file is made in the folder and removed, and the
  // folders made are removed again. The first save makes them for good.
  const QString folder = TableFolderText();
  QStringList missing;  // the innermost first
  QString existing = folder;
  while (!QFileInfo::exists(existing)) {
    missing << existing;
    const QString above = QFileInfo(existing).path();
    if (above == existing) break;
    existing = above;
  }
  if (!QFileInfo(existing).isDir())
    return QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(existing));
  auto why = [](const QString& path, const char* fault) {
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    return QStringLiteral("%1 %2 (%3)")
        .arg(QDir::toNativeSeparators(path), QLatin1String(fault), reason);
  };
  QString problem;
  QStringList made;
  for (auto it = missing.crbegin(); it != missing.crend() && problem.isEmpty(); ++it) {
    if (mkdir(QFile::encodeName(*it).constData(), 0777) == 0)
      made.prepend(*it);
    else
      problem = why(*it, "cannot be made");
  }
  if (problem.isEmpty()) {
    QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.tessarion-write-check-XXXXXX"));
    const int file = mkstemp(probe.data());
    if (file < 0) {
      problem = why(folder, "cannot be written in");
    } else {
      ::close(file);
      unlink(probe.constData());
    }
  }
  for (const QString& path : made) rmdir(QFile::encodeName(path).constData());
  return problem;
}

void TForm1::AddMemoLine(const QString& line) {
  QTextDocument* document = Memo->document();
  // A selection that reaches the end of the log would take in every line
  // added after it: it is put back as it was.
  const QTextCursor selection = Memo->textCursor();
  const int anchor = selection.anchor();
  const int position = selection.position();
  if (memoLineCount_ == 0) {
    Memo->setPlainText(line);
  } else if (document->isEmpty()) {
    // A log of empty lines so far: appending would fill the first line.
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(line);
  } else {
    Memo->appendPlainText(line);
  }
  ++memoLineCount_;
  if (selection.hasSelection() && memoLineCount_ > 1 &&
      (Memo->textCursor().anchor() != anchor || Memo->textCursor().position() != position)) {
    // Setting the cursor scrolls it into view; the log stays where it was.
    QScrollBar* bar = Memo->verticalScrollBar();
    const int value = bar->value();
    QTextCursor restored(document);
    restored.setPosition(anchor);
    restored.setPosition(position, QTextCursor::KeepAnchor);
    Memo->setTextCursor(restored);
    bar->setValue(value);
  }
}

QStringList TForm1::MemoLines() const {
  if (memoLineCount_ == 0) return {};
  return Memo->toPlainText().split(QLatin1Char('\n'));
}

void TForm1::BeginTableWork(TableWorkPlan plan) {
  if (tableWork_++ == 0) {
    plan_ = std::move(plan);
    workClock_.start();
  }
  UpdateCommands();
}

TableWorkPlan TForm1::PlanFor(std::span<const TableId> tables, bool build) const {
  return TableWorkPlan::For(tables, build,
                            [this](TableId id) { return engine_.Tables().Inspect(id).Ok(); });
}

void TForm1::EndTableWork() {
  if (--tableWork_ > 0) return;
  plan_ = {};
  TableProgress->hide();
  TableProgressText->hide();
  // A table just loaded or built has its read-out at once (the start-up
  // shows the first read-outs itself, once it has succeeded).
  if (startupFinished_)
    RefreshReadOuts();
  else
    UpdateCommands();
}

void TForm1::ShowTableProgress(const tessarion::TableProgress& progress) {
  // The share and the time left are those of the whole work (a build of
  // the 7-8 pair: generating and saving both tables), by the time each
  // step takes.
  const double done = plan_.Advance(progress);
  QString step;
  switch (progress.phase) {
    case TablePhase::kReading: step = QStringLiteral("reading"); break;
    case TablePhase::kGenerating: step = QStringLiteral("generating"); break;
    case TablePhase::kSaving: step = QStringLiteral("saving"); break;
    case TablePhase::kVerifying: step = QStringLiteral("checking"); break;
  }
  QString left = QStringLiteral("estimating the time left");
  if (done >= 1) {
    left = QStringLiteral("finishing");
  } else if (const std::optional<long long> seconds = plan_.SecondsLeft(workClock_.elapsed())) {
    left = *seconds > 0 ? QStringLiteral("about %1 left").arg(MinutesAndSeconds(*seconds))
                        : QStringLiteral("almost done");
  }
  const std::string_view file = Table(progress.table).file;
  ShowTableText(
      done, left,
      QStringLiteral("Table %1: %2")
          .arg(QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size())), step));
}

void TForm1::ShowTableText(double done, const QString& left, const QString& state) {
  // The bar: the share done and the time left. The label: what is done now,
  // and the folder of the table files, each shortened in the middle when it
  // is long (the tooltip has the folder whole).
  TableProgress->setValue(qRound(qBound(0.0, done, 1.0) * 1000));
  TableProgress->setFormat(QStringLiteral("%p% \u00b7 ") + left);
  const QFontMetrics metrics = TableProgressText->fontMetrics();
  const int width = TableProgressText->width();
  TableProgressText->setText(
      metrics.elidedText(state, Qt::ElideRight, width) + QLatin1Char('\n') +
      metrics.elidedText(QStringLiteral("in ") + TableFolderText(), Qt::ElideMiddle, width));
  TableProgress->show();
  TableProgressText->show();
}

bool TForm1::Guarded(const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (const std::bad_alloc&) {
    questions_->ShowError(this, QStringLiteral("There is not enough memory to do this."));
  } catch (const std::exception& e) {
    questions_->ShowError(this, QString::fromLocal8Bit(e.what()));
  }
  return false;
}

}  // namespace tessarion::app
