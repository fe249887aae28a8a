#pragma once
// The cash-register menu of the sale screen ("Caixa"): movements, the till
// transfer, closing the till, the cash reports and the day's sales report.
// The routines take the screen's reachability check and owner from the caller.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;
struct ResultSet;

namespace report {
class Report;
}

// The print methods of the print module that the counter calls.
enum class ImpressaoMetodo { Transferencia, TransfTodas, Caixa, FechamentoCaixa, CaixaFechamento };
// Runs a print method of TDMPrint with the parameters already set; tests
// replace it to see which print was asked for.
extern std::function<void(ImpressaoMetodo)> ImpressaoExecutar;
void ImpressaoExecutarReiniciar();

struct CaixaMenuContexto {
    QWidget* dono = nullptr;
    std::function<bool()> ConexaoVerificar;   // empty: reachable
    bool conexao() const { return !ConexaoVerificar || ConexaoVerificar(); }
};

// The register user from switch 55: 0 (the shared register) when it reads 'N',
// otherwise the session user; kept in Sessao.CaixaUsuario.
int CaixaUsuarioDefinir();

// "Lançamento de Caixa": the cash movement dialog for the session user and company.
void CaixaLancamentoAbrir(const CaixaMenuContexto& c);
// "Transferencia de Caixa": the register transfer dialog for the register user.
void CaixaTransferenciaAbrir(const CaixaMenuContexto& c);
// "Imprimir Caixa na Termica".
void CaixaTermicaImprimir();
// "Imprimir Caixa A4": the thermal report when switch 250 reads 'S', else the A4 one.
void CaixaA4Imprimir();

// The direct closing batch: one transaction that sums the open entries being
// closed, records the closing with that amount and closes the entries and the
// company's open occurrences under its code, answering COD. A register number
// "0" closes the user's entries; any other, the entries of that register.
QStringList CaixaFechamentoLote(int empresa, int usuario, const QString& caixaNumero, const QString& usuarioNome);
// "Fechar Caixa". Returns the closing code recorded ("0" when none). After a
// lost answer the write's token tells the outcome and keeps the closing's
// code; the closing is never recorded twice, and one whose outcome could not
// be told stays pending for the user's till until the server tells. Each
// closing names itself by the till's highest movement and the server's day,
// and each choice is a move of its own: an earlier closing found written
// never stands for a later one (found only then, of the same till, it is told
// and nothing goes). A till with nothing open is not closed.
QString CaixaFechar(const CaixaMenuContexto& c);
// The reports of the session user's closings that a stopped program recorded
// and never printed: each printed once, under its closing's code and headed
// "Fechamento anterior nº …". At the program's start (`inicio`) a closing the
// journal still holds is left to the closing's next choice, which settles it;
// `dito`: the closing write (token) whose outcome the operator was just told.
// Then the transfers' close those closings owe (FechamentoTransferenciasDevidasFechar).
void FechamentosDevidosImprimir(bool inicio, const QString& dito = {});

// The day's sales and the day's totals by payment form.
QString TotalVendasSql(int empresa, int usuario, const QDate& dia);
QString TotalFormasPagamentoSql(int empresa, const QDate& dia);
// The report "Relatório de Vendas do Dia" over those two results.
void TotalVendasRelatorioMontar(report::Report& r, const QString& loja, const ResultSet& vendas, const ResultSet& formas);
// "Imprimir Total de Vendas": reads today's sales and previews the report.
void TotalVendasImprimir(const CaixaMenuContexto& c);
