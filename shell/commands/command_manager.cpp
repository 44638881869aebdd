#include "shell/commands/command_manager.h"

#include <algorithm>

#include <QAction>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QObject>
#include <QVariant>

#include "platform/codepage.h"
#include "foundation/languages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/undo.h"
#include "shell/commands/hot_keys.h"
#include "shell/startup/application.h"

TCommandManager* CommandManager = nullptr;

const uint8_t SpecialCommandChars[21] = {13,  12,  9,   169, 174, 153, 11,  14,  31,  133, 151,
                                          150, 39,  145, 146, 147, 148, 171, 187, 132, 147};

namespace {
// A group takes the 3000 ids from its base.
constexpr int32_t CommandGroupSize = 3000;
bool InGroup(int32_t id, int32_t base) { return id >= base && id < base + CommandGroupSize; }
}  // namespace

TCommandGroup CommandGroupOf(int32_t id) {
  // The file group starts at its first command; its group base is 0.
  if (id >= cmd::cmdFileBase && id < cmd::cmdEditBase) return cgFile;
  if (InGroup(id, cmd::cmdEditBase)) return cgEdit;
  if (InGroup(id, cmd::cmdViewBase)) return cgView;
  if (InGroup(id, cmd::cmdParagraphBase)) return cgParagraph;
  if (InGroup(id, cmd::cmdFontBase)) return cgFont;
  if (InGroup(id, cmd::cmdPictureBase)) return cgPicture;
  if (InGroup(id, cmd::cmdWindowBase)) return cgWindow;
  if (InGroup(id, cmd::cmdHelpBase)) return cgHelp;
  return cgNone;
}

bool IsBrushCommand(int32_t id) {
  static constexpr int32_t ids[] = {
      cmd::FormatByTemplate, cmd::ParFormat, cmd::LeftAlign, cmd::CenteredAlign, cmd::RightAlign,
      cmd::JustifiedAlign, cmd::LineSpacing1, cmd::LineSpacing15, cmd::LineSpacing2, cmd::Bullet,
      cmd::FontFormat, cmd::FontColor, cmd::Bold, cmd::Italic, cmd::Underline, cmd::Strikethrough,
      cmd::Superscript, cmd::Subscript, cmd::ApplyFontColor, cmd::FontName, cmd::FontSize, cmd::FontColorIndex};
  for (int32_t i : ids)
    if (i == id) return true;
  return false;
}

namespace {

class TSystemCommandClock : public ICommandClock {
 public:
  TSystemCommandClock() { Timer_.start(); }
  uint32_t TickCount() override { return uint32_t(Timer_.elapsed()); }
  TDateTimeValue Now() override {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    TDateTimeValue v;
    v.Year = d.year();
    v.Month = d.month();
    v.Day = d.day();
    v.DayOfWeek = d.dayOfWeek() % 7;
    v.Hour = t.hour();
    v.Minute = t.minute();
    v.Second = t.second();
    v.Millisecond = t.msec();
    return v;
  }

 private:
  QElapsedTimer Timer_;
};

// A Qt date or time pattern in the specifiers of FormatDateTime.
std::string FromQtPattern(const QString& qt) {
  const std::string p = qt.toStdString();
  std::string out;
  for (size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\'') {
      const size_t end = p.find('\'', i + 1);
      const size_t stop = end == std::string::npos ? p.size() : end;
      out += '"' + p.substr(i + 1, stop - i - 1) + '"';
      i = stop;
    } else if (c == 'M') {
      out += 'm';
    } else if (c == 'm') {
      out += 'n';
    } else if (c == 'H') {
      out += 'h';
    } else if (c == 'A' || c == 'a') {
      const bool upper = c == 'A';
      if (i + 1 < p.size() && (p[i + 1] == 'P' || p[i + 1] == 'p')) ++i;
      out += upper ? "AM/PM" : "am/pm";
    } else if (c == 't') {
      // The time zone has no specifier of its own; the blank that set it apart goes with it, or
      // the time would end in a space and read as a second format that only looks the same.
      while (i + 1 < p.size() && p[i + 1] == 't') ++i;
      while (!out.empty() && out.back() == ' ') out.pop_back();
      if (out.empty())
        while (i + 1 < p.size() && p[i + 1] == ' ') ++i;
    } else if (c == '/' || c == ':') {
      out += '"';
      out += c;
      out += '"';
    } else {
      out += c;
    }
  }
  return out;
}

