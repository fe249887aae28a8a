/*
 * Builds the tab for two paint systems, Sherwin Williams and Eucatex, each with a type (none, base
 * or colourant) and four pickers whose lists are read from FormulaSW or Formula_eucatex. Each
 * system is a Sistema whose indice places its slots in the form's TintaTextos: the type letter at
 * indice and picker i's remembered value at indice+1+i. listaEncher reads a list only when what it
 * depends on changed, and lembradoMostrar then reselects the remembered value. Leaving a picker
 * (PickerDeixar) remembers its text and refills the pickers below it. Carregar applies a loaded
 * type, and cxTabSheet20Show fills the lists when the tab opens.
 */
#include "UCadProdTintometria.h"

#include "UCadProd.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/SqlQuery.h"
#include "platform/ui/Ui.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Index of a picker in Sistema::combos. Measure, base and product each depend on the one before;
// the colourant depends on none.
enum Picker : int { Medida = 0, Base, Produto, Corante };
}

QString TintaSwCapacidadesSql() { return QStringLiteral("SELECT distinct convert(int,CAPACIDADE) CAPACIDADE FROM FormulaSW ORDER BY CAPACIDADE"); }
QString TintaSwBasesSql(const QString& capacidade) { return QStringLiteral("SELECT distinct BASE FROM FormulaSW where CAPACIDADE=") + SqlTexto(capacidade); }
QString TintaSwProdutosSql(const QString& capacidade, const QString& base)
{
    return QStringLiteral("SELECT distinct PRODUTO FROM FormulaSW where CAPACIDADE=") + SqlTexto(capacidade) + QStringLiteral(" and BASE=") +
           SqlTexto(base) + QStringLiteral(" Order by PRODUTO");
}
QString TintaSwCorantesSql() { return QStringLiteral("SELECT distinct CORANTE FROM FormulaSW Order by CORANTE"); }
QString TintaEucEmbalagensSql() { return QStringLiteral("select distinct embalagem from Formula_eucatex ORDER BY embalagem"); }
QString TintaEucBasesSql(const QString& embalagem)
{
    return QStringLiteral("select distinct base from Formula_eucatex where embalagem=") + SqlTexto(embalagem) + QStringLiteral(" Order by base");
}
QString TintaEucProdutosSql(const QString& embalagem, const QString& base)
{
    return QStringLiteral("select distinct cod_produto from Formula_eucatex where embalagem=") + SqlTexto(embalagem) + QStringLiteral(" and base=") +
           SqlTexto(base) + QStringLiteral(" Order by cod_produto");
}

