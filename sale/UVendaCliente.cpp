/*
 * The customer field of the sale screen: it searches customers by typed text, offers the matches
 * in a grid, attaches the chosen one to the open sale, then fills the screen with the customer's
 * data and alerts. Keys, exit and button clicks reach the handlers through eventFilter and the
 * actions made in the constructor. A search runs through pesquisarEListar and ClientePesquisar,
 * and a pick through ClienteListaEscolher and then ClienteInformar. ClienteInformar writes the
 * sale's header first, then sets Sessao.ClienteCodigo, then calls ClienteCarregar and alertasLer.
 * All of these share the global ClienteVenda, Sessao and Venda. ClienteEventosAtivos keeps the
 * screen's own writes to the field from starting a search.
 */
#include "UVendaCliente.h"

#include "UVendaEscritas.h"
#include "UVendaVida.h"
#include "platform/db/Pendencia.h"

#include "UDMPE.h"
#include "UMensagemClient.h"
#include "UTabelaModelo.h"
#include "UVendaEstado.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "customers/UCadClie.h"
#include "customers/UCapFotosWebcam.h"
#include "customers/UPastClie.h"
#include "customers/UPesqClie.h"
#include "platform/db/Escrita.h"
#include "platform/ui/Ui.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

// The shared state of the customer field: the chosen code and name, the code last loaded, the
// customer whose alerts were read, the length of the last search and the flag that turns the
// field's change event on or off.
ClienteVendaEstado ClienteVenda;

namespace {

// Returns whether CodigoNumero read the text as a number; codigo takes whatever CodigoNumero gives
// even when it fails.
bool codigoLer(const QString& texto, qint64& codigo)
{
    bool ok = false;
    codigo = CodigoNumero(texto, &ok);
    return ok;
}

QString naoCadastrado() { return QStringLiteral("Cliente não cadastrado!"); }

// True only when a customer is set and it is the session's default one; with no customer set it is
// false, whatever ClientePadrao holds.
bool clientePadrao() { return !Sessao.ClienteCodigo.isEmpty() && Sessao.ClienteCodigo == Sessao.ClientePadrao; }

// Pauses a timer for the length of a dialog and resumes it only when it ran.
struct TimerPausa {
    QTimer* t;
    bool ativo;
    // Stops the timer only if it was running, and the destructor restarts only that one, so a
    // stopped timer stays stopped after the dialog; a null timer is left alone.
    explicit TimerPausa(QTimer* timer) : t(timer), ativo(timer && timer->isActive()) { if (ativo) t->stop(); }
    ~TimerPausa() { if (ativo) t->start(); }
};

} // namespace

// Builds the search in one of two forms. With textoCompleto it passes the text through
// dbo.FN_CATALOG_CONTAINS and matches the name with CONTAINS, and the name and fancy name are
// joined by " ] ". Otherwise it escapes the text for LIKE and wraps it in %: for "ana" the pattern
// '%ana%' is tried on code, name, fancy name, CPF and CNPJ, and the names are joined by " - ".
// Customers with situation 'E' never match.
QString ClientePesquisaSql(const QString& texto, bool textoCompleto, bool somenteTipo1, const QString& condicaoExtra)
{
    QString sql;
    if (textoCompleto) {
        sql = QStringLiteral("DECLARE @CONDICAO VARCHAR(2000) SET @CONDICAO=") + SqlTexto(texto)
            + QStringLiteral(" SET @CONDICAO=dbo.FN_CATALOG_CONTAINS(@CONDICAO)")
            + QStringLiteral(" Select CLIECODIGO,isnull(CLIENOME,'')+' ] '+isnull(CLIEFANTASIA,'') CLIENOME,CASE CLIEFISIJUR when 'F' then ")
            + QStringLiteral("CLIECPF else CLIECNPJ end DOC From CLIENTE Where CLIESITUACAO<>'E'")
            + QStringLiteral("  and CONTAINS(CLIENOME ,@CONDICAO)");
    } else {
        const QString padrao = SqlTexto(QLatin1Char('%') + PesquisaLikeEscapar(texto) + QLatin1Char('%'));
        sql = QStringLiteral("Select CLIECODIGO,isnull(CLIENOME,'')+' - '+isnull(CLIEFANTASIA,'') CLIENOME,CASE CLIEFISIJUR when 'F' then "
                             "CLIECPF else CLIECNPJ end DOC From CLIENTE Where CLIESITUACAO<>'E' and (CLIECODIGO LIKE ")
            + padrao + QStringLiteral(" OR CLIENOME like ") + padrao + QStringLiteral(" OR CLIEFANTASIA LIKE ") + padrao
            + QStringLiteral(" OR CLIECPF like ") + padrao + QStringLiteral(" OR CLIECNPJ like ") + padrao + QLatin1Char(')');
    }
    // Restricts the matches to records of TIPCAD 1.
    if (somenteTipo1) sql += QStringLiteral(" and TIPCAD=1");
    // condicaoExtra is added as given, after the WHERE conditions and before the ordering, so it
    // must be SQL that continues the condition.
    return sql + condicaoExtra + QStringLiteral(" Order by CLIENOME");
}

