// The sale screen's shell: the start-up at the first show, the workstation
// options, the company's settings on the screen, the reset between sales,
// the timers and the keyboard's actions.
#include "Principal.h"
#include "core/UMemoria.h"

#include "UFinalizacao.h"
#include "UInicio.h"
#include "UListaLeitura.h"
#include "UPagamento.h"
#include "UParametrosEmpresa.h"
#include "UTabelaModelo.h"
#include "UTimers.h"
#include "UTransferencias.h"
#include "UVendaDeixada.h"
#include "UVendaEstado.h"
#include "UVendaVida.h"
#include "UVendaTotais.h"
#include "UVendedor.h"
#include "UBarraFerramentas.h"
#include "UCaixaMenu.h"
#include "core/Sessao.h"
#include "core/UAltenticarUsu.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "core/ULogin.h"
#include "finance/URetiradaCaix.h"
#include "finance/UTransfCaixa.h"
#include "history/UEntragaVendaFutura.h"
#include "history/UMultFunct.h"
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Ui.h"
#include "products/UPromocao.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include "platform/widgets/DataHoraEdit.h"
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

void TFPrincipal::Abrir()
{
    // The program's first opening runs the start-up, and with it the login,
    // before the window appears: the login comes up alone, at once, and the
    // screen is shown once, already holding the session, when it is answered.
    QTimer::singleShot(0, this, [this] {
        // Until then a message of the start-up is the only window: closing it
        // must not end the program.
        const bool sair = QApplication::quitOnLastWindowClosed();
        QApplication::setQuitOnLastWindowClosed(false);
        ui::Protegido([this] { FormShow(); });
        QApplication::setQuitOnLastWindowClosed(sair);
        if (ProgramaEncerrando()) return;
        inicioFeito_ = true;
        show();
    });
}

void TFPrincipal::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (e->spontaneous()) return;
    if (inicioFeito_) {
        inicioFeito_ = false;
        return;
    }
    // The start-up runs after the window is on screen, inside the event guard.
    QTimer::singleShot(0, this, [this] { ui::Protegido([this] { FormShow(); }); });
}

