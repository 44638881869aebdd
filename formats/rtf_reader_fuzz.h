// One run of the RTF reader over arbitrary bytes, for the fuzz target and the tests that drive it:
// the bytes are read from memory into a new headless document, which must then be valid.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Returns the first invariant the document breaks, empty when it is valid.
std::string RunRtfReaderOnce(const uint8_t* data, size_t size);