// One row for the customer: its phones joined by " - " with their notes, the document and its
// label by person type, the limit (0 when null) and the credit balance as the sum of VALCRE-VALDEB
// (0 when there are none). Customers with situation 'E' give no row.
QString ClienteCarregarSql(qint64 cliente)
{
    return QStringList{
        QStringLiteral(
            "SELECT ISNULL(CLIENOME,'')  nome,(SELECT STRING_AGG(RTRIM(FONE)+' '+RTRIM(ISNULL(OBS,'')), ' - ') FROM CLIENTE_FONE F "
            "WHERE F.CLIECODIGO=C.CLIECODIGO) fone,DATNASC nascimento,CLIEOBS,DESCLASS classif,ISNULL(CLIELIMICRED,0) limit,"
            "CLIESITUACAO,ISNULL(LIBERADO,'N') lib,CASE CLIEFISIJUR WHEN 'F' THEN CLIECPF ELSE CLIECNPJ END DOC,CASE CLIEFISIJUR "
            "WHEN 'F' THEN 'C.P.F.' ELSE 'C.N.P.J.' END NDOC,isnull((SELECT SUM(VALCRE-VALDEB) FROM CLIENTE_CRED_DEB CD WHERE "
            "CD.CLIECODIGO=C.CLIECODIGO),0) cred"),
        QStringLiteral("FROM CLIENTE C"),
        QStringLiteral("left join CLIENTE_CLASS on CODCLASS=CLASS"),
        QStringLiteral("WHERE CLIECODIGO=") + QString::number(cliente) + QStringLiteral(" AND CLIESITUACAO<>'E'"),
    }.join(QLatin1Char('\n'));
}

// The six actions are made in the order of their indices (Pesquisar, Adicionar, Alterar, Foto,
// Alerta, Financeiro), so the captions and icons must stay in that order.
// ComboBox2PropertiesButtonClick maps the index back to its handler.
TClienteVenda::TClienteVenda(const ClienteTela& tela, QObject* parent) : QObject(parent), t_(tela)
{
    const char* textos[6] = {"Pesquisar Cliente", "Adicionar Cliente", "Alterar Cliente", "Capturar foto", "Alerta",
                             "Financeiro do Cliente"};
    const QStyle::StandardPixmap icones[6] = {QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogNewFolder,
                                              QStyle::SP_FileDialogDetailedView, QStyle::SP_DesktopIcon,
                                              QStyle::SP_MessageBoxWarning, QStyle::SP_DirHomeIcon};
    for (int i = 0; i < 6; ++i) {
        botoes_[i] = new QAction(QString::fromUtf8(textos[i]), this);
        botoes_[i]->setToolTip(botoes_[i]->text());
        // The icons come from the combo's style, so without a combo the actions have none.
        if (t_.ComboBox2) botoes_[i]->setIcon(t_.ComboBox2->style()->standardIcon(icones[i]));
        // Each action carries its index in the lambda, so one dispatcher serves all six.
        connect(botoes_[i], &QAction::triggered, this, ui::guardado([this, i] { ComboBox2PropertiesButtonClick(i); }));
    }
    // Alterar, Foto and Alerta stay hidden until a customer is loaded or an alert is found.
    botoes_[Alterar]->setVisible(false);
    botoes_[Foto]->setVisible(false);
    botoes_[Alerta]->setVisible(false);

    if (t_.ComboBox2) {
        // Only an editable combo has a line edit. Without one no buttons are placed and only the
        // combo's own events are filtered.
        if (QLineEdit* le = t_.ComboBox2->lineEdit()) {
            edicao_ = le;
            for (QAction* a : botoes_) le->addAction(a, QLineEdit::TrailingPosition);
            // The buttons the field draws for its actions are the field's own parts.
            for (QToolButton* b : le->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
                if (b->objectName().isEmpty()) b->setObjectName(QStringLiteral("qt_botao_acao"));
            // Both the line edit and the combo are filtered, since key events may reach either of
            // them.
            le->installEventFilter(this);
        }
        t_.ComboBox2->installEventFilter(this);
        connect(t_.ComboBox2, &QComboBox::editTextChanged, this, ui::guardado([this] { ComboBox2PropertiesChange(); }));
    }
    if (t_.DBGrid7) {
        // Activating a row of the grid picks that customer, as Enter does in the filter below.
        connect(t_.DBGrid7, &QTableView::activated, this, ui::guardado([this] { ClienteListaEscolher(); }));
        t_.DBGrid7->installEventFilter(this);
    }
}

// Routes the events. Enter on the field runs ComboBox2KeyPress and Enter on the grid picks the
// row, and both are consumed. A key release on the line edit goes to ComboBox2KeyUp and is passed
// on. Leaving the combo runs ComboBox2Exit only when ui::CampoDeixado accepts the focus change.
// Each handler runs inside ui::Protegido.
bool TClienteVenda::eventFilter(QObject* o, QEvent* e)
{
    // Compared, never asked: the field may be going away while its parts still send events.
    const bool campo = t_.ComboBox2 && (o == t_.ComboBox2 || o == edicao_);
    if (campo && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            ui::Protegido([this] { ComboBox2KeyPress(); });
            // Consumed, so the combo's own Enter handling does not also run.
            return true;
        }
    } else if (campo && e->type() == QEvent::KeyRelease && o == edicao_) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        ui::Protegido([this, k] { ComboBox2KeyUp(k); });
    } else if (o == t_.ComboBox2 && e->type() == QEvent::FocusOut) {
        if (ui::CampoDeixado(e)) ui::Protegido([this] { ComboBox2Exit(); });
    } else if (o == t_.DBGrid7 && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            ui::Protegido([this] { ClienteListaEscolher(); });
            return true;
        }
    }
    return QObject::eventFilter(o, e);
}

