#include "UCadGeral.h"

#include "Sessao.h"
#include "UDM1.h"
#include "UFunctions.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

CadGeralVariaveis CadGeral;
TFCadGeral* FCadGeral = nullptr;

namespace {

// The parent group goes into the statements as a number, never as typed text.
bool grupoLer(qint64& grupo)
{
    bool ok = false;
    grupo = CadGeral.CadGeralGrupo.trimmed().toLongLong(&ok);
    return ok;
}

QString legenda(const QString& k)
{
    if (k == u"GRUP") return QStringLiteral("Cadastro de Grupo");
    if (k == u"SGRUP") return QStringLiteral("Cadastro de SubGrupo");
    if (k == u"COR" || k == u"COLECAO") return QStringLiteral("Cadastro de ") + CadGeral.CadGeralTitulo;
    if (k == u"FAB") return QStringLiteral("Cadastro de Fabricante");
    if (k == u"APL") return QStringLiteral("Cadastro de Aplicação");
    if (k == u"CLA") return QStringLiteral("Cadastro de Classificação de Cliente");
    if (k == u"REG") return QStringLiteral("Cadastro de Região");
    if (k == u"BANC") return QStringLiteral("Cadastro de Banco");
    if (k == u"CENTCUST") return QStringLiteral("Cadastro de Centro de Custo");
    return QStringLiteral("Cadastro Geral");
}

// The query that proposes the new code; empty when the key has none.
QString codigoSql(const QString& k)
{
    if (k == u"GRUP") return QStringLiteral("Select ISNULL(Max(GRUPO),0) + 1 COD From GRUPO");
    if (k == u"SGRUP") {
        qint64 g = 0;
        if (!grupoLer(g)) return {};
        return QStringLiteral("Select ISNULL(Max(SUBGRUPO),0) + 1 COD From SUBGRUPO Where GRUPO = %1").arg(g);
    }
    if (k == u"COR") return QStringLiteral("Select ISNULL(Max(MAQCOR),0) + 1 COD From MAQCOR");
    if (k == u"FAB") return QStringLiteral("Select ISNULL(Max(FABRICANTE),0) + 1 COD From FABRICANTE");
    if (k == u"APL") return QStringLiteral("Select ISNULL(Max(CODAPL),0) + 1 COD From PRODUTO_APLICACAO");
    if (k == u"CLA") return QStringLiteral("Select ISNULL(Max(CODCLASS),0) + 1 COD From CLIENTE_CLASS");
    if (k == u"REG") return QStringLiteral("Select ISNULL(Max(CODREG),0) + 1 COD From REGIAO");
    if (k == u"CENTCUST")
        return QStringLiteral("Select ISNULL(Max(QUANT),0) + 1 COD From CENTRO_CUSTO Where GRAUCENT = %1").arg(CadGeral.CadGeralGrau);
    return {};
}

QString insertSql(const QString& k, const QString& textoCodigo)
{
    const QString codigo = QString::number(CadGeral.CadGeralCodigo);
    const QString nome = AspasDuplicar(CadGeral.CadGeralDescricao);
    if (k == u"GRUP") return QStringLiteral("Insert Into GRUPO(GRUPO,GRUPNOME)Values(%1,'%2')").arg(codigo, nome);
    if (k == u"SGRUP") {
        qint64 g = 0;
        grupoLer(g);
        return QStringLiteral("Insert Into SUBGRUPO(SUBGRUPO,GRUPO,SUBGNOME)Values(%1,%2,'%3')").arg(codigo, QString::number(g), nome);
    }
    if (k == u"COR") return QStringLiteral("Insert Into MAQCOR(MAQCOR,CORDES)Values(%1,'%2')").arg(codigo, nome);
    if (k == u"FAB") return QStringLiteral("Insert Into FABRICANTE(FABRICANTE,FABRNOME)Values(%1,'%2')").arg(codigo, nome);
    if (k == u"APL") return QStringLiteral("Insert Into PRODUTO_APLICACAO(CODAPL,DESAPL)Values(%1,'%2')").arg(codigo, nome);
    if (k == u"CLA") return QStringLiteral("Insert Into CLIENTE_CLASS(CODCLASS,DESCLASS)Values(%1,'%2')").arg(codigo, nome);
    if (k == u"REG") return QStringLiteral("Insert Into REGIAO(CODREG,NOMREG,VEDREG)Values(%1,'%2',1)").arg(codigo, nome);
    if (k == u"BANC") return QStringLiteral("Insert Into BANCO(BANCO,BANCNOME)Values(%1,'%2')").arg(textoCodigo, nome);
    if (k == u"CENTCUST")
        return QStringLiteral("Insert Into CENTRO_CUSTO(CONTCENT,NOMECENT,GRAUCENT,RECECENT,QUANT)Values('%1','%2',%3,'S',%4)")
            // One substitution pass: a typed "%3" in the name stays as typed.
            .arg(AspasDuplicar(CadGeral.CadGeralConta), nome, QString::number(CadGeral.CadGeralGrau), codigo);
    return {};
}

} // namespace

