#include "UFinalizacao.h"

#include "UDMPE.h"
#include "USolicitLiberaV.h"
#include "UVendaDeixada.h"
#include "UVendaEscritas.h"
#include "UVendaEstado.h"
#include "UVerificacao.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "core/ULogin.h"
#include "fiscal/UCupomPergunta.h"
#include "fiscal/UCupomSATC.h"
#include "history/UPesqVendasSql.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Ui.h"
#include "printing/UContImpVendas.h"

#include <QStringList>
#include <exception>
#include <optional>

FinalizacaoEstado Finalizacao;

namespace {

const QString kS = QStringLiteral("S");

bool conexao(const TelaFinalizacao& t) { return !t.ConexaoVerificar || t.ConexaoVerificar(); }

template <class F, class... A>
void chamar(const F& f, A&&... a)
{
    if (f) f(std::forward<A>(a)...);
}

// An information box that puts the focus on a field and ends the click.
[[noreturn]] void recusar(const TelaFinalizacao& t, const QString& texto, CampoVenda campo)
{
    ui::Informar(texto);
    chamar(t.Focar, campo);
    ui::Abortar();
}

QString empresaSql() { return QString::number(Sessao.EmpresaCodigo); }

bool logoffPedido() { return Venda.Param.ParamLogoff.trimmed() != u"N"; }

// The indicator of the sale: resolved when filled, required or "0" when empty.
// Returns false with the message when it cannot be used.
bool indicadorResolver(TelaFinalizacao& t, QString* mensagem, bool* erro)
{
    if (!t.indicadorVisivel) return true;
    const QString texto = t.indicadorTexto.trimmed();
    if (!texto.isEmpty()) {
        const QString codigo = t.IndicadorResolver ? t.IndicadorResolver(texto) : QString();
        if (codigo.isEmpty()) {
            *mensagem = t.indicadorLegenda + QStringLiteral(" não cadastrado!");
            *erro = true;
            return false;
        }
        t.vendaIndicador = codigo;
        return true;
    }
    if (Venda.Param.ParamIndicadorObrigatorio) {
        *mensagem = QStringLiteral("O ") + t.indicadorLegenda + QStringLiteral(" deve ser informado!");
        *erro = false;
        return false;
    }
    t.vendaIndicador = QStringLiteral("0");
    return true;
}

// The finishing flag goes back to False at every stop before the server has
// finished the sale, a failure included: the screen is ready for F10 again.
// A finishing whose answer was lost is a state of the sale (Finalizando).
struct FinalizandoGuarda {
    bool concluido = false;
    ~FinalizandoGuarda()
    {
        if (!concluido) Finalizacao.VendaFinalizando = false;
    }
};

QString erroTexto(const std::exception& e) { return QString::fromUtf8(e.what()).trimmed(); }

QString vendaNome(const QString& tipoNome, const QString& pedido) { return tipoNome + QStringLiteral(" Nº ") + pedido; }

// Lines of a query with one column, as texts.
QStringList coluna(const QString& sql, const QString& nome)
{
    SqlQuery& q = DM1->Abrir(sql);
    QStringList r;
    for (q.first(); !q.eof(); q.next()) r << q.field(nome).asTrimmed();
    q.close();
    return r;
}

} // namespace

QString CaixaInicioVendaJson() { return CaixaInicioVendaJson(PedidoSql()); }

QString CaixaInicioVendaJson(const QString& pedido)
{
    const QStringList linhas = {
        QStringLiteral("{"),
        QStringLiteral("\"empcod\": ") + QString::number(Finalizacao.CupomEmpresaVenda) + QLatin1Char(','),
        QStringLiteral("\"empven\": ") + empresaSql() + QLatin1Char(','),
        QStringLiteral("\"codven\": ") + pedido + QLatin1Char(','),
        QStringLiteral("\"codusu\": ") + QString::number(Sessao.UsuarioCodigo),
        QStringLiteral("}"),
    };
    return linhas.join(QLatin1Char('\r'));
}

namespace {
const QString kSaidObs = QStringLiteral("SAIDOBS");
const QString kEndEntrega = QStringLiteral("ENDENTREGA");

QVariantMap cabecalhoChave(int empresa, const QString& pedido)
{
    return {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), CodigoNumero(pedido)}};
}

// The address as read: a number, an amount once a write of it was followed.
int enderecoLido(const ComoLidoLinha& l) { return int(Money::fromVariant(l.valor(kEndEntrega)).inteiro()); }

// The header of the sale as read, as the load reads it: a NULL observation is none, a NULL address 0.
void cabecalhoLer(int empresa, const QString& pedido, const QString& observacao, int endereco)
{
    Finalizacao.Cabecalho = ComoLidoLinha(QStringLiteral("SAIDA"), cabecalhoChave(empresa, pedido),
                                          {{kSaidObs, ComoLidoColuna::Texto, -1, -1, QString()}, {kEndEntrega, ComoLidoColuna::Numero, -1, 0, 0}});
    Finalizacao.Cabecalho.ler({{kSaidObs, observacao}, {kEndEntrega, endereco}});
    Finalizacao.CabecalhoRegistro = VendaEscritaRegistro(empresa, pedido);
}
} // namespace

void FinalizacaoCabecalhoLido(const QString& pedido, const QString& observacao, int endereco)
{
    cabecalhoLer(Sessao.EmpresaCodigo, pedido, observacao, endereco);
}

ComoLidoLinha& FinalizacaoCabecalho(int empresa, const QString& pedido)
{
    if (!Finalizacao.Cabecalho.mesmaChave(cabecalhoChave(empresa, pedido))) cabecalhoLer(empresa, pedido, QString(), 0);
    return Finalizacao.Cabecalho;
}

void FinalizacaoCabecalhoAcertado(const Db::Anterior& a, const QString& registro)
{
    // Another sale's write: this header never read that sale.
    if (registro.isEmpty() || registro != Finalizacao.CabecalhoRegistro) return;
    if (!a.gravada) {
        Finalizacao.Cabecalho.acertada(registro);
        return;
    }
    Finalizacao.Cabecalho.anteriorGravada(registro);
    if (a.enviado.value(QStringLiteral("escrita")).toString() == VendaEscrita::Observacao && VendaEscritasTela.ObservacaoMostrar)
        VendaEscritasTela.ObservacaoMostrar(a.enviado.value(kSaidObs).toString());
}

void FinalizacaoVendaAberta()
{
    Finalizacao.VendaFinalizando = false;
    VidaMover(EstadoVenda::Aberta);
}

void LogoffMostrar(const std::function<void()>& loginMostrar)
{
    if (!logoffPedido()) return;
    if (loginMostrar) loginMostrar();
    else ui::ModalExecutar(LoginFormulario());
}

ClienteCondicao ClienteCondicaoLer()
{
    ClienteCondicao c;
    SqlQuery& q = DMPE->ADOQPagto;
    q.setParam(QStringLiteral("CLI"), Sessao.ClienteCodigo.trimmed().toLongLong());
    q.open();
    c.cadastrada = !q.isEmpty();
    if (c.cadastrada) {
        const int parcelas = int(q.field(QStringLiteral("QUAPARC")).asInt());
        c.dia = int(q.field(QStringLiteral("DIAPAG")).asInt());
        c.condicao = q.field(QStringLiteral("DIA")).asTrimmed() + QStringLiteral(" em ") + QString::number(parcelas)
                     + (parcelas >= 2 ? QStringLiteral(" vezes - ") : QStringLiteral(" - "))
                     + q.field(QStringLiteral("CONDPAGDESC")).asTrimmed();
        c.forma = q.field(QStringLiteral("FORMPAGTIPO")).asTrimmed();
    }
    q.close();
    Venda.ClienteCondicaoCadastrada = c.cadastrada;
    return c;
}

