/*
 * Runs the sale screen's payment page: builds the payment JSON documents and the SQL that carries
 * them, loads payment forms and the sale's instalments into the grid model, records payments and
 * instalment removals through VendaGravar, and checks the payment before verification.
 * PagamentoPagina acts on the widgets in PagamentoTela, reads and writes the sale's totals through
 * TotaisVendaRef pointers, and reaches the form only through optional PagamentoGanchos hooks, each
 * tested before use. The global Pagamento record holds the chosen forms and sums; each successful
 * ParcelasCarregar ends in PagamentoSomar, and a list marked stale is read again before it is
 * summed or changed.
 */
#include "sale/UPagamento.h"
#include "sale/UVendaVida.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "core/VendaAberta.h"
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Ui.h"
#include "sale/UAlterarParcela.h"
#include "sale/UDMPE.h"
#include "sale/UListaLeitura.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaTotais.h"
#include "sale/UVendaEscritas.h"
#include "sale/UVendaEstado.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include <memory>

PagamentoEstado Pagamento;
PagamentoPagina* PaginaPagamento = nullptr;

// Everything of the previous sale is dropped except the down-payment form's name and code, which
// carry over into the next sale. FormasPagamentoCarregar fills them from the cash form only while
// they are empty, so a kept choice stays selected.
void PagamentoNovaVenda()
{
    const QString texto = Pagamento.FormaEntradaTexto, codigo = Pagamento.FormaEntradaCodigo;
    Pagamento = PagamentoEstado{};
    Pagamento.FormaEntradaTexto = texto;
    Pagamento.FormaEntradaCodigo = codigo;
}

// --- Documents and statements -------------------------------------------------

namespace {

// Lines of the JSON documents end in a lone carriage return, not CR LF.
const QString CR = QStringLiteral("\r");

QString Aspas(const QString& t) { return QLatin1Char('"') + t + QLatin1Char('"'); }
// A flag goes out as the quoted word True or False, not as a JSON boolean literal.
QString Logico(bool b) { return Aspas(b ? QStringLiteral("True") : QStringLiteral("False")); }

// One key per line, a blank after the colon, a comma after all but the last.
QString JsonMontar(const std::vector<std::pair<QString, QString>>& pares)
{
    // Values are inserted exactly as given: callers quote text with Aspas and leave numbers bare.
    // For example, the pairs (a, 1) and (b, 2) give four CR-separated lines: {, "a": 1, with its
    // comma, "b": 2, and }. An empty list gives only { and }.
    QString r = QStringLiteral("{") + CR;
    for (size_t i = 0; i < pares.size(); ++i) {
        r += Aspas(pares[i].first) + QStringLiteral(": ") + pares[i].second;
        if (i + 1 < pares.size()) r += QLatin1Char(',');
        r += CR;
    }
    return r + QStringLiteral("}");
}

QString Num(const Money& m) { return ValorSqlFormatar(m); }

} // namespace

QString TransacaoMontar(const QStringList& comandos)
{
    // How it ends is the write's frame's: an error rolls everything back and
    // reaches it as it came, and a procedure's own rollback is told as the
    // server's refusal (Db::Gravar). Nested inside the sale's transaction,
    // BEGIN and COMMIT only count.
    QStringList l;
    l << QStringLiteral("SET XACT_ABORT ON") << QStringLiteral("BEGIN TRAN");
    l << comandos;
    l << QStringLiteral("COMMIT TRAN");
    return l.join(QLatin1Char('\n'));
}

QString CodigoSql(const QString& codigo)
{
    // Trimmed text that parses as a whole number comes back in canonical form; anything else comes
    // back as "0". So " 0042 " gives "42", while "", "12a" or "1.5" give "0". Sale, customer and
    // form codes spliced into SQL or documents here go through it.
    bool ok = false;
    const qlonglong n = codigo.trimmed().toLongLong(&ok);
    return ok ? QString::number(n) : QStringLiteral("0");
}

namespace {
// A removal of one instalment (or all, -1) leaves none of them on the sale.
Db::Leitura parcelasExcluidas(int empresa, const QString& pedido, int parcela)
{
    // The key is company and sale. The instalment number joins it only for parcela ≥ 0, so -1
    // describes every instalment of the sale.
    QVariantMap chave{{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), CodigoSql(pedido).toLongLong()}};
    if (parcela >= 0) chave.insert(QStringLiteral("PARCEL"), parcela);
    Db::Linha l;
    l.tabela = QStringLiteral("PARCELSAIDA");
    l.chave = chave;
    // The row is described as a removal; Db::ConferirLinhaAcima builds from it the Db::Leitura
    // handed to VendaGravar as its last argument.
    l.exclusao = true;
    Db::Leitura leitura = Db::ConferirLinhaAcima(l);
    // The sale deleted elsewhere takes its instalments with it: gone rows
    // show this removal only beside the sale's header, still there and not
    // cancelled, as the removal's batch requires.
    leitura.linhas.push_back(Db::Linha{QStringLiteral("SAIDA"),
                                       {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), CodigoSql(pedido).toLongLong()}},
                                       {{QStringLiteral("CANCELADO"), QStringLiteral("N")}}});
    leitura.alemDasLinhas = QStringLiteral("a exclusão tira também do cabeçalho da venda o desconto das parcelas");
    return leitura;
}
} // namespace

void ParcelasVendaApagar()
{
    const int empresa = Sessao.EmpresaCodigo;
    // The sale number is normalised once and reused in both the statement and the sent
    // description.
    const QString pedido = CodigoSql(Sessao.VendaPedido);
    // Only PARCELSAIDA is touched; SAIDA's additional discount stays as it is. The sent map
    // records this as desconto mantido, unlike ParcelasExcluirSql, which subtracts the
    // instalments' VALDES.
    VendaGravar(empresa, pedido,
                VendaEnvio{VendaEscrita::ParcelaExclusao, QStringLiteral("a exclusão das parcelas da venda ") + pedido,
                           {{QStringLiteral("parcela"), QStringLiteral("todas")}, {QStringLiteral("desconto"), QStringLiteral("mantido")}},
                           {}, {}},
                [&] {
                    DM1->Executar(QStringLiteral("DELETE FROM PARCELSAIDA Where PEDIDO=") + pedido + QStringLiteral(" and EMPCODIGO=")
                                  + QString::number(empresa));
                    return QVariant();
                },
                parcelasExcluidas(empresa, pedido, -1));
}

QString VendaPagamentoJson(const PagamentoDocumento& d)
{
    // Codes go through CodigoSql, so a blank customer or form code is sent as 0. Flags are quoted
    // words, texts and the first due date are quoted, and amounts go bare through
    // ValorSqlFormatar.
    const TCondicaoPagamento& c = d.condicao;
    return JsonMontar({
        {QStringLiteral("empcod"), QString::number(d.empresa)},
        {QStringLiteral("codven"), CodigoSql(d.pedido)},
        {QStringLiteral("usucod"), QString::number(d.usuario)},
        {QStringLiteral("entrada"), Logico(c.TemEntrada)},
        {QStringLiteral("vlrEntrada"), Num(c.ValorEntrada)},
        {QStringLiteral("tipo"), Aspas(PeriodicidadeTexto(c.Periodicidade))},
        {QStringLiteral("codcli"), CodigoSql(d.cliente)},
        {QStringLiteral("forpag"), CodigoSql(d.forma)},
        {QStringLiteral("forpag_av"), CodigoSql(d.formaEntrada)},
        {QStringLiteral("qtdpar"), QString::number(c.QuantidadeParcelas)},
        {QStringLiteral("datven"), Aspas(DataCompactaFormatar(c.PrimeiraParcela))},
        {QStringLiteral("cond_dia"), Logico(c.CondicaoPagtoDias)},
        {QStringLiteral("cond_text"), Aspas(c.CondicaoPagtoDiasTexto)},
        {QStringLiteral("valor"), Num(d.valor)},
        {QStringLiteral("vlrdesc"), Num(d.desconto)},
        {QStringLiteral("VlrJurTot"), Num(d.juros)},
        {QStringLiteral("vlrtot"), Num(d.total)},
        {QStringLiteral("vlrpago"), Num(d.pago)},
    });
}

