/*
 * Holds the login dialog, created lazily, and the program's ending, which is a flag plus either a
 * test hook or a real exit. Each opening resets the session flag and the attempt count. A login
 * sends one batch: token-table preparation, the user lookup and the token situation. It checks the
 * password, then records the login mark through Db::Gravar when the token table is usable, and
 * only then fills Sessao and accepts. Failed attempts are counted, and leaving the dialog without
 * a login ends the program through Encerrar.
 */
#include "ULogin.h"

#include "Sessao.h"
#include "UCampos.h"
#include "UDM1.h"
#include "UErroSql.h"
#include "UFunctions.h"
#include "platform/db/Escritas.h"
#include "platform/db/Gravacao.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QVBoxLayout>
#include <QWindow>

TFLogin* FLogin = nullptr;

TFLogin& LoginFormulario()
{
    // Created on the first call and returned on every later one; nothing here deletes it.
    if (!FLogin) FLogin = new TFLogin;
    return *FLogin;
}
LoginEstado Login;

namespace {

bool g_encerrando = false;
std::function<void()> g_encerrar;

void EncerrarReal()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Ends a loop that is already running; before any QCoreApplication exists, nothing is done.
    QCoreApplication::exit(0);
    // A loop that has not started yet would miss the call above.
    QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

// The banner at the top of the dialog: the program's name over a store front.
QPixmap LogoDesenhar(int largura, int altura, qreal escala)
{
    // The pixmap is sized in device pixels and drawn in logical ones: 358x92 at a ratio of 2.0 is
    // 716x184 pixels.
    QPixmap p(QSize(largura, altura) * escala);
    p.setDevicePixelRatio(escala);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fundo(0, 0, 0, altura);
    fundo.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    fundo.setColorAt(1, QColor(0x2e, 0x75, 0xb6));
    g.fillRect(QRect(0, 0, largura, altura), fundo);

    // Store front: awning stripes over a counter.
    const QRectF loja(24, altura / 2.0 - 26, 56, 52);
    g.setPen(Qt::NoPen);
    // Four stripes, each a quarter of the shop's width, alternating between two colours.
    for (int i = 0; i < 4; ++i) {
        g.setBrush(i % 2 ? QColor(0xff, 0xff, 0xff) : QColor(0xf4, 0xb1, 0x83));
        QPainterPath toldo;
        const qreal x = loja.left() + i * loja.width() / 4;
        toldo.moveTo(x, loja.top());
        toldo.lineTo(x + loja.width() / 4, loja.top());
        toldo.lineTo(x + loja.width() / 4, loja.top() + 14);
        // Sweeping from 0 to -180 degrees draws the lower half of the ellipse, giving each stripe
        // a rounded bottom edge.
        toldo.arcTo(QRectF(x, loja.top() + 8, loja.width() / 4, 12), 0, -180);
        toldo.closeSubpath();
        g.drawPath(toldo);
    }
    const QRectF corpo(loja.left() + 4, loja.top() + 24, loja.width() - 8, loja.height() - 24);
    g.setBrush(QColor(0xdb, 0xe8, 0xf5));
    g.drawRect(corpo);
    g.setBrush(QColor(0x1f, 0x4e, 0x79));
    g.drawRect(QRectF(corpo.left() + 6, corpo.top() + 8, 12, corpo.height() - 8));      // door
    g.drawRect(QRectF(corpo.left() + 24, corpo.top() + 8, corpo.width() - 30, 10));     // shop window

    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(30);
    f.setBold(true);
    g.setFont(f);
    g.setPen(Qt::white);
    // The title sits at the bottom of the upper 62% of the banner and the subtitle at the top of
    // the remaining 38%.
    g.drawText(QRectF(96, 0, largura - 100, altura * 0.62), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Balcão"));
    f.setPixelSize(13);
    f.setBold(false);
    g.setFont(f);
    g.setPen(QColor(0xdd, 0xeb, 0xf7));
    g.drawText(QRectF(98, altura * 0.62, largura - 100, altura * 0.38), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("Orçamentos e vendas no balcão"));
    return p;
}

} // namespace

void ProgramaEncerrar()
{
    // The flag is set before the hook or the exit runs, so ProgramaEncerrando already answers true
    // inside them.
    g_encerrando = true;
    if (g_encerrar) g_encerrar();
    else EncerrarReal();
}

bool ProgramaEncerrando() { return g_encerrando; }

void ProgramaEncerrarDefinir(std::function<void()> f)
{
    g_encerrar = std::move(f);
    // A new hook starts from a program that is not ending.
    g_encerrando = false;
}

TFLogin::TFLogin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FLogin"));
    // FormShow is handed to ui::Abertura::instalar for the dialog's opening.
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Login do Sistema"));
    // With no title bar, the mouse handlers below are what let the dialog be moved.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);

