/*
 * Edits a product's tax rows, one per table (ICMS, IPI, PIS, COFINS), on nested tabs, and saves
 * them. Each TributoLinha holds one table's row for the product in a column-to-value map and
 * writes it back with an insert or an update. The widgets are bound to columns through ligacoes_.
 * A user edit goes through mudou, which stores the value and repaints every other widget bound to
 * that row. Situation tables are read into Lista objects and fill the code pickers when the tab is
 * shown. The form saves through TributacaoPostar, which posts the rows in order.
 */
#include "UCadProdTributacao.h"

#include <cmath>

#include "UCadProd.h"
#include "UPesqCFOP.h"
#include "UPesqNCM.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/ValorEdit.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>

// --- One tax row --------------------------------------------------------------------------

TributoLinha::TributoLinha(const QString& t, const QStringList& c) : tabela(t), colunas(c) {}

// For PRODUTO_PIS with columns CODPRO,STPIS this gives "Select CODPRO,STPIS From PRODUTO_PIS Where
// CODPRO = :COD".
QString TributoLinha::selecionarSql() const
{
    return QStringLiteral("Select ") + colunas.join(QLatin1Char(',')) + QStringLiteral(" From ") + tabela +
           QStringLiteral(" Where CODPRO = :COD");
}

// Each parameter is named after its column, e.g. "Insert into
// PRODUTO_PIS(CODPRO,STPIS)Values(:CODPRO,:STPIS)", so postar can bind every value by column name
// alone.
QString TributoLinha::inserirSql() const
{
    QStringList p;
    for (const QString& c : colunas) p << QLatin1Char(':') + c;
    return QStringLiteral("Insert into ") + tabela + QLatin1Char('(') + colunas.join(QLatin1Char(',')) + QStringLiteral(")Values(") +
           p.join(QLatin1Char(',')) + QLatin1Char(')');
}

// CODPRO is left out of the set list and only keys the where clause, e.g. "Update PRODUTO_PIS set
// STPIS=:STPIS Where CODPRO=:CODPRO"; every other column is written back, changed or not.
QString TributoLinha::atualizarSql() const
{
    QStringList s;
    for (const QString& c : colunas)
        if (c != QLatin1String("CODPRO")) s << c + QStringLiteral("=:") + c;
    return QStringLiteral("Update ") + tabela + QStringLiteral(" set ") + s.join(QLatin1Char(',')) +
           QStringLiteral(" Where CODPRO=:CODPRO");
}

// Replaces the held values with the product's stored row. A product without a row still ends up
// Navegando, so its first edit goes through editar into an insert.
void TributoLinha::abrir(SqlConnection* c, qint64 produto, bool editar)
{
    SqlQuery q(c);
    q.setText(selecionarSql());
    q.setParam(QStringLiteral("COD"), produto);
    q.open();
    valores.clear();
    // Only columns the query actually returned are copied; a column not in the result reads back
    // as an invalid QVariant.
    temLinha = !q.isEmpty();
    if (temLinha)
        for (const QString& col : colunas)
            if (q.hasField(col)) valores[col] = q.field(col).value();
    // Parsed as (temLinha && editar) ? Editando : Navegando, so asking to edit a missing row does
    // not start an insert.
    estado = temLinha && editar ? Estado::Editando : Estado::Navegando;
}

// Only a browsing row changes state; a row already editing or inserting stays as it is, and a
// closed one ignores the call until abrir runs again.
void TributoLinha::editar()
{
    if (estado != Estado::Navegando) return;
    if (temLinha) {
        estado = Estado::Editando;
        return;
    }
    // Values are cleared before novoRegistro runs, so the defaults it writes are the new row's
    // starting values.
    valores.clear();
    estado = Estado::Inserindo;
    if (novoRegistro) novoRegistro(*this);
}

// Any value given to a browsing row starts the edit, or the insert, before the value is stored.
void TributoLinha::definir(const QString& coluna, const QVariant& v)
{
    // editar must come first: on a row without a record it clears the values, so storing before it
    // would lose this value.
    editar();
    valores[coluna] = v;
}

// An absent column gives an invalid QVariant, never a default of the column's type.
QVariant TributoLinha::valor(const QString& coluna) const
{
    const auto it = valores.find(coluna);
    return it == valores.end() ? QVariant() : it->second;
}

// Writes the row only while it is being edited or inserted. On success the row is browsing again
// with temLinha set. If Db::Gravar throws, the assignments at the end are skipped, so the row
// stays in edit and can be posted again.
void TributoLinha::postar(SqlConnection* c)
{
    if (!emEdicao()) return;
    // The hook runs before the values are read below, so anything it copies in, such as the ICMS
    // selector indices, goes into this write.
    if (antesPostar) antesPostar(*this);
    // The row is the product's one of this table: after a lost answer it is
    // read back for every column the write sets. An earlier insert still
    // unknown is settled first; found there, this write changes that row.
    const qint64 produto = valor(QStringLiteral("CODPRO")).toLongLong();
    const QString t = tabela;
    const QString registro = Db::Registro(QStringLiteral("produto.tributo"), {t, produto});
    // When Db::Acertar reports the earlier write for this product and table as gravada, the insert
    // becomes an update, so the same row is not inserted twice.
    bool inserir = estado == Estado::Inserindo;
    if (inserir)
        if (const auto a = Db::Acertar(registro); a && a->gravada) inserir = false;
    // TIPO names the kind of write, and every column is sent as ValorVincular turns it.
    QVariantMap enviado{{QStringLiteral("TIPO"), inserir ? QStringLiteral("incluir") : QStringLiteral("alterar")}};
    for (const QString& col : colunas) enviado.insert(col, ValorVincular(valor(col)));
    // The row is identified by CODPRO alone, and the other columns are the values expected after
    // the write.
    Db::Linha linha{t, {{QStringLiteral("CODPRO"), produto}}, {}};
    for (const QString& col : colunas)
        if (col != u"CODPRO") linha.enviado.insert(col, valor(col));
    // A change posts the row as the tab shows it: the server may hold it already.
    Db::Leitura leitura = Db::ConferirLinhaAcima(linha);
    // lerAntes is set only for an update, never for an insert.
    leitura.lerAntes = !inserir;
    Db::Gravar(
        registro, QString::fromUtf8("a tributação (%1)").arg(t), Db::Envio{enviado, QString(), {}},
        [&] {
            SqlQuery q(c);
            q.setText(inserir ? inserirSql() : atualizarSql());
            for (const QString& col : colunas) {
                const QVariant v = valor(col);
                // An absent column is bound as a QString-typed variant instead of an invalid one.
                q.setParam(col, v.isValid() ? v : QVariant(QMetaType::fromType<QString>()));
            }
            q.execSql();
            return QVariant();
        },
        leitura);
    // Reached only when Db::Gravar returned, so a later edit of the same row takes the update
    // path.
    temLinha = true;
    estado = Estado::Navegando;
}