QString VendaPagamentoAVistaJson(const PagamentoDocumento& d, const QDate& hoje)
{
    // A cash payment as one instalment of type 0, due today. The main form also serves as the
    // down-payment form, and valor and vlrtot both carry the total. The discount goes under the
    // key vlrdes here, against vlrdesc in the full document.
    return JsonMontar({
        {QStringLiteral("empcod"), QString::number(d.empresa)},
        {QStringLiteral("codven"), CodigoSql(d.pedido)},
        {QStringLiteral("usucod"), QString::number(d.usuario)},
        {QStringLiteral("tipo"), QStringLiteral("0")},
        {QStringLiteral("codcli"), CodigoSql(d.cliente)},
        {QStringLiteral("forpag"), CodigoSql(d.forma)},
        {QStringLiteral("forpag_av"), CodigoSql(d.forma)},
        {QStringLiteral("qtdpar"), QStringLiteral("1")},
        {QStringLiteral("valor"), Num(d.total)},
        {QStringLiteral("datven"), Aspas(DataCompactaFormatar(hoje))},
        {QStringLiteral("vlrtot"), Num(d.total)},
        {QStringLiteral("vlrdes"), Num(d.desconto)},
        {QStringLiteral("vlrpago"), Num(d.pago)},
    });
}

QString PagamentoGravarSql(const QString& documento)
{
    // The whole JSON text travels as one quoted SQL string. respostaAplicar reads the procedure's
    // answer row: VLRTOT_LIQ, DES_PAGTO, PAGTO_TOT and VLRJUR_TOT_INF.
    return QStringLiteral("exec sp_venda_pagamento_json ") + SqlTexto(documento);
}

QString PagamentoAVistaSql(int empresa, const QString& pedido, const QString& documento)
{
    // Clears every instalment of the sale before recording, inside one transaction, so the
    // document replaces the list instead of adding to it.
    return TransacaoMontar({QStringLiteral("DELETE FROM PARCELSAIDA WHERE EMPCODIGO=%1 AND PEDIDO=%2")
                                .arg(empresa)
                                .arg(CodigoSql(pedido)),
                            PagamentoGravarSql(documento)});
}

QString FormasPagamentoSql(bool consumidor)
{
    // Only forms with a non-empty FORMPAGTIPO and imp_reg 'S' are listed. For the default consumer
    // customer they must also have CONSUMDOR_LIBERADO 'S'. The order, TITINT then name, is the
    // order in which the combos receive them.
    QStringList l{QStringLiteral("Select FORMPAG,FORMPAGTIPO,TITINT From FORMA_PAGTO where ISNULL(FORMPAGTIPO,'')<>'' and imp_reg='S'")};
    if (consumidor) l << QStringLiteral("AND CONSUMDOR_LIBERADO='S'");
    l << QStringLiteral("Order by TITINT,FORMPAGTIPO");
    return l.join(QLatin1Char('\n'));
}

QString FormaPagamentoCodigoSql(const QString& nome)
{
    // The form is looked up by its display name, the text the combos hold, passed through
    // SqlTexto.
    return QStringLiteral("Select FORMPAG,MAX_PARCELA,TITINT From FORMA_PAGTO where imp_reg='S' and FORMPAGTIPO=") + SqlTexto(nome) +
           QStringLiteral("\nOrder by TITINT,FORMPAGTIPO");
}

QString ParcelasCarregarSql(int empresa, const QString& pedido)
{
    // One row per instalment, ordered by PARCEL. TOTAL is PARCVAL plus VALDES minus VALJUR, so 100
    // + 5 - 2 gives 103. DIA is the weekday number of the due date. The LEFT JOIN keeps an
    // instalment whose form code matches no FORMA_PAGTO row, with a NULL form name.
    return QStringLiteral("Select PARCEL,FORMPAGTIPO,PARCVAL,PARCVENC,STATUS,DATEPART(DW,PARCVENC) DIA,VALJUR,VALDES,"
                          "((PARCVAL+VALDES)-VALJUR) TOTAL,FROMPAG From PARCELSAIDA WITH (NOLOCK) LEFT JOIN FORMA_PAGTO WITH (NOLOCK) "
                          "ON FORMPAG=FROMPAG \nWhere EMPCODIGO=%1 and PEDIDO=%2 Order by PARCEL")
        .arg(empresa)
        .arg(CodigoSql(pedido));
}

QString ParcelasAnaliseSql(int empresa, const QString& pedido)
{
    // Sums PARCVAL over instalments whose form has ANALIVENDA 'S'. ISNULL makes it 0 when there
    // are none, and the query always answers one row.
    return QStringLiteral("Select isnull((select sum(PARCVAL) from PARCELSAIDA WITH (NOLOCK),FORMA_PAGTO WITH (NOLOCK) WHERE "
                          "EMPCODIGO=%1 AND PEDIDO=%2 AND FROMPAG=FORMPAG AND ANALIVENDA='S'),0) valor")
        .arg(empresa)
        .arg(CodigoSql(pedido));
}

// The discount an instalment carried goes back out of the sale's additional
// discount. @DES starts at 0 so that a row already gone leaves the sale's
// discount as it is instead of making it null; the removal and the update run
// as one transaction.
QString ParcelaExcluirSql(int empresa, const QString& pedido, int parcela)
{
    return TransacaoMontar({
        QStringLiteral("DECLARE @DES NUMERIC(12,2)=0,@COD INT=%1,@EMP INT=%2,@PAR INT=%3").arg(CodigoSql(pedido)).arg(empresa).arg(parcela),
        QStringLiteral("SELECT @DES=ISNULL(VALDES,0) FROM PARCELSAIDA WITH (NOLOCK)WHERE PEDIDO=@COD and EMPCODIGO=@EMP AND PARCEL=@PAR"),
        QStringLiteral("DELETE FROM PARCELSAIDA WHERE PEDIDO=@COD and EMPCODIGO=@EMP AND PARCEL=@PAR"),
        QStringLiteral("UPDATE SAIDA SET VALDESCADI=(VALDESCADI-@DES) WHERE PEDIDO=@COD AND EMPCODIGO=@EMP;"),
    });
}

// Works like ParcelaExcluirSql for every instalment. @DES is the sum of their VALDES, or 0 when
// the sale has none. For example, instalments with 3.00 and 2.00 of discount take 5.00 off
// VALDESCADI.
QString ParcelasExcluirSql(int empresa, const QString& pedido)
{
    return TransacaoMontar({
        QStringLiteral("DECLARE @DES NUMERIC(12,2),@COD INT=%1,@EMP INT=%2").arg(CodigoSql(pedido)).arg(empresa),
        QStringLiteral("SET @DES=ISNULL((SELECT SUM(VALDES) FROM PARCELSAIDA WITH (NOLOCK)WHERE PEDIDO=@COD and EMPCODIGO=@EMP),0)"),
        QStringLiteral("DELETE FROM PARCELSAIDA WHERE PEDIDO=@COD and EMPCODIGO=@EMP"),
        QStringLiteral("UPDATE SAIDA SET VALDESCADI=(VALDESCADI-@DES) WHERE PEDIDO=@COD AND EMPCODIGO=@EMP;"),
    });
}

