#include "UCadGeral.h"

#include "Sessao.h"
#include "UDM1.h"
#include "UFunctions.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Gravacao.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlQuery.h"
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

// Where each key's row lives, to read it back by the code and name sent.
struct Tabela {
    const char* chave;
    const char* tabela;
    const char* codigo;
    const char* nome;
};
const Tabela kTabelas[] = {
    {"GRUP", "GRUPO", "GRUPO", "GRUPNOME"},          {"SGRUP", "SUBGRUPO", "SUBGRUPO", "SUBGNOME"},
    {"COR", "MAQCOR", "MAQCOR", "CORDES"},           {"FAB", "FABRICANTE", "FABRICANTE", "FABRNOME"},
    {"APL", "PRODUTO_APLICACAO", "CODAPL", "DESAPL"}, {"CLA", "CLIENTE_CLASS", "CODCLASS", "DESCLASS"},
    {"REG", "REGIAO", "CODREG", "NOMREG"},           {"BANC", "BANCO", "BANCO", "BANCNOME"},
    {"CENTCUST", "CENTRO_CUSTO", "QUANT", "NOMECENT"},
};
const Tabela* tabela(const QString& k)
{
    for (const Tabela& t : kTabelas)
        if (k == QLatin1String(t.chave)) return &t;
    return nullptr;
}

// What one Confirm sent: the code and name (and, for a cost centre, its
// account and level; for a subgroup, its group), kept by value for the read-back.
struct Envio {
    QString chave, nome, conta;
    qint64 codigo = 0, grupo = 0, grau = 0;
};

// The row the Confirm makes, every column its insert sets. A code the dialog
// proposed (the highest plus one) or the server numbers (a collection) is a
// row above the highest before the write, which gives its code after a
// settle (the outcome is the token's); a bank is the number the cheque
// asked for.
Db::Linha linhaDe(const Envio& e)
{
    if (e.chave == u"COLECAO")
        return Db::Linha{QStringLiteral("COLECAO"), {}, {{QStringLiteral("NOMCOL"), e.nome}}, {}, QStringLiteral("CODCOL")};
    const Tabela* t = tabela(e.chave);
    const QString codigo = QLatin1String(t->codigo);
    if (e.chave == u"BANC") return Db::Linha{QStringLiteral("BANCO"), {{codigo, e.codigo}}, {{QLatin1String(t->nome), e.nome}}};
    Db::Linha l{QLatin1String(t->tabela), {}, {{codigo, e.codigo}, {QLatin1String(t->nome), e.nome}}, {}, codigo};
    if (e.chave == u"SGRUP") l.chave.insert(QStringLiteral("GRUPO"), e.grupo);
    if (e.chave == u"REG") l.enviado.insert(QStringLiteral("VEDREG"), 1);
    if (e.chave == u"CENTCUST") {
        l.chave.insert(QStringLiteral("GRAUCENT"), e.grau);
        l.enviado.insert(QStringLiteral("CONTCENT"), e.conta);
        l.enviado.insert(QStringLiteral("RECECENT"), QStringLiteral("S"));
    }
    return l;
}

// The mark below the new row: a proposed code is the highest plus one, read
// when proposed; a collection's code is the server's, kept with the write's
// token, so nothing is read for it.
std::function<QVariantMap()> marcaDe(const Envio& e, const Db::Linha& linha)
{
    if (linha.numero.isEmpty() || e.chave == u"COLECAO") return {};
    return [coluna = linha.numero, abaixo = e.codigo - 1] { return QVariantMap{{coluna, abaixo}}; };
}

QVariantMap gravado(const Envio& e, qint64 codigo)
{
    return {{QStringLiteral("COD"), codigo}, {QStringLiteral("NOME"), e.nome}, {QStringLiteral("CONTA"), e.conta}};
}

// What names one Confirm's document. A bank is the number the cheque asked for;
// in the other tables the dialog proposes the code, so a Confirm of the same
// name in the same table (group, level) is the same entry, whatever code it
// was proposed when the earlier one was still unknown.
QVariantMap enviadoDe(const Envio& e)
{
    QVariantMap m{{QStringLiteral("TABELA"), e.chave}, {QStringLiteral("NOME"), e.nome}};
    if (e.chave == u"BANC") m.insert(QStringLiteral("BANCO"), e.codigo);
    if (e.chave == u"SGRUP") m.insert(QStringLiteral("GRUPO"), e.grupo);
    if (e.chave == u"CENTCUST") m.insert(QStringLiteral("GRAU"), e.grau);
    return m;
}

// A bank is its own record; the rows of a proposed code share their table's
// (group's, level's) record, since they compete for the next code.
QString registroDe(const Envio& e)
{
    const qint64 chave = e.chave == u"BANC" ? e.codigo : e.chave == u"SGRUP" ? e.grupo : e.chave == u"CENTCUST" ? e.grau : 0;
    return Db::Registro(QStringLiteral("cadastro.geral"), {e.chave, chave});
}

} // namespace

