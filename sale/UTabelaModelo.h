#pragma once
// The sale screen's grids come from the shared grid layer.
#include "platform/widgets/TabelaModelo.h"
