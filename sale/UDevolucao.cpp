/*
 * Builds and runs the SQL behind product returns on a sale. Two builders compose read statements:
 * one lists a product's past sale lines with what can still be returned, the other lists the
 * returns already entered against a sale. A release batch checks a user, a password and a right
 * before it runs a given change. The release and removal steps send their writes through
 * VendaGravar, together with a check of the row the server should hold afterwards. The remaining
 * functions tell whether the company demands released returns, whether a sale's returns are all
 * released, and how to warn when the balance falls short.
 */
#include "UDevolucao.h"

#include "UVendaEscritas.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/db/Conferencia.h"
#include "platform/ui/Ui.h"

const char* const kSemSaldoDevolucao = "Você não tem saldo pra esta devolução";

namespace {

// The customer's name as the lists show it: a walk-in sale shows the name
// typed on the sale, or "Cosumidor" when none was typed.
const char* const kClienteColuna =
    " CASE WHEN S.CLIECODIGO=@CON THEN\n"
    "   CASE WHEN ISNULL(NULLIF(S.DESCCLIE,''),ISNULL(C.CLIENOME,''))='' THEN 'Cosumidor'\n"
    "   ELSE CONVERT(VARCHAR(20),@CON)+'-'+ISNULL(NULLIF(S.DESCCLIE,''),C.CLIENOME) END\n"
    "  ELSE C.CLIENOME END cliente,\n";

} // namespace

