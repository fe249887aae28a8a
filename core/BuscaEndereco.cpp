/*
 * Builds the map dialog's search addresses and drives the dialog. When the dialog opens, FormShow
 * copies the shared BuscaEnd fields into the edits and runs the address search. Each button turns
 * its fields into a query with BuscaEnderecoConsulta or BuscaCoordenadaConsulta. navegar then
 * joins that query to the base address from the ini file through MapaPesquisaEndereco. The browser
 * widget is created by the plugin at the first search, placed below the fields and reused for
 * every later search; when loading fails, the dialog warns and then only updates its title.
 */
#include "BuscaEndereco.h"
#include "MapaNavegador.h"

#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/PluginCarregar.h"
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

BuscaEnderecoVariaveis BuscaEnd;
TfmBuscaEndereco* fmBuscaEndereco = nullptr;

QString MapaEnderecoBase()
{
    // A new IniFile is built on each call, so a changed setting applies from the next search; a
    // blank or spaces-only value falls back to the public map.
    const QString base = IniFile(Paths::iniPrograma()).readString(QStringLiteral("Mapa"), QStringLiteral("Endereco")).trimmed();
    return base.isEmpty() ? QStringLiteral("https://www.google.com/maps") : base;
}

QString BuscaEnderecoConsulta(const QString& cidade, const QString& uf, const QString& rua, const QString& cep)
{
    QString q;
    // Empty parts are skipped, but the postal code is always appended. For example, "Recife",
    // "PE", "" and "50000-000" give "Recife,PE,50000-000", and four empty fields give an empty
    // query.
    for (const QString& parte : {cidade, uf, rua})
        if (!parte.isEmpty()) q += parte + QLatin1Char(',');
    return q + cep;
}

QString BuscaCoordenadaConsulta(const QString& latitude, const QString& longitude)
{
    // For example, "-8.05" and "-34.9" give "-8.05,-34.9"; an empty latitude leaves the longitude
    // alone, with no comma.
    return (latitude.isEmpty() ? QString() : latitude + QLatin1Char(',')) + longitude;
}

QString MapaPesquisaEndereco(const QString& base, const QString& consulta)
{
    // Typed text never changes the address's shape: "&", "#" and the like go encoded.
    return base + QStringLiteral("?q=") + QString::fromLatin1(QUrl::toPercentEncoding(consulta, ","));
}

namespace {
// Empty until MapaPluginDefinir names a file.
QString mapaPluginArquivo;
}

void MapaPluginDefinir(const QString& arquivo) { mapaPluginArquivo = arquivo; }

MapaNavegador* MapaNavegadorCarregar(QString* erro)
{
    return PluginInterface<MapaNavegador>(QStringLiteral("balcao_mapa"), mapaPluginArquivo, erro);
}

TfmBuscaEndereco::TfmBuscaEndereco(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmBuscaEndereco"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Busca Enredeço no Google"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setModal(true);

    auto campo = [this](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        return e;
    };
    Cidade = campo("Cidade");
    Estado = campo("Estado");
    Rua = campo("Rua");
    Cep = campo("Cep");
    Latitude = campo("Latitude");
    Longitude = campo("Longitude");
    BitBtn1 = new QPushButton(QStringLiteral("Pesquisar google maps"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Pesquisar google maps"), this);
    // Neither button is a default, so Enter in a field runs no search.
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Cidade"), this), 0, 0);
    g->addWidget(Cidade, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Estado"), this), 0, 2);
    g->addWidget(Estado, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Rua"), this), 1, 0);
    g->addWidget(Rua, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Cep"), this), 1, 2);
    g->addWidget(Cep, 1, 3);
    g->addWidget(BitBtn1, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Latitude"), this), 2, 0);
    g->addWidget(Latitude, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Longitude"), this), 2, 2);
    g->addWidget(Longitude, 2, 3);
    g->addWidget(BitBtn2, 2, 4);
    // Holds only the grid at first; navegar adds the browser below it with stretch 1, so the map
    // takes the spare height.
    raiz_ = new QVBoxLayout(this);
    raiz_->addLayout(g);
    resize(900, 650);

    connect(BitBtn1, &QPushButton::clicked, this, ui::guardado([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, ui::guardado([this] { BitBtn2Click(); }));
}

void TfmBuscaEndereco::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Centres the dialog on its screen's available area each time it is shown; with no screen it
    // stays where it is.
    if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
}

void TfmBuscaEndereco::FormShow()
{
    Cidade->setText(BuscaEnd.BuscaEndCidade);
    Estado->setText(BuscaEnd.BuscaEndUF);
    Rua->setText(BuscaEnd.BuscaEndEndereco);
    Cep->setText(BuscaEnd.BuscaEndCEP);
    // The map for the stored address is requested as soon as the dialog opens, so the plugin loads
    // at that point rather than at a click.
    BitBtn1Click();
}

void TfmBuscaEndereco::BitBtn1Click()
{
    navegar(BuscaEnderecoConsulta(Cidade->text(), Estado->text(), Rua->text(), Cep->text()));
}

void TfmBuscaEndereco::BitBtn2Click() { navegar(BuscaCoordenadaConsulta(Latitude->text(), Longitude->text())); }

void TfmBuscaEndereco::navegar(const QString& consulta)
{
    atual_ = MapaPesquisaEndereco(MapaEnderecoBase(), consulta);
    // The title shows the full search address even when there is no browser to show the map.
    setWindowTitle(atual_);
    if (!WebBrowser1) {
        // After one failed load, later searches only update atual_ and the title, with no second
        // warning.
        if (navegadorFalhou_) return;
        QString erro;
        navegador_ = MapaNavegadorCarregar(&erro);
        if (!navegador_) {
            // Told once: the fields and the title still show the address.
            navegadorFalhou_ = true;
            ui::Avisar(QStringLiteral("Não foi possível abrir o mapa neste computador.\n") + erro);
            return;
        }
        WebBrowser1 = navegador_->navegadorCriar(this);
        WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
        // Added once; later searches reuse this widget and only send it a new address.
        raiz_->addWidget(WebBrowser1, 1);
    }
    navegador_->navegar(WebBrowser1, QUrl(atual_));
}

QUrl TfmBuscaEndereco::enderecoNavegador() const
{
    // Returns an empty QUrl until a browser exists.
    return WebBrowser1 && navegador_ ? navegador_->endereco(WebBrowser1) : QUrl();
}
