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
// A finishing whose answer was lost is marked apart (PedidoIncerto).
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
    Finalizacao.PedidoFinalizado.clear();
    Finalizacao.PassoPendente = PassoFinal::Nenhum;
    Finalizacao.PedidoIncerto.clear();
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

bool CaixaReceberIniciar(QWidget* pai)
{
    const QString json = CaixaInicioVendaJson();
    SqlQuery& q = DM1->Abrir(QStringLiteral("EXEC CAIXA_RECEB_INICIO_VENDA_JSON ") + SqlTexto(json));
    QString che, men;
    if (!q.isEmpty()) {
        Finalizacao.CaixaReceberCodigo = int(q.field(QStringLiteral("cod")).asInt());
        che = q.field(QStringLiteral("che")).asTrimmed();
        men = q.field(QStringLiteral("men")).asString();
    }
    q.close();
    CupomSATC.CupomMensagem = men;
    if (!men.trimmed().isEmpty()) ui::Informar(men);
    if (che == u"N") return false;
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

bool VendaFinalizadaLer(const QString& pedido)
{
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select VENDSTAT From SAIDA Where EMPCODIGO=") + empresaSql() + QStringLiteral(" and PEDIDO=")
                             + QString::number(pedido.trimmed().toLongLong()));
    const bool finalizada = !q.isEmpty() && q.field(QStringLiteral("VENDSTAT")).asTrimmed() == kS;
    q.close();
    return finalizada;
}

