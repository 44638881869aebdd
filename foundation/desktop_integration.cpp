#include "foundation/desktop_integration.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/shell_utils.h"
#include "foundation/dialog_services.h"
#include "foundation/file_utils.h"
#include "foundation/messages.h"
#include "foundation/text_utils.h"

namespace desktop {

namespace {

constexpr TDocumentKind KindTable[] = {
    {".rtf", "Quillmar.Document", "text/rtf", true},
    {".cod", "Quillmar.EncryptedDocument", "application/x-quillmar-encrypted", true},
    {".qti", "Quillmar.ToolbarImageSet", "application/x-quillmar-toolbar-images", false},
    {".qts", "Quillmar.ToolbarSettings", "application/x-quillmar-toolbar-settings", false},
    {".qcc", "Quillmar.CustomCodings", "application/x-quillmar-custom-codings", false},
    {".qsc", "Quillmar.SpellCheckSystem", "application/x-quillmar-spellcheck-system", false},
    {".qsn", "Quillmar.SoundScheme", "application/x-quillmar-sound-scheme", false},
    {".qsd", "Quillmar.SoundSettings", "application/x-quillmar-sound-settings", false},
    {".fpl", "Quillmar.FormatPalette", "application/x-quillmar-format-palette", false},
};

}  // namespace

const std::span<const TDocumentKind> Kinds{KindTable};

namespace {

constexpr const char* OtherDocumentComment = "Quillmar Document";

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A type's icon name: the type with its "/" made a "-", as icon themes name them.
std::string IconName(const std::string& type) {
  std::string name = type;
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

bool OwnType(const std::string& type) {
  if (type == OtherDocumentType) return true;
  for (const TDocumentKind& k : Kinds)
    if (type == k.MimeType && std::strncmp(k.MimeType, "application/x-quillmar", 22) == 0) return true;
  return false;
}

std::string ReadText(const std::string& fileName) {
  std::string bytes;
  // Files of ours and the user's list: small; anything larger is not ours to merge.
  if (!ReadFileBytes(fileName, bytes, 4 << 20)) bytes.clear();
  return bytes;
}


void Write(const std::string& fileName, const std::string& text) {
  const size_t slash = fileName.rfind('/');
  if (slash != std::string::npos && !sysfiles::MakeFolders(sysfiles::FileSystem(), fileName.substr(0, slash)))
    throw TDesktopError("Cannot create the folder \"" + fileName.substr(0, slash + 1) + "\": " + std::strerror(errno));
  std::string error;
  if (!WriteFileAtomically(fileName, text, &error, 0644))
    throw TDesktopError("Cannot write \"" + fileName + "\"" + (error.empty() ? std::string() : ": " + error));
}

std::string Description(const TDesktopEnvironment& env, int message) {
  return env.Text ? env.Text(message) : std::string();
}

// The values of a ";"-list key of our own desktop entry, so types associated earlier stay listed.
std::vector<std::string> ListedTypes(const std::string& entryText) {
  std::vector<std::string> types;
  std::istringstream in(entryText);
  std::string line;
  bool main = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') main = line == "[Desktop Entry]";
    if (!main || line.rfind("MimeType=", 0) != 0) continue;
    std::stringstream list(line.substr(9));
    std::string t;
    while (std::getline(list, t, ';'))
      if (!t.empty()) types.push_back(t);
  }
  return types;
}

// The globs our package gave the document type for extensions no other type claims.
std::vector<std::string> OtherGlobs(const std::string& packageText) {
  std::vector<std::string> globs;
  const std::string open = std::string("<mime-type type=\"") + OtherDocumentType + "\">";
  const size_t start = packageText.find(open);
  if (start == std::string::npos) return globs;
  const size_t end = packageText.find("</mime-type>", start);
  const std::string body = packageText.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const std::string key = "<glob pattern=\"*";
  for (size_t p = body.find(key); p != std::string::npos; p = body.find(key, p + 1)) {
    const size_t q = body.find('"', p + key.size());
    if (q == std::string::npos) break;
    const std::string ext = body.substr(p + key.size(), q - p - key.size());
    if (ext.size() > 1 && ext[0] == '.') globs.push_back(ext);
  }
  return globs;
}

std::string EntryFile(const TDesktopEnvironment& env) { return env.DataHome + "applications/" + DesktopEntryName; }
std::string PackageFile(const TDesktopEnvironment& env) { return env.DataHome + "mime/packages/" + MimePackageName; }

void AddUnique(std::vector<std::string>& list, const std::string& s) {
  if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
}

std::vector<std::string> BaseTypes() {
  std::vector<std::string> types;
  for (const TDocumentKind& k : Kinds) AddUnique(types, k.MimeType);
  AddUnique(types, OtherDocumentType);
  return types;
}

// A type that launches under any of its names is never ours.
bool LaunchesUnderAnyName(const TDesktopEnvironment& env, const std::string& type) {
  for (const std::string& name : NamesOfType(env, type))
    if (IsLaunchingType(name)) return true;
  return false;
}

void WriteEntryAndPackage(TDesktopEnvironment& env, const std::vector<std::string>& extraTypes,
                          const std::vector<std::string>& otherGlobs) {
  std::vector<std::string> types;
  std::vector<std::string> wanted = BaseTypes();
  for (const std::string& t : extraTypes)
    if (!LaunchesUnderAnyName(env, t)) AddUnique(wanted, t);
  // Each under every name the desktop knows it by: launchers that do not resolve aliases look up
  // the canonical name, older entries the alias.
  for (const std::string& t : wanted)
    for (const std::string& name : NamesOfType(env, t)) AddUnique(types, name);
  Write(EntryFile(env), DesktopEntryText(env, types));
  Write(PackageFile(env), MimePackageText(env, otherGlobs));
}

// The system-wide folders of the desktop, which a registration never writes into.
bool IsSystemFolder(const std::string& folder) {
  std::vector<std::string> system{"/usr/", "/etc/", "/opt/", "/var/lib/"};
  for (const char* var : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
    const char* v = std::getenv(var);
    std::stringstream list(v ? v : "");
    for (std::string d; std::getline(list, d, ':');)
      if (d.size() > 1) system.push_back(d.back() == '/' ? d : d + "/");
  }
  for (const std::string& s : system)
    if (folder.rfind(s, 0) == 0) return true;
  return false;
}

void CheckUserFolders(const TDesktopEnvironment& env) {
  for (const std::string* f : {&env.DataHome, &env.ConfigHome})
    if (f->empty() || (*f)[0] != '/' || f->back() != '/' || IsSystemFolder(*f))
      throw TDesktopError("\"" + *f + "\" is not a folder of this user's own");
}

void UpdateDatabases(TDesktopEnvironment& env) {
  // Best effort: the files are in place, and the desktop reads them again at its next start.
  if (!env.Run) return;
  env.Run({"update-mime-database", env.DataHome + "mime"});
  env.Run({"update-desktop-database", env.DataHome + "applications"});
}

// The user's list, which holds the defaults of every other program too: one that is there but
// cannot be read whole (no permission, past the size a list has) is never written over.
constexpr int64_t MaxMimeAppsListBytes = 4 << 20;

// The file the user's list is kept in: the list itself, or where its link leads (a list kept in
// another folder stays there, and the link stays a link).
std::string MimeAppsListFile(const std::string& list) {
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  sysfiles::TFileInfo info;
  if (fs.Info(list, info, false) != 0 || info.Kind != sysfiles::TFileKind::Link) return list;
  std::string target;
  if (fs.ResolvePath(list, target)) return target;
  const int error = errno;
  if (error == ENOENT) {
    std::string leadsTo;
    fs.ReadLink(list, leadsTo);
    throw TDesktopListRefused(MsgListLinkDangles, {list, leadsTo});
  }
  throw TDesktopListRefused(MsgListUnreadable, {list, std::strerror(error)});
}

void SetDefault(TDesktopEnvironment& env, const std::string& type) {
  const std::string list = env.ConfigHome + "mimeapps.list";
  const std::string file = MimeAppsListFile(list);
  std::string text;
  int error = 0;
  if (!ReadFileBytes(file, text, MaxMimeAppsListBytes, &error) && error != ENOENT) {
    if (error == EFBIG) throw TDesktopListRefused(MsgListTooLarge, {list});
    throw TDesktopListRefused(MsgListUnreadable, {list, std::strerror(error)});
  }
  for (const std::string& name : NamesOfType(env, type)) text = MergeDefaultApplication(text, name, DesktopEntryName);
  Write(file, text);
}

// The desktop's "New Document" menu offers the files of the user's templates folder: a document
// made from the Normal template goes there, named as the document kind is described. A file of
// that name is the user's and is never written over.
void OfferNewDocument(TDesktopEnvironment& env) {
  const std::string folder = env.TemplatesFolder ? env.TemplatesFolder() : std::string();
  if (folder.empty() || folder[0] != '/') return;
  const std::string name = Description(env, msgQuillmarDocument);
  if (name.empty() || name.find('/') != std::string::npos) return;
  // The user's own Normal template when the program has written it, else the one it ships.
  std::string bytes = ReadText(env.DataHome + "Quillmar/Templates/" + Description(env, msgNormalRtf));
  if (bytes.empty()) {
    const TResourceData normal = LoadNamedResource("NORMAL", "DOCTEMPLATE");
    bytes.assign(reinterpret_cast<const char*>(normal.Data), normal.Size);
  }
  if (bytes.empty()) return;
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  if (!sysfiles::MakeFolders(fs, folder.substr(0, folder.size() - 1)))
    throw TDesktopError("Cannot create the folder \"" + folder + "\": " + std::strerror(errno));
  const std::string file = folder + name + Kinds[0].Extension;
  const int fd = fs.CreateExclusive(file, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return;
    throw TDesktopError("Cannot write \"" + file + "\": " + std::strerror(errno));
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = fs.Write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  const int error = errno;
  fs.Close(fd);
  if (done < bytes.size()) {
    fs.Unlink(file);
    throw TDesktopError("Cannot write \"" + file + "\": " + std::strerror(error));
  }
}

}  // namespace

TDesktopEnvironment& DesktopEnvironment() {
  static TDesktopEnvironment env = [] {
    TDesktopEnvironment e;
    e.DataHome = sysfiles::DataHomeFolder();
    e.ConfigHome = sysfiles::ConfigHomeFolder();
    if (!sysfiles::FileSystem().ResolvePath("/proc/self/exe", e.ProgramFile)) e.ProgramFile.clear();
    e.IconFolder = sysfiles::ProgramDataFolder() + "data/desktop/";
    e.Text = [](int message) { return codepage::ToUtf8(LoadMsg(message), codepage::CP_WINDOWS_1252); };
    e.Run = RunProgramAndWait;
    e.TemplatesFolder = UserTemplatesFolder;
    return e;
  }();
  return env;
}

TDesktopListRefused::TDesktopListRefused(int message, std::vector<std::string> args)
    : TDesktopError(FormatMsg(message, std::vector<TFormatArg>(args.begin(), args.end()))),
      Message(message),
      Args(std::move(args)) {}

void ShowListRefused(const TDesktopListRefused& refused) {
  const std::vector<TFormatArg> args(refused.Args.begin(), refused.Args.end());
  TMsgBoxRequest request;
  request.Message = refused.Message;
  request.Args = args;
  request.Kind = TMsgKind::Warning;
  request.Lines = true;
  request.Utf8 = true;
  ShowMsgBox(request);
}

std::vector<std::string> NamesOfType(const TDesktopEnvironment& env, const std::string& type) {
  std::vector<std::string> names = env.NamesOfType ? env.NamesOfType(type) : std::vector<std::string>();
  if (std::find(names.begin(), names.end(), type) == names.end()) names.push_back(type);
  return names;
}

bool IsLaunchingType(const std::string& mimeType) {
  static const char* const Launching[] = {
      "application/x-executable", "application/x-pie-executable", "application/x-sharedlib",
      "application/x-shellscript", "application/x-sh", "application/x-csh", "application/x-desktop",
      "application/x-ms-dos-executable", "application/x-msdownload", "application/x-msi",
      "application/x-ms-shortcut", "application/x-perl", "application/x-python", "text/x-python",
      "text/x-python3", "application/x-ruby", "application/x-java-archive", "application/x-java-jnlp-file",
      "application/x-appimage", "application/vnd.appimage", "application/x-object", "application/x-core",
      "application/x-bat", "application/x-php", "text/x-script.python", "application/javascript",
      "application/x-flatpak", "application/vnd.flatpak.ref", "application/x-deb", "application/vnd.debian.binary-package",
      "application/x-rpm", "application/x-shar", "application/x-sharedlib"};
  const std::string t = Lower(mimeType);
  for (const char* l : Launching)
    if (t == l) return true;
  return t.rfind("inode/", 0) == 0;
}

std::string DesktopEntryText(const TDesktopEnvironment& env, const std::vector<std::string>& mimeTypes) {
  const std::string program = DesktopExecArgument(env.ProgramFile.empty() ? "quillmar" : env.ProgramFile);
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Quillmar\n";
  text += "GenericName=Word Processor\nComment=Write and edit rich-text documents\n";
  text += "Icon=quillmar\n";
  text += "Exec=" + DesktopStringValue(program + " %F") + "\n";
  text += "Terminal=false\nCategories=Office;WordProcessor;\n";
  text += "MimeType=";
  for (const std::string& t : mimeTypes) text += t + ";";
  text += "\nActions=Print;\n\n[Desktop Action Print]\nName=Print\n";
  text += "Exec=" + DesktopStringValue(program + " -p %F") + "\n";
  return text;
}

std::string MimePackageText(const TDesktopEnvironment& env, const std::vector<std::string>& otherGlobs) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  text += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  auto type = [&](const std::string& name, const std::string& comment, const std::vector<std::string>& exts) {
    text += "  <mime-type type=\"" + name + "\">\n";
    text += "    <comment>" + MarkupEscaped(comment) + "</comment>\n";
    text += "    <icon name=\"" + IconName(name) + "\"/>\n";
    for (const std::string& e : exts) text += "    <glob pattern=\"*" + MarkupEscaped(e) + "\"/>\n";
    text += "  </mime-type>\n";
  };
  // The documents' own type stays the desktop's text/rtf; only the program's own kinds are declared.
  for (int n = 0; n < std::ssize(Kinds); ++n)
    if (OwnType(Kinds[n].MimeType)) type(Kinds[n].MimeType, Description(env, 3520 + n), {Kinds[n].Extension});
  type(OtherDocumentType, OtherDocumentComment, otherGlobs);
  text += "</mime-info>\n";
  return text;
}

std::string MergeDefaultApplication(const std::string& listText, const std::string& type, const std::string& entry) {
  std::vector<std::string> lines;
  std::istringstream in(listText);
  // A list written with CR LF ends keeps them; the CR is no part of a line's text.
  bool crLf = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      crLf = true;
    }
    lines.push_back(line);
  }
  const std::string newLine = type + "=" + entry + ";";
  size_t section = lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == "[Default Applications]") section = i;
  if (section == lines.size()) {
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.emplace_back("[Default Applications]");
    lines.push_back(newLine);
  } else {
    size_t end = section + 1;
    bool replaced = false;
    for (; end < lines.size() && (lines[end].empty() || lines[end][0] != '['); ++end) {
      if (lines[end].rfind(type + "=", 0) == 0) {
        lines[end] = newLine;
        replaced = true;
      }
    }
    if (!replaced) {
      // After the section's last line of its own, not after the blank lines that part it from the next.
      size_t at = end;
      while (at > section + 1 && lines[at - 1].empty()) --at;
      lines.insert(lines.begin() + long(at), newLine);
    }
  }
  std::string out;
  for (const std::string& l : lines) out += l + (crLf ? "\r\n" : "\n");
  return out;
}

