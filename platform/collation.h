// The system's order of texts for sorting: 8-bit text in a code page, compared by the collation
// of the user's locale (LC_COLLATE), as a string sort (punctuation and symbols count).
#pragma once
#include <string_view>

// -1, 0 or 1. Texts the locale does not tell apart compare 0.
int CompareTextsForSort(std::string_view a, std::string_view b, int codePage);
