/*
 * Shows a customer's delivery address in a line edit with three trailing actions: open the
 * delivery data dialog, previous address and next address. The global Entrega holds the first,
 * last and current address sequence (SEGEND) and whether delivery was informed. A registered
 * customer's addresses come from CLIENTE_ENDERECO, and EnderecosCarregar must set their bounds
 * before stepping. The walk-in customer's address is read from the sale itself in SAIDA_CLIENTE,
 * with the bounds zeroed so stepping does nothing.
 */
#include "UEntrega.h"

#include "UClienVend.h"
#include "UVendaCliente.h"
#include "UVendaEstado.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/ui/Ui.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

EntregaEstado Entrega;

namespace {

// Converts a code text through CodigoNumero and truncates the result to int.
int numero(const QString& texto) { return int(CodigoNumero(texto)); }

int cliente() { return numero(Sessao.ClienteCodigo); }

} // namespace

// Each part is trimmed and joined with fixed separators: ("Rua A", "10", "Centro", "Cidade",
// "123") gives "Rua A, 10 - Centro - Cidade CEP 123".
QString EnderecoClienteTexto(const QString& endereco, const QString& numero, const QString& bairro, const QString& municipio,
                             const QString& cep)
{
    return endereco.trimmed() + QStringLiteral(", ") + numero.trimmed() + QStringLiteral(" - ") + bairro.trimmed()
        + QStringLiteral(" - ") + municipio.trimmed() + QStringLiteral(" CEP ") + cep.trimmed();
}

QString EnderecoVendaTexto(const QString& endereco, const QString& numero, const QString& bairro, const QString& cidade,
                           const QString& cep, const QString& celular)
{
    // The phone part receives the query's FONE and CELULAR joined by a comma.
    return EnderecoClienteTexto(endereco, numero, bairro, cidade, cep) + QStringLiteral(" Fone ") + celular.trimmed();
}

TEntregaVenda::TEntregaVenda(const EntregaTela& tela, QObject* parent) : QObject(parent), t_(tela)
{
    // Index 0 opens the data dialog; indexes 1 and 2 are the arrows whose visibility follows the
    // address count.
    const char* textos[3] = {"Dados de entrega", "Endereço anterior", "Próximo endereço"};
    const QStyle::StandardPixmap icones[3] = {QStyle::SP_FileDialogDetailedView, QStyle::SP_ArrowLeft, QStyle::SP_ArrowRight};
    for (int i = 0; i < 3; ++i) {
        botoes_[i] = new QAction(QString::fromUtf8(textos[i]), this);
        // Without a line edit the actions are still created and connected, but get no icon and are
        // not attached anywhere.
        if (t_.cxTextEdit1) {
            botoes_[i]->setIcon(t_.cxTextEdit1->style()->standardIcon(icones[i]));
            t_.cxTextEdit1->addAction(botoes_[i], QLineEdit::TrailingPosition);
        }
    }
    // The tool buttons that addAction creates have no object name; each direct unnamed one gets a
    // common name.
    if (t_.cxTextEdit1)
        for (QToolButton* b : t_.cxTextEdit1->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            if (b->objectName().isEmpty()) b->setObjectName(QStringLiteral("qt_botao_acao"));
    // The arrows stay hidden until an address list with more than one entry is loaded.
    botoes_[1]->setVisible(false);
    botoes_[2]->setVisible(false);
    connect(botoes_[0], &QAction::triggered, this, ui::guardado([this] { EntregaDadosAbrir(); }));
    connect(botoes_[1], &QAction::triggered, this, ui::guardado([this] { EnderecoAnterior(); }));
    connect(botoes_[2], &QAction::triggered, this, ui::guardado([this] { EnderecoSeguinte(); }));
}

void TEntregaVenda::linha(const QString& texto)
{
    if (t_.cxTextEdit1) t_.cxTextEdit1->setText(texto);
}

void TEntregaVenda::EnderecosCarregar()
{
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT MIN(SEGEND) PRIM,MAX(SEGEND) ULTIM FROM CLIENTE_ENDERECO where CLIECODIGO=")
                             + QString::number(cliente()));
    // With no row both bounds become 0, so the arrows stay hidden and the current address is 0.
    Entrega.EnderecoPrimeiro = q.eof() ? 0 : int(q.field(QStringLiteral("PRIM")).asInt());
    Entrega.EnderecoUltimo = q.eof() ? 0 : int(q.field(QStringLiteral("ULTIM")).asInt());
    Entrega.EnderecoAtual = Entrega.EnderecoPrimeiro;
    // Arrows show only when the bounds differ: first 1 and last 3 shows them, first 2 and last 2
    // hides them.
    const bool varios = Entrega.EnderecoPrimeiro != Entrega.EnderecoUltimo;
    botoes_[1]->setVisible(varios);
    botoes_[2]->setVisible(varios);
    EnderecoClienteMostrar();
}