QString PagamentoResumoSql(int empresa, const QString& pedido)
{
    // Sums PARCVAL and VALJUR per payment class, mapping TITINT letters to three-letter groups (A
    // to DIN, E and C to CAR, and so on). A TITINT outside the CASE gets a NULL TIPO and forms a
    // group of its own, which PagamentoResumoMostrar drops when it reads as empty.
    return QStringList{
        QStringLiteral("select TIPO,Sum(PARCVAL) VALOR,SUM(VALJUR) JURO from ("),
        QStringLiteral("Select case TITINT when 'A' then 'DIN'"),
        QStringLiteral("  when 'D' then 'CRE'"),
        QStringLiteral("  when 'E' then 'CAR'"),
        QStringLiteral("  when 'C' then 'CAR'"),
        QStringLiteral("  when 'P' then 'CHE'"),
        QStringLiteral("  when 'H' then 'CHE'"),
        QStringLiteral("  when 'T' then 'TIT'"),
        QStringLiteral("  when 'N' then 'TIT'"),
        QStringLiteral("  when 'B' then 'BAN'"),
        QStringLiteral("  when 'I' then 'FIN' end TIPO,"),
        QStringLiteral("PARCVAL,VALJUR"),
        QStringLiteral("From PARCELSAIDA WITH (NOLOCK),FORMA_PAGTO WITH (NOLOCK)"),
        QStringLiteral("Where"),
        QStringLiteral("FROMPAG = FORMPAG and"),
        QStringLiteral("EMPCODIGO=%1 and").arg(empresa),
        QStringLiteral("PEDIDO=%1 ) pagto").arg(CodigoSql(pedido)),
        QStringLiteral("GROUP BY TIPO"),
    }.join(QLatin1Char('\n'));
}

QString CondicaoClienteSql(int empresa, const QString& pedido, const QString& cliente)
{
    // Answers TIPO 'S' only when the customer's registration type has LIBCOND 'S' and the sale
    // holds an instalment whose form has TITINT T or N. Every other case answers 'N'.
    // PagamentoConferir stops on 'S'.
    return QStringList{
        QStringLiteral("DECLARE @TIPO CHAR(1)"),
        QStringLiteral("IF EXISTS(SELECT CLIECODIGO FROM CLIENTE C,TIPO_CADASTRO T WHERE T.TIPCAD=C.TIPCAD AND LIBCOND='S' AND CLIECODIGO=%1)")
            .arg(CodigoSql(cliente)),
        QStringLiteral("BEGIN"),
        QStringLiteral(" IF EXISTS(SELECT PARCEL FROM PARCELSAIDA WITH (NOLOCK),FORMA_PAGTO WITH (NOLOCK) WHERE EMPCODIGO=%1 AND PEDIDO=%2 "
                       "AND FROMPAG=FORMPAG AND (TITINT='T' OR TITINT='N')) SET @TIPO='S'")
            .arg(empresa)
            .arg(CodigoSql(pedido)),
        QStringLiteral(" ELSE SET @TIPO='N'"),
        QStringLiteral("END"),
        QStringLiteral("ELSE SET @TIPO='N'"),
        QStringLiteral(" SELECT @TIPO TIPO"),
    }.join(QLatin1Char('\n'));
}

QString ParcelaSemFormaSql(int empresa, const QString& pedido)
{
    // conferido is 'N' when some instalment of the sale carries a form code with no FORMA_PAGTO
    // row. Otherwise it is 'S', which includes a sale with no instalments at all.
    return QStringList{
        QStringLiteral("declare @CONF CHAR(1)"),
        QStringLiteral("if exists(SELECT 1 FROM PARCELSAIDA WITH (NOLOCK)where PEDIDO=%1 and EMPCODIGO=%2").arg(CodigoSql(pedido)).arg(empresa),
        QStringLiteral("and not exists(select 1 from FORMA_PAGTO WITH (NOLOCK) where FORMPAG=FROMPAG)) set @CONF='N'"),
        QStringLiteral("else SET @CONF='S'"),
        QStringLiteral("select @CONF conferido"),
    }.join(QLatin1Char('\n'));
}

QString ParcelaRotulo(int parcela, int quantidade)
{
    // Instalment 0 is the down payment; the others read number-quantity. With a down payment and
    // three instalments the rows read ENTRADA, 1-3, 2-3 and 3-3.
    if (parcela == 0) return QStringLiteral("ENTRADA");
    return QString::number(parcela) + QLatin1Char('-') + QString::number(quantidade);
}

QString ResumoValorTexto(const Money& valor) { return QStringLiteral("R$ ") + valor.toBr(2); }

// --- The instalment list ------------------------------------------------------

TabelaModelo* ParcelasModeloCriar(QObject* parent)
{
    // The money columns show two decimal places and a sum in the summary; the Parcela column shows
    // a row count.
    auto* m = new TabelaModelo({QStringLiteral("Parcela"), QStringLiteral("Forma Pagto"), QStringLiteral("Vencimento"),
                                QStringLiteral("Valor"), QStringLiteral("Vlr. desconto"), QStringLiteral("Vlr. Acrescimo"),
                                QStringLiteral("Valor Total"), QStringLiteral("Dia"), QStringLiteral("ForPag"), QStringLiteral("Parc")},
                               parent);
    for (int c : {ColValor, ColDesconto, ColAcrescimo, ColTotal}) {
        m->definirCasas(c, 2);
        m->definirResumo(c, TabelaModelo::Resumo::Soma);
    }
    m->definirResumo(ColParcela, TabelaModelo::Resumo::Contagem);
    return m;
}

void ParcelasColunasOcultar(QTableView* grade)
{
    if (!grade) return;
    // Dia, ForPag and Parc stay in the model for the code's use. ParcelaAlterar and ParcelaExcluir
    // read the instalment number from Parc, and ParcelaAlterar writes the form code to ForPag. A
    // null grid leaves nothing to hide.
    for (int c : {ColDia, ColForPag, ColParc}) grade->setColumnHidden(c, true);
}

// --- The page -------------------------------------------------------------------

TotaisVendaRef TotaisDaVenda()
{
    // These are pointers into the global Totais, so a page built with them reads and writes the
    // sale's own totals rather than copies.
    return {&Totais.VendaSubTotal,      &Totais.VendaValorTotal,         &Totais.VendaDescontoTotal,
            &Totais.VendaJurosTotal,    &Totais.VendaDescontoPercentual, &Totais.VendaJurosPercentual};
}

PagamentoPagina::PagamentoPagina(const PagamentoTela& tela, PagamentoGanchos ganchos, const TotaisVendaRef& totais)
    : tela_(tela), totais_(totais), ganchos_(std::move(ganchos))
{
}

void PagamentoPagina::VendaSomarProduto()
{
    // The totals request of the sale screen; the form connects it.
    if (ganchos_.VendaSomarProduto) ganchos_.VendaSomarProduto();
}

QString PagamentoPagina::operacaoNome() const
{
    // The form's hook, when set, names the operation; otherwise the sale type's name is used.
    return ganchos_.OperacaoNome ? ganchos_.OperacaoNome() : Venda.Tipo.VendaTipoNome;
}

