#pragma once
// The product form's tab "Tintometria": which entry of the Sherwin-Williams
// and of the Eucatex formula tables the paint product stands for (a base by
// capacity, base and formula product, or a colourant). The values chosen are
// remembered in the form's TintaTextos from the load to the save, and
// "Sem Tintometria" hides the pickers without forgetting them.
#include <QObject>
#include <QString>
#include <array>

class TFCadProd;
class QButtonGroup;
class QComboBox;
class QTabWidget;
class QWidget;

QString TintaSwCapacidadesSql();
QString TintaSwBasesSql(const QString& capacidade);
QString TintaSwProdutosSql(const QString& capacidade, const QString& base);
QString TintaSwCorantesSql();
QString TintaEucEmbalagensSql();
QString TintaEucBasesSql(const QString& embalagem);
QString TintaEucProdutosSql(const QString& embalagem, const QString& base);

class CadProdTintometria : public QObject {
    Q_OBJECT
public:
    explicit CadProdTintometria(TFCadProd* form);
    ~CadProdTintometria() override;

    // One tinting system's controls and where its values are remembered.
    struct Sistema {
        QButtonGroup* tipo;                 // 'N' "Sem Tintometria", 'B' "Base", 'C' "Corante"
        std::array<QComboBox*, 4> combos;   // capacity (package), base, product, colourant
        int indice;                         // TintaTextos[indice] is the type, the next four the pickers' values
        bool eucatex;
        // The list each picker holds and what it was read for (empty: not read).
        std::array<QString, 4> lido;
        std::array<bool, 4> carregado{};
    };

    QTabWidget* cxPageControl5;
    QWidget *cxTabSheet24, *cxTabSheet6;
    QButtonGroup *cxRadioGroup3, *cxRadioGroup4;
    QComboBox *cxComboBox15, *cxComboBox16, *cxComboBox17, *cxComboBox18;
    QComboBox *cxComboBox19, *cxComboBox20, *cxComboBox21, *cxComboBox22;
    Sistema SW, Eucatex;

    // The lists are read again after the form is shown anew.
    void Limpar();
    // The types of the loaded product onto the radio groups (nothing read).
    void Carregar();
    void cxTabSheet20Show();
    void TipoEscolher(Sistema& s);
    void PickerDeixar(Sistema& s, int picker);
    // The save runs the exit of the picker still focused.
    void SaidaPendente(QWidget* foco);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QString& lembrado(Sistema& s, int picker);
    QChar tipo(const Sistema& s) const;
    void listaEncher(Sistema& s, int picker);
    void lembradoMostrar(Sistema& s, int picker);
    void esvaziar(QComboBox* c);
    void baseCascata(Sistema& s);
    TFCadProd* f_;
};
