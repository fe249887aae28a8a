#include "UDMS1.h"

TDMS1* DMS1 = nullptr;