QString PagamentoPagina::clienteCodigo() const
{
    // The form's hook, when set, gives the customer code; otherwise the session's code is used.
    return ganchos_.ClienteCodigo ? ganchos_.ClienteCodigo() : Sessao.ClienteCodigo;
}

void PagamentoPagina::foco(QWidget* w) { FocoDefinir(w); }

// Rounded once, to the places the instalments keep: the amount shown, sent and read back.
Money PagamentoPagina::valorPagamento() const
{
    return Db::ValorColuna(Money::fromString(tela_.cxCurrencyEdit3->text()), Db::CasasColuna(QStringLiteral("PARCVAL")));
}

void PagamentoPagina::valorPagamentoMostrar(const Money& v) { tela_.cxCurrencyEdit3->setText(v.toBr(2)); }

int PagamentoPagina::linhaAtual() const
{
    // Without a grid widget or a current index, the first row stands in when there is one;
    // otherwise the result is -1.
    if (!tela_.cxGrid1 || !tela_.cxGrid1->currentIndex().isValid()) return tela_.cxGrid1TableView2->rowCount() > 0 ? 0 : -1;
    return tela_.cxGrid1->currentIndex().row();
}

void PagamentoPagina::FormasPagamentoCarregar()
{
    // A consumer sale is one whose customer is the default customer. The list is then limited to
    // forms released for consumers, and the proposed form is the cash form.
    const bool consumidor = Sessao.ClienteCodigo == Sessao.ClientePadrao;
    SqlQuery& q = DM1->Abrir(FormasPagamentoSql(consumidor));
    tela_.cxComboBox3->clear();
    tela_.cxComboBox4->clear();
    const QString padrao = consumidor ? Venda.Param.FormaPagDinheiro : Venda.Param.FormaPagPadrao;
    const QString dinheiro = Venda.Param.FormaPagDinheiro;
    for (q.first(); !q.eof(); q.next()) {
        const QString codigo = q.field(QStringLiteral("FORMPAG")).asTrimmed();
        const QString nome = q.field(QStringLiteral("FORMPAGTIPO")).asTrimmed();
        const QString classe = q.field(QStringLiteral("TITINT")).asTrimmed();
        tela_.cxComboBox3->addItem(nome);
        // The down-payment combo receives only forms of TITINT A, B or E.
        if (classe == QLatin1String("A") || classe == QLatin1String("B") || classe == QLatin1String("E")) tela_.cxComboBox4->addItem(nome);
        // Codes are compared through CodigoSql, so "007" matches "7". An empty parameter is
        // excluded, because CodigoSql would turn it into 0 and it would then match a form coded 0.
        // The first match in list order wins, and only while no form is already kept.
        if (Pagamento.FormaPagtoTexto.isEmpty() && CodigoSql(codigo) == CodigoSql(padrao) && !padrao.trimmed().isEmpty()) {
            Pagamento.FormaPagtoTexto = nome;
            Pagamento.FormaPagtoCodigo = codigo;
        }
        if (Pagamento.FormaEntradaTexto.isEmpty() && CodigoSql(codigo) == CodigoSql(dinheiro) && !dinheiro.trimmed().isEmpty()) {
            Pagamento.FormaEntradaTexto = nome;
            Pagamento.FormaEntradaCodigo = codigo;
        }
    }
    q.close();
    if (!Pagamento.FormaPagtoTexto.isEmpty()) tela_.cxComboBox3->setCurrentText(Pagamento.FormaPagtoTexto);
    if (!Pagamento.FormaEntradaTexto.isEmpty()) tela_.cxComboBox4->setCurrentText(Pagamento.FormaEntradaTexto);
}

namespace {
// The code of the form of that name; "0" when no form has it. The name is
// taken only once its code was read, so a failed look-up is tried again.
void FormaCodigoLer(const QString& lista, QString& texto, QString& codigo)
{
    // An unchanged name keeps the code already read, so repeated calls run no query.
    if (lista == texto) return;
    SqlQuery& q = DM1->Abrir(FormaPagamentoCodigoSql(lista));
    codigo = q.isEmpty() ? QStringLiteral("0") : q.field(QStringLiteral("FORMPAG")).asTrimmed();
    q.close();
    texto = lista;
}
} // namespace

void PagamentoPagina::FormaPagamentoCodigoLer()
{
    FormaCodigoLer(tela_.cxComboBox3->currentText(), Pagamento.FormaPagtoTexto, Pagamento.FormaPagtoCodigo);
}

void PagamentoPagina::FormaEntradaCodigoLer()
{
    FormaCodigoLer(tela_.cxComboBox4->currentText(), Pagamento.FormaEntradaTexto, Pagamento.FormaEntradaCodigo);
}

// Runs a payment document and takes the totals it answers; throws DbError
// when it fails or the server answers nothing.
void PagamentoPagina::respostaAplicar(const QString& sql, bool completa)
{
    // The statement's first answer row carries the new totals; an empty answer is an error, not
    // zero totals.
    SqlQuery& q = DM1->Abrir(sql);
    if (q.isEmpty()) {
        q.close();
        throw DbError(QStringLiteral("O servidor não respondeu ao pagamento."));
    }
    const Money total = q.field(QStringLiteral("VLRTOT_LIQ")).asMoney();
    const Money desconto = q.field(QStringLiteral("DES_PAGTO")).asMoney();
    const Money pago = q.field(QStringLiteral("PAGTO_TOT")).asMoney();
    // Only a full document answers the total interest. The cash document (completa false) keeps
    // the interest the page already had.
    const Money juros = completa ? q.field(QStringLiteral("VLRJUR_TOT_INF")).asMoney() : *totais_.VendaJurosTotal;
    q.close();
    // The old total is saved before it is overwritten. Total, discount, paid sum and interest are
    // then replaced by the server's figures.
    Pagamento.VendaValorTotalAnterior = *totais_.VendaValorTotal;
    *totais_.VendaValorTotal = total;
    *totais_.VendaDescontoTotal = desconto;
    Pagamento.VendaValorPago = pago;
    *totais_.VendaJurosTotal = juros;
    // Any answered document marks the sale's payment as recorded.
    Venda.PagamentoGravado = true;
}

// What makes a payment the operator's: the forms, the condition, the amount
// and the customer; the sums the document also carries are the server's
// figures read back before it and change with every reading.
QVariantMap pagamentoEnviado(const PagamentoDocumento& d, bool substituir)
{
    return {{QStringLiteral("forma"), CodigoSql(d.forma)},
            {QStringLiteral("entrada"), CodigoSql(d.formaEntrada)},
            {QStringLiteral("condicao"), d.condicao.TextoOriginal},
            {QStringLiteral("valor"), d.valor.toSql()},
            {QStringLiteral("cliente"), CodigoSql(d.cliente)},
            {QStringLiteral("substitui"), substituir}};
}

QString PagamentoSubstituirSql(int empresa, const QString& pedido, const QString& documento)
{
    // Recording adds the document's instalments to those the sale has.
    return PagamentoAVistaSql(empresa, pedido, documento);
}

