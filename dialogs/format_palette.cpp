/*
 * Keeps the user's format palette as the styles of a headless document, loaded from an RTF file or
 * a built-in default and written back at exit. TFormatPalette maps format i to style i + 1 and
 * calls Changed on every edit, which marks the palette used and bumps its revision for views.
 * TFormatPaletteEditor holds the palette window's selection and keeps it pointing at the moved,
 * added or surviving format. One program-wide palette is created lazily by GetFormatPalette and
 * saved and dropped by FreeFormatPalette, which uses the file, window and font-dialog hooks in
 * FormatPaletteServices.
 */
#include "dialogs/format_palette.h"

#include <algorithm>

#include "platform/file_system.h"
#include "platform/files.h"
#include "foundation/colors.h"
#include "foundation/dialog_services.h"
#include "foundation/file_utils.h"
#include "foundation/flexible_string.h"
#include "foundation/font_manager.h"
#include "foundation/messages.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/styles.h"
#include "formats/codings.h"
#include "formats/document_save.h"
#include "formats/rtf_reader.h"
#include "formats/rtf_writer.h"

namespace {

// The palette a new user starts with (colour 6 is red and 2 blue in the standard colour table).
constexpr const char* DefaultPaletteRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fswiss Verdana;}{\\f2\\froman Times New Roman;}}"
    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;\\red0\\green255\\blue0;"
    "\\red255\\green0\\blue255;\\red255\\green0\\blue0;\\red255\\green255\\blue0;\\red255\\green255\\blue255;"
    "\\red0\\green0\\blue128;\\red0\\green128\\blue128;\\red0\\green128\\blue0;\\red128\\green0\\blue128;"
    "\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;\\red192\\green192\\blue192;}"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\b Bold;}{\\s2\\i Italic;}{\\s3\\b\\i Bold Italic;}{\\s4\\b\\cf6 Bold Red;}"
    "{\\s5\\ul Underline;}{\\s6\\strike Strikethrough;}{\\s7\\f0 Arial;}{\\s8\\f1 Verdana;}"
    "{\\s9\\f2 Times New Roman;}{\\s10\\fs16 Font Size 8pt;}{\\s11\\fs20 Font Size 10pt;}"
    "{\\s12\\fs24 Font Size 12pt;}{\\s13\\fs28 Font Size 14pt;}{\\s14\\expnd-5\\expndtw-25 Condensed;}"
    "{\\s15\\expnd5\\expndtw25 Expanded;}{\\s16\\cf2\\ul Internet Address;}}"
    "\\pard\\plain\\par}";

constexpr int64_t MaxPaletteFileSize = 16 << 20;

// An initialised new document, whose only style is Normal, so Count gives 0.
std::unique_ptr<TDocument> EmptyPalette() {
  auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
  doc->InitNewDocument();
  return doc;
}

// The palette document read from RTF; an empty one (Normal only) when the text cannot be read.
std::unique_ptr<TDocument> PaletteFromRtf(std::string_view rtf, bool* ok = nullptr) {
  auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
  // Only rich text is a palette; the reader itself would take any bytes as text.
  const bool read = rtf.substr(0, 5) == "{\\rtf" && ReadRtfFromMemory(*doc, rtf);
  // The ok flag reports whether the given text was read, not whether the returned document came
  // from it.
  if (ok) *ok = read;
  if (!read) return EmptyPalette();
  // A file without a style sheet still needs the Normal style that the formats stand after.
  if (doc->GetStyleList().GetCount() == 0) StyleManager().AddNormalStyle(doc->GetStyleList());
  return doc;
}

// A path counts only when the file system reports it as a regular file; folders and failed lookups
// give false.
bool IsFile(const std::string& path) {
  sysfiles::TFileInfo info;
  return sysfiles::FileSystem().Info(path, info, true) == 0 && info.Kind == sysfiles::TFileKind::Regular;
}

// Keeps only the part after the last '/'; for example, "a/b/c.fpl" gives "c.fpl", and a name
// without a slash is returned whole.
std::string PaletteFileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Holds the single program palette. GetFormatPalette fills it, FreeFormatPalette empties it, and
// FormatPaletteIfMade reads it without creating it.
std::unique_ptr<TFormatPalette>& ThePalette() {
  static std::unique_ptr<TFormatPalette> palette;
  return palette;
}

}  // namespace

// A sample size of 22 half-points is used when the format has no size. Otherwise the size is
// clamped: 40 becomes 28 and 6 becomes 8.
int32_t SampleHalfPoints(int32_t size) { return size == ValueNotSet ? 22 : std::clamp(size, 8, 28); }

