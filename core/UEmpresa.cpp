// Placeholders until the session work fills them in.
#include "UEmpresa.h"

#include <stdexcept>

bool EmpresaCarregar(const QString&) { throw std::logic_error("EmpresaCarregar"); }
int EmpresaSelecionar(int, LojaSelecao*) { throw std::logic_error("EmpresaSelecionar"); }
QString ParamSistemLer(int, int) { throw std::logic_error("ParamSistemLer"); }
QString AcessoVerificar(const QString&, int) { throw std::logic_error("AcessoVerificar"); }
QString VendasPropriasLer() { return QStringLiteral("N"); }
bool ServidorConectado() { return true; }