// Empty when the screen has no combo.
QString TClienteVenda::campoTexto() const { return t_.ComboBox2 ? t_.ComboBox2->currentText() : QString(); }

// Saves the flag and puts it back rather than setting it true, so a write made while
// ClienteCarregar has events off leaves them off.
void TClienteVenda::campoEscrever(const QString& texto)
{
    if (!t_.ComboBox2) return;
    // The screen's own writes never search.
    const bool ativos = ClienteVenda.ClienteEventosAtivos;
    ClienteVenda.ClienteEventosAtivos = false;
    t_.ComboBox2->setEditText(texto);
    ClienteVenda.ClienteEventosAtivos = ativos;
}

// With no checker given the server counts as reachable.
bool TClienteVenda::conexaoOk() const { return !t_.ConexaoVerificar || t_.ConexaoVerificar(); }

bool TClienteVenda::listaVisivel() const { return t_.DBGrid7 && !t_.DBGrid7->isHidden(); }

// Returns true only when a query ran. PesquisaTamanho keeps the length of the last text searched.
// If the length has not changed and the grid shows, the key press is taken as a pick: searching
// "ana" and pressing Enter again on "ana" chooses the highlighted row instead of searching. Empty
// text records length 0 and searches nothing.
bool TClienteVenda::ClientePesquisar()
{
    const QString texto = campoTexto();
    if (texto.size() != ClienteVenda.PesquisaTamanho) {
        ClienteVenda.PesquisaTamanho = int(texto.size());
    } else if (listaVisivel()) {
        ClienteListaEscolher();
        return false;
    }
    if (texto.isEmpty()) return false;

    const QString sql = ClientePesquisaSql(texto, Sessao.ParamFullTexCli, Venda.Opcoes.OpcaoVendedorCliente,
                                           Venda.Param.ParamTipCliVen);
    StoredProc& sp = DMPE->ADOSPCliente;
    // The query is put on the procedure even when the server is unreachable; only opening it
    // depends on the connection.
    sp.set(QStringLiteral("SQL"), sql);
    if (!conexaoOk()) return false;
    sp.abrir();
    // When the screen has a list model the rows are copied into it as code, name and document.
    // Without one, callers read the procedure's result directly.
    if (t_.lista) {
        t_.lista->limpar();
        const SqlQuery& r = sp.resultado();
        for (int i = 0; i < r.recordCount(); ++i)
            t_.lista->adicionar({r.fieldAt(i, QStringLiteral("CLIECODIGO")).asString(),
                                 r.fieldAt(i, QStringLiteral("CLIENOME")).asString(),
                                 r.fieldAt(i, QStringLiteral("DOC")).asString()});
    }
    return true;
}

// Places the grid just below the combo, in its parent's coordinates, spanning from the leftmost to
// the rightmost of the combo and the code field, at least 160 high. For example, a combo at x=100
// with width 300 and a code field at x=20 with width 60 give left 20 and width 380. DBGrid7 must
// exist.
void TClienteVenda::listaPosicionar()
{
    QWidget* pai = t_.DBGrid7->parentWidget();
    if (!pai || !t_.ComboBox2) return;
    const QPoint sob = pai->mapFromGlobal(t_.ComboBox2->mapToGlobal(QPoint(0, t_.ComboBox2->height())));
    int esquerda = sob.x();
    int direita = sob.x() + t_.ComboBox2->width();
    if (t_.cxCurrencyEdit1) {
        const int x = pai->mapFromGlobal(t_.cxCurrencyEdit1->mapToGlobal(QPoint(0, 0))).x();
        esquerda = std::min(esquerda, x);
        direita = std::max(direita, x + t_.cxCurrencyEdit1->width());
    }
    t_.DBGrid7->setGeometry(esquerda, sob.y(), direita - esquerda, std::max(t_.DBGrid7->height(), 160));
}

// No match hides the grid. One match is picked at once. Several show the grid with its first row
// current.
void TClienteVenda::pesquisarEListar()
{
    if (!ClientePesquisar()) return;
    // Counts rows where ClientePesquisar put them: the list model if any, else the procedure's
    // result.
    const int linhas = t_.lista ? t_.lista->rowCount() : DMPE->ADOSPCliente.resultado().recordCount();
    if (linhas == 0) {
        if (t_.DBGrid7) t_.DBGrid7->hide();
        return;
    }
    if (t_.DBGrid7) {
        listaPosicionar();
        t_.DBGrid7->show();
        t_.DBGrid7->raise();
        // The first row is made current so Enter or activation picks it without moving.
        t_.DBGrid7->setCurrentIndex(t_.DBGrid7->model() ? t_.DBGrid7->model()->index(0, 0) : QModelIndex());
    }
    if (linhas == 1) ClienteListaEscolher();
}

