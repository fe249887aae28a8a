// The customer record's financial history and fiscal documents.
#include "UCadClieFinanceiro.h"
#include "UCadClie.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "core/UFunctionsPreco.h"
#include "platform/db/StoredProc.h"
#include "platform/money/Arredondar.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Day, month and four-digit year. The same pattern parses the typed period bounds and renders
// every date cell in the grids, so a typed bound must use exactly this layout to be accepted.
const QString DataFormato = QStringLiteral("dd/MM/yyyy");

// Wraps DataCompactaFormatar's text in single quotes so the date can be spliced straight into a
// filter string as an SQL literal.
QString literalData(const QDate& d) { return QLatin1Char('\'') + DataCompactaFormatar(d) + QLatin1Char('\''); }

// A period's bounds: each blank one left out, one that does not convert names its field.
bool periodo(QString& filtro, QString& invalido, const char* coluna, const QString& de, const char* campoDe, const QString& ate,
             const char* campoAte)
{
    // Index 0 pairs the lower bound with its edit's name and index 1 the upper bound. The names
    // are what the caller later passes to findChild to focus the offending field.
    const std::pair<const QString*, const char*> limites[] = {{&de, campoDe}, {&ate, campoAte}};
    for (int i = 0; i < 2; ++i) {
        const QString& texto = *limites[i].first;
        // When NumerosExtrair returns an empty string for the text, the bound is skipped and adds
        // no condition. Both bounds may be skipped this way.
        if (NumerosExtrair(texto).isEmpty()) continue;
        // The trimmed text must match DataFormato exactly. If the lower bound is valid and the
        // upper is not, filtro already holds the lower condition when false is returned, but both
        // callers then drop it because they return without setting sql.
        const QDate d = QDate::fromString(texto.trimmed(), DataFormato);
        if (!d.isValid()) {
            invalido = QLatin1String(limites[i].second);
            return false;
        }
        // Both bounds are inclusive: i == 0 gives ">=" and i == 1 gives "<=". For coluna
        // "DATABAIX" and a valid lower bound only, this appends " and DATABAIX >= " followed by
        // the quoted literal.
        filtro += QStringLiteral(" and %1 %2 ").arg(QLatin1String(coluna), i == 0 ? QStringLiteral(">=") : QStringLiteral("<=")) +
                  literalData(d);
    }
    // Also returned when both bounds were skipped, leaving filtro untouched.
    return true;
}

// Maps a three-item combo index to a flag test: 0 gives 'S', 1 gives 'N', and any other index adds
// nothing. Index 2 ("Todas") and -1 (no selection) fall in that last case.
QString escolha(int indice, const char* coluna)
{
    if (indice == 0) return QStringLiteral(" and %1='S'").arg(QLatin1String(coluna));
    if (indice == 1) return QStringLiteral(" and %1='N'").arg(QLatin1String(coluna));
    return {};
}

// Groups digits with the Brazilian Portuguese separator, e.g. 12345 becomes "12.345 ". The
// trailing space matches valorTexto, so counts and amounts in the summary panels are padded alike.
QString contagem(qint64 n) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n) + QLatin1Char(' '); }
// Uses Money::toBr with 2 and adds the same trailing space as contagem.
QString valorTexto(const Money& m) { return m.toBr(2) + QLatin1Char(' '); }

}  // namespace

// dias is positive when hoje is past vencimento. Nothing is charged while dias is at most
// diasAtraso. Once past that grace, both charges use all dias, not only the days beyond it: with
// diasAtraso 5, five days late costs nothing, while six days late charges interest for six days.
Encargos EncargosCalcular(const EncargosRegra& r, const Money& valor, const QDate& vencimento, const QDate& hoje)
{
    const qint64 dias = vencimento.daysTo(hoje);
    if (dias <= r.diasAtraso) return {};
    Encargos e;
    // The fine is a flat percentage of valor, independent of dias. For example, valor 200 with
    // multa 2 gives 4, passed through ArredondarCalculo with 4.
    e.multa = ArredondarCalculo(valor * r.multa / Money(100), 4);
    if (r.composto) {
        // The code treats JurosCalcular's result as valor plus interest over dias periods at rate
        // mora, so subtracting valor leaves only the compound interest.
        e.juros = ArredondarCalculo(JurosCalcular(QStringLiteral("S"), valor, r.mora, Money::fromUnits(dias)) - valor, 4);
    } else {
        // In simple mode mora is a rate per 30 days, scaled to dias. For example, mora 3 and 45
        // days give p = 4.5, and valor 200 then yields juros 9.
        const Money p = ArredondarCalculo(r.mora * Money::fromUnits(dias) / Money(30), 4);
        e.juros = ArredondarCalculo(valor * p / Money(100), 4);
    }
    return e;
}

// Lists only open titles (TITRECABERFECH='A') of the customer, joined to their payment form and
// company. Hidden titles are excluded unless ocultosVisiveis is set. The select order does not
// matter, since SBTitAbertClick reads the columns by name.
QString TitulosAbertosSql(int cliente, bool ocultosVisiveis)
{
    return QStringLiteral("select TITREC,TITRECDATA,TITRECNUMDOC,TITRECSALDO,TITRECSERI,TITRECVALOR,TITRECSALDPG,VALJUROS,FORMPAGTIPO,"
                          "EMPFANTASIA,EMPRESA.EMPCODIGO,TITOCULT from TIT_REC,FORMA_PAGTO,EMPRESA Where TIT_REC.EMPCODIGO=EMPRESA.EMPCODIGO "
                          "and  TIT_REC.CLIECODIGO=%1 and TIT_REC.FORMPAG=FORMA_PAGTO.FORMPAG and TITRECABERFECH='A'")
               .arg(cliente) +
           (ocultosVisiveis ? QString() : QStringLiteral(" and TITOCULT='N'"));
}