// From Fechado, editar and postar do nothing until abrir reads the row again.
void TributoLinha::fechar()
{
    valores.clear();
    temLinha = false;
    estado = Estado::Fechado;
}

// Maps typed origin text to a selector index. Blank text gives -1, meaning no selection; a single
// digit 0 to 7 gives that digit (" 3 " gives 3); anything else, such as "8" or "12", gives no
// value.
std::optional<int> TributoOrigemItem(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty()) return -1;
    // The index equals the digit because each kOrigens entry begins with its own digit, in order.
    if (t.size() == 1 && t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('7')) return t[0].digitValue();
    return std::nullopt;
}

QString SituacoesIcmsSql()
{
    return QStringLiteral("Select CSTICMS,CSTICMSDESC,CSTICMSTRIB,CSTICMSREDU,CSTICMSALIQ,CSTICMSSUBS,TBC,TBCST,IVA,REDBCST,ALIQST "
                          "From TIPO_CST_ICMS Order by CSTICMSDESC");
}

// Any argument other than 'E' selects the 'S' rows, so SituacoesIpiSql('X') lists the same rows as
// 'S'.
QString SituacoesIpiSql(QChar entradaSaida)
{
    return QStringLiteral("Select CSTIPI,CSTDESCIPI,GERACRED,GERTRI,CODENQU From TIPO_CST_IPI Where CSTENTSAI = '") +
           (entradaSaida == QLatin1Char('E') ? QLatin1Char('E') : QLatin1Char('S')) + QStringLiteral("' Order by CSTDESCIPI");
}

QString SituacoesPisSql()
{
    return QStringLiteral("Select CSTPIS,CSTDESCPIS,GERACRED,TIPBC,VALUNI,REDUBC,TIPBCS,VALUNS,REDBCS From TIPO_CST_PIS "
                          "Order by CSTDESCPIS");
}

QString SituacoesCofinsSql()
{
    return QStringLiteral("Select CSTCOFINS,CSTDESCCOFINS,GERACRED,TIPBC,VALUNI,REDUBC,TIPBCS,VALUNS,REDBCS From TIPO_CST_COFINS "
                          "Order by CSTDESCCOFINS");
}

// --- The tab ----------------------------------------------------------------------------------

namespace {

// CODPRO comes first in each list; TributoLinha uses it as the key and leaves it out of update set
// lists.
const QStringList kIcms = {"CODPRO", "CSTICMSS", "CSTICMSE", "ORGIGEM", "MODALBC", "REDUCBC", "ALIQUOT",
                           "MODBCST", "PERCIVA", "REDBCIV", "ALIQUST"};
const QStringList kIpi = {"CODPRO", "STIPIS", "STIPIE", "STIPICLAS", "STIPIENQU", "STIPICNPJ", "STIPICELO", "STIPITIPC",
                          "STIPIALIQ", "STIPIREDB"};
const QStringList kPis = {"CODPRO", "STPIS", "STPISTIPC", "STPISALIQ", "STPISREDB", "STPISSUBT", "STPISSALI", "STPISSRED"};
const QStringList kCofins = {"CODPRO", "STCOFINS", "STCOFINSTIPC", "STCOFINSALIQ", "STCOFINSREDB", "STCOFINSSUBT",
                             "STCOFINSSALI", "STCOFINSSRED"};
// The position of a letter is both the radio button id and the number a PIS or COFINS situation
// row stores in TIPBC and TIPBCS, so 0 is 'P', 1 is 'V', 2 is 'N'.
const QString kTipos = QStringLiteral("PVN");   // 'P' Percentual, 'V' Valor, 'N' Não Tributado

const char* const kOrigens[] = {
    "0 - Nacional",
    "1 - Estrangeira - Importação Direta",
    "2 - Estrangeira - Adquirida no Mercado Interno",
    "3 - Nacional - Conteúdo de Importação superior a 40% e inferior ou igual a 70%",
    "4 - Nacional - Produção conforme os processos produtivos básicos",
    "5 - Nacional - Conteúdo de Importação inferior ou igual a 40%",
    "6 - Estrangeira - Importação Direta, sem similar nacional, lista da CAMEX",
    "7 - Estrangeira - Adquirida no Mercado Interno, sem similar nacional, lista da CAMEX",
};

QString texto(const QVariant& v) { return v.toString().trimmed(); }

// A column of a situation row; nothing when the table lacks it.
QVariant de(const std::map<QString, QVariant>& r, const QString& coluna)
{
    const auto it = r.find(coluna);
    return it == r.end() ? QVariant() : it->second;
}

}  // namespace