// Picks the current row of the grid, or row 0 when none is current. A row past the end returns
// without change. The name is set before ClienteInformar so the loading sees it, and it is put
// back if attaching fails.
void TClienteVenda::ClienteListaEscolher()
{
    int linha = 0;
    if (t_.DBGrid7 && t_.DBGrid7->currentIndex().isValid()) linha = t_.DBGrid7->currentIndex().row();
    QString codigo, nome;
    if (t_.lista) {
        if (linha >= t_.lista->rowCount()) return;
        codigo = t_.lista->valor(linha, 0).toString();
        nome = t_.lista->valor(linha, 1).toString();
    } else {
        const SqlQuery& r = DMPE->ADOSPCliente.resultado();
        if (linha >= r.recordCount()) return;
        codigo = r.fieldAt(linha, QStringLiteral("CLIECODIGO")).asString();
        nome = r.fieldAt(linha, QStringLiteral("CLIENOME")).asString();
    }
    const QString nomeAnterior = ClienteVenda.ClienteNome;
    ClienteVenda.ClienteNome = nome;
    ClienteVenda.ClienteEscolhido = codigo;
    try {
        ClienteInformar();
    } catch (...) {
        // Not attached: the name stays the one of the sale's customer.
        ClienteVenda.ClienteNome = nomeAnterior;
        // Rethrown so the abort or error still ends the event after the name is restored.
        throw;
    }
    // ClienteCarregar may have replaced ClienteNome with the stored name, so the field shows the
    // name from the database.
    campoEscrever(ClienteVenda.ClienteNome);
    if (t_.ResumoCliente) t_.ResumoCliente(campoTexto());
    if (t_.DBGrid7) t_.DBGrid7->hide();
}

// Attaches ClienteEscolhido as the sale's customer. Empty clears the field. An unknown or
// non-numeric code gives an error and clears it. A lost sale opening is settled next. An open
// sale's header is then written, and only after that do the session, screen and alerts take the
// new customer. Every failure path puts ClienteEscolhido back to the session's customer.
void TClienteVenda::ClienteInformar()
{
    if (ClienteVenda.ClienteEscolhido.trimmed().isEmpty()) {
        ClienteLimpar();
        return;
    }
    qint64 codigo = 0;
    // A code that is not a number counts as not registered without asking the server.
    bool existe = codigoLer(ClienteVenda.ClienteEscolhido, codigo);
    if (existe)
        existe = !DM1->Abrir(QStringLiteral("SELECT CLIENOME FROM CLIENTE WHERE CLIESITUACAO NOT IN('E') and CLIECODIGO=")
                             + QString::number(codigo))
                      .eof();
    if (!existe) {
        ui::Erro(naoCadastrado());
        ClienteLimpar();
        return;
    }
    // Drops the choice: the chosen code goes back to the customer the session and header hold.
    auto manter = [] { ClienteVenda.ClienteEscolhido = Sessao.ClienteCodigo; };
    // A sale this screen opened whose answer was lost is taken first, so the
    // new customer goes to it rather than to a second sale opened beside it.
    // While the server cannot tell, the customer stays and nothing is sent.
    if (!Venda.VendaAberta && t_.VendaAberturaAcertar) {
        try {
            t_.VendaAberturaAcertar();
        } catch (const DbError& e) {
            manter();
            if (t_.cxCurrencyEdit1) t_.cxCurrencyEdit1->setText(Sessao.ClienteCodigo);
            ui::Erro(e.mensagem());
            // The abort ends the method here, so neither the session nor the screen take the new
            // customer.
            ui::Abortar();
        }
    }
    // The open sale's header takes the customer first: until it has, the
    // screen and every later call keep the customer the header holds.
    if (Venda.VendaAberta) {
        // With the server unreachable the choice is dropped quietly, with no message and no load.
        if (!conexaoOk()) {
            manter();
            return;
        }
        qint64 pedido = 0;
        // A sale number that does not read as a number gives 0.
        codigoLer(Sessao.VendaPedido, pedido);
        const QString venda = QStringLiteral(" Where PEDIDO=") + QString::number(pedido) + QStringLiteral(" and EMPCODIGO=")
                              + QString::number(Sessao.EmpresaCodigo);
        const int empresa = Sessao.EmpresaCodigo;
        try {
            // On the sale's one road: after a lost answer its token tells the
            // outcome. One it cannot tell yet stays with the sale until its
            // next move.
            // A loaded sale's customer is attached as when typed: one the
            // header already holds sends nothing, untold.
            VendaGravar(
                empresa, QString::number(pedido),
                VendaEnvio{VendaEscrita::Cliente, QStringLiteral("o cliente da venda"), {{QStringLiteral("CLIECODIGO"), codigo}},
                           QStringLiteral("cliente %1").arg(codigo), {}, true},
                [&] {
                    // The update writes the customer into the sale's header. The Db::Linha after
                    // it names the same SAIDA row by company and order, with the CLIECODIGO value
                    // the row should end with.
                    DM1->Executar(QStringLiteral("Update SAIDA set CLIECODIGO=") + QString::number(codigo) + venda);
                    return QVariant();
                },
                Db::Linha{QStringLiteral("SAIDA"), {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), pedido}},
                          {{QStringLiteral("CLIECODIGO"), codigo}}});
        } catch (const ui::Abort&) {
            // The sale takes no edit (finished here, told what it owes) or was
            // no longer open (told, the screen reset): the customer stays.
            manter();
            if (t_.cxCurrencyEdit1) t_.cxCurrencyEdit1->setText(Sessao.ClienteCodigo);
            // The code field is reset to the session's customer before the abort goes on up.
            throw;
        } catch (const std::exception& e) {
            manter();
            if (t_.cxCurrencyEdit1) t_.cxCurrencyEdit1->setText(Sessao.ClienteCodigo);
            // Only a database error can mark its outcome as unknown; any other exception is
            // reported as a change that was not made.
            const auto* db = dynamic_cast<const DbError*>(&e);
            // Unknown is not "not changed": the message says which it is.
            if (db && db->incerto()) ui::Erro(db->mensagem());
            else ui::Erro(QStringLiteral("O cliente da venda não foi alterado: ") + QString::fromUtf8(e.what()).trimmed());
            ui::Abortar();
        }
    }
    // Reached only when no sale is open or its header took the customer.
    Sessao.ClienteCodigo = QString::number(codigo);
    ClienteCarregar();
    if (Venda.VendaAberta && t_.VendaSomarProduto) t_.VendaSomarProduto();
    alertasLer();
}

