/*
 * Edits one follow-up (a row of ACOMPANHAMENTO) and its procedures (rows of ACOMPANHAMENTO_PROCED)
 * in a modal dialog whose state is shared through the global Compromisso. On opening, FormShow
 * fills five lookups from kListas into itens_ as name and code pairs, clears the inputs and, when
 * Compromisso.CompromissoCodigo is nonzero, loads the row and its procedures. ListaResolver turns
 * typed lookup names into codes in Codigos, where the text "null" stands for no code until
 * CodigoVincular binds it as a database null. Procedures are edited one at a time between
 * ProcedimentoIniciar and ProcedimentoEncerrar and written by ProcedimentoGravar. BBConfirmarClick
 * validates the follow-up and inserts or updates it through Db::Gravar before accepting the
 * dialog.
 */
#include "UCompromisso.h"
#include "UBotao.h"
#include "core/ComoLido.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/db/Condicao.h"
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/DataHoraEdit.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <optional>
#include <stdexcept>

// Shared state of the dialog: the follow-up code (0 for a new one), its customer, whether a
// procedure is being edited and that procedure's code. FormShow, the procedure methods and
// BBConfirmarClick read and write it, and a new follow-up's code is stored back here on confirm.
CompromissoValores Compromisso;

namespace {

// One lookup: its query, the columns holding its code and display name, and the message shown when
// a typed name matches none of its rows. kListas, itens_ and Codigos are all indexed by the
// CompromissoLista value, so entry i must be the list that lista(CompromissoLista(i)) returns.
struct Lista {
    const char* sql;
    const char* codigo;
    const char* nome;
    const char* mensagem;
};
// Active actions, types, statuses, active motives and active users, as each list is filled.
const Lista kListas[] = {
    {"Select ACACOD,ACANOM From ACOMPANHAMENTO_ACAO Where ACOATI='S'", "ACACOD", "ACANOM", "Ação não cadastrada!"},
    {"Select TIPCOD,TIPNOM From ACOMPANHAMENTO_TIPO Order by TIPNOM", "TIPCOD", "TIPNOM", "Tipo não cadastrado!"},
    {"Select STACOD,STANOM From ACOMPANHAMENTO_STATUS Order by STANOM", "STACOD", "STANOM", "Status não cadastrado!"},
    {"Select MOTCOD,MOTNOM From ACOMPANHAMENTO_MOTIVO Where MOTATI='S' Order by MOTNOM", "MOTCOD", "MOTNOM", "Motivo não cadastrado!"},
    {"Select USUCOD,USUARIO From USUARIO Where ATIVO='A'", "USUCOD", "USUARIO", "Usuário não cadastrado!"},
};

// Builds an editable lookup whose typed text never becomes a new item (NoInsert), so a name counts
// only once ListaResolver or ProcedimentoGravar finds it in itens_; the completer offers matching
// names in a popup.
QComboBox* combo(QWidget* pai, const char* nome)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(QLatin1String(nome));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // Names are matched exactly, as the tables hold them.
    c->completer()->setCaseSensitivity(Qt::CaseSensitive);
    return c;
}

// Turns a code from Codigos into a bind value: the text "null" gives a null QVariant, written as
// database null; any other text is parsed as a 64-bit integer, which QString gives as 0 when the
// text is not a number.
QVariant CodigoVincular(const QString& codigo)
{
    return codigo == QLatin1String("null") ? QVariant() : QVariant(codigo.toLongLong());
}

} // namespace

