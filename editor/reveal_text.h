// Showing the piece of text a tool stops on: the caret and the view go there, the piece is
// selected, and the view scrolls so that a window standing over the document (the find window,
// the spelling dialog) does not hide it. Find and replace and the spell check share these.
#pragma once
#include <optional>

#include "platform/canvas.h"
#include "document/operations.h"
#include "document/view.h"

class TDocument;

// Moves the caret (and the view, by Scroll) to Pos, leaving the selection as it is. The place's
// line and page are found first: the caret is drawn and scrolled to by them.
void PlaceCaretAt(TDocument& doc, TParPoint pos, TScrollMode scroll);

// Selects Start..End with the caret at End, the view scrolled to Start by Scroll and then to the
// caret as little as needed. The piece's box in view coordinates (empty without a view).
TRect RevealRange(TDocument& doc, TParPoint start, TParPoint end, TScrollMode scroll);

// The caret's box in view coordinates (empty without a view).
TRect CaretBoxOf(const TDocument& doc);

// Scrolls Box (view coordinates) out from under Covering, a window's frame on the screen: into the
// middle of the part of the text area left free above the window, else below it. Nothing when the
// box is clear of it already, or no free part holds it.
void KeepClearOfWindow(TDocument& doc, const TRect& box, const std::optional<TRect>& covering);