// Reads the alerts once per customer: ClienteAlertaCliente keeps the customer already read, so
// loading the same customer again shows nothing new until ClienteLimpar or ClienteAlterar clears
// it. The marker is set before the connection check, so with the server unreachable that
// customer's alerts are not tried again until the marker is cleared.
void TClienteVenda::alertasLer()
{
    if (ClienteVenda.ClienteAlertaCliente == Sessao.ClienteCodigo) return;
    ClienteVenda.ClienteAlertaCliente = Sessao.ClienteCodigo;
    if (t_.Memo1) t_.Memo1->clear();
    if (t_.Panel1) t_.Panel1->hide();
    botoes_[Alerta]->setVisible(false);
    if (!conexaoOk()) return;
    SqlQuery& q = DM1->Abrir(QStringList{
        QStringLiteral("select TIPALV,MENALV,CONTATO,TIPVIS,USUARIO from CLIENTE_ALERT_VENDA C"),
        QStringLiteral("left join USUARIO U on U.USUCOD=C.USUCOD where ATIVSN='S' AND CLICOD=") + Sessao.ClienteCodigo});
    if (q.eof()) return;
    botoes_[Alerta]->setVisible(true);
    // TIPVIS picks how the alert shows: 1 only the button, 2 the panel, 3 a warning box, 4 the
    // message dialog; other values show only the button.
    ClienteVenda.ClienteAlertaTipo = int(q.field(QStringLiteral("TIPVIS")).asInt());
    QStringList linhas;
    // Adds a line only for a field that is not empty after trimming, with its prefix.
    const auto linha = [&](const QString& prefixo, const QString& campo) {
        const QString v = q.field(campo).asTrimmed();
        if (!v.isEmpty()) linhas << prefixo + v;
    };
    linha(QString(), QStringLiteral("TIPALV"));
    linha(QString(), QStringLiteral("MENALV"));
    linha(QStringLiteral("Contato: "), QStringLiteral("CONTATO"));
    linha(QStringLiteral("Cadatrado por: "), QStringLiteral("USUARIO"));
    if (t_.Memo1) t_.Memo1->setPlainText(linhas.join(QLatin1Char('\n')));
    switch (ClienteVenda.ClienteAlertaTipo) {
    case 1: break;
    case 2: if (t_.Panel1) t_.Panel1->show(); break;
    case 3: ui::Avisar(linhas.join(QLatin1Char('\n'))); break;
    case 4: alertaMensagemMostrar(); break;
    default: break;
    }
}

// The dialog gets the customer through the global MensagemClient before it runs, and the alert
// text is copied from Memo1.
void TClienteVenda::alertaMensagemMostrar()
{
    TFMensagemClient f(t_.ComboBox2 ? t_.ComboBox2->window() : nullptr);
    MensagemClient.MensagemClientCliente = Sessao.ClienteCodigo;
    f.cxMemo1->setPlainText(t_.Memo1 ? t_.Memo1->toPlainText() : QString());
    ui::ModalExecutar(f);
}

// The alert button shows the alert again in the way of its type: 3 a warning box, 4 the dialog,
// anything else the panel.
void TClienteVenda::ClienteAlertaMostrar()
{
    if (ClienteVenda.ClienteAlertaTipo == 3) ui::Avisar(t_.Memo1 ? t_.Memo1->toPlainText() : QString());
    else if (ClienteVenda.ClienteAlertaTipo == 4) alertaMensagemMostrar();
    else if (t_.Panel1) t_.Panel1->show();
}

