#pragma once
// The sale's delivery data on the sale screen: the registered addresses of
// the customer, stepped through in the delivery line, or the walk-in sale's
// own address, and the customer-data dialog opened from the line.
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QTimer;

struct EntregaEstado {
    int EnderecoPrimeiro = 0;
    int EnderecoUltimo = 0;
    int EnderecoAtual = 0;
    bool EntregaInformada = false;   // confirmed with a cell-phone number
};
extern EntregaEstado Entrega;
inline void EntregaReiniciar() { Entrega = EntregaEstado{}; }

// The delivery line's texts, each part trimmed.
QString EnderecoClienteTexto(const QString& endereco, const QString& numero, const QString& bairro, const QString& municipio,
                             const QString& cep);
QString EnderecoVendaTexto(const QString& endereco, const QString& numero, const QString& bairro, const QString& cidade,
                           const QString& cep, const QString& celular);

struct EntregaTela {
    QLineEdit* cxTextEdit1 = nullptr;   // the delivery line
    QComboBox* ComboBox2 = nullptr;     // the customer field, kept across the dialog
    QTimer* Timer4 = nullptr;
    std::function<void(const QString&)> ResumoCliente;   // the payment summary's customer row
};

class TEntregaVenda : public QObject {
    Q_OBJECT
public:
    explicit TEntregaVenda(const EntregaTela& tela, QObject* parent = nullptr);

    // The line's buttons: 0 the dialog, 1 previous, 2 next.
    QAction* botao(int i) const { return botoes_[i]; }
    const EntregaTela& tela() const { return t_; }

    void EnderecosCarregar();        // registered customer: first and last, shows the first
    void EnderecoClienteMostrar();
    void EnderecoVendaMostrar();
    void EnderecoAnterior();
    void EnderecoSeguinte();
    void EntregaDadosAbrir();
    void EntregaLimpar();            // with the customer: no address, flag cleared, step buttons hidden

private:
    void linha(const QString& texto);
    EntregaTela t_;
    QAction* botoes_[3] = {};
};
