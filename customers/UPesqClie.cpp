#include "UPesqClie.h"

#include "UBoletoVerif.h"
#include "UBotaoBarra.h"
#include "UCadClie.h"
#include "UPastClie.h"
#include "UPesqClieSql.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/Pendencia.h"
#include "finance/UBaixaSelect.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Preservado.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>
#include <stdexcept>

PesqClieDados PesqClie;
TFPesqClie* FPesqClie = nullptr;

PesqClieResposta PesqClieAbrir(TFPesqClie& f, bool selecao, bool selecaoDireta)
{
    const ui::Preservado<PesqClieDados> guarda(PesqClie);
    PesqClie.PesqClieSelecao = selecao;
    PesqClie.PesqClieSelecaoDireta = selecaoDireta;
    PesqClie.PesqClieSelecionou = false;
    ui::ModalExecutar(f);
    if (!PesqClie.PesqClieSelecionou) return {};
    return {true, PesqClie.PesqClieCodigo, PesqClie.PesqClieNome};
}

namespace {

// Columns of the list, as the grid shows them, and the result field of each.
const char* const ColunasCampo[] = {"CLIECODIGO", "CLIENOME", "CLIEFANTASIA", "CLIEENDERECO", "CLIECIDADE",
                                    "CLIEBAIRRO", "CLIECEP",  "CLIECPF",      "CLIECNPJ",     "FONE"};
const char* const ColunasTitulo[] = {"Código", "Nome", "Fantasia", "Endereço", "Cidade",
                                     "Bairro", "CEP",  "C.P.F.",   "C.N.P.J.", "Fone"};

} // namespace

PesqClieAcesso PesqClieAcessoLer()
{
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(QStringLiteral("Select APLICATE,INCLUIR,ALTERAR,EXCLUIR,CONSULT,USUACESSA From ACESSO Where USUCOD=:USUCOD and "
                             "MODULO=1"));
    q.setParam(QStringLiteral("USUCOD"), Sessao.UsuarioCodigo);
    q.open();
    PesqClieAcesso a;
    if (!q.isEmpty()) {
        auto s = [&q](const char* c) { return q.field(QLatin1String(c)).asTrimmed() == u"S"; };
        a = {s("INCLUIR"), s("ALTERAR"), s("EXCLUIR"), s("CONSULT")};
    }
    q.close();
    return a;
}

