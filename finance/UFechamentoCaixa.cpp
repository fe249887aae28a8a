#include "UFechamentoCaixa.h"

#include "PassosDevidos.h"
#include "UFinanceiroImpressao.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "core/UFunctionsPreco.h"
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/ValorEdit.h"
#include "printing/UDMPrint.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

FechamentoCaixaSaida FechamentoCaixa;

const std::array<FechamentoEspecie, FechamentoEspeciesQtd> FechamentoEspecies{{
    {"Dinheiro", "VDIN", "vdinsn", "dinh", "VALDIN", "CHEDIN", "SALDIN"},
    {"Cheque a vista", "VCHA", "vchasn", "cheqa", "VALCHA", "CHECHA", "SALCHA"},
    {"Cheque Pre", "VCHP", "vchpsn", "cheqp", "VALCHP", "CHECHP", "SALCHP"},
    {"Cheque S/Fundos", "VCHF", "vchfsn", "cheqf", "VALCRE", "CHECRE", "SALCRE"},
    {"Cartão", "VCAR", "vcarsn", "cart", "VALCAR", "CHECAR", "SALCAR"},
    {"Deposito bancario / PIX", "VBAN", "vbansn", "bank", "VALBAN", "CHEBAN", "SALBAN"},
}};

namespace {

// A till number goes into the batches as a number, never as text.
QString CaixaNumeroSql(const QString& numero)
{
    bool ok = false;
    const qint64 n = numero.trimmed().toLongLong(&ok);
    if (!ok || n < 0) throw DbError(QString::fromUtf8("Número de caixa inválido: ") + numero);
    return QString::number(n);
}

QString Sn(bool s) { return s ? QStringLiteral("S") : QStringLiteral("N"); }

QString CaixaCondicao(const QString& caixa)
{
    return caixa != QLatin1String("0") ? QStringLiteral("  CF.EMPCODIGO=@EMP AND C.CAIXA=@CAI")
                                       : QStringLiteral("  CF.EMPCODIGO=@EMP AND C.USUCOD=@USU");
}

QString Cabecalho(int empresa, int usuario)
{
    return QStringLiteral("DECLARE @COD INT,@EMP INT=%1,@USU INT=%2").arg(empresa).arg(usuario);
}

// A code read from the server, 0 when there is none.
qint64 CodigoLer(const QString& sql)
{
    SqlQuery& q = DM1->Abrir(sql);
    const qint64 cod = q.isEmpty() ? 0 : q.field(QStringLiteral("COD")).asInt();
    q.close();
    return cod;
}

const QString kFechamentoOQue = QStringLiteral("o fechamento do caixa");
const QString kConferenciaOQue = QString::fromUtf8("a conferência do caixa");
const QString kPassoFechamento = QStringLiteral("caixa.fechamento");

QString RelatorioRegistro(const QString& token) { return Db::Registro(kPassoFechamentoRelatorio, {token}); }

QVariantList Lista(const std::array<Money, FechamentoEspeciesQtd>& v)
{
    QVariantList l;
    for (const Money& m : v) l << m.toSql();
    return l;
}

} // namespace

QString FechamentoRegistro(int empresa, int usuario)
{
    return Db::Registro(QStringLiteral("caixa.fechamento"), {empresa, usuario});
}

QString FechamentoConferenciaRegistro(int empresa, int usuario)
{
    return Db::Registro(QStringLiteral("caixa.fechamento.conferencia"), {empresa, usuario});
}

void FechamentoRelatorioDevidoLevar(Db::Envio& envio, const QString& caixaNumero, bool contagem, QString* token)
{
    PassosDevidos::Levar(envio, kPassoFechamentoRelatorio,
                         {{QStringLiteral("EMPCODIGO"), Sessao.EmpresaCodigo},
                          {QStringLiteral("USUCOD"), Sessao.UsuarioCodigo},
                          {QStringLiteral("CAIXA"), caixaNumero},
                          {QStringLiteral("CONTAGEM"), contagem}},
                         kFechamentoDevidoToken, token);
}

void FechamentoRelatorioDevidoRemover(const QString& token)
{
    if (!token.isEmpty()) PassosDevidos::Remover(kPassoFechamentoRelatorio, RelatorioRegistro(token));
}

void FechamentoContagemConcluida(const QString& token)
{
    if (token.isEmpty()) return;
    for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoFechamento))
        if (p.dados.value(kFechamentoDevidoToken).toString() == token) PassosDevidos::Remover(kPassoFechamento, p.registro);
}

void FechamentoRelatorioParametros(const QString& codigo, const QString& texto, const QString& caixaNumero)
{
    ImpParam.ImpFechamentoCodigo = codigo;
    ImpParam.ImpCaixaUsuario = QString::number(Sessao.UsuarioCodigo);
    ImpParam.ImpEmpresa = QString::number(Sessao.EmpresaCodigo);
    ImpParam.ImpCaixaNumero = caixaNumero;
    ImpParam.ImpUsuarioNome = Sessao.UsuarioNome;
    ImpParam.ImpFechamentoTexto = texto;
    ImpParam.ImpEmpresaNome = Sessao.EmpFantasia;
    ImpParam.ImpDireto = false;
}

void FechamentoRelatoriosImprimir(const QString& codigo, const QString& texto, const QString& caixaNumero)
{
    FechamentoRelatorioParametros(codigo, texto, caixaNumero);
    FinanceiroImprimir(FinanceiroImpressao::CaixaFechamento);
    FinanceiroImprimir(FinanceiroImpressao::FechamentoCaixa);
}

Money FechamentoTentativa::saldoTotal() const
{
    Money t;
    for (const Money& m : saldo) t += m;
    return t;
}

Money FechamentoTentativa::contadoTotal() const
{
    Money t;
    for (const Money& m : contado) t += m;
    return t;
}

bool FechamentoTentativa::tudoConfere() const
{
    for (bool b : confere)
        if (!b) return false;
    return true;
}

QStringList FechamentoAberturaSql(int empresa, int usuario, const QString& usuarioNome)
{
    const QString emp = QString::number(empresa);
    const QString usu = QString::number(usuario);
    const auto chave = [&](int codigo, const char* padrao, const char* nome) {
        return QStringLiteral("ISNULL((SELECT ABILIT FROM PARAM_SISTEM WHERE CODIGO=%1 AND EMP=%2),'%3') %4,")
            .arg(codigo)
            .arg(emp, QLatin1String(padrao), QLatin1String(nome));
    };
    return {
        QStringLiteral("SELECT"),
        chave(282, "N", "IMPPROD"),
        chave(283, "N", "IMPVEND"),
        chave(285, "S", "IMPCX"),
        QStringLiteral("ISNULL((SELECT CAIXA FROM CAIXA_FRENTE_EMPRESA_USUCOD WHERE ATIVO='S' AND EMPCOD=") + emp
            + QStringLiteral(" AND USUCOD=") + usu + QStringLiteral("),0) CODCX,"),
        QStringLiteral("ISNULL((SELECT CAIDESC FROM CAIXA_FRENTE_EMPRESA C where exists(select USUCOD from "
                       "CAIXA_FRENTE_EMPRESA_USUCOD U where U.CAIXA=C.CAIXA AND U.EMPCOD=C.EMPCOD AND U.ATIVO='S' AND USUCOD=")
            + usu + QStringLiteral(" AND C.EMPCOD=") + emp + QStringLiteral(")),' Usuario ") + AspasDuplicar(usuarioNome)
            + QStringLiteral("') CAIXA"),
    };
}

