/*
 * Builds the SQL text and reads the rows for the car refinish tinting page: the brand's can codes,
 * the filter lists, the colour search, a formula's price sums, its components, and the batch that
 * writes a formula into a sale. Builders return statements as lists of lines, and
 * FormulaFiltroFormula is the shared where-clause that pins one formula by brand and colour for
 * pricing, components and inserting. Each computation takes one of two paths. For
 * FormulaMarcaNormalizada, each component's quantity is its share of the formula's totals. For
 * every other brand, quantities scale by volume over the brand's calibration volume. The readers
 * open queries through DM1 and close them before returning. FormulaIncluir hands the insert batch
 * to VendaAbertaGravar together with a description of the parent line it must leave behind.
 */
#include "UTintometriaFormula.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"
#include "UTintometria.h"
#include "platform/db/Escrita.h"

#include "core/VendaAberta.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/money/Arredondar.h"

namespace {

// Decimal text of a code, placed unquoted in statements, so only numbers reach the SQL this way.
QString n(qint64 v) { return QString::number(v); }

// A text inside the apostrophes the statement already has.
QString q(const QString& texto) { return AspasDuplicar(texto); }

// One component's share of a value, @vol set by the statement that uses it.
QString termo(const char* quantidade, const char* valor)
{
    // Writes the component's quantity times @vol times the value per unit of its base product,
    // which is the value over specific weight times package size. For example,
    // termo("qtd_mat_prim_conc","PRODPRECVEND") gives
    // ((qtd_mat_prim_conc*@vol)*(PRODPRECVEND/(pesesp_base*embalag_base))).
    return QStringLiteral("((%1*@vol)*(%2/(pesesp_base*embalag_base)))").arg(QLatin1String(quantidade), QLatin1String(valor));
}

// The formula's totals may be zero in a table filled outside the program: the
// shares are then empty instead of a division by zero.
const QString kTotConc = QStringLiteral("NULLIF(@Tot_Conc,0)");
const QString kTotDilu = QStringLiteral("NULLIF(@Tot_dilu,0)");

// Used only on the normalized path; totaisLer sets all three variables in one select.
QString totaisDeclarar() { return QStringLiteral("declare @vol numeric(12,4),@Tot_Conc float,@Tot_dilu float"); }

QStringList totaisLer(const Money& volume, int marca, const FormulaCor& c)
{
    // For the normalized brand, @vol is the volume times 1000 (0.900 becomes 0.900*1000), and the
    // totals sum each component's quantity over its specific weight.
    QStringList l{QStringLiteral("select @vol=(") + FormulaVolumeSql(volume)
                      + QStringLiteral("*1000),@Tot_Conc=sum(qtd_mat_prim_conc/pesesp_base),@Tot_dilu=sum(qtd_mat_prim_dilu/pesesp_base)"),
                  QStringLiteral("FROM tintometria_cad_formula")};
    // The totals run over exactly the rows the later share computation reads, because the joins
    // and filter are the same.
    return l + FormulaJuncoes() + FormulaFiltroFormula(marca, c);
}

QString volumeEscalar(const Money& volume, const QString& calibracao)
{
    // For the other brands the stored quantities are scaled by volume over calibration, so a
    // volume equal to the calibration gives @vol 1 and the quantities as stored.
    return QStringLiteral("declare @vol numeric(12,4) set @vol=(") + FormulaVolumeSql(volume) + u'/' + calibracao + u')';
}

// The calibration volume goes into the statements as a number, whatever the
// text held.
QString calibracaoSql(const QString& c)
{
    const auto m = Money::parse(c);
    return m ? m->toSql() : QStringLiteral("0");
}

}  // namespace

// The brand codes and their names, built once; the page's brand choice comes from this fixed list,
// in this order.
const std::vector<FormulaMarca>& FormulaMarcas()
{
    static const std::vector<FormulaMarca> m = {{7, "Maza"}, {4, "Lazzuril"}, {6, "PPG"}};
    return m;
}

// Maps a filter to its text field; Montadora, and any value outside the four cases, falls through
// to montadora.
QString& FormulaFiltros::operator[](FormulaFiltro f)
{
    switch (f) {
    case FormulaFiltro::TipoBase: return tipBase;
    case FormulaFiltro::Sistema: return sistema;
    case FormulaFiltro::Linha: return linha;
    case FormulaFiltro::Montadora: break;
    }
    return montadora;
}

// The const version reuses the non-const lookup; it only reads the returned field.
const QString& FormulaFiltros::operator[](FormulaFiltro f) const { return const_cast<FormulaFiltros&>(*this)[f]; }

const std::vector<std::pair<const char*, const char*>>& FormulaCorColunas()
{
    // Column name and caption pairs, in the same order as the colour search selects its columns
    // and as FormulaCorDe fills its fields; all three must change together.
    static const std::vector<std::pair<const char*, const char*>> c = {
        {"cod_form", "Código cor"}, {"cod_universal", "código universal"}, {"cod_pro", "Código do Produto"},
        {"des_cor", "Descrição"},   {"des_especial", "Aplicação"},         {"montadora", "Montadora"},
        {"ano_cor", "ano"},         {"tip_base", "Tipo base"},             {"linha", "linha"},
        {"sistema", "sistema"},     {"veiculo", "veiculo"},                {"pais", "pais"},
        {"variante", "variante"},   {"origem", "origem"},                  {"utilizacao", "utilizacao"},
        {"cod_pre", "cod_pre"},     {"cod_suf", "cod_suf"}};
    return c;
}

