// Saving the generated 8 MB document over its own file with a backup first, and writing its safe
// copy, as the program does on Save and on the safe-copy timer. Each step writes a temporary
// file, flushes it to disk and renames it, so the figures include the disk's flush.
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/file_utils.h"
#include "foundation/font_manager.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/document_save.h"

namespace {

void AddTag(std::string& s, int kind, int32_t value) {
  char t[FormatTagSize];
  TFormatTag::Write(reinterpret_cast<uint8_t*>(t), static_cast<uint8_t>(kind), value);
  s.append(t, FormatTagSize);
}

// 24,000 paragraphs of words with runs of bold and italic: about 8 MB of RTF.
void FillDocument(TDocument& doc) {
  std::mt19937 rng(12);
  TParagraph* par = doc.GetParagraph(0);
  static const char* const words[] = {"the", "quick", "document", "writer", "paragraph", "of", "text", "saved"};
  for (int p = 0; p < 24000; ++p) {
    if (p > 0) par = doc.AddParagraph(par);
    std::string text;
    for (int w = 0; w < 40; ++w) {
      const unsigned r = rng() % 100;
      if (r < 6) {
        AddTag(text, tagBold, 1);
        text += "bold words";
        AddTag(text, tagBold, 0);
      } else if (r < 10) {
        AddTag(text, tagItalic, 1);
        text += "slanted";
        AddTag(text, tagItalic, 0);
      } else {
        text += words[rng() % 8];
      }
      text += ' ';
    }
    AddTag(text, tagSpecialChar, scParagraphEnd);
    par->SetEncodedText(text);
  }
  doc.SetModified(true);
}

struct TBenchSetup {
  TFakeFontBackend Backend;
  TFontManager Fonts{Backend, charsets::ANSI_CHARSET};
  TOptionsHolder Options;
  TCodingManager Codings;
  std::string Folder;
  std::unique_ptr<TDocument> Doc;

  TBenchSetup() {
    FontManager = &Fonts;
    OptionsHolder = &Options;
    Codings.LoadBuiltInOnly();
    CodingManager = &Codings;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    char pattern[4096];
    snprintf(pattern, sizeof pattern, "%s/qm_save_bench_XXXXXX", base.c_str());
    Folder = mkdtemp(pattern) ? std::string(pattern) + "/" : std::string();
    Doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    FillDocument(*Doc);
    Doc->FileName = Folder + "large.rtf";
    // Saved once so that the document holds its file, as one loaded from disk does.
    TDocSavingOptions o;
    o.Range = WholeDocumentRange(*Doc);
    int fd = -1;
    WriteFileAtomically(Doc->FileName, "{\\rtf1 old}", nullptr, 0644, &fd);
    Doc->FileHandle = std::make_shared<TDocumentFile>();
    Doc->FileHandle->Fd = fd;
    Doc->FileHandle->Writable = true;
    Doc->FileHandle->Size = 11;
    WriteDocument(*Doc, o);
  }
  ~TBenchSetup() {
    CloseSafeCopy(*Doc);
    Doc.reset();
    FontManager = nullptr;
    OptionsHolder = nullptr;
    CodingManager = nullptr;
    std::string cmd = "rm -rf '" + Folder + "'";
    if (!Folder.empty()) [[maybe_unused]] int rc = std::system(cmd.c_str());
  }
};

TBenchSetup& Setup() {
  static TBenchSetup setup;
  return setup;
}

void BM_SaveWithBackup(benchmark::State& state) {
  TBenchSetup& setup = Setup();
  setup.Options.Options.LoadSave.CreateBackup = true;
  int64_t size = 0;
  for (auto _ : state) {
    setup.Doc->SetModified(true);
    if (SaveDocument(*setup.Doc) != srSaved) state.SkipWithError("save failed");
    size = GetFileSizeByName(setup.Doc->FileName);
  }
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_SaveWithBackup)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);

void BM_SafeCopy(benchmark::State& state) {
  TBenchSetup& setup = Setup();
  for (auto _ : state) {
    // Edited since the last save and the last safe copy, as the timer finds a document it copies.
    setup.Doc->SetModified(true);
    setup.Doc->SetState(dsChangedSinceAutosave, true);
    if (!SaveSafeCopy(*setup.Doc)) state.SkipWithError("safe copy failed");
  }
  state.counters["file_MB"] = static_cast<double>(GetFileSizeByName(setup.Doc->SafeCopyFileName)) / 1e6;
}
BENCHMARK(BM_SafeCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);

}  // namespace