TFPesqClie::TFPesqClie(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPesqClie"));
    setWindowTitle(QStringLiteral("Pesquisa de Cliente"));
    ui::Abertura::instalar(this, [this] { setWindowState(windowState() | Qt::WindowMaximized); FormShow(); });
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto botao = [this](const char* nome, const QString& texto) { return BotaoBarraCriar(this, nome, texto); };
    SBIncluir = botao("SBIncluir", QStringLiteral("Incluir (F1)"));
    SBAlterar = botao("SBAlterar", QStringLiteral("Alterar (F2)"));
    SBExcluir = botao("SBExcluir", QStringLiteral("Excluir (F3)"));
    SBBaixa = botao("SBBaixa", QStringLiteral("Baixar contas a receber (F5)"));
    SBPasta = botao("SBPasta", QStringLiteral("Pasta do Cliente (F6)"));
    SBTransp = botao("SBTransp", QStringLiteral("Transportar (F8)"));
    SBAnterior = botao("SBAnterior", QStringLiteral("Anterior"));
    SBProximo = botao("SBProximo", QStringLiteral("Proximo"));
    SBSair = botao("SBSair", QStringLiteral("Sair"));
    SBPesq = botao("SBPesq", QStringLiteral("Pesquisar"));

    auto radio = [this](const char* nome, const char* texto) {
        auto* r = new QRadioButton(QString::fromUtf8(texto), this);
        r->setObjectName(QLatin1String(nome));
        return r;
    };
    rbAtivo = radio("rbAtivo", "Ativo (Alt+A)");
    rbBloqueado = radio("rbBloqueado", "Bloqueado (Alt+B)");
    rbLiberados = radio("rbLiberados", "Liberados (Alt+S)");
    rbInativados = radio("rbInativados", "Inativados (Alt+I)");
    rbIniciado = radio("rbIniciado", "Iniciado (Alt+O)");
    rbContenha = radio("rbContenha", "Contenha (Alt+H)");
    rbTerminado = radio("rbTerminado", "Terminado (Alt+T)");
    auto* situacoes = new QButtonGroup(this);
    for (QRadioButton* r : {rbAtivo, rbBloqueado, rbLiberados, rbInativados}) situacoes->addButton(r);
    auto* tipos = new QButtonGroup(this);
    for (QRadioButton* r : {rbIniciado, rbContenha, rbTerminado}) tipos->addButton(r);
    rbAtivo->setChecked(true);
    rbContenha->setChecked(true);

    auto campo = [this](const char* nome, int tamanho) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nome));
        e->setMaxLength(tamanho);
        return e;
    };
    EditCodigo = campo("EditCodigo", 10);
    EditCodigo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,10}")), EditCodigo));
    EditNome = campo("EditNome", 100);
    EditEndereco = campo("EditEndereco", 100);
    EditDocumento = campo("EditDocumento", 30);
    EditTelefone = campo("EditTelefone", 30);
    EditConjuge = campo("EditConjuge", 100);
    QAction* ajuda = EditEndereco->addAction(style()->standardIcon(QStyle::SP_MessageBoxQuestion), QLineEdit::TrailingPosition);

    cxGrid1 = new Grade(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    QStringList titulos;
    for (const char* t : ColunasTitulo) titulos << QString::fromUtf8(t);
    ADOSPPesquisaLista = new TabelaModelo(titulos, cxGrid1);
    ADOSPPesquisaLista->definirResumo(0, TabelaModelo::Resumo::Contagem);
    cxGrid1->definirModelo(ADOSPPesquisaLista);
    cxGrid1->definirTextoVazio(QStringLiteral("nenhum cliente encontrado"));
    cxGrid1->definirBotoes(0, {QStringLiteral("»")});

    // Layout: toolbar, filters, list.
    auto* barra = new QHBoxLayout;
    for (QPushButton* b : {SBIncluir, SBAlterar, SBExcluir, SBBaixa, SBPasta, SBTransp, SBAnterior, SBProximo}) barra->addWidget(b);
    barra->addStretch();
    barra->addWidget(SBSair);
    auto* situacao = new QGroupBox(QString::fromUtf8("Situação"), this);
    auto* ls = new QVBoxLayout(situacao);
    for (QRadioButton* r : {rbAtivo, rbBloqueado, rbLiberados, rbInativados}) ls->addWidget(r);
    auto* tipo = new QGroupBox(QStringLiteral("Tipo de pesquisa"), this);
    auto* lt = new QVBoxLayout(tipo);
    for (QRadioButton* r : {rbIniciado, rbContenha, rbTerminado}) lt->addWidget(r);
    auto* campos = new QGridLayout;
    const std::pair<const char*, QLineEdit*> rotulos[] = {
        {"Código :(Alt+G)", EditCodigo},     {"Nome :(Alt+N)", EditNome},         {"Endereço :(Alt+E)", EditEndereco},
        {"Documento (Alt+D)", EditDocumento}, {"Telefone (Alt+F)", EditTelefone}, {"Conjuge :(Alt+J)", EditConjuge}};
    int n = 0;
    for (const auto& [r, e] : rotulos) {
        campos->addWidget(new QLabel(QString::fromUtf8(r), this), n / 3 * 2, n % 3);
        campos->addWidget(e, n / 3 * 2 + 1, n % 3);
        ++n;
    }
    campos->addWidget(SBPesq, 3, 3);
    auto* filtros = new QHBoxLayout;
    filtros->addWidget(situacao);
    filtros->addWidget(tipo);
    filtros->addLayout(campos, 1);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(barra);
    raiz->addLayout(filtros);
    raiz->addWidget(cxGrid1, 1);
    resize(1000, 640);

    TimerPronto.setSingleShot(true);
    TimerPronto.setInterval(1000);
    connect(&TimerPronto, &QTimer::timeout, this, [this] { TimerProntoTimer(); });

    connect(SBPesq, &QPushButton::clicked, this, ui::guardado([this] { SBPesqClick(); }));
    connect(situacoes, &QButtonGroup::buttonClicked, this, ui::guardado([this] { SBPesqClick(); }));
    for (QLineEdit* e : {EditCodigo, EditNome, EditEndereco, EditDocumento, EditTelefone, EditConjuge})
        connect(e, &QLineEdit::returnPressed, this, ui::guardado([this] { SBPesqClick(true); }));
    connect(ajuda, &QAction::triggered, this, ui::guardado([] {
                ui::Informar(QStringLiteral("Digitar o endereço na seguencia Rua Bairro cidade Estado CEP ou apenas uma coluna"));
            }));
    connect(SBTransp, &QPushButton::clicked, this, ui::guardado([this] { SBTranspClick(); }));
    connect(SBIncluir, &QPushButton::clicked, this, ui::guardado([this] { SBIncluirClick(); }));
    connect(SBAlterar, &QPushButton::clicked, this, ui::guardado([this] { SBAlterarClick(); }));
    connect(SBExcluir, &QPushButton::clicked, this, ui::guardado([this] { SBExcluirClick(); }));
    connect(SBBaixa, &QPushButton::clicked, this, ui::guardado([this] { SBBaixaClick(); }));
    connect(SBPasta, &QPushButton::clicked, this, ui::guardado([this] { SBPastaClick(); }));
    connect(SBAnterior, &QPushButton::clicked, this, [this] { linhaMover(-1); });
    connect(SBProximo, &QPushButton::clicked, this, [this] { linhaMover(1); });
    connect(SBSair, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxGrid1->tabela(), &QAbstractItemView::doubleClicked, this, ui::guardado([this] { ListaEscolher(); }));
    connect(cxGrid1, &Grade::botaoClicado, this, ui::guardado([this] { SBTranspClick(); }));

    // The form sees its keys before its controls.
    qApp->installEventFilter(this);
}


