#pragma once
// The cash movement as the server receives it: the document of
// sp_caixa_lancamento_json, the release batch of a movement that needs a
// supervisor, and the statements of the movement dialog. No widgets here.
#include "platform/money/Money.h"

#include <QString>
#include <QStringList>
#include <vector>

struct CaixaPagamentoLinha {
    QString forma;     // FORMPAGTIPO
    Money valor;
};

struct CentroCustoLinha {
    QString conta;     // "001.002.00003"
    QString descricao; // "ADM-FIN-BANCO"
    Money valor;
};

struct CaixaLancamentoDados {
    QString empresa;         // RetiradaEmpresa
    QString usuario;         // RetiradaUsuario
    QString caixa = QStringLiteral("1");
    QString documento;       // "Nº Documento"
    QString codop;           // CODMOV of the type
    QString operacao;        // the type's description
    QString historico;
    QString tipo;            // "C" or "D"
    bool usutraMostrar = false;
    QString usutra;          // the target user's USUCOD
    bool forcodMostrar = false;
    QString forcod;          // the supplier's CLIECODIGO
    std::vector<CaixaPagamentoLinha> pagamentos;
    std::vector<CentroCustoLinha> centros;
};

Money CaixaPagamentosTotal(const std::vector<CaixaPagamentoLinha>& l);
Money CentrosCustoTotal(const std::vector<CentroCustoLinha>& l);

// CaixaLancamentoJson: every line ends with a carriage return alone, but the
// closing brace; money written by ValorSqlFormatar; codes as numbers.
QString CaixaLancamentoMontar(const CaixaLancamentoDados& d);
// The batch of "exec sp_caixa_lancamento_json '<document>'" that captures
// the code the procedure answers as a row into @codigo and answers it.
QString CaixaLancamentoGravarSql(const QString& documento);

struct LiberacaoLoteDados {
    QString empresa;           // RetiradaEmpresa
    QString codlib;            // "0" while the dialog has no request
    QString usuario;           // RetiradaUsuario: the till's owner
    int usuarioSessao = 0;     // UsuarioCodigo: the one who may approve at once
    QString documento;
    QString transferirPara;    // the target user's name, empty when none
    QString fornecedor;        // supplier code, "0" when none
};
// The release batch: answers CHE (status), LIB (request number) and MEN.
QStringList LiberacaoLoteMontar(const LiberacaoLoteDados& d);

// This till user's request for this same document still awaiting the supervisor.
QString LiberacaoAguardandoSql(const QString& empresa, const QString& usuario, const QString& documento);

// Statements of the dialog.
QString TiposMovimentoSql();
QString FormasPagamentoCaixaSql();
QStringList GrausCaixaSql(const QString& empresa, const QString& usuario);
QString TipoMovimentoSql(const QString& descricao);
QStringList FormasPagamentoTipoSql(const QString& codmov);
QString UsuariosTransferenciaSql(const QString& usuario);
QString FornecedoresSql();
QString UsuarioCodigoSql(const QString& nome);
QString FornecedorCodigoSql(const QString& nome);