void TFPrincipal::closeEvent(QCloseEvent* e)
{
    bool fechar = true;
    ui::Protegido([this, &fechar] {
        switch (VidaPermissao(VidaEstado(), EntradaVenda::Fechar)) {
        case Permissao::Perguntar:
            // A sale the server finished (or may have) is never cancelled: it
            // stays as the server holds it and is offered its step when loaded.
            fechar = ui::Confirmar(VidaPendenteMensagem()
                                   + QStringLiteral("\rDeseja fechar assim mesmo? O que falta fica pendente e será oferecido "
                                                    "quando a venda for carregada de novo."));
            return;
        default: break;
        }
        // A sale this screen opened whose answer was lost is taken, to be
        // cancelled below rather than left open on the server.
        if (!Venda.VendaAberta && VendaAberturaAcertar) {
            try {
                VendaAberturaAcertar();
            } catch (const DbError& e) {
                fechar = ui::Confirmar(e.mensagem() + QStringLiteral("\rDeseja fechar assim mesmo?"));
                return;
            }
        }
        if (!Venda.VendaAberta) return;
        const QString venda = Venda.Tipo.VendaTipoNome + QStringLiteral(" Nº ") + Sessao.VendaPedido.trimmed();
        fechar = false;
        if (VendaPendenteCancelar) VendaPendenteCancelar();
        // The sale could not be cancelled: the operator decides.
        if (!Venda.VendaAberta) fechar = true;
        else if (VendaCancelamentoPendente(Sessao.EmpresaCodigo, Sessao.VendaPedido))
            fechar = ui::Confirmar(QStringLiteral("Não se sabe ainda se ") + venda
                                   + QStringLiteral(" foi cancelada. Deseja fechar assim mesmo?"));
        else
            fechar = ui::Confirmar(venda + QStringLiteral(" não foi cancelada e continua aberta no servidor. Deseja fechar assim mesmo?"));
    });
    if (!fechar) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

void TFPrincipal::FormShow()
{
    // The start-up takes the fields' focus and resets them: the pages take
    // input while it runs (the login, modal, holds the operator meanwhile).
    Balcao = BalcaoInicio{false, {}};
    if (cxPageControl2) cxPageControl2->setEnabled(true);
    try {
        FormShowPassos();
    } catch (const ui::Abort&) {
        Balcao.falha = QStringLiteral("o login não foi feito.");
        BalcaoMostrar();
        throw;
    } catch (const std::exception& e) {
        Balcao.falha = QString::fromUtf8(e.what()).trimmed();
        BalcaoMostrar();
        throw;
    }
    Balcao.concluido = true;
    BalcaoMostrar();
}

void TFPrincipal::BalcaoMostrar()
{
    // A counter whose start-up stopped takes nothing typed or clicked: no
    // sale, customer or search may run without its company, user and rights.
    if (cxPageControl2) cxPageControl2->setEnabled(Balcao.concluido);
    if (dxBarManager1Bar1) dxBarManager1Bar1->setEnabled(Balcao.concluido);
    statusAtualizar();
}

void TFPrincipal::FormShowPassos()
{
    TelaInicialMontar();
    // 1. The screen's starting values.
    Sessao.AppId = QStringLiteral("4");
    Sessao.AppVersao = QStringLiteral("5");
    Venda.TelaPronta = false;
    Venda.ChequesRestrito = false;
    Venda.TimersIniciados = false;
    Sessao.VendaPedido = QStringLiteral("0");
    Sessao.ClienteCodigo.clear();
    Venda.VendaReaberta = false;
    Venda.TransferenciaModo = QStringLiteral("E");

    // 2. What start-up allocated and freed goes back to the system.
    MemoriaLiberar();

    // 3. The pages are ready; the items page is shown.
    Timer4.stop();
    Venda.TelaPronta = true;
    cxPageControl2->setCurrentWidget(cxTabSheet3);

    // 4. The terminal number.
    Sessao.TerminalNumero = TerminalNumeroLer(Paths::caminhoWindows(QStringLiteral("C:\\ConfTerminal.sys")));

    // 5. Seller, indicator, product and item fields; the workstation options.
    cxComboBox1->setCurrentText(QString());
    cxComboBox2->setCurrentText(QString());
    for (QLineEdit* e : {Edit1, Label1, Edit2, Edit3, Edit4, Edit5, Edit6}) e->clear();
    Venda.IniArquivoNome = Paths::iniPrograma();
    OpcoesIniLer();

    // 6. The session, once.
    if (!Venda.TelaIniciada) {
        const ParametroInicial p = ParametroInicialDecodificar(Sessao.UsuarioNome);
        bool porParametro = false;
        if (p.presente && ParametroInicialHabilitado(Venda.IniArquivoNome)) porParametro = SessaoPorParametro(p);
        if (!porParametro) {
            // A parameter this workstation does not accept is no user name.
            if (p.presente) Sessao.UsuarioNome.clear();
            Sessao.EmpresaCodigo = EmpresaMinimaLer();
        }
        Venda.EmpresaInicial = porParametro ? p.empresa : 0;
        if (!porParametro) {
            ui::ModalExecutar(LoginFormulario());
            if (ProgramaEncerrando() || !Sessao.LoginEfetuado) ui::Abortar();
        }
        PaginasCompletar();
        Label2->setText(Sessao.UsuarioNome);
        if (Sessao.UsuarioModulo > 0) {
            Venda.VendaTipo = QString::number(Sessao.UsuarioModulo);
            TipoSaidaCarregar();
        }
        LojaSelecao loja;
        EmpresaSelecionar(Venda.EmpresaInicial, &loja);
        LojaSelecaoAplicar(loja);
        if (Venda.EmpresaInicial > 0) Sessao.EmpresaCodigo = Venda.EmpresaInicial;
        Timer3.start();
        Timer3Timer();
        Venda.TelaIniciada = true;
        // What was left unknown when the program last ended, now that the server can be asked.
        Db::DiarioAcertar();
    }

    PaginasCompletar();

    // 7. The sale configuration.
    Venda.ClienteObrigatorio = VendaConfiguracaoLer();

    // 8. The customer panel and the screen are reset.
    if (ClientePainelLimpar) ClientePainelLimpar();
    VendaTelaLimpar();

    // 9. The timers.
    Timer8.start();
    Timer4.setInterval(Intervalo::Transferencias);
    if (Venda.Opcoes.OpcaoTransferencias) Timer4.start();
    else Timer4.stop();
    Venda.TimersIniciados = true;

    // 10. The user's rights on the customer module.
    AcessoClienteLer();

    // 11, 12. The focus, then the promotions question and the company load.
    // Before the window is up the field is given the focus it takes when the window appears.
    if (isVisible()) FocoDefinir(cxCurrencyEdit1);
    else cxCurrencyEdit1->setFocus(Qt::OtherFocusReason);
    Timer7.start();
    TimerAtualEmp.start();

    // 13. The update check, once per program.
    if (AtualizacaoIniciar) {
        try {
            AtualizacaoIniciar();
        } catch (...) {
            // A check that cannot start leaves the counter working.
        }
    }

    // 14.
    lercodigovenda();
    statusAtualizar();
}

void TFPrincipal::OpcoesIniLer()
{
    Venda.IniArquivoNome = Paths::iniPrograma();
    Venda.Opcoes = ::OpcoesIniLer(Venda.IniArquivoNome);
    const OpcoesEstacao& o = Venda.Opcoes;
    if (o.OpcaoTransferencias) cxPageControl1->setCurrentWidget(cxTabSheet1);
    if (Venda.TimersIniciados) {
        if (o.OpcaoTransferencias) {
            if (!Timer4.isActive()) Timer4.start();
        } else {
            Timer4.stop();
        }
    }
    dxLayoutEndereco->setVisible(o.EnderecoEntregaVisivel);
    LIndicador->setText(o.IndicadorTitulo);
    Venda.Param.ParamValorTotal = o.AltTotal;
    if (SBCalcParcel) SBCalcParcel->setVisible(o.CalculoJurosVisivel);
}

void TFPrincipal::LojaSelecaoAplicar(const LojaSelecao& s)
{
    const QSignalBlocker b(cxCBLoja);
    cxCBLoja->clear();
    cxCBLoja->addItems(s.nomes);
    cxCBLoja->setCurrentText(s.escolhida);
    if (cxCBLoja->currentText() != s.escolhida) {
        cxCBLoja->addItem(s.escolhida);
        cxCBLoja->setCurrentText(s.escolhida);
    }
    LNomeLoja->setText(s.legenda.isEmpty() ? QStringLiteral("Loja") : s.legenda);
}

void TFPrincipal::PrecoCasasAplicar(int casas)
{
    const FormatoCasas f = FormatoPrecoPorCasas(casas);
    Edit3->setProperty("casas", f.casas);
    Edit3->setProperty("formato", f.formatoCampo);
    cxGrid2TableView1->definirCasas(7, f.casas);
}

void TFPrincipal::impostosMostrar(bool mostrar)
{
    cxVerticalGrid1->linhaVisivel(QStringLiteral("TotalImpostos"), mostrar);
    cxVerticalGrid2->linhaVisivel(QStringLiteral("TotalImpostos"), mostrar);
    for (const char* n : {"Impostos", "TotalImpostos"}) cxVerticalGrid5->linhaVisivel(QLatin1String(n), mostrar);
    cxGrid2->setColumnHidden(24, !mostrar);
    cxGrid2->setColumnHidden(25, !mostrar);
    cxSpinEdit2->parentWidget()->setVisible(mostrar);
    cxImageComboBox2->parentWidget()->setVisible(mostrar);
    cxVerticalGrid1->setFixedHeight(mostrar ? 200 : 175);
    cxPageControl1->setFixedHeight(mostrar ? 256 : 227);
    cxVerticalGrid2->setFixedHeight(mostrar ? 206 : 177);
    cxVerticalGrid3->setFixedHeight(mostrar ? 206 : 177);
    cxVerticalGrid4->setFixedHeight(mostrar ? 257 : 201);
    cxVerticalGrid5->setFixedHeight(mostrar ? 257 : 201);
}

void TFPrincipal::ParametrosEmpresaCarregar()
{
    if (ParametrosEmpresaLer() && EmpresaCarregada) EmpresaCarregada(Sessao.EmpresaCliCod);
    const ParametrosVenda& p = Venda.Param;
    dxLayoutControl1Item2->setText(p.ClientePesquisaTitulo);
    dxLayoutIndicador->setVisible(Sessao.ParamIndicador);
    cxCurrencyEdit2->setText(Money().toBr(2));
    Edit2->setEnabled(p.ParamAltQtd);
    dxLayoutTamanho->setEnabled(p.ParamAltQtd);
    dxLayoutControl1Group6->setEnabled(p.ParamAltVlr);
    dxLayoutMargem->setVisible(Sessao.ParamMargem);
    for (const char* linha : {"cxVerticalGrid2EditorRow4", "cxVerticalGrid2EditorRow5", "cxVerticalGrid2EditorRow6"})
        cxVerticalGrid2->botoesVisiveis(QLatin1String(linha), p.ParamValorTotal);
    cxGrid2->setColumnHidden(13, !Sessao.ParamMargem);
    PrecoCasasAplicar(p.ParamCasasDecimais);
    BBVisuEstoque->setVisible(!p.EstoqueLojasOculto);
    impostosMostrar(p.ParamTotImposto);
    Edit1Cor->setVisible(p.ParamTintometria && cxImageComboBox1->currentData().toString() != QLatin1String("D"));
    barraMostrar(SBCaixa, p.ParamCaixa);
    dxLayoutEntrega->setVisible(p.ParamEntrega);
    dxLayoutRetirado->setVisible(p.ParamRetiradoPor);
    if (Sessao.AgendaPiscar) {
        if (!Timer3.isActive()) Timer3.start();
    } else {
        Timer3.stop();
    }
    if (VendedoresCarregar) VendedoresCarregar();
    if (TransferenciasAtualizar) TransferenciasAtualizar();
    statusAtualizar();
    // What a stopped program left owed by this shop's finished sales, now that
    // its coupon settings are known.
    if (!Venda.VendaAberta) ui::Protegido([this] { VendasDevidasConcluir(this); });
    // ...the sales it left open, told once on this screen...
    if (!Venda.VendaAberta && !deixadasOferecidas_.contains(Sessao.EmpresaCodigo)) {
        deixadasOferecidas_.insert(Sessao.EmpresaCodigo);
        ui::Protegido([this] {
            VendasDeixadasOferecer(Sessao.EmpresaCodigo, [this](int pedido) { return barra && barra->VendaDeixadaContinuar(pedido); });
        });
    }
    // ...the vouchers of its cash movements and till transfers...
    ui::Protegido([] { LancamentosDevidosOferecer(); });
    ui::Protegido([this] { TransferenciasComprovantesDevidosOferecer(this); });
    // ...the reports of its till closings...
    ui::Protegido([] { FechamentosDevidosImprimir(true); });
    // ...the papers of its future deliveries...
    if (!Venda.VendaAberta) ui::Protegido([] { EntregasDevidasImprimir(Sessao.EmpresaCodigo); });
    // ...and the documents of its cancelled sales.
    if (!Venda.VendaAberta) ui::Protegido([this] { CancelamentosDevidosImprimir(Sessao.EmpresaCodigo, this); });
}

void TFPrincipal::TipoSaidaCarregar()
{
    ::TipoSaidaCarregar();
    const TipoSaidaInfo& t = Venda.Tipo;
    cxVerticalGrid1->definir(QStringLiteral("cxVerticalGrid1EditorRow1"), t.VendaTipoNome);
    cxVerticalGrid2->definir(QStringLiteral("cxVerticalGrid2EditorRow1"), t.VendaTipoNome);
    cxVerticalGrid4->definir(QStringLiteral("cxVerticalGrid4EditorRow1"), t.VendaTipoNome);
    dxLayoutCVendedor->setVisible(t.VendedorVisivel);
    dxLayoutDataProg->setVisible(t.EntregaProgramadaVisivel);
}

void TFPrincipal::VendaTelaLimpar()
{
    // A sale the server finished that still owes a step stays on the screen.
    if (!VidaEntrar(EntradaVenda::Limpar)) return;
    QString falha;
    {
        Venda.VendaTipo = QStringLiteral("0");
        Venda.VendaTipoOriginal = QStringLiteral("0");
        Sessao.VendedorCodigo = QStringLiteral("0");
        Venda.ItemOperacao = QStringLiteral("V");
        Venda.VendaAberta = false;
        Venda.PagamentoGravado = false;
        Venda.VendaReaberta = false;
        Venda.ClienteCondicaoCadastrada = false;
        // A delivery of an earlier sale ends with the sale it was set for.
        Venda.VendaFuturaPedido = 0;
        // Nor its seller: the next sale never falls back to it.
        Venda.VendedorGravado = {};
        VendedorReiniciar();
        VendaTotaisReiniciar();

        cxGrid2TableView1->limpar();
        // The next sale must not open for the last customer.
        if (ClientePainelLimpar) ClientePainelLimpar();
        cxGrid1TableView2->limpar();
        // Lists emptied for the next sale are current, whatever the last read left.
        ListaAtualMarcar(cxGrid2);
        ListaAtualMarcar(cxGrid1);
        PagamentoNovaVenda();
        cxGrid4TableView1->limpar();
        Memo3->clear();
        Imagetransf->hide();
        PagamentoResumoMostrar({});
        // A new sale can always be cancelled, whatever the last payment check left.
        cxButton4->setEnabled(true);
        Label24->hide();
        Label7->hide();

        // The default type is the one read from the server: its failure stops
        // no other step of the reset and is told at the end.
        try {
            const TipoPadrao tipo = TipoPadraoLer();
            cxVerticalGrid2->definir(QStringLiteral("cxVerticalGrid2EditorRow1"), tipo.nome);
            Venda.Param.EstoqueLojasOculto = tipo.estoqueLojasOculto;
            BBVisuEstoque->setVisible(!tipo.estoqueLojasOculto);
        } catch (const std::exception& e) {
            falha = QString::fromUtf8(e.what()).trimmed();
        }

        cxSpinEdit2->setValue(100);
        cxImageComboBox1->setCurrentIndex(0);
        cxCBLoja->setEnabled(true);
        cxComboBox1->setCurrentText(QString());
        cxComboBox2->setCurrentText(QString());
        ComboBox2->setCurrentText(QString());
        cxCurrencyEdit1->clear();
        for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Label1, cxTextEdit1, cxTextEdit2, cxButtonEdit1})
            e->clear();
        cxCurrencyEdit2->setText(Money().toBr(2));
        cxMemo3->clear();
        cxDateEdit3->setMinimumDate(QDate::currentDate());
        cxDateEdit3->limpar();
        Label3->setText(QStringLiteral("0%"));
        for (GradeVertical* g : {cxVerticalGrid1, cxVerticalGrid2, cxVerticalGrid5})
            for (const char* n : {"SubTotal", "DescontoProduto", "Desconto", "DescontoTotal", "Acrescimo", "Entrega", "Total",
                                  "TotalImpostos", "Impostos",
                                  "cxVerticalGrid2EditorRow4", "cxVerticalGrid2EditorRow5", "cxVerticalGrid2EditorRow6"})
                g->definir(QLatin1String(n), QVariant::fromValue(Money()));
        LPedido->setText(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(Sessao.VendaPedido.toLongLong()));
        if (Venda.Opcoes.OpcaoTransferencias) cxPageControl1->setCurrentWidget(cxTabSheet1);
        cxPageControl2->setCurrentWidget(cxTabSheet3);
        FocoDefinir(ComboBox2);
        VidaReiniciar();
    }
    statusAtualizar();
    if (!falha.isEmpty())
        ui::Erro(QStringLiteral("A tela foi limpa, mas o tipo de venda padrão não pôde ser lido: ") + falha);
}