void TFPesqClie::done(int r)
{
    TimerPronto.stop();
    PesqClie.PesqClieSelecao = false;
    QDialog::done(r);
}

void TFPesqClie::FormShow()
{
    setWindowTitle(QStringLiteral("Pesquisa de Pessoas"));
    if (DM1) ADOCListagem.definirDestino(DM1->ADOConnection1.destino());
    pronto_ = false;
    TimerPronto.stop();

    // Rights read at an earlier opening grant nothing now: a read that fails leaves none.
    acesso_ = PesqClieAcesso{};
    acesso_ = PesqClieAcessoLer();
    SqlQuery& q = DM1->Abrir(PesqClieConfiguracaoSql(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo));
    auto valor = [&q](const char* c) { return q.isEmpty() ? QString() : q.field(QLatin1String(c)).asTrimmed(); };
    fullText_ = valor("FULLTEXT") == u"S";
    SBBaixa->setVisible(valor("BAIXA") == u"S");
    tipoCliente_ = valor("PCLIENT") == u"S" ? q.field(QStringLiteral("TIPCLI")).asString() : QString();
    const QChar tipo = PesqClieTipoNormalizar(valor("PESQT"));
    q.close();
    (tipo == QLatin1Char('I') ? rbIniciado : tipo == QLatin1Char('T') ? rbTerminado : rbContenha)->setChecked(true);

    rbAtivo->setChecked(true);
    for (QLineEdit* e : {EditCodigo, EditNome, EditEndereco, EditDocumento}) e->clear();
    SBTransp->setVisible(PesqClie.PesqClieSelecao);
    EditNome->setFocus();
    PesqClie.PesqClieSelecionou = false;
    TimerPronto.start();
}

void TFPesqClie::TimerProntoTimer()
{
    TimerPronto.stop();
    pronto_ = true;
}

QChar TFPesqClie::tipoAtual() const
{
    if (rbIniciado->isChecked()) return QLatin1Char('I');
    if (rbTerminado->isChecked()) return QLatin1Char('T');
    return QLatin1Char('C');
}

