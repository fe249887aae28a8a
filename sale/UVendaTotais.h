#pragma once
// The sale's totals. The server adds them up; the program sends the request
// document, keeps the answer and shows it on the items, payment and
// verification pages.
#include "platform/money/Money.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class GradeVertical;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// One row of the totals procedure's answer.
struct TInfoTotal {
    Money ValTotCCred, ValTot, CustP, CustD, CustS, CustT;
    Money VDESCP, VDESCD, VDESCS, VDESCT, VDescTot;
    double PerDesT = 0, PerDesA = 0;
    Money JurP, JurD, JurS, JurT, VJurTot;
    double PerJurT = 0, PerJurA = 0;
    double SubTotal = 0, ValProDev = 0, ValPro = 0, ValDev = 0, ValSer = 0, ValMin = 0;
    Money VLRENTREGA, VRLCUSTENTR, VLRPROMO, DESCMAX;
    QString STADESC;
    Money MARG, ICMS_BCT, ICMS_VLRT, ICMS_ST_BCT, ICMS_ST_VLRT;
    double IPI_BCT = 0;
    Money IPI_VLRT;
};

// The request document: one key per line, CR LF line ends, no blank after
// the colon, money with two decimals and a point.
QString VendaSomaJson(int empresa, int pedido, int cliente, Money freteCusto, Money freteCobrado, Money perctrib,
                      const QString& revenda);

// Runs the totals procedure on the shared query with the document bound as
// "payload" and fills info from its first row. Without a row it throws
// DbError "Venda sem retorno de registro."; info is then left as it was.
void VendaSomar(int empresa, int pedido, int cliente, Money freteCusto, Money freteCobrado, Money perctrib,
                const QString& revenda, TInfoTotal& info);

// The sale screen's totals values: the last answer, the floating fields at
// four decimals. Process-wide; the new-sale reset zeroes them.
struct VendaTotaisValores {
    TInfoTotal Info;
    Money VendaValorTotal, VendaSubTotal, VendaDescontoTotal, VendaJurosTotal;
    Money VendaDescontoItens, VendaDescontoProdutos;
    Money VendaEntregaValor, VendaEntregaCusto;
    Money VendaProdutosValor, VendaDevolucaoValor, VendaServicosValor;
    Money VendaValorMinimo, VendaPromocaoValor, VendaDescontoMaximo;
    QString VendaDescontoStatus;
    Money VendaMargem, VendaIpiValor, VendaIcmsStValor;
    // Percentages of the last discount and surcharge on the total confirmed
    // in the total-adjustment dialog; not part of the answer.
    Money VendaDescontoPercentual, VendaJurosPercentual;
};

extern VendaTotaisValores Totais;
inline void VendaTotaisReiniciar() { Totais = VendaTotaisValores{}; }
void VendaTotaisCopiar(const TInfoTotal& info);

// What the three pages show, by row caption, in their order.
struct TotalLinha {
    QString legenda;
    QVariant valor;      // Money, or a text already formatted
};
struct TotaisExibicao {
    std::vector<TotalLinha> itens;            // cxVerticalGrid1
    std::vector<TotalLinha> pagamento;        // cxVerticalGrid2
    std::vector<TotalLinha> verificacao;      // cxVerticalGrid4
    std::vector<TotalLinha> verificacaoTotais;   // cxVerticalGrid5
    QString margem;                           // Label3
};
TotaisExibicao TotaisMontar(const TInfoTotal& i, Money descontoPercentual, Money jurosPercentual);

// The discount-status indicator: image of the 16-pixel list and its text.
struct DescontoIndicador {
    int imagem = -1;
    QString texto;
};
// Nothing for a status other than G, Y, O and R.
std::optional<DescontoIndicador> DescontoStatusIndicar(const QString& status);

// Windows-style masks with Brazilian separators used by the totals.
QString PercentualFormatar(Money valor, int casas);     // "#,#0.0%" (casas 1), "#,#%" (casas 0)
QString ReaisFormatar(Money valor);                      // "R$ #,##0.00"

// The screen's controls the totals read and write; any may be null.
struct TotaisTela {
    QLineEdit* cxCurrencyEdit2 = nullptr;     // "Vlr Entrega"
    QSpinBox* cxSpinEdit2 = nullptr;          // "% para Faturamento"
    QComboBox* cxImageComboBox2 = nullptr;    // "Tipo Faturamento": data "S" / "N"
    GradeVertical* cxVerticalGrid1 = nullptr;
    GradeVertical* cxVerticalGrid2 = nullptr;
    GradeVertical* cxVerticalGrid4 = nullptr;
    GradeVertical* cxVerticalGrid5 = nullptr;
    QLabel* Label3 = nullptr;                 // margin
    QLabel* Label4 = nullptr;                 // discount status text
    QLabel* dxLayoutControl6Item5 = nullptr;  // the status item's picture; its "imagem" the list index
};

// The invoicing inputs as the screen holds them.
struct TotaisEntrada {
    Money freteCusto;
    Money perctrib = Money(100);
    QString revenda = QStringLiteral("S");
};
TotaisEntrada TotaisEntradaLer(const TotaisTela& t);

// Recomputes the open sale's totals (nothing while no sale is open): blank
// sale and customer become "0", a negative invoicing percentage becomes 0 on
// the screen as well, the answer is kept and shown. Returns whether it ran.
bool VendaSomarProduto(TotaisTela& t);
// What the screen refreshes after each recompute (the credit limit against the
// new total, the panels' colours); empty, nothing.
extern std::function<void()> TotaisAtualizados;

// Writes the rows to a vertical grid, by caption; rows it lacks are added.
void TotaisGradeAplicar(GradeVertical* g, const std::vector<TotalLinha>& linhas);
