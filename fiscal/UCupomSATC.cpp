#include "UCupomSATC.h"

#include "UCancelNFeChave.h"
#include "UCupomNFCe.h"
#include "UDanfeNFCe.h"
#include "UDMS1.h"
#include "UParcelaNFe.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/Condicao.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/db/StoredProc.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UPesqProd.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <csignal>
#include <tuple>
#include <sys/types.h>

CupomSATCVariaveis CupomSATC;
TFCupomSATC* FCupomSATC = nullptr;

namespace {

QString texto(const QString& s) { return JsonEscapar(CaracteresControleRemover(s)); }

QString notaChave()
{
    return QStringLiteral(" where EMPCODIGO=") + QString::number(CupomSATC.CupomEmpresa) + QStringLiteral(" and NF=")
        + QString::number(CupomSATC.CupomNotaCodigo) + QStringLiteral(" and MODELO=") + SqlTexto(CupomSATC.CupomModelo)
        + QStringLiteral(" and SERIE=") + SqlTexto(CupomSATC.CupomSerie);
}

qint64 emissorPid = 0;

const QStringList kItemColunas{"ITEM", "CODBARRA", "DESCRI", "NFQUANT", "NFVALUN", "NFVALDESC", "FRETE", "NFVALTOT",
                               "NCM", "NFCEST", "STICMS", "CFOP", "NFICMS", "NFVALICMS", "BASEICMS"};
const QStringList kItemTitulos{"Item", "Cód. Barra", "Descrição", "Quant.", "Vlr. Unit.", "Desconto", "Frete", "Vlr. Total",
                               "NCM", "CEST", "CST", "CFOP", "% ICMS", "Vlr. ICMS", "Base ICMS"};

// A grid edited in place: each cell is posted straight to its row on the
// server; a refused post leaves the cell as it was.
class PostagemModelo : public TabelaModelo {
public:
    using TabelaModelo::TabelaModelo;
    std::function<bool(int coluna)> editavel;
    std::function<bool(int linha, int coluna, const QVariant& valor)> postar;
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        if (!i.isValid() || (editavel && !editavel(i.column()))) return TabelaModelo::flags(i);
        return TabelaModelo::flags(i) | Qt::ItemIsEditable;
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role == Qt::EditRole) return TabelaModelo::data(i, Qt::DisplayRole);
        return TabelaModelo::data(i, role);
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        if (role != Qt::EditRole || !postar) return false;
        return postar(i.row(), i.column(), v);
    }
};

const QStringList kPagamentoColunas{"NFVAL", "FROMPAG"};

const QStringList kItemTexto{"CODBARRA", "DESCRI", "NCM", "NFCEST", "STICMS", "CFOP"};
const std::map<QString, int> kItemLargura{{"CODBARRA", 14}, {"DESCRI", 70}, {"NCM", 10}, {"NFCEST", 10}, {"STICMS", 3}, {"CFOP", 10}};

QVector<int> origens(const ResultSet& r, const QStringList& colunas)
{
    QVector<int> o;
    for (const QString& c : colunas) o << r.indice(c);
    return o;
}

Money soma(const ResultSet& r, const QString& coluna)
{
    Money t;
    const int i = r.indice(coluna);
    if (i < 0) return t;
    for (const QVariantList& l : r.linhas) t = t + Money::fromVariant(l.value(i));
    return t;
}

Money campoValor(const QLineEdit* e) { return Money::fromString(e->text()); }

// The note's key as its rows name it.
QVariantMap notaLinhaChave() { return NotaLinhaChave(CupomNotaChave()); }

QString notaNaoEmitidaSql() { return CupomNaoEmitidaSql(QStringLiteral("Este cupom já foi emitido e não pode ser alterado.")); }

// A write of the note as the operator saw it: every batch `escrever` sends
// under Db::Gravar carries the condition in the write's own transaction, so a
// note that moved meanwhile (another workstation, the emitter program, after
// the question or dialog that preceded the write) refuses it and nothing of
// it stays. A procedure's own rollback is the frame's to tell.
QVariant comoVistaEscrever(const NotaCondicao& nota, const std::function<QVariant()>& escrever)
{
    const Db::LoteCondicao condicao(nota.sql, QString());
    return escrever();
}

// A row of the note's grids (a line, an instalment): its own record, so an
// unknown post or deletion of it is settled at its next move, also after a restart.
QString linhaRegistro(const Db::Linha& linha)
{
    QStringList partes{linha.tabela};
    for (auto it = linha.chave.cbegin(); it != linha.chave.cend(); ++it) partes << it.key() + QLatin1Char('=') + it.value().toString();
    const NotaFiscalChave n = CupomNotaChave();
    return Db::Registro(QStringLiteral("nota.linha"), {n.empresa, n.numero, n.modelo, n.serie, partes.join(QLatin1Char(';'))});
}

// Every line or instalment of the note whose post or deletion is still
// unknown is settled and told before the note goes: the note issued holds
// what the operator was told it holds. One the server still cannot tell
// stops the issue (DbError).
void linhasAcertar()
{
    const NotaFiscalChave n = CupomNotaChave();
    const QString prefixo = Db::Registro(QStringLiteral("nota.linha"), {n.empresa, n.numero, n.modelo, n.serie}) + QLatin1Char('|');
    for (const QString& registro : Db::PendentesRegistros())
        if (registro.startsWith(prefixo)) Db::Acertar(registro);
}

// A cell posted to its row, read back by the row's key and every column the
// post sets; a cell typed as the row already holds it sends nothing.
void linhaPostar(SqlQuery& q, const Db::Linha& linha, const QString& oQue, const NotaCondicao& nota)
{
    Db::Gravar(linhaRegistro(linha), oQue, Db::Envio{linha.enviado, {}, {}},
               [&] {
                   return comoVistaEscrever(nota, [&] {
                       q.execSql();
                       return QVariant();
                   });
               },
               linha);
}

// A row deleted by its key: a lost answer is read back as no row of the key left.
void linhaExcluir(const QString& sql, const QString& tabela, const QVariantMap& chave, const QString& oQue, const NotaCondicao& nota)
{
    const Db::Linha linha{tabela, chave, {}, {}, {}, true};
    Db::Gravar(linhaRegistro(linha), oQue, Db::Envio{{{QStringLiteral("EXCLUSAO"), tabela}}, {}, {}},
               [&] {
                   return comoVistaEscrever(nota, [&] {
                       DM1->Executar(sql);
                       return QVariant();
                   });
               },
               linha);
}

// The note's header as Confirm writes it: the consumer's name and document,
// the total (as the totals read it, NULL as 0) and the user the server's
// header records, which no operator types but the procedure sets from what
// is sent: each is written only over the value this form read.
const ComoLidoColunas& cabecalhoColunas()
{
    static const ComoLidoColunas c{{QStringLiteral("NFNOME")},
                                   {QStringLiteral("NFCNPJCPF")},
                                   {QStringLiteral("NFVALTOTAL"), ComoLidoColuna::Numero, -1, 2, 0},
                                   {QStringLiteral("USUCOD"), ComoLidoColuna::Numero}};
    return c;
}

// The company's print choice (EMPRESA_SAT.PREVIE), NULL read as 0.
const ComoLidoColunas& impressaoColunas()
{
    static const ComoLidoColunas c{{QStringLiteral("PREVIE"), ComoLidoColuna::Numero, -1, 0, 0}};
    return c;
}

// A write of the note's header columns under the note's record: one batch
// carries the columns as `lido` holds them and, before the issue, the note as
// Confirm read it (`nota`); what `lido` holds follows the outcome.
void cabecalhoEscrever(ComoLidoLinha& lido, const QString& oQue, const Db::Envio& envio, const QVariantMap& colunas, const NotaCondicao* nota,
                       const std::function<void()>& escrever, const Db::Leitura& leitura)
{
    const QString registro = CupomNotaRegistro(CupomNotaChave());
    lido.acertar(registro, envio.enviado);
    ComoLidoSeguir(lido, registro, colunas, [&] {
        const QString condicao = ComoLidoCondicao(lido.condicao()) + QLatin1Char('\n') + (nota ? nota->sql : QString());
        return Db::Gravar(registro, oQue, envio,
                          [&] {
                              const Db::LoteCondicao c(condicao, ComoLidoFim());
                              escrever();
                              return QVariant();
                          },
                          leitura);
    });
}

// Stores the consumer's document on the note and answers company switch 197
// ('S': the emitter program issues the note). The document is typed text: it
// goes as a bound value. Under the owner on the note: a lost answer is told
// by the write's token. `nota`: the note as Confirm read it, which the
// server requires (none: the issue is done); the document only over the one read.
QString CupomDocumentoGravar(ComoLidoLinha& lido, const QString& documento, const NotaCondicao* nota)
{
    const Db::Linha linha{QStringLiteral("NOTA_FISCAL"), notaLinhaChave(), {{QStringLiteral("NFCNPJCPF"), documento}}};
    QVariantMap enviado = linha.enviado;
    enviado.insert(QStringLiteral("TIPO"), QStringLiteral("documento do consumidor"));
    cabecalhoEscrever(lido, QStringLiteral("o documento do consumidor no cupom"),
                      Db::Envio{enviado, QStringLiteral("nota ") + QString::number(CupomSATC.CupomNotaCodigo), {}}, linha.enviado, nota,
                      [&] {
                          SqlQuery q(&DM1->ADOCExecut);
                          q.setText(QStringLiteral("Update NOTA_FISCAL SET NFCNPJCPF=:DOC WHERE EMPCODIGO=") + QString::number(CupomSATC.CupomEmpresa)
                                    + QStringLiteral(" AND NF=") + QString::number(CupomSATC.CupomNotaCodigo) + QStringLiteral(" AND MODELO=")
                                    + SqlTexto(CupomSATC.CupomModelo) + QStringLiteral(" and SERIE=") + SqlTexto(CupomSATC.CupomSerie));
                          q.setParam(QStringLiteral("DOC"), documento);
                          q.execSql();
                      },
                      Db::ConferirLinhaAcima(linha));
    // The switch is only read: apart, so that the write's read-back stands on its own.
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT ABILIT FROM PARAM_SISTEM WHERE EMP=") + QString::number(CupomSATC.CupomEmpresa)
                             + QStringLiteral(" AND CODIGO=197"));
    const QString abilit = q.isEmpty() ? QString() : q.field(QStringLiteral("ABILIT")).asTrimmed();
    q.close();
    return abilit;
}

// The note's header built by the server from what the operator typed, on the
// note as Confirm read it, under the note's record: the customer's name and
// the total are the columns it sets that show it. Every column it sets is
// written only over the value this form read.
void CupomCabecalhoGravar(ComoLidoLinha& lido, const CupomFinalCampos& campos, const NotaCondicao& nota)
{
    const NotaFiscalChave n = CupomNotaChave();
    const QString json = NotaFiscalFinalJson(campos);
    const Db::Linha linha{QStringLiteral("NOTA_FISCAL"), notaLinhaChave(),
                          {{QStringLiteral("NFNOME"), campos.clienteNome}, {QStringLiteral("NFVALTOTAL"), campos.total.toSql()}},
                          {{QStringLiteral("NFVALTOTAL"), 2}}};
    Db::Leitura leitura(linha);
    leitura.alemDasLinhas = QStringLiteral("o procedimento monta também o resto do cabeçalho da nota");
    // A row that already holds them (a Confirm before) shows nothing of this one.
    leitura.lerAntes = true;
    // As the procedure stores them from the JSON.
    const QVariantMap colunas{{QStringLiteral("NFNOME"), CaracteresControleRemover(campos.clienteNome)},
                              {QStringLiteral("NFCNPJCPF"), CaracteresControleRemover(campos.documento)},
                              {QStringLiteral("NFVALTOTAL"), campos.total.toSql()},
                              {QStringLiteral("USUCOD"), Sessao.UsuarioCodigo}};
    cabecalhoEscrever(lido, QStringLiteral("o cabeçalho do cupom"),
                      Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("cabeçalho")}, {QStringLiteral("JSON"), json}},
                                QStringLiteral("nota ") + QString::number(n.numero), {}},
                      colunas, &nota, [&] { DM1->Abrir(QStringLiteral("exec sp_nota_fiscal_final_json ") + SqlTexto(json)).close(); }, leitura);
}