std::string NextFormatName(const std::vector<std::string>& names) {
  // Counts up from 1 until a name is not in the list; for example, with "Format 1" and "Format 3"
  // taken, the result is "Format 2".
  for (int32_t n = 1;; ++n) {
    std::string name = FormatMsg(MsgNewFormatName, {n});
    if (std::find(names.begin(), names.end(), name) == names.end()) return name;
  }
}

std::string NextCustomPaletteName(const std::string& folder, const std::function<bool(const std::string&)>& exists) {
  for (int32_t n = 1;; ++n) {
    std::string name = folder + FormatMsg(MsgCustomPaletteName, {n});
    if (!exists(name)) return name;
  }
}

std::string PaletteFilePath(const std::string& switchValue) {
  std::string name = PaletteFileName(switchValue);
  // An empty name, ".", or ".." falls back to the default file name, so the result always names a
  // file inside the data folder.
  if (name.empty() || name == "." || name == "..") name = DefaultPaletteFileName;
  const std::string home = sysfiles::DataHomeFolder();
  // With no data folder the path is empty. The constructor then uses the default palette, and
  // FreeFormatPalette never writes it.
  return home.empty() ? std::string() : home + "Quillmar/" + name;
}

// The palette.

TFormatPalette::TFormatPalette(std::string fileName) : FileName_(std::move(fileName)) {
  std::string bytes;
  bool ok = false;
  // The default palette is used when the name is empty, the path is not a regular file, reading
  // fails, or the bytes are not RTF.
  if (!FileName_.empty() && IsFile(FileName_) && ReadFileBytes(FileName_, bytes, MaxPaletteFileSize))
    Document_ = PaletteFromRtf(bytes, &ok);
  if (!ok) Document_ = PaletteFromRtf(DefaultPaletteRtf);
}

TFormatPalette::~TFormatPalette() = default;

void TFormatPalette::Changed() {
  Used = true;
  ++Revision_;
}

// Style 0, the Normal style, is not a format, so 5 styles give 4 formats. The max keeps an empty
// style list at 0.
int32_t TFormatPalette::Count() const { return std::max(0, Document_->GetStyleList().GetCount() - 1); }

std::string TFormatPalette::Name(int32_t index) const {
  if (index < 0 || index >= Count()) return std::string();
  return Document_->GetStyleList().GetStyle(index + 1)->Name;
}

TCharFormatAttrs TFormatPalette::CharFormat(int32_t index) const {
  TCharFormatAttrs format;
  ClearCharFormatAttrs(format);
  // An out-of-range index gives a cleared format.
  if (index >= 0 && index < Count()) format = Document_->GetStyleList().GetStyle(index + 1)->CharFormat;
  return format;
}

std::string TFormatPalette::Description(int32_t index) const {
  if (index < 0 || index >= Count()) return std::string();
  return Document_->GetStyleList().GetStyle(index + 1)->GetDescription(false);
}

TPaletteSample TFormatPalette::Sample(int32_t index) const {
  TPaletteSample s;
  if (index < 0 || index >= Count()) return s;
  const TCharFormatAttrs f = CharFormat(index);
  s.Name = Name(index);
  s.HalfPoints = SampleHalfPoints(f[caSize]);
  // A font name is given only when a font manager exists and the font slot is a valid index into
  // it; otherwise the sample uses the default font.
  if (FontManager && f[caFont] >= 0 && f[caFont] < FontManager->GetFontCount()) s.FontName = FontManager->GetFont(f[caFont]).Name;
  // A style counts as on only when it is set and nonzero, so both ValueNotSet and 0 draw plain
  // text.
  auto on = [&](int slot) { return f[slot] != ValueNotSet && f[slot] != 0; };
  s.Bold = on(caBold);
  s.Italic = on(caItalic);
  s.Underline = on(caUnderline);
  s.Strike = on(caStrike);
  // Colour index 0 and indexes beyond the standard table keep the automatic colour.
  if (f[caColor] != ValueNotSet && f[caColor] > 0 && f[caColor] < StandardTextColorCount) {
    s.AutoColor = false;
    s.Color = uint32_t(StandardTextColors[f[caColor]].Color);
  }
  if (f[caSpacing] != ValueNotSet) s.Spacing = f[caSpacing];
  if (f[caScript] != ValueNotSet) s.Script = f[caScript];
  if (f[caOffset] != ValueNotSet) s.Offset = f[caOffset];
  return s;
}