QStringList FechamentoAcertoSql(const QString& caixaNumero)
{
    const QString caixa = CaixaNumeroSql(caixaNumero);
    QStringList l{
        QStringLiteral("SET XACT_ABORT ON"),
        QStringLiteral("BEGIN TRANSACTION"),
        QStringLiteral("update CAIXA_FRENTE set caixa=UC.CAIXA"),
        QStringLiteral("from CAIXA_FRENTE_EMPRESA_USUCOD UC where UC.USUCOD=CAIXA_FRENTE.USUCOD AND EMPCOD=EMPCODIGO AND "
                       "CAIDAT>=DATEADD (day, -10, getdate())"),
    };
    if (caixa == QLatin1String("0")) {
        l << QStringLiteral("update CAIXA_FRENTE set CAIXA=U.CAIXA from CAIXA_FRENTE_EMPRESA_USUCOD U WHERE "
                            "U.USUCOD=CAIXA_FRENTE.USUCOD AND EMPCOD=EMPCODIGO AND SITUA='A'")
          << QStringLiteral("update CAIXA_FECHAMENTO set CODCAIXA=U.CAIXA from CAIXA_FRENTE_EMPRESA_USUCOD U WHERE "
                            "U.USUCOD=CAIXA_FECHAMENTO.USUCOD AND EMPCOD=EMPCODIGO AND CODCAIXA IS NULL")
          << QStringLiteral("update CAIXA_FECHAMENTO_CONF_VAL set CODCAIXA=U.CAIXA from CAIXA_FRENTE_EMPRESA_USUCOD U WHERE "
                            "U.USUCOD=CAIXA_FECHAMENTO_CONF_VAL.USUCOD AND U.EMPCOD=CAIXA_FECHAMENTO_CONF_VAL.EMPCOD AND "
                            "CODCAIXA IS NULL");
    }
    l << QStringLiteral("update CAIXA_FECHAMENTO_CONF_VAL set FECHACX=isnull((SELECT max(CODFECH) FROM CAIXA_FECHAMENTO "
                        "where USUCAIX=USUCOD and EMPCODIGO=empcod and DATEDIFF(minute,DATFEC,CAIDAT )>=0 and "
                        "DATEDIFF(minute,DATFEC,CAIDAT)<=20),0) where FECHACX is null")
      << QStringLiteral("COMMIT TRANSACTION");
    return l;
}

QStringList FechamentoComparacaoSql(int empresa, int usuario, const QString& caixaNumero,
                                    const std::array<Money, FechamentoEspeciesQtd>& contado)
{
    const QString caixa = CaixaNumeroSql(caixaNumero);
    QString declaracao = QStringLiteral("DECLARE @EMP INT=%1,@USU INT=%2,@CAI INT=%3").arg(empresa).arg(usuario).arg(caixa);
    for (int i = 0; i < FechamentoEspeciesQtd; ++i)
        declaracao += QStringLiteral(",@%1 NUMERIC(12,2)=").arg(QLatin1String(FechamentoEspecies[i].variavel))
            + ValorSqlFormatar(contado[i]);
    QStringList l{declaracao};
    // The till's highest movement, read before its balances: a movement that
    // lands while they are summed is above it, and the closing refuses.
    l << QStringLiteral("DECLARE @CAIMAX INT=(SELECT ISNULL(MAX(C.CAICOD),0) FROM CAIXA_FRENTE C WHERE C.EMPCODIGO=@EMP AND %1)")
             .arg(caixa != QLatin1String("0") ? QStringLiteral("C.CAIXA=@CAI") : QStringLiteral("C.USUCOD=@USU"));
    const QString condicao = CaixaCondicao(caixa);
    l << QStringLiteral("select case when @VDIN<>dinh then 'N' else 'S' end vdinsn,")
      << QStringLiteral("case when @VBAN <> bank then 'N' else 'S' end vbansn,")
      << QStringLiteral("case when @VCAR <> cart then 'N' else 'S' end vcarsn,")
      << QStringLiteral("case when @VCHA <> cheqa then 'N' else 'S' end vchasn,")
      << QStringLiteral("case when @VCHP <> cheqp then 'N' else 'S' end vchpsn,")
      << QStringLiteral("case when @VCHF <> cheqf then 'N' else 'S' end vchfsn,")
      << QStringLiteral("dinh,bank,cart,cheqa,cheqp,cheqf,@CAIMAX caimax from(")
      // A till without movement sums to nothing: a balance of zero, so a count
      // other than zero diverges instead of matching whatever was typed.
      << QStringLiteral("select isnull(sum(SALDIN),0) dinh,isnull(sum(SALBAN),0) bank,isnull(sum(SALCAR),0) cart ,"
                        "isnull(sum(SALCHA),0) cheqa,isnull(sum(SALCHP),0) cheqp,isnull(sum(SALCHF),0) cheqf from(")
      << QStringLiteral("  select case when TITINT = 'A' then VALOR else 0 end SALDIN,")
      << QStringLiteral("         case when TITINT = 'B' then VALOR else 0 end SALBAN,")
      << QStringLiteral("         case when TITINT IN('C','E','L') then VALOR else 0 end SALCAR,")
      << QStringLiteral("         case when TITINT = 'H' then VALOR else 0 end SALCHA,")
      << QStringLiteral("         case when TITINT = 'P' then VALOR else 0 end SALCHP,")
      << QStringLiteral("         case when TITINT = 'I' then VALOR else 0 end SALCHF")
      << QStringLiteral("         from (")
      << QStringLiteral("  SELECT TITINT,(Sum(ISNULL(VALCRED,0))-Sum(ISNULL(VALDEBI,0))) VALOR")
      << QStringLiteral("  FROM CAIXA_FRENTE_FORPAG CF,CAIXA_FRENTE C,FORMA_PAGTO")
      << QStringLiteral("  WHERE C.EMPCODIGO=CF.EMPCODIGO AND C.CAICOD=CF.CAICOD AND FORPAG=FORMPAG AND SITUA in('A','F') AND "
                        "TIPO='A' AND ")
      << condicao << QStringLiteral("  GROUP BY TITINT") << QStringLiteral("  UNION ALL ")
      << QStringLiteral("  SELECT TITINT,(Sum(ISNULL(VALCRED,0))-Sum(ISNULL(VALDEBI,0))) VALOR")
      << QStringLiteral("  FROM CAIXA_FRENTE_FORPAG CF,CAIXA_FRENTE C,FORMA_PAGTO")
      << QStringLiteral("  WHERE C.EMPCODIGO=CF.EMPCODIGO AND C.CAICOD=CF.CAICOD AND FORPAG=FORMPAG AND SITUA in('A') AND "
                        "TIPO<>'A' AND ")
      << condicao << QStringLiteral("  GROUP BY TITINT") << QStringLiteral("  ) saldo_inicial where VALOR<>0")
      << QStringLiteral(") conferencia") << QStringLiteral(") verificar");
    return l;
}