// Records a payment document on the sale's one road: any earlier write of the
// sale still unknown is settled first (this same document found there is not
// sent again), and a lost answer's outcome is its token's. False, with the
// operator told, when nothing is known to be recorded.
bool PagamentoPagina::pagamentoRegistrar(const QString& sql, const QVariantMap& enviado, const Money& valor, bool completo)
{
    const int empresa = Sessao.EmpresaCodigo;
    // The sale number is normalised so that the write and its description name the same sale.
    const QString pedido = CodigoSql(Sessao.VendaPedido);
    try {
        // The empty Db::Leitura gives VendaGravar no rows to check against; the description
        // carries the operator's choices and the amount.
        const Db::Gravacao g = VendaGravar(
            empresa, pedido,
            VendaEnvio{VendaEscrita::Pagamento, QStringLiteral("o pagamento da venda ") + pedido, enviado,
                       QStringLiteral("valor ") + valor.toBr(2), {}},
            [&] {
                respostaAplicar(sql, completo);
                return QVariant();
            },
            Db::Leitura{});
        // A write found already recorded, or one whose answer was lost, may not have reached
        // respostaAplicar, which sets the flag on an answer. The flag is therefore set here for
        // those cases.
        if (g.jaGravada || g.respostaPerdida) Venda.PagamentoGravado = true;
        return true;
    } catch (const DbError& e) {
        ui::Erro(QStringLiteral("Não foi possível gravar o pagamento!\r") + e.mensagem());
        return false;
    }
}

void PagamentoPagina::PagamentoGravar(bool substituir)
{
    // Nothing happens without an open sale.
    if (!Venda.VendaAberta) return;
    // A sale the server finished keeps the payment it was finished with.
    if (!VidaEntrar(EntradaVenda::Pagamento)) return;
    // Instalments read before a write of the sale was settled, or whose read
    // failed: read again, the operator sees what is recorded before adding to
    // it (recorded again, the payment replaces them whatever they are).
    if (!substituir && ListaDesatualizada(lista())) {
        if (!ParcelasAtuais()) return;
        VendaSomarProduto();
        // Proposes what remains to pay, never below zero: a total of 300 with 350 already in
        // instalments shows 0.
        const Money resto = *totais_.VendaValorTotal - Pagamento.VendaValorPago;
        valorPagamentoMostrar(resto > Money() ? resto : Money());
        ui::Informar(QStringLiteral("A lista de parcelas foi lida de novo do servidor: confira o pagamento e grave outra vez."));
        return;
    }
    if (tela_.cxComboBox3->currentText().trimmed().isEmpty()) {
        ui::Informar(QStringLiteral("A Forma de pagto deve ser informada!"));
        foco(tela_.cxComboBox3);
        return;
    }
    if (valorPagamento().isZero()) {
        // Nothing left to pay may be a sale deleted, cancelled or finished
        // elsewhere (its total read as none): that is told, not the value.
        if (ganchos_.VendaAbertaConferir && !ganchos_.VendaAbertaConferir()) return;
        ui::Informar(QStringLiteral("O Valor deve ser informado!"));
        foco(tela_.cxCurrencyEdit3);
        return;
    }
    // The code is read for the form text as it stands now, before the document is built, so a form
    // typed without leaving the combo is the one sent.
    FormaPagamentoCodigoLer();
    if (tela_.cxButtonEdit1->text().trimmed().isEmpty()) {
        ui::Informar(QStringLiteral("A Condição de pagamento deve ser informado!"));
        foco(tela_.cxButtonEdit1);
        return;
    }
    TCondicaoPagamento condicao;
    QString mensagem;
    // The condition text is parsed with today's date. A condition that cannot be read is reported
    // in its own message, and nothing is sent.
    if (!CondicaoPagamentoInterpretar(tela_.cxButtonEdit1->text(), condicao, mensagem, QDate::currentDate())) {
        ui::Informar(mensagem);
        return;
    }
    // Only a condition with a down payment needs the down-payment form.
    if (condicao.TemEntrada) {
        if (tela_.cxComboBox4->currentText().trimmed().isEmpty()) {
            ui::Informar(QStringLiteral("A Forma de pagto a vista deve ser informada!"));
            foco(tela_.cxComboBox4);
            return;
        }
        // A down-payment form typed without leaving the list still counts.
        FormaEntradaCodigoLer();
    }

    PagamentoDocumento d;
    d.empresa = Sessao.EmpresaCodigo;
    d.pedido = Sessao.VendaPedido;
    d.usuario = Sessao.UsuarioCodigo;
    d.cliente = clienteCodigo();
    d.forma = Pagamento.FormaPagtoCodigo;
    d.formaEntrada = Pagamento.FormaEntradaCodigo;
    d.condicao = condicao;
    d.valor = valorPagamento();
    // Discount, interest, total and paid sum are the page's current figures, sent with the
    // document as they were read before it.
    d.desconto = *totais_.VendaDescontoTotal;
    d.juros = *totais_.VendaJurosTotal;
    d.total = *totais_.VendaValorTotal;
    d.pago = Pagamento.VendaValorPago;
    const QString documento = VendaPagamentoJson(d);
    // A replacing write wraps the same document in the delete-then-record transaction. Otherwise
    // only the procedure runs.
    const QString sql = substituir ? PagamentoSubstituirSql(d.empresa, d.pedido, documento) : PagamentoGravarSql(documento);
    if (!pagamentoRegistrar(sql, pagamentoEnviado(d, substituir), d.valor, true)) {
        // The page shows what the server holds; a second failure was already told.
        ui::Protegido([this] {
            ParcelasCarregar();
            VendaSomarProduto();
        });
        return;
    }

    // Without the list read back the amount to propose is not known.
    if (!ParcelasCarregar()) return;
    VendaSomarProduto();
    const Money total = *totais_.VendaValorTotal;
    // When fully paid, the total is shown. Otherwise the remainder is proposed: a total of 500
    // with 200 paid shows 300, and focus returns to the form combo for the next payment.
    if (Pagamento.VendaValorPago == total) {
        valorPagamentoMostrar(total);
    } else {
        const Money resto = total - Pagamento.VendaValorPago;
        valorPagamentoMostrar(resto > Money() ? resto : Money());
        foco(tela_.cxComboBox3);
    }
}

bool PagamentoPagina::PagamentoAVistaGravar()
{
    if (!Venda.VendaAberta) return false;
    // The amount field shows the whole total before anything is sent.
    valorPagamentoMostrar(*totais_.VendaValorTotal);
    PagamentoDocumento d;
    d.empresa = Sessao.EmpresaCodigo;
    d.pedido = Sessao.VendaPedido;
    d.usuario = Sessao.UsuarioCodigo;
    d.cliente = clienteCodigo();
    d.forma = Venda.Param.FormaPagDinheiro;
    d.desconto = *totais_.VendaDescontoTotal;
    d.total = *totais_.VendaValorTotal;
    d.pago = Pagamento.VendaValorPago;
    // The document is built before d.valor and the condition text are set; those two feed only the
    // sent description. The cash JSON carries d.total as its value in any case.
    const QString documento = VendaPagamentoAVistaJson(d, QDate::currentDate());
    d.valor = d.total;
    d.condicao.TextoOriginal = QStringLiteral("A VISTA");
    // A cash payment always replaces the instalments (substitui true). Because it is sent with
    // completa false, the page's interest is kept.
    if (!pagamentoRegistrar(PagamentoAVistaSql(d.empresa, d.pedido, documento), pagamentoEnviado(d, true), d.total, false)) {
        ui::Protegido([this] {
            ParcelasCarregar();
            VendaSomarProduto();
        });
        return false;
    }
    // Returns true only when the write went through and the list was read back.
    if (!ParcelasCarregar()) return false;
    VendaSomarProduto();
    valorPagamentoMostrar(*totais_.VendaValorTotal);
    return true;
}

QObject* PagamentoPagina::lista() const
{
    // This is the object the list's staleness is marked on: the grid when there is one, otherwise
    // the model.
    return tela_.cxGrid1 ? static_cast<QObject*>(tela_.cxGrid1) : static_cast<QObject*>(tela_.cxGrid1TableView2);
}

