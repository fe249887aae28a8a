#pragma once
// The page "Referencias": the customer's personal references.
#include "platform/db/Conferencia.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <vector>

class Grade;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TabelaModelo;
class TFCadClie;

struct ReferenciaDados {
    int codigo = 0;
    QString nome, fone1, fone2, observacao;
    bool confirmada = false;
};
QString ReferenciaIncluirSql(int cliente, const ReferenciaDados& r);
QString ReferenciaAlterarSql(int cliente, const ReferenciaDados& r);
// The reference's row as its write sets it: a new one numbered above the
// mark, a change by its code.
Db::Linha ReferenciaLinha(int cliente, const ReferenciaDados& r, bool novo);

class TCadClieReferencias : public QObject {
    Q_OBJECT
public:
    TCadClieReferencias(TFCadClie* form, QWidget* pagina);

    Grade* GradeReferencias;
    TabelaModelo* ADOQReferencia;
    QLineEdit *EditRefNome, *EditRefFone1, *EditRefFone2;
    QPlainTextEdit* MemoRefObs;
    QCheckBox* CKRefConcluido;
    QPushButton *SBIncRef, *SBAltRef, *SBExcRef, *SBPriRef, *SBAntRef, *SBProRef, *SBUltRef, *BRefConfirmar, *BRefCancelar;

    void reiniciar();
    void PaginaMostrar();
    void Abrir(int posicionar);
    void Mostrar();
    void Incluir();
    void Alterar();
    void Confirmar();
    void Cancelar();
    void Excluir();

private:
    void editar(bool incluir);
    void navegar(bool sim);
    int atual() const;
    TFCadClie* form_;
    std::vector<QVariantMap> linhas_;
    int lembrado_ = 0;
    bool incluir_ = false;
    bool desconhecida_ = false;   // this edit's insert went out and its outcome stayed unknown
};