void ClienteCondicaoCarregar(TelaFinalizacao& t)
{
    const ClienteCondicao c = ClienteCondicaoLer();
    chamar(t.ClienteCondicaoMostrar, c);
    // Standing terms are changed in their own dialog, not from the row.
    chamar(t.CondicaoBotaoMostrar, !c.cadastrada);
}

void VendaAvancar(TelaFinalizacao& t)
{
    // 1.
    if (!Venda.VendaAberta) {
        ui::Informar(QStringLiteral("Não consta venda para confirmar!"));
        ui::Abortar();
    }
    // The payment is built on the items: an add without answer or a list
    // that failed to read is settled first, and the operator looks again.
    if (t.ItensAtuais && !t.ItensAtuais()) ui::Abortar();
    // 2. Seller.
    if (t.vendedorVisivel) {
        if (t.vendedorTexto.trimmed().isEmpty()) recusar(t, QStringLiteral("O Vendedor deve ser informado!"), CampoVenda::Vendedor);
        chamar(t.VendedorResolver, t.vendedorTexto.trimmed());
    } else {
        Sessao.VendedorCodigo = QStringLiteral("0");
    }
    // 3. Delivery window.
    EntregaHorarioVerificar(t.entregaVisivel && t.entregaPreenchida, t.entregaProgramada, [&t] { chamar(t.Focar, CampoVenda::EntregaData); });
    // 4. Indicator.
    {
        QString msg;
        bool erro = false;
        if (!indicadorResolver(t, &msg, &erro)) recusar(t, msg, CampoVenda::Indicador);
    }
    // 5, 6.
    if (t.clienteTexto.trimmed().isEmpty()) recusar(t, QStringLiteral("O Cliente deve ser informado!"), CampoVenda::Cliente);
    if (Venda.Param.ParamRetiradoObrigatorio) {
        const QString r = t.retiradoTexto.trimmed();
        if (r.isEmpty()) recusar(t, QStringLiteral("O campo \"Retirado por\" deve ser informado!"), CampoVenda::Retirado);
        if (r.size() < 4)
            recusar(t, QStringLiteral("O campo \"Retirado por\" deve ter no minimo 4 caracteres!"), CampoVenda::Retirado);
    }
    // 7.
    const bool geraPagamento = t.valorTotal >= Money() && Venda.Tipo.TipoGeraVenda == kS;
    // 8. The programmed delivery.
    const QString data = t.entregaVisivel && t.entregaProgramada.isValid()
                             ? SqlTexto(t.entregaProgramada.toString(QStringLiteral("yyyyMMdd HH:mm")))
                             : QStringLiteral("null");
    {
        // To the minute, as the statement sends it.
        const QTime hora = t.entregaProgramada.time();
        const QVariant programada = data == u"null" ? QVariant() : QVariant(QDateTime(t.entregaProgramada.date(), QTime(hora.hour(), hora.minute())));
        const Db::Linha linha{QStringLiteral("SAIDA"),
                              {{QStringLiteral("EMPCODIGO"), Sessao.EmpresaCodigo}, {QStringLiteral("PEDIDO"), PedidoSql().toLongLong()}},
                              {{QStringLiteral("DATPROG"), programada}}};
        VendaGravar(Sessao.EmpresaCodigo, PedidoSql(),
                    VendaEnvio{VendaEscrita::Entrega, QStringLiteral("a data de entrega da venda"), linha.enviado, QString(), {}},
                    [&data]() -> QVariant {
                        DM1->Executar(QStringLiteral("UPDATE SAIDA SET DATPROG=") + data + QStringLiteral(" WHERE EMPCODIGO=") + empresaSql()
                                      + QStringLiteral(" and PEDIDO=") + PedidoSql());
                        return {};
                    },
                    linha);
    }
    // 9.
    chamar(t.VendedorNomeMostrar);
    // 10. Tinting.
    if (ParamSistemLer(Sessao.EmpresaCodigo, 254) == kS) {
        StoredProc& sp = DM1->ADOSPVerifTintometria;
        sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
        sp.set(QStringLiteral("PED"), PedidoSql().toLongLong());
        sp.executar();
        if (!sp.men().trimmed().isEmpty()) ui::Informar(sp.men());
        if (sp.che() == u"N") ui::Abortar();
    }
    // 11. The customer's data for the sale.
    if (Venda.Param.ParamVerifDCli) {
        StoredProc& sp = DMPE->ADOSPVerifDadosClie;
        sp.set(QStringLiteral("PED"), PedidoSql().toLongLong());
        sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
        sp.set(QStringLiteral("CLI"), Sessao.ClienteCodigo.trimmed().toLongLong());
        sp.set(QStringLiteral("TIP"), Venda.VendaTipo.trimmed().toInt());
        sp.set(QStringLiteral("MEN"), t.clienteTexto.trimmed());
        sp.executar();
        QString status = sp.che();
        const QString abrir = sp.get(QStringLiteral("ABR")).asTrimmed();
        if (!sp.men().trimmed().isEmpty()) ui::Informar(sp.men());
        if (abrir == kS && t.EntregaDadosAbrir && t.EntregaDadosAbrir()) status = kS;
        if (status == u"C") {
            chamar(t.ClienteLimpar);
            chamar(t.Focar, CampoVenda::Cliente);
        }
        if (status != kS) ui::Abortar();
    }
    // 12.
    chamar(t.ValorPagamentoMostrar, t.valorTotal);
    // 13. The payment.
    if (geraPagamento) {
        if (Venda.PagamentoGravado) {
            chamar(t.PagamentoRefazer);
        } else if (Sessao.ClienteCodigo.trimmed() == Sessao.ClientePadrao.trimmed()) {
            chamar(t.PagamentoAVista);
        } else if (Venda.Param.ParamPVendaAV) {
            if (ui::Confirmar(QStringLiteral("%1 A Vista ?").arg(Venda.Tipo.VendaTipoNome))) {
                if (Venda.Param.CondicaoTravaModo == 3) {
                    if (t.condicaoTexto.trimmed().isEmpty()) chamar(t.CondicaoDefinir, QStringLiteral("1X"));
                    chamar(t.PagamentoGravar);
                } else {
                    chamar(t.PagamentoAVista);
                }
            } else {
                ClienteCondicaoCarregar(t);
            }
        }
    }
    // 14. The next page.
    PaginaVenda proxima = PaginaVenda::Pagamento;
    if (Venda.Tipo.TipoVendaDireta == kS) {
        proxima = PaginaVenda::Verificacao;
    } else if (Venda.Tipo.TipoPagamento != kS && Venda.Tipo.TipoTransfOficial == kS) {
        chamar(t.OpcoesIniLer);
        proxima = PaginaVenda::Verificacao;
    }
    chamar(t.PaginaMostrar, proxima);
}

bool LiberacaoSolicitar(QWidget* pai)
{
    SolicitLiberaV.LiberacaoMotivo = Verificacao.VendaLiberacaoMotivo;
    SolicitLiberaV.LiberacaoResultado.clear();
    TFSolicitLiberaV dialogo(pai);
    ui::ModalExecutar(dialogo);
    dialogo.hide();
    return SolicitLiberaV.LiberacaoResultado == kS;
}

namespace {

QString cupomOQue(const QString& pedido) { return QStringLiteral("o início do cupom fiscal da venda ") + pedido; }

// The coupon dialog for the cash receipt Finalizacao.CaixaReceberCodigo,
// issued by Finalizacao.CupomEmpresaVenda.
bool cupomDialogo(QWidget* pai)
{
    CupomSATC.CupomEmpresa = Finalizacao.CupomEmpresaVenda;
    CupomSATC.CupomModelo = QString::number(Venda.Param.ParamNFImp);
    CupomSATC.CupomSerie = Sessao.EmpNFSerie;
    CupomSATC.CupomNotaCodigo = 0;
    CupomSATC.CupomCodFat = Finalizacao.CaixaReceberCodigo;
    CupomSATC.CupomRecusado = false;
    TFCupomSATC dialogo(pai);
    ui::ModalExecutar(dialogo);
    dialogo.hide();
    return !CupomSATC.CupomRecusado;
}

} // namespace