// Fills the screen from Sessao.ClienteCodigo, which must be a number of an existing customer, or
// it informs and aborts. The sale number is set to "0" when empty, so the balance below always
// gets a number. Events stay off from the name write until the fields are filled.
void TClienteVenda::ClienteCarregar()
{
    if (Sessao.VendaPedido.trimmed().isEmpty()) Sessao.VendaPedido = QStringLiteral("0");
    qint64 codigo = 0;
    if (!codigoLer(Sessao.ClienteCodigo, codigo)) {
        ui::Informar(naoCadastrado());
        ui::Abortar();
    }
    SqlQuery& q = DM1->Abrir(ClienteCarregarSql(codigo));
    if (q.eof()) {
        ui::Informar(naoCadastrado());
        ui::Abortar();
    }
    const QString nome = q.field(QStringLiteral("nome")).asString();
    const QString fone = q.field(QStringLiteral("fone")).asString();
    const QDate nascimento = q.field(QStringLiteral("nascimento")).asDate();
    const QString obs = q.field(QStringLiteral("CLIEOBS")).asString();
    const QString classif = q.field(QStringLiteral("classif")).asString();
    const QString situacao = q.field(QStringLiteral("CLIESITUACAO")).asTrimmed();
    const QString doc = q.field(QStringLiteral("DOC")).asString();
    const QString ndoc = q.field(QStringLiteral("NDOC")).asString();
    const Money credito = q.field(QStringLiteral("cred")).asMoney();

    ClienteVenda.ClienteEventosAtivos = false;
    const bool padrao = clientePadrao();
    // For the default customer the name is written only on its first load, so a name typed over it
    // stays on reloads.
    if (!(padrao && ClienteVenda.ClienteCarregado == Sessao.ClienteCodigo)) campoEscrever(nome);
    botoes_[Alterar]->setVisible(true);
    botoes_[Foto]->setVisible(true);
    ClienteVenda.ClienteCredito = credito;

    // A real customer gets the details memo, document, situation, birthday icon and person type.
    // The default customer has them hidden or reset, with situation "N" and balance zero.
    if (!padrao) {
        if (t_.infoItem) t_.infoItem->setVisible(Venda.Param.ParamVisuObsCli);
        ClienteVenda.ClienteNome = nome;
        if (t_.cxMemo1) {
            QStringList linhas{QStringLiteral("Dados do Cliente"),
                               ndoc + QStringLiteral(" : ") + doc + QStringLiteral(" Aniversario ")
                                   + (nascimento.isValid() ? nascimento.toString(QStringLiteral("dd/MM/yyyy")) : QString()),
                               QStringLiteral("Telefone : ") + fone};
            if (!classif.isEmpty()) linhas << QStringLiteral("Classificação : ") + classif;
            linhas << QStringLiteral("Observação do cliente:") << obs;
            t_.cxMemo1->setPlainText(linhas.join(QLatin1Char('\n')));
            t_.cxMemo1->moveCursor(QTextCursor::Start);
        }
        ClienteVenda.ClienteDocumento = doc;
        ClienteVenda.ClienteSituacao = situacao;
        // The birthday icon shows when the birth month is the current month, whatever the day.
        if (t_.Image12) t_.Image12->setVisible(nascimento.isValid() && nascimento.month() == QDate::currentDate().month());
        if (t_.cxImageComboBox2) {
            // A document of 18 characters selects the item with data "S", any other "N"; an item
            // that is not found leaves the selection as it is.
            const int i = t_.cxImageComboBox2->findData(doc.size() == 18 ? QStringLiteral("S") : QStringLiteral("N"));
            if (i >= 0) t_.cxImageComboBox2->setCurrentIndex(i);
        }
    } else {
        if (t_.Image12) t_.Image12->hide();
        if (t_.infoItem) t_.infoItem->hide();
        botoes_[Alterar]->setVisible(false);
        botoes_[Foto]->setVisible(false);
        if (t_.Panel3) t_.Panel3->hide();
        LegendaAvisoDefinir(t_.legenda, QString());
        ClienteVenda.ClienteDocumento.clear();
        ClienteVenda.ClienteSituacao = QStringLiteral("N");
        ClienteStatus.ClienteSaldo = Money();
    }

    if (t_.cxCurrencyEdit1) t_.cxCurrencyEdit1->setText(Sessao.ClienteCodigo);
    if (t_.ResumoCliente) t_.ResumoCliente(campoTexto());
    if (t_.cxTextEdit1) t_.cxTextEdit1->clear();
    ClienteVenda.ClienteEventosAtivos = true;

    if (t_.Label4) {
        t_.Label4->setText(situacao == QLatin1String("B")   ? QStringLiteral("Cliente Bloqueado")
                           : situacao == QLatin1String("P") ? QStringLiteral("Cliente com precadastro")
                                                            : QString());
    }
    // Blocked gives level 4, pre-registered level 2, any other level 1. The level is also kept in
    // the "icone" property beside the pixmap.
    const int nivel = situacao == QLatin1String("B") ? 4 : situacao == QLatin1String("P") ? 2 : 1;
    if (t_.Label4Icone) {
        t_.Label4Icone->setPixmap(StatusIcone(nivel).pixmap(16, 16));
        t_.Label4Icone->setProperty("icone", nivel);
    }

    // Only a real customer gets the situation banner, its addresses and its balance; the default
    // customer shows the sale's address instead.
    if (!padrao) {
        const QString banner = ClienteSituacaoVerificar(Sessao.ClienteCodigo, ClienteVenda.ClienteSituacao,
                                                        Venda.Param.ParamConsultaCliente);
        ClienteBannerMostrar(banner, Venda.Param.ParamMensagemBanner, t_.Memo2, t_.Panel3, t_.legenda, t_.TCorMensagem);
        if (t_.EnderecosCarregar) t_.EnderecosCarregar();
        ClienteSaldoCalcular(Sessao.ClienteCodigo, Sessao.VendaPedido);
    } else if (t_.EnderecoVendaMostrar) {
        t_.EnderecoVendaMostrar();
    }
    // The limit is weighed against the sale's total and its analysed installments, which are zero
    // when the screen gives no callback.
    ClienteLimiteMostrar(t_.limite, t_.VendaValorTotal ? t_.VendaValorTotal() : Money(),
                         t_.VendaParcelasAnalise ? t_.VendaParcelasAnalise() : Money());

    if (t_.infoLegenda)
        t_.infoLegenda->setText(QStringLiteral("Informação do Cliente - Credito ") + ClienteVenda.ClienteCredito.toBr(2)
                                + QLatin1Char(' '));
    if (t_.ResumoCredito) t_.ResumoCredito(ClienteVenda.ClienteCredito);
    // Marks this code as loaded, which the default-customer test above uses on the next load.
    ClienteVenda.ClienteCarregado = Sessao.ClienteCodigo;
}