// Each row is a valid sale line of the product, newest first. DESV sums what other returns,
// excluding this sale's own @PED, already took back from that line, and SALDO is what is left. For
// example, a line that sold 5 with 2 returned elsewhere gives DESV 2 and SALDO 3.
QString VendasDevolucaoSql(const DevolucaoFiltro& f)
{
    QStringList l;
    l << QStringLiteral("DECLARE @EMP INT = %1, @TEM INT, @CON INT = %2, @PRO INT = %3, @PED INT = %4;")
             .arg(f.empresa)
             .arg(CodigoNumero(f.clientePadrao))
             .arg(CodigoNumero(f.produto))
             .arg(CodigoNumero(f.pedido));
    l << QStringLiteral("DECLARE @DTMIN DATETIME = NULL;");
    // Company parameter 255, when enabled and not negative, is read as a number of days capped at
    // 360 (400 becomes 360). @DTMIN is today minus that many days. Without the parameter, @DTMIN
    // stays NULL and the date filter below lets every date through.
    l << QStringLiteral("SELECT @TEM = VALOR FROM PARAM_SISTEM WHERE EMP=@EMP AND CODIGO=255 AND ABILIT='S';");
    l << QStringLiteral("IF @TEM IS NOT NULL AND @TEM >= 0");
    l << QStringLiteral("BEGIN");
    l << QStringLiteral(" IF @TEM > 360 SET @TEM = 360;");
    l << QStringLiteral(" SET @DTMIN = DATEADD(DAY, -@TEM, CONVERT(DATE, GETDATE()));");
    l << QStringLiteral("END");
    l << QStringLiteral("SELECT P.PEDIDO, P.SAIDPRODQUANT,");
    // Counts only return lines that are not cancelled, recorded against this line's sale through
    // DEVPEDIDO, and only while that sale's type has GERVEND='S'.
    const QString desv = QStringLiteral(
        "ISNULL((SELECT SUM(E.SAIDPRODQUANT) FROM SAIDA_PROD_ENT E\n"
        "   JOIN SAIDA SD ON SD.EMPCODIGO=E.EMPCODIGO AND SD.PEDIDO=E.DEVPEDIDO\n"
        "   JOIN TIPO_SAIDA TD ON TD.TIPSAID=SD.SAIDTIP AND TD.GERVEND='S'\n"
        "  WHERE E.EMPCODIGO=P.EMPCODIGO AND E.PRODUTO=P.PRODUTO AND E.DEVPEDIDO=P.PEDIDO\n"
        "   AND E.CANCEL='N' AND E.PEDIDO<>@PED),0)");
    // The same subquery text fills both DESV and SALDO, so it is evaluated once for each column.
    l << QStringLiteral(" ") + desv + QStringLiteral(" DESV,");
    l << QStringLiteral(" P.SAIDPRODQUANT-") + desv + QStringLiteral(" SALDO,");
    // The line's date is SAIDTRASFDAT when set and the sale date otherwise. TEMPO is the number of
    // days since then.
    l << QStringLiteral(" P.SAIDPRODUNID, ISNULL(P.SAIDTRASFDAT,S.SAIDATA) DATA,");
    l << QStringLiteral(" DATEDIFF(DAY,ISNULL(P.SAIDTRASFDAT,S.SAIDATA),GETDATE()) TEMPO,");
    l << QString::fromUtf8(kClienteColuna);
    l << QStringLiteral(" V.VENDENOME, P.SAIDPRODVALUN,");
    // These are per-unit figures rounded to two places. For example, 3 units at 10 with a discount
    // of 3 give vlr_desconto 1,00 and valor 9,00. Dividing by SAIDPRODQUANT is covered by the
    // WHERE clause, which drops lines with a zero quantity.
    l << QStringLiteral(" ROUND((ISNULL(P.VALJURP,0)+ISNULL(P.VALJUR,0))/P.SAIDPRODQUANT,2) vlr_juros,");
    l << QStringLiteral(" ROUND((ISNULL(P.SAIDPRODVALDESC,0)+ISNULL(P.VALDESAD,0))/P.SAIDPRODQUANT,2) vlr_desconto,");
    l << QStringLiteral(" ROUND((P.SAIDPRODVALUN*P.SAIDPRODQUANT+ISNULL(P.VALJURP,0)+ISNULL(P.VALJUR,0)"
                        "-ISNULL(P.SAIDPRODVALDESC,0)-ISNULL(P.VALDESAD,0))/P.SAIDPRODQUANT,2) valor,");
    // Uses the line's own seller when one is set and not zero, and the sale's seller otherwise.
    // The VENDEDOR join below uses the same rule.
    l << QStringLiteral(" ISNULL(NULLIF(P.VENDCOD,0),S.VENDEDOR) CODVEND, P.DESCRICAO, EM.EMPFANTASIA");
    l << QStringLiteral("FROM SAIDA_PROD P");
    // Only sales that are not cancelled and whose type has GERVEND='S' qualify.
    l << QStringLiteral("JOIN SAIDA S ON S.EMPCODIGO=P.EMPCODIGO AND S.PEDIDO=P.PEDIDO AND S.CANCELADO='N'");
    l << QStringLiteral("JOIN TIPO_SAIDA T ON T.TIPSAID=S.SAIDTIP AND T.GERVEND='S'");
    l << QStringLiteral("LEFT JOIN CLIENTE C ON C.CLIECODIGO=S.CLIECODIGO");
    l << QStringLiteral("LEFT JOIN VENDEDOR V ON V.VENDEDOR=ISNULL(NULLIF(P.VENDCOD,0),S.VENDEDOR)");
    l << QStringLiteral("LEFT JOIN EMPRESA EM ON EM.EMPCODIGO=S.EMPCODIGO");
    l << QStringLiteral("WHERE P.PRODUTO=@PRO AND P.SAIDPRODQUANT<>0 AND P.CANCEL='N'");
    l << QStringLiteral(" AND (@DTMIN IS NULL OR ISNULL(P.SAIDTRASFDAT,S.SAIDATA)>=@DTMIN)");
    // With the default customer chosen, the search stays within this company. Any other customer
    // is searched across all companies.
    if (CodigoNumero(f.cliente) == CodigoNumero(f.clientePadrao)) l << QStringLiteral("  AND S.EMPCODIGO = @EMP");
    // When devCli is 'S', only the chosen customer's own sales are listed.
    if (f.devCli == u"S") l << QStringLiteral("  AND S.CLIECODIGO = %1").arg(CodigoNumero(f.cliente));
    l << QStringLiteral("ORDER BY DATA DESC;");
    return l.join(QLatin1Char('\n'));
}

