#include "UDMFiscal.h"

#include "core/Sessao.h"

TDMFiscal::TDMFiscal(const QString& nome, QObject* parent)
    : QObject(parent),
      ADOCSuporte(nome + QStringLiteral(".ADOCSuporte")),
      ADOConnection1(nome + QStringLiteral(".ADOConnection1")),
      ADOConnection2(nome + QStringLiteral(".ADOConnection2")),
      ADOConnection3(nome + QStringLiteral(".ADOConnection3"))
{
    setObjectName(nome);
    ADOCSuporte.definirDestino(Sessao.ConexaoSuporte);
    for (SqlConnection* c : {&ADOConnection1, &ADOConnection2, &ADOConnection3}) c->definirDestino(Sessao.ConexaoPrincipal);
}