void TFPesqClie::SBPesqClick(bool focarLista)
{
    if (!pronto_) return;
    PesqClieFiltro f;
    f.situacao = rbBloqueado->isChecked()    ? PesqClieSituacao::Bloqueado
                 : rbLiberados->isChecked()  ? PesqClieSituacao::Liberados
                 : rbInativados->isChecked() ? PesqClieSituacao::Inativados
                                             : PesqClieSituacao::Ativo;
    f.tipo = tipoAtual();
    f.codigo = EditCodigo->text().trimmed();
    f.nome = EditNome->text();
    f.endereco = EditEndereco->text();
    f.documento = EditDocumento->text();
    f.telefone = EditTelefone->text();
    f.conjuge = EditConjuge->text();
    f.fullText = fullText_;
    f.tipoCliente = tipoCliente_;
    QString sql;
    try {
        sql = PesqClieSqlMontar(f);
    } catch (const std::invalid_argument&) {
        ui::Erro(QString::fromUtf8("Código inválido!"));
        FocoDefinir(EditCodigo);
        return;
    }
    tipoGravar(f.tipo);
    listaAbrir(sql);
    if (focarLista) cxGrid1->tabela()->setFocus();
}

void TFPesqClie::tipoGravar(QChar tipo)
{
    // The user's search type, remembered for the next opening.
    const int usuario = Sessao.UsuarioCodigo;
    const QString valor = QString(PesqClieTipoNormalizar(QString(tipo)));
    const Db::Linha linha{QStringLiteral("USUARIO"), {{QStringLiteral("USUCOD"), usuario}}, {{QStringLiteral("PESQT"), valor}}};
    Db::Gravar(Db::Registro(QStringLiteral("usuario.pesquisa.clientes"), {usuario}), QStringLiteral("o tipo de pesquisa"),
               Db::Envio{linha.enviado, {}, {}},
               [&] {
                   DM1->Executar(PesqClieTipoGravarSql(tipo, usuario));
                   return QVariant();
               },
               Db::ConferirLinhaAcima(linha));
}

void TFPesqClie::listaAbrir(const QString& sql)
{
    ADOSPPesquisa.fechar();
    if (ADOSPPesquisa.parametros().empty()) ADOSPPesquisa.retorno().entrada(QStringLiteral("SQL"), ParamTipo::VarChar, 7000);
    ADOSPPesquisa.set(QStringLiteral("SQL"), sql);
    ADOSPPesquisa.abrir();   // a failure leaves the previous rows on the screen
    ResultSet rs = ADOSPPesquisa.resultado().takeResult();
    ADOSPPesquisa.fechar();
    sql_ = sql;
    campos_ = rs.colunas;
    QVector<int> origem;
    for (const char* c : ColunasCampo) origem << rs.indice(QLatin1String(c));
    ADOSPPesquisaLista->carregar(std::move(rs.linhas), origem);
    if (ADOSPPesquisaLista->rowCount() > 0) cxGrid1->linhaDefinir(0);
}

int TFPesqClie::linhaAtual() const
{
    const int n = ADOSPPesquisaLista->rowCount();
    if (n == 0) return -1;
    const int l = cxGrid1->linhaAtual();
    return l >= 0 && l < n ? l : 0;
}

QVariant TFPesqClie::valor(const char* campo) const
{
    const int l = linhaAtual();
    if (l < 0) return {};
    const auto* c = std::find_if(std::begin(ColunasCampo), std::end(ColunasCampo),
                                 [campo](const char* x) { return qstrcmp(x, campo) == 0; });
    return ADOSPPesquisaLista->valor(l, int(c - std::begin(ColunasCampo)));
}

void TFPesqClie::SBTranspClick()
{
    if (linhaAtual() < 0) return;
    PesqClie.PesqClieCodigo = int(CodigoNumero(valor("CLIECODIGO").toString()));
    PesqClie.PesqClieNome = valor("CLIENOME").toString();
    PesqClie.PesqClieSelecionou = true;
    accept();
}

