// The customer record's observations.
#include "UCadClieObservacoes.h"
#include "UCadClie.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/db/SqlQuery.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Caps the new-observation memo. The textChanged handler below cuts anything longer back to this
// many characters, so a paste of 7,010 characters keeps its first 7,000.
constexpr int ObservacaoTamanho = 7000;

// As the shop's Windows stations wrote it: no time at midnight.
QString dataHoraTexto(const QDateTime& d)
{
    // An invalid value, such as a null DATLAN, gives an empty string. The grid then shows no date,
    // and ObservacoesTexto writes just the author and " - " before the carriage return.
    if (!d.isValid()) return {};
    // Only a value at exactly 00:00:00 prints as dd/MM/yyyy alone. Any other time, even one second
    // past midnight, adds HH:mm:ss.
    return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("dd/MM/yyyy")) : d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}
}  // namespace

QString ObservacoesTexto(const std::vector<ObservacaoLinha>& linhas)
{
    QString r;
    // With two lines A and B this builds "A - dA\rtextA\r" + "\r\r" + "B - dB\rtextB", so three
    // carriage returns separate the texts. One line ends with a single trailing \r, and an empty
    // vector gives an empty string.
    for (size_t i = 0; i < linhas.size(); ++i) {
        const ObservacaoLinha& o = linhas[i];
        if (i > 0) r += QStringLiteral("\r\r");
        r += o.autor + QStringLiteral(" - ") + dataHoraTexto(o.data) + QLatin1Char('\r') + o.texto;
        if (i == 0) r += QLatin1Char('\r');
    }
    return r;
}

QStringList ObservacaoIncluirSql(int cliente, int usuario, const QString& texto)
{
    // The three strings are one batch and must run together in this order. The DECLARE picks this
    // customer's next SEGOBS as one past the highest, or 1 when there is none, and the INSERT
    // reads that @COD. Customer and user go in as integers through arg; the text goes through
    // SqlTexto.
    return {QStringLiteral("DECLARE @COD INT SELECT @COD=ISNULL(MAX(SEGOBS),0)+1 FROM CLIENTE_OBSERV WHERE CLICOD=%1").arg(cliente),
            QStringLiteral("INSERT INTO CLIENTE_OBSERV(CLICOD,SEGOBS,CLIOBS,CODUSU)"),
            QStringLiteral("Values(%1,@COD,").arg(cliente) + SqlTexto(texto) + QStringLiteral(",%1)").arg(usuario)};
}

// The object is parented to pagina, and every widget it creates is parented to pagina or
// PainelLista, so all of them live as long as the page.
TCadClieObservacoes::TCadClieObservacoes(TFCadClie* form, QWidget* pagina, QPlainTextEdit* memoCliente)
    : QObject(pagina), form_(form), memoCliente_(memoCliente)
{
    setObjectName(QStringLiteral("Observacoes"));
    LObsCliente = new QLabel(pagina);
    LObsCliente->setObjectName(QStringLiteral("LObsCliente"));
    PainelLista = new QWidget(pagina);
    PainelLista->setObjectName(QStringLiteral("PainelLista"));
    GradeObservacoes = new Grade(PainelLista);
    GradeObservacoes->setObjectName(QStringLiteral("GradeObservacoes"));
    // Abrir fills these columns in the same order: text, author, then formatted date.
    ADOQObservacao = new TabelaModelo({QString::fromUtf8("Observação"), QStringLiteral("Usuario"), QStringLiteral("Data")}, GradeObservacoes);
    GradeObservacoes->definirModelo(ADOQObservacao);
    MemoNovaObs = new QPlainTextEdit(PainelLista);
    MemoNovaObs->setObjectName(QStringLiteral("MemoNovaObs"));
    BObsOk = new QPushButton(QStringLiteral("Ok"), PainelLista);
    BObsOk->setObjectName(QStringLiteral("BObsOk"));
    BObsOk->setAutoDefault(false);
    auto* lista = new QVBoxLayout(PainelLista);
    lista->setContentsMargins(0, 0, 0, 0);
    lista->addWidget(new QLabel(QString::fromUtf8("Listagem de observação"), PainelLista));
    lista->addWidget(GradeObservacoes, 2);
    auto* nova = new QHBoxLayout;
    nova->addWidget(MemoNovaObs, 1);
    nova->addWidget(BObsOk, 0, Qt::AlignBottom);
    lista->addLayout(nova, 1);
    // The label and panel are placed only when the page already has a box layout. The label goes
    // to the top and the panel takes the remaining stretch; otherwise they are created but not
    // laid out here.
    if (auto* l = qobject_cast<QBoxLayout*>(pagina->layout())) {
        l->insertWidget(0, LObsCliente);
        l->addWidget(PainelLista, 1);
    }
    connect(BObsOk, &QPushButton::clicked, this, ui::guardado([this] { OkClick(); }));
    connect(MemoNovaObs, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText fires textChanged once more, but the text is then within the cap, so the
        // handler stops there.
        if (MemoNovaObs->toPlainText().size() > ObservacaoTamanho) MemoNovaObs->setPlainText(MemoNovaObs->toPlainText().left(ObservacaoTamanho));
    });
}

