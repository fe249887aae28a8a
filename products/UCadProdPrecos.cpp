/*
 * Works out a product's sale price from its costs, and from its costs from the price, on a
 * PrecoPainel, and ties the form's price fields and payment-condition tab to that arithmetic. The
 * free functions (…Calcular, …Sair, CustoBaseObter) work only on the panel and on Preco's results;
 * CadProdPrecos copies the form into the panel (ler), calls one of them when a field loses focus,
 * and writes the results back (mostrar). Currency and assembly-table names are looked up to a
 * code, rates and a table value when left changed. The payment tab lists the product's conditions
 * and writes one row at a time, checked against the row as the list last showed it.
 */
#include "UCadProdPrecos.h"

#include "UCadProd.h"
#include "core/ComoLido.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "core/UFunctionsPreco.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Currency code "1" is taken as the product's own currency, so its values need no conversion; the
// code is compared as text.
bool MoedaPropria(const PrecoPainel& p) { return p.moedaCodigo == QLatin1String("1"); }

// value x percent / 100, rounded once to four places, ties to even.
Money Percentual(const Money& valor, const Money& percentual)
{
    // Example: value 200 and percent 5 give 200 x 5 / 100 = 10.
    return valor * percentual / Money(100);
}

}  // namespace

void CustoVariavelCalcular(PrecoPainel& p)
{
    // Tax and commission are percentages of the sale price, and the assembly table's value is
    // added as a fixed amount. Example: price 100, tax 10%, commission 5%, table 3 give 10 + 5 + 3
    // = 18, and with an average cost of 40 the average total becomes 58.
    p.custoVariavel = Percentual(p.preco, p.pimpost) + Percentual(p.preco, p.percom) + p.valtab;
    p.custoMedioTotal = p.custoVariavel + p.custoMedio;
    p.ultimaCompraTotal = p.custoVariavel + p.ultimaCompra;
}

void PrecosMoedaCalcular(PrecoPainel& p)
{
    // Sale values use the selling rate and costs use the buying rate; e.g. price 100 at rate 5
    // becomes 500.
    p.convPreco = p.preco * p.cambioVenda;
    p.convAvista = p.avista * p.cambioVenda;
    p.convMedio = p.custoMedio * p.cambioCompra;
    p.convUltima = p.ultimaCompra * p.cambioCompra;
}

Money CustoBaseObter(PrecoPainel& p)
{
    // Both rates are set to 1 on every call, so the converted branch below yields the same numbers
    // as the unconverted one and the panel's loaded rates are replaced.
    p.cambioVenda = Money(1);
    p.cambioCompra = Money(1);
    // Base "C" picks the average cost; any other base, as "U" from the picker, picks the last
    // purchase.
    const bool medio = p.base == QLatin1String("C");
    if (MoedaPropria(p)) p.custoBase = medio ? p.custoMedio : p.ultimaCompra;
    else {
        PrecosMoedaCalcular(p);
        p.custoBase = medio ? p.convMedio : p.convUltima;
    }
    return p.custoBase;
}

bool CustoSair(PrecoPainel& p, PrecoCusto c)
{
    // True only when the field left is the one the margin is worked on: average cost with base
    // "C", last purchase with any other base. Example: base "U" and leaving the average cost gives
    // (true)==(false), i.e. false, so only the conversion is redone.
    const bool base = (c == PrecoCusto::Medio) == (p.base == QLatin1String("C"));
    if (!base) {
        PrecosMoedaCalcular(p);
        return false;
    }
    // A product with no profit yet keeps its price while its costs are typed.
    const Money custo = c == PrecoCusto::Medio ? p.custoMedio : p.ultimaCompra;
    if (custo.isZero() || p.lucro.isZero()) return false;
    const Money basico = CustoBaseObter(p);
    if (basico.isZero()) return false;
    // The margin is kept and the price follows from it; margin, markup and profit are then read
    // back from Preco, where the calculation leaves them.
    p.preco = PrecoPorPercentualCalcular(QStringLiteral("P"), p.margem, basico);
    p.margem = Preco.PrecoMargem;
    p.markup = Preco.PrecoMarkup;
    p.lucro = Preco.PrecoLucro;
    if (!MoedaPropria(p)) PrecosMoedaCalcular(p);
    // True tells CustoSaida to write price, margin, markup and profit back to the form.
    return true;
}

