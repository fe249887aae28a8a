#include "UVendaEscritas.h"

#include "UFinalizacao.h"
#include "UItemEdicao.h"
#include "UVendaEstado.h"
#include "UVendaVida.h"
#include "core/Sessao.h"
#include "core/UFunctions.h"
#include "platform/db/Condicao.h"
#include "platform/ui/Ui.h"
#include <optional>

VendaEscritasGanchos VendaEscritasTela;

void VendaListasMarcar(const QString& motivo)
{
    if (VendaEscritasTela.ItensMarcar) VendaEscritasTela.ItensMarcar(motivo);
    if (VendaEscritasTela.ParcelasMarcar) VendaEscritasTela.ParcelasMarcar(motivo);
}

namespace {
void marcar(const Db::Anterior& a, bool ditoNaPartida, const QString& registro)
{
    const QString escrita = a.enviado.value(QStringLiteral("escrita")).toString();
    // A payment found recorded is recorded: a change of the total records it again.
    if (a.gravada && escrita == VendaEscrita::Pagamento) Venda.PagamentoGravado = true;
    // Told at the program's start, before this screen read the sale: its
    // lists show it already and it kept no retry of it.
    if (ditoNaPartida) return;
    // The header as read follows its own earlier write, whichever move settled it.
    if (escrita == VendaEscrita::Observacao || escrita == VendaEscrita::Cabecalho) FinalizacaoCabecalhoAcertado(a, registro);
    if (VendaEscritasTela.Acertada) VendaEscritasTela.Acertada(a.enviado);
    // The finishing changes no line: its lists stand.
    if (escrita == VendaEscrita::Finalizacao) return;
    // The cancel stopped the open-sale signal; not written, the sale is open.
    if (!a.gravada && escrita == kVendaCancelamento && VendaEscritasTela.AbertaDeNovo)
        VendaEscritasTela.AbertaDeNovo();
    VendaListasMarcar(QStringLiteral("%1 foi conferido(a) no servidor depois da última leitura.").arg(a.oQue));
}

// Whichever area settles a write of the sale, the screen learns it at once.
[[maybe_unused]] const bool kAcertoSeguido = (VendaAcertoSeguir() = marcar, true);

QVariantMap comEscrita(const VendaEnvio& e)
{
    QVariantMap m = e.enviado;
    m.insert(QStringLiteral("escrita"), e.escrita);
    return m;
}
} // namespace

QString VendaEscritaRegistro(int empresa, const QString& pedido) { return Db::VendaRegistro(empresa, CodigoNumero(pedido)); }

std::optional<Db::Anterior> VendaAcertar(int empresa, const QString& pedido) { return VendaAcertoFazer(empresa, CodigoNumero(pedido)); }

std::optional<Db::Anterior> VendaAcertar() { return VendaAcertar(Sessao.EmpresaCodigo, Sessao.VendaPedido); }

namespace {
// Settles the sale before one of its writes: a cancel or delete found written
// leaves no open sale to write to.
void acertarAberta(int empresa, const QString& pedido)
{
    if (const std::optional<Db::Anterior> a = VendaAcertar(empresa, pedido); a && VendaEncerrada(*a)) VendaForaEncerrar(QString());
}
} // namespace

namespace {
// The way into the sale a kind of write belongs to.
EntradaVenda entradaDaEscrita(const QString& escrita)
{
    if (escrita == VendaEscrita::Finalizacao) return EntradaVenda::Finalizar;
    if (escrita == kVendaCancelamento) return EntradaVenda::Cancelar;
    if (escrita == VendaEscrita::Exclusao) return EntradaVenda::Excluir;
    if (escrita == VendaEscrita::Entrega) return EntradaVenda::Avancar;
    if (escrita == VendaEscrita::Carga) return EntradaVenda::Escolher;
    if (escrita == VendaEscrita::Pagamento || escrita == VendaEscrita::ParcelaExclusao || escrita == VendaEscrita::ParcelaAlteracao)
        return EntradaVenda::Pagamento;
    return EntradaVenda::Item;
}

// A write to the sale on the screen asks the sale's state first, whatever
// control it came from: a sale this counter finished (or may have) takes no
// edit, and the operator is told the step it owes rather than a refusal of
// the server's.
void portaoPassar(int empresa, const QString& pedido, const QString& escrita)
{
    if (empresa != Sessao.EmpresaCodigo || CodigoNumero(pedido) != CodigoNumero(Sessao.VendaPedido)) return;
    if (!VidaEntrar(entradaDaEscrita(escrita))) ui::Abortar();
}

// Core's one road for a sale's batches asks the same gate, so that a form of
// another area, or a dialog of this one, writing on the sale goes no other way.
[[maybe_unused]] const bool portaoInstalado = [] {
    VendaAbertaPortao() = [](int empresa, qint64 pedido, const QString& escrita) {
        portaoPassar(empresa, QString::number(pedido), escrita);
    };
    return true;
}();
} // namespace

