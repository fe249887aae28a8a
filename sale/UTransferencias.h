#pragma once
// Stock between shops on the sale screen: the panel of pending transfers to
// send or to receive, its change counters, its menu (send, receive, print,
// list, print all, separate for sending) and the transfer's authorisation.
#include "platform/db/SqlQuery.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QWidget;
class TabelaModelo;

struct TransferenciaPainel {
    // The last load: its mode, count and latest date; empty mode before any.
    QString UltimoModo;
    qint64 UltimaQuantidade = -1;
    QVariant UltimaData;
    bool Recarregar = false;
    // The focused transfer, taken when the menu opens.
    QString Numero, Produto, ProdutoNome, Empresa;
    // The rows the grid shows: those of the last load that worked, of the mode
    // LinhasModo. A load that fails keeps them, marked as not current.
    ResultSet Linhas;
    QString LinhasModo;
    bool Desatualizada = false;
    QString Erro;
    // Transfers this screen learnt from the server to be sent ("E|emp|cod") or
    // received ("R|emp|cod") since the rows were read; the menu offers them no more.
    QSet<QString> Feitas;
};
extern TransferenciaPainel Transferencia;
inline void TransferenciaReiniciar() { Transferencia = TransferenciaPainel{}; }

// What the panel needs of the screen.
struct TransferenciaContexto {
    QWidget* dono = nullptr;
    std::function<bool()> ConexaoVerificar;   // empty: reachable
    std::function<void()> TimerReiniciar;     // Timer4 starts again
    std::function<void()> ListaMostrar;       // the grid shows DMPE->ADOQTransfProduto
    std::function<void()> PainelAtualizar;    // as a tick of Timer4
    std::function<void()> PesquisaDepois;     // the screen's after-search step
    bool conexao() const { return !ConexaoVerificar || ConexaoVerificar(); }
};

// The count and the list of the pending transfers of a mode ("E" to send,
// "R" to receive) for the deposits of the company.
QString TransferenciaContagemSql(const QString& modo, int empresa);
QString TransferenciaListaSql(const QString& modo, int empresa);
// The state of one transfer on the server: how many products it has, how many
// of them have their sending user, and the receiving user of its header.
QString TransferenciaSituacaoSql(qint64 numero, qint64 empresa);
struct TransferenciaSituacao {
    bool existe = false;
    int produtos = 0, enviados = 0;
    qint64 recebeu = 0;
    bool enviada() const { return existe && produtos > 0 && enviados == produtos; }
    bool recebida() const { return existe && recebeu != 0; }
};
TransferenciaSituacao TransferenciaSituacaoLer(qint64 numero, qint64 empresa);
// The record a send or receive writes, for the owner of unknown outcomes.
QString TransferenciaEstoqueRegistro(qint64 empresa, qint64 numero);

// Caption of the deposit column: "Enviar para" or "Receber de".
QString TransferenciaDepositoTitulo(const QString& modo);

// TransferenciasEnviarMostrar ("E") and TransferenciasReceberMostrar ("R"):
// counts the pending transfers and reloads the list only when the mode, the
// count or the latest date changed. Returns whether the list was reloaded.
bool TransferenciasMostrar(const QString& modo, const TransferenciaContexto& c);
// Reloads the list of the mode shown. A failure keeps the last rows of that
// mode, marked as not current (Desatualizada), and is tried again at the next tick.
void TransferenciasCarregar(const TransferenciaContexto& c);

// The grid of the panel: its captions and its rows from the loaded list.
QStringList TransferenciaColunas(const QString& modo);
void TransferenciasGradePreencher(TabelaModelo& m);
int TransferenciasQuantidade();

// The panel's menu: which entries show and their captions.
struct TransferenciaMenu {
    bool habilitado = true;
    bool enviar = false, receber = false;
    // Off for a transfer already sent (received) as far as the rows and the
    // server's later answers tell.
    bool enviarHabilitado = true, receberHabilitado = true;
    bool separar = true, listagem = true;
    QString enviarTexto, receberTexto, imprimirTexto, listagemTexto;
};
// PopupMenu4Popup: takes the focused row (-1: none) and prepares the menu.
void TransferenciaMenuPreparar(TransferenciaMenu& m, int linha);

// The authorisation of a send or receive: another login, whose user must have
// access to the transfer's company; the authoriser is kept in
// Sessao.UsuarioAutorizador. Ends the event silently when refused.
void TransferenciaAutorizar(QWidget* dono, const QString& numero, const QString& empresa);
// EnviarTransferencia1Click / ReceberTransferencia1Click. The transfer's state
// is read from the server just before the write: one already sent (received)
// is told, the list reloaded and nothing written. A lost answer is read back
// through the owner of unknown outcomes (Db::Gravar).
void TransferenciaEnviarReceber(bool enviar, const TransferenciaContexto& c);
// ConfirmarPedido1Click: "Separar para envio".
void TransferenciaSeparar(const TransferenciaContexto& c);
// Imprimir1Click and ListagemdeTransf1Click; ImprimirTodas1Click.
void TransferenciaImprimir();
void TransferenciasImprimirTodas();