PrecoPasso MargemSair(PrecoPainel& p, bool margemNaVenda)
{
    // When the margin is taken on the sale price, 100 or more is refused before anything changes.
    if (margemNaVenda && p.margem >= Money(100)) return PrecoPasso::Recusado;
    p.modo = QStringLiteral("P");
    const Money custo = CustoBaseObter(p);
    // With no cost the panel's price is left unchanged and nothing is shown.
    if (custo.isZero()) return PrecoPasso::Nada;
    p.preco = PrecoPorPercentualCalcular(p.modo, p.margem, custo);
    p.markup = Preco.PrecoMarkup;
    p.lucro = Preco.PrecoLucro;
    return PrecoPasso::Feito;
}

PrecoPasso MarkupSair(PrecoPainel& p)
{
    // Mode "C" tells the shared calculation that the percentage is a markup on cost, where
    // MargemSair passes "P".
    p.modo = QStringLiteral("C");
    const Money custo = CustoBaseObter(p);
    if (custo.isZero()) return PrecoPasso::Nada;
    p.preco = PrecoPorPercentualCalcular(p.modo, p.markup, custo);
    p.margem = Preco.PrecoMargem;
    p.lucro = Preco.PrecoLucro;
    return PrecoPasso::Feito;
}

PrecoPasso PrecoSair(PrecoPainel& p)
{
    // The variable cost is worked out before the base cost, so the price just typed is in the
    // totals.
    CustoVariavelCalcular(p);
    p.modo = QStringLiteral("P");
    const Money custo = CustoBaseObter(p);
    if (custo.isZero()) return PrecoPasso::Nada;
    // The price stays as typed; this call only derives margin, markup and profit, which are read
    // back from Preco.
    PercentualLucroCalcular(p.modo, p.preco, custo);
    p.margem = Preco.PrecoMargem;
    p.markup = Preco.PrecoMarkup;
    p.lucro = Preco.PrecoLucro;
    PrecosMoedaCalcular(p);
    return PrecoPasso::Feito;
}

PrecoPasso LucroSair(PrecoPainel& p)
{
    p.modo = QStringLiteral("P");
    const Money custo = CustoBaseObter(p);
    if (custo.isZero()) return PrecoPasso::Nada;
    // The profit is kept and the price follows from it; margin and markup come back through Preco.
    p.preco = PrecoPorLucroCalcular(p.lucro, custo);
    p.margem = Preco.PrecoMargem;
    p.markup = Preco.PrecoMarkup;
    // Conversion is redone only for a foreign currency.
    if (!MoedaPropria(p)) PrecosMoedaCalcular(p);
    return PrecoPasso::Feito;
}

// --- Currency and assembly table ----------------------------------------------------

QString MoedasSql() { return QStringLiteral("Select MOEDA from MOEDA Where MOEDA<>'' Order by MOEDA"); }

QString MoedaConsultaSql(const QString& nome)
{
    // A null rate in either column is read as 1. The name is quoted through SqlTexto.
    return QStringLiteral("Select CODIGO,ISNULL(CAMBIO,1) CAMBIOV,ISNULL(CAMBCOMP,1) CAMBIOC from MOEDA Where MOEDA=") + SqlTexto(nome);
}

QString TabelasMontagemSql() { return QStringLiteral("Select DESTAB from TABELA_MONTAGEM Where DESTAB<>'' Order by DESTAB"); }

QString TabelaMontagemConsultaSql(const QString& nome)
{
    // Looks up the table by its description; MontagemCodigoObter keeps CODTAB and VALTAB.
    return QStringLiteral("Select CODTAB,VALTAB from TABELA_MONTAGEM Where DESTAB=") + SqlTexto(nome);
}

// --- Payment terms ----------------------------------------------------------------------

QString FormasPagtoSql() { return QStringLiteral("SELECT FORMPAG,FORMPAGTIPO FROM FORMA_PAGTO Order by FORMPAGTIPO"); }

QString CondicoesPagtoSql()
{
    // :COD is the product, bound by cxTabSheet17Show; rows come sorted by the payment form's name.
    return QStringLiteral("SELECT PROCOD,FORPAG,JURAPA,TAXJUR,JURAP2,TAXESP,PERENT,FORMPAGTIPO FROM PRODUTO_COND_PAG "
                          "INNER JOIN FORMA_PAGTO ON FORPAG = FORMPAG WHERE PROCOD = :COD Order by FORMPAGTIPO");
}

