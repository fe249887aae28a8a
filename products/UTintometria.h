#pragma once
// The tinting form: a tinted house paint written into the sale (or a tinted
// item of the sale changed) by the server's tinting procedures.
#include "core/ComoLido.h"
#include "platform/db/Conferencia.h"
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class Grade;
class TabelaModelo;
class TintometriaAutomotiva;

// Inputs and outputs of the dialog.
struct TintometriaDados {
    int TintometriaPedido = 0;
    int TintometriaCliente = 0;
    int TintometriaVendedor = 0;
    QString TintometriaModo;
    int TintometriaCodigo = 0;
    int TintometriaItem = 0;
    Money TintometriaQuantidade = Money(1);
    bool TintometriaIncluiu = false;
    // A change: the sale's line as the operator saw it (quantity, unit price,
    // discount), set by the sale; the change goes only over it. After a
    // refusal because another workstation changed it, the line as it holds now.
    std::optional<ComoLido> TintometriaLinhaLida;
};
extern TintometriaDados Tintometria;
inline void TintometriaReiniciar() { Tintometria = TintometriaDados{}; }

// What the dialog needs of the sale screen: opening a sale when none is open.
// Returns whether a sale is open afterwards (its number is in Sessao.VendaPedido).
struct TintometriaGanchosSala {
    std::function<bool()> VendaGarantir;
};
extern TintometriaGanchosSala TintometriaGanchos;

// --- The server's answers, without widgets -----------------------------------

// One base that can carry a colour, or the base of an item being changed.
struct TintometriaBase {
    int CODIGO = 0;
    QString COD_BARRAS, DESCRICAO, PRODTNOME, BASE, MEDIDA;
    // Only for the item's base (mode "A").
    QString COR, NOME_COR;
    int PERCOR = 100;
};

// The line being built: colour, base product and how much of it.
struct TintometriaLinha {
    QString cor, nomeCor;
    QString produtoNome, base, medida;
    int quantidade = 1;
    int percentual = 100;
};

struct TintometriaConsumoLinha {
    QString codigo, descricao, unidade;
    Money quantidade, valor;
};

// The colour's name; false when the colour does not exist.
bool TintometriaCorBuscar(const QString& cor, QString* nome);
std::vector<TintometriaBase> TintometriaBasesBuscar(const QString& cor);
TintometriaBase TintometriaItemBase(int empresa, int pedido, int item, int produto);
// Whether the colour fits the item's base (its message is shown).
bool TintometriaCorConferir(const TintometriaLinha& l, const QString& baseInformada);
std::vector<TintometriaConsumoLinha> TintometriaConsumo(int empresa, int produto, const TintometriaLinha& l);
// The paint maker's advice for the colour on the product ("" when none).
QString TintometriaAvisoSql(const QString& cor, const QString& produtoNome);
QString TintometriaAviso(const QString& cor, const QString& produtoNome);
// The unit value that goes with the line's total.
Money TintometriaValorUnitario(Money total, int quantidade);
// A change of a tinted item: what it sets on the sale's line (quantity, unit
// value) and on the item (colour, its name, percentage).
struct TintometriaItemAlteracao {
    Db::Linha linha;
    int produto = 0;
    QString cor, nomeCor;
    int percentual = 0;
    // Whether the server holds all of it (throws DbError when it cannot be read).
    bool servidorTem() const;
};
// Writes the line; false when the server refused it, or when a change would
// change nothing (the operator is told, nothing is sent). On success *item is the item written.
// A change goes only over the item as the form read it: `lido`, its colour,
// name and percentage (as the item's procedure answered them), and the line
// Tintometria.TintometriaLinhaLida. When another workstation changed either
// since, nothing is written, the operator is told what the server holds now,
// and both become that (the next Confirmar writes over it).
bool TintometriaGravar(const TintometriaLinha& l, Money valorUnitario, int* item, TintometriaBase* lido = nullptr);
// The sale's last item of its own (ITEM_PAI 0), of this product when `produto`
// is not negative: a new tinted item's write is read back as a higher one.
int VendaItemUltimo(int empresa, int pedido, int produto);

class TFTintometria : public QDialog {
    Q_OBJECT
public:
    explicit TFTintometria(QWidget* parent = nullptr);
    ~TFTintometria() override;

    void CorValidar();
    void ConsumoCalcular();
    void LinhaLimpar();
    void BaseLimpar();
    void ConsumoLimpar();
    void BaseEscolher();
    void Confirmar();
    void done(int r) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostrar();
    void percentualSair();
    TintometriaLinha linha() const;

    QTabWidget* paginas_ = nullptr;
    QLineEdit* cxCodCor_ = nullptr;
    QToolButton* cxCodCorBotao_ = nullptr;
    QLineEdit* cxNomeCor_ = nullptr;
    QToolButton* cxNomeCorBotao_ = nullptr;
    QSpinBox* cxPercentual_ = nullptr;
    QComboBox* cxBase_ = nullptr;
    QLineEdit* cxBaseInformada_ = nullptr;
    QSpinBox* cxQuantidade_ = nullptr;
    QPlainTextEdit* mAviso_ = nullptr;
    Grade* gConsumo_ = nullptr;
    TabelaModelo* consumo_ = nullptr;
    QPushButton* bConfirmar_ = nullptr;
    QWidget* lPercentual_ = nullptr;
    QWidget* lBase_ = nullptr;
    QWidget* lBaseInformada_ = nullptr;
    TintometriaAutomotiva* automotiva_ = nullptr;

    QString corLembrada_;
    QString produtoNome_, base_, medida_, baseCodigo_;
    int percentualLembrado_ = 100;
    std::vector<TintometriaBase> bases_;
    // A change: the item as read (its colour, name and percentage).
    TintometriaBase itemLido_;
    // The same new item, added from an earlier opening and found only at this
    // one's Confirmar (nothing sent): handed back when the dialog closes
    // without an item of its own.
    int itemAnterior_ = 0;
};