// The result is a suffix where each condition starts with " and", so it can follow the customer
// condition in both settlement queries. On an invalid date, campoInvalido is set and sql stays
// empty. Callers must check campoInvalido before using sql.
HistoricoFiltro BaixasFiltroMontar(const BaixasFiltroDados& d)
{
    HistoricoFiltro r;
    // Every settlement search is limited to SITUACAO = 'A', whatever the user picks.
    QString f = QStringLiteral(" and SITUACAO = 'A'");
    if (!d.ocultosVisiveis) f += QStringLiteral(" AND TITOCULT='N'");
    if (!periodo(f, r.campoInvalido, "DATABAIX", d.de, "EditBaixaDe", d.ate, "EditBaixaAte")) return r;
    // Matches the document number as a substring with % on both sides. The blank test trims, but
    // the pattern uses the untrimmed text.
    if (!d.documento.trimmed().isEmpty()) f += QStringLiteral(" and TITRECNUMDOC like ") + SqlTexto(QLatin1Char('%') + d.documento + QLatin1Char('%'));
    // An empty baixa means no BAIXSN condition. Otherwise only its first character is compared.
    if (!d.baixa.isEmpty()) f += QStringLiteral(" and BAIXSN=") + SqlTexto(d.baixa.left(1));
    r.sql = f;
    return r;
}

// Joins each settlement to its instalment, title, user, settlement type and company, then adds the
// filter and orders by settlement date. It selects 21 columns, and SBBaixasClick loads only the
// first 20 of them into the grid.
QString BaixasListaSql(int cliente, const QString& filtro)
{
    return QStringLiteral("Select CODBAIX,TIT_REC_BAIXA.TITREC,TIT_REC_BAIXA.PARCTITREC,DATABAIX,VALBAIX,VALTOTAL,ATRASO,MULTA,JUROS,DESCOTO,"
                          "PERCDESC,TIPO,PARTITRECVENC,VALPAGO,PARTITRECVAL,PARTITRECSALDPG,TITRECNUMDOC,USUARIO,nom_tpl,EMPFANTASIA,TITOCULT "
                          "From TIT_REC_BAIXA,PARCEL_TITREC,TIT_REC,USUARIO,TIPO_BAIXA,EMPRESA Where "
                          "TIT_REC_BAIXA.EMPCODIGO=TIT_REC.EMPCODIGO and TIT_REC.EMPCODIGO=EMPRESA.EMPCODIGO and "
                          "TIT_REC_BAIXA.USUCOD=USUARIO.USUCOD and TIT_REC_BAIXA.TITREC=TIT_REC.TITREC and "
                          "PARCEL_TITREC.TITREC=TIT_REC_BAIXA.TITREC and PARCEL_TITREC.EMPCODIGO=TIT_REC_BAIXA.EMPCODIGO and "
                          "PARCEL_TITREC.PARCTITREC=TIT_REC_BAIXA.PARCTITREC and TIT_REC_BAIXA.TIPO=TIPO_BAIXA.cod_tpl and "
                          "TIT_REC.CLIECODIGO=%1")
               .arg(cliente) +
           filtro + QStringLiteral(" Order by DATABAIX");
}

// Gets the aggregates behind ResumoBaixas. It takes the same filter string as the list, so every
// column the filter uses must be reachable from the three tables joined here, or this query fails
// while the list works.
QString BaixasTotaisSql(int cliente, const QString& filtro)
{
    return QStringLiteral("Select Count(CODBAIX) QUANT,Sum(VALBAIX) VALBAIX,Sum(VALTOTAL) VALTOTAL,Max(VALTOTAL) MAIOR,Min(VALTOTAL) MENOR,"
                          "Sum(ATRASO) ATRASO,Max(ATRASO) MAIORATR,Min(ATRASO) MENORATR,Sum(MULTA) MULTA,Sum(JUROS) JUROS,Sum(DESCOTO) DESCOTO "
                          "From TIT_REC_BAIXA,TIT_REC,TIPO_BAIXA Where TIT_REC_BAIXA.EMPCODIGO=TIT_REC.EMPCODIGO and "
                          "TIT_REC_BAIXA.TITREC=TIT_REC.TITREC and TIT_REC.CLIECODIGO=%1 and TIT_REC_BAIXA.TIPO=TIPO_BAIXA.cod_tpl")
               .arg(cliente) +
           filtro;
}

QString ChequesSql(int cliente, const ChequesFiltroDados& d)
{
    // Indexed by the cheque-situation combo. Caixa maps to "A", Custodia to "CT" and so on up to
    // Repassado mapping to "TF", so the combo's item order must follow this array.
    static const char* const situacoes[] = {"A", "CT", "DP", "DC", "DV", "TF"};
    QString s = QStringLiteral("Select LANCCHEQ,LANCHEQNOMECHEQ,LANCHEQTIPCHEQ,LANCHEQVALOR,LANCHEQPROPTERC,LANCHEQNOMENOCLIE,LANCHEQNUMCHEQ,"
                               "LANCHEQCOMP,LANCHEQVENC,LANCHEQCONTA,LANCHEQAGENCIA,LANCHEDAT,LANCHEQSERIE,BANCNOME,PEDIDO,LANCHEQABFE,MOTIVODEV,"
                               "LANCHEQBAIXDAT,EMPNOME From LANC_CHEQ,BANCO,EMPRESA Where LANC_CHEQ.EMPCODIGO=EMPRESA.EMPCODIGO and "
                               "LANCHEQBANCO=BANCO and CLIECODIGO=%1")
                    .arg(cliente);
    if (d.situacao >= 0 && d.situacao < 6) s += QStringLiteral(" and LANCHEQSITUAC='%1'").arg(QLatin1String(situacoes[d.situacao]));
    // With restrito set, cheques whose EXCLUIDO is 'S' are hidden.
    if (d.restrito) s += QStringLiteral(" and EXCLUIDO<>'S'");
    if (d.status == 0) s += QStringLiteral(" and LANCHEQABFE='A'");
    else if (d.status == 1) s += QStringLiteral(" and LANCHEQABFE='PG'");
    if (d.tipo == 0) s += QStringLiteral(" and LANCHEQTIPCHEQ='A'");
    else if (d.tipo == 1) s += QStringLiteral(" and LANCHEQTIPCHEQ='P'");
    if (d.cheque == 0) s += QStringLiteral(" and LANCHEQPROPTERC='P'");
    else if (d.cheque == 1) s += QStringLiteral(" and LANCHEQPROPTERC='T'");
    return s + QStringLiteral(" Order by BANCNOME");
}

