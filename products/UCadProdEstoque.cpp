#include "UCadProdEstoque.h"

#include "UCadProd.h"
#include "UCadProdDados.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlQuery.h"
#include "core/ComoLido.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

// --- Statements --------------------------------------------------------------------------

QString EstocagemSql()
{
    return QStringLiteral(
        "Select PL.DEPOSITO,PL.PRODUTO,LOCALIZ,ESTMIN,ESTMAX,TEMENT,ULTCOM,ULTVEN,DEPONOME,MOSTSN,QESTOQ,QUANDIA,STAVEN,"
        "QUANTCOMP,QULTCOMP,MEDIA3MES,MEDIA6MES,MEDIA12MES,VENDAMES,DBO.FN_SUGESTAO_COMPRA(MEDIA3MES,QESTOQ,STAVEN,30) SUGESTAO,"
        "EXCESSO,DESMAX,VALVENP,VALMED,VALCUS,VALVENA,VLRTAB3,VLRTAB4 "
        "From PRODUTO_LOCAL PL left join DEPOSITO D on D.DEPOSITO=PL.DEPOSITO "
        "Where PL.PRODUTO = :PRO and (D.ATIVO = 'S' or D.DEPOSITO <> 0) Order by DEPONOME");
}

QString DepositosSql() { return QStringLiteral("Select DEPOSITO,DEPONOME from DEPOSITO Where DEPOSITO <> 0 Order by DEPONOME"); }

QString LocalExisteSql() { return QStringLiteral("Select LOCALIZ from PRODUTO_LOCAL Where PRODUTO = :PRO and DEPOSITO = :DEP"); }

QString EstoqueInserirSql(bool precos)
{
    return precos ? QStringLiteral("Insert into PRODUTO_LOCAL(PRODUTO,DEPOSITO,LOCALIZ,ESTMIN,ESTMAX,TEMENT,MOSTSN,VALVENP,VALVENA,VLRTAB3,VLRTAB4)"
                                   "Values(:PRO,:DEP,:LOCALIZ,:ESTMIN,:ESTMAX,:TEMENT,:MOSTSN,:VALVENP,:VALVENA,:VLRTAB3,:VLRTAB4)")
                  : QStringLiteral("Insert into PRODUTO_LOCAL(PRODUTO,DEPOSITO,LOCALIZ,ESTMIN,ESTMAX,TEMENT,MOSTSN)"
                                   "Values(:PRO,:DEP,:LOCALIZ,:ESTMIN,:ESTMAX,:TEMENT,:MOSTSN)");
}

QString EstoqueAtualizarSql(bool precos)
{
    return QStringLiteral("Update PRODUTO_LOCAL set LOCALIZ=:LOCALIZ,ESTMIN=:ESTMIN,ESTMAX=:ESTMAX,TEMENT=:TEMENT,MOSTSN=:MOSTSN")
        + (precos ? QStringLiteral(",VALVENP=:VALVENP,VALVENA=:VALVENA,VLRTAB3=:VLRTAB3,VLRTAB4=:VLRTAB4") : QString())
        + QStringLiteral(" Where PRODUTO=:PRO and DEPOSITO=:DEP");
}

QString EstoqueExcluirSql() { return QStringLiteral("Delete from PRODUTO_LOCAL Where PRODUTO=:PRO and DEPOSITO=:DEP"); }

namespace {

// The columns the grid may write, and only these: the name goes into the text.
const QStringList kEditaveis = {QStringLiteral("MOSTSN"), QStringLiteral("VALVENP"), QStringLiteral("VALVENA"), QStringLiteral("VLRTAB3"),
                                QStringLiteral("VLRTAB4"), QStringLiteral("DESMAX"),  QStringLiteral("VALCUS"),  QStringLiteral("VALMED")};

}  // namespace

QString EstoqueCelulaSql(const QString& coluna)
{
    if (!kEditaveis.contains(coluna)) return {};
    return QStringLiteral("Update PRODUTO_LOCAL set ") + coluna + QStringLiteral("=:VAL Where PRODUTO=:PRO and DEPOSITO=:DEP");
}