// The columns of a refusal as read, as the operator knows them.
QString colunaAlteradaNome(const DbError& e)
{
    static const std::vector<std::pair<const char*, const char*>> nomes{
        {"NOTA_FISCAL.NFNOME", "o nome do consumidor"}, {"NOTA_FISCAL.NFCNPJCPF", "o documento do consumidor"},
        {"NOTA_FISCAL.NFVALTOTAL", "o total do cupom"}, {"NOTA_FISCAL.USUCOD", "o usuário do cupom"},
        {"EMPRESA_SAT.PREVIE", "a escolha de impressão"}};
    for (const auto& [coluna, nome] : nomes)
        if (e.mensagem().contains(QLatin1String(coluna))) return QString::fromUtf8(nome);
    return QStringLiteral("o cupom");
}

// The note and the company's fiscal settings as the dialog reads them.
QString notaLeituraSql()
{
    const CupomSATCVariaveis& c = CupomSATC;
    return QStringLiteral("select CANCELADA,EMAIL,NFIMP,NFNOME,CLIECODIGO,NFCNPJCPF,N.USUCOD,E.MODELO,TIPREG,PRINOM,CODATI,ASSINA,PREVIE,LARIMP,"
                          "TOPIMP,FUNIMP,ESQIMP,DIRIMP from NOTA_FISCAL N left join EMPRESA_SAT E on EMPCOD=EMPCODIGO where EMPCODIGO=")
        + QString::number(c.CupomEmpresa) + QStringLiteral(" and NF=") + QString::number(c.CupomNotaCodigo) + QStringLiteral(" and N.MODELO=")
        + SqlTexto(c.CupomModelo) + QStringLiteral(" and SERIE=") + SqlTexto(c.CupomSerie);
}

// What the operator is told when Confirm stops before the authority was asked.
QString CupomNaoEmitido(const QString& motivo)
{
    return QStringLiteral("O cupom não foi emitido: nada foi enviado à SEFAZ. Confirme de novo.\n") + motivo;
}

// The server's refusal to make a second note for one receipt.
const QString kNotaDoRecebimentoExiste = QStringLiteral("Outra estação já gerou a nota fiscal deste recebimento.");

// The live note already made for this cash receipt, 0 when there is none:
// the openers always ask for a new note, and a second one for the same
// receipt would leave the first number neither issued nor voided.
int notaDoRecebimento(int empresa, const QString& modelo, const QString& serie, int codfat)
{
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(QStringLiteral("select max(NF) NF from NOTA_FISCAL where EMPCODIGO=:EMP and MODELO in (:MOD,:MOD2) and SERIE=:SER "
                             "and CANCELADA='N' and CAIREC=:CX"));
    q.setParam(QStringLiteral("EMP"), empresa);
    q.setParam(QStringLiteral("MOD"), modelo.trimmed());
    // An opener's "55" is issued as "65".
    q.setParam(QStringLiteral("MOD2"), modelo.trimmed() == u"55" ? QStringLiteral("65") : modelo.trimmed());
    q.setParam(QStringLiteral("SER"), serie.trimmed());
    q.setParam(QStringLiteral("CX"), codfat);
    q.open();
    const int nf = q.isEmpty() ? 0 : int(q.field(QStringLiteral("NF")).asInt());
    q.close();
    return nf;
}

} // namespace

// The condition a write to an unissued note carries in its own batch: the
// server refuses it with `texto` when the note was issued meanwhile (another
// workstation, the emitter program). Literal values: they are the note's key,
// never typed text.
QString CupomNaoEmitidaSql(const QString& texto)
{
    return NotaNaoEmitidaSql(NotaFiscalChave{CupomSATC.CupomEmpresa, CupomSATC.CupomNotaCodigo, CupomSATC.CupomModelo, CupomSATC.CupomSerie}, texto);
}

namespace {

// What the authority's refusal of the sending leaves on the note, on a note
// still unissued, under the owner on the note: a lost answer is read back
// from the note's row.
void recusaGravar(const QString& coluna, const QVariant& valor, const QString& sql, const QString& oQue)
{
    const Db::Linha linha{QStringLiteral("NOTA_FISCAL"), notaLinhaChave(), {{coluna, valor}}};
    QVariantMap enviado = linha.enviado;
    enviado.insert(QStringLiteral("TIPO"), QStringLiteral("recusa da SEFAZ"));
    const NotaFiscalChave n = CupomNotaChave();
    Db::Gravar(CupomNotaRegistro(n), oQue, Db::Envio{enviado, QStringLiteral("nota ") + QString::number(n.numero), {}},
               [&] {
                   SqlQuery q(&DM1->ADOCExecut);
                   q.setText(notaNaoEmitidaSql() + sql + QStringLiteral(" WHERE EMPCODIGO=:EMP AND NF=:NF AND MODELO=:MOD AND SERIE=:SER"));
                   if (sql.contains(QStringLiteral(":VALOR"))) q.setParam(QStringLiteral("VALOR"), valor);
                   NotaVincular(q, n);
                   q.execSql();
                   return QVariant();
               },
               Db::ConferirLinhaAcima(linha));
}

} // namespace

void CupomChaveDaSefazGravar(qint64 codigo)
{
    recusaGravar(QStringLiteral("NCHAVE"), codigo, QStringLiteral("Update NOTA_FISCAL SET NCHAVE=:VALOR"),
                 QStringLiteral("o código da chave que a SEFAZ já tem para o cupom"));
}

void CupomNumeroInutilizadoGravar()
{
    recusaGravar(QStringLiteral("CANCELADA"), QStringLiteral("I"), QStringLiteral("UPDATE NOTA_FISCAL SET CANCELADA='I'"),
                 QStringLiteral("a marcação do número do cupom como inutilizado"));
}

void CupomComprovanteTentar()
{
    const NotaFiscalChave nota = CupomNotaChave();
    if (!CancelamentoComprovantePendente(nota)) return;
    try {
        CancelamentoComprovanteBuscar(nota);
    } catch (const DbError& e) {
        // The authority may have answered and the storing failed: the reason tells which.
        ui::Informar(QStringLiteral("O cancelamento desta nota (o evento e o seu protocolo) ainda não foi guardado: a SEFAZ será "
                                    "consultada e o que ela tem, guardado, ao abrir a nota de novo.\n")
                     + e.mensagem());
    }
}

NotaFiscalChave CupomNotaChave()
{
    NotaFiscalChave n;
    n.empresa = CupomSATC.CupomEmpresa;
    n.numero = CupomSATC.CupomNotaCodigo;
    n.modelo = CupomSATC.CupomModelo.trimmed();
    n.serie = CupomSATC.CupomSerie.trimmed();
    return n;
}

QString CupomNotaRegistro(const NotaFiscalChave& n) { return NotaRegistro(n); }

QString NotaFiscalFinalJson(const CupomFinalCampos& c, const QDate& hoje)
{
    const QString dia = hoje.toString(QStringLiteral("yyyyMMdd"));
    const std::vector<std::pair<const char*, QString>> campos{
        {"empcod", QString::number(CupomSATC.CupomEmpresa)},
        {"modelo", texto(CupomSATC.CupomModelo)},
        {"serie", texto(CupomSATC.CupomSerie)},
        {"nfe", QString::number(CupomSATC.CupomNotaCodigo)},
        {"usucod", QString::number(Sessao.UsuarioCodigo)},
        {"tipo", texto(QStringLiteral("V"))},
        {"clicod", QString::number(CupomSATC.CupomClienteCodigo.trimmed().toLongLong())},
        {"clinom", texto(c.clienteNome)},
        {"clidoc", texto(c.documento)},
        {"clieie", texto({})},
        {"clisuf", texto({})},
        {"email", texto({})},
        {"pagamento", texto({})},
        {"moeda", QStringLiteral("1")},
        {"codfat", QString::number(CupomSATC.CupomCodFat)},
        {"valtot", ValorSqlFormatar(c.total)},
        {"valpro", ValorSqlFormatar(c.subtotal)},
        {"datfat", texto(dia)},
        {"dat", texto(dia)},
        {"fisjur", texto(QStringLiteral("F"))},
        {"entsai", texto(QStringLiteral("S"))},
        {"nat", texto(QStringLiteral("VENDA"))},
        {"finali", QStringLiteral("0")},
        {"iddest", QStringLiteral("0")},
    };
    QString r = QStringLiteral("{");
    for (const auto& [k, v] : campos) {
        if (r.size() > 1) r += QLatin1Char(',');
        r += QLatin1Char('"') + QLatin1String(k) + QStringLiteral("\":") + v;
    }
    return r + QLatin1Char('}');
}

QString CupomDocumentoConferir(const QString& campo, QString* digitos)
{
    const QString d = NumerosExtrair(campo);
    if (digitos) *digitos = d;
    if (d.isEmpty()) return {};
    if (d.size() == 11) return CpfValidar(d) ? QString() : QStringLiteral("CPF Inválido!");
    const QString cnpj = d.leftJustified(14, QLatin1Char('0'), true);
    return CnpjValidar(cnpj) ? QString() : QStringLiteral("CNPJ Inválido!");
}

QString CupomEmissorCaminho()
{
    const IniFile ini(Paths::iniPrograma());
    const QString nome = ini.readString(QStringLiteral("Cupom"), QStringLiteral("Emissor"), QStringLiteral("EmissorFiscal")).trimmed();
    return QDir(Paths::pastaPrograma()).absoluteFilePath(nome);
}

bool CupomEmissorIniciar()
{
    // The emitter keeps running and reads the queue on its own: one is enough.
    if (emissorPid > 0 && ::kill(pid_t(emissorPid), 0) == 0) return true;
    emissorPid = 0;
    const QString caminho = CupomEmissorCaminho();
    qint64 pid = 0;
    if (!QProcess::startDetached(caminho, QStringList{}, QFileInfo(caminho).absolutePath(), &pid)) return false;
    emissorPid = pid;
    return true;
}

void CupomEmissorEsquecer() { emissorPid = 0; }

void CupomComandoRegistrar()
{
    const QString nota = QString::number(CupomSATC.CupomNotaCodigo);
    // The note's command still waiting for the emitter: one is enough, and
    // it is the mark a command whose answer was lost leaves.
    const QString pendente = QStringLiteral("select 1 from NOTA_FISCAL_COMANDO where EMPCODIGO=") + QString::number(CupomSATC.CupomEmpresa)
        + QStringLiteral(" and MODELO=") + SqlTexto(CupomSATC.CupomModelo) + QStringLiteral(" and CODNF=") + nota
        + QStringLiteral(" and TIPEVE=") + SqlTexto(CupomSATC.CupomTipoEvento) + QStringLiteral(" and ") + CupomComandoPendenteSql(QStringLiteral("STATUS"));
    auto naFila = [&] {
        SqlQuery& q = DM1->Abrir(pendente);
        const bool existe = !q.isEmpty();
        q.close();
        return existe;
    };
    if (naFila()) {
        if (!CupomEmissorIniciar())
            ui::Erro(QStringLiteral("Não foi possível iniciar o emissor fiscal: ") + CupomEmissorCaminho());
        ui::Informar(QStringLiteral("Este cupom já está na fila do emissor fiscal."));
        return;
    }
    const CupomSATCVariaveis& c = CupomSATC;
    const QString mensagem = QStringLiteral("Segue em anexo o arquivo do Cupom Fiscal eletronica Nº ") + nota;
    const QString assunto = QStringLiteral("Cupom Fiscal Eletronica Nº") + nota;
    // The command's row holds every value sent; its lost answer is read back
    // from it, and the batch adds none while one waits.
    const Db::Linha linha{QStringLiteral("NOTA_FISCAL_COMANDO"),
                          {{QStringLiteral("EMPCODIGO"), c.CupomEmpresa},
                           {QStringLiteral("MODELO"), c.CupomModelo},
                           {QStringLiteral("CODNF"), c.CupomNotaCodigo},
                           {QStringLiteral("TIPEVE"), c.CupomTipoEvento}},
                          {{QStringLiteral("STATUS"), QStringLiteral("A")},
                           {QStringLiteral("USUCOD"), Sessao.UsuarioCodigo},
                           {QStringLiteral("SSL"), QStringLiteral("N")},
                           {QStringLiteral("EMAIL"), c.CupomEmail},
                           {QStringLiteral("MENSAG"), mensagem},
                           {QStringLiteral("ASSUNTO"), assunto},
                           {QStringLiteral("MUNICIPIO"), QVariant()},
                           {QStringLiteral("MUNICTRAN"), QVariant()},
                           {QStringLiteral("EMAIL2"), QVariant()},
                           {QStringLiteral("SERIE"), QVariant()},
                           {QStringLiteral("NINI"), QVariant()},
                           {QStringLiteral("NFIM"), QVariant()},
                           {QStringLiteral("ARQXML"), QVariant()},
                           {QStringLiteral("TERMINAL"), 1}}};
    QVariantMap enviado = linha.enviado;
    enviado.insert(QStringLiteral("TIPO"), QStringLiteral("comando"));
    Db::Gravar(CupomNotaRegistro(CupomNotaChave()), QStringLiteral("o pedido de emissão do cupom"),
               Db::Envio{enviado, QStringLiteral("nota ") + nota, {}},
               [&] {
                   DM1->Executar(QStringLiteral("SET XACT_ABORT ON\nBEGIN TRAN\nIF NOT EXISTS(") + pendente + QStringLiteral(")\n")
                                 + QStringLiteral("INSERT INTO  NOTA_FISCAL_COMANDO(EMPCODIGO,MODELO,CODNF,TIPEVE,STATUS,USUCOD,SSL,EMAIL,MENSAG,ASSUNTO,"
                                                  "MUNICIPIO,MUNICTRAN,EMAIL2,SERIE,NINI,NFIM,ARQXML,TERMINAL)VALUES(")
                                 + QString::number(c.CupomEmpresa) + QLatin1Char(',') + SqlTexto(c.CupomModelo) + QLatin1Char(',') + nota
                                 + QLatin1Char(',') + SqlTexto(c.CupomTipoEvento) + QStringLiteral(",'A',") + QString::number(Sessao.UsuarioCodigo)
                                 + QStringLiteral(",'N',") + SqlTexto(c.CupomEmail) + QLatin1Char(',') + SqlTexto(mensagem) + QLatin1Char(',')
                                 + SqlTexto(assunto) + QStringLiteral(",NULL,NULL,NULL,NULL,NULL,NULL,NULL,1)\nCOMMIT TRAN"));
                   return QVariant();
               },
               Db::ConferirLinhaAcima(linha));
    if (!CupomEmissorIniciar())
        ui::Erro(QStringLiteral("Não foi possível iniciar o emissor fiscal: ") + CupomEmissorCaminho());
}

