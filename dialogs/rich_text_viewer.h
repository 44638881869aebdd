// The rich text viewer's text: inline "^" codes, line layout against a measure, and the flashing
// phase. The widget that paints it is in dialogs/qt/rich_text_viewer_widget.h.
//
// Codes: ^d default state; ^b ^i ^u ^s ^f ^r toggle bold, italic, underline, strikeout,
// flashing and reversed; ^A ^R ^B ^G ^F the colour (automatic, red, blue, green, fuchsia); ^p
// ends the line. "^" with any other letter is skipped with it; a lone "^" at the end ends the text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

enum class TRichColor : uint8_t { Auto, Red, Blue, Green, Fuchsia };

struct TRichFormatState {
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false, Flashing = false, Reversed = false;
  TRichColor Color = TRichColor::Auto;
  bool operator==(const TRichFormatState&) const = default;
};

// The colour of a code as RGB (Auto: 0xFFFFFFFF, the window-text colour of the system).
uint32_t RichColorRgb(TRichColor color);

struct TMessageLine {
  TRichFormatState StartState;
  size_t Start = 0;   // offset in the text
  size_t Length = 0;  // characters, codes included
  bool HasFlashing = false;
};

// Text widths in the font of a state.
class IRichMeasure {
 public:
  virtual ~IRichMeasure() = default;
  virtual int32_t TextWidth(std::string_view text, const TRichFormatState& state) = 0;
};

// The lines of Text within Width pixels.
std::vector<TMessageLine> LayoutRichText(std::string_view text, int32_t width, IRichMeasure& measure);

// A line's visible pieces in order, codes applied.
struct TRichRun {
  std::string_view Text;
  TRichFormatState State;
};
std::vector<TRichRun> LineRuns(std::string_view text, const TMessageLine& line);

// The flashing phase: shown for ticks 0-6, hidden for 7-9 (90 ms each).
class TRichFlash {
 public:
  static constexpr int TickMs = 90;
  // One tick; true when the phase changed (then the flashing lines are painted again).
  bool Tick();
  bool Hidden() const { return Hidden_; }

 private:
  int Count_ = 0;
  bool Hidden_ = false;
};