// Builds the four sub-tabs, registers widgets by column in campos_, binds them to their rows, sets
// each row's defaults, and connects the user-event handlers.
CadProdTributacao::CadProdTributacao(TFCadProd* form)
    : QObject(form),
      ADOQSTICMS(QStringLiteral("PRODUTO_ICMS"), kIcms),
      ADOQSTIPI(QStringLiteral("PRODUTO_IPI"), kIpi),
      ADOQSTPIS(QStringLiteral("PRODUTO_PIS"), kPis),
      ADOQSTCofins(QStringLiteral("PRODUTO_COFINS"), kCofins),
      f_(form)
{
    setObjectName(QStringLiteral("CadProdTributacao"));
    sitIcms_.sql = SituacoesIcmsSql();
    sitIpiE_.sql = SituacoesIpiSql(QLatin1Char('E'));
    sitIpiS_.sql = SituacoesIpiSql(QLatin1Char('S'));
    sitPis_.sql = SituacoesPisSql();
    sitCofins_.sql = SituacoesCofinsSql();

    // The parent tab's layout must be a QFormLayout; otherwise the cast yields null and the addRow
    // below cannot work.
    auto* tf = qobject_cast<QFormLayout*>(f_->cxTabSheet3->layout());
    cxPageControl3 = new QTabWidget(f_->cxTabSheet3);
    cxPageControl3->setObjectName(QStringLiteral("cxPageControl3"));
    tf->addRow(cxPageControl3);
    auto pagina = [this](const QString& titulo) {
        auto* w = new QWidget(cxPageControl3);
        cxPageControl3->addTab(w, titulo);
        return new QFormLayout(w);
    };
    // The edit is registered in campos_ under its object name; for the IPI and PIS/COFINS fields
    // that name is the column name, which later lookups by column rely on.
    auto edicao = [this](QWidget* pai, const QString& nome, int tamanho) {
        auto* e = new QLineEdit(pai);
        e->setObjectName(nome);
        if (tamanho > 0) e->setMaxLength(tamanho);
        campos_[nome] = e;
        return e;
    };
    // Numeric fields are named after their columns, which is how ligarCampos later finds and binds
    // them.
    auto valor = [this](QWidget* pai, const QString& nome) {
        auto* e = new ValorEdit(pai, 2);
        e->setObjectName(nome);
        campos_[nome] = e;
        return e;
    };
    auto lista = [](QWidget* pai, const QString& nome) {
        auto* c = new QComboBox(pai);
        c->setObjectName(nome);
        return c;
    };
    // Puts a situation code and its picker on one line, the code capped at 60 pixels and the
    // picker taking the rest of the width.
    auto par = [](QWidget* pai, QWidget* a, QWidget* b) {
        auto* w = new QWidget(pai);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        a->setParent(w);
        b->setParent(w);
        a->setMaximumWidth(60);
        h->addWidget(a);
        h->addWidget(b, 1);
        return w;
    };
    auto tipos = [](QWidget* pai, const QString& nome, const QStringList& legendas, QButtonGroup*& grupo) {
        auto* w = new QWidget(pai);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        grupo = new QButtonGroup(w);
        grupo->setObjectName(nome);
        for (int i = 0; i < legendas.size(); ++i) {
            auto* r = new QRadioButton(legendas[i], w);
            r->setObjectName(nome + QLatin1Char('_') + QString::number(i));
            // Button ids follow legend order, which is the letter position ligarTipo maps them to.
            grupo->addButton(r, i);
            h->addWidget(r);
        }
        grupo->setExclusive(true);
        return w;
    };

    // ICMS
    QFormLayout* p = pagina(QStringLiteral("ICMS"));
    QWidget* pw = p->parentWidget();
    cxDBTextEdit12 = edicao(pw, QStringLiteral("cxDBTextEdit12"), 3);
    cxDBLookupComboBox16 = lista(pw, QStringLiteral("cxDBLookupComboBox16"));
    cxDBTextEdit11 = edicao(pw, QStringLiteral("cxDBTextEdit11"), 3);
    cxDBLookupComboBox14 = lista(pw, QStringLiteral("cxDBLookupComboBox14"));
    cxDBTextEdit13 = edicao(pw, QStringLiteral("cxDBTextEdit13"), 1);
    cxComboBox1 = lista(pw, QStringLiteral("cxComboBox1"));
    // Items follow kOrigens order, so item i stands for origin digit i; nothing is selected until
    // a row is shown.
    for (const char* o : kOrigens) cxComboBox1->addItem(QString::fromUtf8(o));
    cxComboBox1->setCurrentIndex(-1);
    p->addRow(QStringLiteral("S. Tribut. Saida:"), par(pw, cxDBTextEdit12, cxDBLookupComboBox16));
    p->addRow(QStringLiteral("S. Tribut. Entrada:"), par(pw, cxDBTextEdit11, cxDBLookupComboBox14));
    p->addRow(QStringLiteral("Origem:"), par(pw, cxDBTextEdit13, cxComboBox1));
    auto* g1 = new QGroupBox(QStringLiteral("ICMS"), pw);
    g1->setObjectName(QStringLiteral("GrupoIcms"));
    GrupoIcms = g1;
    auto* g1f = new QFormLayout(g1);
    cxComboBox2 = lista(g1, QStringLiteral("cxComboBox2"));
    // The index plus one is what antesPostar stores as MODALBC, e.g. "Pauta (Valor)" at index 1 is
    // stored as 2.
    cxComboBox2->addItems({QStringLiteral("Margem Valor Agregado"), QStringLiteral("Pauta (Valor)"),
                           QStringLiteral("Preço Tabelado Max. (Valor)"), QStringLiteral("Valor da Operação")});
    g1f->addRow(QStringLiteral("Modalidade de determinação da BC ICMS"), cxComboBox2);
    g1f->addRow(QStringLiteral("Redução de BC %"), valor(g1, QStringLiteral("REDUCBC")));
    g1f->addRow(QStringLiteral("Aliquota %"), valor(g1, QStringLiteral("ALIQUOT")));
    p->addRow(g1);
    auto* g2 = new QGroupBox(QStringLiteral("ICMS ST"), pw);
    g2->setObjectName(QStringLiteral("GrupoIcmsSt"));
    GrupoIcmsSt = g2;
    auto* g2f = new QFormLayout(g2);
    cxComboBox3 = lista(g2, QStringLiteral("cxComboBox3"));
    cxComboBox3->addItems({QStringLiteral("Preço Tabelado ou Máximo Sugerido"), QStringLiteral("Lista Negativa (valor)"),
                           QStringLiteral("Lista Positiva (valor)"), QStringLiteral("Lista Neutra (valor)"),
                           QStringLiteral("Margem Valor Agregado (%)"), QStringLiteral("Pauta (valor)")});
    g2f->addRow(QStringLiteral("Modalidade de determinação da BC ICMS ST"), cxComboBox3);
    g2f->addRow(QStringLiteral("IVA"), valor(g2, QStringLiteral("PERCIVA")));
    g2f->addRow(QStringLiteral("Redução"), valor(g2, QStringLiteral("REDBCIV")));
    g2f->addRow(QStringLiteral("Aliquota"), valor(g2, QStringLiteral("ALIQUST")));
    p->addRow(g2);
    // Both modality selectors start with no selection; seletoresIcmsMostrar sets them from the
    // loaded row.
    for (QComboBox* c : {cxComboBox2, cxComboBox3}) c->setCurrentIndex(-1);
    // The ICMS code edits carry widget names, so they are also registered under their columns;
    // they are line edits and are bound by ligarSituacao and ligarTexto, not by ligarCampos.
    campos_[QStringLiteral("CSTICMSS")] = cxDBTextEdit12;
    campos_[QStringLiteral("CSTICMSE")] = cxDBTextEdit11;
    campos_[QStringLiteral("ORGIGEM")] = cxDBTextEdit13;

    // IPI
    p = pagina(QStringLiteral("IPI"));
    pw = p->parentWidget();
    auto* stipis = edicao(pw, QStringLiteral("STIPIS"), 3);
    auto* listaIpiS = lista(pw, QStringLiteral("ListaSTIPIS"));
    auto* stipie = edicao(pw, QStringLiteral("STIPIE"), 3);
    auto* listaIpiE = lista(pw, QStringLiteral("ListaSTIPIE"));
    p->addRow(QStringLiteral("S. Tribut. Saida:"), par(pw, stipis, listaIpiS));
    p->addRow(QStringLiteral("S. Tribut. Entrada:"), par(pw, stipie, listaIpiE));
    p->addRow(QStringLiteral("Classe de  enquadramento:"), edicao(pw, QStringLiteral("STIPICLAS"), 20));
    p->addRow(QStringLiteral("Código de  enquadramento:"), edicao(pw, QStringLiteral("STIPIENQU"), 20));
    p->addRow(QStringLiteral("CNPJ do Produtor:"), edicao(pw, QStringLiteral("STIPICNPJ"), 20));
    p->addRow(QStringLiteral("Código do selo de controle :"), edicao(pw, QStringLiteral("STIPICELO"), 15));
    p->addRow(QStringLiteral("Tipo de cálculo:"),
              tipos(pw, QStringLiteral("cxDBRadioGroup2"), {QStringLiteral("Percentual"), QStringLiteral("Valor")}, cxDBRadioGroup2));
    LabelSTIPIALIQ = new QLabel(QStringLiteral("Alíquota %"), pw);
    LabelSTIPIALIQ->setObjectName(QStringLiteral("LabelSTIPIALIQ"));
    p->addRow(LabelSTIPIALIQ, valor(pw, QStringLiteral("STIPIALIQ")));
    p->addRow(QStringLiteral("Redução de Base de Cálculo %"), valor(pw, QStringLiteral("STIPIREDB")));

    // PIS and COFINS, alike
    const QStringList tiposLegendas = {QStringLiteral("Percentual"), QStringLiteral("Valor"), QStringLiteral("Não Tributado")};
    // The prefix builds every name: px "STPIS" gives the code edit STPIS and the fields STPISALIQ,
    // STPISREDB, STPISSALI and STPISSRED, matching kPis.
    auto pisCofins = [&](const QString& titulo, const QString& px, QButtonGroup*& tipo, QButtonGroup*& subst, const char* g1nome,
                         const char* g2nome, QComboBox*& listaSit) {
        QFormLayout* f = pagina(titulo);
        QWidget* w = f->parentWidget();
        auto* cst = edicao(w, px, 3);
        listaSit = lista(w, QStringLiteral("Lista") + px);
        f->addRow(QStringLiteral("Situação Tributaria"), par(w, cst, listaSit));
        f->addRow(QStringLiteral("Tipo de cálculo"), tipos(w, QString::fromLatin1(g1nome), tiposLegendas, tipo));
        f->addRow(QStringLiteral("Alíquota / Valor"), valor(w, px + QStringLiteral("ALIQ")));
        f->addRow(QStringLiteral("Redução de Base de Cálculo %"), valor(w, px + QStringLiteral("REDB")));
        f->addRow(QStringLiteral("Substituição Tributaria"), tipos(w, QString::fromLatin1(g2nome), tiposLegendas, subst));
        f->addRow(QStringLiteral("Alíquota / Valor"), valor(w, px + QStringLiteral("SALI")));
        f->addRow(QStringLiteral("Redução de Base de Cálculo %"), valor(w, px + QStringLiteral("SRED")));
    };
    QComboBox *listaPis = nullptr, *listaCofins = nullptr;
    pisCofins(QStringLiteral("PIS"), QStringLiteral("STPIS"), cxDBRadioGroup3, cxDBRadioGroup4, "cxDBRadioGroup3", "cxDBRadioGroup4",
              listaPis);
    pisCofins(QStringLiteral("COFINS"), QStringLiteral("STCOFINS"), cxDBRadioGroup5, cxDBRadioGroup6, "cxDBRadioGroup5",
              "cxDBRadioGroup6", listaCofins);

    // Bindings.
    auto ligarCampos = [this](TributoLinha& l) {
        for (const QString& c : l.colunas) {
            auto it = campos_.find(c);
            if (it == campos_.end()) continue;
            if (auto* v = qobject_cast<ValorEdit*>(it->second)) ligarValor(v, l, c);
        }
    };
    // The output and input ICMS codes share one situation list, each bound to its own column.
    ligarSituacao(cxDBTextEdit12, cxDBLookupComboBox16, ADOQSTICMS, QStringLiteral("CSTICMSS"), sitIcms_, QStringLiteral("CSTICMS"),
                  QStringLiteral("CSTICMSDESC"));
    ligarSituacao(cxDBTextEdit11, cxDBLookupComboBox14, ADOQSTICMS, QStringLiteral("CSTICMSE"), sitIcms_, QStringLiteral("CSTICMS"),
                  QStringLiteral("CSTICMSDESC"));
    ligarTexto(cxDBTextEdit13, ADOQSTICMS, QStringLiteral("ORGIGEM"));
    ligarCampos(ADOQSTICMS);
    ligarSituacao(stipis, listaIpiS, ADOQSTIPI, QStringLiteral("STIPIS"), sitIpiS_, QStringLiteral("CSTIPI"), QStringLiteral("CSTDESCIPI"));
    ligarSituacao(stipie, listaIpiE, ADOQSTIPI, QStringLiteral("STIPIE"), sitIpiE_, QStringLiteral("CSTIPI"), QStringLiteral("CSTDESCIPI"));
    for (const char* c : {"STIPICLAS", "STIPIENQU", "STIPICNPJ", "STIPICELO"})
        ligarTexto(static_cast<QLineEdit*>(campos_.at(QString::fromLatin1(c))), ADOQSTIPI, QString::fromLatin1(c));
    // IPI has only two choices, so button 0 stores "P" and button 1 stores "V".
    ligarTipo(cxDBRadioGroup2, ADOQSTIPI, QStringLiteral("STIPITIPC"), QStringLiteral("PV"));
    ligarCampos(ADOQSTIPI);
    ligarSituacao(static_cast<QLineEdit*>(campos_.at(QStringLiteral("STPIS"))), listaPis, ADOQSTPIS, QStringLiteral("STPIS"), sitPis_,
                  QStringLiteral("CSTPIS"), QStringLiteral("CSTDESCPIS"));
    ligarTipo(cxDBRadioGroup3, ADOQSTPIS, QStringLiteral("STPISTIPC"), kTipos);
    ligarTipo(cxDBRadioGroup4, ADOQSTPIS, QStringLiteral("STPISSUBT"), kTipos);
    ligarCampos(ADOQSTPIS);
    ligarSituacao(static_cast<QLineEdit*>(campos_.at(QStringLiteral("STCOFINS"))), listaCofins, ADOQSTCofins,
                  QStringLiteral("STCOFINS"), sitCofins_, QStringLiteral("CSTCOFINS"), QStringLiteral("CSTDESCCOFINS"));
    ligarTipo(cxDBRadioGroup5, ADOQSTCofins, QStringLiteral("STCOFINSTIPC"), kTipos);
    ligarTipo(cxDBRadioGroup6, ADOQSTCofins, QStringLiteral("STCOFINSSUBT"), kTipos);
    ligarCampos(ADOQSTCofins);

    // What the rows do by themselves.
    ADOQSTICMS.novoRegistro = [this](TributoLinha& l) {
        l.valores[QStringLiteral("CODPRO")] = CadProd.CadProdProduto;
        l.valores[QStringLiteral("ORGIGEM")] = QStringLiteral("0");
        l.valores[QStringLiteral("CSTICMSS")] = SituacaoPadrao;
        l.valores[QStringLiteral("CSTICMSE")] = SituacaoPadrao;
        l.valores[QStringLiteral("MODALBC")] = 1;
        cxComboBox1->setCurrentIndex(0);
        cxComboBox2->setCurrentIndex(-1);
        cxComboBox3->setCurrentIndex(-1);
    };
    // The modality columns are taken from the selectors just before the write; an unselected
    // selector (-1) stores 0. CODPRO is set again to the current product.
    ADOQSTICMS.antesPostar = [this](TributoLinha& l) {
        l.valores[QStringLiteral("MODALBC")] = cxComboBox2->currentIndex() + 1;
        l.valores[QStringLiteral("MODBCST")] = cxComboBox3->currentIndex() + 1;
        l.valores[QStringLiteral("CODPRO")] = CadProd.CadProdProduto;
    };
    // A new IPI, PIS or COFINS row starts with its calculation types on 'P', percentual.
    ADOQSTIPI.novoRegistro = [](TributoLinha& l) {
        l.valores[QStringLiteral("CODPRO")] = CadProd.CadProdProduto;
        l.valores[QStringLiteral("STIPITIPC")] = QStringLiteral("P");
    };
    ADOQSTPIS.novoRegistro = [](TributoLinha& l) {
        l.valores[QStringLiteral("CODPRO")] = CadProd.CadProdProduto;
        l.valores[QStringLiteral("STPISTIPC")] = QStringLiteral("P");
        l.valores[QStringLiteral("STPISSUBT")] = QStringLiteral("P");
    };
    ADOQSTCofins.novoRegistro = [](TributoLinha& l) {
        l.valores[QStringLiteral("CODPRO")] = CadProd.CadProdProduto;
        l.valores[QStringLiteral("STCOFINSTIPC")] = QStringLiteral("P");
        l.valores[QStringLiteral("STCOFINSSUBT")] = QStringLiteral("P");
    };

    // textEdited and activated come only from user actions, never from setText or setCurrentIndex,
    // so repainting by mostrar does not re-enter these handlers. The origin edit and the
    // PIS/COFINS lists were connected earlier by their bindings, and Qt calls slots in connection
    // order, so the value is stored before these run.
    connect(cxDBTextEdit13, &QLineEdit::textEdited, this, ui::guardado([this] { OrigemDigitada(); }));
    connect(cxComboBox1, &QComboBox::activated, this, ui::guardado([this](int i) { OrigemEscolhida(i); }));
    connect(cxDBRadioGroup2, &QButtonGroup::idClicked, this, ui::guardado([this] { IpiTipoAplicar(); }));
    connect(listaPis, &QComboBox::activated, this, ui::guardado([this] { SituacaoPisAplicar(false); }));
    connect(listaCofins, &QComboBox::activated, this, ui::guardado([this] { SituacaoPisAplicar(true); }));
    // Focus leaving the output ICMS code or its picker applies that situation; leaving the NCM
    // field strips it to digits.
    for (QObject* o : std::initializer_list<QObject*>{cxDBTextEdit12, cxDBLookupComboBox16, f_->cxButtonEdit8}) o->installEventFilter(this);

    // The NCM and CFOP pickers on their fields' buttons.
    const QIcon lupa = f_->style()->standardIcon(QStyle::SP_FileDialogContentsView);
    // Adds a trailing search icon to the line edit and runs the given picker when it is clicked.
    auto botao = [&](QLineEdit* e, std::function<void()> acao) {
        QAction* a = e->addAction(lupa, QLineEdit::TrailingPosition);
        a->setObjectName(e->objectName() + QStringLiteral("Botao"));
        connect(a, &QAction::triggered, this, ui::guardado(std::move(acao)));
    };
    botao(f_->cxButtonEdit8, [this] { NcmPesquisar(); });
    botao(f_->cxButtonEdit10, [this] { CfopPesquisar(f_->cxButtonEdit10); });
    botao(f_->cxButtonEdit11, [this] { CfopPesquisar(f_->cxButtonEdit11); });
    // The form saves this tab through this callback; soIcms limits the save to the ICMS row.
    f_->TributacaoPostar = [this](bool soIcms) { return Postar(soIcms); };
}

