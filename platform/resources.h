// The program's embedded resource tables, found by type and name as in a program module.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// One table compiled into the program by tools/rescomp.
struct TEmbeddedResource {
  const char* Type;
  const char* Name;
  const unsigned char* Data;
  unsigned Size;
};

// Defined by the generated source; the whole list of embedded tables.
const TEmbeddedResource* EmbeddedResources(unsigned& count);

// A read-only view of one resource's bytes; Size 0 (and Data null) when the resource is missing,
// which readers treat as an empty table.
struct TResourceData {
  const uint8_t* Data = nullptr;
  uint32_t Size = 0;
};

// Type and name compare without regard to case, as resource names do.
TResourceData LoadNamedResource(std::string_view name, std::string_view resType);

// Writes the raw resource into a new file; false on any failure, including a missing resource.
bool SaveResourceToFile(std::string_view name, std::string_view resType, const std::string& fileName);
