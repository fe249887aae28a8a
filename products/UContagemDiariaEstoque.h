#pragma once
#include <map>
#include "platform/money/Money.h"
#include <optional>
// The daily stock count "CDE": the lowest open count of the company's deposit,
// the quantities typed, three attempts compared with the computed stock.

#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>

#include "core/ComoLido.h"
#include "platform/db/SqlConnection.h"

class Grade;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class ContagemModelo;

// The ten movement sources of a product's stock in a deposit, as one UNION of
// rows (TIPO, debito, cred). The divergence counts transfers only once sent,
// respectively received.
QString ContagemEstoqueFontes(const QString& produto, const QString& deposito, bool divergencia);
QString ContagemCarregarSql(int empresa);
QString ContagemSituacaoSql(int contagem, int deposito);
// One attempt, as one transaction, refused when no product of the count is
// still open (the count finished meanwhile, here or at another workstation).
QString ContagemFinalizarSql(int contagem, int deposito, int usuario);
inline const QString kContagemEncerrada =
    QString::fromUtf8("Esta contagem já foi finalizada: esta tentativa não foi gravada.");
// A counted quantity's save, refused when the product's count is closed.
QString ContagemQuantidadeSql(int contagem, int deposito, int produto);
inline const QString kContagemProdutoEncerrado =
    QString::fromUtf8("A contagem deste produto já foi encerrada: a quantidade digitada não foi gravada.");
// The count's attempts on the server now (qtd_cont of the situation).
int ContagemTentativasLer(int contagem, int deposito);

namespace report { class Report; }
struct ResultSet;
// The counting sheet's statement (parameters DEP and COD) and its A4 layout.
QString ContagemFolhaSql();
void ContagemFolhaMontar(report::Report& r, const ResultSet& linhas, const QDateTime& impressao);

struct ContagemTexto {
    QString texto;
    QColor cor;
    bool proxima = false;   // the next open count is loaded after a while
};
ContagemTexto ContagemCabecalho(int contagem, int abertas, const QString& data);
// The status after the attempts A with V divergent items, the count open ('N') or closed.
ContagemTexto ContagemSituacao(int tentativas, int divergentes, const QString& situacao, int abertas);

// A counted quantity as the grid shows it ("1.500,000") and as the operator
// types it: a comma is the decimal mark and points group thousands, as shown;
// with no comma, points followed by groups of three digits group thousands
// ("1.500" is one thousand five hundred) and a lone other point is the
// decimal mark ("4.5"). Nothing for an unreadable text.
QString ContagemQuantidadeMostrar(const Money& q);
std::optional<Money> ContagemQuantidadeLer(const QString& texto);

// How the dialog waits for the next count; tests put a clock of their own here.
extern std::function<void(QObject* dono, int ms, std::function<void()> f)> ContagemAgendar;

class TFContagemDiariaEstoque : public QDialog {
    Q_OBJECT
public:
    explicit TFContagemDiariaEstoque(QWidget* parent = nullptr);

    void ContagemCarregar();
    void ContagemSituacaoMostrar();
    void FinalizarClick();
    void ImprimirClick();

    SqlConnection ADOConnection1{QStringLiteral("FContagemDiariaEstoque.ADOConnection1")};
    QLabel* PCabecalho;
    QPlainTextEdit* Memo1;
    QLabel* PSituacao;
    Grade* cxGrid1;
    ContagemModelo* cxGrid1DBTableView1;
    QPushButton* BBImprimir;
    QPushButton* BBFinalizar;

    int Deposito = 0;
    int Contagem = 0;
    int Abertas = 0;
    QString Data;
    int Tentativas = 0;   // attempts of the count as last read

protected:

private:
    // The rows of a count; the screen takes the count only when they were read.
    void gradeAbrir(int contagem, int deposito);
    // Saves every row typed and not saved yet (throws at the first refused);
    // false when one was changed elsewhere since read (told, the rows read again).
    bool quantidadeGravar();
    // Each product's row as this screen read it, following its own saves
    // (core/ComoLido): a quantity typed goes only over the one read.
    std::map<int, ComoLidoLinha> QuantidadesLidas;
};
