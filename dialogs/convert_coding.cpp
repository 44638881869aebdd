/*
 * Guesses a code-page conversion for the selected text and runs the model behind the "Convert
 * Text..." dialog. ExecuteConvertCoding builds a TConvertCodingModel over the selection. Its
 * constructor scores every pair of codings, and every pair followed by a second pair, on a
 * histogram of the selected bytes to pick the first choice. The view then calls ChooseCoding,
 * SetComplex and SetPreview; with preview on, each change reaches Apply through Changed, and Apply
 * first takes the applied conversion back through the undo history before converting again. Accept
 * or Cancel ends the dialog, and the preview state goes back into the options.
 */
#include "dialogs/convert_coding.h"

#include "foundation/dialog_services.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/convert_ops.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/undo.h"
#include "formats/codings.h"

namespace {

constexpr int32_t MsgSelectionNeeded = msgOperationCanOnlyBeAppliedTo;
constexpr int32_t MsgConvertCodePages = msgConvertBetweenCodePages;

using THistogram = std::array<uint64_t, 256>;

// The bytes of the selected text that are characters (marks and paragraph ends are left out).
THistogram HistogramOf(const std::vector<uint8_t>& text) {
  THistogram h{};
  // Bytes below 32 are not counted, so they add nothing in Score and are never checked by
  // LeavesTextAlone.
  for (uint8_t b : text)
    if (b >= 32) ++h[b];
  return h;
}

// Sums, for each counted byte, its count times the weight of the byte it becomes, through Map
// alone or through Map and then Second. Example: a byte seen 3 times that maps to a byte of weight
// 5 adds 15.
uint64_t Score(const THistogram& h, const TByteMap& map, const TByteMap* second, const std::array<uint8_t, 256>& w) {
  uint64_t score = 0;
  for (int b = 32; b < 256; ++b)
    if (h[b]) score += h[b] * w[second ? (*second)[map[b]] : map[b]];
  return score;
}

// Whether the map leaves every byte of the text as it was.
bool LeavesTextAlone(const THistogram& h, const TByteMap& first, const TByteMap& second) {
  // Only bytes that occur in the text are checked; a byte absent from it may change without
  // counting.
  for (int b = 32; b < 256; ++b)
    if (h[b] && second[first[b]] != b) return false;
  return true;
}

// The first paragraph is taken from Start.Pos, the last up to End.Pos clamped to its length, and
// those between whole; paragraphs past the document's end are skipped. Example: from (2, 3) to (3,
// 5) takes paragraph 2 from position 3 on, then the first 5 characters of paragraph 3.
std::vector<uint8_t> SelectedBytes(const TDocument& doc, const TTextRange& range) {
  std::vector<uint8_t> bytes;
  for (int32_t p = range.Start.Par; p <= range.End.Par && p < doc.GetParagraphCount(); ++p) {
    const TFlexibleString& text = doc.GetParagraph(p)->PlainText;
    const int32_t from = p == range.Start.Par ? range.Start.Pos : 0;
    const int32_t to = p == range.End.Par ? std::min(range.End.Pos, text.GetLength()) : text.GetLength();
    for (int32_t i = std::max(from, 0); i < to; ++i) bytes.push_back(uint8_t(text[i]));
  }
  return bytes;
}

}  // namespace

// The second pair is always copied; only UseSecondPair, set from Complex, decides whether the
// conversion uses it.
TConversionParams TConversionChoice::Params() const {
  TConversionParams p;
  p.Choice = TLayoutPairChoice::Explicit;
  p.SourceCoding = Source1;
  p.DestinationCoding = Destination1;
  p.UseSecondPair = Complex != 0;
  p.SecondSourceCoding = Source2;
  p.SecondDestinationCoding = Destination2;
  return p;
}

TByteMap CodingPairMap(const TCodingManager& codings, int from, int to) {
  TByteMap map{};
  // Entry b is what ConvertChar makes of byte b when going from coding From to coding To.
  for (int b = 0; b < 256; ++b) map[size_t(b)] = codings.ConvertChar(uint8_t(b), from, to);
  return map;
}

TConversionChoice GuessConversion(const TCodingManager& codings, const std::vector<uint8_t>& text) {
  const int n = codings.CodingCount();
  TConversionChoice best;
  // With fewer than two codings no pair of different codings exists, so the default choice, 0 to
  // 1, comes back.
  if (n < 2) return best;
  const THistogram h = HistogramOf(text);
  const auto& weights = codings.GetCoding(0).Weights;
  // There is one map per ordered pair, at index s * n + d; with 3 codings, 1 to 2 is index 5. The
  // diagonal entries stay zero and are never read.
  std::vector<TByteMap> maps(size_t(n * n));
  for (int s = 0; s < n; ++s)
    for (int d = 0; d < n; ++d)
      if (s != d) maps[size_t(s * n + d)] = CodingPairMap(codings, s, d);

  bool found = false;
  uint64_t bestScore = 0;
  for (int s = 0; s < n; ++s)
    for (int d = 0; d < n; ++d) {
      if (s == d) continue;
      const uint64_t score = Score(h, maps[size_t(s * n + d)], nullptr, weights);
      // !found makes the first pair the starting best even when it scores 0; a later pair must
      // score strictly more, so among equal scores the earlier one wins.
      if (!found || score > bestScore) {
        // Without a second step, the second pair is shown as coding 0 to coding 1.
        best = {s, d, 0, 0, 1};
        bestScore = score;
        found = true;
      }
    }
  // Every two-step choice is tried, (n*(n-1)) squared of them, and each is scored through both
  // maps.
  for (int s1 = 0; s1 < n; ++s1)
    for (int d1 = 0; d1 < n; ++d1) {
      if (s1 == d1) continue;
      const TByteMap& first = maps[size_t(s1 * n + d1)];
      for (int s2 = 0; s2 < n; ++s2)
        for (int d2 = 0; d2 < n; ++d2) {
          if (s2 == d2) continue;
          const TByteMap& second = maps[size_t(s2 * n + d2)];
          const uint64_t score = Score(h, first, &second, weights);
          // A two-step choice must strictly beat the best so far, one-step choices included, and
          // is skipped when its second step restores every byte the text holds.
          if (score > bestScore && !LeavesTextAlone(h, first, second)) {
            best = {s1, d1, 1, s2, d2};
            bestScore = score;
          }
        }
    }
  return best;
}