namespace {

// The sale whose finishing got no answer: the server tells whether it was
// finished. Returns false, with the operator told, when it cannot be read.
bool incertezaResolver(TelaFinalizacao& t, const QString& tipoNome, bool* finalizada)
{
    *finalizada = false;
    if (Finalizacao.PedidoIncerto.isEmpty() || Finalizacao.PedidoIncerto != Sessao.VendaPedido) return true;
    try {
        *finalizada = VendaFinalizadaLer(Sessao.VendaPedido);
    } catch (const std::exception& e) {
        ui::Erro(QStringLiteral("Não foi possível consultar se %1 foi finalizada: %2\rNada foi feito; tente de novo.")
                     .arg(vendaNome(tipoNome, PedidoSql()), erroTexto(e)));
        return false;
    }
    Finalizacao.PedidoIncerto.clear();
    if (*finalizada) {
        Finalizacao.PedidoFinalizado = Sessao.VendaPedido;
        Finalizacao.PassoPendente = PassoFinal::Titulos;
        chamar(t.TimerAterarParar);
    } else {
        // Still open: the open-sale signal goes on until the sale is finished.
        chamar(t.TimerAterarIniciar);
    }
    return true;
}

// The steps after the server finished the sale, from the one pending on: the
// receivables, the coupon, then the print dialog and the reset. A failing step
// is told, stays pending for the next F10 and nothing after it runs.
void finalizadaConcluir(TelaFinalizacao& t, const QString& tipoNome)
{
    const QString pedido = PedidoSql();
    const bool geraVenda = Venda.Tipo.TipoGeraVenda == kS;
    auto falhou = [&](const QString& passo, const std::exception& e) {
        Finalizacao.VendaFinalizando = false;
        ui::Erro(QStringLiteral("%1 foi finalizada, mas %2: %3\rTecle F10 para tentar de novo.")
                     .arg(vendaNome(tipoNome, pedido), passo, erroTexto(e)));
    };
    if (Finalizacao.PassoPendente == PassoFinal::Nenhum) Finalizacao.PassoPendente = PassoFinal::Titulos;
    // 10. Receivables.
    if (Finalizacao.PassoPendente == PassoFinal::Titulos) {
        try {
            if (geraVenda && ParamSistemLer(Sessao.EmpresaCodigo, 278) == kS) {
                StoredProc& sp = DM1->ADOSPCaixaVendaTitulos;
                sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
                sp.set(QStringLiteral("PED"), pedido.toLongLong());
                sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
                sp.set(QStringLiteral("CLI"), Sessao.ClienteCodigo.trimmed().toLongLong());
                sp.set(QStringLiteral("VEN"), t.vendedorVisivel ? Sessao.VendedorCodigo.trimmed().toLongLong() : 0);
                sp.set(QStringLiteral("TIT"), 0);
                sp.executar();
            }
        } catch (const std::exception& e) {
            falhou(QStringLiteral("os títulos a receber não foram gerados"), e);
            return;
        }
        Finalizacao.PassoPendente = PassoFinal::Cupom;
    }
    // 11. The coupon.
    bool cupomRecusado = false;
    try {
        if (geraVenda && Venda.Param.ParamEmiteCupom) {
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
    } catch (const std::exception& e) {
        falhou(QStringLiteral("o cupom fiscal não foi iniciado"), e);
        return;
    }
    Finalizacao.PassoPendente = PassoFinal::Nenhum;
    // 13. The screen is ready for the next sale.
    ContImpVendas.ContImpPedido = int(pedido.toLongLong());
    ContImpVendas.ContImpCliente = Sessao.ClienteCodigo;
    ContImpVendas.ContImpTipoSaida = Venda.VendaTipo.trimmed().toInt();
    Sessao.VendaPedido = QStringLiteral("0");
    Venda.VendaAberta = false;
    chamar(t.VendaTelaLimpar);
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
    const QString tipoNome = Venda.Tipo.VendaTipoNome;
    auto finalizada = [] { return !Finalizacao.PedidoFinalizado.isEmpty() && Finalizacao.PedidoFinalizado == Sessao.VendaPedido; };
    // A sale whose finishing got no answer: the server says whether it was finished.
    {
        bool jaFinalizada = false;
        if (!incertezaResolver(t, tipoNome, &jaFinalizada)) return false;
    }
    // A finished sale still on the screen: only a step that failed after the finishing runs again.
    if (finalizada()) {
        if (Finalizacao.PassoPendente == PassoFinal::Nenhum) return false;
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
    // 7. Release of a sale that is not verified.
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
    }
    // 8. Observation and delivery address: the address the line shows now.
    if (!conexao(t)) return false;
    Finalizacao.VendaEnderecoEntrega = t.enderecoEntrega;
    DM1->Executar(QStringList{
        QStringLiteral("Update SAIDA set SAIDOBS=") + SqlTexto(t.observacao.trimmed()) + QStringLiteral(",ENDENTREGA=")
            + QString::number(Finalizacao.VendaEnderecoEntrega),
        QStringLiteral("Where PEDIDO=") + pedido + QStringLiteral(" and EMPCODIGO=") + empresa,
    });
    // 9. The server finishes the sale.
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
        try {
            sp.executar();
        } catch (const std::exception& e) {
            // The server may have finished the sale and lost only the answer:
            // it is asked before the sale is finished again or cancelled, and
            // the open-sale signal, which belongs to an open sale, stops.
            Finalizacao.PedidoIncerto = Sessao.VendaPedido;
            chamar(t.TimerAterarParar);
            ui::Erro(QStringLiteral("Sem resposta do servidor ao finalizar %1: %2\r"
                                    "Tecle F10 para consultar o servidor antes de uma nova tentativa.")
                         .arg(vendaNome(tipoNome, pedido), erroTexto(e)));
            return false;
        }
        if (!sp.men().trimmed().isEmpty()) ui::Informar(sp.men());
        if (sp.che() == u"N") return false;
    }
    // The sale is finished: whatever follows, nothing cancels it, and the
    // open-sale signal (12) stops.
    guarda.concluido = true;
    Finalizacao.PedidoFinalizado = Sessao.VendaPedido;
    chamar(t.TimerAterarParar);
    Finalizacao.PassoPendente = PassoFinal::Titulos;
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
    bool jaFinalizada = false;
    if (!incertezaResolver(t, Venda.Tipo.VendaTipoNome, &jaFinalizada)) return;
    // A finished sale with a step still to run stays on the screen for F10.
    if (jaFinalizada || (Finalizacao.PassoPendente != PassoFinal::Nenhum && Finalizacao.PedidoFinalizado == Sessao.VendaPedido)) {
        ui::Informar(QStringLiteral("%1 já foi finalizada e não pode ser cancelada.\rTecle F10 para concluí-la.")
                         .arg(vendaNome(Venda.Tipo.VendaTipoNome, PedidoSql())));
        return;
    }
    const bool finalizada = !Finalizacao.PedidoFinalizado.isEmpty() && Finalizacao.PedidoFinalizado == Sessao.VendaPedido;
    if (!finalizada && conexao(t)) {
        const QString pedido = PedidoSql();
        const QString empresa = empresaSql();
        DM1->Executar(QStringLiteral("UPDATE SAIDA SET VENDSTAT='S' WHERE PEDIDO=") + pedido + QStringLiteral(" AND EMPCODIGO=") + empresa);
        if (t.vendaCriadaAqui) DM1->Executar(QStringLiteral("EXEC VENDA_CANCELAR ") + pedido + QLatin1Char(',') + empresa);
        if (Venda.VendaReaberta)
            DM1->Executar(QStringLiteral("EXEC VENDA_ATUALIZA_PROD ") + empresa + QLatin1Char(',') + pedido + QLatin1Char(',')
                          + QString::number(Sessao.UsuarioCodigo) + QLatin1Char(',')
                          + QString::number(Venda.VendaTipoOriginal.trimmed().toLongLong()) + QLatin1Char(',')
                          + ValorSqlFormatar(t.jurosTotal) + QLatin1Char(',') + ValorSqlFormatar(t.descontoTotal)
                          + QStringLiteral(",'',''"));
    }
    Finalizacao.PassoPendente = PassoFinal::Nenhum;
    Sessao.VendaPedido = QStringLiteral("0");
    chamar(t.TimerAterarParar);
    Venda.VendaAberta = false;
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
    const QString pedido = PedidoSql();
    if (conexao(t))
        DM1->Executar(QStringLiteral("Delete from SAIDA Where PEDIDO=") + pedido + QStringLiteral(" and EMPCODIGO=") + empresaSql());
    const QString tipoNome = Venda.Tipo.VendaTipoNome;
    VendaPendenteCancelar(t);
    ui::Informar(tipoNome + QStringLiteral(" Nº ") + pedido + QStringLiteral(" foi excluida!"));
}