const ComoLidoColunas& EstoqueColunas()
{
    using T = ComoLidoColuna;
    static const ComoLidoColunas c{
        {QStringLiteral("LOCALIZ"), T::Texto, 15},      {QStringLiteral("ESTMIN"), T::Numero, -1, 3},
        {QStringLiteral("ESTMAX"), T::Numero, -1, 3},   {QStringLiteral("TEMENT"), T::Texto},
        {QStringLiteral("MOSTSN"), T::Texto},           {QStringLiteral("VALVENP"), T::Numero},
        {QStringLiteral("VALVENA"), T::Numero},         {QStringLiteral("VLRTAB3"), T::Numero},
        {QStringLiteral("VLRTAB4"), T::Numero},         {QStringLiteral("DESMAX"), T::Numero},
        {QStringLiteral("VALCUS"), T::Numero},          {QStringLiteral("VALMED"), T::Numero}};
    return c;
}

QString EstoqueDataTexto(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return {};
    const QDate d = v.toDateTime().isValid() ? v.toDateTime().date() : QDate::fromString(v.toString().left(10), Qt::ISODate);
    if (!d.isValid() || d <= QDate(1899, 12, 30)) return {};
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QString EstoqueVendaTexto(const QVariant& v)
{
    static const char* const textos[] = {"Sem Venda", "Ate 30 Dias", "De 30 a 60 Dias", "De 60 a 90 Dias", "De 90 a 120 Dias",
                                         "+ 120 Dias"};
    if (v.isNull()) return {};
    const qint64 n = v.toLongLong();
    return n >= 0 && n <= 5 ? QString::fromLatin1(textos[n]) : v.toString();
}

int EstoqueLinhaAposExcluir(int linha, int total)
{
    if (total <= 1 || linha < 0) return -1;
    return linha + 1 < total ? linha + 1 : linha - 1;
}

// --- The grid -----------------------------------------------------------------------------

namespace {

enum class Tipo { Texto, Marca, Preco, Numero, Data, Venda };
struct ColunaEstoque {
    const char* titulo;
    const char* campo;
    Tipo tipo;
};
// In the order the grid shows them; the price captions follow the company's names.
const ColunaEstoque kColunasEstoque[] = {
    {"Mostruario", "MOSTSN", Tipo::Marca},          {"Localização", "LOCALIZ", Tipo::Texto},
    {"Deposito", "DEPONOME", Tipo::Texto},          {"Vlr. Venda", "VALVENP", Tipo::Preco},
    {"Vlr. A vista", "VALVENA", Tipo::Preco},       {"Vlr Tabela 3", "VLRTAB3", Tipo::Preco},
    {"Vlr Tabela 4", "VLRTAB4", Tipo::Preco},       {"Desconto Maximo", "DESMAX", Tipo::Preco},
    {"Ultimo Custo", "VALCUS", Tipo::Preco},        {"Custo Medio", "VALMED", Tipo::Preco},
    {"Estoq. Maximo", "ESTMAX", Tipo::Numero},      {"Tempo de Emtrega", "TEMENT", Tipo::Texto},
    {"Estoq. Minimo", "ESTMIN", Tipo::Numero},      {"Desconto Maximo", "DESMAX", Tipo::Preco},
    {"Ult. Compra", "ULTCOM", Tipo::Data},          {"Ult. Venda", "ULTVEN", Tipo::Data},
    {"Media 3 meses", "MEDIA3MES", Tipo::Numero},   {"Media 6 meses", "MEDIA6MES", Tipo::Numero},
    {"Media 12 meses", "MEDIA12MES", Tipo::Numero}, {"Venda", "STAVEN", Tipo::Venda},
    {"Dias s/ Vender", "QUANDIA", Tipo::Texto},     {"Estoque", "QESTOQ", Tipo::Numero},
    {"Excesso", "EXCESSO", Tipo::Numero},           {"Sugestão Compra", "SUGESTAO", Tipo::Numero},
    {"Q venda 3 meses", "VENDAMES", Tipo::Numero},  {"Quant. Comprada", "QUANTCOMP", Tipo::Numero},
    {"Quant. Ult Compra", "QULTCOMP", Tipo::Numero},
};
constexpr int kColunasTotal = int(sizeof kColunasEstoque / sizeof kColunasEstoque[0]);
constexpr int kColunaDeposito = 2;   // DEPONOME

class EstocagemModelo : public TabelaModelo {
public:
    using TabelaModelo::TabelaModelo;
    std::function<bool()> podePreco;
    std::function<bool(int, int, const QVariant&)> gravar;

    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        Qt::ItemFlags f = TabelaModelo::flags(i);
        if (!i.isValid()) return f;
        const Tipo t = kColunasEstoque[i.column()].tipo;
        if (t == Tipo::Marca) return f | Qt::ItemIsUserCheckable;
        if (t == Tipo::Preco && podePreco && podePreco()) return f | Qt::ItemIsEditable;
        return f;
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid()) return {};
        const Tipo t = kColunasEstoque[i.column()].tipo;
        const QVariant v = valor(i.row(), i.column());
        switch (t) {
        case Tipo::Marca:
            if (role == Qt::CheckStateRole) return v.toString().trimmed().toUpper() == QLatin1String("S") ? Qt::Checked : Qt::Unchecked;
            return role == Qt::EditRole ? v : QVariant();
        case Tipo::Data:
            return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(EstoqueDataTexto(v)) : QVariant();
        case Tipo::Venda:
            return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(EstoqueVendaTexto(v)) : QVariant();
        case Tipo::Preco:
            if (role == Qt::EditRole) return TabelaModelo::data(i, Qt::DisplayRole);
            break;
        default: break;
        }
        return TabelaModelo::data(i, role);
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        if (!i.isValid() || !gravar) return false;
        const Tipo t = kColunasEstoque[i.column()].tipo;
        QVariant novo;
        if (t == Tipo::Marca && role == Qt::CheckStateRole)
            novo = v.toInt() == Qt::Checked ? QStringLiteral("S") : QStringLiteral("N");
        else if (t == Tipo::Preco && role == Qt::EditRole) {
            if (!podePreco || !podePreco()) return false;
            // Empty is zero, a slip is refused; the amount is rounded here, once,
            // as its column keeps it: the cell shows, sends and compares that value.
            const auto m = ValorEdit::CampoLer(v.toString());
            if (!m) return false;
            novo = QVariant::fromValue(Db::ValorColuna(*m, Db::CasasColuna(QString::fromLatin1(kColunasEstoque[i.column()].campo))));
        } else
            return false;
        if (!gravar(i.row(), i.column(), novo)) return false;
        definir(i.row(), i.column(), t == Tipo::Preco ? QVariant(novo.value<Money>().toSql()) : novo);
        return true;
    }
};