// Range_ keeps the selection as it was when the dialog opened; every apply converts that range and
// every take-back reselects it. The guess is made before the preview converts anything.
TConvertCodingModel::TConvertCodingModel(TDocument& doc, const TCodingManager& codings, bool preview)
    : Doc_(doc), Codings_(codings), Range_(doc.Selection), Preview_(preview) {
  Choice_ = GuessConversion(codings, SelectedBytes(doc, Range_));
  if (Preview_) Apply();
}

std::vector<std::string> TConvertCodingModel::CodingNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < Codings_.CodingCount(); ++i) names.push_back(Codings_.GetCoding(i).Name);
  return names;
}

void TConvertCodingModel::ChooseCoding(int step, bool destination, int32_t coding) {
  const int32_t count = Codings_.CodingCount();
  // Codings out of range and steps other than 1 and 2 are ignored.
  if (coding < 0 || coding >= count || (step != 1 && step != 2)) return;
  int32_t& mine = step == 1 ? (destination ? Choice_.Destination1 : Choice_.Source1)
                            : (destination ? Choice_.Destination2 : Choice_.Source2);
  int32_t& other = step == 1 ? (destination ? Choice_.Source1 : Choice_.Destination1)
                             : (destination ? Choice_.Source2 : Choice_.Destination2);
  const TConversionChoice before = Choice_;
  mine = coding;
  // The two sides of a step never hold the same coding. With 4 codings, picking 2 where the other
  // side holds 2 moves that side to 3; picking 3 there moves it to 2.
  if (other == coding) other = coding == count - 1 ? coding - 1 : coding + 1;
  // Changed runs only when the choice really differs, so clicking the coding already chosen
  // converts nothing again.
  if (!(Choice_ == before)) Changed();
}

void TConvertCodingModel::SetComplex(bool complex) {
  if ((Choice_.Complex != 0) == complex) return;
  Choice_.Complex = complex ? 1 : 0;
  Changed();
}

void TConvertCodingModel::SetPreview(bool preview) {
  if (Preview_ == preview) return;
  Preview_ = preview;
  if (Preview_) Apply();
  else TakeBack();
}

void TConvertCodingModel::Accept() {
  // OK converts now when nothing is applied (preview off, or the last apply did not commit) or
  // when an older choice is applied.
  if (!IsApplied_ || !(Applied_ == Choice_)) Apply();
}

void TConvertCodingModel::Cancel() { TakeBack(); }

void TConvertCodingModel::Changed() {
  if (Preview_) Apply();
}

void TConvertCodingModel::Apply() {
  // A choice that is already applied is not converted a second time.
  if (IsApplied_ && Applied_ == Choice_) return;
  // The previous conversion is undone first, so each apply converts the original text and not the
  // result of the last choice.
  TakeBack();
  TConvertTextParams params;
  params.Mode = TConversionMode::CodePages;
  params.Range = Range_;
  params.Flags = TConvertTextFlags::KeepSelected;  // for the next choice
  params.Conversion = Choice_.Params();
  Doc_.ExecuteOperation(okConvertText, params);
  // Only a committed operation counts as applied; otherwise Applied_ returns to NoConversionChoice
  // and the next Apply tries again.
  IsApplied_ = Doc_.HasState(dsOperationCommitted);
  Applied_ = IsApplied_ ? Choice_ : NoConversionChoice;
}

void TConvertCodingModel::TakeBack() {
  if (!IsApplied_) return;
  // The state is cleared before the undo, so even without a usable history the model no longer
  // counts anything as applied.
  IsApplied_ = false;
  Applied_ = NoConversionChoice;
  TOperationManager* history = Doc_.OperationManager();
  if (!history || !history->CanUndo()) return;
  history->Undo();
  // A choice the user moved away from is no step to redo.
  history->ClearRedoHistory();
  // The original range is selected again, so the next conversion works on the same text.
  Doc_.SetSelection(Range_.Start.Par, Range_.Start.Pos, Range_.End.Par, Range_.End.Pos);
}

TConvertCodingServices& ConvertCodingServices() {
  static TConvertCodingServices services;
  return services;
}

bool ExecuteConvertCoding(TDocument& doc, const TCodingManager& codings) {
  if (!doc.HasSelection()) {
    ShowMsgBoxLines(MsgSelectionNeeded, {LoadMsg(MsgConvertCodePages)}, TMsgKind::Information);
    return false;
  }
  // Without options the preview starts on.
  const bool preview = OptionsHolder ? OptionsHolder->Options.Internal.ConvertCodingPreview : true;
  TConvertCodingModel model(doc, codings, preview);
  const auto& show = ConvertCodingServices().Show;
  // An unset Show counts as Cancel.
  const bool ok = show && show(model);
  if (ok) model.Accept();
  else model.Cancel();
  if (OptionsHolder) OptionsHolder->Options.Internal.ConvertCodingPreview = model.Preview();
  return ok;
}
