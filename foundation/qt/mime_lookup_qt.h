// The desktop's MIME database (through Qt) as the type lookup of the desktop integration.
#pragma once

void InstallQtMimeLookup();
