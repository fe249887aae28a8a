// Boletos: the bank account loaded for the slips, the titles of a selection
// with their three codes written back before anything prints, the slips
// printed, sent as one PDF to a chat number, or e-mailed.
#include "UDMPrint.h"
#include "UDMPrintBoleto.h"
#include "UDMPrintLayout.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "core/VendaAberta.h"
#include "core/uVozeloWinHttpMultipart.h"
#include "platform/db/Condicao.h"
#include "platform/db/Pendencia.h"
#include "platform/mail/Mail.h"
#include "platform/paths/Paths.h"
#include "platform/report/Report.h"
#include "platform/ui/Ui.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>

using namespace report;

// Builds the SQL and the printable slips for the boletos of one receivable title, and runs each
// output path from loading to delivery. BoletoContaCarregar reads the title's first instalment and
// may renew it through a stored procedure that runs under a server-side condition. It then sets
// the ContaBoleto* fields and calls CarregarContaACBR, which fills BoletoConta. For each
// instalment row, TituloBoletoPreencher computes the three codes from BoletoConta and appends the
// title to BoletoTitulos, so the account must be loaded first. BoletoCodigosGravar stores every
// code in one batch, and BoletoRelatorioMontar lays out one slip per title for the preview, the
// PDF sent to a phone number, or the e-mail attachment. BoletoTitulos, BoletoDetalhes and
// BoletoClienteLido are per-run caches that each entry point resets before loading.
QStringList BoletoContaSelecaoSql(qint64 titulo, qint64 empresa)
{
    // BoletoContaCarregar uses only row 0 of this result. DIA counts days from the instalment's
    // due date to today, so an instalment due yesterday gives 1. The join to CONT_BANC is a left
    // join, so EMPBAN is NULL when no account matches NROBANCO/NROCONTA.
    return {
        QStringLiteral("SELECT P.EMPCODIGO,P.TITREC,NROBANCO,NROCONTA,CB.EMPCODIGO EMPBAN,VENBOLETO,DATEDIFF ( day ,PARTITRECVENC,getdate()) DIA"),
        QStringLiteral("FROM PARCEL_TITREC P"),
        QStringLiteral("left join CONT_BANC CB ON BANCO=NROBANCO AND CONTBAN=NROCONTA"),
        QStringLiteral("Where P.TITREC=%1 AND P.EMPCODIGO=%2").arg(titulo).arg(empresa),
    };
}

namespace {
// The mark of the renewal's refusal: the title no longer needs it (another
// workstation renewed it since the read).
const QString kBoletoRenovado = QStringLiteral("BOLETO_RENOVADO");
} // namespace

// Returns one newline-joined batch. When no instalment of the title still matches the need test,
// the batch raises error 51917 carrying kBoletoRenovado. BoletoContaCarregar treats a DbError
// holding that mark as "already renewed" and rethrows any other error.
QString BoletoRenovacaoCondicao(qint64 titulo, qint64 empresa, bool email)
{
    // The same test the read made, on the server and under a lock on the
    // title's instalments, so that two workstations never both renew it.
    const QString semConta = QStringLiteral("ISNULL(LTRIM(RTRIM(P.NROCONTA)),'')=''");
    // In e-mail mode only a missing account counts. When printing, an overdue instalment, a NULL
    // VENBOLETO or a VENBOLETO before today also counts. For example, VENBOLETO on the 10th read
    // on the 12th makes CONVERT(date,getdate())>VENBOLETO true. This must match the client-side
    // renovar test, or the server would refuse renewals the client asked for.
    const QString precisa = email ? semConta
                                  : semConta + QStringLiteral(" OR DATEDIFF(day,P.PARTITRECVENC,getdate())>0 OR P.VENBOLETO IS NULL"
                                                              " OR CONVERT(date,getdate())>P.VENBOLETO");
    return QStringList{
        QStringLiteral("SET XACT_ABORT ON;"),
        QStringLiteral("BEGIN TRY"),
        QStringLiteral("BEGIN TRANSACTION;"),
        QStringLiteral("IF NOT EXISTS(SELECT 1 FROM PARCEL_TITREC P WITH (UPDLOCK,HOLDLOCK) WHERE P.TITREC=%1 AND P.EMPCODIGO=%2 AND (%3))"
                       " THROW 51917,'%4',1;")
            .arg(titulo)
            .arg(empresa)
            .arg(precisa, kBoletoRenovado),
    }
        .join(QLatin1Char('\n'));
}

// The company code arrives as text and the account goes through SqlTexto. Only banco is inserted
// as a number. CarregarContaACBR reads the columns by name, so their order here does not matter to
// it.
QStringList ContaBancSql(const QString& empresa, qint64 banco, const QString& conta)
{
    return {
        QStringLiteral("SELECT DOCUMENT,CONTAGENCIA,CARTEIRA,CONTBANCTITULAR,SEQREM,CONTRATO,TIPPESSOA,CODTRANSMCNAB400,CODTRANSMCNAB240,Convenio,"
                       "clientID,ClientSecret,KeyUser,TIP_DIST,CARAC_TITULO,REP_EMISSAO,TIP_CARTEIRA,SSL_Lib,BANCNOME,VARIACAO ,DIGITO,DIGAGE,EMPCEP,"
                       "EMPBAIRRO,EMPCIDADE,EMPENDERECO,EMPUF,EMPFONE1 FROM CONT_BANC C LEFT JOIN BANCO B ON B.BANCO=C.BANCO LEFT JOIN EMPRESA E ON "
                       "E.EMPCODIGO=C.EMPCODIGO"),
        QStringLiteral("WHERE C.EMPCODIGO=%1 AND C.BANCO=%2 AND CONTBAN=%3").arg(empresa).arg(banco).arg(SqlTexto(conta)),
    };
}

// Both variants select the same columns; callers look them up by name through ResultSet::indice,
// so the different column order is harmless. Only the e-mail variant sorts by CLIENOME and
// VENBOLETO. That sort keeps each payer's rows together for the grouping of the message body in
// BoletoEmail.
QStringList BoletoTitulosSql(qint64 titulo, qint64 empresa, bool email)
{
    const QString onde = QStringLiteral("Where P.TITREC=%1 AND P.EMPCODIGO=%2").arg(titulo).arg(empresa);
    // Yields the payer document with its separators removed: for 'J' clients the CNPJ loses '-',
    // '/' and '.', otherwise the CPF loses '-' and '.'. For example, 12.345.678/0001-90 becomes
    // 12345678000190, which Documento later masks back for the slip.
    const QString docp = QStringLiteral(",CASE CLIEFISIJUR WHEN 'J' THEN REPLACE(REPLACE(REPLACE(CLIECNPJ,'-',''),'/',''),'.','') ELSE "
                                        "REPLACE(REPLACE(CLIECPF,'-',''),'.','')END DOCP");
    const QStringList juncoes = {
        QStringLiteral("left join TIT_REC T ON T.EMPCODIGO=P.EMPCODIGO and T.TITREC=P.TITREC"),
        QStringLiteral("left join CLIENTE C ON C.CLIECODIGO=T.CLIECODIGO"),
        QStringLiteral("left join CONT_BANC CB ON BANCO=NROBANCO AND CONTBAN=NROCONTA"),
        QStringLiteral("left join PARAMPROG PR ON PR.EMPCODIGO=P.EMPCODIGO"),
    };
    if (email)
        return QStringList{QStringLiteral("SELECT CLIENOME,T.CLIECODIGO CLIE,T.EMPCODIGO,T.TITREC,P.BOLETOOBS BOLOBSP,T.BOLETOOBS BOLOBST,MORADIA,PARCTITREC"),
                           docp,
                           QStringLiteral(",TITRECNUMDOC+' '+PARCTITREC DOCT,VALBOLETO VALOR,BOLETOTAXJ,BOLETOMULTA,DATJURO,DATMULTA,0 VLRDESC,"),
                           QStringLiteral("0 VLRABAT,VENBOLETO,BOLETODATCREG,TITRECDATA,NOSSONRO,CARTEIRA,MULTA FROM PARCEL_TITREC P")}
               + juncoes + QStringList{onde, QStringLiteral("Order by CLIENOME,VENBOLETO")};
    // With no ORDER BY, printed rows come in whatever order the server returns them.
    return QStringList{QStringLiteral("SELECT CLIENOME,T.CLIECODIGO CLIE,T.EMPCODIGO,T.TITREC,PARCTITREC,T.BOLETOOBS BOLOBST,P.BOLETOOBS BOLOBSP,MORADIA"),
                       docp,
                       QStringLiteral(",TITRECNUMDOC+' '+PARCTITREC DOCT,"),
                       QStringLiteral("VALBOLETO VALOR,BOLETOTAXJ,BOLETOMULTA,DATJURO,DATMULTA,0 VLRDESC,0 VLRABAT,VENBOLETO,BOLETODATCREG,TITRECDATA,NOSSONRO,CARTEIRA,MULTA"),
                       QStringLiteral("FROM PARCEL_TITREC P")}
           + juncoes + QStringList{onde};
}

