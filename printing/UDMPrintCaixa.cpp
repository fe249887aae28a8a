// The cash-register prints: the register report of a period (A4 grouped by
// payment form or movement by movement, or on the thermal printer) and the
// report of one cash closing.
#include "UDMPrint.h"
#include "UDMPrintLayout.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/report/Report.h"
#include "platform/ui/Ui.h"

#include <stdexcept>

using namespace report;

// Returns a null date for blank text, which the callers read as "no bound". Otherwise it accepts
// day/month/year with slashes, then ISO year-month-day, and throws with `nome` in the message when
// neither parses.
QDate CaixaDataLer(const QString& texto, const QString& nome)
{
    const QString t = texto.trimmed();
    if (t.isEmpty()) return {};
    QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw std::runtime_error(QStringLiteral("%1 inválida para o relatório de caixa: \"%2\".").arg(nome, texto).toStdString());
    return d;
}

// The company always goes through ImpCodigo. A blank user or register number becomes 0, meaning no
// filter. The situation keeps only its first letter, upper-cased, so " f" becomes "F", and a blank
// situation becomes "T" (all). Blank dates stay null.
CaixaFiltro CaixaFiltroLer(const ImpressaoParametros& p, qint64 empresaSessao)
{
    CaixaFiltro f;
    f.empresa = ImpCodigo(p.ImpEmpresa, QStringLiteral("Empresa inválida"));
    f.usuario = p.ImpCaixaUsuario.trimmed().isEmpty() ? 0 : ImpCodigo(p.ImpCaixaUsuario, QStringLiteral("Usuário do caixa inválido"));
    f.caixa = p.ImpCaixaNumero.trimmed().isEmpty() ? 0 : ImpCodigo(p.ImpCaixaNumero, QStringLiteral("Número do caixa inválido"));
    f.empresaSessao = empresaSessao;
    const QString s = p.ImpCaixaSituacao.trimmed().toUpper();
    f.situacao = s.isEmpty() ? QStringLiteral("T") : s.left(1);
    f.dataInicial = CaixaDataLer(p.ImpDataInicial, QStringLiteral("Data inicial"));
    f.dataFinal = CaixaDataLer(p.ImpDataFinal, QStringLiteral("Data final"));
    return f;
}