QWidget* CadProdTributacao::campo(const QString& coluna) const
{
    const auto it = campos_.find(coluna);
    return it == campos_.end() ? nullptr : it->second;
}

// Stores the value and repaints the row's other widgets, skipping the one the user is typing in so
// its text is not rewritten under the cursor.
void CadProdTributacao::mudou(TributoLinha& l, const QString& coluna, const QVariant& v, QObject* origem)
{
    l.editar();
    l.definir(coluna, v);
    mostrar(l, origem);
}

// Pushes every bound column of one row into its widgets, except the one given.
void CadProdTributacao::mostrar(TributoLinha& l, QObject* exceto)
{
    for (const Ligacao& g : ligacoes_)
        if (g.linha == &l && g.widget != exceto) g.mostrar(l.valor(g.coluna));
    // The IPI label and the reduction field depend on the calculation type, so they are refreshed
    // whenever that row is repainted.
    if (&l == &ADOQSTIPI) IpiTipoAplicar();
}

void CadProdTributacao::ligarTexto(QLineEdit* e, TributoLinha& l, const QString& coluna)
{
    // Shows the value trimmed but stores the user's text as typed.
    ligacoes_.push_back({&l, coluna, e, [e](const QVariant& v) { e->setText(texto(v)); }});
    connect(e, &QLineEdit::textEdited, this, ui::guardado([this, e, &l, coluna] { mudou(l, coluna, e->text(), e); }));
}

