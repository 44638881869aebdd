// One run of a document reader over arbitrary bytes, for the fuzz targets and the tests that drive
// them: the bytes are read from memory into a new headless document, which must then be valid.
// Each returns the first invariant the document breaks, empty when it is valid.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What the RTF reader read is also written and read back.
std::string RunRtfReaderOnce(const uint8_t* data, size_t size);
std::string RunWordReaderOnce(const uint8_t* data, size_t size);
std::string RunWriteReaderOnce(const uint8_t* data, size_t size);
