/*
 * Prints or previews the instalment contract of one sale. The dialog asks only for the invoice
 * number. ContratoImprimir sums the sale's receivable instalments and turns the count, first and
 * last due dates and total into text with ContratoValoresMontar. It writes them into the company's
 * single CONTRATO_VENDA row in one transaction, reads that row back joined with the customer, and
 * loads the sale's items and the company. ContratoRelatorio then turns those three queries into an
 * A4 report. The caller fills the global Contrato before the dialog opens, and FormShow must run
 * before printing because it binds both queries to the report connection.
 */
#include "UContrato.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "core/UValorExtenso.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"
#include "platform/report/Report.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "printing/UDMPrint.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <stdexcept>

// Holds the sale to print: FormShow reads its note number, and ContratoImprimir reads its order,
// customer and sale date.
ContratoDados Contrato;
TFContrato* FContrato = nullptr;

namespace {
// Numbers put into the SQL text go in through this unquoted, as are the counts shown in the
// contract.
QString n(qint64 v) { return QString::number(v); }
} // namespace

// Writes an instalment count with its words in brackets for 1 to 31, the range the word table
// covers; any other count, including 0, comes back as bare digits.
QString ContratoParcelas(int quantidade)
{
    static const char* const kPalavras[] = {"uma",         "duas",        "tres",       "quatro",      "cinco",      "seis",
                                            "sete",        "oito",        "nove",       "dez",         "onze",       "doze",
                                            "treze",       "quatroze",    "quize",      "dezesseis",   "dezessete",  "dezoito",
                                            "dezenove",    "vinte",       "vinte uma",  "vinte duas",  "vinte tres", "vinte quatro",
                                            "vinte cinco", "vinte seis",  "vinte sete", "vinte oito",  "vinte nove", "trinta",
                                            "trinta Uma"};
    // For example, 3 picks kPalavras[2] and gives "3 (tres)", while 32 falls through and gives
    // just "32".
    if (quantidade >= 1 && quantidade <= 31)
        return n(quantidade) + QStringLiteral(" (") + QLatin1String(kPalavras[quantidade - 1]) + u')';
    return n(quantidade);
}

// Turns the instalment summary into the texts stored in the contract row: count, total in words,
// due day, first and last month, and the total as an SQL value.
ContratoValores ContratoValoresMontar(int quantidade, const QDate& primeiro, const QDate& ultimo, const Money& total)
{
    ContratoValores v;
    v.PARCEL = ContratoParcelas(quantidade);
    v.VALTEX = ValorExtenso(QStringLiteral("Real"), QStringLiteral("Reais"), QStringLiteral("Centavo"), QStringLiteral("Centavos"), total);
    // The closing bracket is passed as both unit names, with no cents names, so the spelled-out
    // day is followed by ")" rather than a currency word.
    v.DIAVEN = n(primeiro.day()) + QStringLiteral(" (")
               + ValorExtenso(QStringLiteral(")"), QStringLiteral(")"), QString(), QString(), Money::fromUnits(primeiro.day()));
    v.MESINI = primeiro.toString(QStringLiteral("MM/yyyy"));
    v.MESFIN = ultimo.toString(QStringLiteral("MM/yyyy"));
    // Formatted for SQL because VALTOT goes into the statement unquoted, unlike the text fields,
    // which pass through SqlTexto.
    v.VALTOT = ValorSqlFormatar(total);
    return v;
}