const std::vector<int>& FormulaCorColunasDetalhe()
{
    // Positions into FormulaCorColunas: 4 is des_especial, and 9 to 14 run from sistema to
    // utilizacao.
    static const std::vector<int> c = {4, 9, 10, 11, 12, 13, 14};
    return c;
}

FormulaCor FormulaCorDe(const QStringList& v)
{
    FormulaCor c;
    QString* campos[] = {&c.cod_form, &c.cod_universal, &c.cod_pro, &c.des_cor,  &c.des_especial, &c.montadora,
                         &c.ano_cor,  &c.tip_base,      &c.linha,   &c.sistema,  &c.veiculo,      &c.pais,
                         &c.variante, &c.origem,        &c.utilizacao, &c.cod_pre, &c.cod_suf};
    // Copies by position and stops at the shorter side, so a short row leaves the later fields
    // empty and extra values are ignored.
    for (int i = 0; i < int(std::size(campos)) && i < v.size(); ++i) *campos[i] = v[i];
    return c;
}

// Three decimals, the form the statements use for the volume.
QString FormulaVolumeSql(const Money& volume) { return volume.toFixed(3); }

// Display form: rounded to three places, with a comma as the decimal separator, as
// FormulaDescricao shows it.
QString FormulaVolumeTexto(const Money& volume) { return ArredondarColuna(volume, 3).toSql().replace(u'.', u','); }

QString FormulaMarcaSql(int marca)
{
    // A brand with no can code reads 0 for cod_lt or cod_gl, through isnull.
    return QStringLiteral("SELECT emb_cal_qtd,isnull(cod_lt,0) cod_lt,isnull(cod_gl,0) cod_gl FROM tintometria_cad_marca where cod_marca=")
        + n(marca);
}

QString FormulaLataSql(const QString& codigo)
{
    bool ok = false;
    // A code that is not a number looks up product 0.
    const qint64 c = CodigoNumero(codigo, &ok);
    return QStringLiteral("SELECT PRODULTPCCOMP,PRODPRECVEND,PRODCUSTMEDIO FROM PRODUTO WHERE PRODUTO=") + n(ok ? c : 0);
}

// These lists depend on the brand only; the narrowing by the other filters is done by
// FormulaFiltroSql.
QStringList FormulaFiltroMarcaSql(FormulaFiltro lista, int marca)
{
    const QString m = n(marca);
    switch (lista) {
    case FormulaFiltro::TipoBase:
        return {QStringLiteral("SELECT distinct tip_base FROM tintometria_cad_formula where tip_base is not null and tip_base <> '' and cod_marca=") + m};
    case FormulaFiltro::Sistema:
        return {QStringLiteral("SELECT distinct sistema FROM tintometria_cad_formula where sistema is not null and sistema <> '' and cod_marca=") + m};
    case FormulaFiltro::Linha:
        return {QStringLiteral("SELECT distinct linha FROM tintometria_cad_formula where linha is not null and linha <> '' and cod_marca=") + m};
    case FormulaFiltro::Montadora: break;
    }
    // Montadora list: if the brand has its own assembler table, its names are returned with
    // tab_motadora 'S'; otherwise the distinct raw cod_mot values of the formulas are returned
    // with 'N'. The column is called montadora either way.
    return {QStringLiteral("declare @mar int = ") + m,
            QStringLiteral("if exists(select cod_motadora,des_motadora from tintometria_cad_montadora where id_marca=@mar)"),
            QStringLiteral("begin"),
            QStringLiteral(" select 'S' tab_motadora,des_motadora montadora from tintometria_cad_montadora where id_marca=@mar"),
            QStringLiteral("end"),
            QStringLiteral("else SELECT distinct 'N' tab_motadora,cod_mot montadora FROM tintometria_cad_formula where cod_mot is not null and cod_mot <> '' and cod_marca=@mar")};
}