void bindLinha(SqlQuery& q, qint64 produto, qint64 deposito)
{
    q.setParam(QStringLiteral("PRO"), produto);
    q.setParam(QStringLiteral("DEP"), deposito);
}

}  // namespace

// --- The page -------------------------------------------------------------------------------

CadProdEstoque::CadProdEstoque(TFCadProd* form) : QObject(form), f_(form)
{
    setObjectName(QStringLiteral("CadProdEstoque"));
    QWidget* aba = f_->cxTabSheet2;
    auto* v = new QVBoxLayout(aba);
    auto* campos = new QFormLayout;
    v->addLayout(campos);
    cxLookupComboBox7 = new QComboBox(aba);
    cxLookupComboBox7->setObjectName(QStringLiteral("cxLookupComboBox7"));
    cxLookupComboBox7->setEditable(true);
    cxLookupComboBox7->setInsertPolicy(QComboBox::NoInsert);
    auto edicao = [aba](const char* nome) {
        auto* e = new QLineEdit(aba);
        e->setObjectName(QString::fromLatin1(nome));
        return e;
    };
    auto valor = [aba](const char* nome, int casas) {
        auto* e = new ValorEdit(aba, casas);
        e->setObjectName(QString::fromLatin1(nome));
        return e;
    };
    Edit15 = edicao("Edit15");
    Edit16 = edicao("Edit16");
    Edit17 = valor("Edit17", 3);
    Edit19 = valor("Edit19", 3);
    cxImageComboBox2 = new QComboBox(aba);
    cxImageComboBox2->setObjectName(QStringLiteral("cxImageComboBox2"));
    cxImageComboBox2->addItem(QStringLiteral("Não"), QStringLiteral("N"));
    cxImageComboBox2->addItem(QStringLiteral("Sim"), QStringLiteral("S"));
    cxCurrencyEdit16 = valor("cxCurrencyEdit16", 2);
    cxCurrencyEdit13 = valor("cxCurrencyEdit13", 2);
    cxCurrencyEdit14 = valor("cxCurrencyEdit14", 2);
    cxCurrencyEdit15 = valor("cxCurrencyEdit15", 2);
    cxDateEdit1 = edicao("cxDateEdit1");
    cxDateEdit2 = edicao("cxDateEdit2");
    cxDateEdit1->setReadOnly(true);
    cxDateEdit2->setReadOnly(true);
    campos->addRow(QStringLiteral("Deposito"), cxLookupComboBox7);
    campos->addRow(QStringLiteral("Localização"), Edit15);
    campos->addRow(QStringLiteral("Estoq. minimo"), Edit17);
    campos->addRow(QStringLiteral("Estoq. Maximo"), Edit19);
    campos->addRow(QStringLiteral("Tempo de Entrega"), Edit16);
    campos->addRow(QStringLiteral("Mostruario"), cxImageComboBox2);
    campos->addRow(QStringLiteral("Vlr. Venda"), cxCurrencyEdit16);
    campos->addRow(QStringLiteral("Vlr. A vista"), cxCurrencyEdit13);
    campos->addRow(QStringLiteral("Vlr Tabela 3"), cxCurrencyEdit14);
    campos->addRow(QStringLiteral("Vlr Tabela 4"), cxCurrencyEdit15);
    campos->addRow(QStringLiteral("Ult. Compra"), cxDateEdit1);
    campos->addRow(QStringLiteral("Ult. Venda"), cxDateEdit2);
    auto* botoes = new QHBoxLayout;
    BBConf = new QPushButton(QStringLiteral("Confirmar"), aba);
    BBConf->setObjectName(QStringLiteral("BBConf"));
    BBCancel = new QPushButton(QStringLiteral("Cancelar"), aba);
    BBCancel->setObjectName(QStringLiteral("BBCancel"));
    for (QPushButton* b : {BBConf, BBCancel}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    botoes->addStretch();
    v->addLayout(botoes);

    cxGrid7 = new Grade(aba);
    cxGrid7->setObjectName(QStringLiteral("cxGrid7"));
    QStringList titulos;
    for (const ColunaEstoque& c : kColunasEstoque) titulos << QString::fromUtf8(c.titulo);
    auto* modelo = new EstocagemModelo(titulos, cxGrid7);
    modelo->podePreco = [this] { return PrecoGravavel(); };
    modelo->gravar = [this](int linha, int coluna, const QVariant& valor) { return CelulaGravar(linha, coluna, valor); };
    for (int c = 0; c < kColunasTotal; ++c)
        if (kColunasEstoque[c].tipo == Tipo::Preco) modelo->definirCasas(c, 2);
        else if (kColunasEstoque[c].tipo == Tipo::Numero) modelo->definirCasas(c, 3);
    ADOQEstocagem = modelo;
    cxGrid7->definirModelo(modelo);
    cxGrid7->tabela()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed);
    v->addWidget(cxGrid7, 1);

    connect(BBConf, &QPushButton::clicked, this, ui::guardado([this] { BBConfClick(); }));
    connect(BBCancel, &QPushButton::clicked, this, ui::guardado([this] { BBCancelClick(); }));
    connect(cxGrid7, &Grade::linhaMudou, this, ui::guardado([this](int linha) { LinhaMostrar(linha); }));
    for (QObject* o : std::initializer_list<QObject*>{Edit15, Edit16, cxGrid7->tabela()}) o->installEventFilter(this);
    f_->DepositoInexistente = [this] { return DepositoInexistente(); };
    f_->EstoqueLinhaGravar = [this] { return cxLookupComboBox7->currentText().trimmed().isEmpty() || BBConfClick(); };
}

