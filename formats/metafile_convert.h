// Converting between the two metafile kinds record by record, so that a drawing stays a drawing:
// lines, shapes, text and the pens, brushes and fonts they use go over as the other kind's
// records, and a bitmap inside the picture as a bitmap record. What one kind can say and the other
// cannot (paths, Bezier curves, world transforms, clip regions, a mapping the picture changes on
// its own) gives no result, and the caller renders the picture instead.
#pragma once
#include <cstdint>
#include <vector>

#include "document/doc_objects.h"

// A Windows metafile with a placeable header of the enhanced metafile's frame; empty when the
// picture has a record that has no counterpart.
std::vector<uint8_t> EnhancedToWindowsMetafile(const std::vector<uint8_t>& emf);
// An enhanced metafile of the Windows metafile's drawing, its frame from the placeable header or
// else from Pict's extents (hundredths of a millimetre); empty as above, or when neither gives a size.
std::vector<uint8_t> WindowsToEnhancedMetafile(const std::vector<uint8_t>& wmf, const TMetafilePict& pict);
