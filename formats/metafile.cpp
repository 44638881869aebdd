#include "formats/metafile.h"

// Placeholder until the player lands: nothing is recognised, so pictures show their placeholder.
bool ReadMetafileInfo(const std::vector<uint8_t>&, bool, TMetafileInfo&) { return false; }

TImageData RenderMetafile(const std::vector<uint8_t>&, bool, const TMetafilePict&, int32_t, int32_t) { return {}; }