namespace {

// The files of the kinds; the databases are updated by the caller.
void WriteDocumentKinds(TDesktopEnvironment& env) {
  CheckUserFolders(env);
  WriteEntryAndPackage(env, ListedTypes(ReadText(EntryFile(env))), OtherGlobs(ReadText(PackageFile(env))));
  for (const std::string& type : BaseTypes()) {
    if (!OwnType(type)) continue;
    std::string svg = ReadText(env.IconFolder + IconName(type) + ".svg");
    if (svg.empty()) svg = ReadText(env.IconFolder + "application-x-quillmar-document.svg");
    if (!svg.empty()) Write(env.DataHome + "icons/hicolor/scalable/mimetypes/" + IconName(type) + ".svg", svg);
  }
  const std::string appIcon = ReadText(env.IconFolder + "quillmar.svg");
  if (!appIcon.empty()) Write(env.DataHome + "icons/hicolor/scalable/apps/quillmar.svg", appIcon);
}

// One extension's files and default; the databases are updated by the caller.
TAssociateResult WriteAssociation(TDesktopEnvironment& env, const std::string& extension) {
  std::string ext = Lower(extension);
  if (ext.empty() || ext[0] != '.') ext.insert(ext.begin(), '.');
  // A glob pattern, a path or a line break has no place in an extension.
  if (ext.size() < 2 || ext.find_first_of("/*?[]\\\"<>&\r\n\t ") != std::string::npos) return TAssociateResult::Refused;
  CheckUserFolders(env);
  for (const TDocumentKind& k : Kinds) {
    if (ext != k.Extension) continue;
    // A default names our entry, so the entry (and the types it lists) must be there.
    if (ReadText(EntryFile(env)).empty())
      WriteEntryAndPackage(env, {}, OtherGlobs(ReadText(PackageFile(env))));
    SetDefault(env, k.MimeType);
    if (&k == &Kinds[0]) OfferNewDocument(env);
    return TAssociateResult::Associated;
  }
  std::string type = env.TypeOfExtension ? env.TypeOfExtension(ext) : std::string();
  if (type == "application/octet-stream") type.clear();
  if (!type.empty() && LaunchesUnderAnyName(env, type)) return TAssociateResult::Refused;
  std::vector<std::string> listed = ListedTypes(ReadText(EntryFile(env)));
  std::vector<std::string> globs = OtherGlobs(ReadText(PackageFile(env)));
  if (type.empty()) {
    // No type claims the extension: it joins the program's document type.
    AddUnique(globs, ext);
    type = OtherDocumentType;
  } else {
    // Another type has it: that type keeps its globs, and only its default application changes.
    AddUnique(listed, type);
  }
  WriteEntryAndPackage(env, listed, globs);
  SetDefault(env, type);
  return TAssociateResult::Associated;
}

}  // namespace