void CadProdTributacao::ligarValor(ValorEdit* e, TributoLinha& l, const QString& coluna)
{
    // A null or invalid value blanks the field instead of showing zero.
    ligacoes_.push_back({&l, coluna, e, [e](const QVariant& v) {
                             if (v.isNull() || !v.isValid()) e->clear();
                             else e->definirValor(Money::fromVariant(v));
                         }});
    // An emptied field stores an invalid value, which postar binds as a typed parameter rather
    // than a number.
    connect(e, &QLineEdit::textEdited, this, ui::guardado([this, e, &l, coluna] {
                const QVariant v = e->vazio() ? QVariant() : QVariant::fromValue(e->valor());
                mudou(l, coluna, v, e);
            }));
}

// Binds a radio group to a column holding one letter; the letter's position in letras is the
// button id.
void CadProdTributacao::ligarTipo(QButtonGroup* g, TributoLinha& l, const QString& coluna, const QString& letras)
{
    ligacoes_.push_back({&l, coluna, g, [g, letras](const QVariant& v) {
                             // Only the first letter counts, upper-cased: "v" with "PVN" checks
                             // button 1. The empty check is needed because indexOf of an empty
                             // string gives 0 and would otherwise check the first button.
                             const int i = letras.indexOf(texto(v).left(1).toUpper());
                             if (i >= 0 && !texto(v).isEmpty()) g->button(i)->setChecked(true);
                             else {
                                 // An exclusive group does not let its checked button be
                                 // unchecked, so exclusivity is lifted while every button is
                                 // cleared.
                                 g->setExclusive(false);
                                 for (auto* b : g->buttons()) b->setChecked(false);
                                 g->setExclusive(true);
                             }
                         }});
    // A click stores the letter at the button's position, e.g. id 2 with "PVN" stores "N".
    connect(g, &QButtonGroup::idClicked, this,
            ui::guardado([this, g, &l, coluna, letras](int id) { mudou(l, coluna, QString(letras.at(id)), g); }));
}