// ---------------------------------------------------------------------------

TFCupomSATC::TFCupomSATC(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCupomSATC"));
    setWindowTitle(QStringLiteral("Cupom"));
    abertura_ = ui::Abertura::instalar(this, [this] {
        FCupomSATC = this;
        // A refused CNPJ question or a failure leaves nothing to show: the
        // opening closes the dialog, telling the operator why on a failure.
        Mostrar();
    });
    setModal(true);
    resize(1000, 680);

    auto novaGrade = [this](const char* nome, TabelaModelo*& m, const QStringList& titulos, const QString& vazio) {
        auto* g = new Grade(this);
        g->setObjectName(QLatin1String(nome));
        m = new TabelaModelo(titulos, g);
        g->definirModelo(m);
        g->definirTextoVazio(vazio);
        return g;
    };
    auto novoEdit = [this](const char* nome, bool leitura = false) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nome));
        e->setReadOnly(leitura);
        return e;
    };
    auto novoBotao = [this](const char* nome, const QString& legenda) {
        auto* b = new QPushButton(legenda, this);
        b->setObjectName(QLatin1String(nome));
        b->setAutoDefault(false);
        return b;
    };

    GVendas = novaGrade("GVendas",
                        MVendas, {"Código", "Data", "Tipo", "Cliente", "Vlr. Produto", "Vlr. Serviço", "Vlr. Frete", "Vlr. Total"},
                        QStringLiteral("Nenhuma venda encontrada"));
    // A grid edited in place, its cells posted by `postar` under the column's name.
    using Postar = bool (TFCupomSATC::*)(int, const QString&, const QString&);
    auto gradeEditavel = [this](const char* nome, const QStringList& titulos, const QStringList& colunas, Postar postar,
                                const QString& vazio) {
        auto* g = new Grade(this);
        g->setObjectName(QLatin1String(nome));
        auto* m = new PostagemModelo(titulos, g);
        m->postar = [this, colunas, postar](int linha, int coluna, const QVariant& v) {
            bool ok = false;
            ui::Protegido([&] { ok = (this->*postar)(linha, colunas.value(coluna), v.toString()); });
            return ok;
        };
        g->definirModelo(m);
        g->definirTextoVazio(vazio);
        g->tabela()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
        g->definirBotoes(0, {QStringLiteral("Excluir")});
        return std::pair{g, m};
    };
    PostagemModelo* itensModelo = nullptr;
    std::tie(GItens, itensModelo) = gradeEditavel("GItens", kItemTitulos, kItemColunas, &TFCupomSATC::CupomItemPostar,
                                                  QStringLiteral("Nenhum produto lançado"));
    // Every column but the item number and the line total.
    itensModelo->editavel = [](int coluna) {
        const QString c = kItemColunas.value(coluna);
        return c != u"ITEM" && c != u"NFVALTOT";
    };
    MItens = itensModelo;
    MItens->definirResumo(kItemColunas.indexOf("NFVALTOT"), TabelaModelo::Resumo::Soma);
    MItens->definirResumo(kItemColunas.indexOf("NFVALDESC"), TabelaModelo::Resumo::Soma);
    std::tie(GPagamentos, MPagamentos) = gradeEditavel("GPagamentos", {"Valor", "Forma de pagto"}, kPagamentoColunas,
                                                       &TFCupomSATC::CupomPagamentoPostar, QStringLiteral("Nenhum pagamento informado"));
    MPagamentos->definirResumo(0, TabelaModelo::Resumo::Soma);
    MPagamentos->definirCasas(0, 2);
    GCriticas = novaGrade("GCriticas", MCriticas, {"Tipo", "Descrição"}, QStringLiteral("Nenhum Erro ou  Alerta Encontrado"));
    MCriticas->definirImagem(0, QStringLiteral("E"), style()->standardIcon(QStyle::SP_MessageBoxCritical), QStringLiteral("Erro"));
    MCriticas->definirImagem(0, QStringLiteral("A"), style()->standardIcon(QStyle::SP_MessageBoxWarning), QStringLiteral("Alerta"));

    LProdutos = new QLabel(QStringLiteral("<a href=\"#\">Listagem de produtos do cupom</a>"), this);
    LProdutos->setTextFormat(Qt::RichText);   // a link of the program's own
    LProdutos->setObjectName(QStringLiteral("LProdutos"));
    LCondicao = new QLabel(QStringLiteral("<a href=\"#\">Condição de pagamento</a>"), this);
    LCondicao->setTextFormat(Qt::RichText);   // a link of the program's own
    LCondicao->setObjectName(QStringLiteral("LCondicao"));
    LStatus = new QLabel(this);
    LStatus->setObjectName(QStringLiteral("LStatus"));
    LCertificado = new QLabel(this);
    LCertificado->setObjectName(QStringLiteral("LCertificado"));
    LTributos = new QLabel(this);
    LTributos->setObjectName(QStringLiteral("LTributos"));

    EDocumento = novoEdit("EDocumento");
    ECliente = novoEdit("ECliente");
    EDesconto = novoEdit("EDesconto");
    EFrete = novoEdit("EFrete");
    ESubtotal = novoEdit("ESubtotal", true);
    ETotal = novoEdit("ETotal", true);
    CBVisualizar = new QCheckBox(QStringLiteral("Visualizar cupom"), this);
    CBVisualizar->setObjectName(QStringLiteral("CBVisualizar"));
    CBDireto = new QCheckBox(QStringLiteral("Imprimir Direto"), this);
    CBDireto->setObjectName(QStringLiteral("CBDireto"));
    BBConfirmar = novoBotao("BBConfirmar", QStringLiteral("Confirmar (F10)"));
    BBSair = novoBotao("BBSair", QStringLiteral("Sair (F11)"));
    BBAtualizar = novoBotao("BBAtualizar", QStringLiteral("Atualizar"));
    BBImprimir = novoBotao("BBImprimir", QStringLiteral("Imprimir"));
    BBCancelar = novoBotao("BBCancelar", QStringLiteral("Cancelar"));
    MProcessos = new QPlainTextEdit(this);
    MProcessos->setObjectName(QStringLiteral("MProcessos"));
    MProcessos->setReadOnly(true);

    PCPrincipal = new QTabWidget(this);
    PCPrincipal->setObjectName(QStringLiteral("PCPrincipal"));
    TSCupom = new QWidget;
    TSCupom->setObjectName(QStringLiteral("TSCupom"));
    auto* lc = new QGridLayout(TSCupom);
    lc->addWidget(new QLabel(QStringLiteral("Listagem de vendas do cupom")), 0, 0, 1, 2);
    lc->addWidget(GVendas, 1, 0, 1, 2);
    lc->addWidget(LProdutos, 2, 0, 1, 2);
    lc->addWidget(GItens, 3, 0, 1, 2);
    lc->addWidget(LCondicao, 4, 0);
    lc->addWidget(GPagamentos, 5, 0);
    auto* totais = new QGridLayout;
    const std::pair<const char*, QLineEdit*> linhas[] = {
        {"CPF/CNPJ", EDocumento}, {"Cliente", ECliente}, {"DESCONTO", EDesconto},
        {"VALOR FRETE", EFrete}, {"SUBTOTAL", ESubtotal}, {"TOTAL", ETotal}};
    int n = 0;
    for (const auto& [rotulo, e] : linhas) {
        totais->addWidget(new QLabel(QString::fromUtf8(rotulo)), n, 0);
        totais->addWidget(e, n++, 1);
    }
    totais->addWidget(CBVisualizar, n++, 0, 1, 2);
    totais->addWidget(CBDireto, n++, 0, 1, 2);
    lc->addLayout(totais, 5, 1);
    TSRetorno = new QWidget;
    TSRetorno->setObjectName(QStringLiteral("TSRetorno"));
    auto* lr = new QVBoxLayout(TSRetorno);
    lr->addWidget(new QLabel(QStringLiteral("Processos executados")));
    lr->addWidget(MProcessos);
    lr->addWidget(new QLabel(QStringLiteral("Mensagem dos tributos")));
    lr->addWidget(LTributos);
    TSErro = new QWidget;
    TSErro->setObjectName(QStringLiteral("TSErro"));
    (new QVBoxLayout(TSErro))->addWidget(GCriticas);
    PCPrincipal->addTab(TSCupom, QStringLiteral("Cupom"));
    PCPrincipal->addTab(TSRetorno, QStringLiteral("Retorno"));
    PCPrincipal->addTab(TSErro, QStringLiteral("erro e alerta"));

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(LCertificado);
    botoes->addStretch();
    for (QPushButton* b : {BBAtualizar, BBImprimir, BBCancelar, BBConfirmar, BBSair}) botoes->addWidget(b);
    auto* l = new QVBoxLayout(this);
    l->addWidget(PCPrincipal);
    l->addWidget(LStatus);
    l->addLayout(botoes);

    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(BBSair, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBAtualizar, &QPushButton::clicked, this, ui::guardado([this] { BBAtualizarClick(); }));
    connect(BBImprimir, &QPushButton::clicked, this, ui::guardado([this] { BBImprimirClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, ui::guardado([this] { BBCancelarClick(); }));
    connect(EDocumento, &QLineEdit::returnPressed, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(LProdutos, &QLabel::linkActivated, this, ui::guardado([this] { CupomProdutoIncluir(); }));
    connect(LCondicao, &QLabel::linkActivated, this, ui::guardado([this] { CupomPagamentoIncluir(); }));
    connect(GItens, &Grade::botaoClicado, this, ui::guardado([this](int linha, int, int) { CupomItemExcluir(linha); }));
    connect(GPagamentos, &Grade::botaoClicado, this, ui::guardado([this](int linha, int, int) { CupomPagamentoExcluir(linha); }));
    connect(EDesconto, &QLineEdit::editingFinished, this, ui::guardado([this] { CupomDescontoFreteSair(true); }));
    connect(EFrete, &QLineEdit::editingFinished, this, ui::guardado([this] { CupomDescontoFreteSair(false); }));
    // Leaving the item grid rewrites the note's line totals; leaving the
    // payment grid reads its rows again.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* agora) {
        if (!abertura_->aberta() || !isVisible() || !antes) return;
        auto saiu = [&](Grade* g) { return g->isAncestorOf(antes) && !(agora && g->isAncestorOf(agora)); };
        if (saiu(GItens)) ui::Protegido([this] { CupomItensSair(); });
        else if (saiu(GPagamentos)) ui::Protegido([this] { PagamentosAbrir(); });
    });
    // F10 anywhere in the dialog, even in a field that would take the key.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // The dialog's own connection goes to the shop's database, as every form's does.
    if (DM1) ADOConnection1.definirDestino(DM1->ADOConnection1.destino());
}

