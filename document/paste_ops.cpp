// Not built yet: each routine records nothing, so its operation is dropped.
#include "document/edit_ops.h"

void Paste(TDocument& doc, bool plainOnly, int32_t formatChoice, TDocUpdateInfo& update, TOperation* op) {}
void PasteClippyBank(TDocument& doc, TDocUpdateInfo& update, TOperation* op) {}
