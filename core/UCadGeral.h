#pragma once
// The general code-table registry ("Cadastro Geral"): adds one row to a small
// code table named by a short key and hands its code and name back.
#include "platform/db/Pendencia.h"

#include <QDialog>
#include <QString>
#include <QVariantMap>
#include <optional>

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

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Proposes the next code (and a cost centre's account); false when the level is full.
    bool codigoPropor(const QString& k);
    int contaLargura() const;   // the digits of a cost-centre account at the level
    // The entry made (code, name, account) is the dialog's result.
    void entregar(const QString& k, const QVariantMap& feito);
    // The same entry, sent from an earlier opening and found written only now
    // (nothing went): told, and handed back as that entry.
    void anteriorEntregar(const QString& k, const Db::Anterior& a, const DbError& erro);
    std::optional<QVariantMap> anterior_;   // that earlier entry, handed back if no other is confirmed
};

extern TFCadGeral* FCadGeral;