QStringList FormulaFiltroSql(FormulaFiltro lista, const QString& marca, const FormulaFiltros& f)
{
    struct Condicao { FormulaFiltro filtro; const char* prefixo; };
    struct Lista { QStringList inicio; const char* onde; std::vector<Condicao> condicoes; const char* ordem; };
    // Each condition applies the chosen value of another filter. The assembler is compared as
    // isnull(des_motadora,cod_mot), so either the table's name or the raw code matches.
    const Condicao tip{FormulaFiltro::TipoBase, "and tip_base='"}, sis{FormulaFiltro::Sistema, "and sistema='"},
        lin{FormulaFiltro::Linha, "and linha='"}, mon{FormulaFiltro::Montadora, "and isnull(des_motadora,cod_mot)='"};
    Lista l;
    // Each list is narrowed by the other three filters, never by its own, so the list keeps every
    // value that fits the rest of the selection.
    switch (lista) {
    case FormulaFiltro::TipoBase:
        l = {{QStringLiteral("SELECT distinct tip_base FROM tintometria_cad_formula ")}, "where tip_base is not null and tip_base <> ''",
             {sis, mon, lin}, "Order by tip_base"};
        break;
    case FormulaFiltro::Sistema:
        l = {{QStringLiteral("SELECT distinct sistema FROM tintometria_cad_formula")}, "where sistema is not null and sistema <> ''",
             {tip, mon, lin}, "Order by sistema"};
        break;
    case FormulaFiltro::Linha:
        l = {{QStringLiteral("SELECT distinct linha FROM tintometria_cad_formula")}, "where linha is not null and linha <> ''",
             {tip, sis, mon}, "Order by linha"};
        break;
    case FormulaFiltro::Montadora:
        l = {{QStringLiteral("SELECT distinct isnull(des_motadora,cod_mot) montadora"), QStringLiteral("FROM tintometria_cad_formula")},
             "where cod_mot is not null and cod_mot <> ''", {tip, sis, lin}, "Order by montadora"};
        break;
    }
    QStringList s = l.inicio;
    // The assembler join is added for every list so that the mon condition, and the Montadora
    // select, can read des_motadora.
    s << QStringLiteral("left join tintometria_cad_montadora on id_marca=cod_marca and cod_motadora=cod_mot") << QLatin1String(l.onde);
    bool ok = false;
    // The brand arrives as text; if it is not numeric no brand condition is added, and the list
    // spans every brand.
    const qint64 m = CodigoNumero(marca, &ok);
    if (ok) s << QStringLiteral("and cod_marca=") + n(m);
    for (const Condicao& c : l.condicoes)
        if (!f[c.filtro].isEmpty()) s << QLatin1String(c.prefixo) + q(f[c.filtro]) + u'\'';
    s << QLatin1String(l.ordem);
    return s;
}

// Message naming the value chosen in a list that has no paint with the other selection. The line
// is cited for every list except Linha, which cites the system instead.
QString FormulaFiltroRecusa(FormulaFiltro lista, const FormulaFiltros& f)
{
    switch (lista) {
    case FormulaFiltro::TipoBase:
        return QStringLiteral("O Tipo de base ") + f.tipBase + QStringLiteral(" não tem tinta para a Linha ") + f.linha + u'!';
    case FormulaFiltro::Sistema:
        return QStringLiteral("O Sistema ") + f.sistema + QStringLiteral(" não tem tinta para a Linha ") + f.linha + u'!';
    case FormulaFiltro::Linha:
        return QStringLiteral("A Linha ") + f.linha + QStringLiteral(" não tem tinta para o Sistema ") + f.sistema + u'!';
    case FormulaFiltro::Montadora: break;
    }
    return QStringLiteral("A Montadora ") + f.montadora + QStringLiteral(" não tem tinta para a Linha ") + f.linha + u'!';
}

QStringList FormulaCoresSql(int marca, const FormulaPesquisa& p)
{
    // The select's column order matches FormulaCorColunas, so each result row can go through
    // FormulaCorDe.
    QStringList s{QStringLiteral("SELECT distinct cod_form,cod_universal,cod_pro,des_cor,des_especial,isnull(des_motadora,cod_mot) "
                                 "montadora,ano_cor,tip_base,linha,sistema,veiculo,pais,variante,origem,utilizacao,cod_pre,cod_suf"),
                  QStringLiteral("FROM tintometria_cad_formula"),
                  QStringLiteral("left join tintometria_cad_montadora on id_marca=cod_marca and cod_motadora=cod_mot"),
                  QStringLiteral("where cod_marca=") + n(marca)};
    const std::pair<const char*, const QString*> linhas[] = {
        {"and cod_form like '%", &p.codCor},     {"and cod_universal like '%", &p.codUniversal},
        {"and cod_pro like '%", &p.referencia},  {"and des_cor like '%", &p.descricao},
        {"and isnull(des_motadora,cod_mot) like '%", &p.montadora},
        {"and ano_cor like '%", &p.ano},         {"and tip_base like '%", &p.tipBase},
        {"and linha like '%", &p.linha},         {"and sistema like '%", &p.sistema}};
    // Each filled search field adds a substring match (like '%text%'); with every field empty the
    // search returns every colour of the brand.
    for (const auto& [prefixo, texto] : linhas)
        if (!texto->isEmpty()) s << QLatin1String(prefixo) + q(*texto) + QStringLiteral("%'");
    return s;
}

QStringList FormulaJuncoes()
{
    // Aliases b and m name the base and assembler tables, and PRODUTO supplies the base product's
    // prices and costs through id_produto.
    return {QStringLiteral("left join tintometria_cad_base b on id_base=cod_mat_prim and b.id_marca=cod_marca"),
            QStringLiteral("left join tintometria_cad_montadora m on m.id_marca=cod_marca and cod_motadora=cod_mot"),
            QStringLiteral("left join PRODUTO ON PRODUTO=id_produto")};
}