TFCupomSATC::~TFCupomSATC()
{
    if (FCupomSATC == this) FCupomSATC = nullptr;
    // The children go after this body: their focus changes and key events
    // must not reach a dialog that is no longer one.
    disconnect(qApp, nullptr, this, nullptr);
    for (QWidget* w : findChildren<QWidget*>()) w->removeEventFilter(this);
}

bool TFCupomSATC::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F10) {
        ui::Protegido([this] { BBConfirmarClick(); });
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TFCupomSATC::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F10) {
        ui::Protegido([this] { BBConfirmarClick(); });
        return;
    }
    // Enter belongs to the document field; it must not close the dialog.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(e);
}

QString TFCupomSATC::notaFiltro() const { return notaChave(); }

void TFCupomSATC::StatusMostrar(const QString& t, bool vermelho)
{
    LStatus->setText(t);
    LStatus->setStyleSheet(vermelho ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
}

CupomNFCeTela TFCupomSATC::tela()
{
    CupomNFCeTela t;
    t.memo = [this](const QString& s) { MProcessos->appendPlainText(s); };
    t.status = [this](const QString& s, bool azul) { StatusMostrar(s, !azul); };
    t.ocupadoLimpar = [] { CupomSATC.CupomOcupado = false; };
    t.processado = [this] {
        BBConfirmar->setVisible(false);
        BBImprimir->setVisible(true);
    };
    t.certificado = [this](const QString& s, bool vermelho) {
        LCertificado->setText(s);
        LCertificado->setStyleSheet(vermelho ? QStringLiteral("color: red;") : QString());
    };
    t.imprimir = [](bool direto) { CupomDanfeImprimir(direto); };
    return t;
}

void TFCupomSATC::Mostrar()
{
    CupomSATCVariaveis& c = CupomSATC;
    // 1.
    c.CupomOcupado = false;
    c.CupomNotaGerada = false;
    c.CupomRecusado = false;
    CupomNFCe.CupomAutorizado = false;
    // The file of the coupon shown before is not this one's.
    CupomNFCe.CupomArquivoXml.clear();
    // 2. An earlier making of the receipt's note whose outcome is unknown is
    // settled and told before the receipt is looked for.
    const QString recebimento = Db::Registro(QStringLiteral("cupom do recebimento"), {c.CupomEmpresa, c.CupomCodFat});
    if (c.CupomNotaCodigo == 0) {
        Db::Acertar(recebimento);
        c.CupomNotaCodigo = notaDoRecebimento(c.CupomEmpresa, c.CupomModelo, c.CupomSerie, c.CupomCodFat);
    }
    if (c.CupomNotaCodigo == 0) {
        StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_NOTA_FISCAL_GERAR_NFe"));
        sp.retorno()
            .entrada(QStringLiteral("COD"), ParamTipo::Integer)
            .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
            .entrada(QStringLiteral("MOD"), ParamTipo::VarChar, 2)
            .entrada(QStringLiteral("USU"), ParamTipo::Integer)
            .entrada(QStringLiteral("TIP"), ParamTipo::Char, 1)
            .saida(QStringLiteral("CNF"), ParamTipo::Integer)
            .resposta();
        sp.set(QStringLiteral("COD"), c.CupomCodFat);
        sp.set(QStringLiteral("EMP"), c.CupomEmpresa);
        sp.set(QStringLiteral("MOD"), c.CupomModelo);
        sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
        sp.set(QStringLiteral("TIP"), QStringLiteral("F"));
        // The receipt had no live note just before (above): a live note of it
        // now is this one, whatever number the server gave it, so no mark is
        // read. The model is left out: an opener's "55" is issued as "65".
        const Db::Linha linha{QStringLiteral("NOTA_FISCAL"),
                              {{QStringLiteral("EMPCODIGO"), c.CupomEmpresa}, {QStringLiteral("SERIE"), c.CupomSerie.trimmed()}},
                              {{QStringLiteral("CAIREC"), c.CupomCodFat}, {QStringLiteral("CANCELADA"), QStringLiteral("N")}},
                              {},
                              QStringLiteral("NF")};
        QVariantMap enviado = linha.enviado;
        enviado.insert(QStringLiteral("USUCOD"), Sessao.UsuarioCodigo);
        // The making runs under a lock on the receipt's live notes, in the
        // same transaction as the check that none exists: two workstations
        // opening one receipt's coupon together make one note, and the second
        // shows the note the first made.
        const QString existe = QStringLiteral("IF EXISTS(SELECT 1 FROM NOTA_FISCAL WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=%1 AND SERIE=%2 AND "
                                              "CANCELADA='N' AND CAIREC=%3) THROW 50002,'%4',1;\n")
                                   .arg(c.CupomEmpresa)
                                   .arg(SqlTexto(c.CupomSerie.trimmed()))
                                   .arg(c.CupomCodFat)
                                   .arg(kNotaDoRecebimentoExiste);
        // The note's number the procedure answers is kept with the write's token.
        Db::Envio envio{enviado, QStringLiteral("caixa ") + QString::number(c.CupomCodFat), {}};
        envio.valor = QStringLiteral("@CNF");
        try {
            const Db::Gravacao g = Db::Gravar(recebimento, QStringLiteral("a nota fiscal do cupom"), envio,
                                              [&] {
                                                  // In the write's own transaction: a procedure's own rollback is the frame's to tell.
                                                  const Db::LoteCondicao condicao(existe, QString());
                                                  sp.executar();
                                                  return sp.get(QStringLiteral("CNF")).value();
                                              },
                                              Db::ConferirLinhaAcima(linha));
            c.CupomNotaCodigo = g.valor.toInt();
            c.CupomNotaGerada = true;
        } catch (const DbError& e) {
            if (e.incerto() || !e.mensagem().contains(kNotaDoRecebimentoExiste)) throw;
            c.CupomNotaCodigo = notaDoRecebimento(c.CupomEmpresa, c.CupomModelo, c.CupomSerie, c.CupomCodFat);
            if (c.CupomNotaCodigo == 0) throw;
        }
    }
    // 3.
    SqlQuery q(&ADOConnection1);
    q.setText(notaLeituraSql());
    q.open();
    const QVariantMap cabecalho{{QStringLiteral("NFNOME"), q.field(QStringLiteral("NFNOME")).value()},
                                {QStringLiteral("NFCNPJCPF"), q.field(QStringLiteral("NFCNPJCPF")).value()},
                                {QStringLiteral("USUCOD"), q.field(QStringLiteral("USUCOD")).value()}};
    const QVariant previe = q.field(QStringLiteral("PREVIE")).value();
    c.CupomCancelada = q.field(QStringLiteral("CANCELADA")).asTrimmed();
    c.CupomEmail = q.field(QStringLiteral("EMAIL")).asTrimmed();
    c.CupomNfImp = q.field(QStringLiteral("NFIMP")).asTrimmed();
    c.CupomClienteNome = q.field(QStringLiteral("NFNOME")).asString();
    c.CupomClienteCodigo = q.field(QStringLiteral("CLIECODIGO")).asTrimmed();
    c.CupomDocumento = q.field(QStringLiteral("NFCNPJCPF")).asTrimmed();
    c.CupomPreVisualizar = int(q.field(QStringLiteral("PREVIE")).asInt());
    q.close();
    ECliente->setText(c.CupomClienteNome);
    // 4.
    if (c.CupomDocumento.size() == 18) {
        c.CupomDocumento.clear();
        if (!ui::Confirmar(QStringLiteral("Não e permitido a emissãp de cupom fiscal para CNPJ deseja mesmo continuar a emissão sem o CNPJ?"))) {
            c.CupomRecusado = true;
            ui::Abortar();
        }
    }
    // 5.
    PCPrincipal->setCurrentWidget(TSCupom);
    BBConfirmar->setVisible(true);
    BBImprimir->setVisible(false);
    BBCancelar->setVisible(false);
    // 6.
    DM1->Executar(QStringLiteral("if not exists(select * from information_schema.columns where table_name='NOTA_FISCAL' and "
                                 "column_name='CUPOFISCAL') alter table NOTA_FISCAL add CUPOFISCAL INT NULL "));
    // 7.
    FormasAbrir();
    PCPrincipal->setTabVisible(PCPrincipal->indexOf(TSErro), false);
    // 8.
    CBVisualizar->setChecked(c.CupomPreVisualizar != 0);
    CBDireto->setChecked(c.CupomPreVisualizar != 1);
    // 9. An opener's model "55" is issued as an NFC-e: settled before the
    // fiscal component chooses the services' addresses by the model.
    if (c.CupomModelo.trimmed() == u"55") c.CupomModelo = QStringLiteral("65");
    cabecalho_ = ComoLidoLinha(QStringLiteral("NOTA_FISCAL"), notaLinhaChave(), cabecalhoColunas());
    cabecalho_.ler(cabecalho);
    impressao_ = ComoLidoLinha(QStringLiteral("EMPRESA_SAT"), {{QStringLiteral("EMPCOD"), c.CupomEmpresa}}, impressaoColunas());
    impressao_.ler({{QStringLiteral("PREVIE"), previe}});
    CupomVendasCarregar();
    CupomNFCeConfigurar(tela());
    // 10.
    const bool sat = c.CupomModelo.trimmed() == u"59";
    c.CupomTipoEvento = sat ? QStringLiteral("1") : QStringLiteral("9");
    c.CupomDocumentoRotulo = sat ? QStringLiteral("SAT") : QStringLiteral("NFCe");
    LCertificado->setVisible(!sat);
    // 11.
    setWindowTitle(QStringLiteral("Emitir cupom ") + c.CupomDocumentoRotulo + QStringLiteral(" da Loja ") + CupomNFCe.Empresa.EMPFANTASIA);
    // 12.
    c.CupomNotaGerada = false;
    CupomTotalizar();
    ItensAbrir();
    PagamentosAbrir();
    // 13.
    EDocumento->setText(c.CupomDocumento);
    EDocumento->setFocus();
    // 14. The note's marks as the server holds them now. A cancellation the
    // note still owes (an event whose answer never came, its storing or its
    // proof) is asked of the authority and stored; an issued note whose
    // marks did not all land gets them.
    const NotaFiscalChave nota = CupomNotaChave();
    CupomComprovanteTentar();
    CupomNotaSituacao situacao = CupomSituacaoLer(nota);
    MarcasCompletar(situacao);
    if (situacao.emitida) {
        c.CupomNfImp = QStringLiteral("S");
        EmitidaMostrar();
    }
    SomenteLeituraDefinir(situacao.existe && (situacao.emitida || situacao.anulada()));
    if (situacao.cancelada == u"N") BBCancelar->setVisible(true);
    // 15.
    StatusMostrar(QString::number(c.CupomNotaCodigo) + QStringLiteral(" - CAIXA ") + QString::number(c.CupomCodFat)
                      + QStringLiteral(" - MODELO ") + c.CupomModelo + QStringLiteral(" - SERIE ") + c.CupomSerie,
                  false);
}

void TFCupomSATC::CupomVendasCarregar()
{
    SqlQuery q(&ADOConnection1);
    q.setText(QStringLiteral("Select PEDIDO,SAIDATA,TIPSAIDNOME,SAIDVALPROD,TOTSERV,VALFRETCOB,MAQCOD,((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-"
                             "(VALDESCADI+VALHAVER)) TOTAL,CASE DESCCLIE WHEN '' THEN CLIENOME ELSE DESCCLIE END CLIENTE From SAIDA S LEFT JOIN "
                             "CLIENTE C ON C.CLIECODIGO=S.CLIECODIGO LEFT JOIN TIPO_SAIDA ON TIPSAID=SAIDTIP Where CANCELADO='N' AND "
                             "EXISTS(SELECT CODVEN FROM CAIXA_RECEB_PEDIDO WHERE CODVEN=PEDIDO AND EMPVEN=EMPCODIGO AND CODIGO=")
              + QString::number(CupomSATC.CupomCodFat) + QStringLiteral(" AND EMPCOD=") + QString::number(CupomSATC.CupomEmpresa)
              + QStringLiteral(") ORDER BY PEDIDO"));
    q.open();
    ResultSet r = q.takeResult();
    const QVector<int> o =
        origens(r, {"PEDIDO", "SAIDATA", "TIPSAIDNOME", "CLIENTE", "SAIDVALPROD", "TOTSERV", "VALFRETCOB", "TOTAL"});
    MVendas->carregar(std::move(r.linhas), o);
}

void TFCupomSATC::CupomTotalizar()
{
    const CupomSATCVariaveis& c = CupomSATC;
    const QString modelo = SqlTexto(c.CupomModelo), serie = SqlTexto(c.CupomSerie);
    const QString totalizar = QStringLiteral("exec sp_nota_fiscal_totaliza ") + QString::number(c.CupomNotaCodigo) + QLatin1Char(',')
                              + QString::number(c.CupomEmpresa) + QLatin1Char(',') + modelo + QLatin1Char(',') + serie;
    const QString ler = QStringLiteral("select isnull(NFVALDESC,0) desco,isnull(NFVALPROD,0) prod,isnull(NFVALTOTAL,0) total,isnull(NFFRETVAL,0) frete,"
                                       "CANCELADA,EMAIL,NFIMP,NFNOME,CLIECODIGO from NOTA_FISCAL")
                        + notaChave();
    // The procedure recomputes the header's totals from the note's rows: a
    // write, under the frame, in a record of its own (it never settles the
    // note's own writes). Each recompute is new (the rows may have changed
    // since an earlier one), so none stands for another. Its batch reads the
    // totals too; after a lost answer they are read alone.
    SqlQuery* lido = nullptr;
    const Db::Gravacao g = Db::Gravar(
        Db::Registro(QStringLiteral("nota.totais"), {c.CupomEmpresa, c.CupomNotaCodigo, c.CupomModelo, c.CupomSerie}),
        QStringLiteral("os totais do cupom"),
        Db::Envio{{{QStringLiteral("TOTALIZA"), QDateTime::currentMSecsSinceEpoch()}}, QStringLiteral("nota ") + QString::number(c.CupomNotaCodigo), {}},
        [&] {
            lido = &DM1->Abrir(QStringList{totalizar, ler});
            return QVariant();
        },
        Db::Leitura{});
    SqlQuery& q = (g.respostaPerdida || g.jaGravada || !lido) ? DM1->Abrir(ler) : *lido;
    notaLida_ = !q.isEmpty();
    CupomSATC.CupomEmail = q.field(QStringLiteral("EMAIL")).asTrimmed();
    CupomSATC.CupomNfImp = q.field(QStringLiteral("NFIMP")).asTrimmed();
    CupomSATC.CupomCancelada = q.field(QStringLiteral("CANCELADA")).asTrimmed();
    CupomSATC.CupomClienteNome = q.field(QStringLiteral("NFNOME")).asString();
    CupomSATC.CupomClienteCodigo = q.field(QStringLiteral("CLIECODIGO")).asTrimmed();
    descontoLido_ = q.field(QStringLiteral("desco")).asMoney();
    freteLido_ = q.field(QStringLiteral("frete")).asMoney();
    EDesconto->setText(descontoLido_.toBr());
    ESubtotal->setText(q.field(QStringLiteral("prod")).asMoney().toBr());
    ETotal->setText(q.field(QStringLiteral("total")).asMoney().toBr());
    // The recompute is this form's write of the header's total: what it left is what the form read.
    if (notaLida_) cabecalho_.gravada({{QStringLiteral("NFVALTOTAL"), q.field(QStringLiteral("total")).asMoney().toSql()}});
    EFrete->setText(freteLido_.toBr());
    q.close();
}

void TFCupomSATC::ItensAbrir()
{
    const int atual = GItens->linhaAtual();
    SqlQuery q(&ADOConnection1);
    q.setText(QStringLiteral(
        "Select NFQUANT,ITEM,PRODUTO,NFVALUN,NFICMS,NFIPI,NFVALICMS,NFVALIPI,NFVALDESC,NFVALTOT,NFUNID,BASEICMS,BASEIPI,PESOB,PESOL,"
        "REDICMS,CODBARRA,DESCRI,TIPCBCICM,IVA,REDCBST,ALICMSST,STICMS,STIPI,CLAENQUAD,CODENQUAD,TIPALIQ,REDBCIPI,ORIGSTICM,"
        "TIPCBCICMST,INFADICIONAL,CFOP,NCM,EXTIPI,GENERO,FRETE,SEGURO,BASEICMST,NFVALICMST,NFSTPIS,NFSTCOFINS,PISVAL,"
        "PISBASCAL,PISALIQ,COFINSVAL,COFINSBASCAL,COFINSALIQ,ICMSCREDS,ICMSVCRED,VALOUTDES,CODANP,"
        "CASE ORIGSTICM WHEN '0' THEN ALIQNASC WHEN '4' THEN ISNULL(ALIQNASC,0) ELSE ISNULL(ALIQIMPR,0) END AS TABTRI"
        ",NFCEST,CBENEF from NOTA_FISCAL_PROD LEFT JOIN NCM ON NCMCOD=NCM Where EMPCODIGO = :EMP and NF = :NF and MODELO = :MOD and "
        "SERIE =:SER and TIPLAN = 'P' Order by ITEM"));
    NotaVincular(q, CupomNotaChave());
    q.open();
    itens_ = q.takeResult();
    std::vector<QVariantList> linhas = itens_.linhas;
    MItens->carregar(std::move(linhas), origens(itens_, kItemColunas));
    if (MItens->rowCount() > 0) GItens->linhaDefinir(std::clamp(atual, 0, MItens->rowCount() - 1));
}

void TFCupomSATC::PagamentosAbrir()
{
    const int atual = GPagamentos->linhaAtual();
    SqlQuery q(&ADOConnection1);
    q.setText(QStringLiteral("SELECT EMPCODIGO,NF,MODELO,SERIE,PARCEL,NFVAL,ISNULL(CODECF,'1') CODECF,FROMPAG,FORMPAGTIPO,TITINT "
                             "From NOTA_FISCAL_PARCEL,FORMA_PAGTO Where EMPCODIGO = :EMP and NF = :NF AND MODELO = :MOD AND "
                             "SERIE =:SER and FROMPAG = FORMPAG Order by PARCEL"));
    NotaVincular(q, CupomNotaChave());
    q.open();
    pagamentos_ = q.takeResult();
    std::vector<QVariantList> linhas = pagamentos_.linhas;
    MPagamentos->carregar(std::move(linhas), origens(pagamentos_, {"NFVAL", "FORMPAGTIPO"}));
    if (MPagamentos->rowCount() > 0) GPagamentos->linhaDefinir(std::clamp(atual, 0, MPagamentos->rowCount() - 1));
}

void TFCupomSATC::FormasAbrir()
{
    SqlQuery q(&ADOConnection1);
    q.setText(QStringLiteral("SELECT FORMPAG,FORMPAGTIPO FROM FORMA_PAGTO WHERE imp_reg='S'"));
    q.open();
    formas_.clear();
    QStringList nomes;
    for (; !q.eof(); q.next()) {
        formas_.emplace_back(q.field(QStringLiteral("FORMPAG")).value(), q.field(QStringLiteral("FORMPAGTIPO")).asTrimmed());
        nomes << formas_.back().second;
    }
    q.close();
    GPagamentos->definirLista(kPagamentoColunas.indexOf(QStringLiteral("FROMPAG")), nomes);
}

bool TFCupomSATC::CupomPagamentoPostar(int linha, const QString& coluna, const QString& texto)
{
    if (linha < 0 || linha >= int(pagamentos_.linhas.size()) || !kPagamentoColunas.contains(coluna)) return false;
    const std::optional<NotaCondicao> nota = AlteracaoPermitida(true);
    if (!nota) return false;
    QVariant valor;
    QString nome;
    if (coluna == u"NFVAL") {
        const auto m = Money::parse(texto);
        if (!m) return false;   // the cell keeps its value
        valor = m->toSql();
    } else {
        const auto f = std::find_if(formas_.begin(), formas_.end(), [&](const auto& x) { return x.second == texto.trimmed(); });
        if (f == formas_.end()) return false;
        valor = f->first;
        nome = f->second;
    }
    QVariantList& l = pagamentos_.linhas[linha];
    SqlQuery q(&ADOConnection1);
    q.setText(QStringLiteral("Update NOTA_FISCAL_PARCEL set ") + coluna + QStringLiteral("=:VAL") + notaChave()
              + QStringLiteral(" and PARCEL=:PARCEL"));
    q.setParam(QStringLiteral("VAL"), valor);
    const QVariant parcela = l.value(pagamentos_.indice(QStringLiteral("PARCEL")));
    q.setParam(QStringLiteral("PARCEL"), parcela);
    QVariantMap chave = notaLinhaChave();
    chave.insert(QStringLiteral("PARCEL"), parcela);
    if (NotaAlterar(*nota, [&] {
            linhaPostar(q, Db::Linha{QStringLiteral("NOTA_FISCAL_PARCEL"), chave, {{coluna, valor}}, {{QStringLiteral("NFVAL"), 2}}},
                        QStringLiteral("a alteração do pagamento"), *nota);
        }))
        return false;
    auto definir = [&](const QString& c, const QVariant& v) {
        const int i = pagamentos_.indice(c);
        if (i >= 0) l[i] = v;
    };
    definir(coluna, valor);
    if (coluna == u"NFVAL") {
        MPagamentos->definir(linha, 0, valor);
    } else {
        // The kind of payment follows the form when the list is read again.
        definir(QStringLiteral("FORMPAGTIPO"), nome);
        MPagamentos->definir(linha, 1, nome);
    }
    return true;
}

void TFCupomSATC::CriticasAbrir()
{
    SqlQuery q(&ADOConnection1);
    q.setText(QStringLiteral("SELECT case DESCRI when '' then TCRDES else TCRDES+' - '+DESCRI end DESCRICAO, TCRFOC,TCRTIP,LOCCOD,TIPCRI "
                             "FROM NOTA_FISCAL_CRITICA,TIPO_CRITICA WHERE EMPCODIGO = :EMP AND MODELO = :MOD AND NF = :NF AND "
                             "TIPCRI = TCRCOD AND TIPCHE = 'A'"));
    q.setParam(QStringLiteral("EMP"), CupomSATC.CupomEmpresa);
    q.setParam(QStringLiteral("MOD"), CupomSATC.CupomModelo);
    q.setParam(QStringLiteral("NF"), CupomSATC.CupomNotaCodigo);
    q.open();
    ResultSet r = q.takeResult();
    QVector<int> o{r.indice(QStringLiteral("TCRTIP")), r.indice(QStringLiteral("DESCRICAO"))};
    if (o[1] < 0) o[1] = 0;
    MCriticas->carregar(std::move(r.linhas), o);
}

bool TFCupomSATC::CupomItemPostar(int linha, const QString& coluna, const QString& texto)
{
    if (linha < 0 || linha >= int(itens_.linhas.size()) || coluna.isEmpty()) return false;
    const std::optional<NotaCondicao> nota = AlteracaoPermitida(true);
    if (!nota) return false;
    QVariantList& l = itens_.linhas[linha];
    const int indice = itens_.indice(coluna);
    QVariant valor;
    if (kItemTexto.contains(coluna)) {
        valor = texto.left(kItemLargura.at(coluna));
    } else {
        const auto m = Money::parse(texto);
        if (!m) return false;   // the cell keeps its value
        valor = m->toSql();
    }
    if (indice >= 0) l[indice] = valor;
    auto money = [&](const char* c) { return Money::fromVariant(l.value(itens_.indice(QLatin1String(c)))); };
    // NFVALTOT follows quantity, price and discount at four decimals.
    const Money total = money("NFQUANT") * money("NFVALUN") - money("NFVALDESC");
    const int iTotal = itens_.indice(QStringLiteral("NFVALTOT"));
    if (iTotal >= 0) l[iTotal] = total.toSql();
    SqlQuery q(&ADOConnection1);
    q.setText(QStringLiteral("Update NOTA_FISCAL_PROD set ") + coluna + QStringLiteral("=:VAL,NFVALTOT=:TOT") + notaChave()
              + QStringLiteral(" and TIPLAN='P' and ITEM=:ITEM"));
    q.setParam(QStringLiteral("VAL"), valor);
    q.setParam(QStringLiteral("TOT"), total.toSql());
    const QVariant item = l.value(itens_.indice(QStringLiteral("ITEM")));
    q.setParam(QStringLiteral("ITEM"), item);
    QVariantMap chave = notaLinhaChave();
    chave.insert(QStringLiteral("TIPLAN"), QStringLiteral("P"));
    chave.insert(QStringLiteral("ITEM"), item);
    // Quantity and unit value keep four places, the other amounts two.
    QHash<QString, int> casas{{QStringLiteral("NFVALTOT"), 2}};
    if (!kItemTexto.contains(coluna)) casas.insert(coluna, coluna == u"NFQUANT" || coluna == u"NFVALUN" ? 4 : 2);
    if (NotaAlterar(*nota, [&] {
            linhaPostar(q, Db::Linha{QStringLiteral("NOTA_FISCAL_PROD"), chave, {{coluna, valor}, {QStringLiteral("NFVALTOT"), total.toSql()}}, casas},
                        QStringLiteral("a alteração do item"), *nota);
        })) {
        ItensAbrir();
        return false;
    }
    MItens->definir(linha, kItemColunas.indexOf(coluna), valor);
    MItens->definir(linha, kItemColunas.indexOf(QStringLiteral("NFVALTOT")), total.toSql());
    CupomTotalizar();
    return true;
}

void TFCupomSATC::CupomItensSair()
{
    // Leaving the grid is no request of the operator's: an issued note is left as it is, silently.
    const std::optional<NotaCondicao> nota = AlteracaoPermitida(false);
    if (!nota) return;
    // An NFC-e keeps gross line totals, its discount travels apart; the other
    // models net ones.
    const bool bruto = CupomSATC.CupomModelo == u"65";
    const QString conta = bruto ? QStringLiteral("Update NOTA_FISCAL_PROD set NFVALTOT=(NFQUANT*NFVALUN)")
                                : QStringLiteral("Update NOTA_FISCAL_PROD set NFVALTOT=((NFQUANT*NFVALUN)-NFVALDESC) ");
    // Each line's total as the grid's values give it: the rows the write sets.
    std::vector<Db::Linha> linhas;
    auto money = [&](const QVariantList& l, const char* c) { return Money::fromVariant(l.value(itens_.indice(QLatin1String(c)))); };
    for (const QVariantList& l : itens_.linhas) {
        QVariantMap chave = notaLinhaChave();
        chave.insert(QStringLiteral("TIPLAN"), QStringLiteral("P"));
        chave.insert(QStringLiteral("ITEM"), l.value(itens_.indice(QStringLiteral("ITEM"))));
        const Money total = money(l, "NFQUANT") * money(l, "NFVALUN") - (bruto ? Money() : money(l, "NFVALDESC"));
        linhas.push_back(Db::Linha{QStringLiteral("NOTA_FISCAL_PROD"), chave, {{QStringLiteral("NFVALTOT"), total.toSql()}}, {{QStringLiteral("NFVALTOT"), 2}}});
    }
    if (!linhas.empty()) {
        const NotaFiscalChave n = CupomNotaChave();
        NotaAlterar(*nota, [&] {
            Db::Gravar(CupomNotaRegistro(n), QStringLiteral("os totais das linhas do cupom"),
                       Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("totais das linhas")}, {QStringLiteral("BRUTO"), bruto}},
                                 QStringLiteral("nota ") + QString::number(n.numero), {}},
                       [&] {
                           return comoVistaEscrever(*nota, [&] {
                               DM1->Executar(conta.trimmed() + QStringLiteral(" Where EMPCODIGO=") + QString::number(CupomSATC.CupomEmpresa)
                                             + QStringLiteral(" and NF=") + QString::number(CupomSATC.CupomNotaCodigo) + QStringLiteral(" and MODELO=")
                                             + SqlTexto(CupomSATC.CupomModelo) + QStringLiteral(" and TIPLAN = 'P'"));
                               return QVariant();
                           });
                       },
                       Db::Leitura(linhas));
        });
    }
    ItensAbrir();
}