void FechamentoRespostaLer(const SqlQuery& q, FechamentoTentativa& t)
{
    if (q.isEmpty()) throw DbError(QString::fromUtf8("A conferência do caixa não respondeu."));
    for (int i = 0; i < FechamentoEspeciesQtd; ++i) {
        const FechamentoEspecie& e = FechamentoEspecies[i];
        t.confere[i] = q.field(QLatin1String(e.flag)).asTrimmed() != QLatin1String("N");
        t.saldo[i] = q.field(QLatin1String(e.saldo)).asMoney();
    }
    // Without it the closing could not carry the count's check: the attempt fails.
    t.movimentoMaior = q.field(QStringLiteral("caimax")).asInt();
}

QStringList FechamentoConferenciaGravarSql(const QString& conferencia, int empresa, int usuario, const QString& caixaNumero,
                                           const FechamentoTentativa& t)
{
    const QString caixa = CaixaNumeroSql(caixaNumero);
    const QString codigo = CaixaNumeroSql(conferencia);
    if (codigo == QLatin1String("0")) {
        QStringList valores;
        for (const Money& m : t.contado) valores << ValorSqlFormatar(m);
        for (bool b : t.confere) valores << QLatin1Char('\'') + Sn(b) + QLatin1Char('\'');
        for (const Money& m : t.saldo) valores << ValorSqlFormatar(m);
        valores << QStringLiteral("''") << caixa;
        // The number is taken under a lock, so two tills closing at once never share a row.
        return {
            QStringLiteral("SET XACT_ABORT ON"),
            Cabecalho(empresa, usuario),
            QStringLiteral("BEGIN TRANSACTION"),
            QStringLiteral("SELECT @COD=ISNULL(MAX(CODFECHA),0)+1 FROM CAIXA_FECHAMENTO_CONF_VAL WITH (UPDLOCK,HOLDLOCK)"),
            QStringLiteral("INSERT INTO CAIXA_FECHAMENTO_CONF_VAL(CODFECHA,EMPCOD,USUCOD,VALDIN,VALCHA,VALCHP,VALCRE,VALCAR,"
                           "VALBAN,CHEDIN,CHECHA,CHECHP,CHECRE,CHECAR,CHEBAN,SALDIN,SALCHA,SALCHP,SALCRE,SALCAR,SALBAN,CONFIR,"
                           "CODCAIXA)"),
            QStringLiteral("VALUES(@COD,@EMP,@USU,") + valores.join(QLatin1Char(',')) + QLatin1Char(')'),
            QStringLiteral("COMMIT TRANSACTION"),
            QStringLiteral("SELECT @COD COD"),
        };
    }
    QString u = QStringLiteral("UPDATE CAIXA_FECHAMENTO_CONF_VAL SET ");
    for (int i = 0; i < FechamentoEspeciesQtd; ++i)
        u += (i ? QStringLiteral(",") : QString()) + QLatin1String(FechamentoEspecies[i].colValor) + QLatin1Char('=')
            + ValorSqlFormatar(t.contado[i]);
    for (int i = 0; i < FechamentoEspeciesQtd; ++i)
        u += QStringLiteral(",") + QLatin1String(FechamentoEspecies[i].colFlag) + QStringLiteral("='") + Sn(t.confere[i])
            + QLatin1Char('\'');
    for (int i = 0; i < FechamentoEspeciesQtd; ++i)
        u += QStringLiteral(",") + QLatin1String(FechamentoEspecies[i].colSaldo) + QLatin1Char('=') + ValorSqlFormatar(t.saldo[i]);
    u += QStringLiteral(",CONFIR='' WHERE CODFECHA=") + codigo;
    return {Cabecalho(empresa, usuario), u};
}

QStringList FechamentoCaixaFecharSql(int empresa, int usuario, const QString& caixaNumero, const FechamentoTentativa& t,
                                     const QString& usuarioNome, const QString& conferencia)
{
    const QString caixa = CaixaNumeroSql(caixaNumero);
    const QString total = ValorSqlFormatar(t.saldoTotal());
    const QString doCaixa = caixa != QLatin1String("0") ? QStringLiteral("CAIXA=") + caixa : QStringLiteral("USUCOD=%1").arg(usuario);
    // One transaction: a closing row never exists without its movements closed.
    return {
        QStringLiteral("SET XACT_ABORT ON"),
        Cabecalho(empresa, usuario) + QStringLiteral(",@CODCX INT=") + caixa,
        QStringLiteral("BEGIN TRANSACTION"),
        // The counted till still has open movements, read under lock: a till
        // closed since the count (by another workstation) gets no empty closing.
        QStringLiteral("IF NOT EXISTS(SELECT 1 FROM CAIXA_FRENTE WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=%1 AND %2 AND 'A'=SITUA) THROW 51916,'%3',1;")
            .arg(empresa)
            .arg(doCaixa, kFechamentoCaixaFechado),
        // Nothing moved in the till since the count: the totals are those of
        // the movements this closing closes, never of fewer.
        QStringLiteral("IF EXISTS(SELECT 1 FROM CAIXA_FRENTE WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=%1 AND %2 AND CAICOD>%3) THROW 51917,'%4',1;")
            .arg(empresa)
            .arg(doCaixa)
            .arg(t.movimentoMaior)
            .arg(kFechamentoCaixaMovido),
        QStringLiteral("INSERT INTO CAIXA_FECHAMENTO(EMPCODIGO,TERMIN,USUCOD,CAIDAT,USUCAIX,VALOR)"),
        QStringLiteral("VALUES(@EMP,1,@USU,GetDate(),@USU,") + total + QLatin1Char(')'),
        // Not @@IDENTITY: a trigger's insert must not give the code.
        QStringLiteral("SELECT @COD=SCOPE_IDENTITY()"),
        QStringLiteral("UPDATE CAIXA_FRENTE SET SITUA='F',CODFECH=@COD WHERE SITUA='A' AND EMPCODIGO=@EMP"),
        caixa != QLatin1String("0") ? QStringLiteral("AND CAIXA=@CODCX") : QStringLiteral("AND USUCOD=@USU"),
        QStringLiteral("UPDATE CAIXA_FRENTE_OCORECIA SET SITUA='F',CODFECH=@COD WHERE EMPCODIGO=@EMP AND SITUA='A'"),
        QStringLiteral("INSERT INTO CAIXA_FRENTE_OCORECIA(EMPCODIGO,USUCOD,TIPOCO,CAIDOC,VALTOT,HISTORICO)"),
        QStringLiteral("VALUES(@EMP,@USU,21,@COD,") + total + QLatin1Char(',')
            + SqlTexto(QStringLiteral("FECHAMENTO DE CAIXA - ") + usuarioNome) + QLatin1Char(')'),
        QStringLiteral("UPDATE CAIXA_FECHAMENTO_CONF_VAL SET FECHACX=@COD WHERE CODFECHA=") + CaixaNumeroSql(conferencia),
        QStringLiteral("COMMIT TRANSACTION"),
        QStringLiteral("SELECT @COD COD"),
    };
}