void TCadClieObservacoes::PaginaMostrar()
{
    LObsCliente->setText(form_->EditNome->text());
    // Until switch 219 and the list are read, "Ok" writes nothing: its save
    // rewrites the customer's observation text from the list.
    BObsOk->setEnabled(false);
    // Only the exact value "S" for the session company chooses the customer's own memo. Any other
    // value, an empty one included, shows the list and reads it.
    const bool texto = ParamSistemLer(Sessao.EmpresaCodigo, 219) == u"S";
    memoCliente_->setVisible(texto);
    PainelLista->setVisible(!texto);
    if (!texto) Abrir();
    // The button is re-enabled only after Abrir returns. If the read throws, it stays disabled and
    // "Ok" keeps writing nothing.
    BObsOk->setEnabled(!texto);
}

std::vector<ObservacaoLinha> ObservacoesLer(int cliente, qint64* marca)
{
    // Ordering by SEGOBS keeps the list, and the text built from it, in insertion-number order.
    // The LEFT JOIN keeps observations whose CODUSU has no USUARIO row; their author comes out
    // empty.
    const auto r = CadClieConsultar(QStringLiteral("SELECT SEGOBS,CLIOBS,USUARIO,DATLAN FROM CLIENTE_OBSERV LEFT JOIN USUARIO ON CODUSU=USUCOD "
                                                   "WHERE CLICOD=:CLI ORDER BY SEGOBS"),
                                    {{QStringLiteral("CLI"), cliente}});
    std::vector<ObservacaoLinha> linhas;
    // Reset before the loop so an empty result leaves 0. Callers passing nullptr skip the mark
    // entirely.
    if (marca) *marca = 0;
    for (const QVariantMap& m : r) {
        linhas.push_back({m.value(QStringLiteral("USUARIO")).toString().trimmed(), m.value(QStringLiteral("DATLAN")).toDateTime(),
                          m.value(QStringLiteral("CLIOBS")).toString()});
        if (marca) *marca = std::max(*marca, m.value(QStringLiteral("SEGOBS")).toLongLong());
    }
    return linhas;
}

void TCadClieObservacoes::Abrir()
{
    // marca_ comes from the same read that fills linhas_, so both describe one snapshot of the
    // server.
    std::vector<ObservacaoLinha> r = ObservacoesLer(CadClie.CadClieCodigo, &marca_);
    // The model and linhas_ are cleared together and filled in the same order, so model row i
    // always matches linhas_[i].
    linhas_.clear();
    ADOQObservacao->limpar();
    for (ObservacaoLinha& o : r) {
        ADOQObservacao->adicionar({o.texto, o.autor, dataHoraTexto(o.data)});
        linhas_.push_back(std::move(o));
    }
}

