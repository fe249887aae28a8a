#pragma once
// The customer of the sale: the customer field with its search and drop-down
// list, attaching a customer to the open sale, the information shown beside
// it, the customer's sale alerts and the buttons that open the customer
// registry, the webcam photo and the financial folder.
#include "UClienteStatus.h"
#include "platform/money/Money.h"

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QTimer;
class QWidget;
class TabelaModelo;

struct ClienteVendaEstado {
    QString ClienteEscolhido;       // code handed to ClienteInformar
    QString ClienteNome;            // name of the customer last taken from the list or loaded
    QString ClienteDocumento;       // CPF or CNPJ as stored; empty for the walk-in customer
    QString ClienteCarregado;       // code of the customer the screen shows
    QString ClienteSituacao = QStringLiteral("N");
    Money ClienteCredito;
    QString ClienteAlertaCliente;   // alerts are read once per customer
    int ClienteAlertaTipo = 0;
    QString ClientePesquisaTexto;
    bool ClienteEventosAtivos = true;
    int PesquisaTamanho = -1;       // length of the text at the previous search
};
extern ClienteVendaEstado ClienteVenda;
inline void ClienteVendaReiniciar() { ClienteVenda = ClienteVendaEstado{}; }

// The customer search's statement. The typed text reaches it only as quoted
// literals, and in the LIKE form "%", "_" and "[" match themselves.
QString ClientePesquisaSql(const QString& texto, bool textoCompleto, bool somenteTipo1, const QString& condicaoExtra);

// The customer's loading statement.
QString ClienteCarregarSql(qint64 cliente);

// The controls and neighbours the customer side works with; a null one is skipped.
struct ClienteTela {
    QComboBox* ComboBox2 = nullptr;          // the customer field
    QLabel* legenda = nullptr;               // its caption
    QLineEdit* cxCurrencyEdit1 = nullptr;    // customer code
    QTableView* DBGrid7 = nullptr;           // customers found
    TabelaModelo* lista = nullptr;           // its rows: code, name, document
    QPlainTextEdit* cxMemo1 = nullptr;       // "Informação do Cliente"
    QWidget* infoItem = nullptr;             // its layout item
    QLabel* infoLegenda = nullptr;           // its caption
    QPlainTextEdit* Memo1 = nullptr;         // alert lines
    QWidget* Panel1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;         // status banner
    QWidget* Panel3 = nullptr;
    QComboBox* cxImageComboBox2 = nullptr;   // "Consumidor Final" 'N' / "Revenda" 'S'
    QLabel* Label4 = nullptr;                // status line beside the verification page
    QLabel* Label4Icone = nullptr;
    QLineEdit* cxTextEdit2 = nullptr;        // "Retirado por"
    QLineEdit* cxTextEdit1 = nullptr;        // delivery-address line
    QWidget* Image12 = nullptr;              // birthday picture
    QWidget* Edit1 = nullptr;                // product field
    LimiteTela limite;
    QTimer* Timer4 = nullptr;
    QTimer* TimerListClient = nullptr;
    QTimer* TCorMensagem = nullptr;

    std::function<bool()> ConexaoVerificar;          // server reachability; true when reachable
    std::function<void()> VendaSomarProduto;          // totals of the sale
    std::function<void()> ControleSeguinte;           // focus to the next control
    std::function<void(const QString&)> ResumoCliente;   // customer rows of the payment and verification summaries
    std::function<void(const Money&)> ResumoCredito;      // credit row of the payment summary
    std::function<void()> ResumosLimpar;                  // customer rows of both summaries
    std::function<Money()> VendaValorTotal;
    std::function<Money()> VendaParcelasAnalise;
    std::function<void()> EnderecosCarregar;          // registered delivery addresses
    std::function<void()> EnderecoVendaMostrar;       // the walk-in sale's own address
    std::function<void()> EntregaLimpar;              // delivery flag and address buttons
    std::function<void()> EntregaDadosAbrir;          // the sale's customer-data dialog
    // With no sale open: settles an opening whose outcome is unknown, taking
    // the sale it left as the open sale; throws while the server cannot tell.
    std::function<void()> VendaAberturaAcertar;
};

class TClienteVenda : public QObject {
    Q_OBJECT
public:
    // Connects itself to the controls of the screen.
    explicit TClienteVenda(const ClienteTela& tela, QObject* parent = nullptr);

    enum Botao { Pesquisar, Adicionar, Alterar, Foto, Alerta, Financeiro };
    QAction* botao(Botao b) const { return botoes_[b]; }

    // What the screen handed over (tests check that nothing was left out).
    const ClienteTela& tela() const { return t_; }

    void ClienteInformar();
    void ClienteCarregar();
    void ClienteLimpar();
    // Runs the search for the field's text; true when it ran (rows in the list).
    bool ClientePesquisar();
    void ClienteListaEscolher();
    void ClientePesquisaAbrir();
    void ClienteIncluir();
    void ClienteAlterar();
    void ClienteFotoCapturar();
    void ClienteFinanceiroAbrir();
    void ClienteAlertaMostrar();

    void ComboBox2KeyPress();               // Enter
    void ComboBox2KeyUp(int tecla);
    void ComboBox2PropertiesChange();
    void ComboBox2PropertiesButtonClick(int botao);
    void ComboBox2Exit();

    bool listaVisivel() const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void pesquisarEListar();
    void listaPosicionar();
    void campoEscrever(const QString& texto);
    QString campoTexto() const;
    bool conexaoOk() const;
    void alertasLer();
    void alertaMensagemMostrar();

    ClienteTela t_;
    QAction* botoes_[6] = {};
    const QObject* edicao_ = nullptr;   // the customer field's line edit
};
