#include "UBoletoVerif.h"

#include "UCadClie.h"
#include "UPesqClie.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"

#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TFBoletoVerif* FBoletoVerif = nullptr;

namespace {
const char* const Campos[] = {"CLIE", "Nome", "Documento", "CEP", "Endereço", "Número", "Cidade", "UF"};
}

TFBoletoVerif::TFBoletoVerif(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FBoletoVerif"));
    setWindowTitle(QStringLiteral("Cadastros de clientes com problemas"));
    setModal(true);
    ui::Abertura::instalar(this, [this] { FormShow(); });
    cxGrid1 = new Grade(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    QStringList titulos;
    for (const char* c : Campos) titulos << QString::fromUtf8(c);
    titulos[0] = QString();
    ADOSPVerificLista = new TabelaModelo(titulos, cxGrid1);
    cxGrid1->definirModelo(ADOSPVerificLista);
    cxGrid1->definirTextoVazio(QStringLiteral("Nenhum cliente encontrado"));
    cxGrid1->definirPesquisaIncremental(true);
    // The code column is only the edit button.
    cxGrid1->definirBotoes(0, {QStringLiteral("Editar")});
    cxGrid1->tabela()->setColumnWidth(0, 60);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(new QLabel(QStringLiteral("Listagem de clientes com problema no cadastro"), this));
    raiz->addWidget(cxGrid1);
    resize(900, 420);
    connect(cxGrid1, &Grade::botaoClicado, this, ui::guardado([this](int linha, int, int) { EditarClick(linha); }));
}

void TFBoletoVerif::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
}

void TFBoletoVerif::FormShow()
{
    const ResultSet& rs = DM1->ADOSPVerific.resultado().result();
    QVector<int> origem;
    for (const char* c : Campos) origem << rs.indice(QString::fromUtf8(c));
    std::vector<QVariantList> linhas = rs.linhas;
    ADOSPVerificLista->carregar(std::move(linhas), origem);
    if (ADOSPVerificLista->rowCount() > 0) cxGrid1->linhaDefinir(0);
}

void TFBoletoVerif::EditarClick(int linha)
{
    if (linha < 0 || linha >= ADOSPVerificLista->rowCount()) return;
    if (!PesqClieAcessoLer().alterar) {
        ui::Erro(QString::fromUtf8("Usuário sem permissão!"));
        return;
    }
    // The list opens inside the settlement, itself perhaps inside a record.
    CadClieAbrir(this, {false, int(CodigoNumero(ADOSPVerificLista->valor(linha, 0).toString())), false});
}

void TFBoletoVerif::done(int r)
{
    // The opener runs the check again and decides from the new rows.
    try {
        if (DM1) DM1->ADOSPVerific.fechar();
    } catch (...) {
    }
    QDialog::done(r);
}