// Turns the tab's fields into column values. Interest from zero and the second interest from zero
// become typed null ints; a missing rate becomes zero; with no entry percentage PERENT, JURAP2 and
// TAXESP are all null. Example: (3, none, 20, 0, none) gives JURAPA 3, TAXJUR 0, PERENT 20, JURAP2
// null, TAXESP 0.
CondPagtoValores CondPagtoMontar(int jurosAPartir, const std::optional<Money>& taxa, const std::optional<Money>& entrada,
                                 int jurosAPartirEntrada, const std::optional<Money>& taxaEntrada)
{
    const QVariant inteiroNulo(QMetaType::fromType<int>());
    const QVariant valorNulo(QMetaType::fromType<QString>());
    auto valor = [](const Money& m) { return QVariant::fromValue(m); };
    CondPagtoValores v;
    v.jurapa = jurosAPartir == 0 ? inteiroNulo : QVariant(jurosAPartir);
    v.taxjur = valor(taxa.value_or(Money()));
    v.perent = entrada ? valor(*entrada) : valorNulo;
    v.jurap2 = !entrada || jurosAPartirEntrada == 0 ? inteiroNulo : QVariant(jurosAPartirEntrada);
    v.taxesp = !entrada ? valorNulo : valor(taxaEntrada.value_or(Money()));
    return v;
}

QString CondPagtoGravarSql()
{
    // Copies the parameters into local variables, then updates the product's row for that form of
    // payment or inserts it when absent, with all five columns in both branches.
    return QStringLiteral(
        "DECLARE @PRO INT,@FOR INT,@JURAPA INT,@TAXJUR NUMERIC(15,4),@JURAP2 INT,@TAXESP NUMERIC(15,4),@PERENT NUMERIC(15,4)\n"
        "SELECT @PRO=:PRO,@FOR=:FOR,@JURAPA=:JURAPA,@TAXJUR=:TAXJUR,@JURAP2=:JURAP2,@TAXESP=:TAXESP,@PERENT=:PERENT\n"
        "IF EXISTS(SELECT PROCOD FROM PRODUTO_COND_PAG WHERE PROCOD=@PRO AND FORPAG=@FOR) BEGIN UPDATE PRODUTO_COND_PAG SET "
        "JURAPA=@JURAPA,TAXJUR=@TAXJUR,JURAP2=@JURAP2,TAXESP=@TAXESP,PERENT=@PERENT WHERE PROCOD=@PRO AND FORPAG=@FOR END "
        "ELSE BEGIN INSERT INTO PRODUTO_COND_PAG(PROCOD,FORPAG,JURAPA,TAXJUR,JURAP2,TAXESP,PERENT)"
        "VALUES(@PRO,@FOR,@JURAPA,@TAXJUR,@JURAP2,@TAXESP,@PERENT) END");
}

// --- The panel on the form --------------------------------------------------------------

namespace {

ValorEdit* valorEdit(QWidget* pai, const char* nome, bool somenteLeitura = false)
{
    auto* e = new ValorEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->manterExato(true);
    e->setReadOnly(somenteLeitura);
    return e;
}

// An empty field gives no value, unlike a typed zero; CondPagtoMontar turns the one into null and
// the other into 0.
std::optional<Money> lido(const ValorEdit* e)
{
    if (e->vazio()) return std::nullopt;
    return e->valor();
}

}  // namespace

