// Importing styles from another document and applying a template, as models over real documents:
// templates loaded for a dialog are its own and go with it, open documents are only borrowed, and
// a template applied in preview is taken back exactly.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/flexible_string.h"
#include "foundation/services.h"
#include "document/operations.h"
#include "formats/document_load.h"
#include "formats/document_save.h"
#include "formats/rtf_writer.h"
#include "dialogs/apply_template.h"
#include "dialogs/import_styles.h"
#include "dialogs/style_dialog_views.h"
#include "dialogs/style_list.h"
#include "dialogs/style_source.h"
#include "tests/document/history_fixture.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

const char* const TemplateRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Fixed;}}{\\stylesheet{\\s0 \\fs40 Normal;}{\\s1\\sbasedon0 \\i Quote;}"
    "{\\s2\\sbasedon1 \\b Extra;}}\\paperw9000\\margl1200\\margr1300 \\pard\\plain x\\par}";
const char* const OtherRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Fixed;}}{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0 \\ul Quote;}"
    "{\\s2\\sbasedon0 \\qc Centred;}}\\paperw11000 \\pard\\plain y\\par}";

std::string WriteRtf(TDocument& doc) {
  // Serialises the whole document as RTF into memory, so two calls can be compared as a
  // fingerprint of text, styles and page setup; a write that does not return 0 fails the calling
  // test.
  TFlexibleString target;
  TDocSavingOptions o;
  o.ToMemory = true;
  o.Target = &target;
  o.Range = WholeDocumentRange(doc);
  EXPECT_EQ(WriteDocument(doc, o), 0);
  return target.ToString();
}

std::vector<std::string> DisplayNames(const TStyleList& list) {
  std::vector<std::string> v;
  // Collects the display names in list order, so a comparison also checks the index each style
  // ended up at.
  for (int32_t i = 0; i < list.GetCount(); ++i) v.push_back(list.GetStyle(i)->DisplayName);
  return v;
}

// The active document with two styles in use, a template on disk and another open document.
class StyleSourcesTest : public HistoryFixture, public ::testing::Test {
 protected:
  // Builds three paragraphs in a document named active.rtf inside the test folder, with Normal and
  // a bold Quote based on Normal, and applies Quote to the second paragraph so both styles are in
  // use.
  StyleSourcesTest() {
    Fill({"one{P}", "two{P}", "three{P}"});
    Doc->FileName = Folder + "/active.rtf";
    TStyleList& list = Doc->GetStyleList();
    StyleManager().AddNormalStyle(list);
    // Normal must be the only style here so that Quote lands at index 1, the index every test
    // below relies on.
    EXPECT_EQ(list.GetCount(), 1);
    auto* quote = new TStyle(&list);
    quote->Name = quote->DisplayName = "Quote";
    quote->BasedOn = 0;
    quote->CharFormat[caBold] = 1;
    list.AddStyle(quote);
    Doc->ExecuteOperation(okApplyStyle, TApplyStyleParams{Range(1, 0, 1, 0), 1, true});
    // Emptied after the style is applied, so that history counts in the tests start at zero and
    // count only their own steps.
    History().ClearUndoHistory();

    // The two files are written and the open document loaded before any test runs, so the source
    // lambdas find them on disk.
    std::ofstream(TemplatePath, std::ios::binary) << TemplateRtf;
    std::ofstream(OpenPath, std::ios::binary) << OtherRtf;
    EXPECT_TRUE(LoadRtf(Open, OpenPath));
  }

  static TTextRange Range(int32_t sp, int32_t spos, int32_t ep, int32_t epos) {
    TTextRange r;
    r.Start = {sp, spos};
    r.End = {ep, epos};
    return r;
  }

  // As the program loads a file: the styles get their display names at the end.
  static bool LoadRtf(TDocument& doc, const std::string& path) {
    TDocOpeningOptions o;
    o.FileName = path;
    o.Format = dfRTF;
    return LoadDocument(doc, o);
  }

  // The fake sources list the template, the open document and the active document itself. Load
  // counts each call and lends the already open document for its path. Any other path is loaded
  // into a new headless document handed over as owned, and yields an empty source when it cannot
  // be read.
  TStyleSources Sources() {
    TStyleSources s;
    s.ListFiles = [this] {
      return std::vector<TStyleSourceFile>{{TemplatePath, true}, {OpenPath, false}, {Doc->FileName, false}};
    };
    s.Load = [this](const std::string& path) {
      ++Loads;
      if (path == OpenPath) return TSourceDocument::Borrowed(&Open);
      auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
      if (!LoadRtf(*doc, path)) return TSourceDocument();
      return TSourceDocument::Owned(std::move(doc));
    };
    return s;
  }

