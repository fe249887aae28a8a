/*
 * Builds and runs the agenda search. FiltroLer copies the filter fields into an AgendaFiltro,
 * AgendaCondicaoMontar turns that into SQL terms, and Pesquisar appends those terms to the fixed
 * join from AgendaBaseSql, opens ADOQAgenda and loads one grid row per record. FormShow is handed
 * to ui::Abertura::instalar; it binds the query to DM1's connection, resets the filters, puts
 * today as the end of the scheduled range and searches once. A bad date stops the search before
 * the query is touched and moves the cursor to that field. New and Alter open TFCompromisso
 * modally, passing the code through Compromisso.CompromissoCodigo.
 */
#include "UAgenda.h"
#include "UBotao.h"

#include "UCompromisso.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Grid column positions, in the same order as the titles given to TabelaModelo and the values
// Pesquisar pushes for each row. ColAgenda and ColSituacao hold one-letter codes that
// definirImagem maps to icons.
enum Coluna { ColAgenda, ColSituacao, ColAgendado, ColLancamento, ColAssunto, ColAcao, ColTipo, ColStatus, ColConcluido, ColUsuario };

// The date fields take day, month and year; an empty mask is no filter.
QString DigitosData(const QString& texto) { return NumerosExtrair(texto); }

// Parses strictly as dd/MM/yyyy after trimming. Any other text, or an impossible day such as the
// 31st of February, gives an invalid QDate.
QDate DataLer(const QString& texto)
{
    return QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// The fixed part of the query joins each follow-up to its user, action, type and status, so a row
// with no match in any of those tables is left out. The Where clause already has terms, so every
// condition added later starts with " and".
QString AgendaBaseSql()
{
    return QStringLiteral("Select CODACOM,ASSUNTO,DATLANC,DATAGEN,DATSOLU,USUARIO,ACANOM,TIPNOM,STANOM,CONCLU From "
                          "ACOMPANHAMENTO,USUARIO,ACOMPANHAMENTO_ACAO,ACOMPANHAMENTO_TIPO,ACOMPANHAMENTO_STATUS Where "
                          "ACOMPANHAMENTO.USUCOD = USUARIO.USUCOD and TIPACO = TIPCOD and ACAACO = ACACOD and STATUS = STACOD");
}

// Text filters become LIKE '%text%' terms, with quotes doubled by AspasDuplicar, and dates are
// compared as yyyy-MM-dd strings. The first unreadable date stops the build. It is returned in
// campoInvalido together with the partial sql, which the caller must discard.
AgendaCondicao AgendaCondicaoMontar(const AgendaFiltro& f)
{
    AgendaCondicao c;
    switch (f.situacao) {
    case 0: c.sql = QStringLiteral(" and CONCLU = 'A'"); break;
    case 1: c.sql = QStringLiteral(" and CONCLU = 'G'"); break;
    case 2: c.sql = QStringLiteral(" and CONCLU = 'C'"); break;
    default: break;
    }
    // Pairs each text filter with its column. The pointers refer into f, which outlives the loop.
    const std::pair<const char*, const QString*> textos[] = {
        {"ASSUNTO", &f.assunto}, {"TIPNOM", &f.tipo}, {"STANOM", &f.status}, {"ACANOM", &f.acao}, {"USUARIO", &f.usuario}};
    for (const auto& [coluna, texto] : textos)
        if (!texto->isEmpty())
            c.sql += QStringLiteral(" and ") + QLatin1String(coluna) + QStringLiteral(" LIKE '%") + AspasDuplicar(*texto)
                + QStringLiteral("%'");
    // Indexed like f.datas: even entries open a range with >= and odd entries close it with <=.
    static const char* const comparacoes[] = {" and DATAGEN >= ", " and DATAGEN <= ", " and DATSOLU >= ",
                                              " and DATSOLU <= ", " and DATLANC >= ", " and DATLANC <= "};
    for (int i = 0; i < 6; ++i) {
        // Only a mask with no digits at all is skipped. A partly typed date goes on to DataLer and
        // fails there.
        if (DigitosData(f.datas[size_t(i)]).isEmpty()) continue;
        QDate d = DataLer(f.datas[size_t(i)]);
        if (!d.isValid()) {
            c.campoInvalido = i;
            return c;
        }
        // An end date takes in its whole day.
        if (i % 2 == 1) d = d.addDays(1);
        // For example, an end date of the 15th becomes "<= the 16th", which is midnight.
        // Appointments at any hour of the 15th therefore pass.
        c.sql += QLatin1String(comparacoes[i]) + QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    }
    return c;
}

// A null DATAGEN reads as an invalid QDateTime and is never late. The moment is passed in so that
// one search judges every row against the same instant.
bool AgendaAtrasado(const QDateTime& agendado, const QDateTime& agora) { return agendado.isValid() && agendado <= agora; }

TFAgenda::TFAgenda(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAgenda"));
    // The filters are reset and the first search runs from FormShow through ui::Abertura, not here
    // in the constructor.
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Agenda"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(true);

    const auto campo = [this](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nome));
        return e;
    };
    edAssunto = campo("edAssunto");
    edTipo = campo("edTipo");
    edStatus = campo("edStatus");
    edAcao = campo("edAcao");
    edUsuario = campo("edUsuario");
    const char* nomesDatas[] = {"edAgendadoDe", "edAgendadoAte", "edConcluidoDe", "edConcluidoAte", "edLancamentoDe", "edLancamentoAte"};
    for (int i = 0; i < 6; ++i) {
        Datas[size_t(i)] = campo(nomesDatas[i]);
        // The mask fixes the slashes and takes two, two and four digits, the layout DataLer's
        // dd/MM/yyyy expects.
        Datas[size_t(i)]->setInputMask(QStringLiteral("99/99/9999"));
    }
    cbSituacao = new QComboBox(this);
    cbSituacao->setObjectName(QStringLiteral("cbSituacao"));
    // Item order must match the situacao cases in AgendaCondicaoMontar: 0 is 'A', 1 is 'G', 2 is
    // 'C' and 3 adds no term.
    cbSituacao->addItems({QStringLiteral("Aberto"), QStringLiteral("Agendado"), QStringLiteral("Concluido"), QStringLiteral("Todos")});
    // BotaoHistoricoCriar turns autoDefault off on each button.
    BBPesquisar = BotaoHistoricoCriar(this, "BBPesquisar", QStringLiteral("Pesquisar"));
    BBNovo = BotaoHistoricoCriar(this, "BBNovo", QStringLiteral("Novo Compromisso"));
    BBAlterar = BotaoHistoricoCriar(this, "BBAlterar", QStringLiteral("Alterar Compromisso"));
    BBAnterior = BotaoHistoricoCriar(this, "BBAnterior", QStringLiteral("Anterior"));
    BBProximo = BotaoHistoricoCriar(this, "BBProximo", QStringLiteral("Proximo"));
    BBSair = BotaoHistoricoCriar(this, "BBSair", QStringLiteral("Sair"));
    LBQuantidade = new QLabel(this);
    LBQuantidade->setObjectName(QStringLiteral("LBQuantidade"));

    const QIcon agendado = style()->standardIcon(QStyle::SP_FileDialogInfoView);
    const QIcon atrasado = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    const QIcon aberto = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon concluido = style()->standardIcon(QStyle::SP_DialogApplyButton);
    GradeAgenda = new Grade(this);
    GradeAgenda->setObjectName(QStringLiteral("GradeAgenda"));
    // Titles are in Coluna order. The first two are empty because those columns carry only icons.
    auto* m = new TabelaModelo({QString(), QString(), QStringLiteral("Agendado"), QString::fromUtf8("Lançamento"), QStringLiteral("Assunto"),
                                QString::fromUtf8("Ação"), QStringLiteral("Tipo"), QStringLiteral("Status"), QStringLiteral("Concluido"),
                                QStringLiteral("Usuario")},
                               GradeAgenda);
    // The cell text chooses the icon: 'G' or 'T' in the first column, 'A' or 'C' in the second,
    // the same codes Pesquisar writes.
    m->definirImagem(ColAgenda, QStringLiteral("G"), agendado, QStringLiteral("Agendado"));
    m->definirImagem(ColAgenda, QStringLiteral("T"), atrasado, QStringLiteral("Atrasado"));
    m->definirImagem(ColSituacao, QStringLiteral("A"), aberto, QStringLiteral("Aberto"));
    m->definirImagem(ColSituacao, QStringLiteral("C"), concluido, QStringLiteral("Concluido"));
    // Every other row on a light blue.
    m->definirCores([](int linha) -> TabelaModelo::Cores {
        // Rows 0, 2, 4 and so on keep the default colours. Odd rows get the blue background with
        // black text.
        if (linha % 2 == 0) return std::nullopt;
        return std::make_pair(QColor(0xDF, 0xEF, 0xFF), QColor(Qt::black));
    });
    GradeAgenda->definirModelo(m);

    auto* filtros = new QGridLayout;
    // Puts the caption in column c and its widget in c+1, so each filter takes two grid columns.
    const auto par = [&](int l, int c, const QString& legenda, QWidget* w) {
        filtros->addWidget(new QLabel(legenda, this), l, c);
        filtros->addWidget(w, l, c + 1);
    };
    par(0, 0, QStringLiteral("Assunto :"), edAssunto);
    par(0, 2, QStringLiteral("Tipo :"), edTipo);
    par(0, 4, QStringLiteral("Status :"), edStatus);
    par(1, 0, QString::fromUtf8("Ação :"), edAcao);
    par(1, 2, QStringLiteral("Usuario :"), edUsuario);
    par(1, 4, QStringLiteral("Tipo de Status:"), cbSituacao);
    const QString legendasDatas[] = {QStringLiteral("Agendado :"), QStringLiteral("Concluido :"), QString::fromUtf8("Lançamento :")};
    // Row 2+i holds range i: the start field Datas[2i], an "até" caption, and the end field
    // Datas[2i+1]. This is the even/odd pairing that AgendaCondicaoMontar reads.
    for (int i = 0; i < 3; ++i) {
        filtros->addWidget(new QLabel(legendasDatas[i], this), 2 + i, 0);
        filtros->addWidget(Datas[size_t(2 * i)], 2 + i, 1);
        filtros->addWidget(new QLabel(QString::fromUtf8("até"), this), 2 + i, 2);
        filtros->addWidget(Datas[size_t(2 * i + 1)], 2 + i, 3);
    }
    filtros->addWidget(BBPesquisar, 4, 5);

    auto* legenda = new QGroupBox(QStringLiteral("Legenda:"), this);
    auto* ll = new QHBoxLayout(legenda);
    // The legend reuses the icons given to the model, so it matches the grid.
    for (const auto& [icone, texto] : {std::pair{agendado, "Agendado"}, {atrasado, "Atrasado"}, {aberto, "Aberto"}, {concluido, "Concluido"}}) {
        auto* img = new QLabel(legenda);
        img->setPixmap(icone.pixmap(16, 16));
        ll->addWidget(img);
        ll->addWidget(new QLabel(QLatin1String(texto), legenda));
    }
    auto* barra = new QHBoxLayout;
    for (QPushButton* b : {BBNovo, BBAlterar, BBAnterior, BBProximo, BBSair}) barra->addWidget(b);
    barra->addStretch();
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(barra);
    raiz->addLayout(filtros);
    raiz->addWidget(legenda);
    raiz->addWidget(GradeAgenda, 1);
    raiz->addWidget(LBQuantidade);
    resize(1000, 640);

    // Return in any filter field starts a search. Changing the state combo does too, which is why
    // FormShow blocks the combo while resetting it.
    for (QLineEdit* e : {edAssunto, edTipo, edStatus, edAcao, edUsuario})
        connect(e, &QLineEdit::returnPressed, this, ui::guardado([this] { Pesquisar(); }));
    for (QLineEdit* e : Datas) connect(e, &QLineEdit::returnPressed, this, ui::guardado([this] { Pesquisar(); }));
    connect(BBPesquisar, &QPushButton::clicked, this, ui::guardado([this] { Pesquisar(); }));
    connect(cbSituacao, &QComboBox::currentIndexChanged, this, ui::guardado([this] { Pesquisar(); }));
    connect(BBNovo, &QPushButton::clicked, this, ui::guardado([this] { CompromissoAbrir(0); }));
    connect(BBAlterar, &QPushButton::clicked, this, ui::guardado([this] {
        const int l = GradeAgenda->linhaAtual();
        // The grid's current row is used as an index into ADOQAgenda's records, so it relies on
        // the grid keeping the record order Pesquisar loaded. With no current row (-1), or a row
        // past the records, nothing opens.
        if (l >= 0 && l < ADOQAgenda.recordCount()) CompromissoAbrir(int(ADOQAgenda.fieldAt(l, QStringLiteral("CODACOM")).asInt()));
    }));
    connect(BBAnterior, &QPushButton::clicked, this, [this] {
        // Anterior and Proximo only move the grid cursor, and stop at the first and last rows.
        if (GradeAgenda->linhaAtual() > 0) GradeAgenda->linhaDefinir(GradeAgenda->linhaAtual() - 1);
    });
    connect(BBProximo, &QPushButton::clicked, this, [this] {
        if (GradeAgenda->linhaAtual() + 1 < GradeAgenda->modelo()->rowCount()) GradeAgenda->linhaDefinir(GradeAgenda->linhaAtual() + 1);
    });
    connect(BBSair, &QPushButton::clicked, this, &QDialog::accept);
}

