// The one entry through which windows, commands and tools change a document undoably: the caller
// names an operation kind with its parameters; the kind's routine records its steps in a new
// operation, the update is applied and the operation joins the history.
//
// Each kind takes one parameter record; ExecuteOperation refuses a record of the wrong kind
// (std::invalid_argument) instead of reading it as something else.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/enum_flags.h"
#include "document/block_selection.h"
#include "document/click_type_plan.h"
#include "document/formats.h"
#include "document/page_params.h"
#include "document/text_position.h"

class TDocument;
class TOperation;
struct TDocUpdateInfo;
struct TFormatStyleListInfo;

enum TOperationKind : uint8_t {
  okChangePageSettings = 0,
  okFormatParagraphs = 1,
  okFormatText = 2,
  okFormatRectBlock = 3,
  okStepCharAttribute = 4,
  okFormatBrush = 5,
  okShrinkPageCount = 6,
  okFormatTabs = 7,
  okResetFormat = 8,
  okStepIndents = 9,
  okApplyStyle = 10,
  okFormatStyleList = 11,
  okUpdateStyle = 12,
  okInsertText = 13,
  okTypeText = 14,
  okPaste = 15,
  okPasteClippyBank = 16,
  okDeleteText = 17,
  okDeleteRectBlock = 18,
  okReplaceText = 19,
  okDragText = 20,
  okDuplicateText = 21,
  okJoinParagraphs = 22,
  okSplitParagraphs = 23,
  okSortParagraphs = 24,
  okFormatPicture = 25,
  okConvertText = 26,
  okCalculateExpression = 27,
  okCalculateRectBlock = 28,
  okChangeDefLangCoding = 29,
  okClickTypeFormatting = 30,
};
inline constexpr int OperationKindCount = 31;

// A place given to an operation: paragraph and character index.
struct TParPoint {
  int32_t Par = 0;
  int32_t Pos = 0;
  bool operator==(const TParPoint&) const = default;
};

struct TNoParams {};
struct TPageSettingsParams {  // okChangePageSettings
  TPageParams Params;
};
struct TFormatParagraphsParams {  // okFormatParagraphs
  TTextRange Range;
  TParFormatAttrs Delta;
};
// How a character format is applied.
enum class TFormatTextFlags : uint8_t {
  None = 0,
  ClearSelection = 1,  // the selection goes afterwards, the caret stays where it was
};
template <>
inline constexpr bool IsFlagEnum<TFormatTextFlags> = true;
struct TFormatTextParams {  // okFormatText
  TTextRange Range;
  TCharFormatAttrs Delta;
  TFormatTextFlags Flags = TFormatTextFlags::None;
};
struct TFormatRectBlockParams {  // okFormatRectBlock
  TBlockSelection Block;
  TCharFormatAttrs Delta;
};
struct TStepCharAttributeParams {  // okStepCharAttribute
  TTextRange Range;
  TCharAttr Slot = caSize;  // caSize, caSpacing or caOffset
  int32_t Step = 0;
};
struct TFormatBrushParams {  // okFormatBrush
  TCharFormatAttrs CharFormat;
  TParFormatAttrs ParFormat;
};
struct TFormatTabsParams {  // okFormatTabs
  int32_t DefaultTabInterval = 0;
  int32_t TabTable = 0;  // a tab-table index or ValueNotSet
  TTextRange Range;
};
struct TResetFormatParams {  // okResetFormat
  TTextRange Range;
  bool CharFormat = true;  // false: the paragraph format
};
// What an indent step changes.
enum class TStepIndentsMode : uint8_t {
  LeftIndent = 0,  // the left indent by the step; the first line never starts left of the margin
  Outdent = 1,     // the left indent by the step; the first line stays where it was
  BulletsOn = 2,   // a hanging bullet at the fixed bullet indent
  BulletsOff = 3,  // the bullet goes, a hanging first line is folded into the left indent
};
struct TStepIndentsParams {  // okStepIndents
  TTextRange Range;
  TStepIndentsMode Mode = TStepIndentsMode::LeftIndent;
  int32_t Step = 0;  // twips
};
struct TApplyStyleParams {  // okApplyStyle
  TTextRange Range;
  int32_t StyleIndex = 0;
  bool WithCharFormat = false;
};
struct TFormatStyleListParams {  // okFormatStyleList
  TTextRange Range;
  std::shared_ptr<TFormatStyleListInfo> Info;  // the operation takes it over
};
// What a text edit does besides its change, or-ed (the records below and the routines of
// document/edit_ops.h).
enum class TEditFlags : uint8_t {
  None = 0,
  EndsWithRestoringTags = 1,  // the inserted text already ends with the tags that restore the format after it
  SelectAfter = 2,            // select the inserted or moved text afterwards
  NotOwner = 4,               // the new step does not own the pictures and objects in its text
  NoParFormatCarry = 8,       // a deletion's surviving paragraph keeps its own format
  SmartSpacing = 16,          // one blank between words at the seams
  WholeParagraphs = 32,       // a range from a paragraph start (not the first) to the end removes whole paragraphs
  UnicodeText = 64,           // plain text in UTF-8: letters the insertion font's page lacks go in under another charset
};
template <>
inline constexpr bool IsFlagEnum<TEditFlags> = true;
struct TInsertTextParams {  // okInsertText
  std::string_view Text;  // tagged text with paragraph boundaries (run-buffer form)
  int32_t ParMarkCount = 0;
  TEditFlags Flags = TEditFlags::None;
};
struct TTypeTextParams {  // okTypeText
  std::string_view Text;  // plain text
  TEditFlags Flags = TEditFlags::None;
};
struct TPasteParams {  // okPaste
  bool PlainOnly = false;
  int32_t FormatChoice = 0;
};
struct TDeleteTextParams {  // okDeleteText
  TParPoint Start, End;
  TEditFlags Flags = TEditFlags::None;
};
struct TBlockParams {  // okDeleteRectBlock, okCalculateRectBlock
  TBlockSelection Block;
};
struct TReplaceTextParams {  // okReplaceText
  TParPoint Start, End;
  std::string_view Text;  // plain text
  TEditFlags Flags = TEditFlags::None;
};
struct TMoveTextParams {  // okDragText, okDuplicateText
  TParPoint Start, End, Target;
  TEditFlags Flags = TEditFlags::None;
};
struct TParagraphSpanParams {  // okJoinParagraphs, okSplitParagraphs
  int32_t First = 0, Last = 0;
};
struct TSortParagraphsParams {  // okSortParagraphs
  int32_t First = 0, Last = 0;
  bool Descending = false;
};
struct TObjectGeometry {
  int32_t Width = 0, Height = 0;    // twips
  int32_t ScaleX = 100, ScaleY = 100;  // percent
  bool operator==(const TObjectGeometry&) const = default;
};
struct TFormatPictureParams {  // okFormatPicture
  TParPoint At;  // the object character
  TObjectGeometry Geometry;
};
// Where a keyboard-layout conversion takes its pair of layouts from.
enum class TLayoutPairChoice : int32_t {
  FromCurrentLayout = 0,  // the current layout to the one before it
  FromTextLanguage = 1,   // the text's language's layout to the one before it, confirmed in the dialog
  Explicit = 2,           // SourceLayout and DestinationLayout
};
// Keyboard layouts: which layouts to convert between; code pages: the codings.
struct TConversionParams {
  TLayoutPairChoice Choice = TLayoutPairChoice::FromCurrentLayout;
  int32_t SourceLayout = 0, DestinationLayout = 0;
  int32_t SourceCoding = 0, DestinationCoding = 0;
  bool UseSecondPair = false;
  int32_t SecondSourceCoding = 0, SecondDestinationCoding = 0;
};
// How a conversion leaves the text.
enum class TConvertTextFlags : uint8_t {
  None = 0,
  KeepSelected = 2,  // the converted range stays selected
};
template <>
inline constexpr bool IsFlagEnum<TConvertTextFlags> = true;
// What a conversion does to the characters; the undo name of each is 440 + its value.
enum class TConversionMode : uint8_t {
  KeyboardLayouts = 0,
  UpperCase = 1,
  LowerCase = 2,
  InvertCase = 3,
  SentenceCase = 4,
  HeadingCase = 5,
  FontCharset = 6,
  CodePages = 7,
};
struct TConvertTextParams {  // okConvertText
  TConversionMode Mode = TConversionMode::KeyboardLayouts;
  TTextRange Range;
  TConvertTextFlags Flags = TConvertTextFlags::None;
  std::optional<TConversionParams> Conversion;
};
struct TRangeParams {  // okCalculateExpression
  TTextRange Range;
};
struct TDefLangParams {  // okChangeDefLangCoding
  int32_t Language = 0;  // LCID
};
struct TClickTypeParams {  // okClickTypeFormatting
  TClickTypePlan Plan;
};

