#include "dialogs/rich_text_viewer.h"

#include "foundation/char_tables.h"

namespace {

// Applies the code letter to State; false for the line end.
bool ApplyCode(char letter, TRichFormatState& state) {
  switch (letter) {
    case 'd': state = {}; break;
    case 'b': state.Bold = !state.Bold; break;
    case 'i': state.Italic = !state.Italic; break;
    case 'u': state.Underline = !state.Underline; break;
    case 's': state.StrikeOut = !state.StrikeOut; break;
    case 'f': state.Flashing = !state.Flashing; break;
    case 'r': state.Reversed = !state.Reversed; break;
    case 'A': state.Color = TRichColor::Auto; break;
    case 'R': state.Color = TRichColor::Red; break;
    case 'B': state.Color = TRichColor::Blue; break;
    case 'G': state.Color = TRichColor::Green; break;
    case 'F': state.Color = TRichColor::Fuchsia; break;
    case 'p': return false;
    default: break;  // an unknown code shows nothing
  }
  return true;
}

// The length of the run of text at Pos: up to and including the next space, or up to a code.
// Never 0 while text remains.
size_t RunLength(std::string_view text, size_t pos) {
  size_t end = pos;
  while (end < text.size() && text[end] != '^') {
    if (text[end++] == ' ') break;
  }
  return end - pos;
}

bool IsSeparatorRun(std::string_view run) {
  if (run.empty() || run.size() > 2) return false;
  if (!chartables::WordDelimiterChars[uint8_t(run[0])] || run[0] == ' ') return false;
  return run.size() == 1 || run[1] == ' ';
}

}  // namespace

uint32_t RichColorRgb(TRichColor color) {
  switch (color) {
    case TRichColor::Red: return 0xFF0000;
    case TRichColor::Blue: return 0x0000FF;
    case TRichColor::Green: return 0x008000;
    case TRichColor::Fuchsia: return 0xFF00FF;
    default: return 0xFFFFFFFF;
  }
}

std::vector<TMessageLine> LayoutRichText(std::string_view text, int32_t width, IRichMeasure& measure) {
  std::vector<TMessageLine> lines;
  TRichFormatState state;
  size_t pos = 0;
  while (pos < text.size()) {
    TMessageLine line;
    line.StartState = state;
    line.Start = pos;
    int32_t used = 0;
    bool placed = false, ended = false;
    while (pos < text.size() && !ended) {
      if (text[pos] == '^') {
        // A lone "^" at the end ends the text.
        if (pos + 1 >= text.size()) {
          pos = text.size();
          break;
        }
        const bool goesOn = ApplyCode(text[pos + 1], state);
        pos += 2;
        if (state.Flashing) line.HasFlashing = true;
        if (!goesOn) ended = true;
        continue;
      }
      const size_t len = RunLength(text, pos);
      const std::string_view run = text.substr(pos, len);
      const int32_t w = measure.TextWidth(run, state);
      if (used + w <= width) {
        used += w;
        pos += len;
        placed = true;
        if (state.Flashing) line.HasFlashing = true;
        continue;
      }
      if (placed && !IsSeparatorRun(run)) break;  // the run starts the next line
      // An empty line takes the run anyway, and so does a lone separator; the line ends after it,
      // unless "^p" follows, which then ends it.
      pos += len;
      placed = true;
      if (state.Flashing) line.HasFlashing = true;
      if (!(pos + 1 < text.size() && text[pos] == '^' && text[pos + 1] == 'p')) ended = true;
    }
    line.Length = pos - line.Start;
    lines.push_back(line);
  }
  return lines;
}

std::vector<TRichRun> LineRuns(std::string_view text, const TMessageLine& line) {
  std::vector<TRichRun> runs;
  if (line.Start > text.size()) return runs;
  const std::string_view part = text.substr(line.Start, line.Length);
  TRichFormatState state = line.StartState;
  size_t pos = 0;
  while (pos < part.size()) {
    if (part[pos] == '^') {
      if (pos + 1 < part.size()) ApplyCode(part[pos + 1], state);
      pos += 2;
      continue;
    }
    size_t end = part.find('^', pos);
    if (end == std::string_view::npos) end = part.size();
    runs.push_back({part.substr(pos, end - pos), state});
    pos = end;
  }
  return runs;
}

bool TRichFlash::Tick() {
  ++Count_;
  if (Count_ == 7) {
    Hidden_ = true;
    return true;
  }
  if (Count_ >= 10) {
    Count_ = 0;
    Hidden_ = false;
    return true;
  }
  return false;
}