void TFAgenda::keyPressEvent(QKeyEvent* e)
{
    // Enter searches from the fields; it never closes the agenda.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
    // All other keys, Escape included, keep QDialog's handling.
    QDialog::keyPressEvent(e);
}

void TFAgenda::FormShow()
{
    // When DM1 is null the query's connection is left as it was.
    if (DM1) ADOQAgenda.definirConexao(&DM1->ADOCExecut);
    for (QLineEdit* e : {edAssunto, edTipo, edStatus, edAcao, edUsuario}) e->clear();
    for (QLineEdit* e : Datas) e->clear();
    // The scheduled-until field starts at today, so the first search shows appointments up to the
    // end of today.
    Datas[1]->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    {
        // Blocking the signal stops setCurrentIndex from starting a search of its own, so opening
        // runs only the one search below.
        const QSignalBlocker b(cbSituacao);
        cbSituacao->setCurrentIndex(0);
    }
    Pesquisar();
}

AgendaFiltro TFAgenda::FiltroLer() const
{
    AgendaFiltro f;
    f.situacao = cbSituacao->currentIndex();
    f.assunto = edAssunto->text();
    f.tipo = edTipo->text();
    f.status = edStatus->text();
    f.acao = edAcao->text();
    f.usuario = edUsuario->text();
    // datas[i] comes from Datas[i], so campoInvalido points straight back at the field to focus.
    for (size_t i = 0; i < 6; ++i) f.datas[i] = Datas[i]->text();
    return f;
}

