// The customer record's payment terms, special prices and preferences.
#include "UCadClieTermos.h"
#include "UCadClie.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/db/DbError.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"
#include "printing/UDMPrint.h"
#include "products/UPesqProd.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Legends for the due-day layout's billing choice. Entry i stands for TIPFAT i+1, so "Fechamento
// mensal" is 2 (see FaturamentoTipo).
const char* const LegendasVencimento[] = {"Avista", "Fechamento mensal", "Arcertar na Loja"};
// Reads one column of a result row as trimmed text. A missing or null column gives an empty
// string.
QString tTermos(const QVariantMap& m, const char* c) { return m.value(QLatin1String(c)).toString().trimmed(); }
// Parses the trimmed text as an int and writes it to n only when parsing succeeds. n may be null
// when only the test is wanted: " 12 " gives 12 and true, while "1a" gives false and leaves n as
// it was.
bool inteiro(const QString& s, int* n)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    if (ok && n) *n = v;
    return ok;
}
// Prefix shared by the product lookups. It keeps only active products and ends in "and ", so each
// caller appends its own condition and ordering.
const QString ProdutoCampos = QStringLiteral("Select PRODUTO,PRODNOME,PRODPRECVEND,PRODCODBARRA From PRODUTO Where PRODATIV='A' and ");
// Column indexes of the payment-terms list, in the order of its headers. PagCodigo holds CODPAG
// and is hidden, but every write still reads it.
enum ColunaPagamento { PagDia, PagPrazo, PagForma, PagFaturamento, PagCodigo };

// The payment-terms list, edited in place: the day and the billing always,
// term and payment form in the closing-day layout only.
class PagamentosModelo : public TabelaModelo {
public:
    using TabelaModelo::TabelaModelo;
    // Set by the owner and asked on each flags() call, so switching between the two layouts needs
    // no rebuild of the model.
    std::function<bool()> vencimento;
    // Set by the owner: it validates and records one cell, and its result decides whether the view
    // keeps the new text.
    std::function<bool(int, int, const QString&)> editar;
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        Qt::ItemFlags f = TabelaModelo::flags(i);
        if (!i.isValid()) return f;
        const bool porVencimento = vencimento && vencimento();
        // In the due-day layout only the day and billing columns open an editor. The hidden code
        // column (PagCodigo) is in neither list, so it never becomes editable.
        if (i.column() == PagDia || i.column() == PagFaturamento || (!porVencimento && (i.column() == PagPrazo || i.column() == PagForma)))
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        // Only text typed into a cell goes through. With no callback set, the model refuses every
        // change.
        if (role != Qt::EditRole || !i.isValid() || !editar) return false;
        return editar(i.row(), i.column(), v.toString());
    }
};

// The preferences list, edited in place: kind (from its drop-down), quantity,
// TIPO and the "Ativo" mark. While a new row waits for "Confirmar" only that
// row can be edited.
class PreferenciasModelo : public TabelaModelo {
public:
    using TabelaModelo::TabelaModelo;
    // When set and false for a row, that row gets only the base flags, so neither an editor nor a
    // check box opens on it.
    std::function<bool(int)> editavel;
    std::function<bool(int, int, const QVariant&)> editar;
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        Qt::ItemFlags f = TabelaModelo::flags(i);
        if (!i.isValid() || (editavel && !editavel(i.row()))) return f;
        // The "Ativo" column is a check box rather than a text editor, so its change arrives
        // through CheckStateRole.
        if (i.column() == TCadClieTermos::PrefAtivo) return f | Qt::ItemIsUserCheckable;
        return f | Qt::ItemIsEditable;
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        if (!i.isValid() || !editar) return false;
        if (i.column() == TCadClieTermos::PrefAtivo) {
            if (role != Qt::CheckStateRole) return false;
            // The check state is turned into "S" or "N", the values the ATIVO column holds and
            // PreferenciaMostrar compares against.
            return editar(i.row(), i.column(), v.toInt() == Qt::Checked ? QStringLiteral("S") : QStringLiteral("N"));
        }
        // Other columns pass the editor's value through unchanged; PreferenciaCelulaEditar
        // validates it per column.
        return role == Qt::EditRole && editar(i.row(), i.column(), v);
    }
};
}  // namespace

// Maps a list position of the billing choice to TIPFAT. Positions below 0 count as 0 and above 2
// as 2, so -1 gives 1, 1 gives 2 and 5 gives 3.
int FaturamentoTipo(int posicaoVencimento) { return std::clamp(posicaoVencimento, 0, 2) + 1; }

// Legend shown for a TIPFAT value in the current layout. In the due-day layout, 1 to 3 index
// LegendasVencimento. Otherwise 1 is "Sim" and 2 is "Não", and any other value, 3 included, gives
// an empty text that PagamentoCelulaEditar cannot map back.
QString FaturamentoLegenda(int tipfat, bool vencimento)
{
    if (vencimento) return tipfat >= 1 && tipfat <= 3 ? QLatin1String(LegendasVencimento[tipfat - 1]) : QString();
    return tipfat == 1 ? QStringLiteral("Sim") : tipfat == 2 ? QString::fromUtf8("Não") : QString();
}

// Checks the closing-day fields in a fixed order and returns the first refusal, carrying its
// message and the object name of the widget to focus; an empty result means accepted. A day of
// "31" is refused as above 30 and "0" as not above 0. An unknown form is refused only after day,
// term, form text and condition have passed.
TermoRecusa PagamentoFechamentoVerificar(const QString& dia, const QString& prazo, const QString& forma, bool formaExiste,
                                         const QString& condicao)
{
    int d = 0;
    if (dia.trimmed().isEmpty()) return {QStringLiteral("O \"Dia do Fechamento\" deve ser informado!"), QStringLiteral("EditDiaFechamento")};
    if (prazo.trimmed().isEmpty()) return {QStringLiteral("O \"Prazo\" deve ser informado!"), QStringLiteral("EditPrazo")};
    if (!inteiro(dia, &d))
        return {QString::fromUtf8("O \"Dia do Fechamento\" deve ser um número inteiro valido!"), QStringLiteral("EditDiaFechamento")};
    if (d <= 0) return {QStringLiteral("O \"Dia do Fechamento\" deve ser maior que 0!"), QStringLiteral("EditDiaFechamento")};
    if (d > 30) return {QStringLiteral("O \"Dia do Fechamento\" deve ser menor ou igual a 30!"), QStringLiteral("EditDiaFechamento")};
    if (forma.trimmed().isEmpty()) return {QStringLiteral("A \"Forma de Pagto\" deve ser informada!"), QStringLiteral("CBFormaPagto")};
    if (condicao.trimmed().isEmpty()) return {QString::fromUtf8("A \"Condição de Pagto\" deve ser informada!"), QStringLiteral("CBCondPagto")};
    if (!formaExiste) return {QString::fromUtf8("Forma de Pagto não cadastrada!"), QStringLiteral("CBFormaPagto")};
    // The term is only tested for being an integer, so any integer passes here, a negative one
    // included.
    if (!inteiro(prazo, nullptr)) return {QString::fromUtf8("O \"Prazo\" deve ser um número inteiro valido!"), QStringLiteral("EditPrazo")};
    return {};
}

// Checks the due-day fields: the day is required, must be an integer and must be at least 0, then
// a condition is required. So "0" passes, "-1" is refused as negative and "x" as not an integer.
TermoRecusa PagamentoVencimentoVerificar(const QString& dia, const QString& condicao)
{
    int d = 0;
    if (dia.trimmed().isEmpty()) return {QStringLiteral("O \"Dia do Pagamento\" deve ser informado!"), QStringLiteral("CBDiaVencimento")};
    const bool ok = inteiro(dia, &d);
    if (ok && d < 0) return {QStringLiteral("O \"Dia do Pagamento\" deve ser maior ou igual a 0!"), QStringLiteral("CBDiaVencimento")};
    if (!ok) return {QString::fromUtf8("O \"Dia do Pagamento\" deve ser um número inteiro valido!"), QStringLiteral("CBDiaVencimento")};
    if (condicao.trimmed().isEmpty()) return {QString::fromUtf8("A \"Condição de Pagto\" deve ser informada!"), QStringLiteral("CBCondPagtoB")};
    return {};
}

// Validates a row edited in the list, which has no condition column. The "-" stands in for the
// condition, so that test always passes and only the row's own cells are judged.
TermoRecusa PagamentoLinhaVerificar(bool vencimento, const QString& dia, const QString& prazo, const QString& forma,
                                    bool formaExiste)
{
    const QString condicao = QStringLiteral("-");
    return vencimento ? PagamentoVencimentoVerificar(dia, condicao)
                      : PagamentoFechamentoVerificar(dia, prazo, forma, formaExiste, condicao);
}

// Builds the insert batch. @COD is the client's highest CODPAG plus one, or 1 for a client with
// none, so a client holding terms 1 and 3 gets 4. A negative term writes null into PRASOP; the
// due-day layout passes -1 for this.
QString PagamentoIncluirSql(int cliente, int dia, int prazo, int forma, int tipfat, int condicao)
{
    const QString c = QString::number(cliente);
    return QStringLiteral("DECLARE @COD INT SELECT @COD=MAX(CODPAG)+1 FROM CLIENTE_PAG WHERE CLIECODIGO=") + c +
           QStringLiteral(" IF @COD IS NULL SET @COD=1 INSERT INTO CLIENTE_PAG(CLIECODIGO,CODPAG,DIAPAG,PRASOP,FORPAG,TIPFAT,CONDPAG)VALUES(") + c +
           QStringLiteral(",@COD,%1,%2,%3,%4,%5)")
               .arg(dia)
               .arg(prazo < 0 ? QStringLiteral("null") : QString::number(prazo))
               .arg(forma)
               .arg(tipfat)
               .arg(condicao);
}

