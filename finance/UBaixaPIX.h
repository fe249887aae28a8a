#pragma once
// The PIX charge of a settlement payment ("Baixa com PIX"): the charge at the
// maker's gateway, its rows in the shop's database, its QR code, and the
// watch for the bank's payment notification.
#include "platform/money/Money.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <stdexcept>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

struct BaixaPIXVariaveis {
    QString PixChave;                 // in: the company's PIX key
    QString PixFormaPagamento;        // in: FORMPAG of PIX payments
    QString PixCliente;               // in
    QString PixDocumento;             // in: CPF or CNPJ
    QString PixNome;                  // in
    Money PixValor;                   // in: amount proposed
    QString PixTipoLancamento;        // in: "2", a settlement payment
    QString PixLancamento;            // in: the settlement batch
    QString PixEmpresa;               // in: company code as text
    QString PixTxId;                  // in/out: an existing charge; empty for a new one
    QString PixReciboLinha;           // in: emptied by the settlement
    bool PixAlterado = false;         // out: a charge was created, shown or seen paid
    // Working values.
    QString PixCopiaECola, PixIdCaixa, PixIdCompany, PixBanco;
    int PixExpiracao = 0;
    bool PixRecebido = false;
};
extern BaixaPIXVariaveis BaixaPIX;
// The receipt logo survives between uses of the dialog.
extern QString PixLogo;
inline void BaixaPIXReiniciar() { BaixaPIX = BaixaPIXVariaveis{}; }

// Where the gateway and the payment page are: `[PIX] Servidor`, `[PIX] Porta`
// and `[PIX] PaginaPagamento` of balcao.ini, read on first use.
struct PixGatewayConfig {
    QString host;
    int porta = 443;
    QString paginaBase;
    QList<QSslCertificate> caExtra;  // trusted besides the system's
    bool lido = false;
};
extern PixGatewayConfig PixGateway;
inline void PixGatewayReiniciar() { PixGateway = PixGatewayConfig{}; }

// Forgets the charges the bank made whose rows the shop never recorded, as
// this process keeps them (tests, a new process); the workstation's store of
// them stays, and offers each again to the same payment.
void PixCobrancasGuardadasLimpar();

class PixErro : public std::runtime_error {
public:
    explicit PixErro(const QString& m) : std::runtime_error(m.toStdString()) {}
};

// The charge request (CR LF lines, two blanks of indent per level).
QString PixCobrancaJson(int expiracao, const QString& documento, const QString& nome, const Money& valor,
                        const QString& chave);
// One HTTPS POST to the gateway's "/bb/pix"; the reply body. Throws PixErro on a transport failure.
QString PixCobrancaEnviar(const QString& idCompany, const QString& json);

struct PixResposta {
    QString txid, status, pixCopiaECola, message, criacao;
};
// Throws PixErro("Resposta JSON inválida: ...") when the reply is not a JSON object.
PixResposta PixRespostaLer(const QString& texto);
// "2024-05-06T10:11:12.123Z" → "2024-05-06 10:11:12"; empty when that is no date-time.
QString PixCriacaoData(const QString& criacao);
// The receipt logo as a file here: a Windows path maps below the root folder.
QString PixLogoArquivo(const QString& logo);
// The payment-page address of a charge.
QString PixLinkPagamento(const QString& idCompany, const QString& banco, const QString& txId);
// 400 × 400, the symbol as large as whole modules allow.
QImage QRCodeExibirImagem(const QString& texto);

class TFBaixaPIX : public QDialog {
    Q_OBJECT
public:
    explicit TFBaixaPIX(QWidget* parent = nullptr);
    ~TFBaixaPIX() override;

    QLineEdit* EValor;
    QComboBox* CBCelular;
    QPushButton* BBGerar;
    QPushButton* BBSair;
    QPushButton* BBCopiaCola;
    QPushButton* BBEnviarLink;
    QPushButton* BBCopiarLink;
    QPushButton* BBCopiarId;
    QLabel* LId;
    QLabel* IQRCode;
    QLabel* ICheck;
    QLabel* LRecebido;
    QPlainTextEdit* MLog;
    QTimer* TimerPix;
    QTimer* TimerFechar;

    void GerarPix();
    void PixPagamentoVerificar();
    void PixLinkEnviar();
    void QRCodeExibir();
    void FormShow();

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The set-up of this opening read the company's PIX settings: until then
    // no charge is made (it would go out without them).
    bool preparado_ = false;
    void logar(const QString& titulo, const QString& texto);
    void aguardando();
    void logoAtualizar();
    // Automatic after a charge: no word when the company has no chat token.
    void linkEnviar(bool automatico);
};

extern TFBaixaPIX* FBaixaPIX;
