#pragma once
// The statements of the sales search and of the quote folder: the company's
// switches, the list statement with the user's rights and the typed filters,
// the item and payment lists of the focused document, and the texts of the
// customer change and of the coupon start. Every typed text reaches the
// statement through SqlTexto; numbers are parsed first.
#include "platform/db/SqlQuery.h"

#include <QDate>
#include <QString>
#include <optional>
#include <stdexcept>

// The search texts the server procedure takes at most.
constexpr int kPesqVendasSqlMaximo = 7000;

class PesqVendasErro : public std::runtime_error {
public:
    explicit PesqVendasErro(const QString& m) : std::runtime_error(m.toStdString()), mensagem(m) {}
    QString mensagem;
};

// The company's switches and the user's print-menu right, read when a search opens.
struct PesqChaves {
    QString PESQCLIK, PESQVEICULO = QStringLiteral("N"), INDCLI = QStringLiteral("N"), VENDCODNOM = QStringLiteral("N"),
                      PESQIND = QStringLiteral("N"), CUPOMINFEMP = QStringLiteral("N"), VISUIMP = QStringLiteral("N");
    int CLIENT = 0;
    int NFIMP = 0;   // 55 is issued as 65
};
// The settings statement; the quote folder leaves NFIMP out.
QStringList PesqChavesSql(int empresa, int usuario, bool comNfImp);
PesqChaves PesqChavesLer(const SqlQuery& q, bool comNfImp);

// The seller and indicator columns and joins the switches choose.
struct PesqColunas {
    QString vendedorColuna, vendedorJuncao, indicadorColuna, indicadorJuncao;
};
// `semBloqueio`: the quote folder reads the indicator WITH (NOLOCK).
PesqColunas PesqColunasMontar(const PesqChaves& c, bool semBloqueio);

QString PesqVBaseSql(int empresa, const PesqColunas& c);
QString PesqCBaseSql(int empresa, const PesqColunas& c);

// What the operator typed; an empty text or a null date filters nothing.
struct PesqFiltros {
    QDate de, ate;
    QString cliente, tipo, placa, veiculo, retirado, observacao, pedido, vendedor, indicador, codBarras, descricao;
    QChar status = QLatin1Char('T');   // quote folder: 'A' waiting, 'C' concluded, 'T' all
};
struct PesqContexto {
    int empresa = 0;
    int usuario = 0;
    qint64 vendedorProprio = 0;        // only this seller's sales; 0 every seller
    bool indicadorCliente = false;     // switch 217
};
// The sales search needs at least one field but "Observação".
bool PesqVFiltroInformado(const PesqFiltros& f);
// Throw PesqVendasErro for a sale number that is not a whole number.
QString PesqVFiltroSql(const PesqFiltros& f, const PesqContexto& c);
QString PesqCFiltroSql(const PesqFiltros& f, const PesqContexto& c);
QString PesqProdutoCondicao(const PesqFiltros& f);
// The whole @SQL text; throws PesqVendasErro when it is longer than the procedure takes.
QString PesqSqlMontar(const QString& base, const QString& filtro, const QString& produto, const QString& ordem);

// Items, returned items and services of one document; the quote folder's variant.
QString PesqVItensSql(qint64 pedido, int empresa);
QString PesqCItensSql(qint64 pedido, int empresa);
// Parameters :EMPCODIGO and :PEDIDO.
extern const QString PesqVParcelasSql;
// Parameters :EMP, :COD and :PRO: the size labels and the item's quantities.
extern const QString PesqCGradeSql;

// The right of the user on a sale type: ALTERAR or EXCLUIR.
QString PesqDireitoSql(const QString& coluna, int usuario, qint64 tipo);

// The customer change: its description, the audit batch and the update.
QString ClienteAlteracaoDescricao(const QString& antigoCodigo, const QString& antigoNome, int novoCodigo, const QString& novoNome,
                                  const QString& tipoNome);
QStringList ClienteAlteracaoLogSql(int usuario, int empresa, qint64 pedido, const QString& texto);
QString ClienteAlteracaoSql(int cliente, int empresa, qint64 pedido);
// The update, on a sale still neither invoiced nor cancelled, and its audit
// as one transaction; the batch selects N, the sales changed (0 or 1).
QStringList ClienteAlteracaoGravarSql(int usuario, int empresa, qint64 pedido, const QString& texto, int cliente);

// The document that starts the cash receipt of a coupon (carriage returns only).
QString CupomInicioJson(int empresaCupom, int empresa, qint64 pedido, int usuario);
// The start as one batch: the procedure answers only a row (cod, che, men),
// so the row is taken into @COD, @CHE and @MEN inside the batch, where the
// write's token keeps the receipt made and its verdict, and answered after
// the write as the procedure's row.
QString CupomInicioSql(const QString& json);

// The quote's status entry: numbered under lock inside its transaction, the quote's reason updated.
QStringList StatusOrcamentoSql(qint64 empresa, qint64 pedido, int usuario, const QString& codigo, const QString& mensagem, qint64 motivo);
// The audit of a quote re-opened on the sale screen.
QStringList OrcamentoReabrirLogSql(const QString& tipoNome, int empresa, int usuario, qint64 pedido, qint64 tipo, const QString& total);
// What the operator reads when an audit whose table cannot be read back lost
// its answer: it may have been written, and it is not sent again.
QString AuditoriaIncertaMensagem(const QString& oQue);