// Builds an insert-or-update batch on the key of client, company and product, returned line by
// line. @VAV and @OBS are declared and never set, so VALAVI and OBS are written as null on both
// paths. The final SELECT returns INC as "S" after an insert and "N" after an update, which
// PrecoConfirmar reads.
QStringList PrecoEspecialGravarSql(int cliente, int empresa, int produto, const Money& valor)
{
    const QString chave = QStringLiteral("CLICOD=%1 and EMPPRO=%2 and CODPRO=%3").arg(cliente).arg(empresa).arg(produto);
    return {QStringLiteral("DECLARE @INC CHAR(1),@EMP INT=%1,@CLI INT=%2,@PRO INT=%3,@VAL NUMERIC(12,2)=%4,@VAV NUMERIC(12,2),@OBS VARCHAR(400)")
                .arg(empresa)
                .arg(cliente)
                .arg(produto)
                .arg(ValorSqlFormatar(valor)),
            QStringLiteral("if exists(select CLICOD from CLIENTE_PRECO where ") + chave + QLatin1Char(')'),
            QStringLiteral("begin"),
            QStringLiteral(" SET @INC='N'"),
            QStringLiteral(" update CLIENTE_PRECO set VALPRO=@VAL,VALAVI=@VAV,OBS=@OBS where ") + chave,
            QStringLiteral("end"),
            QStringLiteral("else"),
            QStringLiteral("begin"),
            QStringLiteral(" SET @INC='S'"),
            QStringLiteral(" INSERT INTO CLIENTE_PRECO(CLICOD,EMPPRO,CODPRO,VALPRO,VALAVI,OBS)VALUES(@CLI,@EMP,@PRO,@VAl,@VAV,@OBS)"),
            QStringLiteral("end"),
            QStringLiteral("SELECT @INC INC")};
}

// Lists the client's special prices. Company 0 has no EMPRESA row, so its LEFT JOIN gives null and
// the shop shows as "Todas". The column order is what PrecosAbrir maps into the grid.
QString PrecoEspecialListaSql(int cliente)
{
    return QStringLiteral("select ISNULL(EMPFANTASIA,'Todas') LOJA,PRODCODBARRA,PRODNOME,VALPRO,OBS,CODPRO,EMPPRO from CLIENTE_PRECO C "
                          "left join EMPRESA ON EMPCODIGO=EMPPRO left join PRODUTO ON PRODUTO=CODPRO where C.CLICOD=") +
           QString::number(cliente);
}

// Deletes one special price on its full key; the arguments fill the placeholders in the order
// client, product, company.
QString PrecoEspecialExcluirSql(int cliente, int empresa, int produto)
{
    return QStringLiteral("DELETE FROM CLIENTE_PRECO WHERE CLICOD=%1 and CODPRO=%2 and EMPPRO=%3").arg(cliente).arg(produto).arg(empresa);
}

// Finds product names containing the text anywhere, as a quoted LIKE pattern. The whole statement
// is sent as a parameter to the search procedure in NomeDigitado.
QString ProdutoNomeSemelhanteSql(const QString& texto)
{
    return QStringLiteral("Select PRODUTO,PRODNOME,PRODCODBARRA From PRODUTO Where PRODATIV='A' and PRODNOME like ") +
           SqlTexto(QLatin1Char('%') + texto + QLatin1Char('%')) + QStringLiteral(" Order by PRODNOME");
}

// Expected row of a new term, keyed by client only and naming CODPAG as the column the batch
// numbers. A negative term is expected as null, matching PagamentoIncluirSql.
Db::Linha PagamentoNovoLinha(int cliente, int dia, int prazo, int forma, int tipfat, int condicao)
{
    return Db::Linha{QStringLiteral("CLIENTE_PAG"),
                     {{QStringLiteral("CLIECODIGO"), cliente}},
                     {{QStringLiteral("DIAPAG"), dia},
                      {QStringLiteral("PRASOP"), prazo < 0 ? QVariant() : QVariant(prazo)},
                      {QStringLiteral("FORPAG"), forma},
                      {QStringLiteral("TIPFAT"), tipfat},
                      {QStringLiteral("CONDPAG"), condicao}},
                     {},
                     QStringLiteral("CODPAG")};
}

// Expected row after a change. The due-day layout compares only DIAPAG and TIPFAT, the same
// columns its UPDATE in PagamentosGravar writes.
Db::Linha PagamentoLinha(int cliente, int codpag, bool vencimento, int dia, int prazo, int forma, int tipfat)
{
    Db::Linha l{QStringLiteral("CLIENTE_PAG"),
                {{QStringLiteral("CLIECODIGO"), cliente}, {QStringLiteral("CODPAG"), codpag}},
                {{QStringLiteral("DIAPAG"), dia}, {QStringLiteral("TIPFAT"), tipfat}}};
    if (!vencimento) {
        l.enviado.insert(QStringLiteral("PRASOP"), prazo);
        l.enviado.insert(QStringLiteral("FORPAG"), forma);
    }
    return l;
}

// Expected absence of the term on its full key; the sixth member is the deletion mark.
Db::Linha PagamentoExcluidoLinha(int cliente, int codpag)
{
    return Db::Linha{QStringLiteral("CLIENTE_PAG"), {{QStringLiteral("CLIECODIGO"), cliente}, {QStringLiteral("CODPAG"), codpag}},
                     {}, {}, {}, true};
}

Db::Linha PrecoEspecialExcluidoLinha(int cliente, int empresa, int produto)
{
    return Db::Linha{QStringLiteral("CLIENTE_PRECO"),
                     {{QStringLiteral("CLICOD"), cliente}, {QStringLiteral("EMPPRO"), empresa}, {QStringLiteral("CODPRO"), produto}},
                     {}, {}, {}, true};
}

// Built from the deleted-row form with the mark turned off, so both share one key. VALAVI and OBS
// are expected null, as the batch leaves them, and the money columns are compared at two decimals.
Db::Linha PrecoEspecialLinha(int cliente, int empresa, int produto, const Money& valor)
{
    Db::Linha l = PrecoEspecialExcluidoLinha(cliente, empresa, produto);
    l.exclusao = false;
    l.enviado = {{QStringLiteral("VALPRO"), QVariant::fromValue(valor)}, {QStringLiteral("VALAVI"), QVariant()}, {QStringLiteral("OBS"), QVariant()}};
    l.casas = {{QStringLiteral("VALPRO"), 2}, {QStringLiteral("VALAVI"), 2}};
    return l;
}

// The rows a preference write must leave: the row under the new kind with the sent values and,
// when anterior is valid and differs, a deleted row under the old kind. Changing kind 2 to 5 for
// client 12 expects (12, 5) filled and (12, 2) gone.
Db::Leitura PreferenciaLeitura(int cliente, int tipo, const Money& valor, const QString& ativo, const QString& visual, const QVariant& anterior)
{
    std::vector<Db::Linha> linhas{Db::Linha{QStringLiteral("CLIENTE_PREFERENCIAS"),
                                            {{QStringLiteral("CLICOD"), cliente}, {QStringLiteral("CODPRE"), tipo}},
                                            {{QStringLiteral("VALAR"), QVariant::fromValue(valor)},
                                             {QStringLiteral("ATIVO"), ativo},
                                             {QStringLiteral("TIPO"), visual}}}};
    // A change of kind moves the row: the kind it had is left with none.
    if (anterior.isValid() && anterior.toInt() != tipo)
        linhas.push_back(Db::Linha{QStringLiteral("CLIENTE_PREFERENCIAS"),
                                   {{QStringLiteral("CLICOD"), cliente}, {QStringLiteral("CODPRE"), anterior.toInt()}}, {}, {}, {}, true});
    return Db::Leitura(std::move(linhas));
}

