// The hot-key table as the program carries it, its look-ups and key texts, and the main window's
// filter that turns key presses into commands.
#include "shell/commands/hot_keys.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>

#include <gtest/gtest.h>

#include "shell/commands/hot_keys_filter.h"
#include "shell/commands/hot_keys_help.h"
#include "tests/support/qt_app.h"

namespace {

constexpr uint8_t S = 1, A = 2, C = 4;
constexpr uint8_t Bk = 0x08, Tab = 0x09, Clr = 0x0C, Ent = 0x0D, Spc = 0x20, Lt = 0x25, Up = 0x26, Rt = 0x27,
                  Dn = 0x28, Ins = 0x2D, Del = 0x2E, NPlus = 0x6B, NMinus = 0x6D, Eq = 0xBB, Comma = 0xBC,
                  Minus = 0xBD, Period = 0xBE, Grave = 0xC0, LBr = 0xDB, RBr = 0xDD, Apos = 0xDE;
constexpr uint8_t F(int n) { return uint8_t(0x6F + n); }

struct TBinding {
  int32_t Command;
  std::vector<THotKeyCode> Keys;  // in the order menus prefer them
};

THotKeyCode K(uint8_t shift, uint8_t key) { return MakeHotKey(shift, key); }
// A chord: the prefix's shift and key, then the second stroke.
THotKeyCode Chord(uint8_t shift, uint8_t key, uint8_t second) { return MakeHotKey(shift, key, second); }

// The bindings the program promises, written out key by key.
const std::vector<TBinding>& Expected() {
  static const std::vector<TBinding> table = {
      {0, {K(C, 'K'), K(C | S, 'K'), K(S | A, 'K')}}, {100, {K(C, 'N')}}, {120, {K(C, 'O')}}, {140, {K(C, 'W')}},
      {180, {K(C, 'S'), K(0, F(2))}}, {200, {K(0, F(12))}}, {280, {K(C, 'P')}}, {290, {K(C, F(2))}},
      {600, {Chord(C, 'K', 'W')}}, {701, {K(C, F(11))}}, {750, {K(0, F(11))}}, {800, {K(0, F(7))}},
      {3000, {K(0, Ent)}}, {3001, {K(C, Ent)}}, {3002, {K(0, Tab)}}, {3006, {K(C | S, Spc)}},
      {3007, {K(C | S, Minus)}}, {3008, {K(S | A, Minus)}}, {3009, {K(C | A, Period)}}, {3010, {K(C | A, Minus)}},
      {3011, {K(C, Minus)}}, {3013, {K(C, Grave)}}, {3014, {K(C, Apos)}}, {3015, {K(C | S, Grave)}},
      {3016, {K(C | S, Apos)}}, {3017, {Chord(C, 'K', Grave)}}, {3018, {Chord(C, 'K', Apos)}},
      {3019, {Chord(C | S, 'K', Grave)}}, {3020, {Chord(C | S, 'K', Apos)}}, {3100, {K(S, Ent)}},
      {3200, {K(0, Del)}}, {3220, {K(0, Bk)}}, {3240, {K(C, Bk)}}, {3260, {K(C, Del)}},
      {3280, {Chord(C, 'K', 'Y')}}, {3300, {Chord(C, 'K', Bk)}}, {3320, {Chord(C, 'K', Del)}},
      {3340, {K(C, 'C'), K(C, Ins)}}, {3360, {K(C, 'V'), K(S, Ins)}}, {3380, {K(C | A, Ins)}},
      {3420, {K(C, 'X'), K(S, Del)}}, {3440, {K(C, F(8))}}, {3445, {K(S | A, F(8))}}, {3460, {K(C | A, F(8))}},
      {3480, {K(S, F(8))}}, {3500, {Chord(C, 'K', 'C')}}, {3510, {Chord(S | A, 'K', 'C')}},
      {3511, {Chord(S | A, 'K', 'V')}}, {3540, {K(S | A, 'D')}}, {3560, {K(S | A, 'T')}},
      {3580, {Chord(C, 'K', 'Q')}}, {3640, {K(C, 'F')}}, {3641, {K(C, 'H')}}, {3645, {K(0, F(3)), K(S, F(5))}},
      {3646, {K(C | S, F(5))}}, {3647, {K(C | S | A, F(5))}}, {3648, {K(S | A, 'Y')}}, {3680, {K(C | S, F(12))}},
      {3700, {K(C | S | A, F(12))}}, {3720, {K(0, Ins)}}, {3740, {K(C, 'A')}}, {3760, {Chord(C, 'K', 'T')}},
      {3780, {Chord(C, 'K', 'L')}}, {3785, {Chord(C, 'K', 'E')}}, {3800, {Chord(C, 'K', 'P')}},
      {3805, {Chord(C, 'K', 'G')}}, {3820, {K(0, F(5))}}, {3840, {K(C, 'Z'), K(A, Bk)}},
      {3860, {K(C, 'Y'), K(C | S, 'Z'), K(S | A, Bk)}}, {3920, {K(C | S, 'U')}}, {3925, {Chord(C | S, 'K', 'U')}},
      {3930, {Chord(C | S, 'K', 'A')}}, {3931, {Chord(C | S, 'K', 'Z')}}, {3940, {K(C | S, 'L')}},
      {3960, {K(S | A, 'L')}}, {3980, {K(S, F(3))}}, {4000, {K(C, F(3))}}, {4020, {K(C | S, F(3))}},
      {4060, {K(C | S | A, F(3))}}, {4080, {Chord(C, 'K', F(3))}}, {4100, {K(C | A, Eq)}}, {4120, {K(A, Eq)}},
      {4140, {K(A, Lt)}}, {4160, {K(A, Rt)}}, {4180, {K(A, Up)}}, {4200, {K(A, Dn)}}, {4220, {K(A, Clr)}},
      {6000, {K(C | S, '8')}}, {6160, {Chord(C, 'K', 'Z')}}, {6170, {Chord(C | S, 'K', 'P')}},
      {6171, {Chord(C | S, 'K', 'T')}}, {6172, {Chord(C | S, 'K', 'W')}}, {6173, {Chord(C | S, 'K', '1')}},
      {6174, {Chord(C | S, 'K', '2')}}, {6175, {Chord(C | S, 'K', '0')}}, {6195, {K(C | S | A, Dn), K(C, NMinus)}},
      {6196, {K(C | S | A, Up), K(C, NPlus)}}, {6400, {K(0, F(8))}}, {7000, {K(C | S, 'H')}}, {7020, {K(0, F(9))}},
      {9000, {K(C, 'G')}}, {9020, {K(S | A, 'C')}}, {9040, {K(S | A, 'V')}}, {9060, {K(C | S, 'S')}},
      {9080, {K(C, 'L')}}, {9081, {K(C, 'E')}}, {9082, {K(C, 'R')}}, {9083, {K(C, 'J')}}, {9100, {K(C, 'M')}},
      {9120, {K(C | S, 'M')}}, {9140, {K(C, 'T')}}, {9160, {K(C | S, 'T')}}, {9180, {K(C, '1')}},
      {9200, {K(C, '5')}}, {9220, {K(C, '2')}}, {9240, {K(C, '0')}}, {9243, {K(C | S, '0')}}, {9246, {K(S | A, '0')}},
      {9260, {K(C, 'Q')}}, {9320, {K(C | S, 'B')}}, {12000, {K(C, 'D')}}, {12020, {K(C | S, 'C')}},
      {12040, {K(C | S, 'V')}}, {12060, {K(C | S, 'F')}}, {12080, {K(C | S, 'P')}}, {12085, {Chord(C | S, 'K', 'H')}},
      {12090, {Chord(C | S, 'K', 'C')}}, {12100, {K(C | S, 'Q')}}, {12120, {K(C, 'B')}}, {12140, {K(C, 'I')}},
      {12160, {K(C, 'U')}}, {12170, {Chord(C, 'K', 'S')}}, {12180, {K(C | S, Eq)}}, {12200, {K(C, Eq)}},
      {12220, {K(C, LBr)}}, {12240, {K(C, RBr)}}, {12260, {K(C | S, Comma)}}, {12280, {K(C | S, Period)}},
      {12300, {K(S | A, 'S')}}, {12320, {K(C, Spc)}}, {12340, {K(C | A, Lt)}}, {12360, {K(C | A, Rt)}},
      {12380, {K(C | A, Up)}}, {12400, {K(C | A, Dn)}}, {90100, {K(A, '0')}}, {90105, {K(A, '1')}},
      {90106, {K(A, '2')}}, {90107, {K(A, '3')}}, {90108, {K(A, '4')}}, {90109, {K(A, '5')}}, {90110, {K(A, '6')}},
      {90111, {K(A, '7')}}, {90112, {K(A, '8')}}, {90113, {K(A, '9')}}, {100000, {K(0, F(1))}},
      {100020, {K(C, F(1))}}, {100070, {K(S, F(1))}},
  };
  return table;
}

std::string Text(THotKeyCode word) {
  std::string text;
  THotKeyManager::HotKeyToText(word, text);
  return text;
}

// Alt+1 to Alt+9 show the open documents by their number; Alt+0 (the window list) is not one of them.
TEST(HotKeyTable, TheHelpListNumbersTheShowDocumentCommandsFromOne) {
  qmtest::EnsureQtApp();
  std::map<int32_t, std::string> descriptions;
  for (const THotKeyListEntry& e : HotKeyList(GetHotKeyManager())) descriptions[e.Command] = e.Description;
  EXPECT_EQ(descriptions[90105], "Show document 1");
  EXPECT_EQ(descriptions[90109], "Show document 5");
  EXPECT_EQ(descriptions[90113], "Show document 9");
  EXPECT_EQ(descriptions[90100].find("Show document"), std::string::npos);
}

TEST(HotKeyTable, TheProgramsTableHoldsEveryBindingInMenuOrder) {
  qmtest::EnsureQtApp();
  const THotKeyManager& m = GetHotKeyManager();
  std::vector<std::pair<int32_t, THotKeyCode>> expected;
  for (const TBinding& b : Expected())
    for (THotKeyCode k : b.Keys) expected.emplace_back(b.Command, k);
  ASSERT_EQ(m.GetCount(), int32_t(expected.size()));
  EXPECT_EQ(m.GetCount(), 169);
  std::set<std::string> texts;
  for (int32_t i = 0; i < m.GetCount(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i) + ", command " + std::to_string(expected[size_t(i)].first));
    EXPECT_EQ(m.GetCommand(i), expected[size_t(i)].first);
    EXPECT_EQ(m.GetHotKey(i), expected[size_t(i)].second);
    // Each key leads to its command and reads as a text of its own.
    EXPECT_EQ(m.FindCommand(m.GetHotKey(i)), m.GetCommand(i));
    const std::string text = Text(m.GetHotKey(i));
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('#'), std::string::npos) << text;
    EXPECT_TRUE(texts.insert(text).second) << "two keys read " << text;
  }
  for (const TBinding& b : Expected()) {
    EXPECT_EQ(m.FindHotKey(b.Command), b.Keys.front()) << b.Command;
    EXPECT_EQ(CommandHotKeyText(b.Command), Text(b.Keys.front())) << b.Command;
  }
}