bool TFormatPalette::ApplyToSelection(int32_t index, TDocument& doc) const {
  if (index < 0 || index >= Count() || !doc.HasSelection()) return false;
  TCharFormatAttrs delta = CharFormat(index);
  // A palette format never carries a highlight of its own: the marker stays as the text has it.
  delta[caHighlight] = ValueNotSet;
  // A format whose only slot was a highlight becomes empty here and applies nothing.
  if (IsCharFormatAttrsEmpty(delta)) return false;
  doc.ExecuteOperation(okFormatText, TFormatTextParams{doc.Selection, delta});
  return true;
}

int32_t TFormatPalette::AddNewFormat() {
  // The existing names are gathered before the new style is added, so the new name cannot collide
  // with them.
  std::vector<std::string> names;
  for (int32_t i = 0; i < Count(); ++i) names.push_back(Name(i));
  TStyleList& styles = Document_->GetStyleList();
  auto* style = new TStyle(&styles);
  style->Name = NextFormatName(names);
  ClearCharFormatAttrs(style->CharFormat);
  ClearParFormatAttrs(style->ParFormat);
  styles.AddStyle(style);
  Changed();
  // The new format's index is the last index after adding it.
  return Count() - 1;
}

int32_t TFormatPalette::AddFormat(const TCharFormatAttrs& format) {
  const int32_t index = AddNewFormat();
  TCharFormatAttrs f = format;
  // As in ApplyToSelection, the highlight is dropped, so a picked format never carries one.
  f[caHighlight] = ValueNotSet;
  SetCharFormat(index, f);
  return index;
}

void TFormatPalette::Exchange(int32_t index, int32_t other) {
  if (index < 0 || other < 0 || index >= Count() || other >= Count() || index == other) return;
  TStyleList& styles = Document_->GetStyleList();
  TStyle* a = styles.GetStyle(index + 1);
  TStyle* b = styles.GetStyle(other + 1);
  // Swap what the user sees; the list keeps its objects and their numbering.
  std::swap(a->Name, b->Name);
  std::swap(a->DisplayName, b->DisplayName);
  std::swap(a->CharFormat, b->CharFormat);
  std::swap(a->ParFormat, b->ParFormat);
  std::swap(a->HotKey, b->HotKey);
  Changed();
}

void TFormatPalette::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  Document_->GetStyleList().DeleteStyle(index + 1);
  Changed();
}

bool TFormatPalette::Rename(int32_t index, const std::string& name) {
  // Empty names are refused, but a name already used by another format is accepted.
  if (index < 0 || index >= Count() || name.empty()) return false;
  Document_->GetStyleList().GetStyle(index + 1)->Name = name;
  Changed();
  return true;
}

void TFormatPalette::SetCharFormat(int32_t index, const TCharFormatAttrs& format) {
  if (index < 0 || index >= Count()) return;
  Document_->GetStyleList().GetStyle(index + 1)->CharFormat = format;
  Changed();
}

void TFormatPalette::ResetToDefault() {
  Document_ = PaletteFromRtf(DefaultPaletteRtf);
  Changed();
}

bool TFormatPalette::LoadFrom(const std::string& file) {
  std::string bytes;
  bool ok = false;
  if (IsFile(file) && ReadFileBytes(file, bytes, MaxPaletteFileSize)) Document_ = PaletteFromRtf(bytes, &ok);
  // A failed load replaces the formats with an empty palette; it does not keep the old ones.
  // Changed still runs, so the empty palette is written at exit.
  if (!ok) Document_ = EmptyPalette();
  Changed();
  return ok;
}

bool TFormatPalette::SaveTo(const std::string& file, std::string* error) {
  TFlexibleString bytes;
  TDocSavingOptions options;
  // The RTF is built in memory first, so a failed write leaves the file on disk untouched.
  options.ToMemory = true;
  options.Target = &bytes;
  options.Format = dfRTF;
  options.Range = WholeDocumentRange(*Document_);
  options.Flags = dsoKeepModified;
  if (WriteDocument(*Document_, options) != 0) {
    if (error) *error = "write";
    return false;
  }
  const size_t slash = file.find_last_of('/');
  // Missing parent folders are created first. A path whose only slash is at position 0 skips this
  // step.
  if (slash != std::string::npos && slash > 0) sysfiles::MakeFolders(sysfiles::FileSystem(), file.substr(0, slash));
  return WriteFileAtomically(file, bytes.View(), error);
}

// The palette window.

namespace {
constexpr const char* PaletteFilter = "Format Palettes (*.fpl)|*.fpl";
constexpr const char* PaletteFilterAll = "Format Palettes (*.fpl)|*.fpl|All Files (*.*)|*.*";
}  // namespace

TFormatPaletteEditor::TFormatPaletteEditor(TFormatPalette& palette) : Palette_(palette) {
  // The first format is selected, or nothing when the palette is empty.
  Select(palette.Count() > 0 ? 0 : -1);
}