bool PagamentoPagina::ParcelasCarregar()
{
    SqlQuery* q = nullptr;
    // When ListaReler returns false the model is left exactly as it was.
    if (!ListaReler(lista(), QStringLiteral("parcelas"),
                    [&q] { q = &DM1->Abrir(ParcelasCarregarSql(Sessao.EmpresaCodigo, Sessao.VendaPedido)); }))
        return false;
    TabelaModelo* m = tela_.cxGrid1TableView2;
    m->limpar();
    const int linhas = q->recordCount();
    // Rows come ordered by PARCEL, so a down payment (number 0) comes first, and quantidade
    // excludes it. Rows 0, 1, 2 and 3 give the labels ENTRADA, 1-3, 2-3 and 3-3.
    const bool entrada = linhas > 0 && q->fieldAt(0, QStringLiteral("PARCEL")).asInt() == 0;
    const int quantidade = entrada ? linhas - 1 : linhas;
    for (q->first(); !q->eof(); q->next()) {
        const int parcela = int(q->field(QStringLiteral("PARCEL")).asInt());
        // Each row starts as ParcelaColunas empty values, and then every column is filled by name.
        QVariantList l(ParcelaColunas);
        l[ColParcela] = ParcelaRotulo(parcela, quantidade);
        l[ColForma] = q->field(QStringLiteral("FORMPAGTIPO")).asTrimmed();
        l[ColVencimento] = q->field(QStringLiteral("PARCVENC")).asDate();
        l[ColValor] = QVariant::fromValue(q->field(QStringLiteral("PARCVAL")).asMoney());
        l[ColDesconto] = QVariant::fromValue(q->field(QStringLiteral("VALDES")).asMoney());
        l[ColAcrescimo] = QVariant::fromValue(q->field(QStringLiteral("VALJUR")).asMoney());
        l[ColTotal] = QVariant::fromValue(q->field(QStringLiteral("TOTAL")).asMoney());
        l[ColDia] = int(q->field(QStringLiteral("DIA")).asInt());
        l[ColForPag] = int(q->field(QStringLiteral("FROMPAG")).asInt());
        l[ColParc] = parcela;
        m->adicionar(l);
    }
    q->close();
    // The sums are refreshed from the rows just read.
    PagamentoSomar();
    return true;
}

bool PagamentoPagina::linhaAtualizada()
{
    // A stale list is read again, and the operator must pick the row anew, since the chosen index
    // may no longer point at the same instalment.
    if (!ListaDesatualizada(lista())) return true;
    if (ParcelasAtuais()) ui::Informar(QStringLiteral("A lista de parcelas foi lida de novo do servidor: escolha a parcela outra vez."));
    return false;
}

bool PagamentoPagina::ParcelasAtuais()
{
    // A current list passes at once; a stale one passes only once it has been read again
    // successfully.
    if (!ListaDesatualizada(lista())) return true;
    if (ParcelasCarregar()) return true;
    ui::Informar(QStringLiteral("A lista de parcelas não está atual: nada é feito antes de lê-la de novo do servidor. Tente de novo."));
    return false;
}

void PagamentoPagina::PagamentoSomar()
{
    TabelaModelo* m = tela_.cxGrid1TableView2;
    // An empty list zeroes every sum without asking the server.
    if (m->rowCount() == 0) {
        Pagamento.VendaTemParcelas = false;
        Pagamento.VendaParcelasValor = Money();
        Pagamento.VendaValorPago = Money();
        Pagamento.VendaParcelasAnalise = Money();
    } else {
        Money soma;
        // The paid sum is the Valor column (PARCVAL), not the Total column: rows of 100 and 200
        // give 300 whatever their discounts or additions.
        for (int i = 0; i < m->rowCount(); ++i) soma += Money::fromVariant(m->valor(i, ColValor));
        Pagamento.VendaTemParcelas = true;
        Pagamento.VendaParcelasValor = soma;
        Pagamento.VendaValorPago = soma;
        // The analysis sum is read from the server, not computed from the rows.
        SqlQuery& q = DM1->Abrir(ParcelasAnaliseSql(Sessao.EmpresaCodigo, Sessao.VendaPedido));
        Pagamento.VendaParcelasAnalise = q.isEmpty() ? Money() : q.field(QStringLiteral("valor")).asMoney();
        q.close();
    }
    // The form's credit limit follows every change of the sums.
    if (ganchos_.LimiteCreditoAtualizar) ganchos_.LimiteCreditoAtualizar();
}

void PagamentoPagina::ParcelaAlterar(int linha)
{
    TabelaModelo* m = tela_.cxGrid1TableView2;
    // An empty list or an out-of-range row does nothing.
    if (m->rowCount() == 0 || linha < 0 || linha >= m->rowCount()) return;
    if (!linhaAtualizada()) return;
    int ultima = 0;
    // ultima is the highest instalment number in the list, or 0 for a list holding only the down
    // payment.
    for (int i = 0; i < m->rowCount(); ++i) ultima = std::max(ultima, m->valor(i, ColParc).toInt());

    // The dialog's shared record is reset and then filled with this instalment, the sale, the
    // customer's credit (0 without the hook), the list's count, its last number and the sale
    // total.
    AlterarParcelaReiniciar();
    AlterarParcela.AlterarParcelaNumero = m->valor(linha, ColParc).toInt();
    AlterarParcela.AlterarParcelaPedido = Sessao.VendaPedido;
    AlterarParcela.AlterarParcelaEmpresa = QString::number(Sessao.EmpresaCodigo);
    AlterarParcela.AlterarParcelaCredito = ganchos_.ClienteCredito ? ganchos_.ClienteCredito() : Money();
    AlterarParcela.AlterarParcelaQuantidade = m->rowCount();
    AlterarParcela.AlterarParcelaUltima = ultima;
    AlterarParcela.AlterarParcelaTotal = *totais_.VendaValorTotal;
    AlterarParcela.AlterarParcelaForma = m->valor(linha, ColForma).toString();

    // The dialog takes the grid's window as its parent and is deleted when f goes out of scope.
    auto f = std::make_unique<TFAlterarParcela>(tela_.cxGrid1 ? tela_.cxGrid1->window() : nullptr);
    f->cxDateEdit1->setDate(m->valor(linha, ColVencimento).toDate());
    f->cxCurrencyEdit1->setText(Money::fromVariant(m->valor(linha, ColValor)).toBr(2));
    ui::ModalExecutar(*f);
    if (AlterarParcela.AlterarParcelaConfirmado) {
        // A redistributed change touched other instalments too, so the whole list is read again.
        // Otherwise only this row is updated, from the dialog and the record.
        if (AlterarParcela.AlterarParcelaRedistribuida) {
            ParcelasCarregar();
        } else {
            m->definir(linha, ColForma, f->cxComboBox1->currentText());
            m->definir(linha, ColVencimento, f->cxDateEdit1->date());
            // What was saved, at the instalment's places: not the text as typed.
            m->definir(linha, ColValor, QVariant::fromValue(AlterarParcela.AlterarParcelaValor));
            // The form code column takes the chosen form's code, or 0 when that code is not a
            // number.
            m->definir(linha, ColForPag, CodigoSql(AlterarParcela.AlterarParcelaFormaCodigo).toInt());
            // The sums follow the row that changed.
            PagamentoSomar();
        }
    }
    f->hide();
}