// Builds a T-SQL batch keyed on EMPRESA alone: if the company has no contract row it inserts one,
// otherwise it overwrites that row with this sale. So each company holds one row, whichever sale
// wrote it last.
QString ContratoGravarSql(int empresa, int pedido, qint64 cliente, const ContratoValores& v, const QString& notaFiscal,
                          const QString& dataContrato)
{
    const QString emp = n(empresa), ped = n(pedido), cli = n(cliente);
    return QStringList{
        QStringLiteral("if not exists(select CODIGO from CONTRATO_VENDA where EMPRESA=") + emp + u')',
        QStringLiteral("begin"),
        QStringLiteral(" Insert InTo CONTRATO_VENDA(EMPRESA,CODIGO,CLICOD,VALTOT,VALTEX,PARCEL,DIAVEN,MESINI,MESFIN,NOTFIS,DATCON)Values(")
            + emp + u',' + ped + u',' + cli + u',' + v.VALTOT + u',' + SqlTexto(v.VALTEX) + u',' + SqlTexto(v.PARCEL) + u','
            + SqlTexto(v.DIAVEN) + u',' + SqlTexto(v.MESINI) + u',' + SqlTexto(v.MESFIN) + u',' + SqlTexto(notaFiscal) + u','
            + SqlTexto(dataContrato) + u')',
        QStringLiteral("end"),
        QStringLiteral("else"),
        QStringLiteral("begin"),
        QStringLiteral(" update CONTRATO_VENDA set CODIGO=") + ped + QStringLiteral(",CLICOD=") + cli + QStringLiteral(",VALTOT=") + v.VALTOT
            + QStringLiteral(",VALTEX=") + SqlTexto(v.VALTEX) + QStringLiteral(",PARCEL=") + SqlTexto(v.PARCEL)
            + QStringLiteral(",DIAVEN=") + SqlTexto(v.DIAVEN) + QStringLiteral(",MESINI=") + SqlTexto(v.MESINI)
            + QStringLiteral(",MESFIN=") + SqlTexto(v.MESFIN) + QStringLiteral(",NOTFIS=") + SqlTexto(notaFiscal)
            + QStringLiteral(",DATCON=") + SqlTexto(dataContrato) + QStringLiteral("where EMPRESA=") + emp,
        QStringLiteral("end")}
        .join(u'\n');
}

// Reads the contract row for one company and sale, joined to its customer; it returns no row when
// the row holds another sale or the customer code has no CLIENTE match.
const QString ContratoSql = QStringLiteral(
    "Select\n"
    "CODIGO,CLICOD,VALTOT,VALTEX,PARCEL,\n"
    "DIAVEN,MESINI,MESFIN,NOTFIS,DATCON,\n"
    "CLIENOME,CLIEFISIJUR,CLIECPF,CLIECNPJ,\n"
    "CLIECEP,CLIECIDADE,CLIEUF,CLIEENDERECO,\n"
    "CLIEBAIRRO,ESTCIVIL\n"
    "From CONTRATO_VENDA,CLIENTE\n"
    "Where \n"
    "EMPRESA = :COD and\n"
    "CODIGO = :PED and\n"
    "CLICOD = CLIECODIGO");

// Lists the sale's uncancelled items in item order, each valued as quantity times unit price less
// its discount. The left joins keep products that have no maker or colour.
const QString ContratoProdSql = QStringLiteral(
    "Select S.SAIDPRODQUANT,P.PRODNOME,\n"
    "((S.SAIDPRODQUANT*S.SAIDPRODVALUN)-S.SAIDPRODVALDESC) VALOR,\n"
    "M.CORDES,F.FABRNOME\n"
    "From SAIDA_PROD S\n"
    "join PRODUTO P on P.PRODUTO=S.PRODUTO\n"
    "left join FABRICANTE F on F.FABRICANTE=P.FABRICANTE\n"
    "left join MAQCOR M on M.MAQCOR=P.COR\n"
    "Where S.EMPCODIGO=:EMPCODIGO and S.PEDIDO=:PEDIDO and S.CANCEL='N'\n"
    "Order by S.ITEM");

