// The customer record's contacts and relationships.
#include "UCadClieContatos.h"
#include "platform/db/Pendencia.h"
#include "UCadClie.h"
#include "UPesqClie.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Reads column `c` of a row as trimmed text; a column missing from the map gives an empty string,
// so an empty map blanks every field it fills.
QString t(const QVariantMap& m, const char* c) { return m.value(QLatin1String(c)).toString().trimmed(); }
// Shared start of the partner lookups: callers append one condition with a :COD or :DOC parameter,
// and the columns read are the ones parceiroMostrar uses.
const QString ParceiroSql = QStringLiteral("Select CLIECODIGO,CLIENOME,CLIEFISIJUR,CLIECPF,CLIECNPJ From CLIENTE Where ");
}  // namespace

// A phone field with no digit at all, such as only blanks or punctuation, is stored empty;
// otherwise the trimmed text is stored as shown, punctuation included, not only its digits.
QString FoneMascaradoLer(const QString& texto) { return NumerosExtrair(texto).isEmpty() ? QString() : texto.trimmed(); }

QString FoneDigitadoFormatar(const QString& digitos)
{
    // Area code and then 8 digits (landline) or 9 (mobile), grouped as typed.
    const QString d = digitos.left(11);
    if (d.isEmpty()) return {};
    QString r = QLatin1Char('(') + d.left(2);
    if (d.size() <= 2) return r;
    const QString resto = d.mid(2);
    // The grouping depends on the full count, so typing regroups: "1134567890" gives "(11)
    // 3456-7890", and an 11th digit turns "11987654321" into "(11) 98765-4321"; a partial "113"
    // gives "(11) 3" with no dash until the prefix is passed, and digits past the 11th are dropped
    // at the left(11) above.
    const int prefixo = d.size() == 11 ? 5 : 4;
    r += QStringLiteral(") ") + resto.left(prefixo);
    if (resto.size() > prefixo) r += QLatin1Char('-') + resto.mid(prefixo);
    return r;
}

QString ContatoIncluirSql(int cliente, int terminal, const ContatoDados& c)
{
    // Numbers go in as they are and every text through SqlTexto; the joined values must keep the
    // column order written here, with the code taken from `c.codigo` as the caller chose it.
    return QStringLiteral("Insert Into CONTAT_CLIE(CLIECODIGO,CONTCODIGO,TERMI,CONTNOME,CONTFONE1,CONTFONE2,CONTFONECEL,CONTCARGO,CONTEMAIL)"
                          "Values(%1,%2,%3,")
               .arg(cliente)
               .arg(c.codigo)
               .arg(terminal) +
           QStringList{SqlTexto(c.nome), SqlTexto(c.fone1), SqlTexto(c.fone2), SqlTexto(c.celular), SqlTexto(c.cargo), SqlTexto(c.email)}
               .join(QLatin1Char(',')) +
           QLatin1Char(')');
}

QString ContatoAlterarSql(int cliente, const ContatoDados& c)
{
    // Rewrites the six text columns of one contact, keyed by customer and contact code; TERMI and
    // the code itself are left as stored.
    return QStringLiteral("Update CONTAT_CLIE Set CONTNOME = ") + SqlTexto(c.nome) + QStringLiteral(",CONTFONE1 = ") + SqlTexto(c.fone1) +
           QStringLiteral(",CONTFONE2 = ") + SqlTexto(c.fone2) + QStringLiteral(",CONTFONECEL = ") + SqlTexto(c.celular) +
           QStringLiteral(",CONTCARGO = ") + SqlTexto(c.cargo) + QStringLiteral(",CONTEMAIL = ") + SqlTexto(c.email) +
           QStringLiteral(" Where CLIECODIGO = %1 and CONTCODIGO = %2").arg(cliente).arg(c.codigo);
}

Db::Linha ContatoLinha(int cliente, const ContatoDados& c, bool novo, int terminal)
{
    // The columns the save sets, used to describe the expected row; a change keys it by customer
    // and contact code.
    QVariantMap enviado{{QStringLiteral("CONTNOME"), c.nome},     {QStringLiteral("CONTFONE1"), c.fone1},
                        {QStringLiteral("CONTFONE2"), c.fone2},   {QStringLiteral("CONTFONECEL"), c.celular},
                        {QStringLiteral("CONTCARGO"), c.cargo},   {QStringLiteral("CONTEMAIL"), c.email}};
    if (!novo)
        return Db::Linha{QStringLiteral("CONTAT_CLIE"), {{QStringLiteral("CLIECODIGO"), cliente}, {QStringLiteral("CONTCODIGO"), c.codigo}},
                         enviado, {}, {}};
    // A new contact also carries the terminal, and is keyed by customer alone with CONTCODIGO
    // given in the last slot instead of as a key column.
    enviado.insert(QStringLiteral("TERMI"), terminal);
    return Db::Linha{QStringLiteral("CONTAT_CLIE"), {{QStringLiteral("CLIECODIGO"), cliente}}, enviado, {}, QStringLiteral("CONTCODIGO")};
}

