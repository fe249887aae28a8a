#pragma once
// A seller's commission figures for a month and the goals of the shop and of
// the seller ("Comissão"). One computation aggregates the month's sales less
// returns, rewrites the company's result tables, reads them back, brings the
// current month's goal rows up to date and lists the month's item lines.
#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <optional>

class Grade;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;

struct ComissaoPeriodo {
    int mes = 0, ano = 0;
    bool operator==(const ComissaoPeriodo&) const = default;
};
// The chosen month, the same month a year before and the month before.
std::array<ComissaoPeriodo, 3> ComissaoPeriodos(int mes, int ano);

// Without a seller: every seller.
QString ComissaoFiltro(int empresa, std::optional<int> vendedor, const ComissaoPeriodo& p);
QString ComissaoVendasSql(const QString& filtro, bool finalizadas);
QString ComissaoDevolucoesSql(const QString& filtro);
QString ComissaoQuantidadeSql(const QString& filtro);
QString ComissaoNivelVendasSql(const QString& nivel, const QString& filtro);
QString ComissaoNivelDevolucoesSql(const QString& nivel, const QString& filtro);
QString ComissaoPercentualVendasSql(const QString& percentual, const QString& filtro);
QString ComissaoPercentualDevolucoesSql(const QString& percentual, const QString& filtro);
// The month's item lines of the "Vendas" tab: sold lines and returned ones negated.
QString ComissaoItensSql(int empresa, std::optional<int> vendedor, const ComissaoPeriodo& p);

// One aggregate row: item lines, quantity, item discount, net value, cost, commission.
struct ComissaoAgregado {
    Money linhas, quantidade, desconto, valor, custo, comissao;
    ComissaoAgregado operator-(const ComissaoAgregado& o) const;
    // commission × 100 ÷ value, 0 without sales.
    Money percentualMedio() const;
};
ComissaoAgregado ComissaoAgregadoLer(const SqlQuery& q);
// 1 % of the net sales above 40 000.00, only for a chosen seller.
Money ComissaoValor(bool vendedorEscolhido, const Money& vendas);

// The goal statements of the current month: the shop's batch, then the
// seller's (each day's figures, then the month's made from them).
QStringList ComissaoMetasSql(int empresa, int vendedor, const QDate& hoje);

class TFComissao : public QDialog {
    Q_OBJECT
public:
    explicit TFComissao(QWidget* parent = nullptr);
    ~TFComissao() override;

    QComboBox* ComboBox1;         // sellers, "TODOS" first when the user may see them all
    QLabel* LBAguarde;            // "Aguarde gerando comissão"
    QProgressBar* Progresso;
    QPushButton* SBPesq;
    QLineEdit* MaskEdit1;         // "mm/yyyy"
    Grade* GradeIndicadores;      // Período, Ano anterior, Mês anterior
    Grade* GradeMetas;
    QWidget* PainelFaixas;        // the fixed commission tiers
    Grade* GradeNiveis;
    Grade* GradePercentuais;
    Grade* GradeVendas;           // tab "Vendas"
    QTabWidget* Paginas;
    QTimer Timer1;

    int Usuario = 0;              // who proved who they are for this view
    int UsuarioVendedor = -1;     // that user's seller, -1 when none
    int Nivel = 0;
    std::vector<std::pair<int, QString>> Vendedores;   // code and name; code -1 is "TODOS"

    void FormShow();
    void SBPesqClick();
    void SBAbriVClick();
    void FaixasComissaoMostrar();

private:
    // The seller whose figures are computed; none for "TODOS".
    std::optional<int> vendedorEscolhido() const;
    ComissaoPeriodo periodo_;
    bool Etapa(const std::function<void()>& f);
    int falhas_ = 0;   // stages of this computation that failed
    bool lido_ = false;   // the user's level and sellers were read at this opening
    void Avancar();
};