TFCadGeral::TFCadGeral(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCadGeral"));
    // Without what it proposes the dialog stays open with Confirmar off, on
    // the button and on Enter, until the next opening reads again.
    ui::Abertura::instalar(this, [this] { FormShow(); }, {QStringLiteral("SBGravar")});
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
    // Nothing of an earlier opening is handed back by this one.
    anterior_.reset();
    CadGeral.CadGeralGravado = false;
    CadGeral.CadGeralDescricao.clear();
    CadGeral.CadGeralConta.clear();
    if (k != u"BANC") CadGeral.CadGeralCodigo = 0;
    // Confirmar waits for every read of the set-up.
    SBGravar->setEnabled(false);
    Edit1->clear();
    Edit2->clear();
    LabelCodigo->setVisible(true);
    Edit1->setVisible(true);
    setWindowTitle(legenda(k));
    CadGeral.CentroCustoGraus = int(
        DM1->Abrir(QStringLiteral("SELECT QGRAU FROM PARAMPROG WHERE EMPCODIGO=%1").arg(Sessao.EmpresaCodigo)).field(QStringLiteral("QGRAU")).asInt());
    Edit2->setFocus();

    if (k == u"BANC") {
        Edit1->setText(QString::number(CadGeral.CadGeralCodigo));
        Edit1->setReadOnly(true);
    } else {
        const bool mostraCodigo = k == u"CENTCUST";
        LabelCodigo->setVisible(mostraCodigo);
        Edit1->setVisible(mostraCodigo);
        if (k == u"SGRUP") {
            qint64 g = 0;
            if (!grupoLer(g)) {
                ui::Erro(QStringLiteral("Grupo inválido para o cadastro de SubGrupo!"));
                return;
            }
        }
        if (!codigoPropor(k)) return;
    }
    SBGravar->setEnabled(true);
}

bool TFCadGeral::codigoPropor(const QString& k)
{
    const QString sql = codigoSql(k);
    if (!sql.isEmpty()) {
        SqlQuery& q = DM1->Abrir(sql);
        // No row is no proposal: a code 0 would be inserted.
        if (q.isEmpty()) throw DbError(QStringLiteral("o próximo código não foi lido"));
        const qint64 cod = q.field(QStringLiteral("COD")).asInt();
        q.close();
        CadGeral.CadGeralCodigo = int(cod == 0 ? 1 : cod);
        Edit1->setText(QString::number(CadGeral.CadGeralCodigo));
        Edit1->setReadOnly(true);
    }
    if (k == u"CENTCUST") {
        const int largura = contaLargura();
        // A cut code would repeat one already in use: a full level takes no more accounts.
        if (QString::number(CadGeral.CadGeralCodigo).size() > largura) {
            SBGravar->setEnabled(false);
            Edit1->clear();
            CadGeral.CadGeralCodigo = 0;
            ui::Informar(QStringLiteral("Não há mais contas livres neste grau de centro de custo!"));
            return false;
        }
        Edit1->setText(ZerosEsquerda(QString::number(CadGeral.CadGeralCodigo), largura));
    }
    return true;
}

