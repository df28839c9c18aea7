// Identifiers of the program file's resources (window/win32/leiaute-cheque.rc.in), shared with
// the window's code. Read by the resource compiler too: preprocessor definitions alone.
#pragma once

#define ID_ICONE_PROGRAMA 1