bool CaixaReceberIniciar(const QString& pedidoTexto, QWidget* pai, int caixaAntes)
{
    const QString pedido = QString::number(pedidoTexto.trimmed().toLongLong());
    const QString json = CaixaInicioVendaJson(pedido);
    const int empresa = Sessao.EmpresaCodigo;
    QString men;
    // The start writes the sale's cash receipt. Its row is taken into the
    // batch's own variables (as the sales search starts it): its token keeps
    // the receipt it made (@COD) and its verdict ('N' in @CHE, the words in
    // @MEN), so a refusal is told as one, answer come or lost.
    Db::Envio envio{{{QStringLiteral("documento"), json}}, QString(), {}};
    envio.valor = QStringLiteral("@COD");
    envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
    Db::Gravacao g;
    try {
        g = Db::Gravar(
            CupomRegistro(empresa, pedido), cupomOQue(pedido), envio,
            // Refused, under the sale's lock, when a receipt above the one read
            // is live or the coupon was issued: another counter or the sales
            // search started it meanwhile (PassoRecusa tells which).
            [&]() -> QVariant {
                return PassoEscrever(empresa, pedido, PassoFinal::Cupom, caixaAntes, [&]() -> QVariant {
                    QVariant codigo;
                    SqlQuery& q = DM1->Abrir(CupomInicioSql(json));
                    if (!q.isEmpty()) {
                        if (!q.field(QStringLiteral("cod")).isNull()) codigo = int(q.field(QStringLiteral("cod")).asInt());
                        men = q.field(QStringLiteral("men")).asString();
                    }
                    q.close();
                    return codigo;
                });
            },
            Db::Leitura{});
    } catch (const DbError& e) {
        if (!e.recusada()) throw;
        // Declined by the server on purpose: the sale owes no coupon.
        CupomSATC.CupomMensagem = e.mensagem().trimmed();
        ui::Informar(CupomSATC.CupomMensagem);
        return false;
    }
    // A receipt not known is unknown, never receipt 0: nothing to open the
    // coupon on, and the step stays owed.
    if (!g.valor.isValid() || g.valor.toInt() <= 0)
        throw DbError(QStringLiteral("o servidor não informou o número do recebimento do cupom"));
    Finalizacao.CaixaReceberCodigo = g.valor.toInt();
    CupomSATC.CupomMensagem = men;
    if (!men.trimmed().isEmpty()) ui::Informar(men);
    return cupomDialogo(pai);
}

bool VendaFinalizadaLer(const QString& pedido) { return VendaServidorLer(pedido).finalizada; }

namespace {

QString consultaFalhou(const QString& venda, const std::exception& e)
{
    return QStringLiteral("Não foi possível consultar se %1 foi finalizada: %2\rNada foi feito; tente de novo.").arg(venda, erroTexto(e));
}

// The sale leaves the screen without a print: it was concluded, cancelled or
// taken elsewhere.
void telaLiberar(TelaFinalizacao& t)
{
    VendaDeixadaRemover(Sessao.EmpresaCodigo, PedidoSql());
    Sessao.VendaPedido = QStringLiteral("0");
    Venda.VendaAberta = false;
    chamar(t.VendaTelaLimpar);
    VidaReiniciar();
    chamar(t.gravarcodigovenda);
}

// What tells a sale the server no longer holds as this counter left it: gone
// or cancelled, or (unless `finalizadaAqui`) finished elsewhere; empty when
// it is as left.
QString vendaForaTexto(const VendaServidor& v, const QString& venda, bool finalizadaAqui)
{
    if (!v.existe) return QStringLiteral("%1 não existe mais no servidor.").arg(venda);
    if (v.cancelada) return QStringLiteral("%1 foi cancelada em outra estação ou na pesquisa de vendas.").arg(venda);
    if (v.finalizada && !finalizadaAqui) return QStringLiteral("%1 já foi finalizada em outra estação ou na pesquisa de vendas.").arg(venda);
    if (!v.finalizada && finalizadaAqui) return QStringLiteral("%1 foi reaberta em outra estação.").arg(venda);
    return {};
}

// The same for the sale on the screen: the operator is told and the screen
// reset, and nothing it owed is kept; returns true then.
bool vendaForaTratar(TelaFinalizacao& t, const VendaServidor& v, const QString& venda, bool finalizadaAqui)
{
    const QString texto = vendaForaTexto(v, venda, finalizadaAqui);
    if (texto.isEmpty()) return false;
    Finalizacao.VendaFinalizando = false;
    VendaDevidaRemover(Sessao.EmpresaCodigo, PedidoSql());
    ui::Informar(texto + QStringLiteral("\rA tela será limpa."));
    chamar(t.TimerAterarParar);
    telaLiberar(t);
    return true;
}

// A sale whose finishing got no answer: the server tells whether it was
// finished (it then owes its steps) or is still open. Returns false, with the
// operator told, when it cannot be read or the sale left the screen.
bool finalizandoConferir(TelaFinalizacao& t, const QString& tipoNome)
{
    if (VidaEstado() != EstadoVenda::Finalizando) return true;
    const QString venda = vendaNome(tipoNome, PedidoSql());
    VendaServidor v;
    try {
        v = VendaServidorLer(Sessao.VendaPedido);
    } catch (const std::exception& e) {
        ui::Erro(consultaFalhou(venda, e));
        return false;
    }
    if (!v.existe || v.cancelada) {
        vendaForaTratar(t, v, venda, false);
        return false;
    }
    if (v.finalizada) {
        VendaDeixadaRemover(Sessao.EmpresaCodigo, PedidoSql());
        VidaMover(EstadoVenda::Pendente, PassoFinal::Titulos);
        chamar(t.TimerAterarParar);
    } else {
        // Still open: the finishing owes nothing, and the open-sale signal
        // goes on until the sale is finished.
        VendaDevidaRemover(Sessao.EmpresaCodigo, PedidoSql());
        VidaMover(EstadoVenda::Aberta);
        chamar(t.TimerAterarIniciar);
    }
    return true;
}

// Settles whatever the sale holds before a move on it (its customer change,
// its own writes, a cancel). Returns false when the move must not go on: the
// server still cannot tell (told), or an earlier cancel of it is on the
// server (told by the owner, the screen reset).
bool vendaAcertar(TelaFinalizacao& t)
{
    const QString pedido = PedidoSql();
    std::optional<Db::Anterior> antes;
    try {
        antes = VendaAcertar(Sessao.EmpresaCodigo, pedido);
    } catch (const DbError& e) {
        ui::Erro(e.mensagem());
        return false;
    }
    if (antes && VendaEncerrada(*antes)) {
        VendaForaLimpar(t, QString());
        return false;
    }
    return true;
}

// The sale as the server holds it right before a move that treats it as open
// (its cancel, its reload): one finished, cancelled or gone elsewhere is told
// and the screen reset. False then, or when it cannot be read (told).
bool vendaAbertaConferir(TelaFinalizacao& t, const QString& acao)
{
    if (!vendaAcertar(t)) return false;
    const QString venda = vendaNome(Venda.Tipo.VendaTipoNome, PedidoSql());
    VendaServidor v;
    try {
        v = VendaServidorLer(PedidoSql());
    } catch (const DbError& e) {
        ui::Erro(QStringLiteral("Não foi possível consultar %1 no servidor: %2\r%3").arg(venda, e.mensagem().trimmed(), acao));
        return false;
    }
    return !vendaForaTratar(t, v, venda, false);
}

// A finished sale's owed steps where they run: F10 on the sale the screen
// shows (`tela`), or the counter's opening, without the screen, for a sale a
// stopped program left owing them. Each step still owed is kept (VendaDevida)
// until it is done, so a stop anywhere leaves it for the next opening.
struct Conclusao {
    VendaDevida d;
    bool geraVenda = false;
    QWidget* pai = nullptr;
    TelaFinalizacao* tela = nullptr;
    std::optional<VendaServidor> lido;   // what the server held at the last read

