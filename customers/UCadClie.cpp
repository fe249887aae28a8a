/*
 * The customer record: a modal dialog that loads one customer, or starts a new one, edits it on
 * fourteen tabs and saves it through a chain of server writes. CadClieAbrir seeds the shared
 * CadClie state and runs the dialog. The opening hook runs FormShow, then settles what earlier
 * records left half-made. FormShow resets the fields, reads the company settings and the user's
 * rights, fills the lists and either prepares a new customer or calls ClienteCarregar.
 * SBGravarClick checks the values, then gravarEtapas inserts or changes the row, runs the server's
 * check procedure and writes the PIX data. done writes pending payment terms, settles unknown
 * writes and offers to delete an unsaved new customer with its side rows, while a counter and a
 * set of opening tokens track new-customer records nested inside one another.
 */
#include "UCadClie.h"
#include "UCadClieAlertas.h"
#include "UCadClieConsultas.h"
#include "UCadClieContatos.h"
#include "UCadClieFranquias.h"
#include "UCadClieContrato.h"
#include "UCadClieFinanceiro.h"
#include "UCadClieMovimentacao.h"
#include "UCadClieObservacoes.h"
#include "UCadClieReferencias.h"
#include "UCadClieTermos.h"
#include "UPastClie.h"
#include "UPesqClie.h"
#include "core/BuscaEndereco.h"
#include "core/UCadGeral.h"
#include "core/UPesqCentCusto.h"
#include "core/Sessao.h"
#include "core/UCepConsulta.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Preservado.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>

// The record's shared state, read and written by this file and by the side pages' classes;
// CadClieAbrir holds a guard on it for the length of each opening.
CadClieDados CadClie;

// Both guards live until the function returns, and the returned triple is built from CadClie
// before any local destructor runs, so the caller always sees the values the dialog left.
CadClieResposta CadClieAbrir(QWidget* pai, const CadClieAbertura& a)
{
    const ui::Preservado<CadClieDados> guarda(CadClie);
    std::optional<ui::Preservado<PesqClieDados>> pesquisa;
    // PesqClie is guarded only when a.pesquisa is false; when the record was opened from a search,
    // the PesqClieCodigo and PesqClieSelecionou that SBGravarClick sets are left for that search
    // to read.
    if (!a.pesquisa) pesquisa.emplace(PesqClie);
    CadClie.CadClieInclusao = a.inclusao;
    CadClie.CadClieChamadaExterna = true;
    // Code 0 is what FormShow, SBGravarClick and gravarEtapas read as "no row yet"; a change opens
    // the customer with a.codigo.
    CadClie.CadClieCodigo = a.inclusao ? 0 : a.codigo;
    // FormShow's new-customer branch reads this "F" to set PessoaJuridica, so a new record always
    // starts as a natural person.
    CadClie.CadClieTipoPessoa = QStringLiteral("F");
    CadClie.CadClieTexto.clear();
    CadClie.CadClieGravado = false;
    CadClie.CadClieAlertaAlterado = false;
    CadClie.CadClieChequesRestrito = a.chequesRestrito;
    {
        // The inner block destroys the dialog, and with it runs nivelSoltar from the destructor,
        // before the results are read below.
        TFCadClie f(pai);
        ui::ModalExecutar(f);
        f.hide();
    }
    return {CadClie.CadClieGravado, CadClie.CadClieCodigo, CadClie.CadClieAlertaAlterado};
}

namespace {

// The state codes offered in CBUF, in this order; CBUF is not editable, so no other value can be
// chosen.
const char* const UFs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                           "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
// Matched as text against the CODPAIS codes stored as item data in CBPais: comboCodigo turns 1058
// into "1058" for findData.
constexpr int Brasil = 1058;

std::vector<QVariantMap> consultar(const QString& sql, const QVariantMap& params = {}) { return CadClieConsultar(sql, params); }
Money moedaLer(const QString& texto) { return CadClieMoedaLer(texto); }

// Missing or null columns give an empty string, since an invalid QVariant converts to an empty
// string; every value is trimmed.
QString texto(const QVariantMap& m, const char* c) { return m.value(QLatin1String(c)).toString().trimmed(); }

// Fills a list from the first column of each row and leaves nothing selected; for an editable list
// the edit text is then empty.
void listaEncher(QComboBox* c, const QString& sql)
{
    c->clear();
    SqlQuery& q = DM1->Abrir(sql);
    for (const QVariantList& l : q.result().linhas) c->addItem(l.value(0).toString().trimmed());
    q.close();
    c->setCurrentIndex(-1);
}

}  // namespace

// Unlike the constructor's own button lambda, this one keeps the default focus policy, so it can
// take the focus from a field.
QPushButton* CadClieBotao(QWidget* pagina, const char* nome, const char* legenda)
{
    auto* b = new QPushButton(QString::fromUtf8(legenda), pagina);
    b->setObjectName(QLatin1String(nome));
    b->setAutoDefault(false);
    return b;
}

// A size of 0 or less leaves QLineEdit's default maximum length in place.
QLineEdit* CadClieCampo(QWidget* pagina, const char* nome, int tamanho)
{
    auto* e = new QLineEdit(pagina);
    e->setObjectName(QLatin1String(nome));
    if (tamanho > 0) e->setMaxLength(tamanho);
    return e;
}