Money TFCupomSATC::pagamentoTotal() const { return soma(pagamentos_, QStringLiteral("NFVAL")); }

void TFCupomSATC::BBAtualizarClick()
{
    GItens->edicaoConcluir();
    CupomTotalizar();
    ItensAbrir();
    GPagamentos->edicaoConcluir();
    PagamentosAbrir();
}

void TFCupomSATC::CupomItemExcluir(int linha)
{
    if (linha < 0 || linha >= int(itens_.linhas.size())) return;
    // The note as the operator saw it before the question is what the delete
    // requires: another workstation's issue, queuing or sending meanwhile refuses it.
    const std::optional<NotaCondicao> nota = AlteracaoPermitida(true);
    if (!nota) return;
    const QVariant item = itens_.linhas[linha].value(itens_.indice(QStringLiteral("ITEM")));
    if (ui::Confirmar(QStringLiteral("Deseja mesmo excluir este item?"))) {
        QVariantMap chave = notaLinhaChave();
        chave.insert(QStringLiteral("TIPLAN"), QStringLiteral("P"));
        chave.insert(QStringLiteral("ITEM"), item.toLongLong());
        NotaMudouRecusa(*nota, [&] {
            linhaExcluir(QStringLiteral("DELETE FROM NOTA_FISCAL_PROD") + notaChave() + QStringLiteral(" and TIPLAN='P' and ITEM=")
                             + QString::number(item.toLongLong()),
                         QStringLiteral("NOTA_FISCAL_PROD"), chave, QStringLiteral("a exclusão do item"), *nota);
        });
    }
    ItensAbrir();
    PagamentosAbrir();
    CupomTotalizar();
}

