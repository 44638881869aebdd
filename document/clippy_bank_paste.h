// How the engine's paste of the Zevara Vido reaches it: the Zevara Vido belongs to the program
// around the engine, which installs the hook.
#pragma once
#include <functional>

class TDocument;
class TOperation;
struct TDocUpdateInfo;

// The Zevara Vido's content at Doc's caret, recorded in Op; none: there is nothing to paste.
std::function<void(TDocument& doc, TDocUpdateInfo& update, TOperation* op)>& ClippyBankPasteHook();
