/*
 * Finds embedded resource tables by scanning the generated list, and writes one out as a file.
 */
#include "platform/resources.h"

#include <cstdio>
#include <string>
#include <strings.h>

#include "platform/file_system.h"

namespace {
// The lengths are compared first: strncasecmp alone looks at only n bytes, so "AB" would match
// "ABC".
bool SameName(const char* a, std::string_view b) {
  const size_t n = b.size();
  return std::char_traits<char>::length(a) == n && strncasecmp(a, b.data(), n) == 0;
}
}  // namespace

TResourceData LoadNamedResource(std::string_view name, std::string_view resType) {
  unsigned count = 0;
  const TEmbeddedResource* all = EmbeddedResources(count);
  for (unsigned i = 0; i < count; ++i) {
    // The first entry whose type and name both match wins; no match gives the empty result.
    if (SameName(all[i].Type, resType) && SameName(all[i].Name, name))
      return {all[i].Data, static_cast<uint32_t>(all[i].Size)};
  }
  return {};
}

bool SaveResourceToFile(std::string_view name, std::string_view resType, const std::string& fileName) {
  const TResourceData res = LoadNamedResource(name, resType);
  // A missing resource leaves Data null, so no file is written.
  if (!res.Data) return false;
  return sysfiles::ReplaceFile(fileName, std::string_view(reinterpret_cast<const char*>(res.Data), res.Size), 0644,
                               nullptr);
}
