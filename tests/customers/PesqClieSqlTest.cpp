// The customer search's statements, written out in full.
#include "customers/UPesqClieSql.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Every statement from PesqClieSqlMontar starts with this fixed select, which ends in "Where ".
// The situation condition brings its own leading space, so the expected strings show a double
// space after Where. The tests compare whole strings, so any change to the column list breaks each
// EXPECT_EQ.
const QString Base = QStringLiteral(
    "Select CLIECODIGO,CLIENOME,CLIEENDERECO,CLIEFANTASIA,CLIECIDADE,CLIECPF,CLIECNPJ,CLIECEP,CLIEUF,(SELECT "
    "STRING_AGG(RTRIM(FONE)+' '+RTRIM(ISNULL(OBS,'')), '') FROM CLIENTE_FONE F WHERE F.CLIECODIGO=C.CLIECODIGO) "
    "FONE,CLIEBAIRRO,COMPEND From CLIENTE C Where ");
// Every statement ends with this ordering. It comes after the optional client-type fragment, as
// the full-field test shows.
const QString Fim = QStringLiteral(" Order by CLIECODIGO");

// Sets only the search type and leaves every other field at its PesqClieFiltro default. The
// expected strings show that this default means the Ativo situation condition and no extra
// clauses. The default 'C' is the type that wraps a value in % on both sides.
PesqClieFiltro filtro(QChar tipo = QLatin1Char('C'))
{
    PesqClieFiltro f;
    f.tipo = tipo;
    return f;
}

} // namespace

// Each situation maps to exactly one condition. The name ignores the search type and always
// matches anywhere in CLIENOME or CLIEFANTASIA.
TEST(PesqClieSql, SituationsAndTheNameMatchAnywhere)
{
    struct Caso { PesqClieSituacao situacao; const char* condicao; };
    const Caso casos[] = {
        {PesqClieSituacao::Ativo, " CLIESITUACAO NOT IN('E','P')"},
        {PesqClieSituacao::Bloqueado, " CLIESITUACAO='B'"},
        {PesqClieSituacao::Liberados, " CLIESITUACAO='L'"},
        {PesqClieSituacao::Inativados, " CLIESITUACAO IN('E','P')"},
    };
    // Each case starts from a fresh filter, so one situation cannot carry into the next
    // comparison.
    for (const Caso& c : casos) {
        PesqClieFiltro f = filtro();
        f.situacao = c.situacao;
        EXPECT_EQ(PesqClieSqlMontar(f), Base + c.condicao + Fim);
    }
    // The search type never applies to the name.
    for (QChar tipo : {QLatin1Char('I'), QLatin1Char('C'), QLatin1Char('T')}) {
        // The types are 'I', 'C' and 'T'; all three must give the same '%silva%' pattern.
        PesqClieFiltro f = filtro(tipo);
        f.nome = "silva";
        EXPECT_EQ(PesqClieSqlMontar(f), Base
                                            + " CLIESITUACAO NOT IN('E','P') and (CLIENOME like '%silva%' OR CLIEFANTASIA "
                                              "like '%silva%') Order by CLIECODIGO");
    }
}

