/*
 * Creates and edits the renegotiation title of a settlement batch: a TIT_REC row of series "RN"
 * worth the batch's balance plus a surcharge, split into instalments and, optionally, into cost
 * centres. Free functions do the arithmetic (surcharge, instalment labels, due dates, cent splits)
 * and build the SQL. FormShow finds the batch's title or creates one. Generating instalments,
 * editing one, and adding or removing a cost centre each write through Db::Gravar under the
 * title's registry key. Confirmar checks the server's sums and writes the chosen columns. Closing
 * unconfirmed deletes the title.
 */
#include "URenegociacao.h"
#include "platform/db/Condicao.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"

#include "UBaixaSelectSql.h"
#include "UCentroCusto.h"
#include "UFinanceiroTela.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "core/UPesqCentCusto.h"
#include "platform/db/StoredProc.h"
#include "platform/money/Arredondar.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"

#include <algorithm>
#include <map>
#include <optional>

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

RenegociacaoVariaveis Renegociacao;
TFRenegociacao* FRenegociacao = nullptr;

// --- Arithmetic and dates ------------------------------------------------------

namespace {

// The percentage base: a surcharge of p percent on a balance is balance * p / 100.
const Money Cem(100);

// The server's refusal when the title was removed before its write.
const char* const kRenegociacaoTituloAusente = "O título de renegociação não existe mais: nada foi alterado. Abra a renegociação de novo.";

// The share of valor in base as a percentage, e.g. 15 of 150 gives 10. A zero base gives zero
// instead of dividing by zero.
Money Percentual(const Money& valor, const Money& base) { return base.isZero() ? Money() : valor * Cem / base; }

} // namespace

// From a typed percentage: with a balance of 200 and 5%, the surcharge is 10 and the total 210.
// The percentage comes back exactly as given.
RenegociacaoAcrescimoValores RenegociacaoPeloPercentual(const Money& saldo, const Money& percentual)
{
    const Money v = saldo * percentual / Cem;
    return {percentual, v, saldo + v};
}

// From a typed surcharge: with a balance of 200 and a surcharge of 10, the percentage is 5 and the
// total 210. A zero balance gives 0%.
RenegociacaoAcrescimoValores RenegociacaoPeloValor(const Money& saldo, const Money& valor)
{
    return {Percentual(valor, saldo), valor, saldo + valor};
}

// From a typed total: with a balance of 200 and a total of 190, the surcharge is -10 and the
// percentage -5. Without the alter permission, AcrescimoAplicar refuses such a total before using
// it.
RenegociacaoAcrescimoValores RenegociacaoPeloTotal(const Money& saldo, const Money& total)
{
    const Money v = total - saldo;
    return {Percentual(v, saldo), v, total};
}

// Instalment label "i-n", zero-padded to two digits, or to three once n reaches 100: (3, 12) gives
// "03-12" and (7, 120) gives "007-120". The padding also makes text order match number order,
// which ParcelasSql sorts by.
QString RenegociacaoParcelaNumero(int i, int n)
{
    const int largura = n >= 100 ? 3 : 2;
    return QStringLiteral("%1-%2").arg(i, largura, 10, QLatin1Char('0')).arg(n, largura, 10, QLatin1Char('0'));
}

// Parses "dd/MM" from the masked day field. A month earlier than the current one goes to next
// year, and the current month or a later one stays in this year whatever the day. On 10 March,
// "05/01" gives 5 January of next year. Parts that are not numbers, or an impossible date such as
// "31/02", give nullopt.
std::optional<QDate> RenegociacaoPrimeiroVencimento(const QString& diaMes, const QDate& hoje)
{
    bool okDia = false, okMes = false;
    const int dia = diaMes.mid(0, 2).toInt(&okDia);
    const int mes = diaMes.mid(3, 2).toInt(&okMes);
    if (!okDia || !okMes) return std::nullopt;
    const int ano = mes < hoje.month() ? hoje.year() + 1 : hoje.year();
    const QDate d(ano, mes, dia);
    if (!d.isValid()) return std::nullopt;
    return d;
}

// The next monthly due date on day dia, counted from the month of anterior only. December rolls
// into January of the next year. In February any dia of 29 or more gives 28. Day 31 in April,
// June, September or November gives 30, so day 31 after a January date gives 28 February.
QDate VencimentoMensalProximo(const QDate& anterior, int dia)
{
    int mes = anterior.month() + 1;
    int ano = anterior.year();
    if (mes > 12) {
        mes = 1;
        ++ano;
    }
    int d = dia;
    if (mes == 2 && dia >= 29) d = 28;
    else if (dia == 31 && (mes == 4 || mes == 6 || mes == 9 || mes == 11)) d = 30;
    return QDate(ano, mes, d);
}

namespace {

// Equal shares in cents, the last one taking what the division leaves, as
// the card's instalments are cut.
std::vector<Money> Repartir(const Money& total, int n) { return n <= 0 ? std::vector<Money>{} : CartaoParcelasDividir(total, n); }

} // namespace

// The first instalment falls on primeiro, and each later one falls 7 days after the previous for
// 'S', 15 days for 'Q', and otherwise on day dia of the next month. Since only the month of the
// previous date is used, a clamp does not carry on: with dia 31 and a first date of 31/01 the
// dates are 31/01, 28/02, 31/03. The values are Repartir's shares of total, in order.
std::vector<RenegociacaoParcela> RenegociacaoParcelasGerar(const Money& total, int n, QChar tipo, const QDate& primeiro,
                                                           int dia)
{
    std::vector<RenegociacaoParcela> p;
    const std::vector<Money> valores = Repartir(total, n);
    QDate venc = primeiro;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) {
            if (tipo == u'S') venc = venc.addDays(7);
            else if (tipo == u'Q') venc = venc.addDays(15);
            else venc = VencimentoMensalProximo(venc, dia);
        }
        p.push_back({RenegociacaoParcelaNumero(i, n), valores[size_t(i - 1)], venc});
    }
    return p;
}

// Keeps the values up to and including the edited row and spreads what is left of total over the
// rows after it. With a total of 300 and three rows of 100, setting row 0 to 120 gives rows 1 and
// 2 a share of 180, 90 each. Editing the last row, or an index out of range, returns the values
// unchanged, so their sum may then differ from total.
std::vector<Money> RenegociacaoParcelasRedistribuir(std::vector<Money> valores, int editada, const Money& total)
{
    const int n = int(valores.size());
    if (editada < 0 || editada >= n - 1) return valores;
    Money ficam;
    for (int i = 0; i <= editada; ++i) ficam += valores[size_t(i)];
    const std::vector<Money> resto = Repartir(total - ficam, n - editada - 1);
    for (size_t i = 0; i < resto.size(); ++i) valores[size_t(editada + 1) + i] = resto[i];
    return valores;
}

// --- Statements ----------------------------------------------------------------

QString RenegociacaoTituloSql(qint64 baixa, int empresa)
{
    // Every title of the company whose RECEBTIT is this batch, with the name of the user who made
    // it. The codes are spliced in as numbers, not bound.
    return QStringLiteral("Select T.TITREC,T.TITRECVALOR,T.FORMPAG,T.TIPCOBRANCA,T.TITRECNUMDOC,U.USUARIO,T.CLIECODIGO,T.TITRECSALDO From TIT_REC T "
                          "Left Join USUARIO U On U.USUCOD=T.USUCOD Where T.EMPCODIGO=%1 and T.RECEBTIT=%2")
        .arg(empresa)
        .arg(baixa);
}

const ComoLidoColunas& RenegociacaoTituloColunas()
{
    // The six TIT_REC columns that the title's writes compare with what the dialog read: the codes
    // as numbers, the document as text, and value and balance as money.
    static const ComoLidoColunas c{{QStringLiteral("CLIECODIGO"), ComoLidoColuna::Numero},
                                   {QStringLiteral("FORMPAG"), ComoLidoColuna::Numero},
                                   {QStringLiteral("TIPCOBRANCA"), ComoLidoColuna::Numero},
                                   {QStringLiteral("TITRECNUMDOC"), ComoLidoColuna::Texto},
                                   {QStringLiteral("TITRECVALOR"), ComoLidoColuna::Numero, -1, 2},
                                   {QStringLiteral("TITRECSALDO"), ComoLidoColuna::Numero, -1, 2}};
    return c;
}

QStringList RenegociacaoTituloCriarSql(qint64 baixa, int empresa, int terminal, int usuario, qint64 cliente,
                                       const Money& total, const QDate& hoje)
{
    // The date goes in as quoted yyyyMMdd text and is used for both TITRECDATA and DATEMI.
    const QString data = SqlTexto(hoje.toString(QStringLiteral("yyyyMMdd")));
    const QString t = ValorSqlFormatar(total);
    // The code comes from this insert's identity, kept with the write's token
    // (@TITREC): a MAX read afterwards could take another station's title.
    return {QStringLiteral("DECLARE @BLOCO INT,@NUM INT,@TITREC INT"),
            QStringLiteral("Select @BLOCO=MAX(BLOCO),@NUM=MAX(NUMERO) From TIT_REC T WHERE EXISTS(SELECT RECEBTIT FROM "
                           "TIT_REC_BAIXA_SIMULADA S WHERE S.EMPBAIX=T.EMPCODIGO and S.TITREC=T.TITREC AND S.RECEBTIT=%1 "
                           "and S.EMPCODIGO=%2)")
                .arg(baixa)
                .arg(empresa),
            QStringLiteral("Insert Into TIT_REC(EMPCODIGO,TERMI,USUCOD,TITRECDATA,DATEMI,TITRECABERFECH,CLIECODIGO,TITRECVALOR,"
                           "TITRECSALDO,TITRECSERI,TITRECSALDPG,EXCLUIDO,FORMPAG,RECEBTIT,CMOEDA,BLOCO,NUMERO)Values("
                           "%1,%2,%3,%4,%4,'A',%5,%6,%6,'RN',0,'N',0,%7,1,@BLOCO,@NUM)")
                .arg(empresa)
                .arg(terminal)
                .arg(usuario)
                .arg(data)
                .arg(cliente)
                .arg(t)
                .arg(baixa),
            QStringLiteral("Select @TITREC=CAST(SCOPE_IDENTITY() AS INT)") + Db::LoteResposta + QStringLiteral("Select @TITREC AS TITREC")};
}