TFCadGeral::TFCadGeral(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCadGeral"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Cadastro Geral"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    SBGravar = new QPushButton(QStringLiteral("Confirmar"), this);
    SBGravar->setObjectName(QStringLiteral("SBGravar"));
    SBCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    SBCancelar->setObjectName(QStringLiteral("SBCancelar"));
    for (QPushButton* b : {SBGravar, SBCancelar}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    LabelCodigo = new QLabel(QStringLiteral("Código"), this);

    auto* campos = new QFormLayout;
    campos->addRow(LabelCodigo, Edit1);
    campos->addRow(QStringLiteral("Nome"), Edit2);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(SBGravar);
    botoes->addWidget(SBCancelar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(campos);
    raiz->addLayout(botoes);
    raiz->setSizeConstraint(QLayout::SetFixedSize);
    Edit2->setMinimumWidth(320);

    connect(Edit2, &QLineEdit::returnPressed, this, ui::guardado([this] { SBGravarClick(); }));
    connect(SBGravar, &QPushButton::clicked, this, ui::guardado([this] { SBGravarClick(); }));
    connect(SBCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFCadGeral::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
}

void TFCadGeral::FormShow()
{
    const QString k = CadGeral.CadGeralTabela.trimmed().toUpper();
    CadGeral.CadGeralGravado = false;
    podeGravar_ = true;
    SBGravar->setEnabled(true);
    Edit2->clear();
    LabelCodigo->setVisible(true);
    Edit1->setVisible(true);

    CadGeral.CentroCustoGraus = int(
        DM1->Abrir(QStringLiteral("SELECT QGRAU FROM PARAMPROG WHERE EMPCODIGO=%1").arg(Sessao.EmpresaCodigo))
            .field(QStringLiteral("QGRAU"))
            .asInt());
    Edit2->setFocus();

    if (k == u"BANC") {
        setWindowTitle(legenda(k));
        Edit1->setText(QString::number(CadGeral.CadGeralCodigo));
        Edit1->setReadOnly(true);
        return;
    }
    setWindowTitle(legenda(k));
    const bool mostraCodigo = k == u"CENTCUST";
    LabelCodigo->setVisible(mostraCodigo);
    Edit1->setVisible(mostraCodigo);

    if (k == u"SGRUP") {
        qint64 g = 0;
        if (!grupoLer(g)) {
            podeGravar_ = false;
            SBGravar->setEnabled(false);
            ui::Erro(QStringLiteral("Grupo inválido para o cadastro de SubGrupo!"));
            return;
        }
    }
    const QString sql = codigoSql(k);
    if (!sql.isEmpty()) {
        const qint64 cod = DM1->Abrir(sql).field(QStringLiteral("COD")).asInt();
        CadGeral.CadGeralCodigo = int(cod == 0 ? 1 : cod);
        Edit1->setText(QString::number(CadGeral.CadGeralCodigo));
        Edit1->setReadOnly(true);
    }
    if (k == u"CENTCUST") {
        const int largura = CadGeral.CadGeralGrau == CadGeral.CentroCustoGraus ? 5 : 3;
        // A cut code would repeat one already in use: a full level takes no more accounts.
        if (QString::number(CadGeral.CadGeralCodigo).size() > largura) {
            podeGravar_ = false;
            SBGravar->setEnabled(false);
            Edit1->clear();
            ui::Informar(QStringLiteral("Não há mais contas livres neste grau de centro de custo!"));
            return;
        }
        Edit1->setText(ZerosEsquerda(QString::number(CadGeral.CadGeralCodigo), largura));
    }
}

void TFCadGeral::SBGravarClick()
{
    if (!podeGravar_) return;
    const QString k = CadGeral.CadGeralTabela.trimmed().toUpper();
    CadGeral.CadGeralDescricao = Edit2->text();
    if (k == u"CENTCUST") CadGeral.CadGeralConta = Edit1->text();
    if (k == u"COLECAO") {
        // The server numbers the row; its code comes back from the same batch.
        const QString sql = QStringLiteral("DECLARE @NOVO TABLE (COD int);\n"
                                           "Insert Into COLECAO(NOMCOL) OUTPUT INSERTED.CODCOL INTO @NOVO Values('%1');\n"
                                           "Select COD From @NOVO")
                                .arg(AspasDuplicar(CadGeral.CadGeralDescricao));
        CadGeral.CadGeralCodigo = int(DM1->Abrir(sql).field(QStringLiteral("COD")).asInt());
    } else {
        const QString sql = insertSql(k, Edit1->text());
        if (sql.isEmpty()) return;
        DM1->Executar(sql);
    }
    DM1->ADOCExecut.desconectar();
    CadGeral.CadGeralGravado = true;
    accept();
}
