/*
 * Raises the program's exceptions and holds the replaceable out-of-memory text.
 */
#include "foundation/errors.h"

std::string OutOfMemoryText = "Out Of Memory";

void Abort() { throw EAbort(); }
void Refuse(const std::string& reason) { throw ERefusedData(reason); }
void OutOfMemoryError() { throw EOutOfMemory(); }
