/*
 * Builds the customer search's SQL as plain text. PesqClieSqlMontar starts with the situation
 * condition and appends one 'and' clause for each non-empty field. It then places the result
 * between an optional full-text prefix, the base Select and the configured customer-type fragment.
 * PesqClieTipoNormalizar is the one gate for the stored or chosen search type, so the pattern
 * helper only ever sees 'I', 'T' or 'C'. Each remaining function returns one batch for the dialog
 * to run: the settings read, the type saved for the user, and the open-instalment check.
 * PesqClieDocumento chooses which document is handed on.
 */
#include "UPesqClieSql.h"

#include "core/UFunctions.h"

#include <stdexcept>

namespace {

// '<prefix>digits<suffix>' for the search type.
QString padrao(QChar tipo, const QString& corpo)
{
    // Starts-with puts the wildcard last: tipo 'I' with body 123 gives '123%'.
    if (tipo == QLatin1Char('I')) return QLatin1Char('\'') + corpo + QStringLiteral("%'");
    // Ends-with puts the wildcard first: '%123'.
    if (tipo == QLatin1Char('T')) return QStringLiteral("'%") + corpo + QLatin1Char('\'');
    // Any other type, 'C' included, matches anywhere: '%123%'.
    return QStringLiteral("'%") + corpo + QStringLiteral("%'");
}

// Name and address always match anywhere, whatever the search type. The wildcards are added before
// SqlTexto, so they end up inside the literal.
QString contendo(const QString& texto) { return SqlTexto(QLatin1Char('%') + texto + QLatin1Char('%')); }

} // namespace

QChar PesqClieTipoNormalizar(const QString& pesqt)
{
    // Trims and upper-cases first, so ' i ' stored in PESQT counts as 'I'. An empty, unknown or
    // longer value falls back to 'C'.
    const QString t = pesqt.trimmed().toUpper();
    if (t == u"I" || t == u"T") return t.at(0);
    return QLatin1Char('C');
}

QString PesqClieSqlBase()
{
    // FONE joins each phone of the customer with its note through STRING_AGG, with an empty
    // separator. The trailing Where is left open for the conditions PesqClieSqlMontar appends, and
    // each of those begins with a space.
    return QStringLiteral("Select CLIECODIGO,CLIENOME,CLIEENDERECO,CLIEFANTASIA,CLIECIDADE,CLIECPF,CLIECNPJ,CLIECEP,CLIEUF,"
                          "(SELECT STRING_AGG(RTRIM(FONE)+' '+RTRIM(ISNULL(OBS,'')), '') FROM CLIENTE_FONE F WHERE "
                          "F.CLIECODIGO=C.CLIECODIGO) FONE,CLIEBAIRRO,COMPEND From CLIENTE C Where ");
}

