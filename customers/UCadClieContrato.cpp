// The customer record's contracts and the list of its credit releases.
#include "UCadClieContrato.h"
#include "UCadClie.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/money/Arredondar.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The one date pattern used both to show contract dates in the list and to parse EditTermino back.
// It matches the "00/00/0000" input mask, so a date loaded from the grid can be confirmed
// unchanged.
const QString DataFormatoContrato = QStringLiteral("dd/MM/yyyy");
// A null or invalid date gives an empty string. A contract without an end date therefore shows a
// blank Termino, and ContratoCarregar puts blank text back into the masked field.
QString dataTextoContrato(const QVariant& v)
{
    const QDate d = v.toDate();
    return d.isValid() ? d.toString(DataFormatoContrato) : QString();
}
}  // namespace

// The product is rounded to two places by ArredondarColuna. For example, a factor of 2 and an
// index of 3.25 give 6.50. The list's VALIND column is computed by the server from the same two
// inputs, but without this rounding.
Money ContratoValorIndexado(const Money& fator, const Money& indice) { return ArredondarColuna(fator * indice, 2); }

// An existing contract (codigo > 0) gets a two-line UPDATE of one row. A new one gets a batch
// under XACT_ABORT, so any failing statement rolls the whole transaction back. The new number is
// MAX(CODCON)+1 over the whole company, not per customer: if company 3 holds contracts 1 to 7 for
// any customers, the insert takes 8.
QStringList ContratoGravarSql(int cliente, int usuario, const ContratoDados& c)
{
    // An invalid date (empty mask) is written as SQL NULL. Otherwise the compact date is written
    // as a quoted literal.
    const QString termino = c.termino.isValid() ? QLatin1Char('\'') + DataCompactaFormatar(c.termino) + QLatin1Char('\'') : QStringLiteral("NULL");
    // The day is a number from the list, so it goes into the literal as its digits.
    const QString dia = QStringLiteral("RIGHT('0'+'%1',2)").arg(c.dia);
    // The WHERE also requires CLICOD, so a contract key that belongs to another customer updates
    // nothing. USUCOD is not in the SET list, so the user who created the contract stays on it.
    if (c.codigo > 0)
        return {QStringLiteral("UPDATE CLIENTE_CONTRATO SET CODMOE=%1,VALCON=%2,VALMES=%3,VALIDA=%4,DIAVEN=%5,FORPAG=%6")
                    .arg(c.moeda)
                    .arg(ValorSqlFormatar(c.fator), ValorSqlFormatar(c.mensal), termino, dia)
                    .arg(c.forma),
                QStringLiteral("WHERE EMPCOD=%1 AND CODCON=%2 AND CLICOD=%3").arg(c.empresa).arg(c.codigo).arg(cliente)};
    // Numbered under a lock held to the insert: two workstations never take one number.
    return {QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN"), QStringLiteral("DECLARE @COD INT"),
            QStringLiteral("SELECT @COD=ISNULL(MAX(CODCON),0)+1 FROM CLIENTE_CONTRATO WITH (UPDLOCK, HOLDLOCK) WHERE EMPCOD=%1").arg(c.empresa),
            QStringLiteral("INSERT INTO CLIENTE_CONTRATO(EMPCOD,CODCON,CLICOD,USUCOD,CODMOE,VALCON,VALMES,VALIDA,DIAVEN,FORPAG)"),
            QStringLiteral("VALUES(%1,@COD,%2,%3,%4,").arg(c.empresa).arg(cliente).arg(usuario).arg(c.moeda) +
                QStringList{ValorSqlFormatar(c.fator), ValorSqlFormatar(c.mensal), termino, dia, QString::number(c.forma)}.join(QLatin1Char(',')) +
                QLatin1Char(')'),
            QStringLiteral("COMMIT TRAN")};
}