    QString venda() const { return vendaNome(d.tipoNome, d.pedido); }
    // What brings a step that stays owed back.
    QString deNovo() const
    {
        return tela ? QStringLiteral("Tecle F10 para tentar de novo.") : QStringLiteral("Ela será concluída na próxima abertura do balcão.");
    }
    QString consultar() const
    {
        return tela ? QStringLiteral("Tecle F10 para consultar o servidor.")
                    : QStringLiteral("O servidor será consultado na próxima abertura do balcão.");
    }
    QString concluir() const { return tela ? QStringLiteral("tecle F10 para concluí-la") : QStringLiteral("ela será concluída na próxima abertura do balcão"); }
    // The step is the first one still owed from now on.
    void seguir(PassoFinal passo)
    {
        d.passo = passo;
        VendaDevidaGuardar(d);
        if (tela) VidaMover(EstadoVenda::Pendente, passo);
    }
    // A step that did not go through stays owed: F10 (or the next opening) takes it.
    void parar(PassoFinal passo)
    {
        if (tela) Finalizacao.VendaFinalizando = false;
        seguir(passo);
    }
};

enum class Fim { Concluida, CupomRecusado, Parou };

// The steps from the one still owed: the receivables, then the coupon. The
// server is read before the receivables and again before the coupon when they
// ran here: a step run from the sales search or another workstation is not
// run again, a sale cancelled or re-opened there leaves (told), and the steps
// go with the customer the server holds. A failing step is told, stays owed,
// and nothing after it runs (Parou).
Fim passosConcluir(Conclusao& c)
{
    const int empresa = c.d.empresa;
    const QString pedido = c.d.pedido;
    auto falhou = [&](PassoFinal passo, const QString& oQue, const QString& erro) {
        c.parar(passo);
        ui::Erro(QStringLiteral("%1 foi finalizada, mas %2: %3\r%4").arg(c.venda(), oQue, erro, c.deNovo()));
    };
    // A step whose answer was lost and whose outcome the server could not
    // tell may have run: the server is read before anything is sent again.
    auto incerto = [&](PassoFinal passo, const QString& erro) {
        c.parar(passo);
        ui::Erro(QStringLiteral("%1 foi finalizada, mas não se sabe se %2 %3: %4\r%5")
                     .arg(c.venda(), PassoNome(passo),
                          passo == PassoFinal::Cupom ? QStringLiteral("foi iniciado") : QStringLiteral("foram gerados"), erro, c.consultar()));
    };
    // What the server holds now; false (the operator told, the step still
    // owed) when it cannot be read or the sale left.
    auto ler = [&](bool titulosFeitos) {
        try {
            // A step whose outcome is still unknown is settled first.
            Db::Acertar(TitulosRegistro(empresa, pedido));
            Db::Acertar(CupomRegistro(empresa, pedido));
            c.lido = VendaServidorLer(pedido, empresa);
        } catch (const DbError& e) {
            if (c.tela) Finalizacao.VendaFinalizando = false;
            // The sale is finished whatever this read says: the operator is
            // told so and what it may still owe, not that nothing was done.
            if (titulosFeitos)
                ui::Erro(QStringLiteral("Não foi possível consultar o que falta a %1: %2\r"
                                        "Os títulos a receber foram gerados; %3.")
                             .arg(c.venda(), e.mensagem().trimmed(), c.tela ? QStringLiteral("tecle F10 para concluir a venda") : c.concluir()));
            else
                ui::Erro(QStringLiteral("%1 foi finalizada, mas não foi possível consultar o que ainda falta: %2\r%3; %4.")
                             .arg(c.venda(), e.mensagem().trimmed(),
                                  c.d.passo == PassoFinal::Cupom ? QStringLiteral("Pode faltar o cupom fiscal")
                                                                 : QStringLiteral("Podem faltar os títulos a receber e o cupom fiscal"),
                                  c.concluir()));
            return false;
        }
        if (c.tela) {
            if (vendaForaTratar(*c.tela, *c.lido, c.venda(), true)) return false;
        } else if (const QString texto = vendaForaTexto(*c.lido, c.venda(), true); !texto.isEmpty()) {
            VendaDevidaRemover(empresa, pedido);
            ui::Informar(texto);
            return false;
        }
        if (c.tela && !c.lido->cliente.isEmpty()) Sessao.ClienteCodigo = c.lido->cliente;
        return true;
    };
    if (!ler(false)) return Fim::Parou;
    // A step the server refused under the sale's lock: done elsewhere since
    // the read (told), or the sale no longer finished (the read tells it).
    // The server is read again and the road goes on from what it holds.
    auto recusado = [&](const QString& motivo) {
        if (motivo == PassoFeito::Titulos)
            ui::Informar(QStringLiteral("Os títulos a receber de %1 já foram gerados em outra estação ou na pesquisa de vendas.").arg(c.venda()));
        else if (motivo == PassoFeito::Iniciado)
            ui::Informar(QStringLiteral("O cupom fiscal de %1 já foi iniciado em outra estação ou na pesquisa de vendas.").arg(c.venda()));
        else if (motivo == PassoFeito::Emitido)
            ui::Informar(QStringLiteral("O cupom fiscal de %1 já foi emitido em outra estação ou na pesquisa de vendas.").arg(c.venda()));
        return ler(true);
    };
    const VendaServidor& lido = *c.lido;
    // 10. Receivables, unless the server holds them already.
    bool titulosAgora = false;
    if (c.d.passo == PassoFinal::Titulos) {
        const QString oQue = QStringLiteral("os títulos a receber não foram gerados");
        try {
            if (c.geraVenda && !lido.titulosGerados && ParamSistemLer(empresa, 278) == kS) {
                titulosAgora = true;
                const QString cliente = lido.cliente.isEmpty() ? Sessao.ClienteCodigo.trimmed() : lido.cliente;
                const qint64 vendedor = c.d.vendedor;
                Db::Gravar(
                    TitulosRegistro(empresa, pedido), QStringLiteral("os títulos a receber da venda ") + pedido,
                    // ENVFIN was 'N' when this step was found owed: 'S' now is this call's.
                    Db::Envio{{{QStringLiteral("cliente"), cliente}, {QStringLiteral("vendedor"), vendedor}}, QString(), {}},
                    // Refused, under the sale's lock, when ENVFIN is 'S' already.
                    [&]() -> QVariant {
                        return PassoEscrever(empresa, pedido, PassoFinal::Titulos, 0, [&]() -> QVariant {
                            StoredProc& sp = DM1->ADOSPCaixaVendaTitulos;
                            sp.set(QStringLiteral("EMP"), empresa);
                            sp.set(QStringLiteral("PED"), pedido.toLongLong());
                            sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
                            sp.set(QStringLiteral("CLI"), cliente.toLongLong());
                            sp.set(QStringLiteral("VEN"), vendedor);
                            sp.set(QStringLiteral("TIT"), 0);
                            sp.executar();
                            return {};
                        });
                    },
                    Db::Leitura{});
            }
        } catch (const ui::Abort&) {
            if (c.tela) Finalizacao.VendaFinalizando = false;
            throw;
        } catch (const DbError& e) {
            if (const std::optional<QString> motivo = PassoRecusa(e)) {
                if (!recusado(*motivo)) return Fim::Parou;
                if (!c.lido->titulosGerados) {
                    falhou(PassoFinal::Titulos, oQue, e.mensagem().trimmed());
                    return Fim::Parou;
                }
                titulosAgora = false;
            } else {
                if (e.incerto()) incerto(PassoFinal::Titulos, e.mensagem().trimmed());
                else falhou(PassoFinal::Titulos, oQue, e.mensagem().trimmed());
                return Fim::Parou;
            }
        } catch (const std::exception& e) {
            falhou(PassoFinal::Titulos, oQue, erroTexto(e));
            return Fim::Parou;
        }
        c.seguir(PassoFinal::Cupom);
        // Another workstation finishing the same sale may have started the
        // coupon meanwhile: read again before it.
        if (titulosAgora && !ler(true)) return Fim::Parou;
    }
    // 11. The coupon. A start the server holds (this finishing's, or one made
    // from the sales search) is not asked or started again: its dialog opens
    // for the company of its receipt while it is not issued.
    bool cupomRecusado = false;
    try {
        if (c.geraVenda && Venda.Param.ParamEmiteCupom) {
            // The dialog of the receipt the server holds, while not issued.
            auto existente = [&] {
                if (c.lido->cupomEmitido) return;
                Finalizacao.CaixaReceberCodigo = c.lido->caixaReceber;
                Finalizacao.CupomEmpresaVenda = c.lido->caixaEmpresa > 0 ? c.lido->caixaEmpresa : empresa;
                if (!cupomDialogo(c.pai)) cupomRecusado = true;
            };
            if (c.lido->caixaReceber > c.d.caixaAntes) {
                existente();
            } else {
                Finalizacao.CupomEmpresaVenda = empresa;
                bool iniciar = false;
                if (Venda.Param.ParamCupomInfEmp) {
                    CupomPergunta.CupomPerguntaModelo = QString::number(Venda.Param.ParamNFImp);
                    CupomPergunta.CupomPerguntaConfirmado = false;
                    TFCupomPergunta pergunta(c.pai);
                    ui::ModalExecutar(pergunta);
                    pergunta.hide();
                    if (CupomPergunta.CupomPerguntaConfirmado) {
                        Finalizacao.CupomEmpresaVenda = CupomPergunta.CupomPerguntaEmpresa.trimmed().toInt();
                        iniciar = true;
                    }
                } else if (Venda.Param.ParamPerguntaNFCe) {
                    iniciar = ui::Confirmar(QStringLiteral("Deseja mesmo emitir cupom fiscal desta venda?"));
                } else {
                    iniciar = true;
                }
                if (iniciar) {
                    std::optional<QString> motivo;
                    try {
                        if (!CaixaReceberIniciar(pedido, c.pai, c.lido->caixaReceber)) cupomRecusado = true;
                    } catch (const DbError& e) {
                        motivo = PassoRecusa(e);
                        if (!motivo) throw;
                    }
                    // Started or issued elsewhere while the question was open:
                    // the dialog opens on the receipt that exists.
                    if (motivo) {
                        if (!recusado(*motivo)) return Fim::Parou;
                        if (c.lido->caixaReceber > c.d.caixaAntes) existente();
                        else if (!c.lido->cupomEmitido) throw DbError(QStringLiteral("o servidor recusou o início e não mostra outro"));
                    }
                }
            }
        }
    } catch (const ui::Abort&) {
        if (c.tela) Finalizacao.VendaFinalizando = false;
        throw;
    } catch (const DbError& e) {
        if (e.incerto()) incerto(PassoFinal::Cupom, e.mensagem().trimmed());
        else falhou(PassoFinal::Cupom, QStringLiteral("o cupom fiscal não foi iniciado"), e.mensagem().trimmed());
        return Fim::Parou;
    } catch (const std::exception& e) {
        falhou(PassoFinal::Cupom, QStringLiteral("o cupom fiscal não foi iniciado"), erroTexto(e));
        return Fim::Parou;
    }
    // Done, or declined on purpose (the operator or the server): nothing more is owed.
    VendaDevidaRemover(empresa, pedido);
    return cupomRecusado ? Fim::CupomRecusado : Fim::Concluida;
}

// The sale on the screen, finished on the server: the steps it owes, then
// the print dialog and the reset.
void finalizadaConcluir(TelaFinalizacao& t, const QString& tipoNome)
{
    if (Vida.passo == PassoFinal::Nenhum) VidaMover(EstadoVenda::Pendente, PassoFinal::Titulos);
    Conclusao c;
    c.d = {Sessao.EmpresaCodigo, PedidoSql(), tipoNome,
           t.vendedorVisivel ? Sessao.VendedorCodigo.trimmed().toLongLong() : 0, Vida.caixaAntes, Vida.passo};
    c.geraVenda = Venda.Tipo.TipoGeraVenda == kS;
    c.pai = t.pai;
    c.tela = &t;
    const Fim fim = passosConcluir(c);
    if (fim == Fim::Parou) return;
    VidaMover(EstadoVenda::Concluida);
    // 13. The screen is ready for the next sale.
    ContImpVendas.ContImpPedido = int(c.d.pedido.toLongLong());
    ContImpVendas.ContImpCliente = Sessao.ClienteCodigo;
    ContImpVendas.ContImpTipoSaida = Venda.VendaTipo.trimmed().toInt();
    telaLiberar(t);
    if (fim == Fim::CupomRecusado) return;
    {
        TFContImpVendas impressao(t.pai);
        ui::ModalExecutar(impressao);
        impressao.hide();
    }
    // 14.
    LogoffMostrar(t.LoginMostrar);
}

// The observation and delivery address written on the header before the
// finishing, over the header as this screen read it (its own writes
// included): another workstation's since is told, shown, and the next F10
// writes over it.
bool cabecalhoGravar(TelaFinalizacao& t, const QString& pedido, const QString& tipoNome)
{
    const int empresa = Sessao.EmpresaCodigo;
    const QString observacao = t.observacao.trimmed();
    const int endereco = Finalizacao.VendaEnderecoEntrega;
    ComoLidoLinha& lido = FinalizacaoCabecalho(empresa, pedido);
    const Db::Linha linha{QStringLiteral("SAIDA"), cabecalhoChave(empresa, pedido), {{kSaidObs, observacao}, {kEndEntrega, endereco}}};
    // What the batch compared is part of what it sent: the same values over
    // another reading are another write.
    QVariantMap enviado = linha.enviado;
    enviado.insert(QStringLiteral("LIDA"), lido.valor(kSaidObs).toString());
    enviado.insert(QStringLiteral("ENDLIDO"), enderecoLido(lido));
    VendaEnvio envio{VendaEscrita::Cabecalho, QStringLiteral("a observação da venda"), enviado, QString(), {}};
    envio.comoLido = lido.condicao();
    try {
        ComoLidoSeguir(lido, VendaEscritaRegistro(empresa, pedido), linha.enviado, [&] {
            return VendaGravar(empresa, pedido, envio,
                               [&]() -> QVariant {
                                   DM1->Executar(QStringList{
                                       QStringLiteral("Update SAIDA set SAIDOBS=") + SqlTexto(observacao) + QStringLiteral(",ENDENTREGA=")
                                           + QString::number(endereco),
                                       QStringLiteral("Where PEDIDO=") + pedido + QStringLiteral(" and EMPCODIGO=") + QString::number(empresa),
                                   });
                                   return {};
                               },
                               linha);
        });
    } catch (const DbError& e) {
        if (!ComoLidoAlterado(e)) throw;
        QString texto = QStringLiteral("A observação ou o endereço de entrega de %1 foi alterado em outra estação depois de lido aqui: nada foi gravado.")
                            .arg(vendaNome(tipoNome, pedido));
        // The server's become the ones read: F10 again writes the screen's over them.
        ui::Protegido([&] {
            SqlQuery& q = DM1->Abrir(QStringLiteral("Select SAIDOBS,ISNULL(ENDENTREGA,0) ENDENTREGA From SAIDA Where EMPCODIGO=")
                                     + QString::number(empresa) + QStringLiteral(" and PEDIDO=") + pedido);
            if (q.isEmpty()) return;
            lido.ler({{kSaidObs, q.field(kSaidObs).asString()}, {kEndEntrega, int(q.field(kEndEntrega).asInt())}});
            const QString obs = lido.valor(kSaidObs).toString().trimmed();
            const int end = enderecoLido(lido);
            texto += QStringLiteral("\nGravado lá: observação \"%1\", endereço de entrega %2.")
                         .arg(obs.isEmpty() ? QStringLiteral("(nenhuma)") : obs)
                         .arg(end == 0 ? QStringLiteral("(nenhum)") : QString::number(end));
        });
        ui::Informar(texto + QStringLiteral("\nConfira e tecle F10 de novo para gravar os desta tela."));
        return false;
    }
    return true;
}

} // namespace