TDateLocale SystemDateLocale() {
  const QLocale loc = QLocale::system();
  const int cp = SystemCodePage;
  auto text = [cp](const QString& s) { return codepage::FromUtf8(s.toStdString(), cp); };
  TDateLocale d;
  for (int m = 1; m <= 12; ++m) {
    d.ShortMonthNames[size_t(m - 1)] = text(loc.monthName(m, QLocale::ShortFormat));
    d.LongMonthNames[size_t(m - 1)] = text(loc.monthName(m, QLocale::LongFormat));
  }
  for (int w = 0; w < 7; ++w) {
    const int qtDay = w == 0 ? 7 : w;
    d.ShortDayNames[size_t(w)] = text(loc.dayName(qtDay, QLocale::ShortFormat));
    d.LongDayNames[size_t(w)] = text(loc.dayName(qtDay, QLocale::LongFormat));
  }
  d.ShortDateFormat = FromQtPattern(loc.dateFormat(QLocale::ShortFormat));
  d.LongDateFormat = FromQtPattern(loc.dateFormat(QLocale::LongFormat));
  d.ShortTimeFormat = FromQtPattern(loc.timeFormat(QLocale::ShortFormat));
  d.LongTimeFormat = FromQtPattern(loc.timeFormat(QLocale::LongFormat));
  d.TimeAMString = text(loc.amText());
  d.TimePMString = text(loc.pmText());
  return d;
}

bool ClearsClickType(int32_t id, bool withArg) {
  // The edit group and the paragraph, font and picture groups, with or without an argument.
  const int32_t base = withArg ? cmd::cmdArgBase : 0;
  return InGroup(id, base + cmd::cmdEditBase) ||
         (id >= base + cmd::cmdParagraphBase && id < base + cmd::cmdPictureBase + CommandGroupSize);
}

// Where the history of a document stood before a command, so that a failed command can be
// taken back to it.
struct THistoryMark {
  TDocument* Doc = nullptr;
  const TOperation* Current = nullptr;
  explicit THistoryMark(TDocument* doc) : Doc(doc) {
    if (TOperationManager* h = doc ? doc->OperationManager() : nullptr)
      Current = h->CanUndo() ? h->GetOperation(h->GetCurrent()) : nullptr;
  }
  // Undoes, one operation at a time, what the command added, and forgets it. A command that
  // went back in the history itself (Undo) added nothing and is left alone.
  void Rollback(const std::vector<TDocument*>& stillOpen) const {
    if (!Doc || std::find(stillOpen.begin(), stillOpen.end(), Doc) == stillOpen.end()) return;
    TOperationManager* h = Doc->OperationManager();
    if (!h) return;
    int32_t markIndex = -1;
    if (Current) {
      markIndex = -2;
      for (int32_t i = 0; i < h->GetCount(); ++i)
        if (h->GetOperation(i) == Current) markIndex = i;
      if (markIndex == -2) return;  // dropped from the history's front: nothing safe to do
    }
    if (h->GetCurrent() <= markIndex) return;
    // Typing groups would take earlier typing with them.
    const auto group = h->GroupUndo;
    h->GroupUndo = [] { return false; };
    for (int guard = h->GetCount(); guard > 0 && h->GetCurrent() > markIndex; --guard) h->Undo();
    h->GroupUndo = group;
    h->ClearRedoHistory();
  }
};

}  // namespace