// Any index outside the palette, including -1, clears the selection.
void TFormatPaletteEditor::Select(int32_t index) { Selected_ = index >= 0 && index < Palette_.Count() ? index : -1; }

void TFormatPaletteEditor::MoveUp() {
  if (!CanMoveUp()) return;
  Palette_.Exchange(Selected_, Selected_ - 1);
  // The selection moves with the format, so repeated MoveUp calls carry the same format to the
  // top.
  --Selected_;
}

void TFormatPaletteEditor::MoveDown() {
  if (!CanMoveDown()) return;
  Palette_.Exchange(Selected_, Selected_ + 1);
  ++Selected_;
}

void TFormatPaletteEditor::AddNew() { Selected_ = Palette_.AddNewFormat(); }

void TFormatPaletteEditor::DeleteSelected() {
  if (!CanDelete()) return;
  Palette_.Delete(Selected_);
  // The selection stays at the same position, or moves back one when the last format was deleted;
  // for example, deleting index 2 of 3 selects 1. Deleting the only format gives Select(-1).
  Select(std::min(Selected_, Palette_.Count() - 1));
}

void TFormatPaletteEditor::Rename(const std::string& name) { Palette_.Rename(Selected_, name); }

void TFormatPaletteEditor::ResetToDefault() {
  Palette_.ResetToDefault();
  Select(0);
}

void TFormatPaletteEditor::LoadFromCustom() {
  const auto& open = DialogServices().OpenFile;
  // With no open-file service, or when the user cancels, the palette is left as it was.
  if (!open) return;
  TFileChoice choice;
  choice.Title = "Load From Custom Palette";
  choice.Filter = PaletteFilterAll;
  const std::optional<std::string> file = open(choice);
  if (!file) return;
  Palette_.LoadFrom(*file);
  // Select turns 0 into -1 when the loaded palette is empty.
  Select(0);
}

void TFormatPaletteEditor::SaveAsCustom(const std::string& folder) {
  const auto& save = DialogServices().SaveFile;
  // Saving needs a selected format, even though the whole palette is written.
  if (!save || !CanSave()) return;
  TFileChoice choice;
  choice.Title = "Save As Custom Palette";
  choice.Filter = PaletteFilter;
  choice.Folder = folder;
  // The suggested file name is the first "My Palette n.fpl" that does not yet exist as a regular
  // file in the folder.
  choice.FileName = NextCustomPaletteName(folder, IsFile);
  const std::optional<std::string> file = save(choice);
  if (!file) return;
  std::string error;
  if (!Palette_.SaveTo(*file, &error)) ShowMsgBox(MessageWriteError, {*file}, TMsgKind::Error);
}

bool TFormatPaletteEditor::ChangeCharacteristics() {
  const auto& edit = FormatPaletteServices().EditCharFormat;
  if (!edit || !HasSelection()) return false;
  TCharFormatAttrs format = Palette_.CharFormat(Selected_);
  // The format is edited on a copy and written back only after OK, so Cancel leaves the palette
  // unchanged and unmarked.
  if (!edit(format)) return false;
  Palette_.SetCharFormat(Selected_, format);
  return true;
}

// The program's palette.

TFormatPaletteServices& FormatPaletteServices() {
  static TFormatPaletteServices services;
  return services;
}

TFormatPalette& GetFormatPalette() {
  std::unique_ptr<TFormatPalette>& palette = ThePalette();
  if (!palette) {
    const auto& name = FormatPaletteServices().FileName;
    // The services' FileName hook overrides the default per-user path.
    palette = std::make_unique<TFormatPalette>(name ? name() : PaletteFilePath(std::string()));
  }
  return *palette;
}

TFormatPalette* FormatPaletteIfMade() { return ThePalette().get(); }

void ShowFormatPalette() {
  TFormatPalette& palette = GetFormatPalette();
  // The palette is marked used even when no window hook is set, so it is still written at exit.
  palette.Used = true;
  if (const auto& show = FormatPaletteServices().ShowWindow) show(palette);
}

void FreeFormatPalette() {
  std::unique_ptr<TFormatPalette>& palette = ThePalette();
  if (!palette) return;
  const auto& dontSave = FormatPaletteServices().DontSaveSettings;
  // The palette is written only when it was used, settings may be saved, and it has a file name.
  // Resetting afterwards means a later GetFormatPalette reads the file again.
  if (palette->Used && !(dontSave && dontSave()) && !palette->FileName().empty()) palette->SaveTo(palette->FileName());
  palette.reset();
}