bool VendaFinalizar(TelaFinalizacao& t)
{
    if (!Venda.VendaAberta || Finalizacao.VendaFinalizando) return false;
    if (!VidaEntrar(EntradaVenda::Finalizar)) return false;
    const QString tipoNome = Venda.Tipo.VendaTipoNome;
    // A sale whose finishing got no answer: the server says whether it was finished.
    if (!finalizandoConferir(t, tipoNome)) return false;
    // A finished sale still on the screen: only the step it owes runs.
    if (VidaEstado() == EstadoVenda::Pendente) {
        Finalizacao.VendaFinalizando = true;
        finalizadaConcluir(t, tipoNome);
        return true;
    }

    // Whatever the sale holds from an earlier move is settled first: a write
    // found there leaves the lists to be read again below; a cancel found
    // there ends it.
    if (!vendaAcertar(t)) return false;
    // Instalment rows whose last read failed are read again, or nothing is finished.
    if (t.ParcelasAtuais && !t.ParcelasAtuais()) return false;
    // Nor on items the server may hold otherwise: an add without answer, a failed read.
    if (t.ItensAtuais && !t.ItensAtuais()) return false;
    // 1. A stock check that could not run has not passed, but it found no shortage.
    if (!Verificacao.EstoqueErro.isEmpty()) {
        ui::Erro(QStringLiteral("Não foi possível conferir o estoque da venda: ") + Verificacao.EstoqueErro);
        return false;
    }
    if (!Verificacao.EstoqueSuficiente) {
        ui::Erro(QStringLiteral("Existem produtos vendidos com estoque insuficiente!"));
        return false;
    }
    // 2.
    if (!ui::Confirmar(QStringLiteral("Deseja Confimar esta %1?").arg(tipoNome))) return false;
    // 3.
    {
        QString msg;
        bool erro = false;
        if (!indicadorResolver(t, &msg, &erro)) {
            if (erro) ui::Erro(msg);
            else ui::Informar(msg);
            chamar(t.PaginaMostrar, PaginaVenda::Itens);
            chamar(t.Focar, CampoVenda::Indicador);
            return false;
        }
    }
    // 4.
    Finalizacao.VendaFinalizando = true;
    FinalizandoGuarda guarda;
    const QString pedido = PedidoSql();
    const QString empresa = empresaSql();

    // 5. Items with quantity zero.
    if (!conexao(t)) return false;
    {
        const QStringList itens = coluna(QStringLiteral("Select ITEM From SAIDA_PROD Where SAIDA_PROD.EMPCODIGO=") + empresa
                                             + QStringLiteral(" and SAIDA_PROD.PEDIDO=") + pedido
                                             + QStringLiteral(" and CANCEL='N' and SAIDPRODQUANT = 0"),
                                         QStringLiteral("ITEM"));
        if (!itens.isEmpty()) {
            ui::Erro(itens.size() == 1 ? QStringLiteral("Existe produto vendido com quantidade zero(0)!")
                                       : QStringLiteral("Existem produtos vendidos com quantidade zero(0)!"));
            chamar(t.ItemPosicionar, itens.first());
            chamar(t.PaginaMostrar, PaginaVenda::Itens);
            chamar(t.Focar, CampoVenda::Itens);
            return false;
        }
    }
    // 6. Returned products with quantity zero.
    chamar(t.Timer6Parar);
    {
        const QStringList produtos = coluna(QStringLiteral("Select PRODUTO From SAIDA_PROD_ENT Where SAIDA_PROD_ENT.EMPCODIGO=") + empresa
                                                + QStringLiteral(" and SAIDA_PROD_ENT.PEDIDO=") + pedido
                                                + QStringLiteral(" and SAIDPRODQUANT = 0"),
                                            QStringLiteral("PRODUTO"));
        if (!produtos.isEmpty()) {
            ui::Erro(produtos.size() == 1 ? QStringLiteral("Existe produto devolvido com quantidade zero(0)!")
                                          : QStringLiteral("Existem produtos devolvidos com quantidade zero(0)!"));
            chamar(t.DevolucaoPosicionar, produtos.first());
            chamar(t.PaginaMostrar, PaginaVenda::Itens);
            return false;
        }
    }
    // 7. Release of a sale that is not verified. The re-verification after the
    // release is looked at whole: a shortage, or a stock check that could not
    // run, stops the finishing as at step 1.
    if (!Verificacao.VendaVerificada) {
        Finalizacao.VendaLiberada = false;
        const bool aprovada = t.LiberacaoSolicitar ? t.LiberacaoSolicitar() : LiberacaoSolicitar(t.pai);
        if (aprovada) {
            Finalizacao.VendaLiberada = true;
            if (t.VendaVerificar) t.VendaVerificar();
            else VendaVerificar(VerificacaoValores{t.clienteEscolhido, t.jurosTotal, t.descontoTotal});
        }
        if (!Finalizacao.VendaLiberada) {
            chamar(t.Timer6Iniciar);
            return false;
        }
        if (!Verificacao.VendaVerificada) {
            ui::Informar(Verificacao.VendaLiberacaoMotivo);
            return false;
        }
        if (!Verificacao.EstoqueErro.isEmpty()) {
            ui::Erro(QStringLiteral("Não foi possível conferir o estoque da venda: ") + Verificacao.EstoqueErro);
            return false;
        }
        if (!Verificacao.EstoqueSuficiente) {
            ui::Erro(QStringLiteral("Existem produtos vendidos com estoque insuficiente!"));
            return false;
        }
        VidaMover(EstadoVenda::Liberada);
    }
    // 8. Observation and delivery address: the address the line shows now.
    if (!conexao(t)) return false;
    // What the server holds of the sale right before it is finished: one
    // finished or cancelled elsewhere (the sales search, another workstation
    // pressing F10 on it) is not written to nor finished again. Its highest
    // cash receipt is the one a coupon start must find above it.
    VendaServidor antes;
    try {
        antes = VendaServidorLer(pedido);
    } catch (const DbError& e) {
        ui::Erro(e.incerto() ? e.mensagem() : consultaFalhou(vendaNome(tipoNome, pedido), e));
        return false;
    } catch (const std::exception& e) {
        ui::Erro(consultaFalhou(vendaNome(tipoNome, pedido), e));
        return false;
    }
    if (vendaForaTratar(t, antes, vendaNome(tipoNome, pedido), false)) return false;
    // The customer the sale is finished with is the one its header holds.
    if (!antes.cliente.isEmpty() && antes.cliente != Sessao.ClienteCodigo.trimmed()) {
        ui::Informar(QStringLiteral("O cliente gravado em %1 (código %2) não é o da tela.\rInforme o cliente de novo e tecle F10.")
                         .arg(vendaNome(tipoNome, pedido), antes.cliente));
        chamar(t.PaginaMostrar, PaginaVenda::Itens);
        chamar(t.Focar, CampoVenda::Cliente);
        return false;
    }
    // The discount, surcharge and total the sale is finished with are the
    // server's: a change whose answer was lost may have left the screen's behind.
    if (antes.juros != t.jurosTotal || antes.desconto != t.descontoTotal || antes.total != t.valorTotal) {
        chamar(t.TotaisAtualizar);
        ui::Informar(QStringLiteral("Os totais de %1 no servidor (desconto R$ %2, acréscimo R$ %3, total R$ %4) eram outros que os da tela e foram lidos de novo.\r"
                                    "Confira o pagamento e tecle F10 de novo.")
                         .arg(vendaNome(tipoNome, pedido), antes.desconto.toBr(2), antes.juros.toBr(2), antes.total.toBr(2)));
        return false;
    }
    // Nor with instalments other than those the operator confirmed on the
    // payment page, or that do not pay the server's total.
    if (Venda.Tipo.TipoGeraVenda == kS && Venda.Tipo.TipoPagamento == kS
        && ((antes.parcelas > 0) != t.temParcelas || (antes.parcelas > 0 && antes.parcelasValor != t.parcelasValor)
            || (antes.parcelas > 0 && antes.parcelasValor != antes.total))) {
        chamar(t.ParcelasRecarregar);
        ui::Informar(QStringLiteral("As parcelas de %1 no servidor (R$ %2 para o total de R$ %3) não conferem com as da tela "
                                    "(R$ %4) e foram lidas de novo.\rConfira o pagamento e tecle F10 de novo.")
                         .arg(vendaNome(tipoNome, pedido), antes.parcelasValor.toBr(2), antes.total.toBr(2),
                              t.temParcelas ? t.parcelasValor.toBr(2) : Money().toBr(2)));
        chamar(t.PaginaMostrar, PaginaVenda::Pagamento);
        return false;
    }
    Finalizacao.VendaEnderecoEntrega = t.enderecoEntrega;
    if (!cabecalhoGravar(t, pedido, tipoNome)) return false;
    // 9. The server finishes the sale. A lost answer's outcome is its token's,
    // known before anything is said or tried again.
    if (!conexao(t)) return false;
    {
        StoredProc& sp = DMPE->ADOSPFinaliza;
        sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
        sp.set(QStringLiteral("PED"), pedido.toLongLong());
        sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
        sp.set(QStringLiteral("TIP"), Venda.VendaTipo.trimmed().toInt());
        sp.set(QStringLiteral("CLI"), Sessao.ClienteCodigo.trimmed().toLongLong());
        sp.set(QStringLiteral("VEN"), Sessao.VendedorCodigo.trimmed().toLongLong());
        sp.set(QStringLiteral("CER"), 0);
        sp.set(QStringLiteral("JUR"), QVariant::fromValue(t.jurosTotal));
        sp.set(QStringLiteral("DES"), QVariant::fromValue(t.descontoTotal));
        sp.set(QStringLiteral("MAQ"), 0);
        sp.set(QStringLiteral("VEE"), t.vendaIndicador.trimmed().toLongLong());
        sp.set(QStringLiteral("NOM"), t.clienteTexto);
        sp.set(QStringLiteral("RET"), t.retiradoTexto);
        sp.set(QStringLiteral("KMR"), 0);
        sp.set(QStringLiteral("END"), QString());
        sp.set(QStringLiteral("SIT"), t.clienteSituacao);
        const QString oQue = QStringLiteral("a finalização da ") + vendaNome(tipoNome, pedido);
        const int emp = Sessao.EmpresaCodigo;
        // What the finishing sends, as the procedure takes it.
        QVariantMap enviado;
        for (const char* nome : {"EMP", "PED", "USU", "TIP", "CLI", "VEN", "JUR", "DES", "VEE", "NOM", "RET", "SIT"})
            enviado.insert(QString::fromLatin1(nome), sp.get(QString::fromLatin1(nome)).value());
        // It refuses by answering 'N' (its words in @MEN): the frame tells that
        // as a refusal, its answer come or lost.
        VendaEnvio envio{VendaEscrita::Finalizacao, oQue, enviado, QString(), {}};
        envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
        // What the finishing owes once it commits is kept before it is sent:
        // a program stopped right after it leaves it for the next opening. Not
        // kept, the finishing does not go.
        bool devida = false;
        envio.aoEnviar = [&](const QString&) {
            VendaDevidaGuardar({emp, pedido, tipoNome, t.vendedorVisivel ? Sessao.VendedorCodigo.trimmed().toLongLong() : 0,
                                antes.caixaReceber, PassoFinal::Titulos});
            devida = true;
        };
        bool perdida = false;
        try {
            const Db::Gravacao g = VendaGravar(emp, pedido, envio,
                                  [&sp]() -> QVariant {
                                      sp.executar();
                                      return {};
                                  },
                                  Db::Leitura{});
            // Found on the server after a lost answer: its answer is not known.
            perdida = g.respostaPerdida || g.jaGravada;
        } catch (const ui::Abort&) {
            // Refused before or by its batch's condition (told): it never committed.
            if (devida) VendaDevidaRemover(emp, pedido);
            throw;
        } catch (const DbError& e) {
            if (e.incerto()) {
                // The server may have finished the sale: it is read before the sale
                // is finished again or cancelled, and the open-sale signal, which
                // belongs to an open sale, stops.
                VidaMover(EstadoVenda::Finalizando);
                Vida.caixaAntes = antes.caixaReceber;
                chamar(t.TimerAterarParar);
                ui::Erro(e.mensagem().trimmed() + QStringLiteral("\rTecle F10 para consultar o servidor antes de uma nova tentativa."));
                return false;
            }
            // Not finished: the sale stays open on the screen as it was.
            if (devida) VendaDevidaRemover(emp, pedido);
            if (e.recusada()) ui::Informar(e.mensagem().trimmed());
            else
                ui::Erro(e.mensagem() == Db::MensagemNadaGravado(oQue)
                             ? e.mensagem()
                             : QStringLiteral("%1 não foi finalizada: %2").arg(vendaNome(tipoNome, pedido), e.mensagem().trimmed()));
            return false;
        }
        if (!perdida && !sp.men().trimmed().isEmpty()) ui::Informar(sp.men());
    }
    // The sale is finished: whatever follows, nothing cancels it, and the
    // open-sale signal (12) stops.
    guarda.concluido = true;
    VendaDeixadaRemover(Sessao.EmpresaCodigo, pedido);
    VidaMover(EstadoVenda::Pendente, PassoFinal::Titulos);
    Vida.caixaAntes = antes.caixaReceber;
    chamar(t.TimerAterarParar);
    // Each step is read from the server right before it runs: another
    // workstation finishing the same sale at the same moment may have run it.
    finalizadaConcluir(t, tipoNome);
    return true;
}