Db::Linha RelacionamentoLinha(int cliente, int parceiro, int tipo)
{
    // One relationship is keyed by the pair of customer and partner codes, with only its type
    // sent.
    return Db::Linha{QStringLiteral("CLIENTE_RELACIONAMENTO"), {{QStringLiteral("CODCLI"), cliente}, {QStringLiteral("CODREL"), parceiro}},
                     {{QStringLiteral("TIPREL"), tipo}}, {}, {}};
}

Db::Linha RelacionamentoExcluidoLinha(int cliente, int parceiro)
{
    // The same pair key with no columns sent and the last argument set; RelacionamentoExcluir
    // passes it for a delete.
    return Db::Linha{QStringLiteral("CLIENTE_RELACIONAMENTO"), {{QStringLiteral("CODCLI"), cliente}, {QStringLiteral("CODREL"), parceiro}},
                     {}, {}, {}, true};
}

QStringList RelacionamentoGravarSql(int cliente, int parceiro, int tipo)
{
    // An update-or-insert in three pieces that form one statement only when kept in this order:
    // for customer 7, partner 12 and type 3 it updates TIPREL to 3 where CODCLI=7 AND CODREL=12 if
    // that pair exists, else inserts (7,12,3).
    const QString cli = QString::number(cliente), par = QString::number(parceiro), tip = QString::number(tipo);
    return {QStringLiteral("IF EXISTS(SELECT CODCLI FROM CLIENTE_RELACIONAMENTO WHERE "),
            QStringLiteral("CODCLI=") + cli + QStringLiteral(" AND CODREL=") + par + QStringLiteral(") BEGIN UPDATE CLIENTE_RELACIONAMENTO SET TIPREL=") +
                tip + QStringLiteral(" WHERE CODCLI=") + cli + QStringLiteral(" AND CODREL=") + par + QStringLiteral(" END ELSE BEGIN"),
            QStringLiteral("INSERT INTO CLIENTE_RELACIONAMENTO(CODCLI,CODREL,TIPREL)VALUES(") + cli + QLatin1Char(',') + par +
                QLatin1Char(',') + tip + QStringLiteral(") END")};
}