namespace {
// The model keeps no removal of its own: the other rows are put back.
void LinhaRemover(TabelaModelo& m, int linha)
{
    // Every row except the removed one is copied column by column, then the model is cleared and
    // refilled in the same order. An index outside the range puts all rows back unchanged.
    std::vector<QVariantList> resto;
    for (int i = 0; i < m.rowCount(); ++i) {
        if (i == linha) continue;
        QVariantList l;
        for (int c = 0; c < m.columnCount(); ++c) l << m.valor(i, c);
        resto.push_back(l);
    }
    m.limpar();
    for (const QVariantList& l : resto) m.adicionar(l);
}
} // namespace

void PagamentoPagina::ParcelaExcluir(int linha)
{
    TabelaModelo* m = tela_.cxGrid1TableView2;
    // An out-of-range row is ignored, and a stale list is read again instead of acting on it.
    if (linha < 0 || linha >= m->rowCount()) return;
    if (!linhaAtualizada()) return;
    // The operator is asked first, then the connection is checked through the hook; if either says
    // no, nothing is sent.
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo excluir esta parcela da \" %1 \"?").arg(operacaoNome()))) return;
    if (ganchos_.ConexaoVerificar && !ganchos_.ConexaoVerificar()) return;
    // The instalment number comes from the hidden Parc column, and the visible label, such as 2-3,
    // names the write.
    const int parcela = m->valor(linha, ColParc).toInt();
    if (!parcelasExcluir(parcela, QStringLiteral("a exclusão da parcela ") + m->valor(linha, ColParcela).toString(),
                         ParcelaExcluirSql(Sessao.EmpresaCodigo, Sessao.VendaPedido, parcela)))
        return;
    // Reached only after a removal answered normally. The totals are requested again, and the row
    // leaves the model without a new read of the list.
    VendaSomarProduto();
    LinhaRemover(*m, linha);
    PagamentoSomar();
}

// A removal of one instalment (or all, -1) on the sale's one road. Any
// failure leaves the list marked and read again with the totals, so nothing
// goes on with the sum shown before; a lost answer found done reads them
// again too (false: the caller changes nothing more).
bool PagamentoPagina::parcelasExcluir(int parcela, const QString& oQue, const QString& sql)
{
    const int empresa = Sessao.EmpresaCodigo;
    const QString pedido = CodigoSql(Sessao.VendaPedido);
    // g is read only after VendaGravar returns, because the catch below rethrows.
    Db::Gravacao g;
    try {
        // The sent description names the instalment, or todas for -1, and records that its
        // discount goes back.
        g = VendaGravar(empresa, pedido,
                        VendaEnvio{VendaEscrita::ParcelaExclusao, oQue,
                                   {{QStringLiteral("parcela"), parcela < 0 ? QVariant(QStringLiteral("todas")) : QVariant(parcela)},
                                    {QStringLiteral("desconto"), QStringLiteral("devolvido")}},
                                   {}, {}},
                        [&sql] {
                            DM1->Executar(sql);
                            return QVariant();
                        },
                        parcelasExcluidas(empresa, pedido, parcela));
    } catch (const DbError& e) {
        // Before the error goes on, the list is marked stale with the error's message and read
        // again.
        parcelasReler(e.mensagem());
        throw;
    }
    // A removal answered normally is left for the caller to show.
    if (!g.jaGravada && !g.respostaPerdida) return true;
    parcelasReler(QStringLiteral("%1 foi conferida no servidor.").arg(oQue));
    // Between the lost answer and now the sale may have been closed or
    // deleted elsewhere: the list read again would then show it empty with no
    // word. Told, the screen reset.
    std::optional<VendaServidor> v;
    // If the read does not complete, v stays empty and nothing more is told.
    ui::Protegido([&] { v = VendaServidorLer(pedido, empresa); });
    // The word chosen follows precedence: a missing sale is told as excluída before cancelled, and
    // cancelled before finished.
    if (v && (!v->existe || v->cancelada || v->finalizada))
        VendaForaEncerrar(VendaForaMensagem(pedido.toLongLong(), !v->existe ? QStringLiteral("excluída")
                                                                 : v->cancelada ? QStringLiteral("cancelada")
                                                                                : QStringLiteral("finalizada")));
    // Returns false even when the sale is still open, because the list and totals were already
    // read again here.
    return false;
}

void PagamentoPagina::parcelasReler(const QString& motivo)
{
    // The list is marked stale with the reason before the reread, so a list that could not be read
    // again is not trusted by linhaAtualizada or ParcelasAtuais.
    ListaDesatualizadaMarcar(lista(), motivo);
    ui::Protegido([this] {
        VendaSomarProduto();
        ParcelasCarregar();
    });
}

void PagamentoPagina::ParcelasExcluir()
{
    // The operator is asked, then the connection is checked; if either says no, nothing is sent.
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo excluir parcelas da \" %1 \"?").arg(operacaoNome()))) return;
    if (ganchos_.ConexaoVerificar && !ganchos_.ConexaoVerificar()) return;
    if (!parcelasExcluir(-1, QStringLiteral("a exclusão das parcelas da venda ") + CodigoSql(Sessao.VendaPedido),
                         ParcelasExcluirSql(Sessao.EmpresaCodigo, Sessao.VendaPedido))) {
        // A removal found done after a lost answer, with the list already read again, still
        // proposes the whole total.
        valorPagamentoMostrar(*totais_.VendaValorTotal);
        return;
    }
    VendaSomarProduto();
    // The server now holds no instalments, so the model is cleared and marked current without
    // reading it again.
    ParcelasLimpar();
    PagamentoSomar();
    valorPagamentoMostrar(*totais_.VendaValorTotal);
}

void PagamentoPagina::ParcelasLimpar()
{
    tela_.cxGrid1TableView2->limpar();
    ListaAtualMarcar(lista());
}

void PagamentoPagina::PagamentoResumoMostrar()
{
    // The hook first receives an empty summary, so a failing query leaves the display blank
    // instead of showing the earlier figures.
    if (ganchos_.ResumoMostrar) ganchos_.ResumoMostrar({});
    PagamentoResumo r;
    SqlQuery& q = DM1->Abrir(PagamentoResumoSql(Sessao.EmpresaCodigo, Sessao.VendaPedido));
    for (q.first(); !q.eof(); q.next()) {
        const QString tipo = q.field(QStringLiteral("TIPO")).asTrimmed();
        // Rows with an empty TIPO are dropped; each class keeps its VALOR.
        if (!tipo.isEmpty()) r[tipo] = q.field(QStringLiteral("VALOR")).asMoney();
    }
    q.close();
    if (ganchos_.ResumoMostrar) ganchos_.ResumoMostrar(r);
}