// Builds three panes on the given page and wires them. The barcode field is created elsewhere and
// adopted here, and the new columns are inserted just before the last item of the page's layout.
TCadClieTermos::TCadClieTermos(TFCadClie* form, QWidget* pagina, QLineEdit* codBarras)
    : QObject(pagina), EditPrecoEspecial(codBarras), form_(form)
{
    setObjectName(QStringLiteral("Termos"));
    // Shorthands that create each widget on the page with an object name. The refusals from the
    // validators name their field by that object name for findChild.
    auto botao = [pagina](const char* nome, const char* legenda) { return CadClieBotao(pagina, nome, legenda); };
    auto combo = [pagina](const char* nome, bool editavel) { return CadClieLista(pagina, nome, editavel); };
    auto campo = [pagina](const char* nome, int tamanho) { return CadClieCampo(pagina, nome, tamanho); };
    auto* colunas = new QHBoxLayout;
    auto* esquerda = new QVBoxLayout;
    auto* direita = new QVBoxLayout;
    colunas->addLayout(esquerda, 1);
    colunas->addLayout(direita, 1);
    if (auto* l = qobject_cast<QBoxLayout*>(pagina->layout())) l->insertLayout(l->count() - 1, colunas, 1);

    // Payment terms.
    EditDiaFechamento = campo("EditDiaFechamento", 2);
    EditPrazo = campo("EditPrazo", 4);
    // The form list accepts typed text, so FormaPagtoSair and formaCodigo check that text against
    // the forms read in PaginaMostrar.
    CBFormaPagto = combo("CBFormaPagto", true);
    CBCondPagto = combo("CBCondPagto", false);
    CBFatVenda = combo("CBFatVenda", false);
    // Data 1 and 2 are the TIPFAT values stored for "Sim" and "Não".
    CBFatVenda->addItem(QStringLiteral("Sim"), 1);
    CBFatVenda->addItem(QString::fromUtf8("Não"), 2);
    BPagConfirmar = botao("BPagConfirmar", "Confirmar");
    BPagExcluir = botao("BPagExcluir", "Excluir");
    CBDiaVencimento = combo("CBDiaVencimento", false);
    CBCondPagtoB = combo("CBCondPagtoB", false);
    CBFatVendaB = combo("CBFatVendaB", false);
    // Data are TIPFAT 1 to 3, matching what FaturamentoLegenda shows for them in the due-day
    // layout.
    for (int i = 0; i < 3; ++i) CBFatVendaB->addItem(QLatin1String(LegendasVencimento[i]), FaturamentoTipo(i));
    BPagConfirmarB = botao("BPagConfirmarB", "Confirmar");
    BPagExcluirB = botao("BPagExcluirB", "Excluir B");
    GradePagamentos = new Grade(pagina);
    GradePagamentos->setObjectName(QStringLiteral("GradePagamentos"));
    auto* pagamentos = new PagamentosModelo({QStringLiteral("Dia do Fechamento"), QStringLiteral("Praso"), QStringLiteral("Forma de Pagto"),
                                       QStringLiteral("Faturamento por Venda"), QStringLiteral("CODPAG")},
                                      GradePagamentos);
    // Reads vencimento_ on each call, so the layout chosen in PaginaMostrar governs which cells
    // open.
    pagamentos->vencimento = [this] { return vencimento_; };
    // Cell edits run guarded. If the edit does not complete, ok stays false and the cell keeps its
    // old text.
    pagamentos->editar = [this](int l, int c, const QString& tTermos) {
        bool ok = false;
        ui::Protegido([&] { ok = PagamentoCelulaEditar(l, c, tTermos); });
        return ok;
    };
    ADOQClientePag = pagamentos;
    GradePagamentos->definirModelo(ADOQClientePag);
    // Typing any key opens the cell editor, as do a double click and the platform's edit key.
    GradePagamentos->tabela()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                               QAbstractItemView::AnyKeyPressed);
    // When a cell editor closes, a held refusal is shown, or the pending changes are written if
    // focus has left the list.
    connect(GradePagamentos->tabela()->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this] { ui::Protegido([this] { pagamentoEditorFechado(); }); });
    // Hides CODPAG (PagCodigo), which deletions and changes still read from the model.
    GradePagamentos->colunaVisivel(4, false);
    auto* pagamento = new QGroupBox(QStringLiteral("Cadastro de Pagamento"), pagina);
    auto* lp = new QVBoxLayout(pagamento);
    GBFechamento = new QGroupBox(pagamento);
    GBFechamento->setObjectName(QStringLiteral("GBFechamento"));
    auto* lf = new QGridLayout(GBFechamento);
    const std::pair<const char*, QWidget*> fechamento[] = {{"Dia do Fechamento", EditDiaFechamento}, {"Prazo", EditPrazo},
                                                           {"Forma de pagto", CBFormaPagto},         {"Condição de pagto", CBCondPagto},
                                                           {"Faturamento por Venda", CBFatVenda}};
    // Two pairs go on each grid row: pair i goes to row i/2, with its label at column (i%2)*2 and
    // the field beside it. The fifth pair (i=4) lands on row 2 at columns 0 and 1, which leaves
    // columns 2 and 3 of that row for the two buttons.
    int i = 0;
    for (const auto& [legenda, w] : fechamento) {
        lf->addWidget(new QLabel(QString::fromUtf8(legenda), GBFechamento), i / 2, (i % 2) * 2);
        lf->addWidget(w, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    lf->addWidget(BPagConfirmar, 2, 2);
    lf->addWidget(BPagExcluir, 2, 3);
    GBVencimento = new QGroupBox(pagamento);
    GBVencimento->setObjectName(QStringLiteral("GBVencimento"));
    auto* lv = new QGridLayout(GBVencimento);
    lv->addWidget(new QLabel(QStringLiteral("Dia de Vencimento"), GBVencimento), 0, 0);
    lv->addWidget(CBDiaVencimento, 0, 1);
    lv->addWidget(new QLabel(QString::fromUtf8("Condição de pagto"), GBVencimento), 0, 2);
    lv->addWidget(CBCondPagtoB, 0, 3);
    lv->addWidget(new QLabel(QStringLiteral("Faturamento por Venda"), GBVencimento), 1, 0);
    lv->addWidget(CBFatVendaB, 1, 1);
    lv->addWidget(BPagConfirmarB, 1, 2);
    lv->addWidget(BPagExcluirB, 1, 3);
    lp->addWidget(GBFechamento);
    lp->addWidget(GBVencimento);
    lp->addWidget(GradePagamentos, 1);
    esquerda->addWidget(pagamento, 1);

    // Special prices.
    EditPrecoEspecial->setParent(pagina);
    EditProdNome = campo("EditProdNome", 0);
    BProdPesquisar = botao("BProdPesquisar", "...");
    EditValorTabelado = new ValorEdit(pagina);
    EditValorTabelado->setObjectName(QStringLiteral("EditValorTabelado"));
    EditValorTabelado->setPlaceholderText(QStringLiteral("R$ 0.00"));
    CBEmpresaPreco = combo("CBEmpresaPreco", false);
    BPrecoConfirmar = botao("BPrecoConfirmar", "Confirmar");
    ListaProdutos = new QListWidget(pagina);
    ListaProdutos->setObjectName(QStringLiteral("ListaProdutos"));
    // The suggestion list floats over the page. NomeDigitado places it under the name field and
    // shows it only when it has matches.
    ListaProdutos->hide();
    GradePrecos = new Grade(pagina);
    GradePrecos->setObjectName(QStringLiteral("GradePrecos"));
    // Six columns filled from PrecoEspecialListaSql without OBS. The product and company codes are
    // the last two and are hidden, but PrecoBotao reads both.
    ADOQPreco = new TabelaModelo({QStringLiteral("Empresa"), QStringLiteral("Cód. Barras"), QStringLiteral("Nome"), QStringLiteral("Valor"),
                                  QStringLiteral("CODPRO"), QStringLiteral("EMPPRO")},
                                 GradePrecos);
    ADOQPreco->definirCasas(PrecoValor, 2);
    GradePrecos->definirModelo(ADOQPreco);
    GradePrecos->colunaVisivel(PrecoProduto, false);
    GradePrecos->colunaVisivel(PrecoEmpresaCodigo, false);
    // The first button, "Excluir", arrives as index 0 in PrecoBotao; any other index loads the row
    // into the fields.
    GradePrecos->definirBotoes(PrecoEmpresa, {QStringLiteral("Excluir"), QStringLiteral("Alterar")});
    auto* precos = new QGroupBox(QString::fromUtf8("Tabela de Preço do Cliente"), pagina);
    auto* lpr = new QGridLayout(precos);
    lpr->addWidget(new QLabel(QString::fromUtf8("Cód. Barras:"), precos), 0, 0);
    lpr->addWidget(EditPrecoEspecial, 0, 1);
    lpr->addWidget(new QLabel(QString::fromUtf8("Descrição:"), precos), 0, 2);
    lpr->addWidget(EditProdNome, 0, 3);
    lpr->addWidget(BProdPesquisar, 0, 4);
    lpr->addWidget(new QLabel(QStringLiteral("Valor Tabelado:"), precos), 1, 0);
    lpr->addWidget(EditValorTabelado, 1, 1);
    lpr->addWidget(new QLabel(QStringLiteral("Empresa"), precos), 1, 2);
    lpr->addWidget(CBEmpresaPreco, 1, 3);
    lpr->addWidget(BPrecoConfirmar, 1, 4);
    lpr->addWidget(GradePrecos, 2, 0, 1, 5);
    direita->addWidget(precos, 1);

    // Preferences.
    CBPrefTipo = combo("CBPrefTipo", false);
    EditPrefQuant = new ValorEdit(pagina);
    EditPrefQuant->setObjectName(QStringLiteral("EditPrefQuant"));
    EditPrefTipo = campo("EditPrefTipo", 1);
    CKPrefAtivo = new QCheckBox(QStringLiteral("Ativo"), pagina);
    CKPrefAtivo->setObjectName(QStringLiteral("CKPrefAtivo"));
    BPrefIncluir = botao("BPrefIncluir", "Incluir");
    BPrefConfirmar = botao("BPrefConfirmar", "Confirmar");
    BPrefCancelar = botao("BPrefCancelar", "Cancelar");
    GradePreferencias = new Grade(pagina);
    GradePreferencias->setObjectName(QStringLiteral("GradePreferencias"));
    auto* preferencias = new PreferenciasModelo(
        {QStringLiteral("Tipo"), QStringLiteral("Quant."), QStringLiteral("TIPO"), QStringLiteral("Ativo")}, GradePreferencias);
    // While a new row is open only that row is editable, so no other row changes before it is
    // confirmed or cancelled.
    preferencias->editavel = [this](int l) { return !prefNova_ || l == prefLinha_; };
    preferencias->editar = [this](int l, int c, const QVariant& v) {
        bool ok = false;
        ui::Protegido([&] { ok = PreferenciaCelulaEditar(l, c, v); });
        return ok;
    };
    ADOQPreferencia = preferencias;
    ADOQPreferencia->definirCasas(PrefQuant, 2);
    ADOQPreferencia->definirMarca(PrefAtivo);
    GradePreferencias->definirModelo(ADOQPreferencia);
    GradePreferencias->tabela()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                 QAbstractItemView::AnyKeyPressed);
    auto* pref = new QGroupBox(QString::fromUtf8("Configuração do cliente"), pagina);
    // Kept so that moving focus inside the group does not count as leaving the preferences.
    prefGrupo_ = pref;
    auto* lpf = new QGridLayout(pref);
    lpf->addWidget(GradePreferencias, 0, 0, 1, 7);
    lpf->addWidget(CBPrefTipo, 1, 0);
    lpf->addWidget(new QLabel(QStringLiteral("Quant."), pref), 1, 1);
    lpf->addWidget(EditPrefQuant, 1, 2);
    lpf->addWidget(EditPrefTipo, 1, 3);
    lpf->addWidget(CKPrefAtivo, 1, 4);
    lpf->addWidget(BPrefIncluir, 2, 4);
    lpf->addWidget(BPrefConfirmar, 2, 5);
    lpf->addWidget(BPrefCancelar, 2, 6);
    direita->addWidget(pref, 1);

    // Digits only: each edit replaces the text with the numbers extracted from it.
    connect(EditDiaFechamento, &QLineEdit::textEdited, this, [this](const QString& s) { EditDiaFechamento->setText(NumerosExtrair(s)); });
    connect(EditPrazo, &QLineEdit::textEdited, this, [this](const QString& s) { EditPrazo->setText(NumerosExtrair(s)); });
    // Enter on the day moves to the term when that is still empty, otherwise it confirms.
    connect(EditDiaFechamento, &QLineEdit::returnPressed, this, ui::guardado([this] {
                if (EditPrazo->text().isEmpty()) EditPrazo->setFocus();
                else PagamentoConfirmar();
            }));
    connect(EditPrazo, &QLineEdit::returnPressed, this, ui::guardado([this] { PagamentoConfirmar(); }));
    connect(BPagConfirmar, &QPushButton::clicked, this, ui::guardado([this] { PagamentoConfirmar(); }));
    connect(BPagConfirmarB, &QPushButton::clicked, this, ui::guardado([this] { PagamentoVencimentoConfirmar(); }));
    connect(BPagExcluir, &QPushButton::clicked, this, ui::guardado([this] { PagamentoExcluir(); }));
    connect(BPagExcluirB, &QPushButton::clicked, this, ui::guardado([this] { PagamentoExcluir(); }));
    connect(EditProdNome, &QLineEdit::textEdited, this, ui::guardado([this](const QString& s) { NomeDigitado(s); }));
    connect(ListaProdutos, &QListWidget::itemClicked, this, ui::guardado([this] { ListaEscolher(); }));
    connect(BProdPesquisar, &QPushButton::clicked, this, ui::guardado([this] { ProdutoPesquisar(); }));
    connect(BPrecoConfirmar, &QPushButton::clicked, this, ui::guardado([this] { PrecoConfirmar(); }));
    connect(GradePrecos, &Grade::botaoClicado, this, ui::guardado([this](int linha, int, int b) { PrecoBotao(linha, b); }));
    // Not wrapped in ui::guardado: preferenciaListaDeixada guards its own write. Skipped while the
    // form is hidden.
    connect(GradePreferencias->tabela()->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        if (form_->isVisible()) preferenciaListaDeixada();
    });
    connect(GradePreferencias, &Grade::linhaMudou, this, ui::guardado([this](int l) { PreferenciaLinhaMudou(l); }));
    // The fields under the list edit the same row.
    connect(CBPrefTipo, &QComboBox::currentIndexChanged, this, ui::guardado([this](int i) {
                // Index -1, a cleared choice, writes nothing to the row.
                if (i >= 0) PreferenciaCampoEditar(PrefTipoNome, CBPrefTipo->itemText(i));
            }));
    connect(EditPrefQuant, &QLineEdit::textChanged, this, ui::guardado([this](const QString& s) { PreferenciaCampoEditar(PrefQuant, s); }));
    connect(EditPrefTipo, &QLineEdit::textChanged, this, ui::guardado([this](const QString& s) { PreferenciaCampoEditar(PrefTipo, s); }));
    connect(CKPrefAtivo, &QCheckBox::toggled, this, ui::guardado([this](bool b) {
                PreferenciaCampoEditar(PrefAtivo, b ? QStringLiteral("S") : QStringLiteral("N"));
            }));
    connect(BPrefIncluir, &QPushButton::clicked, this, ui::guardado([this] { PreferenciaIncluir(); }));
    connect(BPrefConfirmar, &QPushButton::clicked, this, ui::guardado([this] { PreferenciaConfirmar(); }));
    connect(BPrefCancelar, &QPushButton::clicked, this, ui::guardado([this] { PreferenciaCancelar(); }));
    // Filtered for focus and keys: eventFilter turns leaving these widgets into checks and writes.
    for (QWidget* w : std::initializer_list<QWidget*>{CBFormaPagto, EditPrecoEspecial, EditProdNome, ListaProdutos, GradePagamentos->tabela(),
                                                       GradePreferencias->tabela(), EditValorTabelado, CBEmpresaPreco})
        w->installEventFilter(this);
    for (QWidget* w : std::initializer_list<QWidget*>{CBPrefTipo, EditPrefQuant, EditPrefTipo, CKPrefAtivo, BPrefIncluir, BPrefConfirmar, BPrefCancelar})
        w->installEventFilter(this);
    // An editable combo takes focus in its inner line edit, so that one is filtered too.
    if (CBFormaPagto->lineEdit()) CBFormaPagto->lineEdit()->installEventFilter(this);
}