// Builds the report from the first row of the contract and company queries; the item rows become
// the detail band's data.
std::unique_ptr<report::Report> ContratoRelatorio(const SqlQuery& contrato, const SqlQuery& empresa, const SqlQuery& itens)
{
    using report::Style;
    // Gives the trimmed field of the first contract row, or an empty string when the query has no
    // row or lacks the field, so missing data prints blank instead of failing.
    auto c = [&](const char* campo) {
        const QString nome = QLatin1String(campo);
        return contrato.isEmpty() || !contrato.hasField(nome) ? QString() : contrato.fieldAt(0, nome).asTrimmed();
    };
    auto e = [&](const char* campo) {
        const QString nome = QLatin1String(campo);
        return empresa.isEmpty() || !empresa.hasField(nome) ? QString() : empresa.fieldAt(0, nome).asTrimmed();
    };
    // Only "J" counts as a legal person and shows the CNPJ; any other value, blank included, shows
    // the CPF.
    const bool juridica = c("CLIEFISIJUR") == u"J";
    const QString documento = juridica ? QStringLiteral("CNPJ ") + c("CLIECNPJ") : QStringLiteral("CPF ") + c("CLIECPF");
    QString comprador = c("CLIENOME") + QStringLiteral(", ") + documento;
    // Marital status is added only when present, so no empty "estado civil" label is printed.
    if (!c("ESTCIVIL").isEmpty()) comprador += QStringLiteral(", estado civil ") + c("ESTCIVIL");
    comprador += QString::fromUtf8(", residente em ") + c("CLIEENDERECO") + QStringLiteral(", ") + c("CLIEBAIRRO") + QStringLiteral(", ")
                 + c("CLIECIDADE") + u'-' + c("CLIEUF") + QStringLiteral(", CEP ") + c("CLIECEP");
    const QString vendedor = e("EMPNOME") + QStringLiteral(", CNPJ ") + e("EMPCNPJ") + QString::fromUtf8(", estabelecida em ")
                             + e("EMPENDERECO") + QStringLiteral(", ") + e("EMPCIDADE") + u'-' + e("EMPUF");
    // With no contract row the total is a default Money, while the words come from VALTEX and so
    // are blank too.
    const Money total = contrato.isEmpty() ? Money() : contrato.fieldAt(0, QStringLiteral("VALTOT")).asMoney();

    // Layout figures are positions and sizes on bands 190 wide; the title carries the parties, the
    // page header the item column titles, and the summary the payment clause and signatures.
    auto r = std::make_unique<report::Report>(QStringLiteral("Contrato"));
    r->page(report::PageSetup::A4());
    r->title()
        .height(44)
        .text(0, 0, 190, 8, QStringLiteral("CONTRATO DE COMPRA E VENDA A PRAZO"), Style().size(13).bold().center())
        .text(0, 9, 190, 5, QString::fromUtf8("Venda Nº ") + c("CODIGO") + QStringLiteral("   Nota Fiscal ") + c("NOTFIS"),
              Style().center())
        .text(0, 17, 190, 12, QStringLiteral("VENDEDORA: ") + vendedor, Style().stretch())
        .text(0, 30, 190, 12, QStringLiteral("COMPRADOR(A): ") + comprador, Style().stretch());
    r->pageHeader()
        .height(6)
        .text(0, 0, 22, 5, QStringLiteral("Quant."), Style().bold().right())
        .text(25, 0, 90, 5, QStringLiteral("Produto"), Style().bold())
        .text(115, 0, 30, 5, QStringLiteral("Cor"), Style().bold())
        .text(145, 0, 20, 5, QStringLiteral("Marca"), Style().bold())
        .text(165, 0, 25, 5, QStringLiteral("Valor"), Style().bold().right())
        .line(0, 5.5, 190, 5.5);
    r->detail()
        .height(5)
        .field(0, 0, 22, 5, QStringLiteral("SAIDPRODQUANT"), Style().quantity())
        .field(25, 0, 90, 5, QStringLiteral("PRODNOME"))
        .field(115, 0, 30, 5, QStringLiteral("CORDES"))
        .field(145, 0, 20, 5, QStringLiteral("FABRNOME"))
        .field(165, 0, 25, 5, QStringLiteral("VALOR"), Style().money());
    const QString clausula =
        QString::fromUtf8("O(A) COMPRADOR(A) pagará pelos bens acima o valor total de R$ ") + total.toBr(2) + QStringLiteral(" (")
        + c("VALTEX") + QStringLiteral("), em ") + c("PARCEL") + QString::fromUtf8(" parcela(s) mensal(is), com vencimento todo dia ")
        + c("DIAVEN") + QString::fromUtf8(" de cada mês, de ") + c("MESINI") + QString::fromUtf8(" até ") + c("MESFIN")
        + QString::fromUtf8(". A falta de pagamento de qualquer parcela no vencimento torna o(a) COMPRADOR(A) em mora, sujeito(a) "
                            "aos encargos previstos em lei.");
    r->summary()
        .height(70)
        .text(0, 4, 190, 20, clausula, Style().size(9).stretch())
        .text(0, 30, 190, 5, e("EMPCIDADE").isEmpty() ? c("DATCON") : e("EMPCIDADE") + QStringLiteral(", ") + c("DATCON"))
        .line(5, 55, 90, 55)
        .text(5, 56, 85, 5, QStringLiteral("VENDEDORA"), Style().center())
        .line(100, 55, 185, 55)
        .text(100, 56, 85, 5, QStringLiteral("COMPRADOR(A)"), Style().center());
    // Only the item query feeds the detail band; contract and company values were already turned
    // into fixed text above.
    r->setData(itens.result().colunas, itens.result().linhas);
    return r;
}

// --- The dialog -------------------------------------------------------------