// Unlike the settlement filter, this one may be empty. With every combo on "Todas", consolidar
// checked and all fields blank, NotasSql returns all of the customer's notes.
HistoricoFiltro NotasFiltroMontar(const NotasFiltroDados& d)
{
    HistoricoFiltro r;
    QString f;
    // Without consolidation, only notes of the company passed in d.empresa are shown. SBPesqClick
    // fills it with the session's company.
    if (!d.consolidar) f += QStringLiteral(" and EMPCODIGO = %1").arg(d.empresa);
    f += escolha(d.emitidas, "NFIMP") + escolha(d.pedido, "PEDIDOSN");
    if (!periodo(f, r.campoInvalido, "DATFAT", d.de, "EditNFDe", d.ate, "EditNFAte")) return r;
    if (!d.numero.trimmed().isEmpty()) f += QStringLiteral(" and NF like ") + SqlTexto(QLatin1Char('%') + d.numero + QLatin1Char('%'));
    // The model is compared exactly, while the number and the nature are matched as substrings.
    if (!d.modelo.trimmed().isEmpty()) f += QStringLiteral(" and MODELO=") + SqlTexto(d.modelo);
    if (!d.natureza.trimmed().isEmpty()) f += QStringLiteral(" and NATUREZA like ") + SqlTexto(QLatin1Char('%') + d.natureza + QLatin1Char('%'));
    f += escolha(d.canceladas, "CANCELADA");
    r.sql = f;
    return r;
}

// The filter follows the customer condition and must begin with " and", as NotasFiltroMontar
// produces it.
QString NotasSql(int cliente, const QString& filtro)
{
    return QStringLiteral("Select NF,MODELO,NFDATA,DATFAT,VALSER,VALISS,NFVALTOTAL,NATUREZA,NFVALPROD,NFQUATVOL,PEDIDOSN,CAIREC From "
                          "NOTA_FISCAL Where CLIECODIGO = %1")
               .arg(cliente) +
           filtro + QStringLiteral(" Order by NF");
}

