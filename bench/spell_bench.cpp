// Checking the spelling of a generated 8 MB English document with the Hunspell driver, the dialog
// answering "ignore" for each misspelt word.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "foundation/dialog_services.h"
#include "foundation/services.h"
#include "document/document.h"
#include "editor/spell_check.h"
#include "bench/bench_document.h"

namespace {

namespace fs = std::filesystem;

// English paragraphs of 40 words, about one word in fifty misspelt, until the text holds 8 MB.
void FillDocument(TDocument& doc) {
  // A fixed seed gives the same text, and so the same misspellings, on every run.
  std::mt19937 rng(7);
  static const char* const words[] = {"the", "quick", "document", "writer", "paragraph", "of", "text", "bold",
                                      "spelling", "checks", "every", "word", "in", "this", "long", "file"};
  static const char* const wrong[] = {"teh", "quikc", "documnet", "wrod", "paragrahp"};
  // 8 << 20 is 8,388,608 bytes, counted on the encoded text including its tags.
  constexpr int64_t Bytes = 8 << 20;
  TParagraph* par = doc.GetParagraph(0);
  int64_t total = 0;
  for (int p = 0; total < Bytes; ++p) {
    if (p > 0) par = doc.AddParagraph(par);
    std::string text;
    // Each paragraph opens with language 1033, matching Language=1033 in the settings file written
    // below.
    AppendFormatTag(text, tagLanguage, 1033);
    for (int w = 0; w < 40; ++w) {
      // About one word in fifty is drawn from the misspelt list. A second rng() call then picks
      // which word from the chosen list.
      text += rng() % 50 == 0 ? wrong[rng() % 5] : words[rng() % 16];
      text += w == 39 ? '.' : ' ';
    }
    AppendFormatTag(text, tagSpecialChar, scParagraphEnd);
    total += int64_t(text.size());
    par->SetEncodedText(text);
  }
}

void BM_CheckDocumentIgnoringMisspellings(benchmark::State& state) {
  // Without the dictionary named in the settings file, the check cannot run, so the benchmark
  // skips.
  if (!fs::exists("/usr/share/hunspell/en_US.dic")) {
    state.SkipWithError("no Hunspell dictionary");
    return;
  }
  TBenchDocument d(FillDocument);
  // The process id keeps concurrent runs from sharing a folder.
  const fs::path folder = fs::temp_directory_path() / ("qm_spell_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // realpath with a null buffer returns malloc'd memory, hence the free. If it fails, the driver
  // path is used as given.
  char* real = ::realpath(QM_HUNSPELL_DRIVER, nullptr);
  const std::string driver = real ? real : QM_HUNSPELL_DRIVER;
  std::free(real);
  std::ofstream(folder / "en.qsc") << "[General]\nLanguage=1033\nDriver=" << driver
                                   << "\n[Fixed Lexicons]\nCount=1\nLexicon1=/usr/share/hunspell/en_US.dic\n";
  // Every box the check shows is answered OK at once.
  TScopedOverride boxes(DialogServices().MessageBox, [](const TMsgBoxRequest&) { return TMsgAnswer::Ok; });
  // The system folder search sees only the temporary folder, with its trailing slash, where en.qsc
  // was written.
  TScopedOverride folders(SpellCheckServices().SystemFolders,
                          [&] { return std::vector<std::string>{folder.string() + "/"}; });
  int64_t asked = 0;
  TScopedOverride dialog(SpellCheckServices().ShowSpellCheckDialog,
                         [&](const TSpellCheckWordRequest&, std::string&) {
                           ++asked;
                           // Every word shown to the dialog is kept, and each one is counted in
                           // asked.
                           return int(scaKeep);
                         });
  SC_Settings = new TSC_Settings;
  SC_Settings->SetSystemList("en.qsc");
  GetSpellCheckManager()->FindSystem(1033);  // the driver loads outside the measured runs
  for (auto _ : state) {
    // Resetting the caret makes every pass start from the same position.
    d.Doc->Caret = TTextPosition{};
    GetSpellCheckManager()->CheckDocument(*d.Doc);
  }
  state.counters["paragraphs"] = d.Doc->GetParagraphCount();
  // Gives the average number of words asked per check.
  state.counters["asked"] = double(asked) / double(state.iterations());
  FreeSpellCheckGlobals();
  std::error_code ec;
  fs::remove_all(folder, ec);
}
// Each check of the whole document is one iteration. Three repetitions are run and only their
// aggregates are reported.
BENCHMARK(BM_CheckDocumentIgnoringMisspellings)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
