// The customer record's sale alerts.
#include "UCadClieAlertas.h"
#include "UCadClie.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The alert types offered in CBTipoAlerta, the first one blank; linhaMostrar looks up a stored
// TIPALV by this text and falls back to the blank entry when the text is not in the list.
const char* const Tipos[] = {"", "Classificação", "Fechamento mensal", "Ligar pra o cliente, liberar entrega", "NFe e Boleto na entrega",
                             "Restrição"};
// Display text for a stored TIPVIS, indexed by that number, with index 0 blank. Callers clamp the
// index to 0..4, so an out-of-range value shows as the nearest end: 7 shows entry 4, and -1 shows
// the blank.
const char* const ListaApresentacao[] = {"", "Lembrete oculto", "Lembrete na tela", "Mensagem Peguena", "Mensagem Grande"};

// A valid date becomes a quoted compact literal and an invalid date becomes SQL null. A blank
// "Avisar ate" field therefore stores an alert with no expiry, which the list query treats as
// never expired.
QString dataSql(const QDate& d) { return d.isValid() ? QLatin1Char('\'') + DataCompactaFormatar(d) + QLatin1Char('\'') : QStringLiteral("null"); }

// The audit line's prefix, chosen by action code: 1 is include, 2 is change and 4 is delete. Any
// other code reads as activation, including the 7 that AlertaReativarSql sends.
QString auditoriaTexto(int acao)
{
    switch (acao) {
    case 1: return QStringLiteral("Incluir Alerta para o cliente na venda obs:");
    case 2: return QStringLiteral("Alterar Alerta para o cliente na venda obs:");
    case 4: return QStringLiteral("Excluir Alerta para o cliente na venda obs:");
    default: return QStringLiteral("Ativar Alerta para o cliente na venda obs:");
    }
}

}  // namespace

// Returns two pieces: the query and its ATIVSN filter. The stat column is 'N' when inactive and
// 'V' when active with DATVEN before today, otherwise ATIVSN. A null DATVEN compares as today, so
// it is never 'V'. Example: an active alert due yesterday lists as 'V', so the grid shows the
// warning icon.
QStringList AlertasListaSql(int cliente, bool ativos)
{
    return {QStringLiteral(
                "select CODALV,case when ATIVSN='N' then 'N' when isnull(DATVEN,cast(getdate() as date))<cast(getdate() as date) then 'V' "
                "else ATIVSN end stat,DBO.FN_DATAFORMAT(DATLAN,'HH','HH') DATLAN,TIPALV,MENALV,DBO.FN_DATAFORMAT(DATVEN,'HH','HH') DATVEN,"
                "TIPVIS,CONTATO,U.USUARIO CADASTRO,DBO.FN_DATAFORMAT(DATCAN,'HH','HH')+' por '+UC.USUARIO can,"
                "DBO.FN_DATAFORMAT(DATVEN,'D','D') VEN from CLIENTE_ALERT_VENDA A left join USUARIO U ON U.USUCOD=A.USUCOD "
                "left join USUARIO UC ON UC.USUCOD=USUCAN where CLICOD=") +
                QString::number(cliente),
            ativos ? QStringLiteral("and ATIVSN='S'") : QStringLiteral("and ATIVSN='N'")};
}

// Calls the log procedure with company, the fixed 245 (also the access code direito checks), user,
// action and alert code. The code goes in as raw text, so the include can pass the batch variable
// @COD instead of a number; the prefix and message are joined by a carriage return.
QString AlertaAuditoriaSql(int acao, const QString& codigo, const QString& mensagem)
{
    return QStringLiteral("EXEC sp_log_sistema %1,245,%2,%3,%4,0,")
               .arg(Sessao.EmpresaCodigo)
               .arg(Sessao.UsuarioCodigo)
               .arg(acao)
               .arg(codigo) +
           SqlTexto(auditoriaTexto(acao) + QLatin1Char('\r') + mensagem);
}