    auto* moldura = new QFrame(this);
    moldura->setObjectName(QStringLiteral("Moldura"));
    moldura->setStyleSheet(QStringLiteral(
        "#Moldura { background: #f7f9fc; border: 1px solid #1f4e79; }"
        "QLabel { color: #333; }"
        "QLineEdit { border: 1px solid #9fb6cd; border-radius: 3px; padding: 4px 6px; background: white;"
        " font-size: 14px; }"
        "QLineEdit:focus { border: 1px solid #2e75b6; }"
        "QPushButton { min-width: 88px; min-height: 28px; border-radius: 3px; font-size: 13px; }"
        "#BBLogin { background: #2e75b6; color: white; border: 1px solid #1f4e79; font-weight: bold; }"
        "#BBLogin:hover { background: #3a86cc; }"
        "#BBCancelar { background: #e9edf2; color: #333; border: 1px solid #9fb6cd; }"));
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(moldura);

    const int largura = 360;
    auto* logo = new QLabel(moldura);
    logo->setObjectName(QStringLiteral("Image1"));
    // Drawn when first shown, not while the program starts.
    logo->setFixedSize(largura - 2, 92);

    auto* lUsuario = new QLabel(QStringLiteral("Usuario"), moldura);
    auto* lSenha = new QLabel(QStringLiteral("Senha"), moldura);
    EditUsuario = new QLineEdit(moldura);
    EditUsuario->setObjectName(QStringLiteral("EditUsuario"));
    EditSenha = new QLineEdit(moldura);
    EditSenha->setObjectName(QStringLiteral("EditSenha"));
    MaiusculasDefinir(EditUsuario);
    MaiusculasDefinir(EditSenha);
    // The password shows as # characters.
    SenhaEcoDefinir(EditSenha, QLatin1Char('#'));
    lUsuario->setBuddy(EditUsuario);
    lSenha->setBuddy(EditSenha);

    BBLogin = new QPushButton(QStringLiteral("Entrar"), moldura);
    BBLogin->setObjectName(QStringLiteral("BBLogin"));
    BBCancelar = new QPushButton(QStringLiteral("Sair"), moldura);
    BBCancelar->setObjectName(QStringLiteral("BBCancelar"));
    // Enter belongs to the edits: it moves on or logs in, never presses a button by default.
    for (QPushButton* b : {BBLogin, BBCancelar}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setCursor(Qt::PointingHandCursor);
    }

    auto* campos = new QGridLayout;
    campos->setContentsMargins(28, 18, 28, 8);
    campos->setVerticalSpacing(4);
    campos->addWidget(lUsuario, 0, 0);
    campos->addWidget(EditUsuario, 1, 0);
    campos->addItem(new QSpacerItem(0, 8), 2, 0);
    campos->addWidget(lSenha, 3, 0);
    campos->addWidget(EditSenha, 4, 0);
    auto* botoes = new QHBoxLayout;
    botoes->setContentsMargins(28, 10, 28, 20);
    botoes->addStretch();
    botoes->addWidget(BBLogin);
    botoes->addWidget(BBCancelar);

    auto* corpo = new QVBoxLayout(moldura);
    corpo->setContentsMargins(1, 1, 1, 1);
    corpo->setSpacing(0);
    corpo->addWidget(logo);
    corpo->addLayout(campos);
    corpo->addLayout(botoes);
    // Width fixed at 360; height taken from what the layout asks for.
    setFixedSize(largura, sizeHint().height());

