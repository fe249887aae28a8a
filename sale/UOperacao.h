#pragma once
// Operation dialog ("Operação"): chooses the sale type among those the user may use.
#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;

struct OperacaoVariaveis {
    int OperacaoTipo = 0;              // in: the proposed type; out: the chosen TIPSAID
    bool OperacaoConfirmada = false;   // out: cleared at show
};
extern OperacaoVariaveis Operacao;
inline void OperacaoReiniciar() { Operacao = OperacaoVariaveis{}; }

// The one gate of a sale's type: every road on which the operator names the
// type of the sale to open (this dialog, the item entry dialog of the product
// search) asks it before the type is taken. The user may use the types of his
// list (USUARIO_CONTVEND with USUACESSA 'S') and his own default type; a right
// not read is not granted (the read's failure throws, nothing is taken).
struct TipoSaidaDireito {
    bool cadastrado = false;   // a TIPO_SAIDA of that name exists
    int tipo = 0;              // its TIPSAID
    bool permitido = false;    // this user may open a sale of it
};
TipoSaidaDireito TipoSaidaDireitoLer(const QString& nome);
// "Função não habilitada para este usuário!"
QString MensagemTipoSaidaNaoHabilitado();

class TFOperacao : public QDialog {
    Q_OBJECT
public:
    explicit TFOperacao(QWidget* parent = nullptr);

    QComboBox* cxComboBox1;
    QPushButton* BBConfirmar;   // "Confirmar (F10)"
    QPushButton* BBCancelar;    // "Cancelar (F11)"

    void FormShow();
    void BBConfirmarClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

extern TFOperacao* FOperacao;