bool FechamentoCaixaSemAberto(int empresa, int usuario, const QString& caixaNumero)
{
    const QString caixa = CaixaNumeroSql(caixaNumero);
    const QString filtro = caixa != QLatin1String("0") ? QStringLiteral("CAIXA=") + caixa : QStringLiteral("USUCOD=%1").arg(usuario);
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT COUNT(*) N FROM CAIXA_FRENTE WHERE SITUA='A' AND EMPCODIGO=%1 AND %2").arg(empresa).arg(filtro));
    const bool vazio = !q.isEmpty() && q.field(QStringLiteral("N")).asInt() == 0;
    q.close();
    return vazio;
}

QString FechamentoGravadoSql(const QString& conferencia)
{
    return QStringLiteral("SELECT ISNULL(MAX(F.CODFECH),0) COD FROM CAIXA_FECHAMENTO_CONF_VAL V JOIN CAIXA_FECHAMENTO F ON "
                          "F.CODFECH=V.FECHACX WHERE V.CODFECHA=")
        + CaixaNumeroSql(conferencia);
}

Db::Linha FechamentoConferenciaLinha(int empresa, int usuario, const QString& caixaNumero, const FechamentoTentativa& t)
{
    Db::Linha l{QStringLiteral("CAIXA_FECHAMENTO_CONF_VAL"),
                {{QStringLiteral("EMPCOD"), empresa}, {QStringLiteral("USUCOD"), usuario}},
                {{QStringLiteral("CODCAIXA"), CaixaNumeroSql(caixaNumero).toLongLong()}, {QStringLiteral("CONFIR"), QString()}},
                {},
                QStringLiteral("CODFECHA")};
    for (int i = 0; i < FechamentoEspeciesQtd; ++i) {
        const FechamentoEspecie& e = FechamentoEspecies[i];
        l.enviado.insert(QLatin1String(e.colValor), QVariant::fromValue(t.contado[i]));
        l.enviado.insert(QLatin1String(e.colFlag), Sn(t.confere[i]));
        l.enviado.insert(QLatin1String(e.colSaldo), QVariant::fromValue(t.saldo[i]));
        l.casas.insert(QLatin1String(e.colValor), 2);
        l.casas.insert(QLatin1String(e.colSaldo), 2);
    }
    return l;
}

QString FechamentoDivergenciaTexto(const Money& saldo, const Money& contado, bool ultima)
{
    if (!ultima) return QString::fromUtf8("Divergência confira os valores e corrija se necessário");
    return QStringLiteral("Saldo R$ ") + saldo.toBr(2) + QStringLiteral(" Divergencia R$ ") + (contado - saldo).toBr(2);
}