void TFPesqClie::ListaEscolher()
{
    if (!SBBaixa->isHidden() && !PesqClie.PesqClieSelecaoDireta) SBBaixaClick();
    else SBTranspClick();
}

void TFPesqClie::SBIncluirClick()
{
    if (!acesso_.incluir) {
        ui::Erro(QString::fromUtf8("Usuário sem permissão!"));
        return;
    }
    // A record opened from here may sit inside another record (its partner search).
    CadClieAbrir(this, {true, 0, false, true});
    if (!PesqClie.PesqClieSelecao && PesqClie.PesqClieSelecionou) accept();
}

void TFPesqClie::SBAlterarClick()
{
    if (linhaAtual() < 0) return;
    if (!acesso_.alterar) {
        ui::Erro(QString::fromUtf8("Usuário sem permissão!"));
        return;
    }
    CadClieAbrir(this, {false, int(CodigoNumero(valor("CLIECODIGO").toString())), false, true});
}

void TFPesqClie::SBExcluirClick()
{
    const int l = linhaAtual();
    if (l < 0) return;
    if (!acesso_.excluir) {
        ui::Informar(QString::fromUtf8("Usuário sem permissão!"));
        return;
    }
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo Excluir este Registro?"))) return;
    const qint64 codigo = CodigoNumero(valor("CLIECODIGO").toString());
    try {
        CadClieLinhaGravar(Db::Registro(QStringLiteral("cliente.situacao"), {codigo}), QString::fromUtf8("a inativação do cliente"),
                           Db::Linha{QStringLiteral("CLIENTE"), {{QStringLiteral("CLIECODIGO"), codigo}},
                                     {{QStringLiteral("CLIESITUACAO"), QStringLiteral("E")}}, {}, {}},
                           [&] {
                               DM1->Executar(QStringLiteral("Update CLIENTE Set CLIESITUACAO='E' Where CLIECODIGO=") + QString::number(codigo));
                               return QVariant();
                           },
                           QStringLiteral("cliente ") + QString::number(codigo));
    } catch (const std::exception&) {
        // The list as the server holds it, on the same customer.
        const QVariant lembrado = ADOSPPesquisaLista->valor(l, 0);
        ui::Protegido([&] {
            listaAbrir(sql_);
            for (int i = 0; i < ADOSPPesquisaLista->rowCount(); ++i)
                if (ADOSPPesquisaLista->valor(i, 0).toString() == lembrado.toString()) cxGrid1->linhaDefinir(i);
        });
        throw;
    }
    // The next row, or the previous one when the last was inactivated.
    const int n = ADOSPPesquisaLista->rowCount();
    const int destino = l + 1 < n ? l + 1 : l - 1;
    const QVariant lembrado = destino >= 0 ? ADOSPPesquisaLista->valor(destino, 0) : QVariant();
    listaAbrir(sql_);
    for (int i = 0; lembrado.isValid() && i < ADOSPPesquisaLista->rowCount(); ++i)
        if (ADOSPPesquisaLista->valor(i, 0).toString() == lembrado.toString()) {
            cxGrid1->linhaDefinir(i);
            break;
        }
}

void TFPesqClie::SBBaixaClick()
{
    if (linhaAtual() < 0) return;
    const qint64 codigo = CodigoNumero(valor("CLIECODIGO").toString());
    SqlQuery& q = DM1->Abrir(PesqClieBaixaSql(codigo));
    const QString tem = q.isEmpty() ? QStringLiteral("N") : q.result().linhas.front().value(0).toString().trimmed();
    q.close();
    if (tem != u"S") {
        ui::Informar(QStringLiteral("Este cliente não tem titulos a ser baixados!"));
        return;
    }
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo baixa titulos deste Cliente?"))) return;
    // The settlement stops on customers whose data keep boletos from being
    // issued; their list is this registry's.
    BaixaProblemasMostrar = [](QWidget* pai) {
        TFBoletoVerif lista(pai);
        FBoletoVerif = &lista;
        ui::ModalExecutar(lista);
        FBoletoVerif = nullptr;
    };
    BaixaSelectAbrir(this, QString::number(codigo), valor("CLIENOME").toString(),
                     PesqClieDocumento(valor("CLIECPF").toString(), valor("CLIECNPJ").toString()));
}

