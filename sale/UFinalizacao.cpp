#include "UFinalizacao.h"

#include "UDMPE.h"
#include "USolicitLiberaV.h"
#include "UVendaEstado.h"
#include "UVerificacao.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "core/ULogin.h"
#include "fiscal/UCupomPergunta.h"
#include "fiscal/UCupomSATC.h"
#include "platform/db/Escrita.h"
#include "platform/ui/Ui.h"
#include "printing/UContImpVendas.h"

#include <QStringList>
#include <exception>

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

QString CaixaInicioVendaJson()
{
    const QStringList linhas = {
        QStringLiteral("{"),
        QStringLiteral("\"empcod\": ") + QString::number(Finalizacao.CupomEmpresaVenda) + QLatin1Char(','),
        QStringLiteral("\"empven\": ") + empresaSql() + QLatin1Char(','),
        QStringLiteral("\"codven\": ") + PedidoSql() + QLatin1Char(','),
        QStringLiteral("\"codusu\": ") + QString::number(Sessao.UsuarioCodigo),
        QStringLiteral("}"),
    };
    return linhas.join(QLatin1Char('\r'));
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
    DM1->Executar(QStringLiteral("UPDATE SAIDA SET DATPROG=") + data + QStringLiteral(" WHERE EMPCODIGO=") + empresaSql()
                  + QStringLiteral(" and PEDIDO=") + PedidoSql());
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

// The coupon dialog for the cash receipt Finalizacao.CaixaReceberCodigo.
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

bool CaixaReceberIniciar(QWidget* pai)
{
    const QString json = CaixaInicioVendaJson();
    const QString pedido = PedidoSql();
    QString che, men;
    // The start writes the sale's cash receipt: after a lost answer that row
    // tells whether it took effect, and its code is the coupon's.
    const Db::Escrita r = Db::Escrever(
        [&] {
            SqlQuery& q = DM1->Abrir(QStringLiteral("EXEC CAIXA_RECEB_INICIO_VENDA_JSON ") + SqlTexto(json));
            if (!q.isEmpty()) {
                Finalizacao.CaixaReceberCodigo = int(q.field(QStringLiteral("cod")).asInt());
                che = q.field(QStringLiteral("che")).asTrimmed();
                men = q.field(QStringLiteral("men")).asString();
            }
            q.close();
        },
        [&] {
            const int caixa = VendaServidorLer(pedido).caixaReceber;
            if (caixa == 0) return false;
            Finalizacao.CaixaReceberCodigo = caixa;
            che.clear();
            men.clear();
            return true;
        },
        cupomOQue(pedido));
    if (!r.feita()) throw DbError(r.erro, {}, {}, r.desfecho == Db::Desfecho::Desconhecido);
    if (r.respostaPerdida) ui::Informar(Db::MensagemGravadaAposQueda(cupomOQue(pedido)));
    CupomSATC.CupomMensagem = men;
    if (!men.trimmed().isEmpty()) ui::Informar(men);
    if (che == u"N") return false;
    return cupomDialogo(pai);
}

bool VendaFinalizadaLer(const QString& pedido) { return VendaServidorLer(pedido).finalizada; }

namespace {

QString consultaFalhou(const QString& venda, const std::exception& e)
{
    return QStringLiteral("Não foi possível consultar se %1 foi finalizada: %2\rNada foi feito; tente de novo.").arg(venda, erroTexto(e));
}

// A sale whose finishing got no answer: the server tells whether it was
// finished (it then owes its steps) or is still open. Returns false, with the
// operator told, when it cannot be read.
bool finalizandoConferir(TelaFinalizacao& t, const QString& tipoNome)
{
    if (VidaEstado() != EstadoVenda::Finalizando) return true;
    VendaServidor v;
    try {
        v = VendaServidorLer(Sessao.VendaPedido);
    } catch (const std::exception& e) {
        ui::Erro(consultaFalhou(vendaNome(tipoNome, PedidoSql()), e));
        return false;
    }
    if (v.finalizada) {
        VidaMover(EstadoVenda::Pendente, PassoFinal::Titulos);
        chamar(t.TimerAterarParar);
    } else {
        // Still open: the open-sale signal goes on until the sale is finished.
        VidaMover(EstadoVenda::Aberta);
        chamar(t.TimerAterarIniciar);
    }
    return true;
}

// The steps after the server finished the sale, from the one still owed: the
// receivables, the coupon, then the print dialog and the reset. A step whose
// last answer was lost is read back first. A failing step is told, stays owed
// for the next F10 and nothing after it runs.
void finalizadaConcluir(TelaFinalizacao& t, const QString& tipoNome)
{
    const QString pedido = PedidoSql();
    const QString venda = vendaNome(tipoNome, pedido);
    const bool geraVenda = Venda.Tipo.TipoGeraVenda == kS;
    auto falhou = [&](PassoFinal passo, const QString& oQue, const QString& erro, bool conferir) {
        Finalizacao.VendaFinalizando = false;
        VidaMover(EstadoVenda::Pendente, passo, conferir);
        ui::Erro(QStringLiteral("%1 foi finalizada, mas %2: %3\rTecle F10 para tentar de novo.").arg(venda, oQue, erro));
    };
    if (Vida.passo == PassoFinal::Nenhum) VidaMover(EstadoVenda::Pendente, PassoFinal::Titulos);
    // What the server holds of a step whose answer was lost.
    VendaServidor lido;
    if (Vida.conferir) {
        try {
            lido = VendaServidorLer(pedido);
        } catch (const std::exception& e) {
            Finalizacao.VendaFinalizando = false;
            ui::Erro(QStringLiteral("Não foi possível consultar se %1 de %2 foi gravado(a): %3\rNada foi feito; tente de novo.")
                         .arg(PassoNome(Vida.passo), venda, erroTexto(e)));
            return;
        }
    }
    // 10. Receivables.
    if (Vida.passo == PassoFinal::Titulos) {
        const QString oQue = QStringLiteral("os títulos a receber não foram gerados");
        if (!(Vida.conferir && lido.titulosGerados)) {
            Db::Escrita r;
            try {
                if (geraVenda && ParamSistemLer(Sessao.EmpresaCodigo, 278) == kS) {
                    StoredProc& sp = DM1->ADOSPCaixaVendaTitulos;
                    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
                    sp.set(QStringLiteral("PED"), pedido.toLongLong());
                    sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
                    sp.set(QStringLiteral("CLI"), Sessao.ClienteCodigo.trimmed().toLongLong());
                    sp.set(QStringLiteral("VEN"), t.vendedorVisivel ? Sessao.VendedorCodigo.trimmed().toLongLong() : 0);
                    sp.set(QStringLiteral("TIT"), 0);
                    const QString titulos = QStringLiteral("os títulos a receber da venda ") + pedido;
                    r = Db::Escrever([&sp] { sp.executar(); }, [&pedido] { return VendaServidorLer(pedido).titulosGerados; }, titulos);
                    if (r.feita() && r.respostaPerdida) ui::Informar(Db::MensagemGravadaAposQueda(titulos));
                }
            } catch (const std::exception& e) {
                r.desfecho = Db::Desfecho::NaoFeito;
                r.erro = erroTexto(e);
            }
            if (!r.feita()) {
                falhou(PassoFinal::Titulos, oQue, r.erro, r.desfecho == Db::Desfecho::Desconhecido);
                return;
            }
        }
        VidaMover(EstadoVenda::Pendente, PassoFinal::Cupom);
        lido = VendaServidor{};
    }
    // 11. The coupon. A start the server holds is not asked or started again.
    bool cupomRecusado = false;
    try {
        if (Vida.conferir && lido.caixaReceber != 0) {
            Finalizacao.CaixaReceberCodigo = lido.caixaReceber;
            ui::Informar(Db::MensagemGravadaAposQueda(cupomOQue(pedido)));
            if (!cupomDialogo(t.pai)) cupomRecusado = true;
        } else if (geraVenda && Venda.Param.ParamEmiteCupom) {
            Finalizacao.CupomEmpresaVenda = Sessao.EmpresaCodigo;
            bool iniciar = false;
            if (Venda.Param.ParamCupomInfEmp) {
                CupomPergunta.CupomPerguntaModelo = QString::number(Venda.Param.ParamNFImp);
                CupomPergunta.CupomPerguntaConfirmado = false;
                TFCupomPergunta pergunta(t.pai);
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
            if (iniciar && !CaixaReceberIniciar(t.pai)) cupomRecusado = true;
        }
    } catch (const ui::Abort&) {
        Finalizacao.VendaFinalizando = false;
        throw;
    } catch (const DbError& e) {
        falhou(PassoFinal::Cupom, QStringLiteral("o cupom fiscal não foi iniciado"), e.mensagem().trimmed(), e.incerto());
        return;
    } catch (const std::exception& e) {
        falhou(PassoFinal::Cupom, QStringLiteral("o cupom fiscal não foi iniciado"), erroTexto(e), false);
        return;
    }
    VidaMover(EstadoVenda::Concluida);
    // 13. The screen is ready for the next sale.
    ContImpVendas.ContImpPedido = int(pedido.toLongLong());
    ContImpVendas.ContImpCliente = Sessao.ClienteCodigo;
    ContImpVendas.ContImpTipoSaida = Venda.VendaTipo.trimmed().toInt();
    Sessao.VendaPedido = QStringLiteral("0");
    Venda.VendaAberta = false;
    chamar(t.VendaTelaLimpar);
    VidaReiniciar();
    chamar(t.gravarcodigovenda);
    if (cupomRecusado) return;
    {
        TFContImpVendas impressao(t.pai);
        ui::ModalExecutar(impressao);
        impressao.hide();
    }
    // 14.
    LogoffMostrar(t.LoginMostrar);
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
    Finalizacao.VendaEnderecoEntrega = t.enderecoEntrega;
    DM1->Executar(QStringList{
        QStringLiteral("Update SAIDA set SAIDOBS=") + SqlTexto(t.observacao.trimmed()) + QStringLiteral(",ENDENTREGA=")
            + QString::number(Finalizacao.VendaEnderecoEntrega),
        QStringLiteral("Where PEDIDO=") + pedido + QStringLiteral(" and EMPCODIGO=") + empresa,
    });
    // 9. The server finishes the sale. A lost answer is read back from the
    // sale's status before anything is said or tried again.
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
        const Db::Escrita r = Db::Escrever([&sp] { sp.executar(); }, [&pedido] { return VendaFinalizadaLer(pedido); }, oQue);
        if (r.desfecho == Db::Desfecho::Desconhecido) {
            // The server may have finished the sale: it is read before the sale
            // is finished again or cancelled, and the open-sale signal, which
            // belongs to an open sale, stops.
            VidaMover(EstadoVenda::Finalizando, PassoFinal::Nenhum, true);
            chamar(t.TimerAterarParar);
            ui::Erro(r.erro + QStringLiteral("\rTecle F10 para consultar o servidor antes de uma nova tentativa."));
            return false;
        }
        if (!r.feita()) {
            ui::Erro(QStringLiteral("%1 não foi finalizada: %2").arg(vendaNome(tipoNome, pedido), r.erro.trimmed()));
            return false;
        }
        if (r.respostaPerdida) {
            ui::Informar(Db::MensagemGravadaAposQueda(oQue));
        } else {
            if (!sp.men().trimmed().isEmpty()) ui::Informar(sp.men());
            if (sp.che() == u"N") return false;
        }
    }
    // The sale is finished: whatever follows, nothing cancels it, and the
    // open-sale signal (12) stops.
    guarda.concluido = true;
    VidaMover(EstadoVenda::Pendente, PassoFinal::Titulos);
    chamar(t.TimerAterarParar);
    finalizadaConcluir(t, tipoNome);
    return true;
}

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
    const QString pedido = PedidoSql();
    const QString empresa = empresaSql();
    // The status and the cancel go together: a status changed alone would
    // leave an open sale marked as finished.
    QStringList lote{QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRANSACTION"),
                     QStringLiteral("UPDATE SAIDA SET VENDSTAT='S' WHERE PEDIDO=") + pedido + QStringLiteral(" AND EMPCODIGO=") + empresa};
    if (t.vendaCriadaAqui) lote << QStringLiteral("EXEC VENDA_CANCELAR ") + pedido + QLatin1Char(',') + empresa;
    if (Venda.VendaReaberta)
        lote << QStringLiteral("EXEC VENDA_ATUALIZA_PROD ") + empresa + QLatin1Char(',') + pedido + QLatin1Char(',')
                    + QString::number(Sessao.UsuarioCodigo) + QLatin1Char(',')
                    + QString::number(Venda.VendaTipoOriginal.trimmed().toLongLong()) + QLatin1Char(',')
                    + ValorSqlFormatar(t.jurosTotal) + QLatin1Char(',') + ValorSqlFormatar(t.descontoTotal) + QStringLiteral(",'',''");
    lote << QStringLiteral("COMMIT TRANSACTION");
    DM1->Executar(lote);
    Sessao.VendaPedido = QStringLiteral("0");
    chamar(t.TimerAterarParar);
    Venda.VendaAberta = false;
    VidaReiniciar();
    chamar(t.VendaTelaLimpar);
    chamar(t.gravarcodigovenda);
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
}

void VendaReabertaExcluir(TelaFinalizacao& t)
{
    if (!Venda.Opcoes.OpcaoExclVendP || !Venda.VendaReaberta) return;
    // A sale the server finished is neither deleted nor cancelled.
    if (!VidaEntrar(EntradaVenda::Excluir)) return;
    const QString pedido = PedidoSql();
    if (conexao(t))
        DM1->Executar(QStringLiteral("Delete from SAIDA Where PEDIDO=") + pedido + QStringLiteral(" and EMPCODIGO=") + empresaSql());
    const QString tipoNome = Venda.Tipo.VendaTipoNome;
    VendaPendenteCancelar(t);
    ui::Informar(tipoNome + QStringLiteral(" Nº ") + pedido + QStringLiteral(" foi excluida!"));
}