TFFechamentoCaixa::TFFechamentoCaixa(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FFechamentoCaixa"));
    setWindowTitle(QStringLiteral("Fechamento de Caixa"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* grade = new QGridLayout;
    const int icone = style()->pixelMetric(QStyle::PM_SmallIconSize);
    for (int i = 0; i < FechamentoEspeciesQtd; ++i) {
        const FechamentoEspecie& e = FechamentoEspecies[i];
        const QString v = QLatin1String(e.variavel);
        Conferencias[i] = new QLabel(this);
        Conferencias[i]->setObjectName(QStringLiteral("img") + v);
        Conferencias[i]->setFixedSize(icone, icone);
        auto* legenda = new QLabel(QString::fromUtf8(e.legenda), this);
        Valores[i] = new ValorEdit(this);
        Valores[i]->setObjectName(QStringLiteral("ed") + v);
        legenda->setBuddy(Valores[i]);
        Situacoes[i] = new QLabel(this);
        Situacoes[i]->setObjectName(QStringLiteral("lbSituacao") + v);
        Situacoes[i]->setStyleSheet(QStringLiteral("QLabel { color: #c00000; font-weight: bold; }"));
        grade->addWidget(Conferencias[i], i, 0);
        grade->addWidget(legenda, i, 1);
        grade->addWidget(Valores[i], i, 2);
        grade->addWidget(Situacoes[i], i, 3);
    }
    BBConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    BBConfirmar->setObjectName(QStringLiteral("BBConfirmar"));
    LBTentativas = new QLabel(this);
    LBTentativas->setObjectName(QStringLiteral("LBTentativas"));
    LBSucesso = new QLabel(QStringLiteral("Confirmado com sucesso sem divergencias"), this);
    LBSucesso->setObjectName(QStringLiteral("LBSucesso"));
    LBSucesso->setStyleSheet(QStringLiteral("QLabel { color: #006000; font-weight: bold; }"));
    LBDivergencia = new QLabel(
        QString::fromUtf8("Divergencia no saldo de caixa, favor conferir a movimentação de caixa pra encontrar o erro"), this);
    LBDivergencia->setObjectName(QStringLiteral("LBDivergencia"));
    LBDivergencia->setWordWrap(true);
    LBDivergencia->setStyleSheet(QStringLiteral("QLabel { color: #c00000; font-weight: bold; }"));
    BBImprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    BBImprimir->setObjectName(QStringLiteral("BBImprimir"));
    BBSair = new QPushButton(QStringLiteral("Sair"), this);
    BBSair->setObjectName(QStringLiteral("BBSair"));
    MemoSql = new QPlainTextEdit(this);
    MemoSql->setObjectName(QStringLiteral("MemoSql"));
    MemoSql->setReadOnly(true);
    MemoSql->hide();
    for (QPushButton* b : {BBConfirmar, BBImprimir, BBSair}) b->setAutoDefault(false);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(BBImprimir);
    botoes->addStretch();
    botoes->addWidget(BBSair);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(grade);
    raiz->addWidget(BBConfirmar);
    raiz->addWidget(LBTentativas);
    raiz->addWidget(LBSucesso);
    raiz->addWidget(LBDivergencia);
    raiz->addWidget(MemoSql, 1);
    raiz->addLayout(botoes);
    resize(620, 420);

    for (int i = 0; i < FechamentoEspeciesQtd; ++i) {
        QWidget* proximo = i + 1 < FechamentoEspeciesQtd ? static_cast<QWidget*>(Valores[i + 1]) : BBConfirmar;
        connect(Valores[i], &QLineEdit::returnPressed, proximo, [proximo] { proximo->setFocus(); });
    }
    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(BBImprimir, &QPushButton::clicked, this, ui::guardado([this] { BBImprimirClick(); }));
    connect(BBSair, &QPushButton::clicked, this, &QDialog::accept);
}


void TFFechamentoCaixa::keyPressEvent(QKeyEvent* e)
{
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (mods == (Qt::ControlModifier | Qt::AltModifier)) {
        if (e->key() == Qt::Key_T) { MemoSql->show(); return; }
        if (e->key() == Qt::Key_F) { MemoSql->hide(); return; }
    }
    // Enter moves between the amounts; it never presses a button by itself.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(e);
}

void TFFechamentoCaixa::FormShow()
{
    FechamentoCaixa.FechamentoConferido = false;
    FechamentoCaixa.FechamentoCodigo = QStringLiteral("0");
    FechamentoCaixa.FechamentoTexto.clear();
    FechamentoCaixa.FechamentoToken.clear();
    fechamentoToken_.clear();
    // Every opening stores its own attempt row: an earlier opening's stays as it was.
    FechamentoConferenciaCodigo = QStringLiteral("0");
    conferenciaEnviada_ = false;
    FechamentoCaixaNumero = QStringLiteral("0");
    FechamentoTentativas = 0;
    fechamentoPendente_ = false;
    Ultima = FechamentoTentativa{};
    for (int i = 0; i < FechamentoEspeciesQtd; ++i) {
        Valores[i]->setReadOnly(false);
        Situacoes[i]->hide();
        Conferencias[i]->clear();
        Conferencias[i]->setProperty("conferido", QVariant());
    }
    // Until the till and its switches are read nothing is compared or closed:
    // a till number not read would close the user's movements instead.
    BBConfirmar->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{BBImprimir, LBSucesso, LBDivergencia, LBTentativas}) w->hide();
    BBSair->show();
    Valores[0]->setFocus();

    const QStringList sql = FechamentoAberturaSql(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo, Sessao.UsuarioNome);
    MemoSql->setPlainText(sql.join(QLatin1Char('\n')));
    SqlQuery& q = DM1->Abrir(sql);
    if (!q.isEmpty()) {
        IMPPROD = q.field(QStringLiteral("IMPPROD")).asTrimmed();
        IMPVEND = q.field(QStringLiteral("IMPVEND")).asTrimmed();
        IMPCX = q.field(QStringLiteral("IMPCX")).asTrimmed();
        FechamentoCaixaNumero = QString::number(q.field(QStringLiteral("CODCX")).asInt());
        setWindowTitle(QStringLiteral("Fechamento de caixa - ") + q.field(QStringLiteral("CAIXA")).asString());
    }
    const bool lido = !q.isEmpty();
    q.close();
    if (!lido) throw DbError(QString::fromUtf8("O caixa do usuário não pôde ser lido."));
    BBConfirmar->show();
    BBSair->hide();
    FechamentoDevidoRetomar();
}

void TFFechamentoCaixa::FechamentoDevidoGuardar(const QString& token)
{
    QVariantList confere;
    for (bool b : Ultima.confere) confere << b;
    PassosDevidos::Guardar({kPassoFechamento, FechamentoRegistro(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo),
                            {{QStringLiteral("CODFECHA"), FechamentoConferenciaCodigo},
                             {QStringLiteral("CAIXA"), FechamentoCaixaNumero},
                             {QStringLiteral("TENTATIVAS"), FechamentoTentativas},
                             {QStringLiteral("CAIMAX"), Ultima.movimentoMaior},
                             {QStringLiteral("CONTADO"), Lista(Ultima.contado)},
                             {QStringLiteral("CONFERE"), confere},
                             {QStringLiteral("SALDO"), Lista(Ultima.saldo)},
                             {kFechamentoDevidoToken, token}}});
    fechamentoToken_ = token;
}

void TFFechamentoCaixa::FechamentoDevidoRetomar()
{
    const QString reg = FechamentoRegistro(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo);
    const std::optional<PassosDevidos::Passo> p = PassosDevidos::Ler(kPassoFechamento, reg);
    if (!p) return;
    const QVariantMap& d = p->dados;
    // The kept count's closing, sent before a stop or before "Sair" and found
    // written (now, or told at the start): it was the till's closing then,
    // never this opening's. Its reports are printed as the earlier closing's
    // and this opening counts what the till got since.
    const std::optional<Db::Pendente> pendente = Db::PendenteLer(reg);
    if (const auto a = Db::Acertar(reg); a && a->gravada) {
        AnteriorConcluir(a->valor.toLongLong(), pendente ? pendente->token : QString());
        return;
    }
    if (const qint64 cod = CodigoLer(FechamentoGravadoSql(d.value(QStringLiteral("CODFECHA")).toString())); cod > 0) {
        // Linked to the kept count's attempt row: written, and never told.
        ui::Informar(Db::MensagemAnterior(kFechamentoOQue, {}, true));
        AnteriorConcluir(cod, d.value(kFechamentoDevidoToken).toString());
        return;
    }
    FechamentoTentativa t;
    for (int i = 0; i < FechamentoEspeciesQtd; ++i) {
        t.contado[i] = Money::fromString(d.value(QStringLiteral("CONTADO")).toList().value(i).toString());
        t.saldo[i] = Money::fromString(d.value(QStringLiteral("SALDO")).toList().value(i).toString());
        t.confere[i] = d.value(QStringLiteral("CONFERE")).toList().value(i).toBool();
    }
    t.movimentoMaior = d.value(QStringLiteral("CAIMAX"), -1).toLongLong();
    // The count that was final is the one the closing takes, not a new blind count.
    Ultima = t;
    FechamentoCaixa.FechamentoValorContado = t.contadoTotal();
    FechamentoConferenciaCodigo = d.value(QStringLiteral("CODFECHA")).toString();
    FechamentoCaixaNumero = d.value(QStringLiteral("CAIXA")).toString();
    FechamentoTentativas = d.value(QStringLiteral("TENTATIVAS")).toInt();
    for (int i = 0; i < FechamentoEspeciesQtd; ++i) Valores[i]->definirValor(t.contado[i]);
    FechamentoValoresTravar();
    TentativaMostrar(t, FechamentoTentativas >= 3);
    fechamentoPendente_ = true;
    FechadoMostrar(t.tudoConfere());
    BBConfirmar->show();
    if (FechamentoCaixaSemAberto(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo, FechamentoCaixaNumero)) {
        // Closed by another road since: nothing is owed any more.
        PassosDevidos::Remover(kPassoFechamento, reg);
        fechamentoPendente_ = false;
        BBConfirmar->hide();
        ui::Informar(kFechamentoCaixaSemAberto);
        return;
    }
    if (Ultima.movimentoMaior < 0) {
        // Kept without the till's highest movement at the count: the closing
        // could not check that the till is still as counted.
        ContagemDescartar(QString::fromUtf8("A contagem guardada deste caixa não diz até que lançamento ela contou: "
                                            "o fechamento não foi gravado.\nConte o caixa de novo."));
        return;
    }
    ui::Informar(QString::fromUtf8("O caixa já foi conferido e o fechamento não foi gravado.\n"
                                   "A contagem conferida está na tela: clique em \"Confirmar\" para gravar o fechamento com ela."));
}

void TFFechamentoCaixa::ContagemDescartar(const QString& porque)
{
    PassosDevidos::Remover(kPassoFechamento, FechamentoRegistro(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo));
    fechamentoPendente_ = false;
    ui::Informar(porque);
    // A new blind count of the till as it is now, as a new opening makes.
    FormShow();
}

void TFFechamentoCaixa::BBConfirmarClick()
{
    if (fechamentoPendente_) {
        CaixaFechar();
        return;
    }
    if (FechamentoCaixa.FechamentoConferido || FechamentoTentativas >= 3) return;
    // A closing or an attempt row whose outcome is still unknown is read back
    // before anything is compared or written: a closed till is never closed
    // again. This opening's own closing is never pending here (its retry is
    // the closing alone, above): what the record holds is another move's, a
    // closing found written only now is the earlier closing, told and printed
    // as such, and this press compares nothing, as the operator typed this
    // count not knowing it. One the start told was that closing: this count
    // is a new one and goes (the closing's batch refuses a till with nothing open).
    const QString registro = FechamentoRegistro(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo);
    const std::optional<Db::Pendente> pendente = Db::PendenteLer(registro);
    if (const auto fechado = Db::AcertarNaoDito(registro); fechado && fechado->gravada) {
        AnteriorConcluir(fechado->valor.toLongLong(), pendente ? pendente->token : QString());
        ui::Informar(kFechamentoContagemNaoConferida);
        return;
    }
    // This opening's attempt row found there is rewritten whole by this attempt;
    // an earlier opening's stays as that opening's attempt, without a closing.
    if (const auto conferencia = Db::Acertar(FechamentoConferenciaRegistro(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo));
        conferencia && conferencia->gravada && conferenciaEnviada_ && FechamentoConferenciaCodigo == QLatin1String("0"))
        FechamentoConferenciaCodigo = QString::number(conferencia->valor.toLongLong());
    LBTentativas->setText(QString::fromUtf8("Aguarde conferindo numerário informado..."));
    LBTentativas->show();
    repaint();

    FechamentoTentativa t;
    for (int i = 0; i < FechamentoEspeciesQtd; ++i) t.contado[i] = Valores[i]->valor();
    const QStringList acerto = FechamentoAcertoSql(FechamentoCaixaNumero);
    const QStringList sql = FechamentoComparacaoSql(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo, FechamentoCaixaNumero, t.contado);
    MemoSql->setPlainText((acerto + sql).join(QLatin1Char('\n')));
    try {
        FechamentoAcertoGravar(acerto);
        SqlQuery& q = DM1->Abrir(sql);
        FechamentoRespostaLer(q, t);
        q.close();
        // Nothing of this attempt is shown before it is stored: the last
        // attempt's captions carry the till's balance.
        FechamentoConferenciaGravar(t);
    } catch (...) {
        LBTentativas->hide();
        throw;
    }
    // A till closed since the dialog opened (by another workstation) diverges
    // from every count: it is told as it is, and nothing is closed.
    if (!t.tudoConfere() && FechamentoCaixaSemAberto(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo, FechamentoCaixaNumero)) {
        LBTentativas->hide();
        FechamentoValoresTravar();
        BBConfirmar->hide();
        BBSair->show();
        ui::Informar(kFechamentoCaixaSemAberto);
        return;
    }
    Ultima = t;
    FechamentoCaixa.FechamentoValorContado = t.contadoTotal();
    ++FechamentoTentativas;
    const bool ultima = FechamentoTentativas >= 3;
    TentativaMostrar(t, ultima);
    LBTentativas->hide();

    if (t.tudoConfere() || ultima) {
        FechamentoValoresTravar();
        BBConfirmar->hide();
        fechamentoPendente_ = true;
        FechadoMostrar(t.tudoConfere());
        CaixaFechar();
        return;
    }
    LBTentativas->setText(QStringLiteral("Número de tentativas %1 de 3").arg(FechamentoTentativas));
    LBTentativas->show();
}

void TFFechamentoCaixa::FechamentoAcertoGravar(const QStringList& sql)
{
    // Its last update leaves no attempt row without its closing link: a lost
    // answer is read back by that.
    Db::Leitura semFechamento(Db::Linha{QStringLiteral("CAIXA_FECHAMENTO_CONF_VAL"), {{QStringLiteral("FECHACX"), QVariant()}}, {}, {}, {}, true, {}});
    semFechamento.alemDasLinhas = QString::fromUtf8("a atualização também põe nos lançamentos e fechamentos o número do caixa do usuário");
    Db::Gravar(Db::Registro(QStringLiteral("caixa.fechamento.acerto"), {Sessao.EmpresaCodigo, Sessao.UsuarioCodigo}),
               QString::fromUtf8("a atualização dos números de caixa antes da conferência"),
               Db::Envio{{{QStringLiteral("CAIXA"), FechamentoCaixaNumero}}, QString(), {}},
               [&] {
                   DM1->Executar(sql);
                   return QVariant();
               },
               semFechamento);
}

void TFFechamentoCaixa::TentativaMostrar(const FechamentoTentativa& t, bool ultima)
{
    const QIcon certo = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon errado = style()->standardIcon(QStyle::SP_DialogCancelButton);
    for (int i = 0; i < FechamentoEspeciesQtd; ++i) {
        Conferencias[i]->setPixmap((t.confere[i] ? certo : errado).pixmap(Conferencias[i]->size()));
        Conferencias[i]->setProperty("conferido", t.confere[i]);
        Situacoes[i]->setVisible(!t.confere[i]);
        if (!t.confere[i]) Situacoes[i]->setText(FechamentoDivergenciaTexto(t.saldo[i], t.contado[i], ultima));
    }
}

void TFFechamentoCaixa::FechamentoConferenciaGravar(const FechamentoTentativa& t)
{
    const int empresa = Sessao.EmpresaCodigo;
    const int usuario = Sessao.UsuarioCodigo;
    const QStringList sql =
        FechamentoConferenciaGravarSql(FechamentoConferenciaCodigo, empresa, usuario, FechamentoCaixaNumero, t);
    if (FechamentoConferenciaCodigo != QLatin1String("0")) {
        // A later attempt rewrites this opening's row with its own count.
        Db::Linha linha = FechamentoConferenciaLinha(empresa, usuario, FechamentoCaixaNumero, t);
        linha.numero.clear();
        linha.chave = {{QStringLiteral("CODFECHA"), FechamentoConferenciaCodigo.toLongLong()}};
        linha.enviado.remove(QStringLiteral("CODCAIXA"));
        Db::Gravar(FechamentoConferenciaRegistro(empresa, usuario), kConferenciaOQue, Db::Envio{linha.enviado, QString(), {}},
                   [&] {
                       DM1->Executar(sql);
                       return QVariant();
                   },
                   linha);
        return;
    }
    // The row is numbered by the batch (@COD), its number kept with the
    // write's token: a lost answer still gives this row, never another one.
    // What the row holds is the count typed: an earlier row of another count
    // is told, never taken for this one.
    conferenciaEnviada_ = true;
    QVariantMap enviado{{QStringLiteral("EMPCOD"), empresa}, {QStringLiteral("USUCOD"), usuario},
                        {QStringLiteral("CODCAIXA"), FechamentoCaixaNumero}};
    for (int i = 0; i < FechamentoEspeciesQtd; ++i)
        enviado.insert(QLatin1String(FechamentoEspecies[i].colValor), QVariant::fromValue(t.contado[i]));
    const Db::Linha linha = FechamentoConferenciaLinha(empresa, usuario, FechamentoCaixaNumero, t);
    Db::Envio envio{enviado, QString(), {}};
    envio.valor = QStringLiteral("@COD");
    const Db::Gravacao g = Db::Gravar(
        FechamentoConferenciaRegistro(empresa, usuario), kConferenciaOQue, envio,
        [&] { return QVariant(CodigoLer(sql.join(QLatin1Char('\n')))); }, Db::ConferirLinhaAcima(linha));
    const qint64 cod = g.valor.toLongLong();
    if (cod <= 0) throw DbError(QString::fromUtf8("A conferência do caixa não foi gravada."));
    FechamentoConferenciaCodigo = QString::number(cod);
}

void TFFechamentoCaixa::FechamentoValoresTravar()
{
    for (ValorEdit* v : Valores) v->setReadOnly(true);
}

void TFFechamentoCaixa::FechadoMostrar(bool semDivergencia)
{
    BBSair->show();
    LBSucesso->setVisible(semDivergencia);
    LBDivergencia->setVisible(!semDivergencia);
    if (!semDivergencia) {
        LBTentativas->setText(QStringLiteral("Número de tentativas %1 de 3").arg(FechamentoTentativas));
        LBTentativas->show();
    }
}

void TFFechamentoCaixa::CaixaFechar()
{
    // Until the closing is recorded the operator may try it again; the till
    // reads as open to the sale screen meanwhile.
    BBConfirmar->show();
    const QStringList sql = FechamentoCaixaFecharSql(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo, FechamentoCaixaNumero, Ultima,
                                                     Sessao.UsuarioNome, FechamentoConferenciaCodigo);
    MemoSql->setPlainText(sql.join(QLatin1Char('\n')));
    // The closing's code is kept with the write's token: a lost answer (now
    // or after the dialog is gone) still names this closing.
    const QString conferencia = FechamentoConferenciaCodigo;
    Db::Envio envio{{{QStringLiteral("CODFECHA"), conferencia},
                     {QStringLiteral("VALOR"), QVariant::fromValue(Ultima.saldoTotal())},
                     {QStringLiteral("CAIMAX"), Ultima.movimentoMaior}},
                    QString(), {}};
    envio.valor = QStringLiteral("@COD");
    // The final count is kept as owed before the closing goes: a stop after it
    // leaves the closing's follow-up to the next opening; so is the closing's
    // report (switch 285), printed at the next start or choice of the closing
    // even when the count is no longer kept. Not kept, nothing goes.
    envio.aoEnviar = [this](const QString& t) { FechamentoDevidoGuardar(t); };
    QString relatorio;
    if (IMPCX == QLatin1String("S")) FechamentoRelatorioDevidoLevar(envio, FechamentoCaixaNumero, true, &relatorio);
    // With switch 357 the closing owes the transfers' close too, carried the same way.
    if (FechamentoCaixa.FechamentoFecharTransferencias)
        PassosDevidos::Levar(envio, kPassoFechamentoTransferencias,
                             {{QStringLiteral("EMPCODIGO"), Sessao.EmpresaCodigo}, {QStringLiteral("USUCOD"), Sessao.UsuarioCodigo}},
                             kFechamentoDevidoToken);
    const QString registro = FechamentoRegistro(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo);
    const std::optional<Db::Pendente> pendente = Db::PendenteLer(registro);
    Db::Gravacao g;
    try {
        g = Db::Gravar(registro, kFechamentoOQue, envio, [&] { return QVariant(CodigoLer(sql.join(QLatin1Char('\n')))); },
                       Db::Leitura{});
    } catch (const DbError& e) {
        if (const Db::Anterior* a = Db::AnteriorIgualDe(e)) {
            // This count's closing, sent before midnight with the dialog left
            // open and found written only now: a day's closing is that day's
            // move, so it is told and printed as the earlier closing, and the
            // dialog counts what the till got since.
            ui::ExcecaoMostrar(e);
            AnteriorConcluir(a->valor.toLongLong(), pendente ? pendente->token : QString());
            FormShow();
            return;
        }
        // Unknown, its report stays owed with its token; refused, it went with the write.
        if (e.incerto() && !relatorio.isEmpty()) relatorioTokens_ << relatorio;
        if (e.incerto() || !e.mensagem().contains(kFechamentoCaixaMovido)) throw;
        // The till moved since the count: that count closes nothing any more.
        ContagemDescartar(kFechamentoContagemNova);
        return;
    }
    if (!relatorio.isEmpty()) relatorioTokens_ << relatorio;
    const qint64 cod = g.valor.toLongLong();
    if (cod <= 0) throw DbError(QString::fromUtf8("O fechamento do caixa não foi gravado."));
    FechadoConcluir(cod);
}

void TFFechamentoCaixa::FechadoConcluir(qint64 codigo)
{
    BBConfirmar->hide();
    BBSair->show();
    fechamentoPendente_ = false;
    FechamentoCaixa.FechamentoCodigo = QString::number(codigo);
    FechamentoCaixa.FechamentoConferido = true;
    FechamentoCaixa.FechamentoToken = fechamentoToken_;
    BBImprimir->show();

    if (IMPCX == QLatin1String("S")) BBImprimirClick();
    ImpParam.ImpEmpresa = QString::number(Sessao.EmpresaCodigo);
    ImpParam.ImpDireto = false;
    if (IMPVEND == QLatin1String("S")) FinanceiroImprimir(FinanceiroImpressao::ResumoVendas);
    if (IMPPROD == QLatin1String("S")) FinanceiroImprimir(FinanceiroImpressao::ProdutosVendidos);
    // Only once the prints ran: a stop before leaves them to the next opening.
    PassosDevidos::Remover(kPassoFechamento, FechamentoRegistro(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo));
    RelatoriosDevidosConcluir();
}

void TFFechamentoCaixa::BBImprimirClick()
{
    if (!FechamentoCaixa.FechamentoConferido) return;
    RelatoriosImprimir(FechamentoCaixa.FechamentoCodigo, QString());
}

void TFFechamentoCaixa::RelatoriosImprimir(const QString& codigo, const QString& texto)
{
    FechamentoRelatoriosImprimir(codigo, texto, FechamentoCaixaNumero);
}

void TFFechamentoCaixa::RelatoriosDevidosConcluir()
{
    for (const QString& t : relatorioTokens_) FechamentoRelatorioDevidoRemover(t);
    relatorioTokens_.clear();
}

namespace {
QString TransferenciasRegistro(const QString& token) { return Db::Registro(kPassoFechamentoTransferencias, {token}); }
// Where the step keeps the close's own write, once it went.
const QString kFecharToken = QStringLiteral("FECHAR");
} // namespace

void FechamentoTransferenciasDevidoRemover(const QString& token)
{
    if (!token.isEmpty()) PassosDevidos::Remover(kPassoFechamentoTransferencias, TransferenciasRegistro(token));
}

void FechamentoTransferenciasFechar(const QString& token, const QString& codigo, quint64 abertura)
{
    // The close itself is kept with the step as it goes (its token and the
    // closing's code): a stop while it runs leaves its outcome to be read, never sent twice.
    const auto aoEnviar = [&](const QString& envio) {
        std::optional<PassosDevidos::Passo> p = PassosDevidos::Ler(kPassoFechamentoTransferencias, TransferenciasRegistro(token));
        if (token.isEmpty() || !p) return;
        p->dados.insert(QStringLiteral("CODFECH"), codigo);
        PassosDevidos::TokenAnotar(p->dados, kFecharToken, envio);
        PassosDevidos::Guardar(*p);
    };
    try {
        CaixaTransferenciaFechar(QString::number(Sessao.EmpresaCodigo), QString::number(Sessao.UsuarioCodigo),
                                 {{QStringLiteral("CODFECH"), codigo}}, abertura, aoEnviar);
    } catch (const DbError& e) {
        // This same close sent before and found written only now: told, not sent again.
        if (Db::AnteriorIgualDe(e)) {
            ui::ExcecaoMostrar(e);
            FechamentoTransferenciasDevidoRemover(token);
            return;
        }
        // Refused: told, and not owed any more. Unknown: owed, its write kept in the journal.
        if (!e.incerto()) FechamentoTransferenciasDevidoRemover(token);
        throw;
    }
    FechamentoTransferenciasDevidoRemover(token);
}

void FechamentoTransferenciasDevidasFechar(bool inicio)
{
    const QString reg = FechamentoRegistro(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo);
    for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoFechamentoTransferencias)) {
        const QVariantMap& d = p.dados;
        if (d.value(QStringLiteral("EMPCODIGO")).toLongLong() != Sessao.EmpresaCodigo
            || d.value(QStringLiteral("USUCOD")).toLongLong() != Sessao.UsuarioCodigo)
            continue;
        const QString token = d.value(kFechamentoDevidoToken).toString();
        if (d.contains(kFecharToken)) {
            // The close went once already: done, unless it is known not written.
            const QString fechar = CaixaTransferenciaFecharRegistro(QString::number(Sessao.EmpresaCodigo), QString::number(Sessao.UsuarioCodigo));
            const PassosDevidos::Desfecho antes =
                PassosDevidos::DesfechoLer(p, kFecharToken, fechar, QString::fromUtf8("O fechamento das transferências do caixa"));
            if (antes.estado == PassosDevidos::Desfecho::Desconhecida) continue;
            if (antes.estado == PassosDevidos::Desfecho::Velha)
                ui::Erro(antes.texto(QString::fromUtf8("Confira as transferências do caixa antes de fechá-las de novo.")));
            if (antes.estado != PassosDevidos::Desfecho::NaoGravada) {
                FechamentoTransferenciasDevidoRemover(token);
                continue;
            }
            FechamentoTransferenciasFechar(token, d.value(QStringLiteral("CODFECH")).toString());
            continue;
        }
        const std::optional<Db::Pendente> pendente = Db::PendenteLer(reg);
        if (pendente && pendente->token == token && (inicio || !pendente->achada)) continue;
        const PassosDevidos::Desfecho fim = PassosDevidos::DesfechoLer(p, kFechamentoDevidoToken, reg, QStringLiteral("O fechamento do caixa"));
        // Not known yet: it stays owed for the next start or choice.
        if (fim.estado == PassosDevidos::Desfecho::Desconhecida) continue;
        if (fim.estado == PassosDevidos::Desfecho::Velha)
            ui::Erro(fim.texto(QString::fromUtf8("As transferências do caixa não foram fechadas com ele: confira-as.")));
        const QString codigo = fim.valor.toString().trimmed();
        if (fim.estado != PassosDevidos::Desfecho::Gravada || codigo.isEmpty() || codigo == u"0") {
            FechamentoTransferenciasDevidoRemover(token);
            continue;
        }
        FechamentoTransferenciasFechar(token, codigo);
    }
}

void TFFechamentoCaixa::AnteriorConcluir(qint64 codigo, const QString& token)
{
    // Its reports were never printed; the till's closing of this opening is
    // still to come, so nothing here says the till is closed.
    if (codigo > 0 && IMPCX == QLatin1String("S"))
        RelatoriosImprimir(QString::number(codigo), QString::fromUtf8("Fechamento anterior nº ") + QString::number(codigo));
    // Only once the prints ran: a stop before leaves them to the next opening.
    PassosDevidos::Remover(kPassoFechamento, FechamentoRegistro(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo));
    FechamentoRelatorioDevidoRemover(token);
    // Its transfers' close, still owed, goes now for its own code, before this
    // opening's closing; a failure is told, and an unknown outcome keeps it owed.
    // One whose close already went is left to the start or the next choice, which read that close's outcome.
    const std::optional<PassosDevidos::Passo> transferencias =
        token.isEmpty() ? std::nullopt : PassosDevidos::Ler(kPassoFechamentoTransferencias, TransferenciasRegistro(token));
    if (codigo > 0 && transferencias && !transferencias->dados.contains(kFecharToken))
        ui::Protegido([&] { FechamentoTransferenciasFechar(token, QString::number(codigo)); });
}
