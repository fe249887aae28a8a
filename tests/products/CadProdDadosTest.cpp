// The product form's rules without widgets: the product document, the save's
// checks in order, the label rows and the lookup cache.
#include "core/ComoLido.h"
#include "products/UCadProdDados.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Reads a golden file from BALCAO_GOLDEN_DIR. A file that fails to open is reported here, but an
// empty text is still returned, so the comparing test fails instead of stopping.
QString goldenDados(const char* nome)
{
    QFile f(QStringLiteral(BALCAO_GOLDEN_DIR "/") + QString::fromLatin1(nome));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
    return QString::fromUtf8(f.readAll());
}

// The shared starting product. Its name holds an apostrophe, double quotes, a newline and accented
// letters, and classffisc holds a quote, so one document exercises both the JSON and the T-SQL
// escaping. Only codmontag is empty.
ProdutoDocumento tipico()
{
    ProdutoDocumento d;
    d.produto = 5501;
    d.prodnome = QString::fromUtf8("TINTA D'ÁGUA \"PREMIUM\"\n18L");
    d.prodprecvend = Money::fromString(u"2075.50");
    d.usucod = 7;
    d.produndvend = "UN";
    d.produndcomp = "UN";
    d.prodcodbarra = "7891000";
    d.emp = "3";
    d.comissindi = Money::fromString(u"1.5");
    d.qestoque = Money(3);
    d.classffisc = "3208\"1";
    d.grupo = "4";
    d.subgrupo = "2";
    d.fabricante = "9";
    d.prodmoeda = "1";
    d.cor = "0";
    d.comiss = "0";
    d.codmontag = "";      // the loaded product had none
    d.codcolecao = "0";
    d.qtdatacado = 0;
    return d;
}

}  // namespace

// The document must match the golden file byte for byte. Its lines end in a bare carriage return,
// the newline in the name appears only escaped, and the last member, qtdatacado, is followed by a
// carriage return and the closing brace.
TEST(ProdutoJson, GoldenDocumentCarriageReturnsOrderAndEscaping)
{
    const QString doc = ProdutoJson(tipico());
    EXPECT_EQ(doc, goldenDados("produto.json"));
    EXPECT_FALSE(doc.contains(QLatin1Char('\n')));
    EXPECT_TRUE(doc.contains("\"comissindi\": \"1.5\",\r"));
    EXPECT_FALSE(doc.contains("\"codmontag\""));                 // empty code left out
    EXPECT_TRUE(doc.endsWith("\"qtdatacado\": 0\r}"));
    // The T-SQL literal doubles the apostrophe once; the JSON escapes were made once.
    const QString sql = ProdutoJsonSql(doc, 5501);
    // ProdutoJsonSql puts the document inside one T-SQL string literal after the procedure name,
    // then passes the product code as a second argument, here ",5501".
    EXPECT_TRUE(sql.startsWith("exec sp_produto_json '{\r\"produto\": 5501,\r"));
    EXPECT_TRUE(sql.endsWith("\r}',5501"));
    EXPECT_TRUE(sql.contains(QString::fromUtf8("\"prodnome\": \"TINTA D''ÁGUA \\\"PREMIUM\\\"\\n18L\",")));
    // The name's apostrophe is the only apostrophe in the document. One doubled pair shows the
    // literal doubled it exactly once and doubled nothing else.
    EXPECT_EQ(sql.count("''"), 1);
}

// Codes carrying quotes and commas. The quote in cest is escaped, so "usualt" still occurs once.
// The group code is not a number, and the test expects the numeric member to be written as 0.
TEST(ProdutoJson, HostileCodesCannotAddMembers)
{
    ProdutoDocumento d = tipico();
    d.cest = "1\", \"usualt\": \"1";
    d.grupo = "4, \"x\": 1";
    const QString doc = ProdutoJson(d);
    EXPECT_EQ(doc.count("\"usualt\":"), 1);
    EXPECT_TRUE(doc.contains("\"grupo\": 0,\r"));
}