void TFCupomSATC::CupomPagamentoExcluir(int linha)
{
    if (linha < 0 || linha >= int(pagamentos_.linhas.size())) return;
    const std::optional<NotaCondicao> nota = AlteracaoPermitida(true);
    if (!nota) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo excliur este Pagamento?"))) return;
    const QVariant parcela = pagamentos_.linhas[linha].value(pagamentos_.indice(QStringLiteral("PARCEL")));
    QVariantMap chave = notaLinhaChave();
    chave.insert(QStringLiteral("PARCEL"), parcela.toLongLong());
    NotaMudouRecusa(*nota, [&] {
        linhaExcluir(QStringLiteral("DELETE FROM NOTA_FISCAL_PARCEL") + notaChave() + QStringLiteral(" AND PARCEL=") + QString::number(parcela.toLongLong()),
                     QStringLiteral("NOTA_FISCAL_PARCEL"), chave, QStringLiteral("a exclusão do pagamento"), *nota);
    });
    PagamentosAbrir();
}

void TFCupomSATC::CupomProdutoIncluir()
{
    // An earlier add whose outcome is unknown is settled by this add itself
    // (the same add found written is not sent again); any other write of the
    // note first, since it may have issued it.
    const NotaFiscalChave nota = CupomNotaChave();
    if (const auto p = Db::PendenteLer(CupomNotaRegistro(nota));
        p && p->enviado.value(QStringLiteral("TIPO")).toString() != u"produto" && !CancelamentoDevido(nota))
        Db::Acertar(CupomNotaRegistro(nota));
    const std::optional<NotaCondicao> comoVista = AlteracaoPermitida(true);
    if (!comoVista) return;
    PesqProd.PesqProdFlagA = false;
    PesqProd.PesqProdFlagB = true;
    PesqProd.PesqProdSelecao = true;
    if (!PesqProdExecutar()) return;
    QInputDialog caixa(this);
    caixa.setObjectName(QStringLiteral("InputQuantidade"));
    caixa.setWindowTitle(QStringLiteral("WebServices Inutilização "));
    caixa.setLabelText(QStringLiteral("Quantidade"));
    if (ui::ModalExecutar(caixa) != QDialog::Accepted) return;
    StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_NOTA_FISCAL_PROD_NFe_INC"));
    sp.retorno()
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("COD"), ParamTipo::Integer)
        .entrada(QStringLiteral("MOD"), ParamTipo::VarChar, 2)
        .entrada(QStringLiteral("PRO"), ParamTipo::Integer)
        .entrada(QStringLiteral("QUA"), ParamTipo::VarChar, 20)
        .entrada(QStringLiteral("USU"), ParamTipo::Integer)
        .resposta(2000);
    sp.set(QStringLiteral("EMP"), CupomSATC.CupomEmpresa);
    sp.set(QStringLiteral("COD"), CupomSATC.CupomNotaCodigo);
    sp.set(QStringLiteral("MOD"), CupomSATC.CupomModelo);
    sp.set(QStringLiteral("PRO"), PesqProd.PesqProdProduto);
    sp.set(QStringLiteral("QUA"), caixa.textValue());
    sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
    // The product and the quantity as typed (the procedure decides what it
    // keeps). The line the procedure makes is shown by reading the note's
    // lines again: its number is nobody's to guess.
    const QVariantMap enviado{{QStringLiteral("TIPO"), QStringLiteral("produto")},
                              {QStringLiteral("PRODUTO"), PesqProd.PesqProdProduto},
                              {QStringLiteral("QUANTIDADE"), caixa.textValue()}};
    Db::Envio envio{enviado, QStringLiteral("produto ") + QString::number(PesqProd.PesqProdProduto), {}};
    // The procedure refuses with @CHE other than 'S', saying why in @MEN.
    envio.veredito = Db::Veredito{QStringLiteral("ISNULL(@CHE,'')<>'S'"), QStringLiteral("@MEN")};
    auto recarregar = [this] {
        PagamentosAbrir();
        ItensAbrir();
        CupomTotalizar();
    };
    bool respondeu = false;
    try {
        const bool recusada = NotaMudouRecusa(*comoVista, [&] {
            Db::Gravar(CupomNotaRegistro(nota), QStringLiteral("o produto do cupom"), envio,
                       [&] {
                           return comoVistaEscrever(*comoVista, [&] {
                               sp.executar();
                               respondeu = true;
                               return QVariant();
                           });
                       },
                       Db::Leitura{});
        });
        if (recusada) {
            recarregar();
            return;
        }
    } catch (const DbError& e) {
        // Refused by the procedure, answered or found so by the write's
        // token: its words, and nothing more is done.
        if (e.recusada()) {
            ui::Erro(e.mensagem());
            return;
        }
        // The grid never keeps lines the note does not hold, nor misses one it does.
        try {
            recarregar();
        } catch (const std::exception&) {
        }
        throw;
    }
    if (respondeu) {
        const QString men = sp.get(QStringLiteral("MEN")).asString();
        if (!men.trimmed().isEmpty()) ui::Informar(men);
    }
    recarregar();
}

void TFCupomSATC::CupomPagamentoIncluir()
{
    const std::optional<NotaCondicao> nota = AlteracaoPermitida(true);
    if (!nota) return;
    ParcelaNFeReiniciar();
    ParcelaNFe.ParcelaNFeNota = *nota;
    ParcelaNFe.ParcelaNFeNova = true;
    ParcelaNFe.ParcelaNFeEmpresa = QString::number(CupomSATC.CupomEmpresa);
    ParcelaNFe.ParcelaNFeNumero = QString::number(CupomSATC.CupomNotaCodigo);
    ParcelaNFe.ParcelaNFeModelo = CupomSATC.CupomModelo;
    ParcelaNFe.ParcelaNFeSerie = CupomSATC.CupomSerie;
    ParcelaNFe.Parcela = QStringLiteral("0");
    ParcelaNFe.Vencimento = QDate::currentDate();
    TFParcelaNFe dialogo(this);
    ui::ModalExecutar(dialogo);
    dialogo.hide();
    // Refused by the server: the note moved while the dialog was open.
    if (!ParcelaNFe.ParcelaNFeRecusa.isEmpty()) NotaMudouMostrar(ParcelaNFe.ParcelaNFeRecusa);
    // Whatever became of the write, the list shows what the note holds.
    PagamentosAbrir();
}