// The price panel's layout is taken as a QFormLayout, and the rows added below go into it.
CadProdPrecos::CadProdPrecos(TFCadProd* form) : QObject(form), f_(form)
{
    setObjectName(QStringLiteral("CadProdPrecos"));
    auto* pf = qobject_cast<QFormLayout*>(f_->PainelPrecos->layout());
    QWidget* painelW = f_->PainelPrecos;
    cxImageComboBox1 = new QComboBox(painelW);
    cxImageComboBox1->setObjectName(QStringLiteral("cxImageComboBox1"));
    // The item data "C" and "U" is what ler copies into the panel's base.
    cxImageComboBox1->addItem(QStringLiteral("Custo Médio"), QStringLiteral("C"));
    cxImageComboBox1->addItem(QStringLiteral("Ultimo Custo"), QStringLiteral("U"));
    pf->insertRow(0, QStringLiteral("Calcular margem por"), cxImageComboBox1);
    cxCurrencyEdit4 = valorEdit(painelW, "cxCurrencyEdit4", true);
    sCurrencyEdit1 = valorEdit(painelW, "sCurrencyEdit1", true);
    sCurrencyEdit2 = valorEdit(painelW, "sCurrencyEdit2", true);
    pf->addRow(QStringLiteral("Custo variavel"), cxCurrencyEdit4);
    pf->addRow(QStringLiteral("Custo Medio Total"), sCurrencyEdit1);
    pf->addRow(QStringLiteral("Ultima Compra Total"), sCurrencyEdit2);
    // The converted values are kept but not shown: every recomputation puts
    // the rates back to 1, so they would mostly repeat the fields above.
    cxCurrencyEdit5 = valorEdit(painelW, "cxCurrencyEdit5", true);
    cxCurrencyEdit6 = valorEdit(painelW, "cxCurrencyEdit6", true);
    cxCurrencyEdit7 = valorEdit(painelW, "cxCurrencyEdit7", true);
    cxCurrencyEdit8 = valorEdit(painelW, "cxCurrencyEdit8", true);
    // The converted values are computed and stored but never shown.
    for (ValorEdit* e : {cxCurrencyEdit5, cxCurrencyEdit6, cxCurrencyEdit7, cxCurrencyEdit8}) e->hide();
    for (ValorEdit* e : {f_->cxCurrencyEdit27, f_->cxCurrencyEdit28, f_->cxCurrencyEdit30, f_->cxCurrencyEdit31, f_->cxCurrencyEdit32,
                         f_->cxCurrencyEdit33, f_->cxCurrencyEdit34, f_->cxCurrencyEdit35})
        e->manterExato(true);
    // Each filtered field runs its calculation when the user leaves it, through eventFilter.
    // cxCurrencyEdit34 gets the exact setting above but no filter.
    for (QWidget* w : std::initializer_list<QWidget*>{f_->cxCurrencyEdit27, f_->cxCurrencyEdit28, f_->cxCurrencyEdit30,
                                                     f_->cxCurrencyEdit31, f_->cxCurrencyEdit32, f_->cxCurrencyEdit33,
                                                     f_->cxCurrencyEdit35, f_->cxComboBox13, f_->cxComboBox10})
        w->installEventFilter(this);
    // An editable combo's focus sits in its line edit, so the edit is filtered as well.
    for (QComboBox* c : {f_->cxComboBox13, f_->cxComboBox10})
        if (c->lineEdit()) c->lineEdit()->installEventFilter(this);

    // "Condição de Pagto"
    QWidget* aba = f_->cxTabSheet17;
    auto* v = new QVBoxLayout(aba);
    auto* campos = new QFormLayout;
    v->addLayout(campos);
    cxLookupComboBox1 = new QComboBox(aba);
    cxLookupComboBox1->setObjectName(QStringLiteral("cxLookupComboBox1"));
    campos->addRow(QStringLiteral("Forma de Pagmento"), cxLookupComboBox1);
    auto spin = [aba](const char* nome) {
        auto* s = new QSpinBox(aba);
        s->setObjectName(QString::fromLatin1(nome));
        // Each count of instalments goes from 0 to 999; 0 is stored as null.
        s->setRange(0, 999);
        return s;
    };
    auto taxa = [aba](const char* nome) {
        auto* e = new ValorEdit(aba);
        e->setObjectName(QString::fromLatin1(nome));
        return e;
    };
    cxSpinEdit1 = spin("cxSpinEdit1");
    cxCurrencyEdit1 = taxa("cxCurrencyEdit1");
    cxCurrencyEdit2 = taxa("cxCurrencyEdit2");
    cxSpinEdit2 = spin("cxSpinEdit2");
    cxCurrencyEdit3 = taxa("cxCurrencyEdit3");
    campos->addRow(QStringLiteral("Juros apartir da"), cxSpinEdit1);
    campos->addRow(QStringLiteral("Taxa de juros"), cxCurrencyEdit1);
    campos->addRow(QStringLiteral("% da Entrada"), cxCurrencyEdit2);
    campos->addRow(QStringLiteral("Juros apartir da"), cxSpinEdit2);
    campos->addRow(QStringLiteral("Taxa de juros"), cxCurrencyEdit3);
    BBConfirmar = new QPushButton(QStringLiteral("Confirmar"), aba);
    BBConfirmar->setObjectName(QStringLiteral("BBConfirmar"));
    BBConfirmar->setAutoDefault(false);
    campos->addRow(BBConfirmar);
    cxGrid3 = new Grade(aba);
    cxGrid3->setObjectName(QStringLiteral("cxGrid3"));
    // Column order must match the source columns chosen in cxTabSheet17Show and the order
    // linhaLida reads from columns 1 to 5.
    ADOQCondPagto = new TabelaModelo({QStringLiteral("Forma de Pagto"), QStringLiteral("Juros apartir"), QStringLiteral("Taxa de Juros"),
                                      QStringLiteral("% Entrada"), QStringLiteral("Taxa c/Ent."), QStringLiteral("Juros Ap. de c/Ent.")},
                                     cxGrid3);
    // Rate, entry and rate-with-entry show two decimals.
    for (int c : {2, 3, 4}) ADOQCondPagto->definirCasas(c, 2);
    cxGrid3->definirModelo(ADOQCondPagto);
    v->addWidget(cxGrid3, 1);
    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
}

