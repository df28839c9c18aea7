// Identifiers of the program file's resources (leiaute-cheque.rc.in), shared with the C++ code.
#pragma once

#define ID_ICONE_PROGRAMA 1