void TFCupomSATC::CupomDescontoFreteSair(bool desconto)
{
    // The field of an issued note takes no typing; leaving it writes nothing.
    if (somenteLeitura_) return;
    QLineEdit* campo = desconto ? EDesconto : EFrete;
    const QString digitado = campo->text();
    // After an outcome that could not be read back, what the server holds is
    // read first: a value it already holds is not sent again.
    if (descontoFreteRecarregar_) {
        CupomTotalizar();
        descontoFreteRecarregar_ = false;
        campo->setText(digitado);
    }
    const Money subtotal = campoValor(ESubtotal), valor = campoValor(campo);
    ETotal->setText((campoValor(EFrete) + subtotal - campoValor(EDesconto)).toBr());
    if (CupomSATC.CupomModelo != u"65") return;
    // The value the note holds, as last read: leaving the field unchanged sends nothing.
    if (valor == (desconto ? descontoLido_ : freteLido_)) return;
    // A write of the note whose outcome is unknown is settled first.
    const NotaFiscalChave nota = CupomNotaChave();
    if (!CancelamentoDevido(nota)) Db::Acertar(CupomNotaRegistro(nota));
    const std::optional<NotaCondicao> comoVista = AlteracaoPermitida(true);
    if (!comoVista) return;
    StoredProc sp(&ADOConnection1, QStringLiteral("SP_NOTA_FISCAL_FRETE_SEGURO_NFe"));
    sp.retorno()
        .entrada(QStringLiteral("CNF"), ParamTipo::Integer)
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("MOD"), ParamTipo::VarChar, 2)
        .entrada(QStringLiteral("VAL"), ParamTipo::Decimal, 12, 2)
        .entrada(QStringLiteral("PRO"), ParamTipo::Decimal, 12, 2)
        .entrada(QStringLiteral("TIP"), ParamTipo::Char, 1)
        .resposta(500);
    sp.set(QStringLiteral("CNF"), CupomSATC.CupomNotaCodigo);
    sp.set(QStringLiteral("EMP"), CupomSATC.CupomEmpresa);
    sp.set(QStringLiteral("MOD"), CupomSATC.CupomModelo);
    sp.set(QStringLiteral("VAL"), valor.toSql());
    sp.set(QStringLiteral("PRO"), subtotal.toSql());
    sp.set(QStringLiteral("TIP"), desconto ? QStringLiteral("D") : QStringLiteral("F"));
    // The note's row holds the value; the procedure spreads it over the lines too.
    Db::Leitura leitura(Db::Linha{QStringLiteral("NOTA_FISCAL"), notaLinhaChave(),
                                  {{desconto ? QStringLiteral("NFVALDESC") : QStringLiteral("NFFRETVAL"), valor.toSql()}},
                                  {{QStringLiteral("NFVALDESC"), 2}, {QStringLiteral("NFFRETVAL"), 2}}});
    leitura.alemDasLinhas = QStringLiteral("o procedimento reparte o valor pelas linhas da nota");
    Db::Envio envio{{{QStringLiteral("TIPO"), desconto ? QStringLiteral("desconto") : QStringLiteral("frete")}, {QStringLiteral("VALOR"), valor.toSql()}},
                    QStringLiteral("nota ") + QString::number(nota.numero),
                    {}};
    // The procedure refuses with @CHE 'N', saying why in @MEN.
    envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
    bool respondeu = false;
    try {
        const bool emitida = NotaMudouRecusa(*comoVista, [&] {
            Db::Gravar(CupomNotaRegistro(nota), desconto ? QStringLiteral("o desconto do cupom") : QStringLiteral("o frete do cupom"), envio,
                       [&] {
                           return comoVistaEscrever(*comoVista, [&] {
                               sp.executar();
                               respondeu = true;
                               return QVariant();
                           });
                       },
                       leitura);
        });
        if (emitida) {
            CupomTotalizar();
            return;
        }
    } catch (const DbError& e) {
        // Refused or unknown, the fields and lines show what the server holds,
        // never the typed value as if it were applied.
        try {
            CupomTotalizar();
            ItensAbrir();
        } catch (const DbError&) {
            descontoFreteRecarregar_ = true;
        }
        if (e.incerto()) descontoFreteRecarregar_ = true;
        // Refused by the procedure (answered, or found so by the write's
        // token): its words; the value is not the note's.
        if (e.recusada()) {
            ui::Erro(e.mensagem());
            return;
        }
        throw;
    }
    // A lost answer found written: the fields show what the server holds.
    if (!respondeu) {
        CupomTotalizar();
        ItensAbrir();
        return;
    }
    const QString men = sp.get(QStringLiteral("MEN")).asString();
    if (!men.trimmed().isEmpty()) ui::Informar(men);
    (desconto ? descontoLido_ : freteLido_) = valor;
    ItensAbrir();
}

void TFCupomSATC::EmitidaMostrar()
{
    BBConfirmar->setVisible(false);
    BBImprimir->setVisible(true);
}

std::optional<NotaCondicao> TFCupomSATC::ConfirmarPermitido()
{
    const NotaFiscalChave n = CupomNotaChave();
    CupomNotaSituacao s = CupomSituacaoLer(n);
    MarcasCompletar(s);
    const QString recusa = CupomSituacaoRecusa(s, CupomMovimento::Confirmar);
    if (!recusa.isEmpty()) {
        if (s.existe && (s.emitida || s.anulada())) {
            SomenteLeituraDefinir(true);
            if (s.emitida) EmitidaMostrar();
            else BBConfirmar->setVisible(false);
            if (s.anulada()) BBCancelar->setVisible(false);
        }
        if (s.existe && s.comandoNaFila && !s.emitida && !s.anulada() && !CupomEmissorIniciar())
            ui::Erro(QStringLiteral("Não foi possível iniciar o emissor fiscal: ") + CupomEmissorCaminho());
        ui::Informar(recusa);
        return std::nullopt;
    }
    // A sending may have reached the authority: it tells before anything is
    // written or sent again.
    if (s.incerta() && !AutoridadePerguntar(s, CupomMovimento::Confirmar, true)) return std::nullopt;
    return CupomNotaComoVista(n, s, CupomMovimento::Confirmar);
}

bool TFCupomSATC::AutoridadePerguntar(const CupomNotaSituacao& s, CupomMovimento m, bool avisar)
{
    const bool confirmar = m == CupomMovimento::Confirmar;
    StatusMostrar(QStringLiteral("Consultando o cupom na SEFAZ"), true);
    const CupomAutoridadeSituacao a = CupomAutoridadeConsultar(s);
    const QString rotulo = QStringLiteral("Código do Status ") + QString::number(a.retorno.situacao()) + QStringLiteral(" - ")
        + a.retorno.xMotivo;
    switch (a.estado) {
    case CupomAutoridadeSituacao::NaoConsta:
        if (!confirmar) StatusMostrar(QString(), false);
        return true;
    case CupomAutoridadeSituacao::Autorizada:
        CupomAutorizacaoRegistrar(a.chave, a.retorno, tela());
        EmitidaMostrar();
        SomenteLeituraDefinir(true);
        if (avisar)
            ui::Informar(confirmar ? QStringLiteral("Este cupom já foi emitido.")
                                   : QStringLiteral("Este cupom já foi emitido e não pode ser alterado."));
        return false;
    case CupomAutoridadeSituacao::CanceladaOuDenegada: {
        StatusMostrar(rotulo, true);
        // Recorded as the authority holds it: the receipt does not reopen it.
        QString texto;
        try {
            texto = CupomSituacaoAutoridadeRegistrar(a.chave, a.retorno);
        } catch (const DbError& e) {
            texto = rotulo + QLatin1Char('\n') + e.mensagem();
        }
        if (avisar) ui::Erro(texto);
        if (CupomSituacaoLer(CupomNotaChave()).anulada()) {
            SomenteLeituraDefinir(true);
            BBConfirmar->setVisible(false);
            BBCancelar->setVisible(false);
        }
        return false;
    }
    case CupomAutoridadeSituacao::Desconhecida:
        break;
    }
    StatusMostrar(CupomResultadoDesconhecido(), true);
    if (avisar)
        ui::Erro(QStringLiteral("Não foi possível consultar este cupom na SEFAZ: o resultado do último envio ainda não é conhecido e nada foi "
                                "alterado. ")
                 + (confirmar ? QStringLiteral("Confirme de novo quando a SEFAZ responder.\n")
                              : QStringLiteral("O cupom só pode ser alterado quando a SEFAZ responder que não o recebeu.\n"))
                 + a.motivo);
    return false;
}

void TFCupomSATC::MarcasCompletar(CupomNotaSituacao& s)
{
    // A cancellation's storing still owed is the cancellation's to store.
    if (!s.marcasFaltando() || CancelamentoDevido(CupomNotaChave())) return;
    try {
        if (CupomMarcasCompletar(s)) MProcessos->appendPlainText(QStringLiteral("Registro do cupom emitido completado."));
        else if (!s.xmlGuardado)
            MProcessos->appendPlainText(QStringLiteral("O XML autorizado deste cupom não está guardado nem nesta estação: será guardado pela "
                                                       "estação que tem o arquivo."));
    } catch (const DbError& e) {
        MProcessos->appendPlainText(QStringLiteral("Erro ao completar o registro do cupom emitido: ") + e.mensagem());
        StatusMostrar(CupomVendaDeOutraNota(e)
                          ? e.mensagem()
                          : QStringLiteral("O registro deste cupom emitido está incompleto: será completado ao abrir o cupom de novo ou ao pressionar F10."),
                      true);
    }
    s = CupomSituacaoLer(CupomNotaChave());
}