void TFPrincipal::lercodigovenda()
{
    Venda.IniArquivoNome = Paths::iniPrograma();
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select EMPFANTASIA from EMPRESA where EMPCODIGO=") + QString::number(Sessao.EmpresaCodigo));
    const QString nome = q.isEmpty() ? QString() : q.field(QStringLiteral("EMPFANTASIA")).asTrimmed();
    q.close();
    if (!nome.isEmpty() && cxCBLoja->currentText() != nome) {
        if (cxCBLoja->findText(nome) < 0) cxCBLoja->addItem(nome);
        cxCBLoja->setCurrentText(nome);
    }
}

void TFPrincipal::ControleSeguinte()
{
    focusNextChild();
}

bool TFPrincipal::ConexaoVerificar()
{
    if (!Sessao.ParamConexaoI) return true;
    if (ServidorConectado()) return true;
    ui::Informar(QStringLiteral("No monento você esta sem conexão com o servidor!\rTente mais tarde!"));
    return false;
}

void TFPrincipal::TransferenciaAutorizar(const QString& transferencia)
{
    // The transfer's own company when one is focused on the panel.
    ::TransferenciaAutorizar(this, transferencia,
                             Transferencia.Empresa.isEmpty() ? QString::number(Sessao.EmpresaCodigo) : Transferencia.Empresa);
}