bool CadProdPrecos::eventFilter(QObject* o, QEvent* e)
{
    // Acts only when focus leaves a field of a visible form as ui::CampoDeixado allows; each
    // calculation runs inside ui::Protegido.
    if (e->type() == QEvent::FocusOut && f_->isVisible() && ui::CampoDeixado(e)) {
        ui::Protegido([this, o] {
            if (o == f_->cxCurrencyEdit27) CustoSaida(PrecoCusto::Medio);
            else if (o == f_->cxCurrencyEdit28) CustoSaida(PrecoCusto::Ultima);
            else if (o == f_->cxCurrencyEdit30) MargemSaida();
            else if (o == f_->cxCurrencyEdit31) MarkupSaida();
            else if (o == f_->cxCurrencyEdit32) PrecoSaida();
            else if (o == f_->cxCurrencyEdit33) PrecosMoedaMostrar();
            else if (o == f_->cxCurrencyEdit35) LucroSaida();
            else if (o == f_->cxComboBox13 || o == f_->cxComboBox13->lineEdit()) MoedaCodigoObter();
            else if (o == f_->cxComboBox10 || o == f_->cxComboBox10->lineEdit()) TabelaMontagemCodigoObter();
        });
    }
    // The event is always passed on, so the fields still lose focus normally.
    return QObject::eventFilter(o, e);
}

const ComoLidoColunas& CondPagtoColunas()
{
    using T = ComoLidoColuna;
    // Built once and shared by every row read; it names the five columns compared when a condition
    // is written.
    static const ComoLidoColunas c{{QStringLiteral("JURAPA"), T::Numero},        {QStringLiteral("TAXJUR"), T::Numero, -1, 4},
                                   {QStringLiteral("PERENT"), T::Numero, -1, 4}, {QStringLiteral("TAXESP"), T::Numero, -1, 4},
                                   {QStringLiteral("JURAP2"), T::Numero}};
    return c;
}

// Returns the cached row for this form of payment, building it on first use. The reference points
// into lidas_, so it lasts until lidas_ is cleared.
ComoLidoLinha& CadProdPrecos::linhaLida(const QVariant& forma)
{
    const QString chave = forma.toString();
    const auto it = lidas_.find(chave);
    if (it != lidas_.end()) return it->second;
    // As the list shows it: its row of the form of payment, or none.
    ComoLidoLinha l(QStringLiteral("PRODUTO_COND_PAG"), {{QStringLiteral("PROCOD"), CadProd.CadProdProduto}, {QStringLiteral("FORPAG"), forma}},
                    CondPagtoColunas());
    // Starts as an absent row; only a matching row in the list replaces that.
    l.lerAusente();
    const char* const colunas[] = {"JURAPA", "TAXJUR", "PERENT", "TAXESP", "JURAP2"};
    for (int r = 0; r < ADOQCondPagto->rowCount(); ++r) {
        // Rows are matched by the form's name as the picker shows it, both sides trimmed.
        if (ADOQCondPagto->valor(r, 0).toString().trimmed() != cxLookupComboBox1->currentText().trimmed()) continue;
        QVariantMap linha;
        // Grid columns 1 to 5 hold JURAPA, TAXJUR, PERENT, TAXESP and JURAP2, the order of
        // colunas.
        for (int i = 0; i < 5; ++i) linha.insert(QLatin1String(colunas[i]), ADOQCondPagto->valor(r, i + 1));
        l.ler(linha);
        break;
    }
    return lidas_.emplace(chave, std::move(l)).first->second;
}