// Lists the returns already entered against sale @PED for the product in this company. Per-unit
// discount and surcharge fall to 0 on a zero quantity, and VLR_UNI_C_DESC then holds the whole
// net. valor is the net negated: 2 units at 10 with a discount of 4 give a net of 16,
// VLR_UNI_C_DESC 8 and valor -16.
QString DevolucaoHistoricoSql(int empresa, const QString& clientePadrao, const QString& produto, qint64 pedido)
{
    const QString quant = QStringLiteral("P.SAIDPRODQUANT");
    const QString liquido =
        QStringLiteral("(P.SAIDPRODQUANT*P.SAIDPRODVALUN+ISNULL(P.ACRESCI,0)-ISNULL(P.SAIDPRODVALDESC,0))");
    QStringList l;
    l << QStringLiteral("declare @EMP INT=%1,@TEM INT,@CON INT=%2,@PRO INT=%3,@PED INT=%4")
             .arg(empresa)
             .arg(CodigoNumero(clientePadrao))
             .arg(CodigoNumero(produto))
             .arg(pedido);
    l << QStringLiteral("SELECT P.PEDIDO, ISNULL(P.DATA,S.SAIDATA) DATA, T.TIPSAIDNOME,");
    l << QString::fromUtf8(kClienteColuna);
    l << QStringLiteral(" P.SAIDPRODQUANT, P.SAIDPRODUNID, P.SAIDPRODVALUN,");
    l << QStringLiteral(" CASE WHEN %1=0 THEN 0 ELSE ROUND(ISNULL(P.SAIDPRODVALDESC,0)/%1,2) END vlr_desconto,").arg(quant);
    l << QStringLiteral(" CASE WHEN %1=0 THEN 0 ELSE ROUND(ISNULL(P.ACRESCI,0)/%1,2) END vlr_juros,").arg(quant);
    l << QStringLiteral(" CASE WHEN %1=0 THEN %2 ELSE %2/%1 END VLR_UNI_C_DESC,").arg(quant, liquido);
    l << QStringLiteral(" ROUND(%1*-1,2) valor,").arg(liquido);
    l << QStringLiteral(" V.VENDENOME, DATEDIFF(DAY,ISNULL(P.DATA,S.SAIDATA),GETDATE()) TEMPO, EM.EMPFANTASIA");
    l << QStringLiteral("FROM SAIDA_PROD_ENT P");
    l << QStringLiteral("LEFT JOIN SAIDA S ON S.EMPCODIGO=P.EMPCODIGO AND S.PEDIDO=P.PEDIDO");
    l << QStringLiteral("LEFT JOIN CLIENTE C ON C.CLIECODIGO=S.CLIECODIGO");
    l << QStringLiteral("LEFT JOIN VENDEDOR V ON V.VENDEDOR=S.VENDEDOR");
    l << QStringLiteral("LEFT JOIN EMPRESA EM ON EM.EMPCODIGO=P.EMPCODIGO");
    l << QStringLiteral("LEFT JOIN TIPO_SAIDA T ON T.TIPSAID=S.SAIDTIP");
    l << QStringLiteral("where P.PRODUTO=@PRO and CANCEL='N' AND CANCELADO='N' AND DEVPEDIDO=@PED AND P.EMPCODIGO=@EMP");
    return l.join(QLatin1Char('\n'));
}

// The batch always ends with exactly one row, che and men. The user and password arrive as the
// bound values :USUARIO and :SENHA. The given change runs only when an active user matches them
// and holds INCLUIR on module 236. @USU holds that user's code, so the change may use it. Any
// other outcome answers 'N' with a message.
QStringList DevolucaoLiberacaoLote(const QString& alteracao)
{
    return {
        QStringLiteral("declare @USU INT, @CHE CHAR(1)='S',@MEN varchar(5000)=''"),
        QStringLiteral("declare @USUARIO varchar(200)=:USUARIO, @SENHA varchar(200)=:SENHA"),
        QStringLiteral("if exists(Select 1 From USUARIO Where ATIVO='S' and USUARIO=@USUARIO AND USUSENHA=@SENHA)"),
        QStringLiteral("BEGIN"),
        QStringLiteral(" Select @USU=USUCOD From USUARIO Where ATIVO='S' and USUARIO=@USUARIO AND USUSENHA=@SENHA"),
        QStringLiteral(" if exists(select 1 from ACESSO where USUCOD=@USU AND MODULO=236 AND INCLUIR='S')"),
        QStringLiteral(" begin"),
        alteracao,
        QStringLiteral(" end"),
        QString::fromUtf8(" else select @CHE='N',@MEN='Usuário sem permissão para realizar esta operação.'"),
        QStringLiteral("END"),
        QString::fromUtf8("else select @CHE='N',@MEN='Usuário ou senha inválidos!'"),
        QStringLiteral("select @CHE che,@MEN men"),
    };
}