QString RenegociacaoClientesSql(qint64 baixa, int empresa)
{
    // The clients that own a title settled in this batch, ordered by name, for the client picker.
    return QStringLiteral("Select CLIECODIGO,CLIENOME from CLIENTE where exists(Select DESCOTO From TIT_REC_BAIXA_SIMULADA,"
                          "TIT_REC Where TIT_REC_BAIXA_SIMULADA.EMPBAIX=TIT_REC.EMPCODIGO and TIT_REC_BAIXA_SIMULADA.TITREC="
                          "TIT_REC.TITREC and TIT_REC.CLIECODIGO=CLIENTE.CLIECODIGO and TIT_REC_BAIXA_SIMULADA.RECEBTIT=%1 "
                          "and TIT_REC_BAIXA_SIMULADA.EMPCODIGO=%2) Order by CLIENOME")
        .arg(baixa)
        .arg(empresa);
}

QStringList RenegociacaoTituloExcluirSql(int empresa, qint64 titulo)
{
    // Removes the instalments and the cost-centre split before the header, in one transaction.
    // XACT_ABORT rolls the whole batch back on any error, so a title is never left without part of
    // its rows.
    return {QStringLiteral("SET XACT_ABORT ON"),
            QStringLiteral("BEGIN TRAN"),
            QStringLiteral("Delete From PARCEL_TITREC Where EMPCODIGO=%1 and TITREC=%2").arg(empresa).arg(titulo),
            QStringLiteral("Delete From TIT_REC_CENTCUST Where EMPCODIGO=%1 and TITREC=%2").arg(empresa).arg(titulo),
            QStringLiteral("Delete From TIT_REC Where EMPCODIGO=%1 and TITREC=%2").arg(empresa).arg(titulo),
            QStringLiteral("COMMIT TRAN")};
}

QStringList RenegociacaoParcelasGerarSql(int empresa, int usuario, int terminal, qint64 titulo, qint64 cliente, qint64 forma,
                                        qint64 cobranca, qint64 baixa, const Money& total, const std::vector<RenegociacaoParcela>& parcelas)
{
    // The old instalments, the new ones, the header and the split go together
    // or not at all: a half-run generation would leave a title whose
    // instalments do not add up to it.
    QStringList l{QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN"),
                  QStringLiteral("Delete From PARCEL_TITREC Where EMPCODIGO = %1 and TITREC = %2").arg(empresa).arg(titulo),
                  QStringLiteral("DECLARE @COB INT,@TER INT")};
    for (const RenegociacaoParcela& p : parcelas) {
        // @COB and @TER are set again before each call because the procedure takes them as OUTPUT
        // and may change them.
        l << QStringLiteral("SELECT @COB=%1,@TER=%2").arg(cobranca).arg(terminal);
        l << QStringLiteral("EXEC SP_TITULO_REC_PARCEL_INCLUIR @EMP=%1,@USU=%2,@TIT=%3,@PAR=%4,@VAL=%5,@DAV=%6,@PED=0,@VEN=1,"
                            "@COB=@COB OUTPUT,@TER=@TER OUTPUT")
                 .arg(empresa)
                 .arg(usuario)
                 .arg(titulo)
                 .arg(SqlTexto(p.numero), ValorSqlFormatar(p.valor), SqlTexto(p.vencimento.toString(QStringLiteral("yyyyMMdd"))));
    }
    // The header gets the new total as both value and balance, plus the chosen client, form and
    // collection type. The document is bound as :DOC so typed text needs no quoting.
    l << QStringLiteral("Update TIT_REC Set CLIECODIGO=%1,FORMPAG=%2,TITRECNUMDOC=:DOC,TITRECVALOR=%3,"
                        "TITRECSALDO=%3,TIPCOBRANCA=%4 Where EMPCODIGO=%5 and TITREC=%6")
             .arg(cliente)
             .arg(forma)
             .arg(ValorSqlFormatar(total))
             .arg(cobranca)
             .arg(empresa)
             .arg(titulo);
    // The split procedure runs inside the same transaction, after the header already holds the new
    // total it is given.
    l << QStringLiteral("EXEC AC_TIT_REC_CENTRO_CUSTO_RENEG %1,%2,%3,%4").arg(baixa).arg(titulo).arg(empresa).arg(ValorSqlFormatar(total));
    l << QStringLiteral("COMMIT TRAN");
    return l;
}

QString RenegociacaoTituloSomaSql(int empresa, qint64 titulo)
{
    // The title's value, the sum of its instalments (0 when it has none) and how many there are.
    // BBConfirmarClick compares these three, and TituloRecarregar reads the value.
    return QStringLiteral("Select T.TITRECVALOR,(Select ISNULL(SUM(P.PARTITRECVAL),0) From PARCEL_TITREC P Where "
                          "P.EMPCODIGO=T.EMPCODIGO and P.TITREC=T.TITREC) SOMA,(Select COUNT(*) From PARCEL_TITREC P Where "
                          "P.EMPCODIGO=T.EMPCODIGO and P.TITREC=T.TITREC) N From TIT_REC T Where T.EMPCODIGO=%1 and T.TITREC=%2")
        .arg(empresa)
        .arg(titulo);
}

QString RenegociacaoCriacaoRegistro(int empresa, qint64 baixa)
{
    // The key for the pending creation, per company and batch. The title's later writes use
    // RenegociacaoTituloRegistro, which is keyed by the title's own code.
    return Db::Registro(QStringLiteral("renegociacao.titulo"), {empresa, baixa});
}

// --- The dialog ------------------------------------------------------------------

namespace {

enum { ColNumero, ColVencimento, ColValor };

// The instalments: only the value is typed, and typing it hands it on.
class ParcelasModelo : public TabelaModelo {
public:
    // editada_ receives the row and the new value once the cell editor has closed.
    ParcelasModelo(QObject* pai, std::function<void(int, const Money&)> editada)
        : TabelaModelo({QStringLiteral("Parcela"), QStringLiteral("Vencimento"), QStringLiteral("Valor")}, pai),
          editada_(std::move(editada))
    {
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        Qt::ItemFlags f = TabelaModelo::flags(i);
        // Only the value column can be edited; number and due date stay as generated.
        if (i.isValid() && i.column() == ColValor) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        if (role != Qt::EditRole || i.column() != ColValor) return false;
        // Text that does not parse as money is refused and the model keeps its value.
        std::optional<Money> m = Money::parse(v.toString());
        if (!m) return false;
        // The grid shows cents: what is stored and spread is what is shown.
        m = ArredondarColuna(*m, 2);
        // A value equal to the one shown is accepted without recording an edit, so typing the same
        // amount again writes nothing.
        if (m == Money::fromVariant(valor(i.row(), ColValor))) return true;
        definir(i.row(), ColValor, QVariant::fromValue(*m));
        // Only the latest edit is kept; editorFechado passes it on.
        pendente_ = {i.row(), *m};
        return true;
    }
    // The recalculation reloads the grid, so it runs once the editor is closed.
    void editorFechado()
    {
        if (!pendente_) return;
        const auto [linha, novo] = *pendente_;
        // The edit is cleared before the call so that the reload inside editada_, or an exception
        // from it, leaves nothing to replay on the next close.
        pendente_.reset();
        editada_(linha, novo);
    }

private:
    std::function<void(int, const Money&)> editada_;
    std::optional<std::pair<int, Money>> pendente_;
};

// Keeps only the digit characters, so BBGerarParcelaClick can tell a typed day from a field
// holding only the mask's separators.
QString Digitos(const QString& texto)
{
    QString d;
    for (QChar c : texto)
        if (c.isDigit()) d += c;
    return d;
}

} // namespace