// The values here mirror exactly the columns the SQL writes, so the row can be compared with what
// the server holds. DIAVEN is padded the same way as the SQL's RIGHT('0'+'n',2): day 5 gives "05"
// and day 30 gives "30".
Db::Linha ContratoLinha(int cliente, int usuario, const ContratoDados& c)
{
    QVariantMap enviado{{QStringLiteral("CODMOE"), c.moeda},
                        {QStringLiteral("VALCON"), QVariant::fromValue(c.fator)},
                        {QStringLiteral("VALMES"), QVariant::fromValue(c.mensal)},
                        {QStringLiteral("VALIDA"), c.termino.isValid() ? QVariant(c.termino) : QVariant()},
                        {QStringLiteral("DIAVEN"), QStringLiteral("%1").arg(c.dia, 2, 10, QLatin1Char('0')).right(2)},
                        {QStringLiteral("FORPAG"), c.forma}};
    // A change is keyed by company, contract number and customer, the same three columns as the
    // UPDATE's WHERE.
    if (c.codigo > 0)
        return Db::Linha{QStringLiteral("CLIENTE_CONTRATO"),
                         {{QStringLiteral("EMPCOD"), c.empresa}, {QStringLiteral("CODCON"), c.codigo}, {QStringLiteral("CLICOD"), cliente}},
                         enviado, {}, {}};
    // USUCOD is only sent for a new contract, matching the INSERT; the UPDATE leaves it untouched.
    enviado.insert(QStringLiteral("USUCOD"), usuario);
    // A new row has no CODCON in its key. CODCON goes in the field that contratoGravar reads as
    // `numero`, which marks it as the column the batch numbers itself.
    return Db::Linha{QStringLiteral("CLIENTE_CONTRATO"), {{QStringLiteral("EMPCOD"), c.empresa}, {QStringLiteral("CLICOD"), cliente}}, enviado,
                     {}, QStringLiteral("CODCON")};
}

// The key is the full key of the DELETE statement in Excluir. No values are sent, and the trailing
// true sets the row apart from the writes built by ContratoLinha.
Db::Linha ContratoExcluidoLinha(int cliente, int empresa, int codigo)
{
    return Db::Linha{QStringLiteral("CLIENTE_CONTRATO"),
                     {{QStringLiteral("EMPCOD"), empresa}, {QStringLiteral("CODCON"), codigo}, {QStringLiteral("CLICOD"), cliente}},
                     {}, {}, {}, true};
}

// Left joins keep a contract listed even when its user, currency, company or payment form row is
// missing; those columns then come back null. VALIND is VALCON times the currency's current
// CAMBIO, so it follows today's rate rather than a stored value.
QString ContratosListaSql(int cliente)
{
    return QStringLiteral("Select CODCON,U.USUARIO,E.EMPFANTASIA,C.DATLAN,M.MOEDA,VALCON,VALIDA,DIAVEN,C.ATIVSN,VALCON*CAMBIO VALIND,CAMBIO,"
                          "EMPCOD,VALMES,FORPAG,FORMPAGTIPO,CODMOE From CLIENTE_CONTRATO C left join USUARIO U on U.USUCOD=C.USUCOD "
                          "left join MOEDA M on M.CODIGO=C.CODMOE left join EMPRESA E on E.EMPCODIGO=C.EMPCOD "
                          "left join FORMA_PAGTO F on F.FORMPAG=C.FORPAG Where CLICOD=") +
           QString::number(cliente);
}

// Both sides are trimmed before comparing, so "P " gives "LIBERAR VENDA". A letter not in the
// table, such as "X", comes back trimmed as it is, and an empty value stays empty.
QString LiberacaoTipoTexto(const QString& tiplib)
{
    static const std::pair<const char*, const char*> tipos[] = {
        {"B", "BLOQUEIO"}, {"P", "LIBERAR VENDA"}, {"T", "LIBER TOTAL"}, {"A", "ATIVAR"}, {"I", "INATIVAR"}};
    for (const auto& [letra, texto] : tipos)
        if (tiplib.trimmed() == QLatin1String(letra)) return QLatin1String(texto);
    return tiplib.trimmed();
}