void TFPrincipal::statusAtualizar()
{
    StatusUsuario->setText(QStringLiteral("Usuário: ") + Sessao.UsuarioNome);
    StatusLoja->setText(QStringLiteral("Loja: ") + (Sessao.EmpFantasia.isEmpty() ? cxCBLoja->currentText() : Sessao.EmpFantasia));
    StatusTerminal->setText(QStringLiteral("Terminal: ") + QString::number(Sessao.TerminalNumero));
    const QString estado = Balcao.concluido ? VidaEstadoTexto() : QStringLiteral("balcão fechado: tecle F5");
    StatusVenda->setText(QStringLiteral("Venda: ") + LPedido->text() + (estado.isEmpty() ? QString() : QStringLiteral(" (") + estado + QLatin1Char(')')));
}

void TFPrincipal::VidaMostrar(bool avisar)
{
    statusAtualizar();
    if (!VidaFinalizada() || VidaEstado() == EstadoVenda::Concluida) return;
    TimerAterar.stop();
    Timer6.stop();
    // F10 of the verification page concludes the sale; nothing else edits it.
    BBConfirmaV->setEnabled(true);
    cxButton4->setEnabled(true);
    BBRetornaPag->setEnabled(false);
    cxPageControl2->setCurrentWidget(cxTabSheet5);
    if (avisar) ui::Informar(VidaPendenteMensagem());
}