TFRenegociacao::TFRenegociacao(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRenegociacao"));
    setWindowTitle(QString::fromUtf8("Lançamento de Renegociamento de Titulos"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    ui::Abertura::instalar(this, [this] { FormShow(); });
    // The result flag starts false here and again at each opening in FormShow.
    Renegociacao.RenegociacaoConfirmou = false;

    auto combo = [this](const char* nome) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(nome));
        return c;
    };
    cbCliente = combo("cbCliente");
    cbFormaPagto = combo("cbFormaPagto");
    cbTipoCobranca = combo("cbTipoCobranca");
    cbTipoParcelamento = combo("cbTipoParcelamento");
    // The item data 'M', 'S' or 'Q' is the instalment kind; BBGerarParcelaClick reads its first
    // character.
    cbTipoParcelamento->addItem(QStringLiteral("Mensal"), QStringLiteral("M"));
    cbTipoParcelamento->addItem(QStringLiteral("Semanal"), QStringLiteral("S"));
    cbTipoParcelamento->addItem(QStringLiteral("Quinzenal"), QStringLiteral("Q"));
    edDocumento = new QLineEdit(this);
    edDocumento->setObjectName(QStringLiteral("edDocumento"));
    edDisponivel = new ValorEdit(this);
    edDisponivel->setObjectName(QStringLiteral("edDisponivel"));
    // The available amount is shown only: FormShow fills it from Saldo.
    edDisponivel->setReadOnly(true);
    edPercentual = new QLineEdit(this);
    edPercentual->setObjectName(QStringLiteral("edPercentual"));
    edAcrescimo = new ValorEdit(this);
    edAcrescimo->setObjectName(QStringLiteral("edAcrescimo"));
    edTotal = new ValorEdit(this);
    edTotal->setObjectName(QStringLiteral("edTotal"));
    edDiaPagamento = new QLineEdit(this);
    edDiaPagamento->setObjectName(QStringLiteral("edDiaPagamento"));
    edDiaPagamento->setInputMask(QStringLiteral("99/99;_"));
    edParcelas = new QLineEdit(this);
    edParcelas->setObjectName(QStringLiteral("edParcelas"));
    // Up to three digits are accepted; the range from 1 to 300 is checked in BBGerarParcelaClick.
    edParcelas->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edParcelas));
    BBGerarParcela = financeiro::Botao(this, "BBGerarParcela", QStringLiteral("Gerar Parcela"));

    GradeParcelas = new Grade(this);
    GradeParcelas->setObjectName(QStringLiteral("GradeParcelas"));
    // The model's callback passes the edited row and value on to ParcelaEditada.
    parcelas_ = new ParcelasModelo(GradeParcelas, [this](int l, const Money& v) {
        ui::Protegido([&] { ParcelaEditada(l, v); });
    });
    GradeParcelas->definirModelo(parcelas_);
    // The delegate's closeEditor is where the pending edit is handed on, after the cell editor has
    // gone.
    connect(GradeParcelas->tabela()->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this] { static_cast<ParcelasModelo*>(parcelas_)->editorFechado(); });
    // Any key starts editing the value cell, as does a double click or the edit key.
    GradeParcelas->tabela()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                             | QAbstractItemView::AnyKeyPressed);
    parcelas_->definirResumo(ColNumero, TabelaModelo::Resumo::Contagem);
    parcelas_->definirResumo(ColValor, TabelaModelo::Resumo::Soma);
    parcelas_->definirCasas(ColValor, 2);
    GradeParcelas->definirTextoVazio(QStringLiteral("Nenhuma parcela informada"));

    CentroCusto = new CentroCustoEntrada(this);
    CentroCusto->setObjectName(QStringLiteral("CentroCusto"));
    GradeCentros = new Grade(this);
    GradeCentros->setObjectName(QStringLiteral("GradeCentros"));
    // The cost-centre columns are the delete button, the account, its description, the value
    // (index 3, summed) and the percentage as text.
    centros_ = new TabelaModelo({QString(), QStringLiteral("Conta"), QString::fromUtf8("Descrição"), QStringLiteral("Valor"),
                                 QStringLiteral("%")},
                                GradeCentros);
    GradeCentros->definirModelo(centros_);
    centros_->definirResumo(3, TabelaModelo::Resumo::Soma);
    centros_->definirCasas(3, 2);
    GradeCentros->definirBotoes(0, {QStringLiteral("Excluir")});
    GradeCentros->definirTextoVazio(QStringLiteral("Nenhum centro de custo informado"));

    auto rotulo = [this](const char* nome) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(nome));
        return l;
    };
    LBTitulo = rotulo("LBTitulo");
    LBData = rotulo("LBData");
    LBValorTitulo = rotulo("LBValorTitulo");
    LBUsuario = rotulo("LBUsuario");
    BBConfirmar = financeiro::Botao(this, "BBConfirmar", QStringLiteral("Confirmar"));
    BBCancelar = financeiro::Botao(this, "BBCancelar", QStringLiteral("Cancelar"));

    using financeiro::Painel;
    auto* topo = new QHBoxLayout;
    for (auto [legenda, campo] : {std::pair{QStringLiteral("Titulo"), LBTitulo}, {QStringLiteral("Data"), LBData},
                                  {QStringLiteral("Valor do titulo"), LBValorTitulo}, {QStringLiteral("Usuario"), LBUsuario}})
        topo->addWidget(Painel(this, legenda, campo));
    auto* g = new QGridLayout;
    g->addWidget(Painel(this, QStringLiteral("Cliente"), cbCliente), 0, 0, 1, 2);
    g->addWidget(Painel(this, QStringLiteral("Tipo de Documento"), cbFormaPagto), 0, 2);
    g->addWidget(Painel(this, QString::fromUtf8("Tipo de Cobrança"), cbTipoCobranca), 0, 3);
    g->addWidget(Painel(this, QString::fromUtf8("Número Ducumento"), edDocumento), 1, 0);
    g->addWidget(Painel(this, QStringLiteral("Valor disponivel"), edDisponivel), 1, 1);
    g->addWidget(Painel(this, QStringLiteral("Acrecimo  % "), edPercentual), 1, 2);
    g->addWidget(Painel(this, QStringLiteral("R$"), edAcrescimo), 1, 3);
    g->addWidget(Painel(this, QStringLiteral("Valor Total"), edTotal), 2, 0);
    g->addWidget(Painel(this, QStringLiteral("Dia do Pagamento"), edDiaPagamento), 2, 1);
    g->addWidget(Painel(this, QStringLiteral("Q. Parcelas"), edParcelas), 2, 2);
    g->addWidget(Painel(this, QStringLiteral("Tipo de Parcelamento"), cbTipoParcelamento), 2, 3);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BBConfirmar);
    botoes->addWidget(BBCancelar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(topo);
    raiz->addLayout(g);
    raiz->addWidget(BBGerarParcela, 0, Qt::AlignRight);
    raiz->addWidget(Painel(this, QStringLiteral("Parcelas do Titulo"), GradeParcelas), 1);
    raiz->addWidget(CentroCusto);
    raiz->addWidget(Painel(this, QStringLiteral("Centro de custo"), GradeCentros), 1);
    raiz->addLayout(botoes);
    resize(780, 680);

    // Focus leaving these four fields runs eventFilter: the document length check, or the
    // surcharge recalculation.
    for (QWidget* w : {static_cast<QWidget*>(edPercentual), static_cast<QWidget*>(edAcrescimo), static_cast<QWidget*>(edTotal),
                       static_cast<QWidget*>(edDocumento)})
        w->installEventFilter(this);
    connect(BBGerarParcela, &QPushButton::clicked, this, ui::guardado([this] { BBGerarParcelaClick(); }));
    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // A finished cost-centre entry is marked pending for CentroCustoConfirmar. Its value is
    // prefilled with what is still missing to reach ValorTitulo: with a title of 500 and 300
    // already split, it offers 200.
    connect(CentroCusto, &CentroCustoEntrada::completou, this, ui::guardado([this] {
        EntradaPendente = true;
        CentroCusto->completoDefinir(true);
        const Money soma = centrosTotal();
        if (soma < ValorTitulo) CentroCusto->Valor->definirValor(ValorTitulo - soma);
    }));
    connect(CentroCusto, &CentroCustoEntrada::incluir, this, ui::guardado([this] { CentroCustoConfirmar(); }));
    connect(GradeCentros, &Grade::botaoClicado, this, ui::guardado([this](int linha, int, int) { CentroCustoExcluir(linha); }));
}

TFRenegociacao::~TFRenegociacao()
{
    // The filters come off before the child fields are destroyed, so no focus event from a dying
    // field reaches eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(edPercentual), static_cast<QWidget*>(edAcrescimo), static_cast<QWidget*>(edTotal),
                       static_cast<QWidget*>(edDocumento)})
        w->removeEventFilter(this);
}

// The code is kept as text in Renegociacao.RenegociacaoTitulo; FormShow sets it to "0" until a
// title is found or created.
qint64 TFRenegociacao::titulo() const { return CodigoNumero(Renegociacao.RenegociacaoTitulo); }

QString RenegociacaoTituloRegistro(int empresa, qint64 titulo)
{
    // The key under which every write to one title is kept pending: its instalments, its split,
    // its confirmation and its deletion.
    return Db::Registro(QStringLiteral("titulo.renegociacao"), {empresa, titulo});
}

// True unless a pending write on this title is a deletion ('exclusao') that Db::Acertar finds was
// carried out. In that case tituloExcluido_ keeps done() from deleting again, the operator is
// told, and the dialog is rejected. Any other pending write, or none, gives true without settling
// anything.
bool TFRenegociacao::TituloLivre()
{
    // A close whose delete has an unknown outcome may have removed the title:
    // nothing is written to a title that may no longer exist.
    const QString reg = RenegociacaoTituloRegistro(Sessao.EmpresaCodigo, titulo());
    const std::optional<Db::Pendente> p = Db::PendenteLer(reg);
    if (!p || p->enviado.value(QStringLiteral("TIPO")) != QLatin1String("exclusao")) return true;
    const std::optional<Db::Anterior> c = Db::Acertar(reg);
    if (!c || !c->gravada) return true;
    tituloExcluido_ = true;
    ui::Erro(QString::fromUtf8("O título de renegociação %1 foi excluído ao fechar: a renegociação não foi confirmada. "
                               "Abra a renegociação de novo.")
                 .arg(titulo()));
    reject();
    return false;
}