void TCadClieObservacoes::OkClick()
{
    // A click is ignored while PaginaMostrar keeps the button disabled, whether because switch 219
    // is on or because the list is not yet read.
    if (!BObsOk->isEnabled()) return;
    // Whitespace alone counts as empty. What gets saved is the untrimmed memo text.
    if (MemoNovaObs->toPlainText().trimmed().isEmpty()) {
        ui::Informar(QString::fromUtf8("A Observação deve ser informada!"));
        MemoNovaObs->setFocus();
        return;
    }
    // When the form cannot secure the customer, nothing is written and the memo keeps its text.
    if (!form_->LateralClienteGarantir()) return;
    const int cliente = CadClie.CadClieCodigo;
    const QString nova = MemoNovaObs->toPlainText();
    try {
        CadClieLinhaGravar(Db::Registro(QStringLiteral("cliente.lateral"), {QStringLiteral("CLIENTE_OBSERV"), cliente}),
                           QString::fromUtf8("a observação"),
                           Db::Linha{QStringLiteral("CLIENTE_OBSERV"), {{QStringLiteral("CLICOD"), cliente}},
                                     {{QStringLiteral("CLIOBS"), nova}, {QStringLiteral("CODUSU"), Sessao.UsuarioCodigo}}, {},
                                     QStringLiteral("SEGOBS")},
                           [&] {
                               // Runs the batch from ObservacaoIncluirSql with the same customer,
                               // user and text described in the Db::Linha above.
                               DM1->Executar(ObservacaoIncluirSql(cliente, Sessao.UsuarioCodigo, nova));
                               return QVariant();
                           },
                           {}, false, QStringLiteral("@COD"));   // its number, the batch's own
    } catch (const std::exception&) {
        // On failure the list is re-read, guarded by ui::Protegido, and the original exception is
        // rethrown so the caller still sees it. The memo is left as typed.
        ui::Protegido([this] { Abrir(); });
        throw;
    }
    form_->LateralGravada();
    // The memo is cleared and the list re-read so that linhas_ and marca_ include the new
    // observation before the text is rebuilt from them.
    MemoNovaObs->clear();
    Abrir();
    // Written by the customer's code, a new customer's too. The record's
    // hidden memo takes the text first, so its own save writes the list as the
    // server holds it whatever became of this rebuild.
    const QString texto = ObservacoesTexto(linhas_);
    // marca_ travels with the text as the highest SEGOBS that text covers.
    form_->ObservacaoDefinir(texto, marca_);
    // The record's own write of its row: what it read follows it.
    const QString registro = Db::Registro(QStringLiteral("cliente.lateral"), {QStringLiteral("CLIENTE"), cliente, QStringLiteral("CLIEOBS")});
    const QVariantMap colunas{{QStringLiteral("CLIEOBS"), texto}};
    form_->LidoSeguir(registro, colunas, [&] {
        return CadClieLinhaGravar(registro, QString::fromUtf8("o texto das observações"),
                                  Db::Linha{QStringLiteral("CLIENTE"), {{QStringLiteral("CLIECODIGO"), cliente}}, colunas, {}, {}},
                                  [&] {
                                      // A parameterised UPDATE on DM1's ADOCExecut; the rebuilt
                                      // text goes in as the bound :OBS.
                                      SqlQuery q(&DM1->ADOCExecut);
                                      q.setText(QStringLiteral("UPDATE CLIENTE SET CLIEOBS=:OBS WHERE CLIECODIGO=:CLI"));
                                      q.setParam(QStringLiteral("OBS"), texto);
                                      q.setParam(QStringLiteral("CLI"), cliente);
                                      q.execSql();
                                      return QVariant();
                                  });
    });
    // Reached only when both writes return without throwing.
    ui::Informar(QString::fromUtf8("Observação registrada com sucesso!"));
}