  // Declared before the paths, which are built from it during member initialisation.
  std::string Folder = qmtest::MakeTempSubdir("style-sources");
  std::string TemplatePath = Folder + "/Letter.rtf";
  std::string OpenPath = Folder + "/notes.rtf";
  TDocument Open{TDocumentKind::Headless};
  // Counts every call to Load; it shows whether choosing an entry loads anything.
  int Loads = 0;
  // Puts the fixture's sources in place of StyleSources() before any test body runs.
  TScopedOverride<TStyleSources> Installed_{StyleSources(), Sources()};
  TScriptedDialogs Dialogs;
};

TEST_F(StyleSourcesTest, TheActiveDocumentIsNeverItsOwnSource) {
  // Although ListFiles returns the active file as well, the list holds only two entries. The open
  // document comes before the template, and each entry is labelled by its kind and file name.
  const auto entries = ListStyleSources(Doc->FileName);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (TStyleSourceEntry{"Document notes.rtf", OpenPath}));
  EXPECT_EQ(entries[1], (TStyleSourceEntry{"Template Letter.rtf", TemplatePath}));
  TApplyTemplateModel apply(*Doc, false);
  EXPECT_EQ(apply.Entries(), entries);
}

TEST_F(StyleSourcesTest, ImportFromATemplateOnDiskAndFromAnOpenDocument) {
  const std::string openBefore = WriteRtf(Open);
  TStyleListModel model(Doc->GetStyleList(), -1);
  const int32_t quote = 1;

  // From the template: Extra comes with Quote, its base, which is asked about and kept.
  {
    bool owned = false;
    TScopedOverride view(StyleDialogViews().ImportStyles, [&](TImportStylesModel& m) {
      EXPECT_TRUE(m.SelectEntry(1));
      owned = m.SourceIsOwned();
      std::vector<int32_t> pick;
      for (const auto& item : m.Styles())
        if (item.Text == "Extra") pick.push_back(item.Style);
      return m.Import(pick);
    });
    // One question (2200) comes, for Quote, Extra's base, which the list already has; No keeps the
    // existing Quote.
    Dialogs.Answers = {TMsgAnswer::No};
    EXPECT_TRUE(model.Import());
    EXPECT_TRUE(owned);
    EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{2200});
    EXPECT_EQ(DisplayNames(model.Work()), (std::vector<std::string>{"Normal", "Quote", "Extra"}));
    // Extra was not in the list when the model was made, so it has no start index.
    EXPECT_EQ(model.StartIndex(2), -1);
    // Extra's base is re-pointed to the Quote that was kept, at index 1.
    EXPECT_EQ(model.Work().GetStyle(2)->BasedOn, quote);
    EXPECT_EQ(model.Selected(), 2);
    // Adding a new style is not recorded as a change, and the kept Quote was not touched.
    EXPECT_TRUE(model.Changed().empty());
  }
  // From the open document: Quote is replaced; the open document is lent, not given.
  {
    bool owned = true;
    TScopedOverride view(StyleDialogViews().ImportStyles, [&](TImportStylesModel& m) {
      // Selecting the template first makes the model load and own a document that it must let go
      // when the open document is chosen next.
      EXPECT_TRUE(m.SelectEntry(1));  // a template first, then the open document
      EXPECT_TRUE(m.SelectEntry(0));
      owned = m.SourceIsOwned();
      std::vector<int32_t> pick;
      for (const auto& item : m.Styles())
        if (item.Text == "Quote") pick.push_back(item.Style);
      return m.Import(pick);
    });
    // Quote is replaced; Normal, its base, is asked about next and kept.
    Dialogs.Answers = {TMsgAnswer::Yes, TMsgAnswer::No};
    EXPECT_TRUE(model.Import());
    // The numbers accumulate: one 2200 from the first import, then two more for Quote and its
    // base.
    EXPECT_EQ(Dialogs.Numbers(), (std::vector<int32_t>{2200, 2200, 2200}));
    EXPECT_FALSE(owned);
    // The underline comes from the open document's Quote.
    EXPECT_EQ(model.Work().GetStyle(quote)->CharFormat[caUnderline], 1);
    EXPECT_EQ(model.Changed(), (std::vector<int32_t>{quote}));
    EXPECT_EQ(model.Selected(), quote);
  }
  // Lending the open document neither changed nor released it.
  EXPECT_EQ(WriteRtf(Open), openBefore);
  EXPECT_EQ(DisplayNames(Open.GetStyleList()), (std::vector<std::string>{"Normal", "Quote", "Centred"}));
}