qint64 TFRenegociacao::baixa() const { return CodigoNumero(Renegociacao.RenegociacaoBaixa); }
// 0 when no form of payment is selected.
qint64 TFRenegociacao::formaCodigo() const { return cbFormaPagto->currentIndex() < 0 ? 0 : cbFormaPagto->currentData().toLongLong(); }
qint64 TFRenegociacao::cobrancaCodigo() const
{
    return cbTipoCobranca->currentIndex() < 0 ? 0 : cbTipoCobranca->currentData().toLongLong();
}

Money TFRenegociacao::centrosTotal() const
{
    Money s;
    // The cost centres' value column summed over the rows the grid holds.
    for (int i = 0; i < centros_->rowCount(); ++i) s += Money::fromVariant(centros_->valor(i, 3));
    return s;
}

void TFRenegociacao::keyPressEvent(QKeyEvent* e)
{
    // Enter belongs to the fields (the split's value, the pickers), never to a button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(e);
}

bool TFRenegociacao::eventFilter(QObject* o, QEvent* e)
{
    // Runs only after FormShow has finished (Pronto) and when ui::CampoDeixado accepts the focus
    // change, so focus moves made by the opening itself trigger nothing.
    if (e->type() == QEvent::FocusOut && ui::CampoDeixado(e) && Pronto) {
        if (o == edDocumento) {
            ui::Protegido([this] {
                // A document longer than 15 characters is cut to 15 and focus goes back to the
                // field.
                if (edDocumento->text().size() > 15) {
                    ui::Informar(QString::fromUtf8("O número do Documento deve conter no maximo 15 caracteres!"));
                    edDocumento->setText(edDocumento->text().left(15));
                    FocoDefinir(edDocumento);
                }
            });
        } else {
            // The other three filtered fields recompute the surcharge from the field that was
            // left.
            ui::Protegido([this, o] { AcrescimoAplicar(o); });
        }
    }
    return QDialog::eventFilter(o, e);
}

// Recomputes against Saldo from whichever field was left. The percentage field gives value and
// total, the value field gives percentage and total, and the total field gives value and
// percentage. Without the alter permission, a total below Saldo is refused and no field changes.
// The percentage field is written only when it was not the source, so a typed percentage stays as
// typed.
void TFRenegociacao::AcrescimoAplicar(QObject* campo)
{
    RenegociacaoAcrescimoValores v;
    if (campo == edPercentual) {
        // A percentage that cannot be read counts as zero.
        v = RenegociacaoPeloPercentual(Saldo, ValorEdit::CampoLer(edPercentual->text()).value_or(Money()));
    } else if (campo == edAcrescimo) {
        v = RenegociacaoPeloValor(Saldo, edAcrescimo->valor());
    } else {
        v = RenegociacaoPeloTotal(Saldo, edTotal->valor());
    }
    if (!Alterar && v.total < Saldo) {
        ui::Informar(QString::fromUtf8("O Valor não pode ser menor que o saldo devedor!"));
        FocoDefinir(edTotal);
        return;
    }
    edAcrescimo->definirValor(v.valor);
    edTotal->definirValor(v.total);
    if (campo != edPercentual) edPercentual->setText(v.percentual.toBr(2) + QStringLiteral(" %"));
}

namespace {
// The title's row of the list as RenegociacaoTituloSql reads it.
QVariantMap TituloLinha(const SqlQuery& q)
{
    // One entry for each column of RenegociacaoTituloColunas, read as TituloLidoDefinir expects
    // them.
    return {{QStringLiteral("CLIECODIGO"), q.field(QStringLiteral("CLIECODIGO")).asInt()},
            {QStringLiteral("FORMPAG"), q.field(QStringLiteral("FORMPAG")).asInt()},
            {QStringLiteral("TIPCOBRANCA"), q.field(QStringLiteral("TIPCOBRANCA")).asInt()},
            {QStringLiteral("TITRECNUMDOC"), q.field(QStringLiteral("TITRECNUMDOC")).asTrimmed()},
            {QStringLiteral("TITRECVALOR"), QVariant::fromValue(q.field(QStringLiteral("TITRECVALOR")).asMoney())},
            {QStringLiteral("TITRECSALDO"), QVariant::fromValue(q.field(QStringLiteral("TITRECSALDO")).asMoney())}};
}
} // namespace

void TFRenegociacao::TituloLidoDefinir(const QVariantMap& linha)
{
    // The key uses titulo(), so this must run once RenegociacaoTitulo holds the final code.
    tituloLido_ = ComoLidoLinha(QStringLiteral("TIT_REC"), {{QStringLiteral("EMPCODIGO"), Sessao.EmpresaCodigo}, {QStringLiteral("TITREC"), titulo()}},
                                RenegociacaoTituloColunas());
    tituloLido_.ler(linha);
}

// Called when a write is refused because the title changed elsewhere. It rereads the batch's
// titles, names each compared column whose shown text now differs, adopts the row found as the
// title as read, and appends repetir, which tells the operator what to do again.
void TFRenegociacao::TituloAlteradoInformar(const QString& repetir)
{
    const qint64 tit = titulo();
    const QString nada = QString::fromUtf8(" em outra estação enquanto esta janela estava aberta: nada foi gravado.");
    std::optional<QVariantMap> agora;
    try {
        SqlQuery& q = DM1->Abrir(RenegociacaoTituloSql(baixa(), Sessao.EmpresaCodigo));
        // The batch may hold more than one title; only the row of this one is kept.
        for (q.first(); !q.eof(); q.next())
            if (q.field(QStringLiteral("TITREC")).asInt() == tit) agora = TituloLinha(q);
        q.close();
    } catch (const DbError&) {
        // What the title holds now could not be read: the refusal is told all the same.
        ui::Informar(QString::fromUtf8("O título de renegociação %1 foi alterado").arg(tit) + nada);
        return;
    }
    if (!agora) {
        ui::Informar(QString::fromUtf8("O título de renegociação %1 foi excluído").arg(tit) + nada);
        return;
    }
    // Each column the other workstation changed, as the screen names it.
    const auto texto = [this](const QString& coluna, const QVariant& v) {
        if (coluna == u"TITRECVALOR" || coluna == u"TITRECSALDO") return Money::fromVariant(v).toBr(2);
        if (coluna == u"TITRECNUMDOC") return v.toString().trimmed().isEmpty() ? QString::fromUtf8("(nenhum)") : v.toString().trimmed();
        // A code kept as the server keeps it (an amount) or as read.
        const qint64 codigo = Money::fromVariant(v).inteiro();
        const QComboBox* lista = coluna == u"FORMPAG" ? cbFormaPagto : coluna == u"TIPCOBRANCA" ? cbTipoCobranca : cbCliente;
        const int i = lista->findData(codigo);
        // The name is the picker's item text when the code is in the list, "(nenhum)" for 0, and
        // otherwise the bare number.
        return i >= 0 ? lista->itemText(i) : codigo == 0 ? QString::fromUtf8("(nenhum)") : QString::number(codigo);
    };
    const std::map<QString, QString> nomes{{QStringLiteral("CLIECODIGO"), QStringLiteral("cliente")},
                                           {QStringLiteral("FORMPAG"), QStringLiteral("forma de pagamento")},
                                           {QStringLiteral("TIPCOBRANCA"), QString::fromUtf8("tipo de cobrança")},
                                           {QStringLiteral("TITRECNUMDOC"), QStringLiteral("documento")},
                                           {QStringLiteral("TITRECVALOR"), QStringLiteral("valor")},
                                           {QStringLiteral("TITRECSALDO"), QStringLiteral("saldo")}};
    QStringList mudou;
    for (const ComoLidoColuna& c : RenegociacaoTituloColunas()) {
        const QString antes = texto(c.nome, tituloLido_.valor(c.nome)), depois = texto(c.nome, agora->value(c.nome));
        // nomes has an entry for each of the six compared columns, so at() finds each one.
        if (antes != depois) mudou << nomes.at(c.nome) + QStringLiteral(" ") + depois;
    }
    // What is there now becomes the title as read: the operator's next write replaces it knowingly.
    TituloLidoDefinir(*agora);
    ui::Informar(QString::fromUtf8("O título de renegociação %1 foi alterado").arg(tit) + nada
                 + (mudou.isEmpty() ? QString() : QString::fromUtf8("\nGravado lá: ") + mudou.join(QStringLiteral(", "))) + u'\n' + repetir);
}