void CadProdPrecos::Limpar()
{
    // Dropping the cached rows makes the next write compare against the list as it is reloaded.
    lidas_.clear();
    painel = PrecoPainel{};
    MoedaNome.clear();
    MontagemNome.clear();
    f_->cxComboBox13->setEditText(QString());
    f_->cxComboBox10->setEditText(QString());
    // Parameter "M" selects average cost (index 0); any other value selects last cost.
    cxImageComboBox1->setCurrentIndex(f_->Parametros.fvvMedCut == QLatin1String("M") ? 0 : 1);
    for (ValorEdit* e : {cxCurrencyEdit4, sCurrencyEdit1, sCurrencyEdit2, cxCurrencyEdit5, cxCurrencyEdit6, cxCurrencyEdit7,
                         cxCurrencyEdit8, cxCurrencyEdit1, cxCurrencyEdit2, cxCurrencyEdit3})
        e->clear();
    cxSpinEdit1->setValue(0);
    cxSpinEdit2->setValue(0);
    cxLookupComboBox1->setCurrentIndex(-1);
    ADOQCondPagto->limpar();
}

// Setting MoedaNome and MontagemNome makes a later focus-out with unchanged text return at once
// instead of looking them up again.
void CadProdPrecos::Carregar(const SqlQuery& q)
{
    cxImageComboBox1->setCurrentIndex(f_->Parametros.fvvMedCut == QLatin1String("M") ? 0 : 1);
    MoedaNome = q.field(QStringLiteral("MOEDA")).asTrimmed();
    f_->cxComboBox13->setEditText(MoedaNome);
    painel.cambioVenda = q.field(QStringLiteral("CBV")).asMoney();
    painel.cambioCompra = q.field(QStringLiteral("CBC")).asMoney();
    MontagemNome = q.field(QStringLiteral("DESTAB")).asTrimmed();
    f_->cxComboBox10->setEditText(MontagemNome);
    painel.valtab = q.field(QStringLiteral("VALTAB")).asMoney();
}

void CadProdPrecos::ListasCarregar()
{
    // Each list is loaded only when its feature is switched on in the parameters.
    if (f_->Parametros.tabMont) TabelasMontagemCarregar();
    if (f_->Parametros.fatorC) MoedasCarregar();
}

namespace {

void ListaPreencher(QComboBox* c, const QString& sql)
{
    SqlQuery& q = DM1->Abrir(sql);
    QStringList nomes;
    // Reads the first column by its name, whatever the query calls it.
    for (q.first(); !q.eof(); q.next()) nomes << q.field(q.result().colunas.value(0)).asTrimmed();
    q.close();
    // Keeps the text being typed across the refill, so reloading does not clear the user's entry.
    const QString texto = c->currentText();
    const QSignalBlocker b(c);
    c->clear();
    c->addItems(nomes);
    c->setEditText(texto);
}

}  // namespace

void CadProdPrecos::MoedasCarregar() { ListaPreencher(f_->cxComboBox13, MoedasSql()); }

void CadProdPrecos::TabelasMontagemCarregar() { ListaPreencher(f_->cxComboBox10, TabelasMontagemSql()); }

// Every calculation starts from this: the panel is refilled from the form fields, the tax
// parameter, the commission code's percentage and the current currency code.
void CadProdPrecos::ler()
{
    PrecoPainel& p = painel;
    p.base = cxImageComboBox1->currentData().toString();
    p.custoMedio = f_->cxCurrencyEdit27->valor();
    p.ultimaCompra = f_->cxCurrencyEdit28->valor();
    p.margem = f_->cxCurrencyEdit30->valor();
    p.markup = f_->cxCurrencyEdit31->valor();
    p.preco = f_->cxCurrencyEdit32->valor();
    p.avista = f_->cxCurrencyEdit33->valor();
    p.lucro = f_->cxCurrencyEdit35->valor();
    p.pimpost = f_->Parametros.pimpost;
    p.percom = f_->Codigos[CadProdListaTipo::Comissao].percentual;
    p.moedaCodigo = f_->MoedaCodigo;
}

// Only price, margin, markup and profit go back; costs and totals have their own fields.
void CadProdPrecos::mostrar()
{
    const PrecoPainel& p = painel;
    f_->cxCurrencyEdit32->definirValor(p.preco);
    f_->cxCurrencyEdit30->definirValor(p.margem);
    f_->cxCurrencyEdit31->definirValor(p.markup);
    f_->cxCurrencyEdit35->definirValor(p.lucro);
}

void CadProdPrecos::CustoVariavelMostrar()
{
    ler();
    CustoVariavelCalcular(painel);
    cxCurrencyEdit4->definirValor(painel.custoVariavel);
    sCurrencyEdit1->definirValor(painel.custoMedioTotal);
    sCurrencyEdit2->definirValor(painel.ultimaCompraTotal);
}

