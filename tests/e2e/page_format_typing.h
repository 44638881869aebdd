// Typing a length into the page format dialog as the user does, in the unit the dialog shows.
#pragma once
#include <cstdint>

#include "foundation/measurements.h"
#include "dialogs/page_format.h"

namespace e2e {
inline void TypeTwips(TPageFormatModel& m, int edit, int32_t twips) {
  m.Type(edit, m.Edit(edit).FormatValue(MeasurementsManager->TwipsToUnits(twips)));
}
}  // namespace e2e