void RegisterDocumentKinds(TDesktopEnvironment& env) {
  WriteDocumentKinds(env);
  UpdateDatabases(env);
}

TAssociateResult AssociateExtension(TDesktopEnvironment& env, const std::string& extension) {
  const TAssociateResult result = WriteAssociation(env, extension);
  if (result == TAssociateResult::Associated) UpdateDatabases(env);
  return result;
}

void RegisterFileAssociations(TDesktopEnvironment& env, const std::string& list) {
  WriteDocumentKinds(env);
  std::vector<std::string> lines;
  std::string rest = list;
  for (char& c : rest)
    if (c == '_') c = '\n';
  std::istringstream in(rest);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.empty()) {
    for (const TDocumentKind& k : Kinds) WriteAssociation(env, k.Extension);
  } else {
    for (const std::string& l : lines)
      if (!l.empty()) WriteAssociation(env, l);
    for (int n = LastDocumentKind + 1; n < std::ssize(Kinds); ++n) WriteAssociation(env, Kinds[n].Extension);
  }
  // The desktop's databases once, for the whole registration.
  UpdateDatabases(env);
}

void RegisterDocumentKinds() { RegisterDocumentKinds(DesktopEnvironment()); }
TAssociateResult AssociateExtension(const std::string& extension) {
  return AssociateExtension(DesktopEnvironment(), extension);
}
void RegisterFileAssociations(const std::string& list) { RegisterFileAssociations(DesktopEnvironment(), list); }

}  // namespace desktop