TFCompromisso::TFCompromisso(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCompromisso"));
    // FormShow is handed to the opening hook instead of being called here; it does the database
    // reads and resets, so the constructor only builds widgets.
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Compromisso"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // Every lookup starts with no code; "null" is the sentinel that ListaResolver,
    // BBConfirmarClick and CodigoVincular test.
    Codigos.fill(QStringLiteral("null"));

    Paginas = new QTabWidget(this);
    Paginas->setObjectName(QStringLiteral("Paginas"));
    auto* pagina = new QWidget(Paginas);
    edAssunto = new QLineEdit(pagina);
    edAssunto->setObjectName(QStringLiteral("edAssunto"));
    cbAcao = combo(pagina, "cbAcao");
    edData = new DataHoraEdit(pagina);
    edData->setObjectName(QStringLiteral("edData"));
    edHora = new QTimeEdit(pagina);
    edHora->setObjectName(QStringLiteral("edHora"));
    edHora->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    cbTipo = combo(pagina, "cbTipo");
    cbStatus = combo(pagina, "cbStatus");
    cbMotivo = combo(pagina, "cbMotivo");
    cbUsuario = combo(pagina, "cbUsuario");
    edDetalhes = new QPlainTextEdit(pagina);
    edDetalhes->setObjectName(QStringLiteral("edDetalhes"));
    GradeProcedimentos = new Grade(pagina);
    GradeProcedimentos->setObjectName(QStringLiteral("GradeProcedimentos"));
    auto* m = new TabelaModelo({QString::fromUtf8("Código"), QString::fromUtf8("Ação"), QStringLiteral("Data"), QStringLiteral("Usuario")},
                               GradeProcedimentos);
    // Odd rows get a light blue background with black text; even rows keep the default colours
    // (nullopt).
    m->definirCores([](int linha) -> TabelaModelo::Cores {
        if (linha % 2 == 0) return std::nullopt;
        return std::make_pair(QColor(0xDF, 0xEF, 0xFF), QColor(Qt::black));
    });
    GradeProcedimentos->definirModelo(m);
    cbProcAcao = combo(pagina, "cbProcAcao");
    edProcDetalhes = new QPlainTextEdit(pagina);
    edProcDetalhes->setObjectName(QStringLiteral("edProcDetalhes"));
    BBProcNovo = BotaoHistoricoCriar(pagina, "BBProcNovo", QStringLiteral("Novo"));
    BBProcAlterar = BotaoHistoricoCriar(pagina, "BBProcAlterar", QStringLiteral("Alterar"));
    BBProcExcluir = BotaoHistoricoCriar(pagina, "BBProcExcluir", QStringLiteral("Excluir"));
    BBProcGravar = BotaoHistoricoCriar(pagina, "BBProcGravar", QStringLiteral("Gravar"));
    BBProcCancelar = BotaoHistoricoCriar(pagina, "BBProcCancelar", QStringLiteral("Cancelar"));
    BBConfirmar = BotaoHistoricoCriar(this, "BBConfirmar", QStringLiteral("Confirmar"));
    BBCancelar = BotaoHistoricoCriar(this, "BBCancelar", QStringLiteral("Cancelar"));

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Assunto :"), edAssunto);
    campos->addRow(QString::fromUtf8("Ação :"), cbAcao);
    auto* data = new QHBoxLayout;
    data->addWidget(edData);
    data->addWidget(edHora);
    campos->addRow(QStringLiteral("Data :"), data);
    campos->addRow(QStringLiteral("Tipo :"), cbTipo);
    campos->addRow(QStringLiteral("Status :"), cbStatus);
    campos->addRow(QStringLiteral("Motivo :"), cbMotivo);
    campos->addRow(QStringLiteral("Usuario :"), cbUsuario);
    campos->addRow(QStringLiteral("Detalhes"), edDetalhes);
    auto* entrada = new QFormLayout;
    entrada->addRow(QString::fromUtf8("Ação :"), cbProcAcao);
    entrada->addRow(QStringLiteral("Detalhes :"), edProcDetalhes);
    auto* botoesProc = new QHBoxLayout;
    for (QPushButton* b : {BBProcNovo, BBProcAlterar, BBProcExcluir, BBProcGravar, BBProcCancelar}) botoesProc->addWidget(b);
    auto* lp = new QVBoxLayout(pagina);
    lp->addLayout(campos);
    lp->addWidget(new QLabel(QStringLiteral("Procedimentos:"), pagina));
    lp->addWidget(GradeProcedimentos, 1);
    lp->addLayout(entrada);
    lp->addLayout(botoesProc);
    Paginas->addTab(pagina, QStringLiteral("Compromisso"));
    for (const char* t : {"Venda", "Titulo", "Titulo", "Entrada"}) Paginas->addTab(new QWidget(Paginas), QLatin1String(t));

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BBConfirmar);
    botoes->addWidget(BBCancelar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(Paginas, 1);
    raiz->addLayout(botoes);
    resize(700, 680);

    // Each of the five lookups resolves its typed name to a code when its edit finishes, so an
    // unknown name is reported at once and focus goes back to it.
    for (int i = 0; i < 5; ++i) {
        const auto l = CompromissoLista(i);
        connect(lista(l)->lineEdit(), &QLineEdit::editingFinished, this, ui::guardado([this, l] { ListaResolver(l); }));
    }
    // Moving in the grid shows that procedure's action and details, unless a procedure is being
    // edited.
    connect(GradeProcedimentos, &Grade::linhaMudou, this, ui::guardado([this](int linha) { ProcedimentoMostrar(linha); }));
    connect(BBProcNovo, &QPushButton::clicked, this, ui::guardado([this] { ProcedimentoIniciar(false); }));
    connect(BBProcAlterar, &QPushButton::clicked, this, ui::guardado([this] { ProcedimentoIniciar(true); }));
    connect(BBProcGravar, &QPushButton::clicked, this, ui::guardado([this] { ProcedimentoGravar(); }));
    connect(BBProcCancelar, &QPushButton::clicked, this, ui::guardado([this] { ProcedimentoEncerrar(); }));
    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    // Cancel rejects without writing anything.
    connect(BBCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

TFCompromisso::~TFCompromisso()
{
    // A lookup losing its focus must not resolve on a half-destroyed form.
    const auto filhos = findChildren<QObject*>();
    // findChildren searches recursively, so the line edits inside the combos are blocked as well,
    // not only the combos.
    for (QObject* o : filhos) o->blockSignals(true);
}

// Maps a lookup to its combo; cbProcAcao is not among them, being filled from the action list and
// resolved only in ProcedimentoGravar. A value outside the five named ones falls back to cbAcao.
QComboBox* TFCompromisso::lista(CompromissoLista l) const
{
    switch (l) {
    case CompromissoLista::Acao: return cbAcao;
    case CompromissoLista::Tipo: return cbTipo;
    case CompromissoLista::Status: return cbStatus;
    case CompromissoLista::Motivo: return cbMotivo;
    case CompromissoLista::Usuario: return cbUsuario;
    }
    return cbAcao;
}

// Return and Enter move focus to the next input instead of reaching QDialog, which would press the
// default button; every other key, Escape included, keeps QDialog's handling.
void TFCompromisso::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFCompromisso::FormShow()
{
    Paginas->setCurrentIndex(0);
    // The codes are cleared with the inputs, so a reopened dialog keeps none of the previous
    // follow-up's choices.
    Codigos.fill(QStringLiteral("null"));
    ADOQProcedimentos.definirConexao(DM1 ? &DM1->ADOCExecut : nullptr);
    for (int i = 0; i < 5; ++i) {
        itens_[size_t(i)].clear();
        // Each lookup's rows are copied into itens_ as (trimmed name, trimmed code) pairs in query
        // order and the query is closed; all later matching uses itens_, not the combo's items.
        SqlQuery& q = DM1->Abrir(QLatin1String(kListas[i].sql));
        for (int r = 0; r < q.recordCount(); ++r)
            itens_[size_t(i)].emplace_back(q.fieldAt(r, QLatin1String(kListas[i].nome)).asTrimmed(),
                                           q.fieldAt(r, QLatin1String(kListas[i].codigo)).asTrimmed());
        q.close();
        QComboBox* c = lista(CompromissoLista(i));
        // Signals are blocked while the combo is refilled and blanked, so these changes emit
        // nothing.
        const QSignalBlocker b(c);
        c->clear();
        for (const auto& [nome, codigo] : itens_[size_t(i)]) c->addItem(nome);
        c->setCurrentIndex(-1);
        c->clearEditText();
    }
    {
        // The procedure's action is picked from the same active actions as cbAcao (itens_[0]).
        const QSignalBlocker b(cbProcAcao);
        cbProcAcao->clear();
        for (const auto& [nome, codigo] : itens_[0]) cbProcAcao->addItem(nome);
        cbProcAcao->setCurrentIndex(-1);
    }
    edAssunto->clear();
    edData->limpar();
    edHora->setTime(QTime(0, 0));
    edDetalhes->clear();
    GradeProcedimentos->modelo()->limpar();
    // Puts the procedure editor in its idle state and zeroes the procedure code, whatever an
    // earlier opening left behind.
    ProcedimentoEncerrar();
    // Code 0 means a new follow-up: the inputs stay blank and the procedure list stays empty.
    if (Compromisso.CompromissoCodigo != 0) {
        Carregar();
        ProcedimentosAbrir();
    }
}

void TFCompromisso::Carregar()
{
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(QStringLiteral("Select ASSUNTO,DATAGEN,ACAACO,TIPACO,STATUS,USUCOD From ACOMPANHAMENTO Where CODACOM=:COD"));
    q.setParam(QStringLiteral("COD"), Compromisso.CompromissoCodigo);
    q.open();
    // Blank fields confirmed would update no row and close as saved.
    if (q.isEmpty())
        throw std::runtime_error(QString::fromUtf8("O compromisso %1 não foi encontrado: ele pode ter sido excluído.")
                                     .arg(Compromisso.CompromissoCodigo)
                                     .toStdString());
    edAssunto->setText(q.field(QStringLiteral("ASSUNTO")).asTrimmed());
    const QDateTime agendado = q.field(QStringLiteral("DATAGEN")).asDateTime();
    // The stored date and time are split: edData gets the day at midnight and edHora the time,
    // which BBConfirmarClick joins again.
    edData->setDateTime(QDateTime(agendado.date(), QTime(0, 0)));
    edHora->setTime(agendado.time());
    // The motive is not read: this select has no motive column, so cbMotivo stays blank.
    const std::pair<CompromissoLista, const char*> codigos[] = {{CompromissoLista::Acao, "ACAACO"},
                                                                {CompromissoLista::Tipo, "TIPACO"},
                                                                {CompromissoLista::Status, "STATUS"},
                                                                {CompromissoLista::Usuario, "USUCOD"}};
    // A code is shown only if one of the lookup's rows carries it; one absent from the list, such
    // as an action not kept by the ACOATI='S' filter, leaves the combo blank and Codigos at
    // "null". The scan does not stop at a match, so with duplicate codes the last name wins.
    for (const auto& [l, coluna] : codigos) {
        const QString codigo = q.field(QLatin1String(coluna)).asTrimmed();
        for (const auto& [nome, cod] : itens_[size_t(l)])
            if (cod == codigo) {
                // Blocked so setting the text does not start another resolution; the code is
                // stored directly.
                const QSignalBlocker b(lista(l));
                lista(l)->setEditText(nome);
                Codigos[size_t(l)] = cod;
            }
    }
    q.close();
}

// Resets the code first, so an empty name or one that matches nothing never keeps an earlier code.
// Empty text returns true with code "null", which BBConfirmarClick refuses for required lists.
// Names are compared exactly and the first match wins: typing "abc" where the list holds "ABC"
// fails, shows the list's message, returns focus and gives false.
bool TFCompromisso::ListaResolver(CompromissoLista l)
{
    const size_t i = size_t(l);
    Codigos[i] = QStringLiteral("null");
    const QString nome = lista(l)->currentText();
    if (nome.isEmpty()) return true;
    for (const auto& [n, codigo] : itens_[i])
        if (n == nome) {
            Codigos[i] = codigo;
            return true;
        }
    ui::Informar(QString::fromUtf8(kListas[i].mensagem));
    lista(l)->setFocus();
    return false;
}

// Reloads the current follow-up's procedures in CODPRO order. The left joins keep a procedure
// whose user or action row is missing, with a blank name. One grid row is built per record in the
// same order, so a grid row index is also a record index of ADOQProcedimentos, which
// ProcedimentoMostrar and ProcedimentoIniciar rely on.
void TFCompromisso::ProcedimentosAbrir()
{
    ADOQProcedimentos.close();
    ADOQProcedimentos.setText(QStringLiteral("Select CODPRO,OBSERV,DATLAN,USUARIO,ACANOM From ACOMPANHAMENTO_PROCED P left join USUARIO U "
                                             "on U.USUCOD=P.USUCOD left join ACOMPANHAMENTO_ACAO A on P.ACAPRO=A.ACACOD Where CODACO=:COD "
                                             "Order by CODPRO"));
    ADOQProcedimentos.setParam(QStringLiteral("COD"), Compromisso.CompromissoCodigo);
    ADOQProcedimentos.open();
    std::vector<QVariantList> linhas;
    for (int r = 0; r < ADOQProcedimentos.recordCount(); ++r) {
        const auto campo = [&](const char* n) { return ADOQProcedimentos.fieldAt(r, QLatin1String(n)); };
        linhas.push_back({campo("CODPRO").asInt(), campo("ACANOM").asTrimmed(), campo("DATLAN").asDateTime(), campo("USUARIO").asTrimmed()});
    }
    GradeProcedimentos->modelo()->carregar(std::move(linhas));
    // The first procedure is shown in the inputs; with none, the inputs keep what they held.
    if (ADOQProcedimentos.recordCount() > 0) ProcedimentoMostrar(0);
}

void TFCompromisso::ProcedimentoMostrar(int linha)
{
    // While a procedure is being edited the inputs hold the user's typing, so grid moves must not
    // overwrite them.
    if (Compromisso.CompromissoProcedimentoEditando) return;
    // Guards against a row the query does not have, such as -1 when the grid has no current row.
    if (linha < 0 || linha >= ADOQProcedimentos.recordCount()) return;
    cbProcAcao->setEditText(ADOQProcedimentos.fieldAt(linha, QStringLiteral("ACANOM")).asTrimmed());
    edProcDetalhes->setPlainText(ADOQProcedimentos.fieldAt(linha, QStringLiteral("OBSERV")).asString());
}

void TFCompromisso::ProcedimentoIniciar(bool alterar)
{
    if (alterar) {
        const int l = GradeProcedimentos->linhaAtual();
        // There is nothing to change without records or a current row.
        if (ADOQProcedimentos.recordCount() == 0 || l < 0) return;
        Compromisso.CompromissoProcedimentoCodigo = int(ADOQProcedimentos.fieldAt(l, QStringLiteral("CODPRO")).asInt());
        // The procedure as the list showed it: its change goes only over that.
        // Its action is known by name among the active ones; one no longer
        // active is not compared.
        QVariantMap lido{{QStringLiteral("OBSERV"), ADOQProcedimentos.fieldAt(l, QStringLiteral("OBSERV")).asString()}};
        ComoLidoColunas colunas{{QStringLiteral("OBSERV"), ComoLidoColuna::Texto}};
        const QString acao = ADOQProcedimentos.fieldAt(l, QStringLiteral("ACANOM")).asTrimmed();
        for (const auto& [nome, codigo] : itens_[0])
            if (nome == acao) {
                lido.insert(QStringLiteral("ACAPRO"), codigo.toLongLong());
                colunas.push_back({QStringLiteral("ACAPRO"), ComoLidoColuna::Numero});
                break;
            }
        // The snapshot locates the row by CODPRO and CODACO and compares OBSERV, plus ACAPRO only
        // when the action name resolved; ProcedimentoGravar later writes only the columns it
        // holds.
        procedimentoLido_ = ComoLidoLinha(QStringLiteral("ACOMPANHAMENTO_PROCED"),
                                          {{QStringLiteral("CODPRO"), Compromisso.CompromissoProcedimentoCodigo},
                                           {QStringLiteral("CODACO"), Compromisso.CompromissoCodigo}},
                                          colunas);
        procedimentoLido_.ler(lido);
    } else {
        Compromisso.CompromissoProcedimentoCodigo = 0;
        // A new procedure has no as-read row.
        procedimentoLido_ = ComoLidoLinha();
    }
    Compromisso.CompromissoProcedimentoEditando = true;
    GradeProcedimentos->setEnabled(false);
    cbProcAcao->setEnabled(true);
    edProcDetalhes->setReadOnly(false);
    // Both paths start from a blank action and blank details; a change is not prefilled with the
    // row's values.
    cbProcAcao->setCurrentIndex(-1);
    cbProcAcao->clearEditText();
    edProcDetalhes->clear();
    cbProcAcao->setFocus();
    for (QPushButton* b : {BBProcNovo, BBProcAlterar, BBProcExcluir}) b->setEnabled(false);
    for (QPushButton* b : {BBProcGravar, BBProcCancelar}) b->setEnabled(true);
}

// Leaves edit mode: the grid and Novo/Alterar work again, the inputs become read-only and the
// procedure code is zeroed, so saving again without ProcedimentoIniciar is refused by the editing
// check.
void TFCompromisso::ProcedimentoEncerrar()
{
    Compromisso.CompromissoProcedimentoEditando = false;
    Compromisso.CompromissoProcedimentoCodigo = 0;
    GradeProcedimentos->setEnabled(true);
    cbProcAcao->setEnabled(false);
    edProcDetalhes->setReadOnly(true);
    for (QPushButton* b : {BBProcNovo, BBProcAlterar}) b->setEnabled(true);
    BBProcExcluir->setEnabled(false);
    for (QPushButton* b : {BBProcGravar, BBProcCancelar}) b->setEnabled(false);
}

void TFCompromisso::ProcedimentoGravar()
{
    // Nothing is written over what a failed set-up never showed.
    if (!ui::Abertura::carregado(*this) || !Compromisso.CompromissoProcedimentoEditando) return;
    // Procedures hang on the follow-up's code, so a follow-up not yet saved (code 0) cannot take
    // them.
    if (Compromisso.CompromissoCodigo == 0) {
        ui::Informar(QString::fromUtf8("Grave o compromisso antes de lançar os procedimentos."));
        return;
    }
    QString acao = QStringLiteral("null");
    // The typed action name is matched exactly against the active actions; the scan does not stop,
    // so with duplicate names the last code wins, and no match leaves "null".
    for (const auto& [nome, codigo] : itens_[0])
        if (nome == cbProcAcao->currentText()) acao = codigo;
    if (acao == QLatin1String("null")) {
        ui::Informar(QString::fromUtf8(kListas[0].mensagem));
        cbProcAcao->setFocus();
        return;
    }
    SqlQuery q(&DM1->ADOCExecut);
    if (Compromisso.CompromissoProcedimentoCodigo == 0)
        // Its number is the server's, kept with the write's token (@PRO).
        q.setText(QStringLiteral("Insert Into ACOMPANHAMENTO_PROCED(CODACO,OBSERV,DATLAN,USUCOD,ACAPRO) Values(:COD,:OBS,GETDATE(),:USU,:ACA);"
                                 " DECLARE @PRO int=SCOPE_IDENTITY()"));
    else {
        // The update also requires CODACO, so it touches only a procedure of this follow-up.
        q.setText(QStringLiteral("Update ACOMPANHAMENTO_PROCED Set OBSERV=:OBS,ACAPRO=:ACA Where CODPRO=:PRO and CODACO=:COD"));
        q.setParam(QStringLiteral("PRO"), Compromisso.CompromissoProcedimentoCodigo);
    }
    q.setParam(QStringLiteral("COD"), Compromisso.CompromissoCodigo);
    q.setParam(QStringLiteral("OBS"), edProcDetalhes->toPlainText());
    q.setParam(QStringLiteral("USU"), Sessao.UsuarioCodigo);
    q.setParam(QStringLiteral("ACA"), acao.toLongLong());
    // A new procedure is a row of this follow-up holding the user, action and
    // text sent; a change leaves its row holding the action and text. The rows
    // keep what was sent, not what the screen shows later.
    const bool novo = Compromisso.CompromissoProcedimentoCodigo == 0;
    const qint64 acompanhamento = Compromisso.CompromissoCodigo, procedimento = Compromisso.CompromissoProcedimentoCodigo;
    const qint64 acaoCodigo = acao.toLongLong();
    const int usuario = Sessao.UsuarioCodigo;
    const QString detalhes = edProcDetalhes->toPlainText();
    // For a new row CODACO is given as the key, USUCOD, ACAPRO and OBSERV as the expected values
    // and CODPRO as the column holding the server's number; for a change CODPRO and CODACO locate
    // the row and ACAPRO and OBSERV are expected.
    const Db::Linha linha = novo ? Db::Linha{QStringLiteral("ACOMPANHAMENTO_PROCED"),
                                             {{QStringLiteral("CODACO"), acompanhamento}},
                                             {{QStringLiteral("USUCOD"), usuario},
                                              {QStringLiteral("ACAPRO"), acaoCodigo},
                                              {QStringLiteral("OBSERV"), detalhes}},
                                             {},
                                             QStringLiteral("CODPRO")}
                                 : Db::Linha{QStringLiteral("ACOMPANHAMENTO_PROCED"),
                                             {{QStringLiteral("CODPRO"), procedimento}, {QStringLiteral("CODACO"), acompanhamento}},
                                             {{QStringLiteral("ACAPRO"), acaoCodigo}, {QStringLiteral("OBSERV"), detalhes}}};
    const QString oQue = QStringLiteral("o procedimento");
    // What the procedure sends: an earlier one of this record whose outcome
    // was not known stands for it only with the same action and text;
    // otherwise the operator is told that one's outcome and this one goes.
    const QVariantMap enviado{{QStringLiteral("ACAPRO"), acaoCodigo}, {QStringLiteral("OBSERV"), detalhes}};
    const QString documento = QStringLiteral("ação \"%1\"").arg(cbProcAcao->currentText());
    // The new procedures of this follow-up by this user share one record.
    const QString registro = novo ? Db::Registro(QStringLiteral("compromisso.procedimento.novo"), {acompanhamento, usuario})
                                  : Db::Registro(QStringLiteral("compromisso.procedimento"), {acompanhamento, procedimento});
    try {
        Db::Envio envio{enviado, documento, {}};
        if (novo) {
            envio.valor = QStringLiteral("@PRO");
            Db::Gravar(registro, oQue, envio, [&] {
                q.execSql();
                return QVariant();
            }, Db::ConferirLinhaAcima(linha));
        } else {
            // A change goes over the procedure as read, which follows this
            // dialog's earlier change of it once that one is settled.
            QVariantMap colunas;
            // Only columns the as-read snapshot holds are sent for comparison: when the action was
            // not among the active ones at read time, ACAPRO is left out and only OBSERV is
            // compared.
            for (auto i = enviado.cbegin(); i != enviado.cend(); ++i)
                if (procedimentoLido_.tem(i.key())) colunas.insert(i.key(), i.value());
            ComoLidoGravar(procedimentoLido_, registro, oQue, envio, colunas, [&] {
                q.execSql();
                return QVariant();
            }, Db::ConferirLinhaAcima(linha));
        }
    } catch (const DbError& e) {
        // The list shows the procedures the server holds.
        try {
            // A failing reload is dropped, so the original database error is the one handled
            // below.
            ProcedimentosAbrir();
        } catch (const std::exception&) {
        }
        // Any other database error propagates after the reload, with the editor still in edit
        // mode.
        if (!ComoLidoAlterado(e)) throw;
        // Changed elsewhere since the list showed it: nothing was written, the list shows the other's.
        ProcedimentoEncerrar();
        ui::Informar(ComoLidoMensagem(QStringLiteral("O procedimento")));
        return;
    }
    // Editing ends before the reload, so ProcedimentoMostrar, which is skipped while editing,
    // shows the first procedure.
    ProcedimentoEncerrar();
    ProcedimentosAbrir();
}

void TFCompromisso::BBConfirmarClick()
{
    // Does nothing when the opening did not finish loading, so a failed load is never saved over.
    if (!ui::Abertura::carregado(*this)) return;
    if (edAssunto->text().trimmed().isEmpty()) {
        ui::Informar(QStringLiteral("O Assunto deve ser informado!"));
        edAssunto->setFocus();
        return;
    }
    // Action, type, status and user are required; the motive is neither checked nor saved.
    // ListaResolver refuses an unknown name, and an empty one leaves "null", refused here.
    for (const CompromissoLista l : {CompromissoLista::Acao, CompromissoLista::Tipo, CompromissoLista::Status, CompromissoLista::Usuario}) {
        if (!ListaResolver(l)) return;
        if (Codigos[size_t(l)] == QLatin1String("null")) {
            ui::Informar(QString::fromUtf8(kListas[size_t(l)].mensagem));
            lista(l)->setFocus();
            return;
        }
    }
    // edData holds only the day; an invalid or cleared date stops the save before anything is
    // sent.
    const QDate dia = edData->dateTime().date();
    if (!dia.isValid()) {
        ui::Erro(QStringLiteral("Data invalida"));
        edData->setFocus();
        return;
    }
    const QString assunto = edAssunto->text().trimmed();
    // The day and edHora's time form the scheduled DATAGEN: day 5 with 14:30:00 gives that day at
    // 14:30:00.
    const QDateTime agenda(dia, edHora->time());
    const QVariant usuario = CodigoVincular(Codigos[size_t(CompromissoLista::Usuario)]);
    const QString oQue = QStringLiteral("o compromisso");
    const bool novo = Compromisso.CompromissoCodigo == 0;
    // A new follow-up of this user (and customer) whose outcome was not known
    // is read back first, whatever dialog sent it: found, it is the one this
    // dialog now changes, so no second follow-up is made.
    const QVariant tipo = CodigoVincular(Codigos[size_t(CompromissoLista::Tipo)]),
                   acao = CodigoVincular(Codigos[size_t(CompromissoLista::Acao)]),
                   status = CodigoVincular(Codigos[size_t(CompromissoLista::Status)]);
    // What the record and the row check compare: subject, schedule and the four codes, plus OBSERV
    // for a customer's new follow-up.
    QVariantMap enviado{{QStringLiteral("ASSUNTO"), assunto}, {QStringLiteral("DATAGEN"), agenda},
                              {QStringLiteral("USUCOD"), usuario},  {QStringLiteral("TIPACO"), tipo},
                              {QStringLiteral("ACAACO"), acao},     {QStringLiteral("STATUS"), status}};
    // Keyed by the session user and the customer value together, so an unsettled insert by the
    // same user for the same customer is found before another is sent.
    const QString regNovo =
        Db::Registro(QStringLiteral("compromisso.novo"), {Sessao.UsuarioCodigo, Compromisso.CompromissoCliente});
    const QString detalhesCliente = edDetalhes->toPlainText();
    // Details are sent only for a new follow-up of a customer (code above 0); an update or a
    // follow-up without a customer does not write edDetalhes.
    if (novo && Compromisso.CompromissoCliente > 0) enviado.insert(QStringLiteral("OBSERV"), detalhesCliente);
    SqlQuery q(&DM1->ADOCExecut);
    const bool cliente = novo && Compromisso.CompromissoCliente > 0;
    if (cliente) {
        // A customer's follow-up: listed on the customer record by its customer and situation,
        // with the details as its message.
        q.setText(QStringLiteral("Insert Into ACOMPANHAMENTO(ASSUNTO,DATLANC,DATAGEN,USUCOD,TIPACO,ACAACO,STATUS,CONCLU,CLICOD,SITUACAO,OBSERV) "
                                 "Values(:ASS,GETDATE(),:DAT,:USU,:TIP,:ACA,:STA,'A',:CLI,'A',:OBS); DECLARE @COD int=SCOPE_IDENTITY()")
                  + Db::LoteResposta + QStringLiteral("Select @COD COD"));
        q.setParam(QStringLiteral("CLI"), Compromisso.CompromissoCliente);
        q.setParam(QStringLiteral("OBS"), detalhesCliente);
    } else if (novo)
        q.setText(QStringLiteral("Insert Into ACOMPANHAMENTO(ASSUNTO,DATLANC,DATAGEN,USUCOD,TIPACO,ACAACO,STATUS,CONCLU) "
                                 "Values(:ASS,GETDATE(),:DAT,:USU,:TIP,:ACA,:STA,'A'); DECLARE @COD int=SCOPE_IDENTITY()")
                  + Db::LoteResposta + QStringLiteral("Select @COD COD"));
    else {
        // An update leaves DATLANC, CONCLU, OBSERV and any customer columns as they are.
        q.setText(QStringLiteral("Update ACOMPANHAMENTO Set ASSUNTO=:ASS,DATAGEN=:DAT,USUCOD=:USU,TIPACO=:TIP,ACAACO=:ACA,STATUS=:STA "
                                 "Where CODACOM=:COD"));
        q.setParam(QStringLiteral("COD"), Compromisso.CompromissoCodigo);
    }
    q.setParam(QStringLiteral("ASS"), assunto);
    q.setParam(QStringLiteral("DAT"), agenda);
    q.setParam(QStringLiteral("USU"), usuario);
    q.setParam(QStringLiteral("TIP"), tipo);
    q.setParam(QStringLiteral("ACA"), acao);
    q.setParam(QStringLiteral("STA"), status);
    if (!novo) {
        // A change writes what the screen holds now, once the last one is known;
        // its row then holds the subject and time sent.
        const qint64 codigo = Compromisso.CompromissoCodigo;
        // The result of Db::Gravar is not used here, as the follow-up's code is already known.
        Db::Gravar(
            Db::Registro(QStringLiteral("compromisso"), {codigo}), oQue, Db::Envio{enviado, assunto, {}},
            [&] {
                q.execSql();
                return QVariant();
            },
            // The row holds every column the change sets, as sent.
            Db::ConferirLinhaAcima(Db::Linha{QStringLiteral("ACOMPANHAMENTO"), {{QStringLiteral("CODACOM"), codigo}}, enviado}));
        accept();
        return;
    }
    // The new follow-up's number comes back with the insert and is kept with
    // the write's token (@COD): when that answer is lost, the token tells the
    // outcome and this insert's own number, never a like row another
    // workstation made, so Confirm never makes a second. An earlier new
    // follow-up of this user (and customer) whose outcome was not known is
    // settled first: the same one found stands and its number is this
    // dialog's; another one is told and this one is made.
    QVariantMap inserido = enviado;
    // The inserted row is also checked for the fixed values the insert sets: CONCLU 'A' and, for a
    // customer, CLICOD and SITUACAO 'A'.
    inserido.insert(QStringLiteral("CONCLU"), QStringLiteral("A"));
    if (cliente) {
        inserido.insert(QStringLiteral("CLICOD"), Compromisso.CompromissoCliente);
        inserido.insert(QStringLiteral("SITUACAO"), QStringLiteral("A"));
    }
    // No key is given for a row not yet numbered; CODACOM is named as the column holding its
    // number.
    const Db::Linha linha{QStringLiteral("ACOMPANHAMENTO"), {}, inserido, {}, QStringLiteral("CODACOM")};
    Db::Envio envio{enviado, assunto, {}};
    envio.valor = QStringLiteral("@COD");
    const qint64 codigo = Db::Gravar(
                              regNovo, oQue, envio,
                              [&] {
                                  // The batch ends by selecting @COD; an empty answer gives 0,
                                  // which is refused below.
                                  q.open();
                                  const qint64 c = q.isEmpty() ? 0 : q.field(QStringLiteral("COD")).asInt();
                                  q.close();
                                  return QVariant(c);
                              },
                              Db::ConferirLinhaAcima(linha))
                              .valor.toLongLong();
    // Zero or a negative code means no follow-up is known to have been made, so this throws
    // instead of accepting.
    if (codigo <= 0) throw DbError(QString::fromUtf8("O compromisso não foi gravado."));
    // The new code is kept in the shared Compromisso, narrowed to int, before the dialog is
    // accepted.
    Compromisso.CompromissoCodigo = int(codigo);
    accept();
}
