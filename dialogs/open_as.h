// "Open Document As...": the user confirms or corrects the format that detection found for a
// file before it opens, seeing the file as the chosen format would read it: the first bytes in
// the chosen coding for a text format, the document read from the file for the others (or
// message 7420 when that format cannot read it). No Qt: the view is dialogs/qt/open_as_form.h.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCodingManager;
class TDocument;

// What the dialog is given and gives back: the file, the format (in: detected; out: chosen), the
// first bytes of the file, and the password (masked, as documents keep it): in, the one to
// preview an encrypted file with; out, the one its preview read it with. WholeFile: the first
// bytes are all the file has, so that a Unicode text is told as the plain-text reader tells it.
struct TConfirmAutodetectingInfo {
  std::string FileName;
  int Format = 0;
  const uint8_t* Buffer = nullptr;
  int Count = 0;
  std::string Password;
  bool WholeFile = true;
};

// The longest part of the file a text preview shows.
inline constexpr int MaxTextPreviewBytes = 30000;

// The preview of one format: text (UTF-8, for a text format or a failed read), or the document
// read from the file.
struct TOpenAsPreview {
  bool Failed = false;  // the text is message 7420
  std::string Text;
  std::shared_ptr<TDocument> Document;
};

class TOpenAsModel {
 public:
  TOpenAsModel(TConfirmAutodetectingInfo& info, const TCodingManager& codings, bool preview);

  // Every format's description, in format order.
  std::vector<std::string> FormatNames() const;
  int Format() const { return Format_; }
  void ChooseFormat(int format);
  bool Preview() const { return Preview_; }
  void SetPreview(bool preview) { Preview_ = preview; }
  const std::string& FileName() const { return Info_.FileName; }

  // The first bytes (at most MaxTextPreviewBytes) read in the chosen text format's coding, zero
  // bytes as blanks; a UTF-8 or UTF-16 text chosen as ANSI text in its own encoding, as the
  // document will read it.
  std::string TextPreview() const;
  // The preview of the chosen format: the text preview for a text format; for the others the
  // document read from the file without questions, or message 7420 when it cannot be read so.
  // An encrypted file is read with the record's password (asked for when there is none); the
  // password that read it goes back into the record, so that it is asked once.
  TOpenAsPreview MakePreview() const;

  // OK: the chosen format goes into the record.
  void Accept() { Info_.Format = Format_; }

 private:
  TConfirmAutodetectingInfo& Info_;
  const TCodingManager& Codings_;
  int Format_;
  bool Preview_;
};

// The bytes of a text in a coding of the manager as UTF-8.
std::string CodingTextToUtf8(const TCodingManager& codings, int coding, const uint8_t* bytes, int count);

// What shows the dialog: the Qt view, installed by the shell at start-up, or a test's script.
// Unset: the dialog counts as cancelled.
struct TOpenAsServices {
  std::function<bool(TOpenAsModel&)> Show;
};
TOpenAsServices& OpenAsServices();

// The dialog over Info (the preview option keeps the state it closed with): true on OK with
// Info.Format set.
bool ConfirmFormat(TConfirmAutodetectingInfo& info, const TCodingManager& codings);