bool TCadClieTermos::eventFilter(QObject* o, QEvent* e)
{
    // Focus arriving anywhere but the name field, its list or the barcode field hides the
    // suggestions.
    if (e->type() == QEvent::FocusIn && o != EditProdNome && o != ListaProdutos && o != EditPrecoEspecial) ListaProdutos->hide();
    // Leaving the payment list writes the pending cell changes, unless focus only moved into one
    // of the list's own editors.
    if (e->type() == QEvent::FocusOut && o == GradePagamentos->tabela() && ui::CampoDeixado(e) && form_->isVisible()) {
        // Into its own cell editor is not leaving the list.
        const QWidget* foco = QApplication::focusWidget();
        if (!foco || !GradePagamentos->tabela()->isAncestorOf(foco)) PagamentosGravar();
        return false;
    }
    // Leaving the preferences grid or any widget of its group goes to preferenciaListaDeixada,
    // which ignores moves that stay within the group.
    if (e->type() == QEvent::FocusOut && ui::CampoDeixado(e) && form_->isVisible() &&
        (o == GradePreferencias->tabela() || prefGrupo_->isAncestorOf(static_cast<QWidget*>(o)))) {
        preferenciaListaDeixada();
        return false;
    }
    // Each check runs guarded and returns false, so the focus change itself still happens. Leaving
    // the name field for its own suggestion list runs no check.
    if (e->type() == QEvent::FocusOut && ui::CampoDeixado(e) && form_->isVisible()) {
        if (o == CBFormaPagto || (CBFormaPagto->lineEdit() && o == CBFormaPagto->lineEdit())) ui::Protegido([this] { FormaPagtoSair(); });
        else if (o == EditPrecoEspecial) ui::Protegido([this] { CodBarrasSair(); });
        else if (o == EditProdNome && QApplication::focusWidget() != ListaProdutos) ui::Protegido([this] { NomeSair(); });
        return false;
    }
    // F5 is caught on release and consumed, so it reaches no other handler.
    if (e->type() == QEvent::KeyRelease && o == EditProdNome && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F5) {
        ui::Protegido([this] { ProdutoPesquisar(); });
        return true;
    }
    if (e->type() != QEvent::KeyPress) return false;
    const int k = static_cast<QKeyEvent*>(e)->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    // While suggestions show, Down moves into the list and Enter takes the highlighted item, or
    // the first one when none is highlighted.
    if (o == EditProdNome && ListaProdutos->isVisible()) {
        if (k == Qt::Key_Down) {
            ListaProdutos->setFocus();
            if (ListaProdutos->currentRow() < 0) ListaProdutos->setCurrentRow(0);
            return true;
        }
        if (enter) {
            ui::Protegido([this] {
                if (ListaProdutos->currentRow() < 0) ListaProdutos->setCurrentRow(0);
                ListaEscolher();
            });
            return true;
        }
    }
    // Enter inside the list takes its current item, as a click does.
    if (o == ListaProdutos && enter) {
        ui::Protegido([this] { ListaEscolher(); });
        return true;
    }
    return false;
}

void TCadClieTermos::reiniciar()
{
    // Pending term changes belong to the previous record and are dropped. Prices are marked
    // unread, so the next PaginaMostrar rereads them.
    pendentes_.clear();
    precosCarregados_ = false;
    prefNova_ = false;
    prefLinha_ = -1;
    produto_ = 0;
    // The last record's preferences go, so that clearing the fields changes none of them.
    const QSignalBlocker b(GradePreferencias);
    ADOQPreferencia->limpar();
    preferencias_.clear();
}

int TCadClieTermos::formaCodigo(const QString& nome) const
{
    // Looks up a form code by name, trimmed and ignoring case. The first match wins and -1 means
    // no such form.
    for (const auto& [codigo, n] : formas_)
        if (n.compare(nome.trimmed(), Qt::CaseInsensitive) == 0) return codigo;
    return -1;
}

void TCadClieTermos::escritasLiberar(bool lido)
{
    // A page not read in full writes nothing (the layout of switch 103, the
    // forms and conditions chosen from its lists): showing it again reads it.
    lido_ = lido;
    // The cell editors check lido_ themselves and refuse without a message; here only the buttons
    // are disabled.
    for (QPushButton* b : {BPagConfirmar, BPagExcluir, BPagConfirmarB, BPagExcluirB, BPrecoConfirmar, BPrefIncluir, BPrefConfirmar})
        b->setEnabled(lido);
}

bool TCadClieTermos::lido() const
{
    // Each button action calls this first and tells the user on every attempt made while the page
    // is unread.
    if (!lido_)
        ui::Informar(QString::fromUtf8("A página não pôde ser lida e nada foi gravado. Mostre a página de novo para lê-la."));
    return lido_;
}

