// A document read from RTF in a window of the fake view host, with the document window's input
// controller over it and a recording editor host: no toolkit, no display. The helpers send the
// controller the messages a user's clicks, drags and keys make.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform/fake/canvas_fake.h"
#include "platform/fake/font_backend_fake.h"
#include "platform/fake/view_host_fake.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/formats.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/view.h"
#include "editor/input/document_input.h"
#include "tests/editor/recording_editor_host.h"
#include "tests/support/document_window_fixture.h"
#include "tests/support/scripted_dialogs.h"

// Dropped data as a test scripts it: what it holds, and what the paste does.
class TScriptedDrops : public IDropServices {
 public:
  bool Pasteable = false;
  std::vector<std::string> Files;
  bool Readable = true;  // false: nothing reads dropped data
  bool PasteResult = true;
  int Pastes = 0;
  bool CanDrop(const IMimeSource&) override { return Readable && (Pasteable || !Files.empty()); }
  std::optional<TDroppedData> ReadDropped(const IMimeSource&) override {
    if (!Readable) return std::nullopt;
    return TDroppedData{Pasteable, Pasteable ? std::vector<std::string>() : Files};
  }
  bool PasteDropped(const IMimeSource&) override {
    ++Pastes;
    return PasteResult;
  }
};

// The screen device on the fake backend (Arial of proportional widths), as start-up sets it, with
// the editing and selection settings the tests change kept to themselves.
struct TFakeInputSettings {
  TScopedOverride<TEditEnvironment> Editing{EditEnvironment(), TEditEnvironment(EditEnvironment())};
  TScopedOverride<TSelectionEnvironment> Selecting{SelectionEnvironment(), TSelectionEnvironment(SelectionEnvironment())};
};
struct TFakeScreen : TFakeInputSettings, qmtest::TScreenDevice<TFakeFontBackend, TRecordingCanvasFactory> {
  TFakeScreen() {
    PaginationHooks().PlacePageInView = PlacePageInView;
    PaginationHooks().AfterPagination = SizeViewAfterPagination;
    InstallKeyboardTypingEnvironment();
  }
};

inline TPoint operator+(TPoint a, TPoint b) { return {a.X + b.X, a.Y + b.Y}; }
inline TPoint operator-(TPoint a, TPoint b) { return {a.X - b.X, a.Y - b.Y}; }

enum TMouseEv { Press, Release, DoubleClickEv, MoveEv };

struct InputFixture : ::testing::Test {
  TFakeScreen Screen;
  TRecordingEditorHost Host;
  TScriptedDrops Drops;
  // The boxes shown by message number.
  TScriptedDialogs Dialogs;
  TFakeViewHost Window{620, 560};
  std::unique_ptr<TDocument> Document;
  std::unique_ptr<TDocumentView> DocView;
  std::unique_ptr<TDocumentInput> Controller;
  int64_t Clock = 100000;  // milliseconds; each helper call moves it on past the double-click time

  ~InputFixture() override { Close(); }
  void Close() {
    Controller.reset();
    DocView.reset();
    if (Document) FreePages(*Document);
    Document.reset();
  }

  void Open(const std::string& body, const std::string& styles = {}) {
    Close();
    Document = std::make_unique<TDocument>(TDocumentKind::Windowed);
    Document->SetState(dsNoView, true);
    TDocLoadServices services;
    ASSERT_TRUE(qmtest::LoadRtf(*Document, qmtest::ArialRtf(body, styles), services));
    Window.Focus = true;
    DocView = std::make_unique<TDocumentView>(*Document, &Window);
    Controller = std::make_unique<TDocumentInput>(*Document, *DocView, Window, Host, Drops);
    Document->SetState(dsNoView, false);
    Document->SetState(dsScrollBarsPending, false);
    DocView->ApplyZoom(Document->GetZoomPercent());
    DocView->SetCaret(0, 0, 0, TCaretMoveFlags::ClearSelection);
    Controller->FocusIn();
  }
  TDocument& Doc() { return *Document; }
  TDocumentView& View() { return *DocView; }
  TDocumentInput& Input() { return *Controller; }

  // The window point in the middle of the line at the boundary before character Pos; the caret
  // and the selection stay as they are.
  TPoint PointOf(int32_t par, int32_t pos) { return Input().DocToWindow(qmtest::LineMiddle(Doc(), View(), par, pos)); }

  // Button is the button of a press or release (ksLeftButton ...), Held the buttons held after it.
  void Mouse(TMouseEv type, TPoint at, uint8_t button, uint8_t held, uint8_t mods = 0, int64_t time = -1) {
    TMouseInput m;
    m.Button = button == ksRightButton ? TMouseButton::Right : button == ksMiddleButton ? TMouseButton::Middle
                                                                                         : TMouseButton::Left;
    m.X = at.X;
    m.Y = at.Y;
    m.Keys = uint8_t(held | mods);
    m.Time = time < 0 ? Clock : time;
    switch (type) {
      case Press: Input().MouseDown(m); break;
      case Release: Input().MouseUp(m); break;
      case DoubleClickEv: Input().MouseDoubleClick(m); break;
      case MoveEv: Input().MouseMove(m); break;
    }
  }
  void Click(TPoint at, uint8_t mods = 0) {
    Clock += 1000;
    Mouse(Press, at, ksLeftButton, ksLeftButton, mods);
    Mouse(Release, at, ksLeftButton, 0, mods);
  }
  void DoubleClick(TPoint at) {
    Clock += 1000;
    Mouse(Press, at, ksLeftButton, ksLeftButton);
    Mouse(Release, at, ksLeftButton, 0);
    Clock += 50;
    Mouse(DoubleClickEv, at, ksLeftButton, ksLeftButton);
    Mouse(Release, at, ksLeftButton, 0);
  }
  // A key pressed and released as the window hands it on: a key the controller leaves types its
  // text, unless Ctrl or Alt is held.
  void Key(uint8_t key, uint8_t mods = 0, const std::u32string& text = {}) {
    const TKeyInput k{key, mods, false, false};
    if (!Input().KeyDown(k) && !text.empty() && !(mods & (ksCtrl | ksAlt))) Input().TextInput(text);
    Input().KeyUp(k);
  }
  void Wheel(int delta, uint8_t mods = 0) { Input().MouseWheel({delta, mods}); }
};