TFContrato::TFContrato(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FContrato"));
    // FormShow is handed to ui::Abertura::instalar instead of being called here, so the queries
    // are bound and the note filled when the dialog opens.
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QString::fromUtf8("Impressão de Contrato"));
    EditNotaFiscal = new QLineEdit(this);
    EditNotaFiscal->setObjectName(QStringLiteral("EditNotaFiscal"));
    EditNotaFiscal->setMaxLength(12);
    BBImprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    BBImprimir->setObjectName(QStringLiteral("BBImprimir"));
    // Auto-default is off, so pressing Enter in the note field does not press either button.
    BBImprimir->setAutoDefault(false);
    BBVisualisar = new QPushButton(QStringLiteral("Visualisar"), this);
    BBVisualisar->setObjectName(QStringLiteral("BBVisualisar"));
    BBVisualisar->setAutoDefault(false);
    // Both buttons run the same routine; the flag only chooses printer or preview.
    connect(BBImprimir, &QPushButton::clicked, this, ui::guardado([this] { ContratoImprimir(true); }));
    connect(BBVisualisar, &QPushButton::clicked, this, ui::guardado([this] { ContratoImprimir(false); }));

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Nota Fiscal :"), EditNotaFiscal);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BBImprimir);
    botoes->addWidget(BBVisualisar);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(campos);
    principal->addLayout(botoes);
}

void TFContrato::FormShow()
{
    // Both queries read through the report connection, which ContratoImprimir then uses to open
    // them.
    ADOQContrato.definirConexao(&DM1->ADOCRelatorio);
    ADOQProd.definirConexao(&DM1->ADOCRelatorio);
    // The note is shown as the number CodigoNumero derives from the stored text.
    EditNotaFiscal->setText(n(CodigoNumero(Contrato.ContratoNotaFiscal.trimmed())));
}

