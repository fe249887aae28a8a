/*
 * Start-up reads for the sale screen, each standing alone. The terminal number comes from a
 * name=value file and the workstation options from the ini. A session can be opened from a
 * fixed-width start parameter once ParametroInicialDecodificar has split it. The rest are database
 * reads: the lowest company, the sale configuration flag, the user's rights on the customer module
 * and whether the user may work for a company. SessaoPorParametro writes to Sessao only when the
 * user row is found.
 */
#include "UInicio.h"

#include "UDMPE.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/ULogin.h"
#include "platform/db/Gravacao.h"
#include "platform/ui/Ui.h"
#include "core/UFunctions.h"
#include "platform/db/SqlQuery.h"
#include "platform/ini/IniFile.h"

#include <QFile>
#include <stdexcept>

namespace {
// The text is trimmed before parsing: " 7 " gives 7, while empty or non-numeric text throws with
// the text in the message.
int inteiroExigir(const QString& texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok) throw std::runtime_error(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto).toStdString());
    return n;
}
}

int TerminalNumeroLer(const QString& arquivo)
{
    QFile f(arquivo);
    // A missing or unreadable file means terminal 1. A file without the name leaves valor empty,
    // which then throws in inteiroExigir.
    if (!f.exists()) return 1;
    if (!f.open(QIODevice::ReadOnly)) return 1;
    const QString texto = IniFile::decode(f.readAll());
    QString valor;
    // Lines are split on '\n' with a trailing '\r' dropped, so CRLF files match too. The name is
    // compared case-insensitively, the first match wins and the value is everything after the
    // first '='. For example, "c:\confterminal=3" gives 3.
    for (QString linha : texto.split(QLatin1Char('\n'))) {
        if (linha.endsWith(QLatin1Char('\r'))) linha.chop(1);
        const int igual = linha.indexOf(QLatin1Char('='));
        if (igual < 0) continue;
        if (linha.left(igual).compare(QLatin1String("C:\\ConfTerminal"), Qt::CaseInsensitive) == 0) {
            valor = linha.mid(igual + 1);
            break;
        }
    }
    return inteiroExigir(valor);
}

OpcoesEstacao OpcoesIniLer(const QString& ini)
{
    const IniFile f(ini);
    OpcoesEstacao o;
    // Each option falls back to its default when absent: the [Telas] switches default on and the
    // [Conf] ones off.
    o.OpcaoTransferencias = f.readBool(QStringLiteral("Telas"), QStringLiteral("transf"), true);
    o.EnderecoEntregaVisivel = f.readBool(QStringLiteral("Telas"), QStringLiteral("EndEtreg"), true);
    o.IndicadorTitulo = f.readString(QStringLiteral("Telas"), QStringLiteral("DescInd"), QStringLiteral("Indicador"));
    o.OpcaoVendedorCliente = f.readBool(QStringLiteral("Telas"), QStringLiteral("VENCLI"), true);
    o.AltTotal = f.readBool(QStringLiteral("Telas"), QStringLiteral("AltTotal"), true);
    o.OpcaoExclVendP = f.readBool(QStringLiteral("Conf"), QStringLiteral("ExclVendP"), false);
    o.CalculoJurosVisivel = f.readBool(QStringLiteral("Conf"), QStringLiteral("CalculoJur"), false);
    o.OpcaoPagAut = f.readBool(QStringLiteral("Conf"), QStringLiteral("PagAut"), false);
    return o;
}

bool ParametroInicialHabilitado(const QString& ini)
{
    return IniFile(ini).readBool(QStringLiteral("Inicio"), QStringLiteral("ParametroInicial"), false);
}

ParametroInicial ParametroInicialDecodificar(const QString& parametro)
{
    ParametroInicial p;
    // Only an empty parameter counts as absent; it is then also invalid.
    p.presente = !parametro.isEmpty();
    if (!p.presente) return p;
    bool ok1 = false, ok2 = false;
    // Fixed columns: characters 1-10 "        12" and 11-20 "         3" give user 12 and company
    // 3. A parameter shorter than 11 characters has an empty company part, which fails toInt and
    // makes the result invalid.
    p.usuario = parametro.mid(0, 10).trimmed().toInt(&ok1);
    p.empresa = parametro.mid(10, 10).trimmed().toInt(&ok2);
    p.nome = parametro.mid(20, 50).trimmed();
    // Valid needs both codes numeric, a user above zero and a non-empty name. The company is not
    // range-checked.
    p.valido = ok1 && ok2 && p.usuario > 0 && !p.nome.isEmpty();
    return p;
}