void TFPrincipal::VendaAbertaMarcar(bool aberta)
{
    Venda.VendaAberta = aberta;
    if (!aberta) VidaReiniciar();
    if (aberta) {
        // A sale opened on the screen ends the previous finishing.
        FinalizacaoVendaAberta();
        // The first signal goes out at once, then at every interval. One that
        // fails is told, as any tick's, and the sale still opens or loads whole.
        TimerAterar.start();
        ui::Protegido([this] { TimerAterarTimer(); });
    } else {
        TimerAterar.stop();
    }
    // The status line names the sale now on the screen.
    statusAtualizar();
}

// ---- Timers ----

void TFPrincipal::timersMontar()
{
    struct T {
        QTimer* t;
        const char* nome;
        int intervalo;
        void (TFPrincipal::*tick)();
    };
    const T timers[] = {
        {&TimerAtualEmp, "TimerAtualEmp", Intervalo::AtualEmp, &TFPrincipal::TimerAtualEmpTimer},
        {&Timer7, "Timer7", Intervalo::Promocao, &TFPrincipal::Timer7Timer},
        {&Timer8, "Timer8", Intervalo::Scripts, nullptr},
        {&TCorMensagem, "TCorMensagem", Intervalo::CorMensagem, nullptr},
        {&Timer3, "Timer3", Intervalo::Agenda, &TFPrincipal::Timer3Timer},
        {&TimerAterar, "TimerAterar", Intervalo::VendaAberta, &TFPrincipal::TimerAterarTimer},
        {&Timer4, "Timer4", Intervalo::Transferencias, &TFPrincipal::Timer4Timer},
        {&Timer6, "Timer6", Intervalo::Verificacao, nullptr},
        {&TimerEntrega, "TimerEntrega", Intervalo::Entrega, nullptr},
        {&TimerEntregaB, "TimerEntregaB", Intervalo::EntregaPiscar, nullptr},
        {&TimerListClient, "TimerListClient", Intervalo::Lista, nullptr},
        {&TimerListProd, "TimerListProd", Intervalo::Lista, nullptr},
        {&TimerAtexe, "TimerAtexe", Intervalo::Atexe, nullptr},
    };
    for (const T& t : timers) {
        t.t->setObjectName(QLatin1String(t.nome));
        t.t->setInterval(t.intervalo);
        if (t.tick) {
            auto tick = t.tick;
            connect(t.t, &QTimer::timeout, this, [this, tick] { ui::Protegido([this, tick] { (this->*tick)(); }); });
        }
    }
    // One-shot timers stop themselves first; the work is a hook later work fills.
    auto umaVez = [this](QTimer& t, std::function<void()>* f) {
        connect(&t, &QTimer::timeout, this, [&t, f] {
            t.stop();
            ui::Protegido([f] {
                if (*f) (*f)();
            });
        });
    };
    umaVez(Timer8, &ScriptsAtualizarIniciar);
    umaVez(TCorMensagem, &PaineisColorir);
    umaVez(Timer6, &VendaVerificar);
    umaVez(TimerAtexe, &AtualizadorExecutar);
    // The deliveries wait for a session, and a server that keeps failing is
    // told once, not at every tick.
    auto entregas = std::make_shared<ui::PassoRepetido>();
    connect(&TimerEntrega, &QTimer::timeout, this, [this, entregas] {
        if (!Balcao.concluido || !EntregasContar) return;
        entregas->executar([this] { EntregasContar(); });
    });
    connect(&TimerListClient, &QTimer::timeout, this, [this] {
        TimerListClient.stop();
        if (!DBGrid7->hasFocus()) DBGrid7->hide();
    });
    connect(&TimerListProd, &QTimer::timeout, this, [this] {
        TimerListProd.stop();
        if (!DBGrid1->hasFocus()) DBGrid1->hide();
    });
    TCorMensagem.start();
    TimerEntrega.start();
}