void TFAgenda::Pesquisar()
{
    const AgendaCondicao c = AgendaCondicaoMontar(FiltroLer());
    // On a bad date the previous results, the query and Condicao are all left untouched.
    if (c.campoInvalido >= 0) {
        ui::Erro(QStringLiteral("Data invalida"));
        Datas[size_t(c.campoInvalido)]->setFocus();
        return;
    }
    Condicao = c.sql;
    // The query is closed before its text changes and then reopened with the new conditions.
    ADOQAgenda.close();
    ADOQAgenda.setText(AgendaBaseSql() + Condicao);
    ADOQAgenda.open();
    const QDateTime agora = QDateTime::currentDateTime();
    std::vector<QVariantList> linhas;
    for (int r = 0; r < ADOQAgenda.recordCount(); ++r) {
        const auto campo = [&](const char* n) { return ADOQAgenda.fieldAt(r, QLatin1String(n)); };
        const QDateTime agendado = campo("DATAGEN").asDateTime();
        // Values are in Coluna order. A row shows as concluded only when CONCLU trims to 'C'. For
        // example, a 'G' row scheduled for yesterday gets the late icon and the open icon.
        linhas.push_back({AgendaAtrasado(agendado, agora) ? QStringLiteral("T") : QStringLiteral("G"),
                          campo("CONCLU").asTrimmed() == QLatin1String("C") ? QStringLiteral("C") : QStringLiteral("A"), agendado,
                          campo("DATLANC").asDateTime(), campo("ASSUNTO").asString(), campo("ACANOM").asString(),
                          campo("TIPNOM").asString(), campo("STANOM").asString(), campo("DATSOLU").asDateTime(),
                          campo("USUARIO").asString()});
    }
    GradeAgenda->modelo()->carregar(std::move(linhas));
    LBQuantidade->setText(QStringLiteral("Quant. ") + QString::number(ADOQAgenda.recordCount()));
}

void TFAgenda::CompromissoAbrir(int codigo)
{
    // Code 0 comes from Novo and any other code is the chosen CODACOM. It is stored after the form
    // is constructed and before ModalExecutar runs it. The agenda is not searched again when the
    // form closes.
    TFCompromisso d(this);
    Compromisso.CompromissoCodigo = codigo;
    ui::ModalExecutar(d);
}