bool CadProdEstoque::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusOut && f_->isVisible() && ui::CampoDeixado(e)) {
        // Only the first 15 characters fit the location.
        if (o == Edit15 && Edit15->text().size() > 15) Edit15->setText(Edit15->text().left(15));
        else if (o == Edit16) ui::Protegido([this] { f_->CodigoBarrasVerificar(); });
    }
    if (o == cxGrid7->tabela() && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        ui::Protegido([this] { LocalEstoqueExcluir(); });
        return true;
    }
    return QObject::eventFilter(o, e);
}

void CadProdEstoque::ParametrosAplicar()
{
    const CadProdParametros& p = f_->Parametros;
    auto* campos = qobject_cast<QFormLayout*>(static_cast<QVBoxLayout*>(f_->cxTabSheet2->layout())->itemAt(0)->layout());
    const QString nomes[] = {p.tab1Nome, p.tab2Nome, p.tab3Nome, p.tab4Nome};
    ValorEdit* precos[] = {cxCurrencyEdit16, cxCurrencyEdit13, cxCurrencyEdit14, cxCurrencyEdit15};
    for (int i = 0; i < 4; ++i) {
        // The first always shows; the others only under a name of the company's.
        const bool visivel = i == 0 || !nomes[i].isEmpty();
        const QString titulo = nomes[i].isEmpty() ? QString::fromUtf8(kColunasEstoque[3 + i].titulo) : nomes[i];
        if (campos) {
            campos->setRowVisible(precos[i], visivel);
            if (auto* l = qobject_cast<QLabel*>(campos->labelForField(precos[i]))) l->setText(titulo);
        }
        ADOQEstocagem->definirTitulo(3 + i, titulo);
        cxGrid7->colunaVisivel(3 + i, visivel);
    }
}