QStringList FormulaFiltroFormula(int marca, const FormulaCor& c)
{
    // Pins one formula with brand, colour code, base type, assembler name-or-code, and universal
    // code, a null code counting as empty. System, line, product code and variant are added only
    // when the colour has them.
    QStringList s{QStringLiteral("where cod_marca=") + n(marca), QStringLiteral(" and cod_form='") + q(c.cod_form) + u'\'',
                  QStringLiteral("and tip_base='") + q(c.tip_base) + u'\'',
                  QStringLiteral("and isnull(M.des_motadora,cod_mot)='") + q(c.montadora) + u'\'',
                  QStringLiteral("and ISNULL(cod_universal,'')='") + q(c.cod_universal) + u'\''};
    const std::pair<const char*, const QString*> opcionais[] = {
        {"and sistema='", &c.sistema}, {"and linha='", &c.linha}, {"and cod_pro='", &c.cod_pro}, {"and Variante='", &c.variante}};
    for (const auto& [prefixo, valor] : opcionais)
        if (!valor->isEmpty()) s << QLatin1String(prefixo) + q(*valor) + u'\'';
    return s;
}

QStringList FormulaPrecoSql(int marca, const Money& volume, const QString& calibracao, const FormulaCor& c)
{
    // Other brands: six sums over the components, giving sale price, last cost and mean cost for
    // the concentrated and the diluted mixes, each built by termo with the calibration-scaled
    // @vol.
    if (marca != FormulaMarcaNormalizada) {
        QStringList s{volumeEscalar(volume, calibracaoSql(calibracao)),
                      QStringLiteral("SELECT sum") + termo("qtd_mat_prim_conc", "PRODPRECVEND") + QStringLiteral(" vlr_conc,sum")
                          + termo("qtd_mat_prim_dilu", "PRODPRECVEND") + QStringLiteral(" vlr_dilu,sum")
                          + termo("qtd_mat_prim_conc", "PRODULTPCCOMP") + QStringLiteral(" ucust_conc, sum")
                          + termo("qtd_mat_prim_dilu", "PRODULTPCCOMP") + QStringLiteral(" ucust_dilu, sum")
                          + termo("qtd_mat_prim_conc", "PRODCUSTMEDIO") + QStringLiteral(" cmed_conc,sum")
                          + termo("qtd_mat_prim_dilu", "PRODCUSTMEDIO") + QStringLiteral(" cmed_dilu FROM tintometria_cad_formula ")};
        return s + FormulaJuncoes() + FormulaFiltroFormula(marca, c);
    }
    // Normalized brand: the totals are read first, then the inner select turns each component into
    // its share of @vol. For example, with quantities 30 and 10, specific weight 1 and a volume of
    // 0.900, Tot_Conc is 40, @vol is 900, and qtd_conc is 675 and 225.
    QStringList s{totaisDeclarar() + u' '};
    s << totaisLer(volume, marca, c);
    // The outer select multiplies each share by the per-unit value, cost and mean cost of its base
    // product, and sums them over the formula.
    s << QStringLiteral("select sum(qtd_conc*val_uni) vlr_conc,sum(qtd_dilu*val_uni) vlr_dilu,sum(qtd_conc*val_cust) "
                        "ucust_conc,sum(qtd_dilu*val_cust) ucust_dilu")
      << QStringLiteral(",sum(qtd_conc*val_cusm) cmed_conc,sum(qtd_dilu*val_cusm) cmed_dilu") << QStringLiteral(" from(")
      << QStringLiteral("SELECT ((qtd_mat_prim_conc*@vol)/") + kTotConc + QStringLiteral(") qtd_conc,((qtd_mat_prim_dilu*@vol)/")
             + kTotDilu
             + QStringLiteral(") qtd_dilu,(PRODPRECVEND/(pesesp_base*embalag_base)) val_uni,(PRODULTPCCOMP/(pesesp_base*embalag_base)) "
                              "val_cust,(PRODCUSTMEDIO/(pesesp_base*embalag_base)) val_cusm")
      << QStringLiteral("FROM tintometria_cad_formula") << FormulaJuncoes() << FormulaFiltroFormula(marca, c)
      << QStringLiteral(") formula");
    return s;
}

