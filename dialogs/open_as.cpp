#include "dialogs/open_as.h"

#include <algorithm>

#include "platform/codepage.h"
#include "foundation/dialog_services.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/encryption.h"
#include "formats/format_detection.h"
#include "formats/text_reader.h"

namespace {

constexpr int32_t MsgCannotOpenAs = msgDocumentCannotBeOpened;

std::string FormatDescription(const TCodingManager& codings, int format) {
  return format >= 0 && format < codings.FormatCount() ? codings.GetFormat(format).Description : std::string();
}

}  // namespace

std::string CodingTextToUtf8(const TCodingManager& codings, int coding, const uint8_t* bytes, int count) {
  std::string text(reinterpret_cast<const char*>(bytes), size_t(std::max(count, 0)));
  if (coding <= 0 || coding >= codings.CodingCount()) return codepage::ToUtf8(text, codings.AnsiCodePage());
  const TCoding& c = codings.GetCoding(coding);
  if (!c.SystemPage) TranslateBuffer(reinterpret_cast<uint8_t*>(text.data()), c.ToPage, int64_t(text.size()));
  return codepage::ToUtf8(text, c.CodePage);
}

TOpenAsModel::TOpenAsModel(TConfirmAutodetectingInfo& info, const TCodingManager& codings, bool preview)
    : Info_(info), Codings_(codings), Format_(info.Format), Preview_(preview) {
  if (Format_ < 0 || Format_ >= codings.FormatCount()) Format_ = 0;
}

std::vector<std::string> TOpenAsModel::FormatNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < Codings_.FormatCount(); ++i) names.push_back(Codings_.GetFormat(i).Description);
  return names;
}

void TOpenAsModel::ChooseFormat(int format) {
  if (format >= 0 && format < Codings_.FormatCount()) Format_ = format;
}

std::string TOpenAsModel::TextPreview() const {
  const int count = Info_.Buffer ? std::clamp(Info_.Count, 0, MaxTextPreviewBytes) : 0;
  std::vector<uint8_t> bytes(Info_.Buffer, Info_.Buffer + count);
  // The plain-text reader takes a Unicode text as ANSI text in its own encoding; the preview
  // shows what it will read, not the bytes one by one.
  const int encoding = Format_ == dfAnsiText && Info_.Buffer
                           ? DetectTextEncoding(Info_.Buffer, std::max(Info_.Count, 0), Info_.WholeFile)
                           : int(teCoding);
  if (encoding == teCoding) {
    std::replace(bytes.begin(), bytes.end(), uint8_t(0), uint8_t(' '));
    return CodingTextToUtf8(Codings_, TCodingManager::FormatToCoding(Format_), bytes.data(), int(bytes.size()));
  }
  const size_t mark = std::min(bytes.size(), size_t(ByteOrderMarkLength(encoding)));
  std::string text;
  if (encoding == teUtf16LE || encoding == teUtf16BE) {
    // A character cut by the end of the preview is left out.
    TUtf16Decoder(encoding == teUtf16BE).Feed(bytes.data() + mark, bytes.size() - mark, text);
  } else {
    text.assign(bytes.begin() + std::ptrdiff_t(mark), bytes.end());
    // So is a UTF-8 sequence cut there.
    size_t lead = text.size();
    while (lead > 0 && text.size() - lead < 4 && (uint8_t(text[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead > 0) {
      const uint8_t c = uint8_t(text[lead - 1]);
      const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (text.size() - (lead - 1) < need) text.resize(lead - 1);
    }
  }
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

TOpenAsPreview TOpenAsModel::MakePreview() const {
  TOpenAsPreview preview;
  if (Format_ >= dfAnsiText) {
    preview.Text = TextPreview();
    return preview;
  }
  // Read as the user would have it opened, but without any question and without asking for the
  // format again.
  auto doc = std::make_shared<TDocument>(TDocumentKind::Headless);
  doc->SetState(dsNoCopyQuestion, true);
  doc->SetState(dsNoFormatQuestion, true);
  doc->SetState(dsPicturesAtOnce, true);
  doc->SetState(dsWholeDocument, true);
  TDocLoadServices services = DocLoadServices();
  services.ConfirmFormat = nullptr;
  services.Codings = &Codings_;
  services.ProgressStart = nullptr;
  services.ProgressStep = nullptr;
  services.ProgressEnd = nullptr;
  TDocOpeningOptions options;
  options.FileName = Info_.FileName;
  options.Format = Format_;
  doc->Password = Info_.Password;
  bool ok = false;
  try {
    TNoMsgBoxes quiet;
    ok = LoadDocument(*doc, options, services);
  } catch (...) {
    ok = false;
  }
  CloseDocumentFile(*doc);
  if (ok && options.Format == Format_) {
    // Formatting marks show as they will in the window the document opens in.
    doc->SetState(dsShowSpecialSymbols, OptionsHolder && OptionsHolder->Options.NewDoc.SpecSymbols);
    if (Format_ == dfEncrypted && !doc->Password.empty()) Info_.Password = doc->Password;
    preview.Document = std::move(doc);
    return preview;
  }
  // A password that did not read the file is not offered to the load.
  if (options.PasswordFailed) WipeString(Info_.Password);
  preview.Failed = true;
  // The file name as the file system has it, the rest in the program's own page: all as UTF-8.
  const std::string description = codepage::ToUtf8(FormatDescription(Codings_, Format_), codepage::CP_WINDOWS_1252);
  preview.Text = FormatString(codepage::ToUtf8(LoadMsg(MsgCannotOpenAs), codepage::CP_WINDOWS_1252),
                              std::initializer_list<TFormatArg>{Info_.FileName, description});
  return preview;
}

TOpenAsServices& OpenAsServices() {
  static TOpenAsServices services;
  return services;
}

bool ConfirmFormat(TConfirmAutodetectingInfo& info, const TCodingManager& codings) {
  const bool preview = OptionsHolder ? OptionsHolder->Options.Internal.DocFmtAutodetectPreview : false;
  TOpenAsModel model(info, codings, preview);
  const auto& show = OpenAsServices().Show;
  const bool ok = show && show(model);
  if (OptionsHolder) OptionsHolder->Options.Internal.DocFmtAutodetectPreview = model.Preview();
  if (ok) model.Accept();
  return ok;
}