TCadClieContatos::TCadClieContatos(TFCadClie* form, QWidget* pagina) : QObject(pagina), form_(form)
{
    setObjectName(QStringLiteral("Contatos"));
    // Both helpers create the widgets on the page itself, named so that they can be found by
    // object name.
    auto botao = [pagina](const char* nome, const char* legenda) { return CadClieBotao(pagina, nome, legenda); };
    auto campo = [pagina](const char* nome, int tamanho) { return CadClieCampo(pagina, nome, tamanho); };
    SBIncCont = botao("SBIncCont", "Incluir Novo Contato do Cliente");
    SBAltCont = botao("SBAltCont", "Alterar Dados do Contato do Cliente");
    SBSalCont = botao("SBSalCont", "Salvar Dados do Contato do Cliente");
    SBCanCont = botao("SBCanCont", "Cancelar Operação");
    SBExcCont = botao("SBExcCont", "Excluir Contato do Cliente");
    SBPriCont = botao("SBPriCont", "|<");
    SBAntCont = botao("SBAntCont", "<");
    SBProCont = botao("SBProCont", ">");
    SBUltCont = botao("SBUltCont", ">|");
    EditContNome = campo("EditContNome", 40);
    EditContCargo = campo("EditContCargo", 15);
    EditContEmail = campo("EditContEmail", 50);
    EditContFone1 = campo("EditContFone1", 15);
    EditContFone2 = campo("EditContFone2", 15);
    EditContCel = campo("EditContCel", 15);
    // Qt emits textEdited only for user typing, not for setText, so rewriting the text here does
    // not call the handler again; the rewrite happens only while formatarFones_ is on, that is,
    // while a contact is being edited.
    for (QLineEdit* e : {EditContFone1, EditContFone2, EditContCel})
        connect(e, &QLineEdit::textEdited, this, [this, e](const QString& texto) {
            if (formatarFones_) e->setText(FoneDigitadoFormatar(NumerosExtrair(texto)));
        });

    EditRelCodigo = campo("EditRelCodigo", 10);
    // The code field keeps no validator; instead the textEdited handler below keeps it to digits
    // only.
    EditRelCodigo->setValidator(nullptr);
    EditRelDocumento = campo("EditRelDocumento", 0);
    EditRelNome = campo("EditRelNome", 0);
    // The partner's name is filled only by the code or document lookups.
    EditRelNome->setReadOnly(true);
    CBRelDocumento = new QComboBox(pagina);
    CBRelDocumento->setObjectName(QStringLiteral("CBRelDocumento"));
    // Index 0 is CPF and 1 is CNPJ; DocumentoTipoAplicar, parceiroMostrar and DocumentoSair all
    // rely on 1 meaning CNPJ.
    CBRelDocumento->addItems({QStringLiteral("CPF"), QStringLiteral("CNPJ")});
    CBRelTipo = new QComboBox(pagina);
    CBRelTipo->setObjectName(QStringLiteral("CBRelTipo"));
    BRelPesquisar = botao("BRelPesquisar", "...");
    BRelAdicionar = botao("BRelAdicionar", "Adicionar");
    BRelCancelar = botao("BRelCancelar", "Cancelar");
    BRelExcluir = botao("BRelExcluir", "Excluir");
    GradeRelacionamentos = new Grade(pagina);
    GradeRelacionamentos->setObjectName(QStringLiteral("GradeRelacionamentos"));
    // The five grid columns are filled from the query columns mapped in RelacionamentosAbrir, and
    // column 0 holds the partner's code that the delete and the reselection read.
    ADOQRelacionamento = new TabelaModelo({QString::fromUtf8("Código"), QStringLiteral("Nome"), QStringLiteral("Documento"),
                                           QStringLiteral("Data"), QStringLiteral("Tipo")},
                                          GradeRelacionamentos);
    GradeRelacionamentos->definirModelo(ADOQRelacionamento);

    auto* contatos = new QGroupBox(QStringLiteral("Contatos"), pagina);
    auto* lc = new QGridLayout(contatos);
    auto* barra = new QHBoxLayout;
    for (QPushButton* b : {SBIncCont, SBAltCont, SBSalCont, SBCanCont, SBExcCont, SBPriCont, SBAntCont, SBProCont, SBUltCont})
        barra->addWidget(b);
    barra->addStretch();
    lc->addLayout(barra, 0, 0, 1, 4);
    // Labels and editors go in pairs, two pairs per row below the button bar: item i goes to row 1
    // + i/2, with its label at column (i%2)*2; "Fone 1", i = 3, lands in row 2, label at column 2
    // and editor at 3.
    const std::pair<const char*, QLineEdit*> campos[] = {{"Nome", EditContNome},       {" Gargo :", EditContCargo},
                                                         {"e-mail", EditContEmail},    {"Fone 1", EditContFone1},
                                                         {"Fone 2", EditContFone2},    {"Celular", EditContCel}};
    int i = 0;
    for (const auto& [legenda, e] : campos) {
        lc->addWidget(new QLabel(QLatin1String(legenda), contatos), 1 + i / 2, (i % 2) * 2);
        lc->addWidget(e, 1 + i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    auto* relac = new QGroupBox(QStringLiteral("Relacionamentos"), pagina);
    auto* lr = new QGridLayout(relac);
    lr->addWidget(new QLabel(QString::fromUtf8("Código"), relac), 0, 0);
    lr->addWidget(EditRelCodigo, 0, 1);
    lr->addWidget(BRelPesquisar, 0, 2);
    lr->addWidget(CBRelDocumento, 0, 3);
    lr->addWidget(EditRelDocumento, 0, 4);
    lr->addWidget(EditRelNome, 1, 0, 1, 5);
    lr->addWidget(new QLabel(QStringLiteral("Tipo"), relac), 2, 0);
    lr->addWidget(CBRelTipo, 2, 1, 1, 2);
    lr->addWidget(BRelAdicionar, 2, 3);
    lr->addWidget(BRelCancelar, 2, 4);
    lr->addWidget(BRelExcluir, 2, 5);
    lr->addWidget(GradeRelacionamentos, 3, 0, 1, 6);
    auto* coluna = new QVBoxLayout;
    coluna->addWidget(contatos);
    coluna->addWidget(relac, 1);
    // The column is placed only when the page's layout is a box layout.
    if (auto* l = qobject_cast<QBoxLayout*>(pagina->layout())) l->addLayout(coluna, 1);
    // The mask is set before any document is typed, and reiniciar starts the page in browse state
    // with no contact loaded.
    DocumentoTipoAplicar();
    reiniciar();

    connect(SBIncCont, &QPushButton::clicked, this, ui::guardado([this] { ContatoIncluir(); }));
    connect(SBAltCont, &QPushButton::clicked, this, ui::guardado([this] { ContatoAlterar(); }));
    connect(SBSalCont, &QPushButton::clicked, this, ui::guardado([this] { ContatoSalvar(); }));
    connect(SBCanCont, &QPushButton::clicked, this, ui::guardado([this] { ContatoCancelar(); }));
    connect(SBExcCont, &QPushButton::clicked, this, ui::guardado([this] { ContatoExcluir(); }));
    connect(SBPriCont, &QPushButton::clicked, this, [this] { ContatoMover(0); });
    // ContatoMover clamps, so "<" on the first contact (-1) stays on index 0 and ">" on the last
    // stays there.
    connect(SBAntCont, &QPushButton::clicked, this, [this] { ContatoMover(atual_ - 1); });
    connect(SBProCont, &QPushButton::clicked, this, [this] { ContatoMover(atual_ + 1); });
    connect(SBUltCont, &QPushButton::clicked, this, [this] { ContatoMover(this->contatos() - 1); });
    connect(CBRelDocumento, &QComboBox::currentIndexChanged, this, [this] { DocumentoTipoAplicar(); });
    connect(BRelPesquisar, &QPushButton::clicked, this, ui::guardado([this] { Pesquisar(); }));
    connect(BRelAdicionar, &QPushButton::clicked, this, ui::guardado([this] { Adicionar(); }));
    connect(BRelCancelar, &QPushButton::clicked, this, [this] { RelacionamentoCancelar(); });
    connect(BRelExcluir, &QPushButton::clicked, this, ui::guardado([this] { RelacionamentoExcluir(); }));
    // Any non-digit typed or pasted is removed at once: "12a3" becomes "123".
    connect(EditRelCodigo, &QLineEdit::textEdited, this, [this](const QString& s) { EditRelCodigo->setText(NumerosExtrair(s)); });
    // The code and document fields trigger lookups when left; the mobile field takes Enter as
    // save.
    for (QLineEdit* e : {EditRelCodigo, EditRelDocumento, EditContCel}) e->installEventFilter(this);
}

bool TCadClieContatos::eventFilter(QObject* o, QEvent* e)
{
    // A lookup runs only when the field is really left (as ui::CampoDeixado judges) and the form
    // is visible.
    if (e->type() == QEvent::FocusOut && ui::CampoDeixado(e) && form_->isVisible()) {
        if (o == EditRelCodigo) ui::Protegido([this] { CodigoSair(); });
        else if (o == EditRelDocumento) ui::Protegido([this] { DocumentoSair(); });
    } else if (e->type() == QEvent::KeyPress && o == EditContCel) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && CadClie.CadClieContatoPendente) {
            ui::Protegido([this] {
                ContatoSalvar();
                // The question comes only when the save cleared the pending flag; a save that
                // stopped early, for example on an empty name, leaves the flag set and asks
                // nothing.
                if (!CadClie.CadClieContatoPendente && ui::Confirmar(QStringLiteral("Deseja Incluir mais um Contato do Cliente?")))
                    ContatoIncluir();
            });
            // Returning true consumes the Enter, so the line edit never sees it.
            return true;
        }
    }
    return false;
}

