#include "UChequeNoCaixa.h"

#include "UTransfCaixa.h"
#include "UFinanceiroTela.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/DbError.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"
#include "platform/report/Report.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/DataHoraEdit.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ChequeNoCaixaEntrada ChequeNoCaixa;

namespace {

const QString kCaixaBase = QStringLiteral(
    "Select LANCCHEQ,LANCHEDAT,LANCHEQNUMCHEQ,LANCHEQNOMECHEQ,LANCHEQVALOR,LANCHEQVENC,LANCHEQOBS,LANCHEQNOMENOCLIE,"
    "LANCHEQTIPCHEQ,LANCHEQPROPTERC,LANCHEQCOMP,LANCHEQCONTA,LANCHEQSERIE,LANCHEQAGENCIA,BANCNOME,USUARIO,MOTIVODEV,EMPCODIGO "
    "From LANC_CHEQ,BANCO,USUARIO Where LANC_CHEQ.LANCHEQBANCO=BANCO.BANCO and LANC_CHEQ.USUCOD=USUARIO.USUCOD ");

// The till's cheques not yet in the transfer: the list and the CMC-7 read share it.
QString NoCaixaCondicao(qint64 transferencia, qint64 empresa, const QString& usuario)
{
    return QStringLiteral(" and Exists(SELECT CODCAI FROM LANC_CHEQ_CAIXA where CODCHE=LANCCHEQ and EMPCOD=EMPCODIGO and USUCAI=")
        + usuario
        + QStringLiteral(" and STACHE='A') and not Exists(SELECT CODCAI FROM LANC_CHEQ_CAIXA where CODCHE=LANCCHEQ and "
                         "EMPCOD=EMPCODIGO and CODCAI=")
        + QString::number(transferencia) + QStringLiteral(" and EMPCAI=") + QString::number(empresa) + QStringLiteral(")");
}

QString TransferenciaExiste(qint64 transferencia, qint64 empresa)
{
    return QStringLiteral("Exists(SELECT CODCAI FROM LANC_CHEQ_CAIXA where CODCHE=LANCCHEQ AND EMPCOD=EMPCODIGO AND CODCAI=")
        + QString::number(transferencia) + QStringLiteral(" AND EMPCAI=") + QString::number(empresa) + QStringLiteral(")");
}

// A cheque goes with one transfer at a time: its link is made only while no
// other transfer holds it (the till's own link, status 'A', is not one), read
// under lock in the insert's transaction, so another workstation's choice of
// the same cheque refuses this one instead of moving it twice.
QString ChequeIncluirCondicionadoSql(qint64 cheque, qint64 chequeEmpresa, qint64 transferencia, qint64 empresa, int usuario)
{
    return QStringList{
        QStringLiteral("SET XACT_ABORT ON"),
        QStringLiteral("BEGIN TRANSACTION"),
        QStringLiteral("IF EXISTS(SELECT 1 FROM LANC_CHEQ_CAIXA WITH (UPDLOCK,HOLDLOCK) WHERE CODCHE=%1 AND EMPCOD=%2 AND "
                       "STACHE IS NULL AND CODCAI<>%3) THROW 51918,'%4',1;")
            .arg(cheque)
            .arg(chequeEmpresa)
            .arg(transferencia)
            .arg(QString::fromUtf8("O cheque %1 já está em outra transferência: não foi incluído nesta.").arg(cheque)),
        // Only on this transfer's header, still open: never a link left on a
        // header undone or finished elsewhere, which would keep the cheque from the till.
        QStringLiteral("IF NOT EXISTS(SELECT 1 FROM CAIXA_FRENTE WITH (UPDLOCK,HOLDLOCK) WHERE CAICOD=%1 AND EMPCODIGO=%2) THROW 51918,'%3',1;")
            .arg(transferencia)
            .arg(empresa)
            .arg(QString::fromUtf8("A transferência %1 foi desfeita em outra estação: o cheque %2 não foi incluído.").arg(transferencia).arg(cheque)),
        QStringLiteral("IF EXISTS(SELECT 1 FROM CAIXA_FRENTE WITH (UPDLOCK,HOLDLOCK) WHERE CAICOD=%1 AND EMPCODIGO=%2 AND VALDEB<>0) THROW 51918,'%3',1;")
            .arg(transferencia)
            .arg(empresa)
            .arg(QString::fromUtf8("A transferência %1 foi concluída em outra estação: o cheque %2 não foi incluído.").arg(transferencia).arg(cheque)),
        ChequeIncluirSql(cheque, chequeEmpresa, transferencia, empresa, usuario),
        QStringLiteral("COMMIT TRANSACTION")}
        .join(QLatin1Char('\n'));
}

QString Like(const QString& coluna, const QString& texto)
{
    return QStringLiteral(" and ") + coluna + QStringLiteral(" like '%") + AspasDuplicar(texto) + QStringLiteral("%'");
}

QString SemZeros(const QString& digitos)
{
    QString s = digitos;
    while (s.size() > 1 && s.startsWith(QLatin1Char('0'))) s.remove(0, 1);
    return s;
}

QString TipoTexto(const QString& tipo)
{
    return tipo.trimmed() == QLatin1String("P") ? QString::fromUtf8("Pré datado") : QStringLiteral("A vista");
}

QLineEdit* campo(QWidget* pai, const char* nome)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    return e;
}