// Binds a situation code edit and its picker to the same column. Picker items show the description
// and carry the code as data, so either widget can find the other's choice.
void CadProdTributacao::ligarSituacao(QLineEdit* codigo, QComboBox* lista, TributoLinha& l, const QString& coluna, Lista& fonte,
                                      const QString& chave, const QString& descricao)
{
    codigo->setMaxLength(3);
    ligacoes_.push_back({&l, coluna, codigo, [codigo](const QVariant& v) { codigo->setText(texto(v)); }});
    // A code not in the list selects nothing (index -1) and leaves the picker blank.
    ligacoes_.push_back({&l, coluna, lista, [lista](const QVariant& v) { lista->setCurrentIndex(lista->findData(texto(v))); }});
    // The picker is filled later, after the list has been read; signals are blocked and the
    // selection reset, so filling never counts as a user choice.
    listasMostrar_.push_back([lista, &fonte, chave, descricao] {
        const QSignalBlocker b(lista);
        lista->clear();
        for (const auto& r : fonte.linhas) lista->addItem(texto(de(r, descricao)), texto(de(r, chave)));
        lista->setCurrentIndex(-1);
    });
    // A typed code is stored trimmed, and the picker follows it.
    connect(codigo, &QLineEdit::textEdited, this, ui::guardado([this, codigo, lista, &l, coluna] {
                mudou(l, coluna, codigo->text().trimmed(), codigo);
                lista->setCurrentIndex(lista->findData(codigo->text().trimmed()));
            }));
    // Choosing an item stores its code and writes the code into the edit; setText does not emit
    // textEdited, so this does not loop.
    connect(lista, &QComboBox::activated, this, ui::guardado([this, codigo, lista, &l, coluna](int i) {
                const QString c = lista->itemData(i).toString();
                mudou(l, coluna, c, lista);
                codigo->setText(c);
            }));
}