// Clears the loaded contacts and the pending edit shared through CadClie, and returns the buttons
// to browse state; the editors' texts are not cleared here.
void TCadClieContatos::reiniciar()
{
    incluir_ = false;
    CadClie.CadClieContatoPendente = false;
    contatos_.clear();
    atual_ = -1;
    navegar(true);
}

// True is browse: the add, change, delete and move buttons work while save, cancel and the editors
// are off; false is the reverse.
void TCadClieContatos::navegar(bool sim)
{
    for (QPushButton* b : {SBIncCont, SBAltCont, SBExcCont, SBPriCont, SBAntCont, SBProCont, SBUltCont}) b->setEnabled(sim);
    for (QWidget* w : std::initializer_list<QWidget*>{SBSalCont, SBCanCont, EditContNome, EditContCargo, EditContEmail, EditContFone1,
                                                       EditContFone2, EditContCel})
        w->setEnabled(!sim);
}

void TCadClieContatos::foneMascara(bool sim)
{
    // While a contact is typed its phones take 10 or 11 digits; a number stored
    // in another shape is shown, and kept, as it is until it is typed again.
    formatarFones_ = sim;
    if (!sim) return;
    for (QLineEdit* e : {EditContFone1, EditContFone2, EditContCel}) {
        const QString digitos = NumerosExtrair(e->text());
        // On entering edit, a stored "1134567890" shows as "(11) 3456-7890", while an 8-digit
        // "34567890" stays as typed.
        if (digitos.size() == 10 || digitos.size() == 11) e->setText(FoneDigitadoFormatar(digitos));
    }
}