// XACT_ABORT makes any failing statement roll back both the insert and its audit row. The closing
// select returns the new code and the dates already formatted as the grid's Data, Avisar ate and
// hidden VEN columns want them.
QStringList AlertaIncluirSql(int cliente, const AlertaDados& a)
{
    // SCOPE_IDENTITY: a trigger's own insert must not give the alert another code.
    return {QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("DECLARE @COD INT"), QStringLiteral("BEGIN TRAN"),
            QStringLiteral("INSERT INTO CLIENTE_ALERT_VENDA(CLICOD,TIPALV,MENALV,DATVEN,TIPVIS,CONTATO,USUCOD)"),
            QStringLiteral("VALUES(%1,").arg(cliente) + SqlTexto(a.tipo) + QLatin1Char(',') + SqlTexto(a.mensagem) + QLatin1Char(',') +
                dataSql(a.avisarAte) + QLatin1Char(',') + QString::number(a.apresentacao) + QLatin1Char(',') + SqlTexto(a.contato) +
                QLatin1Char(',') + QString::number(Sessao.UsuarioCodigo) + QLatin1Char(')'),
            QStringLiteral("SELECT @COD=SCOPE_IDENTITY()"),
            AlertaAuditoriaSql(1, QStringLiteral("@COD"), a.mensagem), QStringLiteral("COMMIT TRAN"),
            QStringLiteral("select @COD codigo,DBO.FN_DATAFORMAT(DATLAN,'HH','HH') DATLAN,DBO.FN_DATAFORMAT(DATVEN,'HH','HH') DATVEN, "
                           "DBO.FN_DATAFORMAT(DATVEN,'D','D') VEN from CLIENTE_ALERT_VENDA where CODALV=@COD")};
}

// The update and its audit row share one transaction. The trailing select reads DATVEN back in two
// formats: one for the visible Avisar ate column and the plain one (VEN) that linhaMostrar puts
// back in the editor.
QStringList AlertaAlterarSql(const AlertaDados& a)
{
    const QString codigo = QString::number(a.codigo);
    return {QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN"),
            QStringLiteral("UPDATE CLIENTE_ALERT_VENDA SET TIPALV=") + SqlTexto(a.tipo) + QStringLiteral(",MENALV=") + SqlTexto(a.mensagem) +
                QStringLiteral(",DATVEN=") + dataSql(a.avisarAte) + QStringLiteral(",TIPVIS=") + QString::number(a.apresentacao) +
                QStringLiteral(",CONTATO=") + SqlTexto(a.contato) + QStringLiteral(" WHERE CODALV=") + codigo,
            AlertaAuditoriaSql(2, codigo, a.mensagem), QStringLiteral("COMMIT TRAN"),
            QStringLiteral("select DBO.FN_DATAFORMAT(DATVEN,'HH','HH') DATVEN,DBO.FN_DATAFORMAT(DATVEN,'D','D') VEN from "
                           "CLIENTE_ALERT_VENDA where CODALV=") +
                codigo};
}

// Deactivation records who cancelled and when, with getdate() taking the server's clock, and logs
// action 4.
QStringList AlertaDesativarSql(int codigo, const QString& mensagem)
{
    return {QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN"),
            QStringLiteral("UPDATE CLIENTE_ALERT_VENDA SET USUCAN=%1,ATIVSN='N',DATCAN=getdate()").arg(Sessao.UsuarioCodigo),
            QStringLiteral(" WHERE CODALV=%1").arg(codigo), AlertaAuditoriaSql(4, QString::number(codigo), mensagem),
            QStringLiteral("COMMIT TRAN")};
}

// Reactivation clears the cancelling user and date again, so the row matches what AlertaAtivoLinha
// expects for an active alert, and logs action 7.
QStringList AlertaReativarSql(int codigo, const QString& mensagem)
{
    return {QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN"),
            QStringLiteral("UPDATE CLIENTE_ALERT_VENDA SET USUCAN=null,ATIVSN='S',DATCAN=null WHERE CODALV=%1").arg(codigo),
            AlertaAuditoriaSql(7, QString::number(codigo), mensagem), QStringLiteral("COMMIT TRAN")};
}