void TFCupomSATC::SomenteLeituraDefinir(bool sim)
{
    somenteLeitura_ = sim;
    for (Grade* g : {GItens, GPagamentos}) {
        g->edicaoConcluir();
        g->tabela()->setEditTriggers(sim ? QAbstractItemView::NoEditTriggers
                                         : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
        g->definirBotoes(0, sim ? QStringList() : QStringList{QStringLiteral("Excluir")});
    }
    for (QLineEdit* e : {EDocumento, ECliente, EDesconto, EFrete}) e->setReadOnly(sim);
    LProdutos->setEnabled(!sim);
    LCondicao->setEnabled(!sim);
}

std::optional<NotaCondicao> TFCupomSATC::AlteracaoPermitida(bool avisar)
{
    QString recusa;
    if (somenteLeitura_) {
        recusa = QStringLiteral("Este cupom já foi emitido ou cancelado e não pode ser alterado.");
    } else {
        const NotaFiscalChave n = CupomNotaChave();
        const CupomNotaSituacao s = CupomSituacaoLer(n);
        recusa = CupomSituacaoRecusa(s, CupomMovimento::Alterar);
        if (!recusa.isEmpty()) SituacaoAplicar(s);
        // Not marked issued, but the authority may hold it: the rows and
        // totals must stay those of the document it may have authorised.
        if (recusa.isEmpty() && s.incerta() && !AutoridadePerguntar(s, CupomMovimento::Alterar, avisar)) return std::nullopt;
        if (recusa.isEmpty()) return CupomNotaComoVista(n, s, CupomMovimento::Alterar);
    }
    if (avisar) ui::Informar(recusa);
    return std::nullopt;
}

void TFCupomSATC::SituacaoAplicar(const CupomNotaSituacao& s)
{
    if (!s.existe || !(s.emitida || s.anulada())) return;
    SomenteLeituraDefinir(true);
    if (s.emitida) EmitidaMostrar();
}

bool TFCupomSATC::NotaMudouRecusa(const NotaCondicao& condicao, const std::function<void()>& escrever)
{
    try {
        escrever();
        return false;
    } catch (const DbError& e) {
        const QString motivo = condicao.motivo(e);
        if (motivo.isEmpty()) throw;
        NotaMudouMostrar(motivo);
        return true;
    }
}

bool TFCupomSATC::NotaAlterar(const NotaCondicao& condicao, const std::function<void()>& postar)
{
    try {
        return NotaMudouRecusa(condicao, postar);
    } catch (const DbError& e) {
        // The same change, sent from an earlier opening and found written
        // only now: nothing went, and the rows hold it. The grids and the
        // note's totals follow that write, as they would have then.
        if (!Db::AnteriorIgualDe(e)) throw;
        ui::ExcecaoMostrar(e);
        return false;
    }
}

void TFCupomSATC::NotaMudouMostrar(const QString& motivo)
{
    // The batch's condition refused the note as it was read before the
    // question or dialog: the form shows it as it stands now (issued or
    // cancelled, nothing more to change; queued or being sent, the next
    // change asks again).
    try {
        SituacaoAplicar(CupomSituacaoLer(CupomNotaChave()));
    } catch (const DbError&) {
    }
    ui::Informar(motivo + QStringLiteral(" Nada foi gravado."));
}

void TFCupomSATC::ConfirmarFalhou(const QString& motivo, bool mudou)
{
    StatusMostrar(motivo, true);
    // The note moved since Confirm read it (another workstation): told as it
    // is, with no promise that confirming again issues it.
    if (mudou) {
        bool aindaNaoEmitida = false;
        try {
            const CupomNotaSituacao s = CupomSituacaoLer(CupomNotaChave());
            SituacaoAplicar(s);
            aindaNaoEmitida = !s.emitida;
        } catch (const DbError&) {
        }
        ui::Informar(aindaNaoEmitida ? QStringLiteral("O cupom não foi emitido: nada foi enviado à SEFAZ.\n") + motivo : motivo);
        return;
    }
    // A note issued meanwhile (another workstation) refuses the header: it is
    // shown as issued, with nothing more to confirm.
    bool emitida = false;
    try {
        emitida = CupomSituacaoLer(CupomNotaChave()).emitida;
    } catch (const DbError&) {
    }
    if (emitida) {
        SomenteLeituraDefinir(true);
        EmitidaMostrar();
        ui::Informar(QStringLiteral("Este cupom já foi emitido.\n") + motivo);
        return;
    }
    // The note keeps what the server stored; nothing was sent to the
    // authority, and the operator confirms again.
    ui::Erro(CupomNaoEmitido(motivo));
}

void TFCupomSATC::BBConfirmarClick()
{
    CupomSATCVariaveis& c = CupomSATC;
    // An issued note is never confirmed, rebuilt or stored again, whatever
    // the buttons show (Enter and F10 reach here too). A write to the note
    // whose outcome is still unknown is settled first. While a Confirm runs
    // the next does nothing; once this showing has the authorisation, F10
    // and Enter complete the marks that did not land and say the coupon is
    // issued.
    if (c.CupomOcupado && !CupomNFCe.CupomAutorizado) return;
    CupomComprovanteTentar();
    if (!CancelamentoDevido(CupomNotaChave())) {
        // What an earlier Confirm's header left, once known, is what the form read.
        cabecalho_.acertar();
        Db::Acertar(CupomNotaRegistro(CupomNotaChave()));
    }
    const std::optional<NotaCondicao> comoLida = ConfirmarPermitido();
    if (!comoLida) return;
    // A cell being typed is posted now, and every line's write still unknown
    // settled and told, before anything of the issue is sent.
    GItens->edicaoConcluir();
    GPagamentos->edicaoConcluir();
    try {
        linhasAcertar();
    } catch (const DbError& e) {
        ui::Erro(CupomNaoEmitido(e.mensagem()));
        return;
    }
    // 1.
    if (itens_.linhas.empty()) {
        ui::Informar(QStringLiteral("Nenhum produto informado!"));
        return;
    }
    // 2.
    StatusMostrar(QStringLiteral("Aguarde gerando Cupom Fiscal"), true);
    GItens->edicaoConcluir();
    // 3.
    QString digitos;
    const QString recusa = CupomDocumentoConferir(EDocumento->text(), &digitos);
    if (!recusa.isEmpty()) {
        ui::Informar(recusa);
        EDocumento->setFocus();
        return;
    }
    c.CupomDocumento = digitos;
    // 4. The totals recomputed on the server: a failure stops Confirm before anything of it is sent.
    try {
        BBAtualizarClick();
    } catch (const DbError& e) {
        ConfirmarFalhou(e.mensagem());
        return;
    }
    // Deleted meanwhile (another workstation): its totals are nobody's, nothing of Confirm is sent.
    if (!notaLida_) {
        ui::Erro(QStringLiteral("O cupom não foi emitido: nada foi enviado à SEFAZ.\nEsta nota fiscal não existe mais no servidor."));
        return;
    }
    // 5.
    if (campoValor(ETotal) != pagamentoTotal()) {
        ui::Informar(QStringLiteral("O pagamento informado esta diferente do total do cupom!"));
        return;
    }
    // 6.
    if (c.CupomOcupado) return;
    c.CupomOcupado = true;
    StatusMostrar(QStringLiteral("Aguarde gerando Cupom Fiscal ") + c.CupomDocumentoRotulo, true);
    repaint();
    // A note without its customer cannot go to the server's header.
    if (c.CupomClienteCodigo.isEmpty()) {
        c.CupomOcupado = false;
        StatusMostrar(QStringLiteral("Cliente da nota não informado!"), true);
        ui::Informar(QStringLiteral("Cliente da nota não informado!"));
        return;
    }
    const QString documento = EDocumento->text();
    bool cotaEmissor = false;
    try {
        // 7.
        const CupomFinalCampos campos{ECliente->text(), documento, campoValor(ETotal), campoValor(ESubtotal)};
        CupomCabecalhoGravar(cabecalho_, campos, *comoLida);
        // 8. The checks rebuild the note's criticisms from its rows, under the
        // note's record, in one transaction with the condition that the note
        // is still unissued: running them again rebuilds the same.
        Db::Gravar(CupomNotaRegistro(CupomNotaChave()), QStringLiteral("as críticas do cupom"),
                   Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("críticas")}}, QStringLiteral("nota ") + QString::number(c.CupomNotaCodigo), {}},
                   [&] {
                       return comoVistaEscrever(*comoLida, [&] {
                           DM1->Executar(QStringLiteral("EXEC SP_NOTA_FISCAL_CRITICA_PROD ") + QString::number(c.CupomEmpresa) + QLatin1Char(',')
                                         + SqlTexto(c.CupomModelo) + QLatin1Char(',') + QString::number(c.CupomNotaCodigo));
                           return QVariant();
                       });
                   },
                   Db::Leitura{});
        CriticasAbrir();
        if (MCriticas->rowCount() > 0) {
            PCPrincipal->setTabVisible(PCPrincipal->indexOf(TSErro), true);
            PCPrincipal->setCurrentWidget(TSErro);
            c.CupomOcupado = false;
            return;
        }
        // 9.
        PCPrincipal->setTabVisible(PCPrincipal->indexOf(TSErro), false);
        PCPrincipal->setCurrentWidget(TSRetorno);
        cotaEmissor = CupomDocumentoGravar(cabecalho_, documento, &*comoLida) == u"S";
    } catch (const std::exception& e) {
        c.CupomOcupado = false;
        const auto* erro = dynamic_cast<const DbError*>(&e);
        if (erro && CabecalhoMudou(*erro)) return;
        const QString mudou = erro ? comoLida->motivo(*erro) : QString();
        ConfirmarFalhou(!mudou.isEmpty() ? mudou : erro ? erro->mensagem() : QString::fromUtf8(e.what()), !mudou.isEmpty());
        return;
    }
    // 10.
    if (cotaEmissor) {
        c.CupomOcupado = false;
        CupomComandoRegistrar();
        return;
    }
    // 11.
    CupomNFCeEntrada entrada;
    entrada.itens = itens_;
    entrada.pagamentos = pagamentos_;
    entrada.frete = campoValor(EFrete);
    entrada.documento = documento;
    entrada.clienteNome = ECliente->text();
    entrada.imprimirDireto = CBDireto->isChecked();
    entrada.visualizarCupom = CBVisualizar->isChecked();
    CupomNFCeEmitir(entrada, tela());
    // The buyer's document again and the print choice: each sets a value, so
    // a lost answer is read back from its row; a failure is told and the
    // issue stands. Only a note this issue recorded takes the document
    // again: one another workstation recorded first keeps the document it
    // was authorised with, and one not authorised holds it from before the sending.
    try {
        if (CupomNFCe.CupomAutorizado && !CupomNFCe.CupomEmitidaPorOutra) CupomDocumentoGravar(cabecalho_, documento, nullptr);
    } catch (const DbError& e) {
        if (!CabecalhoMudou(e)) ui::Erro(e.mensagem());
        return;
    }
    try {
        const int previe = CBDireto->isChecked() ? 0 : 1;
        const Db::Linha escolha{QStringLiteral("EMPRESA_SAT"), {{QStringLiteral("EMPCOD"), c.CupomEmpresa}}, {{QStringLiteral("PREVIE"), previe}}};
        ComoLidoGravar(impressao_, Db::Registro(QStringLiteral("impressão do cupom"), {c.CupomEmpresa}), QStringLiteral("a escolha de impressão do cupom"),
                       Db::Envio{escolha.enviado, QString(), {}}, escolha.enviado,
                       [&] {
                           DM1->Executar(QStringLiteral("Update EMPRESA_SAT SET PREVIE=") + QString::number(previe) + QStringLiteral(" Where EMPCOD=")
                                         + QString::number(c.CupomEmpresa));
                           return QVariant();
                       },
                       Db::ConferirLinhaAcima(escolha));
    } catch (const DbError& e) {
        // The company keeps one choice: the same one, sent after an earlier
        // coupon and found written only now (nothing went), is that write,
        // told as written; this coupon is issued, nothing is to be confirmed again.
        if (const Db::Anterior* a = Db::AnteriorIgualDe(e)) ui::Informar(Db::MensagemAnterior(a->oQue, a->documento, true));
        else if (!ImpressaoMudou(e)) ui::Erro(e.mensagem());
    }
}

bool TFCupomSATC::CabecalhoMudou(const DbError& e)
{
    if (!ComoLidoAlterado(e)) return false;
    const QString oQue = colunaAlteradaNome(e);
    // The server's values shown and taken as read: Confirm again writes over them.
    try {
        SqlQuery q(&ADOConnection1);
        q.setText(notaLeituraSql());
        q.open();
        if (!q.isEmpty()) {
            cabecalho_.ler({{QStringLiteral("NFNOME"), q.field(QStringLiteral("NFNOME")).value()},
                            {QStringLiteral("NFCNPJCPF"), q.field(QStringLiteral("NFCNPJCPF")).value()},
                            {QStringLiteral("NFVALTOTAL"), cabecalho_.valor(QStringLiteral("NFVALTOTAL"))},
                            {QStringLiteral("USUCOD"), q.field(QStringLiteral("USUCOD")).value()}});
            CupomSATC.CupomClienteNome = q.field(QStringLiteral("NFNOME")).asString();
            CupomSATC.CupomDocumento = q.field(QStringLiteral("NFCNPJCPF")).asTrimmed();
            ECliente->setText(CupomSATC.CupomClienteNome);
            EDocumento->setText(CupomSATC.CupomDocumento);
        }
        q.close();
        // The total is the recompute's: Confirm recomputes it first.
        if (oQue == u"o total do cupom") CupomTotalizar();
    } catch (const DbError&) {
    }
    const QString texto = QStringLiteral("Os dados do cupom foram alterados em outra estação depois de lidos aqui (") + oQue
        + QStringLiteral("): o que esta estação gravaria sobre eles não foi gravado. Os dados do servidor foram carregados; confira");
    if (CupomNFCe.CupomAutorizado) ui::Informar(QStringLiteral("O cupom foi emitido.\n") + texto + QLatin1Char('.'));
    else ConfirmarFalhou(texto + QStringLiteral(" e confirme de novo."), true);
    return true;
}

bool TFCupomSATC::ImpressaoMudou(const DbError& e)
{
    if (!ComoLidoAlterado(e)) return false;
    try {
        SqlQuery q(&ADOConnection1);
        q.setText(notaLeituraSql());
        q.open();
        if (!q.isEmpty()) {
            const QVariant previe = q.field(QStringLiteral("PREVIE")).value();
            impressao_.ler({{QStringLiteral("PREVIE"), previe}});
            CupomSATC.CupomPreVisualizar = previe.toInt();
            CBVisualizar->setChecked(CupomSATC.CupomPreVisualizar != 0);
            CBDireto->setChecked(CupomSATC.CupomPreVisualizar != 1);
        }
        q.close();
    } catch (const DbError&) {
    }
    ui::Informar(QStringLiteral("A escolha de impressão do cupom foi alterada em outra estação enquanto este cupom era emitido: a desta estação "
                                "não foi gravada e a de lá foi carregada."));
    return true;
}