void TCadClieContatos::PaginaMostrar()
{
    // While an edit is pending the contacts are not reread, so typed values survive leaving and
    // returning to the page; -1 selects the first contact.
    if (!CadClie.CadClieContatoPendente) ContatosAbrir(-1);
    // The relationship types are read once per page object, while the relationship list is reread
    // every time the page is shown.
    if (!tiposAbertos_) {
        CBRelTipo->clear();
        SqlQuery& q = DM1->Abrir(QStringLiteral("Select CODREL,DESREL From TIPO_RELACIONAMENTO Order by DESREL"));
        for (q.first(); !q.eof(); q.next())
            CBRelTipo->addItem(q.field(QStringLiteral("DESREL")).asTrimmed(), int(q.field(QStringLiteral("CODREL")).asInt()));
        q.close();
        // No type starts chosen, so Adicionar requires the user to pick one.
        CBRelTipo->setCurrentIndex(-1);
        tiposAbertos_ = true;
    }
    RelacionamentosAbrir();
}

void TCadClieContatos::ContatosAbrir(int posicionar)
{
    contatos_ = CadClieConsultar(QStringLiteral("Select CONTCODIGO,CONTNOME,CONTFONE1,CONTFONE2,CONTFONECEL,CONTCARGO,CONTEMAIL "
                                                "From CONTAT_CLIE Where CLIECODIGO=:CLIECODIGO"),
                                 {{QStringLiteral("CLIECODIGO"), CadClie.CadClieCodigo}});
    // The first contact is the default; a row whose code matches `posicionar` replaces it, and an
    // empty list leaves -1.
    atual_ = contatos_.empty() ? -1 : 0;
    for (size_t i = 0; i < contatos_.size(); ++i)
        if (contatos_[i].value(QStringLiteral("CONTCODIGO")).toInt() == posicionar) atual_ = int(i);
    ContatoMostrar();
}

void TCadClieContatos::ContatoMostrar()
{
    // The phone formatting is turned off before stored values are shown, so browsing shows them
    // exactly as stored.
    foneMascara(false);
    const QVariantMap m = atual_ >= 0 ? contatos_[size_t(atual_)] : QVariantMap();
    EditContNome->setText(t(m, "CONTNOME"));
    EditContCargo->setText(t(m, "CONTCARGO"));
    EditContEmail->setText(t(m, "CONTEMAIL"));
    EditContFone1->setText(t(m, "CONTFONE1"));
    EditContFone2->setText(t(m, "CONTFONE2"));
    EditContCel->setText(t(m, "CONTFONECEL"));
}

void TCadClieContatos::ContatoMover(int linha)
{
    // Moving is ignored during an edit or with no contacts, which also keeps the clamp's upper
    // bound from going below 0.
    if (CadClie.CadClieContatoPendente || contatos_.empty()) return;
    atual_ = std::clamp(linha, 0, contatos() - 1);
    ContatoMostrar();
}

void TCadClieContatos::editar(bool incluir)
{
    // The contact shown when editing starts is remembered by code, so Cancel returns to it after
    // rereading, for an include as well.
    lembrado_ = atual_ >= 0 ? contatos_[size_t(atual_)].value(QStringLiteral("CONTCODIGO")).toInt() : 0;
    incluir_ = incluir;
    // Reset at each new edit; it is handed with the include flag and the code to
    // CadClieLateralConfirmar on save.
    desconhecida_ = false;
    CadClie.CadClieContatoPendente = true;
    navegar(false);
    // Formatting is turned on before an include clears the fields, so new typing is grouped as it
    // is typed.
    foneMascara(true);
    if (incluir)
        for (QLineEdit* e : {EditContNome, EditContCargo, EditContEmail, EditContFone1, EditContFone2, EditContCel}) e->clear();
    EditContNome->setFocus();
}