struct Coluna {
    const char* titulo;
    const char* campo;
};
const Coluna kColunasCaixa[] = {
    {"", ""}, {"Código", "LANCCHEQ"}, {"Banco", "BANCNOME"}, {"Comp", "LANCHEQCOMP"}, {"Número", "LANCHEQNUMCHEQ"},
    {"Conta", "LANCHEQCONTA"}, {"Agência", "LANCHEQAGENCIA"}, {"Tipo", "LANCHEQTIPCHEQ"}, {"Emitente", "LANCHEQNOMECHEQ"},
    {"Cliente", "LANCHEQNOMENOCLIE"}, {"Valor", "LANCHEQVALOR"}, {"Vencimento", "LANCHEQVENC"}, {"Linha", "MOTIVODEV"},
    {"Data", "LANCHEDAT"}, {"Observação", "LANCHEQOBS"}, {"Usuário", "USUARIO"},
};
const Coluna kColunasTransferencia[] = {
    {"", ""}, {"Banco", "BANCNOME"}, {"Comp", "LANCHEQCOMP"}, {"Número", "LANCHEQNUMCHEQ"}, {"Conta", "LANCHEQCONTA"},
    {"Tipo", "LANCHEQTIPCHEQ"}, {"Emitente", "LANCHEQNOMECHEQ"}, {"Valor", "LANCHEQVALOR"}, {"Vencimento", "LANCHEQVENC"},
    {"Cliente", "LANCHEQNOMENOCLIE"}, {"Código", "LANCCHEQ"},
};

template <size_t N>
TabelaModelo* Modelo(const Coluna (&colunas)[N], QObject* pai)
{
    QStringList titulos;
    for (const Coluna& c : colunas) titulos << QString::fromUtf8(c.titulo);
    return new TabelaModelo(titulos, pai);
}

template <size_t N>
void Carregar(Grade* g, const Coluna (&colunas)[N], const SqlQuery& q)
{
    std::vector<QVariantList> linhas;
    const ResultSet& rs = q.result();
    for (size_t r = 0; r < rs.linhas.size(); ++r) {
        QVariantList l;
        for (const Coluna& c : colunas) {
            if (!*c.campo) { l << QVariant(); continue; }
            const QString nome = QLatin1String(c.campo);
            const Field f = q.fieldAt(int(r), nome);
            if (nome == QLatin1String("LANCHEQTIPCHEQ")) l << TipoTexto(f.asString());
            else if (nome == QLatin1String("LANCHEQVALOR")) l << QVariant::fromValue(f.asMoney());
            else if (nome == QLatin1String("LANCHEQVENC") || nome == QLatin1String("LANCHEDAT")) l << f.asDate();
            else l << f.value();
        }
        linhas.push_back(std::move(l));
    }
    g->modelo()->carregar(std::move(linhas));
}

} // namespace

int Cmc7Digito(const QString& campo)
{
    int soma = 0;
    int peso = 2;
    for (int i = int(campo.size()) - 1; i >= 0; --i) {
        const int p = campo.at(i).digitValue() * peso;
        soma += p / 10 + p % 10;
        peso = peso == 2 ? 1 : 2;
    }
    return (10 - soma % 10) % 10;
}

std::optional<Cmc7Dados> Cmc7Ler(const QString& linha)
{
    if (linha.size() != 34) return std::nullopt;
    // Positions 2-9, 11-20 and 22-33 are digits; 1, 10, 21 and 34 are the reader's marks.
    for (int i = 1; i < 33; ++i) {
        if (i == 9 || i == 20) continue;
        if (!linha.at(i).isDigit() || linha.at(i).digitValue() < 0 || linha.at(i).unicode() > '9') return std::nullopt;
    }
    const QString bancoAgencia = linha.mid(1, 7);
    const QString compNumero = linha.mid(10, 10);
    const QString contaCompleta = linha.mid(22, 10);
    if (Cmc7Digito(compNumero) != linha.at(8).digitValue()) return std::nullopt;
    if (Cmc7Digito(bancoAgencia) != linha.at(21).digitValue()) return std::nullopt;
    if (Cmc7Digito(contaCompleta) != linha.at(32).digitValue()) return std::nullopt;
    return Cmc7Dados{SemZeros(linha.mid(1, 3)), SemZeros(linha.mid(4, 4)), SemZeros(linha.mid(13, 6)), SemZeros(linha.mid(23, 9))};
}

