// The texts of the built-in colour schemes, in the form the message table holds them.
#pragma once

#include <span>

// Scheme n as message 3120 + n gives it; used when the message table lacks the schemes.
extern const std::span<const char* const> BuiltInColorSchemeTexts;