TCadClieContrato::TCadClieContrato(TFCadClie* form, QWidget* pagina) : QObject(pagina), form_(form)
{
    setObjectName(QStringLiteral("Contrato"));
    // CadClieLista builds a combo on the page with the given object name. The lambda only saves
    // repeating the page argument.
    auto combo = [pagina](const char* nome) { return CadClieLista(pagina, nome); };
    auto valor = [pagina](const char* nome) {
        auto* e = new ValorEdit(pagina);
        e->setObjectName(QLatin1String(nome));
        return e;
    };
    CBIndexador = combo("CBIndexador");
    CBDiaVencContrato = combo("CBDiaVencContrato");
    // Each item's data is the day as an int. ContratoCarregar finds the item by that int, and
    // Confirmar reads it back into ContratoDados::dia.
    for (int d = 1; d <= 30; ++d) CBDiaVencContrato->addItem(QString::number(d), d);
    // No day is selected until one is picked. Confirmar refuses to save while the index is -1.
    CBDiaVencContrato->setCurrentIndex(-1);
    CBFormaContrato = combo("CBFormaContrato");
    EditFator = valor("EditFator");
    EditIndice = valor("EditIndice");
    // The index is never typed: IndexadorSair fills it from the chosen currency's CAMBIO.
    EditIndice->setReadOnly(true);
    EditValorIndexado = valor("EditValorIndexado");
    EditTermino = new QLineEdit(pagina);
    EditTermino->setObjectName(QStringLiteral("EditTermino"));
    // The '_' blank character means an untouched field still contains the slashes. For that reason
    // Confirmar tests for typed digits rather than for empty text.
    EditTermino->setInputMask(QStringLiteral("00/00/0000;_"));
    BContratoConfirmar = new QPushButton(QStringLiteral("Confirmar"), pagina);
    BContratoConfirmar->setObjectName(QStringLiteral("BContratoConfirmar"));
    BContratoCancelar = new QPushButton(QStringLiteral("Cancelar"), pagina);
    BContratoCancelar->setObjectName(QStringLiteral("BContratoCancelar"));
    // With auto-default off, pressing Enter in a field on the page does not click Confirmar or
    // Cancelar.
    for (QPushButton* b : {BContratoConfirmar, BContratoCancelar}) b->setAutoDefault(false);
    GradeContratos = new Grade(pagina);
    GradeContratos->setObjectName(QStringLiteral("GradeContratos"));
    // The header order must match enum Coluna, because every read by column (loading, deleting,
    // decimals, hidden columns) uses those enum values as indices.
    ADOQContrato = new TabelaModelo({QStringLiteral("Status"), QStringLiteral("Contrato"), QStringLiteral("Empresa"), QStringLiteral("Indexador"),
                                     QStringLiteral("Forma de pagto"), QStringLiteral("Fator"), QString::fromUtf8("Índice"),
                                     QStringLiteral("Vlr. Indexado"), QStringLiteral("Vlr. Mensalidade"), QStringLiteral("Dia"),
                                     QStringLiteral("Data"), QStringLiteral("Termino"), QStringLiteral("Usuario"), QStringLiteral("EMPCOD"),
                                     QStringLiteral("CODMOE"), QStringLiteral("FORPAG")},
                                    GradeContratos);
    for (int c : {Fator, Cambio, Indexado, Mensal}) ADOQContrato->definirCasas(c, 2);
    GradeContratos->definirModelo(ADOQContrato);
    // The code columns are hidden but still read: ContratoCarregar and Excluir take a row's
    // company, currency and payment form codes from them.
    for (int c : {EmpresaCodigo, MoedaCodigo, FormaCodigo}) GradeContratos->colunaVisivel(c, false);
    // The Status column carries an "Excluir" button per row. Its botaoClicado signal leads to
    // Excluir with the row number.
    GradeContratos->definirBotoes(Status, {QStringLiteral("Excluir")});

    auto* raiz = new QVBoxLayout(pagina);
    auto* campos = new QGridLayout;
    const std::pair<const char*, QWidget*> pares[] = {
        {"Indexador", CBIndexador},           {"Fator (p/ calculo)", EditFator}, {"Índice", EditIndice},
        {"Valor indexado", EditValorIndexado}, {"Termino", EditTermino},          {"Dia do vencimento", CBDiaVencContrato},
        {"Forma de pagto", CBFormaContrato}};
    // Four label and field pairs fit on each grid row: the label goes in an even column and the
    // field in the next one. For example, i = 5 ("Dia do vencimento") lands on row 1, with the
    // label in column 2 and the combo in column 3.
    int i = 0;
    for (const auto& [legenda, w] : pares) {
        campos->addWidget(new QLabel(QString::fromUtf8(legenda), pagina), i / 4, (i % 4) * 2);
        campos->addWidget(w, i / 4, (i % 4) * 2 + 1);
        ++i;
    }
    campos->addWidget(BContratoConfirmar, 2, 5);
    campos->addWidget(BContratoCancelar, 2, 7);
    raiz->addLayout(campos);
    raiz->addWidget(new QLabel(QStringLiteral("Listagem de contratos"), pagina));
    raiz->addWidget(GradeContratos, 1);

    // contratoGravar rethrows write failures. Confirmar and Excluir, the two handlers that write,
    // are the ones wrapped in ui::guardado.
    connect(BContratoConfirmar, &QPushButton::clicked, this, ui::guardado([this] { Confirmar(); }));
    connect(BContratoCancelar, &QPushButton::clicked, this, [this] { Cancelar(); });
    // activated fires only on a user pick, not on the programmatic setCurrentIndex calls made
    // while loading or cancelling.
    connect(CBIndexador, &QComboBox::activated, this, [this] { IndexadorSair(); });
    connect(GradeContratos->tabela(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { ContratoCarregar(i.row()); });
    connect(GradeContratos, &Grade::botaoClicado, this, ui::guardado([this](int linha, int, int) { Excluir(linha); }));
    // These two fields also recompute when focus leaves them, through eventFilter.
    for (QWidget* w : std::initializer_list<QWidget*>{CBIndexador, EditFator}) w->installEventFilter(this);
}

bool TCadClieContrato::eventFilter(QObject* o, QEvent* e)
{
    // The recompute runs only when ui::CampoDeixado accepts the focus loss and the form is
    // visible. The filter returns false, so the widgets still receive every event.
    if (e->type() == QEvent::FocusOut && ui::CampoDeixado(e) && form_->isVisible()) {
        if (o == CBIndexador) IndexadorSair();
        else if (o == EditFator) FatorSair();
    }
    return false;
}

// The currency and payment form lists are reloaded each time the page is shown. Each currency's
// CAMBIO is stored in the item's UserRole+1, where IndexadorSair reads it.
void TCadClieContrato::PaginaMostrar()
{
    CBIndexador->clear();
    for (const QVariantMap& m : CadClieConsultar(QStringLiteral("Select CODIGO,MOEDA,CAMBIO From MOEDA Order by MOEDA"))) {
        CBIndexador->addItem(m.value(QStringLiteral("MOEDA")).toString().trimmed(), m.value(QStringLiteral("CODIGO")).toInt());
        CBIndexador->setItemData(CBIndexador->count() - 1, m.value(QStringLiteral("CAMBIO")), Qt::UserRole + 1);
    }
    CBIndexador->setCurrentIndex(-1);
    // The chosen payment form is remembered by its code across the reload. If that code no longer
    // exists, findData yields -1 and nothing stays selected.
    const int forma = CBFormaContrato->currentData().isValid() ? CBFormaContrato->currentData().toInt() : -1;
    CBFormaContrato->clear();
    for (const QVariantMap& m : CadClieConsultar(QStringLiteral("Select FORMPAG,FORMPAGTIPO,TITINT From FORMA_PAGTO Order by FORMPAGTIPO")))
        CBFormaContrato->addItem(m.value(QStringLiteral("FORMPAGTIPO")).toString().trimmed(), m.value(QStringLiteral("FORMPAG")).toInt());
    CBFormaContrato->setCurrentIndex(CBFormaContrato->findData(forma));
    ContratosAbrir();
}

void TCadClieContrato::ContratosAbrir()
{
    // The whole grid is rebuilt from the query. A contract shows "Cancelado" only when ATIVSN is
    // "N"; any other value shows "Ativo".
    const auto r = CadClieConsultar(ContratosListaSql(CadClie.CadClieCodigo));
    ADOQContrato->limpar();
    for (const QVariantMap& m : r) {
        auto v = [&m](const char* c) { return m.value(QLatin1String(c)); };
        ADOQContrato->adicionar({v("ATIVSN").toString().trimmed() == u"N" ? QStringLiteral("Cancelado") : QStringLiteral("Ativo"), v("CODCON"),
                                 v("EMPFANTASIA").toString().trimmed(), v("MOEDA").toString().trimmed(), v("FORMPAGTIPO").toString().trimmed(),
                                 v("VALCON"), v("CAMBIO"), v("VALIND"), v("VALMES"), v("DIAVEN").toString().trimmed(), dataTextoContrato(v("DATLAN")),
                                 dataTextoContrato(v("VALIDA")), v("USUARIO").toString().trimmed(), v("EMPCOD"), v("CODMOE"), v("FORPAG")});
    }
}

void TCadClieContrato::IndexadorSair()
{
    // With no currency chosen, the index and indexed value are cleared instead of being computed
    // from a missing rate.
    if (CBIndexador->currentIndex() < 0) {
        EditValorIndexado->definirValor(Money());
        EditIndice->definirValor(Money());
        return;
    }
    EditIndice->definirValor(Money::fromVariant(CBIndexador->currentData(Qt::UserRole + 1)));
    FatorSair();
}

void TCadClieContrato::FatorSair()
{
    EditValorIndexado->definirValor(ContratoValorIndexado(EditFator->valor(), EditIndice->valor()));
}

// A row out of range is ignored. The indexed value field receives the row's VALMES (the stored
// monthly value), not its computed VALIND, and Confirmar saves that field back as VALMES. Setting
// codigo_ and empresa_ turns the next Confirmar into an update of this contract.
void TCadClieContrato::ContratoCarregar(int linha)
{
    if (linha < 0 || linha >= ADOQContrato->rowCount()) return;
    auto v = [this, linha](int c) { return ADOQContrato->valor(linha, c); };
    CBIndexador->setCurrentIndex(CBIndexador->findData(v(MoedaCodigo).toInt()));
    CBFormaContrato->setCurrentIndex(CBFormaContrato->findData(v(FormaCodigo).toInt()));
    EditFator->definirValor(Money::fromVariant(v(Fator)));
    EditValorIndexado->definirValor(Money::fromVariant(v(Mensal)));
    EditIndice->definirValor(Money::fromVariant(v(Cambio)));
    // The Dia column holds the trimmed DIAVEN text, such as "05"; toInt gives 5, which matches the
    // combo's item data.
    CBDiaVencContrato->setCurrentIndex(CBDiaVencContrato->findData(v(Dia).toInt()));
    EditTermino->setText(v(Termino).toString());
    codigo_ = v(Contrato).toInt();
    empresa_ = v(EmpresaCodigo).toInt();
}

// The checks run in this order, and only the first failure is reported, with focus moved to that
// field.
void TCadClieContrato::Confirmar()
{
    auto recusar = [](const QString& m, QWidget* w) {
        ui::Erro(m);
        w->setFocus();
    };
    if (CBIndexador->currentIndex() < 0) return recusar(QStringLiteral("O indexador deve ser informado!"), CBIndexador);
    if (EditFator->vazio()) return recusar(QStringLiteral("O Fator (p/ calculo) deve ser informado!"), EditFator);
    if (CBDiaVencContrato->currentIndex() < 0) return recusar(QStringLiteral("O Dia do vencimento deve ser informado!"), CBDiaVencContrato);
    // Without a payment form the statement cannot be written at all.
    if (CBFormaContrato->currentIndex() < 0) return recusar(QStringLiteral("A Forma de pagto deve ser informada!"), CBFormaContrato);
    // A date typed that does not exist ("31/02/2026") is refused, not stored as none.
    if (!NumerosExtrair(EditTermino->text()).isEmpty() && !QDate::fromString(EditTermino->text(), DataFormatoContrato).isValid())
        return recusar(QStringLiteral("Data invalida!"), EditTermino);
    // If LateralClienteGarantir fails, nothing is written and the editor keeps its values.
    if (!form_->LateralClienteGarantir()) return;
    ContratoDados c;
    // An edited contract keeps its own company. Only a new contract takes the session's working
    // company.
    c.empresa = codigo_ > 0 ? empresa_ : Sessao.EmpresaCodigo;
    c.codigo = codigo_;
    c.moeda = CBIndexador->currentData().toInt();
    c.dia = CBDiaVencContrato->currentData().toInt();
    c.forma = CBFormaContrato->currentData().toInt();
    c.fator = EditFator->valor();
    c.mensal = EditValorIndexado->valor();
    // A field with no digits fails to parse, so termino stays invalid and is written as NULL.
    c.termino = QDate::fromString(EditTermino->text(), DataFormatoContrato);
    const int cliente = CadClie.CadClieCodigo;
    // If contratoGravar throws, LateralGravada, the list refresh and the clearing of the editor
    // below are all skipped. The list has already been refreshed inside contratoGravar.
    contratoGravar(c.codigo > 0 ? c.codigo : 0, c.codigo > 0 ? QString::fromUtf8("a alteração do contrato") : QStringLiteral("o contrato"),
                   ContratoLinha(cliente, Sessao.UsuarioCodigo, c), ContratoGravarSql(cliente, Sessao.UsuarioCodigo, c));
    form_->LateralGravada();
    ContratosAbrir();
    Cancelar();
}

void TCadClieContrato::Cancelar()
{
    // Zeroing codigo_ makes the next Confirmar insert a new contract. The payment form combo is
    // left as it was chosen.
    codigo_ = empresa_ = 0;
    CBIndexador->setCurrentIndex(-1);
    for (ValorEdit* e : {EditFator, EditValorIndexado, EditIndice}) e->limpar();
    EditTermino->clear();
    CBDiaVencContrato->setCurrentIndex(-1);
}

// The key comes from the row's hidden columns, and the delete requires the current customer as
// well. Afterwards codigo_ and empresa_ are cleared even if the editor held a different contract,
// so the next Confirmar inserts.
void TCadClieContrato::Excluir(int linha)
{
    if (linha < 0 || linha >= ADOQContrato->rowCount()) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo excluir este contrato?"))) return;
    const int cliente = CadClie.CadClieCodigo;
    const int empresa = ADOQContrato->valor(linha, EmpresaCodigo).toInt();
    const int codigo = ADOQContrato->valor(linha, Contrato).toInt();
    contratoGravar(codigo, QString::fromUtf8("a exclusão do contrato"), ContratoExcluidoLinha(cliente, empresa, codigo),
                   {QStringLiteral("DELETE FROM CLIENTE_CONTRATO WHERE EMPCOD=%1 AND CODCON=%2 AND CLICOD=%3").arg(empresa).arg(codigo).arg(cliente)});
    ContratosAbrir();
    codigo_ = empresa_ = 0;
}

// Writes are registered under the customer, the company and codigo. New contracts pass codigo 0,
// so all new contracts of one customer in one company share a single registration.
void TCadClieContrato::contratoGravar(int codigo, const QString& oQue, const Db::Linha& linha, const QStringList& sql)
{
    // A contract's writes wait for each other (a new one: the customer's new
    // contracts); whatever the failure, the list shows what the server holds.
    const QString registro = Db::Registro(QStringLiteral("cliente.lateral"),
                                          {QStringLiteral("CLIENTE_CONTRATO"), CadClie.CadClieCodigo, linha.chave.value(QStringLiteral("EMPCOD")), codigo});
    try {
        CadClieLinhaGravar(registro, oQue, linha,
                           [&] {
                               DM1->Executar(sql);
                               return QVariant();
                           },
                           codigo > 0 ? QStringLiteral("contrato ") + QString::number(codigo) : QString(), false,
                           // A new contract's number, the batch's own, kept with the write's token.
                           linha.numero.isEmpty() ? QString() : QStringLiteral("@COD"));
    } catch (const std::exception&) {
        ui::Protegido([this] { ContratosAbrir(); });
        throw;
    }
}

TCadClieLiberacoes::TCadClieLiberacoes(QWidget* pagina) : QObject(pagina)
{
    setObjectName(QStringLiteral("Liberacoes"));
    // The releases page is a read-only grid with no editing controls.
    GradeLiberacoes = new Grade(pagina);
    GradeLiberacoes->setObjectName(QStringLiteral("GradeLiberacoes"));
    ADOQLiberacao = new TabelaModelo({QString::fromUtf8("Código"), QStringLiteral("Data"), QStringLiteral("Usuario"), QStringLiteral("Tipo"),
                                      QString::fromUtf8("Justificativa")},
                                     GradeLiberacoes);
    GradeLiberacoes->definirModelo(ADOQLiberacao);
    (new QVBoxLayout(pagina))->addWidget(GradeLiberacoes);
}

void TCadClieLiberacoes::PaginaMostrar()
{
    // The customer code is bound as the :CLI parameter. The inner join on USUARIO leaves out any
    // release whose user row is missing.
    const auto r = CadClieConsultar(QStringLiteral("Select CODLIB,DATLIB,JUSLIB,CODVEN,USUARIO,TIPLIB From CLIENTE_LIBERACAO L "
                                                   "join USUARIO U on U.USUCOD=L.CODUSU Where CODCLI=:CLI"),
                                    {{QStringLiteral("CLI"), CadClie.CadClieCodigo}});
    ADOQLiberacao->limpar();
    // DATLIB is shown with its time, and TIPLIB is turned into its text by LiberacaoTipoTexto.
    for (const QVariantMap& m : r)
        ADOQLiberacao->adicionar({m.value(QStringLiteral("CODLIB")), m.value(QStringLiteral("DATLIB")).toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                  m.value(QStringLiteral("USUARIO")).toString().trimmed(),
                                  LiberacaoTipoTexto(m.value(QStringLiteral("TIPLIB")).toString()), m.value(QStringLiteral("JUSLIB"))});
}