// NoInsert keeps text typed into an editable list from being added to it as a new item when Enter
// is pressed.
QComboBox* CadClieLista(QWidget* pagina, const char* nome, bool editavel)
{
    auto* c = new QComboBox(pagina);
    c->setObjectName(QLatin1String(nome));
    c->setEditable(editavel);
    if (editavel) c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// With this mask an empty field's text() still holds the two slashes, so callers check its digits,
// not its text, to see whether a date was typed.
QLineEdit* CadClieData(QWidget* pagina, const char* nome)
{
    QLineEdit* e = CadClieCampo(pagina, nome);
    e->setInputMask(QStringLiteral("00/00/0000;_"));
    return e;
}

// The model is parented to the grid and handed back through the reference, so the caller keeps a
// pointer it does not own.
Grade* CadClieGrade(QWidget* pagina, const char* nome, const QStringList& titulos, TabelaModelo*& modelo)
{
    auto* g = new Grade(pagina);
    g->setObjectName(QLatin1String(nome));
    modelo = new TabelaModelo(titulos, g);
    g->definirModelo(modelo);
    return g;
}

namespace {
// New-customer records open now, one inside another.
int novosAbertos = 0;
// Their openings: a half-made customer one of them works on is not offered to another.
QSet<QString> aberturasVivas;
}

// Builds every widget once; nothing is read from the server here, all loading happens in FormShow
// through the opening hook.
TFCadClie::TFCadClie(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCadClie"));
    setWindowTitle(QStringLiteral("Cadastro de Cliente"));
    ui::Abertura::instalar(this, [this] {
        // A record that was not read in full writes nothing: saved as shown it
        // would overwrite the stored customer with blanks. It closes instead.
        carregado_ = false;
        // Only a std::exception leaves a message to append; a ui::Abort still shows the generic
        // error, without detail.
        QString falha;
        try {
            FormShow();
            // Set only after FormShow returns normally; SBGravarClick and done both read it, so a
            // half-loaded screen never saves or deletes.
            carregado_ = true;
            // A new customer that a record closed before left unknown is settled now.
            if (CadClie.CadClieInclusao) ui::Protegido([this] { novoAnteriorAcertar(); });
            // Then what a stopped program left half-made.
            if (CadClie.CadClieInclusao && CadClie.CadClieCodigo == 0) ui::Protegido([this] { novoDevidoOferecer(); });
            else if (!CadClie.CadClieInclusao) gravacaoDevidaOferecer();
            // Returning here skips the error and the reject. gravacaoDevidaOferecer runs outside
            // ui::Protegido, so an exception it throws reaches the catches below and closes the
            // record.
            return;
        } catch (const ui::Abort&) {
        } catch (const std::exception& e) {
            falha = QString::fromUtf8(e.what());
        }
        ui::Erro(QString::fromUtf8("O cadastro não pôde ser lido e foi fechado; nada foi gravado.") +
                 (falha.isEmpty() ? QString() : QStringLiteral("\n") + falha));
        // The reject is posted with a zero timeout, so it runs from the event loop after the hook
        // has returned.
        QTimer::singleShot(0, this, &QDialog::reject);
    });

    // The toolbar buttons take no focus, so clicking one leaves the focus on the field, no
    // FocusOut is sent and the field's exit check in eventFilter does not run.
    auto botao = [this](const char* nome, const char* legenda) {
        auto* b = new QPushButton(QString::fromUtf8(legenda), this);
        b->setObjectName(QLatin1String(nome));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    auto campo = [this](const char* nome, int tamanho) { return CadClieCampo(this, nome, tamanho); };
    auto combo = [this](const char* nome, bool editavel) { return CadClieLista(this, nome, editavel); };
    auto rotulo = [this](const char* nome, const char* t) {
        auto* l = new QLabel(QString::fromUtf8(t), this);
        l->setObjectName(QLatin1String(nome));
        return l;
    };

    SBAnterior = botao("SBAnterior", "Anterior");
    SBProximo = botao("SBProximo", "Proximo");
    SBGravar = botao("SBGravar", "Gravar");
    SBCancelar = botao("SBCancelar", "Cancelar");
    SBImprimir = botao("SBImprimir", "Imprimir");
    SBPasta = botao("SBPasta", "Pasta");
    // Empty until FormShow or ClienteCarregar writes the registration date into it.
    LData = rotulo("LData", "");
    LSCPC = rotulo("LSCPC", "SCPC");
    LSituacao = rotulo("LSituacao", "Cliente Bloqueado!");
    LSCPC->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    LSituacao->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The page is created without a parent; addTab gives the tab widget ownership of it.
    auto pag = [this](const char* nome, const char* titulo) {
        auto* w = new QWidget;
        w->setObjectName(QLatin1String(nome));
        PageControl1->addTab(w, QString::fromUtf8(titulo));
        return w;
    };
    // The order here is the tab order; PaginaCiclar moves through a subset of six of these pages
    // in its own order.
    TSDados = pag("TSDados", "Dados do Cliente");
    TSContatos = pag("TSContatos", "Contatos / Relacionamentos");
    TSParametros = pag("TSParametros", "Parametros");
    TSReferencias = pag("TSReferencias", "Referencias");
    TSObservacao = pag("TSObservacao", "Observação");
    TSAlertas = pag("TSAlertas", "Alertas na venda");
    TSFinanceiro = pag("TSFinanceiro", "Financeiro");
    TSMovimentacao = pag("TSMovimentacao", "Movimentação de produtos");
    TSConsultas = pag("TSConsultas", "Consultas de Credito");
    TSAgendados = pag("TSAgendados", "Contatos Agendados / Realizados");
    TSNotaFiscal = pag("TSNotaFiscal", "Nota Fiscal");
    TSLiberacoes = pag("TSLiberacoes", "Liberações");
    TSContrato = pag("TSContrato", "Contrato");
    TSFranquias = pag("TSFranquias", "Franquias");

    // Identity, capped at the sizes the save's procedure takes.
    CBTipoCadastro = combo("CBTipoCadastro", false);
    // LDocumento, LRgIe and LNascimento are widgets rather than plain captions so PessoaAplicar
    // can rewrite their text for a company or a person.
    LDocumento = rotulo("LDocumento", "C.P.F. :");
    LRgIe = rotulo("LRgIe", "R.G. :");
    LNascimento = rotulo("LNascimento", "Nascimento :");
    LDocMarca = rotulo("LDocMarca", "");
    LVendedor = rotulo("LVendedor", "Vendedor");
    // No length cap here: the CPF or CNPJ mask that PessoaAplicar sets limits what can be typed.
    EditDocumento = campo("EditDocumento", 0);
    BDocCopiar = botao("BDocCopiar", "Copiar");
    EditRgIe = campo("EditRgIe", 22);
    EditOrgao = campo("EditOrgao", 7);
    // The same date mask as CadClieData; valores reads the text with QDate::fromString, so a blank
    // gives an invalid date.
    EditEmissao = campo("EditEmissao", 0);
    EditEmissao->setInputMask(QStringLiteral("00/00/0000;_"));
    EditNome = campo("EditNome", 60);
    EditFantasia = campo("EditFantasia", 40);
    EditEmail = campo("EditEmail", 100);
    EditHome = campo("EditHome", 30);
    // valores sends an empty birth date when no digit was typed, since the masked text alone would
    // be the two slashes.
    EditNascimento = campo("EditNascimento", 0);
    EditNascimento->setInputMask(QStringLiteral("00/00/0000;_"));
    EditRenda = campo("EditRenda", 20);
    EditLimite = campo("EditLimite", 20);
    CKProdutor = new QCheckBox(QStringLiteral("Produtor Rural"), this);
    CKProdutor->setObjectName(QStringLiteral("CKProdutor"));
    CBTipoCliente = combo("CBTipoCliente", true);
    CBClasse = combo("CBClasse", true);
    CBComoConheceu = combo("CBComoConheceu", true);
    CBVendedor = combo("CBVendedor", true);
    CBRegiao = combo("CBRegiao", true);
    CBTransportadora = combo("CBTransportadora", true);
    EditNatural = campo("EditNatural", 40);
    EditEstCivil = campo("EditEstCivil", 20);
    EditPai = campo("EditPai", 50);
    EditMae = campo("EditMae", 50);
    EditFirma = campo("EditFirma", 40);
    EditCargo = campo("EditCargo", 30);
    EditAdmissao = campo("EditAdmissao", 15);
    EditEndFirma = campo("EditEndFirma", 40);
    // Placed on the Observação page below and handed to TCadClieObservacoes; this file never calls
    // show on it, so its visibility is left to that class.
    MemoObs = new QPlainTextEdit(this);
    MemoObs->setObjectName(QStringLiteral("MemoObs"));
    MemoObs->hide();

    EditConta = campo("EditConta", 50);
    LContaNome = rotulo("LContaNome", "");
    EditComissao = campo("EditComissao", 8);
    CBPixTipo = combo("CBPixTipo", false);
    // Each item shows the description and holds the one-letter code as its data; pixDigitado reads
    // the data and ClienteCarregar finds the item by it.
    const std::pair<const char*, const char*> chaves[] = {{"A", "Aleatória"}, {"D", "CPF"}, {"T", "Telefone"}, {"E", "e-mail"}};
    for (const auto& [c, d] : chaves) CBPixTipo->addItem(QString::fromUtf8(d), QLatin1String(c));
    EditPixChave = campo("EditPixChave", 100);
    EditPixBeneficiario = campo("EditPixBeneficiario", 100);
    CBPixParentesco = combo("CBPixParentesco", false);
    // The relation is stored as the item's index, not its text (pixDigitado reads currentIndex):
    // "Próprio" is 0, "Avós" 1 and "Mãe" 4, so reordering or inserting here changes the meaning of
    // every stored value.
    for (const char* p : {"Próprio", "Avós", "Esposa", "Filhos", "Mãe", "Marido", "Netos", "Pai", "Primos", "Sobrinhos", "Tios"})
        CBPixParentesco->addItem(QString::fromUtf8(p));
    // Created here but handed to TCadClieTermos, which places it on the Parametros page;
    // SBGravarClick reads its text for the save's check.
    EditPrecoEspecial = campo("EditPrecoEspecial", 20);

    // Addresses.
    GradeEnderecos = new Grade(this);
    // The address grid; a change of its current row refills the address fields through
    // EnderecoMostrar.
    GradeEnderecos->setObjectName(QStringLiteral("GradeEnderecos"));
    ADOQEndereco = new TabelaModelo({QStringLiteral("Tipo"), QString::fromUtf8("Endereço"), QString::fromUtf8("Número"),
                                     QStringLiteral("Cidade"), QStringLiteral("U.F."), QStringLiteral("CEP"), QStringLiteral("Complemento"),
                                     QString::fromUtf8("Observação"), QStringLiteral("Ponto de Ref.")},
                                    GradeEnderecos);
    GradeEnderecos->definirModelo(ADOQEndereco);
    BEndNovo = botao("BEndNovo", "Novo");
    BEndAlterar = botao("BEndAlterar", "Alterar");
    BEndExcluir = botao("BEndExcluir", "Excluir");
    BEndAnterior = botao("BEndAnterior", "<");
    BEndProximo = botao("BEndProximo", ">");
    BEnderecoConfirma = botao("BEnderecoConfirma", "Confirma");
    BEnderecoCancela = botao("BEnderecoCancela", "Cancela");
    CBTipoEndereco = combo("CBTipoEndereco", false);
    CBPais = combo("CBPais", false);
    CBUF = combo("CBUF", false);
    // Filled once here; FormShow does not refill it.
    for (const char* u : UFs) CBUF->addItem(QLatin1String(u));
    CBCidade = combo("CBCidade", false);
    // Room for nine characters; the map button treats a field holding only "-" as no CEP.
    EditCep = campo("EditCep", 9);
    BCepConsultar = botao("BCepConsultar", "...");
    BCepMapa = botao("BCepMapa", "Mapa");
    EditEndereco = campo("EditEndereco", 100);
    EditNumero = campo("EditNumero", 10);
    EditComplemento = campo("EditComplemento", 50);
    EditBairro = campo("EditBairro", 50);
    EditCidadeExterior = campo("EditCidadeExterior", 100);
    EditReferencia = campo("EditReferencia", 50);
    EditObsEndereco = campo("EditObsEndereco", 50);
    EditFrete = campo("EditFrete", 12);

    // Phones.
    GradeFones = new Grade(this);
    // The phone grid; a double-click edits the row and Delete removes it, both through eventFilter
    // or the signal below.
    GradeFones->setObjectName(QStringLiteral("GradeFones"));
    ADOQTelefone = new TabelaModelo({QStringLiteral("Contato"), QStringLiteral("Tipo"), QString::fromUtf8("Observação")}, GradeFones);
    GradeFones->definirModelo(ADOQTelefone);
    EditFone = campo("EditFone", 50);
    EditFoneObs = campo("EditFoneObs", 40);
    // Editable so a new type can be typed; Enter in it confirms the phone through eventFilter
    // rather than acting on the list.
    CBTipoFone = combo("CBTipoFone", true);
    BFoneConfirma = botao("BFoneConfirma", "Confirma");
    BFoneCancela = botao("BFoneCancela", "Cancela");
    BFoneExcluir = botao("BFoneExcluir", "Excluir");

    // Layout.
    auto* barra = new QHBoxLayout;
    // The bar holds the toolbar buttons, then the date and the two red warnings, which FormShow
    // hides until ClienteCarregar finds a reason to show them.
    for (QWidget* w : std::initializer_list<QWidget*>{SBAnterior, SBProximo, SBGravar, SBCancelar, SBImprimir, SBPasta, LData, LSCPC,
                                                       LSituacao})
        barra->addWidget(w);
    barra->addStretch();

    // The identity form spans both rows of the first column; addresses sit at row 0 and phones at
    // row 1 of the second.
    auto* dados = new QGridLayout(TSDados);
    auto* ident = new QFormLayout;
    // Kept so ParametrosClienteAplicar and PessoaAplicar can hide a row's caption together with
    // its field through setRowVisible.
    identidade_ = ident;
    ident->addRow(QStringLiteral("Tipo de Cadastro"), CBTipoCadastro);
    auto* doc = new QHBoxLayout;
    doc->addWidget(EditDocumento);
    doc->addWidget(LDocMarca);
    doc->addWidget(BDocCopiar);
    ident->addRow(LDocumento, doc);
    ident->addRow(LRgIe, EditRgIe);
    ident->addRow(QString::fromUtf8("Órgão Emissor"), EditOrgao);
    ident->addRow(QString::fromUtf8("Emissão"), EditEmissao);
    // An empty caption: the check box carries its own text.
    ident->addRow(QString(), CKProdutor);
    ident->addRow(QStringLiteral("Nome :"), EditNome);
    ident->addRow(QStringLiteral("Nome Fantasia :"), EditFantasia);
    ident->addRow(QStringLiteral("e-mail"), EditEmail);
    ident->addRow(QStringLiteral("home page"), EditHome);
    ident->addRow(LNascimento, EditNascimento);
    ident->addRow(QStringLiteral("Renda"), EditRenda);
    ident->addRow(QString::fromUtf8("Limite de Crédito :"), EditLimite);
    ident->addRow(QStringLiteral("Tipo de Cliente"), CBTipoCliente);
    ident->addRow(QString::fromUtf8("Classificação"), CBClasse);
    ident->addRow(QStringLiteral("Como Conheceu"), CBComoConheceu);
    ident->addRow(LVendedor, CBVendedor);
    ident->addRow(QString::fromUtf8("Região"), CBRegiao);
    ident->addRow(QStringLiteral("Transportadora"), CBTransportadora);
    // Two rows tall, so the form stays beside both the address and the phone boxes.
    dados->addLayout(ident, 0, 0, 2, 1);

    auto* enderecos = new QGroupBox(QString::fromUtf8("Endereços"), TSDados);
    auto* le = new QVBoxLayout(enderecos);
    auto* barraEnd = new QHBoxLayout;
    for (QPushButton* b : {BEndNovo, BEndAlterar, BEndExcluir, BEndAnterior, BEndProximo}) barraEnd->addWidget(b);
    barraEnd->addStretch();
    le->addLayout(barraEnd);
    le->addWidget(GradeEnderecos, 1);
    auto* fe = new QGridLayout;
    auto par = [fe](int linha, int col, const QString& r, QWidget* w) {
        // The caption is the field's buddy ("L" + its name), so it can hide with it.
        auto* rotulo = new QLabel(r);
        // The caption's name is "L" plus the field's name, as FormShow's lookup of
        // "LEditCidadeExterior" needs; a field without a name, such as the CEP container, gets a
        // caption named just "L".
        rotulo->setObjectName(QLatin1Char('L') + w->objectName());
        rotulo->setBuddy(w);
        // Each column pair takes two grid columns: par(4, 1, ...) puts its caption in column 2 and
        // its field in column 3.
        fe->addWidget(rotulo, linha, col * 2);
        fe->addWidget(w, linha, col * 2 + 1);
    };
    par(0, 0, QString::fromUtf8("Tipo Endereço"), CBTipoEndereco);
    par(0, 1, QStringLiteral("Pais"), CBPais);
    // The CEP field and its two buttons share one grid cell through this container, without
    // margins so it lines up with the plain fields.
    auto* cep = new QWidget;
    auto* lc = new QHBoxLayout(cep);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->addWidget(EditCep);
    lc->addWidget(BCepConsultar);
    lc->addWidget(BCepMapa);
    par(1, 0, QStringLiteral("CEP"), cep);
    par(1, 1, QString::fromUtf8("Endereço"), EditEndereco);
    par(2, 0, QString::fromUtf8("Número"), EditNumero);
    par(2, 1, QStringLiteral("Complemento"), EditComplemento);
    par(3, 0, QStringLiteral("Bairro"), EditBairro);
    par(3, 1, QStringLiteral("U.F."), CBUF);
    par(4, 0, QStringLiteral("Cidade"), CBCidade);
    // Two "Cidade" fields share row 4: the list for the states and a free text for abroad, which
    // FormShow hides with its caption.
    par(4, 1, QStringLiteral("Cidade"), EditCidadeExterior);
    par(5, 0, QStringLiteral("Ponto de Ref:"), EditReferencia);
    par(5, 1, QString::fromUtf8("Observação"), EditObsEndereco);
    par(6, 0, QStringLiteral("Vlr. Frete"), EditFrete);
    // The confirm and cancel buttons fill the second pair of columns of the last row, beside the
    // freight field.
    fe->addWidget(BEnderecoConfirma, 6, 2);
    fe->addWidget(BEnderecoCancela, 6, 3);
    le->addLayout(fe);
    dados->addWidget(enderecos, 0, 1);

    auto* fones = new QGroupBox(QStringLiteral("Informar Tipo de Contatos Ex: Telefones, e-mail, home page e Redes Sociais"), TSDados);
    auto* lf = new QGridLayout(fones);
    lf->addWidget(new QLabel(QStringLiteral("Contato")), 0, 0);
    lf->addWidget(EditFone, 0, 1);
    lf->addWidget(new QLabel(QStringLiteral("Tipo")), 0, 2);
    lf->addWidget(CBTipoFone, 0, 3);
    lf->addWidget(new QLabel(QString::fromUtf8("Observação")), 1, 0);
    lf->addWidget(EditFoneObs, 1, 1);
    lf->addWidget(BFoneConfirma, 1, 2);
    lf->addWidget(BFoneCancela, 1, 3);
    lf->addWidget(BFoneExcluir, 1, 4);
    // The phone grid spans all five columns below the entry fields.
    lf->addWidget(GradeFones, 2, 0, 1, 5);
    dados->addWidget(fones, 1, 1);

    // The contacts page is shared: this file adds the personal and professional boxes on the left,
    // and TCadClieContatos also receives the page.
    auto* paginaContatos = new QHBoxLayout(TSContatos);
    auto* contatos = new QVBoxLayout;
    paginaContatos->addLayout(contatos);
    GBPessoais = new QGroupBox(QStringLiteral("Dados pessoais"), TSContatos);
    GBPessoais->setObjectName(QStringLiteral("GBPessoais"));
    auto* lp = new QFormLayout(GBPessoais);
    lp->addRow(QStringLiteral("Natural :"), EditNatural);
    lp->addRow(QStringLiteral("Estado Civil :"), EditEstCivil);
    lp->addRow(QStringLiteral("Pai :"), EditPai);
    lp->addRow(QString::fromUtf8("Mãe :"), EditMae);
    GBProfissionais = new QGroupBox(QStringLiteral("Dados profissionais"), TSContatos);
    GBProfissionais->setObjectName(QStringLiteral("GBProfissionais"));
    auto* lpr = new QFormLayout(GBProfissionais);
    lpr->addRow(QStringLiteral("Firma :"), EditFirma);
    lpr->addRow(QStringLiteral("Cargo :"), EditCargo);
    lpr->addRow(QString::fromUtf8("Admissão :"), EditAdmissao);
    lpr->addRow(QString::fromUtf8("Endereço :"), EditEndFirma);
    contatos->addWidget(GBPessoais);
    contatos->addWidget(GBProfissionais);

    auto* parametros = new QVBoxLayout(TSParametros);
    auto* centro = new QGroupBox(QStringLiteral("Centro de custo"), TSParametros);
    auto* lcc = new QHBoxLayout(centro);
    lcc->addWidget(EditConta);
    lcc->addWidget(LContaNome, 1);
    auto* indicacao = new QGroupBox(QString::fromUtf8("Comissão de Indicação"), TSParametros);
    auto* li = new QFormLayout(indicacao);
    li->addRow(QString::fromUtf8("% Comissão"), EditComissao);
    li->addRow(QStringLiteral("Tipo de Chave PIX"), CBPixTipo);
    li->addRow(QStringLiteral("Chave PIX"), EditPixChave);
    li->addRow(QStringLiteral("Nome do Benefiario do PIX"), EditPixBeneficiario);
    li->addRow(QStringLiteral("Parentesco do Benefiario do PIX"), CBPixParentesco);
    parametros->addWidget(centro);
    parametros->addWidget(indicacao);
    parametros->addStretch();
    (new QVBoxLayout(TSObservacao))->addWidget(MemoObs);
    // The side pages' classes; those given this dialog can reach its state, while Liberacoes and
    // Franquias get only their page.
    Contatos = new TCadClieContatos(this, TSContatos);
    Referencias = new TCadClieReferencias(this, TSReferencias);
    Observacoes = new TCadClieObservacoes(this, TSObservacao, MemoObs);
    Alertas = new TCadClieAlertas(this, TSAlertas);
    Consultas = new TCadClieConsultas(this, TSConsultas);
    Agendados = new TCadClieAgendados(this, TSAgendados);
    Termos = new TCadClieTermos(this, TSParametros, EditPrecoEspecial);
    Contrato = new TCadClieContrato(this, TSContrato);
    Liberacoes = new TCadClieLiberacoes(TSLiberacoes);
    Franquias = new TCadClieFranquias(TSFranquias);
    Financeiro = new TCadClieFinanceiro(this, TSFinanceiro, TSNotaFiscal);
    Movimentacao = new TCadClieMovimentacao(this, TSMovimentacao);
    // The isVisible check keeps tab changes made while the dialog is hidden from loading a page's
    // data; each page is loaded when it is shown, not when the record opens.
    connect(PageControl1, &QTabWidget::currentChanged, this, ui::guardado([this] {
                if (isVisible()) PaginaMostrar(PageControl1->currentWidget());
            }));

    // Six status panels: code, mode, registration date, user, last change and its user, filled by
    // FormShow or ClienteCarregar; novoTomar rewrites the first.
    auto* status = new QStatusBar(this);
    for (int i = 0; i < 6; ++i) {
        Painel[i] = new QLabel(this);
        Painel[i]->setObjectName(QStringLiteral("Painel%1").arg(i));
        status->addWidget(Painel[i]);
    }
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(barra);
    raiz->addWidget(PageControl1, 1);
    raiz->addWidget(status);
    resize(1180, 720);

    // Repeating every second, but Timer4Timer stops it on its first tick, so the collection
    // message is read once, about a second after ClienteCarregar starts it.
    Timer4.setSingleShot(false);
    Timer4.setInterval(1000);
    connect(&Timer4, &QTimer::timeout, this, ui::guardado([this] { Timer4Timer(); }));

    connect(SBAnterior, &QPushButton::clicked, this, [this] { PaginaCiclar(false); });
    connect(SBProximo, &QPushButton::clicked, this, [this] { PaginaCiclar(true); });
    connect(SBGravar, &QPushButton::clicked, this, ui::guardado([this] { SBGravarClick(); }));
    connect(SBCancelar, &QPushButton::clicked, this, [this] { SBCancelarClick(); });
    connect(SBImprimir, &QPushButton::clicked, this, ui::guardado([this] { SBImprimirClick(); }));
    // The folder opens only for a customer with a code; the PastClie values are set after the
    // folder dialog is built and before it runs.
    connect(SBPasta, &QPushButton::clicked, this, ui::guardado([this] {
                if (CadClie.CadClieCodigo <= 0) return;
                TFPastClie f(this);
                PastClie.PastClieCliente = QString::number(CadClie.CadClieCodigo);
                PastClie.PastClieNome = EditNome->text();
                PastClie.PastClieDocumento = EditDocumento->text();
                ui::ModalExecutar(f);
            }));
    connect(BDocCopiar, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(EditDocumento->text()); });
    // Ticking the box rewrites the R.G./I.E. caption and shows or hides the personal groups
    // through PessoaAplicar.
    connect(CKProdutor, &QCheckBox::toggled, this, [this] { PessoaAplicar(); });
    // Lower case as typed; the cursor stays where the operator is typing.
    for (QLineEdit* e : {EditEmail, EditHome})
        connect(e, &QLineEdit::textEdited, this, [e](const QString& t) {
            // The cursor is saved before setText, which would otherwise move it to the end on
            // every key.
            const int cursor = e->cursorPosition();
            e->setText(t.toLower());
            e->setCursorPosition(cursor);
        });
    // Only a notice: an empty home page never blocks the field or the save.
    connect(EditHome, &QLineEdit::returnPressed, this, [this] {
        if (EditHome->text().isEmpty()) ui::Informar(QStringLiteral("A home deve ser informada!"));
    });
    // Each edit replaces the account's text with NumerosExtrair of it.
    connect(EditConta, &QLineEdit::textEdited, this, [this](const QString& t) { EditConta->setText(NumerosExtrair(t)); });

    connect(BEndNovo, &QPushButton::clicked, this, ui::guardado([this] { EnderecoNovo(); }));
    connect(BEndAlterar, &QPushButton::clicked, this, ui::guardado([this] { EnderecoAlterar(); }));
    connect(BEndExcluir, &QPushButton::clicked, this, ui::guardado([this] { EnderecoExcluir(); }));
    // Stops at the first row: from row 0 it stays on row 0.
    connect(BEndAnterior, &QPushButton::clicked, this, [this] {
        GradeEnderecos->linhaDefinir(std::max(0, GradeEnderecos->linhaAtual() - 1));
    });
    connect(BEndProximo, &QPushButton::clicked, this, [this] {
        // Stops at the last row: with three addresses, row 2 stays on row 2.
        GradeEnderecos->linhaDefinir(std::min(ADOQEndereco->rowCount() - 1, GradeEnderecos->linhaAtual() + 1));
    });
    connect(GradeEnderecos, &Grade::linhaMudou, this, ui::guardado([this] { EnderecoMostrar(); }));
    connect(BEnderecoConfirma, &QPushButton::clicked, this, ui::guardado([this] { EnderecoConfirmar(); }));
    connect(BEnderecoCancela, &QPushButton::clicked, this, ui::guardado([this] { EnderecoCancelar(); }));
    connect(BCepConsultar, &QPushButton::clicked, this, ui::guardado([this] { CepConsultar(); }));
    connect(BCepMapa, &QPushButton::clicked, this, ui::guardado([this] {
                if (ADOQEndereco->rowCount() == 0) return;
                TfmBuscaEndereco f(this);
                BuscaEnd.BuscaEndCidade = CBCidade->currentText();
                BuscaEnd.BuscaEndUF = CBUF->currentText();
                BuscaEnd.BuscaEndEndereco = EditEndereco->text();
                BuscaEnd.BuscaEndCEP = EditCep->text().trimmed() == QLatin1String("-") ? QString() : EditCep->text();
                ui::ModalExecutar(f);
            }));
    connect(EditCep, &QLineEdit::returnPressed, this, ui::guardado([this] { CepConsultar(); }));
    for (QLineEdit* e : {EditEndereco, EditNumero, EditComplemento, EditBairro, EditReferencia, EditObsEndereco, EditFrete, EditCep})
        connect(e, &QLineEdit::textEdited, this, [this] {
            // While no address edit is pending, the first key typed in any address field calls
            // EnderecoAlterar, so the operator need not press "Alterar" before typing.
            if (!CadClie.CadClieEnderecoPendente) EnderecoAlterar();
        });
    // activated is sent only by a choice of the user, so filling or resetting the list in code
    // does not start an address edit.
    connect(CBTipoEndereco, &QComboBox::activated, this, [this] {
        if (!CadClie.CadClieEnderecoPendente) EnderecoAlterar();
    });

    connect(BFoneConfirma, &QPushButton::clicked, this, ui::guardado([this] { FoneConfirmar(); }));
    connect(BFoneCancela, &QPushButton::clicked, this, [this] { FoneCancelar(); });
    connect(BFoneExcluir, &QPushButton::clicked, this, ui::guardado([this] { FoneExcluir(); }));
    for (QLineEdit* e : {EditFone, EditFoneObs})
        connect(e, &QLineEdit::returnPressed, this, ui::guardado([this] { FoneConfirmar(); }));
    // The clicked row's index is handed to FoneEditar, which loads that phone into the entry
    // fields.
    connect(GradeFones->tabela(), &QAbstractItemView::doubleClicked, this,
            ui::guardado([this](const QModelIndex& i) { FoneEditar(i.row()); }));

    // One filter on the application sees every field's keys and focus; a
    // second one on the fields would run each check twice.
    qApp->installEventFilter(this);
}

// Runs for every object of the application, so it first tells its own fields and window apart;
// focus changes always continue, and only the keys it handles are kept from the widget.
bool TFCadClie::eventFilter(QObject* o, QEvent* e)
{
    // fechando_ keeps the exit checks from running while done is closing the record, and isVisible
    // keeps them from running before it is shown.
    if (e->type() == QEvent::FocusOut && ui::CampoDeixado(e) && !fechando_ && isVisible()) {
        bool tratado = true;
        // Each field's exit check runs inside ui::Protegido, so an error it raises is reported
        // without escaping the event filter.
        if (o == EditDocumento) ui::Protegido([this] { DocumentoSair(); });
        else if (o == EditCep) ui::Protegido([this] { CepSair(); });
        else if (o == CBPais) ui::Protegido([this] { PaisSair(); });
        else if (o == CBUF) ui::Protegido([this] { UFSair(); });
        else if (o == EditFone) ui::Protegido([this] { FoneSair(); });
        else if (o == CBTipoCadastro) ui::Protegido([this] { TipoCadastroSair(); });
        else if (o == EditConta) ui::Protegido([this] { ContaSair(); });
        else tratado = false;
        (void)tratado;
        // False even for a handled field: the check never stops the focus from moving.
        return false;
    }
    if (e->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(o);
    // Keys of another window, such as a dialog opened from this record, are left alone, so F3
    // there does not save this customer.
    if (!w || w->window() != this) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // Delete in the phone grid removes the phone and is kept from the grid.
    if (o == GradeFones->tabela() && k->key() == Qt::Key_Delete) {
        ui::Protegido([this] { FoneExcluir(); });
        return true;
    }
    // An editable list sends its keys through its line edit, so both are compared; a non-editable
    // list has no line edit and matches only itself.
    auto de = [o](QComboBox* c) { return o == c || o == c->lineEdit(); };
    if (de(CBTipoFone) && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        ui::Protegido([this] { FoneConfirmar(); });
        return true;
    }
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // Enter in the account field opens the cost-centre search instead of moving on.
    if (o == EditConta && enter) {
        ui::Protegido([this] { ContaPesquisar(); });
        return true;
    }
    // Classes and regions are registered on the spot.
    if ((de(CBClasse) || de(CBRegiao)) && (enter || k->key() == Qt::Key_F1)) {
        // F1 here registers a class or region, so in these two lists it never goes back a page as
        // it does elsewhere.
        const bool classe = de(CBClasse);
        ui::Protegido([this, classe] {
            // "CLA" and "REG" tell TFCadGeral which table to register in.
            CadastroRapido(classe ? CBClasse : CBRegiao, classe ? QStringLiteral("CLA") : QStringLiteral("REG"));
        });
        return true;
    }
    // With Alt or Control held the function keys pass through, so Ctrl+F3 does not save.
    if (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) return false;
    switch (k->key()) {
    case Qt::Key_F1: PaginaCiclar(false); return true;
    case Qt::Key_F2: PaginaCiclar(true); return true;
    // click runs the same guarded handler a mouse click would, including its own checks.
    case Qt::Key_F3: SBGravar->click(); return true;
    case Qt::Key_F4: SBCancelar->click(); return true;
    case Qt::Key_F5: SBImprimir->click(); return true;
    case Qt::Key_F6: SBPasta->click(); return true;
    default: return false;
    }
}

// A page outside the cycle, such as Contatos, is left as it is: the loop finds no match and
// nothing changes.
void TFCadClie::PaginaCiclar(bool proxima)
{
    const QWidget* ciclo[] = {TSDados, TSMovimentacao, TSFinanceiro, TSObservacao, TSReferencias, TSParametros};
    const int n = 6;
    for (int i = 0; i < n; ++i)
        if (PageControl1->currentWidget() == ciclo[i]) {
            // Going back adds n-1 modulo n: from TSDados (0), the previous page is index 5,
            // TSParametros.
            const QWidget* destino = ciclo[(i + (proxima ? 1 : n - 1)) % n];
            // A hidden page (a new customer's history) is passed over.
            for (int passo = 0; passo < n && !PageControl1->isTabVisible(PageControl1->indexOf(const_cast<QWidget*>(destino))); ++passo) {
                i = (i + (proxima ? 1 : n - 1)) % n;
                destino = ciclo[(i + (proxima ? 1 : n - 1)) % n];
            }
            PageControl1->setCurrentWidget(const_cast<QWidget*>(destino));
            return;
        }
}


bool TFCadClie::juridica() const { return PessoaJuridica; }

// The symbol is taken by the mark's integer value, so the four entries must stay in the enum's
// order; the tooltip is chosen by name and does not depend on it.
void TFCadClie::marcaDefinir(DocumentoMarca m)
{
    marca_ = m;
    static const char* const textos[] = {"", "✔", "✖", "⚠"};
    LDocMarca->setText(QString::fromUtf8(textos[int(m)]));
    LDocMarca->setToolTip(m == DocumentoMarca::Duplicado ? QStringLiteral("Duplicado")
                          : m == DocumentoMarca::Invalido ? QString::fromUtf8("Inválido")
                          : m == DocumentoMarca::Valido   ? QString::fromUtf8("Válido")
                                                          : QString());
}

// A code with no matching item gives index -1 and clears the choice: CBPais holds "1058" as data,
// so comboCodigo(CBPais, 1058) selects Brazil.
void TFCadClie::comboCodigo(QComboBox* c, const QVariant& codigo)
{
    c->setCurrentIndex(c->findData(codigo.toString().trimmed()));
}

void TFCadClie::FormShow()
{
    // 1. Reset.
    codigoProprio_ = 0;
    // codigoProprio_ is the code of the row this record made itself (0: none to delete on close);
    // the level is released first so a second FormShow does not count the same record twice.
    nivelSoltar();
    abertura_ = ClienteNovoAbertura();
    if (CadClie.CadClieInclusao) {
        // The first new-customer record gets level 0 and one opened inside it gets 1; the level
        // selects which pending write each settles or deletes.
        nivel_ = novosAbertos++;
        // The opening's token is marked alive so novoDevidoOferecer, in another record, never
        // offers a customer this one is still making.
        aberturasVivas.insert(abertura_);
    }
    tipoCadastroCarregado_.clear();
    lateraisGravadas_ = false;
    // The default codes the save sends when no choice is made; ClienteCarregar replaces them with
    // the stored ones.
    CadClie.CadClieTipoCliente = QStringLiteral("1");
    CadClie.CadClieClasse = CadClie.CadClieComoConheceu = CadClie.CadClieVendedor = CadClie.CadClieRegiao =
        CadClie.CadClieTransportadora = QStringLiteral("0");
    CadClie.CadClieVendedorIndicador = QStringLiteral("N");
    CadClie.CadClieContatoPendente = CadClie.CadClieReferenciaPendente = false;
    // The side pages are reset here, before any loading, so nothing of the previous customer stays
    // in them.
    Contatos->reiniciar();
    Referencias->reiniciar();
    Alertas->reiniciar();
    Termos->reiniciar();
    CadClie.CadClieEnderecoPendente = false;
    CadClie.CadClieGravado = false;
    CadClie.CadClieAlertaAlterado = false;
    CadClie.CadClieFoneNovo = true;
    CadClie.CadClieEnderecoSeq = 0;
    PageControl1->setEnabled(true);
    LSituacao->hide();
    LSCPC->hide();
    EditCidadeExterior->hide();
    // The name comes from par ("L" plus the field's name); renaming EditCidadeExterior without it
    // makes findChild return null here.
    findChild<QLabel*>(QStringLiteral("LEditCidadeExterior"))->hide();
    setWindowTitle(QStringLiteral("Cadastro de Pessoas"));
    // findChildren searches recursively, so this clears any line edit under the dialog, the ones
    // on the side pages and inside editable lists included.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->clear();
    for (QComboBox* c : {CBTipoCliente, CBClasse, CBComoConheceu, CBVendedor, CBRegiao, CBTransportadora, CBTipoFone})
        c->setEditText(QString());
    CBPixTipo->setCurrentIndex(-1);
    CBPixParentesco->setCurrentIndex(-1);
    CKProdutor->setChecked(false);
    ObservacaoDefinir(QString());
    marcaDefinir(DocumentoMarca::Nenhuma);
    EnderecoLimpar();

    // 2. Company settings.
    {
        // With no settings row for the company, the previous values in CadClie stay.
        SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT QGRAU,MULTA,DIAATRASO,JUROCAP,MORA FROM PARAMPROG WHERE EMPCODIGO=") +
                                 QString::number(Sessao.EmpresaCodigo));
        if (!q.isEmpty()) {
            CadClie.CentroCustoGraus = int(q.field(QStringLiteral("QGRAU")).asInt());
            CadClie.CadClieMulta = q.field(QStringLiteral("MULTA")).asMoney();
            CadClie.CadClieDiasAtraso = int(q.field(QStringLiteral("DIAATRASO")).asInt());
            CadClie.CadClieJuroComposto = q.field(QStringLiteral("JUROCAP")).asTrimmed();
            CadClie.CadClieMora = q.field(QStringLiteral("MORA")).asMoney();
        }
        q.close();
    }
    // 3. Rights and switches.
    {
        // Builds a subquery on the user's access to a module, giving 'N' when the user has no row;
        // with a rule, the rule's expression replaces the column.
        auto acesso = [](const char* coluna, int modulo, const char* regra) {
            return QStringLiteral("ISNULL((SELECT %1 FROM ACESSO WHERE USUCOD=@USU AND MODULO=%2),'N')")
                .arg(regra ? QLatin1String(regra) : QLatin1String(coluna))
                .arg(modulo);
        };
        const char* inclui = "CASE WHEN INCLUIR='S' AND ISNULL(USUACESSA,'S')<>'N' THEN 'S' ELSE 'N' END";
        // The first statement declares @EMP and @USU, which every subquery of the second reads.
        SqlQuery& q = DM1->Abrir(QStringList{
            QStringLiteral("declare @EMP INT=%1,@USU INT=%2").arg(Sessao.EmpresaCodigo).arg(Sessao.UsuarioCodigo),
            QStringLiteral("select ISNULL((SELECT ABILIT FROM PARAM_SISTEM WHERE EMP=@EMP AND CODIGO=271),'N') VENIND,") +
                QStringLiteral("ISNULL((SELECT VALOR FROM PARAM_SISTEM WHERE EMP=@EMP AND CODIGO=294),90) QDIAV,") +
                acesso("", 1, inclui) + QStringLiteral(" INCCLI,") + acesso("", 1, inclui) + QStringLiteral(" INCFOR,") +
                acesso("ALTERAR", 192, nullptr) + QStringLiteral(" LIMITE,") + acesso("CONSULT", 225, nullptr) +
                QStringLiteral(" TITOCULT,") + acesso("USUACESSA", 7, nullptr) + QStringLiteral(" CONDPAG")});
        // With no result row every right reads as "N".
        auto v = [&q](const char* c) { return q.isEmpty() ? QStringLiteral("N") : q.field(QLatin1String(c)).asTrimmed(); };
        CadClie.CadClieVendedorIndicador = v("VENIND") == u"S" ? QStringLiteral("S") : QStringLiteral("N");
        // 90 days when no row or no parameter, matching the ISNULL default in the query.
        CadClie.CadClieDiasValidadeConsulta = q.isEmpty() ? 90 : int(q.field(QStringLiteral("QDIAV")).asInt());
        CadClie.CadClieIncluiCliente = v("INCCLI");
        CadClie.CadClieIncluiFornecedor = v("INCFOR");
        const bool limite = v("LIMITE") == u"S";
        CadClie.CadClieTitulosOcultos = v("TITOCULT");
        CadClie.CadClieCondPagTodas = v("CONDPAG");
        q.close();
        // One right, ALTERAR on module 192, governs both the income and the credit limit.
        EditRenda->setReadOnly(!limite);
        EditLimite->setReadOnly(!limite);
    }
    // 4. Optional fields and the countries.
    ParametrosClienteAplicar();
    // The countries are reloaded each time; their codes are the item data that comboCodigo
    // matches.
    CBPais->clear();
    for (const QVariantMap& m : consultar(QStringLiteral("SELECT CODPAIS,DESPAIS FROM CADASTRO_PAIS ORDER BY DESPAIS")))
        CBPais->addItem(texto(m, "DESPAIS").toUpper(), texto(m, "CODPAIS"));
    comboCodigo(CBPais, Brasil);
    // 5. Registration and address types.
    {
        // The types are narrowed by the rights just read: a user who may register suppliers but
        // not customers gets " Where TIPCAD <> 1".
        QString filtro;
        const bool cli = CadClie.CadClieIncluiCliente == u"S", forn = CadClie.CadClieIncluiFornecedor == u"S";
        if (!cli && !forn) filtro = QStringLiteral(" Where TIPCAD NOT IN (1,2)");
        else if (!cli) filtro = QStringLiteral(" Where TIPCAD <> 1");
        else if (!forn) filtro = QStringLiteral(" Where TIPCAD<>2");
        CBTipoCadastro->clear();
        for (const QVariantMap& m :
             consultar(QStringLiteral("SELECT TIPCAD,DESCAD,ISNULL(CONFDOC,'S') CONFDOC,FISJUR FROM TIPO_CADASTRO") + filtro +
                       QStringLiteral(" ORDER BY DESCAD"))) {
            CBTipoCadastro->addItem(texto(m, "DESCAD"), texto(m, "TIPCAD"));
            // Role +1 holds CONFDOC ('S' when null), read by DocumentoSair and SBGravarClick to
            // decide whether the document is required; role +2 holds FISJUR, read by
            // TipoCadastroSair.
            CBTipoCadastro->setItemData(CBTipoCadastro->count() - 1, texto(m, "CONFDOC"), Qt::UserRole + 1);
            CBTipoCadastro->setItemData(CBTipoCadastro->count() - 1, texto(m, "FISJUR"), Qt::UserRole + 2);
        }
        CBTipoCadastro->setCurrentIndex(-1);
        CBTipoEndereco->clear();
        for (const QVariantMap& m : consultar(QStringLiteral("SELECT TIPEND,ENDDES FROM TIPO_ENDERECO ORDER BY ENDDES")))
            CBTipoEndereco->addItem(texto(m, "ENDDES"), texto(m, "TIPEND"));
        CBTipoEndereco->setCurrentIndex(-1);
    }
    // 6 and 7. The mode.
    if (CadClie.CadClieInclusao) {
        // A new customer has no history, so the scheduled contacts, movements and financial pages
        // are hidden.
        CadClie.CadClieCodigo = 0;
        CadClie.CadClieCepConsultado.clear();
        CadClie.CadClieChamadaExterna = true;
        for (QWidget* p : {TSAgendados, TSMovimentacao, TSFinanceiro}) PageControl1->setTabVisible(PageControl1->indexOf(p), false);
        PessoaJuridica = CadClie.CadClieTipoPessoa == u"J";
        CadClie.CadClieDocumento.clear();
        LData->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        const QString paineis[] = {QStringLiteral("Código "), QStringLiteral("Incluir"),
                                   QStringLiteral("Cadastrado ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
                                   Sessao.UsuarioNome, QString(), QString()};
        for (int i = 0; i < 6; ++i) Painel[i]->setText(paineis[i]);
    } else {
        // Everything of a change is loaded there, including the rights that decide whether the
        // name may be edited.
        ClienteCarregar();
    }
    // 8. Both modes.
    PessoaAplicar();
    // Addresses and phones are opened for both modes, for the code CadClie now holds.
    EnderecosAbrir();
    FonesAbrir();
    PessoaAplicar();
    CBTipoCadastro->setFocus();
    // CadClieChamadaExterna is true for a new customer and, for a change, set by ClienteCarregar
    // from the user's ALTERAR right on module 1.
    EditNome->setEnabled(CadClie.CadClieChamadaExterna);
    EditFantasia->setEnabled(CadClie.CadClieChamadaExterna);
}

namespace {
// The record's row as the form reads it (the load, and again after its own save).
QString clienteSql()
{
    // OBSMARCA is the highest SEGOBS of the customer's observations, 0 when there are none;
    // gravarEtapas compares it with the server's marker to find observations added elsewhere.
    return QStringLiteral(
               "SELECT CLIENOME,CLIEFANTASIA,CLIEFISIJUR,CLIERG,C.CLIECODIGO,CLIEEMAIL,CLIEDATACAD,CLIECPF,CLIENASC,CLIECNPJ,C.VENDEDOR,"
               "C.USUCOD,CLIEOBS,CLIEIE,CLIELIMICRED,TRANSP,C.TIPCLIE,PRODUTORRUAL,MARKEMP,PAI,MAE,HOME,USUCODALTER,CLIESITUACAO,"
               "DATAALTER,REGIAO,LIBERADO,CLASS,NATURAL,ESTCIVIL,FIRMA,FONEFIRMA,GARGO,SALARIO,TEMPSERV,ENDFIRMA,GRUPCLI,TIPCAD,SIMPNASC,"
               "CONTCENCUS,PCOMISS,ORGEMISS,DATEMIRG,UC.USUARIO UCAD,UA.USUARIO UALT,TIPCLIEDESC,DESCLASS,MARKTIPNOME,NOMREG,VENDENOME,"
               "(SELECT T.CLIENOME FROM CLIENTE T WHERE T.CLIECODIGO=C.TRANSP) TRANSPORTADORA,"
               "(SELECT I.CLIENOME FROM CLIENTE I WHERE I.CLIECODIGO=C.VENDEDOR) INDICADOR,"
               "PIX_TIPO_CHAVE,PIX_CHAVE,PIX_BENEFICIARIO,PIX_PARENTESCO,"
               "(SELECT ISNULL(MAX(O.SEGOBS),0) FROM CLIENTE_OBSERV O WHERE O.CLICOD=C.CLIECODIGO) OBSMARCA "
               "FROM CLIENTE C LEFT JOIN USUARIO UC ON UC.USUCOD=C.USUCOD LEFT JOIN USUARIO UA ON UA.USUCOD=USUCODALTER "
               "LEFT JOIN TIPO_CLIE T ON T.TIPCLIE=C.TIPCLIE LEFT JOIN CLIENTE_CLASS ON CODCLASS=CLASS "
               "LEFT JOIN MARK_TIPO ON MARKTIP=MARKEMP LEFT JOIN REGIAO ON CODREG=REGIAO "
               "LEFT JOIN VENDEDOR V ON V.VENDEDOR=C.VENDEDOR WHERE C.CLIECODIGO=:CLIECODIGO");
}
}  // namespace

void TFCadClie::ClienteCarregar()
{
    const auto linhas = consultar(clienteSql(), {{QStringLiteral("CLIECODIGO"), CadClie.CadClieCodigo}});
    // Gone (deleted at another workstation): nothing to change.
    if (linhas.empty())
        throw DbError(QString::fromUtf8("O cliente %1 não foi encontrado.").arg(CadClie.CadClieCodigo));
    // Only the first row is used; the key is the customer's code.
    const QVariantMap m = linhas.front();
    // Anything but "F" in CLIEFISIJUR loads as a company, and the document and R.G./I.E. columns
    // are chosen by it.
    const bool pj = texto(m, "CLIEFISIJUR") != u"F" && !m.isEmpty();
    comboCodigo(CBTipoCadastro, m.value(QStringLiteral("TIPCAD")));
    // Kept so valores still sends the stored type when the combo does not list it, since FormShow
    // leaves out types the user may not register.
    tipoCadastroCarregado_ = m.value(QStringLiteral("TIPCAD"));
    CadClie.CadClieDocumento = NumerosExtrair(texto(m, pj ? "CLIECNPJ" : "CLIECPF"));
    EditRgIe->setText(texto(m, pj ? "CLIEIE" : "CLIERG"));
    EditNome->setText(texto(m, "CLIENOME"));
    EditFantasia->setText(texto(m, "CLIEFANTASIA"));
    EditEmail->setText(texto(m, "CLIEEMAIL"));
    EditHome->setText(texto(m, "HOME"));
    EditNatural->setText(texto(m, "NATURAL"));
    EditEstCivil->setText(texto(m, "ESTCIVIL"));
    EditPai->setText(texto(m, "PAI"));
    EditMae->setText(texto(m, "MAE"));
    EditFirma->setText(texto(m, "FIRMA"));
    EditCargo->setText(texto(m, "GARGO"));
    EditAdmissao->setText(texto(m, "TEMPSERV"));
    EditEndFirma->setText(texto(m, "ENDFIRMA"));
    EditConta->setText(texto(m, "CONTCENCUS"));
    // A date column (as the server keeps it), shown in its mask.
    {
        // A date column is shown as dd/MM/yyyy to fit the mask; any other value is shown as its
        // text.
        const QVariant nascimento = m.value(QStringLiteral("CLIENASC"));
        const bool data = nascimento.metaType().id() == QMetaType::QDate || nascimento.metaType().id() == QMetaType::QDateTime;
        EditNascimento->setText(data ? nascimento.toDate().toString(QStringLiteral("dd/MM/yyyy")) : texto(m, "CLIENASC"));
    }
    // The stored text and its marker are set together, so the memo starts unmodified and valores
    // sends this text unless the user types.
    ObservacaoDefinir(m.value(QStringLiteral("CLIEOBS")).toString(), m.value(QStringLiteral("OBSMARCA")).toLongLong());
    // The row as read is kept for the compared saves, before any field is changed on screen.
    lidoGuardar(m);
    EditRenda->setText(Money::fromVariant(m.value(QStringLiteral("SALARIO"))).toBr());
    EditLimite->setText(Money::fromVariant(m.value(QStringLiteral("CLIELIMICRED"))).toBr());
    EditComissao->setText(Money::fromVariant(m.value(QStringLiteral("PCOMISS"))).toBr(2, false));
    // An empty code reads as "0", the same "none" that FormShow sets.
    auto codigo = [&m](const char* c) {
        const QString t = texto(m, c);
        return t.isEmpty() ? QStringLiteral("0") : t;
    };
    CadClie.CadClieTipoCliente = codigo("TIPCLIE");
    CBTipoCliente->setEditText(texto(m, "TIPCLIEDESC"));
    CadClie.CadClieClasse = codigo("CLASS");
    CBClasse->setEditText(texto(m, "DESCLASS"));
    CadClie.CadClieComoConheceu = codigo("MARKEMP");
    CBComoConheceu->setEditText(texto(m, "MARKTIPNOME"));
    CadClie.CadClieVendedor = codigo("VENDEDOR");
    // The name shown follows the mode: the indicating customer's name in indicator mode, else the
    // seller's, matching the list ParametrosClienteAplicar fills.
    CBVendedor->setEditText(texto(m, CadClie.CadClieVendedorIndicador == u"S" ? "INDICADOR" : "VENDENOME"));
    CadClie.CadClieRegiao = codigo("REGIAO");
    CBRegiao->setEditText(texto(m, "NOMREG"));
    CadClie.CadClieTransportadora = codigo("TRANSP");
    CBTransportadora->setEditText(texto(m, "TRANSPORTADORA"));
    EditOrgao->setText(texto(m, "ORGEMISS"));
    const QDate emissao = m.value(QStringLiteral("DATEMIRG")).toDate();
    EditEmissao->setText(emissao.isValid() ? emissao.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    CBPixTipo->setCurrentIndex(CBPixTipo->findData(texto(m, "PIX_TIPO_CHAVE")));
    const QVariant parentesco = m.value(QStringLiteral("PIX_PARENTESCO"));
    // The stored relation is an index into CBPixParentesco: null gives no choice, and out-of-range
    // values are clamped, so 15 selects index 10, the last of the eleven.
    CBPixParentesco->setCurrentIndex(parentesco.isNull() ? -1 : std::clamp(parentesco.toInt(), -1, CBPixParentesco->count() - 1));
    EditPixChave->setText(texto(m, "PIX_CHAVE"));
    EditPixBeneficiario->setText(texto(m, "PIX_BENEFICIARIO"));
    CKProdutor->setChecked(texto(m, "PRODUTORRUAL") == u"S");
    PessoaJuridica = pj;

    {
        // With no access row for module 1, or any value but "S", the name and trade name stay
        // locked.
        SqlQuery q(&DM1->ADOCExecut);
        q.setText(QStringLiteral("Select ALTERAR From ACESSO Where USUCOD=:USUCOD and MODULO=:MOD"));
        q.setParam(QStringLiteral("USUCOD"), Sessao.UsuarioCodigo);
        q.setParam(QStringLiteral("MOD"), 1);
        q.open();
        CadClie.CadClieChamadaExterna = !q.isEmpty() && q.field(QStringLiteral("ALTERAR")).asTrimmed() == u"S";
        q.close();
    }
    // Counts the customer's open installments whose collection type has RETORNO='S'; any at all
    // shows the red SCPC warning.
    const auto scpc = consultar(
        QStringLiteral("SELECT COUNT(COBCOD) QUANT,SUM(PARTITRECSALDPG) SALDO FROM PARCEL_TITREC P JOIN TIT_REC T ON T.TITREC=P.TITREC "
                       "AND T.EMPCODIGO=P.EMPCODIGO JOIN TIPO_COB ON COBCOD=cod_tip WHERE T.CLIECODIGO=:CLI AND PARTITRECABFEC='A' "
                       "AND RETORNO='S'"),
        {{QStringLiteral("CLI"), CadClie.CadClieCodigo}});
    LSCPC->setVisible(!scpc.empty() && scpc.front().value(QStringLiteral("QUANT")).toInt() > 0);
    // Shown again because a new customer hid them; the credit consultations tab is shown here too.
    for (QWidget* p : {TSAgendados, TSConsultas, TSMovimentacao, TSFinanceiro}) PageControl1->setTabVisible(PageControl1->indexOf(p), true);
    const bool acompanhamento =
        !consultar(QStringLiteral("Select CODACOM From ACOMPANHAMENTO Where SITUACAO = 'A' and TIPDOC = 1 and DOCUMENTO = :COD"),
                   {{QStringLiteral("COD"), CadClie.CadClieCodigo}})
             .empty();
    // An open follow-up of this customer marks the scheduled contacts tab with an icon.
    PageControl1->setTabIcon(PageControl1->indexOf(TSAgendados),
                             acompanhamento ? style()->standardIcon(QStyle::SP_MessageBoxInformation) : QIcon());
    const QString cadastro = m.value(QStringLiteral("CLIEDATACAD")).toDate().toString(QStringLiteral("dd/MM/yyyy"));
    Painel[0]->setText(QStringLiteral("Código ") + QString::number(CadClie.CadClieCodigo));
    Painel[1]->setText(QStringLiteral("Alterar"));
    Painel[2]->setText(QStringLiteral("Cadastrado ") + cadastro);
    Painel[3]->setText(QStringLiteral("Usuario ") + texto(m, "UCAD"));
    // Change details appear only when a changing user is stored.
    const bool alterado = !texto(m, "USUCODALTER").isEmpty();
    Painel[4]->setText(alterado ? QStringLiteral("Alterado ") +
                                      m.value(QStringLiteral("DATAALTER")).toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"))
                                : QString());
    Painel[5]->setText(alterado ? texto(m, "UALT") : QString());
    LData->setText(cadastro);
    const QString situacao = texto(m, "CLIESITUACAO");
    // "B" and "E" show the warning, "E" as inactive and "B" as blocked; any other situation hides
    // it.
    LSituacao->setVisible(situacao == u"B" || situacao == u"E");
    LSituacao->setText(situacao == u"E" ? QStringLiteral("Cliente Inativo") : QStringLiteral("Cliente Bloqueado"));
    // Called before the document is written, so the text goes into the mask for this customer's
    // kind.
    PessoaAplicar();
    EditDocumento->setText(CadClie.CadClieDocumento);
    // Only the check digits are judged here; no duplicate search is made when loading.
    if (!CadClie.CadClieDocumento.isEmpty())
        marcaDefinir((pj ? CnpjValidar(CadClie.CadClieDocumento) : CpfValidar(CadClie.CadClieDocumento)) ? DocumentoMarca::Valido
                                                                                                          : DocumentoMarca::Invalido);
    // The collection message follows about a second later, from Timer4Timer.
    Timer4.start();
}

// Shows only the optional fields the company enables and fills the lists of the shown ones.
void TFCadClie::ParametrosClienteAplicar()
{
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT PROTUTOR,FANTASIA,DATNASC,RENDA,LIMITE,TIPO,CLASSIF,MARKET,VENDEDOR,REGIAO,TRANSP,"
                                            "FIRMA,CARGO,ADMISSÃO,FIRMAEND,NATURAL,ESTACIV,PAI,MAE,GRUPO FROM PARAMETRO_CLIENTE "
                                            "where  EMPCODIGO=") +
                             QString::number(Sessao.EmpresaCodigo));
    // A field counts as enabled only when the settings row exists, has the column and holds "S";
    // with no row every optional field is hidden.
    auto s = [&q](const char* c) { return !q.isEmpty() && q.hasField(QLatin1String(c)) && q.field(QLatin1String(c)).asTrimmed() == u"S"; };
    const bool produtor = s("PROTUTOR"), fantasia = s("FANTASIA"), nascimento = s("DATNASC"), renda = s("RENDA"),
               limite = s("LIMITE"), tipo = s("TIPO"), classe = s("CLASSIF"), market = s("MARKET"), vendedor = s("VENDEDOR"),
               regiao = s("REGIAO"), transp = s("TRANSP");
    q.close();
    // The caption goes with its field.
    auto mostrar = [this](QWidget* w, bool v) { identidade_->setRowVisible(w, v); };
    // Kept on the box so PessoaAplicar, which runs after every change of kind, still respects the
    // company's choice.
    CKProdutor->setProperty("opcional", produtor);
    mostrar(CKProdutor, produtor);
    mostrar(EditFantasia, fantasia);
    mostrar(EditNascimento, nascimento);
    mostrar(EditRenda, renda);
    mostrar(EditLimite, limite);
    mostrar(CBTipoCliente, tipo);
    mostrar(CBClasse, classe);
    mostrar(CBComoConheceu, market);
    mostrar(CBVendedor, vendedor);
    mostrar(CBRegiao, regiao);
    mostrar(CBTransportadora, transp);
    // Lists of hidden fields are not read.
    if (tipo) listaEncher(CBTipoCliente, QStringLiteral("select TIPCLIEDESC from TIPO_CLIE order by TIPCLIEDESC"));
    if (classe) listaEncher(CBClasse, QStringLiteral("select DESCLASS from CLIENTE_CLASS order by DESCLASS"));
    if (market) listaEncher(CBComoConheceu, QStringLiteral("select MARKTIPNOME from MARK_TIPO order by MARKTIPNOME"));
    if (vendedor) {
        // In indicator mode the list holds customers' names, and the caption says "Indicador".
        const bool ind = CadClie.CadClieVendedorIndicador == u"S";
        LVendedor->setText(ind ? QStringLiteral("Indicador") : QStringLiteral("Vendedor"));
        listaEncher(CBVendedor, ind ? QStringLiteral("Select CLIENOME NOME From CLIENTE ORDER BY NOME")
                                    : QStringLiteral("Select VENDENOME NOME From VENDEDOR ORDER BY NOME"));
    }
    if (regiao) {
        QString sql = QStringLiteral("select NOMREG from REGIAO ");
        // With a company group, only its regions are listed, its number taken from EmpresaGrupo by
        // CodigoNumero.
        if (!Sessao.EmpresaGrupo.trimmed().isEmpty())
            sql += QStringLiteral("where GRUPO_COD=") + QString::number(CodigoNumero(Sessao.EmpresaGrupo)) + QLatin1Char(' ');
        listaEncher(CBRegiao, sql + QStringLiteral("order by NOMREG"));
    }
    // Carriers are customers not marked "E" whose registration type has TRANSPSN='S'.
    if (transp)
        listaEncher(CBTransportadora, QStringLiteral("select CLIENOME from CLIENTE C,TIPO_CADASTRO T where CLIESITUACAO<>'E' and "
                                                     "T.TIPCAD=C.TIPCAD and TRANSPSN='S' order by CLIENOME"));
}

// Switches the captions, the document mask and the personal fields between a company and a person,
// from PessoaJuridica and the rural-producer box.
void TFCadClie::PessoaAplicar()
{
    const bool pj = juridica();
    const QString digitos = NumerosExtrair(EditDocumento->text());
    LDocumento->setText(pj ? QStringLiteral("C.N.P.J. :") : QStringLiteral("C.P.F. :"));
    LNascimento->setText(pj ? QString::fromUtf8("Fundação :") : QStringLiteral("Nascimento :"));
    const QString mascara = pj ? QStringLiteral("00.000.000/0000-00;_") : QStringLiteral("000.000.000-00;_");
    // The mask is replaced only when it differs, and the digits read before are put back into the
    // new one, so eleven CPF digits typed before a switch to CNPJ fill the new mask from its
    // start.
    if (EditDocumento->inputMask() != mascara) {
        EditDocumento->setInputMask(mascara);
        EditDocumento->setText(digitos);
        if (digitos.isEmpty()) EditDocumento->setCursorPosition(0);
    }
    // Only a person can be a rural producer; for a company the box is ignored.
    const bool produtor = !pj && CKProdutor->isChecked();
    LRgIe->setText(pj ? QStringLiteral(" I.E :") : produtor ? QStringLiteral(" I.E Produtor Rural:") : QStringLiteral("R.G. :"));
    // Parent names and job data belong only to a plain person, neither company nor rural producer.
    const bool pessoais = !pj && !produtor;
    identidade_->setRowVisible(EditOrgao, pessoais);
    identidade_->setRowVisible(EditEmissao, pessoais);
    GBPessoais->setVisible(pessoais);
    GBProfissionais->setVisible(pessoais);
    identidade_->setRowVisible(CKProdutor, !pj && CKProdutor->property("opcional").toBool());
}

void TFCadClie::TipoCadastroSair()
{
    // The kind follows the registration type only while no document digit is typed, so a document
    // already entered keeps its mask.
    if (CBTipoCadastro->currentIndex() < 0 || !NumerosExtrair(EditDocumento->text()).isEmpty()) return;
    // FISJUR "F" makes a person; any other value, empty included, makes a company.
    const bool pf = CBTipoCadastro->currentData(Qt::UserRole + 2).toString().trimmed() == u"F";
    PessoaJuridica = !pf;
    PessoaAplicar();
}

void TFCadClie::DocumentoSair()
{
    // The digits are kept in CadClie even when they are empty.
    const QString digitos = NumerosExtrair(EditDocumento->text());
    CadClie.CadClieDocumento = digitos;
    if (digitos.isEmpty()) {
        // An empty document is marked invalid only when a type is chosen whose CONFDOC is not "N".
        const bool exigido = CBTipoCadastro->currentIndex() >= 0 &&
                             CBTipoCadastro->currentData(Qt::UserRole + 1).toString().trimmed() != u"N";
        marcaDefinir(exigido ? DocumentoMarca::Invalido : DocumentoMarca::Nenhuma);
        return;
    }
    if (juridica()) CnpjVerificar();
    else CpfVerificar();
}

namespace {
bool documentoVerificar(TFCadClie* f, bool pj, const std::function<void(DocumentoMarca)>& marcar)
{
    // The check-digit test runs on the completed digits; a failure marks the document invalid and
    // returns the focus to it.
    const QString completo = DocumentoDigitosCompletar(NumerosExtrair(f->EditDocumento->text()), pj);
    if (!(pj ? CnpjValidar(completo) : CpfValidar(completo))) {
        ui::Erro(pj ? QString::fromUtf8("CNPJ Inválido !!") : QString::fromUtf8("CPF Inválido !!"));
        marcar(DocumentoMarca::Invalido);
        f->EditDocumento->setFocus();
        return false;
    }
    // Parameter 234 at "S" skips the duplicate search and returns before any mark is set, so the
    // mark stays as it was.
    if (ParamSistemLer(Sessao.EmpresaCodigo, 234) == u"S") return true;
    // The masked text and the customer's code go to the search; a non-empty message means a
    // duplicate, which is shown and marked.
    const QString m = DocumentoDuplicadoProcurar(pj, f->EditDocumento->text(), CadClie.CadClieCodigo);
    if (m.isEmpty()) {
        marcar(DocumentoMarca::Valido);
        return true;
    }
    marcar(DocumentoMarca::Duplicado);
    ui::Avisar(m);
    f->EditDocumento->setFocus();
    return false;
}
}

bool TFCadClie::CnpjVerificar() { return documentoVerificar(this, true, [this](DocumentoMarca m) { marcaDefinir(m); }); }
bool TFCadClie::CpfVerificar() { return documentoVerificar(this, false, [this](DocumentoMarca m) { marcaDefinir(m); }); }

// A snapshot of the screen for the checks and the writes; the coded lists are sent as the codes
// held in CadClie, not as their text.
CadClieValores TFCadClie::valores() const
{
    CadClieValores v;
    v.juridica = juridica();
    // The masked text with no digits would be only the mask's separators, so it is sent as empty.
    v.documento = NumerosExtrair(EditDocumento->text()).isEmpty() ? QString() : EditDocumento->text();
    v.rgIe = EditRgIe->text();
    v.nome = EditNome->text();
    v.fantasia = EditFantasia->text();
    v.email = EditEmail->text();
    v.nascimento = NumerosExtrair(EditNascimento->text()).isEmpty() ? QString() : EditNascimento->text();
    v.pai = EditPai->text();
    v.mae = EditMae->text();
    v.estCivil = EditEstCivil->text();
    v.firma = EditFirma->text();
    v.endFirma = EditEndFirma->text();
    v.home = EditHome->text();
    v.cargo = EditCargo->text();
    v.admissao = EditAdmissao->text();
    v.natural = EditNatural->text();
    v.conta = EditConta->text();
    // The memo's text is sent only when the user changed it since the last ObservacaoDefinir;
    // otherwise the text as loaded, or as gravarEtapas merged it, is sent.
    v.observacao = MemoObs->document()->isModified() ? MemoObs->toPlainText() : observacao_;
    v.orgaoEmissor = EditOrgao->text();
    // A blank or incomplete date gives an invalid QDate.
    v.emissao = QDate::fromString(EditEmissao->text(), QStringLiteral("dd/MM/yyyy"));
    v.limite = moedaLer(EditLimite->text());
    v.renda = moedaLer(EditRenda->text());
    v.comissao = moedaLer(EditComissao->text());
    v.produtorRural = CKProdutor->isChecked();
    // A type the user may not register (left out of the list) stays the record's.
    v.tipoCadastro = CBTipoCadastro->currentIndex() >= 0 ? CBTipoCadastro->currentData().toInt() : tipoCadastroCarregado_.toInt();
    // These codes are those of CadClie; CadClieGravarVerificar may change them in v, and
    // SBGravarClick copies them back once the check passes.
    v.tipoCliente = CadClie.CadClieTipoCliente;
    v.classe = CadClie.CadClieClasse;
    v.comoConheceu = CadClie.CadClieComoConheceu;
    v.vendedor = CadClie.CadClieVendedor;
    v.regiao = CadClie.CadClieRegiao;
    v.transportadora = CadClie.CadClieTransportadora;
    return v;
}

// Pages that a refusal can name; any other gives null and recusar leaves the tab as it is.
QWidget* TFCadClie::pagina(CadCliePagina p) const
{
    switch (p) {
    case CadCliePagina::Dados: return TSDados;
    case CadCliePagina::Contatos: return TSContatos;
    case CadCliePagina::Parametros: return TSParametros;
    case CadCliePagina::Referencias: return TSReferencias;
    case CadCliePagina::Consultas: return TSConsultas;
    default: return nullptr;
    }
}

void TFCadClie::recusar(const CadClieRecusa& r)
{
    // Three levels of message; after it the named page is shown and the named field, found by its
    // object name, takes the focus.
    if (r.tipo == CadClieRecusa::Erro) ui::Erro(r.mensagem);
    else if (r.tipo == CadClieRecusa::Simples) ui::Avisar(r.mensagem);
    else ui::Informar(r.mensagem);
    if (QWidget* p = pagina(r.pagina)) PageControl1->setCurrentWidget(p);
    if (!r.campo.isEmpty())
        if (auto* w = findChild<QWidget*>(r.campo)) w->setFocus();
}

void TFCadClie::lidoGuardar(const QVariantMap& linha)
{
    // The compared row is keyed by the customer's code over ClienteColunas and filled from the row
    // just read.
    lido_ = ComoLidoLinha(QStringLiteral("CLIENTE"), {{QStringLiteral("CLIECODIGO"), CadClie.CadClieCodigo}}, ClienteColunas());
    lido_.ler(linha);
}

ComoLidoLinha& TFCadClie::lido()
{
    // A new customer's row, not read: its saves follow what they set.
    const QVariantMap chave{{QStringLiteral("CLIECODIGO"), CadClie.CadClieCodigo}};
    // Rebuilt only when the code changed, as from 0 to a new customer's code; the new one holds no
    // values read.
    if (!lido_.mesmaChave(chave)) lido_ = ComoLidoLinha(QStringLiteral("CLIENTE"), chave, ClienteColunas());
    return lido_;
}

void TFCadClie::LidoSeguir(const QString& registro, const QVariantMap& colunas, const std::function<Db::Gravacao()>& gravar)
{
    // The write is handed the record's compared row, rebuilt for the current code when needed.
    ComoLidoSeguir(lido(), registro, colunas, gravar);
}

std::vector<ComoLido> TFCadClie::observacoesComoLidas(qint64 marcaObs) const
{
    // One entry: the customer's observations, compared by their highest SEGOBS against the marker
    // given.
    return {ComoLido{QStringLiteral("CLIENTE_OBSERV"), {{QStringLiteral("CLICOD"), CadClie.CadClieCodigo}}, {}, {}, QStringLiteral("SEGOBS"), marcaObs}};
}

void TFCadClie::alteradoEmOutraEstacao(const QString& texto)
{
    // The server's data replaces the screen before the message, and the first page is shown.
    ui::Protegido([this] { ClienteCarregar(); });
    ui::Informar(texto.isEmpty() ? ComoLidoMensagem(QStringLiteral("O cliente")) : texto);
    PageControl1->setCurrentIndex(0);
}

void TFCadClie::novoAlteradoEmOutraEstacao()
{
    // Only the compared row is refreshed; the fields on screen are kept, so the next F3 writes
    // them over the other station's values.
    ui::Protegido([this] {
        const auto linhas = consultar(clienteSql(), {{QStringLiteral("CLIECODIGO"), CadClie.CadClieCodigo}});
        if (!linhas.empty()) lidoGuardar(linhas.front());
    });
    ui::Informar(QString::fromUtf8("O cliente %1 foi alterado em outra estação depois de começado aqui: nada desta gravação foi "
                                   "gravado. O que está na tela foi mantido; confira e grave de novo (F3) para gravá-lo por cima "
                                   "do que a outra estação gravou (as observações incluídas lá são mantidas).")
                     .arg(CadClie.CadClieCodigo));
    PageControl1->setCurrentIndex(0);
}

void TFCadClie::ObservacaoDefinir(const QString& texto, qint64 marca)
{
    observacao_ = texto;
    // A negative marker keeps the one held; setModified(false) makes valores send this text until
    // the user types in the memo.
    if (marca >= 0) observacaoMarca_ = marca;
    MemoObs->setPlainText(texto);
    MemoObs->document()->setModified(false);
}

bool TFCadClie::LateralClienteGarantir()
{
    // A side page needs a customer code: a new customer without one gets a provisional row first,
    // and a failure stops the side record.
    if (CadClie.CadClieInclusao && CadClie.CadClieCodigo == 0 && !ClienteProvisorioIncluir()) return false;
    // A side record follows; whatever its answer, it may be on the server, so
    // closing an unsaved customer takes the side rows along with it.
    if (CadClie.CadClieInclusao) lateraisGravadas_ = true;
    // True whenever a code exists, even one settled by ClienteProvisorioIncluir from an earlier
    // write.
    return true;
}

void TFCadClie::PaginaMostrar(QWidget* pagina)
{
    // Each page loads its data from its own class when shown; TSDados has nothing to load, and the
    // invoice page runs the financial class's search.
    if (pagina == TSContatos) Contatos->PaginaMostrar();
    else if (pagina == TSReferencias) Referencias->PaginaMostrar();
    else if (pagina == TSObservacao) Observacoes->PaginaMostrar();
    else if (pagina == TSAlertas) Alertas->PaginaMostrar();
    else if (pagina == TSConsultas) Consultas->TabSheet13Show();
    else if (pagina == TSAgendados) Agendados->TabSheet16Show();
    else if (pagina == TSParametros) Termos->PaginaMostrar();
    else if (pagina == TSContrato) Contrato->PaginaMostrar();
    else if (pagina == TSLiberacoes) Liberacoes->PaginaMostrar();
    else if (pagina == TSFranquias) Franquias->PaginaMostrar();
    else if (pagina == TSFinanceiro) Financeiro->TabSheet7Show();
    else if (pagina == TSMovimentacao) Movimentacao->TabSheet3Show();
    else if (pagina == TSNotaFiscal) Financeiro->SBPesqClick();
}

// Releasing here keeps the count and the set of live openings right even when done was never
// reached.
TFCadClie::~TFCadClie() { nivelSoltar(); }

// Safe to call more than once: the level is -1 after the first call, and later calls return at
// once.
void TFCadClie::nivelSoltar()
{
    if (nivel_ < 0) return;
    --novosAbertos;
    aberturasVivas.remove(abertura_);
    nivel_ = -1;
}

void TFCadClie::novoAnteriorAcertar()
{
    // Settles this level's pending new-customer write; nothing found, or no code, leaves things as
    // they are.
    const std::optional<ClienteNovoAnterior> a = ClienteNovoAcertar(std::max(nivel_, 0));
    if (!a || a->codigo <= 0) return;
    // This opening's own write, not a delete: its code is adopted rather than offered for
    // deletion.
    if (!a->exclusao && a->abertura == abertura_) {
        novoTomar(a->codigo);
        // Its own write, found written after its answer was lost: what the
        // record read is what that write set (the next save goes over it).
        lido().gravada(a->colunas);
        return;
    }
    // A leftover of another record: the operator chooses between deleting it now and keeping it
    // owed for the next opening.
    if (ui::Confirmar(QString::fromUtf8("Um cadastro fechado antes deixou no servidor o cliente com o código %1, sem concluir a "
                                        "gravação. Excluir o cliente com os registros gravados nele?")
                          .arg(a->codigo)))
        novoExcluirOferecido(a->codigo, a->abertura);
    else ClienteNovoDevidoGuardar(a->codigo, a->abertura);   // offered again at the next opening
}

void TFCadClie::novoExcluirOferecido(int codigo, const QString& abertura)
{
    try {
        // Deletes the customer with its side rows at this record's level.
        ClienteNovoExcluir(codigo, std::max(nivel_, 0), true);
    } catch (const DbError& e) {
        // An unknown outcome is rethrown for the caller; only a refusal is handled here.
        if (e.incerto()) throw;
        // Refused (in use by now, or the server's error): it stays, told, and offered again.
        ClienteNovoDevidoGuardar(codigo, abertura);
        ui::Avisar(e.mensagem());
    }
}

void TFCadClie::novoTomar(int codigo)
{
    // Also used for a customer found after a lost answer or continued from a stopped program.
    CadClie.CadClieCodigo = codigo;
    // Until its save ends the row is owed: a stopped program leaves it to the next opening.
    if (CadClie.CadClieInclusao && codigoProprio_ != codigo) ClienteNovoDevidoGuardar(codigo, abertura_);
    // From here done treats this row as its own, to delete if the record closes unsaved.
    codigoProprio_ = codigo;
    Painel[0]->setText(QStringLiteral("Código ") + QString::number(codigo));
}

void TFCadClie::novoDevidoOferecer()
{
    // Each owed new customer is looked at in turn; the loop ends at the first one the operator
    // continues.
    for (ClienteNovoDevido d : ClienteNovoDevidos()) {
        // A token still in aberturasVivas belongs to a record open now, possibly an outer one, and
        // is passed over.
        if (aberturasVivas.contains(d.abertura)) continue;
        // Stopped before its code was kept: the write's token tells whether it made the customer, and which.
        if ((d.codigo = ClienteNovoDevidoNumerar(d)) <= 0) continue;
        // Only a row still there, of the user who began it, is this step's:
        // gone, its code may be another's now.
        const auto r = consultar(QStringLiteral("SELECT CLIENOME,USUCOD FROM CLIENTE WHERE CLIECODIGO=:CLI"), {{QStringLiteral("CLI"), d.codigo}});
        // A row gone, or made by another user, is no longer this step's: the owed entry is removed
        // and nothing is offered.
        if (r.empty() || r.front().value(QStringLiteral("USUCOD")).toInt() != d.usuario) {
            ClienteNovoDevidoRemover(d.codigo);
            continue;
        }
        // Yes deletes it with its side rows; No continues this record with that customer.
        if (ui::Confirmar(QString::fromUtf8("O programa parou antes de concluir o cadastro do cliente %1 - %2, que ficou no servidor "
                                            "sem ser gravado por inteiro. Excluir o cliente com os registros gravados nele? "
                                            "(Não: este cadastro continua com ele)")
                              .arg(d.codigo)
                              .arg(texto(r.front(), "CLIENOME")))) {
            novoExcluirOferecido(d.codigo, d.abertura);
            continue;
        }
        // Continued: this record shows what the server holds of it and stays a
        // new customer's (closed unsaved, it offers the removal again).
        CadClie.CadClieCodigo = d.codigo;
        ClienteCarregar();
        // ClienteCarregar showed these tabs; a customer still being made hides them as a new one
        // does.
        for (QWidget* p : {TSAgendados, TSMovimentacao, TSFinanceiro}) PageControl1->setTabVisible(PageControl1->indexOf(p), false);
        CadClie.CadClieChamadaExterna = true;
        EditNome->setEnabled(true);
        EditFantasia->setEnabled(true);
        PessoaAplicar();
        EnderecosAbrir();
        FonesAbrir();
        // Side rows may already exist, so closing unsaved asks before deleting them.
        lateraisGravadas_ = true;
        // Called last, after ClienteCarregar set the code, so the owed entry is kept and the
        // status panel shows it.
        novoTomar(d.codigo);
        return;
    }
}

bool TFCadClie::ClienteProvisorioIncluir()
{
    // False until a code is in hand; LateralClienteGarantir reads the return value, the side pages
    // this flag.
    CadClie.CadClieGravacaoOk = false;
    // An earlier lost write is settled first, so a customer already on the server is taken rather
    // than made twice.
    novoAnteriorAcertar();
    if (CadClie.CadClieCodigo > 0) {
        CadClie.CadClieGravacaoOk = true;
        return true;
    }
    const CadClieValores v = valores();
    // The provisional row is made from the screen's current values, at this record's level and
    // with its opening's token; 0 or less means none was made.
    const int codigo = ::ClienteProvisorioIncluir(v, std::max(nivel_, 0), abertura_);
    if (codigo <= 0) return false;
    // novoTomar sets the code before lido() is called below, so the compared row is built for the
    // new key and not for 0.
    novoTomar(codigo);
    // The row it made holds what it sent: the save goes over that, compared.
    lido().gravada(ClienteProvisorioColunas(v));
    // The side record may now write rows pointing at this code.
    CadClie.CadClieGravacaoOk = true;
    return true;
}

void TFCadClie::SBGravarClick()
{
    // A record whose loading failed saves nothing, even through F3.
    if (!carregado_) return;
    CadClieGravarEstado e;
    e.contatoPendente = CadClie.CadClieContatoPendente;
    e.referenciaPendente = CadClie.CadClieReferenciaPendente;
    e.enderecoPendente = CadClie.CadClieEnderecoPendente;
    // Required unless the chosen type's CONFDOC is "N"; with no type chosen, not required.
    e.documentoExigido = CBTipoCadastro->currentIndex() >= 0 && CBTipoCadastro->currentData(Qt::UserRole + 1).toString().trimmed() != u"N";
    e.telefone = EditFone->text();
    e.precoEspecial = EditPrecoEspecial->text();
    // Fields hidden by the company's settings count as not shown, so the check does not demand
    // them.
    e.tipoClienteVisivel = !CBTipoCliente->isHidden();
    e.classeVisivel = !CBClasse->isHidden();
    e.comoConheceuVisivel = !CBComoConheceu->isHidden();
    e.vendedorVisivel = !CBVendedor->isHidden();
    e.regiaoVisivel = !CBRegiao->isHidden();
    e.transportadoraVisivel = !CBTransportadora->isHidden();
    e.vendedorIndicador = CadClie.CadClieVendedorIndicador == u"S";
    // The lists' texts go to the check, which turns them into codes in v.
    e.tipoClienteTexto = CBTipoCliente->currentText();
    e.classeTexto = CBClasse->currentText();
    e.comoConheceuTexto = CBComoConheceu->currentText();
    e.vendedorTexto = CBVendedor->currentText();
    e.regiaoTexto = CBRegiao->currentText();
    e.transportadoraTexto = CBTransportadora->currentText();
    // A new customer whose last write stayed unknown is settled first: found,
    // it is this record's row, so its own document is no duplicate and the
    // save goes on as a change of it.
    if (CadClie.CadClieInclusao && CadClie.CadClieCodigo == 0) novoAnteriorAcertar();
    // Read after the settling, so a code it found is in CadClie when the check looks for
    // duplicates.
    CadClieValores v = valores();
    // A refusal tells the operator, moves to its page and field, and the record stays open.
    if (const CadClieRecusa r = CadClieGravarVerificar(e, CadClie.CadClieCodigo, v)) {
        recusar(r);
        return;
    }
    // The codes the check resolved are kept in CadClie, where valores reads them for later saves.
    CadClie.CadClieTipoCliente = v.tipoCliente;
    CadClie.CadClieClasse = v.classe;
    CadClie.CadClieComoConheceu = v.comoConheceu;
    CadClie.CadClieVendedor = v.vendedor;
    CadClie.CadClieRegiao = v.regiao;
    CadClie.CadClieTransportadora = v.transportadora;

    // 10. The save.
    CadClie.CadClieGravacaoOk = false;
    // A save that fails part way is told as such, never with the driver's
    // words alone: F3 again sends the same values as a change of the same
    // customer, which leaves nothing twice.
    try {
        // False means a step refused or met another station's change; its own message was already
        // shown and the record stays open.
        if (!gravarEtapas(v)) return;
    } catch (const DbError& e) {
        // An uncertain outcome and a failed step get different messages; both leave the record
        // open for a second F3.
        ui::Erro(e.incerto() ? QString::fromUtf8("Não se sabe se o cadastro do cliente foi gravado por inteiro: %1\n"
                                                 "Grave de novo (F3) para concluir.")
                                   .arg(e.mensagem())
                             : QString::fromUtf8("O cadastro do cliente não foi concluído: %1\n"
                                                 "O que faltou não foi gravado; grave de novo (F3) para concluir.")
                                   .arg(e.mensagem()));
        return;
    }
    // The new customer is whole: nothing is owed on it.
    if (CadClie.CadClieInclusao) ClienteNovoDevidoRemover(CadClie.CadClieCodigo);
    // 14. The export relay never stops the save.
    ClienteExportar(CadClie.CadClieCodigo);
    // 15. Results for the opener.
    CadClie.CadClieGravado = true;
    // The opening search reads these to select the saved customer; they are set only after a full
    // save.
    PesqClie.PesqClieCodigo = CadClie.CadClieCodigo;
    PesqClie.PesqClieSelecionou = true;
    // close reaches done with CadClieGravado set, so nothing is deleted on the way out.
    close();
}

bool TFCadClie::gravarEtapas(const CadClieValores& v)
{
    // Code 0 is a first save: the server gives the code, and the compared row takes the values
    // sent; any other code is a compared change.
    if (CadClie.CadClieCodigo == 0) {
        // A new customer gets its code from the server: a first save whose
        // answer was lost is found again, never made a second time.
        CadClie.CadClieCodigo = ClienteNovoCadastroGravar(v, std::max(nivel_, 0), abertura_);
        // The row it made holds what it sent: the next save goes over that.
        lido().gravada(ClienteColunasEnviadas(v));
    } else {
        // The observations as the server holds them now: one another workstation
        // added since this record was read (or since a new customer got its
        // row) is kept in the text the save writes.
        CadClieValores w = v;
        // ObservacoesLer updates the marker: read at 3 and found at 4, another station added an
        // observation, and the text sent becomes the server's observations.
        qint64 marcaObs = observacaoMarca_;
        const std::vector<ObservacaoLinha> obs = ObservacoesLer(CadClie.CadClieCodigo, &marcaObs);
        if (marcaObs > observacaoMarca_) w.observacao = ObservacoesTexto(obs);
        // What the record read follows this save: what it set, once written
        // (never the row read again: another workstation's may be there).
        // The change is owed its check and PIX data from when it goes (kept then, or it does not go).
        const CadCliePix pix = pixDigitado();
        // A new customer sends no PIX data with its change: the PIX step below writes it.
        try {
            ClienteAlterarGravar(w, CadClie.CadClieCodigo, lido(), observacoesComoLidas(marcaObs), CadClie.CadClieInclusao ? nullptr : &pix);
        } catch (const DbError& e) {
            // Only a conflict with another station's write is handled here; any other error goes
            // to SBGravarClick's message.
            if (!ComoLidoAlterado(e)) throw;
            if (CadClie.CadClieInclusao) novoAlteradoEmOutraEstacao();
            else alteradoEmOutraEstacao();
            return false;
        }
        // The text and marker now match what was written, so the next save compares against them.
        ObservacaoDefinir(w.observacao, marcaObs);
    }
    // A new customer's code is made owed, once, until the save ends and SBGravarClick removes it.
    if (CadClie.CadClieInclusao) novoTomar(CadClie.CadClieCodigo);
    CadClie.CadClieGravacaoOk = true;
    // 11. The server's checks of the saved customer. After a lost answer the
    // result code comes from the write's token; its message is lost with it.
    {
        // From here the customer row is written; the steps below can still stop the save without
        // undoing it.
        const int codigo = CadClie.CadClieCodigo;
        Db::Envio envio{{{QStringLiteral("CLIECODIGO"), codigo},
                         {QStringLiteral("SALANTE"), v.renda.toSql()},
                         {QStringLiteral("USUCOD"), Sessao.UsuarioCodigo}},
                        QStringLiteral("cliente %1").arg(codigo),
                        {}};
        // The procedure's result code is what the recorded write keeps as its value.
        envio.valor = QStringLiteral("@CODRET");
        // The check is recorded under the customer's code; after a lost answer its value comes
        // from the record rather than from the run.
        const Db::Gravacao g = Db::Gravar(
            Db::Registro(QStringLiteral("cliente.verificacao"), {codigo}), QString::fromUtf8("a verificação do cadastro do cliente"), envio,
            [&] {
                StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_CLIENTE_CADASTRO_1;1"));
                sp.retorno()
                    .entradaSaida(QStringLiteral("CLIECODIGO"), ParamTipo::Integer)
                    .entrada(QStringLiteral("INCLUIR"), ParamTipo::VarChar, 1)
                    .entrada(QStringLiteral("SALANTE"), ParamTipo::Decimal, 12, 2)
                    .entrada(QStringLiteral("USUCOD"), ParamTipo::Decimal, 4)
                    .entradaSaida(QStringLiteral("RES"), ParamTipo::VarChar, 200)
                    .entradaSaida(QStringLiteral("CODRET"), ParamTipo::Decimal, 2);
                sp.set(QStringLiteral("CLIECODIGO"), codigo);
                sp.set(QStringLiteral("INCLUIR"), QStringLiteral("N"));
                sp.set(QStringLiteral("SALANTE"), QVariant::fromValue(v.renda));
                sp.set(QStringLiteral("USUCOD"), Sessao.UsuarioCodigo);
                sp.set(QStringLiteral("RES"), QString());
                sp.set(QStringLiteral("CODRET"), 0);
                sp.executar();
                const QString res = sp.get(QStringLiteral("RES")).asTrimmed();
                // The procedure's message is shown only when it runs here, not when its value
                // comes from the record.
                if (!res.isEmpty()) ui::Informar(res);
                return QVariant(sp.get(QStringLiteral("CODRET")).asInt());
            },
            Db::Leitura{});
        // The code is read as text, then as a number: "3" gives 3, and 0 or less lets the save go
        // on.
        const qint64 codret = g.valor.toString().trimmed().toDouble();
        if (codret > 0) {
            // Code 3 opens the credit consultations page, shown even for a new customer, where the
            // operator can act on the check.
            if (codret == 3) {
                PageControl1->setTabVisible(PageControl1->indexOf(TSConsultas), true);
                PageControl1->setCurrentWidget(TSConsultas);
            }
            // A positive code stops the save with the row written; for a change the owed data is
            // not removed, so the next opening brings the PIX data back.
            return false;
        }
    }
    // 12 and 13. The indicator's PIX data.
    const CadCliePix pix = pixDigitado();
    // The PIX data is checked against the registration type only after the server's check passed.
    if (const CadClieRecusa r = CadCliePixVerificar(v.tipoCadastro, pix)) {
        recusar(r);
        return false;
    }
    try {
        // Compared with the row as read, like the other writes.
        CadCliePixGravar(CadClie.CadClieCodigo, pix, lido());
    } catch (const DbError& e) {
        if (!ComoLidoAlterado(e)) throw;
        // The check ran; the PIX data changed elsewhere are told and shown:
        // nothing is left owed that the operator does not see.
        if (!CadClie.CadClieInclusao) ClienteGravacaoDevidaRemover(CadClie.CadClieCodigo);
        // The owed entry was removed first, so the next opening does not bring back PIX data the
        // operator has just seen replaced.
        alteradoEmOutraEstacao(QString::fromUtf8("Os dados do PIX do cliente foram alterados em outra estação depois de abertos aqui: "
                                                 "eles não foram gravados; o resto do cadastro foi gravado. Os dados do servidor foram "
                                                 "carregados; confira e grave de novo."));
        return false;
    }
    // A change that got this far is complete, and nothing of it is owed.
    if (!CadClie.CadClieInclusao) ClienteGravacaoDevidaRemover(CadClie.CadClieCodigo);
    return true;
}

CadCliePix TFCadClie::pixDigitado() const
{
    CadCliePix pix;
    pix.tipoChave = CBPixTipo->currentData().toString();
    pix.chave = EditPixChave->text();
    pix.beneficiario = EditPixBeneficiario->text();
    // The relation is the list's index, -1 when none is chosen.
    pix.parentesco = CBPixParentesco->currentIndex();
    return pix;
}

void TFCadClie::gravacaoDevidaOferecer()
{
    // Only a change can be owed; with nothing owed the screen keeps what ClienteCarregar loaded.
    const std::optional<CadCliePix> pix = ClienteGravacaoDevida(CadClie.CadClieCodigo);
    if (!pix) return;
    CBPixTipo->setCurrentIndex(CBPixTipo->findData(pix->tipoChave));
    EditPixChave->setText(pix->chave);
    EditPixBeneficiario->setText(pix->beneficiario);
    // Clamped into the list as in ClienteCarregar; -1 leaves no choice.
    CBPixParentesco->setCurrentIndex(std::clamp(pix->parentesco, -1, CBPixParentesco->count() - 1));
    ui::Informar(QString::fromUtf8("A última gravação deste cadastro parou antes de terminar: a alteração está gravada, mas a "
                                   "verificação do servidor ou os dados do PIX ficaram por fazer. Os dados do PIX digitados foram "
                                   "trazidos de volta; grave (F3) para concluir."));
}

void TFCadClie::Timer4Timer()
{
    // Stopped first so the repeating timer gives one run, even if the procedure fails.
    Timer4.stop();
    StoredProc cobranca(&DM1->ADOConnection1, QStringLiteral("SP_CLIENTE_COBRACA;1"));
    // The message comes back in an output parameter of up to 7000 characters; an empty one shows
    // nothing.
    cobranca.retorno().entrada(QStringLiteral("CLI"), ParamTipo::Integer).entradaSaida(QStringLiteral("MEN"), ParamTipo::VarChar, 7000);
    cobranca.set(QStringLiteral("CLI"), CadClie.CadClieCodigo);
    cobranca.set(QStringLiteral("MEN"), QString());
    cobranca.executar();
    const QString men = cobranca.get(QStringLiteral("MEN")).asTrimmed();
    if (!men.isEmpty()) ui::Informar(QString::fromUtf8("Cliente com cobrança:\n") + men);
}

void TFCadClie::done(int r)
{
    // A second call while closing, as from a message box or a close inside a step, returns at
    // once; every early return below clears the flag again.
    if (fechando_) return;
    fechando_ = true;
    Timer4.stop();
    // A record that was never read writes nothing on its way out either.
    if (!carregado_) {
        // Only the page and the level are reset; no pending term, owed write or deletion is
        // handled.
        PageControl1->setCurrentIndex(0);
        nivelSoltar();
        QDialog::done(r);
        fechando_ = false;
        return;
    }
    // Payment terms changed in their list are written first; a failing write
    // keeps the record open once, with the list as the server has it.
    if (Termos->pagamentosPendentes() && !Termos->PagamentosGravar()) {
        fechando_ = false;
        return;
    }
    // So is a preference changed in its list; a new one needs "Confirmar".
    if (Termos->preferenciaPendente() && !Termos->preferenciaNova() && !Termos->PreferenciaGravar()) {
        fechando_ = false;
        return;
    }
    // A new customer's write whose outcome is still unknown is settled first:
    // left so, its row could stay released, its document blocking the next
    // try. While the server cannot tell, the record closes all the same: the
    // outcome stays with this company and user, for the next new customer.
    bool perguntado = false;
    // The level used for every settling and deletion below; a record that is not a new customer's
    // uses 0.
    const int nivel = std::max(nivel_, 0);
    // Runs only for an unsaved new customer with a write of its level still pending.
    if (!CadClie.CadClieGravado && CadClie.CadClieInclusao && Db::HaPendente(ClienteNovoRegistro(nivel))) {
        std::optional<ClienteNovoAnterior> achado;
        bool desconhecido = false;
        // An uncertain outcome is kept as unknown; any other error makes ui::Protegido return
        // false and the record stays open.
        const bool lido = ui::Protegido([&] {
            try {
                achado = ClienteNovoAcertar(nivel);
            } catch (const DbError& e) {
                if (!e.incerto()) throw;
                desconhecido = true;
            }
        });
        if (!lido) {
            fechando_ = false;
            return;
        }
        // The close goes on with no deletion, since codigoProprio_ is cleared.
        if (desconhecido) {
            ui::Informar(QString::fromUtf8("O servidor ainda não disse se o cliente foi gravado. O cadastro será fechado; na próxima "
                                           "inclusão de cliente isso será conferido e, se o cliente estiver no servidor, a exclusão "
                                           "dele será oferecida."));
            // Nothing goes to the record while its outcome is unknown: the
            // next opening settles it and offers what is left to delete.
            codigoProprio_ = 0;
        } else if (achado && achado->codigo > 0 && !achado->exclusao && achado->abertura == abertura_) {
            // Its own write was found: the code is adopted, and only a Yes lets the close go on to
            // the deletion below.
            novoTomar(achado->codigo);
            if (!ui::Confirmar(QString::fromUtf8("O cliente ficou no servidor com o código %1, mas o cadastro não foi concluído. "
                                                 "Excluir o cliente com os registros gravados nele? (Não: o cadastro continua aberto)")
                                   .arg(achado->codigo))) {
                fechando_ = false;
                return;
            }
            // Marks the deletion as already agreed, so the question below is not asked a second
            // time.
            perguntado = true;
        } else if (achado && achado->codigo > 0) {
            // Another record's leftover: deleted on Yes, kept owed on No, and the close goes on
            // either way.
            if (ui::Confirmar(QString::fromUtf8("Um cadastro fechado antes deixou no servidor o cliente com o código %1, sem "
                                                "concluir a gravação. Excluir o cliente com os registros gravados nele?")
                                  .arg(achado->codigo)))
                ui::Protegido([&] { novoExcluirOferecido(achado->codigo, achado->abertura); });
            else ClienteNovoDevidoGuardar(achado->codigo, achado->abertura);
        }
    }
    // A new customer is permanent only through a completed save; the form
    // removes no row but the one it wrote itself, and never leaves a row
    // pointing at it: the rows written for it go with it, in one transaction,
    // or the operator keeps the record open to save it.
    if (!CadClie.CadClieGravado && CadClie.CadClieInclusao && codigoProprio_ > 0) {
        // The question is asked only when side rows may exist and was not already answered;
        // without side rows the provisional row is deleted silently.
        if (lateraisGravadas_ && !perguntado &&
            !ui::Confirmar(QString::fromUtf8("Este cadastro não foi gravado. Excluir o cliente com os endereços, telefones e demais "
                                             "registros gravados nele? (Não: o cadastro continua aberto)"))) {
            fechando_ = false;
            return;
        }
        // A delete the server refused keeps the record open, with its rows, for
        // the operator to close again or save. One whose outcome is unknown
        // closes it, as the first write does: the record's owner keeps the
        // delete, and the next opening of a new customer reads it back and
        // offers it again if the customer is still there.
        bool desconhecida = false;
        // A deletion is unknown only when the error was uncertain and the write is still pending;
        // the rethrow lets ui::Protegido report it and return false.
        const bool excluido = ui::Protegido([this, nivel, &desconhecida] {
            try {
                ClienteNovoExcluir(codigoProprio_, nivel, lateraisGravadas_);
            } catch (const DbError& e) {
                desconhecida = e.incerto() && Db::HaPendente(ClienteNovoRegistro(nivel));
                throw;
            }
        });
        // A refused deletion keeps the record open with its rows.
        if (!excluido && !desconhecida) {
            fechando_ = false;
            return;
        }
        if (desconhecida)
            ui::Informar(QString::fromUtf8("O cadastro será fechado; na próxima inclusão de cliente a exclusão do cliente %1 será "
                                           "conferida e, se ele ainda estiver no servidor, oferecida de novo.")
                             .arg(codigoProprio_));
        // Cleared on both outcomes, so a later close does not try the same deletion again.
        codigoProprio_ = 0;
    }
    // Errors of this write are swallowed: they never keep the record open.
    if (CadClie.CadClieCodigo > 0) {
        try {
            ClienteConfPagGravar(CadClie.CadClieCodigo);
        } catch (const std::exception&) {
        }
    }
    // The first page is set while the dialog is still visible; PaginaMostrar has nothing to load
    // for TSDados.
    PageControl1->setCurrentIndex(0);
    // Released before QDialog::done, so an outer record sees the live count and openings as they
    // are after this one.
    nivelSoltar();
    QDialog::done(r);
    fechando_ = false;
}

void TFCadClie::SBImprimirClick()
{
    // A new customer has no saved row to print yet.
    if (CadClie.CadClieInclusao) {
        ui::Informar(QString::fromUtf8("O Cadastro em inclusão deve ser gravado antes de ser impresso!"));
        return;
    }
    CadClieFichaImprimir(this, CadClie.CadClieCodigo);
}

void TFCadClie::ContaPesquisar()
{
    // The search's results are cleared before it runs, so a pick left by an earlier search is
    // never taken.
    TFPesqCentCusto f(this);
    PesqCentCusto.PesqCentCustoGraus = CadClie.CentroCustoGraus;
    PesqCentCusto.PesqCentCustoSelecionou = false;
    PesqCentCusto.PesqCentCustoConta.clear();
    ui::ModalExecutar(f);
    // An account left from an earlier pick, or none, is no choice.
    if (!PesqCentCusto.PesqCentCustoSelecionou || PesqCentCusto.PesqCentCustoConta.trimmed().isEmpty()) return;
    // The chosen account is checked and its name shown as if the operator had left the field.
    EditConta->setText(PesqCentCusto.PesqCentCustoConta);
    ContaSair();
}

void TFCadClie::ContaSair()
{
    LContaNome->clear();
    // Only the first five characters are looked up, at the company's number of levels: "1234567"
    // is searched as "12345".
    const QString conta = EditConta->text().trimmed();
    if (conta.isEmpty()) return;
    const auto r = consultar(QStringLiteral("SELECT NOMECENT FROM CENTRO_CUSTO WHERE CONTCENT=:CONTA AND GRAUCENT=:GRAU"),
                             {{QStringLiteral("CONTA"), conta.left(5)}, {QStringLiteral("GRAU"), CadClie.CentroCustoGraus}});
    // An unknown account is told and the focus returned, but the text stays in the field.
    if (r.empty()) {
        ui::Informar(QString::fromUtf8("Conta não cadastrada!"));
        EditConta->setFocus();
        return;
    }
    LContaNome->setText(texto(r.front(), "NOMECENT"));
}

void TFCadClie::CadastroRapido(QComboBox* lista, const QString& tabela)
{
    TFCadGeral f(this);
    CadGeral.CadGeralTabela = tabela;
    // Nothing of an earlier registration answers for this one.
    CadGeral.CadGeralGravado = false;
    // The registered code is not used here; only the description is added.
    CadGeral.CadGeralCodigo = 0;
    CadGeral.CadGeralDescricao.clear();
    ui::ModalExecutar(f);
    // A registration cancelled, or with an empty description, leaves the list as it was.
    if (!CadGeral.CadGeralGravado || CadGeral.CadGeralDescricao.trimmed().isEmpty()) return;
    // The new description is added at the end and shown as the list's text; it is not sorted with
    // the rest.
    lista->addItem(CadGeral.CadGeralDescricao);
    lista->setEditText(CadGeral.CadGeralDescricao);
}