// Resets every trace of the customer, including the alert and loaded markers, so the next customer
// rereads its alerts and rewrites its name. The field is emptied through campoEscrever so no
// search starts, and it is made editable again.
void TClienteVenda::ClienteLimpar()
{
    ClienteVenda.ClienteCredito = Money();
    Sessao.ClienteCodigo.clear();
    ClienteVenda.ClienteEscolhido.clear();
    ClienteVenda.ClienteAlertaCliente.clear();
    ClienteVenda.ClienteCarregado.clear();
    if (t_.EntregaLimpar) t_.EntregaLimpar();
    for (QWidget* w : {t_.Image12, t_.Panel3, t_.Panel1, t_.limite.item10})
        if (w) w->hide();
    botoes_[Alerta]->setVisible(false);
    botoes_[Alterar]->setVisible(false);
    botoes_[Foto]->setVisible(false);
    if (t_.cxCurrencyEdit1) t_.cxCurrencyEdit1->clear();
    campoEscrever(QString());
    for (QLineEdit* e : {t_.cxTextEdit2, t_.cxTextEdit1})
        if (e) e->clear();
    for (QPlainTextEdit* m : {t_.cxMemo1, t_.Memo1})
        if (m) m->clear();
    if (t_.Label4) t_.Label4->clear();
    if (t_.limite.Label10) t_.limite.Label10->clear();
    if (t_.ResumosLimpar) t_.ResumosLimpar();
    if (t_.ComboBox2) {
        t_.ComboBox2->setEnabled(true);
        if (t_.ComboBox2->lineEdit()) t_.ComboBox2->lineEdit()->setReadOnly(false);
    }
    if (t_.legenda) {
        t_.legenda->setText(Venda.Param.ClientePesquisaTitulo);
        LegendaAvisoDefinir(t_.legenda, QString());
    }
    if (t_.infoLegenda) t_.infoLegenda->setText(QStringLiteral("Informação do Cliente"));
    ClienteVenda.ClienteSituacao = QStringLiteral("N");
}

// On Enter with the default customer, or with the loaded customer's name unchanged, focus moves
// on. The search still runs, and with an unchanged length and a visible grid it picks the row
// instead.
void TClienteVenda::ComboBox2KeyPress()
{
    if (clientePadrao() || campoTexto() == ClienteVenda.ClienteNome) {
        if (t_.ControleSeguinte) t_.ControleSeguinte();
    }
    pesquisarEListar();
}

// F5 opens the search dialog; Down moves into the grid only when it shows.
void TClienteVenda::ComboBox2KeyUp(int tecla)
{
    if (tecla == Qt::Key_F5) ClientePesquisaAbrir();
    else if (tecla == Qt::Key_Down && listaVisivel()) FocoDefinir(t_.DBGrid7);
}

void TClienteVenda::ComboBox2PropertiesChange()
{
    // Searching as the user types needs ParamPesqCliK set to "S" and events on, so writes made by
    // the screen never search.
    if (Venda.Param.ParamPesqCliK != QLatin1String("S") || !ClienteVenda.ClienteEventosAtivos) return;
    ClienteVenda.ClientePesquisaTexto = campoTexto();
    pesquisarEListar();
}

void TClienteVenda::ComboBox2PropertiesButtonClick(int botao)
{
    switch (botao) {
    case Pesquisar: ClientePesquisaAbrir(); break;
    case Adicionar: ClienteIncluir(); break;
    case Alterar: ClienteAlterar(); break;
    case Foto: ClienteFotoCapturar(); break;
    case Alerta: ClienteAlertaMostrar(); break;
    case Financeiro: ClienteFinanceiroAbrir(); break;
    default: break;
    }
}

