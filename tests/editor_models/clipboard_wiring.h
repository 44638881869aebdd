// The clipboard manager over an in-memory clipboard, wired into the engine the way start-up wires
// it, and the texts of documents to check against. No toolkit: the document-window fixture of
// tests/editor/ puts it over windows on the Qt screen device, the models' tests over headless
// documents on the fake one.
#pragma once
#include <string>
#include <vector>

#include "platform/fake/clipboard_fake.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/insert_ops.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "formats/insert_services.h"
#include "formats/picture_codecs.h"
#include "editor/clipboard_manager.h"

struct TClipboardWiring {
  TScopedOverride<TInsertServices> SavedInsert{InsertServices(), TInsertServices(InsertServices())};
  TScopedOverride<TEditEnvironment> SavedEdit{EditEnvironment(), TEditEnvironment(EditEnvironment())};
  TScopedOverride<TDocumentEnvironment> SavedDoc{DocumentEnvironment(), TDocumentEnvironment(DocumentEnvironment())};
  TScopedOverride<TClipboardManager*> SavedManager{ClipboardManager, nullptr};
  TFakeClipboard Clip;
  TClipboardManager Manager{Clip};

  TClipboardWiring() {
    InstallPictureServices();
    InstallInsertServices();
    InsertServices().WiseCutPaste = [] { return false; };
    InstallClipboardHooks(&Manager);
    ClipboardManager = &Manager;
  }

  static std::string ParText(const TDocument& doc, int32_t par) {
    const TParagraph& p = *doc.GetParagraph(par);
    std::string s(reinterpret_cast<const char*>(p.PlainText.Bytes()), size_t(p.PlainText.GetLength()));
    if (!s.empty() && uint8_t(s.back()) == scParagraphEnd) s.pop_back();
    return s;
  }
  // Every paragraph's plain text, '|' between them.
  static std::string Text(const TDocument& doc) {
    std::string all;
    for (int32_t i = 0; i < doc.GetParagraphCount(); ++i) all += (i ? "|" : "") + ParText(doc, i);
    return all;
  }
  static void Paste(TDocument& doc) { doc.ExecuteOperation(okPaste, TPasteParams{false, 0}); }
};
