/*
 * Builds and prints a customer's registration sheet. CadClieFichaLer reads the customer row, its
 * addresses, its phones and two system flags. CadClieFichaMontar lays out a main report and places
 * the phones and addresses as subreports in its summary. CadClieFichaImprimir runs both steps and
 * passes the main report to RelatorioSaidaMostrar, with the customer code as text.
 */
#include "UCadClieFicha.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"
#include "platform/ui/Ui.h"

namespace {
// Runs on the report connection with :CLI bound and takes the result out of the query. A code with
// no rows gives an empty result.
ResultSet ler(const QString& sql, int codigo)
{
    SqlQuery q(&DM1->ADOCRelatorio);
    q.setText(sql);
    q.setParam(QStringLiteral("CLI"), codigo);
    q.open();
    return q.takeResult();
}
}

CadClieFichaDados CadClieFichaLer(int codigo)
{
    CadClieFichaDados d;
    d.cliente = ler(QStringLiteral(
                        "SELECT C.CLIECODIGO,CLIENOME,CLIEFANTASIA,CLIEFISIJUR,CLIECPF,CLIECNPJ,CLIERG,CLIEIE,CLIEEMAIL,HOME,CLIENASC,"
                        "CLIELIMICRED,PAI,MAE,FIRMA,GARGO,CLIEOBS,CLIEDATACAD,DATAALTER,UC.USUARIO UCAD,UA.USUARIO UALT "
                        "FROM CLIENTE C LEFT JOIN USUARIO UC ON UC.USUCOD=C.USUCOD LEFT JOIN USUARIO UA ON UA.USUCOD=USUCODALTER "
                        "WHERE C.CLIECODIGO=:CLI"),
                    codigo);
    d.enderecos = ler(QStringLiteral("SELECT ENDTIP,ENDERE,BAIRRO,CEP,COMPLE,REFERE,CIDADE,OBS,ENDUF,ENDDES,MUNICIPIO,NUMERO "
                                     "FROM CLIENTE_ENDERECO LEFT JOIN TIPO_ENDERECO ON ENDTIP=TIPEND LEFT JOIN MUNICIPIOS ON "
                                     "CIDADE=CODIGO WHERE CLIECODIGO=:CLI ORDER BY SEGEND"),
                      codigo);
    d.fones = ler(QStringLiteral("SELECT FONE,FONDES,OBS FROM CLIENTE_FONE LEFT JOIN TIPO_FONE ON FONTIP=TIPFON WHERE CLIECODIGO=:CLI "
                                 "ORDER BY FONE"),
                  codigo);
    // Each flag is true only when the stored parameter is exactly "S".
    d.observacao = ParamSistemLer(Sessao.EmpresaCodigo, 229) == u"S";
    d.promissoria = ParamSistemLer(Sessao.EmpresaCodigo, 182) == u"S";
    return d;
}