TCommandServices& CommandServices() {
  static TCommandServices services;
  return services;
}

ICommandClock& SystemCommandClock() {
  static TSystemCommandClock clock;
  return clock;
}

TCommandManager::TCommandManager(ICommandHost& host, ICommandClock& clock) : Host_(host), Clock_(clock) {
  LastCommandTime = Clock_.TickCount();
  DateLocale = SystemDateLocale;
}

TCommandManager* GetCommandManager() { return CommandManager; }

int32_t TCommandManager::FindHotKeyCommand(uint32_t word) const {
  return std::max(0, GetHotKeyManager().FindCommand(word));
}

bool TCommandManager::IsChordPrefix(uint32_t word) const { return GetHotKeyManager().IsChordPrefix(word); }

TOptions& TCommandManager::Options() {
  static TOptions defaults;
  return OptionsHolder ? OptionsHolder->Options : defaults;
}

TDocument* TCommandManager::GetTargetDocument() { return TargetOverride ? TargetOverride : Host_.ActiveDocument(); }

void TCommandManager::StampCommandTime() { LastCommandTime = Clock_.TickCount(); }

bool TCommandManager::IsIdleFor(uint32_t milliseconds) { return Clock_.TickCount() - LastCommandTime >= milliseconds; }

void TCommandManager::Execute(int32_t commandId) { Run(commandId, nullptr); }

void TCommandManager::ExecuteWithArg(int32_t commandId, const TCommandArg& arg) { Run(commandId, &arg); }

void TCommandManager::CommandClick(QObject* sender) {
  if (!sender) return;
  QVariant tag;
  if (auto* action = qobject_cast<QAction*>(sender)) tag = action->data();
  if (!tag.isValid()) tag = sender->property("tag");
  bool ok = false;
  const int id = tag.toInt(&ok);
  if (ok && id != 0) Execute(id);
}

void TCommandManager::Run(int32_t id, const TCommandArg* arg) {
  if (IsEnabled(id)) {
    TDocument* target = GetTargetDocument();
    if (target && ClearsClickType(id, arg != nullptr) && target->HasState(dsClickTypeDone))
      target->SetState(dsClickTypeDone, false);
    const THistoryMark mark(target);
    struct TDepth {
      int& Value;
      explicit TDepth(int& v) : Value(++v) {}
      ~TDepth() { --Value; }
    } depth(Depth_);
    try {
      Dispatch(id, arg);
    } catch (...) {
      // A command run by another command fails the outer one, which takes both back.
      if (Depth_ > 1) throw;
      const std::exception_ptr e = std::current_exception();
      std::vector<TDocument*> open = Host_.Documents();
      if (TDocument* active = Host_.ActiveDocument()) open.push_back(active);
      try {
        mark.Rollback(open);
      } catch (...) {
        // The document could not be taken back; the first failure is the one to report.
      }
      if (HandleException) HandleException(e);
      else TQuillmarApplication::HandleException(e);
    }
    LastCommand = id;
  }
  StampCommandTime();
}

void TCommandManager::Dispatch(int32_t id, const TCommandArg* arg) {
  namespace h = command_handlers;
  if (arg) {
    // Plain ids take no argument; blocks past the font block are accepted and do nothing.
    if (id >= cmd::cmdArgBase && id < cmd::cmdArgBase + cmd::cmdPictureBase) h::RunWithArg(*this, id, *arg);
    return;
  }
  switch (CommandGroupOf(id)) {
    case cgFile: h::RunFile(*this, id); break;
    case cgEdit: h::RunEdit(*this, id); break;
    case cgView: h::RunView(*this, id); break;
    case cgParagraph: h::RunParagraph(*this, id); break;
    case cgFont: h::RunFont(*this, id); break;
    case cgPicture: h::RunPicture(*this, id); break;
    case cgWindow: h::RunWindow(*this, id); break;
    case cgHelp: h::RunHelp(*this, id); break;
    case cgNone: break;
  }
}
