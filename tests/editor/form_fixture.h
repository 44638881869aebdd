// A document window on the Qt screen device, offscreen, with a recording host: the fixture of the
// window's tests.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QMdiArea>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/qt/canvas_qt.h"
#include "platform/qt/font_backend_qt.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "foundation/service_bitmap.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/pagination.h"
#include "formats/document_load.h"
#include "editor/document_form.h"
#include "tests/editor/recording_editor_host.h"
#include "tests/support/qt_app.h"
#include "tests/support/scripted_dialogs.h"


class TScriptedBoxes : public IMessageBoxService {
 public:
  std::vector<std::string> Texts;
  TMsgAnswer Answer = TMsgAnswer::None;
  TMsgAnswer Show(const std::string& text, TMsgKind, TMsgButtons) override {
    Texts.push_back(text);
    return Answer;
  }
  // Kept as asked: a name in UTF-8 with all its letters.
  TMsgAnswer ShowUtf8(const std::string& text, TMsgKind kind, TMsgButtons buttons) override {
    return Show(text, kind, buttons);
  }
};

class TRecordingPrompt : public ILoadPrompt {
 public:
  std::vector<int> Asked;
  TPromptAnswer Ask(int msgId, const std::string&, TPromptKind, TPromptButtons) override {
    Asked.push_back(msgId);
    return TPromptAnswer::Cancel;
  }
};

// The program's screen device on Qt, as start-up sets it.
struct TQtScreen {
  QApplication& App = qmtest::EnsureQtApp();
  TQtFontBackend Backend;
  TQtCanvasFactory Factory;
  std::unique_ptr<TFontManager> Fonts;
  TKerningPairsManager Kerning;
  std::unique_ptr<TServiceBitmap> Bitmap;
  TScopedOverride<TPaginationHooks> Hooks{PaginationHooks(), TPaginationHooks{}};

  TQtScreen() {
    Fonts = std::make_unique<TFontManager>(Backend, charsets::ANSI_CHARSET);
    FontManager = Fonts.get();
    KerningPairsManager = &Kerning;
    InitDocumentDefaults(0x0409);
    SetDefaultFormatFonts(Fonts->DefaultSerifFont, Fonts->DefaultSansFont);
    SetScreenDevice(&Backend, &Factory);
    Bitmap = std::make_unique<TServiceBitmap>(Factory);
    ServiceBitmap = Bitmap.get();
    InstallDocumentWindowHooks();
  }
  ~TQtScreen() {
    ServiceBitmap = nullptr;
    KerningPairsManager = nullptr;
    FontManager = nullptr;
  }
};

struct FormFixture : ::testing::Test {
  TQtScreen Screen;
  TRecordingEditorHost Host;
  TScriptedBoxes Boxes;
  // The boxes shown by message number.
  TScriptedDialogs Dialogs;
  TRecordingPrompt Prompt;
  TDocLoadServices Services;
  TMdiPlacementState Placement;
  QMdiArea Area;

  FormFixture() {
    Services.Prompt = &Prompt;
    Area.setAttribute(Qt::WA_DontShowOnScreen);
    Area.resize(800, 700);
    Area.show();
    QApplication::processEvents();
  }
  ~FormFixture() override {
    for (QMdiSubWindow* w : Area.subWindowList()) delete w;
  }

  // A window of the document read from RTF text.
  TDocumentForm* FromRtf(const std::string& rtf) {
    auto doc = std::make_unique<TDocument>(false);
    TDocOpeningOptions options;
    options.FromMemory = true;
    options.Format = -1;
    options.Data = rtf.data();
    options.DataSize = int64_t(rtf.size());
    EXPECT_TRUE(LoadDocument(*doc, options, Services));
    auto* form = new TDocumentForm(std::move(doc), Host, Boxes);
    form->PlaceIn(Area, Placement);
    form->show();
    QApplication::processEvents();
    return form;
  }
  static QImage Painted(TDocumentForm& form) { return form.TextView().grab().toImage(); }
};