void TCadClieContatos::ContatoIncluir() { editar(true); }

void TCadClieContatos::ContatoAlterar()
{
    // A change needs a current contact; with an empty list it only informs.
    if (atual_ < 0) {
        ui::Informar(QString::fromUtf8("Não existe registro para ser alterado!"));
        return;
    }
    editar(false);
}

void TCadClieContatos::ContatoSalvar()
{
    if (!CadClie.CadClieContatoPendente) return;
    // With no name the save stops and the edit stays pending, so the typed values remain for
    // correction.
    if (EditContNome->text().trimmed().isEmpty()) {
        ui::Erro(QStringLiteral("O Nome do Contato deve ser informado!"));
        EditContNome->setFocus();
        return;
    }
    // If the customer cannot be secured the save stops with the edit still pending.
    if (!form_->LateralClienteGarantir()) return;
    ContatoDados c;
    c.nome = EditContNome->text();
    c.cargo = EditContCargo->text();
    c.email = EditContEmail->text();
    c.fone1 = FoneMascaradoLer(EditContFone1->text());
    c.fone2 = FoneMascaradoLer(EditContFone2->text());
    c.celular = FoneMascaradoLer(EditContCel->text());
    const int cliente = CadClie.CadClieCodigo;
    const int terminal = Sessao.TerminalNumero;
    // Returns the code written, which is 0 as the current code on an include; it gets the record
    // key, the wording and a builder of the expected row for a given code, plus a writer that runs
    // an insert or an update. If it throws, the steps after it are skipped and the edit stays
    // pending.
    c.codigo = CadClieLateralConfirmar(
        CadClieLateral{Db::Registro(QStringLiteral("cliente.contato"), {cliente}), QStringLiteral("o contato"),
                       QString::fromUtf8("a alteração do contato"), QStringLiteral("contato"),
                       [&](int codigo, bool novo) {
                           // A copy, so building the expected row never changes `c`; only the
                           // writer below sets `c.codigo`.
                           ContatoDados d = c;
                           d.codigo = codigo;
                           return ContatoLinha(cliente, d, novo, terminal);
                       }},
        incluir_, incluir_ ? 0 : contatos_[size_t(atual_)].value(QStringLiteral("CONTCODIGO")).toInt(), desconhecida_,
        [&](int codigo, bool novo) {
            c.codigo = codigo;
            // The `novo` passed in, not the include flag, chooses between insert and update.
            DM1->Executar(novo ? ContatoIncluirSql(cliente, terminal, c) : ContatoAlterarSql(cliente, c));
        });
    form_->LateralGravada();
    CadClie.CadClieContatoPendente = false;
    incluir_ = false;
    navegar(true);
    // The list is reread and positioned on the contact just written.
    ContatosAbrir(c.codigo);
}

void TCadClieContatos::ContatoCancelar()
{
    CadClie.CadClieContatoPendente = false;
    incluir_ = false;
    navegar(true);
    // Typed values are discarded by rereading the list from the server, positioned on the
    // remembered contact.
    ContatosAbrir(lembrado_);
}

void TCadClieContatos::ContatoExcluir()
{
    // Nothing is deleted during an edit or with no current contact.
    if (atual_ < 0 || CadClie.CadClieContatoPendente) return;
    if (!ui::Confirmar(QStringLiteral("Deseja Excluir este Registo?"))) return;
    const int codigo = contatos_[size_t(atual_)].value(QStringLiteral("CONTCODIGO")).toInt();
    const int cliente = CadClie.CadClieCodigo;
    // The helper gets the record key, the row the delete removes, the statement, and a reread
    // positioned on the deleted code.
    CadClieExcluirRelendo(Db::Registro(QStringLiteral("cliente.contato"), {cliente}), QString::fromUtf8("a exclusão do contato"),
                          Db::Linha{QStringLiteral("CONTAT_CLIE"), {{QStringLiteral("CLIECODIGO"), cliente}, {QStringLiteral("CONTCODIGO"), codigo}}},
                          QStringLiteral("Delete CONTAT_CLIE Where CLIECODIGO = %1 and CONTCODIGO = %2").arg(cliente).arg(codigo),
                          [this, codigo] { ContatosAbrir(codigo); });
    // The next contact becomes current if there is one, else the previous: with 3 contacts and
    // index 2 current it picks index 1; with a single contact it gives -1, which rereads onto the
    // first row or an empty list.
    const int vizinho = atual_ + 1 < contatos() ? atual_ + 1 : atual_ - 1;
    ContatosAbrir(vizinho >= 0 ? contatos_[size_t(vizinho)].value(QStringLiteral("CONTCODIGO")).toInt() : -1);
}