    // Enter in the user field moves to the password; Enter in the password logs in.
    connect(EditUsuario, &QLineEdit::returnPressed, this, ui::guardado([this] { EditSenha->setFocus(); }));
    connect(EditSenha, &QLineEdit::returnPressed, this, ui::guardado([this] { BBLoginClick(); }));
    connect(BBLogin, &QPushButton::clicked, this, ui::guardado([this] { BBLoginClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, ui::guardado([this] { BBCancelarClick(); }));
}

void TFLogin::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The banner is drawn once, at the ratio of the screen it is first shown on; later shows keep
    // it.
    if (auto* logo = findChild<QLabel*>(QStringLiteral("Image1")); logo && logo->pixmap().isNull())
        logo->setPixmap(LogoDesenhar(logo->width(), logo->height(), devicePixelRatioF()));
    // Centred on the screen's available area each time it is shown.
    if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
}

void TFLogin::FormShow()
{
    Sessao.LoginEfetuado = false;
    Login.LoginTentativas = 0;
    // Reset so that this opening can end the program again through Encerrar.
    encerrando_ = false;
    EditUsuario->clear();
    EditSenha->clear();
    EditUsuario->setFocus();
}

void TFLogin::BBLoginClick()
{
    const QString usuario = EditUsuario->text();
    // The write token's table goes in the same batch: created when missing,
    // its old tokens removed, and whether this login can write it answered
    // last; no round trip of its own.
    SqlQuery& q = DM1->ADOQExecut;
    // The shared query is cleared so that nothing from an earlier batch runs again.
    q.clear();
    q.add(Db::GravacaoPreparoSql());
    q.add(QStringLiteral("Select USUCOD,USUSENHA,SENLEB,ISNULL(VENDEDOR,0) VENDEDOR,PESQT,MODULO From USUARIO Where USUARIO=")
          + SqlTexto(usuario) + QStringLiteral(";"));
    q.add(Db::GravacaoSituacaoSql());
    q.openAll();
    // The token situation is the last extra result set. With none, an empty set reaches
    // GravacaoDaSessaoPreparar, which then finds no column and answers false.
    const ResultSet situacao = q.moreResults().empty() ? ResultSet{} : q.moreResults().back();
    if (q.isEmpty()) {
        q.close();
        ui::Erro(QStringLiteral("Erro: Usuário Não Cadastrado!"));
        EditUsuario->setFocus();
        TentativaFalhou();
        return;
    }
    q.first();
    // Exact comparison. A user without a second password (null or blank) is
    // not let in by an empty password through it.
    const QString senha = EditSenha->text();
    const Field principal = q.field(QStringLiteral("USUSENHA"));
    const QString segunda = q.field(QStringLiteral("SENLEB")).asString();
    // A user whose USUSENHA is null and whose SENLEB is blank gets false for any typed text, the
    // empty one included.
    const bool confere = (!principal.isNull() && senha == principal.asString())
                         || (!segunda.isEmpty() && senha == segunda);
    if (!confere) {
        q.close();
        TentativaFalhou();
        // The attempt that ended the program shows no further message.
        if (encerrando_) return;
        ui::Informar(QStringLiteral("Senha Inválida!"));
        EditSenha->setFocus();
        return;
    }
    const int codigo = int(q.field(QStringLiteral("USUCOD")).asInt());
    QString vendedor = q.field(QStringLiteral("VENDEDOR")).asTrimmed();
    // A blank salesperson is stored as "0".
    if (vendedor.isEmpty()) vendedor = QStringLiteral("0");
    const QString pesqTipo = q.field(QStringLiteral("PESQT")).asString();
    const int modulo = int(q.field(QStringLiteral("MODULO")).asInt());
    q.close();

    // The writes carry this user and need the token table; without it the
    // administrator is told, after the session is set.
    const bool tabelaGravacao = GravacaoDaSessaoPreparar(situacao, codigo);
    // The login mark first: a failure leaves the session as it was. Without
    // the token table no write is sent, this one neither (the administrator
    // is told below).
    if (tabelaGravacao) {
        const Db::Linha marca{QStringLiteral("USUARIO"), {{QStringLiteral("USUCOD"), codigo}},
                              {{QStringLiteral("USUCHEC"), QStringLiteral("B")}}};
        // The write's action runs the same USUCHEC='B' update that marca describes, keyed by the
        // user's code.
        Db::Gravar(Db::Registro(QStringLiteral("usuario"), {codigo}), QStringLiteral("a entrada do usuário"),
                   Db::Envio{marca.enviado, QString(), {}},
                   [&] {
                       DM1->Executar(QStringLiteral("Update USUARIO set USUCHEC='B' Where USUCOD=") + QString::number(codigo));
                       return QVariant();
                   },
                   marca);
    }
    Sessao.UsuarioCodigo = codigo;
    Sessao.UsuarioNome = usuario;
    Sessao.UsuarioVendedor = vendedor;
    Sessao.UsuarioPesqTipo = pesqTipo;
    Sessao.UsuarioModulo = modulo;
    Sessao.LoginEfetuado = true;
    // Told after the session is filled and before the dialog is accepted, so the login still
    // succeeds.
    if (!tabelaGravacao) ui::Erro(Db::MensagemGravacaoTabelaAdministrador());
    accept();
}

// Writes can be sent only when BALCAO_GRAVACAO exists, there is a row, and that row's value is 1.
// A missing column gives an index of -1 and so false. The identity, bank and table flag are set in
// every case.
bool GravacaoDaSessaoPreparar(const ResultSet& situacao, int usuario)
{
    const int coluna = situacao.indice(QStringLiteral("BALCAO_GRAVACAO"));
    const bool tabela = coluna >= 0 && !situacao.linhas.empty() && situacao.linhas.front().value(coluna).toInt() == 1;
    Db::GravacaoIdentidadeDefinir(QSysInfo::machineHostName(), usuario);
    Db::GravacaoBancoDefinir(DM1->ADOCExecut.destino().server, DM1->ADOCExecut.destino().database);
    Db::GravacaoTabelaDefinir(tabela);
    // A write that escaped the frame goes to the error log, for the maker.
    Db::EscritasForaRegistrador([](const QString& linha) {
        ErroSqlRegistrar(linha, QStringLiteral("Balcao"), QStringLiteral("Db::Gravar"), QStringLiteral("Escrita fora de Db::Gravar"));
    });
    return tabela;
}

void TFLogin::TentativaFalhou()
{
    Login.LoginTentativas = qint16(Login.LoginTentativas + 1);
    // The fourth failure ends the program: counts 1 to 3 only warn.
    if (Login.LoginTentativas > 3) {
        ui::Erro(QStringLiteral("Cancelada tentativa de Login. O Sistema será Fechado!"));
        Encerrar();
    }
}

void TFLogin::BBCancelarClick() { Encerrar(); }

void TFLogin::Encerrar()
{
    // Encerrar and done call each other; this flag stops the second call, so ProgramaEncerrar runs
    // once per opening.
    if (encerrando_) return;
    encerrando_ = true;
    ProgramaEncerrar();
    // The base done is called directly, not the override, so it does not come back here.
    if (isVisible()) QDialog::done(QDialog::Rejected);
}

void TFLogin::done(int r)
{
    QDialog::done(r);
    // Leaving the dialog without a login ends the program, whoever showed it.
    if (!Sessao.LoginEfetuado) Encerrar();
}

void TFLogin::keyPressEvent(QKeyEvent* e)
{
    // Escape must not leave the dialog (and so end the program) by accident.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFLogin::mousePressEvent(QMouseEvent* e)
{
    // Other buttons go to the default handling.
    if (e->button() != Qt::LeftButton) return QDialog::mousePressEvent(e);
    // The whole dialog is its caption: the window manager moves it when it can.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    // When the system move is not available, the dialog drags itself, keeping the offset from its
    // top-left corner to the pointer.
    arrastando_ = true;
    arrasto_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TFLogin::mouseMoveEvent(QMouseEvent* e)
{
    // Moves only while the left button is held after a press on the dialog.
    if (arrastando_ && (e->buttons() & Qt::LeftButton)) move(e->globalPosition().toPoint() - arrasto_);
    else QDialog::mouseMoveEvent(e);
}

void TFLogin::mouseReleaseEvent(QMouseEvent* e)
{
    // Any release ends a manual drag.
    arrastando_ = false;
    QDialog::mouseReleaseEvent(e);
}