void TCadClieTermos::PaginaMostrar()
{
    // Writes stay off until every list below has been read. If a query throws on the way, the page
    // stays unwritable until it is shown again.
    escritasLiberar(false);
    // The layout follows the company setting read here: "S" selects due days, and any other value
    // selects closing days.
    vencimento_ = ParamSistemLer(Sessao.EmpresaCodigo, 103) == u"S";
    GBVencimento->setVisible(vencimento_);
    GBFechamento->setVisible(!vencimento_);
    ADOQClientePag->definirTitulo(0, vencimento_ ? QStringLiteral("Dia do Pagamento") : QStringLiteral("Dia do Fechamento"));
    // CadClieCondPagTodas "S" lists every condition; otherwise only those with LIBERADO='S' are
    // offered.
    const QString condicoes = CadClie.CadClieCondPagTodas == u"S"
                                  ? QStringLiteral("SELECT CONDPAG,CONDPAGDESC FROM CONDPAG ORDER BY CONDPAGDESC")
                                  : QStringLiteral("SELECT CONDPAG,CONDPAGDESC FROM CONDPAG where LIBERADO='S' ORDER BY CONDPAGDESC");
    for (QComboBox* c : {CBCondPagto, CBCondPagtoB}) c->clear();
    // Both condition lists get the same items, each with CONDPAG as its data.
    for (const QVariantMap& m : CadClieConsultar(condicoes))
        for (QComboBox* c : {CBCondPagto, CBCondPagtoB}) c->addItem(tTermos(m, "CONDPAGDESC"), m.value(QStringLiteral("CONDPAG")).toInt());
    // No condition is preselected, so one must be chosen before confirming; the validators see an
    // unchosen combo as empty.
    for (QComboBox* c : {CBCondPagto, CBCondPagtoB}) c->setCurrentIndex(-1);
    formas_.clear();
    CBFormaPagto->clear();
    // formas_ keeps the code and name pairs used by formaCodigo and PagamentosAbrir, and the combo
    // holds the same names.
    for (const QVariantMap& m : CadClieConsultar(QStringLiteral("Select FORMPAG,FORMPAGTIPO,TITINT From FORMA_PAGTO Order by FORMPAGTIPO"))) {
        formas_.emplace_back(m.value(QStringLiteral("FORMPAG")).toInt(), tTermos(m, "FORMPAGTIPO"));
        CBFormaPagto->addItem(tTermos(m, "FORMPAGTIPO"), m.value(QStringLiteral("FORMPAG")).toInt());
    }
    CBFormaPagto->setCurrentIndex(-1);
    CBFormaPagto->setEditText(QString());
    QStringList nomes;
    for (const auto& f : formas_) nomes << f.second;
    // The list's form column offers the same names as the drop-down, so cell edits map back
    // through formaCodigo.
    GradePagamentos->definirLista(PagForma, nomes);
    QStringList faturamento;
    if (vencimento_)
        for (const char* l : LegendasVencimento) faturamento << QLatin1String(l);
    else
        faturamento << FaturamentoLegenda(1, false) << FaturamentoLegenda(2, false);
    // The billing column offers exactly the legends FaturamentoLegenda produces for the current
    // layout, so a chosen legend always maps back to a TIPFAT.
    GradePagamentos->definirLista(PagFaturamento, faturamento);
    CBDiaVencimento->clear();
    for (const QVariantMap& m :
         CadClieConsultar(QStringLiteral("Select DIAVEN,DIAFEC From PARAM_DIA_VENCIMENTO Where ATIVSN='S' Order by DIAVEN")))
        CBDiaVencimento->addItem(tTermos(m, "DIAVEN"));
    CBDiaVencimento->setCurrentIndex(-1);
    // Both combos default to index 1, which is TIPFAT 2: "Não" in the closing layout and
    // "Fechamento mensal" in the due-day layout.
    CBFatVenda->setCurrentIndex(1);
    CBFatVendaB->setCurrentIndex(1);
    PagamentosAbrir();
    // Prices are read once per record; reiniciar clears the flag.
    if (!precosCarregados_) PrecosAbrir();
    CBEmpresaPreco->clear();
    // "Todas" (company 0) comes first, followed by the companies linked to the session's user.
    CBEmpresaPreco->addItem(QStringLiteral("Todas"), 0);
    for (const QVariantMap& m : CadClieConsultar(
             QStringLiteral("Select EMPCODIGO,EMPFANTASIA from EMPRESA E where exists(select USUCOD from USUARIO_EMPRESA U where "
                            "USUCOD=:USU and U.EMPCODIGO=E.EMPCODIGO) Order by EMPFANTASIA"),
             {{QStringLiteral("USU"), Sessao.UsuarioCodigo}}))
        CBEmpresaPreco->addItem(tTermos(m, "EMPFANTASIA"), m.value(QStringLiteral("EMPCODIGO")).toInt());
    // Preselects the company whose name matches ImpEmpresaNome. An empty or unmatched name leaves
    // no choice, which PrecoConfirmar refuses.
    CBEmpresaPreco->setCurrentIndex(ImpParam.ImpEmpresaNome.trimmed().isEmpty() ? -1 : CBEmpresaPreco->findText(ImpParam.ImpEmpresaNome.trimmed()));
    {
        // Refilling the choice changes no row.
        const QSignalBlocker b(CBPrefTipo);
        CBPrefTipo->clear();
        for (const QVariantMap& m :
             CadClieConsultar(QStringLiteral("Select PRECOD,PREDES From TIPO_PREFERENCIAS_CLIENTE Where ATIVO='S' Order by PREDES")))
            CBPrefTipo->addItem(tTermos(m, "PREDES"), m.value(QStringLiteral("PRECOD")).toInt());
    }
    escritasLiberar(true);
    // A row changed before the page was left is written before the list is read again.
    if (prefLinha_ >= 0 && !prefNova_ && !PreferenciaGravar()) return;
    PreferenciasAbrir();
}

// ---- payment terms ----

void TCadClieTermos::PagamentosAbrir()
{
    // Pending edits are written first, so rereading the list does not drop them.
    PagamentosGravar();
    const auto r = CadClieConsultar(QStringLiteral("Select CLIECODIGO,CODPAG,DIAPAG,PRASOP,FORPAG,TIPFAT,CONDPAG From CLIENTE_PAG Where CLIECODIGO=:CLI"),
                                    {{QStringLiteral("CLI"), CadClie.CadClieCodigo}});
    ADOQClientePag->limpar();
    for (const QVariantMap& m : r) {
        QString forma;
        // A form code not found in formas_ shows an empty name.
        for (const auto& [codigo, nome] : formas_)
            if (codigo == m.value(QStringLiteral("FORPAG")).toInt()) forma = nome;
        ADOQClientePag->adicionar({tTermos(m, "DIAPAG"), tTermos(m, "PRASOP"), forma,
                                   FaturamentoLegenda(m.value(QStringLiteral("TIPFAT")).toInt(), vencimento_), tTermos(m, "CODPAG")});
    }
}

void TCadClieTermos::FormaPagtoSair()
{
    // An empty text passes here; it is refused on "Confirmar".
    const QString nome = CBFormaPagto->currentText().trimmed();
    if (nome.isEmpty() || formaCodigo(nome) >= 0) return;
    ui::Informar(QString::fromUtf8("Forma de Pagto não cadastrada!"));
    CBFormaPagto->setFocus();
}

void TCadClieTermos::PagamentoConfirmar()
{
    if (!lido()) return;
    const int forma = formaCodigo(CBFormaPagto->currentText());
    // The condition counts only when an item is chosen.
    if (const TermoRecusa r = PagamentoFechamentoVerificar(EditDiaFechamento->text(), EditPrazo->text(), CBFormaPagto->currentText(),
                                                           forma >= 0, CBCondPagto->currentIndex() < 0 ? QString() : CBCondPagto->currentText())) {
        ui::Informar(r.mensagem);
        if (auto* w = form_->findChild<QWidget*>(r.campo)) w->setFocus();
        return;
    }
    // Nothing is inserted unless LateralClienteGarantir succeeds.
    if (!form_->LateralClienteGarantir()) return;
    // Inserts with the form code and the combos' data for billing and condition. If this throws,
    // the fields below are not cleared and keep what was typed.
    pagamentoIncluir(EditDiaFechamento->text().toInt(), EditPrazo->text().toInt(), forma, CBFatVenda->currentData().toInt(),
                     CBCondPagto->currentData().toInt());
    EditDiaFechamento->clear();
    EditPrazo->clear();
    CBFormaPagto->setCurrentIndex(-1);
    CBFormaPagto->setEditText(QString());
    EditDiaFechamento->setFocus();
    // Rereads the list to show the term under the number the server gave it.
    PagamentosAbrir();
}

void TCadClieTermos::PagamentoVencimentoConfirmar()
{
    if (!lido()) return;
    if (const TermoRecusa r = PagamentoVencimentoVerificar(CBDiaVencimento->currentText(),
                                                           CBCondPagtoB->currentIndex() < 0 ? QString() : CBCondPagtoB->currentText())) {
        ui::Informar(r.mensagem);
        if (auto* w = form_->findChild<QWidget*>(r.campo)) w->setFocus();
        return;
    }
    if (!form_->LateralClienteGarantir()) return;
    // The due-day layout has no term and no form: -1 writes a null PRASOP and 0 goes to FORPAG.
    pagamentoIncluir(CBDiaVencimento->currentText().toInt(), -1, 0, CBFatVendaB->currentData().toInt(), CBCondPagtoB->currentData().toInt());
    CBDiaVencimento->setCurrentIndex(-1);
    CBDiaVencimento->setFocus();
    PagamentosAbrir();
}

void TCadClieTermos::recarregar(void (TCadClieTermos::*abrir)())
{
    // Runs one of the list loaders and swallows std::exception, so a failing reload does not
    // replace the DbError the caller is about to rethrow.
    try {
        (this->*abrir)();
    } catch (const std::exception&) {
    }
}

void TCadClieTermos::pagamentoIncluir(int dia, int prazo, int forma, int tipfat, int condicao)
{
    // The batch numbers the term (@COD), kept with the write's token.
    const int cliente = CadClie.CadClieCodigo;
    // The values recorded with the write, one per parameter of the batch.
    const QVariantMap valores{{QStringLiteral("CLI"), cliente}, {QStringLiteral("DIA"), dia}, {QStringLiteral("PRA"), prazo},
                              {QStringLiteral("FOR"), forma},   {QStringLiteral("TIP"), tipfat}, {QStringLiteral("CON"), condicao}};
    try {
        CadClieConferencias::gravar(
            QStringLiteral("CLIENTE_PAG %1 novo").arg(cliente), valores,
            [&] {
                DM1->Executar(PagamentoIncluirSql(cliente, dia, prazo, forma, tipfat, condicao));
                return QVariant();
            },
            Db::ConferirLinhaAcima(PagamentoNovoLinha(cliente, dia, prazo, forma, tipfat, condicao)), QStringLiteral("o termo de pagamento"),
            QStringLiteral("@COD"));
    } catch (const DbError&) {
        recarregar(&TCadClieTermos::PagamentosAbrir);   // the terms the server holds; the fields keep what was typed
        throw;
    }
    form_->LateralGravada();
}

void TCadClieTermos::PagamentoExcluir()
{
    if (!lido()) return;
    // Deletes the selected term by its hidden CODPAG after a confirmation; with no row selected it
    // does nothing.
    const int l = GradePagamentos->linhaAtual();
    if (l < 0 || l >= ADOQClientePag->rowCount()) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo excluir este Registro?"))) return;
    const int cliente = CadClie.CadClieCodigo;
    const int codpag = ADOQClientePag->valor(l, PagCodigo).toInt();
    try {
        CadClieConferencias::gravar(
            QStringLiteral("CLIENTE_PAG %1 %2").arg(cliente).arg(codpag), {{QStringLiteral("EXCLUIR"), true}},
            [&] {
                DM1->Executar(QStringLiteral("DELETE FROM CLIENTE_PAG WHERE CLIECODIGO=%1 AND CODPAG=%2").arg(cliente).arg(codpag));
                return QVariant();
            },
            Db::ConferirLinhaAcima(PagamentoExcluidoLinha(cliente, codpag)), QStringLiteral("a exclusão do termo de pagamento"));
    } catch (const DbError&) {
        recarregar(&TCadClieTermos::PagamentosAbrir);
        throw;
    }
    PagamentosAbrir();
}

