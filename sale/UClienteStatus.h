#pragma once
// The customer's standing at the counter: the banner of blocks and overdue
// instalments, the last credit consultation, the available credit and how the
// credit limit is shown beside the sale and the verification page.
#include "core/UFunctions.h"
#include "platform/money/Money.h"

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QTimer;
class QWidget;

struct ClienteStatusEstado {
    Money ClienteSaldo;   // available credit of the sale's customer
};
extern ClienteStatusEstado ClienteStatus;
inline void ClienteStatusReiniciar() { ClienteStatus = ClienteStatusEstado{}; }

// Banner pieces, each a pure rule of the texts the operator sees.
QString BannerSituacaoInicio(const QString& situacao);
QString BannerJuntar(const QString& banner, const QString& parte);
// "Cliente com 1 parcela vencendo hoje", "Cliente com 2 parcelas vencendas há 5 dias"...
QString ParcelasVencidasTexto(int quantidade, int dias);
// The validity of the last consultation; empty when it adds nothing.
// `bloqueia` tells whether it asks for a release.
QString ConsultaValidadeTexto(int dias, bool& bloqueia);

// The statements, with the customer code already read as a number.
QString ParcelasVencidasSql(qint64 cliente);
QString ConsultaCreditoSql(qint64 cliente);
QString ClienteSaldoSql(qint64 cliente, qint64 pedido);

// Runs both checks for a registered customer: returns the banner and turns
// `situacao` into 'S' when a credit sale needs a release.
QString ClienteSituacaoVerificar(const QString& cliente, QString& situacao, bool consultaCliente);
// The customer field's caption with the warning icon drawn beside its text
// (and the text as its tip) while the banner is not empty; none otherwise.
void LegendaAvisoDefinir(QLabel* legenda, const QString& aviso);
// Shows the banner: memo, panel, an information box, the caption's icon and the colouring timer.
void ClienteBannerMostrar(const QString& banner, bool bannerVisivel, QPlainTextEdit* memo, QWidget* painel,
                          QLabel* legenda, QTimer* corMensagem);

// The customer's available credit for the sale; also kept in ClienteStatus.
Money ClienteSaldoCalcular(const QString& cliente, const QString& pedido);

// What the limit display shows.
struct LimiteExibicao {
    QString texto10;       // the sale page's label
    QColor cor10;
    bool positivo = false; // which of the limit item's two icons
    int status = 1;        // 1 normal .. 4 alarm, on the verification page
    QString texto11;       // beside the verification page
    QColor cor11;
};
QString LimiteFormatar(const Money& valor);
int LimiteStatusIcone(const Money& saldo, const Money& parcelasAnalise);
LimiteExibicao ClienteLimiteCalcular(const Money& saldo, const Money& totalVenda, const Money& parcelasAnalise);

// The four status pictures, from normal (1) to alarm (4), and the limit item's two.
QIcon StatusIcone(int nivel);
QIcon LimiteIcone(bool positivo);

struct LimiteTela {
    QWidget* item10 = nullptr;    // the limit item of the sale page
    QLabel* icone10 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* icone11 = nullptr;    // the verification page's item
    QLabel* Label11 = nullptr;
};
// Shows the limit from ClienteStatus.ClienteSaldo and the sale's values.
void ClienteLimiteMostrar(const LimiteTela& tela, const Money& totalVenda, const Money& parcelasAnalise);
