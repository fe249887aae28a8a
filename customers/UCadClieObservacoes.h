#pragma once
// The page "Observação": dated observations that also keep the customer's
// observation text CLIEOBS up to date (or, under switch 219, that text alone).
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class Grade;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TabelaModelo;
class TFCadClie;

struct ObservacaoLinha {
    QString autor;
    QDateTime data;
    QString texto;
};
// CLIEOBS rebuilt from the observations in their order: each one's author,
// " - ", date and time, a carriage return and its text; the first ends with a
// carriage return, and each further one starts with two.
QString ObservacoesTexto(const std::vector<ObservacaoLinha>& linhas);
// The customer's observations as the server holds them, in order; `marca`
// takes the highest SEGOBS among them (0: none).
std::vector<ObservacaoLinha> ObservacoesLer(int cliente, qint64* marca);
// The next observation of the customer, by the session user.
QStringList ObservacaoIncluirSql(int cliente, int usuario, const QString& texto);

class TCadClieObservacoes : public QObject {
    Q_OBJECT
public:
    TCadClieObservacoes(TFCadClie* form, QWidget* pagina, QPlainTextEdit* memoCliente);

    QLabel* LObsCliente;
    Grade* GradeObservacoes;
    TabelaModelo* ADOQObservacao;
    QPlainTextEdit* MemoNovaObs;
    QPushButton* BObsOk;
    QWidget* PainelLista;

    void PaginaMostrar();
    void Abrir();
    void OkClick();

private:
    TFCadClie* form_;
    QPlainTextEdit* memoCliente_;
    std::vector<ObservacaoLinha> linhas_;
    qint64 marca_ = 0;   // the highest observation read
};