bool TCadClieTermos::PagamentoCelulaEditar(int linha, int coluna, const QString& texto)
{
    // Validates and queues one edited cell without touching the server; PagamentosGravar sends the
    // change later.
    if (!lido_) return false;
    if (linha < 0 || linha >= ADOQClientePag->rowCount()) return false;
    QString celulas[4];
    // The four visible cells of the row are validated together, with the edited one swapped in
    // below.
    for (int c = 0; c < 4; ++c) celulas[c] = ADOQClientePag->valor(linha, c).toString().trimmed();
    if (coluna < 0 || coluna > PagFaturamento) return false;
    const QString novo = texto.trimmed();
    // Text equal to what the cell holds is accepted without queuing a change.
    if (novo == celulas[coluna]) return true;
    celulas[coluna] = novo;
    const int forma = formaCodigo(celulas[PagForma]);
    if (const TermoRecusa r = PagamentoLinhaVerificar(vencimento_, celulas[PagDia], celulas[PagPrazo], celulas[PagForma], forma >= 0)) {
        // The refusal is held and shown when the editor closes (see pagamentoEditorFechado).
        // Returning false keeps the old text in the cell.
        pagamentoRecusa_ = r.mensagem;
        return false;
    }
    int tipfat = 0;
    // Maps the billing legend back to TIPFAT 1 to 3. A legend matching none of them, such as an
    // empty one, refuses the edit.
    for (int tTermos = 1; tTermos <= 3 && !tipfat; ++tTermos)
        if (FaturamentoLegenda(tTermos, vencimento_) == celulas[PagFaturamento]) tipfat = tTermos;
    if (!tipfat) return false;
    PagamentoAlterado p;
    p.cliente = CadClie.CadClieCodigo;
    p.codpag = ADOQClientePag->valor(linha, PagCodigo).toInt();
    p.dia = celulas[PagDia].toInt();
    // In the due-day layout an empty term gives 0, which PagamentosGravar does not send.
    p.prazo = celulas[PagPrazo].toInt();
    p.forma = forma;
    p.tipfat = tipfat;
    p.vencimento = vencimento_;
    // One pending change per term: a second edit of the same row replaces the first, so only the
    // latest values are written.
    std::erase_if(pendentes_, [&p](const PagamentoAlterado& a) { return a.cliente == p.cliente && a.codpag == p.codpag; });
    pendentes_.push_back(p);
    ADOQClientePag->definir(linha, coluna, novo);
    return true;
}

void TCadClieTermos::pagamentoEditorFechado()
{
    if (!form_->isVisible()) return;   // the record's close writes what is left
    if (!pagamentoRecusa_.isEmpty()) {
        const QString m = std::exchange(pagamentoRecusa_, QString());
        ui::Informar(m);
        return;
    }
    const QWidget* foco = QApplication::focusWidget();
    // Writes now only when focus went outside the list; a move within it waits for eventFilter to
    // see the list being left.
    if (foco && !GradePagamentos->tabela()->isAncestorOf(foco) && foco != GradePagamentos->tabela()) PagamentosGravar();
}

bool TCadClieTermos::PagamentosGravar()
{
    // Nothing queued counts as success.
    if (pendentes_.empty()) return true;
    const bool ok = ui::Protegido([this] {
        while (!pendentes_.empty()) {
            // The front entry is removed only after its write returns, so a throw leaves it and
            // every later entry in the queue for the cleanup below.
            const PagamentoAlterado p = pendentes_.front();
            QVariantMap valores{{QStringLiteral("DIA"), p.dia}, {QStringLiteral("TIP"), p.tipfat}, {QStringLiteral("CLI"), p.cliente},
                                {QStringLiteral("COD"), p.codpag}};
            if (!p.vencimento) {
                valores.insert(QStringLiteral("PRA"), p.prazo);
                valores.insert(QStringLiteral("FOR"), p.forma);
            }
            // The record of the write also holds VENCIMENTO, which the statement itself does not
            // use.
            QVariantMap enviado = valores;
            enviado.insert(QStringLiteral("VENCIMENTO"), p.vencimento);
            // Changed in the list as it was first read: judged against the server.
            Db::Leitura leitura = Db::ConferirLinhaAcima(PagamentoLinha(p.cliente, p.codpag, p.vencimento, p.dia, p.prazo, p.forma, p.tipfat));
            // The check reads the row before the write as well as after it.
            leitura.lerAntes = true;
            CadClieConferencias::gravar(
                QStringLiteral("CLIENTE_PAG %1 %2").arg(p.cliente).arg(p.codpag), enviado,
                [&] {
                    SqlQuery q(&DM1->ADOCExecut);
                    // The due-day layout has no term and no payment form of its own.
                    q.setText(p.vencimento
                                  ? QStringLiteral("UPDATE CLIENTE_PAG SET DIAPAG=:DIA,TIPFAT=:TIP WHERE CLIECODIGO=:CLI AND CODPAG=:COD")
                                  : QStringLiteral("UPDATE CLIENTE_PAG SET DIAPAG=:DIA,PRASOP=:PRA,FORPAG=:FOR,TIPFAT=:TIP WHERE "
                                                   "CLIECODIGO=:CLI AND CODPAG=:COD"));
                    // Only names present in valores are bound, so the due-day statement gets no
                    // PRA or FOR.
                    for (const QString& n : {QStringLiteral("DIA"), QStringLiteral("PRA"), QStringLiteral("FOR"), QStringLiteral("TIP"),
                                             QStringLiteral("CLI"), QStringLiteral("COD")})
                        if (valores.contains(n)) q.setParam(n, valores.value(n));
                    q.execSql();
                    return QVariant();
                },
                leitura, QStringLiteral("a alteração do termo de pagamento"));
            pendentes_.erase(pendentes_.begin());
            form_->LateralGravada();
        }
    });
    if (!ok) {
        // Told; the list shows again what the server keeps. A change whose
        // outcome is unknown is read back before it is written again.
        pendentes_.clear();
        recarregar(&TCadClieTermos::PagamentosAbrir);
    }
    return ok;
}

// ---- special prices ----

void TCadClieTermos::PrecosAbrir()
{
    // Takes the result and closes the query, then maps result columns 0–3, 5 and 6 into the grid,
    // leaving out OBS (column 4).
    SqlQuery& q = DM1->Abrir(PrecoEspecialListaSql(CadClie.CadClieCodigo));
    ResultSet rs = q.takeResult();
    q.close();
    ADOQPreco->carregar(std::move(rs.linhas), {0, 1, 2, 3, 5, 6});
    precosCarregados_ = true;
}

bool TCadClieTermos::produtoPorCodBarras(bool avisar)
{
    // Looks up the active product with the barcode in the field; with several matches the first by
    // name wins.
    const auto r = CadClieConsultar(ProdutoCampos + QStringLiteral("PRODCODBARRA=:COD Order by PRODNOME"),
                                    {{QStringLiteral("COD"), EditPrecoEspecial->text().trimmed()}});
    // On a miss produto_ is left as it was; avisar decides whether the miss is reported and focus
    // returned.
    if (r.empty()) {
        if (avisar) {
            ui::Informar(QString::fromUtf8("Produto não cadastrado!"));
            EditPrecoEspecial->setFocus();
        }
        return false;
    }
    produto_ = r.front().value(QStringLiteral("PRODUTO")).toInt();
    EditProdNome->setText(tTermos(r.front(), "PRODNOME"));
    // The product's list price is the starting value, which the user may change before confirming.
    EditValorTabelado->definirValor(Money::fromVariant(r.front().value(QStringLiteral("PRODPRECVEND"))));
    EditValorTabelado->setFocus();
    return true;
}

void TCadClieTermos::CodBarrasSair()
{
    // An empty barcode is left for PrecoConfirmar to refuse.
    if (EditPrecoEspecial->text().trimmed().isEmpty()) return;
    produtoPorCodBarras(true);
}

void TCadClieTermos::NomeDigitado(const QString& texto)
{
    // Rebuilds the suggestions from scratch on each edit of the name; an empty name leaves none.
    ListaProdutos->clear();
    if (!texto.trimmed().isEmpty()) {
        StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_PESQUISAS_CADASTROS;1"));
        // The statement is passed as text of up to 8000 characters.
        sp.retorno().entrada(QStringLiteral("SQL"), ParamTipo::VarChar, 8000);
        sp.set(QStringLiteral("SQL"), ProdutoNomeSemelhanteSql(texto));
        sp.abrir();
        const SqlQuery& q = sp.resultado();
        for (int i = 0; i < q.recordCount(); ++i) {
            auto* item = new QListWidgetItem(q.fieldAt(i, QStringLiteral("PRODNOME")).asTrimmed(), ListaProdutos);
            // The barcode kept in UserRole is what ListaEscolher copies into the barcode field.
            item->setData(Qt::UserRole, q.fieldAt(i, QStringLiteral("PRODCODBARRA")).asTrimmed());
        }
        sp.fechar();
    }
    if (ListaProdutos->count() == 0) {
        ListaProdutos->hide();
        return;
    }
    // Just below the field and as wide as it.
    const QPoint p = EditProdNome->mapTo(ListaProdutos->parentWidget(), QPoint(0, EditProdNome->height()));
    // Placed from the mapped bottom-left corner at the field's width and a fixed height of 150. A
    // field 200 wide whose corner maps to (10, 44) gives a list at (10, 44), 200 by 150.
    ListaProdutos->setGeometry(p.x(), p.y(), EditProdNome->width(), 150);
    ListaProdutos->raise();
    ListaProdutos->show();
}

void TCadClieTermos::ListaEscolher()
{
    QListWidgetItem* item = ListaProdutos->currentItem();
    if (!item) return;
    // The barcode goes to its field first, so the lookup below finds this product and fills
    // produto_ and the price.
    EditPrecoEspecial->setText(item->data(Qt::UserRole).toString());
    EditProdNome->setText(item->text());
    ListaProdutos->hide();
    produtoPorCodBarras(true);
}