void VendasDevidasConcluir(QWidget* pai)
{
    if (Venda.VendaAberta) return;
    const int empresa = Sessao.EmpresaCodigo;
    for (const VendaDevida& d : VendasDevidas(empresa)) {
        const QString venda = vendaNome(d.tipoNome, d.pedido);
        try {
            VendaServidor v;
            QStringList faltam;
            try {
                // An unknown outcome of its finishing the journal still holds is settled first (and told).
                Db::Acertar(Db::VendaRegistro(empresa, d.pedido.toLongLong()));
                v = VendaServidorLer(d.pedido, empresa);
                if (v.existe && v.finalizada && v.geraVenda) {
                    if (!v.titulosGerados && ParamSistemLer(empresa, 278) == kS) faltam << PassoNome(PassoFinal::Titulos);
                    if (Venda.Param.ParamEmiteCupom && !v.cupomEmitido) faltam << PassoNome(PassoFinal::Cupom);
                }
            } catch (const DbError& e) {
                ui::Erro(QStringLiteral("Não foi possível consultar o que falta a %1: %2\rEla será consultada de novo na próxima abertura do balcão.")
                             .arg(venda, e.mensagem().trimmed()));
                continue;
            }
            // Its finishing never committed (the program stopped first), or it
            // was cancelled or re-opened since, or nothing is left: nothing is owed.
            if (faltam.isEmpty()) {
                VendaDevidaRemover(empresa, d.pedido);
                continue;
            }
            ui::Informar(QStringLiteral("%1 foi finalizada, mas o programa parou antes de concluí-la.\rO que faltava (%2) é feito agora.")
                             .arg(venda, faltam.join(QStringLiteral(" e "))));
            Conclusao c;
            c.d = d;
            c.geraVenda = v.geraVenda;
            c.pai = pai;
            passosConcluir(c);
        } catch (const ui::Abort&) {
            // Ended by a dialog of its own: it stays owed.
        } catch (const std::exception& e) {
            ui::Erro(QStringLiteral("%1 não foi concluída: %2\rEla será concluída na próxima abertura do balcão.").arg(venda, erroTexto(e)));
        }
    }
}