ComoLido VendaLinhaComoLida(const QString& tabela, const QVariantMap& chave, const Money& quantidade, const Money& valorUnitario,
                            const Money& desconto)
{
    const QStringList colunas{QStringLiteral("SAIDPRODQUANT"), QStringLiteral("SAIDPRODVALUN"), QStringLiteral("SAIDPRODVALDESC")};
    return ComoLido{tabela,
                    chave,
                    {{colunas[0], QVariant::fromValue(quantidade)},
                     {colunas[1], QVariant::fromValue(valorUnitario)},
                     {colunas[2], QVariant::fromValue(desconto)}},
                    QSet<QString>(colunas.begin(), colunas.end())};
}

QVariant VendaComoLidoEscrever(int empresa, qint64 pedido, const std::optional<QString>& status, const std::vector<ComoLido>& linhas,
                               const std::function<QVariant()>& escrever)
{
    if (linhas.empty()) return escrever();
    const Db::LoteCondicao condicao(VendaAbertaCondicao(empresa, pedido, status) + QLatin1Char('\n') + ComoLidoComparacoes(linhas),
                                    VendaAbertaFim());
    return escrever();
}

QString VendaLinhaAlteradaMensagem(qint64 item, const ItemAtual* agora)
{
    QString texto = QStringLiteral("O item %1 foi alterado em outra estação depois de lido aqui: nada foi gravado.").arg(item);
    if (agora)
        texto += QStringLiteral("\nGravado lá: quantidade %1, preço R$ %2, desconto R$ %3.")
                     .arg(agora->quantidade.toBr(3), agora->valorUnitario.toBr(2), agora->descontoValor.toBr(2));
    return texto + QStringLiteral("\nConfira e altere de novo para gravar o seu.");
}

bool VendaPendente(int empresa, const QString& pedido) { return Db::HaPendente(VendaEscritaRegistro(empresa, pedido)); }

QString VendaPendenteEscrita(int empresa, const QString& pedido)
{
    const std::optional<Db::Pendente> p = Db::PendenteLer(VendaEscritaRegistro(empresa, pedido));
    return p ? p->enviado.value(QStringLiteral("escrita")).toString() : QString();
}

std::optional<Db::Conferencia> VendaJaGravada(int empresa, const QString& pedido, const QString& escrita, const QVariantMap& enviado)
{
    portaoPassar(empresa, pedido, escrita);
    const QString registro = VendaEscritaRegistro(empresa, pedido);
    const QVariantMap completo = comEscrita(VendaEnvio{escrita, {}, enviado, {}, {}});
    if (const std::optional<Db::Pendente> p = Db::PendenteLer(registro); p && p->enviado != completo) acertarAberta(empresa, pedido);
    std::optional<Db::Conferencia> c = Db::JaGravada(registro, completo);
    if (c && !c->gravada) c.reset();
    return c;
}