QString PesqClieSqlMontar(const PesqClieFiltro& f)
{
    QString c;
    // The situation condition always comes first, so every later clause can begin with 'and'.
    // Ativo and Inativados split the situations on 'E' and 'P', while Bloqueado and Liberados each
    // pick one letter.
    switch (f.situacao) {
    case PesqClieSituacao::Ativo: c = QStringLiteral(" CLIESITUACAO NOT IN('E','P')"); break;
    case PesqClieSituacao::Bloqueado: c = QStringLiteral(" CLIESITUACAO='B'"); break;
    case PesqClieSituacao::Liberados: c = QStringLiteral(" CLIESITUACAO='L'"); break;
    case PesqClieSituacao::Inativados: c = QStringLiteral(" CLIESITUACAO IN('E','P')"); break;
    }
    const QChar tipo = PesqClieTipoNormalizar(f.tipo);
    QString prefixo;

    if (!f.codigo.isEmpty()) {
        bool ok = false;
        const qint64 codigo = CodigoNumero(f.codigo, &ok);
        // A code that does not parse aborts the whole search instead of being dropped, so the
        // caller has to catch std::invalid_argument. The parsed number, not the typed text, goes
        // into the statement.
        if (!ok) throw std::invalid_argument("Código inválido!");
        c += QStringLiteral(" and CLIECODIGO=") + QString::number(codigo);
    }
    if (!f.nome.isEmpty()) {
        // Full-text mode declares @CONDICAO in a prefix ahead of the Select, because the variable
        // has to exist before CONTAINS refers to it. Its value passes through
        // dbo.FN_CATALOG_CONTAINS on the server first.
        if (f.fullText) {
            c += QStringLiteral(" and CONTAINS(CLIENOME ,@CONDICAO)");
            prefixo = QStringLiteral("DECLARE @CONDICAO VARCHAR(2000) SET @CONDICAO=") + SqlTexto(f.nome)
                      + QStringLiteral(" SET @CONDICAO= dbo.FN_CATALOG_CONTAINS(@CONDICAO)");
        } else {
            // Without full text, the same pattern is tried against both the name and CLIEFANTASIA.
            const QString p = contendo(f.nome);
            c += QStringLiteral(" and (CLIENOME like ") + p + QStringLiteral(" OR CLIEFANTASIA like ") + p + QLatin1Char(')');
        }
    }
    // Address, district, city, state and CEP are joined with spaces. REPLACE turns every space of
    // the pattern into a wildcard, so typing 'rua flores' becomes '%rua%flores%' and the words
    // match in order with anything between them.
    if (!f.endereco.isEmpty())
        c += QStringLiteral(" and CLIEENDERECO+' '+CLIEBAIRRO+' '+CLIECIDADE+' '+CLIEUF+' '+CLIECEP like REPLACE(")
             + contendo(f.endereco) + QStringLiteral(",' ','%')");
    if (!f.documento.isEmpty()) {
        // Only the digits of the typed document count, and they are compared with the digits of
        // both CPF and CNPJ. Punctuation on either side therefore does not matter.
        const QString p = padrao(tipo, NumerosExtrair(f.documento));
        c += QStringLiteral(" and (dbo.FN_SomenteNumeros(CLIECPF) like ") + p
             + QStringLiteral(" OR dbo.FN_SomenteNumeros(CLIECNPJ) like ") + p + QLatin1Char(')');
    }
    // EXISTS keeps one list row per customer even when several of its phones match.
    if (!f.telefone.isEmpty())
        c += QStringLiteral(" and EXISTS(SELECT FONE FROM CLIENTE_FONE F WHERE F.CLIECODIGO=C.CLIECODIGO ")
             + QStringLiteral(" AND dbo.FN_SomenteNumeros(FONE) like ") + padrao(tipo, NumerosExtrair(f.telefone))
             + QLatin1Char(')');
    if (!f.conjuge.isEmpty()) {
        // The spouse is an active relationship (ATIVSN='S') of TIPREL 1, matched by the related
        // customer's name.
        c += QStringLiteral(" AND exists(SELECT R.CODCLI FROM CLIENTE_RELACIONAMENTO R,CLIENTE CR where TIPREL=1 and "
                            "R.ATIVSN='S' and ")
             + QStringLiteral("R.CODREL=CR.CLIECODIGO AND CODCLI=C.CLIECODIGO ") + QStringLiteral(" and (CR.CLIENOME like ")
             + padrao(tipo, AspasDuplicar(f.conjuge));
        // A name without digits would leave the CPF pattern matching every spouse.
        const QString digitos = NumerosExtrair(f.conjuge);
        if (!digitos.isEmpty()) c += QStringLiteral(" OR dbo.FN_SomenteNumeros(CR.CLIECPF) like ") + padrao(tipo, digitos);
        // Closes both the OR group and the EXISTS.
        c += QStringLiteral("))");
    }

    // The order is required: the @CONDICAO declaration must come before the Select, and the
    // customer-type fragment follows the last condition and comes before the ordering.
    return prefixo + PesqClieSqlBase() + c + f.tipoCliente + QStringLiteral(" Order by CLIECODIGO");
}

QString PesqClieTipoGravarSql(QChar tipo, int usuario)
{
    // Normalizes again, so only 'I', 'T' or 'C' is ever stored.
    return QStringLiteral("UPDATE USUARIO SET PESQT='") + PesqClieTipoNormalizar(tipo) + QStringLiteral("' WHERE USUCOD=")
           + QString::number(usuario);
}

QString PesqClieConfiguracaoSql(int empresa, int usuario)
{
    // The two numbers are declared once as @EMP and @USU. Each isnull gives a default when the
    // switch row or the user is missing, so the batch returns one row.
    return QStringLiteral("declare @EMP INT=%1,@USU INT=%2\n").arg(empresa).arg(usuario)
           + QStringLiteral("select "
                            "isnull((SELECT ABILIT FROM PARAM_SISTEM where EMP=@EMP and CODIGO=114),'N') FULLTEXT,"
                            "isnull((SELECT ABILIT FROM PARAM_SISTEM where EMP=@EMP and CODIGO=273),'N') BAIXA,"
                            "isnull((SELECT ABILIT FROM PARAM_SISTEM where EMP=@EMP and CODIGO=280),'N') PCLIENT,"
                            "isnull((SELECT PARAMPESQ FROM PARAM_SISTEM where EMP=@EMP and CODIGO=280 and ABILIT='S'),'') TIPCLI,"
                            "isnull((SELECT PESQT FROM USUARIO WHERE USUCOD=@USU),'') PESQT");
}

QString PesqClieBaixaSql(qint64 cliente)
{
    // Answers with a single 'S' or 'N'. Only the customer code is filtered, so instalments of
    // every company count.
    return QStringLiteral("IF EXISTS(SELECT PARCEL_TITREC.TITREC FROM PARCEL_TITREC,TIT_REC WHERE "
                          "PARCEL_TITREC.TITREC=TIT_REC.TITREC AND PARCEL_TITREC.EMPCODIGO=TIT_REC.EMPCODIGO AND "
                          "PARTITRECABFEC='A' AND CLIECODIGO=")
           + QString::number(cliente) + QStringLiteral(") SELECT 'S' ELSE SELECT 'N'");
}

QString PesqClieDocumento(const QString& cpf, const QString& cnpj)
{
    // A CNPJ made only of punctuation or spaces counts as empty, so the CPF is handed on.
    return NumerosExtrair(cnpj).isEmpty() ? cpf : cnpj;
}