// Picks the client's type-4 address when one exists. Otherwise it takes the address with the
// lowest ENDTIP. For example, a client with types 1 and 4 gets type 4, while one with types 2 and
// 3 gets type 2. The result has at most one row.
QStringList BoletoEnderecoSql(qint64 cliente)
{
    const QString colunas = QStringLiteral(" SELECT top 1 CLIECODIGO,ENDERE,BAIRRO,MUNICIPIO,CEP,COMPLE,ENDUF,NUMERO");
    return {
        QStringLiteral("declare @CLI INT"),
        QStringLiteral("set @CLI=%1").arg(cliente),
        QStringLiteral("if exists(SELECT ENDTIP FROM CLIENTE_ENDERECO where CLIECODIGO=@CLI and ENDTIP=4)"),
        QStringLiteral("begin"),
        colunas,
        QStringLiteral(" FROM CLIENTE_ENDERECO left join MUNICIPIOS ON CODIGO=CIDADE where CLIECODIGO=@CLI and ENDTIP=4"),
        QStringLiteral("end"),
        QStringLiteral("else"),
        QStringLiteral("begin"),
        colunas,
        QStringLiteral(" FROM CLIENTE_ENDERECO left join MUNICIPIOS ON CODIGO=CIDADE where CLIECODIGO=@CLI order by ENDTIP"),
        QStringLiteral("end"),
    };
}

// Lists the orders settled in the title's cash receipt (CAIREC, not cancelled) and then, through
// UNION ALL, the renegotiated instalments of the same RECEBTIT. The second part takes its column
// names from the first SELECT (TIPO, NOME, DOC, DATA, VALOR), which BoletoDetalheLinhas reads.
// When the title has no CAIREC, @CAI is NULL and the first part returns nothing.
QStringList BoletoDetalheSql(qint64 empresa, qint64 titulo)
{
    return {
        QStringLiteral("declare @CAI INT,@RECEB INT,@EMP INT"),
        QStringLiteral("SELECT @EMP=%1").arg(empresa),
        QStringLiteral("select @CAI=CAIREC,@RECEB=RECEBTIT from TIT_REC WHERE TITREC=%1 AND EMPCODIGO=@EMP").arg(titulo),
        QStringLiteral("Select TIPSAIDNOME TIPO,CLIENOME NOME,convert(varchar,PEDIDO) DOC,cast(SAIDATA as date) DATA,"),
        QStringLiteral("((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER)) VALOR"),
        QStringLiteral("from CAIXA_RECEB_PEDIDO CP"),
        QStringLiteral("left join SAIDA S on S.EMPCODIGO=CP.EMPCOD AND PEDIDO=CODVEN"),
        QStringLiteral("left join CLIENTE C on C.CLIECODIGO=S.CLIECODIGO"),
        QStringLiteral("left join TIPO_SAIDA T on TIPSAID=SAIDTIP"),
        QStringLiteral("where"),
        QStringLiteral("CODIGO = @CAI AND"),
        QStringLiteral("CP.EMPCOD=@EMP AND"),
        QStringLiteral("CANCELADO='N'"),
        QStringLiteral("union all"),
        QStringLiteral("Select 'Titulo Renegociado' TIPO,CLIENOME,TITRECNUMDOC+' - '+P.PARCTITREC DOC,PARTITRECVENC,PARTITRECVAL"),
        QStringLiteral("From  TIT_REC_BAIXA TB"),
        QStringLiteral("left join TIT_REC T on T.EMPCODIGO=TB.EMPCODIGO and T.TITREC=TB.TITREC"),
        QStringLiteral("left join PARCEL_TITREC P on P.TITREC=TB.TITREC and P.EMPCODIGO=TB.EMPCODIGO and P.PARCTITREC=TB.PARCTITREC"),
        QStringLiteral("left join CLIENTE C on C.CLIECODIGO=T.CLIECODIGO"),
        QStringLiteral("Where"),
        QStringLiteral("SITUACAO = 'A' and"),
        QStringLiteral("TB.RECEBTIT=@RECEB"),
    };
}

// One UPDATE for one instalment. The three codes and the instalment go through SqlTexto, while
// company and title are plain numbers. BoletoCodigosGravar joins one of these per title into its
// transaction.
QString BoletoAtualizarSql(qint64 empresa, qint64 titulo, const QString& parcela, const boleto::Codigos& k)
{
    return QStringLiteral("UPDATE PARCEL_TITREC SET BOLCODBARRA=%1,BOLLINHADIG=%2,BOLNOSSONRO=%3 WHERE EMPCODIGO=%4 AND TITREC=%5 AND PARCTITREC=%6")
        .arg(SqlTexto(k.codigoBarras), SqlTexto(k.linhaDigitavel), SqlTexto(k.nossoNumero), QString::number(empresa),
             QString::number(titulo), SqlTexto(parcela));
}

// Turns each detail row into one text line, with fields padded by EspacosDireita/EspacosEsquerda
// to widths 30, 35, 15 and 15. The columns line up because BoletoRelatorioMontar prints DETALHE in
// a monospace font. A NULL date leaves its slot empty, so that row comes out shorter.
QStringList BoletoDetalheLinhas(const SqlQuery& q)
{
    QStringList l;
    Money total;
    const QString n = QStringLiteral("N");
    for (int i = 0; i < q.recordCount(); ++i) {
        const Money valor = q.fieldAt(i, QStringLiteral("VALOR")).asMoney();
        const QDate data = q.fieldAt(i, QStringLiteral("DATA")).asDate();
        l << EspacosDireita(n, q.fieldAt(i, QStringLiteral("TIPO")).asString(), 30) + QLatin1Char(' ')
                 + EspacosDireita(n, q.fieldAt(i, QStringLiteral("NOME")).asString(), 35) + QLatin1Char(' ')
                 + EspacosDireita(n, q.fieldAt(i, QStringLiteral("DOC")).asString(), 15) + QLatin1Char(' ')
                 + (data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString()) + EspacosEsquerda(n, valor.toBr(), 15);
        total += valor;
    }
    // The total line is added only when the values sum to non-zero. An empty query gives an empty
    // list and a blank detail area. Rows of +10 and -10 also produce no total line.
    if (!total.isZero())
        l << QString() << QString()
          << QStringLiteral("TOTAL ................................................................................... Valor: ") + (QStringLiteral("R$ ") + total.toBr()).leftJustified(18, QLatin1Char(' '));
    return l;
}

