#pragma once
// The car refinish page of the tinting form: brand, filters, colour search,
// the chosen formula's price and components, and "enviar pro carrinho".
#include "UTintometriaFormula.h"
#include "platform/db/SqlConnection.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class Grade;
class TabelaModelo;

class TintometriaAutomotiva : public QObject {
    Q_OBJECT
public:
    // Builds the page's widgets on `pagina`; `fechar` closes the form once the
    // item is written.
    TintometriaAutomotiva(QWidget* pagina, std::function<void()> fechar);
    ~TintometriaAutomotiva() override;

    // When the form is shown: everything forgotten, the brand loaded a moment later.
    void Preparar();
    void MarcaTimerIniciar();
    void Focar();

    void MarcaCarregar();
    void MarcaSair();
    void FiltrosRecarregar(FormulaFiltro deixada);
    void CorPesquisar();
    void FormulaPrecoCalcular();
    void FormulacaoMostrar();
    void FormulaAutomotivaIncluir();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    int marca() const;
    QComboBox* filtroLista(FormulaFiltro f) const;
    void filtroMostrar(FormulaFiltro f, bool visivel);
    void filtroSair(FormulaFiltro f);
    bool corAtual(FormulaCor* c) const;
    Money volume() const;
    bool galao() const;
    bool diluido() const;
    void embalagemAplicar(bool galao);
    void embalagemMudar();
    void volumeSair();
    void latasSair();
    void tintaCalcular();
    void valoresMostrar();

    QWidget* pagina_;
    std::function<void()> fechar_;
    QTimer TimerMarca;
    SqlConnection ADOCCores{QStringLiteral("FTintometria.ADOCCores")};
    SqlConnection ADOCFormulacao{QStringLiteral("FTintometria.ADOCFormulacao")};

    QComboBox* cxMarca_ = nullptr;
    std::map<FormulaFiltro, QComboBox*> filtros_;
    std::map<FormulaFiltro, QLabel*> rotulos_;
    QLineEdit *cxCodCor_ = nullptr, *cxDesCor_ = nullptr, *cxAnoIni_ = nullptr, *cxCodUniversal_ = nullptr, *cxReferencia_ = nullptr;
    QPushButton* bPesquisar_ = nullptr;
    QTabWidget* abas_ = nullptr;
    Grade* gCores_ = nullptr;
    TabelaModelo* cores_ = nullptr;
    Grade* gFormulacao_ = nullptr;
    TabelaModelo* formulacao_ = nullptr;
    QPlainTextEdit* mDetalhes_ = nullptr;
    QComboBox* cxModo_ = nullptr;
    QComboBox* cxEmbalagem_ = nullptr;
    QSpinBox* cxLatas_ = nullptr;
    QDoubleSpinBox* cxVolume_ = nullptr;
    QLineEdit *cxVlrTinta_ = nullptr, *cxVlrEmbalagem_ = nullptr, *cxVlrTotal_ = nullptr;
    QPushButton* bEnviar_ = nullptr;

    QString marcaLembrada_;
    FormulaFiltros filtro_;
    FormulaMarcaDados marcaDados_;
    FormulaLata lata_;            // the can of the chosen package
    Money vlrEmbalagem_, vlrTinta_;
    QString formulaCodigo_;
    FormulaValores valores_;
    QString descricao_;
    Money volumeLembrado_ = Money::fromRaw(9000);
    int latasLembradas_ = 1;
};