// Order matters here. A lost creation is settled before the title is looked up. The pickers are
// filled before the stored form and collection type are selected. Saldo is first the batch's value
// and is replaced only when a stored title is found. Pronto and the buttons are switched on only
// after everything has been read.
void TFRenegociacao::FormShow()
{
    Pronto = false;
    EntradaPendente = false;
    Renegociacao.RenegociacaoConfirmou = false;
    tituloExcluido_ = false;
    // Nothing is generated nor confirmed until every read of the opening answered.
    BBGerarParcela->setEnabled(false);
    BBConfirmar->setEnabled(false);
    Alterar = false;
    // An empty key until a title is known, so no column compares against a title the dialog has
    // not read.
    tituloLido_ = ComoLidoLinha(QStringLiteral("TIT_REC"), {}, RenegociacaoTituloColunas());
    Data = QDate::currentDate();
    const int empresa = Sessao.EmpresaCodigo;
    // The balance passed in with the batch: it starts the surcharge at zero and, for a new title,
    // becomes its value.
    Saldo = Renegociacao.RenegociacaoValor;
    // A title made by an earlier opening whose answer was lost is settled
    // before this batch's title is looked for.
    Db::Acertar(RenegociacaoCriacaoRegistro(empresa, baixa()));

    auto lista = [](QComboBox* c, const QString& sql, const QString& codigo, const QString& nome) {
        // Signals are blocked while the list is refilled, so clearing and adding items triggers
        // nothing.
        const QSignalBlocker b(c);
        c->clear();
        SqlQuery& q = DM1->Abrir(sql);
        for (q.first(); !q.eof(); q.next()) c->addItem(q.field(nome).asTrimmed(), q.field(codigo).asInt());
        q.close();
        // No item is selected after filling, so an unchosen form or collection type reads as 0.
        c->setCurrentIndex(-1);
    };
    lista(cbFormaPagto, QStringLiteral("Select FORMPAG,FORMPAGTIPO From FORMA_PAGTO Order by FORMPAGTIPO"),
          QStringLiteral("FORMPAG"), QStringLiteral("FORMPAGTIPO"));
    lista(cbTipoCobranca, QStringLiteral("Select cod_tip,nom_tip From TIPO_COB Order by nom_tip"), QStringLiteral("cod_tip"),
          QStringLiteral("nom_tip"));
    {
        SqlQuery& q = DM1->Abrir(QStringLiteral("Select ALTERAR From ACESSO Where USUCOD=%1 and MODULO=172").arg(Sessao.UsuarioCodigo));
        // The alter permission is an ACESSO row for module 172 with ALTERAR equal to 'S' in any
        // case. It lets AcrescimoAplicar accept a total below the balance.
        Alterar = !q.eof() && q.field(QStringLiteral("ALTERAR")).asTrimmed().toUpper() == u"S";
        q.close();
    }

    bool achou = false;
    Money valorGravado;
    qint64 formaGravada = 0, cobrancaGravada = 0;
    QString documento;
    {
        SqlQuery& q = DM1->Abrir(RenegociacaoTituloSql(baixa(), empresa));
        // Only the first title of the batch is used. When none is found, one is created further
        // down.
        achou = !q.eof();
        Renegociacao.RenegociacaoTitulo = achou ? q.field(QStringLiteral("TITREC")).asTrimmed() : QStringLiteral("0");
        if (achou) {
            valorGravado = q.field(QStringLiteral("TITRECVALOR")).asMoney();
            formaGravada = q.field(QStringLiteral("FORMPAG")).asInt();
            cobrancaGravada = q.field(QStringLiteral("TIPCOBRANCA")).asInt();
            documento = q.field(QStringLiteral("TITRECNUMDOC")).asTrimmed();
            TituloLidoDefinir(TituloLinha(q));
        }
        q.close();
    }
    if (achou) {
        ParcelasCarregar();
        CentrosCarregar();
    }
    cbTipoParcelamento->setCurrentIndex(0);
    {
        SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT QGRAU,FORMPAG FROM PARAMPROG WHERE EMPCODIGO=%1").arg(empresa));
        // Graus is the number of cost-centre levels; FormaPadrao replaces a form coded 0 when
        // instalments are generated.
        Graus = q.eof() ? 0 : int(q.field(QStringLiteral("QGRAU")).asInt());
        FormaPadrao = q.eof() ? 0 : q.field(QStringLiteral("FORMPAG")).asInt();
        q.close();
    }
    edDiaPagamento->setText(Data.toString(QStringLiteral("dd/MM")));
    // The instalment count shows the stored instalments, or 1 for a title that has none.
    edParcelas->setText(QString::number(parcelas_->rowCount() > 0 ? parcelas_->rowCount() : 1));

    // A zero surcharge for a start: the total equals Saldo, and that total is what a new title is
    // created with.
    const RenegociacaoAcrescimoValores v = RenegociacaoPeloPercentual(Saldo, Money());
    edPercentual->setText(v.percentual.toBr(2) + QStringLiteral(" %"));
    edAcrescimo->definirValor(v.valor);
    edTotal->definirValor(v.total);
    Renegociacao.RenegociacaoTotal = v.total;

    if (achou) {
        if (parcelas_->rowCount() > 0)
            edDiaPagamento->setText(parcelas_->valor(0, ColVencimento).toDate().toString(QStringLiteral("dd/MM")));
        cbFormaPagto->setCurrentIndex(cbFormaPagto->findData(formaGravada));
        cbTipoCobranca->setCurrentIndex(cbTipoCobranca->findData(cobrancaGravada));
        // The balance is what the title holds less its surcharge, so the
        // surcharge applied to it gives back the stored total.
        Saldo = valorGravado - Renegociacao.RenegociacaoAcrescimo;
        const RenegociacaoAcrescimoValores a = RenegociacaoPeloValor(Saldo, Renegociacao.RenegociacaoAcrescimo);
        edAcrescimo->definirValor(a.valor);
        edPercentual->setText(a.percentual.toBr(2) + QStringLiteral(" %"));
        edTotal->definirValor(a.total);
        ValorTitulo = valorGravado;
    } else {
        // The creation happens before the client picker is filled, so it uses the
        // RenegociacaoCliente held before this opening set it.
        TituloRenegociacaoCriar();
        ValorTitulo = Renegociacao.RenegociacaoTotal;
    }

    {
        const QSignalBlocker b(cbCliente);
        cbCliente->clear();
        SqlQuery& q = DM1->Abrir(RenegociacaoClientesSql(baixa(), empresa));
        for (q.first(); !q.eof(); q.next())
            cbCliente->addItem(q.field(QStringLiteral("CLIENOME")).asTrimmed(), q.field(QStringLiteral("CLIECODIGO")).asInt());
        q.close();
        // The first client by name is selected when there is any.
        cbCliente->setCurrentIndex(cbCliente->count() > 0 ? 0 : -1);
    }
    if (cbCliente->count() > 0) Renegociacao.RenegociacaoCliente = cbCliente->currentData().toString();

    // The stored document is shown when there is one; otherwise the title's own code is offered as
    // the document.
    edDocumento->setText(achou && !documento.isEmpty() ? documento : Renegociacao.RenegociacaoTitulo);
    LBTitulo->setText(Renegociacao.RenegociacaoTitulo);
    LBData->setText(Data.toString(QStringLiteral("dd/MM/yyyy")));
    LBUsuario->setText(Sessao.UsuarioNome);
    edDisponivel->definirValor(Saldo);
    LBValorTitulo->setText(ValorTitulo.toBr(2));
    FocoDefinir(cbFormaPagto);
    // The filters and buttons act only from here on, once every read above has answered.
    Pronto = true;
    BBGerarParcela->setEnabled(true);
    BBConfirmar->setEnabled(true);

    // With no level at all the split comes only from the server's spread.
    CentroCusto->setVisible(Graus > 0);
    CentroCusto->definirGraus(CentroCustoGrausLimitar(Graus));
    CentroCusto->limpar();
}

// Writes the batch's new title through Db::Gravar under the creation key. The insert batch runs
// inside codigoLer, which returns the identity. The row description titulo, through
// Db::ConferirLinhaAcima, is what an unknown outcome is checked against. A code of 0 or less
// throws, and the code found becomes RenegociacaoTitulo.
void TFRenegociacao::TituloRenegociacaoCriar()
{
    // A new title starts with no surcharge and with no form or collection type chosen.
    edAcrescimo->definirValor(Money());
    cbFormaPagto->setCurrentIndex(-1);
    cbTipoCobranca->setCurrentIndex(-1);
    const int empresa = Sessao.EmpresaCodigo;
    const qint64 lote = baixa(), cliente = CodigoNumero(Renegociacao.RenegociacaoCliente);
    const Money total = Renegociacao.RenegociacaoTotal;
    const QStringList sql = RenegociacaoTituloCriarSql(lote, empresa, Sessao.TerminalNumero, Sessao.UsuarioCodigo, cliente, total, Data);
    const auto codigoLer = [](const QString& texto) {
        SqlQuery& q = DM1->Abrir(texto);
        // No row back gives 0, which the check below turns into an error.
        const qint64 c = q.eof() ? 0 : q.field(QStringLiteral("TITREC")).asInt();
        q.close();
        return c;
    };
    // The batch has one renegotiation title, numbered by the server and kept
    // with the write's token: a lost answer still gives this title, never
    // another station's. The row is every column the insert sets (its block
    // and number are the server's).
    const Db::Linha titulo{QStringLiteral("TIT_REC"),
                           {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("RECEBTIT"), lote}},
                           {{QStringLiteral("TERMI"), Sessao.TerminalNumero},
                            {QStringLiteral("USUCOD"), Sessao.UsuarioCodigo},
                            {QStringLiteral("TITRECDATA"), Data},
                            {QStringLiteral("DATEMI"), Data},
                            {QStringLiteral("TITRECABERFECH"), QStringLiteral("A")},
                            {QStringLiteral("CLIECODIGO"), cliente},
                            {QStringLiteral("TITRECVALOR"), QVariant::fromValue(total)},
                            {QStringLiteral("TITRECSALDO"), QVariant::fromValue(total)},
                            {QStringLiteral("TITRECSERI"), QStringLiteral("RN")},
                            {QStringLiteral("TITRECSALDPG"), 0},
                            {QStringLiteral("EXCLUIDO"), QStringLiteral("N")},
                            {QStringLiteral("FORMPAG"), 0},
                            {QStringLiteral("CMOEDA"), 1}},
                           {{QStringLiteral("TITRECVALOR"), 2}, {QStringLiteral("TITRECSALDO"), 2}, {QStringLiteral("TITRECSALDPG"), 2}},
                           QStringLiteral("TITREC")};
    Db::Envio envio{{{QStringLiteral("RECEBTIT"), lote}, {QStringLiteral("CLIECODIGO"), cliente},
                     {QStringLiteral("TITRECVALOR"), QVariant::fromValue(total)}},
                    QString(), {}};
    envio.valor = QStringLiteral("@TITREC");
    const Db::Gravacao g = Db::Gravar(
        RenegociacaoCriacaoRegistro(empresa, lote), QString::fromUtf8("o título de renegociação"), envio,
        [&] { return QVariant(codigoLer(sql.join(QLatin1Char('\n')))); },
        Db::ConferirLinhaAcima(titulo));
    const qint64 novo = g.valor.toLongLong();
    // The error is thrown rather than leaving code 0, which done() treats as no title at all.
    if (novo <= 0) throw DbError(QString::fromUtf8("O título de renegociação não foi criado pelo servidor."));
    Renegociacao.RenegociacaoTitulo = QString::number(novo);
    // What the insert set is what the dialog read (it leaves the collection type and document empty).
    TituloLidoDefinir({{QStringLiteral("CLIECODIGO"), cliente},
                       {QStringLiteral("FORMPAG"), 0},
                       {QStringLiteral("TIPCOBRANCA"), QVariant()},
                       {QStringLiteral("TITRECNUMDOC"), QString()},
                       {QStringLiteral("TITRECVALOR"), QVariant::fromValue(total)},
                       {QStringLiteral("TITRECSALDO"), QVariant::fromValue(total)}});
}