QStringList FormulacaoSql(int marca, const Money& volume, const QString& calibracao, const FormulaCor& c)
{
    // Other brands: one row per component, with code, base name, product name, scaled quantities,
    // their sale values, and the price and package size behind them.
    if (marca != FormulaMarcaNormalizada) {
        QStringList s{volumeEscalar(volume, calibracaoSql(calibracao)),
                      QStringLiteral("SELECT cod_mat_prim,des_base,PRODNOME,(qtd_mat_prim_conc*@vol) qtd_conc,(qtd_mat_prim_dilu*@vol) qtd_dilu,")
                          + termo("qtd_mat_prim_conc", "PRODPRECVEND") + QStringLiteral(" vlr_conc,")
                          + termo("qtd_mat_prim_dilu", "PRODPRECVEND") + QStringLiteral(" vlr_dilu,PRODPRECVEND,embalag_base"),
                      QStringLiteral("FROM tintometria_cad_formula")};
        return s + FormulaJuncoes() + FormulaFiltroFormula(marca, c);
    }
    // Normalized brand: the same component rows computed from shares of the totals, with
    // pesesp_base also returned.
    QStringList s{totaisDeclarar()};
    s << totaisLer(volume, marca, c);
    s << QStringLiteral("select cod_mat_prim,des_base,PRODNOME,qtd_conc,qtd_dilu,(qtd_conc*val_uni) vlr_conc,(qtd_dilu*val_uni) "
                        "vlr_dilu,PRODPRECVEND,pesesp_base,embalag_base")
      << QStringLiteral(" from(")
      << QStringLiteral("SELECT cod_mat_prim,des_base,PRODNOME,((qtd_mat_prim_conc*@vol)/") + kTotConc
             + QStringLiteral(") qtd_conc,((qtd_mat_prim_dilu*@vol)/") + kTotDilu
             + QStringLiteral(") qtd_dilu,PRODPRECVEND,(PRODPRECVEND/(pesesp_base*embalag_base)) val_uni,embalag_base,pesesp_base")
      << QStringLiteral("FROM tintometria_cad_formula") << FormulaJuncoes() << FormulaFiltroFormula(marca, c)
      << QStringLiteral(") formula");
    return s;
}