// Reads a situation table into maps from column name to value. lida is set after the first read,
// and later calls return at once without reading.
void CadProdTributacao::listaLer(Lista& l)
{
    if (l.lida) return;
    SqlQuery q(&f_->ADOCTabelas);
    q.setText(l.sql);
    q.open();
    l.linhas.clear();
    for (const QVariantList& r : q.result().linhas) {
        std::map<QString, QVariant> m;
        // Column names are upper-cased so lookups such as "CSTICMS" match whatever case the server
        // returns.
        for (int i = 0; i < q.result().colunas.size(); ++i) m[q.result().colunas[i].toUpper()] = r.value(i);
        l.linhas.push_back(std::move(m));
    }
    l.lida = true;
}

// Returns the first row whose key column, trimmed, equals the trimmed code, or null when none
// does.
const std::map<QString, QVariant>* CadProdTributacao::situacao(const Lista& l, const QString& chave, const QString& codigo) const
{
    for (const auto& r : l.linhas) {
        const auto it = r.find(chave);
        if (it != r.end() && texto(it->second) == codigo.trimmed()) return &r;
    }
    return nullptr;
}

// Closes all four rows and blanks their widgets, so no edit is accepted until the tab is shown and
// the rows are read again.
void CadProdTributacao::Limpar()
{
    for (TributoLinha* l : {&ADOQSTICMS, &ADOQSTIPI, &ADOQSTPIS, &ADOQSTCofins}) {
        l->fechar();
        mostrar(*l);
    }
    for (QComboBox* c : {cxComboBox1, cxComboBox2, cxComboBox3}) c->setCurrentIndex(-1);
    // A new ICMS row inserted after this gets an empty default situation unless SituacaoPadrao is
    // set again.
    SituacaoPadrao.clear();
}

// Puts the ICMS row's stored origin and modalities onto the three selectors.
void CadProdTributacao::seletoresIcmsMostrar()
{
    const std::optional<int> origem = TributoOrigemItem(texto(ADOQSTICMS.valor(QStringLiteral("ORGIGEM"))));
    cxComboBox1->setCurrentIndex(origem.value_or(-1));
    const qint64 bc = ADOQSTICMS.valor(QStringLiteral("MODALBC")).toLongLong();
    const qint64 st = ADOQSTICMS.valor(QStringLiteral("MODBCST")).toLongLong();
    // The modalities are stored one-based: MODALBC 2 selects index 1, while 0 or anything above
    // the item count selects nothing.
    cxComboBox2->setCurrentIndex(bc >= 1 && bc <= cxComboBox2->count() ? int(bc - 1) : -1);
    cxComboBox3->setCurrentIndex(st >= 1 && st <= cxComboBox3->count() ? int(st - 1) : -1);
}

// Reads the rows and situation lists for the current product and shows them.
void CadProdTributacao::cxTabSheet3Show()
{
    // A row with changes not yet saved is kept as it is, not read again over them.
    const qint64 produto = CadProd.CadProdProduto;
    bool icmsLido = false;
    auto abrir = [&](TributoLinha& l, bool editar) {
        if (l.emEdicao()) return false;
        l.abrir(&f_->ADOCTabelas, produto, editar);
        return true;
    };
    // Only ICMS reports whether it was read, because its selectors are reset from the row only in
    // that case; a row still in edit keeps the user's choices.
    icmsLido = abrir(ADOQSTICMS, true);
    listaLer(sitIcms_);
    // IPI is opened for browsing only; its first change starts the edit through editar.
    abrir(ADOQSTIPI, false);
    listaLer(sitIpiE_);
    listaLer(sitIpiS_);
    abrir(ADOQSTPIS, true);
    listaLer(sitPis_);
    abrir(ADOQSTCofins, true);
    listaLer(sitCofins_);
    // Filling the pickers clears their selection, so the row values must be shown after this, not
    // before.
    for (auto& m : listasMostrar_) m();
    for (TributoLinha* l : {&ADOQSTICMS, &ADOQSTIPI, &ADOQSTPIS, &ADOQSTCofins}) mostrar(*l);
    if (icmsLido) seletoresIcmsMostrar();
}

// Applies the output ICMS situation: while editing it copies the situation's rates and modalities
// into the row, and in any case it enables each group only when its flag is "S".
void CadProdTributacao::SituacaoICMSAplicar()
{
    const auto* s = situacao(sitIcms_, QStringLiteral("CSTICMS"), texto(ADOQSTICMS.valor(QStringLiteral("CSTICMSS"))));
    if (!s) return;
    // The copy runs only while the row is being edited, so a browsing row is never changed just by
    // leaving the field.
    if (ADOQSTICMS.emEdicao()) {
        const std::pair<const char*, const char*> copias[] = {{"REDUCBC", "CSTICMSREDU"}, {"ALIQUOT", "CSTICMSALIQ"}, {"MODALBC", "TBC"},
                                                              {"MODBCST", "TBCST"},      {"PERCIVA", "IVA"},         {"REDBCIV", "REDBCST"},
                                                              {"ALIQUST", "ALIQST"}};
        for (const auto& [coluna, origem] : copias) ADOQSTICMS.definir(QString::fromLatin1(coluna), de(*s, QString::fromLatin1(origem)));
        mostrar(ADOQSTICMS);
        const qint64 bc = de(*s, QStringLiteral("TBC")).toLongLong(), st = de(*s, QStringLiteral("TBCST")).toLongLong();
        cxComboBox2->setCurrentIndex(bc >= 1 && bc <= cxComboBox2->count() ? int(bc - 1) : -1);
        cxComboBox3->setCurrentIndex(st >= 1 && st <= cxComboBox3->count() ? int(st - 1) : -1);
    }
    // A situation lacking the flag column reads as empty, so its group is disabled.
    GrupoIcms->setEnabled(texto(de(*s, QStringLiteral("CSTICMSTRIB"))).toUpper() == QLatin1String("S"));
    GrupoIcmsSt->setEnabled(texto(de(*s, QStringLiteral("CSTICMSSUBS"))).toUpper() == QLatin1String("S"));
}