namespace {

// The cancel batch of the sale on the screen, as its owed step keeps it.
VendaCancelamento cancelamentoDaTela(const TelaFinalizacao& t)
{
    return VendaCancelamento{Sessao.EmpresaCodigo, PedidoSql(), t.vendaCriadaAqui, Venda.VendaReaberta,
                             Sessao.UsuarioCodigo, Venda.VendaTipoOriginal, t.jurosTotal, t.descontoTotal};
}
QStringList cancelamentoLote(const TelaFinalizacao& t) { return VendaCancelamentoLote(cancelamentoDaTela(t)); }

// The delete is read back by the sale's header being gone; the batch also
// gives the reopened sale's products back, which that row does not show.
Db::Leitura exclusaoLeitura(const QVariantMap& chave)
{
    Db::Leitura l(Db::Linha{QStringLiteral("SAIDA"), chave, {}, {}, {}, true});
    l.alemDasLinhas = QStringLiteral("o lote devolve também os produtos da venda reaberta");
    return l;
}

// The sale left the screen as cancelled.
void canceladaLimpar(TelaFinalizacao& t)
{
    VendaDevidaRemover(Sessao.EmpresaCodigo, PedidoSql());
    VendaDeixadaRemover(Sessao.EmpresaCodigo, PedidoSql());
    Sessao.VendaPedido = QStringLiteral("0");
    chamar(t.TimerAterarParar);
    Venda.VendaAberta = false;
    VidaReiniciar();
    chamar(t.VendaTelaLimpar);
    chamar(t.gravarcodigovenda);
}

} // namespace

