// Finding text in a document: the find text is compiled into a pattern of characters, special
// codes (paragraph marks, tabs, breaks ...) and wildcards, then matched against the paragraphs'
// plain text, also across paragraph marks. Replacing all matches is one undoable operation.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/operations.h"

class TDocument;

// Bits of the search flags.
enum TSearchFlag : uint8_t {
  sfCaseSensitive = 1,
  sfWholeWords = 2,
  sfBackward = 4,
};

// The wildcard codes of a compiled pattern (the special characters use their own codes 2..12).
enum TSearchWildcard : uint8_t {
  swAnyChar = 13,
  swAnyDigit = 14,
  swAnyLetter = 15,
};

// One "^x" code of the find and replace texts.
struct TSpecialSearchCode {
  char Letter;        // after "^", compared upper-cased
  uint8_t Compiled;   // what it compiles to
  int32_t Caption;    // message number of its menu caption
  bool InReplace;     // offered (and kept) in the replace text too
};
extern const std::array<TSpecialSearchCode, 15> SpecialSearchCodes;

// A piece of the compiled pattern: Offset and Length into Compiled.
struct TSearchSegment {
  int32_t Offset = 0;
  int32_t Length = 0;
  bool operator==(const TSearchSegment&) const = default;
};

struct TSearchPattern {
  std::string Compiled;
  // The code page of the pattern's bytes; 0 for the system's. A pattern of another page folds
  // case by that page and matches its letters only in text whose font is of that page.
  int CodePage = 0;
  // Empty when the pattern holds no paragraph mark; otherwise its pieces, each but the last ending
  // with a paragraph mark.
  std::vector<TSearchSegment> Segments;
};

// The find text compiled: known "^" codes become their code, unknown pairs are dropped, a last
// lone "^" stays literal.
void CompilePattern(std::string_view text, TSearchPattern& pattern);
// The replace text as the plain text a replacement inserts: a paragraph mark becomes CR LF, the
// special characters the bytes that insertion turns back into them; codes that cannot be
// inserted (line break, picture, object, wildcards) are dropped.
std::string CompileReplacement(std::string_view text);

// Whether two texts are equal as the search compares characters (case folded unless CaseSensitive).
bool SameSearchText(std::string_view a, std::string_view b, bool caseSensitive);

struct TFoundText {
  bool Found = false;
  TParPoint Start, End;
};

// Searches from Start (forward, or backward with sfBackward) without wrapping round. A backward
// search's Start.Pos may be -1: nothing of that paragraph is searched. An empty pattern finds
// nothing.
TFoundText SearchText(const TDocument& doc, const TSearchPattern& pattern, TParPoint start, uint8_t flags);

// The point one character before P, for a backward search that must not find what starts at P.
inline TParPoint PointBefore(TParPoint p) { return {p.Par, p.Pos - 1}; }

// Replaces every match from the caret on (forward) or before it (backward) with Replacement (plain
// text as CompileReplacement gives it), as one operation named by undo code 380 that joins the
// history; a match at the document's final paragraph mark ends the run. Returns how many were
// replaced; nothing changes when none was found.
int32_t ReplaceAllMatches(TDocument& doc, const TSearchPattern& pattern, std::string_view replacement, uint8_t flags);