// ---- relationships ----

void TCadClieContatos::RelacionamentosAbrir()
{
    // The partner's name and document come from CLIENTE: CPF when it is 'F', CNPJ otherwise. The
    // type is a left join, so a relationship whose type is missing is still listed, with an empty
    // Tipo.
    SqlQuery& q = DM1->Abrir(
        QStringLiteral("Select CODCLI,R.CODREL,DATLAN,ATIVSN,CLIENOME,case when CLIEFISIJUR='F' then CLIECPF else CLIECNPJ end DOCUMENTO,"
                       "DESREL,TIPREL From CLIENTE_RELACIONAMENTO R join CLIENTE C on R.CODREL=C.CLIECODIGO "
                       "left join TIPO_RELACIONAMENTO T on T.CODREL=R.TIPREL Where CODCLI=") +
        QString::number(CadClie.CadClieCodigo));
    // The rows are taken from the shared query before it is closed.
    ResultSet rs = q.takeResult();
    q.close();
    // Query columns 1 CODREL, 4 CLIENOME, 5 DOCUMENTO, 2 DATLAN and 6 DESREL fill Código, Nome,
    // Documento, Data and Tipo; ATIVSN and TIPREL are not shown.
    ADOQRelacionamento->carregar(std::move(rs.linhas), {1, 4, 5, 2, 6});
}

void TCadClieContatos::DocumentoTipoAplicar()
{
    // In each mask the character after ';' is the blank shown in unfilled positions.
    EditRelDocumento->setInputMask(CBRelDocumento->currentIndex() == 1 ? QStringLiteral("99.999.999/9999-99;_")
                                                                       : QStringLiteral("999.999.999-99;_"));
}

void TCadClieContatos::parceiroMostrar(const QVariantMap& m)
{
    const bool fisica = t(m, "CLIEFISIJUR") == u"F";
    {
        // Blocked so that the index change does not apply the mask through the signal in the
        // middle of the update; it is applied once below, before the document text is set, so the
        // text is entered under the right mask.
        const QSignalBlocker b(CBRelDocumento);
        CBRelDocumento->setCurrentIndex(fisica ? 0 : 1);
    }
    DocumentoTipoAplicar();
    EditRelDocumento->setText(t(m, fisica ? "CLIECPF" : "CLIECNPJ"));
    EditRelCodigo->setText(t(m, "CLIECODIGO"));
    EditRelNome->setText(t(m, "CLIENOME"));
}

void TCadClieContatos::CodigoSair()
{
    // Clears the old partner first, so a failed lookup leaves nothing from the previous one on
    // screen.
    EditRelDocumento->clear();
    EditRelNome->clear();
    const QString codigo = EditRelCodigo->text().trimmed();
    if (codigo.isEmpty()) return;
    bool ok = false;
    // A code that does not convert is reported like an unknown customer.
    const qint64 n = CodigoNumero(codigo, &ok);
    const auto r = ok ? CadClieConsultar(ParceiroSql + QStringLiteral("CLIECODIGO=:COD"), {{QStringLiteral("COD"), n}})
                      : std::vector<QVariantMap>{};
    if (r.empty()) {
        ui::Informar(QString::fromUtf8("Cliente não cadastrado!"));
        EditRelCodigo->setFocus();
        return;
    }
    parceiroMostrar(r.front());
}

void TCadClieContatos::DocumentoSair()
{
    // The lookup runs only if at least one digit was typed, so a bare mask is ignored.
    if (NumerosExtrair(EditRelDocumento->text()).isEmpty()) return;
    // The document is compared as stored, with its mask characters.
    const auto r = CadClieConsultar(ParceiroSql + (CBRelDocumento->currentIndex() == 1 ? QStringLiteral("CLIECNPJ=:DOC")
                                                                                       : QStringLiteral("CLIECPF=:DOC")),
                                    {{QStringLiteral("DOC"), EditRelDocumento->text()}});
    // On a miss the code and name are cleared too, so an unknown document cannot be added under
    // the previous partner.
    if (r.empty()) {
        ui::Informar(QString::fromUtf8("Cliente não cadastrado!"));
        EditRelCodigo->clear();
        EditRelNome->clear();
        EditRelDocumento->setFocus();
        return;
    }
    EditRelCodigo->setText(t(r.front(), "CLIECODIGO"));
    EditRelNome->setText(t(r.front(), "CLIENOME"));
}