void VendaPendenteCancelar(TelaFinalizacao& t)
{
    if (!Venda.VendaAberta) {
        LogoffMostrar(t.LoginMostrar);
        return;
    }
    // A sale whose finishing got no answer is cancelled only once the server says it is still open.
    if (!finalizandoConferir(t, Venda.Tipo.VendaTipoNome)) return;
    if (!VidaEntrar(EntradaVenda::Cancelar)) return;
    // Nothing is cancelled without the server: the sale stays on the screen.
    if (!conexao(t)) return;
    // A sale finished, cancelled or gone elsewhere is not cancelled (nor given
    // back as finished): the operator is told and the screen reset.
    if (!vendaAbertaConferir(t, QStringLiteral("A venda não foi cancelada; tente de novo."))) return;
    const QString pedido = PedidoSql();
    const int empresa = Sessao.EmpresaCodigo;
    const QString venda = vendaNome(Venda.Tipo.VendaTipoNome, pedido);
    const QStringList lote = cancelamentoLote(t);
    try {
        // A lost answer's outcome is the batch's token's.
        VendaGravar(
            empresa, pedido,
            VendaEnvio{kVendaCancelamento, QStringLiteral("o cancelamento da ") + venda,
                       {{QStringLiteral("lote"), lote.join(QLatin1Char('\n'))}}, QString(), {}},
            [&lote]() -> QVariant {
                DM1->Executar(lote);
                return {};
            },
            Db::Leitura{});
    } catch (const DbError& e) {
        if (e.incerto()) {
            // It may be cancelled: no open-sale signal goes out for it, and
            // the next F11, F10 or close reads the server first.
            chamar(t.TimerAterarParar);
            ui::Erro(e.mensagem().trimmed() + QStringLiteral("\rTecle F11 para consultar o servidor."));
        } else {
            ui::Erro(QStringLiteral("%1 não foi cancelada: %2").arg(venda, e.mensagem().trimmed()));
        }
        return;
    }
    canceladaLimpar(t);
}

bool VendaAbertaConferir(TelaFinalizacao& t, const QString& acao) { return vendaAbertaConferir(t, acao); }

void VendaForaLimpar(TelaFinalizacao& t, const QString& texto)
{
    Finalizacao.VendaFinalizando = false;
    VendaDevidaRemover(Sessao.EmpresaCodigo, PedidoSql());
    if (!texto.isEmpty()) ui::Informar(texto + QStringLiteral("\rA tela será limpa."));
    chamar(t.TimerAterarParar);
    telaLiberar(t);
}

void VendaCancelarPerguntar(TelaFinalizacao& t)
{
    if (!Venda.VendaAberta) {
        LogoffMostrar(t.LoginMostrar);
        return;
    }
    if (!ui::Confirmar(QStringLiteral("Deseja Cancelar esta %1?").arg(Venda.Tipo.VendaTipoNome))) return;
    chamar(t.Timer6Parar);
    VendaPendenteCancelar(t);
    // A cancel that did not go through (refused, unknown, not allowed) ends
    // the key: nothing after it runs on the sale still on the screen.
    if (Venda.VendaAberta) ui::Abortar();
}

void VendaReabertaExcluir(TelaFinalizacao& t)
{
    if (!Venda.Opcoes.OpcaoExclVendP || !Venda.VendaReaberta) return;
    // A sale the server finished is neither deleted nor cancelled.
    if (!VidaEntrar(EntradaVenda::Excluir)) return;
    const QString pedido = PedidoSql();
    const QString tipoNome = Venda.Tipo.VendaTipoNome;
    // Without the server nothing is deleted, and the operator is not told it was.
    if (!conexao(t)) {
        ui::Informar(tipoNome + QStringLiteral(" Nº ") + pedido + QStringLiteral(" não foi excluida: o servidor não está acessível."));
        return;
    }
    // The delete belongs to the sale: a lost answer is read back (the sale's
    // header is gone or not), and while the server cannot tell, the next move
    // on the sale asks it first.
    const int emp = Sessao.EmpresaCodigo;
    const QString venda = vendaNome(tipoNome, pedido);
    const QString oQue = QStringLiteral("a exclusão da ") + venda;
    const QVariantMap chave{{QStringLiteral("EMPCODIGO"), emp}, {QStringLiteral("PEDIDO"), pedido.toLongLong()}};
    // The delete and the update of the sale's products go in one batch, under
    // the sale's condition: both stand or neither does.
    const QStringList lote =
        QStringList{QStringLiteral("Delete from SAIDA Where PEDIDO=") + pedido + QStringLiteral(" and EMPCODIGO=") + empresaSql()}
        + cancelamentoLote(t);
    try {
        VendaGravar(emp, pedido, VendaEnvio{VendaEscrita::Exclusao, oQue, chave, QString(), {}},
                    [&lote]() -> QVariant {
                        DM1->Executar(lote);
                        return {};
                    },
                    exclusaoLeitura(chave));
    } catch (const DbError& e) {
        ui::Erro(e.incerto() || e.mensagem() == Db::MensagemNadaGravado(oQue) ? e.mensagem()
                                                                             : venda + QStringLiteral(" não foi excluida: ") + e.mensagem());
        return;
    }
    canceladaLimpar(t);
    ui::Informar(venda + QStringLiteral(" foi excluida!"));
}