// y counts down the detail band: each row adds 6, with a 35-wide caption and a value field, and
// two fields share a row at x 0 and 95. A company with neither optional block ends at y 42, giving
// a band 44 high; a person ends at y 60, giving 62.
void CadClieFichaMontar(report::Report& r, report::Report& fones, report::Report& enderecos, const CadClieFichaDados& d)
{
    using report::Style;
    const int i = d.cliente.indice(QStringLiteral("CLIEFISIJUR"));
    // A person's layout is used only when a row exists, the column is present and its value is
    // "F"; anything else is laid out as a company.
    const bool pf = !d.cliente.linhas.empty() && i >= 0 && d.cliente.linhas.front().value(i).toString().trimmed() == u"F";
    r.setDocumentName(QStringLiteral("Ficha do Cliente"));
    r.page(report::PageSetup::A4());
    r.setData(d.cliente.colunas, d.cliente.linhas);
    const Style titulo = Style().size(14).bold().center();
    const Style rot = Style().size(8).bold();
    const Style val = Style().size(9);
    r.title().height(22)
        .text(0, 0, 190, 7, Sessao.EmpFantasia, Style().size(11).bold().center())
        .text(0, 8, 190, 8, QStringLiteral("FICHA DE CADASTRO"), titulo)
        .line(0, 18, 190, 18);
    report::Band& b = r.detail();
    double y = 0;
    // The braces name the data column whose value the field prints.
    auto linha = [&](const QString& rotulo, const QString& coluna, double x = 0, double w = 90) {
        b.text(x, y, 35, 5, rotulo, rot).text(x + 35, y, w - 35, 5, QLatin1Char('{') + coluna + QLatin1Char('}'), val);
    };
    linha(QString::fromUtf8("CÓDIGO"), QStringLiteral("CLIECODIGO"));
    linha(QStringLiteral("Cadastro"), QStringLiteral("CLIEDATACAD"), 95);
    y += 6;
    linha(QStringLiteral("Por"), QStringLiteral("UCAD"));
    linha(QString::fromUtf8("Alteração"), QStringLiteral("DATAALTER"), 95);
    y += 6;
    linha(QString::fromUtf8("Razão Social"), QStringLiteral("CLIENOME"), 0, 190);
    y += 6;
    linha(QStringLiteral("Nome Fantazia"), QStringLiteral("CLIEFANTASIA"), 0, 190);
    y += 6;
    linha(QStringLiteral("Limite de Credito"), QStringLiteral("CLIELIMICRED"));
    linha(QStringLiteral("Home"), QStringLiteral("HOME"), 95);
    y += 6;
    linha(QStringLiteral("e-mail"), QStringLiteral("CLIEEMAIL"), 0, 190);
    y += 6;
    if (pf) {
        linha(QStringLiteral("Nascimento"), QStringLiteral("CLIENASC"));
        linha(QStringLiteral("CPF"), QStringLiteral("CLIECPF"), 95);
        y += 6;
        linha(QStringLiteral("RG"), QStringLiteral("CLIERG"));
        y += 6;
        linha(QString::fromUtf8("Mãe"), QStringLiteral("MAE"));
        linha(QStringLiteral("Pai"), QStringLiteral("PAI"), 95);
        y += 6;
        linha(QStringLiteral("Empresa"), QStringLiteral("FIRMA"));
        linha(QStringLiteral("Cargo"), QStringLiteral("GARGO"), 95);
        y += 6;
    } else {
        linha(QStringLiteral("CNPJ"), QStringLiteral("CLIECNPJ"));
        linha(QStringLiteral("Insc. Estadual"), QStringLiteral("CLIEIE"), 95);
        y += 6;
    }
    if (d.observacao) {
        // The observation field can stretch.
        b.text(0, y, 35, 5, QString::fromUtf8("Observação"), rot).text(35, y, 155, 5, QStringLiteral("{CLIEOBS}"), Style(val).stretch());
        y += 6;
    }
    if (d.promissoria) {
        // The box starts 2 below y and is 44 high, so y moves on by 48.
        b.frame(0, y + 2, 190, 44)
            .text(2, y + 4, 186, 7, QStringLiteral("NOTA PROMISSORIA"), Style().size(12).bold().center())
            .text(2, y + 13, 90, 5, QString::fromUtf8("Nº ________   Vencimento ____/____/______"), val)
            .text(100, y + 13, 88, 5, QStringLiteral("Valor R$ ______________"), val)
            .text(2, y + 22, 186, 5, QStringLiteral("Emitente: {CLIENOME}"), val)
            .text(2, y + 28, 186, 5, pf ? QStringLiteral("CPF: {CLIECPF}") : QStringLiteral("CNPJ: {CLIECNPJ}"), val)
            .text(2, y + 36, 186, 5, QStringLiteral("Local de pagamento: ______________________________"), val);
        y += 48;
    }
    // The band ends 2 below the last row.
    b.height(y + 2);

    fones.setData(d.fones.colunas, d.fones.linhas);
    fones.title().height(12).text(0, 0, 190, 6, QStringLiteral("Telefones do Cliente"), Style().size(10).bold())
        .text(0, 6, 60, 5, QStringLiteral("Fone"), rot).text(60, 6, 50, 5, QStringLiteral("Tipo"), rot)
        .text(110, 6, 80, 5, QStringLiteral("Obs"), rot);
    fones.detail().height(5).field(0, 0, 60, 5, QStringLiteral("FONE"), val).field(60, 0, 50, 5, QStringLiteral("FONDES"), val)
        .field(110, 0, 80, 5, QStringLiteral("OBS"), val);
    enderecos.setData(d.enderecos.colunas, d.enderecos.linhas);
    enderecos.title().height(8).text(0, 0, 190, 6, QString::fromUtf8("Endereço do Cliente"), Style().size(10).bold());
    enderecos.detail().height(16)
        .text(0, 0, 190, 5, QStringLiteral("{ENDDES}: {ENDERE}, {NUMERO} - {BAIRRO}"), val)
        .text(0, 5, 190, 5, QStringLiteral("{MUNICIPIO} / {ENDUF}   CEP {CEP}   {COMPLE}"), val)
        .text(0, 10, 190, 5, QStringLiteral("Ref.: {REFERE}   Obs.: {OBS}"), val);
    // The subreports are placed in the summary, so they print after the detail: phones first, then
    // addresses.
    r.summary().height(1).subreport(fones).subreport(enderecos);
}

void CadClieFichaImprimir(QWidget* dono, int codigo)
{
    const CadClieFichaDados d = CadClieFichaLer(codigo);
    report::Report r, fones, enderecos;
    CadClieFichaMontar(r, fones, enderecos, d);
    RelatorioSaidaMostrar(r, dono, QString::number(codigo));
}