void TFCadGeral::SBGravarClick()
{
    // Enter reaches here too: Confirmar off (no free code, or kept off by a
    // failed read) saves nothing.
    if (!ui::Abertura::permitir(SBGravar) || !SBGravar->isEnabled()) return;
    const QString k = CadGeral.CadGeralTabela.trimmed().toUpper();
    const QString nome = Edit2->text();
    Envio e;
    e.chave = k;
    e.nome = nome;
    e.codigo = k == u"BANC" ? Edit1->text().trimmed().toLongLong() : CadGeral.CadGeralCodigo;
    e.grau = CadGeral.CadGeralGrau;
    grupoLer(e.grupo);
    if (k != u"COLECAO" && tabela(k) == nullptr) return;
    const QString reg = registroDe(e);
    const QVariantMap enviado = enviadoDe(e);
    QVariantMap feito;
    // An earlier entry of this record whose outcome was not known is settled
    // first: the same name found written is this entry and nothing is sent;
    // anything else is told, and the code is proposed again, since the earlier
    // row may hold the one this dialog proposed.
    const bool pendia = Db::HaPendente(reg);
    // A read-back answers the code it found; the write, the row it made.
    const auto feitoDe = [&e, &k](const QVariant& v) {
        return v.metaType().id() == QMetaType::QVariantMap ? v.toMap() : gravado(e, k == u"BANC" ? e.codigo : v.toLongLong());
    };
    std::optional<Db::Conferencia> antes;
    try {
        antes = Db::JaGravada(reg, enviado);
    } catch (const DbError& erro) {
        const Db::Anterior* a = Db::AnteriorIgualDe(erro);
        if (!a) throw;
        anteriorEntregar(k, *a, erro);
        return;
    }
    if (antes) {
        feito = feitoDe(antes->valor);
    } else {
        if (pendia && k != u"BANC" && k != u"COLECAO") {
            if (!codigoPropor(k)) return;
            e.codigo = CadGeral.CadGeralCodigo;
        }
        e.conta = k == u"CENTCUST" ? Edit1->text() : QString();
        CadGeral.CadGeralDescricao = nome;
        if (k == u"CENTCUST") CadGeral.CadGeralConta = e.conta;
        const QString sql = k == u"COLECAO" ? QString() : insertSql(k, QString::number(e.codigo));
        const QString documento = k == u"BANC" ? QStringLiteral("banco %1, %2").arg(e.codigo).arg(nome) : QStringLiteral("\"%1\"").arg(nome);
        const Db::Linha linha = linhaDe(e);
        Db::Envio envio{enviado, documento, marcaDe(e, linha)};
        // The code the row took, kept with the write's token: after a lost
        // answer it is this write's, never a like row another workstation made.
        envio.valor = k == u"COLECAO" ? QStringLiteral("@COD") : QString::number(e.codigo);
        try {
            feito = feitoDe(Db::Gravar(
                                reg, QStringLiteral("o cadastro de ") + legenda(k).mid(12),
                                envio,
                                [&] {
                                    if (k == u"COLECAO") {
                                        // The server numbers the row; its code comes back from the same batch.
                                        const QString lote = QStringLiteral("DECLARE @NOVO TABLE (COD int);\nDECLARE @COD int;\n"
                                                                            "Insert Into COLECAO(NOMCOL) OUTPUT INSERTED.CODCOL INTO @NOVO Values('%1');\n"
                                                                            "Select @COD = COD From @NOVO;\nSelect @COD COD")
                                                                 .arg(AspasDuplicar(nome));
                                        return QVariant(gravado(e, DM1->Abrir(lote).field(QStringLiteral("COD")).asInt()));
                                    }
                                    DM1->Executar(sql);
                                    return QVariant(gravado(e, e.codigo));
                                },
                                Db::ConferirLinhaAcima(linha))
                                .valor);
        } catch (const DbError& erro) {
            // Another workstation took the code proposed: the next free one is
            // proposed, and the operator confirms again.
            if (!Db::ChaveDuplicada(erro) || k == u"BANC" || k == u"COLECAO" || !codigoPropor(k) || CadGeral.CadGeralCodigo == e.codigo)
                throw;
            throw DbError(QStringLiteral("O código %1 já foi cadastrado em outra estação. O próximo código livre, %2, foi proposto: "
                                         "confirme de novo.")
                              .arg(e.codigo)
                              .arg(CadGeral.CadGeralCodigo));
        }
    }
    DM1->ADOCExecut.desconectar();
    // A bank is the number the caller asked for, whatever a read-back answered.
    if (k == u"BANC") feito.insert(QStringLiteral("COD"), e.codigo);
    entregar(k, feito);
    accept();
}

void TFCadGeral::entregar(const QString& k, const QVariantMap& feito)
{
    CadGeral.CadGeralDescricao = feito.value(QStringLiteral("NOME")).toString();
    if (k == u"CENTCUST") CadGeral.CadGeralConta = feito.value(QStringLiteral("CONTA")).toString();
    CadGeral.CadGeralCodigo = feito.value(QStringLiteral("COD")).toInt();
    CadGeral.CadGeralGravado = true;
}

void TFCadGeral::anteriorEntregar(const QString& k, const Db::Anterior& a, const DbError& erro)
{
    // The earlier entry's code, kept with its token; without it there is
    // nothing to hand back, only the outcome to tell.
    const qint64 codigo = k == u"BANC" ? a.enviado.value(QStringLiteral("BANCO")).toLongLong() : a.valor.toLongLong();
    if (codigo <= 0) {
        ui::ExcecaoMostrar(erro);
        return;
    }
    const QString nome = a.enviado.value(QStringLiteral("NOME")).toString();
    QVariantMap feito{{QStringLiteral("COD"), codigo}, {QStringLiteral("NOME"), nome}};
    // A cost centre's account is its code padded to its level's width.
    if (k == u"CENTCUST") feito.insert(QStringLiteral("CONTA"), ZerosEsquerda(QString::number(codigo), contaLargura()));
    if (k == u"BANC") {
        // A bank is its number: that entry is this one, so it is handed back
        // now and the dialog closes, with nothing left to confirm.
        ui::Informar(Db::MensagemAnterior(a.oQue, a.documento, true));
        entregar(k, feito);
        accept();
        return;
    }
    // Another entry of the same name is still the operator's to confirm (as
    // the message says), under the code proposed now; the dialog closed
    // without one hands the earlier entry back as its result.
    ui::ExcecaoMostrar(erro);
    anterior_ = feito;
}

void TFCadGeral::done(int r)
{
    if (anterior_ && !CadGeral.CadGeralGravado) {
        entregar(CadGeral.CadGeralTabela.trimmed().toUpper(), *anterior_);
        r = QDialog::Accepted;
    }
    anterior_.reset();
    QDialog::done(r);
}

int TFCadGeral::contaLargura() const { return CadGeral.CadGeralGrau == CadGeral.CentroCustoGraus ? 5 : 3; }
