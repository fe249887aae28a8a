#pragma once
// The product form's price panel and its payment terms: cost, margin, markup,
// price and profit kept consistent as each field is left, the variable cost,
// the currency and assembly table with their rates, and the rows of
// PRODUTO_COND_PAG. The arithmetic is in PrecoPainel and its functions (no
// widgets); CadProdPrecos wires them to the form.
#include "core/ComoLido.h"
#include "platform/money/Money.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <map>
#include <optional>

class TFCadProd;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class Grade;
class TabelaModelo;
class ValorEdit;
class SqlQuery;

// --- The panel's arithmetic -------------------------------------------------------

struct PrecoPainel {
    QString base = QStringLiteral("C");   // "Calcular margem por": 'C' average cost, 'U' last purchase
    Money custoMedio, ultimaCompra, margem, markup, preco, avista, lucro;
    Money pimpost, percom, valtab;          // tax percent, commission percent, assembly value
    QString moedaCodigo = QStringLiteral("1");
    Money cambioVenda = Money(1), cambioCompra = Money(1);
    QString modo = QStringLiteral("P");     // "P": the percent was a margin; "C": a markup
    Money custoBase;                         // the basis of the last calculation
    Money convPreco, convAvista, convMedio, convUltima;
    Money custoVariavel, custoMedioTotal, ultimaCompraTotal;
};

// Variable cost (taxes, commission, assembly) and the two costs with it.
void CustoVariavelCalcular(PrecoPainel& p);
// The four values converted by the currency's rates.
void PrecosMoedaCalcular(PrecoPainel& p);
// The basis cost of a recomputation: both rates go back to 1 first.
Money CustoBaseObter(PrecoPainel& p);

enum class PrecoCusto { Medio, Ultima };
// Leaving a cost: true when the price was recomputed at the same margin.
bool CustoSair(PrecoPainel& p, PrecoCusto c);
// Leaving the margin: refused at 100 or more when the company's MARGVEND is 'P'.
// What a step did: nothing (an empty basis cost), the recomputation, or a
// refusal of the value typed.
enum class PrecoPasso { Nada, Feito, Recusado };
PrecoPasso MargemSair(PrecoPainel& p, bool margemNaVenda);
PrecoPasso MarkupSair(PrecoPainel& p);
PrecoPasso PrecoSair(PrecoPainel& p);
PrecoPasso LucroSair(PrecoPainel& p);

// --- Currency and assembly table --------------------------------------------------

QString MoedasSql();
QString MoedaConsultaSql(const QString& nome);
QString TabelasMontagemSql();
QString TabelaMontagemConsultaSql(const QString& nome);

// --- Payment terms ----------------------------------------------------------------

QString FormasPagtoSql();
QString CondicoesPagtoSql();   // :COD the product
// The five values of one row as the table keeps them: a missing entry
// percent means no down payment, so neither of its two terms is kept.
struct CondPagtoValores {
    QVariant jurapa, taxjur, perent, jurap2, taxesp;
};
CondPagtoValores CondPagtoMontar(int jurosAPartir, const std::optional<Money>& taxa, const std::optional<Money>& entrada,
                                 int jurosAPartirEntrada, const std::optional<Money>& taxaEntrada);
// Insert or update of one product and form of payment, every value bound
// (:PRO, :FOR, :JURAPA, :TAXJUR, :JURAP2, :TAXESP, :PERENT).
QString CondPagtoGravarSql();

// --- The panel on the form --------------------------------------------------------

class CadProdPrecos : public QObject {
    Q_OBJECT
public:
    explicit CadProdPrecos(TFCadProd* form);

    PrecoPainel painel;
    QString MoedaNome, MontagemNome;        // the names last looked up

    // Widgets added to the first tab's panel ("Moeda" and "Tabela de Montagem"
    // are the form's, in the description block).
    QComboBox* cxImageComboBox1;            // "Calcular margem por"
    ValorEdit *cxCurrencyEdit4, *sCurrencyEdit1, *sCurrencyEdit2;
    ValorEdit *cxCurrencyEdit5, *cxCurrencyEdit6, *cxCurrencyEdit7, *cxCurrencyEdit8;   // converted, hidden
    // "Condição de Pagto"
    QComboBox* cxLookupComboBox1;
    QSpinBox *cxSpinEdit1, *cxSpinEdit2;
    ValorEdit *cxCurrencyEdit1, *cxCurrencyEdit2, *cxCurrencyEdit3;
    QPushButton* BBConfirmar;
    Grade* cxGrid3;
    TabelaModelo* ADOQCondPagto;

    void Limpar();
    // After the product's row is read (currency, rates, assembly table, commission).
    void Carregar(const SqlQuery& q);
    void ListasCarregar();
    void MoedasCarregar();
    void TabelasMontagemCarregar();
    void MoedaCodigoObter();
    void TabelaMontagemCodigoObter();
    void CustoVariavelMostrar();
    void PrecosMoedaMostrar();
    void CustoSaida(PrecoCusto c);
    void MargemSaida();
    void MarkupSaida();
    void PrecoSaida();
    void LucroSaida();
    void cxTabSheet17Show();
    void BBConfirmarClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ler();
    void mostrar();
    // What the tab read of a form of payment's row (the list, or as this
    // tab's own writes left it since: a list read again does not replace those).
    ComoLidoLinha& linhaLida(const QVariant& forma);
    std::map<QString, ComoLidoLinha> lidas_;
    TFCadProd* f_;
    bool formasLidas_ = false;
};

// A product's row of a form of payment as one list: every column "Confirmar"
// writes, each compared as read.
const ComoLidoColunas& CondPagtoColunas();
