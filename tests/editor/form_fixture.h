// A document window on the Qt screen device, offscreen, with a recording host: the fixture of the
// window's tests.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QMdiArea>

#include <gtest/gtest.h>

#include "platform/qt/canvas_qt.h"
#include "platform/qt/font_backend_qt.h"
#include "foundation/services.h"
#include "document/document.h"
#include "editor/qt/document_form.h"
#include "tests/editor/recording_editor_host.h"
#include "tests/support/document_window_fixture.h"
#include "tests/support/qt_app.h"
#include "tests/support/scripted_dialogs.h"

// The program's screen device on Qt, as start-up sets it, once the application is there.
struct TQtAppFirst {
  QApplication& App = qmtest::EnsureQtApp();
};
struct TQtScreen : TQtAppFirst, qmtest::TScreenDevice<TQtFontBackend, TQtCanvasFactory> {
  TQtScreen() { InstallDocumentWindowHooks(); }
};

struct FormFixture : ::testing::Test {
  TQtScreen Screen;
  TRecordingEditorHost Host;
  // The boxes shown by message number.
  TScriptedDialogs Dialogs;
  TDocLoadServices Services;
  TMdiPlacementState Placement;
  QMdiArea Area;

  FormFixture() {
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
    auto doc = std::make_unique<TDocument>(TDocumentKind::Windowed);
    EXPECT_TRUE(qmtest::LoadRtf(*doc, rtf, Services));
    auto* form = new TDocumentForm(std::move(doc), Host);
    form->PlaceIn(Area, Placement);
    form->show();
    QApplication::processEvents();
    return form;
  }
  static QImage Painted(TDocumentForm& form) { return form.TextView().grab().toImage(); }
};