void TEntregaVenda::EnderecoClienteMostrar()
{
    // Left join, so an address whose city has no MUNICIPIOS row is still found.
    SqlQuery& q = DM1->Abrir(QStringList{QStringLiteral("SELECT ENDERE,BAIRRO,CEP,NUMERO,MUNICIPIO FROM CLIENTE_ENDERECO"),
                                         QStringLiteral("left join MUNICIPIOS ON CIDADE=CODIGO"),
                                         QStringLiteral("where CLIECODIGO=") + QString::number(cliente())
                                             + QStringLiteral(" AND SEGEND=") + QString::number(Entrega.EnderecoAtual)});
    // No address at the current sequence blanks the line.
    if (q.eof()) {
        linha(QString());
        return;
    }
    linha(EnderecoClienteTexto(q.field(QStringLiteral("ENDERE")).asString(), q.field(QStringLiteral("NUMERO")).asString(),
                               q.field(QStringLiteral("BAIRRO")).asString(), q.field(QStringLiteral("MUNICIPIO")).asString(),
                               q.field(QStringLiteral("CEP")).asString()));
}

void TEntregaVenda::EnderecoVendaMostrar()
{
    // Zeroed bounds make EnderecoAnterior and EnderecoSeguinte return at once while the sale's own
    // address is shown.
    Entrega.EnderecoPrimeiro = Entrega.EnderecoUltimo = Entrega.EnderecoAtual = 0;
    botoes_[1]->setVisible(false);
    botoes_[2]->setVisible(false);
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT ENDERECO,CEP,BAIRRO,CIDADE,FONE +', '+ CELULAR CEL,NUMERO FROM SAIDA_CLIENTE WHERE PEDIDO=")
                             + QString::number(numero(Sessao.VendaPedido)) + QStringLiteral(" AND EMPCODIGO=")
                             + QString::number(Sessao.EmpresaCodigo));
    // A sale with no delivery record shows the prompt to add one.
    if (q.eof()) {
        linha(QStringLiteral("Clique aqui pra adcionar o endereço de entrega =>"));
        return;
    }
    linha(EnderecoVendaTexto(q.field(QStringLiteral("ENDERECO")).asString(), q.field(QStringLiteral("NUMERO")).asString(),
                             q.field(QStringLiteral("BAIRRO")).asString(), q.field(QStringLiteral("CIDADE")).asString(),
                             q.field(QStringLiteral("CEP")).asString(), q.field(QStringLiteral("CEL")).asString()));
}

void TEntregaVenda::EnderecoAnterior()
{
    // One address, or none (both bounds 0), leaves nothing to step to.
    if (Entrega.EnderecoPrimeiro == Entrega.EnderecoUltimo) return;
    // EnderecoPasso picks the new sequence within the bounds; false steps backwards, true forwards
    // in EnderecoSeguinte.
    Entrega.EnderecoAtual = EnderecoPasso(cliente(), Entrega.EnderecoAtual, Entrega.EnderecoPrimeiro, Entrega.EnderecoUltimo, false);
    EnderecoClienteMostrar();
}

