// Writes the program's desktop entry and MIME package for an installed program: the install step
// runs it, so an installed copy carries the same texts the program writes for a user.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/desktop_integration.h"
#include "foundation/file_utils.h"
#include "foundation/qt/mime_lookup_qt.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <share folder> <installed program>\n", argv[0]);
    return 2;
  }
  std::string share = argv[1];
  if (share.empty() || share.back() != '/') share += '/';
  // The entry names each type as the program's own Associate writes it: by its canonical name and
  // every alias the system's MIME database knows.
  InstallQtMimeLookup();
  desktop::TDesktopEnvironment env = desktop::DesktopEnvironment();
  env.ProgramFile = argv[2];
  std::vector<std::string> kinds;
  for (const desktop::TDocumentKind& k : desktop::Kinds) kinds.push_back(k.MimeType);
  kinds.push_back(desktop::OtherDocumentType);
  std::vector<std::string> types;
  for (const std::string& kind : kinds)
    for (const std::string& name : desktop::NamesOfType(env, kind))
      if (std::find(types.begin(), types.end(), name) == types.end()) types.push_back(name);
  const std::string entry = share + "applications/" + desktop::DesktopEntryName;
  const std::string package = share + "mime/packages/" + desktop::MimePackageName;
  std::string error;
  if (!WriteFileAtomically(entry, desktop::DesktopEntryText(env, types), &error, 0644) ||
      !WriteFileAtomically(package, desktop::MimePackageText(env, {}), &error, 0644)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