void TCadClieTermos::NomeSair()
{
    const QString nome = EditProdNome->text().trimmed();
    if (nome.isEmpty()) {
        // With no name, a barcode in its field is looked up instead.
        if (!EditPrecoEspecial->text().trimmed().isEmpty()) produtoPorCodBarras(true);
        return;
    }
    // While suggestions show, the choice is still being made and nothing is checked.
    if (ListaProdutos->isVisible()) return;
    // Needs an exact name. A match sets produto_ and the barcode but leaves the value field as it
    // was.
    const auto r = CadClieConsultar(ProdutoCampos + QStringLiteral("PRODNOME=:NOME Order by PRODNOME"), {{QStringLiteral("NOME"), nome}});
    if (r.empty()) {
        ui::Informar(QString::fromUtf8("Produto não cadastrado!"));
        EditProdNome->setFocus();
        return;
    }
    produto_ = r.front().value(QStringLiteral("PRODUTO")).toInt();
    EditPrecoEspecial->setText(tTermos(r.front(), "PRODCODBARRA"));
}

void TCadClieTermos::ProdutoPesquisar()
{
    // The search window's shared flags are set before it runs and read after it closes.
    PesqProd.PesqProdSelecao = true;
    PesqProd.PesqProdTemRegistros = true;
    PesqProd.PesqProdSelecionou = false;
    // A cancelled search, or one with no selection, sends focus back to the barcode field.
    if (!PesqProdExecutar() || !PesqProd.PesqProdSelecionou) {
        EditPrecoEspecial->setFocus();
        return;
    }
    EditPrecoEspecial->setText(PesqProd.PesqProdCodBarra);
    produtoPorCodBarras(true);
}

void TCadClieTermos::precoLimpar()
{
    EditPrecoEspecial->clear();
    EditProdNome->clear();
    EditValorTabelado->limpar();
    // With produto_ at 0, the next "Confirmar" looks the barcode up again.
    produto_ = 0;
    EditPrecoEspecial->setFocus();
}

void TCadClieTermos::PrecoConfirmar()
{
    if (!lido()) return;
    if (EditPrecoEspecial->text().trimmed().isEmpty()) {
        ui::Informar(QStringLiteral("O \"Produto\" deve ser informado!"));
        EditPrecoEspecial->setFocus();
        return;
    }
    // Money() is zero, so a zero or negative value is refused.
    if (EditValorTabelado->valor() <= Money()) {
        ui::Informar(QStringLiteral("O \"Valor\" deve ser maior que zero \"0\"!"));
        EditPrecoEspecial->setFocus();
        return;
    }
    if (CBEmpresaPreco->currentIndex() < 0) {
        ui::Informar(QStringLiteral("A Empresa deve ser informada"));
        CBEmpresaPreco->setFocus();
        return;
    }
    // The price goes to the product of the barcode in the field, even when it was typed over.
    if (produto_ == 0 && !produtoPorCodBarras(true)) return;
    if (!form_->LateralClienteGarantir()) return;
    const int empresa = CBEmpresaPreco->currentData().toInt();
    const Money valor = EditValorTabelado->valor();
    const int cliente = CadClie.CadClieCodigo;
    const int produto = produto_;
    // Inserted or replaced on its key: the row holding what was sent is the
    // mark. Confirmed as the list showed it, it is judged against the server.
    Db::Leitura leitura = Db::ConferirLinhaAcima(PrecoEspecialLinha(cliente, empresa, produto, valor));
    leitura.lerAntes = true;
    // Set inside the write from the batch's INC row: true only when an insert took place.
    bool nova = false;
    try {
        CadClieConferencias::gravar(
            QStringLiteral("CLIENTE_PRECO %1 %2 %3").arg(cliente).arg(empresa).arg(produto), {{QStringLiteral("VAL"), valor.toSql()}},
            [&] {
                SqlQuery& q = DM1->Abrir(PrecoEspecialGravarSql(cliente, empresa, produto, valor));
                nova = !q.isEmpty() && q.field(QStringLiteral("INC")).asTrimmed() == u"S";
                q.close();
                return QVariant();
            },
            leitura, QStringLiteral("o preço especial"));
    } catch (const DbError&) {
        recarregar(&TCadClieTermos::PrecosAbrir);   // the fields keep the price for another "Confirmar"
        throw;
    }
    form_->LateralGravada();
    // A new price is appended to the grid as entered. An update rereads the list instead, so the
    // existing row shows the new value.
    if (nova)
        ADOQPreco->adicionar({CBEmpresaPreco->currentText(), EditPrecoEspecial->text().trimmed(), EditProdNome->text(), valor.toSql(), produto_,
                              empresa});
    else PrecosAbrir();
    precoLimpar();
}

void TCadClieTermos::PrecoBotao(int linha, int botao)
{
    if (linha < 0 || linha >= ADOQPreco->rowCount()) return;
    const int produto = ADOQPreco->valor(linha, PrecoProduto).toInt();
    const int empresa = ADOQPreco->valor(linha, PrecoEmpresaCodigo).toInt();
    // Button 0 deletes. Any other button loads the row into the fields; confirming then replaces
    // the price on the same key, unless the company or product was changed, which makes a new key.
    if (botao == 0) {
        if (!lido()) return;
        if (!ui::Confirmar(QStringLiteral("Deseja mesmo excluir este Registro?"))) return;
        const int cliente = CadClie.CadClieCodigo;
        try {
            CadClieConferencias::gravar(
                QStringLiteral("CLIENTE_PRECO %1 %2 %3").arg(cliente).arg(empresa).arg(produto), {{QStringLiteral("EXCLUIR"), true}},
                [&] {
                    DM1->Executar(PrecoEspecialExcluirSql(cliente, empresa, produto));
                    return QVariant();
                },
                Db::ConferirLinhaAcima(PrecoEspecialExcluidoLinha(cliente, empresa, produto)),
                QStringLiteral("a exclusão do preço especial"));
        } catch (const DbError&) {
            recarregar(&TCadClieTermos::PrecosAbrir);
            throw;
        }
        // Removed from the grid directly rather than by rereading the list.
        ADOQPreco->remover(linha);
        return;
    }
    CBEmpresaPreco->setCurrentIndex(CBEmpresaPreco->findData(empresa));
    EditPrecoEspecial->setText(ADOQPreco->valor(linha, PrecoCodBarra).toString().trimmed());
    EditProdNome->setText(ADOQPreco->valor(linha, PrecoNome).toString().trimmed());
    EditValorTabelado->definirValor(Money::fromVariant(ADOQPreco->valor(linha, PrecoValor)));
    // produto_ is set directly, so "Confirmar" needs no barcode lookup.
    produto_ = produto;
    EditValorTabelado->setFocus();
}

// ---- preferences ----

void TCadClieTermos::PreferenciasAbrir()
{
    // Keeps the selection across the reread, clamped to the new row count. With row 4 selected and
    // 3 rows left, row 2 is selected; with no selection (-1), row 0 is.
    const int anterior = GradePreferencias->linhaAtual();
    preferencias_ = CadClieConsultar(QStringLiteral("Select CLICOD,CODPRE,VALAR,ATIVO,TIPO From CLIENTE_PREFERENCIAS Where CLICOD=:CLI Order by CODPRE"),
                                     {{QStringLiteral("CLI"), CadClie.CadClieCodigo}});
    // Blocking signals keeps linhaDefinir and limpar from calling PreferenciaLinhaMudou;
    // PreferenciaMostrar refreshes the fields at the end.
    const QSignalBlocker b(GradePreferencias);
    // A reread ends any new-row or changed-row state.
    prefNova_ = false;
    prefLinha_ = -1;
    QStringList tipos;
    for (int i = 0; i < CBPrefTipo->count(); ++i) tipos << CBPrefTipo->itemText(i);
    GradePreferencias->definirLista(PrefTipoNome, tipos);
    ADOQPreferencia->limpar();
    for (const QVariantMap& m : preferencias_) {
        const int i = CBPrefTipo->findData(m.value(QStringLiteral("CODPRE")).toInt());
        // A CODPRE missing from the active kinds shows as its number, and PreferenciaGravar then
        // refuses it until a kind is chosen.
        ADOQPreferencia->adicionar({i >= 0 ? CBPrefTipo->itemText(i) : tTermos(m, "CODPRE"), m.value(QStringLiteral("VALAR")), tTermos(m, "TIPO"), tTermos(m, "ATIVO")});
    }
    if (!preferencias_.empty()) GradePreferencias->linhaDefinir(std::clamp(anterior, 0, int(preferencias_.size()) - 1));
    PreferenciaMostrar();
}

void TCadClieTermos::PreferenciaMostrar()
{
    // Copies the selected row into the fields below the list; with no row selected, every field is
    // cleared.
    const int l = GradePreferencias->linhaAtual();
    const bool linha = l >= 0 && l < ADOQPreferencia->rowCount();
    // While set, PreferenciaCampoEditar ignores the field signals raised here, so showing a row
    // does not edit it.
    const QScopedValueRollback<bool> m(prefMostrando_, true);
    const QString nome = linha ? ADOQPreferencia->valor(l, PrefTipoNome).toString() : QString();
    CBPrefTipo->setCurrentIndex(nome.isEmpty() ? -1 : CBPrefTipo->findText(nome));
    const QVariant quant = linha ? ADOQPreferencia->valor(l, PrefQuant) : QVariant();
    // A null or empty quantity clears the field rather than showing zero.
    if (quant.isNull() || quant.toString().isEmpty()) EditPrefQuant->limpar();
    else EditPrefQuant->definirValor(Money::fromVariant(quant));
    EditPrefTipo->setText(linha ? ADOQPreferencia->valor(l, PrefTipo).toString().trimmed() : QString());
    CKPrefAtivo->setChecked(linha && ADOQPreferencia->valor(l, PrefAtivo).toString().trimmed() == u"S");
}