// The search type places the % signs: 'I' puts it after the value, 'C' on both sides, 'T' before
// it. For example, "123.456" becomes the digits 123456, so 'I' gives '123456%' and 'T' gives
// '%123456'.
TEST(PesqClieSql, DocumentPhoneAndSpouseFollowTheSearchType)
{
    struct Caso { char tipo; const char* documento; const char* telefone; const char* conjuge; };
    const Caso casos[] = {
        {'I',
         " and (dbo.FN_SomenteNumeros(CLIECPF) like '123456%' OR dbo.FN_SomenteNumeros(CLIECNPJ) like '123456%')",
         " AND dbo.FN_SomenteNumeros(FONE) like '1198%')",
         " and (CR.CLIENOME like 'Ana D''Ávila 12%' OR dbo.FN_SomenteNumeros(CR.CLIECPF) like '12%'))"},
        {'C',
         " and (dbo.FN_SomenteNumeros(CLIECPF) like '%123456%' OR dbo.FN_SomenteNumeros(CLIECNPJ) like '%123456%')",
         " AND dbo.FN_SomenteNumeros(FONE) like '%1198%')",
         " and (CR.CLIENOME like '%Ana D''Ávila 12%' OR dbo.FN_SomenteNumeros(CR.CLIECPF) like '%12%'))"},
        {'T',
         " and (dbo.FN_SomenteNumeros(CLIECPF) like '%123456' OR dbo.FN_SomenteNumeros(CLIECNPJ) like '%123456')",
         " AND dbo.FN_SomenteNumeros(FONE) like '%1198')",
         " and (CR.CLIENOME like '%Ana D''Ávila 12' OR dbo.FN_SomenteNumeros(CR.CLIECPF) like '%12'))"},
    };
    // filtro leaves the situation unset, so each statement below carries the Ativo condition
    // first.
    const QString ativo = QStringLiteral(" CLIESITUACAO NOT IN('E','P')");
    for (const Caso& c : casos) {
        PesqClieFiltro f = filtro(QLatin1Char(c.tipo));
        // Only the digits 123456 go into the pattern. The columns go through
        // dbo.FN_SomenteNumeros, so stored separators don't block a match.
        f.documento = "123.456";
        EXPECT_EQ(PesqClieSqlMontar(f), Base + ativo + c.documento + Fim) << c.tipo;

        // The filter is rebuilt between parts, so the document clause cannot leak into the phone
        // statement.
        f = filtro(QLatin1Char(c.tipo));
        // "(11) 98" keeps only 1198. The clause sits inside an EXISTS over CLIENTE_FONE and closes
        // that subquery's parenthesis.
        f.telefone = "(11) 98";
        EXPECT_EQ(PesqClieSqlMontar(f), Base + ativo
                                            + " and EXISTS(SELECT FONE FROM CLIENTE_FONE F WHERE F.CLIECODIGO=C.CLIECODIGO "
                                            + c.telefone + Fim)
            << c.tipo;

        f = filtro(QLatin1Char(c.tipo));
        // The whole text goes to CR.CLIENOME with its quote doubled (D''Ávila), while only its
        // digits "12" feed the CR.CLIECPF pattern. fromUtf8 keeps the accented letter intact.
        f.conjuge = QString::fromUtf8("Ana D'Ávila 12");
        EXPECT_EQ(PesqClieSqlMontar(f), Base + ativo
                                            + " AND exists(SELECT R.CODCLI FROM CLIENTE_RELACIONAMENTO R,CLIENTE CR where "
                                              "TIPREL=1 and R.ATIVSN='S' and R.CODREL=CR.CLIECODIGO AND CODCLI=C.CLIECODIGO "
                                            + QString::fromUtf8(c.conjuge) + Fim)
            << c.tipo;
    }
    // A spouse's name without digits is matched by the name alone: an empty
    // CPF pattern would let every customer with a spouse through.
    for (const char tipo : {'I', 'C', 'T'}) {
        // Type 'T' ends the name pattern at the value and the other types end it with %, so the
        // end check accepts both forms.
        PesqClieFiltro f = filtro(QLatin1Char(tipo));
        f.conjuge = "Maria";
        const QString sql = PesqClieSqlMontar(f);
        EXPECT_TRUE(sql.contains("and (CR.CLIENOME like ")) << tipo;
        EXPECT_FALSE(sql.contains("CR.CLIECPF")) << tipo;
        EXPECT_TRUE(sql.endsWith("Maria%'))" + Fim) || sql.endsWith("Maria'))" + Fim)) << sql.toStdString();
    }
    // A document without digits leaves the pattern with its signs alone.
    PesqClieFiltro f = filtro(QLatin1Char('I'));
    // Under type 'I' the pattern is digits followed by %, so with no digits only the lone '%'
    // stays on both columns.
    f.documento = "abc";
    EXPECT_TRUE(PesqClieSqlMontar(f).contains("like '%' OR dbo.FN_SomenteNumeros(CLIECNPJ) like '%')"));
}

// Clauses appear in a fixed order: situation, code, name, address, then the client-type fragment,
// then the ordering.
TEST(PesqClieSql, EveryFieldInOrderWithFullTextAndTheRegistrationFragment)
{
    PesqClieFiltro f = filtro(QLatin1Char('T'));
    f.situacao = PesqClieSituacao::Liberados;
    // The code is placed unquoted as CLIECODIGO=42, which is why a non-numeric code must be
    // refused.
    f.codigo = "42";
    f.nome = "maria silva";
    // Full text moves the name into a DECLARE prefix placed before Base and passed through
    // dbo.FN_CATALOG_CONTAINS. It is then matched with CONTAINS on CLIENOME alone; CLIEFANTASIA is
    // not searched.
    f.fullText = true;
    // The server's REPLACE turns each space into %, so "rua x centro" matches those words in order
    // across the joined address columns.
    f.endereco = "rua x centro";
    // The fragment is appended verbatim, so it must bring its own leading " and".
    f.tipoCliente = " and CLIETIPO IN(1,2)";
    EXPECT_EQ(PesqClieSqlMontar(f),
              "DECLARE @CONDICAO VARCHAR(2000) SET @CONDICAO='maria silva' SET @CONDICAO= "
              "dbo.FN_CATALOG_CONTAINS(@CONDICAO)"
                  + Base
                  + " CLIESITUACAO='L' and CLIECODIGO=42 and CONTAINS(CLIENOME ,@CONDICAO) and "
                    "CLIEENDERECO+' '+CLIEBAIRRO+' '+CLIECIDADE+' '+CLIEUF+' '+CLIECEP like REPLACE('%rua x "
                    "centro%',' ','%') and CLIETIPO IN(1,2) Order by CLIECODIGO");
}

