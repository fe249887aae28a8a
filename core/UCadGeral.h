#pragma once
// The general code-table registry ("Cadastro Geral"): adds one row to a small
// code table named by a short key and hands its code and name back.
#include <QDialog>
#include <QString>

class QLineEdit;
class QLabel;
class QPushButton;

struct CadGeralVariaveis {
    QString CadGeralTabela;      // in: table key ("GRUP", "SGRUP", "COR", ...)
    QString CadGeralGrupo;       // in for "SGRUP": the parent group's code
    QString CadGeralTitulo;      // in for "COR" and "COLECAO": end of the caption
    int CadGeralGrau = 0;        // in for "CENTCUST": level of the new cost centre
    int CadGeralCodigo = 0;      // in for "BANC"; out for the other keys
    bool CadGeralGravado = false;
    QString CadGeralDescricao;
    QString CadGeralConta;       // out for "CENTCUST"
    int CentroCustoGraus = 0;    // levels of the cost-centre chart, refreshed at each showing
};
extern CadGeralVariaveis CadGeral;
inline void CadGeralReiniciar() { CadGeral = CadGeralVariaveis{}; }

class TFCadGeral : public QDialog {
    Q_OBJECT
public:
    explicit TFCadGeral(QWidget* parent = nullptr);

    QLineEdit* Edit1;        // "Código"
    QLineEdit* Edit2;        // "Nome"
    QLabel* LabelCodigo;
    QPushButton* SBGravar;   // "Confirmar"
    QPushButton* SBCancelar; // "Cancelar"

    void FormShow();
    void SBGravarClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Proposes the next code (and a cost centre's account); false when the level is full.
    bool codigoPropor(const QString& k);
};

extern TFCadGeral* FCadGeral;