// Leaving the field keeps the customer when the name is unchanged or the default customer is
// loaded. Empty text clears it. A visible grid takes the focus for a pick. Otherwise the customer
// is cleared when no code shows or no customer has exactly the typed name. Every path that clears
// also restarts TimerListClient.
void TClienteVenda::ComboBox2Exit()
{
    const QString texto = campoTexto();
    if (texto == ClienteVenda.ClienteNome) return;
    if (texto.isEmpty()) {
        ClienteLimpar();
        if (t_.TimerListClient) t_.TimerListClient->start();
        return;
    }
    if (clientePadrao()) return;   // the consumer's own name stays
    ClienteVenda.ClientePesquisaTexto = texto;
    if (listaVisivel()) {
        FocoDefinir(t_.DBGrid7);
        return;
    }
    if (!t_.cxCurrencyEdit1 || t_.cxCurrencyEdit1->text().trimmed().isEmpty()) {
        ClienteLimpar();
    } else if (DM1->Abrir(QStringLiteral("Select CLIECODIGO From CLIENTE Where CLIENOME=") + SqlTexto(texto)).eof()) {
        ClienteLimpar();
    }
    if (t_.TimerListClient) t_.TimerListClient->start();
}

void TClienteVenda::ClientePesquisaAbrir()
{
    // Timer4 is paused while the search dialog runs and restarted after it only if it was running.
    TimerPausa pausa(t_.Timer4);
    TFPesqClie f(t_.ComboBox2 ? t_.ComboBox2->window() : nullptr);
    const PesqClieResposta r = PesqClieAbrir(f, true, true);
    if (r.selecionou) {
        ClienteVenda.ClienteEscolhido = QString::number(r.codigo);
        ClienteInformar();
        FocoDefinir(t_.Edit1);
    } else {
        FocoDefinir(t_.ComboBox2);
    }
}

// Opens an empty record, and only a saved one is attached.
void TClienteVenda::ClienteIncluir()
{
    // Through the record's one opener: a record opened from inside this one
    // (its partner search) leaves this one's customer alone.
    const CadClieResposta r = CadClieAbrir(t_.ComboBox2 ? t_.ComboBox2->window() : nullptr, {true, 0, Venda.ChequesRestrito});
    if (r.gravado) {
        ClienteVenda.ClienteEscolhido = QString::number(r.codigo);
        ClienteInformar();
    }
}

// For the default customer the delivery data opens before the permission check, so it opens even
// for a user who cannot change customers. The chosen code takes the dialog's answer even when
// nothing was saved, but only a save attaches it.
void TClienteVenda::ClienteAlterar()
{
    if (Sessao.ClienteCodigo.trimmed().isEmpty()) return;
    if (clientePadrao() && t_.EntregaDadosAbrir) t_.EntregaDadosAbrir();
    if (Venda.AcessoClienteAlterar != QLatin1String("S")) {
        ui::Erro(QStringLiteral("Usuário sem permissão!"));
        return;
    }
    qint64 codigo = 0;
    if (!codigoLer(Sessao.ClienteCodigo, codigo)) return;
    const CadClieResposta r =
        CadClieAbrir(t_.ComboBox2 ? t_.ComboBox2->window() : nullptr, {false, int(codigo), Venda.ChequesRestrito});
    ClienteVenda.ClienteEscolhido = QString::number(r.codigo);
    // An alert written in the record shows at once, saved or not: it is stored already.
    if (r.alertaAlterado) ClienteVenda.ClienteAlertaCliente.clear();
    if (r.gravado) ClienteInformar();
    else if (r.alertaAlterado) alertasLer();
}

void TClienteVenda::ClienteFotoCapturar()
{
    if (Sessao.ClienteCodigo.isEmpty()) return;
    TFCapFotosWebcam f(t_.ComboBox2 ? t_.ComboBox2->window() : nullptr);
    // The webcam dialog gets the customer through the global CapFotosWebcam before it runs.
    CapFotosWebcam.WebcamCliente = Sessao.ClienteCodigo;
    ui::ModalExecutar(f);
}

// Needs a customer other than "0" and the consult permission. The person type goes as "F" when the
// stored document has 14 characters and "J" otherwise, with the name as the field shows it.
void TClienteVenda::ClienteFinanceiroAbrir()
{
    if (Sessao.ClienteCodigo.isEmpty() || Sessao.ClienteCodigo == QLatin1String("0")) return;
    if (Venda.AcessoClienteConsultar != QLatin1String("S")) {
        ui::Informar(QStringLiteral("Usuário sem permissão!"));
        return;
    }
    TFPastClie f(t_.ComboBox2 ? t_.ComboBox2->window() : nullptr);
    PastClie.PastClieCliente = Sessao.ClienteCodigo;
    PastClie.PastClieNome = campoTexto();
    PastClie.PastClieTipoPessoa = ClienteVenda.ClienteDocumento.size() == 14 ? QStringLiteral("F") : QStringLiteral("J");
    PastClie.PastClieDocumento = ClienteVenda.ClienteDocumento;
    ui::ModalExecutar(f);
}