bool SessaoPorParametro(const ParametroInicial& p)
{
    if (!p.valido) return false;
    // The code was parsed as a number and the name goes in as a literal. The
    // token table is prepared in the same batch, as the login does.
    SqlQuery& q = DM1->ADOQExecut;
    q.clear();
    // One batch holds three parts, run by openAll: the token preparation, the user lookup and the
    // write-situation query. The situation is the last extra result set, or an empty one when the
    // batch gave none.
    q.add(Db::GravacaoPreparoSql());
    q.add(QStringLiteral("select ISNULL(VENDEDOR,0) VEND from USUARIO where USUCOD=") + QString::number(p.usuario)
          + QStringLiteral(" and USUARIO=") + SqlTexto(p.nome) + QStringLiteral(";"));
    q.add(Db::GravacaoSituacaoSql());
    q.openAll();
    // Taken before close, since the user check below may return early and close the query.
    const ResultSet situacao = q.moreResults().empty() ? ResultSet{} : q.moreResults().back();
    // No such user: its result set is empty (or absent, ahead of the table's row).
    if (q.isEmpty() || !q.hasField(QStringLiteral("VEND"))) {
        q.close();
        return false;
    }
    const QString vend = q.field(QStringLiteral("VEND")).asTrimmed();
    q.close();
    // A failed preparation of the session's writes only shows the administrator message; the
    // session is still opened below.
    if (!GravacaoDaSessaoPreparar(situacao, p.usuario)) ui::Erro(Db::MensagemGravacaoTabelaAdministrador());
    Sessao.UsuarioCodigo = p.usuario;
    Sessao.EmpresaCodigo = p.empresa;
    Sessao.UsuarioNome = p.nome;
    // ISNULL already turns a missing seller into 0; an empty text is also stored as "0".
    Sessao.UsuarioVendedor = vend.isEmpty() ? QStringLiteral("0") : vend;
    Sessao.LoginEfetuado = true;
    return true;
}

int EmpresaMinimaLer()
{
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT MIN(EMPCODIGO) EMPCODIGO FROM EMPRESA "));
    const int n = int(q.field(QStringLiteral("EMPCODIGO")).asInt());
    q.close();
    return n;
}

QString VendaConfiguracaoLer()
{
    StoredProc& sp = DMPE->ADOSPConfig;
    // Run without inputs; only the trimmed output N04 is returned.
    sp.executar();
    return sp.get(QStringLiteral("N04")).asTrimmed();
}

void AcessoClienteLer()
{
    SqlQuery q(&DM1->ADOConnection1);
    // The rights row of the session user for module 1. Of its columns, only ALTERAR and CONSULT
    // are kept in Venda.
    q.add(QStringLiteral("Select INCLUIR,ALTERAR,EXCLUIR,CONSULT,USUACESSA from ACESSO"));
    q.add(QStringLiteral("where USUCOD=:USUCOD and MODULO=:COD"));
    q.setParam(QStringLiteral("USUCOD"), Sessao.UsuarioCodigo);
    q.setParam(QStringLiteral("COD"), 1);
    q.open();
    Venda.AcessoClienteAlterar = q.field(QStringLiteral("ALTERAR")).asTrimmed();
    Venda.AcessoClienteConsultar = q.field(QStringLiteral("CONSULT")).asTrimmed();
}

bool UsuarioEmpresaAcessa(int usuario, int empresa)
{
    // The batch starts @LOC at 'N', sets it to 'S' when a USUARIO_EMPRESA row exists for the pair,
    // and selects it as LOC.
    SqlQuery& q = DM1->Abrir(QStringList{
        QStringLiteral("DECLARE @LOC CHAR(1)='N'"),
        QStringLiteral("if exists(select USUCOD from USUARIO_EMPRESA where USUCOD=") + QString::number(usuario)
            + QStringLiteral(" and EMPCODIGO=") + QString::number(empresa) + QStringLiteral(") SET @LOC='S'"),
        QStringLiteral("Select @LOC LOC")});
    Venda.ProcStatus = q.field(QStringLiteral("LOC")).asTrimmed();
    q.close();
    // Anything but "N" counts as access.
    return Venda.ProcStatus != QLatin1String("N");
}
