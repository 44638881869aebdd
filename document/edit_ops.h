// The routines that put text into a document and take it out: typing, inserting tagged or plain
// text, replacing, deleting and pasting. They follow the convention of the formatting routines
// (document/format_ops.h): steps go into Op (null: not recorded), Update is filled.
#pragma once
#include <cstdint>
#include <string_view>

#include "document/operations.h"

// Edit flags callers pass.
enum TEditFlags : uint8_t {
  efEndsWithRestoringTags = 1,  // the inserted text already ends with the tags that restore the format after it
  efSelectAfter = 2,            // select the inserted or moved text afterwards
  efNotOwner = 4,               // the new step does not own the pictures and objects in its text
  efNoParFormatCarry = 8,       // a deletion's surviving paragraph keeps its own format
  efSmartSpacing = 16,          // one blank between words at the seams
  efWholeParagraphs = 32,       // a range from a paragraph start (not the first) to the end removes whole paragraphs
};

void InsertTextAt(TDocument& doc, std::string_view text, TParPoint at, uint8_t flags, int32_t parMarkCount,
                  TDocUpdateInfo& update, TOperation* op);
void InsertPlainTextAt(TDocument& doc, std::string_view text, TParPoint at, uint8_t flags, TDocUpdateInfo& update,
                       TOperation* op);
void DeleteRange(TDocument& doc, TParPoint start, TParPoint end, uint8_t flags, TDocUpdateInfo& update,
                 TOperation* op);
void ReplaceRangeTagged(TDocument& doc, TParPoint start, TParPoint end, uint8_t flags, int32_t parMarkCount,
                        std::string_view text, TDocUpdateInfo& update, TOperation* op);
void ReplaceRange(TDocument& doc, TParPoint start, TParPoint end, uint8_t flags, std::string_view text,
                  TDocUpdateInfo& update, TOperation* op);
void InsertText(TDocument& doc, std::string_view text, int32_t parMarkCount, uint8_t flags, TDocUpdateInfo& update,
                TOperation* op);
void TypeText(TDocument& doc, std::string_view text, uint8_t flags, TDocUpdateInfo& update, TOperation* op);
void Paste(TDocument& doc, bool plainOnly, int32_t formatChoice, TDocUpdateInfo& update, TOperation* op);
void PasteClippyBank(TDocument& doc, TDocUpdateInfo& update, TOperation* op);
