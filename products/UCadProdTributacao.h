#pragma once
// The product form's tab "Tributação": the product's four tax rows (ICMS,
// IPI, PIS, COFINS), each created with its defaults at the first change of one
// of its fields and stored by the save, the situation tables that feed their
// pickers and defaults, and the NCM and CFOP fields with their pickers.
#include "platform/money/Money.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class TFCadProd;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;
class SqlConnection;
class ValorEdit;

// One row of a product's tax table, keyed by CODPRO. Nothing is written until
// it is posted: an INSERT for a row made here, an UPDATE for one read.
class TributoLinha {
public:
    enum class Estado { Fechado, Navegando, Editando, Inserindo };
    TributoLinha(const QString& tabela, const QStringList& colunas);

    const QString tabela;
    const QStringList colunas;
    Estado estado = Estado::Fechado;
    bool temLinha = false;                     // the row exists on the server
    std::map<QString, QVariant> valores;
    std::function<void(TributoLinha&)> novoRegistro;   // defaults of a row made here
    std::function<void(TributoLinha&)> antesPostar;

    QString selecionarSql() const;   // :COD
    QString inserirSql() const;      // one :COLUMN per column
    QString atualizarSql() const;    // every column but the key; :CODPRO last

    // Reads the product's row; with editar, a row found is put into editing.
    void abrir(SqlConnection* c, qint64 produto, bool editar);
    bool emEdicao() const { return estado == Estado::Editando || estado == Estado::Inserindo; }
    // The first change: a row found goes into editing, a missing one is made with its defaults.
    void editar();
    void definir(const QString& coluna, const QVariant& v);
    QVariant valor(const QString& coluna) const;
    // Writes the row when it is being edited; throws DbError and stays in editing on failure.
    void postar(SqlConnection* c);
    void fechar();
};

// The origin item of a typed digit: 0..7, -1 for an empty text, nothing for
// any other text (not a registered origin).
std::optional<int> TributoOrigemItem(const QString& texto);

// The situation tables, ordered by description.
QString SituacoesIcmsSql();
QString SituacoesIpiSql(QChar entradaSaida);   // 'E' or 'S'
QString SituacoesPisSql();
QString SituacoesCofinsSql();

class CadProdTributacao : public QObject {
    Q_OBJECT
public:
    explicit CadProdTributacao(TFCadProd* form);

    TributoLinha ADOQSTICMS, ADOQSTIPI, ADOQSTPIS, ADOQSTCofins;
    QString SituacaoPadrao;          // the company's ICMS situation for a new row

    QTabWidget* cxPageControl3;      // "ICMS", "IPI", "PIS", "COFINS"
    // ICMS
    QLineEdit *cxDBTextEdit12, *cxDBTextEdit11, *cxDBTextEdit13;
    QComboBox *cxDBLookupComboBox16, *cxDBLookupComboBox14;
    QComboBox *cxComboBox1, *cxComboBox2, *cxComboBox3;
    QWidget *GrupoIcms, *GrupoIcmsSt;
    // IPI, PIS, COFINS
    QButtonGroup *cxDBRadioGroup2, *cxDBRadioGroup3, *cxDBRadioGroup4, *cxDBRadioGroup5, *cxDBRadioGroup6;
    QLabel* LabelSTIPIALIQ;

    // Any bound field by its column ("REDUCBC", "STPISALIQ"...).
    QWidget* campo(const QString& coluna) const;

    void Limpar();
    void cxTabSheet3Show();
    void SituacaoICMSAplicar();
    void OrigemDigitada();
    void OrigemEscolhida(int item);
    void IpiTipoAplicar();
    // A PIS or COFINS situation chosen in its picker.
    void SituacaoPisAplicar(bool cofins);
    void NcmPesquisar();
    void CfopPesquisar(QLineEdit* destino);
    // The save's post of the rows being edited, in order; false when any failed.
    bool Postar(bool soIcms);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Ligacao {
        TributoLinha* linha;
        QString coluna;
        QObject* widget;
        std::function<void(const QVariant&)> mostrar;
    };
    struct Lista {
        QString sql;
        std::vector<std::map<QString, QVariant>> linhas;
        bool lida = false;
    };
    void mostrar(TributoLinha& l, QObject* exceto = nullptr);
    void mudou(TributoLinha& l, const QString& coluna, const QVariant& v, QObject* origem);
    void ligarTexto(QLineEdit* e, TributoLinha& l, const QString& coluna);
    void ligarValor(ValorEdit* e, TributoLinha& l, const QString& coluna);
    void ligarTipo(QButtonGroup* g, TributoLinha& l, const QString& coluna, const QString& letras);
    void ligarSituacao(QLineEdit* codigo, QComboBox* lista, TributoLinha& l, const QString& coluna, Lista& fonte,
                       const QString& chave, const QString& descricao);
    void listaLer(Lista& l);
    void seletoresIcmsMostrar();
    const std::map<QString, QVariant>* situacao(const Lista& l, const QString& chave, const QString& codigo) const;

    TFCadProd* f_;
    std::vector<Ligacao> ligacoes_;
    std::map<QString, QWidget*> campos_;
    Lista sitIcms_, sitIpiE_, sitIpiS_, sitPis_, sitCofins_;
    std::vector<std::function<void()>> listasMostrar_;
};
