/*
 * Defines the one sale screen state that VendaEstadoReiniciar resets.
 */
#include "UVendaEstado.h"

VendaEstadoTela Venda;