void CadProdPrecos::PrecosMoedaMostrar()
{
    ler();
    PrecosMoedaCalcular(painel);
    cxCurrencyEdit5->definirValor(painel.convPreco);
    cxCurrencyEdit6->definirValor(painel.convAvista);
    cxCurrencyEdit7->definirValor(painel.convMedio);
    cxCurrencyEdit8->definirValor(painel.convUltima);
}

void CadProdPrecos::CustoSaida(PrecoCusto c)
{
    ler();
    // The converted values are refreshed whether or not the price changed.
    if (CustoSair(painel, c)) mostrar();
    PrecosMoedaMostrar();
}

void CadProdPrecos::MargemSaida()
{
    // An empty field means nothing is recomputed.
    if (f_->cxCurrencyEdit30->vazio()) return;
    ler();
    // Parameter "P" means the margin is taken on the sale price, which limits it to below 100.
    const PrecoPasso r = MargemSair(painel, f_->Parametros.margVend == QLatin1String("P"));
    if (r == PrecoPasso::Recusado) {
        ui::Informar(QStringLiteral("A margem deve ser menor que 100%!"));
        FocoDefinir(f_->cxCurrencyEdit30);
        return;
    }
    if (r == PrecoPasso::Feito) mostrar();
}

void CadProdPrecos::MarkupSaida()
{
    if (f_->cxCurrencyEdit31->vazio()) return;
    ler();
    if (MarkupSair(painel) == PrecoPasso::Feito) mostrar();
}

void CadProdPrecos::PrecoSaida()
{
    if (f_->cxCurrencyEdit32->vazio()) return;
    // This call rereads the form and shows the totals; the ler after it resets the panel before
    // PrecoSair.
    CustoVariavelMostrar();
    ler();
    if (PrecoSair(painel) == PrecoPasso::Feito) {
        mostrar();
        PrecosMoedaMostrar();
    }
}

void CadProdPrecos::LucroSaida()
{
    if (f_->cxCurrencyEdit35->vazio()) return;
    ler();
    if (LucroSair(painel) == PrecoPasso::Feito) mostrar();
    // Conversion is shown only for a currency other than code "1".
    if (f_->MoedaCodigo != QLatin1String("1")) PrecosMoedaMostrar();
}

void CadProdPrecos::MoedaCodigoObter()
{
    const QString texto = f_->cxComboBox13->currentText().trimmed();
    if (texto == MoedaNome) return;
    // The code is "0" until a lookup finds one; an empty name leaves it there.
    f_->MoedaCodigo = QStringLiteral("0");
    if (texto.isEmpty()) {
        MoedaNome.clear();
        return;
    }
    SqlQuery& q = DM1->Abrir(MoedaConsultaSql(texto));
    // The name is kept even when no row is found, so the same text is not looked up again and the
    // rates stay as they were.
    MoedaNome = texto;
    if (!q.isEmpty()) {
        f_->MoedaCodigo = q.field(QStringLiteral("CODIGO")).asTrimmed();
        painel.cambioVenda = q.field(QStringLiteral("CAMBIOV")).asMoney();
        painel.cambioCompra = q.field(QStringLiteral("CAMBIOC")).asMoney();
    }
    q.close();
    PrecosMoedaMostrar();
}

void CadProdPrecos::TabelaMontagemCodigoObter()
{
    const QString texto = f_->cxComboBox10->currentText().trimmed();
    if (texto == MontagemNome) return;
    f_->MontagemCodigo = QStringLiteral("0");
    // The table value is zeroed first, so an unknown or cleared name leaves nothing added to the
    // variable cost.
    painel.valtab = Money();
    if (texto.isEmpty()) {
        MontagemNome.clear();
        CustoVariavelMostrar();
        return;
    }
    SqlQuery& q = DM1->Abrir(TabelaMontagemConsultaSql(texto));
    MontagemNome = texto;
    if (!q.isEmpty()) {
        f_->MontagemCodigo = q.field(QStringLiteral("CODTAB")).asTrimmed();
        painel.valtab = q.field(QStringLiteral("VALTAB")).asMoney();
    }
    q.close();
    CustoVariavelMostrar();
}