void TFPrincipal::TimerAtualEmpTimer()
{
    TimerAtualEmp.stop();
    const QString nome = cxCBLoja->currentText();
    if (nome == Sessao.EmpFantasia) return;
    // A sale this screen opened whose answer was lost keeps its shop, as an
    // open sale does: it is taken first, and the shop stays while the server
    // cannot tell.
    if (!Venda.VendaAberta && VendaAberturaAcertar
        && (!ui::Protegido([this] { VendaAberturaAcertar(); }) || Venda.VendaAberta)) {
        const QSignalBlocker b(cxCBLoja);
        cxCBLoja->setCurrentText(Sessao.EmpFantasia);
        return;
    }
    // A counter never sells on settings it could not read (no coupon, no
    // checks, no decimals): it closes as a failed start-up does.
    try {
        const int codigo = EmpresaCodigoPorNome(nome);
        if (codigo > 0) Sessao.EmpresaCodigo = codigo;
        ParametrosEmpresaCarregar();
    } catch (const std::exception& e) {
        ConfiguracoesFalharam(QString::fromUtf8(e.what()).trimmed());
        return;
    }
    Timer4Timer();
}

void TFPrincipal::ConfiguracoesFalharam(const QString& erro)
{
    // The next start-up loads them again, whatever part was read.
    Sessao.EmpFantasia.clear();
    Balcao.concluido = false;
    Balcao.falha = QStringLiteral("as configurações da empresa não foram lidas (%1).").arg(erro);
    BalcaoMostrar();
    ui::Erro(QStringLiteral("As configurações da empresa não puderam ser lidas: %1\rO balcão fica fechado; tecle F5 para tentar de novo.")
                 .arg(erro));
}

