#pragma once
// Address map ("Busca Enredeço no Google"): shows an address, or a latitude
// and longitude, on a public web map in an embedded browser. The map's base
// address is the setting [Mapa] Endereco of the program's ini file.
#include <QDialog>
#include <QString>
#include <QUrl>

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class MapaNavegador;

struct BuscaEnderecoVariaveis {
    QString BuscaEndCidade;
    QString BuscaEndUF;
    QString BuscaEndEndereco;
    QString BuscaEndCEP;
};
extern BuscaEnderecoVariaveis BuscaEnd;
inline void BuscaEnderecoReiniciar() { BuscaEnd = BuscaEnderecoVariaveis{}; }

// The map's base address: the setting, or the public map when it is blank.
QString MapaEnderecoBase();
// Query of an address: city, state and street each followed by ",", then the postal code.
QString BuscaEnderecoConsulta(const QString& cidade, const QString& uf, const QString& rua, const QString& cep);
// Query of a position: the latitude followed by "," when given, then the longitude.
QString BuscaCoordenadaConsulta(const QString& latitude, const QString& longitude);
// The base address followed by "?q=" and the query, encoded for a URL.
QString MapaPesquisaEndereco(const QString& base, const QString& consulta);

// The browser plugin, loaded once on first use: "balcao_mapa" beside the
// executable, or the file a test names. Null when it cannot be loaded (erro says why).
MapaNavegador* MapaNavegadorCarregar(QString* erro = nullptr);
void MapaPluginDefinir(const QString& arquivo);

class TfmBuscaEndereco : public QDialog {
    Q_OBJECT
public:
    explicit TfmBuscaEndereco(QWidget* parent = nullptr);

    QLineEdit* Cidade;
    QLineEdit* Estado;
    QLineEdit* Rua;
    QLineEdit* Cep;
    QLineEdit* Latitude;
    QLineEdit* Longitude;
    QPushButton* BitBtn1;   // address search
    QPushButton* BitBtn2;   // position search
    // Created at the first search from the browser plugin, so that opening the
    // program never loads the browser.
    QWidget* WebBrowser1 = nullptr;

    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    const QString& enderecoAtual() const { return atual_; }
    // The address the browser shows (empty without the browser).
    QUrl enderecoNavegador() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void navegar(const QString& consulta);
    QVBoxLayout* raiz_;
    QString atual_;
    MapaNavegador* navegador_ = nullptr;
    bool navegadorFalhou_ = false;
};

extern TfmBuscaEndereco* fmBuscaEndereco;