LiberacaoResposta DevolucaoLiberar(const QString& alteracao, const QString& usuario, const QString& senha)
{
    // The text is never copied anywhere: it is sent with the user and the
    // password as bound values, so neither appears in it.
    SqlQuery& q = DM1->ADOQExecut;
    // Runs on DM1's shared ADOQExecut and clears it before and after, so no earlier text or
    // parameters carry over.
    q.clear();
    q.setText(DevolucaoLiberacaoLote(alteracao).join(QLatin1Char('\n')));
    q.setParam(QStringLiteral("USUARIO"), usuario);
    q.setParam(QStringLiteral("SENHA"), senha);
    q.open();
    // No answer is no release.
    LiberacaoResposta r{QStringLiteral("N"), QString()};
    if (!q.eof()) {
        r.che = q.field(QStringLiteral("che")).asTrimmed();
        r.men = q.field(QStringLiteral("men")).asTrimmed();
    }
    q.clear();
    q.close();
    return r;
}

namespace {
// A return line is keyed by company, sale and product.
QVariantMap devolucaoChave(const DevolucaoChave& c)
{
    return {{QStringLiteral("EMPCODIGO"), c.empresa}, {QStringLiteral("PEDIDO"), c.pedido}, {QStringLiteral("PRODUTO"), c.produto}};
}

// A supervisor's release sets the line's values it names, when it names
// any; the supervisor only the server knows (the user and password name
// him), so a release of none shows in no value sent.
Db::Leitura liberacaoLeitura(const DevolucaoChave& c, const QVariantMap& enviado)
{
    // When the release sets no values, a default Leitura is returned instead of a check of the
    // line.
    if (enviado.isEmpty()) return Db::Leitura{};
    return Db::ConferirLinhaAcima(Db::Linha{QStringLiteral("SAIDA_PROD_ENT"), devolucaoChave(c), enviado, {}, {}, false});
}
} // namespace

LiberacaoResposta DevolucaoLiberarNaVenda(const DevolucaoChave& c, const QString& alteracao, const QVariantMap& enviado,
                                          const QString& usuario, const QString& senha)
{
    // r stays 'S' unless DevolucaoLiberar runs and answers otherwise.
    LiberacaoResposta r{QStringLiteral("S"), QString()};
    QVariantMap valores = enviado;
    // The product joins the values sent, next to any values the release sets.
    valores.insert(QStringLiteral("PRODUTO"), c.produto);
    const QString oQue = QStringLiteral("a liberação da devolução do produto %1").arg(c.produto);
    VendaEnvio envio{VendaEscrita::DevolucaoLiberacao, oQue, valores, QString(), {}};
    // A wrong password or a right not held commits the batch too, and is no
    // release: its verdict, told as the server's refusal, answer come or lost.
    envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
    try {
        VendaGravar(c.empresa, QString::number(c.pedido), envio,
                    [&]() -> QVariant {
                        r = DevolucaoLiberar(alteracao, usuario, senha);
                        return {};
                    },
                    liberacaoLeitura(c, enviado));
    } catch (const DbError& e) {
        // Only a refusal becomes an 'N' answer carrying the server's message. Any other DbError
        // goes up to the caller.
        if (!e.recusada()) throw;
        return {QStringLiteral("N"), e.mensagem().trimmed()};
    }
    return r;
}

LiberacaoResposta DevolucaoLiberadorConferir(const QString& usuario, const QString& senha)
{
    // Checks the credentials and the right while changing nothing: the change only sets @CHE to
    // 'S'.
    return DevolucaoLiberar(QStringLiteral("  select @CHE='S'"), usuario, senha);
}

// Stamps the return line's USUDEVLIB with the releasing user's code. It sends no values, so the
// line is not checked afterwards. A release shows the server's message, if there is one. A refusal
// or a failure tells the operator to remove and re-add the line. An uncertain outcome defers to
// DevolucoesLiberadas.
void DevolucaoSupervisorLiberar(const DevolucaoChave& c, const QString& usuario, const QString& senha)
{
    QString motivo;
    try {
        const LiberacaoResposta r = DevolucaoLiberarNaVenda(
            c,
            QStringLiteral("  UPDATE SAIDA_PROD_ENT SET USUDEVLIB=@USU WHERE EMPCODIGO=%1 AND PEDIDO=%2 AND PRODUTO=%3")
                .arg(c.empresa)
                .arg(c.pedido)
                .arg(c.produto),
            {}, usuario, senha);
        // Any answer other than 'N' counts as released.
        if (r.che != u"N") {
            if (!r.men.isEmpty()) ui::Informar(r.men);
            return;
        }
        motivo = r.men;
    } catch (const DbError& e) {
        // Its answer lost and the server unable to tell yet: the release may
        // stand. The sale's next move settles it, and its check before the
        // payment reads the line from the server.
        if (e.incerto()) {
            ui::Informar(QString::fromUtf8("A devolução do produto %1 foi incluída, mas não se sabe se foi liberada: %2\r"
                                           "O servidor será consultado antes de a venda continuar.")
                             .arg(c.produto)
                             .arg(e.mensagem().trimmed()));
            return;
        }
        motivo = e.mensagem().trimmed();
    }
    ui::Informar(QString::fromUtf8("A devolução do produto %1 foi incluída, mas não foi liberada: %2\r"
                                   "Remova-a e inclua-a de novo para liberá-la antes de continuar a venda.")
                     .arg(c.produto)
                     .arg(motivo));
}