namespace {

QString ParcelasSql(int empresa, qint64 titulo)
{
    // Ordered by label, which the zero padding of RenegociacaoParcelaNumero keeps in number order.
    return QStringLiteral("Select PARCTITREC,PARTITRECVENC,PARTITRECVAL From PARCEL_TITREC Where "
                          "EMPCODIGO=%1 and TITREC=%2 Order by PARCTITREC")
        .arg(empresa)
        .arg(titulo);
}

} // namespace

void TFRenegociacao::ParcelasCarregar()
{
    std::vector<QVariantList> linhas;
    SqlQuery& q = DM1->Abrir(ParcelasSql(Sessao.EmpresaCodigo, titulo()));
    for (q.first(); !q.eof(); q.next())
        linhas.push_back({q.field(QStringLiteral("PARCTITREC")).asTrimmed(), q.field(QStringLiteral("PARTITRECVENC")).asDate(),
                          QVariant::fromValue(q.field(QStringLiteral("PARTITRECVAL")).asMoney())});
    q.close();
    // The model is replaced in one call, which also drops any edit the grid still showed.
    parcelas_->carregar(std::move(linhas));
}

void TFRenegociacao::CentrosCarregar()
{
    std::vector<QVariantList> linhas;
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select CONTFINANC,DESCCONTA,VALOR,PERCE From TIT_REC_CENTCUST Where "
                                            "EMPCODIGO=%1 and TITREC=%2 Order by CONTFINANC")
                                 .arg(Sessao.EmpresaCodigo)
                                 .arg(titulo()));
    for (q.first(); !q.eof(); q.next())
        linhas.push_back({QString(), q.field(QStringLiteral("CONTFINANC")).asTrimmed(), q.field(QStringLiteral("DESCCONTA")).asTrimmed(),
                          QVariant::fromValue(q.field(QStringLiteral("VALOR")).asMoney()),
                          q.field(QStringLiteral("PERCE")).asMoney().toBr(2)});
    q.close();
    centros_->carregar(std::move(linhas));
}

// Checks the fields, builds the instalments, and sends one transaction that replaces them and
// rewrites the header and the split. The write goes only over the title as read. If it is refused
// because the title changed elsewhere, the operator is told and nothing else changes; any other
// failure reloads the grids and rethrows.
void TFRenegociacao::BBGerarParcelaClick()
{
    if (!Pronto || !TituloLivre()) return;
    auto falta = [](QWidget* campo, const char* texto) {
        ui::Informar(QString::fromUtf8(texto));
        FocoDefinir(campo);
    };
    if (cbFormaPagto->currentIndex() < 0) return falta(cbFormaPagto, "A Forma de Pagamento deve ser informada!");
    if (cbTipoCobranca->currentIndex() < 0) return falta(cbTipoCobranca, "O Tipo de Cobraça deve ser informado!");
    if (edAcrescimo->vazio()) return falta(edAcrescimo, "O Acrecimo deve ser informado!");
    const QString tipoTexto = cbTipoParcelamento->currentData().toString();
    // An empty item data counts as monthly.
    const QChar tipo = tipoTexto.isEmpty() ? QChar(u'M') : tipoTexto.at(0);
    const QString diaMes = edDiaPagamento->text();
    // Only a monthly split needs a day, but any kind still needs a valid dd/MM below to give its
    // first date.
    if (tipo == u'M' && Digitos(diaMes).isEmpty()) return falta(edDiaPagamento, "O Dia do Pagamento deve ser informado!");
    if (edParcelas->text().trimmed().isEmpty()) return falta(edParcelas, "A quantidade de Parcelas deve ser informada!");
    if (edTotal->vazio()) return falta(edTotal, "O Valor Total deve ser informado!");
    if (!Money::parse(edTotal->text())) return falta(edTotal, "O Valor informado não e um numero valido!");
    const int n = edParcelas->text().toInt();
    // The count must lie from 1 to 300; the validator alone would let 0 or 999 through.
    if (n < 1 || n > 300) return falta(edParcelas, "A quantidade de Parcelas deve ser informada!");
    // The date is checked before the old instalments go, so a mistyped day loses nothing.
    const std::optional<QDate> primeiro = RenegociacaoPrimeiroVencimento(diaMes, QDate::currentDate());
    if (!primeiro) return falta(edDiaPagamento, "O Dia do Pagamento informado não é uma data válida!");

    const Money total = edTotal->valor();
    const int empresa = Sessao.EmpresaCodigo;
    qint64 forma = formaCodigo();
    // A selected form whose code is 0 falls back to the company's default from PARAMPROG.
    if (forma == 0) forma = FormaPadrao;
    const qint64 cobranca = cobrancaCodigo();

    // The day of every monthly instalment is the first two characters of the field.
    const int dia = diaMes.mid(0, 2).toInt();
    const std::vector<RenegociacaoParcela> parcelas = RenegociacaoParcelasGerar(total, n, tipo, *primeiro, dia);
    const qint64 tit = titulo();
    const qint64 cliente = CodigoNumero(Renegociacao.RenegociacaoCliente);
    const QStringList lote = RenegociacaoParcelasGerarSql(empresa, Sessao.UsuarioCodigo, Sessao.TerminalNumero, tit, cliente, forma,
                                                          cobranca, baixa(), total, parcelas);
    // Anything past the first 15 characters of the document is dropped before it is sent.
    const QString documento = edDocumento->text().left(15);
    QVariantList enviadas;
    // What was generated is kept in the pending record, so a lost answer can be told by its token.
    for (const RenegociacaoParcela& p : parcelas)
        enviadas << QVariantMap{{QStringLiteral("PARCTITREC"), p.numero}, {QStringLiteral("PARTITRECVAL"), p.valor.toSql()},
                                {QStringLiteral("PARTITRECVENC"), p.vencimento}};
    try {
        // A generation whose answer was lost is told by its token; the same
        // generation sent again after an unknown outcome stands. The title's
        // columns it sets go only over the title as this dialog read it.
        ComoLidoGravar(
            tituloLido_, RenegociacaoTituloRegistro(empresa, tit), QString::fromUtf8("a geração das parcelas"),
            Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("parcelas")},
                       {QStringLiteral("TITRECVALOR"), total.toSql()},
                       {QStringLiteral("TITRECNUMDOC"), documento},
                       {QStringLiteral("PARCELAS"), enviadas}},
                      QString(), {}},
            {{QStringLiteral("CLIECODIGO"), cliente},
             {QStringLiteral("FORMPAG"), forma},
             {QStringLiteral("TIPCOBRANCA"), cobranca},
             {QStringLiteral("TITRECNUMDOC"), documento},
             {QStringLiteral("TITRECVALOR"), QVariant::fromValue(total)},
             {QStringLiteral("TITRECSALDO"), QVariant::fromValue(total)}},
            [&] {
                SqlQuery q(&DM1->ADOCExecut);
                q.setText(lote.join(QLatin1Char('\n')));
                q.setParam(QStringLiteral("DOC"), documento);
                q.execSql();
                return QVariant();
            },
            Db::Leitura{});
    } catch (const DbError& e) {
        // The grids are reloaded before deciding, so whatever the refusal was, the screen shows
        // the server's rows.
        TituloRecarregar();
        if (!ComoLidoAlterado(e)) throw;
        TituloAlteradoInformar(QStringLiteral("Gere as parcelas de novo para gravar as suas."));
        return;
    } catch (...) {
        // Whatever the server holds now (the old instalments, or the new ones
        // when only the answer was lost) is what the grid shows.
        TituloRecarregar();
        throw;
    }
    // The generated total becomes the title's value for the cost-centre percentages and for later
    // edits.
    ValorTitulo = total;
    LBValorTitulo->setText(total.toBr(2));
    CentrosCarregar();
    ParcelasCarregar();
}

// Rereads the title's value, its instalments and its split after a failed write. Any
// std::exception is swallowed.
void TFRenegociacao::TituloRecarregar()
{
    try {
        SqlQuery& q = DM1->Abrir(RenegociacaoTituloSomaSql(Sessao.EmpresaCodigo, titulo()));
        // Without a row the last known value stays.
        if (!q.eof()) ValorTitulo = q.field(QStringLiteral("TITRECVALOR")).asMoney();
        q.close();
        LBValorTitulo->setText(ValorTitulo.toBr(2));
        ParcelasCarregar();
        CentrosCarregar();
    } catch (const std::exception&) {
        // The grids keep their last rows; "Confirmar" reads the server before it confirms.
    }
}