void CadProdEstoque::Abrir()
{
    SqlQuery q(&f_->ADOCTabelas);
    q.setText(DepositosSql());
    q.open();
    {
        const QSignalBlocker b(cxLookupComboBox7);
        cxLookupComboBox7->clear();
        for (q.first(); !q.eof(); q.next())
            cxLookupComboBox7->addItem(q.field(QStringLiteral("DEPONOME")).asTrimmed(), q.field(QStringLiteral("DEPOSITO")).asInt());
        cxLookupComboBox7->setCurrentIndex(-1);
        cxLookupComboBox7->setEditText(QString());
    }
    for (ValorEdit* e : {cxCurrencyEdit16, cxCurrencyEdit13, cxCurrencyEdit14, cxCurrencyEdit15}) e->setEnabled(PrecoGravavel());
    if (f_->ProdutoNovo()) BBCancelClick();
    lidas_.clear();
    EstocagemAbrir();
}

ComoLidoLinha& CadProdEstoque::linhaLida(qint64 deposito)
{
    const auto it = lidas_.find(deposito);
    if (it != lidas_.end()) return it->second;
    // As the list shows it: its row of the deposit, or none.
    ComoLidoLinha l(QStringLiteral("PRODUTO_LOCAL"), {{QStringLiteral("PRODUTO"), CadProd.CadProdProduto}, {QStringLiteral("DEPOSITO"), deposito}},
                    EstoqueColunas());
    l.lerAusente();
    for (int r = 0; r < ADOQEstocagem->rowCount(); ++r) {
        if (depositoDaLinha(r) != deposito) continue;
        QVariantMap linha;
        for (int c = kColunasTotal - 1; c >= 0; --c) linha.insert(QLatin1String(kColunasEstoque[c].campo), ADOQEstocagem->valor(r, c));
        l.ler(linha);
        break;
    }
    return lidas_.emplace(deposito, std::move(l)).first->second;
}

void CadProdEstoque::EstocagemAbrir(qint64 deposito)
{
    SqlQuery q(&f_->ADOCTabelas);
    q.setText(EstocagemSql());
    q.setParam(QStringLiteral("PRO"), CadProd.CadProdProduto);
    q.open();
    ResultSet rs = q.takeResult();
    QVector<int> origem;
    for (const ColunaEstoque& c : kColunasEstoque) origem << rs.indice(QString::fromLatin1(c.campo));
    colDeposito_ = rs.indice(QStringLiteral("DEPOSITO"));
    ADOQEstocagem->carregar(std::move(rs.linhas), origem);
    int linha = ADOQEstocagem->rowCount() > 0 ? 0 : -1;
    for (int i = 0; deposito >= 0 && i < ADOQEstocagem->rowCount(); ++i)
        if (depositoDaLinha(i) == deposito) linha = i;
    if (linha >= 0) {
        cxGrid7->linhaDefinir(linha);
        LinhaMostrar(linha);
    }
}