void TFPesqClie::SBPastaClick()
{
    if (linhaAtual() < 0) return;
    if (!acesso_.consultar) {
        ui::Erro(QString::fromUtf8("Usuário sem permissão!"));
        return;
    }
    TFPastClie f(this);
    FPastClie = &f;
    PastClie.PastClieCliente = QString::number(CodigoNumero(valor("CLIECODIGO").toString()));
    PastClie.PastClieNome = valor("CLIENOME").toString();
    PastClie.PastClieDocumento = PesqClieDocumento(valor("CLIECPF").toString(), valor("CLIECNPJ").toString());
    ui::ModalExecutar(f);
    FPastClie = nullptr;
}

void TFPesqClie::linhaMover(int passo)
{
    const int n = ADOSPPesquisaLista->rowCount();
    if (n == 0) return;
    cxGrid1->linhaDefinir(std::clamp(linhaAtual() + passo, 0, n - 1));
}

bool TFPesqClie::teclaTratar(int tecla, Qt::KeyboardModifiers mod)
{
    auto foco = [](QWidget* w) { FocoDefinir(w); };
    auto situacao = [this](QRadioButton* r) {
        r->setChecked(true);
        SBPesqClick();
    };
    if (mod.testFlag(Qt::AltModifier)) {
        switch (tecla) {
        case Qt::Key_A: situacao(rbAtivo); return true;
        case Qt::Key_B: situacao(rbBloqueado); return true;
        case Qt::Key_S: situacao(rbLiberados); return true;
        case Qt::Key_I: situacao(rbInativados); return true;
        case Qt::Key_D: foco(EditDocumento); return true;
        case Qt::Key_E: foco(EditEndereco); return true;
        case Qt::Key_F: foco(EditTelefone); return true;
        case Qt::Key_G: foco(EditCodigo); return true;
        case Qt::Key_J: foco(EditConjuge); return true;
        case Qt::Key_L: cxGrid1->tabela()->setFocus(); return true;
        case Qt::Key_N: foco(EditNome); return true;
        case Qt::Key_O: rbIniciado->setChecked(true); return true;
        case Qt::Key_H: rbContenha->setChecked(true); return true;
        case Qt::Key_T: rbTerminado->setChecked(true); return true;
        default: return false;
        }
    }
    switch (tecla) {
    case Qt::Key_F1: SBIncluirClick(); return true;
    case Qt::Key_F2: SBAlterarClick(); return true;
    case Qt::Key_F3: SBExcluirClick(); return true;
    case Qt::Key_F5: SBBaixaClick(); return true;
    case Qt::Key_F6: SBPastaClick(); return true;
    case Qt::Key_F8: SBTranspClick(); return true;
    case Qt::Key_PageUp: linhaMover(-1); return true;
    case Qt::Key_PageDown: linhaMover(1); return true;
    default: return false;
    }
}

bool TFPesqClie::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return QDialog::eventFilter(o, e);
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->window() != this || !isVisible()) return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const int tecla = k->key();
    const bool alt = k->modifiers().testFlag(Qt::AltModifier);
    const bool funcao = (tecla >= Qt::Key_F1 && tecla <= Qt::Key_F8) || tecla == Qt::Key_PageUp || tecla == Qt::Key_PageDown;
    if (alt || funcao) {
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept();
            return true;
        }
        bool tratou = false;
        ui::Protegido([&] { tratou = teclaTratar(tecla, k->modifiers()); });
        if (tratou) return true;
        return QDialog::eventFilter(o, e);
    }
    if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
    const bool lista = o == cxGrid1->tabela();
    if (lista && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)) {
        ui::Protegido([this] { ListaEscolher(); });
        return true;
    }
    const bool campo = qobject_cast<QLineEdit*>(o) && o->parent() == this;
    if (campo && tecla == Qt::Key_Down) {
        cxGrid1->tabela()->setFocus();
        return true;
    }
    return QDialog::eventFilter(o, e);
}