QString ChequeCaixaSql(qint64 transferencia, qint64 empresa, int usuario, const ChequeFiltro& f)
{
    QString s = kCaixaBase + NoCaixaCondicao(transferencia, empresa, QString::number(usuario));
    if (f.situacao == QLatin1String("Caixa")) s += QStringLiteral(" and LANCHEQSITUAC='A'");
    else if (f.situacao == QLatin1String("Descontado")) s += QStringLiteral(" and LANCHEQSITUAC='DC'");
    else if (f.situacao == QLatin1String("Devolvido")) s += QStringLiteral(" and LANCHEQSITUAC='DV'");
    else if (f.situacao == QLatin1String("Repassado")) s += QStringLiteral(" and LANCHEQSITUAC='TF'");
    s += QStringLiteral(" and LANCHEQABFE='A'");
    if (f.de.isValid()) s += QStringLiteral(" and LANCHEQVENC>='") + DataCompactaFormatar(f.de) + QLatin1Char('\'');
    if (f.ate.isValid()) s += QStringLiteral(" and LANCHEQVENC<='") + DataCompactaFormatar(f.ate) + QLatin1Char('\'');
    if (!f.cliente.trimmed().isEmpty()) s += Like(QStringLiteral("LANCHEQNOMENOCLIE"), f.cliente.trimmed());
    if (!f.emitente.trimmed().isEmpty()) s += Like(QStringLiteral("LANCHEQNOMECHEQ"), f.emitente.trimmed());
    if (!f.banco.trimmed().isEmpty()) s += Like(QStringLiteral("BANCNOME"), f.banco.trimmed());
    if (!f.numero.trimmed().isEmpty()) s += Like(QStringLiteral("LANCHEQNUMCHEQ"), f.numero.trimmed());
    if (!f.linha.trimmed().isEmpty()) s += Like(QStringLiteral("MOTIVODEV"), f.linha.trimmed());
    if (f.valor) {
        const QString op = f.valorModo == QLatin1String("Maior") ? QStringLiteral(">")
            : f.valorModo == QLatin1String("Menor")              ? QStringLiteral("<")
                                                                  : QStringLiteral("=");
        s += QStringLiteral(" and LANCHEQVALOR") + op + ValorSqlFormatar(*f.valor);
    }
    return s + QStringLiteral(" Order by LANCHEQVENC");
}

QString ChequeTransferenciaSql(qint64 transferencia, qint64 empresa)
{
    return QStringLiteral("Select LANCCHEQ,LANCHEDAT,LANCHEQNUMCHEQ,LANCHEQNOMECHEQ,LANCHEQVALOR,LANCHEQVENC,LANCHEQNOMENOCLIE,"
                          "LANCHEQCOMP,LANCHEQCONTA,LANCHEQSERIE,LANCHEQAGENCIA,BANCNOME,EMPCODIGO,LANCHEQTIPCHEQ From LANC_CHEQ "
                          "LEFT JOIN BANCO ON LANC_CHEQ.LANCHEQBANCO=BANCO.BANCO WHERE ")
        + TransferenciaExiste(transferencia, empresa);
}

QString ChequeTotaisSql(qint64 transferencia, qint64 empresa)
{
    return QStringLiteral("Select LANCHEQTIPCHEQ TIPO,sum(LANCHEQVALOR) VALOR From LANC_CHEQ LEFT JOIN BANCO ON "
                          "LANC_CHEQ.LANCHEQBANCO=BANCO.BANCO WHERE ")
        + TransferenciaExiste(transferencia, empresa) + QStringLiteral(" group by LANCHEQTIPCHEQ");
}

QString ChequeIncluirSql(qint64 cheque, qint64 chequeEmpresa, qint64 transferencia, qint64 empresa, int usuario)
{
    return QStringLiteral("Insert Into LANC_CHEQ_CAIXA(CODCHE,EMPCOD,CODCAI,EMPCAI,USUCAI) VALUES(%1,%2,%3,%4,%5)")
        .arg(cheque)
        .arg(chequeEmpresa)
        .arg(transferencia)
        .arg(empresa)
        .arg(usuario);
}

QString ChequeRetirarSql(qint64 cheque, qint64 chequeEmpresa, qint64 transferencia)
{
    return QStringLiteral("Delete LANC_CHEQ_CAIXA Where EMPCOD=%1 and CODCHE=%2 and CODCAI=%3").arg(chequeEmpresa).arg(cheque).arg(transferencia);
}

QString ChequesTodosRetirarSql(qint64 transferencia, qint64 empresa)
{
    return QStringLiteral("Delete from LANC_CHEQ_CAIXA Where CODCAI=%1 and EMPCAI=%2").arg(transferencia).arg(empresa);
}

QString ChequeCmc7Sql(qint64 transferencia, qint64 empresa)
{
    return QStringLiteral("Select LANCCHEQ,LANCHEQVALOR,LANCHEQCOMP,EMPCODIGO From LANC_CHEQ Where "
                          "LANCHEQBANCO=CAST(:BAN AS NUMERIC(5)) and LANCHEQNUMCHEQ=CAST(:NUM AS NUMERIC(11)) and "
                          "LANCHEQAGENCIA=CAST(:AGE AS VARCHAR(11)) and LANCHEQCONTA=CAST(:CON AS VARCHAR(11))")
        + NoCaixaCondicao(transferencia, empresa, QStringLiteral(":USU")) + QStringLiteral(" and LANCHEQABFE='A'");
}