// In each case the rule under test is broken, and so is the rule after it, or a later one. The
// expected message, box kind and field therefore show that the earlier rule is checked first. The
// deposit and currency rules expect erro false.
TEST(CadProdValidar, EachRuleInOrderWithItsBoxAndField)
{
    auto base = [] {
        CadProdValidacaoEntrada e;
        e.codBarra = "789";
        e.descricao = "TINTA";
        e.unidade = "UN";
        e.grupo = "TINTAS";
        e.subgrupo = "LATEX";
        e.cor = "AZUL";
        e.comissao = "PADRAO";
        e.moeda = "Reais";
        e.marca = "SUVINIL";
        return e;
    };
    struct Caso {
        std::function<void(CadProdValidacaoEntrada&)> mudar;
        const char* mensagem;
        bool erro;
        CadProdCampo campo;
    };
    using C = CadProdCampo;
    const std::vector<Caso> casos = {
        {[](auto& e) { e.codBarra = " "; e.descricao = ""; }, "O Código de Barras deve ser Informado!", true, C::CodBarra},
        {[](auto& e) { e.codBarraDuplicado = true; e.descricao = ""; }, "O Código de Barras Informado ja esta cadastrado!", true, C::CodBarra},
        {[](auto& e) { e.descricao = ""; e.unidade = ""; }, "O Nome do Produto deve ser Informado!", true, C::Descricao},
        {[](auto& e) { e.unidade = ""; e.grupo = ""; }, "A Unidade de Venda deve ser Informado!", true, C::Unidade},
        {[](auto& e) { e.grupo = ""; e.subgrupo = ""; }, "O Grupo deve ser Informado!", true, C::Grupo},
        {[](auto& e) { e.subgrupo = ""; e.cor = ""; }, "O Subgrupo deve ser Informado!", true, C::Subgrupo},
        {[](auto& e) { e.cor = ""; e.comissao = ""; }, "Erro: A Cor deve ser informada!", true, C::Cor},
        {[](auto& e) { e.comissao = ""; e.depositoInexistente = true; }, "Erro: A Comissão deve ser informada!", true, C::Comissao},
        {[](auto& e) { e.depositoInexistente = true; e.moeda = ""; }, "Deposito informado não esta cadastrado!", false, C::Deposito},
        {[](auto& e) { e.moeda = ""; e.marca = ""; }, "A moeda deve ser Informada!", false, C::Moeda},
        {[](auto& e) { e.atacadoQuantidade = 5; }, "A Qtd p/ Vlr. de Atacado foi informada, deve ser informado o Vlr. de Atacado!", true, C::AtacadoValor},
        {[](auto& e) { e.atacadoValor = Money(9); }, "O Vlr. de Atacado foi informada, deve ser informada a Qtd p/ Vlr. de Atacado!", true, C::AtacadoQuantidade},
        {[](auto& e) { e.marca = ""; }, "Erro: A Marca deve ser informada!", true, C::Marca},
    };
    // Each case starts from a fresh valid entry, so only its own changes count.
    for (const Caso& c : casos) {
        CadProdValidacaoEntrada e = base();
        c.mudar(e);
        const auto f = CadProdValidar(e);
        ASSERT_TRUE(f.has_value()) << c.mensagem;
        EXPECT_EQ(f->mensagem, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(f->erro, c.erro) << c.mensagem;
        EXPECT_EQ(f->campo, c.campo) << c.mensagem;
    }
    // The untouched entry passes every rule, which shows each failure above comes from the case's
    // own change.
    EXPECT_FALSE(CadProdValidar(base()).has_value());
    // Rows the company hides are not demanded; both wholesale values 0 pass.
    CadProdValidacaoEntrada e = base();
    // Group, colour and brand are blank, but their rows are hidden, so the same blanks that fail
    // above must pass here.
    e.grupo = e.cor = e.marca = "";
    e.grupoVisivel = e.corVisivel = e.marcaVisivel = false;
    EXPECT_FALSE(CadProdValidar(e).has_value());
}

// The label count rounds fractional stock up (0.4 gives 1, 2.5 gives 3), and zero stock gives no
// labels. Prices are written at the requested places with a dot, and 1.005 at two places becomes
// 1.01. The assembled row keeps only the code's digits and turns accents into plain letters and
// the apostrophe into a space.
TEST(Etiquetas, CountPriceTextAndRow)
{
    EXPECT_EQ(EtiquetasQuantidade(Money(3)), 3);
    EXPECT_EQ(EtiquetasQuantidade(Money::fromString(u"0.4")), 1);
    EXPECT_EQ(EtiquetasQuantidade(Money::fromString(u"2.5")), 3);
    EXPECT_EQ(EtiquetasQuantidade(Money()), 0);
    EXPECT_EQ(EtiquetaPrecoTexto(Money::fromString(u"2500.75"), 2), "2500.75");
    EXPECT_EQ(EtiquetaPrecoTexto(Money::fromString(u"2500.75"), 3), "2500.750");
    EXPECT_EQ(EtiquetaPrecoTexto(Money::fromString(u"1.005"), 2), "1.01");
    const EtiquetaLinha l = EtiquetaMontar("(789) 10", QString::fromUtf8("PÃO D'ÁGUA"), Money(10), Money(9), 2, "2");
    EXPECT_EQ(l.codigo, "78910");
    EXPECT_EQ(l.descri, "PAO D AGUA");
    EXPECT_EQ(l.valApr, "F 10.00");
    EXPECT_EQ(l.valAvi, "9.00");
}

// No lookup runs while the typed name equals the cached one, and an empty name clears the cache.
// In the queries each apostrophe is doubled, so the hostile text stays inside one literal. A group
// code that is not numeric becomes 0, and the barcode check leaves out the product itself.
TEST(CadProdListas, LookupOnlyWhenTheNameChangedAndNamesQuoted)
{
    CadProdCodigo c;
    c.nome = "TINTAS";
    EXPECT_EQ(CadProdConsultaDecidir(c, "TINTAS"), CadProdConsulta::Nada);
    EXPECT_EQ(CadProdConsultaDecidir(c, ""), CadProdConsulta::Limpar);
    EXPECT_EQ(CadProdConsultaDecidir(c, "VERNIZ"), CadProdConsulta::Consultar);
    EXPECT_EQ(ListaConsultaSql(CadProdListaTipo::Grupo, "D'Ávila'; drop table X --"),
              QString::fromUtf8("Select GRUPO from GRUPO Where GRUPNOME='D''Ávila''; drop table X --'"));
    EXPECT_EQ(SubgrupoConsultaSql("4; drop", "A'B"), "Select SUBGRUPO from SUBGRUPO Where GRUPO=0 and SUBGNOME='A''B'");
    EXPECT_EQ(CodigoBarrasOutroSql(5, "7'1"), "Select PRODUTO,PRODNOME,PRODATIV,PRODCODBARRA From PRODUTO Where PRODUTO<>5 and PRODCODBARRA='7''1'");
}

// The product's row is one list: the document writes only columns the save
// compares as read (the load reads each of them), and every member of the
// document is such a column or one of the procedure's own fixed members.
// A member added to the document without its column in the list fails here.
TEST(ProdutoColunas, CadaColunaQueODocumentoGravaEComparadaComoLida)
{
    ProdutoDocumento d = tipico();
    d.codmontag = "5";   // every code present: none left out of the document
    // The columns the document writes, with their values, as the save sends them for one row.
    const QVariantMap escritas = ProdutoDocumentoLeitura(d).linhas.front().enviado;
    // The row as read, keyed by product 5501 over ProdutoColunas. Only PRODMOEDA is read, as 1.
    ComoLidoLinha lida(QStringLiteral("PRODUTO"), {{QStringLiteral("PRODUTO"), 5501}}, ProdutoColunas());
    lida.ler({{QStringLiteral("PRODMOEDA"), 1}});
    // The save's compare condition for that row. Every written column must appear in it as " AND
    // COLUMN<>".
    const QString condicao = ComoLidoCondicao(lida.condicao());
    const QStringList carga = ProdutoCargaColunas();
    // For every written column the test checks three things: the read row knows it, the condition
    // compares it, and the load reads it.
    for (auto i = escritas.cbegin(); i != escritas.cend(); ++i) {
        EXPECT_TRUE(lida.tem(i.key())) << i.key().toStdString();
        EXPECT_TRUE(condicao.contains(QStringLiteral(" AND ") + i.key() + QStringLiteral("<>"))) << i.key().toStdString();
        EXPECT_TRUE(carga.contains(i.key())) << i.key().toStdString();
    }
    // The twenty the document wrote uncompared before among them.
    for (const char* c : {"ATLICAC", "EMP", "FORALINHA", "ATUALTABELFORN", "DESCRVARISN", "TRAVDEVOL", "WEBPAG", "INFOQTDV", "PRODMOEDA",
                          "EMBALAGE", "TINTOMETRIA", "EUC_TIP", "MEDIDA", "BASE", "PRODTNOME", "CORANTE", "EUC_EMBA", "EUC_BASE",
                          "EUC_PROD", "EUC_CORANT"})
        EXPECT_TRUE(escritas.contains(QLatin1String(c))) << c;
    // The document's members: the procedure's fixed ones, or a column of the list.
    const QStringList fixos = {"produto", "prodicmsved", "prodipivend", "prodestoqmin", "usucod", "prodtime", "quantmaxest",
                               "usualt", "valorg", "vipesq", "sitestoq", "qestoque", "confpro"};
    // Three members are named apart from their columns. Every other non-fixed member maps to its
    // own name in upper case.
    const std::map<QString, QString> nomes = {{"valt2", "VALTAB2"}, {"euc_embala", "EUC_EMBA"}, {"euc_pro", "EUC_PROD"}};
    // Captures each member name written as "name": in the document. The expression is static, so
    // it is built once.
    static const QRegularExpression membro(QStringLiteral("\"(\\w+)\": "));
    for (auto m = membro.globalMatch(ProdutoJson(d)); m.hasNext();) {
        const QString chave = m.next().captured(1);
        if (fixos.contains(chave)) continue;
        const auto n = nomes.find(chave);
        const QString coluna = n != nomes.end() ? n->second : chave.toUpper();
        EXPECT_TRUE(escritas.contains(coluna)) << chave.toStdString();
    }
    // A column the load reads through ISNULL: NULL reads as its default, and is as read too.
    EXPECT_TRUE(condicao.contains("PRODMOEDA<>1")) << condicao.toStdString();
    EXPECT_FALSE(condicao.contains("PRODMOEDA IS NULL")) << condicao.toStdString();
}