void TCadClieContatos::Pesquisar()
{
    TFPesqClie f(form_);
    // Not a picker: a customer included there comes back as the partner.
    const PesqClieResposta r = PesqClieAbrir(f, false);
    if (!r.selecionou) return;
    // The chosen code is loaded as if the user had typed it and left the field.
    EditRelCodigo->setText(QString::number(r.codigo));
    CodigoSair();
}

void TCadClieContatos::Adicionar()
{
    if (EditRelCodigo->text().trimmed().isEmpty()) {
        ui::Informar(QStringLiteral("O Cliente deve ser informado!"));
        EditRelCodigo->setFocus();
        return;
    }
    // The type must be chosen explicitly, since PaginaMostrar and RelacionamentoCancelar leave
    // none selected.
    if (CBRelTipo->currentIndex() < 0) {
        ui::Informar(QStringLiteral("O Tipo deve ser informado!"));
        CBRelTipo->setFocus();
        return;
    }
    if (!form_->LateralClienteGarantir()) return;
    bool ok = false;
    // The code is checked again here, because a code typed without leaving the field was never
    // looked up.
    const qint64 parceiro = CodigoNumero(EditRelCodigo->text().trimmed(), &ok);
    if (!ok || CadClieConsultar(ParceiroSql + QStringLiteral("CLIECODIGO=:COD"), {{QStringLiteral("COD"), parceiro}}).empty()) {
        ui::Informar(QString::fromUtf8("Cliente não cadastrado!"));
        return;
    }
    const int cliente = CadClie.CadClieCodigo;
    const int tipo = CBRelTipo->currentData().toInt();
    // Adding an existing pair only updates its type, through the update-or-insert statement.
    relacionamentoGravar(int(parceiro), QString::fromUtf8("o relacionamento"), RelacionamentoLinha(cliente, int(parceiro), tipo),
                         RelacionamentoGravarSql(cliente, int(parceiro), tipo));
    form_->LateralGravada();
    RelacionamentosAbrir();
    // On success the list is reread and the entry fields are cleared; if the write throws, these
    // steps are skipped.
    RelacionamentoCancelar();
}

void TCadClieContatos::RelacionamentoCancelar()
{
    EditRelCodigo->clear();
    CBRelTipo->setCurrentIndex(-1);
    EditRelDocumento->clear();
    EditRelNome->clear();
}

void TCadClieContatos::RelacionamentoExcluir()
{
    const int l = GradeRelacionamentos->linhaAtual();
    // Works only with a selected row inside the model's range.
    if (l < 0 || l >= ADOQRelacionamento->rowCount()) return;
    if (!ui::Confirmar(QStringLiteral("Deseja Excluir este Registo?"))) return;
    const int cliente = CadClie.CadClieCodigo;
    // Column 0 is the partner's code, as mapped in RelacionamentosAbrir.
    const int parceiro = ADOQRelacionamento->valor(l, 0).toInt();
    relacionamentoGravar(parceiro, QString::fromUtf8("a exclusão do relacionamento"), RelacionamentoExcluidoLinha(cliente, parceiro),
                         {QStringLiteral("DELETE FROM CLIENTE_RELACIONAMENTO Where CODCLI=%1 and CODREL=%2").arg(cliente).arg(parceiro)});
    RelacionamentosAbrir();
}

void TCadClieContatos::relacionamentoGravar(int parceiro, const QString& oQue, const Db::Linha& linha, const QStringList& sql)
{
    // A pair's add and delete wait for each other; whatever the failure, the
    // list shows what the server holds when it can be read.
    try {
        CadClieLinhaGravar(Db::Registro(QStringLiteral("cliente.relacionamento"), {CadClie.CadClieCodigo, parceiro}), oQue, linha,
                           [&] {
                               DM1->Executar(sql);
                               // The write produces no value of its own to hand back.
                               return QVariant();
                           },
                           QStringLiteral("cliente ") + QString::number(parceiro));
    } catch (const std::exception&) {
        // The reread is wrapped so that its own failure cannot replace the original exception, and
        // the failed partner's row is selected again if it is still listed.
        ui::Protegido([this, parceiro] {
            RelacionamentosAbrir();
            for (int i = 0; i < ADOQRelacionamento->rowCount(); ++i)
                if (ADOQRelacionamento->valor(i, 0).toInt() == parceiro) GradeRelacionamentos->linhaDefinir(i);
        });
        // Rethrown so the caller's later steps (marking the save, clearing the entry) are skipped.
        throw;
    }
}