// Applies an edited instalment. Earlier rows and the edited row keep their values, and the rest of
// ValorTitulo is spread over the later rows. Only rows from the edited one onward are updated,
// each with its open balance; then the commissions and the title's balance are recomputed, all in
// one transaction.
void TFRenegociacao::ParcelaEditada(int linha, const Money& valor)
{
    if (!Pronto || !TituloLivre()) return;
    const int empresa = Sessao.EmpresaCodigo;
    const int n = parcelas_->rowCount();
    std::vector<Money> valores;
    for (int i = 0; i < n; ++i) valores.push_back(Money::fromVariant(parcelas_->valor(i, ColValor)));
    // The edited value is put in explicitly, whatever the model already shows for that row.
    valores[size_t(linha)] = valor;
    const Money total = ValorTitulo;
    const std::vector<Money> novos = RenegociacaoParcelasRedistribuir(valores, linha, total);
    const QString onde = QStringLiteral(" Where EMPCODIGO=%1 and TITREC=%2 and PARCTITREC=").arg(empresa).arg(titulo());
    QStringList lote;
    // Rows before the edited one keep their values, so no statement is sent for them.
    for (int i = linha; i < n; ++i) {
        const QString parcela = SqlTexto(parcelas_->valor(i, ColNumero).toString());
        lote << QStringLiteral("Update PARCEL_TITREC Set PARTITRECVAL=%1").arg(ValorSqlFormatar(novos[size_t(i)])) + onde + parcela;
        // The open balance of each updated row is its new value less what was paid and discounted
        // on it.
        lote << QStringLiteral("Update PARCEL_TITREC Set PARTITRECSALDPG=(PARTITRECVAL-(VALPAGO+VALDESCONT))") + onde + parcela;
    }
    // Commission is recomputed for every instalment of the title, not just the updated ones.
    lote << QStringLiteral("Update PARCEL_TITREC Set COMISSVAL = (PARTITRECVAL*(COMISSAO/100)) Where EMPCODIGO = %1 and TITREC = %2")
                .arg(empresa)
                .arg(titulo());
    lote << QStringLiteral("Update TIT_REC Set TITRECSALDO = (Select Sum(PARTITRECSALDPG) From PARCEL_TITREC Where "
                           "EMPCODIGO = %1 and TITREC = %2) Where EMPCODIGO = %1 and TITREC = %2")
                .arg(empresa)
                .arg(titulo());
    // A title removed meanwhile (its close elsewhere) is refused in the batch itself.
    lote.prepend(QStringLiteral("IF NOT EXISTS(SELECT 1 FROM TIT_REC WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=%1 AND TITREC=%2) "
                                "THROW 51919,'%3',1;")
                     .arg(empresa)
                     .arg(titulo())
                     .arg(QString::fromUtf8(kRenegociacaoTituloAusente).replace(u'\'', QStringLiteral("''"))));
    lote.prepend(QStringLiteral("BEGIN TRAN"));
    lote.prepend(QStringLiteral("SET XACT_ABORT ON"));
    lote << QStringLiteral("COMMIT TRAN");
    // The values are absolute: a lost answer is told by its token, and an
    // unknown one is settled by the title's next write before it goes.
    // The title's balance it recomputes is what the dialog read of it after
    // (its instalments are new: nothing paid on them yet).
    Money saldo;
    // The new values summed, e.g. 120 + 90 + 90 = 300, are the balance the dialog records as read
    // after the write.
    for (const Money& v : novos) saldo += v;
    const QString reg = RenegociacaoTituloRegistro(empresa, titulo());
    try {
        ComoLidoSeguir(tituloLido_, reg, {{QStringLiteral("TITRECSALDO"), QVariant::fromValue(saldo)}}, [&] {
            return Db::Gravar(reg, QString::fromUtf8("a divisão das parcelas"),
                              Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("parcelas")}, {QStringLiteral("LOTE"), lote.join(u'\n')}},
                                        QStringLiteral("parcela ") + parcelas_->valor(linha, ColNumero).toString(), {}},
                              [&] {
                                  DM1->Executar(lote);
                                  return QVariant();
                              },
                              Db::Leitura());
        });
    } catch (...) {
        TituloRecarregar();
        throw;
    }
    // The grid is reloaded from the server and the edited row selected again.
    ParcelasCarregar();
    GradeParcelas->linhaDefinir(linha);
    Money soma;
    for (int i = 0; i < parcelas_->rowCount(); ++i) soma += Money::fromVariant(parcelas_->valor(i, ColValor));
    LBValorTitulo->setText(soma.toBr(2));
    // Editing the last row spreads nothing, so the sum can differ from the title; the operator is
    // told and focus goes to the grid.
    if (soma != total) {
        ui::Erro(QString::fromUtf8("Valor das parcelas diferente do valor do titulo!"));
        FocoDefinir(GradeParcelas);
    }
}

// Writes the pending cost-centre entry. It returns true when nothing is pending or the entry was
// written. It returns false before the dialog is ready, when the title has been deleted, or when a
// level is invalid. BBConfirmarClick goes on only when this returns true.
bool TFRenegociacao::CentroCustoConfirmar()
{
    if (!Pronto) return false;
    if (!EntradaPendente) return true;
    if (!TituloLivre()) return false;
    // A non-zero result is the level found invalid, used both in the message and to choose the
    // field to focus.
    if (const int n = CentroCusto->primeiroInvalido()) {
        ui::Informar(QString::fromUtf8("Conta %1º Grau invalida!").arg(n));
        FocoDefinir(CentroCusto->nivel(n));
        return false;
    }
    const Money valor = CentroCusto->Valor->valor();
    const QString conta = CentroCusto->conta();
    StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_TITULO_REC_CENTRO_CUSTO"));
    sp.entrada(QStringLiteral("CON"), ParamTipo::VarChar, 50)
        .entrada(QStringLiteral("DES"), ParamTipo::VarChar, 80)
        .entrada(QStringLiteral("TIT"), ParamTipo::Integer)
        .entrada(QStringLiteral("EMP"), ParamTipo::Decimal, 4)
        .entrada(QStringLiteral("USU"), ParamTipo::Decimal, 4)
        .entrada(QStringLiteral("VAL"), ParamTipo::Decimal, 12, 2)
        .entrada(QStringLiteral("PER"), ParamTipo::Decimal, 6, 2);
    sp.set(QStringLiteral("CON"), conta);
    sp.set(QStringLiteral("DES"), CentroCusto->Descricao->text().left(80));
    sp.set(QStringLiteral("TIT"), titulo());
    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
    sp.set(QStringLiteral("VAL"), valor.toSql());
    // The share of the title, rounded to two decimals: 200 of 500 gives 40.00.
    const Money percentual = ArredondarColuna(Percentual(valor, ValorTitulo), 2);
    sp.set(QStringLiteral("PER"), percentual.toSql());
    // A split whose answer was lost is told by its token; sent again unchanged
    // after an unknown outcome it stands; the list is read again on any failure.
    const int empresa = Sessao.EmpresaCodigo;
    const qint64 tit = titulo();
    try {
        Db::Gravar(
            RenegociacaoTituloRegistro(empresa, tit), QString::fromUtf8("o centro de custo"),
            Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("centro")},
                       {QStringLiteral("CONTFINANC"), conta},
                       {QStringLiteral("VALOR"), QVariant::fromValue(valor)},
                       {QStringLiteral("PERCE"), QVariant::fromValue(percentual)}},
                      QStringLiteral("conta ") + conta, {}},
            [&] {
                sp.executar();
                return QVariant();
            },
            Db::Leitura{});
    } catch (...) {
        TituloRecarregar();
        throw;
    }
    // The pending flag is cleared only after a write that succeeded, so a failed one keeps the
    // entry to send again.
    EntradaPendente = false;
    CentrosCarregar();
    for (int i = 0; i < centros_->rowCount(); ++i)
        if (centros_->valor(i, 1).toString() == conta) GradeCentros->linhaDefinir(i);
    CentroCusto->limpar();
    // A split still below the title is told but does not fail: the entry itself was written.
    if (centrosTotal() < ValorTitulo) {
        ui::Erro(QString::fromUtf8("O valor do Centro de Custo está diferente do valor do Titulo!"));
        FocoDefinir(CentroCusto->nivel(1));
    }
    return true;
}

void TFRenegociacao::CentroCustoExcluir(int linha)
{
    // A row index outside the grid is ignored.
    if (!Pronto || linha < 0 || linha >= centros_->rowCount()) return;
    if (!TituloLivre()) return;
    if (!ui::Confirmar(QStringLiteral("Deseja Excluir este Registo?"))) return;
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(QStringLiteral("delete from TIT_REC_CENTCUST Where TITREC = %1 and EMPCODIGO = %2 and CONTFINANC = :CONTA")
                  .arg(titulo())
                  .arg(Sessao.EmpresaCodigo));
    // The account is bound as a parameter, so its text needs no quoting.
    q.setParam(QStringLiteral("CONTA"), centros_->valor(linha, 1).toString());
    const QString conta = centros_->valor(linha, 1).toString();
    // Deleting the same account again changes nothing: a lost answer is told by its token.
    try {
        Db::Gravar(RenegociacaoTituloRegistro(Sessao.EmpresaCodigo, titulo()), QString::fromUtf8("a exclusão do centro de custo"),
                   Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("centro.exclusao")}, {QStringLiteral("CONTFINANC"), conta}},
                             QStringLiteral("conta ") + conta, {}},
                   [&] {
                       q.execSql();
                       return QVariant();
                   },
                   Db::Leitura());
    } catch (...) {
        TituloRecarregar();
        throw;
    }
    CentrosCarregar();
    // The same index stays selected, or the last row when it was the last; with no rows left this
    // gives -1.
    GradeCentros->linhaDefinir(std::min(linha, centros_->rowCount() - 1));
    // The operator is warned when removing the account leaves the split below the title's value.
    if (centrosTotal() < ValorTitulo) {
        ui::Erro(QString::fromUtf8("O Centro de Custo está menor que o valor do Titulo!"));
        CentroCusto->limpar();
        FocoDefinir(CentroCusto->nivel(1));
    }
}