void DevolucaoLinhaExcluir(const DevolucaoChave& c)
{
    const QVariantMap chave = devolucaoChave(c);
    // Deletes the return line by its key through VendaGravar, with a check of that row. Errors
    // from the write go up to the caller.
    VendaGravar(c.empresa, QString::number(c.pedido),
                VendaEnvio{VendaEscrita::DevolucaoExclusao, QStringLiteral("a retirada da devolução do produto %1").arg(c.produto), chave,
                           QString(), {}},
                [&c]() -> QVariant {
                    DM1->Executar(QStringLiteral("DELETE FROM SAIDA_PROD_ENT WHERE EMPCODIGO=%1 AND PEDIDO=%2 AND PRODUTO=%3")
                                      .arg(c.empresa)
                                      .arg(c.pedido)
                                      .arg(c.produto));
                    return {};
                },
                Db::ConferirLinhaAcima(Db::Linha{QStringLiteral("SAIDA_PROD_ENT"), chave, {}, {}, {}, true}));
}

bool DevolucaoLiberacaoExigida(int empresa)
{
    try {
        // Company parameter 372 set to 'S' demands released returns. A failed read counts as
        // demanded, so a server error never skips the check.
        return ParamSistemLer(empresa, 372) == u"S";
    } catch (const DbError&) {
        return true;
    }
}

bool DevolucoesLiberadas(int empresa, qint64 pedido)
{
    if (!DevolucaoLiberacaoExigida(empresa)) return true;
    QStringList produtos;
    try {
        // Finds the sale's return lines that are not cancelled and have no releasing user. Any
        // line found, or a failed read, makes the function answer false with a message. It answers
        // true when none is found or when releases are not demanded.
        SqlQuery& q = DM1->Abrir(QStringLiteral("Select S.PRODUTO,P.PRODNOME From SAIDA_PROD_ENT S left join PRODUTO P on P.PRODUTO=S.PRODUTO "
                                                "Where S.EMPCODIGO=%1 and S.PEDIDO=%2 and S.CANCEL='N' and S.USUDEVLIB IS NULL")
                                     .arg(empresa)
                                     .arg(pedido));
        // Reads every row by index up to recordCount. Each entry becomes the product code, a space
        // and the product name.
        for (int i = 0; i < q.recordCount(); ++i)
            produtos << q.fieldAt(i, QStringLiteral("PRODUTO")).asTrimmed() + QStringLiteral(" ") + q.fieldAt(i, QStringLiteral("PRODNOME")).asTrimmed();
        q.close();
    } catch (const DbError& e) {
        ui::Erro(QString::fromUtf8("Não foi possível conferir a liberação das devoluções da venda: %1\rTente de novo.").arg(e.mensagem().trimmed()));
        return false;
    }
    if (produtos.isEmpty()) return true;
    ui::Informar(QString::fromUtf8("A devolução de %1 não foi liberada.\rRemova-a e inclua-a de novo para liberá-la antes de continuar.")
                     .arg(produtos.join(QStringLiteral(", "))));
    return false;
}

SaldoAviso SaldoDevolucaoAvaliar(const Money& saldo, const Money& quantidade, const QString& verQtd, const QString& devVen)
{
    SaldoAviso a;
    // Returns no warning when the balance covers the quantity.
    if (saldo >= quantidade) return a;
    a.mostrar = true;
    a.texto = QString::fromUtf8(kSemSaldoDevolucao);
    // For example, a balance of 2 with a quantity of 3: verQtd or devVen at 'N' gives flag 'A'
    // with confirmar true, and both other than 'N' give flag 'N' with confirmar false.
    a.flag = (verQtd == u"N" || devVen == u"N") ? QStringLiteral("A") : QStringLiteral("N");
    a.confirmar = a.flag != u"N";
    return a;
}
