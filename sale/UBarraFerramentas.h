#pragma once
// The sale screen's toolbar, its cash and transfer menus, the deliveries
// button and the message panels' colours: each control reaches its routine.
#include "UEntregas.h"
#include "UTransferencias.h"

#include <QColor>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QWidget;
class TFPrincipal;

// Colours of the message panels: the customer's status panel by ClienteSituacao;
// an invalid colour leaves the panel as it is.
QColor PainelSituacaoCor(const QString& situacao);

class BarraFerramentas : public QObject {
    Q_OBJECT
public:
    explicit BarraFerramentas(TFPrincipal& f);

    // Cash menu ("Caixa").
    QMenu* PopupMenu6;
    QAction *Movimentao1, *FecharCaixa1, *ImprimirCaixa1, *I1, *FecharoCaixa1, *TransferenciadeCaixa1;
    // Menu of the transfer list.
    QMenu* PopupMenu4;
    QAction *EnviarTransferencia1, *ReceberTransferencia1, *Imprimir1, *ListagemdeTransf1, *ImprimirTodas1, *ConfirmarPedido1;
    EntregasAviso* Entregas;

    void SBObsClick();
    void SBComissClick();
    void SBPesqPendClick();
    void SBPesqVendClick();
    void SBCaixaClick();
    void BBConfigClick();
    void sSpeedButton2Click();
    void sSpeedButton4Click();
    void cxButton1Click();
    void BBAgendaClick();
    void dxBarLargeButton1Click();
    void PrecoConsultar();
    void PaineisColorir();
    void TransferenciasEnviarMostrar();
    void TransferenciasReceberMostrar();
    void PopupMenu4Popup();
    TransferenciaContexto transferencias();
    // A sale a stopped program left open, continued: the server's "may it be
    // changed now" asked as the sales search asks it, then picked as the
    // search picks it. Whether it is the screen's open sale now.
    bool VendaDeixadaContinuar(int pedido);

private:
    // Hands a chosen sale to the screen; an open one is dealt with first.
    void VendaEscolhidaCarregar(int pedido);
    // A finished sale that owes a step, read again from the server.
    void VidaRelerMostrar();
    // "Entregar Produtos": the earlier sale's pending products go to the
    // counter for its customer.
    void EntregarProdutos(int pedido, const QString& cliente);
    void transferenciaGradeMostrar();
    TFPrincipal& f_;
};