CadProdTintometria::CadProdTintometria(TFCadProd* form) : QObject(form), f_(form)
{
    setObjectName(QStringLiteral("CadProdTintometria"));
    auto* raiz = new QVBoxLayout(f_->cxTabSheet20);
    cxPageControl5 = new QTabWidget(f_->cxTabSheet20);
    cxPageControl5->setObjectName(QStringLiteral("cxPageControl5"));
    raiz->addWidget(cxPageControl5);

    auto pagina = [this](const char* nome, const QString& titulo, const char* grupo, const std::array<const char*, 4>& nomes,
                         const std::array<const char*, 4>& rotulos, QButtonGroup*& radios, std::array<QComboBox*, 4>& combos) {
        auto* p = new QWidget(cxPageControl5);
        p->setObjectName(QLatin1String(nome));
        cxPageControl5->addTab(p, titulo);
        auto* l = new QVBoxLayout(p);
        auto* caixa = new QGroupBox(QStringLiteral("Tipo"), p);
        auto* cl = new QHBoxLayout(caixa);
        radios = new QButtonGroup(caixa);
        radios->setObjectName(QLatin1String(grupo));
        for (auto [texto, id] : {std::pair<const char*, char>{"Sem Tintometria", 'N'}, {"Base", 'B'}, {"Corante", 'C'}}) {
            auto* r = new QRadioButton(QString::fromUtf8(texto), caixa);
            r->setObjectName(QLatin1String(grupo) + QLatin1Char(id));
            radios->addButton(r, id);
            cl->addWidget(r);
        }
        radios->button('N')->setChecked(true);
        l->addWidget(caixa);
        auto* campos = new QFormLayout;
        for (int i = 0; i < 4; ++i) {
            auto* c = new QComboBox(p);
            c->setObjectName(QLatin1String(nomes[i]));
            combos[i] = c;
            campos->addRow(QString::fromUtf8(rotulos[i]), c);
        }
        l->addLayout(campos);
        l->addStretch(1);
        return p;
    };
    std::array<QComboBox*, 4> sw{}, euc{};
    cxTabSheet24 = pagina("cxTabSheet24", QStringLiteral("sherwin williams"), "cxRadioGroup3",
                          {"cxComboBox15", "cxComboBox16", "cxComboBox17", "cxComboBox18"}, {"Medida", "Base", "Nome da Base", "Corante"},
                          cxRadioGroup3, sw);
    cxTabSheet6 = pagina("cxTabSheet6", QStringLiteral("Eucatex"), "cxRadioGroup4",
                         {"cxComboBox19", "cxComboBox20", "cxComboBox21", "cxComboBox22"}, {"Medida", "Base", "Produto", "Corante"},
                         cxRadioGroup4, euc);
    cxComboBox15 = sw[0], cxComboBox16 = sw[1], cxComboBox17 = sw[2], cxComboBox18 = sw[3];
    cxComboBox19 = euc[0], cxComboBox20 = euc[1], cxComboBox21 = euc[2], cxComboBox22 = euc[3];
    // The Eucatex colourant offers its numbers and also takes a typed one.
    cxComboBox22->setEditable(true);
    // indice 0 places SW in TintaTextos[0..4] and 5 places Eucatex in [5..9], so Eucatex's
    // remembered base is at 5+1+1 = 7. The flag selects the Eucatex queries and the fixed
    // colourant list.
    SW = Sistema{cxRadioGroup3, sw, 0, false, {}, {}};
    Eucatex = Sistema{cxRadioGroup4, euc, 5, true, {}, {}};

    for (Sistema* s : {&SW, &Eucatex}) {
        connect(s->tipo, &QButtonGroup::idClicked, this, ui::guardado([this, s](int) { TipoEscolher(*s); }));
        for (QComboBox* c : s->combos) {
            // The editable colourant takes focus in its line edit, so that edit is filtered too.
            // It exists here because setEditable came first.
            c->installEventFilter(this);
            if (c->lineEdit()) c->lineEdit()->installEventFilter(this);
        }
    }
    Limpar();
}

CadProdTintometria::~CadProdTintometria()
{
    for (Sistema* s : {&SW, &Eucatex})
        for (QComboBox* c : s->combos) {
            c->removeEventFilter(this);
            if (c->lineEdit()) c->lineEdit()->removeEventFilter(this);
        }
}

bool CadProdTintometria::eventFilter(QObject* o, QEvent* e)
{
    // A picker or its line edit losing focus while the form shows runs PickerDeixar for that
    // system and index.
    if (e->type() == QEvent::FocusOut && f_->isVisible() && ui::CampoDeixado(e)) {
        for (Sistema* s : {&SW, &Eucatex})
            for (int i = 0; i < 4; ++i)
                if (o == s->combos[i] || (s->combos[i]->lineEdit() && o == s->combos[i]->lineEdit()))
                    ui::Protegido([this, s, i] { PickerDeixar(*s, i); });
    }
    return QObject::eventFilter(o, e);
}

QString& CadProdTintometria::lembrado(Sistema& s, int picker) { return f_->TintaTextos[s.indice + 1 + picker]; }

QChar CadProdTintometria::tipo(const Sistema& s) const
{
    const int id = s.tipo->checkedId();
    // checkedId() is -1 with nothing checked, so that case and any other id read as 'N'.
    return id == 'B' || id == 'C' ? QChar(id) : QLatin1Char('N');
}

