#include "UDMACBr.h"

TDMACBr* DMACBr = nullptr;