// Checks the pickers and the document, writes any pending cost centre, settles pending writes,
// then rereads the title's value, instalment sum and count. It confirms only when instalments
// exist, their sum, the title's value and the shown total agree, and any split matches the title
// exactly. A refusal caused by changes elsewhere is explained and the dialog stays open.
void TFRenegociacao::BBConfirmarClick()
{
    auto falta = [](QWidget* campo, const QString& texto) {
        ui::Informar(texto);
        FocoDefinir(campo);
    };
    if (cbCliente->currentIndex() < 0) return falta(cbCliente, QStringLiteral("O Cliente deve ser informado!"));
    if (cbFormaPagto->currentIndex() < 0) return falta(cbFormaPagto, QStringLiteral("A Forma de Pagamento deve ser informada!"));
    if (cbTipoCobranca->currentIndex() < 0) return falta(cbTipoCobranca, QString::fromUtf8("O Tipo de Cobraça deve ser informado!"));
    if (edDocumento->text().size() > 15)
        return falta(edDocumento, QString::fromUtf8("O número do Documento deve conter no maximo 15 caracteres!"));

    // The server is touched only after the fields on screen pass their checks.
    if (!Pronto || !TituloLivre()) return;
    if (!CentroCustoConfirmar()) return;
    // Whatever is still unknown on the title is settled, then what the server
    // holds decides: its instalments must add up to its value, and that value
    // is the total renegotiated.
    // The dialog's own writes of unknown outcome first, so that what it read follows them.
    tituloLido_.acertar();
    Db::Acertar(RenegociacaoTituloRegistro(Sessao.EmpresaCodigo, titulo()));
    bool existe = false;
    qint64 quantas = 0;
    Money soma;
    {
        SqlQuery& q = DM1->Abrir(RenegociacaoTituloSomaSql(Sessao.EmpresaCodigo, titulo()));
        existe = !q.eof();
        if (existe) {
            ValorTitulo = q.field(QStringLiteral("TITRECVALOR")).asMoney();
            soma = q.field(QStringLiteral("SOMA")).asMoney();
            quantas = q.field(QStringLiteral("N")).asInt();
        }
        q.close();
    }
    // The grids are reloaded so that any error shown below points at the rows the server holds.
    TituloRecarregar();
    // A title that no longer exists stops the confirmation with an error.
    if (!existe) throw DbError(QString::fromUtf8("O título de renegociação %1 não existe mais.").arg(titulo()));
    if (quantas == 0) {
        ui::Erro(QStringLiteral("As Parcelas deve ser informada!"));
        FocoDefinir(edParcelas);
        return;
    }
    // All three must agree: a shown total of 210, a title value of 210, and instalments that add
    // up to 210.
    if (soma != ValorTitulo || ValorTitulo != edTotal->valor()) {
        ui::Erro(QString::fromUtf8("Valor das parcelas diferente do valor do titulo!"));
        FocoDefinir(GradeParcelas);
        return;
    }
    // The split is checked only when some cost centre exists, and then it must equal the title's
    // value exactly.
    if (centros_->rowCount() > 0 && centrosTotal() < ValorTitulo) {
        ui::Erro(QString::fromUtf8("O Centro de Custo está menor que o valor do Titulo!"));
        CentroCusto->limpar();
        FocoDefinir(CentroCusto->nivel(1));
        return;
    }
    if (centros_->rowCount() > 0 && centrosTotal() > ValorTitulo) {
        ui::Erro(QString::fromUtf8("O valor do Centro de Custo está diferente do valor do Titulo!"));
        FocoDefinir(GradeCentros);
        return;
    }
    Renegociacao.RenegociacaoCliente = cbCliente->currentData().toString();
    Renegociacao.RenegociacaoAcrescimo = edAcrescimo->valor();
    // The balance handed back is the title less its surcharge: 210 - 10 gives 200.
    Renegociacao.RenegociacaoValor = ValorTitulo - edAcrescimo->valor();
    const int empresa = Sessao.EmpresaCodigo;
    const qint64 tit = titulo(), cliente = CodigoNumero(Renegociacao.RenegociacaoCliente), forma = formaCodigo(), cobranca = cobrancaCodigo();
    const QString documento = edDocumento->text();
    // The series and date are the creation's: the confirmation writes only
    // what the operator chose, over the title as this dialog read it.
    const Db::Linha linha{QStringLiteral("TIT_REC"),
                          {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("TITREC"), tit}},
                          {{QStringLiteral("CLIECODIGO"), cliente},
                           {QStringLiteral("FORMPAG"), forma},
                           {QStringLiteral("TITRECNUMDOC"), documento},
                           {QStringLiteral("TIPCOBRANCA"), cobranca}}};
    // TIPO goes only into the pending record; the columns written are the four of linha.
    QVariantMap enviado = linha.enviado;
    enviado.insert(QStringLiteral("TIPO"), QStringLiteral("confirmacao"));
    try {
        ComoLidoGravar(tituloLido_, RenegociacaoTituloRegistro(empresa, tit), QString::fromUtf8("a confirmação da renegociação"),
                       Db::Envio{enviado, QString(), {}}, linha.enviado,
                       [&] {
                           SqlQuery q(&DM1->ADOCExecut);
                           q.setText(QStringLiteral("Update TIT_REC Set CLIECODIGO=%1,FORMPAG=%2,TITRECNUMDOC=:DOC,TIPCOBRANCA=%3 "
                                                    "Where EMPCODIGO=%4 and TITREC=%5")
                                         .arg(cliente)
                                         .arg(forma)
                                         .arg(cobranca)
                                         .arg(empresa)
                                         .arg(tit));
                           q.setParam(QStringLiteral("DOC"), documento);
                           q.execSql();
                           return QVariant();
                       },
                       Db::ConferirLinhaAcima(linha));
    } catch (const DbError& e) {
        if (!ComoLidoAlterado(e)) throw;
        TituloAlteradoInformar(QStringLiteral("Confirme de novo para gravar o seu."));
        return;
    }
    // The flag is set before accept(), so done() sees a confirmed title and does not delete it.
    Renegociacao.RenegociacaoConfirmou = true;
    accept();
}

// accept(), reject() and the close button all end here. An unconfirmed title that still exists is
// deleted first. A confirmation of unknown outcome that is found to have been written closes the
// dialog as accepted instead. If the deletion fails, the error is shown and the dialog stays open.
void TFRenegociacao::done(int r)
{
    if (!Renegociacao.RenegociacaoConfirmou && titulo() != 0 && !tituloExcluido_) {
        // A title left unconfirmed would be an open receivable nobody asked
        // for: the dialog stays open until it is gone or confirmed. A delete
        // whose outcome stays unknown belongs to the title: every later write
        // to it reads it back first.
        const int empresa = Sessao.EmpresaCodigo;
        const qint64 tit = titulo();
        const QString reg = RenegociacaoTituloRegistro(empresa, tit);
        try {
            // A confirmation of unknown outcome is settled first: found, the
            // title is confirmed and the dialog closes as confirmed, never deleted.
            const std::optional<Db::Pendente> p = Db::PendenteLer(reg);
            if (p && p->enviado.value(QStringLiteral("TIPO")) == QLatin1String("confirmacao")) {
                const std::optional<Db::Anterior> a = Db::Acertar(reg);
                if (a && a->gravada) {
                    Renegociacao.RenegociacaoConfirmou = true;
                    QDialog::done(QDialog::Accepted);
                    return;
                }
            }
            // The title with its instalments and its split.
            std::vector<Db::Linha> excluidas;
            // The instalments and the split are listed before the header, in the same order
            // RenegociacaoTituloExcluirSql deletes them.
            for (const char* tabela : {"PARCEL_TITREC", "TIT_REC_CENTCUST", "TIT_REC"})
                excluidas.push_back(Db::Linha{QLatin1String(tabela), {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("TITREC"), tit}},
                                              {}, {}, {}, true});
            Db::Gravar(
                reg, QString::fromUtf8("a exclusão do título de renegociação %1").arg(tit),
                Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("exclusao")}, {QStringLiteral("TITREC"), tit}}, QString(), {}},
                [&] {
                    DM1->Executar(RenegociacaoTituloExcluirSql(empresa, tit));
                    return QVariant();
                },
                Db::Leitura(excluidas));
        } catch (const std::exception& e) {
            ui::Erro(QString::fromUtf8("O título de renegociação %1 não foi excluído:\n%2").arg(tit).arg(QString::fromUtf8(e.what())));
            return;
        }
        // The flag stops a later done() from trying to delete the same title again.
        tituloExcluido_ = true;
    }
    QDialog::done(r);
}