// Leaves the picker with nothing chosen, editable text included.
void CadProdTintometria::esvaziar(QComboBox* c)
{
    c->setCurrentIndex(-1);
    if (c->isEditable()) c->setEditText(QString());
}

// Forgets every cached list, so each is read again when next needed; TintaTextos is not touched.
void CadProdTintometria::Limpar()
{
    for (Sistema* s : {&SW, &Eucatex}) {
        s->lido.fill(QString());
        s->carregado.fill(false);
        for (QComboBox* c : s->combos) c->clear();
        s->tipo->button('N')->setChecked(true);
        for (QComboBox* c : s->combos) c->setVisible(false);
    }
}

void CadProdTintometria::Carregar()
{
    for (Sistema* s : {&SW, &Eucatex}) {
        // The stored letter is normalised and written back: " b" becomes "B", and an empty or
        // unknown value becomes "N". Only the pickers of that type are shown; their lists are not
        // filled here.
        const QString t = f_->TintaTextos[s->indice].trimmed().toUpper();
        const char id = t == QLatin1String("B") ? 'B' : t == QLatin1String("C") ? 'C' : 'N';
        s->tipo->button(id)->setChecked(true);
        f_->TintaTextos[s->indice] = QString(QLatin1Char(id));
        s->combos[Medida]->setVisible(id == 'B');
        s->combos[Base]->setVisible(id == 'B');
        s->combos[Produto]->setVisible(id == 'B');
        s->combos[Corante]->setVisible(id == 'C');
    }
}

// The list of one picker for what is chosen above it; read again only when that changed.
void CadProdTintometria::listaEncher(Sistema& s, int picker)
{
    QComboBox* c = s.combos[picker];
    const QString medida = s.combos[Medida]->currentText().trimmed(), base = s.combos[Base]->currentText().trimmed();
    // chave is what the list depends on: empty for the measure and the SW colourant, so they are
    // read once; the measure for bases; measure and base joined by a newline for products.
    QString chave, sql;
    switch (picker) {
    case Medida: sql = s.eucatex ? TintaEucEmbalagensSql() : TintaSwCapacidadesSql(); break;
    case Base:
        chave = medida;
        sql = s.eucatex ? TintaEucBasesSql(medida) : TintaSwBasesSql(medida);
        break;
    case Produto:
        chave = medida + QLatin1Char('\n') + base;
        sql = s.eucatex ? TintaEucProdutosSql(medida, base) : TintaSwProdutosSql(medida, base);
        break;
    default:
        // The Eucatex colourant has no query: it holds the numbers 1 to 11, added once.
        if (s.eucatex) {
            if (!s.carregado[picker]) {
                c->clear();
                for (int i = 1; i <= 11; ++i) c->addItem(QString::number(i));
                s.carregado[picker] = true;
            }
            return;
        }
        sql = TintaSwCorantesSql();
    }
    // A list is kept while it was loaded for the same key. A base list read for one measure is
    // read again once another measure is chosen.
    if (s.carregado[picker] && s.lido[picker] == chave) return;
    SqlQuery& q = DM1->Abrir(sql);
    QStringList itens;
    // The empty Eucatex colourant name is never used, because that case returned above.
    static const char* const colunas[2][4] = {{"CAPACIDADE", "BASE", "PRODUTO", "CORANTE"}, {"embalagem", "base", "cod_produto", ""}};
    const QString coluna = QLatin1String(colunas[s.eucatex ? 1 : 0][picker]);
    for (q.first(); !q.eof(); q.next()) itens << q.field(coluna).asTrimmed();
    q.close();
    c->clear();
    c->addItems(itens);
    // A refilled list selects nothing; callers then reselect the remembered value with
    // lembradoMostrar.
    esvaziar(c);
    s.lido[picker] = chave;
    s.carregado[picker] = true;
}

void CadProdTintometria::lembradoMostrar(Sistema& s, int picker)
{
    QComboBox* c = s.combos[picker];
    const QString v = lembrado(s, picker).trimmed();
    const int i = v.isEmpty() ? -1 : c->findText(v);
    // An editable picker shows the remembered text even when the list lacks it.
    if (c->isEditable()) {
        c->setCurrentIndex(i);
        c->setEditText(v);
        return;
    }
    // A value the list does not hold leaves the picker empty.
    c->setCurrentIndex(i);
}