void TCadClieTermos::PreferenciaLinhaMudou(int linha)
{
    if (prefNova_) {
        // The new row stays the one shown until "Confirmar" or "Cancelar".
        if (linha != prefLinha_) QTimer::singleShot(0, this, [this] { GradePreferencias->linhaDefinir(prefLinha_); });
        return;
    }
    // A changed row is posted when another row is chosen, as when the list is left.
    if (prefLinha_ >= 0 && prefLinha_ != linha) PreferenciaGravar();
    PreferenciaMostrar();
}

bool TCadClieTermos::PreferenciaCelulaEditar(int linha, int coluna, const QVariant& valor)
{
    // Refused without a message while the page is unread; the grid keeps the old value.
    if (!lido_) return false;
    if (linha < 0 || linha >= ADOQPreferencia->rowCount() || (prefNova_ && linha != prefLinha_)) return false;
    QVariant novo;
    switch (coluna) {
    case PrefTipoNome: {
        const QString nome = valor.toString().trimmed();
        // Only names of kinds in the combo, which are the active ones, are accepted.
        if (CBPrefTipo->findText(nome) < 0) return false;
        novo = nome;
        break;
    }
    case PrefQuant: {
        const QString texto = valor.toString().trimmed();
        if (texto.isEmpty()) {
            // An empty quantity is stored as empty text; PreferenciaGravar later reads it through
            // Money::fromVariant.
            novo = QString();
            break;
        }
        const auto v = ValorEdit::Ler(texto);
        // Text that ValorEdit::Ler cannot read refuses the edit. A readable value is stored as its
        // SQL text.
        if (!v) return false;
        novo = v->toSql();
        break;
    }
    // Only the first character is kept, as TIPO is written.
    case PrefTipo: novo = valor.toString().trimmed().left(1); break;
    case PrefAtivo: novo = valor.toString() == u"S" ? QStringLiteral("S") : QStringLiteral("N"); break;
    default: return false;
    }
    // An equal value is accepted without marking the row as changed.
    if (ADOQPreferencia->valor(linha, coluna) == novo) return true;
    ADOQPreferencia->definir(linha, coluna, novo);
    // Marks the row as changed: PreferenciaGravar writes whatever row prefLinha_ names.
    prefLinha_ = linha;
    // Edits from the grid refresh the fields. Edits from the fields, with prefMostrando_ set,
    // leave them as typed.
    if (!prefMostrando_ && GradePreferencias->linhaAtual() == linha) PreferenciaMostrar();
    return true;
}

void TCadClieTermos::PreferenciaCampoEditar(int coluna, const QVariant& valor)
{
    if (prefMostrando_) return;
    // Field edits go to the open new row when there is one, otherwise to the selected row.
    const int l = prefNova_ ? prefLinha_ : GradePreferencias->linhaAtual();
    if (l < 0 || l >= ADOQPreferencia->rowCount()) return;
    const QScopedValueRollback<bool> m(prefMostrando_, true);   // the field keeps what is being typed
    PreferenciaCelulaEditar(l, coluna, valor);
}

void TCadClieTermos::preferenciaListaDeixada()
{
    // Its own editors and the fields and buttons under it are not leaving it;
    // a new row waits for "Confirmar".
    const QWidget* foco = QApplication::focusWidget();
    if (prefNova_ || prefLinha_ < 0 || (foco && prefGrupo_->isAncestorOf(foco))) return;
    // The write runs guarded; a failure leaves the row marked, so it can be confirmed or
    // cancelled.
    ui::Protegido([this] { PreferenciaGravar(); });
}

void TCadClieTermos::PreferenciaIncluir()
{
    if (!lido()) return;
    // A second "Incluir" only returns to the new row already open.
    if (prefNova_) {
        GradePreferencias->linhaDefinir(prefLinha_);
        return;
    }
    // A changed existing row is written before the new one is added.
    if (prefLinha_ >= 0) PreferenciaGravar();
    const QSignalBlocker b(GradePreferencias);
    // New rows default to TIPO "P" and active "S"; adicionar's result is taken as the new row's
    // index.
    prefLinha_ = ADOQPreferencia->adicionar({QString(), QString(), QStringLiteral("P"), QStringLiteral("S")});
    prefNova_ = true;
    GradePreferencias->linhaDefinir(prefLinha_);
    PreferenciaMostrar();
    QTableView* tabela = GradePreferencias->tabela();
    tabela->setFocus();
    const QModelIndex tipo = ADOQPreferencia->index(prefLinha_, PrefTipoNome);
    tabela->setCurrentIndex(tipo);
    // Opens the kind editor on the new row, since a row without a kind cannot be written.
    tabela->edit(tipo);
}

bool TCadClieTermos::PreferenciaGravar()
{
    const int l = prefLinha_;
    // No changed row counts as success.
    if (l < 0 || l >= ADOQPreferencia->rowCount()) return true;
    // The kind is found by its shown name in the combo, whose item data is the CODPRE written.
    const int tipo = CBPrefTipo->findText(ADOQPreferencia->valor(l, PrefTipoNome).toString());
    if (tipo < 0) {
        ui::Informar(QStringLiteral("O Tipo deve ser informado!"));
        GradePreferencias->linhaDefinir(l);
        GradePreferencias->tabela()->setFocus();
        return false;
    }
    if (!form_->LateralClienteGarantir()) return false;
    // The kind is the row's key, chosen here: the row of that kind holding
    // these values is the mark either write leaves.
    const QVariantMap valores{
        {QStringLiteral("CLI"), CadClie.CadClieCodigo},
        {QStringLiteral("PRE"), CBPrefTipo->itemData(tipo).toInt()},
        {QStringLiteral("VAL"), QVariant::fromValue(Money::fromVariant(ADOQPreferencia->valor(l, PrefQuant)))},
        {QStringLiteral("ATI"), ADOQPreferencia->valor(l, PrefAtivo).toString() == u"S" ? QStringLiteral("S") : QStringLiteral("N")},
        {QStringLiteral("TIP"), ADOQPreferencia->valor(l, PrefTipo).toString().left(1)}};
    // The old kind comes from the snapshot at the same index, as the list rows follow
    // preferencias_ in order. A new row has no old kind.
    const QVariant anterior = prefNova_ ? QVariant() : preferencias_[size_t(l)].value(QStringLiteral("CODPRE"));
    // For example "CLIENTE_PREFERENCIAS 12 novo" for client 12's new row, or "CLIENTE_PREFERENCIAS
    // 12 3" when the row of kind 3 is changed.
    const QString registro = QStringLiteral("CLIENTE_PREFERENCIAS %1 %2")
                                 .arg(valores.value(QStringLiteral("CLI")).toInt())
                                 .arg(prefNova_ ? QStringLiteral("novo") : anterior.toString());
    QVariantMap enviado = valores;
    // The record gets the value as SQL text, while the check keeps it as Money.
    enviado.insert(QStringLiteral("VAL"), valores.value(QStringLiteral("VAL")).value<Money>().toSql());
    Db::Leitura leitura = PreferenciaLeitura(valores.value(QStringLiteral("CLI")).toInt(), valores.value(QStringLiteral("PRE")).toInt(),
                                             valores.value(QStringLiteral("VAL")).value<Money>(), valores.value(QStringLiteral("ATI")).toString(),
                                             valores.value(QStringLiteral("TIP")).toString(), anterior);
    // A change confirmed as the list showed it is judged against the server.
    leitura.lerAntes = !prefNova_;
    const bool ok = ui::Protegido([&] {
        CadClieConferencias::gravar(
            registro, enviado,
            [&] {
                SqlQuery q(&DM1->ADOCExecut);
                // An update may change CODPRE itself, so it finds the row by its old kind through
                // :ANT.
                q.setText(prefNova_ ? QStringLiteral("INSERT INTO CLIENTE_PREFERENCIAS(CLICOD,CODPRE,VALAR,ATIVO,TIPO)VALUES(:CLI,:PRE,:VAL,:ATI,:TIP)")
                                    : QStringLiteral("UPDATE CLIENTE_PREFERENCIAS SET CODPRE=:PRE,VALAR=:VAL,ATIVO=:ATI,TIPO=:TIP WHERE CLICOD=:CLI AND CODPRE=:ANT"));
                for (const QString& n : {QStringLiteral("CLI"), QStringLiteral("PRE"), QStringLiteral("VAL"), QStringLiteral("ATI"), QStringLiteral("TIP")})
                    q.setParam(n, valores.value(n));
                if (!prefNova_) q.setParam(QStringLiteral("ANT"), anterior);
                q.execSql();
                return QVariant();
            },
            leitura, QString::fromUtf8("a preferência"));
    });
    if (!ok) return false;   // told; the row stays as typed, to be confirmed or cancelled
    form_->LateralGravada();
    // The reread also clears prefNova_ and prefLinha_, ending the edit.
    PreferenciasAbrir();
    return true;
}

void TCadClieTermos::PreferenciaConfirmar()
{
    // With no changed row there is nothing to write; failures are reported inside
    // PreferenciaGravar.
    if (prefLinha_ < 0) return;
    PreferenciaGravar();
}

void TCadClieTermos::PreferenciaCancelar()
{
    const int l = prefLinha_;
    if (l < 0) return;
    const QSignalBlocker b(GradePreferencias);
    if (prefNova_) {
        // A new row is removed and the selection moves to the same index or to the last row:
        // removing row 3 of 4 selects row 2.
        ADOQPreferencia->remover(l);
        if (ADOQPreferencia->rowCount() > 0) GradePreferencias->linhaDefinir(std::min(l, ADOQPreferencia->rowCount() - 1));
    } else {
        // An existing row gets back the values last read, taken from preferencias_.
        const QVariantMap& m = preferencias_[size_t(l)];
        const int i = CBPrefTipo->findData(m.value(QStringLiteral("CODPRE")).toInt());
        ADOQPreferencia->definir(l, PrefTipoNome, i >= 0 ? CBPrefTipo->itemText(i) : tTermos(m, "CODPRE"));
        ADOQPreferencia->definir(l, PrefQuant, m.value(QStringLiteral("VALAR")));
        ADOQPreferencia->definir(l, PrefTipo, tTermos(m, "TIPO"));
        ADOQPreferencia->definir(l, PrefAtivo, tTermos(m, "ATIVO"));
    }
    // Both paths end with no changed row, so leaving the list writes nothing.
    prefNova_ = false;
    prefLinha_ = -1;
    PreferenciaMostrar();
}