// Parenting to pagina ties this object's lifetime to the financial page. The tabs are built inside
// pagina and the fiscal-document controls inside paginaNotas. form_ is kept only to find, by
// object name, the edit to focus after a date error.
TCadClieFinanceiro::TCadClieFinanceiro(TFCadClie* form, QWidget* pagina, QWidget* paginaNotas) : QObject(pagina), form_(form)
{
    setObjectName(QStringLiteral("Financeiro"));
    const auto grade = CadClieGrade;
    const auto data = CadClieData;
    PageControlFinanceiro = new QTabWidget(pagina);
    PageControlFinanceiro->setObjectName(QStringLiteral("PageControlFinanceiro"));
    // The pages are created without a parent; addTab reparents them to PageControlFinanceiro.
    TSTitAberto = new QWidget;
    TSTitBaixados = new QWidget;
    TSCheques = new QWidget;
    TSTitAberto->setObjectName(QStringLiteral("TSTitAberto"));
    TSTitBaixados->setObjectName(QStringLiteral("TSTitBaixados"));
    TSCheques->setObjectName(QStringLiteral("TSCheques"));
    PageControlFinanceiro->addTab(TSTitAberto, QStringLiteral("Titulos em Aberto"));
    PageControlFinanceiro->addTab(TSTitBaixados, QStringLiteral("Titulos Baixados"));
    PageControlFinanceiro->addTab(TSCheques, QStringLiteral("Cheques"));
    (new QVBoxLayout(pagina))->addWidget(PageControlFinanceiro);

    // Open receivables.
    GradeTitulos = grade(TSTitAberto, "GradeTitulos",
                         {QStringLiteral("Oculto"), QString::fromUtf8("Lançamento"), QString::fromUtf8("Nº Documento"), QStringLiteral("Serie"),
                          QStringLiteral("Forma Pagto"), QStringLiteral("Vlr. do Titulo"), QStringLiteral("Vlr Pago"), QStringLiteral("Vlr Juros"),
                          QStringLiteral("Saldo Devedor"), QStringLiteral("Empresa"), QStringLiteral("TITREC")},
                         ADOQTitulos);
    ADOQTitulos->definirMarca(0);
    // Columns 5 to 8 hold the title value, paid amount, interest and balance. They are shown with
    // two decimals and summed in the grid's summary, while column 1 is counted.
    for (int c : {5, 6, 7, 8}) {
        ADOQTitulos->definirCasas(c, 2);
        ADOQTitulos->definirResumo(c, TabelaModelo::Resumo::Soma);
    }
    ADOQTitulos->definirResumo(1, TabelaModelo::Resumo::Contagem);
    // Column 10 keeps the TITREC key out of sight. parcelasMostrar reads it by this index to find
    // the title's instalments, so it must stay the last column.
    GradeTitulos->colunaVisivel(10, false);
    GradeParcelas = grade(TSTitAberto, "GradeParcelas",
                          {QStringLiteral("Parcela"), QStringLiteral("Vlr. Parcela"), QStringLiteral("Vlr. Desconto"), QStringLiteral("Vencimento"),
                           QStringLiteral("Vlr. Multa"), QStringLiteral("Vlr. Juros"), QStringLiteral("Baixa"), QStringLiteral("Saldo"),
                           QStringLiteral("Vlr. Pago")},
                          ADOQParcelas);
    // Only money columns get two decimals; columns 3 and 6 already hold formatted dates.
    for (int c : {1, 2, 4, 5, 7, 8}) ADOQParcelas->definirCasas(c, 2);
    ResumoAberto = new GradeVertical(TSTitAberto);
    ResumoAberto->setObjectName(QStringLiteral("ResumoAberto"));
    // Each key is the name SBTitAbertClick passes to definir. "Encargos" and "ValorJuros" share
    // the same legend but hold different figures: the computed fine plus interest on overdue
    // instalments, and the stored VALJUROS sum.
    const std::pair<const char*, const char*> resumo[] = {
        {"SaldoVencido", " Saldo Vencido :"}, {"Encargos", " Valor Juros :"},       {"TotalReceber", " Total a Receber :"},
        {"SaldoDevedor", " Saldo Devedor :"}, {"QuantTitulos", " Quant. Titulos :"}, {"QuantParcelas", " Quant. parcelas :"},
        {"ValorPago", " Valor Pago :"},       {"ValorJuros", " Valor Juros :"},       {"Amortizado", " Valor Amortzado :"}};
    for (const auto& [nome, legenda] : resumo) ResumoAberto->linhaAdicionar(QLatin1String(nome), QLatin1String(legenda));
    auto* la = new QVBoxLayout(TSTitAberto);
    la->addWidget(GradeTitulos, 2);
    la->addWidget(GradeParcelas, 1);
    la->addWidget(ResumoAberto, 1);

    // Settlements.
    EditBaixaDe = data(TSTitBaixados, "EditBaixaDe");
    EditBaixaAte = data(TSTitBaixados, "EditBaixaAte");
    EditBaixaDocumento = CadClieCampo(TSTitBaixados, "EditBaixaDocumento");
    CBBaixa = CadClieLista(TSTitBaixados, "CBBaixa");
    // SBBaixasClick maps index 0 to "S" and 1 to "N", and the default index 2 applies no
    // settled-flag filter.
    CBBaixa->addItems({QStringLiteral("Sim"), QString::fromUtf8("Não"), QStringLiteral("Todos")});
    CBBaixa->setCurrentIndex(2);
    BBPesqBaixa = CadClieBotao(TSTitBaixados, "BBPesqBaixa", "Pesquisar Baixa");
    GradeBaixas = grade(TSTitBaixados, "GradeBaixas",
                        {QString::fromUtf8("Cód. Baixa"), QString::fromUtf8("Cód Lanç."), QStringLiteral("Parcela"), QStringLiteral("Baixa"),
                         QStringLiteral("Vlr Amortizado"), QStringLiteral("Vlr Recebido"), QStringLiteral("Pontualidade"), QStringLiteral("Vlr. Multa"),
                         QStringLiteral("Vlr. Juros"), QStringLiteral("Vlr. Desconto"), QStringLiteral("% Desconto"), QStringLiteral("Tipo"),
                         QStringLiteral("Vencimento"), QStringLiteral("Vlr Pago"), QStringLiteral("Vlr Parcela"), QStringLiteral("Saldo"),
                         QString::fromUtf8("Nº Documento"), QStringLiteral("Usuario"), QStringLiteral("Tipo de Baixa"), QStringLiteral("Empresa")},
                        ADOQBaixas);
    // The money columns, counted from zero in the order of BaixasListaSql's select list.
    for (int c : {4, 5, 7, 8, 9, 13, 14, 15}) ADOQBaixas->definirCasas(c, 2);
    ADOQBaixas->definirResumo(0, TabelaModelo::Resumo::Contagem);
    for (int c : {4, 5, 7, 8, 9}) ADOQBaixas->definirResumo(c, TabelaModelo::Resumo::Soma);
    ResumoBaixas = new GradeVertical(TSTitBaixados);
    ResumoBaixas->setObjectName(QStringLiteral("ResumoBaixas"));
    // Keys must match the names SBBaixasClick fills in.
    const std::pair<const char*, const char*> totais[] = {
        {"Quant", " Quant. Baixas :"},        {"TotalPago", " Total Pago :"},         {"Amortizado", " Total Amortizado :"},
        {"MediaAtraso", " Media de Atraso :"}, {"Juros", " Total de Juros :"},         {"Multa", " Total de Multa"},
        {"Desconto", " Total Desconto :"},     {"PercDesconto", " % Desconto :"},      {"Maior", " Maior Vlr. Pago :"},
        {"Menor", " Menor Vlr. Pago :"},       {"MaiorAtraso", " Maior Atraso :"},     {"MenorAtraso", " Menor Atraso :"}};
    for (const auto& [nome, legenda] : totais) ResumoBaixas->linhaAdicionar(QLatin1String(nome), QLatin1String(legenda));
    auto* lb = new QVBoxLayout(TSTitBaixados);
    auto* fb = new QHBoxLayout;
    fb->addWidget(new QLabel(QStringLiteral("Baixado de :"), TSTitBaixados));
    fb->addWidget(EditBaixaDe);
    fb->addWidget(new QLabel(QStringLiteral("ate"), TSTitBaixados));
    fb->addWidget(EditBaixaAte);
    fb->addWidget(new QLabel(QStringLiteral("Documento:"), TSTitBaixados));
    fb->addWidget(EditBaixaDocumento);
    fb->addWidget(new QLabel(QStringLiteral("Baixa"), TSTitBaixados));
    fb->addWidget(CBBaixa);
    fb->addWidget(BBPesqBaixa);
    lb->addLayout(fb);
    lb->addWidget(GradeBaixas, 2);
    lb->addWidget(ResumoBaixas, 1);

    // Cheques.
    auto lista = [this](const char* nome, const QStringList& itens, int inicial) {
        QComboBox* c = CadClieLista(TSCheques, nome);
        c->addItems(itens);
        c->setCurrentIndex(inicial);
        return c;
    };
    CBChequeSituacao = lista("CBChequeSituacao",
                             {QStringLiteral("Caixa"), QStringLiteral("Custodia"), QStringLiteral("Deposito"), QStringLiteral("Descontado"),
                              QStringLiteral("Devolvido"), QStringLiteral("Repassado"), QStringLiteral("Todos")},
                             0);
    CBChequeStatus = lista("CBChequeStatus", {QStringLiteral("Aberto"), QStringLiteral("Liquidado"), QStringLiteral("Todos")}, 0);
    CBChequeTipo = lista("CBChequeTipo", {QStringLiteral("A vista"), QStringLiteral("Pre datado"), QStringLiteral("Todos")}, 2);
    CBChequeProprio = lista("CBChequeProprio", {QStringLiteral("Proprio"), QStringLiteral("Terceiro"), QStringLiteral("Todos")}, 2);
    BBPesqCheque = CadClieBotao(TSCheques, "BBPesqCheque", "Pesquisar");
    GradeCheques = grade(TSCheques, "GradeCheques",
                         {QString::fromUtf8("Código"), QStringLiteral("Status"), QStringLiteral("Baixa"), QStringLiteral("Tipo"), QStringLiteral("Data"),
                          QStringLiteral("Vencimento"), QStringLiteral("Emitente"), QStringLiteral("Banco"), QStringLiteral("Comp."),
                          QStringLiteral("Agencia"), QStringLiteral("Conta"), QString::fromUtf8("Nº Cheque"), QStringLiteral("Serie"),
                          QStringLiteral("Valor"), QStringLiteral("Motivo"), QStringLiteral("Pedido"), QStringLiteral("Loja")},
                         ADOQCheques);
    const QStyle* st = pagina->style();
    // In the status column (1) and the type column (3), cells holding these codes get a standard
    // style icon with the given text. The codes are the same ones ChequesSql filters on.
    ADOQCheques->definirImagem(1, QStringLiteral("A"), st->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Em Aberto"));
    ADOQCheques->definirImagem(1, QStringLiteral("PG"), st->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Liquidado"));
    ADOQCheques->definirImagem(3, QStringLiteral("A"), st->standardIcon(QStyle::SP_ArrowRight), QStringLiteral("Avista"));
    ADOQCheques->definirImagem(3, QStringLiteral("P"), st->standardIcon(QStyle::SP_FileDialogDetailedView), QString::fromUtf8("Pré Datado"));
    ADOQCheques->definirResumo(0, TabelaModelo::Resumo::Contagem);
    // Column 13 holds the cheque value that is summed; column 0 is counted.
    ADOQCheques->definirResumo(13, TabelaModelo::Resumo::Soma);
    auto* lc = new QVBoxLayout(TSCheques);
    auto* fc = new QHBoxLayout;
    const std::pair<const char*, QComboBox*> escolhas[] = {
        {"Situação", CBChequeSituacao}, {"Status", CBChequeStatus}, {"Tipo de Cheque", CBChequeTipo}, {"Cheque", CBChequeProprio}};
    for (const auto& [legenda, c] : escolhas) {
        fc->addWidget(new QLabel(QString::fromUtf8(legenda), TSCheques));
        fc->addWidget(c);
    }
    fc->addWidget(BBPesqCheque);
    lc->addLayout(fc);
    lc->addWidget(GradeCheques, 1);

    // Fiscal documents.
    CKConsolidar = new QCheckBox(QStringLiteral("Consolidar empresas"), paginaNotas);
    CKConsolidar->setObjectName(QStringLiteral("CKConsolidar"));
    // The item order Sim, Não, Todas matches escolha's 0, 1 and other mapping. Emitted and
    // cancelled notes start on Não, the order flag on Todas.
    auto simNao = [paginaNotas](const char* nome, const char* todos, int inicial) {
        QComboBox* c = CadClieLista(paginaNotas, nome);
        c->addItems({QStringLiteral("Sim"), QString::fromUtf8("Não"), QLatin1String(todos)});
        c->setCurrentIndex(inicial);
        return c;
    };
    CBNFEmitidas = simNao("CBNFEmitidas", "Todas", 1);
    CBNFPedido = simNao("CBNFPedido", "Todas", 2);
    CBNFCanceladas = simNao("CBNFCanceladas", "Todas", 1);
    // These names must equal those periodo reports for the note period.
    EditNFDe = data(paginaNotas, "EditNFDe");
    EditNFAte = data(paginaNotas, "EditNFAte");
    EditNFNumero = CadClieCampo(paginaNotas, "EditNFNumero");
    EditNFModelo = CadClieCampo(paginaNotas, "EditNFModelo", 2);
    EditNFNatureza = CadClieCampo(paginaNotas, "EditNFNatureza");
    BBPesqNF = CadClieBotao(paginaNotas, "BBPesqNF", "Pesquisar");
    GradeNotas = grade(paginaNotas, "GradeNotas",
                       {QStringLiteral("NF"), QStringLiteral("Modelo"), QStringLiteral("Data"), QStringLiteral("Faturamento"),
                        QString::fromUtf8("Vlr. Serviços"), QStringLiteral("Vlr. ISS"), QStringLiteral("Vlr. Total"), QStringLiteral("Natureza"),
                        QStringLiteral("Vlr. Produtos"), QStringLiteral("Volumes"), QStringLiteral("Pedido"), QStringLiteral("Caixa")},
                       ADOQNotas);
    for (int c : {4, 5, 6, 8}) ADOQNotas->definirCasas(c, 2);
    auto* ln = new QVBoxLayout(paginaNotas);
    auto* fn = new QGridLayout;
    const std::pair<const char*, QWidget*> filtros[] = {
        {"NF Emitidas", CBNFEmitidas}, {"Pedido", CBNFPedido},       {"Canceladas", CBNFCanceladas}, {"Emissão de", EditNFDe},
        {"ate", EditNFAte},            {"Numero N.F.", EditNFNumero}, {"Modelo", EditNFModelo},       {"Natureza Op", EditNFNatureza}};
    // Places the eight filters four per row, each label in an even column and its widget right
    // after it. For example, the sixth entry (i = 5) goes to row 1, columns 2 and 3.
    int i = 0;
    for (const auto& [legenda, w] : filtros) {
        fn->addWidget(new QLabel(QString::fromUtf8(legenda), paginaNotas), i / 4, (i % 4) * 2);
        fn->addWidget(w, i / 4, (i % 4) * 2 + 1);
        ++i;
    }
    // The checkbox spans the first two columns of the third row, and the search button sits at the
    // far right of that row.
    fn->addWidget(CKConsolidar, 2, 0, 1, 2);
    fn->addWidget(BBPesqNF, 2, 7);
    ln->addLayout(fn);
    ln->addWidget(GradeNotas, 1);

    // Showing a tab reruns that tab's queries, so each tab is refreshed every time it is shown.
    connect(PageControlFinanceiro, &QTabWidget::currentChanged, this, ui::guardado([this] { TabSheet7Show(); }));
    // Changing the title row only rebuilds the instalment grid from the cached rows, with no
    // database query.
    connect(GradeTitulos, &Grade::linhaMudou, this, [this] { parcelasMostrar(); });
    connect(BBPesqBaixa, &QPushButton::clicked, this, ui::guardado([this] { SBBaixasClick(); }));
    // activated fires on each user pick, even of the same item, so choosing an option always
    // reruns the search.
    connect(CBBaixa, &QComboBox::activated, this, ui::guardado([this] { SBBaixasClick(); }));
    for (QLineEdit* e : {EditBaixaDe, EditBaixaAte, EditBaixaDocumento})
        connect(e, &QLineEdit::returnPressed, this, ui::guardado([this] { SBBaixasClick(); }));
    connect(BBPesqCheque, &QPushButton::clicked, this, ui::guardado([this] { SBPesqCheqClick(); }));
    for (QComboBox* c : {CBChequeSituacao, CBChequeStatus, CBChequeTipo, CBChequeProprio})
        connect(c, &QComboBox::activated, this, ui::guardado([this] { SBPesqCheqClick(); }));
    connect(BBPesqNF, &QPushButton::clicked, this, ui::guardado([this] { SBPesqClick(); }));
    for (QLineEdit* e : {EditNFDe, EditNFAte, EditNFNumero, EditNFModelo, EditNFNatureza})
        connect(e, &QLineEdit::returnPressed, this, ui::guardado([this] { SBPesqClick(); }));
}

void TCadClieFinanceiro::TabSheet7Show()
{
    // Only the visible page is reloaded. The fiscal-document page is not in this tab widget and is
    // searched only on demand.
    QWidget* p = PageControlFinanceiro->currentWidget();
    if (p == TSTitAberto) SBTitAbertClick();
    else if (p == TSTitBaixados) SBBaixasClick();
    else if (p == TSCheques) SBPesqCheqClick();
}

void TCadClieFinanceiro::SBTitAbertClick()
{
    // Reads the current customer and its hidden-title setting from the shared CadClie state.
    const int cliente = CadClie.CadClieCodigo;
    const bool ocultos = CadClie.CadClieTitulosOcultos == u"S";
    // The aggregate queries use TITOCULT <> :OCUL. 'T' differs from both 'S' and 'N', so no title
    // is excluded; 'S' drops hidden titles, matching TitulosAbertosSql's TITOCULT='N'.
    const QVariantMap ocul{{QStringLiteral("CLI"), cliente}, {QStringLiteral("OCUL"), ocultos ? QStringLiteral("T") : QStringLiteral("S")}};
    // 1. Titles.
    const auto titulos = CadClieConsultar(TitulosAbertosSql(cliente, ocultos));
    ADOQTitulos->limpar();
    for (const QVariantMap& m : titulos) {
        auto v = [&m](const char* c) { return m.value(QLatin1String(c)); };
        // The values follow the grid's column order, ending with the key that goes into the hidden
        // column 10.
        ADOQTitulos->adicionar({v("TITOCULT").toString().trimmed(), v("TITRECDATA").toDate().toString(DataFormato),
                                v("TITRECNUMDOC").toString().trimmed(), v("TITRECSERI").toString().trimmed(), v("FORMPAGTIPO").toString().trimmed(),
                                v("TITRECVALOR"), v("TITRECSALDPG"), v("VALJUROS"), v("TITRECSALDO"), v("EMPFANTASIA").toString().trimmed(),
                                v("TITREC").toString().trimmed()});
    }
    // 2. Instalments under each title.
    {
        // Fetches every instalment of the customer (for the session user) in one call, instead of
        // querying per title. parcelas_ holds the rows and parcelasPorTitulo_ maps each trimmed
        // TITREC to their positions in it.
        StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_CLIENTE_RECEB_PARCEL"));
        sp.retorno().entrada(QStringLiteral("CLI"), ParamTipo::Integer).entrada(QStringLiteral("USU"), ParamTipo::Integer);
        sp.set(QStringLiteral("CLI"), cliente);
        sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
        sp.abrir();
        const ResultSet& rs = sp.resultado().result();
        // Both caches are cleared together so that no stored position points into rows from an
        // earlier load.
        parcelas_.clear();
        parcelasPorTitulo_.clear();
        parcelas_.reserve(rs.linhas.size());
        for (const QVariantList& l : rs.linhas) {
            QVariantMap m;
            // Column names are uppercased so parcelasMostrar can read the fields by uppercase
            // names.
            for (int c = 0; c < rs.colunas.size(); ++c) m.insert(rs.colunas[c].toUpper(), l.value(c));
            // The position is recorded before push_back, so it equals the index m is about to
            // occupy.
            parcelasPorTitulo_[m.value(QStringLiteral("TITREC")).toString().trimmed()].push_back(int(parcelas_.size()));
            parcelas_.push_back(std::move(m));
        }
        sp.fechar();
    }
    // The first title becomes current. parcelasMostrar then runs in every case, so the instalment
    // grid is also emptied when the customer has no open titles.
    if (!titulos.empty()) GradeTitulos->linhaDefinir(0);
    parcelasMostrar();
    // 3. Sums.
    const auto somas = CadClieConsultar(
        QStringLiteral("Select Count(TITREC) QUANT,Sum(TITRECSALDO) SALDO,Sum(TITRECSALDPG) PAGO,Sum(VALJUROS) JUROS,"
                       "Sum(TITRECVALOR-TITRECSALDO) AMORT From TIT_REC Where CLIECODIGO=:CLI and TITRECABERFECH='A' and TITOCULT <> :OCUL"),
        ocul);
    // Counts the open instalments of the customer's open or closed titles, subject to the same
    // hidden-title rule. Rows with a null due date are not counted.
    const auto parcelas = CadClieConsultar(
        QStringLiteral("Select Count(PARTITRECVENC) QUANT From PARCEL_TITREC P join TIT_REC T on T.TITREC=P.TITREC and "
                       "T.EMPCODIGO=P.EMPCODIGO Where T.CLIECODIGO=:CLI and PARTITRECABFEC='A' and TITOCULT <> :OCUL"),
        ocul);
    // An instalment is overdue when its due date is on or before today. One due today counts in
    // the overdue balance, but EncargosCalcular sees 0 days and adds no charges.
    QVariantMap vencidas = ocul;
    vencidas.insert(QStringLiteral("DATA"), DataIsoFormatar(QDate::currentDate()));
    const auto atrasadas = CadClieConsultar(
        QStringLiteral("Select PARTITRECVENC,PARTITRECSALDPG From PARCEL_TITREC P join TIT_REC T on T.TITREC=P.TITREC and "
                       "T.EMPCODIGO=P.EMPCODIGO Where T.CLIECODIGO=:CLI and PARTITRECABFEC='A' and TITOCULT <> :OCUL and PARTITRECVENC <= :DATA"),
        vencidas);
    // 4. Fine and interest of each overdue instalment.
    EncargosRegra regra{CadClie.CadClieMulta, CadClie.CadClieMora, CadClie.CadClieDiasAtraso, CadClie.CadClieJuroComposto == u"S"};
    Money vencido, multas, juros;
    const QDate hoje = QDate::currentDate();
    for (const QVariantMap& m : atrasadas) {
        // Charges are worked out on the instalment's remaining balance, not its original value.
        const Money valor = Money::fromVariant(m.value(QStringLiteral("PARTITRECSALDPG")));
        vencido += valor;
        const Encargos e = EncargosCalcular(regra, valor, m.value(QStringLiteral("PARTITRECVENC")).toDate(), hoje);
        multas += e.multa;
        juros += e.juros;
    }
    const Money encargos = juros + multas;
    // If the sums query returns no row, every summary figure reads as zero from the empty map.
    const QVariantMap s = somas.empty() ? QVariantMap() : somas.front();
    auto soma = [&s](const char* c) { return Money::fromVariant(s.value(QLatin1String(c))); };
    ResumoAberto->definir(QStringLiteral("SaldoVencido"), valorTexto(vencido));
    ResumoAberto->definir(QStringLiteral("Encargos"), valorTexto(encargos));
    // The amount to receive now is the overdue balance plus the fines and interest computed above.
    // Instalments not yet due are left out.
    ResumoAberto->definir(QStringLiteral("TotalReceber"), valorTexto(vencido + encargos));
    ResumoAberto->definir(QStringLiteral("SaldoDevedor"), valorTexto(soma("SALDO")));
    ResumoAberto->definir(QStringLiteral("QuantTitulos"), contagem(s.value(QStringLiteral("QUANT")).toLongLong()));
    ResumoAberto->definir(QStringLiteral("QuantParcelas"),
                          contagem(parcelas.empty() ? 0 : parcelas.front().value(QStringLiteral("QUANT")).toLongLong()));
    ResumoAberto->definir(QStringLiteral("ValorPago"), valorTexto(soma("PAGO")));
    ResumoAberto->definir(QStringLiteral("ValorJuros"), valorTexto(soma("JUROS")));
    ResumoAberto->definir(QStringLiteral("Amortizado"), valorTexto(soma("AMORT")));
}

void TCadClieFinanceiro::parcelasMostrar()
{
    // With no current row the key is empty, no cache entry is found, and the instalment grid stays
    // empty.
    const int l = GradeTitulos->linhaAtual();
    const QString titulo = l >= 0 && l < ADOQTitulos->rowCount() ? ADOQTitulos->valor(l, 10).toString() : QString();
    ADOQParcelas->limpar();
    const auto it = parcelasPorTitulo_.constFind(titulo);
    if (it == parcelasPorTitulo_.cend()) return;
    for (int i : *it) {
        // Positions come from the latest load, so they stay valid until SBTitAbertClick clears the
        // caches.
        const QVariantMap& m = parcelas_[size_t(i)];
        auto v = [&m](const char* c) { return m.value(QLatin1String(c)); };
        // Reads the stored procedure's column names uppercased, in the grid's column order, with
        // dates formatted.
        ADOQParcelas->adicionar({v("PARCEL"), v("VALPAR"), v("VALDES"), v("DATVEN").toDate().toString(DataFormato), v("VALMUL"), v("VALJUR"),
                                 v("DATBAI").toDate().toString(DataFormato), v("VALSAL"), v("VALPAG")});
    }
}

void TCadClieFinanceiro::SBBaixasClick()
{
    BaixasFiltroDados d;
    d.ocultosVisiveis = CadClie.CadClieTitulosOcultos == u"S";
    d.de = EditBaixaDe->text();
    d.ate = EditBaixaAte->text();
    d.documento = EditBaixaDocumento->text();
    d.baixa = CBBaixa->currentIndex() == 0 ? QStringLiteral("S") : CBBaixa->currentIndex() == 1 ? QStringLiteral("N") : QString();
    const HistoricoFiltro f = BaixasFiltroMontar(d);
    // On an invalid date, an error is shown, the edit named by the filter gets the focus, and
    // neither query runs. The grid and totals keep their previous content.
    if (!f.campoInvalido.isEmpty()) {
        ui::Erro(QStringLiteral("Data invalida!"));
        if (auto* w = form_->findChild<QWidget*>(f.campoInvalido)) w->setFocus();
        return;
    }
    // The same row is current after the search.
    const int atual = GradeBaixas->linhaAtual();
    // The settlement code of the current row is remembered, or 0 when there is none.
    const QVariant codigo = atual >= 0 && atual < ADOQBaixas->rowCount() ? ADOQBaixas->valor(atual, 0) : QVariant(0);
    SqlQuery& q = DM1->Abrir(BaixasListaSql(CadClie.CadClieCodigo, f.sql));
    ResultSet rs = q.takeResult();
    q.close();
    // Loads grid columns 0 to 19 from the first 20 selected fields, which leaves out TITOCULT, the
    // last one.
    ADOQBaixas->carregar(std::move(rs.linhas), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    // Every row whose code equals the remembered one is made current in turn, so the last match
    // wins. With no match, linhaDefinir is never called.
    for (int l = 0; l < ADOQBaixas->rowCount(); ++l)
        if (ADOQBaixas->valor(l, 0) == codigo) GradeBaixas->linhaDefinir(l);
    // Uses the same filter as the list, so the totals describe exactly the rows shown.
    const auto t = CadClieConsultar(BaixasTotaisSql(CadClie.CadClieCodigo, f.sql));
    const QVariantMap m = t.empty() ? QVariantMap() : t.front();
    auto v = [&m](const char* c) { return Money::fromVariant(m.value(QLatin1String(c))); };
    const qint64 quant = m.value(QStringLiteral("QUANT")).toLongLong();
    ResumoBaixas->definir(QStringLiteral("Quant"), contagem(quant));
    ResumoBaixas->definir(QStringLiteral("TotalPago"), valorTexto(v("VALTOTAL")));
    ResumoBaixas->definir(QStringLiteral("Amortizado"), valorTexto(v("VALBAIX")));
    // The average delay is the summed ATRASO over the settlement count, passed through
    // ArredondarCalculo with 0 places. For example, 10 days over 3 settlements gives about 3.33
    // before rounding. A zero count shows "0" and avoids dividing by zero.
    ResumoBaixas->definir(QStringLiteral("MediaAtraso"), quant > 0 ? contagem(ArredondarCalculo(v("ATRASO") / Money::fromUnits(quant), 0).inteiro())
                                                                    : QStringLiteral("0"));
    ResumoBaixas->definir(QStringLiteral("Juros"), valorTexto(v("JUROS")));
    ResumoBaixas->definir(QStringLiteral("Multa"), valorTexto(v("MULTA")));
    ResumoBaixas->definir(QStringLiteral("Desconto"), valorTexto(v("DESCOTO")));
    // The discount percentage is DESCOTO × 100 / VALTOTAL, guarded so a zero or negative total
    // gives zero. For example, a discount of 50 on a total of 1000 shows 5.
    ResumoBaixas->definir(QStringLiteral("PercDesconto"),
                          valorTexto(v("VALTOTAL") > Money() ? v("DESCOTO") * Money(100) / v("VALTOTAL") : Money()));
    ResumoBaixas->definir(QStringLiteral("Maior"), valorTexto(v("MAIOR")));
    ResumoBaixas->definir(QStringLiteral("Menor"), valorTexto(v("MENOR")));
    // The delay extremes are shown as whole counts, not money.
    ResumoBaixas->definir(QStringLiteral("MaiorAtraso"), contagem(m.value(QStringLiteral("MAIORATR")).toLongLong()));
    ResumoBaixas->definir(QStringLiteral("MenorAtraso"), contagem(m.value(QStringLiteral("MENORATR")).toLongLong()));
}

void TCadClieFinanceiro::SBPesqCheqClick()
{
    ChequesFiltroDados d;
    d.situacao = CBChequeSituacao->currentIndex();
    d.status = CBChequeStatus->currentIndex();
    d.tipo = CBChequeTipo->currentIndex();
    d.cheque = CBChequeProprio->currentIndex();
    // The shared CadClie flag decides whether cheques marked EXCLUIDO stay hidden.
    d.restrito = CadClie.CadClieChequesRestrito;
    SqlQuery& q = DM1->Abrir(ChequesSql(CadClie.CadClieCodigo, d));
    std::vector<QVariantList> linhas;
    // Rows are built field by field, in the grid's column order, rather than loaded whole.
    for (q.first(); !q.eof(); q.next()) {
        auto c = [&q](const char* n) { return q.field(QLatin1String(n)); };
        // A null or invalid settlement date becomes an empty cell instead of formatted text.
        const QDate baixa = c("LANCHEQBAIXDAT").asDate();
        // The value's decimal point becomes a comma to suit the Brazilian display, e.g. "150.50"
        // becomes "150,50".
        linhas.push_back({c("LANCCHEQ").asTrimmed(), c("LANCHEQABFE").asTrimmed(), baixa.isValid() ? baixa.toString(DataFormato) : QString(),
                          c("LANCHEQTIPCHEQ").asTrimmed(), c("LANCHEDAT").asDate().toString(DataFormato),
                          c("LANCHEQVENC").asDate().toString(DataFormato), c("LANCHEQNOMECHEQ").asTrimmed(), c("BANCNOME").asTrimmed(),
                          c("LANCHEQCOMP").asTrimmed(), c("LANCHEQAGENCIA").asTrimmed(), c("LANCHEQCONTA").asTrimmed(),
                          c("LANCHEQNUMCHEQ").asTrimmed(), c("LANCHEQSERIE").asTrimmed(),
                          c("LANCHEQVALOR").asTrimmed().replace(QLatin1Char('.'), QLatin1Char(',')), c("MOTIVODEV").asTrimmed(),
                          c("PEDIDO").asTrimmed(), c("EMPNOME").asTrimmed()});
    }
    q.close();
    ADOQCheques->carregar(std::move(linhas));
}

void TCadClieFinanceiro::SBPesqClick()
{
    NotasFiltroDados d;
    // Unchecked limits the notes to the session's company.
    d.consolidar = CKConsolidar->isChecked();
    d.empresa = Sessao.EmpresaCodigo;
    d.emitidas = CBNFEmitidas->currentIndex();
    d.pedido = CBNFPedido->currentIndex();
    d.canceladas = CBNFCanceladas->currentIndex();
    d.de = EditNFDe->text();
    d.ate = EditNFAte->text();
    d.numero = EditNFNumero->text();
    d.modelo = EditNFModelo->text();
    d.natureza = EditNFNatureza->text();
    const HistoricoFiltro f = NotasFiltroMontar(d);
    // Same date-error path as the settlement search: show the error, focus the named edit and run
    // no query.
    if (!f.campoInvalido.isEmpty()) {
        ui::Erro(QStringLiteral("Datas invalida!"));
        if (auto* w = form_->findChild<QWidget*>(f.campoInvalido)) w->setFocus();
        return;
    }
    SqlQuery& q = DM1->Abrir(NotasSql(CadClie.CadClieCodigo, f.sql));
    ResultSet rs = q.takeResult();
    q.close();
    // The twelve selected columns are already in the grid's order, so the rows are loaded
    // unchanged.
    ADOQNotas->carregar(std::move(rs.linhas));
}