// Capacity, then base and product as far as the remembered values go.
void CadProdTintometria::baseCascata(Sistema& s)
{
    listaEncher(s, Medida);
    lembradoMostrar(s, Medida);
    // Nothing below an empty measure is filled. Bases are filled only when one is remembered, and
    // products only when one is remembered and a base was found.
    if (s.combos[Medida]->currentText().trimmed().isEmpty()) return;
    if (!lembrado(s, Base).trimmed().isEmpty()) {
        listaEncher(s, Base);
        lembradoMostrar(s, Base);
    }
    if (!lembrado(s, Produto).trimmed().isEmpty() && !s.combos[Base]->currentText().trimmed().isEmpty()) {
        listaEncher(s, Produto);
        lembradoMostrar(s, Produto);
    }
}

void CadProdTintometria::cxTabSheet20Show()
{
    // TipoEscolher below repeats this work for SW; lists whose key is unchanged are not read
    // again, by the check in listaEncher.
    if (tipo(SW) == QLatin1Char('B')) baseCascata(SW);
    else if (tipo(SW) == QLatin1Char('C')) {
        listaEncher(SW, Corante);
        lembradoMostrar(SW, Corante);
    }
    TipoEscolher(SW);
    TipoEscolher(Eucatex);
}

void CadProdTintometria::TipoEscolher(Sistema& s)
{
    const QChar t = tipo(s);
    f_->TintaTextos[s.indice] = QString(t);
    // Emptying a picker here keeps its remembered value.
    if (t == QLatin1Char('N')) {
        for (QComboBox* c : s.combos) {
            esvaziar(c);
            c->setVisible(false);
        }
        return;
    }
    const bool base = t == QLatin1Char('B');
    // Type 'B' shows measure, base and product and empties the colourant; 'C' does the reverse.
    // Switching back reselects the remembered values through baseCascata or lembradoMostrar.
    for (int p : {int(Medida), int(Base), int(Produto)}) {
        s.combos[p]->setVisible(base);
        if (!base) esvaziar(s.combos[p]);
    }
    s.combos[Corante]->setVisible(!base);
    if (base) {
        esvaziar(s.combos[Corante]);
        baseCascata(s);
    } else {
        listaEncher(s, Corante);
        lembradoMostrar(s, Corante);
    }
}

void CadProdTintometria::PickerDeixar(Sistema& s, int picker)
{
    const QString texto = s.combos[picker]->currentText().trimmed();
    if (picker == Medida) {
        // An unchanged measure does nothing. Otherwise bases are read for the new measure and the
        // remembered base is reselected, left empty if the new list lacks it.
        if (texto == lembrado(s, Medida).trimmed()) return;
        listaEncher(s, Base);
        lembradoMostrar(s, Base);
        if (!s.combos[Base]->currentText().trimmed().isEmpty() && !lembrado(s, Produto).trimmed().isEmpty()) {
            listaEncher(s, Produto);
            lembradoMostrar(s, Produto);
        } else {
            s.combos[Produto]->clear();
            s.carregado[Produto] = false;
        }
        lembrado(s, Medida) = texto;
    } else if (picker == Base) {
        if (texto == lembrado(s, Base).trimmed()) return;
        listaEncher(s, Produto);
        lembrado(s, Base) = texto;
        lembradoMostrar(s, Produto);
    } else {
        // Product and colourant feed no picker, so their text is only remembered.
        lembrado(s, picker) = texto;
    }
}

// Runs PickerDeixar for the picker that holds focus as if it were left. The parent() test matches
// the editable picker's line edit. foco must not be null.
void CadProdTintometria::SaidaPendente(QWidget* foco)
{
    for (Sistema* s : {&SW, &Eucatex})
        for (int i = 0; i < 4; ++i)
            if (foco == s->combos[i] || foco->parent() == s->combos[i]) PickerDeixar(*s, i);
}
