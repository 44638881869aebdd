// Documents read from RTF text, each in a window of the fake view host, on the screen device of
// the fake font backend as start-up sets it: the editor's models on documents with no toolkit.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fake/canvas_fake.h"
#include "platform/fake/font_backend_fake.h"
#include "platform/fake/view_host_fake.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/pagination.h"
#include "document/view.h"
#include "formats/document_load.h"
#include "editor/input/document_input.h"
#include "tests/support/document_window_fixture.h"

struct THeadlessDocuments {
  struct TScreen : qmtest::TScreenDevice<TFakeFontBackend, TRecordingCanvasFactory> {
    TScopedOverride<TEditEnvironment> Editing{EditEnvironment(), TEditEnvironment(EditEnvironment())};
    TScreen() {
      PaginationHooks().PlacePageInView = PlacePageInView;
      PaginationHooks().AfterPagination = SizeViewAfterPagination;
      InstallKeyboardTypingEnvironment();
    }
  };
  struct TOpen {
    std::unique_ptr<TDocument> Document;
    std::unique_ptr<TFakeViewHost> Window;
    std::unique_ptr<TDocumentView> View;
  };

  TScreen Screen;
  std::vector<TOpen> Open;

  ~THeadlessDocuments() {
    for (TOpen& o : Open) {
      o.View.reset();
      FreePages(*o.Document);
      o.Document.reset();
    }
  }

  // A document read from the RTF text, laid out in a window of its own.
  TDocument* FromRtf(const std::string& rtf) {
    TOpen o;
    o.Document = std::make_unique<TDocument>(TDocumentKind::Windowed);
    o.Document->SetState(dsNoView, true);
    TDocLoadServices services;
    if (!qmtest::LoadRtf(*o.Document, rtf, services)) return nullptr;
    o.Window = std::make_unique<TFakeViewHost>(620, 560);
    o.View = std::make_unique<TDocumentView>(*o.Document, o.Window.get());
    o.Document->SetState(dsNoView, false);
    o.Document->SetState(dsScrollBarsPending, false);
    o.View->ApplyZoom(o.Document->GetZoomPercent());
    Open.push_back(std::move(o));
    return Open.back().Document.get();
  }
  TDocumentView& ViewOf(const TDocument& doc) {
    for (TOpen& o : Open)
      if (o.Document.get() == &doc) return *o.View;
    throw std::logic_error("not a document of the fixture");
  }
};