TEST(HotKeyTable, LookUpsOfPrefixesChordsAndUnboundKeys) {
  qmtest::EnsureQtApp();
  const THotKeyManager& m = GetHotKeyManager();
  struct {
    THotKeyCode Word;
    int32_t Command;
    bool Prefix;
  } cases[] = {
      {0x4B04, 0, true},                      // Ctrl+K waits for its second stroke
      {0x4B05, 0, true},                      // Ctrl+Shift+K
      {0x4B03, 0, true},                      // Shift+Alt+K
      {0x574B04, 600, false},                 // Ctrl+K then W
      {0x514B04, 3580, false},                // Ctrl+K then Q
      {Chord(C, 'K', 'B'), -1, false},        // a chord nobody bound
      {K(0, 'K'), -1, false},                 // K alone types a letter
      {K(C | S | A, 'K'), -1, false},         // another shift state of the prefix key
      {K(C, F(12)), -1, false},
      {0, -1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(m.FindCommand(c.Word), c.Command) << std::hex << c.Word;
    EXPECT_EQ(m.IsChordPrefix(c.Word), c.Prefix) << std::hex << c.Word;
  }
  EXPECT_EQ(m.FindHotKey(180), K(C, 'S'));   // Save shows Ctrl+S although F2 saves too
  EXPECT_EQ(m.FindHotKey(3860), K(C, 'Y'));  // Redo shows Ctrl+Y
  EXPECT_EQ(m.FindHotKey(105), 0u);          // no key at all
  EXPECT_EQ(m.FindHotKey(99999999), 0u);
}

TEST(HotKeyTable, KeyTextsAndCaptions) {
  qmtest::EnsureQtApp();
  struct {
    THotKeyCode Word;
    const char* Text;
  } cases[] = {
      {K(C, 'K'), "Ctrl+K"},
      {Chord(C, 'K', 'W'), "Ctrl+K, W"},
      {Chord(C | S, 'K', Apos), "Ctrl+Shift+K, '"},  // the second stroke is read without shift
      {K(0, Ent), "Enter"},
      {K(C | S | A, F(12)), "Ctrl+Alt+Shift+F12"},
      {K(C, NMinus), "Ctrl+Num+-"},
      {K(C | S, Minus), "Ctrl+Shift+-"},
      {K(S | A, 95), "Alt+Shift+_"},  // a raw code shows its character
      {K(A, Bk), "Alt+Backspace"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.Word), c.Text);

  const THotKeyManager& m = GetHotKeyManager();
  std::string caption;
  m.AddHotKeyToCaption(180, "&Save", caption);
  EXPECT_EQ(caption, "&Save\tCtrl+S");
  m.AddHotKeyToCaption(105, "New from &Template", caption);
  EXPECT_EQ(caption, "New from &Template");
}

TEST(HotKeyTable, AShortOrMissingResourceGivesNoKeys) {
  const uint8_t bytes[12] = {0x04, 0x4B, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF};
  const THotKeyManager one(bytes, 11);  // a half entry at the end is left out
  EXPECT_EQ(one.GetCount(), 1);
  EXPECT_EQ(one.FindCommand(0x4B04), 0);
  const THotKeyManager none(nullptr, 0);
  EXPECT_EQ(none.FindCommand(0x4B04), -1);
  EXPECT_FALSE(none.IsChordPrefix(0x4B04));
  EXPECT_EQ(none.FindHotKey(180), 0u);
}

// The main window's keys: a key press on a control of the main window runs its command; one the
// table lacks does nothing; a line edit keeps its own typing and clipboard keys.
TEST(HotKeyFilter, KeysOnTheMainWindowRunTheirCommands) {
  qmtest::EnsureQtApp();
  std::vector<int32_t> ran;
  bool hideAll = false;
  THotKeyFilter filter([&](int32_t c) { ran.push_back(c); }, [&] { return hideAll; });
  QMainWindow window;
  auto* edit = new QLineEdit(&window);
  window.setCentralWidget(edit);
  qApp->installEventFilter(&filter);
  auto press = [&](QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &e);
    return e.isAccepted();
  };
  // No widget has the focus offscreen: the key goes to the window itself.
  EXPECT_TRUE(press(&window, Qt::Key_O, Qt::ControlModifier));
  EXPECT_TRUE(press(&window, Qt::Key_F1, Qt::NoModifier));
  press(&window, Qt::Key_F12, Qt::ControlModifier);  // unbound
  press(&window, Qt::Key_Escape, Qt::NoModifier);    // nothing to leave
  hideAll = true;
  press(&window, Qt::Key_Escape, Qt::NoModifier);
  press(&window, Qt::Key_K, Qt::ControlModifier);  // chords belong to the document window
  EXPECT_EQ(ran, (std::vector<int32_t>{120, 100000, 7000}));

  auto commandIn = [&](QWidget* target, uint8_t key, uint8_t shift) {
    TKeyInput k;
    k.VirtualKey = key;
    k.Shift = shift;
    return filter.CommandFor(k, target);
  };
  EXPECT_EQ(commandIn(edit, 'V', C), 0);    // pastes into the edit
  EXPECT_EQ(commandIn(edit, Ent, 0), 0);    // ends the edit's input
  EXPECT_EQ(commandIn(edit, 'S', C), 180);  // still saves
  EXPECT_EQ(commandIn(edit, F(1), 0), 100000);
  EXPECT_EQ(commandIn(&window, Ent, 0), 3000);
  // A box keeps Alt+Down to open its list; the document's Alt+Down elsewhere.
  auto* box = new QComboBox(&window);
  EXPECT_EQ(commandIn(box, Dn, A), 0);
  box->setEditable(true);
  EXPECT_EQ(commandIn(box, Dn, A), 0);
  EXPECT_EQ(commandIn(box, Up, A), 4180);
  EXPECT_EQ(commandIn(edit, Dn, A), 4200);
  qApp->removeEventFilter(&filter);
}

}  // namespace