TEST_F(StyleSourcesTest, ImportWithoutAChosenStyleStaysOpen) {
  TImportStylesModel model(Doc->GetStyleList());
  // An import with nothing picked is refused with message 2340, and the dialog stays open.
  EXPECT_FALSE(model.Import({}));
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{2340});
  // Cancel hands nothing over.
  TScopedOverride view(StyleDialogViews().ImportStyles, [](TImportStylesModel&) { return false; });
  TImportStylesInfo info(nullptr);
  TSourceDocument source = TSourceDocument::Borrowed(&Open);
  EXPECT_FALSE(ShowImportStylesDialog(Doc->GetStyleList(), info, source));
  // After Cancel the source passed in is emptied, so nothing is handed back to the caller.
  EXPECT_FALSE(source);
}

TEST_F(StyleSourcesTest, PreviewKeepsOnlyTheLastChoiceAndOneUndoRestoresTheDocument) {
  const std::string before = WriteRtf(*Doc);
  const TPageParams pageBefore = Doc->GetPageParams();
  {
    TApplyTemplateModel model(*Doc, true);
    model.Select(1);  // the template
    model.Select(0);  // the open document
    // Each choice in preview replaces the one before, so only the template's changes remain, as a
    // single step.
    model.Select(1);
    EXPECT_TRUE(model.Applied());
    EXPECT_TRUE(model.Ok());
  }
  EXPECT_EQ(History().GetCount(), 1);
  EXPECT_FALSE(History().CanRedo());
  // The template's paper width and left margin.
  EXPECT_EQ(Doc->GetPageParams().PaperWidth, 9000);
  EXPECT_EQ(Doc->GetPageParams().MarginLeft, 1200);
  const TStyleList& list = Doc->GetStyleList();
  EXPECT_EQ(DisplayNames(list), (std::vector<std::string>{"Normal", "Quote", "Extra"}));
  // Quote is now italic, not bold, and Normal has the template's font size of 40. The template's
  // styles replace the document's ones of the same name.
  EXPECT_EQ(list.GetStyle(1)->CharFormat[caItalic], 1);
  EXPECT_EQ(list.GetStyle(0)->CharFormat[caSize], 40);
  EXPECT_NE(WriteRtf(*Doc), before);

  // A single undo restores both the RTF text and the page parameters.
  History().Undo();
  EXPECT_EQ(WriteRtf(*Doc), before);
  EXPECT_EQ(Doc->GetPageParams(), pageBefore);
}

TEST_F(StyleSourcesTest, CancelAfterAPreviewLeavesNoHistory) {
  const std::string before = WriteRtf(*Doc);
  TApplyTemplateModel model(*Doc, true);
  model.Select(0);
  EXPECT_TRUE(model.Applied());
  // Cancel takes back the preview step and removes it from history, so nothing is left to undo or
  // redo.
  model.Cancel();
  EXPECT_FALSE(History().CanUndo());
  EXPECT_FALSE(History().CanRedo());
  EXPECT_EQ(WriteRtf(*Doc), before);
}

TEST_F(StyleSourcesTest, WithoutPreviewOkAppliesOnce) {
  TApplyTemplateModel model(*Doc, false);
  model.Select(0);
  model.Select(1);
  // Without preview a choice neither loads a source nor applies it.
  EXPECT_FALSE(model.Applied());
  EXPECT_EQ(Loads, 0);
  // Turning preview on applies the current choice at once, and turning it off takes it back
  // without leaving an undo step.
  model.SetPreview(true);
  EXPECT_TRUE(model.Applied());
  model.SetPreview(false);
  EXPECT_FALSE(model.Applied());
  EXPECT_FALSE(History().CanUndo());
  // OK then applies the template, index 1, once: one history step and the template's paper width
  // of 9000.
  EXPECT_TRUE(model.Ok());
  EXPECT_EQ(History().GetCount(), 1);
  EXPECT_EQ(Doc->GetPageParams().PaperWidth, 9000);
}

}  // namespace