QStringList FormulaIncluirSql(const FormulaInclusao& i)
{
    const bool normalizada = i.marca == FormulaMarcaNormalizada;
    // Concentrated or diluted picks which quantity column, and which total, drive every quantity
    // the batch writes.
    const QString x = i.diluido ? QStringLiteral("qtd_mat_prim_dilu") : QStringLiteral("qtd_mat_prim_conc");
    const QString latas = n(i.latas);
    QString quantidade, formula;
    // The normalized quantity is the share of the total, then converted to units of the base
    // product and rounded to four places. Other brands convert the calibration-scaled quantity the
    // same way. Either result is multiplied by the cans, so latas 2 ends in ,4)*2).
    if (normalizada) {
        const QString& total = i.diluido ? kTotDilu : kTotConc;
        formula = QStringLiteral("((") + x + QStringLiteral("*@vol)/") + total + u')';
        quantidade = QStringLiteral("(round(((") + formula + QStringLiteral("/pesesp_base)/embalag_base),4)*") + latas + u')';
    } else {
        formula = u'(' + x + QStringLiteral("*@vol)");
        quantidade = QStringLiteral("(round(((") + x + QStringLiteral("*@vol)/(pesesp_base*embalag_base)),4)*") + latas + u')';
    }
    // The parent line's price is the package value plus the paint value of the chosen mix; its
    // costs add the can's costs to the paint costs.
    const Money preco = i.vlrEmbalagem + (i.diluido ? i.valores.vlr_dilu : i.valores.vlr_conc);
    const Money ucusto = (i.diluido ? i.valores.ucust_dilu : i.valores.ucust_conc) + i.lata.ucusto;
    const Money cmedio = (i.diluido ? i.valores.cmed_dilu : i.valores.cmed_conc) + i.lata.cmedio;
    const QString volume = FormulaVolumeSql(i.volume);
    const QStringList filtro = FormulaFiltroFormula(i.marca, i.cor);
    bool ok = false;
    const qint64 lata = CodigoNumero(i.lata.codigo, &ok);
    // Column list shared by the component rows and the can row, each followed by its own SELECT.
    const QString filhos = QStringLiteral(
        "INSERT INTO SAIDA_PROD(EMPCODIGO,PEDIDO,USUCODPED,PRODUTO,ITEM_PAI,ITEM,SAIDPRODVALUN,SAIDPRODUNID,CUSTMED,ULTCUSTO,"
        "SAIDPRODVALDESC,COMISSAO,DEPOSITO,SAIDTRASFDAT,DESCRICAO,CODENTFUT,PROMOCAO,VALPROMO,CANCEL,TERMI,SAIDPRODQUANT,QUANTEST,"
        "QTD_FORMULA,VENDCOD,MARKUP,MARGLU,CAMBIOP,CAMBIOF,VALDESAD,VALJUR,VALJURP,QEMPENHA,ESTOQATU,TIP_MOV,TIP_FORMULA)");

    // The parent line, its components and its can land together or not at
    // all: a parent without its components would be a priced line of nothing.
    QStringList s{QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN")};
    s << QStringLiteral("declare @EMP INT,@PED INT,@ITEM int,@DEP INT,@PERCOM numeric(8,2),@PROMCAO char(1),@VALPROM numeric(12,2),"
                        "@FUT int,@vol numeric(12,4),@ITEMEMB INT,@QTDEMB NUMERIC(15,3),@VEND INT,@PROEMB INT,@idfor bigint,"
                        "@Tot_Conc float,@Tot_dilu float");
    // The normalized path recomputes @vol and the totals inside the batch over the same filter, so
    // the written quantities match the shares the page showed.
    if (normalizada) {
        s << QStringLiteral("select @vol=") + FormulaVolumeSql(i.volume * Money(1000))
                 + QStringLiteral(",@Tot_Conc=sum(qtd_mat_prim_conc/pesesp_base),")
          << QStringLiteral("@Tot_dilu=sum(qtd_mat_prim_dilu/pesesp_base)") << QStringLiteral("FROM tintometria_cad_formula")
          << FormulaJuncoes().join(u' ') << filtro;
    } else {
        s << QStringLiteral("set @vol=(") + volume + u'/' + calibracaoSql(i.calibracao) + u')';
    }
    s << QStringLiteral("select @EMP=") + n(i.empresa) + QStringLiteral(",@PED=") + n(i.pedido);
    // The next parent item number in the order, counting only lines with ITEM_PAI 0; an order with
    // no lines yet gets 1.
    s << QStringLiteral("selecT @ITEM=isnull(max(ITEM),0)+1,@PERCOM=0,@PROMCAO='N',@VALPROM=0,@FUT=0 from SAIDA_PROD where "
                        "EMPCODIGO=@EMP and PEDIDO=@PED and ITEM_PAI=0");
    // The smallest id_formula among the formula's rows is stored on the parent as ID_FORM_AUTO.
    s << QStringLiteral("select @idfor=min(id_formula) FROM tintometria_cad_formula") << FormulaJuncoes() << filtro;
    // Deposit from the company's parameters, or 1 when that value is null.
    s << QStringLiteral("selecT @DEP=isnull(DEPOSITO,1) from PARAMPROG where EMPCODIGO=@EMP");
    // The parent line has product 0, unit GL or LT, quantity equal to the cans, the colour code in
    // COD_BARRA, and the description. These are the same values formulaLinha later looks for.
    s << QStringLiteral("INSERT INTO SAIDA_PROD(EMPCODIGO,PEDIDO,USUCODPED,PRODUTO,ITEM,FORM_MARCA,ID_FORM_AUTO,FORM_CON_DIL,FORM_VOLUME,"
                        "SAIDPRODVALUN,SAIDPRODUNID,CUSTMED,ULTCUSTO,SAIDPRODVALDESC,COMISSAO,DEPOSITO,SAIDTRASFDAT,DESCRICAO,COD_BARRA,"
                        "CODENTFUT,PROMOCAO,VALPROMO,CANCEL,TERMI,SAIDPRODQUANT,QUANTEST,VENDCOD,MARKUP,MARGLU,CAMBIOP,CAMBIOF,VALDESAD,"
                        "VALJUR,VALJURP,QEMPENHA,ESTOQATU,TIP_FORMULA)VALUES(")
             + QStringLiteral("@EMP,@PED,") + n(i.usuario) + QStringLiteral(",0,@ITEM,") + n(i.marca) + QStringLiteral(",@idfor,")
             + (i.diluido ? QStringLiteral("'D',") : QStringLiteral("'C',")) + volume + u',' + preco.toFixed(2) + u','
             + (i.galao ? QStringLiteral("'GL',") : QStringLiteral("'LT',")) + cmedio.toFixed(2) + u',' + ucusto.toFixed(2)
             + QStringLiteral(",0,@PERCOM,@DEP,GETDATE(),") + SqlTexto(i.descricao) + u',' + SqlTexto(i.cor.cod_form)
             + QStringLiteral(",@FUT,@PROMCAO,@VALPROM,'N',1,") + latas + u',' + latas + u',' + n(i.vendedor)
             + QStringLiteral(",0,0,1,1,0,0,0,0,0,2)");
    s << filhos;
    // One child row per component under ITEM_PAI @ITEM, numbered from 1, priced and costed from
    // its base product, with QTD_FORMULA holding the unrounded formula quantity.
    s << QStringLiteral("SELECT @EMP,@PED,") + n(i.usuario)
             + QStringLiteral(",PRODUTO,@ITEM,ROW_NUMBER() OVER(ORDER BY cod_form ASC),PRODPRECVEND,PRODUNDVEND,PRODCUSTMEDIO,"
                              "PRODULTPCCOMP,0,0,@DEP,getdate(),'',@FUT,@PROMCAO,@VALPROM,'N',1,")
             + quantidade + u',' + quantidade + u',' + formula + QStringLiteral(",0,0,0,1,1,0,0,0,0,0,2,2");
    // Components whose rounded quantity is zero are not written.
    s << QStringLiteral(" FROM tintometria_cad_formula") << FormulaJuncoes() << filtro << QStringLiteral("AND ") + quantidade + QStringLiteral("<>0");
    // The can's item number follows the components. A can code that is not numeric becomes product
    // 0.
    s << QStringLiteral("selecT @ITEMEMB=isnull(max(ITEM),0)+1,@QTDEMB=") + latas + QStringLiteral(",@PROEMB=") + n(ok ? lata : 0)
             + QStringLiteral(" from SAIDA_PROD where EMPCODIGO=@EMP and PEDIDO=@PED AND ITEM_PAI=@ITEM");
    s << filhos;
    s << QStringLiteral("SELECT @EMP,@PED,") + n(i.usuario)
             + QStringLiteral(",@PROEMB,@ITEM,@ITEMEMB,PRODPRECVEND,PRODUNDVEND,PRODCUSTMEDIO,PRODULTPCCOMP,0,@PERCOM,@DEP,GETDATE(),'',"
                              "@FUT,@PROMCAO,@VALPROM,'N',1,@QTDEMB,@QTDEMB,@QTDEMB,0,0,0,1,1,0,0,0,0,0,2,2");
    // The can row is selected from PRODUTO, so it is written only when that product exists.
    s << QStringLiteral("from PRODUTO WHERE ") << QStringLiteral("PRODUTO=@PROEMB");
    // Markup and margin are computed on the lines numbered @ITEM; each update is guarded so that a
    // zero denominator leaves that value as inserted.
    s << QStringLiteral("UPDATE SAIDA_PROD SET MARKUP=(100-(((ULTCUSTO*SAIDPRODQUANT)*100)/((SAIDPRODQUANT*SAIDPRODVALUN)+(VALJUR+VALJURP)-"
                        "(SAIDPRODVALDESC+VALDESAD)))) WHERE PEDIDO=@PED AND EMPCODIGO=@EMP AND ITEM=@ITEM AND ((SAIDPRODQUANT*"
                        "SAIDPRODVALUN)+(VALJUR+VALJURP)-(SAIDPRODVALDESC+VALDESAD))<>0");
    s << QStringLiteral("UPDATE SAIDA_PROD Set MARGLU=(((((SAIDPRODQUANT*SAIDPRODVALUN)+(VALJUR+VALJURP)-(SAIDPRODVALDESC+VALDESAD))*100)/"
                        "(ULTCUSTO*SAIDPRODQUANT))-100) WHERE PEDIDO=@PED AND EMPCODIGO=@EMP AND ITEM=@ITEM AND (ULTCUSTO*SAIDPRODQUANT)<>0");
    // Runs inside the transaction, so with XACT_ABORT on, a failure here also undoes the lines
    // written above.
    s << QStringLiteral("EXEC SP_SOMA_VENDA_PRODUTO @EMP,@PED,0,0,0,0,0");
    s << QStringLiteral("COMMIT TRAN");
    return s;
}

QString FormulaDescricao(const QString& marcaNome, const FormulaCor& c, const Money& volume)
{
    // Reads as brand - colour description - Base type - Vol. volume Lts, with the volume in comma
    // form.
    return marcaNome + QStringLiteral(" - ") + c.des_cor + QStringLiteral(" - Base ") + c.tip_base + QStringLiteral(" - Vol. ")
        + FormulaVolumeTexto(volume) + QStringLiteral(" Lts");
}

QString FormulaDetalhes(const FormulaCor& c)
{
    // The first line is always code and description; the other parts appear only when filled, and
    // the assembler line adds vehicle and year.
    QStringList l{c.cod_form + QStringLiteral(" - ") + c.des_cor};
    if (!c.cod_universal.isEmpty()) l << QStringLiteral("Código Universal ") + c.cod_universal;
    if (!c.tip_base.isEmpty()) l << QStringLiteral("Base ") + c.tip_base;
    if (!c.sistema.isEmpty()) l << QStringLiteral("Sistema ") + c.sistema;
    if (!c.linha.isEmpty()) l << QStringLiteral("Linha ") + c.linha;
    if (!c.montadora.isEmpty()) l << QStringLiteral("Montadora ") + c.montadora + u' ' + c.veiculo + QStringLiteral(" Ano ") + c.ano_cor;
    return l.join(u'\n');
}

FormulaMarcaDados FormulaMarcaLer(int marca)
{
    FormulaMarcaDados d;
    {
        // With no brand row, the calibration and both can codes keep their defaults.
        SqlQuery& r = DM1->Abrir(FormulaMarcaSql(marca));
        if (!r.eof()) {
            // emb_cal_qtd is divided by 1000 and kept as SQL text, which calibracaoSql later
            // parses back into a number.
            d.calibracao = (Money::fromVariant(r.field(QStringLiteral("emb_cal_qtd")).value()) / Money(1000)).toSql();
            for (auto [coluna, lata] : {std::pair{"cod_lt", &d.litro}, std::pair{"cod_gl", &d.galao}}) {
                lata->codigo = r.field(QLatin1String(coluna)).asTrimmed();
                // An empty can code becomes "0", so FormulaLataSql always receives digits from
                // this path.
                if (lata->codigo.isEmpty()) lata->codigo = QStringLiteral("0");
            }
        }
        r.close();
    }
    // Each can's price and costs come from its product; a product that is not found leaves that
    // can's values at their defaults.
    for (FormulaLata* lata : {&d.litro, &d.galao}) {
        SqlQuery& r = DM1->Abrir(FormulaLataSql(lata->codigo));
        if (!r.eof()) {
            lata->preco = r.field(QStringLiteral("PRODPRECVEND")).asMoney();
            lata->ucusto = r.field(QStringLiteral("PRODULTPCCOMP")).asMoney();
            lata->cmedio = r.field(QStringLiteral("PRODCUSTMEDIO")).asMoney();
        }
        r.close();
    }
    return d;
}

QStringList FormulaValoresLer(const QStringList& sql, const QString& coluna)
{
    SqlQuery& r = DM1->Abrir(sql);
    QStringList v;
    // Reads one named column from every row as text, in the query's order.
    for (; !r.eof(); r.next()) v << r.field(coluna).asString();
    r.close();
    return v;
}

FormulaValores FormulaPrecoLer(int marca, const Money& volume, const QString& calibracao, const FormulaCor& c)
{
    SqlQuery& r = DM1->Abrir(FormulaPrecoSql(marca, volume, calibracao, c));
    FormulaValores v;
    // The sums come back as a single row; when there is no row, every value stays at its default.
    if (!r.eof()) {
        auto ler = [&r](const char* nome) { return r.field(QLatin1String(nome)).asMoney(); };
        v = {ler("vlr_conc"), ler("vlr_dilu"), ler("ucust_conc"), ler("ucust_dilu"), ler("cmed_conc"), ler("cmed_dilu")};
    }
    r.close();
    return v;
}

namespace {

// The parent line a formula batch writes, as the read-back looks for it:
// every value the batch sets on it. The components and the can land in the
// same transaction, so the parent line stands for the whole batch.
struct FormulaLinha {
    // The fields describe one parent line: keys, counts and people as numbers, and the remaining
    // columns as the text the batch wrote.
    int empresa = 0, pedido = 0, marca = 0, latas = 0, vendedor = 0, usuario = 0;
    QString conDil, volume, unidade, preco, cor, descricao;
};

FormulaLinha formulaLinha(const FormulaInclusao& i)
{
    // The same price sum as FormulaIncluirSql, fixed to two places from the same inputs, so the
    // expected line carries exactly the value the batch sent.
    const Money preco = i.vlrEmbalagem + (i.diluido ? i.valores.vlr_dilu : i.valores.vlr_conc);
    return {i.empresa, i.pedido, i.marca, i.latas, i.vendedor, i.usuario,
            i.diluido ? QStringLiteral("D") : QStringLiteral("C"), FormulaVolumeSql(i.volume),
            i.galao ? QStringLiteral("GL") : QStringLiteral("LT"), preco.toFixed(2), i.cor.cod_form, i.descricao};
}

// The parent line as the screen shows it after a settle: the sale's own line
// (no parent, no product) numbered above the mark, holding every value the
// batch set. The outcome is the write's token's.
Db::Linha formulaLinhaDados(const FormulaLinha& l)
{
    // Keys pick the sale's parent lines with product 0; the expected values turn the volume and
    // price text back into Money for comparison, and ITEM is the column numbered above the mark.
    return Db::Linha{QStringLiteral("SAIDA_PROD"),
                     {{QStringLiteral("EMPCODIGO"), l.empresa}, {QStringLiteral("PEDIDO"), l.pedido}, {QStringLiteral("ITEM_PAI"), 0},
                      {QStringLiteral("PRODUTO"), 0}},
                     {{QStringLiteral("FORM_MARCA"), l.marca},
                      {QStringLiteral("FORM_CON_DIL"), l.conDil},
                      {QStringLiteral("FORM_VOLUME"), QVariant::fromValue(Money::fromString(l.volume))},
                      {QStringLiteral("SAIDPRODUNID"), l.unidade},
                      {QStringLiteral("SAIDPRODVALUN"), QVariant::fromValue(Money::fromString(l.preco))},
                      {QStringLiteral("SAIDPRODQUANT"), l.latas},
                      {QStringLiteral("COD_BARRA"), l.cor},
                      {QStringLiteral("DESCRICAO"), l.descricao},
                      {QStringLiteral("VENDCOD"), l.vendedor},
                      {QStringLiteral("USUCODPED"), l.usuario}},
                     {},
                     QStringLiteral("ITEM")};
}

} // namespace

void FormulaIncluir(const FormulaInclusao& i)
{
    // The formula goes under the sale's one record, as every write on the
    // sale (kind "formula"), what it sends being its batch: whatever the sale
    // holds unknown is settled first and told, and the same formula found
    // written is not sent again. After a lost answer its token tells the
    // outcome; the server numbers the formula's line, which shows as a line
    // of the sale past its last before the write holding what was sent.
    const QStringList lote = FormulaIncluirSql(i);
    // Copied so that the lambda, which captures them by value, holds its own company and order
    // numbers.
    const int empresa = i.empresa, pedido = i.pedido;
    // The check is handed the last parent item number in the order before the write, taken through
    // VendaItemUltimo with 0.
    VendaAbertaGravar(
        empresa, pedido, QString::fromUtf8("a fórmula na venda"),
        Db::Envio{{{QStringLiteral("escrita"), QStringLiteral("formula")}, {QStringLiteral("lote"), lote.join(QLatin1Char('\n'))}},
                  i.descricao,
                  [empresa, pedido] { return QVariantMap{{QStringLiteral("ITEM"), VendaItemUltimo(empresa, pedido, 0)}}; }},
        [&lote] {
            // The whole batch goes to the server in one call and carries its own transaction.
            DM1->Executar(lote);
            return QVariant();
        },
        // What the screen shows of it: only a line holding what this batch
        // sent (another line added meanwhile is not this one).
        Db::ConferirLinhaAcima(formulaLinhaDados(formulaLinha(i))));
}