namespace {
// Passes every message on but the frame's "nothing changed" of one write.
class NadaMudouCalado final : public ui::Responder {
public:
    explicit NadaMudouCalado(const QString& oQue) : texto_(Db::MensagemNadaMudou(oQue)), antes_(ui::responder())
    {
        ui::definirResponder(this);
    }
    ~NadaMudouCalado() override { ui::definirResponder(&antes_); }
    NadaMudouCalado(const NadaMudouCalado&) = delete;
    NadaMudouCalado& operator=(const NadaMudouCalado&) = delete;
    void mensagem(ui::Icone icone, const QString& titulo, const QString& texto) override
    {
        if (texto != texto_) antes_.mensagem(icone, titulo, texto);
    }
    bool pergunta(const QString& titulo, const QString& texto) override { return antes_.pergunta(titulo, texto); }
    int modal(QDialog& dialogo) override { return antes_.modal(dialogo); }

private:
    QString texto_;
    ui::Responder& antes_;
};

Db::Gravacao gravar(int empresa, const QString& pedido, const VendaEnvio& envio, const std::function<QVariant()>& escrever,
                    const Db::Leitura& leitura)
{
    portaoPassar(empresa, pedido, envio.escrita);
    const QString registro = VendaEscritaRegistro(empresa, pedido);
    const QVariantMap enviado = comEscrita(envio);
    // Another write of the sale is settled here, so the screen learns of it;
    // this same write is left to the owner, which lets it stand if found.
    if (const std::optional<Db::Pendente> p = Db::PendenteLer(registro); p && p->enviado != enviado)
        acertarAberta(empresa, pedido);
    const qint64 numero = CodigoNumero(pedido);
    Db::Leitura lida = leitura;
    std::optional<NadaMudouCalado> calado;
    if (envio.nadaMudouCalado) {
        lida.lerAntes = true;
        calado.emplace(envio.oQue);
    }
    Db::Envio e{enviado, envio.documento, envio.marcar};
    e.valor = envio.valor;
    e.veredito = envio.veredito;
    e.aoEnviar = envio.aoEnviar;
    // The rows as read go in the sale's own condition, one lock and one transaction.
    const std::function<QVariant()> comoLido = [&] { return VendaComoLidoEscrever(empresa, numero, envio.status, envio.comoLido, escrever); };
    return Db::Gravar(registro, envio.oQue, e,
                      [&] {
                          return envio.status ? VendaStatusEscrever(empresa, numero, *envio.status, comoLido, envio.escrita)
                                              : VendaAbertaEscrever(empresa, numero, comoLido, envio.escrita);
                      },
                      lida);
}
} // namespace

Db::Gravacao VendaGravar(int empresa, const QString& pedido, const VendaEnvio& envio,
                         const std::function<QVariant()>& escrever, const Db::Leitura& leitura)
{
    return gravar(empresa, pedido, envio, escrever, leitura);
}

VendaFormularioVigia::VendaFormularioVigia() : registro_(VendaEscritaRegistro(Sessao.EmpresaCodigo, Sessao.VendaPedido))
{
    antes_ = Db::PendenteLer(registro_);
}

VendaFormularioVigia::~VendaFormularioVigia()
{
    // None, or one the start told (the screen read the sale after it; its
    // follow-up ran where it was settled).
    if (!antes_ || antes_->achada) return;
    // Still pending with what it sent: nothing was settled. Gone, or another
    // write pending in its place: the earlier one was settled in the form.
    const std::optional<Db::Pendente> agora = Db::PendenteLer(registro_);
    if (agora && agora->enviado == antes_->enviado) return;
    if (VendaEscritasTela.Acertada) VendaEscritasTela.Acertada(antes_->enviado);
    // A cancel settled there: written, the form's write reset the screen; not
    // written, the sale still on the screen is open again, and so is its signal.
    if (antes_->enviado.value(QStringLiteral("escrita")).toString() == kVendaCancelamento && Venda.VendaAberta
        && VendaEscritaRegistro(Sessao.EmpresaCodigo, Sessao.VendaPedido) == registro_ && VendaEscritasTela.AbertaDeNovo)
        VendaEscritasTela.AbertaDeNovo();
    // What the form learnt of an earlier payment stayed there: a payment the
    // server holds is recorded, so a change of the total records it again.
    if (antes_->enviado.value(QStringLiteral("escrita")).toString() == VendaEscrita::Pagamento && antes_->conferir) {
        try {
            if (antes_->conferir().gravada) Venda.PagamentoGravado = true;
        } catch (const DbError&) {
            // Unknown again: the instalment list, marked below, is read before finishing.
        }
    }
    VendaListasMarcar(QStringLiteral("Uma gravação anterior da venda foi conferida no servidor depois da última leitura."));
}
