// The program's version as start-up, the single-instance protocol and the update check see it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct TVersionInfo {
  std::string Version;       // dotted version text; empty when the program has none
  std::string InstanceName;  // major version + ".x Ember Slate": instances of one major version meet
  int32_t LanguageId = 0;
};

extern TVersionInfo VersionInfo;

// Fills VersionInfo from the build's version text and message 140 (the language id).
void LoadVersionInfo();
// The same from given texts (empty Version: no version at all).
TVersionInfo MakeVersionInfo(const std::string& version, const std::string& languageText);

// The dotted text as one comparable number: a.b.c.d gives a*10,000,000 + b*100,000 + c*1,000 + d;
// parts beyond the fourth add their values; a part that is no number counts 0.
int32_t VersionToNumber(std::string_view text);
