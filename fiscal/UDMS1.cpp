#include "UDMS1.h"

TDMS1* DMS1 = nullptr;
DMS1Variaveis DMS1Valores;

void TDMS1::LerConfiguracao() { configuracaoCarregar(DMS1Valores.NFeEmpresa, DMS1Valores.Config, Variante{}); }