struct TOperationParams {
  using TValue =
      std::variant<TNoParams, TPageSettingsParams, TFormatParagraphsParams, TFormatTextParams, TFormatRectBlockParams,
                   TStepCharAttributeParams, TFormatBrushParams, TFormatTabsParams, TResetFormatParams,
                   TStepIndentsParams, TApplyStyleParams, TFormatStyleListParams, TInsertTextParams, TTypeTextParams,
                   TPasteParams, TDeleteTextParams, TBlockParams, TReplaceTextParams, TMoveTextParams,
                   TParagraphSpanParams, TSortParagraphsParams, TFormatPictureParams, TConvertTextParams,
                   TRangeParams, TDefLangParams, TClickTypeParams>;
  TValue Value;

  TOperationParams() = default;
  template <class T>
  TOperationParams(T value) : Value(std::move(value)) {}  // NOLINT: records convert implicitly
};

// The undo-name code an operation of this kind gets (its caption is message 3840 + code).
int32_t OperationNameCode(TOperationKind kind, const TOperationParams& params);
// "font format", "paste", ...: the text of message 3840 + Code.
std::string UndoCaption(int32_t code);

// The routine behind each kind, as the dispatcher calls it. Filled with the engine's routines;
// a test replaces an entry only through TScopedOverride (foundation/services.h).
using TOperationRoutine = std::function<void(TDocument&, const TOperationParams&, TDocUpdateInfo&, TOperation*)>;
struct TOperationRoutines {
  std::array<TOperationRoutine, OperationKindCount> Run;
};
TOperationRoutines& OperationRoutines();

// TDocument::ExecuteOperation (document.h) runs a kind's routine inside a new operation.

// Runs Body inside one new operation named NameCode, for a change made of many routine calls (a
// replace-all): one update bracket; when Body fails, its steps are undone and the exception
// passes on; otherwise the update is applied and the operation joins the history unless empty.
using TCompoundBody = std::function<void(TDocUpdateInfo&, TOperation*)>;
void ExecuteCompoundOperation(TDocument& doc, int32_t nameCode, const TCompoundBody& body);
