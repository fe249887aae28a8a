/*
 * Holds the storage for the single process-wide session state.
 */
#include "Sessao.h"

SessaoEstado Sessao;