qint64 CadProdEstoque::depositoDaLinha(int linha) const
{
    return colDeposito_ < 0 ? -1 : ADOQEstocagem->origemValor(linha, colDeposito_).toLongLong();
}

int CadProdEstoque::depositoIndice(const QString& nome) const
{
    const QString n = nome.trimmed();
    for (int i = 0; i < cxLookupComboBox7->count(); ++i)
        if (cxLookupComboBox7->itemText(i).compare(n, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void CadProdEstoque::LinhaMostrar(int linha)
{
    if (linha < 0 || linha >= ADOQEstocagem->rowCount()) return;
    auto campo = [this, linha](const char* nome) {
        for (int c = 0; c < kColunasTotal; ++c)
            if (qstrcmp(kColunasEstoque[c].campo, nome) == 0) return ADOQEstocagem->valor(linha, c);
        return QVariant();
    };
    auto quantidade = [](ValorEdit* e, const QVariant& v) {
        if (v.isNull()) e->clear();
        else e->definirValor(Money::fromVariant(v));
    };
    Edit15->setText(campo("LOCALIZ").toString().trimmed());
    quantidade(Edit17, campo("ESTMIN"));
    quantidade(Edit19, campo("ESTMAX"));
    Edit16->setText(campo("TEMENT").toString().trimmed());
    cxDateEdit1->setText(EstoqueDataTexto(campo("ULTCOM")));
    cxDateEdit2->setText(EstoqueDataTexto(campo("ULTVEN")));
    quantidade(cxCurrencyEdit16, campo("VALVENP"));
    quantidade(cxCurrencyEdit13, campo("VALVENA"));
    quantidade(cxCurrencyEdit14, campo("VLRTAB3"));
    quantidade(cxCurrencyEdit15, campo("VLRTAB4"));
    cxImageComboBox2->setCurrentIndex(campo("MOSTSN").toString().trimmed().toUpper() == QLatin1String("S") ? 1 : 0);
    const QSignalBlocker b(cxLookupComboBox7);
    const int i = depositoIndice(campo("DEPONOME").toString());
    cxLookupComboBox7->setCurrentIndex(i);
    cxLookupComboBox7->setEditText(campo("DEPONOME").toString().trimmed());
}

bool CadProdEstoque::DepositoInexistente() const
{
    const QString nome = cxLookupComboBox7->currentText().trimmed();
    return !nome.isEmpty() && depositoIndice(nome) < 0;
}

bool CadProdEstoque::BBConfClick()
{
    const QString nome = cxLookupComboBox7->currentText().trimmed();
    if (nome.isEmpty()) {
        ui::Erro(QStringLiteral("O Deposito deve ser informado!"));
        f_->cxPageControl1->setCurrentWidget(f_->cxTabSheet2);
        FocoDefinir(cxLookupComboBox7);
        return false;
    }
    const int i = depositoIndice(nome);
    if (i < 0) {
        ui::Informar(QStringLiteral("Deposito informado não esta cadastrado!"));
        f_->cxPageControl1->setCurrentWidget(f_->cxTabSheet2);
        FocoDefinir(cxLookupComboBox7);
        return false;
    }
    const qint64 deposito = cxLookupComboBox7->itemData(i).toLongLong();
    const qint64 produto = CadProd.CadProdProduto;
    bool existe = false;
    {
        SqlQuery q(&f_->ADOCTabelas);
        q.setText(LocalExisteSql());
        bindLinha(q, produto, deposito);
        q.open();
        existe = !q.isEmpty();
    }
    // The fields may hold another store's prices (the row focused last): without
    // the right they are not this store's to write.
    const bool precos = PrecoGravavel();
    Db::Linha linha{QStringLiteral("PRODUTO_LOCAL"),
                    {{QStringLiteral("PRODUTO"), produto}, {QStringLiteral("DEPOSITO"), deposito}},
                    {{QStringLiteral("LOCALIZ"), Edit15->text().left(15)},
                     {QStringLiteral("ESTMIN"), QVariant::fromValue(Edit17->valor())},
                     {QStringLiteral("ESTMAX"), QVariant::fromValue(Edit19->valor())},
                     {QStringLiteral("TEMENT"), Edit16->text()},
                     {QStringLiteral("MOSTSN"), cxImageComboBox2->currentData().toString()}},
                    {{QStringLiteral("ESTMIN"), 3}, {QStringLiteral("ESTMAX"), 3}}};
    if (precos) {
        const std::pair<const char*, ValorEdit*> campos[] = {
            {"VALVENP", cxCurrencyEdit16}, {"VALVENA", cxCurrencyEdit13}, {"VLRTAB3", cxCurrencyEdit14}, {"VLRTAB4", cxCurrencyEdit15}};
        for (const auto& [coluna, campo] : campos) linha.enviado.insert(QString::fromLatin1(coluna), QVariant::fromValue(campo->valor()));
    }
    // The row goes only over it as the list showed it (or, absent there, in
    // only where it is still absent); after this tab's own write, over what
    // that write set. Another workstation's change since refuses the write,
    // and the list shows the server's rows. The store's row of the product,
    // made or changed: an earlier write of it whose outcome stayed unknown is
    // settled first (the same values found there stand: nothing is sent).
    ComoLidoLinha& lida = linhaLida(deposito);
    try {
        ComoLidoGravar(lida, Db::Registro(QStringLiteral("produto.local"), {produto, deposito}), QStringLiteral("a linha do depósito"),
                       Db::Envio{linha.enviado, QStringLiteral("depósito ") + nome, {}}, linha.enviado,
                       [&] {
                           // A row this tab's own write left is changed, not inserted again.
                           const bool nova = !existe && !lida.lida();
                           SqlQuery q(&DM1->ADOCExecut);
                           q.setText(nova ? EstoqueInserirSql(precos) : EstoqueAtualizarSql(precos));
                           for (auto i = linha.enviado.cbegin(); i != linha.enviado.cend(); ++i) q.setParam(i.key(), i.value());
                           bindLinha(q, produto, deposito);
                           q.execSql();
                           return QVariant();
                       },
                       Db::ConferirLinhaAcima(linha));
    } catch (const DbError& e) {
        const QString oQue = QString::fromUtf8("O depósito ") + nome;
        if (!AlteradaFora(e, deposito, lida.ausente() ? ComoLidoMensagemGravadoFora(oQue + QStringLiteral(" foi gravado")) : ComoLidoMensagem(oQue)))
            throw;
        return false;
    }
    EstocagemAbrir(deposito);
    if (f_->cxPageControl1->currentWidget() == f_->cxTabSheet2) FocoDefinir(Edit15);
    return true;
}

void CadProdEstoque::BBCancelClick()
{
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{Edit15, Edit16, Edit17, Edit19, cxCurrencyEdit16, cxCurrencyEdit13,
                                                          cxCurrencyEdit14, cxCurrencyEdit15, cxDateEdit1, cxDateEdit2})
        e->clear();
    cxImageComboBox2->setCurrentIndex(0);
    const QSignalBlocker b(cxLookupComboBox7);
    cxLookupComboBox7->setCurrentIndex(-1);
    cxLookupComboBox7->setEditText(QString());
}

void CadProdEstoque::LocalEstoqueExcluir()
{
    const int linha = cxGrid7->linhaAtual();
    if (linha < 0 || linha >= ADOQEstocagem->rowCount()) return;
    if (!ui::Confirmar(QStringLiteral("Deseja Excluir este Registo?"))) return;
    const qint64 produto = CadProd.CadProdProduto, deposito = depositoDaLinha(linha);
    Db::Linha excluida{QStringLiteral("PRODUTO_LOCAL"), {{QStringLiteral("PRODUTO"), produto}, {QStringLiteral("DEPOSITO"), deposito}}, {}};
    excluida.exclusao = true;
    // The row goes only as the list showed what this tab writes of it (or as
    // this tab's own write left it): another workstation's change since
    // refuses the delete. Gone is gone: a lost answer is read back by the row
    // being no longer there.
    const QString nome = ADOQEstocagem->valor(linha, kColunaDeposito).toString().trimmed();
    try {
        ComoLidoGravar(linhaLida(deposito), Db::Registro(QStringLiteral("produto.local"), {produto, deposito}),
                       QStringLiteral("a exclusão do depósito"),
                       Db::Envio{{{QStringLiteral("EXCLUIR"), deposito}}, QStringLiteral("depósito ") + nome, {}}, {},
                       [&] {
                           SqlQuery q(&DM1->ADOCExecut);
                           q.setText(EstoqueExcluirSql());
                           bindLinha(q, produto, deposito);
                           q.execSql();
                           return QVariant();
                       },
                       Db::ConferirLinhaAcima(excluida));
    } catch (const DbError& e) {
        if (!AlteradaFora(e, deposito, ComoLidoMensagem(QString::fromUtf8("O depósito ") + nome))) throw;
        return;
    }
    const int proxima = EstoqueLinhaAposExcluir(linha, ADOQEstocagem->rowCount());
    EstocagemAbrir(proxima >= 0 ? depositoDaLinha(proxima) : -1);
}

bool CadProdEstoque::AlteradaFora(const DbError& e, qint64 deposito, const QString& mensagem)
{
    if (!ComoLidoAlterado(e)) return false;
    // Nothing was written: the list shows the server's rows, as read now, then the operator is told.
    lidas_.clear();
    ui::Protegido([this, deposito] { EstocagemAbrir(deposito); });
    f_->cxPageControl1->setCurrentWidget(f_->cxTabSheet2);
    ui::Informar(mensagem);
    return true;
}

bool CadProdEstoque::PrecoGravavel() const
{
    // A price of a store is a price: every road that writes one (the fields,
    // the grid, Confirmar) follows the right to change prices, as the panel does.
    return f_->DireitoPreco;
}

bool CadProdEstoque::CelulaGravar(int linha, int coluna, const QVariant& valor)
{
    const QString sql = EstoqueCelulaSql(QString::fromLatin1(kColunasEstoque[coluna].campo));
    if (sql.isEmpty()) return false;
    if (kColunasEstoque[coluna].tipo == Tipo::Preco && !PrecoGravavel()) return false;
    const QString campo = QString::fromLatin1(kColunasEstoque[coluna].campo);
    const qint64 produto = CadProd.CadProdProduto, deposito = depositoDaLinha(linha);
    const QVariantMap p{{QStringLiteral("VAL"), valor}, {QStringLiteral("PRO"), produto}, {QStringLiteral("DEP"), deposito}};
    const Db::Linha celula{QStringLiteral("PRODUTO_LOCAL"),
                           {{QStringLiteral("PRODUTO"), produto}, {QStringLiteral("DEPOSITO"), deposito}},
                           {{campo, ValorVincular(valor)}}};
    // One store's row of the product: a lost answer is read back by the value
    // the column holds now (already holding it, nothing is sent), and the list
    // shows the server's row after a failure.
    Db::Leitura lidaCelula = Db::ConferirLinhaAcima(celula);
    lidaCelula.lerAntes = true;
    // The cell goes only over the row as the grid showed it (or as this tab's
    // own write left it): another workstation's change since refuses it, and
    // the list shows the server's row.
    ComoLidoLinha& lida = linhaLida(deposito);
    bool alterada = false;
    const bool feito = ui::Protegido([&] {
        try {
            ComoLidoGravar(lida, Db::Registro(QStringLiteral("produto.local"), {produto, deposito}), QStringLiteral("o valor da loja"),
                           Db::Envio{{{QStringLiteral("COLUNA"), campo}, {QStringLiteral("VAL"), ValorVincular(valor)}},
                                     QString::fromUtf8(kColunasEstoque[coluna].titulo), {}},
                           {{campo, valor}},
                           [&] {
                               SqlQuery q(&DM1->ADOCExecut);
                               q.setText(sql);
                               for (auto i = p.begin(); i != p.end(); ++i) q.setParam(i.key(), i.value());
                               q.execSql();
                               return QVariant();
                           },
                           lidaCelula);
        } catch (const DbError& e) {
            if (!ComoLidoAlterado(e)) throw;
            alterada = true;
        }
    });
    if (alterada) {
        lidas_.clear();
        QTimer::singleShot(0, this, [this, deposito] { ui::Protegido([this, deposito] { EstocagemAbrir(deposito); }); });
        ui::Informar(ComoLidoMensagem(QString::fromUtf8("O depósito ") + ADOQEstocagem->valor(linha, kColunaDeposito).toString().trimmed()));
        return false;
    }
    if (!feito) QTimer::singleShot(0, this, [this, deposito] { ui::Protegido([this, deposito] { EstocagemAbrir(deposito); }); });
    return feito;
}