namespace {

// Gives an empty string for a null or invalid date. Stored procedures and SQL texts then receive
// "" for an absent bound instead of a formatted date.
QString DataSql(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

// The register's users at the working company, or one user.
QString CaixaUsuarioFiltro(const CaixaFiltro& f, const QString& usuarioColuna)
{
    // This branch's text starts with "and" and no leading space, so each caller must end its text
    // with a space or add one.
    if (f.caixa != 0)
        return QStringLiteral("and exists(select EMPCOD FROM CAIXA_FRENTE_EMPRESA_USUCOD UC where CAIXA=%1 and EMPCOD=%2 and UC.USUCOD=%3)")
            .arg(f.caixa)
            .arg(f.empresaSessao)
            .arg(usuarioColuna);
    // The user branch carries its own leading space.
    if (f.usuario != 0) return QStringLiteral(" and %1=%2").arg(usuarioColuna).arg(f.usuario);
    return {};
}

} // namespace

// Lists each payment form with its value from dbo.FN_SAL_CX_FORPAG. The EXISTS subquery keeps only
// forms that have register movements passing the same filters. QString::arg replaces the
// lowest-numbered placeholder everywhere it occurs, so both %1 get the company, %2 the user, and
// the three-argument call fills %3 to %5. Absent dates reach the function as quoted empty strings.
QStringList CaixaFormapagSql(const CaixaFiltro& f)
{
    QString s = QStringLiteral("Select FORMPAG,FORMPAGTIPO,dbo.FN_SAL_CX_FORPAG(%1,%2,FORMPAG,%3,%4,%5) VALOR From FORMA_PAGTO WHERE "
                               "EXISTS(Select CAIDAT From CAIXA_FRENTE C,CAIXA_FRENTE_FORPAG CF Where CF.CAICOD=C.CAICOD and "
                               "CF.EMPCODIGO=C.EMPCODIGO and C.EMPCODIGO=%1 and FORPAG=FORMPAG ")
                    .arg(f.empresa)
                    .arg(f.usuario)
                    .arg(SqlTexto(f.situacao), SqlTexto(DataSql(f.dataInicial)), SqlTexto(DataSql(f.dataFinal)));
    // Appended inside the EXISTS, right after its trailing space, so the register or user filter
    // limits which movements count.
    s += CaixaUsuarioFiltro(f, QStringLiteral("C.USUCOD"));
    // The cast keeps only the day, so movements at any hour of the final day still pass the upper
    // bound.
    if (f.dataInicial.isValid()) s += QStringLiteral(" and cast(CAIDAT as date)>=") + SqlTexto(DataSql(f.dataInicial));
    if (f.dataFinal.isValid()) s += QStringLiteral(" and cast(CAIDAT as date)<=") + SqlTexto(DataSql(f.dataFinal));
    // "T" means every situation, so no SITUA condition is added.
    if (f.situacao != QLatin1String("T")) s += QStringLiteral(" and SITUA = ") + SqlTexto(f.situacao);
    // The closing parenthesis ends the EXISTS opened in the first string.
    s += QStringLiteral(") order by FORMPAGTIPO");
    return {s};
}

// Only occurrences with SITUA 'A' are listed. There is no date filter, so the period does not
// narrow this list.
QStringList CaixaOcorenciaSql(const CaixaFiltro& f)
{
    // The register's own company and user, not the session's: a report asked
    // for another user shows that user's occurrences.
    QString s = QStringLiteral("SELECT CAICOD,CAIDAT,CAIDOC,VALTOT,HISTORICO FROM CAIXA_FRENTE_OCORECIA C WHERE SITUA='A' and EMPCODIGO=%1")
                    .arg(f.empresa);
    // The space is added here because the register branch of CaixaUsuarioFiltro begins without
    // one. The user branch below adds its own.
    if (f.caixa != 0) s += QLatin1Char(' ') + CaixaUsuarioFiltro(f, QStringLiteral("C.USUCOD"));
    else if (f.usuario != 0) s += QStringLiteral(" AND USUCOD=%1").arg(f.usuario);
    return {s};
}

namespace {

// Always restricts to closed movements (SITUA 'F') of the company. When a register number is
// given, it selects by register. Otherwise it selects by user, so a zero user with no register
// matches only rows whose USUCOD is 0.
QString FechamentoFiltro(qint64 empresa, qint64 usuario, qint64 caixa)
{
    return caixa != 0 ? QStringLiteral(" AND SITUA='F' AND CF.EMPCODIGO=%1 AND C.CAIXA=%2").arg(empresa).arg(caixa)
                      : QStringLiteral(" AND SITUA='F' AND CF.EMPCODIGO=%1 AND C.USUCOD=%2").arg(empresa).arg(usuario);
}

} // namespace

// Builds one batch of text lines for a single closing. The first select gives this closing's
// movements as SEQ 2, naming the payment form and prefixing the installment count to the history
// when QPAR is above 0. The UNION adds one SEQ 0 opening-balance row per form of TIPO 'A': the sum
// of matching movements whose closing code is below this one (no closing counts as 0). Forms whose
// balance is zero are dropped.
QStringList CaixaFechamentoLancamentosSql(qint64 empresa, qint64 fechamento, qint64 usuario, qint64 caixa)
{
    // The same filter text is pasted into both halves, so movements and opening balances come from
    // the same register or user.
    const QString filtro = FechamentoFiltro(empresa, usuario, caixa);
    return {
        QStringLiteral("DECLARE @EMP int=%1,@CODFEC INT=%2,@USU INT=%3,@cax int=%4").arg(empresa).arg(fechamento).arg(usuario).arg(caixa),
        QStringLiteral("select SEQ,CODIGO,FORMA,DAT,DOC,TIPO,HIST,DEBITO,CREDITO,TOTAL,USUARIO,SITUA from(SELECT 2 SEQ,C.CAICOD CODIGO,"
                       "FORMPAGTIPO FORMA,CAIDAT DAT,CAIDOC DOC,CAITIP TIPO,case when QPAR>0 then '(Parcelado em '+convert(varchar,QPAR)+'X) - '"
                       "+HISTORICO else HISTORICO end HIST,VALDEBI DEBITO,VALCRED CREDITO,(VALCRED-VALDEBI) TOTAL,USUARIO,SITUA FROM CAIXA_FRENTE C "),
        QStringLiteral("left join CAIXA_FRENTE_FORPAG CF on CF.CAICOD=C.CAICOD AND CF.EMPCODIGO=C.EMPCODIGO"),
        QStringLiteral("left join FORMA_PAGTO F on F.FORMPAG=CF.FORPAG"),
        QStringLiteral("left join USUARIO U ON U.USUCOD=C.USUCOD"),
        QStringLiteral("WHERE CODFECH=@CODFEC ") + filtro,
        QStringLiteral("UNION ALL"),
        QStringLiteral("select 0 SEQ,FORMPAG CODIDO,FORMPAGTIPO FORMA,null DAT,null DOC,'SALDO ANTERIOR' TIPO,'SALDO ANTERIOR' HIST,case when "
                       "VALOR<0 then (VALOR*-1) else 0 end DEBITO,case when VALOR>0 then VALOR else 0 end CREDITO,VALOR TOTAL,null USUARIO,"
                       "null SITUA from ("),
        QStringLiteral("SELECT FORMPAG,FORMPAGTIPO,(SELECT (Sum(VALCRED)-Sum(VALDEBI)) "),
        QStringLiteral("FROM CAIXA_FRENTE_FORPAG CF,CAIXA_FRENTE C"),
        QStringLiteral("WHERE C.EMPCODIGO=CF.EMPCODIGO AND C.CAICOD=CF.CAICOD AND FORPAG=FORMPAG AND ISNULL(CODFECH,0)<@CODFEC ") + filtro
            + QStringLiteral(") VALOR"),
        QStringLiteral("FROM FORMA_PAGTO WHERE TIPO = 'A') saldo_inicial where VALOR<>0 "),
        QStringLiteral(") caixa"),
        QStringLiteral("order by FORMA,DAT"),
    };
}

// Computes the balance per payment form at one closing. MovSemSitua sums every movement up to and
// including this closing, counting unclosed ones as closing 0. MovComSitua sums only this closing.
// Forms of TIPO 'A' show the accumulated value and other forms only this closing's. For example,
// cash with 500 before and 200 now shows 700, while a card form with 300 before and 150 now shows
// 150. Zero rows are dropped.
QStringList CaixaFechamentoSaldosSql(qint64 empresa, qint64 fechamento, qint64 usuario, qint64 caixa)
{
    const QString filtro = FechamentoFiltro(empresa, usuario, caixa);
    // The shared select head of both CTEs. Each use appends its own WHERE and GROUP BY.
    const QStringList soma = {
        QStringLiteral("    SELECT"),
        QStringLiteral("        CF.FORPAG,"),
        QStringLiteral("        SUM(ISNULL(CF.VALCRED,0) - ISNULL(CF.VALDEBI,0)) AS VALOR"),
        QStringLiteral("    FROM CAIXA_FRENTE_FORPAG CF"),
        QStringLiteral("    INNER JOIN CAIXA_FRENTE C"),
        QStringLiteral("        ON C.EMPCODIGO = CF.EMPCODIGO"),
        QStringLiteral("       AND C.CAICOD    = CF.CAICOD"),
    };
    // Left without END because it is used twice: once as the column, closed by "END AS VALOR", and
    // once in WHERE, closed by "END <> 0". SQL Server cannot refer to the alias in WHERE.
    const QStringList caso = {
        QStringLiteral("    CASE"),
        QStringLiteral("        WHEN FP.TIPO = 'A' THEN ISNULL(MS.VALOR, 0)"),
        QStringLiteral("        ELSE ISNULL(MA.VALOR, 0)"),
    };
    QStringList l;
    l << QStringLiteral("DECLARE @EMP int = %1,@cax int = %2,@Cfec int=%3").arg(empresa).arg(caixa).arg(fechamento)
      << QStringLiteral(";WITH MovSemSitua AS (") << soma << QStringLiteral("    WHERE ISNULL(C.CODFECH,0)<=@Cfec ") + filtro
      << QStringLiteral("    GROUP BY CF.FORPAG") << QStringLiteral("),") << QStringLiteral("MovComSitua AS (") << soma
      << QStringLiteral("    WHERE C.CODFECH = @Cfec ") + filtro << QStringLiteral("    GROUP BY CF.FORPAG") << QStringLiteral(")")
      << QStringLiteral("SELECT") << QStringLiteral("    FP.FORMPAG,") << QStringLiteral("    FP.FORMPAGTIPO,") << caso
      << QStringLiteral("    END AS VALOR") << QStringLiteral("FROM FORMA_PAGTO FP")
      << QStringLiteral("LEFT JOIN MovSemSitua MS ON MS.FORPAG = FP.FORMPAG")
      << QStringLiteral("LEFT JOIN MovComSitua  MA ON MA.FORPAG = FP.FORMPAG") << QStringLiteral("WHERE") << caso
      << QStringLiteral("    END <> 0") << QStringLiteral("ORDER BY FP.FORMPAGTIPO, FP.FORMPAG;");
    return l;
}

namespace {

const QString kTitulo = QStringLiteral("MOVIMENTAÇÃO DE CAIXA");
const QString kDocumento = QStringLiteral("Movitentação de Caixa");

// Declares the parameters only when the procedure has none yet. Repeated prints with the same
// object therefore don't declare them twice. DT1 and DT2 are 10 characters long, exactly the
// length of "yyyy-MM-dd". NOM and MEN are in/out parameters, added only when the caller wants the
// user's name and a message back.
void ProcCaixaDeclarar(StoredProc& sp, bool nomeMensagem)
{
    if (!sp.parametros().empty()) return;
    sp.retorno()
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("USU"), ParamTipo::Integer)
        .entrada(QStringLiteral("SIT"), ParamTipo::Char, 1)
        .entrada(QStringLiteral("DT1"), ParamTipo::VarChar, 10)
        .entrada(QStringLiteral("DT2"), ParamTipo::VarChar, 10);
    if (nomeMensagem)
        sp.entradaSaida(QStringLiteral("NOM"), ParamTipo::VarChar, 50).entradaSaida(QStringLiteral("MEN"), ParamTipo::VarChar, 400);
}

// Sets the filter values before each open. NOM and MEN are cleared only when declared, found
// through achar, so the same function serves procedures declared with and without them.
void ProcCaixaDefinir(StoredProc& sp, const CaixaFiltro& f)
{
    sp.set(QStringLiteral("EMP"), f.empresa);
    sp.set(QStringLiteral("USU"), f.usuario);
    sp.set(QStringLiteral("SIT"), f.situacao);
    sp.set(QStringLiteral("DT1"), DataSql(f.dataInicial));
    sp.set(QStringLiteral("DT2"), DataSql(f.dataFinal));
    if (sp.achar(QStringLiteral("NOM"))) {
        sp.set(QStringLiteral("NOM"), QString());
        sp.set(QStringLiteral("MEN"), QString());
    }
}

// The rows of a dataset with a running sum of TOTAL, restarted where `grupo` changes.
void SaldoLigar(Report& r, const SqlQuery& q, const QString& grupo)
{
    QStringList colunas = q.result().colunas;
    std::vector<QVariantList> linhas = q.result().linhas;
    const int total = q.result().indice(QStringLiteral("TOTAL"));
    const int g = grupo.isEmpty() ? -1 : q.result().indice(grupo);
    colunas << QStringLiteral("SALDO");
    Money saldo;
    QVariant anterior;
    for (size_t i = 0; i < linhas.size(); ++i) {
        QVariantList& l = linhas[i];
        // The first row always restarts the balance, since `anterior` starts as an empty QVariant.
        if (g >= 0 && (i == 0 || l.value(g) != anterior)) saldo = Money();
        if (g >= 0) anterior = l.value(g);
        if (total >= 0) saldo += Money::fromVariant(l.value(total));
        l << saldo.toBr();
    }
    r.setData(colunas, std::move(linhas));
}

// The A4 grouped layout, shared by the period report and the closing report.
void CaixaA4Montar(Report& r, const QStringList& cabecalho, Report* ocorrencias, Report& formas)
{
    r.setDocumentName(kDocumento);
    r.page(PageSetup::A4());
    Band& t = r.title().height(8 + 5 * cabecalho.size());
    t.text(0, 0, 190, 7, kTitulo, Style().size(14).bold().center());
    for (int i = 0; i < cabecalho.size(); ++i) t.text(0, 8 + 5 * i, 190, 5, cabecalho[i], Style().size(9).center()).named(QStringLiteral("Cabecalho%1").arg(i));
    Group& gr = r.group(QStringLiteral("FORMA"));
    gr.header.height(11);
    gr.header.field(0, 0, 190, 5, QStringLiteral("FORMA"), Style().bold());
    const Style h = Style().size(8).bold();
    gr.header.text(0, 6, 28, 4, QStringLiteral("DATA"), h).text(28, 6, 20, 4, QStringLiteral("CODIGO"), h).text(48, 6, 22, 4, QStringLiteral("TIPO"), h);
    gr.header.text(70, 6, 60, 4, QStringLiteral("HISTORICO"), h).text(130, 6, 20, 4, QStringLiteral("DEBITO"), Style(h).right());
    gr.header.text(150, 6, 20, 4, QStringLiteral("CREDITO"), Style(h).right()).text(170, 6, 20, 4, QStringLiteral("SALDO"), Style(h).right());
    const Style d = Style().size(8);
    r.detail().height(4.5);
    r.detail().text(0, 0, 28, 4, QStringLiteral("{DATA_HORA}"), d).field(28, 0, 20, 4, QStringLiteral("DOC"), d).field(48, 0, 22, 4, QStringLiteral("TIPO"), d);
    r.detail().field(70, 0, 60, 4, QStringLiteral("HIST"), d).field(130, 0, 20, 4, QStringLiteral("DEBITO"), Style(d).money());
    // SALDO is laid out right-aligned rather than as money because SaldoLigar stores it as already
    // formatted text.
    r.detail().field(150, 0, 20, 4, QStringLiteral("CREDITO"), Style(d).money()).field(170, 0, 20, 4, QStringLiteral("SALDO"), Style(d).right());
    gr.footer.height(6);
    gr.footer.text(0, 0, 100, 5, QStringLiteral("TOTAL EM {FORMA}"), Style().size(8).bold());
    gr.footer.sum(130, 0, 20, 5, QStringLiteral("DEBITO"), Style().size(8).bold().money()).sum(150, 0, 20, 5, QStringLiteral("CREDITO"), Style().size(8).bold().money());
    // The footer sums the signed TOTAL under the SALDO heading. Because SaldoLigar restarts per
    // FORMA, this equals the group's last running balance.
    gr.footer.sum(170, 0, 20, 5, QStringLiteral("TOTAL"), Style().size(8).bold().money());
    Band& s = r.summary().height(1);
    if (ocorrencias) {
        ocorrencias->page(PageSetup::A4());
        Band& ot = ocorrencias->title().height(10);
        ot.text(0, 0, 190, 5, QStringLiteral("OCORRÊCIAS"), Style().bold());
        ot.text(0, 5, 30, 4, QStringLiteral("DATA"), h).text(30, 5, 25, 4, QStringLiteral("CODIGO"), h).text(55, 5, 110, 4, QStringLiteral("HISTORICO"), h);
        ot.text(165, 5, 25, 4, QStringLiteral("VALOR"), Style(h).right());
        ocorrencias->detail().height(4.5);
        ocorrencias->detail().field(0, 0, 30, 4, QStringLiteral("CAIDAT"), Style(d).date()).field(30, 0, 25, 4, QStringLiteral("CAICOD"), d);
        ocorrencias->detail().field(55, 0, 110, 4, QStringLiteral("HISTORICO"), d).field(165, 0, 25, 4, QStringLiteral("VALTOT"), Style(d).money());
        s.subreport(*ocorrencias);
    }
    formas.page(PageSetup::A4());
    Band& ft = formas.title().height(10);
    ft.text(0, 0, 190, 5, QStringLiteral("RESUMO DA MOVIMENTAÇÃO"), Style().bold());
    ft.text(0, 5, 120, 4, QStringLiteral("FORMA DE PAGAMENTO"), h).text(120, 5, 40, 4, QStringLiteral("VALOR TOTAL"), Style(h).right());
    formas.detail().height(4.5);
    formas.detail().field(0, 0, 120, 4, QStringLiteral("FORMPAGTIPO"), d).field(120, 0, 40, 4, QStringLiteral("VALOR"), Style(d).money());
    formas.summary().height(5).sum(120, 0, 40, 5, QStringLiteral("VALOR"), Style().size(8).bold().money());
    s.subreport(formas);
    // The timestamp is fixed when the layout is built, not when each page prints.
    r.pageFooter().height(5).text(0, 0, 100, 4, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")), Style().size(7));
    r.pageFooter().text(100, 0, 90, 4, QStringLiteral("Página {PAGE} de {PAGES}"), Style().size(7).right());
}

// DAT shown as "DD/MM/YYYY HH:MM"; the balance line's empty date shows nothing.
void DataHoraColuna(Report& r)
{
    QStringList colunas = r.columns();
    std::vector<QVariantList> linhas = r.rows();
    const int dat = colunas.indexOf(QStringLiteral("DAT"));
    colunas << QStringLiteral("DATA_HORA");
    for (QVariantList& l : linhas) {
        const QDateTime dt = dat >= 0 ? l.value(dat).toDateTime() : QDateTime();
        l << (dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString());
    }
    r.setData(colunas, std::move(linhas));
}

// The thermal register layout: one group per payment form, then the balances.
void CaixaTermicaMontar(Report& r, Report& formas)
{
    r.setDocumentName(kDocumento);
    r.page(PageSetup::receipt80());
    const double w = PageSetup::receipt80().usableWidth();
    const Style h = Style().size(7).bold();
    const Style d = Style().size(7);
    Band& t = r.title().height(12);
    t.text(0, 0, w, 5, kTitulo, Style().size(9).bold().center());
    t.text(0, 7, 18, 4, QStringLiteral("Data"), h).text(18, 7, 18, 4, QStringLiteral("Documento"), h);
    t.text(w - 36, 7, 18, 4, QStringLiteral("Debito"), Style(h).right()).text(w - 18, 7, 18, 4, QStringLiteral("Credito"), Style(h).right());
    Group& g = r.group(QStringLiteral("FORMA"));
    g.header.height(5).field(0, 0, w, 4, QStringLiteral("FORMA"), Style().size(8).bold());
    r.detail().height(8);
    r.detail().field(0, 0, 18, 4, QStringLiteral("DAT"), Style(d).date()).field(18, 0, w - 54, 4, QStringLiteral("DOC"), d);
    r.detail().field(w - 36, 0, 18, 4, QStringLiteral("DEBITO"), Style(d).money()).field(w - 18, 0, 18, 4, QStringLiteral("CREDITO"), Style(d).money());
    r.detail().field(0, 4, w, 4, QStringLiteral("HIST"), d);
    g.footer.height(5);
    g.footer.text(0, 0, 12, 4, QStringLiteral("SALDO"), h).sum(12, 0, w - 48, 4, QStringLiteral("TOTAL"), Style(h).money());
    g.footer.sum(w - 36, 0, 18, 4, QStringLiteral("DEBITO"), Style(h).money()).sum(w - 18, 0, 18, 4, QStringLiteral("CREDITO"), Style(h).money());
    Band& s = r.summary().height(10);
    s.text(0, 0, w, 4, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")), d);
    s.text(0, 5, 22, 4, QStringLiteral("SALDO TOTAL"), h).sum(22, 5, w - 58, 4, QStringLiteral("TOTAL"), Style(h).money());
    s.sum(w - 36, 5, 18, 4, QStringLiteral("DEBITO"), Style(h).money()).sum(w - 18, 5, 18, 4, QStringLiteral("CREDITO"), Style(h).money());
    formas.page(PageSetup::receipt80());
    formas.detail().height(4.5).field(0, 0, w - 25, 4, QStringLiteral("FORMPAGTIPO"), d).field(w - 25, 0, 25, 4, QStringLiteral("VALOR"), Style(d).money());
    s.subreport(formas);
}

} // namespace

// Loads the datasets for both register layouts, chosen by ImpCaixaModo, which callers must set
// beforehand. Mode "L" opens ADOSPQCaixa, which also returns the user's name, and ADOSPCXTotal for
// the summary. Any other mode opens ADOSPImpCaixa, shows its MEN message when not blank, and
// reruns the payment-form query. Both modes load the occurrences. The running balance is reset at
// the end so each "L" print starts from zero.
void TDMPrint::AbrirtabelasCX()
{
    ADOCRelatorio.desconectar();
    // One shared register: every report covers all users.
    if (ParamSistemLer(Sessao.EmpresaCodigo, 55) == QLatin1String("N")) ImpParam.ImpCaixaUsuario = QStringLiteral("0");
    const CaixaFiltro f = CaixaFiltroLer(ImpParam, Sessao.EmpresaCodigo);
    if (ImpCaixaModo == QLatin1String("L")) {
        ProcCaixaDeclarar(ADOSPQCaixa, true);
        ProcCaixaDefinir(ADOSPQCaixa, f);
        ADOSPQCaixa.abrir();
        CaixaUsuarioNome = ADOSPQCaixa.get(QStringLiteral("NOM")).asString();
        ProcCaixaDeclarar(ADOSPCXTotal, false);
        ProcCaixaDefinir(ADOSPCXTotal, f);
        ADOSPCXTotal.abrir();
    } else {
        ProcCaixaDeclarar(ADOSPImpCaixa, true);
        ProcCaixaDefinir(ADOSPImpCaixa, f);
        ADOSPImpCaixa.abrir();
        CaixaUsuarioNome = ADOSPImpCaixa.get(QStringLiteral("NOM")).asString();
        const QString men = ADOSPImpCaixa.men();
        if (!men.trimmed().isEmpty()) ui::Informar(men);
        ADOQCxFormapag.close();
        ADOQCxFormapag.setText(CaixaFormapagSql(f).join(QLatin1Char('\n')));
        ADOQCxFormapag.open();
    }
    ADOQOcorencia.close();
    ADOQOcorencia.setText(CaixaOcorenciaSql(f).join(QLatin1Char('\n')));
    ADOQOcorencia.open();
    ImpCaixaSaldoCorrente = Money();
}

// Company parameter 210 selects the layout. "S" gives the movement-by-movement report (mode "L"),
// anything else the grouped one (mode "G"). The mode is set before the call because AbrirtabelasCX
// reads it.
void TDMPrint::ImprimirCaixa()
{
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    ImpParam.ImpHabilitado = ParamSistemLer(int(empresa), 210);
    // A blank register number becomes "0", so CaixaFiltroLer parses it through ImpCodigo instead
    // of taking its blank branch.
    if (ImpParam.ImpCaixaNumero.trimmed().isEmpty()) ImpParam.ImpCaixaNumero = QStringLiteral("0");
    if (ImpParam.ImpHabilitado == QLatin1String("S")) {
        ImpCaixaModo = QStringLiteral("L");
        ImprimirFechamentoCaixaA4Lanc();
    } else {
        ImpCaixaModo = QStringLiteral("G");
        ImprimirFechamentoCaixaA4();
    }
}

// Relies on mode "G" having been set by the caller, since it binds ADOSPImpCaixa's result. The
// three header lines are the company's trade name, the session user and the register user's name
// returned in NOM.
void TDMPrint::ImprimirFechamentoCaixaA4()
{
    AbrirtabelasCX();
    Report r, ocorrencias, formas;
    CaixaA4Montar(r, {Sessao.EmpFantasia, Sessao.UsuarioNome, CaixaUsuarioNome}, &ocorrencias, formas);
    // SaldoLigar comes before DataHoraColuna, which extends the data SaldoLigar bound.
    SaldoLigar(r, ADOSPImpCaixa.resultado(), QStringLiteral("FORMA"));
    DataHoraColuna(r);
    RelatorioLigar(ocorrencias, ADOQOcorencia);
    RelatorioLigar(formas, ADOQCxFormapag);
    RelatorioSaida(r);
}

void TDMPrint::ImprimirFechamentoCaixaA4Lanc()
{
    ADOCRelatorio.desconectar();
    AbrirtabelasCX();
    // The filter is read again after AbrirtabelasCX, which may have forced the user to "0".
    const CaixaFiltro f = CaixaFiltroLer(ImpParam, Sessao.EmpresaCodigo);
    // The payment forms of every movement, with the balance running across the
    // whole report in print order.
    ADOSPQCaixaForP.retorno();
    // The five parameters are added only while the procedure holds at most one. A second print
    // finds them already declared and skips this step.
    if (ADOSPQCaixaForP.parametros().size() <= 1)
        ADOSPQCaixaForP.entrada(QStringLiteral("EMP"), ParamTipo::Integer)
            .entrada(QStringLiteral("COD"), ParamTipo::Integer)
            .entrada(QStringLiteral("USU"), ParamTipo::Integer)
            .entrada(QStringLiteral("SIT"), ParamTipo::Char, 1)
            .entrada(QStringLiteral("DT1"), ParamTipo::VarChar, 10);
    // CODIDO comes first and links each form row to its movement in the detail subreport below.
    QStringList colunas{QStringLiteral("CODIDO"), QStringLiteral("FORMA"), QStringLiteral("DEBITO"), QStringLiteral("CREDITO"),
                        QStringLiteral("SALDO")};
    std::vector<QVariantList> formasLinhas;
    QStringList codigos;
    QStringList multiplas;
    const SqlQuery& mov = ADOSPQCaixa.resultado();
    // Runs ADOSPQCaixaForP once per movement and collects its payment forms. ImpCaixaSaldoCorrente
    // adds every form's TOTAL across all movements, so SALDO carries over from one movement to the
    // next. For example, 100 in cash, then -40 by card and 10 in cash give 100, 60 and 70.
    for (int i = 0; i < mov.recordCount(); ++i) {
        const QVariant cod = mov.fieldAt(i, QStringLiteral("CODIDO")).value();
        // Closed before new values are set, so each movement reopens with its own parameters.
        ADOSPQCaixaForP.fechar();
        ADOSPQCaixaForP.set(QStringLiteral("EMP"), mov.fieldAt(i, QStringLiteral("EMP")).asInt());
        ADOSPQCaixaForP.set(QStringLiteral("COD"), mov.fieldAt(i, QStringLiteral("CODIDO")).asInt());
        ADOSPQCaixaForP.set(QStringLiteral("USU"), f.usuario);
        ADOSPQCaixaForP.set(QStringLiteral("SIT"), f.situacao);
        ADOSPQCaixaForP.set(QStringLiteral("DT1"), DataSql(f.dataInicial));
        ADOSPQCaixaForP.abrir();
        const SqlQuery& fp = ADOSPQCaixaForP.resultado();
        for (int j = 0; j < fp.recordCount(); ++j) {
            ImpCaixaSaldoCorrente += fp.fieldAt(j, QStringLiteral("TOTAL")).asMoney();
            formasLinhas.push_back({cod, fp.fieldAt(j, QStringLiteral("FORMA")).value(), fp.fieldAt(j, QStringLiteral("DEBITO")).value(),
                                    fp.fieldAt(j, QStringLiteral("CREDITO")).value(), ImpCaixaSaldoCorrente.toBr()});
        }
        // Movements with more than one form are recorded by their code text, for the summary's
        // print test below.
        if (fp.recordCount() > 1) multiplas << cod.toString();
    }
    Report r, formas, resumo, ocorrencias;
    r.setDocumentName(kDocumento);
    const Style h = Style().size(8).bold(), d = Style().size(8);
    r.title().height(16).text(0, 0, 190, 7, kTitulo, Style().size(14).bold().center()).text(0, 8, 190, 5, CaixaUsuarioNome, Style().size(9).center());
    r.pageHeader().height(5);
    const QStringList cab{QStringLiteral("Documento"), QStringLiteral("Data"), QStringLiteral("Tipo"), QStringLiteral("HISTORICO"),
                          QStringLiteral("Foma da Pagto"), QStringLiteral("Debito"), QStringLiteral("Credito"), QStringLiteral("Saldo")};
    // The columns start 20 mm apart. HISTORICO widens to 40 (60 to 100) and the payment form to 30
    // (100 to 130), matching the detail and subreport fields.
    const double xs[] = {0, 20, 40, 60, 100, 130, 150, 170};
    for (int i = 0; i < cab.size(); ++i) r.pageHeader().text(xs[i], 0, 20 + (i == 3 ? 20 : i == 4 ? 10 : 0), 4, cab[i], i >= 5 ? Style(h).right() : h);
    r.detail().height(4.5);
    r.detail().field(0, 0, 20, 4, QStringLiteral("CODIDO"), d).field(20, 0, 20, 4, QStringLiteral("DAT"), Style(d).date());
    r.detail().field(40, 0, 20, 4, QStringLiteral("TIPO"), d).field(60, 0, 40, 4, QStringLiteral("HIST"), d);
    formas.detail().height(4.5);
    formas.detail().field(100, 0, 30, 4, QStringLiteral("FORMA"), d).field(130, 0, 20, 4, QStringLiteral("DEBITO"), Style(d).money());
    formas.detail().field(150, 0, 20, 4, QStringLiteral("CREDITO"), Style(d).money()).field(170, 0, 20, 4, QStringLiteral("SALDO"), Style(d).right());
    // The sub-total of a movement only when it has more than one payment form.
    formas.summary().height(5).sum(130, 0, 20, 4, QStringLiteral("DEBITO"), Style(h).money()).sum(150, 0, 20, 4, QStringLiteral("CREDITO"), Style(h).money());
    // Prints the subtotal only when there is a current row and its movement was recorded with
    // several forms. A single-form movement would otherwise repeat its only line.
    formas.summary().beforePrint([multiplas](BeforePrint& ev) {
        ev.print = ev.row >= 0 && multiplas.contains(ev.value(QStringLiteral("CODIDO")).toString());
    });
    // All movements' form rows are bound once. The CODIDO link in the next step makes each
    // movement show only its own rows.
    formas.setData(colunas, std::move(formasLinhas));
    r.detail().subreport(formas, QStringLiteral("CODIDO"), QStringLiteral("CODIDO"));
    resumo.title().height(10).text(0, 0, 190, 5, QStringLiteral("RESUMO DE CAIXA"), Style().bold());
    const QStringList rc{QStringLiteral("Forma de Pagto"), QStringLiteral("Saldo inicial"), QStringLiteral("Debito"), QStringLiteral("Credito"), QStringLiteral("Total")};
    // Field names of ADOSPCXTotal's result, in the same order as the headings in `rc`. Five 38 mm
    // columns fill the 190 mm width.
    const QStringList rk{QStringLiteral("FORDES"), QStringLiteral("SALINI"), QStringLiteral("VALDEB"), QStringLiteral("VALDCRE"), QStringLiteral("SALTOT")};
    resumo.detail().height(4.5);
    resumo.summary().height(5);
    for (int i = 0; i < rc.size(); ++i) {
        resumo.title().text(i * 38, 5, 38, 4, rc[i], i ? Style(h).right() : h);
        resumo.detail().field(i * 38, 0, 38, 4, rk[i], i ? Style(d).money() : d);
        // Every column except the description is summed.
        if (i) resumo.summary().sum(i * 38, 0, 38, 4, rk[i], Style(h).money());
    }
    RelatorioLigar(resumo, ADOSPCXTotal.resultado());
    ocorrencias.title().height(10).text(0, 0, 190, 5, QStringLiteral("OCORENCIAS"), Style().bold());
    ocorrencias.detail().height(4.5).field(0, 0, 30, 4, QStringLiteral("CAIDAT"), Style(d).date()).field(30, 0, 25, 4, QStringLiteral("CAICOD"), d);
    ocorrencias.detail().field(55, 0, 110, 4, QStringLiteral("HISTORICO"), d).field(165, 0, 25, 4, QStringLiteral("VALTOT"), Style(d).money());
    RelatorioLigar(ocorrencias, ADOQOcorencia);
    // After the movements come the register summary and then the occurrences.
    r.summary().height(1).subreport(resumo).subreport(ocorrencias);
    RelatorioLigar(r, mov);
    RelatorioSaida(r);
}

namespace {

// The thermal register printer: the cash-report printer, the cash printer,
// the company's first printer, or the default one.
QString CaixaTermicaImpressora()
{
    if (!ImpEst.ImpressoraRelCaixa.isEmpty()) return ImpEst.ImpressoraRelCaixa;
    if (!ImpEst.ImpressoraCaixa.isEmpty()) return ImpEst.ImpressoraCaixa;
    const SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT NOMEIMP1 FROM PARAMPROG WHERE EMPCODIGO=%1").arg(Sessao.EmpresaCodigo));
    return q.isEmpty() ? QString() : q.fieldAt(0, QStringLiteral("NOMEIMP1")).asTrimmed();
}

} // namespace

// Forces mode "G" so AbrirtabelasCX opens ADOSPImpCaixa and the payment-form query, the two
// datasets the thermal layout binds. The chosen printer is set on the report before output.
void TDMPrint::ImprimirFechamentoCaixa()
{
    ImpCaixaModo = QStringLiteral("G");
    if (ImpParam.ImpCaixaNumero.trimmed().isEmpty()) ImpParam.ImpCaixaNumero = QStringLiteral("0");
    AbrirtabelasCX();
    CarregarImpressorasDelivery();
    const QString impressora = CaixaTermicaImpressora();
    Report r, formas;
    CaixaTermicaMontar(r, formas);
    RelatorioLigar(r, ADOSPImpCaixa.resultado());
    RelatorioLigar(formas, ADOQCxFormapag);
    r.setPrinterName(impressora);
    FrxSaida(r);
}

// Prints one closing from its own two queries rather than AbrirtabelasCX. A register number is
// required, blank becoming "0", while a blank user becomes 0. Company parameter 250 "S" selects
// the thermal layout. Otherwise the A4 layout runs with running balances per form and the header
// lines taken from the print parameters.
void TDMPrint::ImprimirCaixaFechamento()
{
    if (ImpParam.ImpCaixaNumero.trimmed().isEmpty()) ImpParam.ImpCaixaNumero = QStringLiteral("0");
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    const qint64 fechamento = ImpCodigo(ImpParam.ImpFechamentoCodigo, QStringLiteral("Fechamento de caixa inválido"));
    const qint64 usuario = ImpParam.ImpCaixaUsuario.trimmed().isEmpty() ? 0 : ImpCodigo(ImpParam.ImpCaixaUsuario, QStringLiteral("Usuário do caixa inválido"));
    const qint64 caixa = ImpCodigo(ImpParam.ImpCaixaNumero, QStringLiteral("Número do caixa inválido"));
    ADOCRelatorio.desconectar();
    ADOQCaixaLancamentos.close();
    ADOQCaixaLancamentos.setText(CaixaFechamentoLancamentosSql(empresa, fechamento, usuario, caixa).join(QLatin1Char('\n')));
    ADOQCaixaLancamentos.open();
    ADOQCxFormapag.close();
    ADOQCxFormapag.setText(CaixaFechamentoSaldosSql(empresa, fechamento, usuario, caixa).join(QLatin1Char('\n')));
    ADOQCxFormapag.open();
    Report r, formas;
    if (ParamSistemLer(int(empresa), 250) == QLatin1String("S")) {
        CaixaTermicaMontar(r, formas);
        // The thermal layout shows no SALDO column, so its rows are bound without SaldoLigar.
        RelatorioLigar(r, ADOQCaixaLancamentos);
        RelatorioLigar(formas, ADOQCxFormapag);
        // Its own printer, never the one last chosen for a sale.
        FrxSaida(r, ImpressoraDestino::Padrao);
        return;
    }
    // The occurrences of a closing are not selected here: the list is left
    // out rather than show another report's.
    CaixaA4Montar(r, {ImpParam.ImpUsuarioNome, ImpParam.ImpEmpresaNome, ImpParam.ImpFechamentoTexto}, nullptr, formas);
    SaldoLigar(r, ADOQCaixaLancamentos, QStringLiteral("FORMA"));
    DataHoraColuna(r);
    RelatorioLigar(formas, ADOQCxFormapag);
    RelatorioSaida(r);
}

// The payment forms and values of one movement, selected by :COD, sorted by the form's
// description.
const QString CaixaFPGSql = QStringLiteral("Select\nVALOR,FORMPAGTIPO\nFrom CAIXA_FRENTE_FORPAG,FORMA_PAGTO\nWhere\nCAICOD = :COD and\nFORPAG = FORMPAG\nOrder by FORMPAGTIPO");
// The movement's header, with user and customer names. EMPCODIGO is selected to find the company
// for the receipt's heading.
const QString CaixaCSql = QStringLiteral("SELECT CAICOD,CAITIP,CAIDAT,CAIDOC,HISTORICO,USUARIO,CLIENOME,\nC.EMPCODIGO      \nFROM CAIXA_FRENTE C\n"
                                         "left join USUARIO U ON U.USUCOD=C.USUCOD\nleft join CLIENTE CL ON CL.CLIECODIGO=C.CLICOD\nwhere CAICOD=:COD");

// Prints a receipt for one register movement. The payment-form rows drive the detail, and the
// single movement row fills the fixed title. The company is looked up by the movement's EMPCODIGO,
// or 0 when the movement is missing.
void TDMPrint::ImprimirComprovanteCaixa()
{
    const qint64 cod = ImpCodigo(ImpParam.ImpLancamentoCodigo, QStringLiteral("Lançamento de caixa inválido"));
    ADOCRelatorio.desconectar();
    SqlQuery fpg(&ADOCRelatorio), mov(&ADOCRelatorio);
    fpg.setText(CaixaFPGSql);
    fpg.setParam(QStringLiteral("COD"), cod);
    fpg.open();
    mov.setText(CaixaCSql);
    mov.setParam(QStringLiteral("COD"), cod);
    mov.open();
    ADOQEmpresa.close();
    ADOQEmpresa.setText(EmpresaSql);
    ADOQEmpresa.setParam(QStringLiteral("COD"), mov.isEmpty() ? 0 : mov.fieldAt(0, QStringLiteral("EMPCODIGO")).asInt());
    ADOQEmpresa.open();
    // Both helpers return empty text when their query has no row. A missing movement or company
    // then prints blank fields instead of reading a nonexistent row.
    auto e = [this](const char* c) { return ADOQEmpresa.isEmpty() ? QString() : ADOQEmpresa.fieldAt(0, QString::fromLatin1(c)).asTrimmed(); };
    auto m = [&mov](const char* c) { return mov.isEmpty() ? QString() : mov.fieldAt(0, QString::fromLatin1(c)).asTrimmed(); };
    Report r(QStringLiteral("Comprovante de Caixa")), formas;
    r.page(PageSetup::receipt80());
    const double w = PageSetup::receipt80().usableWidth();
    const Style h = Style().size(8).bold(), d = Style().size(8);
    Band& t = r.title().height(58);
    t.text(0, 0, w, 5, e("EMPFANTASIA"), Style().size(9).bold().center());
    t.text(0, 5, w, 4, e("EMPENDERECO") + QStringLiteral(",") + e("NUMERO"), Style(d).center());
    t.text(0, 9, w, 4, QStringLiteral("FONE ") + e("EMPFONE1"), Style(d).center());
    t.text(0, 14, w, 4, m("CAICOD"), Style(d).center());
    t.text(0, 18, w, 5, QStringLiteral("*****COMPROVANTE DE CAIXA*****"), Style(h).center());
    const QDateTime data = mov.isEmpty() ? QDateTime() : mov.fieldAt(0, QStringLiteral("CAIDAT")).asDateTime();
    t.text(0, 23, w, 4, data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString(), Style(d).center());
    // The frame spans 28 to 50 mm and holds five 4 mm lines, from 29 to 45.
    t.frame(0, 28, w, 22);
    t.text(1, 29, w - 2, 4, m("CAITIP"), h).text(1, 33, w - 2, 4, QStringLiteral("DOCUMENTO ") + m("CAIDOC"), d);
    t.text(1, 37, w - 2, 4, m("HISTORICO"), d).text(1, 41, w - 2, 4, m("USUARIO"), d).text(1, 45, w - 2, 4, m("CLIENOME"), d);
    t.text(0, 52, w - 25, 4, QStringLiteral("FORMA DE PAGTO"), h).text(w - 25, 52, 25, 4, QStringLiteral("VALOR"), Style(h).right());
    r.detail().height(4.5).field(0, 0, w - 25, 4, QStringLiteral("FORMPAGTIPO"), d).field(w - 25, 0, 25, 4, QStringLiteral("VALOR"), Style(d).money());
    r.summary().height(20).line(5, 14, w - 5, 14).text(0, 15, w, 4, QStringLiteral("assinatura"), Style(d).center());
    RelatorioLigar(r, fpg);
    FrxSaida(r, ImpressoraDestino::Padrao);
}