// Text fields stay inside their literal because each single quote is doubled. Digit-only fields
// drop everything else.
TEST(PesqClieSql, HostileTextStaysInsideItsLiteral)
{
    const QString hostil = QStringLiteral("x' OR 1=1; drop table CLIENTE --");
    PesqClieFiltro f = filtro();
    f.nome = hostil;
    EXPECT_EQ(PesqClieSqlMontar(f), Base
                                        + " CLIESITUACAO NOT IN('E','P') and (CLIENOME like '%x'' OR 1=1; drop table CLIENTE "
                                          "--%' OR CLIEFANTASIA like '%x'' OR 1=1; drop table CLIENTE --%') Order by CLIECODIGO");
    // In full-text mode the same doubling applies to the @CONDICAO literal.
    f.fullText = true;
    EXPECT_TRUE(PesqClieSqlMontar(f).startsWith("DECLARE @CONDICAO VARCHAR(2000) SET @CONDICAO='x'' OR 1=1; drop table "
                                                "CLIENTE --' SET"));
    f = filtro();
    f.endereco = hostil;
    EXPECT_TRUE(PesqClieSqlMontar(f).contains("like REPLACE('%x'' OR 1=1; drop table CLIENTE --%',' ','%')"));
    // Document and phone keep only their digits.
    f = filtro();
    // Both fields reduce to their digits, so none of the words survive into the statement.
    f.documento = f.telefone = hostil;
    EXPECT_FALSE(PesqClieSqlMontar(f).contains("drop"));
    f = filtro();
    // A code that is not a whole number throws std::invalid_argument instead of reaching the
    // statement.
    f.codigo = "1 or 1=1";
    EXPECT_THROW(PesqClieSqlMontar(f), std::invalid_argument);
}

TEST(PesqClieSql, SettingsSearchTypeAndOpenInstalments)
{
    // @EMP and @USU come from the arguments. Each setting falls back through isnull to 'N', or to
    // '' for the text columns. The screen tests fake this row by these column names.
    EXPECT_EQ(PesqClieConfiguracaoSql(3, 7),
              "declare @EMP INT=3,@USU INT=7\nselect isnull((SELECT ABILIT FROM PARAM_SISTEM where EMP=@EMP and "
              "CODIGO=114),'N') FULLTEXT,isnull((SELECT ABILIT FROM PARAM_SISTEM where EMP=@EMP and CODIGO=273),'N') "
              "BAIXA,isnull((SELECT ABILIT FROM PARAM_SISTEM where EMP=@EMP and CODIGO=280),'N') PCLIENT,isnull((SELECT "
              "PARAMPESQ FROM PARAM_SISTEM where EMP=@EMP and CODIGO=280 and ABILIT='S'),'') TIPCLI,isnull((SELECT PESQT "
              "FROM USUARIO WHERE USUCOD=@USU),'') PESQT");
    // The chosen type is quoted into an update of the user's row.
    EXPECT_EQ(PesqClieTipoGravarSql(QLatin1Char('I'), 7), "UPDATE USUARIO SET PESQT='I' WHERE USUCOD=7");
    // An unknown type is stored as 'C'.
    EXPECT_EQ(PesqClieTipoGravarSql(QLatin1Char('x'), 7), "UPDATE USUARIO SET PESQT='C' WHERE USUCOD=7");
    // Normalising ignores case ('t' becomes 'T'), and an empty or unknown stored value falls back
    // to 'C'.
    for (auto [pesqt, tipo] : {std::pair{"I", 'I'}, {"t", 'T'}, {"C", 'C'}, {"", 'C'}, {"Z", 'C'}})
        EXPECT_EQ(PesqClieTipoNormalizar(pesqt), QLatin1Char(tipo)) << pesqt;
    // Answers 'S' or 'N' for a customer by checking for instalments with PARTITRECABFEC='A'.
    EXPECT_EQ(PesqClieBaixaSql(15),
              "IF EXISTS(SELECT PARCEL_TITREC.TITREC FROM PARCEL_TITREC,TIT_REC WHERE PARCEL_TITREC.TITREC=TIT_REC.TITREC "
              "AND PARCEL_TITREC.EMPCODIGO=TIT_REC.EMPCODIGO AND PARTITRECABFEC='A' AND CLIECODIGO=15) SELECT 'S' ELSE "
              "SELECT 'N'");
    // A CNPJ that is only its empty mask yields the CPF, and an empty CPF yields the CNPJ. The
    // rights test shows a filled CNPJ handed even when a CPF is present.
    EXPECT_EQ(PesqClieDocumento("123.456.789-09", "  .   .   /    -  "), "123.456.789-09");
    EXPECT_EQ(PesqClieDocumento("", "12.345.678/0001-90"), "12.345.678/0001-90");
}