void CadProdPrecos::cxTabSheet17Show()
{
    // Payment forms are read only on the first show; the product's conditions are reread on every
    // show.
    if (!formasLidas_) {
        SqlQuery q(&f_->ADOCTabelas);
        q.setText(FormasPagtoSql());
        q.open();
        const QSignalBlocker b(cxLookupComboBox1);
        cxLookupComboBox1->clear();
        for (q.first(); !q.eof(); q.next())
            cxLookupComboBox1->addItem(q.field(QStringLiteral("FORMPAGTIPO")).asTrimmed(), q.field(QStringLiteral("FORMPAG")).value());
        cxLookupComboBox1->setCurrentIndex(-1);
        formasLidas_ = true;
    }
    SqlQuery q(&f_->ADOCTabelas);
    q.setText(CondicoesPagtoSql());
    q.setParam(QStringLiteral("COD"), CadProd.CadProdProduto);
    q.open();
    ResultSet rs = q.takeResult();
    QVector<int> origem;
    // Maps the six grid columns to the result's fields by name, in the order the grid's headers
    // give.
    for (const char* c : {"FORMPAGTIPO", "JURAPA", "TAXJUR", "PERENT", "TAXESP", "JURAP2"}) origem << rs.indice(QString::fromLatin1(c));
    ADOQCondPagto->carregar(std::move(rs.linhas), origem);
}

void CadProdPrecos::BBConfirmarClick()
{
    // Refused without a form of payment, since it is part of the row's key.
    if (cxLookupComboBox1->currentIndex() < 0) {
        ui::Informar(QStringLiteral("A forma de pagto deve ser informada!"));
        FocoDefinir(cxLookupComboBox1);
        return;
    }
    const CondPagtoValores v = CondPagtoMontar(cxSpinEdit1->value(), lido(cxCurrencyEdit1), lido(cxCurrencyEdit2),
                                               cxSpinEdit2->value(), lido(cxCurrencyEdit3));
    const qint64 produto = CadProd.CadProdProduto;
    const QVariant forma = cxLookupComboBox1->currentData();
    // Holds the key (product and form), the five values to send and a precision of 4 for the three
    // rates.
    Db::Linha linha{QStringLiteral("PRODUTO_COND_PAG"),
                    {{QStringLiteral("PROCOD"), produto}, {QStringLiteral("FORPAG"), forma}},
                    {{QStringLiteral("JURAPA"), v.jurapa},
                     {QStringLiteral("TAXJUR"), v.taxjur},
                     {QStringLiteral("JURAP2"), v.jurap2},
                     {QStringLiteral("TAXESP"), v.taxesp},
                     {QStringLiteral("PERENT"), v.perent}},
                    {{QStringLiteral("TAXJUR"), 4}, {QStringLiteral("TAXESP"), 4}, {QStringLiteral("PERENT"), 4}}};
    // A row the list shows goes only over it as listed, one it does not show
    // in only where it is still absent; after this tab's own write, over what
    // that write set. Another workstation's change since refuses the write,
    // and the list shows the server's rows. An earlier write of the row whose
    // outcome stayed unknown is settled first (the same values found there
    // stand: nothing is sent).
    ComoLidoLinha& lida = linhaLida(forma);
    try {
        ComoLidoGravar(lida, Db::Registro(QStringLiteral("produto.condicao"), {produto, forma}), QStringLiteral("a condição de pagamento"),
                       Db::Envio{linha.enviado, cxLookupComboBox1->currentText(), {}}, linha.enviado,
                       [&] {
                           SqlQuery q(&DM1->ADOCExecut);
                           q.setText(CondPagtoGravarSql());
                           q.setParam(QStringLiteral("PRO"), produto);
                           q.setParam(QStringLiteral("FOR"), forma);
                           for (auto i = linha.enviado.cbegin(); i != linha.enviado.cend(); ++i) q.setParam(i.key(), i.value());
                           q.execSql();
                           return QVariant();
                       },
                       Db::ConferirLinhaAcima(linha));
    } catch (const DbError& e) {
        // Only a change made elsewhere is handled here; other errors go on to the caller.
        if (!ComoLidoAlterado(e)) throw;
        const QString nome = QString::fromUtf8("A condição de pagamento ") + cxLookupComboBox1->currentText().trimmed();
        // Read before lidas_ is cleared, because clearing destroys the row that lida refers to.
        const bool novaLinha = lida.ausente();
        // Nothing was written: the list shows the server's rows, as read now.
        lidas_.clear();
        ui::Protegido([this] { cxTabSheet17Show(); });
        // A row that did not exist gets the "written elsewhere" text; an existing one gets the
        // changed-row text.
        ui::Informar(novaLinha ? ComoLidoMensagemGravadoFora(nome + QStringLiteral(" foi gravada")) : ComoLidoMensagem(nome));
        return;
    }
    // After a successful write the list is read again so it shows the stored values.
    cxTabSheet17Show();
}