void TFPrincipal::Timer7Timer()
{
    Timer7.stop();
    PromocaoVerificar();
}

void TFPrincipal::Timer3Timer()
{
    AgendaImagem = AgendaImagemAlternar(AgendaImagem);
    BBAgenda->setIcon(style()->standardIcon(AgendaImagem ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation));
}

void TFPrincipal::TimerAterarTimer()
{
    VendaAbertaSinalizar();
}

void TFPrincipal::Timer4Timer()
{
    switch (TransferenciaContagemDecidir()) {
    case TransferenciaContagem::Nenhuma: return;
    case TransferenciaContagem::Enviar:
    case TransferenciaContagem::Receber:
        // The refresh of the chosen list starts the timer again.
        Timer4.stop();
        if (TransferenciasAtualizar) TransferenciasAtualizar();
        return;
    }
}

void TFPrincipal::PromocaoVerificar()
{
    if (!PromocaoExiste()) return;
    TFPromocao dialogo(this);
    ui::ModalExecutar(dialogo);
    if (Promocao.PromocaoSelecionou) {
        Edit1->setText(Promocao.PromocaoProduto);
        if (ProdutoIncluir) ProdutoIncluir();
    }
}

// ---- Keyboard actions ----

void TFPrincipal::acoesPadrao()
{
    using A = AcaoTecla;
    // The field as it is when the key comes: the payment page's are built after these actions.
    auto foco = [](auto*& w) { return [&w] { FocoDefinir(w); }; };
    acoes_[A::TransferenciasFoco] = [this] {
        if (cxGrid3TableView1->rowCount() == 0) FocoDefinir(cxGrid3);
    };
    acoes_[A::EnderecoFoco] = [this] {
        if (dxLayoutEndereco->isVisible()) FocoDefinir(cxTextEdit1);
    };
    acoes_[A::RetiradoFoco] = [this] {
        if (dxLayoutRetirado->isVisible()) FocoDefinir(cxTextEdit2);
    };
    acoes_[A::OperacaoDevolucao] = [this] { cxImageComboBox1->setCurrentIndex(1); };
    acoes_[A::OperacaoSaida] = [this] { cxImageComboBox1->setCurrentIndex(0); };
    acoes_[A::ItensFoco] = foco(cxGrid2);
    acoes_[A::VendedorFoco] = foco(cxComboBox1);
    acoes_[A::ClienteFoco] = foco(ComboBox2);
    acoes_[A::ProdutoFoco] = foco(Edit1);
    acoes_[A::CondicaoFoco] = foco(cxButtonEdit1);
    acoes_[A::FormaPagamentoFoco] = foco(cxComboBox3);
    acoes_[A::ParcelasFoco] = foco(cxGrid1);
    acoes_[A::ObservacaoFoco] = foco(cxMemo3);
    acoes_[A::FormaEntradaFoco] = foco(cxComboBox4);
    acoes_[A::ValorPagamentoFoco] = foco(cxCurrencyEdit3);
    acoes_[A::ItensMostrar] = [this] { cxPageControl2->setCurrentWidget(cxTabSheet3); };
    acoes_[A::Logoff] = [this] {
        if (ConexaoVerificar()) PromocaoVerificar();
    };
    acoes_[A::Agenda] = [this] {
        Timer3.stop();
        AgendaImagem = 0;
        BBAgenda->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    };
}