// Checks a typed origin. The text was already stored by the text binding; a valid digit moves the
// selector, and blank text clears it (-1).
void CadProdTributacao::OrigemDigitada()
{
    const std::optional<int> item = TributoOrigemItem(cxDBTextEdit13->text());
    if (item) {
        cxComboBox1->setCurrentIndex(*item);
        return;
    }
    // A digit outside 0 to 7 is refused, and both the edit and the stored origin are emptied.
    ui::Informar(QStringLiteral("Origem não cadastrada!"));
    cxDBTextEdit13->clear();
    mudou(ADOQSTICMS, QStringLiteral("ORGIGEM"), QString(), cxDBTextEdit13);
}

// Stores the origin chosen on the selector as its digit, e.g. item 3 stores "3"; the code edit is
// repainted by mudou.
void CadProdTributacao::OrigemEscolhida(int item)
{
    ADOQSTICMS.editar();   // a new row's defaults would put the selector back on item 0
    cxComboBox1->setCurrentIndex(item);
    if (item < 0) {
        ui::Informar(QStringLiteral("Origem não cadastrada!"));
        mudou(ADOQSTICMS, QStringLiteral("ORGIGEM"), QString(), cxComboBox1);
        return;
    }
    mudou(ADOQSTICMS, QStringLiteral("ORGIGEM"), QString::number(item), cxComboBox1);
}

// Shows the IPI rate as a percentage unless "Valor" (id 1) is checked; no selection counts as
// percentual, and the reduction field is enabled only then.
void CadProdTributacao::IpiTipoAplicar()
{
    const bool percentual = cxDBRadioGroup2->checkedId() != 1;
    LabelSTIPIALIQ->setText(percentual ? QStringLiteral("Alíquota %") : QStringLiteral("Valor por unidade $"));
    campo(QStringLiteral("STIPIREDB"))->setEnabled(percentual);
}

// Copies the chosen PIS or COFINS situation's defaults into the row. The code itself was already
// stored by the picker's binding, which was connected first.
void CadProdTributacao::SituacaoPisAplicar(bool cofins)
{
    TributoLinha& l = cofins ? ADOQSTCofins : ADOQSTPIS;
    const QString px = cofins ? QStringLiteral("STCOFINS") : QStringLiteral("STPIS");
    const auto* s = situacao(cofins ? sitCofins_ : sitPis_, cofins ? QStringLiteral("CSTCOFINS") : QStringLiteral("CSTPIS"),
                             texto(l.valor(px)));
    // Nothing is copied for an unknown code or a row that is not being edited.
    if (!s || !l.emEdicao()) return;
    // Turns a situation's numeric type into its letter: 0 gives "P", 1 "V", 2 "N"; null or out of
    // range gives an invalid value, which clears the radio group.
    auto tipo = [s](const char* c) {
        const QVariant v = de(*s, QString::fromLatin1(c));
        const qint64 i = v.toLongLong();
        return !v.isNull() && i >= 0 && i < kTipos.size() ? QVariant(QString(kTipos.at(int(i)))) : QVariant();
    };
    l.definir(px + QStringLiteral("TIPC"), tipo("TIPBC"));
    l.definir(px + QStringLiteral("ALIQ"), de(*s, QStringLiteral("VALUNI")));
    l.definir(px + QStringLiteral("REDB"), de(*s, QStringLiteral("REDUBC")));
    l.definir(px + QStringLiteral("SUBT"), tipo("TIPBCS"));
    l.definir(px + QStringLiteral("SALI"), de(*s, QStringLiteral("VALUNS")));
    l.definir(px + QStringLiteral("SRED"), de(*s, QStringLiteral("REDBCS")));
    mostrar(l);
}

// Acts only when focus leaves a watched widget while the form is visible.
bool CadProdTributacao::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusOut && f_->isVisible() && ui::CampoDeixado(e)) {
        // Either half of the ICMS output pair triggers the same application of the situation.
        if (o == cxDBTextEdit12 || o == cxDBLookupComboBox16) ui::Protegido([this] { SituacaoICMSAplicar(); });
        else if (o == f_->cxButtonEdit8) f_->cxButtonEdit8->setText(NumerosExtrair(f_->cxButtonEdit8->text()));
    }
    // The event is always passed on, so the widgets still handle their own focus loss.
    return QObject::eventFilter(o, e);
}

// Opens the NCM search modally and writes the code into the NCM field only when the search was
// confirmed.
void CadProdTributacao::NcmPesquisar()
{
    // The flag is reset first, so a cancelled search leaves the field unchanged.
    PesqNCM.PesqNCMConfirmado = false;
    {
        TFPesqNCM d(f_);
        ui::ModalExecutar(d);
        d.hide();
    }
    // The dialog is already destroyed here; the result is read from PesqNCM.
    if (PesqNCM.PesqNCMConfirmado) f_->cxButtonEdit8->setText(PesqNCM.PesqNCMCodigo);
}

void CadProdTributacao::CfopPesquisar(QLineEdit* destino)
{
    PesqCFOP.PesqCFOPConfirmado = false;
    {
        TFPesqCFOP d(f_);
        ui::ModalExecutar(d);
        d.hide();
    }
    if (PesqCFOP.PesqCFOPConfirmado) destino->setText(PesqCFOP.PesqCFOPCodigo);
}

// Posts ICMS, IPI, PIS and COFINS in that order and returns false if any of them failed.
bool CadProdTributacao::Postar(bool soIcms)
{
    bool ok = true;
    for (TributoLinha* l : {&ADOQSTICMS, &ADOQSTIPI, &ADOQSTPIS, &ADOQSTCofins}) {
        // ICMS is first, so breaking here posts ICMS alone.
        if (soIcms && l != &ADOQSTICMS) break;
        // Each row's failure is caught, so the later rows are still posted; a failed row stays in
        // edit for the next save.
        try {
            l->postar(&f_->ADOCTabelas);
        } catch (const DbError& e) {
            // An outcome the server cannot tell yet is said as it is.
            if (e.incerto()) ui::Avisar(e.mensagem());
            // Other database errors are not reported here; the save only learns that it failed.
            ok = false;
        } catch (const std::exception&) {
            ok = false;
        }
    }
    return ok;
}