// The object is parented to the page, so it lives and dies with it. Every widget gets an object
// name so it can be found by name, as the shared CadClie helpers do.
TCadClieAlertas::TCadClieAlertas(TFCadClie* form, QWidget* pagina) : QObject(pagina), form_(form)
{
    setObjectName(QStringLiteral("Alertas"));
    auto botao = [pagina](const char* nome, const char* legenda) { return CadClieBotao(pagina, nome, legenda); };
    BNovoAlerta = botao("BNovoAlerta", "Novo Alerta");
    BConfirmarAlerta = botao("BConfirmarAlerta", "Confirmar");
    BCancelarAlerta = botao("BCancelarAlerta", "Cancelar");
    CKAtivos = new QCheckBox(QStringLiteral("Listar alertas Ativos"), pagina);
    CKAtivos->setObjectName(QStringLiteral("CKAtivos"));
    CKAtivos->setChecked(true);
    CBTipoAlerta = new QComboBox(pagina);
    CBTipoAlerta->setObjectName(QStringLiteral("CBTipoAlerta"));
    for (const char* t : Tipos) CBTipoAlerta->addItem(QString::fromUtf8(t));
    CBApresentacao = new QComboBox(pagina);
    CBApresentacao->setObjectName(QStringLiteral("CBApresentacao"));
    const char* const legendas[] = {"Lembrete oculto", "Lembrete na tela", "Mensagem Pequena", "Mensagem com contatos"};
    // Item data holds the TIPVIS numbers 1..4, which editor() sends and linhaMostrar looks up.
    // limpar selects data 4 as the default for a new alert.
    for (int i = 0; i < 4; ++i) CBApresentacao->addItem(QString::fromUtf8(legendas[i]), i + 1);
    EditContatoAlerta = new QLineEdit(pagina);
    EditContatoAlerta->setObjectName(QStringLiteral("EditContatoAlerta"));
    EditAvisarAte = new QLineEdit(pagina);
    EditAvisarAte->setObjectName(QStringLiteral("EditAvisarAte"));
    // The mask lets the field stay blank. Blank or impossible dates parse as invalid, and
    // ConfirmarClick tells the two apart by whether any digits were typed.
    EditAvisarAte->setInputMask(QStringLiteral("00/00/0000;_"));
    MemoAlerta = new QPlainTextEdit(pagina);
    MemoAlerta->setObjectName(QStringLiteral("MemoAlerta"));

    cxGridAlertas = new Grade(pagina);
    cxGridAlertas->setObjectName(QStringLiteral("cxGridAlertas"));
    ADOQAlertas = new TabelaModelo({QStringLiteral("Status"), QStringLiteral("Data"), QStringLiteral("Tipo"), QStringLiteral("Contato"),
                                    QStringLiteral("Avisar ate"), QStringLiteral("Mensagem"), QString::fromUtf8("Tipo de apresentação"),
                                    QString::fromUtf8("Usuário"), QStringLiteral("Cancelamento"), QStringLiteral("CODALV"),
                                    QStringLiteral("VEN"), QStringLiteral("TIPVIS")},
                                   cxGridAlertas);
    const QStyle* s = pagina->style();
    // One icon per status code, matching the three values the list query's stat column can take.
    ADOQAlertas->definirImagem(Status, QStringLiteral("S"), s->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Ativo"));
    ADOQAlertas->definirImagem(Status, QStringLiteral("V"), s->standardIcon(QStyle::SP_MessageBoxWarning), QStringLiteral("Vencido"));
    ADOQAlertas->definirImagem(Status, QStringLiteral("N"), s->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Inativo"));
    cxGridAlertas->definirModelo(ADOQAlertas);
    // These hidden columns carry the alert code, the plain due date and the numeric presentation,
    // which linhaMostrar and the writes read back from the row.
    for (int c : {Codigo, Vencimento, TipoVisual}) cxGridAlertas->colunaVisivel(c, false);
    // The row button sits in the Data column. Its caption follows CKAtivos, because on the
    // inactive list the same button reactivates instead of deactivating.
    cxGridAlertas->definirBotoes(Data, {QStringLiteral("Desativar")});

    auto* raiz = new QVBoxLayout(pagina);
    auto* barra = new QHBoxLayout;
    barra->addWidget(BNovoAlerta);
    barra->addWidget(CKAtivos);
    barra->addStretch();
    raiz->addLayout(barra);
    raiz->addWidget(cxGridAlertas, 1);
    auto* editor = new QGridLayout;
    editor->addWidget(new QLabel(QStringLiteral("Tipo"), pagina), 0, 0);
    editor->addWidget(CBTipoAlerta, 0, 1);
    editor->addWidget(new QLabel(QStringLiteral("Contato"), pagina), 0, 2);
    editor->addWidget(EditContatoAlerta, 0, 3);
    editor->addWidget(new QLabel(QStringLiteral("Avisar ate "), pagina), 0, 4);
    editor->addWidget(EditAvisarAte, 0, 5);
    editor->addWidget(new QLabel(QStringLiteral("Mensagem"), pagina), 1, 0);
    editor->addWidget(MemoAlerta, 1, 1, 1, 5);
    editor->addWidget(new QLabel(QString::fromUtf8("Tipo de apresentação"), pagina), 2, 0);
    editor->addWidget(CBApresentacao, 2, 1);
    editor->addWidget(BConfirmarAlerta, 2, 4);
    editor->addWidget(BCancelarAlerta, 2, 5);
    raiz->addLayout(editor);

    connect(BNovoAlerta, &QPushButton::clicked, this, ui::guardado([this] { NovoAlertaClick(); }));
    connect(BConfirmarAlerta, &QPushButton::clicked, this, ui::guardado([this] { ConfirmarClick(); }));
    connect(BCancelarAlerta, &QPushButton::clicked, this, ui::guardado([this] { CancelarClick(); }));
    // Switching lists relabels the row button and rereads the grid, except while a new alert is
    // being typed; rereading calls limpar and would wipe the editor.
    connect(CKAtivos, &QCheckBox::toggled, this, ui::guardado([this] {
                cxGridAlertas->definirBotoes(Data, {CKAtivos->isChecked() ? QStringLiteral("Desativar") : QStringLiteral("Ativar")});
                if (!novo_) AlertasVendaListar();
            }));
    connect(cxGridAlertas, &Grade::linhaMudou, this, ui::guardado([this] {
                if (!novo_) linhaMostrar();
            }));
    connect(cxGridAlertas, &Grade::botaoClicado, this, ui::guardado([this](int linha, int, int) { LinhaBotaoClick(linha); }));
}

// Puts the editor in its empty state. Setting codigo_ to "0" makes the next ConfirmarClick include
// a new alert rather than change one.
void TCadClieAlertas::limpar()
{
    CBTipoAlerta->setCurrentIndex(0);
    EditContatoAlerta->clear();
    EditAvisarAte->clear();
    EditAvisarAte->setCursorPosition(0);
    MemoAlerta->clear();
    CBApresentacao->setCurrentIndex(CBApresentacao->findData(4));
    codigo_ = QStringLiteral("0");
}

// Clears the editor, then refills the grid in the column order of the enum columns. Signals are
// blocked so that emptying and refilling the model does not fire linhaMudou and load a row into
// the editor.
void TCadClieAlertas::AlertasVendaListar()
{
    limpar();
    SqlQuery& q = DM1->Abrir(AlertasListaSql(CadClie.CadClieCodigo, CKAtivos->isChecked()));
    const QSignalBlocker b(cxGridAlertas);
    ADOQAlertas->limpar();
    for (q.first(); !q.eof(); q.next()) {
        auto c = [&q](const char* n) { return q.field(QLatin1String(n)).asTrimmed(); };
        const int tipvis = int(q.field(QStringLiteral("TIPVIS")).asInt());
        ADOQAlertas->adicionar({c("stat"), c("DATLAN"), c("TIPALV"), c("CONTATO"), c("DATVEN"), q.field(QStringLiteral("MENALV")).asString(),
                                QString::fromUtf8(ListaApresentacao[std::clamp(tipvis, 0, 4)]), c("CADASTRO"), c("can"), c("CODALV"),
                                c("VEN"), tipvis});
    }
    q.close();
}

// Does nothing while a new alert is being typed, so switching pages does not lose the text.
void TCadClieAlertas::PaginaMostrar()
{
    if (novo_) return;
    AlertasVendaListar();
    const int n = ADOQAlertas->rowCount();
    if (n == 0) {
        limpar();
        return;
    }
    cxGridAlertas->tabela()->setFocus();
    cxGridAlertas->linhaDefinir(0);
    cxGridAlertas->linhaDefinir(std::min(1, n - 1));
    linhaMostrar();
}

// Ignores an out-of-range row, such as -1 on an empty grid. The editor gets the plain VEN date,
// not the display column, so the date fits the input mask.
void TCadClieAlertas::linhaMostrar()
{
    const int l = cxGridAlertas->linhaAtual();
    if (l < 0 || l >= ADOQAlertas->rowCount()) return;
    auto v = [this, l](int c) { return ADOQAlertas->valor(l, c); };
    codigo_ = v(Codigo).toString();
    const int tipo = CBTipoAlerta->findText(v(Tipo).toString());
    CBTipoAlerta->setCurrentIndex(tipo >= 0 ? tipo : 0);
    EditContatoAlerta->setText(v(Contato).toString());
    EditAvisarAte->setText(v(Vencimento).toString());
    EditAvisarAte->setCursorPosition(0);
    MemoAlerta->setPlainText(v(Mensagem).toString());
    CBApresentacao->setCurrentIndex(CBApresentacao->findData(v(TipoVisual).toInt()));
}

bool TCadClieAlertas::direito(const char* operacao)
{
    if (AcessoVerificar(QLatin1String(operacao), 245) == u"S") return true;
    ui::Informar(QString::fromUtf8("Usuário sem permissão!"));
    return false;
}

// Reads the editor into an alert. A codigo_ of 0 marks a new one. A blank or impossible date
// becomes an invalid QDate, and a presentation without item data falls back to 4.
AlertaDados TCadClieAlertas::editor() const
{
    AlertaDados a;
    a.codigo = codigo_.toInt();
    a.tipo = CBTipoAlerta->currentText();
    a.mensagem = MemoAlerta->toPlainText();
    a.contato = EditContatoAlerta->text();
    a.avisarAte = QDate::fromString(EditAvisarAte->text(), QStringLiteral("dd/MM/yyyy"));
    a.apresentacao = CBApresentacao->currentData().isValid() ? CBApresentacao->currentData().toInt() : 4;
    return a;
}

void TCadClieAlertas::NovoAlertaClick()
{
    if (!direito("I")) return;
    limpar();
    novo_ = true;
    CBTipoAlerta->setFocus();
}

void TCadClieAlertas::ConfirmarClick()
{
    const AlertaDados a = editor();
    if (!direito(a.codigo == 0 ? "I" : "A")) return;
    // A date typed that does not exist ("31/02/2026") is refused, not stored as none.
    if (!NumerosExtrair(EditAvisarAte->text()).isEmpty() && !a.avisarAte.isValid()) {
        ui::Erro(QStringLiteral("Data invalida!"));
        EditAvisarAte->setFocus();
        return;
    }
    // A new customer must have its row before an alert can carry its CLICOD. If that row cannot be
    // ensured, nothing is written.
    if (!form_->LateralClienteGarantir()) return;
    const QString apresentacao = QString::fromUtf8(ListaApresentacao[std::clamp(a.apresentacao, 0, 4)]);
    // A new alert is written through CadClieLinhaGravar, which is given the row to look for
    // (customer and sent values) and the @COD name. When the answer is lost, or the row is already
    // there, g.valor holds the code found.
    if (a.codigo == 0) {
        QString codigo, datlan, datven, ven;
        const int cliente = CadClie.CadClieCodigo;
        const Db::Gravacao g = CadClieLinhaGravar(
            Db::Registro(QStringLiteral("cliente.lateral"), {QStringLiteral("CLIENTE_ALERT_VENDA"), cliente}), QStringLiteral("o alerta"),
            AlertaNovaLinha(cliente, a, Sessao.UsuarioCodigo), [&] {
                SqlQuery& q = DM1->Abrir(AlertaIncluirSql(cliente, a));
                codigo = q.isEmpty() ? QString() : q.field(QStringLiteral("codigo")).asTrimmed();
                datlan = q.isEmpty() ? QString() : q.field(QStringLiteral("DATLAN")).asTrimmed();
                datven = q.isEmpty() ? QString() : q.field(QStringLiteral("DATVEN")).asTrimmed();
                ven = q.isEmpty() ? QString() : q.field(QStringLiteral("VEN")).asTrimmed();
                q.close();
                return QVariant();
            },
            {}, false, QStringLiteral("@COD"));
        // Example: the answer to the include is lost and the row is found with code 57. Then
        // achado is 57, the list is reread from the server and codigo_ becomes "57". Otherwise the
        // values the lambda read build the new grid row.
        const qint64 achado = g.respostaPerdida || g.jaGravada ? g.valor.toLongLong() : 0;
        form_->LateralGravada();
        if (achado > 0) {
            // Its answer was lost: the list as the server has it, on the alert found.
            CadClie.CadClieAlertaAlterado = true;
            novo_ = false;
            AlertasVendaListar();
            codigo_ = QString::number(achado);
            return;
        }
        CadClie.CadClieAlertaAlterado = true;
        novo_ = false;
        codigo_ = codigo.isEmpty() ? QStringLiteral("0") : codigo;
        // The new row is built locally from the editor, the server's formatted dates, status S and
        // the current user's name, without a reread.
        const int l = ADOQAlertas->adicionar({QStringLiteral("S"), datlan, a.tipo, a.contato, datven, a.mensagem, apresentacao,
                                              Sessao.UsuarioNome, QString(), codigo_, ven, a.apresentacao});
        // Blocks signals so that selecting the added row does not reload the editor from it.
        const QSignalBlocker b(cxGridAlertas);
        cxGridAlertas->linhaDefinir(l);
        return;
    }
    // The change and its audit row go together; one whose answer was lost is
    // read back (the row holding every value it sets) before it is sent again.
    // Confirmed as the editor shows it, it is judged against the server: a
    // row that already holds it is not sent (and leaves no audit row).
    Db::Leitura leitura = Db::ConferirLinhaAcima(AlertaLinha(a));
    leitura.lerAntes = true;
    QString datven, ven;
    bool respondeu = false;
    // On any failure the list is reread to show the server's state, and the exception is passed on
    // to the caller's guard.
    try {
        Db::Gravar(
            AlertaRegistro(a.codigo), QStringLiteral("a alteração do alerta"),
            Db::Envio{AlertaEnviado(a), QStringLiteral("alerta ") + QString::number(a.codigo), {}},
            [&] {
                SqlQuery& q = DM1->Abrir(AlertaAlterarSql(a));
                datven = q.isEmpty() ? QString() : q.field(QStringLiteral("DATVEN")).asTrimmed();
                ven = q.isEmpty() ? QString() : q.field(QStringLiteral("VEN")).asTrimmed();
                q.close();
                respondeu = true;
                return QVariant();
            },
            leitura);
    } catch (const std::exception&) {
        listaReler();
        throw;
    }
    CadClie.CadClieAlertaAlterado = true;
    novo_ = false;
    if (!respondeu) {
        // Found after a lost answer: the list as the server has it.
        listaReler();
        return;
    }
    // The grid row is patched only if the selected row is still the edited alert. Otherwise the
    // grid keeps its old values until the next reread.
    const int l = cxGridAlertas->linhaAtual();
    if (l < 0 || l >= ADOQAlertas->rowCount() || ADOQAlertas->valor(l, Codigo).toString() != codigo_) return;
    const std::pair<int, QVariant> valores[] = {{Tipo, a.tipo}, {Contato, a.contato}, {AvisarAte, datven}, {Mensagem, a.mensagem},
                                                {Apresentacao, apresentacao}, {Vencimento, ven}, {TipoVisual, a.apresentacao}};
    for (const auto& [c, v] : valores) ADOQAlertas->definir(l, c, v);
}

void TCadClieAlertas::listaReler()
{
    // Whatever the failure, the list shows what the server holds when it can be read.
    const int codigo = codigo_.toInt();
    ui::Protegido([this, codigo] {
        AlertasVendaListar();
        for (int l = 0; l < ADOQAlertas->rowCount(); ++l)
            if (ADOQAlertas->valor(l, Codigo).toInt() == codigo) {
                const QSignalBlocker b(cxGridAlertas);
                cxGridAlertas->linhaDefinir(l);
                linhaMostrar();
            }
    });
}

// Leaves new-alert mode and shows the selected row again, or empties the editor when the list is
// empty.
void TCadClieAlertas::CancelarClick()
{
    novo_ = false;
    if (ADOQAlertas->rowCount() > 0) linhaMostrar();
    else limpar();
}

void TCadClieAlertas::LinhaBotaoClick(int linha)
{
    if (linha < 0 || linha >= ADOQAlertas->rowCount()) return;
    const int codigo = ADOQAlertas->valor(linha, Codigo).toInt();
    // The editor's current text, not the row's own message, goes into the audit line of the
    // deactivation or reactivation.
    const QString mensagem = MemoAlerta->toPlainText();
    // An expired alert is still active and still shown at the sale: its button deactivates it too.
    if (ADOQAlertas->valor(linha, Status).toString() != u"N") {
        if (!direito("E")) return;
        if (!ui::Confirmar(QStringLiteral("Deseja mesmo Excluir este Registro?"))) return;
        if (!ativoGravar(codigo, false, mensagem)) return;
    } else {
        if (!direito("C")) return;
        if (!ui::Confirmar(QStringLiteral("Deseja mesmo Ativar este Registro?"))) return;
        if (!ativoGravar(codigo, true, mensagem)) return;
    }
    // After the write the row no longer belongs to the list on screen (active versus inactive), so
    // it is removed locally instead of rereading.
    CadClie.CadClieAlertaAlterado = true;
    ADOQAlertas->remover(linha);
    // While a new alert is being typed the editor is left alone. Otherwise it shows whichever row
    // the grid now has selected.
    if (!novo_) {
        if (ADOQAlertas->rowCount() > 0) linhaMostrar();
        else limpar();
    }
}

// Returns true only when this call sent the write. It returns false when the change was found
// already applied after a lost answer; the list has then been reread, so the caller must not
// remove the row again. Other failures throw.
bool TCadClieAlertas::ativoGravar(int codigo, bool ativo, const QString& mensagem)
{
    // With its audit row, once: a write whose answer was lost is read back
    // (the alert in the state it sets) before it is sent again.
    bool respondeu = false;
    const Db::Linha linha = AlertaAtivoLinha(codigo, ativo, Sessao.UsuarioCodigo);
    try {
        Db::Gravar(
            AlertaRegistro(codigo), ativo ? QStringLiteral("a reativação do alerta") : QString::fromUtf8("a exclusão do alerta"),
            Db::Envio{linha.enviado, QStringLiteral("alerta ") + QString::number(codigo), {}},
            [&] {
                DM1->Executar(ativo ? AlertaReativarSql(codigo, mensagem) : AlertaDesativarSql(codigo, mensagem));
                respondeu = true;
                return QVariant();
            },
            Db::ConferirLinhaAcima(linha));
    } catch (const std::exception&) {
        listaReler();
        throw;
    }
    if (respondeu) return true;
    // Found after a lost answer: the list as the server has it.
    CadClie.CadClieAlertaAlterado = true;
    listaReler();
    return false;
}

// Record key under "cliente.alerta" for one alert code, used by the change, deactivation and
// reactivation writes.
QString AlertaRegistro(int codigo) { return Db::Registro(QStringLiteral("cliente.alerta"), {codigo}); }

// The column values a change sends, by column name. A blank date is sent as a null QVariant so it
// compares equal to a null DATVEN.
QVariantMap AlertaEnviado(const AlertaDados& a)
{
    return {{QStringLiteral("TIPALV"), a.tipo},
            {QStringLiteral("MENALV"), a.mensagem},
            {QStringLiteral("DATVEN"), a.avisarAte.isValid() ? QVariant(a.avisarAte) : QVariant()},
            {QStringLiteral("TIPVIS"), a.apresentacao},
            {QStringLiteral("CONTATO"), a.contato}};
}

// An existing alert located by CODALV, with the editor's values as what the server row must hold.
Db::Linha AlertaLinha(const AlertaDados& a)
{
    return Db::Linha{QStringLiteral("CLIENTE_ALERT_VENDA"), {{QStringLiteral("CODALV"), a.codigo}}, AlertaEnviado(a), {}, {}};
}

// A new alert, looked for by its customer, with the user code added to the compared values. CODALV
// fills the last place, which the rows for existing alerts leave empty.
Db::Linha AlertaNovaLinha(int cliente, const AlertaDados& a, int usuario)
{
    QVariantMap enviado = AlertaEnviado(a);
    enviado.insert(QStringLiteral("USUCOD"), usuario);
    return Db::Linha{QStringLiteral("CLIENTE_ALERT_VENDA"), {{QStringLiteral("CLICOD"), cliente}}, enviado, {}, QStringLiteral("CODALV")};
}

// Deactivation expects ATIVSN 'N' and the cancelling user. Reactivation expects ATIVSN 'S' with
// USUCAN and DATCAN both null, as AlertaReativarSql leaves them.
Db::Linha AlertaAtivoLinha(int codigo, bool ativo, int usuario)
{
    // DATCAN is the server's clock: no value is sent for it to compare.
    QVariantMap enviado{{QStringLiteral("ATIVSN"), ativo ? QStringLiteral("S") : QStringLiteral("N")},
                        {QStringLiteral("USUCAN"), ativo ? QVariant() : QVariant(usuario)}};
    if (ativo) enviado.insert(QStringLiteral("DATCAN"), QVariant());
    return Db::Linha{QStringLiteral("CLIENTE_ALERT_VENDA"), {{QStringLiteral("CODALV"), codigo}}, enviado, {}, {}};
}