TFChequeNoCaixa::TFChequeNoCaixa(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FChequeNoCaixa"));
    setWindowTitle(QStringLiteral("Cheques no Caixa para transferencia"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(true);
    ui::Abertura::instalar(this, [this] { FormShow(); });

    edData = new DataHoraEdit(this);
    edData->setObjectName(QStringLiteral("edData"));
    edAte = new DataHoraEdit(this);
    edAte->setObjectName(QStringLiteral("edAte"));
    edCliente = campo(this, "edCliente");
    edEmitente = campo(this, "edEmitente");
    edBanco = campo(this, "edBanco");
    edNumero = campo(this, "edNumero");
    edLinha = campo(this, "edLinha");
    edValor = new ValorEdit(this);
    edValor->setObjectName(QStringLiteral("edValor"));
    cbValorModo = new QComboBox(this);
    cbValorModo->setObjectName(QStringLiteral("cbValorModo"));
    cbValorModo->addItems({QStringLiteral("Maior"), QStringLiteral("Menor"), QStringLiteral("Igual")});
    cbSituacao = new QComboBox(this);
    cbSituacao->setObjectName(QStringLiteral("cbSituacao"));
    cbSituacao->addItems({QStringLiteral("Caixa"), QStringLiteral("Descontado"), QStringLiteral("Devolvido"), QStringLiteral("Repassado")});
    edCmc7 = campo(this, "edCmc7");
    BBPesquisar = financeiro::Botao(this, "BBPesquisar", QStringLiteral("Pesquisar"));
    BBEnviarTodos = financeiro::Botao(this, "BBEnviarTodos", QStringLiteral("Enviar Todos"));
    BBEstornarTodos = financeiro::Botao(this, "BBEstornarTodos", QStringLiteral("Estornar todos"));
    BBConcluir = financeiro::Botao(this, "BBConcluir", QStringLiteral("Concluir"));
    BBCancelar = financeiro::Botao(this, "BBCancelar", QStringLiteral("Cancelar"));
    LBCodigo = new QLabel(this);
    LBCodigo->setObjectName(QStringLiteral("LBCodigo"));

    GradeCaixa = new Grade(this);
    GradeCaixa->setObjectName(QStringLiteral("GradeCaixa"));
    GradeCaixa->definirModelo(Modelo(kColunasCaixa, GradeCaixa));
    GradeCaixa->modelo()->definirResumo(1, TabelaModelo::Resumo::Contagem);
    GradeCaixa->modelo()->definirResumo(10, TabelaModelo::Resumo::Soma);
    GradeCaixa->modelo()->definirCasas(10, 2);
    GradeCaixa->definirBotoes(0, {QStringLiteral(">")});
    GradeCaixa->definirTextoVazio(QStringLiteral("Nenhum cheque encontrado"));
    GradeTransferencia = new Grade(this);
    GradeTransferencia->setObjectName(QStringLiteral("GradeTransferencia"));
    GradeTransferencia->definirModelo(Modelo(kColunasTransferencia, GradeTransferencia));
    GradeTransferencia->modelo()->definirResumo(7, TabelaModelo::Resumo::Soma);
    GradeTransferencia->modelo()->definirResumo(10, TabelaModelo::Resumo::Contagem);
    GradeTransferencia->modelo()->definirCasas(7, 2);
    GradeTransferencia->definirBotoes(0, {QStringLiteral("<")});
    GradeTransferencia->definirTextoVazio(QStringLiteral("nenhum cheque selecionado"));

    auto* busca = new QGridLayout;
    const auto par = [&](int linha, int col, const QString& legenda, QWidget* w) {
        busca->addWidget(new QLabel(legenda, this), linha, col);
        busca->addWidget(w, linha, col + 1);
    };
    par(0, 0, QStringLiteral("Data"), edData);
    par(0, 2, QStringLiteral("ate"), edAte);
    par(0, 4, QStringLiteral("Cliente"), edCliente);
    par(0, 6, QStringLiteral("Emitente"), edEmitente);
    par(1, 0, QStringLiteral("Banco"), edBanco);
    par(1, 2, QString::fromUtf8("Número"), edNumero);
    par(1, 4, QStringLiteral("Linha"), edLinha);
    par(1, 6, QStringLiteral("Valor"), edValor);
    par(2, 0, QStringLiteral("Valor do cheque"), cbValorModo);
    par(2, 2, QString::fromUtf8("Situação"), cbSituacao);
    par(2, 4, QStringLiteral("Código CNC7"), edCmc7);
    busca->addWidget(BBPesquisar, 2, 6, 1, 2);

    auto* caixa = new QGroupBox(QStringLiteral("Listagem de cheques no caixa"), this);
    auto* lc = new QVBoxLayout(caixa);
    lc->addWidget(GradeCaixa);
    auto* transf = new QGroupBox(QStringLiteral("Listagem de cheques para transferencia"), this);
    auto* lt = new QVBoxLayout(transf);
    lt->addWidget(GradeTransferencia);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(LBCodigo);
    botoes->addStretch();
    for (QPushButton* b : {BBEnviarTodos, BBEstornarTodos, BBConcluir, BBCancelar}) botoes->addWidget(b);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(busca);
    raiz->addWidget(caixa, 1);
    raiz->addWidget(transf, 1);
    raiz->addLayout(botoes);
    resize(1000, 680);

    for (QLineEdit* e : std::initializer_list<QLineEdit*>{edData, edAte, edCliente, edEmitente, edBanco, edNumero, edLinha, edValor})
        connect(e, &QLineEdit::returnPressed, this, ui::guardado([this] { Pesquisar(); }));
    connect(BBPesquisar, &QPushButton::clicked, this, ui::guardado([this] { Pesquisar(); }));
    for (QComboBox* c : {cbValorModo, cbSituacao})
        connect(c, &QComboBox::currentIndexChanged, this, ui::guardado([this] { Pesquisar(); }));
    connect(edCmc7, &QLineEdit::textChanged, this, ui::guardado([this] { ChequeCmc7Localizar(); }));
    connect(GradeCaixa, &Grade::botaoClicado, this, ui::guardado([this](int l, int, int) { ChequeTransferenciaIncluir(l); }));
    connect(GradeCaixa->tabela(), &QAbstractItemView::doubleClicked, this,
            ui::guardado([this](const QModelIndex& i) { ChequeTransferenciaIncluir(i.row()); }));
    connect(GradeTransferencia, &Grade::botaoClicado, this, ui::guardado([this](int l, int, int) { ChequeTransferenciaRetirar(l); }));
    connect(GradeTransferencia->tabela(), &QAbstractItemView::doubleClicked, this,
            ui::guardado([this](const QModelIndex& i) { ChequeTransferenciaRetirar(i.row()); }));
    connect(BBEnviarTodos, &QPushButton::clicked, this, ui::guardado([this] { EnviarTodos(); }));
    connect(BBEstornarTodos, &QPushButton::clicked, this, ui::guardado([this] { EstornarTodos(); }));
    connect(BBConcluir, &QPushButton::clicked, this, ui::guardado([this] { ConcluirClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, ui::guardado([this] { CancelarClick(); }));
}

TFChequeNoCaixa::~TFChequeNoCaixa()
{
    // Signals of fields losing their focus must not reach a half-destroyed form.
    const auto filhos = findChildren<QObject*>();
    for (QObject* o : filhos) o->blockSignals(true);
}

qint64 TFChequeNoCaixa::transferencia() const
{
    bool ok = false;
    const qint64 t = ChequeNoCaixa.ChequeNoCaixaTransferencia.trimmed().toLongLong(&ok);
    if (!ok || t < 0) throw DbError(QString::fromUtf8("Transferência inválida: ") + ChequeNoCaixa.ChequeNoCaixaTransferencia);
    return t;
}

qint64 TFChequeNoCaixa::empresa() const
{
    bool ok = false;
    const qint64 e = ChequeNoCaixa.ChequeNoCaixaEmpresa.trimmed().toLongLong(&ok);
    if (!ok || e <= 0) throw DbError(QString::fromUtf8("Empresa inválida: ") + ChequeNoCaixa.ChequeNoCaixaEmpresa);
    return e;
}

void TFChequeNoCaixa::showEvent(QShowEvent* e)
{
    setWindowState(windowState() | Qt::WindowMaximized);
    QDialog::showEvent(e);
}

void TFChequeNoCaixa::keyPressEvent(QKeyEvent* e)
{
    // Enter searches from the fields; it never presses a button by itself.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(e);
}

void TFChequeNoCaixa::FormShow()
{
    if (DM1) {
        ADOQCheque.definirConexao(&DM1->ADOCExecut);
        ADOQCheqDep.definirConexao(&DM1->ADOCExecut);
    }
    Concluido = false;
    fechando_ = false;
    {
        const QSignalBlocker a(cbValorModo), b(cbSituacao);
        cbValorModo->setCurrentText(QStringLiteral("Igual"));
        cbSituacao->setCurrentText(QStringLiteral("Caixa"));
    }
    LBCodigo->setText(QStringLiteral("Código : ") + ChequeNoCaixa.ChequeNoCaixaTransferencia);
    // Lists that cannot be read leave the dialog open with nothing to choose
    // until "Pesquisar" reads them.
    ListasAtuais(false);
    ListasAbrir();
    ListasAtuais(true);
}

void TFChequeNoCaixa::ListasAtuais(bool atuais)
{
    listasAtuais_ = atuais;
    for (QWidget* w : std::initializer_list<QWidget*>{GradeCaixa, GradeTransferencia, BBEnviarTodos, BBEstornarTodos, BBConcluir, edCmc7})
        w->setEnabled(atuais);
}

void TFChequeNoCaixa::ListasRecarregar()
{
    // After a failed choice both lists and the totals show what the server
    // holds; lists that cannot be read are not offered as they were.
    try {
        ListasAbrir();
        ChequesTransferenciaSomar();
        ListasAtuais(true);
    } catch (const std::exception&) {
        ListasAtuais(false);
    }
}

void TFChequeNoCaixa::LigacaoGravar(qint64 cheque, qint64 chequeEmpresa, int usuario, bool incluir)
{
    // One cheque in one transfer: a choice or a removal whose answer was lost
    // is read back by the link itself (with its user, for a choice).
    const qint64 tr = transferencia(), emp = empresa();
    try {
        Db::Gravar(
            Db::Registro(QStringLiteral("caixa.transferencia.cheque"), {emp, tr, chequeEmpresa, cheque}),
            incluir ? QString::fromUtf8("a inclusão do cheque") : QString::fromUtf8("a retirada do cheque"),
            Db::Envio{{{QStringLiteral("TIPO"), incluir ? QStringLiteral("incluir") : QStringLiteral("retirar")},
                       {QStringLiteral("USUCAI"), usuario}},
                      QStringLiteral("cheque %1").arg(cheque), {}},
            [&] {
                DM1->Executar(incluir ? ChequeIncluirCondicionadoSql(cheque, chequeEmpresa, tr, emp, usuario)
                                      : ChequeRetirarSql(cheque, chequeEmpresa, tr));
                return QVariant();
            },
            Db::ConferirLinhaAcima(incluir ? Db::Linha{QStringLiteral("LANC_CHEQ_CAIXA"),
                                                       {{QStringLiteral("CODCHE"), cheque}, {QStringLiteral("EMPCOD"), chequeEmpresa},
                                                        {QStringLiteral("CODCAI"), tr}, {QStringLiteral("EMPCAI"), emp}},
                                                       {{QStringLiteral("USUCAI"), usuario}}}
                                           : Db::Linha{QStringLiteral("LANC_CHEQ_CAIXA"),
                                                       {{QStringLiteral("EMPCOD"), chequeEmpresa}, {QStringLiteral("CODCHE"), cheque},
                                                        {QStringLiteral("CODCAI"), tr}},
                                                       {}, {}, {}, true}));
    } catch (...) {
        ListasRecarregar();
        throw;
    }
}

ChequeFiltro TFChequeNoCaixa::FiltroLer() const
{
    ChequeFiltro f;
    f.situacao = cbSituacao->currentText();
    f.de = edData->dateTime().date();
    f.ate = edAte->dateTime().date();
    f.cliente = edCliente->text();
    f.emitente = edEmitente->text();
    f.banco = edBanco->text();
    f.numero = edNumero->text();
    f.linha = edLinha->text();
    if (!edValor->vazio()) f.valor = edValor->valor();
    f.valorModo = cbValorModo->currentText();
    return f;
}

void TFChequeNoCaixa::CaixaAbrir()
{
    ADOQCheque.close();
    ADOQCheque.setText(ChequeCaixaSql(transferencia(), empresa(), Sessao.UsuarioCodigo, FiltroLer()));
    ADOQCheque.open();
    Carregar(GradeCaixa, kColunasCaixa, ADOQCheque);
}

void TFChequeNoCaixa::TransferenciaAbrir()
{
    ADOQCheqDep.close();
    ADOQCheqDep.setText(ChequeTransferenciaSql(transferencia(), empresa()));
    ADOQCheqDep.open();
    Carregar(GradeTransferencia, kColunasTransferencia, ADOQCheqDep);
}

void TFChequeNoCaixa::ListasAbrir()
{
    CaixaAbrir();
    TransferenciaAbrir();
}

void TFChequeNoCaixa::Pesquisar()
{
    if (listasAtuais_) {
        CaixaAbrir();
        return;
    }
    ListasAbrir();
    ChequesTransferenciaSomar();
    ListasAtuais(true);
}

void TFChequeNoCaixa::Posicionar(Grade* g, const SqlQuery& q, qint64 cheque)
{
    for (int r = 0; r < q.recordCount(); ++r)
        if (q.fieldAt(r, QStringLiteral("LANCCHEQ")).asInt() == cheque) {
            g->linhaDefinir(r);
            return;
        }
}

void TFChequeNoCaixa::ChequeTransferenciaIncluir(int linha)
{
    if (linha < 0 || linha >= ADOQCheque.recordCount()) return;
    const qint64 cheque = ADOQCheque.fieldAt(linha, QStringLiteral("LANCCHEQ")).asInt();
    const qint64 chequeEmpresa = ADOQCheque.fieldAt(linha, QStringLiteral("EMPCODIGO")).asInt();
    LigacaoGravar(cheque, chequeEmpresa, ChequeNoCaixa.ChequeNoCaixaUsuario, true);
    ListasAbrir();
    Posicionar(GradeTransferencia, ADOQCheqDep, cheque);
    ChequesTransferenciaSomar();
}

void TFChequeNoCaixa::ChequeTransferenciaRetirar(int linha)
{
    if (linha < 0 || linha >= ADOQCheqDep.recordCount()) return;
    const qint64 cheque = ADOQCheqDep.fieldAt(linha, QStringLiteral("LANCCHEQ")).asInt();
    const qint64 chequeEmpresa = ADOQCheqDep.fieldAt(linha, QStringLiteral("EMPCODIGO")).asInt();
    LigacaoGravar(cheque, chequeEmpresa, ChequeNoCaixa.ChequeNoCaixaUsuario, false);
    ListasAbrir();
    Posicionar(GradeCaixa, ADOQCheque, cheque);
    ChequesTransferenciaSomar();
}

void TFChequeNoCaixa::EnviarTodos()
{
    if (ADOQCheque.isEmpty()) return;
    // The rows as listed now: each choice reopens the lists.
    std::vector<std::pair<qint64, qint64>> cheques;
    for (int r = 0; r < ADOQCheque.recordCount(); ++r)
        cheques.emplace_back(ADOQCheque.fieldAt(r, QStringLiteral("LANCCHEQ")).asInt(),
                             ADOQCheque.fieldAt(r, QStringLiteral("EMPCODIGO")).asInt());
    for (const auto& [cheque, chequeEmpresa] : cheques) {
        LigacaoGravar(cheque, chequeEmpresa, ChequeNoCaixa.ChequeNoCaixaUsuario, true);
        ChequesTransferenciaSomar();
    }
    ListasAbrir();
}

void TFChequeNoCaixa::EstornarTodos()
{
    if (ADOQCheqDep.isEmpty()) {
        ui::Erro(QString::fromUtf8("Não exite cheques para este deposito!"));
        return;
    }
    std::vector<std::pair<qint64, qint64>> cheques;
    for (int r = 0; r < ADOQCheqDep.recordCount(); ++r)
        cheques.emplace_back(ADOQCheqDep.fieldAt(r, QStringLiteral("LANCCHEQ")).asInt(),
                             ADOQCheqDep.fieldAt(r, QStringLiteral("EMPCODIGO")).asInt());
    for (const auto& [cheque, chequeEmpresa] : cheques) {
        LigacaoGravar(cheque, chequeEmpresa, ChequeNoCaixa.ChequeNoCaixaUsuario, false);
        ChequesTransferenciaSomar();
    }
    ListasAbrir();
}

void ChequeTotaisLer(qint64 transferencia, qint64 empresa)
{
    SqlQuery& q = DM1->Abrir(ChequeTotaisSql(transferencia, empresa));
    Money aVista, preDatado, tipoD;
    for (int r = 0; r < q.recordCount(); ++r) {
        const QString tipo = q.fieldAt(r, QStringLiteral("TIPO")).asTrimmed();
        const Money valor = q.fieldAt(r, QStringLiteral("VALOR")).asMoney();
        if (tipo == QLatin1String("A")) aVista = valor;
        else if (tipo == QLatin1String("P")) preDatado = valor;
        else if (tipo == QLatin1String("D")) tipoD = valor;
    }
    q.close();
    TransfCaixa.TransfChequeAVista = aVista;
    TransfCaixa.TransfChequePreDatado = preDatado;
    TransfCaixa.TransfChequeTipoD = tipoD;
    TransfCaixa.TransfChequesConhecidos = true;
}

void TFChequeNoCaixa::ChequesTransferenciaSomar() { ChequeTotaisLer(transferencia(), empresa()); }

void TFChequeNoCaixa::ChequeCmc7Localizar()
{
    const QString linha = edCmc7->text();
    if (linha.size() != 34) return;
    {
        const QSignalBlocker b(edCmc7);
        edCmc7->clear();
    }
    const std::optional<Cmc7Dados> c = Cmc7Ler(linha);
    SqlQuery q(DM1 ? &DM1->ADOCExecut : nullptr);
    if (c) {
        q.setText(ChequeCmc7Sql(transferencia(), empresa()));
        q.setParam(QStringLiteral("BAN"), c->banco);
        q.setParam(QStringLiteral("NUM"), c->numero);
        q.setParam(QStringLiteral("AGE"), c->agencia);
        q.setParam(QStringLiteral("CON"), c->conta);
        q.setParam(QStringLiteral("USU"), Sessao.UsuarioCodigo);
        q.open();
    }
    if (!c || q.isEmpty()) {
        q.close();
        ui::Erro(QString::fromUtf8("Cheque não localizado!"));
        edCmc7->setFocus();
        return;
    }
    const qint64 cheque = q.field(QStringLiteral("LANCCHEQ")).asInt();
    const qint64 chequeEmpresa = q.field(QStringLiteral("EMPCODIGO")).asInt();
    q.close();
    LigacaoGravar(cheque, chequeEmpresa, Sessao.UsuarioCodigo, true);
    ListasAbrir();
    Posicionar(GradeTransferencia, ADOQCheqDep, cheque);
    ChequesTransferenciaSomar();
}

void TFChequeNoCaixa::ConcluirClick()
{
    if (ADOQCheqDep.isEmpty()) {
        ui::Erro(QStringLiteral("O Cheque deve ser Informado!"));
        GradeCaixa->tabela()->setFocus();
        return;
    }
    ChequesTransferenciaSomar();
    if (ui::Confirmar(QString::fromUtf8("Deseja imprimir a relação de cheque?"))) {
        // A list that does not print leaves the choice made.
        try {
            RelacaoImprimir();
        } catch (const std::exception&) {
        }
    }
    Concluido = true;
    accept();
}

void TFChequeNoCaixa::CancelarClick()
{
    if (ui::Confirmar(QString::fromUtf8("Deseja cancelar a seleção dos cheques?"))) reject();
}

void TFChequeNoCaixa::done(int r)
{
    if (!Concluido && !fechando_) {
        fechando_ = true;
        // The totals follow the server: zero once every cheque is dropped; a
        // drop refused or unanswered leaves them linked, so the totals are read
        // back, and left unknown (the transfer waits for them) when that fails too.
        TransfCaixa.TransfChequesConhecidos = false;
        QString erro;
        try {
            const qint64 tr = transferencia(), emp = empresa();
            // Read back as the links gone: a drop found done needs no sum.
            Db::Gravar(Db::Registro(QStringLiteral("caixa.transferencia.cheques"), {emp, tr}),
                       QString::fromUtf8("a retirada dos cheques da transferência"),
                       Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("retirar todos")}, {QStringLiteral("CODCAI"), tr}},
                                 QStringLiteral("nº %1").arg(tr), {}},
                       [&] {
                           DM1->Executar(ChequesTodosRetirarSql(tr, emp));
                           return QVariant();
                       },
                       Db::ConferirLinhaAcima(Db::Linha{QStringLiteral("LANC_CHEQ_CAIXA"),
                                                        {{QStringLiteral("CODCAI"), tr}, {QStringLiteral("EMPCAI"), emp}},
                                                        {}, {}, {}, true}));
            TransfCaixa.TransfChequeAVista = TransfCaixa.TransfChequePreDatado = TransfCaixa.TransfChequeTipoD = Money();
            TransfCaixa.TransfChequesConhecidos = true;
        } catch (const std::exception& e) {
            erro = QString::fromUtf8(e.what());
        }
        if (!TransfCaixa.TransfChequesConhecidos) {
            try {
                ChequesTransferenciaSomar();
            } catch (const std::exception&) {
            }
            const bool restam = !TransfCaixa.TransfChequesConhecidos || !TransfCaixa.TransfChequeAVista.isZero()
                                || !TransfCaixa.TransfChequePreDatado.isZero() || !TransfCaixa.TransfChequeTipoD.isZero();
            // Read back with none linked, the drop went through: nothing to tell.
            if (restam)
                ui::Erro(QString::fromUtf8("A seleção dos cheques não pôde ser desfeita:\n") + erro
                         + (TransfCaixa.TransfChequesConhecidos
                                ? QString::fromUtf8("\nOs cheques escolhidos continuam nesta transferência.")
                                : QString::fromUtf8("\nNão foi possível ler quais cheques continuam nesta transferência: ela só será "
                                                    "confirmada depois que o servidor responder.")));
        }
    }
    ADOQCheque.close();
    ADOQCheqDep.close();
    QDialog::done(r);
}

void TFChequeNoCaixa::RelacaoImprimir()
{
    using report::Style;
    SqlQuery q(&DM1->ADOCRelatorio);
    q.setText(ChequeTransferenciaSql(transferencia(), empresa()));
    q.open();
    report::Report r(QStringLiteral("Cheques Depositados"));
    r.page(report::PageSetup::A4Landscape());
    r.title()
        .height(16)
        .text(0, 0, 277, 7, Sessao.EmpFantasia, Style().size(12).bold().center())
        .text(0, 8, 277, 6, QStringLiteral("Cheques Depositados"), Style().size(11).bold().center());
    struct Col {
        const char* titulo;
        const char* campo;
        double x, w;
        Style estilo;
    };
    // The date the cheque was taken in: the list has no other date of its own.
    const Col colunas[] = {
        {"Banco", "BANCNOME", 0, 45, Style()},
        {"Data", "LANCHEDAT", 45, 22, Style().date()},
        {"Agencia", "LANCHEQAGENCIA", 67, 20, Style()},
        {"Comp", "LANCHEQCOMP", 87, 14, Style()},
        {"Conta", "LANCHEQCONTA", 101, 26, Style()},
        {"Emitemte", "LANCHEQNOMECHEQ", 127, 70, Style()},
        {"Número", "LANCHEQNUMCHEQ", 197, 22, Style()},
        {"Valor", "LANCHEQVALOR", 219, 28, Style().money()},
        {"Vencimento", "LANCHEQVENC", 249, 28, Style().date()},
    };
    auto& cabecalho = r.pageHeader().height(6);
    auto& detalhe = r.detail().height(5);
    for (const Col& c : colunas) {
        Style t = c.estilo;
        t.format(report::Format::Text).bold();
        cabecalho.text(c.x, 0, c.w, 5, QString::fromUtf8(c.titulo), t);
        detalhe.field(c.x, 0, c.w, 5, QString::fromUtf8(c.campo), c.estilo);
    }
    cabecalho.line(0, 5.5, 277, 5.5);
    r.summary().height(8).line(0, 1, 277, 1).sum(219, 2, 28, 5, QStringLiteral("LANCHEQVALOR"), Style().money().bold());
    const ResultSet rs = q.takeResult();
    q.close();
    r.setData(rs.colunas, rs.linhas);
    r.preview(this);
}
