#pragma once
// The store of steps owed lives in core, shared with the product record.
#include "core/PassosDevidos.h"
