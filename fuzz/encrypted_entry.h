// One run of the encrypted-file reader over arbitrary bytes, for the fuzz target and the tests
// that drive it. The first byte chooses what the rest is: 0 the whole file after the tag, 1 the
// plain body of a file made correctly around it, 2 such a file with its last bytes cut off and one
// byte changed. The password key is derived once, so that a run costs no key derivation.
#pragma once
#include <cstddef>
#include <cstdint>

// True when the reader accepted the file; a document it produced must be valid (else abort).
bool RunEncryptedReaderOnce(const uint8_t* data, size_t size);
