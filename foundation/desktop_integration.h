// The program's file kinds on the Linux desktop, for this user only: a desktop entry with open and
// print actions, a shared-mime-info package for the program's own types, the default application
// of a type in the user's mimeapps.list, and the icons of the types. Nothing is written outside
// the user's XDG data and config folders, even when run as root.
#pragma once
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/message_numbers.h"

namespace desktop {

struct TDocumentKind {
  const char* Extension;   // with its dot, lower case
  const char* Identifier;  // the kind's programmatic name
  const char* MimeType;    // the type the desktop knows the kind by
  bool Document;           // opened and printed as a document
};
// The kinds; a kind's description is message 3520 + its index.
extern const std::span<const TDocumentKind> Kinds;
constexpr int LastDocumentKind = 1;
// The type of extensions no other type claims, which open as documents.
constexpr const char* OtherDocumentType = "application/x-quillmar-document";
constexpr const char* DesktopEntryName = "quillmar.desktop";
constexpr const char* MimePackageName = "quillmar.xml";

// A file that could not be written, with the reason; start-up shows it as an exception box.
class TDesktopError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The user's mimeapps.list refused and left as it is: it cannot be read whole, or it is a link
// that leads nowhere. Shown as a warning: message Message with Args (UTF-8), not as an error.
class TDesktopListRefused : public TDesktopError {
 public:
  TDesktopListRefused(int message, std::vector<std::string> args);
  int Message;
  std::vector<std::string> Args;
};
constexpr int MsgListUnreadable = msgListOfDefaultApplicationsCannotBe;  // "%s" (the list), the system's reason
constexpr int MsgListTooLarge = msgListOfDefaultApplicationsIsLarger;    // "%s" (the list)
constexpr int MsgListLinkDangles = msgListOfDefaultApplicationsIsLink;  // "%s" (the list), "%s" (where its link leads)
// Shows the refusal's warning.
void ShowListRefused(const TDesktopListRefused& refused);

struct TDesktopEnvironment {
  std::string DataHome;    // $XDG_DATA_HOME, ending in "/"
  std::string ConfigHome;  // $XDG_CONFIG_HOME, ending in "/"
  std::string ProgramFile;  // the program the entries start
  std::string IconFolder;   // where the shipped SVG icons lie, ending in "/"
  std::function<std::string(int message)> Text;  // a message of the program, UTF-8
  // The type the desktop's MIME database gives a file with this extension (".ext"); empty or
  // "application/octet-stream" when none claims it.
  std::function<std::string(const std::string& extension)> TypeOfExtension;
  // Runs a program with an argument vector (never a shell) and waits; false when it could not run.
  std::function<bool(const std::vector<std::string>& argv)> Run;
  // The names the desktop's MIME database knows a type by: its canonical name, then its aliases
  // (application/rtf, text/rtf). None set, or a type the database does not know: the type alone.
  std::function<std::vector<std::string>(const std::string& type)> NamesOfType;
  // The user's templates folder, whose files the desktop offers as new documents (ending in "/";
  // empty when the user has none of its own).
  std::function<std::string()> TemplatesFolder;
};

// The environment of this run: the user's folders, the running program, the Qt MIME database
// (filled by the Qt layer) and a launcher that starts the tools directly.
TDesktopEnvironment& DesktopEnvironment();

// Types whose files execute or launch something; never pointed at a word processor.
bool IsLaunchingType(const std::string& mimeType);
// Type's names through env.NamesOfType: never empty, Type among them.
std::vector<std::string> NamesOfType(const TDesktopEnvironment& env, const std::string& type);

// The texts written, exposed for tests and for the install step.
std::string DesktopEntryText(const TDesktopEnvironment& env, const std::vector<std::string>& mimeTypes);
std::string MimePackageText(const TDesktopEnvironment& env, const std::vector<std::string>& otherGlobs);
// Sets Type's default application in a mimeapps.list text, keeping every other line.
std::string MergeDefaultApplication(const std::string& listText, const std::string& type, const std::string& entry);

// Writes the desktop entry, the MIME package and the icons of all nine kinds, then updates the
// user's MIME and desktop databases. Throws TDesktopError when a file cannot be written.
void RegisterDocumentKinds(TDesktopEnvironment& env);
void RegisterDocumentKinds();

enum class TAssociateResult { Associated, Refused };
// Makes the program the default application for one extension (with or without its dot, any
// letter case): its own kinds by their types, an extension of another type through that type
// (never a type that launches), and an unclaimed one through the program's document type.
// ".rtf" also puts a new document made from the Normal template into the user's templates folder,
// under the document kind's description, unless a file of that name is there.
TAssociateResult AssociateExtension(TDesktopEnvironment& env, const std::string& extension);
TAssociateResult AssociateExtension(const std::string& extension);

// The Associate switch: "_" separates the extensions; listed ones first, then the program's data
// files; an empty list means all nine kinds.
void RegisterFileAssociations(TDesktopEnvironment& env, const std::string& list);
void RegisterFileAssociations(const std::string& list);

}  // namespace desktop