// Maps codes 8 and 353 to 33 and returns every other code unchanged, so 237 stays 237.
// CarregarContaACBR stores the result in conta.banco, which drives the codes, the logo and
// AgenciaCodigo.
int BoletoBancoCobranca(int banco) { return banco == 8 || banco == 353 ? 33 : banco; }

// Copies the read data into a printable title. aceite becomes true only for exactly "S". The payer
// document and the CEP go through NumerosExtrair, and the two instructions are trimmed. The title
// note comes before the instalment note in mensagem, and blank notes are skipped but non-blank
// ones are kept untrimmed. The codes, company, title and instalment are left for
// TituloBoletoPreencher to set.
BoletoTitulo BoletoTituloMontar(const BoletoTituloDados& d, const QString& logo, const QDateTime& agora)
{
    BoletoTitulo t;
    t.vencimento = d.vencimento;
    t.dataDocumento = d.dataDocumento;
    t.numeroDocumento = d.numeroDocumento;
    t.especie = d.especie;
    t.aceite = d.aceite == QLatin1String("S");
    t.logo = logo;
    t.dataProcessamento = agora;
    t.carteira = d.carteira;
    t.nossoNumero = d.nossoNumero;
    t.valor = d.valor;
    t.sacadoNome = d.sacadoNome;
    t.sacadoDocumento = NumerosExtrair(d.sacadoDocumento);
    t.endereco = d.endereco;
    t.endereco.cep = NumerosExtrair(d.endereco.cep);
    t.localPagamento = d.localPagamento;
    t.moraDia = d.moraDia;
    t.multaPercentual = d.multa;
    t.ocorrencia = d.ocorrencia;
    t.instrucao1 = d.instrucao1.trimmed();
    t.instrucao2 = d.instrucao2.trimmed();
    if (!d.notaTitulo.trimmed().isEmpty()) t.mensagem << d.notaTitulo;
    if (!d.notaParcela.trimmed().isEmpty()) t.mensagem << d.notaParcela;
    t.detalhamento = d.detalhamento;
    return t;
}