void TEntregaVenda::EnderecoSeguinte()
{
    if (Entrega.EnderecoPrimeiro == Entrega.EnderecoUltimo) return;
    Entrega.EnderecoAtual = EnderecoPasso(cliente(), Entrega.EnderecoAtual, Entrega.EnderecoPrimeiro, Entrega.EnderecoUltimo, true);
    EnderecoClienteMostrar();
}

void TEntregaVenda::EntregaLimpar()
{
    // The address belongs to the customer: none is left for the next one's sale.
    Entrega.EnderecoPrimeiro = Entrega.EnderecoUltimo = Entrega.EnderecoAtual = 0;
    // The delivery flag is cleared too, so the next sale starts without delivery data.
    Entrega.EntregaInformada = false;
    botoes_[1]->setVisible(false);
    botoes_[2]->setVisible(false);
}

void TEntregaVenda::EntregaDadosAbrir()
{
    // The walk-in customer is a non-empty customer code equal to the default one; an empty code
    // never counts.
    const bool padrao = !Sessao.ClienteCodigo.isEmpty() && Sessao.ClienteCodigo == Sessao.ClientePadrao;
    // The walk-in customer's address is kept on the sale (SAIDA_CLIENTE by PEDIDO), so there must
    // be an open sale first.
    if (padrao && !Venda.VendaAberta) {
        ui::Informar(QStringLiteral("Para Consumidor a venda deve ser iniciada informando os produtos!"));
        return;
    }
    // Timer4 is paused while the modal dialog runs and restarted only if it was running before.
    const bool timerAtivo = t_.Timer4 && t_.Timer4->isActive();
    if (timerAtivo) t_.Timer4->stop();
    {
        // Scoped so the dialog is destroyed before the timer restarts. Its inputs are passed
        // through the ClienVend global before it runs.
        TFClienVend f(t_.cxTextEdit1 ? t_.cxTextEdit1->window() : nullptr);
        ClienVend.ClienVendCliente = cliente();
        ClienVend.ClienVendPedido = numero(Sessao.VendaPedido);
        ClienVend.ClienVendEndereco = Entrega.EnderecoAtual;
        ClienVend.ClienVendPrimeiro = Entrega.EnderecoPrimeiro;
        ClienVend.ClienVendUltimo = Entrega.EnderecoUltimo;
        ui::ModalExecutar(f);
        // The combo text is read after the dialog and written back below.
        const QString texto = t_.ComboBox2 ? t_.ComboBox2->currentText() : QString();
        ClienteVenda.ClienteEscolhido = Sessao.ClienteCodigo;
        if (ClienVend.ClienVendConfirmado) {
            // Delivery counts as informed only when the dialog returned a cellular number.
            if (!ClienVend.ClienVendCelular.isEmpty()) Entrega.EntregaInformada = true;
            if (padrao) {
                EnderecoVendaMostrar();
            } else if (ClienVend.ClienVendNovo) {
                // A new address becomes the last and the current one; first is set only when there
                // was none. None before and new 1 gives first = last = 1 with the arrows hidden;
                // 1..2 before and new 3 gives first 1, last 3, current 3 with the arrows shown.
                Entrega.EnderecoUltimo = Entrega.EnderecoAtual = ClienVend.ClienVendUltimo;
                if (Entrega.EnderecoPrimeiro <= 0) Entrega.EnderecoPrimeiro = ClienVend.ClienVendUltimo;
                const bool varios = Entrega.EnderecoPrimeiro != Entrega.EnderecoUltimo;
                botoes_[1]->setVisible(varios);
                botoes_[2]->setVisible(varios);
                EnderecoClienteMostrar();
            }
        }
        if (t_.ComboBox2) {
            // Customer events are switched off while the text is restored, so setEditText does not
            // fire them; the earlier state is put back rather than forced on.
            const bool ativos = ClienteVenda.ClienteEventosAtivos;
            ClienteVenda.ClienteEventosAtivos = false;
            t_.ComboBox2->setEditText(texto);
            ClienteVenda.ClienteEventosAtivos = ativos;
        }
        // The summary callback receives the same combo text.
        if (t_.ResumoCliente) t_.ResumoCliente(texto);
    }
    if (timerAtivo) t_.Timer4->start();
}
