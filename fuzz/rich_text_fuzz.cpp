// libFuzzer target: the tips viewer's layout and runs on arbitrary text and widths.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dialogs/rich_text_viewer.h"

namespace {
class TMeasure : public IRichMeasure {
 public:
  int32_t TextWidth(std::string_view text, const TRichFormatState& state) override {
    return int32_t(text.size()) * (state.Bold ? 9 : 7);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t width = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  TMeasure measure;
  size_t covered = 0;
  for (const TMessageLine& line : LayoutRichText(text, width, measure)) {
    // The lines follow each other without gaps and never pass the end.
    if (line.Start != covered || line.Start + line.Length > text.size()) __builtin_trap();
    covered += line.Length;
    for (const TRichRun& run : LineRuns(text, line))
      if (run.Text.data() < text.data() || run.Text.data() + run.Text.size() > text.data() + text.size())
        __builtin_trap();
  }
  if (covered != text.size()) __builtin_trap();
  return 0;
}
