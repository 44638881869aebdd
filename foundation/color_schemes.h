// The texts of the built-in colour schemes, in the form the message table holds them.
#pragma once

constexpr int BuiltInColorSchemeCount = 17;
// Scheme n as message 3120 + n gives it; used when the message table lacks the schemes.
extern const char* const BuiltInColorSchemeTexts[BuiltInColorSchemeCount];
