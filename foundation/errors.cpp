#include "foundation/errors.h"

std::string OutOfMemoryText = "Out Of Memory";

void Abort() { throw EAbort(); }
void OutOfMemoryError() { throw EOutOfMemory(); }