bool PagamentoPagina::PagamentoConferir()
{
    PagamentoResumoMostrar();
    // Only a sale type whose TipoGeraVenda is 'S' has its instalments checked against the total
    // and gets the cash question.
    const bool geraVenda = Venda.Tipo.TipoGeraVenda == QLatin1String("S");
    // Each stop shows the payment page through the hook and answers false.
    auto parar = [this] {
        if (ganchos_.PaginaMostrar) ganchos_.PaginaMostrar();
        return false;
    };
    if (geraVenda) {
        PagamentoSomar();
        // A sale without instalments gets the cash question below instead.
        if (Pagamento.VendaTemParcelas && Pagamento.VendaValorPago != *totais_.VendaValorTotal) {
            // For example, instalments summing 250 on a total of 300 stop here.
            ui::Informar(QStringLiteral("O Pagamento não confere com o total da ") + operacaoNome() + QStringLiteral("!"));
            return parar();
        }
    }
    // This check runs only when the customer has no registered condition and the system parameter
    // read here is 'S'.
    if (!Venda.ClienteCondicaoCadastrada && ParamSistemLer(Sessao.EmpresaCodigo, 178) == QLatin1String("S")) {
        SqlQuery& q = DM1->Abrir(CondicaoClienteSql(Sessao.EmpresaCodigo, Sessao.VendaPedido, Sessao.ClienteCodigo));
        const QString tipo = q.isEmpty() ? QString() : q.field(QStringLiteral("TIPO")).asTrimmed();
        q.close();
        if (tipo == QLatin1String("S")) {
            ui::Informar(QStringLiteral("A Condição de Pagamento padrão do cliente deve ser informada"));
            return parar();
        }
    }
    if (ParamSistemLer(Sessao.EmpresaCodigo, 213) == QLatin1String("S")) {
        // The procedure's message is shown when there is one, and the page is shown either way.
        // Only a CHE of 'N' stops.
        StoredProc& sp = DMPE->ADOSPVerifCondicao;
        sp.set(QStringLiteral("COD"), CodigoSql(Sessao.VendaPedido).toLongLong());
        sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
        sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
        sp.set(QStringLiteral("CLI"), CodigoSql(Sessao.ClienteCodigo).toLongLong());
        sp.set(QStringLiteral("CHE"), QStringLiteral("S"));
        sp.set(QStringLiteral("MEN"), QString());
        sp.executar();
        const QString mensagem = sp.men().trimmed();
        const QString status = sp.che();
        if (!mensagem.isEmpty()) ui::Informar(mensagem);
        if (ganchos_.PaginaMostrar) ganchos_.PaginaMostrar();
        if (status == QLatin1String("N")) return false;
    }
    // With no instalments, the operator either takes a cash payment of the whole total or the
    // check stops.
    if (geraVenda && tela_.cxGrid1TableView2->rowCount() == 0) {
        if (!ui::Confirmar(operacaoNome() + QStringLiteral(" A Vista ?"))) {
            ui::Informar(QStringLiteral("O pagamento deve ser informado!"));
            return parar();
        }
        // A cash payment that did not reach the server leaves the sale here.
        if (!PagamentoAVistaGravar()) return parar();
    }
    if (Venda.Param.ParamVerifDCli) {
        // For this customer-data procedure, ABR 'S' opens the customer's data through the hook and
        // status 'C' clears the customer search. Any status but 'S' stops without showing the
        // payment page.
        StoredProc& sp = DMPE->ADOSPVerifDadosClie;
        sp.set(QStringLiteral("PED"), CodigoSql(Sessao.VendaPedido).toLongLong());
        sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
        sp.set(QStringLiteral("CLI"), CodigoSql(Sessao.ClienteCodigo).toLongLong());
        sp.set(QStringLiteral("TIP"), CodigoSql(Venda.VendaTipo).toLongLong());
        sp.set(QStringLiteral("MEN"), ganchos_.ClienteBuscaTexto ? ganchos_.ClienteBuscaTexto().trimmed() : QString());
        sp.executar();
        Venda.ProcMensagem = sp.men();
        Venda.ProcStatus = sp.che();
        if (sp.get(QStringLiteral("ABR")).asTrimmed() == QLatin1String("S") && ganchos_.ClienteDadosAbrir) ganchos_.ClienteDadosAbrir();
        if (!Venda.ProcMensagem.trimmed().isEmpty()) ui::Informar(Venda.ProcMensagem);
        if (Venda.ProcStatus == QLatin1String("C") && ganchos_.ClienteBuscaLimpar) ganchos_.ClienteBuscaLimpar();
        if (Venda.ProcStatus != QLatin1String("S")) return false;
    }
    // All checks passed, so the form enables its verification buttons.
    if (ganchos_.VerificacaoBotoesHabilitar) ganchos_.VerificacaoBotoesHabilitar();
    return true;
}

void PagamentoPagina::BBConfPagtoClick()
{
    // The sale's life decides first whether the payment may be entered; after that, an empty
    // operation name stops.
    if (!VidaEntrar(EntradaVenda::Pagamento)) return;
    if (operacaoNome().trimmed().isEmpty()) {
        ui::Erro(QStringLiteral("O Tipo deve ser informado!"));
        return;
    }
    // Whatever write of the sale is still unknown is settled first: found
    // (or found missing), the instalments and totals are read again and the
    // operator looks at them before the payment is confirmed.
    try {
        // A true result means an earlier write was settled just now: totals and list are read
        // again, and the operator confirms again. A DbError from settling is shown and stops.
        if (VendaAcertar()) {
            VendaSomarProduto();
            if (ParcelasCarregar())
                ui::Informar(QStringLiteral("A lista de parcelas foi lida de novo do servidor: confira o pagamento e confirme outra vez."));
            return;
        }
    } catch (const DbError& e) {
        ui::Erro(e.mensagem());
        return;
    }
    // The list below is the server's only while the sale is there: one
    // deleted, cancelled or finished elsewhere is told, never summed.
    if (ganchos_.VendaAbertaConferir && !ganchos_.VendaAbertaConferir()) return;
    // The checks below sum the list: rows of a read that failed are read again first.
    if (!ParcelasAtuais()) return;
    // Stops when an instalment holds a form code that matches no payment form.
    SqlQuery& q = DM1->Abrir(ParcelaSemFormaSql(Sessao.EmpresaCodigo, Sessao.VendaPedido));
    const QString conferido = q.isEmpty() ? QString() : q.field(QStringLiteral("conferido")).asTrimmed();
    q.close();
    if (conferido == QLatin1String("N")) {
        ui::Erro(QStringLiteral("Existe parcela sem informar forma de pagamento!"));
        return;
    }
    // The form prepares verification before the checks and shows it only after they all pass.
    if (ganchos_.VerificacaoPreparar) ganchos_.VerificacaoPreparar();
    // A check that stops leaves the sale on the payment page.
    if (!PagamentoConferir()) return;
    if (ganchos_.VerificacaoMostrar) ganchos_.VerificacaoMostrar();
}

void PagamentoPagina::SBCalcParcelClick()
{
    // A '*' is accepted as 'X' only in this preview, so 3*30 is read as 3X30. PagamentoGravar
    // parses the text unchanged.
    QString texto = tela_.cxButtonEdit1->text();
    texto.replace(QLatin1Char('*'), QLatin1Char('X'));
    TCondicaoPagamento c;
    QString mensagem;
    if (!CondicaoPagamentoInterpretar(texto, c, mensagem, QDate::currentDate())) {
        ui::Informar(mensagem);
        return;
    }
    auto logico = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    // Shows the parsed condition with one field per line, separated by carriage returns.
    ui::Informar(QStringList{
        QStringLiteral("Texto: ") + c.TextoOriginal,
        QStringLiteral("Tem entrada: ") + logico(c.TemEntrada),
        QStringLiteral("Valor entrada: ") + c.ValorEntrada.toBr(2, false),
        QStringLiteral("Qtd parcelas: ") + QString::number(c.QuantidadeParcelas),
        QStringLiteral("Primeira parcela: ") + c.PrimeiraParcela.toString(QStringLiteral("dd/MM/yyyy")),
        QStringLiteral("Periodicidade: ") + PeriodicidadeTexto(c.Periodicidade),
        QStringLiteral("Condição dias: ") + logico(c.CondicaoPagtoDias),
        QStringLiteral("Texto condição: ") + c.CondicaoPagtoDiasTexto,
    }.join(QLatin1Char('\r')));
}