namespace {

// An invalid or NULL date prints as an empty string instead of a malformed one.
QString Data(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// Masks 14 characters as 2.3.3/4-2 and 11 as 3.3.3-2, and returns any other length unchanged. For
// example, "12345678901" becomes "123.456.789-01".
QString Documento(const QString& digitos)
{
    if (digitos.size() == 14)
        return digitos.left(2) + QLatin1Char('.') + digitos.mid(2, 3) + QLatin1Char('.') + digitos.mid(5, 3) + QLatin1Char('/') + digitos.mid(8, 4)
               + QLatin1Char('-') + digitos.mid(12);
    if (digitos.size() == 11)
        return digitos.left(3) + QLatin1Char('.') + digitos.mid(3, 3) + QLatin1Char('.') + digitos.mid(6, 3) + QLatin1Char('-') + digitos.mid(9);
    return digitos;
}

// The code part is the trimmed codigoCedente for banks 33, 41, 104, 748 and 756 when it is set.
// Otherwise it is the account plus "-digit" when there is a digit. For example, bank 237, agency
// 1234 with digit 5, account 6789 with digit 0 gives "1234-5 / 6789-0". For bank 748,
// agenciaDigito holds VARIACAO, as set by CarregarContaACBR.
QString AgenciaCodigo(const BoletoCedente& c)
{
    const boleto::Conta& k = c.conta;
    const QString codigo = !k.codigoCedente.trimmed().isEmpty() && (k.banco == 33 || k.banco == 41 || k.banco == 104 || k.banco == 748 || k.banco == 756)
                               ? k.codigoCedente.trimmed()
                               : k.conta + (k.contaDigito.isEmpty() ? QString() : QLatin1Char('-') + k.contaDigito);
    // Sicredi writes cooperative, post and code; of the others only Banco do
    // Brasil and Bradesco show the agency's digit.
    if (k.banco == 748) return k.agencia + QLatin1Char('.') + k.agenciaDigito + QLatin1Char('.') + codigo;
    const bool digito = (k.banco == 1 || k.banco == 237) && !k.agenciaDigito.isEmpty();
    return k.agencia + (digito ? QLatin1Char('-') + k.agenciaDigito : QString()) + QStringLiteral(" / ") + codigo;
}

} // namespace

// The folder under the program's files that BancoLogo searches.
QString BancoLogoPasta()
{
    return Paths::arquivoPrograma(QStringLiteral("Logos/Colorido"));
}

// Pads the bank number to three digits, so 1 gives "001". It tries png, bmp and jpg in that order
// and returns a null image when none loads, in which case the slip header shows the bank's name
// instead.
QImage BancoLogo(const QString& pasta, qint64 banco)
{
    const QString nome = QStringLiteral("%1").arg(banco, 3, 10, QLatin1Char('0'));
    for (const char* ext : {"png", "bmp", "jpg"}) {
        // A damaged file must not hide a good one in another format.
        QImage logo(QDir(pasta).filePath(nome + QLatin1Char('.') + QLatin1String(ext)));
        if (!logo.isNull()) return logo;
    }
    return {};
}

// Lays out one page-high detail band that acts as a template. The {NAME} placeholders in text and
// the named fields are filled from the rows passed to setData, one row per title, so each title
// gets a receipt part above the cut and a compensation slip below. Measurements are in millimetres
// from the usable top-left corner.
void BoletoRelatorioMontar(Report& r, const BoletoCedente& c, const std::vector<BoletoTitulo>& titulos, const QString& logos)
{
    r.setDocumentName(QStringLiteral("Boleto"));
    PageSetup pg = PageSetup::A4();
    pg.marginsMm = QMarginsF(10, 8, 10, 8);
    r.page(pg);
    const double w = pg.usableWidth();
    // The order of this list must match the order of the values pushed per title below, since each
    // row is positional.
    const QStringList colunas{QStringLiteral("LINHA"), QStringLiteral("BARRAS"), QStringLiteral("NOSSO"), QStringLiteral("VENC"),
                              QStringLiteral("VALOR"), QStringLiteral("DOC"), QStringLiteral("ESPECIE"), QStringLiteral("ACEITE"),
                              QStringLiteral("DATADOC"), QStringLiteral("DATAPROC"), QStringLiteral("CARTEIRA"), QStringLiteral("SACADO"),
                              QStringLiteral("SACEND"), QStringLiteral("INSTRUCOES"), QStringLiteral("DETALHE"), QStringLiteral("LOCAL")};
    std::vector<QVariantList> linhas;
    for (const BoletoTitulo& t : titulos) {
        const BoletoEndereco& e = t.endereco;
        // An 8-character CEP is shown as 12345-678; any other length is printed as stored.
        const QString cep = e.cep.size() == 8 ? e.cep.left(5) + QLatin1Char('-') + e.cep.mid(5) : e.cep;
        linhas.push_back({t.codigos.linhaDigitavel, t.codigos.codigoBarras, t.codigos.nossoNumero, Data(t.vencimento), t.valor.toBr(),
                          t.numeroDocumento, t.especie, t.aceite ? QStringLiteral("S") : QStringLiteral("N"), Data(t.dataDocumento),
                          t.dataProcessamento.date().toString(QStringLiteral("dd/MM/yyyy")), t.carteira,
                          t.sacadoNome + QStringLiteral(" - CPF/CNPJ: ") + Documento(t.sacadoDocumento),
                          e.logradouro + QStringLiteral(", ") + e.numero + QStringLiteral(" - ") + e.bairro + QStringLiteral(" - ") + cep
                              + QStringLiteral(" - ") + e.cidade + QStringLiteral("/") + e.uf,
                          t.mensagem.join(QLatin1Char('\n')), t.detalhamento.join(QLatin1Char('\n')),
                          t.localPagamento.isEmpty() ? QStringLiteral("Pagável em qualquer banco até o vencimento") : t.localPagamento});
    }
    // Labels are 5.5 pt, values 8 pt, and the amounts and due dates are 8 pt bold.
    const Style rot = Style().size(5.5), val = Style().size(8), neg = Style().size(8).bold();
    const QString banco = boleto::BancoCodigo(c.conta.banco);
    const QString cedente = c.nome + QStringLiteral(" - CNPJ/CPF: ") + Documento(NumerosExtrair(c.documento));
    const QString agcod = AgenciaCodigo(c);
    // Loaded once, because every page is for the same account.
    const QImage logoBanco = BancoLogo(logos, c.conta.banco);
    // The band is as tall as the page minus its margins, so each data row fills one page.
    Band& b = r.detail().height(pg.sizeMm.height() - pg.marginsMm.top() - pg.marginsMm.bottom());
    // Draws either the logo or the bank name at the left, the bank code between rules at 40 and 62
    // mm, and the given text on the right. That text is bold only when it is the digitable line. A
    // rule at y+8 closes the header.
    auto cabecalhoBanco = [&](double y, const QString& direita, bool linha) {
        if (!logoBanco.isNull()) b.image(0, y, 38, 8, logoBanco);
        else b.text(0, y + 1, 38, 7, c.conta.nome, Style(neg).size(9));
        b.line(40, y, 40, y + 8, 0.5).text(40, y + 1, 22, 7, banco, Style().size(13).bold().center()).line(62, y, 62, y + 8, 0.5);
        b.text(63, y + 2, w - 63, 6, direita, linha ? Style().size(9).bold().right() : Style(neg).size(9).right());
        b.line(0, y + 8, w, y + 8, 0.5);
    };
    // A framed box with its label at the top. The value is drawn only when non-empty, so boxes
    // passed {} print just their label.
    auto caixa = [&](double x, double y, double larg, double alt, const QString& rotulo, const QString& texto, const Style& s) {
        b.frame(x, y, larg, alt, 0.15);
        b.text(x + 0.8, y + 0.3, larg - 1.6, 2.5, rotulo, rot);
        if (!texto.isEmpty()) b.text(x + 0.8, y + 3, larg - 1.6, alt - 3.2, texto, s);
    };
    // Payer's receipt.
    cabecalhoBanco(0, QStringLiteral("Recibo do Pagador"), false);
    // The four widths add up to w: (w-95)+35+25+35. With 190 mm usable, the beneficiary box is 95
    // mm wide.
    caixa(0, 9, w - 95, 8, QStringLiteral("Beneficiário"), cedente, val);
    caixa(w - 95, 9, 35, 8, QStringLiteral("Agência/Código do Beneficiário"), agcod, val);
    caixa(w - 60, 9, 25, 8, QStringLiteral("Vencimento"), QStringLiteral("{VENC}"), Style(neg).right());
    caixa(w - 35, 9, 35, 8, QStringLiteral("Valor do Documento"), QStringLiteral("{VALOR}"), Style(neg).right());
    caixa(0, 17, w - 95, 8, QStringLiteral("Pagador"), QStringLiteral("{SACADO}"), val);
    caixa(w - 95, 17, 35, 8, QStringLiteral("Nº do Documento"), QStringLiteral("{DOC}"), val);
    // The second row also adds up to w: (w-95)+35+60.
    caixa(w - 60, 17, 60, 8, QStringLiteral("Nosso Número"), QStringLiteral("{NOSSO}"), Style(val).right());
    b.text(w - 60, 26, 60, 3, QStringLiteral("Autenticação mecânica"), Style(rot).right());
    // The shop's logo heads what the title pays for.
    QImage logoLoja;
    // Only the first title with a logo path is used, and it heads every page.
    for (const BoletoTitulo& t : titulos)
        if (!t.logo.isEmpty()) {
            logoLoja = QImage(t.logo);
            break;
        }
    double yDetalhe = 31;
    if (!logoLoja.isNull()) {
        // Fits the logo inside 40×16 mm while keeping its aspect, and max(1,…) avoids division by
        // zero. For example, a 400×100 px image gives min(0.1, 0.16) = 0.1, so it is drawn 40×10
        // mm.
        const double escala = std::min(40.0 / std::max(1, logoLoja.width()), 16.0 / std::max(1, logoLoja.height()));
        b.image(0, 31, logoLoja.width() * escala, logoLoja.height() * escala, logoLoja).named(QStringLiteral("LogoMarca"));
        // The detail starts below the largest possible logo: 31 + 16 + 2 = 49.
        yDetalhe = 49;
    }
    // What the title pays for.
    b.field(0, yDetalhe, w, 149 - yDetalhe, QStringLiteral("DETALHE"), Style().size(6.2).family(QStringLiteral("DejaVu Sans Mono")).wrap());
    // Where to cut.
    const double y0 = 152;
    b.line(0, y0 - 2, w, y0 - 2, 0.1).text(w - 40, y0 - 5, 40, 2.5, QStringLiteral("Corte na linha pontilhada"), Style(rot).right());
    // Compensation slip.
    cabecalhoBanco(y0, QStringLiteral("{LINHA}"), true);
    // The right column is 45 mm wide and everything on the left shares xd. With w = 190 that
    // leaves xd = 145.
    const double xd = w - 45;   // the right-hand column
    double y = y0 + 9;
    caixa(0, y, xd, 8, QStringLiteral("Local de Pagamento"), QStringLiteral("{LOCAL}"), val);
    caixa(xd, y, 45, 8, QStringLiteral("Vencimento"), QStringLiteral("{VENC}"), Style(neg).right());
    y += 8;
    caixa(0, y, xd, 8, QStringLiteral("Beneficiário"), cedente, val);
    caixa(xd, y, 45, 8, QStringLiteral("Agência/Código do Beneficiário"), agcod, Style(val).right());
    y += 8;
    // The two middle rows split the left part into five equal boxes, 29 mm each when xd is 145.
    const double q = xd / 5;
    caixa(0, y, q, 8, QStringLiteral("Data do Documento"), QStringLiteral("{DATADOC}"), val);
    caixa(q, y, q, 8, QStringLiteral("Nº do Documento"), QStringLiteral("{DOC}"), val);
    caixa(2 * q, y, q, 8, QStringLiteral("Espécie Doc."), QStringLiteral("{ESPECIE}"), val);
    caixa(3 * q, y, q, 8, QStringLiteral("Aceite"), QStringLiteral("{ACEITE}"), val);
    caixa(4 * q, y, q, 8, QStringLiteral("Data do Processamento"), QStringLiteral("{DATAPROC}"), val);
    caixa(xd, y, 45, 8, QStringLiteral("Nosso Número"), QStringLiteral("{NOSSO}"), Style(val).right());
    y += 8;
    caixa(0, y, q, 8, QStringLiteral("Uso do Banco"), {}, val);
    caixa(q, y, q, 8, QStringLiteral("Carteira"), QStringLiteral("{CARTEIRA}"), val);
    caixa(2 * q, y, q, 8, QStringLiteral("Espécie"), QStringLiteral("R$"), val);
    caixa(3 * q, y, q, 8, QStringLiteral("Quantidade"), {}, val);
    caixa(4 * q, y, q, 8, QStringLiteral("Valor"), {}, val);
    caixa(xd, y, 45, 8, QStringLiteral("(=) Valor do Documento"), QStringLiteral("{VALOR}"), Style(neg).right());
    y += 8;
    // The 40 mm instructions box matches the five 8 mm boxes stacked beside it on the right.
    caixa(0, y, xd, 40, QStringLiteral("Instruções (Texto de responsabilidade do beneficiário)"), {}, val);
    b.field(1, y + 3.5, xd - 2, 36, QStringLiteral("INSTRUCOES"), Style(val).wrap());
    const char* direita[] = {"(-) Desconto / Abatimento", "(-) Outras Deduções", "(+) Mora / Multa", "(+) Outros Acréscimos", "(=) Valor Cobrado"};
    for (int i = 0; i < 5; ++i) caixa(xd, y + 8 * i, 45, 8, QString::fromUtf8(direita[i]), {}, val);
    y += 40;
    // The payer box is 14 mm high and holds the name line, the address line and the
    // "Pagador/Avalista" label.
    b.frame(0, y, w, 14, 0.15).text(0.8, y + 0.3, 20, 2.5, QStringLiteral("Pagador"), rot);
    b.field(12, y + 1, w - 14, 4, QStringLiteral("SACADO"), val).field(12, y + 5, w - 14, 4, QStringLiteral("SACEND"), val);
    b.text(0.8, y + 10.5, 60, 3, QStringLiteral("Pagador/Avalista"), rot);
    y += 14;
    b.text(w - 80, y + 0.5, 80, 3, QStringLiteral("Autenticação mecânica - Ficha de Compensação"), Style(rot).right());
    // FEBRABAN: the barcode is 103 mm long and 13 mm high.
    b.barcode(0, y + 4, 103, 13, BarcodeType::Interleaved2of5, QStringLiteral("BARRAS"));
    // The rows are moved in last, after every element that names their columns has been placed.
    r.setData(colunas, std::move(linhas));
}

// --- Loading -------------------------------------------------------------------

void TDMPrint::CarregarContaACBR()
{
    // The key is "bank-account" as last requested. If the slot chosen by ContaBoletoModo already
    // holds that key, BoletoConta is still current and nothing is read.
    const QString chave = ContaBoletoBanco + QLatin1Char('-') + ContaBoletoConta;
    QString& carregada = ContaBoletoModo == QLatin1String("R") ? ContaBoletoChave : ContaBoletoChaveR;
    if (chave == carregada) return;
    const qint64 empresa = ImpCodigo(ContaBoletoEmpresa, QStringLiteral("Empresa da conta bancária inválida"));
    const qint64 banco = ImpCodigo(ContaBoletoBanco, QStringLiteral("Banco inválido"));
    BoletoCedente c;
    QString conta = ContaBoletoConta;
    {
        SqlQuery& q = DM1->Abrir(ContaBancSql(QString::number(empresa), banco, conta));
        // An account that is not registered stops the whole run before any title is read.
        if (q.isEmpty()) {
            q.close();
            throw std::runtime_error(QStringLiteral("conta bancária não cadastrada (banco %1, conta %2).").arg(banco).arg(conta).toStdString());
        }
        // The web-service secrets of the row are not kept: nothing here registers titles.
        auto v = [&q](const char* coluna) { return Valor(q, coluna).trimmed(); };
        const QString agencia = v("CONTAGENCIA");
        const bool emailModo = ContaBoletoModo == QLatin1String("E");
        c.conta.banco = BoletoBancoCobranca(int(banco));
        c.conta.nome = v("BANCNOME");
        // The agency digit comes from DIGAGE when set, otherwise from the digit split off the
        // agency text.
        c.conta.agencia = NumeroDigitoSeparar(agencia, QStringLiteral("N"));
        QString agDigito = !v("DIGAGE").isEmpty() ? v("DIGAGE") : NumeroDigitoSeparar(agencia, QStringLiteral("D"));
        // For bank 1, a digit "0" is replaced by "X".
        if (banco == 1 && agDigito == QLatin1String("0")) agDigito = QStringLiteral("X");
        // For bank 748, the agency digit slot takes VARIACAO, and modalidade is left empty below.
        if (banco == 748) agDigito = v("VARIACAO");
        c.conta.agenciaDigito = agDigito;
        // With DIGITO set, the account text is kept whole. Otherwise its digit is split off and
        // conta keeps only the number part, which is then written back to ContaBoletoConta.
        if (!v("DIGITO").isEmpty()) {
            c.conta.contaDigito = v("DIGITO");
        } else {
            c.conta.contaDigito = NumeroDigitoSeparar(conta, QStringLiteral("D"));
            conta = NumeroDigitoSeparar(conta, QStringLiteral("N"));
        }
        c.conta.conta = conta;
        c.conta.carteira = v("CARTEIRA");
        c.conta.convenio = v("Convenio");
        c.conta.codigoCedente = v("CONTRATO");
        c.conta.modalidade = banco == 748 ? QString() : v("VARIACAO");
        // Any layout other than "240" is treated as "400", and it selects which transmission code
        // column is read.
        c.layout = ContaBoletoLayout == QLatin1String("240") ? QStringLiteral("240") : QStringLiteral("400");
        c.codigoTransmissao = c.layout == QLatin1String("240") ? v("CODTRANSMCNAB240") : v("CODTRANSMCNAB400");
        // In e-mail mode the beneficiary's name, document and address come from the session's
        // company. When printing they come from the account holder and the account's company row.
        c.nome = emailModo ? Sessao.EmpFantasia : v("CONTBANCTITULAR");
        if (emailModo) {
            c.documento = Sessao.EmpCNPJ;
            c.cep = Sessao.EmpCEP;
            c.bairro = Sessao.EmpBairro;
            c.cidade = Sessao.EmpCidade;
            c.endereco = Sessao.EmpEndereco;
            c.uf = Sessao.EmpUF;
            c.fone = Sessao.EmpFone;
        } else {
            c.documento = v("DOCUMENT");
            c.cep = v("EMPCEP");
            c.bairro = v("EMPBAIRRO");
            c.cidade = v("EMPCIDADE");
            c.endereco = v("EMPENDERECO");
            c.uf = v("EMPUF");
            c.fone = v("EMPFONE1");
        }
        // The conta also carries the beneficiary document, for boleto::Montar's use.
        c.conta.documento = c.documento;
        q.close();
    }
    ContaBoletoConta = conta;
    BoletoConta = c;
    // Kept only once loaded, so that a failed load is tried again.
    carregada = chave;
}

// Loads the bank account for the title in ImpParam.ImpBoletoFiltro, first renewing the title's
// boleto when its first instalment needs it. The ContaBoleto* fields it sets are what
// CarregarContaACBR reads, so this must run before any title's codes are built.
void TDMPrint::BoletoContaCarregar(bool email)
{
    const ImpressaoParametros::TituloFiltro f = ImpParam.ImpBoletoFiltro;
    struct Primeira {
        qint64 empresa = 0, titulo = 0;
        QString banco, conta, empresaConta;
        QDate vencimento;
        int dias = 0;
    };
    // Reads the title's first instalment as returned by the server, and throws when the title has
    // none.
    auto ler = [&] {
        SqlQuery& q = DM1->Abrir(BoletoContaSelecaoSql(f.titulo, f.empresa));
        if (q.isEmpty()) {
            q.close();
            throw std::runtime_error(QStringLiteral("Nenhuma parcela do título %1 para o boleto.").arg(f.titulo).toStdString());
        }
        Primeira p;
        p.empresa = q.fieldAt(0, QStringLiteral("EMPCODIGO")).asInt();
        p.titulo = q.fieldAt(0, QStringLiteral("TITREC")).asInt();
        p.banco = q.fieldAt(0, QStringLiteral("NROBANCO")).asTrimmed();
        p.conta = q.fieldAt(0, QStringLiteral("NROCONTA")).asTrimmed();
        p.empresaConta = q.fieldAt(0, QStringLiteral("EMPBAN")).asTrimmed();
        p.vencimento = q.fieldAt(0, QStringLiteral("VENBOLETO")).asDate();
        p.dias = int(q.fieldAt(0, QStringLiteral("DIA")).asInt());
        q.close();
        return p;
    };
    Primeira p = ler();
    // Decided on the first instalment: no account, overdue, or its boleto expired.
    const bool renovar = email ? p.conta.isEmpty() && p.titulo != 0
                               : p.conta.isEmpty() || p.dias > 0 || !p.vencimento.isValid() || QDate::currentDate() > p.vencimento;
    if (renovar) {
        // The parameters are declared only on first use; later calls on the same object reuse them
        // and only set their values.
        if (ADOSPAtuBoletoTit.parametros().empty())
            ADOSPAtuBoletoTit.retorno()
                .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
                .entrada(QStringLiteral("TIT"), ParamTipo::Integer)
                .entrada(QStringLiteral("USU"), ParamTipo::Integer)
                .entrada(QStringLiteral("TIP"), ParamTipo::Char, 1)
                .entradaSaida(QStringLiteral("CHE"), ParamTipo::Char, 1)
                .entradaSaida(QStringLiteral("MEN"), ParamTipo::VarChar, 5000);
        ADOSPAtuBoletoTit.set(QStringLiteral("EMP"), p.empresa);
        ADOSPAtuBoletoTit.set(QStringLiteral("TIT"), p.titulo);
        ADOSPAtuBoletoTit.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
        ADOSPAtuBoletoTit.set(QStringLiteral("TIP"), QStringLiteral("I"));
        ADOSPAtuBoletoTit.set(QStringLiteral("CHE"), QStringLiteral("S"));
        ADOSPAtuBoletoTit.set(QStringLiteral("MEN"), QString());
        // The title's record, as its codes' write: a lost answer is told by the
        // write's token, and the selection is read again whatever it says.
        try {
            Db::Gravar(Db::Registro(QStringLiteral("boleto"), {p.empresa, p.titulo}), QStringLiteral("a renovação do boleto"),
                       Db::Envio{{{QStringLiteral("escrita"), QStringLiteral("boleto.renovacao")},
                                  {QStringLiteral("EMP"), p.empresa},
                                  {QStringLiteral("TIT"), p.titulo},
                                  {QStringLiteral("EMAIL"), email}},
                                 QStringLiteral("título %1").arg(p.titulo),
                                 {}},
                       [&] {
                           // The condition batch built by BoletoRenovacaoCondicao, together with
                           // VendaAbertaFim(), is in force while the procedure runs.
                           const Db::LoteCondicao condicao(BoletoRenovacaoCondicao(p.titulo, p.empresa, email), VendaAbertaFim());
                           ADOSPAtuBoletoTit.executar();
                           return QVariant();
                       },
                       Db::Leitura{});
        } catch (const DbError& e) {
            // Renewed meanwhile by another workstation: what it wrote is read below.
            if (!e.mensagem().contains(kBoletoRenovado)) throw;
        }
        // Rereads after the attempt, so p reflects what this call or another workstation stored.
        ADOCExecut.desconectar();
        p = ler();
    }
    // Even after a renewal, an instalment with no account, bank or account company cannot produce
    // a slip.
    if (p.conta.isEmpty() || p.banco.isEmpty() || p.empresaConta.isEmpty()) throw std::runtime_error("conta bancária não cadastrada");
    ContaBoletoEmpresa = p.empresaConta;
    ContaBoletoBanco = p.banco;
    ContaBoletoConta = p.conta;
    ContaBoletoModo = email ? QStringLiteral("E") : QStringLiteral("I");
    // Layout 240 is always requested here, whatever was set before.
    ContaBoletoLayout = QStringLiteral("240");
    CarregarContaACBR();
}

// Caches the last client read; a repeated client returns without querying. The reference points at
// a member and is overwritten by the next different client. A client with no address row gets an
// empty address.
const BoletoEndereco& TDMPrint::BoletoEnderecoLer(qint64 cliente)
{
    if (cliente == BoletoClienteLido) return BoletoClienteEndereco;
    BoletoClienteLido = cliente;
    BoletoClienteEndereco = {};
    ADOQExecut.clear();
    ADOQExecut.setText(BoletoEnderecoSql(cliente).join(QLatin1Char('\n')));
    ADOQExecut.open();
    if (!ADOQExecut.isEmpty()) {
        auto v = [this](const char* c) { return ADOQExecut.field(QString::fromLatin1(c)).asTrimmed(); };
        // The values follow BoletoEndereco's member order: street, number, district, city, state
        // and CEP.
        BoletoClienteEndereco = {v("ENDERE"), v("NUMERO"), v("BAIRRO"), v("MUNICIPIO"), v("ENDUF"), v("CEP")};
    }
    ADOQExecut.close();
    return BoletoClienteEndereco;
}

// Completes one title and appends it to BoletoTitulos. It needs BoletoConta loaded, since the
// codes are built from its conta.
void TDMPrint::TituloBoletoPreencher(const BoletoTituloDados& d, qint64 empresa, qint64 titulo, const QString& parcela)
{
    // The shop's logo beside the program, when the shop put one there.
    const QString arquivoLogo = Paths::arquivoPrograma(QStringLiteral("LogoMarca.JPG"));
    const QString logo = QFileInfo::exists(arquivoLogo) ? arquivoLogo : QString();
    BoletoTitulo t = BoletoTituloMontar(d, logo, QDateTime::currentDateTime());
    t.empresa = empresa;
    t.titulo = titulo;
    t.parcela = parcela;
    // The codes are built from the account and the title's due date, value, nosso número, carteira
    // and document number.
    t.codigos = boleto::Montar(BoletoConta.conta, {t.vencimento, t.valor, t.nossoNumero, t.carteira, t.numeroDocumento});
    BoletoTitulos.push_back(std::move(t));
}

// Does nothing when there are no titles. l is a single T-SQL transaction with one UPDATE per
// instalment. linhas lists each instalment's key and expected codes for reading back, and enviado
// maps "empresa/titulo/parcela" (for example "1/5002/01") to the barcode. The record is keyed by
// the first title.
void TDMPrint::BoletoCodigosGravar()
{
    if (BoletoTitulos.empty()) return;
    // Written before anything prints (the bank may be paid from any copy), all
    // in one batch: a title refused or a write that fails leaves none half
    // written. A lost answer is read back by the codes on each instalment.
    QStringList l{QStringLiteral("SET NOCOUNT ON"), QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN")};
    std::vector<Db::Linha> linhas;
    QVariantMap enviado{{QStringLiteral("escrita"), QStringLiteral("boleto.codigos")}};
    for (const BoletoTitulo& t : BoletoTitulos) {
        l << BoletoAtualizarSql(t.empresa, t.titulo, t.parcela, t.codigos);
        linhas.push_back(Db::Linha{QStringLiteral("PARCEL_TITREC"),
                                   {{QStringLiteral("EMPCODIGO"), t.empresa}, {QStringLiteral("TITREC"), t.titulo}, {QStringLiteral("PARCTITREC"), t.parcela}},
                                   {{QStringLiteral("BOLCODBARRA"), t.codigos.codigoBarras},
                                    {QStringLiteral("BOLLINHADIG"), t.codigos.linhaDigitavel},
                                    {QStringLiteral("BOLNOSSONRO"), t.codigos.nossoNumero}}});
        enviado.insert(QStringLiteral("%1/%2/%3").arg(t.empresa).arg(t.titulo).arg(t.parcela), t.codigos.codigoBarras);
    }
    l << QStringLiteral("COMMIT TRAN");
    const BoletoTitulo& primeiro = BoletoTitulos.front();
    Db::Gravar(Db::Registro(QStringLiteral("boleto"), {primeiro.empresa, primeiro.titulo}), QStringLiteral("os códigos do boleto"),
               Db::Envio{enviado, QStringLiteral("título %1").arg(primeiro.titulo), {}},
               [&] {
                   ADOQExecut.clear();
                   ADOQExecut.setText(l.join(QLatin1Char('\n')));
                   ADOQExecut.execSql();
                   return QVariant();
               },
               Db::Leitura(std::move(linhas)));
}

// A title with three instalments reads its detail once; the cache is cleared at the start of each
// run.
QStringList TDMPrint::BoletoDetalheTitulo(qint64 empresa, qint64 titulo)
{
    // The block depends only on the title: its instalments share one reading.
    const auto chave = std::make_pair(empresa, titulo);
    auto it = BoletoDetalhes.find(chave);
    if (it == BoletoDetalhes.end()) it = BoletoDetalhes.emplace(chave, BoletoDetalheLer(empresa, titulo)).first;
    return it->second;
}

namespace {

// Maps one title row into BoletoTituloDados. A column missing from the result yields an empty
// QVariant, since QList::value returns a default for an invalid index. Species "DM", aceite "N",
// instructions "00"/"06" and occurrence "01" are fixed here, and BoletoEmail overrides aceite
// afterwards.
BoletoTituloDados BoletoDados(const ResultSet& r, const QVariantList& l)
{
    auto v = [&](const char* c) { return Field(l.value(r.indice(QString::fromLatin1(c))), QString::fromLatin1(c)); };
    BoletoTituloDados d;
    d.numeroDocumento = v("DOCT").asTrimmed();
    d.especie = QStringLiteral("DM");
    d.aceite = QStringLiteral("N");
    d.notaParcela = v("BOLOBSP").asString();
    d.notaTitulo = v("BOLOBST").asString();
    d.instrucao1 = QStringLiteral("00");
    d.instrucao2 = QStringLiteral("06");
    d.ocorrencia = QStringLiteral("01");
    d.multa = v("MULTA").asMoney();
    d.moraDia = v("MORADIA").asMoney();
    d.valor = v("VALOR").asMoney();
    d.nossoNumero = v("NOSSONRO").asTrimmed();
    d.carteira = v("CARTEIRA").asTrimmed();
    d.dataDocumento = v("TITRECDATA").asDate();
    d.vencimento = v("VENBOLETO").asDate();
    d.sacadoNome = v("CLIENOME").asTrimmed();
    d.sacadoDocumento = v("DOCP").asTrimmed();
    return d;
}

} // namespace

// Closes first, so a query left open by an earlier use cannot block the new text.
QStringList TDMPrint::BoletoDetalheLer(qint64 empresa, qint64 titulo)
{
    ADOQBolDetal.close();
    ADOQBolDetal.setText(BoletoDetalheSql(empresa, titulo).join(QLatin1Char('\n')));
    ADOQBolDetal.open();
    const QStringList l = BoletoDetalheLinhas(ADOQBolDetal);
    ADOQBolDetal.close();
    ADOCRelatorio.desconectar();
    return l;
}

// Resets the caches so nothing from an earlier run leaks into this one. The account loads before
// the titles because TituloBoletoPreencher needs it. A title query with no rows leaves
// BoletoTitulos empty, so no codes are written and the report gets no rows.
void TDMPrint::CarregarBoleto()
{
    const ImpressaoParametros::TituloFiltro f = ImpParam.ImpBoletoFiltro;
    if (f.titulo <= 0 || f.empresa <= 0) throw std::runtime_error("Título do boleto não informado.");
    BoletoClienteLido = -1;
    BoletoTitulos.clear();
    BoletoDetalhes.clear();
    BoletoContaCarregar(false);
    ResultSet titulos;
    {
        SqlQuery& q = DM1->Abrir(BoletoTitulosSql(f.titulo, f.empresa, false));
        titulos = q.result();
        q.close();
    }
    for (const QVariantList& l : titulos.linhas) {
        auto v = [&](const char* c) { return Field(l.value(titulos.indice(QString::fromLatin1(c))), QString::fromLatin1(c)); };
        const qint64 empresa = v("EMPCODIGO").asInt(), titulo = v("TITREC").asInt();
        BoletoTituloDados d = BoletoDados(titulos, l);
        d.endereco = BoletoEnderecoLer(v("CLIE").asInt());
        d.detalhamento = BoletoDetalheTitulo(empresa, titulo);
        TituloBoletoPreencher(d, empresa, titulo, v("PARCTITREC").asTrimmed());
    }
    BoletoCodigosGravar();
    ADOCExecut.desconectar();
}

// The codes are already stored by the time the preview opens, even if the operator then closes it.
void TDMPrint::ImpressaoBoleto()
{
    CarregarBoleto();
    Report r;
    BoletoRelatorioMontar(r, BoletoConta, BoletoTitulos, BoletoLogoPasta);
    // Always the preview, whatever the module's last print chose (a settlement
    // leaves its receipt's choice): the operator sees the slips before a printer does.
    // Closed without printing, the boletos are still owed to the caller.
    const int impresso = r.preview();
    ADOCRelatorio.desconectar();
    // Closing the preview without printing throws, so the caller knows the slips were not printed.
    if (impresso != QDialog::Accepted) throw std::runtime_error("A visualização dos boletos foi fechada sem imprimi-los.");
}

namespace {

// A file of the day and time in a folder only this user reads.
QString ArquivoTemporarioNome(const QTemporaryDir& pasta, const QString& prefixo, const QString& extensao)
{
    // The name is the prefix, an underscore, the current time down to the millisecond, and the
    // extension.
    return pasta.filePath(prefixo + QLatin1Char('_') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")) + extensao);
}

} // namespace

// Loads and stores the codes, writes the slips as a PDF inside a temporary folder, and hands the
// file to the sending gateway. When a resend is not permitted for this phone and document, it
// returns silently and the folder is removed on exit. On success the folder is also removed.
void TDMPrint::ImpressaoBoletoWhatsApp(const QString& fone, const QString& mensag)
{
    CarregarBoleto();
    Report r;
    BoletoRelatorioMontar(r, BoletoConta, BoletoTitulos, BoletoLogoPasta);
    // The slips hold the payer's data: a folder and a file only this user
    // reads, removed once the gateway has them.
    QTemporaryDir pasta;
    if (!pasta.isValid()) throw std::runtime_error("Não foi possível criar a pasta temporária do boleto.");
    const QString arquivo = ArquivoTemporarioNome(pasta, QStringLiteral("boleto"), QStringLiteral(".pdf"));
    QString erro;
    if (!r.writePdf(arquivo, &erro)) throw std::runtime_error(erro.toStdString());
    QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The report's data fingerprint is used both for the resend check and as the document sent.
    const QByteArray documento = r.dataFingerprint();
    if (!VozeloReenvioPermitido(fone, documento)) return;
    QString resposta;
    int status = 0;
    try {
        VozeloDocumentoEnviar(Sessao.TokenVozelo, Sessao.VozeloUrl, fone, documento, resposta, status, arquivo, mensag);
    } catch (const VozeloErro& e) {
        // Refused on the way or maybe sent: the file stays for the operator.
        pasta.setAutoRemove(false);
        // The rethrown error adds the file's path and keeps the talvezEnviado flag from the
        // original error.
        throw VozeloErro(QString::fromUtf8(e.what()) + QStringLiteral("\r\nArquivo mantido em: ") +
                             QDir::toNativeSeparators(arquivo),
                         e.talvezEnviado());
    }
    if (VozeloSucesso(status)) {
        ui::Informar(QStringLiteral("PDF enviado com sucesso via WhatsApp!"));
        return;
    }
    // Not sent: the operator may send the file by other means.
    pasta.setAutoRemove(false);
    ui::Erro(QStringLiteral("Falha ao enviar PDF pelo Vozelo.\r\nStatus: %1\r\nResposta: %2\r\nArquivo mantido em: %3")
                 .arg(status)
                 .arg(resposta, QDir::toNativeSeparators(arquivo)));
}

// Sends the title's boletos as one PDF attached to an e-mail, using the SMTP settings of the
// session's company. Configuration and recipients are checked before anything is loaded or
// written. The codes are stored before the message goes out, so a failed send still leaves them
// written.
void TDMPrint::BoletoEmail()
{
    const ImpressaoParametros::TituloFiltro f = ImpParam.ImpBoletoFiltro;
    if (f.titulo <= 0 || f.empresa <= 0) throw std::runtime_error("Título do boleto não informado.");
    const QString assunto = ImpParam.ImpBoletoEmailAssunto.trimmed().isEmpty() ? QStringLiteral("Boleto") : ImpParam.ImpBoletoEmailAssunto;
    mail::Servidor servidor;
    {
        SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT EMAIL_SERVIDOR_SMTP,EMAIL_PORTA,EMAIL_USUARIO,EMAIL_SENHA,CONEXAO_SEGURA from EMPRESA_NFE where "
                                                "COD_EMPRESA=%1")
                                     .arg(Sessao.EmpresaCodigo));
        auto v = [&q](const char* c) { return Valor(q, c).trimmed(); };
        servidor.host = v("EMAIL_SERVIDOR_SMTP");
        // An empty port defaults to 465; a non-numeric one gives toInt's 0.
        servidor.porta = v("EMAIL_PORTA").isEmpty() ? 465 : v("EMAIL_PORTA").toInt();
        servidor.usuario = v("EMAIL_USUARIO");
        // The password is read untrimmed, so any surrounding spaces are kept.
        servidor.senha = Valor(q, "EMAIL_SENHA");
        // 'N' still logs in over STARTTLS, never in the clear.
        servidor.tlsImplicito = v("CONEXAO_SEGURA") != QLatin1String("N");
        servidor.autoridades = EmailAutoridades;
        q.close();
    }
    // No built-in server or password: an unconfigured company does not send.
    if (servidor.host.isEmpty() || servidor.usuario.isEmpty() || servidor.senha.isEmpty())
        throw std::runtime_error("O e-mail da empresa não está configurado (servidor, usuário e senha em EMPRESA_NFE); o boleto não foi enviado.");
    const QStringList para = mail::Destinatarios(ImpParam.ImpBoletoEmailPara);
    if (para.isEmpty()) throw std::runtime_error("Nenhum destinatário informado para o e-mail do boleto.");
    BoletoClienteLido = -1;
    BoletoTitulos.clear();
    BoletoDetalhes.clear();
    BoletoContaCarregar(true);
    ResultSet titulos;
    {
        SqlQuery& q = DM1->Abrir(BoletoTitulosSql(f.titulo, f.empresa, true));
        titulos = q.result();
        q.close();
    }
    const int iNome = titulos.indice(QStringLiteral("CLIENOME"));
    QStringList linhas;
    if (!ImpParam.ImpBoletoEmailMensagem.isEmpty()) linhas << ImpParam.ImpBoletoEmailMensagem;
    else linhas << QStringLiteral("Olá,") << QStringLiteral("Atenção, segue em anexo o boleto");
    linhas << QString() << QStringLiteral("Cedente:    ") + BoletoConta.nome;
    // The first row's payer heads the body; it is empty when the title has no rows.
    linhas << QStringLiteral("Sacado:     ") + (titulos.linhas.empty() ? QString() : titulos.linhas.front().value(iNome).toString().trimmed());
    // From the second row on, a name different from sacado adds a "Sacado:" line and becomes
    // sacado, while the same name adds a 72-dash separator.
    QString sacado;
    for (size_t i = 0; i < titulos.linhas.size(); ++i) {
        const QVariantList& l = titulos.linhas[i];
        auto v = [&](const char* c) { return Field(l.value(titulos.indice(QString::fromLatin1(c))), QString::fromLatin1(c)); };
        const qint64 empresa = v("EMPCODIGO").asInt(), titulo = v("TITREC").asInt();
        BoletoTituloDados d = BoletoDados(titulos, l);
        // Aceite is "S" for e-mailed boletos, unlike the "N" set by BoletoDados.
        d.aceite = QStringLiteral("S");
        d.endereco = BoletoEnderecoLer(v("CLIE").asInt());
        // Each title with its own detail block.
        d.detalhamento = BoletoDetalheTitulo(empresa, titulo);
        TituloBoletoPreencher(d, empresa, titulo, v("PARCTITREC").asTrimmed());
        if (i > 0) {
            if (d.sacadoNome != sacado) {
                sacado = d.sacadoNome;
                linhas << QStringLiteral("Sacado:     ") + sacado;
            } else {
                linhas << QString(72, QLatin1Char('-'));
            }
        }
        linhas << QStringLiteral("Documento:  ") + d.numeroDocumento
               << QStringLiteral("Vencimento: ") + (d.vencimento.isValid() ? d.vencimento.toString(QStringLiteral("dd/MM/yyyy")) : QString())
               << QStringLiteral("Valor:      R$ ") + d.valor.toBr() << QStringLiteral("Codigo:     ") + BoletoTitulos.back().codigos.linhaDigitavel;
    }
    BoletoCodigosGravar();
    ADOCExecut.desconectar();
    // The custom message applies to this send only; the next one falls back to the default
    // greeting.
    ImpParam.ImpBoletoEmailMensagem.clear();
    Report r;
    BoletoRelatorioMontar(r, BoletoConta, BoletoTitulos, BoletoLogoPasta);
    // The slips go from memory to the message: no file of the payers' data is left anywhere.
    mail::Mensagem m;
    m.remetenteNome = Sessao.EmpFantasia;
    m.remetente = servidor.usuario;
    m.para = para;
    m.assunto = assunto;
    m.texto = linhas.join(QStringLiteral("\r\n"));
    m.anexos.push_back({QStringLiteral("Boleto.pdf"), r.toPdf(false)});
    QString erro;
    // A failed send throws with the mail layer's error text.
    if (!mail::Enviar(servidor, m, &erro)) throw std::runtime_error(erro.toStdString());
}