void TFContrato::ContratoImprimir(bool impressora)
{
    // The field is written into the contract row: a note number only.
    const QString nota = EditNotaFiscal->text().trimmed();
    // Allows up to 12 digits, as the field's length limit does, and also an empty note; anything
    // else is refused before any write.
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{0,12}$"));
    if (!digitos.match(nota).hasMatch()) {
        ui::Informar(QString::fromUtf8("Número da Nota Fiscal inválido!"));
        EditNotaFiscal->setFocus();
        return;
    }
    const int empresa = Sessao.EmpresaCodigo;
    const int pedido = Contrato.ContratoPedido;
    // Counts the sale's instalment rows and takes their earliest and latest due dates and their
    // summed value; company and order codes go in as numbers.
    const SqlQuery& resumo = DM1->Abrir(
        QStringLiteral("Select Count(T.TITREC) QTD,Min(PARTITRECVENC) MINVENC,Max(PARTITRECVENC) MAXVENC,Sum(PARTITRECVAL) VAL From "
                       "TIT_REC T,PARCEL_TITREC P Where T.PEDIDO=")
        + n(pedido) + QStringLiteral(" and T.EMPCODIGO=") + n(empresa)
        + QStringLiteral(" and P.EMPCODIGO=T.EMPCODIGO and P.TITREC=T.TITREC"));
    const int quantidade = resumo.isEmpty() ? 0 : int(resumo.fieldAt(0, QStringLiteral("QTD")).asInt());
    // A sale with no instalments has no contract: the dialog closes with accept and nothing is
    // written.
    if (quantidade == 0) {
        ui::Informar(QString::fromUtf8("Esta venda não tem contrato!"));
        accept();
        return;
    }
    const ContratoValores v = ContratoValoresMontar(quantidade, resumo.fieldAt(0, QStringLiteral("MINVENC")).asDate(),
                                                    resumo.fieldAt(0, QStringLiteral("MAXVENC")).asDate(),
                                                    resumo.fieldAt(0, QStringLiteral("VAL")).asMoney());
    // The contract is dated the day of the sale.
    const QString data = Contrato.ContratoDataVenda.isValid() ? Contrato.ContratoDataVenda.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    // The company keeps one contract row, so it is read by this sale: another
    // workstation printing between the write and the read would otherwise put
    // its customer, total and instalments under this sale's items. Found
    // holding another sale, the row is written once more.
    const auto outraVenda = [&] {
        const SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT CODIGO FROM CONTRATO_VENDA WHERE EMPRESA=") + n(empresa));
        return !q.isEmpty() && q.fieldAt(0, QStringLiteral("CODIGO")).asInt() != pedido;
    };
    // Runs at most twice: when the row read back belongs to another sale, the write is repeated
    // once, and on the second miss it gives up.
    for (int vez = 0;; ++vez) {
        // The company's contract row, set for this sale in one batch; a lost
        // answer is read back from it.
        const qint64 cliente = CodigoNumero(Contrato.ContratoCliente.trimmed());
        // Describes the row as this write leaves it, keyed by company, and is passed to
        // Db::ConferirLinhaAcima so the save can be checked.
        const Db::Linha contrato{QStringLiteral("CONTRATO_VENDA"), {{QStringLiteral("EMPRESA"), empresa}},
                                 {{QStringLiteral("CODIGO"), pedido}, {QStringLiteral("CLICOD"), cliente}, {QStringLiteral("PARCEL"), v.PARCEL},
                                  {QStringLiteral("NOTFIS"), nota}, {QStringLiteral("DATCON"), data}}};
        try {
            Db::Gravar(Db::Registro(QStringLiteral("contrato da venda"), {empresa}), QStringLiteral("o contrato da venda"),
                       Db::Envio{contrato.enviado, QStringLiteral("venda %1").arg(pedido), {}},
                       [&] {
                           // With XACT_ABORT on, a runtime error in the batch rolls back the whole
                           // transaction, so the row is never left half written.
                           DM1->Executar(QStringLiteral("SET XACT_ABORT ON\nBEGIN TRANSACTION\n")
                                         + ContratoGravarSql(empresa, pedido, cliente, v, nota, data) + QStringLiteral("\nCOMMIT TRANSACTION"));
                           return QVariant();
                       },
                       Db::ConferirLinhaAcima(contrato));
        } catch (const DbError& e) {
            // This same contract, written by an earlier opening and found only
            // now: it was never printed. It is, from the row read below.
            const Db::Anterior* a = Db::AnteriorIgualDe(e);
            // Any other database error propagates to the caller, and nothing is read or printed.
            if (!a) throw;
            ui::Informar(Db::MensagemAnterior(a->oQue, a->documento, true));
        }
        ADOQContrato.close();
        ADOQContrato.setText(ContratoSql);
        ADOQContrato.setParam(QStringLiteral("COD"), empresa);
        ADOQContrato.setParam(QStringLiteral("PED"), pedido);
        ADOQContrato.open();
        // Stops when the row for this sale is found, or when the company row is not held by
        // another sale, for example because it is absent. In that case the report prints with
        // blank contract fields.
        if (!ADOQContrato.isEmpty() || !outraVenda()) break;
        ADOQContrato.close();
        // A second miss means the row was taken again after the rewrite; the user is told, and the
        // dialog stays open so they can try again.
        if (vez == 1) {
            ui::Informar(QString::fromUtf8("Outra estação está imprimindo um contrato desta empresa: o contrato da venda %1 não foi impresso.\n"
                                           "Imprima de novo.")
                             .arg(pedido));
            return;
        }
    }
    // The items are read only after the contract row is settled, with the same company and order
    // codes.
    ADOQProd.close();
    ADOQProd.setText(ContratoProdSql);
    ADOQProd.setParam(QStringLiteral("EMPCODIGO"), empresa);
    ADOQProd.setParam(QStringLiteral("PEDIDO"), pedido);
    ADOQProd.open();
    // The seller's data is read on the report connection with a local query that lives only for
    // this print.
    SqlQuery emp(&DM1->ADOCRelatorio);
    emp.setText(QStringLiteral("SELECT EMPNOME,EMPFANTASIA,EMPCNPJ,EMPENDERECO,EMPCIDADE,EMPUF FROM EMPRESA WHERE EMPCODIGO=:COD"));
    emp.setParam(QStringLiteral("COD"), empresa);
    emp.open();
    // The report is built while the contract and item queries are still open, since
    // ContratoRelatorio reads their rows; they are closed right after.
    const auto r = ContratoRelatorio(ADOQContrato, emp, ADOQProd);
    ADOQContrato.close();
    ADOQProd.close();
    if (impressora) {
        // Printing needs the print module; without it an exception is raised and the dialog stays
        // open.
        if (!DMPrint) throw std::runtime_error("O módulo de impressão não está disponível.");
        TDMPrint* dm = DMPrint;
        // Straight to the workstation's printer; the print parameters stay as other documents left them.
        struct Restaurar {
            bool direto = ImpParam.ImpDireto;
            ~Restaurar() { ImpParam.ImpDireto = direto; }
        } restaurar;
        ImpParam.ImpDireto = true;
        dm->RelatorioSaida(*r, ImpressoraDestino::Padrao);
    } else {
        // Preview uses the same report, with the dialog as its parent.
        r->preview(this);
    }
    // Reached only after printing or preview, so the dialog closes once a contract has gone out.
    accept();
}
