#include "UMultFunct.h"

#include "core/PassosDevidos.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "customers/UPesqClie.h"
#include "platform/db/DbError.h"
#include "history/VendaRegistro.h"
#include "platform/db/Condicao.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/report/Report.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <map>
#include <set>
#include <utility>

// Shared in both directions: the dialog reads the mode, document, company, current seller or
// indicator and item from it, and writes MultFunctConfirmado, MultFunctCodigo (credit) and
// MultFunctPedido (new customer) back for the caller.
MultFunctDados MultFunct;
TFMultFunct* FMultFunct = nullptr;

namespace {
// The sale's seller or indicator as the server holds it now: the sale's own
// column, and how many of its lines (sold, returned) still name another.
QVariantMap VendaNomeLer(const QString& sql, const QVariantMap& p)
{
    // Only numbers of the code go into the statement.
    const ResultSet r = Db::LeituraExecutar(QString(sql).arg(QString::number(p.value(QStringLiteral("EMP")).toLongLong()),
                                                             QString::number(p.value(QStringLiteral("PED")).toLongLong()),
                                                             QString::number(p.value(QStringLiteral("COD")).toLongLong())),
                                            {});
    // A sale missing on the server throws instead of returning an empty map, so VendedorVale and
    // IndicadorVale never compare against absent values.
    if (r.linhas.empty()) throw DbError(QString::fromUtf8("a venda não foi lida"), {}, {}, true);
    QVariantMap v;
    // Every column name is upper-cased and its value read as an integer; the callers select only
    // integer aliases, so a row V=12, I=0, D=3 gives the map {"V":12,"I":0,"D":3}.
    for (int i = 0; i < r.colunas.size(); ++i) v[r.colunas.at(i).toUpper()] = r.linhas.front().value(i).toLongLong();
    return v;
}

// True only when the sale's VENDEDOR already equals COD, no sold line names another seller and,
// when DEVOLVIDOS is set, no returned line does either. Example: COD 7 with V=7, I=0, D=2 gives
// true without DEVOLVIDOS and false with it. isnull(...,0) makes a NULL seller count as 0, so COD
// 0 matches NULL columns.
bool VendedorVale(const QVariantMap& p)
{
    const QVariantMap v = VendaNomeLer(
        QStringLiteral("select isnull(VENDEDOR,0) V,"
                       "(select count(*) from SAIDA_PROD P where P.EMPCODIGO=%1 and P.PEDIDO=%2 and isnull(P.VENDCOD,0)<>%3) I,"
                       "(select count(*) from SAIDA_PROD_ENT E where E.EMPCODIGO=%1 and E.PEDIDO=%2 and isnull(E.VENDCOD,0)<>%3) D "
                       "from SAIDA where EMPCODIGO=%1 and PEDIDO=%2"),
        p);
    return v[QStringLiteral("V")].toLongLong() == p.value(QStringLiteral("COD")).toLongLong() && v[QStringLiteral("I")].toLongLong() == 0
           && (!p.value(QStringLiteral("DEVOLVIDOS")).toBool() || v[QStringLiteral("D")].toLongLong() == 0);
}

// Sold lines are not counted here because the indicator change writes only SAIDA and the returned
// lines (MultFunctIndicadorSql).
bool IndicadorVale(const QVariantMap& p)
{
    const QVariantMap v = VendaNomeLer(
        QStringLiteral("select isnull(VENDEXTR,0) V,case when isnull(COMISSIND,0)=0 then 0 else 1 end C,"
                       "(select count(*) from SAIDA_PROD_ENT E where E.EMPCODIGO=%1 and E.PEDIDO=%2 and "
                       "isnull(E.CODINDICADOR,0)<>%3) D from SAIDA where EMPCODIGO=%1 and PEDIDO=%2"),
        p);
    const qint64 codigo = p.value(QStringLiteral("COD")).toLongLong();
    // With COD 0 the commission must be zero as well, because clearing the indicator also sets
    // COMISSIND to 0: V=0 with C=1 gives false, so the clearing batch is still sent.
    return v[QStringLiteral("V")].toLongLong() == codigo && (!p.value(QStringLiteral("DEVOLVIDOS")).toBool() || v[QStringLiteral("D")].toLongLong() == 0)
           && (codigo != 0 || v[QStringLiteral("C")].toLongLong() == 0);
}

// A write of this dialog: its statements in one batch and one transaction,
// under the record they change; `comoLido`, the rows it writes over as the
// dialog read them, refuse it whole when another workstation changed them.
Db::Gravacao LoteGravar(const QString& registro, const QString& oQue, const Db::Envio& envio, const QString& lote,
                        const Db::Leitura& leitura, const std::vector<ComoLido>& comoLido = {})
{
    // Db::Gravar receives the record key, the description, what is sent, a writer and the rows
    // that show the write done; the writer wraps the batch in ComoLidoEscrever so the as-read
    // conditions in comoLido go with it.
    return Db::Gravar(
        registro, oQue, envio,
        [&] {
            ComoLidoEscrever(comoLido, [&] {
                // With SET XACT_ABORT ON any run-time error, including the THROW of a guard
                // statement at the head of the batch, rolls back the whole transaction, so a
                // refused batch leaves no partial change.
                DM1->Executar(QStringLiteral("SET XACT_ABORT ON\nBEGIN TRANSACTION\n") + lote + QStringLiteral("\nCOMMIT TRANSACTION"));
                return QVariant();
            });
            // These batches give no value back to the caller, so the writer returns an invalid
            // QVariant (the credit's writer, by contrast, returns @COD).
            return QVariant();
        },
        leitura);
}

// The sale's row as the dialog's writes name it.
Db::Linha VendaLinha(int empresa, qint64 pedido, QVariantMap enviado)
{
    // The row is named by EMPCODIGO and PEDIDO, and `enviado` lists the columns it should hold
    // after the write; callers pass an empty map when the row itself is the only mark.
    return Db::Linha{QStringLiteral("SAIDA"), {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), pedido}}, std::move(enviado)};
}

// A change of the sale's seller or indicator and its audit line, one
// transaction under the sale's record. `vale` tells whether the sale already
// holds what is sent: then nothing changes and nothing is sent.
Db::Gravacao VendaAlteracaoGravar(int empresa, qint64 pedido, const QString& oQue, const QVariantMap& enviado, const QString& documento,
                                  const QString& lote, const std::function<bool()>& vale, const std::vector<ComoLido>& comoLido = {})
{
    // The order matters: the record's own earlier write is checked first, so a write this program
    // already made is reported as jaGravada rather than as "nothing changed" by `vale`.
    const QString reg = Db::VendaRegistro(empresa, pedido);
    Db::Gravacao g;
    if (Db::JaGravada(reg, enviado)) {
        g.jaGravada = true;
        return g;
    }
    // `vale` queries the server (VendaNomeLer), so it can throw when the sale is no longer there;
    // it runs only when no earlier write of the same content is known.
    if (vale()) {
        ui::Informar(QString::fromUtf8("A venda já está assim no servidor: nada foi alterado."));
        g.nadaMudou = true;
        return g;
    }
    // The empty Db::Leitura names no row for this write; the seller's or indicator's rows as read
    // travel in comoLido instead.
    return LoteGravar(reg, oQue, Db::Envio{enviado, documento, {}}, lote, Db::Leitura{}, comoLido);
}

// One write of the dialog over rows it read, by the record's rule: its
// earlier writes of the record still unknown are settled first, every row
// following their outcome (the first row settles, the others follow it);
// then `gravar` builds its batch from the rows as read now, and each row
// follows this write.
Db::Gravacao LidasGravar(const std::vector<MultFunctLida>& linhas, const QString& registro, const QVariantMap& enviado,
                         const std::function<Db::Gravacao()>& gravar)
{
    // The first row settles the record's unknown earlier write with the others passed as
    // followers; with an empty list nothing is settled and `gravar` runs directly.
    std::vector<ComoLidoLinha*> seguem;
    for (size_t i = 1; i < linhas.size(); ++i) seguem.push_back(linhas[i].linha);
    if (!linhas.empty()) linhas.front().linha->acertar(registro, enviado, seguem);
    // Declared before it is assigned so the lambda can call itself through the reference; it lives
    // only for this call.
    std::function<Db::Gravacao(size_t)> seguir;
    // Each row's ComoLidoSeguir wraps the next: with rows A and B, seguir(0) runs
    // ComoLidoSeguir(A, …, seguir(1)), which runs ComoLidoSeguir(B, …, seguir(2)), which calls
    // `gravar`; so the batch is built innermost, after every row has followed.
    seguir = [&](size_t i) {
        if (i == linhas.size()) return gravar();
        return ComoLidoSeguir(*linhas[i].linha, registro, linhas[i].colunas, [&] { return seguir(i + 1); });
    };
    return seguir(0);
}

// A number as read: an amount once the row followed a write of it.
qint64 LidoNumero(const ComoLidoLinha& l, const QString& coluna) { return Money::fromVariant(l.valor(coluna)).inteiro(); }
} // namespace

namespace {
// Every number spliced into the statements below passes through here, so only its decimal digits
// and sign reach the SQL text.
QString nMult(qint64 v) { return QString::number(v); }
} // namespace

// The total and the customer's name have no alias and are read by position as the last two columns
// (CancelamentoRelatorio). Total: (SAIDVALPROD+VALFRETCOB+TOTSERV) less (VALDESCADI+VALHAVER),
// e.g. 100+10+5 less 3+2 gives 110. The name is DESCCLIE unless that is '', then CLIENOME.
const QString CancelVendSql = QStringLiteral(
    "Select\n"
    "PEDIDO,SAIDATA,SAIDA.CLIECODIGO,\n"
    "DATCANCEL,MOTIVCANCEL,USUARIO,TIPSAIDNOME,\n"
    "((SAIDVALPROD+VALFRETCOB+TOTSERV)-(VALDESCADI+VALHAVER)),\n"
    "case DESCCLIE when '' then CLIENOME else DESCCLIE end\n"
    "From SAIDA\n"
    "left join CLIENTE on SAIDA.CLIECODIGO = CLIENTE.CLIECODIGO\n"
    "left join USUARIO on USUCODCAN = USUARIO.USUCOD\n"
    "left join TIPO_SAIDA on SAIDTIP = TIPSAID\n"
    "Where\n"
    "SAIDA.EMPCODIGO = :EMPCODIGO and\n"
    "SAIDA.PEDIDO = :PEDIDO ");

// Picks the procedure by mode: "TTPE" the payable title's, which also takes the user; "TEE" the
// entry's; any other mode the sale's. Example: sale, origin 1, document 345, store 2 gives "EXEC
// SP_VENDA_TRANSF_LOJA 1,345,2".
QString MultFunctTransferirSql(const QString& modo, int origem, qint64 documento, int loja, int usuario)
{
    if (modo == u"TTPE")
        return QStringLiteral("exec SP_TIT_PAG_ALTERAR_LOJA ") + nMult(origem) + u',' + nMult(documento) + u',' + nMult(loja) + u',' + nMult(usuario);
    const QString proc = modo == u"TEE" ? QStringLiteral("EXEC SP_ENTRADA_TRANSF_LOJA ") : QStringLiteral("EXEC SP_VENDA_TRANSF_LOJA ");
    return proc + nMult(origem) + u',' + nMult(documento) + u',' + nMult(loja);
}

// Both modes set CLIECODIGO and CLIEFAT to the same code. "Clie" also blanks DESCCLIE, so the sale
// shows the registered name; the other mode keeps DESCCLIE and moves the sale's
// LIBERACAO_PROCESSOS rows (TIPMOV=1) to the new customer, an update that matches no row when
// there is none.
QString MultFunctClienteSql(const QString& modo, qint64 cliente, int empresa, qint64 pedido)
{
    if (modo == u"Clie")
        return QStringLiteral("Update SAIDA Set CLIEFAT=") + nMult(cliente) + QStringLiteral(",CLIECODIGO=") + nMult(cliente)
               + QStringLiteral(",DESCCLIE='' Where EMPCODIGO=") + nMult(empresa) + QStringLiteral(" and PEDIDO=") + nMult(pedido);
    return QStringLiteral("Update SAIDA Set CLIECODIGO=") + nMult(cliente) + QStringLiteral(",CLIEFAT=") + nMult(cliente)
           + QStringLiteral(" Where EMPCODIGO=") + nMult(empresa) + QStringLiteral(" and PEDIDO=") + nMult(pedido) + u'\n'
           + QStringLiteral("UPDATE LIBERACAO_PROCESSOS SET CADCLI=") + nMult(cliente) + QStringLiteral(" WHERE TIPMOV=1 AND EMPCOD=")
           + nMult(empresa) + QStringLiteral(" AND CODMOV=") + nMult(pedido);
}

namespace {

// The audit line of a change of seller or indicator.
QString LogSql(const MultFunctAlteracao& a, const QString& alterar, const QString& adicionar)
{
    // Whether a previous name was shown decides both the action code and the text. Example:
    // anterior "ANA", nome "JOSE", alterar "Alterar vendedor de " gives code 2 and "Alterar
    // vendedor de ANA para JOSE"; a blank anterior gives code 1 and "Adicionar vendedor JOSE".
    // Both texts go through SqlTexto.
    const bool havia = !a.anterior.trimmed().isEmpty();
    const QString texto = havia ? alterar + a.anterior + QStringLiteral(" para ") + a.nome : adicionar + a.nome;
    return QStringLiteral("exec sp_log_sistema ") + nMult(a.empresa) + QStringLiteral(",94,") + nMult(a.usuario) + u','
           + (havia ? u'2' : u'1') + u',' + nMult(a.pedido) + u',' + SqlTexto(a.referencia) + u',' + SqlTexto(texto);
}

} // namespace

// Builds the indicator change batch: a non-zero code sets VENDEXTR and recomputes COMISSIND and
// the returned lines' COMISSINDVAL, while code 0 clears VENDEXTR and zeroes the commission. The
// audit line always comes last.
QString MultFunctIndicadorSql(const MultFunctAlteracao& a)
{
    const QString emp = nMult(a.empresa), ped = nMult(a.pedido);
    // Both values are placed inside quotes in the statement, so their quotes are doubled first.
    const QString jurc = AspasDuplicar(a.jurc), proind = AspasDuplicar(a.proind);
    QStringList l;
    if (a.codigo != 0) {
        const QString i = nMult(a.codigo);
        // The indicator and its percentage are read where the list came from:
        // a customer (PCOMISS) or an external salesperson (COMICAO).
        if (a.indicadorCliente)
            l << QStringLiteral("Update SAIDA Set VENDEXTR=") + i + QStringLiteral(",COMISSIND=dbo.FN_COMISS_INDICADO(EMPCODIGO,PEDIDO,") + i
                     + QStringLiteral(",'") + jurc + QStringLiteral("','") + proind + QStringLiteral("',PCOMISS) ")
                     + QStringLiteral("FROM CLIENTE I Where I.CLIECODIGO=") + i + QStringLiteral(" AND EMPCODIGO=") + emp
                     + QStringLiteral(" and PEDIDO=") + ped;
        else
            l << QStringLiteral("Update SAIDA Set VENDEXTR=") + i
                     + QStringLiteral(",COMISSIND=dbo.FN_COMISS_INDICADO(SAIDA.EMPCODIGO,SAIDA.PEDIDO,") + i + QStringLiteral(",'") + jurc
                     + QStringLiteral("','") + proind + QStringLiteral("',I.COMICAO) ")
                     + QStringLiteral("FROM VENDEDOR_EXTERNO I Where I.VENDEXTR=") + i + QStringLiteral(" AND SAIDA.EMPCODIGO=") + emp
                     + QStringLiteral(" and SAIDA.PEDIDO=") + ped;
        // Only with "devolvidos" do the returned lines take the new indicator's code; their
        // commission below is recomputed either way.
        if (a.devolvidos)
            l << QStringLiteral("Update SAIDA_PROD_ENT Set CODINDICADOR=") + i + QStringLiteral(" Where EMPCODIGO=") + emp
                     + QStringLiteral(" and PEDIDO=") + ped;
        // Runs after the SAIDA update in the same batch, so the join on s.VENDEXTR already reads
        // the new indicator; every returned line of the sale gets its commission recomputed from
        // that indicator's percentage.
        l << QStringLiteral("update SAIDA_PROD_ENT set COMISSINDVAL=dbo.FN_COMISS_INDICADO_DEV(S.EMPCODIGO,s.PEDIDO,PRODUTO,ITEMD,") + i
                 + QStringLiteral(",'") + jurc + QStringLiteral("','") + proind
                 + (a.indicadorCliente ? QStringLiteral("',PCOMISS) from SAIDA s,CLIENTE c where C.CLIECODIGO=VENDEXTR")
                                       : QStringLiteral("',c.COMICAO) from SAIDA s,VENDEDOR_EXTERNO c where c.VENDEXTR=s.VENDEXTR"))
                 + QStringLiteral(" AND S.EMPCODIGO=SAIDA_PROD_ENT.EMPCODIGO and S.PEDIDO=SAIDA_PROD_ENT.PEDIDO "
                                  "AND SAIDA_PROD_ENT.EMPCODIGO=")
                 + emp + QStringLiteral(" and SAIDA_PROD_ENT.PEDIDO=") + ped;
    } else {
        // The returned lines keep their indicator and commission unless "devolvidos" is set.
        l << QStringLiteral("Update SAIDA Set VENDEXTR=null,COMISSIND=0 Where EMPCODIGO=") + emp + QStringLiteral(" and PEDIDO=") + ped;
        if (a.devolvidos)
            l << QStringLiteral("Update SAIDA_PROD_ENT Set CODINDICADOR=null,COMISSINDVAL=0 Where EMPCODIGO=") + emp
                     + QStringLiteral(" and PEDIDO=") + ped;
    }
    l << LogSql(a, QStringLiteral("Alterar Indicador de "), QStringLiteral("Adicionar Indicador "));
    return l.join(u'\n');
}

// The sale, all of its sold lines and, with "devolvidos", all of its returned lines take seller
// `v`. The WHERE uses empresaSessao, while the audit line uses a.empresa.
QString MultFunctVendedorSql(const MultFunctAlteracao& a)
{
    const QString v = nMult(a.codigo);
    const QString onde = QStringLiteral(" Where EMPCODIGO=") + nMult(a.empresaSessao) + QStringLiteral(" and PEDIDO=") + nMult(a.pedido);
    QStringList l;
    l << QStringLiteral("Update SAIDA Set VENDEDOR=") + v + onde;
    l << QStringLiteral("Update SAIDA_PROD Set VENDCOD=") + v + onde;
    if (a.devolvidos) l << QStringLiteral("Update SAIDA_PROD_ENT Set VENDCOD=") + v + onde;
    l << LogSql(a, QStringLiteral("Alterar vendedor de "), QStringLiteral("Adicionar vendedor "));
    return l.join(u'\n');
}

// A sold line is matched by ITEM; a returned line by PRODUTO, so every returned row of that
// product in the sale takes the seller, whatever its ITEMD.
QString MultFunctVendedorProdutoSql(int empresa, qint64 pedido, qint64 vendedor, bool vendido, qint64 itemOuProduto)
{
    const QString onde = QStringLiteral(" Where EMPCODIGO=") + nMult(empresa) + QStringLiteral(" and PEDIDO=") + nMult(pedido);
    if (vendido) return QStringLiteral("Update SAIDA_PROD Set VENDCOD=") + nMult(vendedor) + onde + QStringLiteral(" AND ITEM=") + nMult(itemOuProduto);
    return QStringLiteral("Update SAIDA_PROD_ENT Set VENDCOD=") + nMult(vendedor) + onde + QStringLiteral(" AND PRODUTO=") + nMult(itemOuProduto);
}

namespace {
// The refusal of the observation's batch: it found another one than the dialog read.
const QString kObservacaoAlterada = QStringLiteral("OBSERVACAO_ALTERADA");
} // namespace

// Three guard cases follow the reading: no row read refuses if one exists now; a NULL read refuses
// unless the row still holds NULL; a text read refuses unless OBSERV1 still equals it. Example:
// read "A", another station saved "B": NOT EXISTS(... AND OBSERV1='A') is true, so the batch
// throws and nothing is written.
QString MultFunctObservacaoSql(int empresa, qint64 pedido, const QString& texto, const MultFunctObservacaoLida& lida)
{
    QStringList l;
    l << QStringLiteral("DECLARE @EMP INT=") + nMult(empresa) + QStringLiteral(",@PED INT=") + nMult(pedido);
    // Another workstation's observation saved since the dialog read it is
    // never overwritten unseen: the batch refuses, and its whole transaction
    // goes, so a lost answer is never taken for a write.
    const QString linha = QStringLiteral("SELECT 1 FROM SAIDA_OBS WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=") + nMult(empresa)
                          + QStringLiteral(" AND PEDIDO=") + nMult(pedido) + QStringLiteral(" AND CODIGO=1");
    // UPDLOCK with HOLDLOCK keeps the row, or the gap where it would be, locked until the
    // transaction ends, so no other write can land between this check and the update below.
    l << (!lida.existe ? QStringLiteral("IF EXISTS(") + linha + u')'
          : lida.nula  ? QStringLiteral("IF NOT EXISTS(") + linha + QStringLiteral(" AND OBSERV1 IS NULL)")
                       : QStringLiteral("IF NOT EXISTS(") + linha + QStringLiteral(" AND OBSERV1=") + SqlTexto(lida.texto) + u')')
             + QStringLiteral(" THROW 51917,'") + kObservacaoAlterada + QStringLiteral("',1;");
    // Whether the row exists is the server's to say, under a lock: the batch
    // replaces the one row and never adds a second.
    if (!texto.isEmpty())
        l << QStringLiteral("IF EXISTS(SELECT 1 FROM SAIDA_OBS WITH (UPDLOCK,HOLDLOCK) Where EMPCODIGO=@EMP and PEDIDO=@PED and CODIGO=1)")
          << QStringLiteral("Update SAIDA_OBS Set OBSERV1=") + SqlTexto(texto) + QStringLiteral(" Where EMPCODIGO=@EMP and PEDIDO=@PED and CODIGO=1")
          << QStringLiteral("ELSE")
          << QStringLiteral("Insert Into SAIDA_OBS (PEDIDO,EMPCODIGO,CODIGO,OBSERV1)Values(@PED,@EMP,1,") + SqlTexto(texto) + u')';
    else
        l << QStringLiteral("delete from SAIDA_OBS Where EMPCODIGO=@EMP and PEDIDO=@PED and CODIGO=1");
    // STOBS follows the text: 'S' when an observation is saved, 'N' when the row is deleted.
    l << QStringLiteral("Update SAIDA Set STOBS='") + (texto.isEmpty() ? u'N' : u'S') + QStringLiteral("' Where EMPCODIGO=@EMP and PEDIDO=@PED");
    return l.join(u'\n');
}

// The reason is quoted through SqlTexto and the date is the server's getdate().
QString MultFunctLiberarSql(qint64 pedido, int empresa, int usuario, const QString& motivo)
{
    return QStringLiteral("Insert into SAIDA_LIBERAR_EXCLUIR(PEDIDO,EMPCODIGO,USUCOD,DATALIB,MOTIVO)Values(") + nMult(pedido) + u','
           + nMult(empresa) + u',' + nMult(usuario) + QStringLiteral(",getdate(),") + SqlTexto(motivo) + u')';
}

// Shared marker of the THROW 51918 refusals built below; salvar's gravouSenaoAlterada and the
// credit branch detect them by this substring.
const QString MultFunctAlteradaTexto = QStringLiteral("DOCUMENTO_ALTERADO");

// Returns one or two guard statements for the mode; se(false, …) throws when the row with the
// extra conditions is missing, se(true, …) when it exists. Example: "VendExt" with atual 5 gives
// IF NOT EXISTS(... AND CANCELADO='N' AND VENDEXTR=5) THROW.
QString MultFunctCondicaoSql(const QString& modo, int empresa, qint64 documento, qint64 atual)
{
    const auto se = [&](bool existe, const QString& tabela, const QString& chave, const QString& resto) {
        return (existe ? QStringLiteral("IF EXISTS(") : QStringLiteral("IF NOT EXISTS(")) + QStringLiteral("SELECT 1 FROM ") + tabela
               + QStringLiteral(" WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=") + nMult(empresa) + QStringLiteral(" AND ") + chave + u'='
               + nMult(documento) + resto + QStringLiteral(") THROW 51918,'") + MultFunctAlteradaTexto + QStringLiteral("',1;");
    };
    // The entry and the payable title only need to still exist in the origin store.
    if (modo == u"TEE") return se(false, QStringLiteral("ENTRADA"), QStringLiteral("ORDCOMP"), {});
    if (modo == u"TTPE") return se(false, QStringLiteral("TIT_PAGAR"), QStringLiteral("CODIGO"), {});
    const QString venda = QStringLiteral("PEDIDO");
    // A release names a sale still here to be deleted.
    if (modo == u"LIBDEL") return se(false, QStringLiteral("SAIDA"), venda, {});
    // An invoiced sale keeps the customer and the store of its note.
    if (modo == u"TEV") return se(false, QStringLiteral("SAIDA"), venda, QStringLiteral(" AND FATSN='N' AND CANCELADO='N'"));
    // The customer's columns are compared as read apart.
    if (modo == u"Clie" || modo == u"CliCod") return se(false, QStringLiteral("SAIDA"), venda, QStringLiteral(" AND FATSN='N' AND CANCELADO='N'"));
    // The seller or indicator as the dialog was opened on it; none is NULL or 0.
    const QString coluna = modo == u"VendExt" ? QStringLiteral("VENDEXTR") : QStringLiteral("VENDEDOR");
    // The column must still hold the value the dialog opened on, and the sale must not be
    // cancelled.
    if (atual != 0) return se(false, QStringLiteral("SAIDA"), venda, QStringLiteral(" AND CANCELADO='N' AND ") + coluna + u'=' + nMult(atual));
    // With nothing read, two statements: the sale must exist uncancelled, and it is refused when
    // the column holds anything other than 0; a NULL column fails "<>0" and so passes like 0.
    return se(false, QStringLiteral("SAIDA"), venda, QStringLiteral(" AND CANCELADO='N'")) + u'\n'
           + se(true, QStringLiteral("SAIDA"), venda, QStringLiteral(" AND ") + coluna + QStringLiteral("<>0"));
}

// Two guards: the sale must exist uncancelled, and the line must still hold seller `atual` (or,
// for 0, no non-zero seller). For returned lines keyed by PRODUTO the test covers all rows of that
// product: with atual 4 the batch passes if any of them holds 4.
QString MultFunctVendedorProdutoCondicaoSql(int empresa, qint64 pedido, bool vendido, qint64 itemOuProduto, qint64 atual)
{
    const QString linha = QStringLiteral("SELECT 1 FROM ") + (vendido ? QStringLiteral("SAIDA_PROD") : QStringLiteral("SAIDA_PROD_ENT"))
                          + QStringLiteral(" WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=") + nMult(empresa) + QStringLiteral(" AND PEDIDO=") + nMult(pedido)
                          + (vendido ? QStringLiteral(" AND ITEM=") : QStringLiteral(" AND PRODUTO=")) + nMult(itemOuProduto);
    // The refusal text is built once and closes both IF statements.
    const QString recusa = QStringLiteral(") THROW 51918,'") + MultFunctAlteradaTexto + QStringLiteral("',1;");
    return QStringLiteral("IF NOT EXISTS(SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=") + nMult(empresa) + QStringLiteral(" AND PEDIDO=")
           + nMult(pedido) + QStringLiteral(" AND CANCELADO='N'") + recusa + u'\n'
           + (atual != 0 ? QStringLiteral("IF NOT EXISTS(") + linha + QStringLiteral(" AND VENDCOD=") + nMult(atual)
                         : QStringLiteral("IF EXISTS(") + linha + QStringLiteral(" AND VENDCOD<>0"))
           + recusa;
}

// With no text read, the batch is refused only when SAIDOBS holds a non-empty text; otherwise it
// is refused unless SAIDOBS equals the text read exactly.
QString MultFunctObservacaoVendaCondicaoSql(int empresa, qint64 pedido, const QString& lida)
{
    const QString venda = QStringLiteral("SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=") + nMult(empresa) + QStringLiteral(" AND PEDIDO=")
                          + nMult(pedido) + QStringLiteral(" AND SAIDOBS");
    // None read is NULL or empty: any other text stands there now.
    return (lida.isEmpty() ? QStringLiteral("IF EXISTS(") + venda + QStringLiteral("<>''")
                           : QStringLiteral("IF NOT EXISTS(") + venda + u'=' + SqlTexto(lida))
           + QStringLiteral(") THROW 51918,'") + MultFunctAlteradaTexto + QStringLiteral("',1;");
}

namespace {
// `comp` is placed between every column and its value, so "=" and " = " give the same test.
// CODFOR=FORNCODIGO ties the subquery to the outer FORNECEDOR row, and only quotation lines with
// COMPSN 'S' and no CODENT count.
QString CotacaoExiste(qint64 cotacao, int empresa, const char* comp)
{
    return QStringLiteral("exists(SELECT CODCOT FROM COTACAO_PRODUTO_FORNECEDOR WHERE CODCOT") + QLatin1String(comp) + nMult(cotacao)
           + QStringLiteral(" and EMPCODIGO") + QLatin1String(comp) + nMult(empresa) + QStringLiteral(" and CODFOR") + QLatin1String(comp)
           + QStringLiteral("FORNCODIGO and COMPSN") + QLatin1String(comp) + QStringLiteral("'S' and CODENT IS NULL)");
}
} // namespace

// Lists the active suppliers that have such a line in this quotation and company, with their
// confirmation flag.
QString MultFunctCotacaoListaSql(qint64 cotacao, int empresa)
{
    return QStringLiteral("Select FORNCODIGO,FORNRAZAO,FORNCIDADE,CONFSN From FORNECEDOR Where ATIVOSN='S' and ") + CotacaoExiste(cotacao, empresa, "=");
}

// The update sets CONFSN 'S' on every candidate and the same list follows in the batch, so the
// caller reads the rows as they stand after the update.
QString MultFunctCotacaoSql(qint64 cotacao, int empresa)
{
    return QStringLiteral("Update FORNECEDOR Set CONFSN='S' Where ATIVOSN='S' and ") + CotacaoExiste(cotacao, empresa, "=") + u' '
           + MultFunctCotacaoListaSql(cotacao, empresa);
}

// Used before closing in "COTA" mode: an empty result means no candidate supplier is confirmed.
QString MultFunctCotacaoConfirmadosSql(qint64 cotacao, int empresa)
{
    return QStringLiteral("Select FORNCODIGO From FORNECEDOR Where ATIVOSN='S' and CONFSN='S' and ") + CotacaoExiste(cotacao, empresa, " = ");
}

// Builds a one-row report from the sale's query and the company's query; named fields are read by
// name, the unaliased total and customer name by position, and any missing row or column prints
// blank.
std::unique_ptr<report::Report> CancelamentoRelatorio(const SqlQuery& venda, const SqlQuery& empresa)
{
    using report::Style;
    auto r = std::make_unique<report::Report>(QStringLiteral("Cancelamento"));
    r->page(report::PageSetup::A4());
    const ResultSet& rs = venda.result();
    // The total and the customer's name come unnamed, in the last two columns.
    auto coluna = [&](int i) { return rs.linhas.empty() || i >= int(rs.linhas.front().size()) ? QVariant() : rs.linhas.front().at(i); };
    // A missing row or column gives an empty Field named after the column, so the report prints
    // blank instead of failing.
    auto campo = [&](const QString& c) { return venda.isEmpty() || !venda.hasField(c) ? Field({}, c) : venda.fieldAt(0, c); };
    auto emp = [&](const QString& c) { return empresa.isEmpty() || !empresa.hasField(c) ? QString() : empresa.fieldAt(0, c).asTrimmed(); };
    const QDateTime cancelada = campo(QStringLiteral("DATCANCEL")).asDateTime();
    const QDate data = campo(QStringLiteral("SAIDATA")).asDate();
    const QStringList colunas{"NUMERO", "DATCANCEL", "EMPFANTASIA", "EMPNOME", "EMPCNPJ", "EMPIE", "CLIENTE",
                              "TIPSAIDNOME", "USUARIO", "SAIDATA", "VALOR", "MOTIVCANCEL"};
    const int ncol = int(rs.colunas.size());
    // Numbers are padded with ZerosEsquerda to ten digits: sale 345 prints "Nº 0000000345", and
    // customer 12 named "ANA" prints "0000000012-ANA".
    r->setData(colunas, {{QStringLiteral("Nº ") + ZerosEsquerda(nMult(campo(QStringLiteral("PEDIDO")).asInt()), 10),
                          cancelada.isValid() ? cancelada.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString(),
                          emp(QStringLiteral("EMPFANTASIA")), emp(QStringLiteral("EMPNOME")), emp(QStringLiteral("EMPCNPJ")),
                          emp(QStringLiteral("EMPIE")),
                          ZerosEsquerda(nMult(campo(QStringLiteral("CLIECODIGO")).asInt()), 10) + u'-'
                              + Field(coluna(ncol - 1), {}).asTrimmed(),
                          campo(QStringLiteral("TIPSAIDNOME")).asTrimmed(), campo(QStringLiteral("USUARIO")).asTrimmed(),
                          data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString(),
                          QVariant::fromValue(Field(coluna(ncol - 2), {}).asMoney()), campo(QStringLiteral("MOTIVCANCEL")).asString()}});
    // The band's height equals the frame's; the reason field runs from 56 to 90 with stretch,
    // inside the 92-unit frame.
    report::Band& b = r->detail();
    // Room inside the frame for the longest reason the server keeps (1000 characters).
    b.height(92)
        .frame(0, 0, 190, 92)
        .field(3, 3, 60, 6, QStringLiteral("NUMERO"), Style().size(11).bold())
        .text(60, 2, 70, 8, QStringLiteral("CANCELAMENTO"), Style().size(14).bold().center())
        .field(135, 3, 52, 6, QStringLiteral("DATCANCEL"), Style().size(10).right())
        .line(0, 11, 190, 11)
        .field(3, 13, 184, 5, QStringLiteral("EMPFANTASIA"), Style().size(10).bold())
        .field(3, 18, 184, 5, QStringLiteral("EMPNOME"))
        .text(3, 23, 12, 5, QStringLiteral("CNPJ"), Style().bold())
        .field(15, 23, 60, 5, QStringLiteral("EMPCNPJ"))
        .text(80, 23, 20, 5, QStringLiteral("Insc. Est."), Style().bold())
        .field(100, 23, 60, 5, QStringLiteral("EMPIE"))
        .line(0, 29, 190, 29)
        .text(3, 31, 20, 5, QStringLiteral("CLIENTE"), Style().bold())
        .field(23, 31, 164, 5, QStringLiteral("CLIENTE"))
        .text(3, 37, 20, 5, QStringLiteral("TIPO"), Style().bold())
        .text(23, 37, 3, 5, QStringLiteral(":"))
        .field(26, 37, 70, 5, QStringLiteral("TIPSAIDNOME"))
        .text(100, 37, 20, 5, QStringLiteral("USUARIO"), Style().bold())
        .text(120, 37, 3, 5, QStringLiteral(":"))
        .field(123, 37, 64, 5, QStringLiteral("USUARIO"))
        .text(3, 43, 20, 5, QStringLiteral("DATA"), Style().bold())
        .text(23, 43, 3, 5, QStringLiteral(":"))
        .field(26, 43, 40, 5, QStringLiteral("SAIDATA"))
        .text(100, 43, 20, 5, QStringLiteral("VALOR"), Style().bold())
        .text(120, 43, 3, 5, QStringLiteral(":"))
        .field(123, 43, 40, 5, QStringLiteral("VALOR"), Style().format(report::Format::Money))
        .line(0, 49, 190, 49)
        .text(3, 51, 20, 5, QStringLiteral("MOTIVO"), Style().bold())
        .field(3, 56, 184, 34, QStringLiteral("MOTIVCANCEL"), Style().stretch());
    return r;
}

namespace {

// The name under which the cancellation's token is kept with its owed document, and under which
// DesfechoLer reads it back.
const QString kCancelamentoToken = QStringLiteral("TOKEN");

// A missing key reads as 0, which matches no company or sale.
qint64 CancelamentoDado(const QVariantMap& d, const char* chave) { return d.value(QLatin1String(chave)).toLongLong(); }

// The document of the company's cancelled sale, previewed; throws when its rows cannot be read.
void CancelamentoDocumentoMostrar(int empresa, qint64 pedido, QWidget* pai)
{
    // Runs on the report connection, which done() disconnects when the dialog closes.
    SqlQuery venda(&DM1->ADOCRelatorio);
    venda.setText(CancelVendSql);
    venda.setParam(QStringLiteral("EMPCODIGO"), empresa);
    venda.setParam(QStringLiteral("PEDIDO"), pedido);
    venda.open();
    // The query names no company: the header shows the working company's.
    SqlQuery dados(&DM1->ADOCRelatorio);
    dados.setText(QStringLiteral("SELECT EMPFANTASIA,EMPNOME,EMPCNPJ,EMPIE FROM EMPRESA WHERE EMPCODIGO=:COD"));
    dados.setParam(QStringLiteral("COD"), empresa);
    dados.open();
    // Any failure of the queries or the preview propagates to CancelamentoDocumentoEmitir.
    CancelamentoRelatorio(venda, dados)->preview(pai);
}

// The documents the sale still owes, kept before its cancel went.
std::vector<PassosDevidos::Passo> CancelamentosDaVenda(int empresa, qint64 pedido)
{
    // Keeps every kept step of the cancellation kind whose data names this company and sale; more
    // than one can match.
    std::vector<PassosDevidos::Passo> r;
    for (PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoCancelamento))
        if (CancelamentoDado(p.dados, "EMPRESA") == empresa && CancelamentoDado(p.dados, "PEDIDO") == pedido) r.push_back(std::move(p));
    return r;
}

// The sale's document shown once: then nothing of it is owed any more. One
// that fails is told, and stays owed where it was kept.
bool CancelamentoDocumentoEmitir(int empresa, qint64 pedido, QWidget* pai)
{
    // nullopt means printed; an empty string marks a stop the UI already told; any other text is
    // the failure's message.
    std::optional<QString> erro;
    try {
        CancelamentoDocumentoMostrar(empresa, pedido, pai);
    } catch (const ui::Abort&) {
        erro = QString();   // told where it stopped
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what()).trimmed();
    }
    // Read after printing in either case: on success every matching step is removed, on failure
    // they stay and decide whether the reprint notice is added.
    const std::vector<PassosDevidos::Passo> devidos = CancelamentosDaVenda(empresa, pedido);
    if (!erro) {
        for (const PassosDevidos::Passo& p : devidos) PassosDevidos::Remover(p.tipo, p.registro);
        return true;
    }
    QString texto = QString::fromUtf8("O documento do cancelamento da venda %1 não foi impresso%2")
                        .arg(pedido)
                        .arg(erro->isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + *erro);
    if (!devidos.empty()) texto += QString::fromUtf8("\nEle será impresso de novo na próxima abertura do balcão.");
    ui::Erro(texto);
    return false;
}

} // namespace

// Goes through every owed cancellation document of this company and reads, by its token, whether
// the cancellation was written; each step is handled inside its own ui::Protegido call.
void CancelamentosDevidosImprimir(int empresa, QWidget* pai)
{
    using PassosDevidos::Desfecho;
    for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoCancelamento)) {
        if (CancelamentoDado(p.dados, "EMPRESA") != empresa) continue;
        const qint64 pedido = CancelamentoDado(p.dados, "PEDIDO");
        ui::Protegido([&] {
            // The outcome has four states: unknown keeps the step, Velha and NaoGravada remove it
            // without printing, and Gravada prints it now.
            const Desfecho fim = PassosDevidos::DesfechoLer(p, kCancelamentoToken, Db::VendaRegistro(empresa, pedido),
                                                            QStringLiteral("O cancelamento da venda %1").arg(pedido));
            switch (fim.estado) {
            case Desfecho::Desconhecida:
                // It stays owed for the next opening.
                ui::Erro(fim.texto(QString::fromUtf8("O documento do cancelamento da venda %1 será impresso quando o servidor puder dizer se ela foi cancelada.")
                                       .arg(pedido)));
                return;
            case Desfecho::Velha:
                ui::Erro(fim.texto(QString::fromUtf8("O documento do cancelamento dela não é impresso: confira no servidor se a venda foi cancelada.")));
                // Not printed: the operator is asked to check the server, and the step is dropped
                // so it is not offered again.
                PassosDevidos::Remover(p.tipo, p.registro);
                return;
            case Desfecho::NaoGravada:
                // Not cancelled: nothing is owed.
                PassosDevidos::Remover(p.tipo, p.registro);
                return;
            case Desfecho::Gravada:
                // `dito` picks which of the two messages is shown before the document is printed.
                ui::Informar(fim.dito ? QString::fromUtf8("O documento do cancelamento da venda %1 não foi impresso: ele é impresso agora.").arg(pedido)
                                      : QString::fromUtf8("O cancelamento da venda %1 foi gravado, mas o documento dele não foi impresso: "
                                                          "ele é impresso agora.")
                                            .arg(pedido));
                // Removes the step only when printing succeeds, so a failed print stays owed.
                CancelamentoDocumentoEmitir(empresa, pedido, pai);
                return;
            }
        });
    }
}

// --- The dialog -------------------------------------------------------------

TFMultFunct::TFMultFunct(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FMultFunct"));
    // A set-up that fails leaves nothing confirmed and writes nothing until the
    // next opening reads again: what it did not read (the cancellation switch,
    // the observation, the credit) would be written as blanks.
    ui::Abertura::instalar(this, [this] { FormShow(); }, {QStringLiteral("SBSalvar")});
    // Cleared so that a dialog closed without a write reports nothing done to the caller.
    MultFunct.MultFunctConfirmado = false;

    auto* grade = new QGridLayout;
    int linha = 0;
    // Every label gets an object name, the way all widgets are named here.
    auto rotulo = [&](const char* nome, const QString& texto) {
        auto* l = new QLabel(texto, this);
        l->setObjectName(QLatin1String(nome));
        return l;
    };
    // Each pair takes one grid row: the label in column 0 and the widget spanning `colunas`
    // columns from column 1; `linha` advances once per call.
    auto por = [&](QLabel* l, QWidget* w, int colunas = 3) {
        grade->addWidget(l, linha, 0);
        grade->addWidget(w, linha, 1, 1, colunas);
        ++linha;
    };

    LBLoja = rotulo("LBLoja", QStringLiteral("Loja"));
    cxLookupComboBox3 = new QComboBox(this);
    cxLookupComboBox3->setObjectName(QStringLiteral("cxLookupComboBox3"));
    por(LBLoja, cxLookupComboBox3);

    LBCliente = rotulo("LBCliente", QStringLiteral("Cliente"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The trailing icon opens the customer search, the same one F5 and Enter open through
    // eventFilter.
    QAction* busca = Edit1->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    busca->setObjectName(QStringLiteral("Edit1Pesquisa"));
    connect(busca, &QAction::triggered, this, ui::guardado([this] { ClientePesquisar(); }));
    por(LBCliente, Edit1);
    LBNome = rotulo("LBNome", QStringLiteral("Nome"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    por(LBNome, Edit2);

    LBValor = rotulo("LBValor", QStringLiteral("Valor"));
    Edit3 = new ValorEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    por(LBValor, Edit3);
    LBTipo = rotulo("LBTipo", QStringLiteral("Tipo"));
    cxImageComboBox1 = new QComboBox(this);
    cxImageComboBox1->setObjectName(QStringLiteral("cxImageComboBox1"));
    // Item data is "C" or "D"; salvar maps index 0 to type 0 (credit) and index 1 to type 1
    // (debit).
    cxImageComboBox1->addItem(QStringLiteral("Credito"), QStringLiteral("C"));
    cxImageComboBox1->addItem(QStringLiteral("Debito"), QStringLiteral("D"));
    // No type is preselected, so "CRED" requires the operator to choose one.
    cxImageComboBox1->setCurrentIndex(-1);
    por(LBTipo, cxImageComboBox1);

    LBMotivo = rotulo("LBMotivo", QStringLiteral("Motivo"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Tab moves the focus instead of inserting a tab character into the reason or observation.
    Memo1->setTabChangesFocus(true);
    por(LBMotivo, Memo1);

    LBVendedor = rotulo("LBVendedor", QStringLiteral("Vendedor"));
    cxLookupComboBox2 = new QComboBox(this);
    cxLookupComboBox2->setObjectName(QStringLiteral("cxLookupComboBox2"));
    por(LBVendedor, cxLookupComboBox2);
    LBIndicador = rotulo("LBIndicador", QStringLiteral("Indicador"));
    cxLookupComboBox1 = new QComboBox(this);
    cxLookupComboBox1->setObjectName(QStringLiteral("cxLookupComboBox1"));
    por(LBIndicador, cxLookupComboBox1);
    // Shared by "VendExt" and "AltVend": checked, the change reaches the returned lines too.
    cxCheckGroup1 = new QCheckBox(QStringLiteral("Alterar nos itens devolvidos"), this);
    cxCheckGroup1->setObjectName(QStringLiteral("cxCheckGroup1"));
    grade->addWidget(cxCheckGroup1, linha++, 1, 1, 3);

    DBGrid1 = new Grade(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Column 0 holds "S" or "N" shown as an icon; column 1 the supplier code, which
    // cotacaoAlternar reads back.
    auto* fornecedores = new TabelaModelo({QStringLiteral("Conf."), QStringLiteral("Código"), QStringLiteral("Nome")}, DBGrid1);
    fornecedores->definirImagem(0, QStringLiteral("S"), style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("S"));
    fornecedores->definirImagem(0, QStringLiteral("N"), style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("N"));
    DBGrid1->definirModelo(fornecedores);
    // A click on the confirmation column writes the flip to the server; other columns do nothing.
    connect(DBGrid1->tabela(), &QTableView::clicked, this, ui::guardado([this](const QModelIndex& i) {
                if (i.isValid() && i.column() == 0) cotacaoAlternar(i.row());
            }));

    SBSalvar = new QPushButton(QStringLiteral("Confirmar"), this);
    SBSalvar->setObjectName(QStringLiteral("SBSalvar"));
    // With auto-default off, Enter in a field does not click Confirm; Enter is handled per field
    // in eventFilter.
    SBSalvar->setAutoDefault(false);
    BBCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BBCancelar->setObjectName(QStringLiteral("BBCancelar"));
    BBCancelar->setAutoDefault(false);
    connect(SBSalvar, &QPushButton::clicked, this, ui::guardado([this] { SBSalvarClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(SBSalvar);
    botoes->addWidget(BBCancelar);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(grade);
    principal->addWidget(DBGrid1, 1);
    principal->addLayout(botoes);

    // The filter gives Edit1 its focus-out lookup and search keys and Edit2 its Enter-to-confirm;
    // the destructor removes it.
    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2)}) w->installEventFilter(this);
    resize(460, 200);
}

TFMultFunct::~TFMultFunct()
{
    // Removed first so that no event reaches eventFilter while the dialog is being torn down.
    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2)}) w->removeEventFilter(this);
    // The shared customer search made here goes with the dialog.
    if (FPesqClie && FPesqClie->parent() == this) {
        delete FPesqClie;
        FPesqClie = nullptr;
    }
}

// MultFunctPedido is held as text; in "Clie" mode salvar overwrites it with the new customer's
// code just before closing.
qint64 TFMultFunct::pedido() const { return CodigoNumero(MultFunct.MultFunctPedido); }

int TFMultFunct::lojaEscolhida() const
{
    // Gives 0 when no store is chosen, which salvar refuses.
    return cxLookupComboBox3->currentIndex() < 0 ? 0 : cxLookupComboBox3->currentData().toInt();
}

// Resets to a blank state (all optional widgets hidden, fields cleared), binds the procedures to
// their connections, prints owed cancellation documents, reads the print switch, then shows and
// reads what the mode needs; an unknown mode shows only the buttons.
void TFMultFunct::FormShow()
{
    MultFunct.MultFunctConfirmado = false;
    for (QWidget* w : std::initializer_list<QWidget*>{LBLoja, cxLookupComboBox3, LBCliente, Edit1, LBNome, Edit2, LBValor, Edit3, LBTipo,
                                                     cxImageComboBox1, LBMotivo, Memo1, cxCheckGroup1, LBVendedor, cxLookupComboBox2,
                                                     LBIndicador, cxLookupComboBox1, DBGrid1})
        w->hide();
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    Memo1->clear();
    // The procedures run on the execution connection, while the store list runs on the report
    // connection that done() disconnects.
    ADOSPDeleteVenda.definirConexao(&DM1->ADOCExecut);
    ADOSPNFeTransf.definirConexao(&DM1->ADOCExecut);
    ADOSPCred.definirConexao(&DM1->ADOCExecut);
    ADOSPLojaNFe.definirConexao(&DM1->ADOCRelatorio);
    // Documents of cancelled sales a stopped program still owes.
    CancelamentosDevidosImprimir(Sessao.EmpresaCodigo, this);

    const SqlQuery& p = DM1->Abrir(QStringLiteral("SELECT IMPEXCVENDSN FROM PARAMPROG WHERE EMPCODIGO=") + nMult(Sessao.EmpresaCodigo));
    // Empty when the company has no parameter row; only "S" makes the cancellation print its
    // document.
    IMPEXCVENDSN = p.isEmpty() ? QString() : p.fieldAt(0, QStringLiteral("IMPEXCVENDSN")).asTrimmed();

    const QString& m = MultFunct.MultFunctModo;
    // Shows the code and name fields with the mode's caption; the name field is read-only and
    // filled by Edit1Sair.
    auto cliente = [&](const QString& legenda) {
        LBCliente->setText(legenda);
        LBNome->setText(QStringLiteral("Nome :"));
        for (QWidget* w : {static_cast<QWidget*>(LBCliente), static_cast<QWidget*>(Edit1), static_cast<QWidget*>(LBNome),
                           static_cast<QWidget*>(Edit2)})
            w->show();
    };
    auto motivo = [&](const QString& legenda) {
        LBMotivo->setText(legenda);
        LBMotivo->show();
        Memo1->show();
    };
    if (m == u"Can") {
        motivo(QStringLiteral(" Motivo :"));
        setWindowTitle(QStringLiteral("Cancelar"));
        Memo1->setFocus();
    } else if (m == u"TEE" || m == u"TEV" || m == u"TTPE") {
        setWindowTitle(m == u"TEE"   ? QStringLiteral("Transferir a entrada para outra empresa")
                       : m == u"TEV" ? QStringLiteral("Transferir a venda para outra empresa")
                                     : QStringLiteral("Transferir o Titulo a pagar para outra empresa"));
        prepararLoja();
    } else if (m == u"NFTransf") {
        setWindowTitle(QStringLiteral("Gerar Nota Fiscal de transferencia"));
        prepararLoja();
        cliente(QStringLiteral("Código :"));
    } else if (m == u"Clie" || m == u"CliCod") {
        // "CliCod" shows the customer fields too: without them it could only refuse.
        if (m == u"Clie") setWindowTitle(QStringLiteral("Alterar cliente do faturamento"));
        cliente(QStringLiteral("Código :"));
        // The sale's customer now: the change replaces only this one.
        clienteLer();
        Edit1->setFocus();
    } else if (m == u"VendExt") {
        setWindowTitle(QStringLiteral("Alterar vendedor externo"));
        prepararIndicador();
        // vendaLer records the seller or indicator as the caller saw it; linhasLer reads each
        // line's value from the server now.
        vendaLer();
        linhasLer();
    } else if (m == u"AltVend" || m == u"VendProd") {
        setWindowTitle(m == u"AltVend" ? QStringLiteral("Alterar vendedor") : QStringLiteral("Alterar vendedor no produto"));
        prepararVendedor();
        vendaLer();
        // Only "AltVend" reads the lines; "VendProd" writes a single line checked by its own
        // condition.
        if (m == u"AltVend") {
            cxCheckGroup1->show();
            linhasLer();
        }
    } else if (m == u"OBS") {
        setWindowTitle(QStringLiteral("Observação interna"));
        motivo(QStringLiteral("Observação :"));
        observacaoLer();
        // The text read becomes the starting text, so Confirm with it unchanged rewrites the same
        // observation.
        Memo1->setPlainText(obsLida_.texto);
        Memo1->setFocus();
    } else if (m == u"OBSVEND") {
        setWindowTitle(QStringLiteral("Observação"));
        motivo(QStringLiteral("Observação :"));
        const SqlQuery& q = DM1->Abrir(QStringLiteral("Select SAIDOBS from SAIDA Where EMPCODIGO=") + nMult(Sessao.EmpresaCodigo)
                                       + QStringLiteral(" and PEDIDO=") + nMult(pedido()));
        // A sale not found reads as an empty observation.
        obsVendLer(q.isEmpty() ? QString() : q.fieldAt(0, QStringLiteral("SAIDOBS")).asString());
        Memo1->setPlainText(obsVendLida());
        Memo1->setFocus();
    } else if (m == u"CAMIN") {
        setWindowTitle(QStringLiteral("Informar o destino do arquivo"));
        cliente(QStringLiteral("Destino :"));
        Edit1->setFocus();
    } else if (m == u"CRED") {
        setWindowTitle(QString::fromUtf8("Lançamento de Credito do cliente"));
        cliente(QStringLiteral("Código :"));
        for (QWidget* w : {static_cast<QWidget*>(LBValor), static_cast<QWidget*>(Edit3), static_cast<QWidget*>(LBTipo),
                           static_cast<QWidget*>(cxImageComboBox1)})
            w->show();
        cxImageComboBox1->setCurrentIndex(-1);
        // Cleared first: a new entry (MultFunctCodigo 0) writes with no as-read row.
        creditoLido_.reset();
        if (MultFunct.MultFunctCodigo != 0) {
            // When the entry is gone, the fields stay blank and creditoLido_ stays empty.
            creditoLido_ = creditoLer();
            if (creditoLido_) {
                Edit1->setText(nMult(creditoLido_->cliente));
                // Fills the customer's name so clienteExigir accepts the loaded entry.
                Edit1Sair();
                Edit3->definirValor(creditoLido_->valor);
                // The loaded type picks the combo index: "C" gives 0 (credit), anything else 1
                // (debit).
                cxImageComboBox1->setCurrentIndex(creditoLido_->tipo == u"C" ? 0 : 1);
            }
        }
    } else if (m == u"LIBDEL") {
        setWindowTitle(QStringLiteral("Liberar ") + MultFunct.MultFunctTipoNome + QStringLiteral(" para ser excluida(o)"));
        motivo(QStringLiteral(" Motivo :"));
        Memo1->setFocus();
    } else if (m == u"COTA") {
        setWindowTitle(QString::fromUtf8("Gerar pedido de compra da cotação ") + nMult(pedido()) + QStringLiteral(" :"));
        cotacaoAbrir();
    }
    ajustarAltura();
}

void TFMultFunct::ajustarAltura()
{
    // isVisible is false while the dialog itself is still hidden, so the "COTA" mode is tested too
    // to give the grid its height at opening.
    if (DBGrid1->isVisible() || MultFunct.MultFunctModo == u"COTA") {
        resize(width(), 420);
        return;
    }
    adjustSize();
}

void TFMultFunct::prepararLoja()
{
    LBLoja->show();
    cxLookupComboBox3->show();
    cxLookupComboBox3->clear();
    // The parameters are declared once per procedure object; later openings only set their values.
    if (ADOSPLojaNFe.parametros().empty())
        ADOSPLojaNFe.retorno().entrada(QStringLiteral("EMP"), ParamTipo::Integer).entrada(QStringLiteral("USU"), ParamTipo::Integer);
    ADOSPLojaNFe.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    ADOSPLojaNFe.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
    ADOSPLojaNFe.abrir();
    const SqlQuery& r = ADOSPLojaNFe.resultado();
    for (int i = 0; i < r.recordCount(); ++i)
        cxLookupComboBox3->addItem(r.fieldAt(i, QStringLiteral("LOJA")).asTrimmed(), int(r.fieldAt(i, QStringLiteral("EMPCODIGO")).asInt()));
    ADOSPLojaNFe.fechar();
    // Preselects the caller's company; findData gives -1 when it is not listed, which leaves no
    // store chosen.
    cxLookupComboBox3->setCurrentIndex(cxLookupComboBox3->findData(MultFunct.MultFunctEmpresa));
    cxLookupComboBox3->setFocus();
}

void TFMultFunct::prepararVendedor()
{
    LBVendedor->show();
    cxLookupComboBox2->show();
    cxLookupComboBox2->clear();
    SqlQuery q(&DM1->ADOConnection1);
    q.setText(QStringLiteral("SELECT VENDEDOR,VENDENOME\nFROM VENDEDOR where VENDATIO='S'"));
    q.open();
    for (int i = 0; i < q.recordCount(); ++i)
        cxLookupComboBox2->addItem(q.fieldAt(i, QStringLiteral("VENDENOME")).asTrimmed(), q.fieldAt(i, QStringLiteral("VENDEDOR")).asInt());
    // Preselects the caller's current seller; none is selected when it is not an active seller.
    cxLookupComboBox2->setCurrentIndex(cxLookupComboBox2->findData(qint64(MultFunct.MultFunctAtual)));
    cxLookupComboBox2->setFocus();
}

void TFMultFunct::prepararIndicador()
{
    LBIndicador->show();
    cxLookupComboBox1->show();
    cxCheckGroup1->show();
    cxLookupComboBox1->clear();
    QString sql;
    // The system parameter decides the source of indicators: customers flagged as indicators, or
    // external salespeople. The choice is kept for salvar, which builds the matching batch.
    indicadorCliente_ = ParamSistemLer(Sessao.EmpresaCodigo, 217) == u"S";
    if (indicadorCliente_) {
        sql = QStringLiteral("SELECT CLIECODIGO CODIGO,CLIENOME NOME,PCOMISS PCOM FROM CLIENTE C,TIPO_CADASTRO T where CLIESITUACAO<>'E' AND "
                             "T.TIPCAD=C.TIPCAD AND INDICASN='S'");
        // With customer groups on, only indicators whose company belongs to the session's group
        // are listed.
        if (Sessao.ParamGrupCliet == u"S")
            sql += QStringLiteral(" AND exists(SELECT EMPGRU_ID FROM EMPRESA_GRUPO_EMP WHERE EMPGRU_EMP=C.CLIEMP AND EMPGRU_ID=")
                   + nMult(CodigoNumero(Sessao.EmpresaGrupo)) + u')';
        sql += QStringLiteral("ORDER BY NOME");
    } else {
        sql = QStringLiteral("SELECT VENDEXTR CODIGO,VENDNOME NOME,COMICAO PCOM FROM VENDEDOR_EXTERNO where ATIVO='S' ORDER BY NOME");
    }
    SqlQuery q(&DM1->ADOConnection1);
    q.setText(sql);
    q.open();
    for (int i = 0; i < q.recordCount(); ++i)
        cxLookupComboBox1->addItem(q.fieldAt(i, QStringLiteral("NOME")).asTrimmed(), q.fieldAt(i, QStringLiteral("CODIGO")).asInt());
    // Preselects the current indicator; when it is not in the list none is selected, and Confirm
    // then sends code 0, which clears the indicator.
    cxLookupComboBox1->setCurrentIndex(cxLookupComboBox1->findData(qint64(MultFunct.MultFunctAtual)));
    cxLookupComboBox1->setFocus();
}

void TFMultFunct::cotacaoAbrir()
{
    DBGrid1->show();
    const qint64 cotacao = pedido();
    const int empresa = MultFunct.MultFunctEmpresa;
    std::vector<QVariantList> linhas;
    // Each grid row is [flag "S"/"N", supplier code, name]; any flag other than "S", including
    // NULL, shows as "N".
    auto carregar = [&](const SqlQuery& q) {
        linhas.clear();
        for (int i = 0; i < q.recordCount(); ++i)
            linhas.push_back({q.fieldAt(i, QStringLiteral("CONFSN")).asTrimmed() == u"S" ? QStringLiteral("S") : QStringLiteral("N"),
                              q.fieldAt(i, QStringLiteral("FORNCODIGO")).asInt(), q.fieldAt(i, QStringLiteral("FORNRAZAO")).asTrimmed()});
    };
    // Every candidate starts confirmed: each one's row is what the write sets.
    carregar(DM1->Abrir(MultFunctCotacaoListaSql(cotacao, empresa)));
    // One expected row per candidate, each to hold CONFSN 'S' after the write.
    std::vector<Db::Linha> confirmados;
    for (const QVariantList& l : linhas)
        confirmados.push_back(Db::Linha{QStringLiteral("FORNECEDOR"), {{QStringLiteral("FORNCODIGO"), l.value(1)}}, {{QStringLiteral("CONFSN"), QStringLiteral("S")}}});
    if (!confirmados.empty()) {
        bool lida = false;
        Db::Gravar(
            Db::Registro(QString::fromUtf8("cotação.fornecedores"), {empresa, cotacao}), QString::fromUtf8("a confirmação dos fornecedores da cotação"),
            Db::Envio{{{QStringLiteral("CONFSN"), QStringLiteral("S")}}, QString::fromUtf8("cotação %1").arg(cotacao), {}},
            [&] {
                // The batch's own list is loaded, so the grid shows the flags as they stand after
                // the update.
                carregar(DM1->Abrir(MultFunctCotacaoSql(cotacao, empresa)));
                lida = true;
                return QVariant();
            },
            Db::Leitura(confirmados));
        // When Db::Gravar returns without running the writer, the grid is loaded from a fresh list
        // instead.
        if (!lida) carregar(DM1->Abrir(MultFunctCotacaoListaSql(cotacao, empresa)));
    }
    DBGrid1->modelo()->carregar(std::move(linhas));
    DBGrid1->setFocus();
}

// Flips one supplier's flag from the value the server holds now, not from the grid. Example:
// server 'N', so novo 'S' and the update runs only where ISNULL(CONFSN,'N')='N'; if another
// station set 'S' meanwhile, no row changes and the reread shows 'S'.
void TFMultFunct::cotacaoAlternar(int linha)
{
    TabelaModelo* m = DBGrid1->modelo();
    const qint64 fornecedor = m->valor(linha, 1).toLongLong();
    // The next value is the opposite of what the server holds now (another
    // workstation may have ticked it since the grid was read), and the batch
    // sets it only while the server still holds that one; the grid shows what
    // the server holds after it.
    const QString onde = QStringLiteral(" Where FORNCODIGO = ") + nMult(fornecedor);
    auto servidor = [&]() -> QString {
        const SqlQuery& q = DM1->Abrir(QStringLiteral("Select CONFSN From FORNECEDOR") + onde);
        if (q.isEmpty()) return {};
        return q.fieldAt(0, QStringLiteral("CONFSN")).asTrimmed() == u"S" ? QStringLiteral("S") : QStringLiteral("N");
    };
    const QString antes = servidor();
    // An empty answer means the supplier row is gone: nothing is written.
    if (antes.isEmpty()) {
        ui::Erro(QString::fromUtf8("Este fornecedor não existe mais no servidor."));
        return;
    }
    const QString novo = antes == u"S" ? QStringLiteral("N") : QStringLiteral("S");
    LoteGravar(Db::Registro(QString::fromUtf8("cotação.fornecedor"), {MultFunct.MultFunctEmpresa, pedido(), fornecedor}),
               QString::fromUtf8("a confirmação do fornecedor na cotação"),
               Db::Envio{{{QStringLiteral("CONFSN"), novo}}, QStringLiteral("fornecedor %1").arg(fornecedor), {}},
               QStringLiteral("Update FORNECEDOR set CONFSN = '") + novo + QStringLiteral("'") + onde + QStringLiteral(" and ISNULL(CONFSN,'N') = '")
                   + antes + QStringLiteral("'"),
               Db::Leitura(Db::Linha{QStringLiteral("FORNECEDOR"), {{QStringLiteral("FORNCODIGO"), fornecedor}}, {{QStringLiteral("CONFSN"), novo}}}));
    const QString agora = servidor();
    // Falls back to the intended value when the reread finds nothing.
    m->definir(linha, 0, agora.isEmpty() ? novo : agora);
}

bool TFMultFunct::clienteExigir()
{
    // Tests the name field, not the code: a code that found no customer leaves the name empty and
    // is refused here.
    if (!Edit2->text().trimmed().isEmpty()) return true;
    ui::Erro(QStringLiteral("O Cliente deve ser informado!"));
    FocoDefinir(Edit1);
    return false;
}

void TFMultFunct::fechar(bool confirmado)
{
    // A write of this opening supersedes an earlier write's deferred handover, which is dropped so
    // done() does not run it.
    anteriorAoFechar_ = {};
    // With false, MultFunctConfirmado keeps whatever it held ("NFTransf" and "LIBDEL" close this
    // way).
    if (confirmado) MultFunct.MultFunctConfirmado = true;
    accept();
}

// Only a DbError that carries an identical earlier write (Db::AnteriorIgualDe) is handled here: it
// is shown and its result handed over; any other error propagates to the ui::guardado wrapper.
void TFMultFunct::SBSalvarClick()
{
    try {
        salvar();
    } catch (const DbError& e) {
        const Db::Anterior* a = Db::AnteriorIgualDe(e);
        if (!a) throw;
        ui::ExcecaoMostrar(e);
        anteriorConcluir(*a);
    }
}

void TFMultFunct::anteriorConcluir(const Db::Anterior& a)
{
    const QString& m = MultFunct.MultFunctModo;
    if (m == u"NFTransf") {
        // A number of 0 or less is told as unknown, never as note 0.
        const qint64 numero = a.valor.toLongLong();
        ui::Informar(numero > 0 ? QString::fromUtf8("Nota Fiscal Nº ") + QString::number(numero) + QStringLiteral(" gerada com sucesso!")
                                : QString::fromUtf8("A Nota Fiscal de transferência foi gerada, mas o servidor não informou o seu número."));
        return;
    }
    // A release hands nothing back to the caller.
    if (m == u"LIBDEL") return;
    // What the caller reads is an input while the dialog is open (the entry,
    // the sale): the earlier write's result is handed over when it closes,
    // unless a write of its own closes it first.
    anteriorAoFechar_ = [m, a] {
        if (m == u"CRED" && MultFunct.MultFunctCodigo == 0) MultFunct.MultFunctCodigo = a.valor.toInt();
        if (m == u"Clie") MultFunct.MultFunctPedido = a.enviado.value(QStringLiteral("CLIECODIGO")).toString();
        MultFunct.MultFunctConfirmado = true;
    };
}

void TFMultFunct::salvar()
{
    // Enter in the value reaches here too.
    if (!ui::Abertura::permitir(SBSalvar)) return;
    const QString& m = MultFunct.MultFunctModo;
    const int usuario = Sessao.UsuarioCodigo;
    // A batch refused because the record changed elsewhere since the dialog
    // opened wrote nothing: that is told and the dialog stays open.
    const auto gravouSenaoAlterada = [this](int empresa, qint64 documento, const std::function<void()>& gravar) {
        try {
            gravar();
            return true;
        } catch (const DbError& e) {
            // Both kinds of refusal wrote nothing, because the transaction was rolled back.
            if (!e.mensagem().contains(MultFunctAlteradaTexto) && !ComoLidoAlterado(e)) throw;
            alteradaInformar(empresa, documento);
            return false;
        }
    };
    if (m == u"Can") {
        const QString motivo = Memo1->toPlainText();
        if (motivo.isEmpty()) {
            ui::Erro(QStringLiteral("O motivo deve ser informado!"));
            Memo1->setFocus();
            return;
        }
        // The procedure takes 1000 characters; a longer reason is refused, not cut.
        if (motivo.size() > 1000) {
            ui::Erro(QString::fromUtf8("O motivo deve ter no máximo 1000 caracteres!"));
            Memo1->setFocus();
            return;
        }
        const qint64 venda = pedido();
        StoredProc& sp = ADOSPDeleteVenda;
        // Declared once for the dialog's lifetime; @CHE and @RES are in/out, carrying back the
        // verdict and its words.
        if (sp.parametros().empty())
            sp.entrada(QStringLiteral("COD"), ParamTipo::Integer)
                .entrada(QStringLiteral("EMP"), ParamTipo::Decimal, 4)
                .entrada(QStringLiteral("USU"), ParamTipo::Decimal, 4)
                .entradaSaida(QStringLiteral("CHE"), ParamTipo::Char, 1)
                .entradaSaida(QStringLiteral("RES"), ParamTipo::VarChar, 1000);
        sp.set(QStringLiteral("COD"), venda);
        sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
        sp.set(QStringLiteral("USU"), usuario);
        // @RES carries the reason in and, on a refusal, the procedure's words out.
        sp.set(QStringLiteral("RES"), motivo);
        // Here 'S' is the refusal: the in/out starts empty, so a procedure that
        // leaves it untouched on success is not read as refusing.
        sp.set(QStringLiteral("CHE"), QString());
        // The sale's own mark, read from the server: a sale cancelled already
        // (an earlier answer lost, another workstation) is never cancelled twice.
        const qint64 empresa = Sessao.EmpresaCodigo;
        // The cancelling procedure also returns the stock and the payments;
        // the sale's mark is the column only it sets.
        Db::Leitura cancelamento(Db::Linha{QStringLiteral("SAIDA"),
                                           {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), venda}},
                                           {{QStringLiteral("CANCELADO"), QStringLiteral("S")}}});
        // Describes what the write does beyond the marked row; the check still reads only
        // CANCELADO.
        cancelamento.alemDasLinhas = QStringLiteral("o cancelamento devolve o estoque e os pagamentos da venda");
        // Reads the sale's row now and answers whether CANCELADO is 'S'; the Leitura is copied
        // into the lambda.
        const auto cancelada = [cancelamento] { return Db::LeituraConferir(cancelamento, {}).gravada; };
        const QString reg = Db::VendaRegistro(int(empresa), venda);
        const QVariantMap enviado = VendaEnviado("cancelamento", {{QStringLiteral("MOTIVO"), motivo}, {QStringLiteral("USU"), usuario}});
        // The sale's unknown outcome is settled first, whatever dialog left it:
        // this same cancellation found written stands; an earlier cancellation
        // of the sale found written is this sale's cancellation too, and its
        // document is printed as after an answer.
        const std::optional<Db::Pendente> pendente = Db::PendenteLer(reg);
        const bool cancelamentoPendente =
            pendente && pendente->enviado.value(QStringLiteral("TIPO")).toString() == u"cancelamento";
        try {
            // This same cancellation, already known written, closes as cancelled and prints its
            // document.
            if (Db::JaGravada(reg, enviado)) {
                canceladaConcluir();
                return;
            }
        } catch (const DbError& e) {
            // The same cancellation sent by an earlier opening, found written
            // only now: a sale is cancelled once, so it is this one, with its
            // document.
            const Db::Anterior* a = Db::AnteriorIgualDe(e);
            if (!a) throw;
            ui::Informar(Db::MensagemAnterior(a->oQue, a->documento, true));
            canceladaConcluir();
            return;
        }
        // A cancelled sale with a pending cancellation counts as this program's cancellation and
        // prints its document; otherwise the operator is told and the dialog closes confirmed
        // without a document.
        if (cancelada()) {
            if (cancelamentoPendente) {
                canceladaConcluir();
                return;
            }
            ui::Informar(QString::fromUtf8("Esta venda já está cancelada."));
            fechar(true);
            return;
        }
        // The caller may pass its view of the sale; its condition travels with the batch and its
        // refusal is explained below.
        const std::optional<VendaVista>& vista = MultFunct.MultFunctVista;
        // Here 'S' is the refusal, its words in @RES: declared with the write,
        // so a refusal whose answer was lost is told as one, and nothing
        // (the document, the list) follows it as if the sale were cancelled.
        Db::Envio envio{enviado, QStringLiteral("venda %1").arg(venda), {}};
        envio.veredito = Db::Veredito{QStringLiteral("@CHE='S'"), QStringLiteral("@RES")};
        // The company's document is owed from before the cancel goes, kept with
        // its token: a program stopped after it leaves the document to the next
        // start. Not kept, nothing goes; known not cancelled, it owes no document.
        if (IMPEXCVENDSN == u"S")
            PassosDevidos::Levar(envio, kPassoCancelamento, {{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("PEDIDO"), venda}},
                                 kCancelamentoToken);
        try {
            Db::Gravar(
                reg, QStringLiteral("o cancelamento da venda"), envio,
                [&] {
                    std::optional<Db::LoteCondicao> condicao;
                    // The condition object is made before sp.executar() and lives until the writer
                    // returns.
                    if (vista) condicao.emplace(vista->condicaoSql(), QString());
                    sp.executar();
                    return QVariant();
                },
                cancelamento);
        } catch (const DbError& e) {
            // A refusal by the procedure (@CHE 'S') is shown with its words, and the dialog stays
            // open for another try.
            if (e.recusada()) {
                ui::Erro(e.mensagem());
                return;
            }
            // Only a failure the caller's view recognises as its own condition is explained;
            // anything else propagates.
            const std::optional<QString> porque = vista ? vista->recusaDoLote(e) : std::nullopt;
            if (!porque) throw;
            // The sale moved at another workstation after the caller checked it:
            // nothing was cancelled, and the check it now fails says why.
            ui::Informar(QString::fromUtf8("A venda %1 mudou em outra estação enquanto esta janela estava aberta: nada foi cancelado.\n")
                             .arg(venda)
                         + *porque);
            return;
        }
        // Reached only after the write returned normally.
        canceladaConcluir();
    } else if (m == u"TEE" || m == u"TEV" || m == u"TTPE") {
        const int loja = lojaEscolhida();
        // 0 means no store chosen (lojaEscolhida).
        if (loja == 0) {
            ui::Erro(QStringLiteral("A Loja deve ser informado!"));
            cxLookupComboBox3->setFocus();
            return;
        }
        // Transferring to the origin store is refused before anything is sent.
        if (loja == MultFunct.MultFunctEmpresa) {
            ui::Erro(QStringLiteral("A Loja deve ser ser diferente da loja de origem"));
            cxLookupComboBox3->setFocus();
            return;
        }
        // The document leaves the origin store: its row there is the mark the
        // transfer leaves (the procedure makes it in the chosen store).
        const int origem = MultFunct.MultFunctEmpresa;
        const qint64 documento = pedido();
        // The origin row is marked as an exclusion: after the transfer the document is gone from
        // the origin store.
        Db::Linha origemLinha = m == u"TEV"   ? VendaLinha(origem, documento, {})
                                : m == u"TEE" ? Db::Linha{QStringLiteral("ENTRADA"),
                                                          {{QStringLiteral("EMPCODIGO"), origem}, {QStringLiteral("ORDCOMP"), documento}}, {}}
                                              : Db::Linha{QStringLiteral("TIT_PAGAR"),
                                                          {{QStringLiteral("EMPCODIGO"), origem}, {QStringLiteral("CODIGO"), documento}}, {}};
        origemLinha.exclusao = true;
        Db::Leitura leitura(std::move(origemLinha));
        leitura.alemDasLinhas = QStringLiteral("a transferência cria o documento na loja escolhida");
        // The guard (the document still in the origin store; a sale also uninvoiced and
        // uncancelled) precedes the procedure call in one transaction.
        if (!gravouSenaoAlterada(origem, documento, [&] {
                LoteGravar(Db::Registro(QStringLiteral("transferência de loja"), {m, origem, documento}),
                           QString::fromUtf8("a transferência para a outra loja"),
                           Db::Envio{{{QStringLiteral("MODO"), m}, {QStringLiteral("LOJA"), loja}}, QStringLiteral("documento %1").arg(documento), {}},
                           MultFunctCondicaoSql(m, origem, documento, 0) + u'\n' + MultFunctTransferirSql(m, origem, documento, loja, usuario),
                           leitura);
            }))
            return;
        fechar(true);
    } else if (m == u"NFTransf") {
        const int loja = lojaEscolhida();
        if (loja == 0) {
            ui::Erro(QStringLiteral("A loja deve ser informada!"));
            cxLookupComboBox3->setFocus();
            return;
        }
        if (!clienteExigir()) return;
        StoredProc& sp = ADOSPNFeTransf;
        if (sp.parametros().empty())
            sp.entrada(QStringLiteral("COD"), ParamTipo::Integer)
                .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
                .entrada(QStringLiteral("MOD"), ParamTipo::VarChar, 4)
                .entrada(QStringLiteral("CLI"), ParamTipo::Integer)
                .entrada(QStringLiteral("EMPNF"), ParamTipo::Integer)
                .entrada(QStringLiteral("USU"), ParamTipo::Integer)
                .entradaSaida(QStringLiteral("CNF"), ParamTipo::Integer)
                .entradaSaida(QStringLiteral("CHE"), ParamTipo::Char, 1)
                .entradaSaida(QStringLiteral("MEN"), ParamTipo::VarChar, 500);
        sp.set(QStringLiteral("COD"), MultFunct.MultFunctCodigo);
        sp.set(QStringLiteral("EMP"), MultFunct.MultFunctEmpresa);
        sp.set(QStringLiteral("MOD"), QStringLiteral("55"));
        // The code typed in Edit1, already checked through its name by clienteExigir.
        sp.set(QStringLiteral("CLI"), CodigoNumero(Edit1->text().trimmed()));
        sp.set(QStringLiteral("EMPNF"), loja);
        sp.set(QStringLiteral("USU"), usuario);
        // The output parameters start at 0, 'N' and empty before each call.
        sp.set(QStringLiteral("CNF"), 0);
        sp.set(QStringLiteral("CHE"), QStringLiteral("N"));
        sp.set(QStringLiteral("MEN"), QString());
        // The note's number (@CNF) and the procedure's verdict ('N' in @CHE,
        // its words in @MEN) are kept with the write's token: after a lost
        // answer the note made is known and a refusal is told as one, and the
        // next Confirm of the document settles an unknown one first, so no
        // second note goes out unasked.
        const int documento = MultFunct.MultFunctCodigo;
        Db::Envio envio{{{QStringLiteral("COD"), documento},
                         {QStringLiteral("EMPNF"), loja},
                         {QStringLiteral("CLI"), CodigoNumero(Edit1->text().trimmed())},
                         {QStringLiteral("USU"), usuario}},
                        QStringLiteral("documento %1").arg(documento), {}};
        // Asks Db::Gravar to keep @CNF as the write's value, so a lost answer can still give the
        // note's number through g.valor.
        envio.valor = QStringLiteral("@CNF");
        envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
        Db::Gravacao g;
        try {
            g = Db::Gravar(Db::Registro(QStringLiteral("nota.transferencia"), {MultFunct.MultFunctEmpresa, documento}),
                           QString::fromUtf8("a nota fiscal de transferência"), envio,
                           [&sp] {
                               sp.executar();
                               return QVariant();
                           },
                           Db::Leitura{});
        } catch (const DbError& e) {
            // Only the procedure's own refusal is shown here; other errors propagate to
            // SBSalvarClick.
            if (!e.recusada()) throw;
            // The failure is shown as such, never as a note made; the dialog
            // stays open. The procedure's words follow: one that rolled back
            // its own transaction may have left those of a note made.
            ui::Erro(QString::fromUtf8("A Nota Fiscal de transferência não foi gerada.\n") + e.mensagem());
            return;
        }
        // True only when the procedure answered in this call; then the number comes from @CNF,
        // otherwise from the value kept with the write.
        const bool respondeu = !g.respostaPerdida && !g.jaGravada;
        const qint64 numero = respondeu ? sp.get(QStringLiteral("CNF")).asInt() : g.valor.toLongLong();
        // A number not known is told so, never as note 0.
        if (!respondeu && numero <= 0)
            ui::Informar(QString::fromUtf8("A Nota Fiscal de transferência foi gerada, mas o servidor não informou o seu número."));
        else if (!respondeu || !sp.men().trimmed().isEmpty())
            ui::Informar(QString::fromUtf8("Nota Fiscal Nº ") + QString::number(numero) + QStringLiteral(" gerada com sucesso!"));
        // Closes without setting MultFunctConfirmado.
        fechar(false);
    } else if (m == u"Clie" || m == u"CliCod") {
        if (!clienteExigir()) return;
        const qint64 cliente = CodigoNumero(Edit1->text().trimmed());
        const int empresa = Sessao.EmpresaCodigo;
        const qint64 venda = pedido();
        // Both customer columns take the new code; "Clie" also blanks DESCCLIE, matching
        // MultFunctClienteSql.
        QVariantMap valores{{QStringLiteral("CLIEFAT"), cliente}, {QStringLiteral("CLIECODIGO"), cliente}};
        if (m == u"Clie") valores.insert(QStringLiteral("DESCCLIE"), QString());
        Db::Leitura leitura(VendaLinha(empresa, venda, valores));
        // The release's row may not exist: it is no mark of the write.
        if (m == u"CliCod") leitura.alemDasLinhas = QStringLiteral("a liberação da venda, quando existe, passa ao mesmo cliente");
        const QString reg = Db::VendaRegistro(empresa, venda);
        const QVariantMap enviado = VendaEnviado("cliente", valores);
        // The release's customer follows the sale's where the sale has a release to write.
        std::vector<MultFunctLida> lidas{{&clienteLido_, valores}};
        if (liberacaoLida_.lida()) lidas.push_back({&liberacaoLida_, {{QStringLiteral("CADCLI"), cliente}}});
        if (!gravouSenaoAlterada(empresa, venda, [&] {
                LidasGravar(lidas, reg, enviado, [&] {
                    // Guard (sale uninvoiced and uncancelled), then the update, under the customer
                    // columns and the release as read.
                    return LoteGravar(reg, QStringLiteral("a troca do cliente da venda"), Db::Envio{enviado, QStringLiteral("venda %1").arg(venda), {}},
                                      MultFunctCondicaoSql(m, empresa, venda, 0) + u'\n' + MultFunctClienteSql(m, cliente, empresa, venda), leitura,
                                      clienteCondicao());
                });
            }))
            return;
        // The new customer's code goes back to the caller in the field that brought the sale
        // number.
        if (m == u"Clie") MultFunct.MultFunctPedido = nMult(cliente);
        fechar(true);
    } else if (m == u"VendExt") {
        MultFunctAlteracao a;
        // Both switches default to 'N' when the company has no parameter row; they are passed as
        // text into the commission functions.
        const SqlQuery& s = DM1->Abrir(QStringList{
            QStringLiteral("declare @EMP INT =") + nMult(Sessao.EmpresaCodigo), QStringLiteral("select"),
            QStringLiteral("isnull((SELECT ABILIT FROM PARAM_SISTEM where EMP=@EMP and CODIGO=311),'N') PROIND,"),
            QStringLiteral("isnull((SELECT ABILIT FROM PARAM_SISTEM where EMP=@EMP and CODIGO=312),'N') JURC")});
        if (!s.isEmpty()) {
            a.proind = s.fieldAt(0, QStringLiteral("PROIND")).asTrimmed();
            a.jurc = s.fieldAt(0, QStringLiteral("JURC")).asTrimmed();
        }
        a.indicadorCliente = indicadorCliente_;
        a.empresa = MultFunct.MultFunctEmpresa;
        a.empresaSessao = Sessao.EmpresaCodigo;
        a.pedido = pedido();
        // No choice gives code 0, which clears the indicator.
        a.codigo = cxLookupComboBox1->currentIndex() < 0 ? 0 : cxLookupComboBox1->currentData().toLongLong();
        a.nome = cxLookupComboBox1->currentIndex() < 0 ? QString() : cxLookupComboBox1->currentText();
        a.anterior = MultFunct.MultFunctIndicadorAnterior;
        a.devolvidos = cxCheckGroup1->isChecked();
        a.usuario = usuario;
        a.referencia = MultFunct.MultFunctLogReferencia;
        const bool devolvidos = a.devolvidos;
        // The full batch text is part of what is sent, along with the code and the "devolvidos"
        // switch.
        const QVariantMap enviado = VendaEnviado("indicador", {{QStringLiteral("INDICADOR"), a.codigo},
                                                               {QStringLiteral("DEVOLVIDOS"), devolvidos},
                                                               {QStringLiteral("TEXTO"), MultFunctIndicadorSql(a)}});
        if (!gravouSenaoAlterada(a.empresa, a.pedido, [&] {
                // The indicator and the lines as read once the dialog's own earlier change is settled.
                LidasGravar(alteracaoLidas(a.codigo, devolvidos), Db::VendaRegistro(a.empresa, a.pedido), enviado, [&] {
                    return VendaAlteracaoGravar(
                        a.empresa, a.pedido, QStringLiteral("a troca do indicador da venda"), enviado,
                        a.nome.isEmpty() ? QStringLiteral("sem indicador") : QStringLiteral("indicador ") + a.nome,
                        MultFunctCondicaoSql(m, a.empresa, a.pedido, LidoNumero(vendaLida_, vendaColuna())) + u'\n' + MultFunctIndicadorSql(a),
                        [p = QVariantMap{{QStringLiteral("EMP"), a.empresa}, {QStringLiteral("PED"), a.pedido},
                                         {QStringLiteral("COD"), a.codigo}, {QStringLiteral("DEVOLVIDOS"), devolvidos}}] { return IndicadorVale(p); },
                        linhasCondicao(devolvidos));
                });
            }))
            return;
        fechar(true);
    } else if (m == u"AltVend" || m == u"VendProd") {
        // A seller is required; unlike the indicator, it cannot be cleared here.
        if (cxLookupComboBox2->currentIndex() < 0) {
            ui::Erro(QStringLiteral("O Vendedor deve ser informado!"));
            cxLookupComboBox2->setFocus();
            return;
        }
        const qint64 vendedor = cxLookupComboBox2->currentData().toLongLong();
        if (m == u"AltVend") {
            MultFunctAlteracao a;
            a.empresa = MultFunct.MultFunctEmpresa;
            a.empresaSessao = Sessao.EmpresaCodigo;
            a.pedido = pedido();
            a.codigo = vendedor;
            a.nome = cxLookupComboBox2->currentText();
            a.anterior = MultFunct.MultFunctVendedorAnterior;
            a.devolvidos = cxCheckGroup1->isChecked();
            a.usuario = usuario;
            a.referencia = MultFunct.MultFunctLogReferencia;
            const bool devolvidos = a.devolvidos;
            const QVariantMap enviado = VendaEnviado("vendedor", {{QStringLiteral("VENDEDOR"), vendedor},
                                                                  {QStringLiteral("DEVOLVIDOS"), devolvidos},
                                                                  {QStringLiteral("TEXTO"), MultFunctVendedorSql(a)}});
            // Everything runs under the session's company, both the guard and the updates.
            if (!gravouSenaoAlterada(a.empresaSessao, a.pedido, [&] {
                    // The seller and the lines as read once the dialog's own earlier change is settled.
                    LidasGravar(alteracaoLidas(vendedor, devolvidos), Db::VendaRegistro(a.empresaSessao, a.pedido), enviado, [&] {
                        return VendaAlteracaoGravar(
                            a.empresaSessao, a.pedido, QStringLiteral("a troca do vendedor da venda"), enviado, QStringLiteral("vendedor ") + a.nome,
                            MultFunctCondicaoSql(m, a.empresaSessao, a.pedido, LidoNumero(vendaLida_, vendaColuna())) + u'\n'
                                + MultFunctVendedorSql(a),
                            [p = QVariantMap{{QStringLiteral("EMP"), a.empresaSessao}, {QStringLiteral("PED"), a.pedido},
                                             {QStringLiteral("COD"), vendedor}, {QStringLiteral("DEVOLVIDOS"), devolvidos}}] { return VendedorVale(p); },
                            linhasCondicao(devolvidos));
                    });
                }))
                return;
        } else {
            const bool vendido = MultFunct.MultFunctItemTipo == u"V";
            const int empresa = Sessao.EmpresaCodigo;
            const qint64 venda = pedido();
            // A sold line is named by its item, a returned one by its product.
            const qint64 linha = CodigoNumero(vendido ? MultFunct.MultFunctItem : MultFunct.MultFunctProduto);
            const Db::Linha produto{vendido ? QStringLiteral("SAIDA_PROD") : QStringLiteral("SAIDA_PROD_ENT"),
                                    {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), venda},
                                     {vendido ? QStringLiteral("ITEM") : QStringLiteral("PRODUTO"), linha}},
                                    {{QStringLiteral("VENDCOD"), vendedor}}};
            const QString reg = Db::VendaRegistro(empresa, venda);
            const QVariantMap enviado = VendaEnviado("vendedor do produto", {{QStringLiteral("TABELA"), produto.tabela},
                                                                             {QStringLiteral("LINHA"), linha},
                                                                             {QStringLiteral("VENDEDOR"), vendedor}});
            if (!gravouSenaoAlterada(empresa, venda, [&] {
                    // With false, no returned line joins the list; vendaLida_ here is the line's
                    // own VENDCOD, as vendaLer set it.
                    LidasGravar(alteracaoLidas(vendedor, false), reg, enviado, [&] {
                        return LoteGravar(reg, QStringLiteral("a troca do vendedor do produto"), Db::Envio{enviado, QStringLiteral("venda %1").arg(venda), {}},
                                          MultFunctVendedorProdutoCondicaoSql(empresa, venda, vendido, linha, LidoNumero(vendaLida_, vendaColuna()))
                                              + u'\n' + MultFunctVendedorProdutoSql(empresa, venda, vendedor, vendido, linha),
                                          Db::Leitura(produto));
                    });
                }))
                return;
        }
        fechar(true);
    } else if (m == u"OBS") {
        const QString texto = Memo1->toPlainText();
        // An empty text is accepted only when an observation existed, and then it deletes it.
        if (!obsLida_.existe && texto.isEmpty()) {
            ui::Erro(QString::fromUtf8("A Observação deve ser informada!"));
            return;
        }
        const int empresa = Sessao.EmpresaCodigo;
        const qint64 venda = pedido();
        Db::Linha obs{QStringLiteral("SAIDA_OBS"),
                      {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), venda}, {QStringLiteral("CODIGO"), 1}},
                      {{QStringLiteral("OBSERV1"), texto}}};
        // An empty text is written as the row's removal, so no column is expected.
        if (texto.isEmpty()) {
            obs.enviado.clear();
            obs.exclusao = true;
        }
        try {
            Db::Gravar(
                Db::VendaRegistro(empresa, venda), QString::fromUtf8("a observação interna da venda"),
                // What the batch found standing is part of what it sent: an
                // earlier write made on another reading is not this one.
                Db::Envio{VendaEnviado("observação interna", {{QStringLiteral("OBSERV1"), texto},
                                                               {QStringLiteral("LIDA"), obsLida_.texto},
                                                               {QStringLiteral("LIDA_LINHA"), obsLida_.existe},
                                                               {QStringLiteral("LIDA_NULA"), obsLida_.nula}}),
                          QStringLiteral("venda %1").arg(venda), {}},
                [&] {
                    DM1->Executar(QStringLiteral("SET XACT_ABORT ON\nBEGIN TRANSACTION\n") + MultFunctObservacaoSql(empresa, venda, texto, obsLida_)
                                  + QStringLiteral("\nCOMMIT TRANSACTION"));
                    return QVariant();
                },
                std::vector<Db::Linha>{obs, VendaLinha(empresa, venda, {{QStringLiteral("STOBS"), texto.isEmpty() ? "N" : "S"}})});
        } catch (const DbError& e) {
            if (!e.mensagem().contains(kObservacaoAlterada)) throw;
            // The operator sees what the other workstation saved and keeps
            // what was typed: Confirm again saves it over that one.
            observacaoLer();
            ui::Informar(QString::fromUtf8("A observação interna desta venda foi alterada em outra estação enquanto esta janela estava aberta: "
                                           "nada foi gravado.\nObservação gravada lá: ")
                         + (obsLida_.texto.isEmpty() ? QString::fromUtf8("(nenhuma)") : obsLida_.texto)
                         + QString::fromUtf8("\nConfirme de novo para gravar a sua."));
            return;
        }
        fechar(true);
    } else if (m == u"OBSVEND") {
        const QString texto = Memo1->toPlainText();
        // An empty observation is refused, so this mode cannot clear SAIDOBS.
        if (texto.isEmpty()) {
            ui::Erro(QString::fromUtf8("A Observação deve ser informada!"));
            return;
        }
        const int empresa = Sessao.EmpresaCodigo;
        const qint64 venda = pedido();
        const QString reg = Db::VendaRegistro(empresa, venda);
        const QVariantMap enviado = VendaEnviado("observação", {{QStringLiteral("SAIDOBS"), texto}, {QStringLiteral("LIDA"), obsVendLida()}});
        if (!gravouSenaoAlterada(empresa, venda, [&] {
                LidasGravar({{&obsVendLida_, {{QStringLiteral("SAIDOBS"), texto}}}}, reg, enviado, [&] {
                    return LoteGravar(reg, QString::fromUtf8("a observação da venda"), Db::Envio{enviado, QStringLiteral("venda %1").arg(venda), {}},
                                      MultFunctObservacaoVendaCondicaoSql(empresa, venda, obsVendLida()) + u'\n'
                                          + QStringLiteral("Update SAIDA Set SAIDOBS=") + SqlTexto(texto) + QStringLiteral(" Where EMPCODIGO=")
                                          + nMult(empresa) + QStringLiteral(" and PEDIDO=") + nMult(venda),
                                      Db::Leitura(VendaLinha(empresa, venda, {{QStringLiteral("SAIDOBS"), texto}})));
                });
            }))
            return;
        fechar(true);
    } else if (m == u"CRED") {
        // With no type chosen the entry would be saved as a debit.
        if (cxImageComboBox1->currentIndex() < 0) {
            ui::Erro(QStringLiteral("O Tipo deve ser informado!"));
            cxImageComboBox1->setFocus();
            return;
        }
        StoredProc& sp = ADOSPCred;
        if (sp.parametros().empty())
            sp.entradaSaida(QStringLiteral("COD"), ParamTipo::Integer)
                .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
                .entrada(QStringLiteral("CLI"), ParamTipo::Integer)
                .entrada(QStringLiteral("USU"), ParamTipo::Integer)
                .entrada(QStringLiteral("VAL"), ParamTipo::Decimal, 14, 2)
                .entrada(QStringLiteral("TIP"), ParamTipo::Integer);
        const int codigo = MultFunct.MultFunctCodigo, empresa = MultFunct.MultFunctEmpresa;
        const qint64 cliente = CodigoNumero(Edit1->text().trimmed());
        const Money valor = Edit3->valor();
        // Index 0 (credit) is 0; index 1 (debit) is 1.
        const int tipo = cxImageComboBox1->currentIndex() == 0 ? 0 : 1;
        sp.set(QStringLiteral("COD"), codigo);
        sp.set(QStringLiteral("EMP"), empresa);
        sp.set(QStringLiteral("CLI"), cliente);
        sp.set(QStringLiteral("USU"), usuario);
        sp.set(QStringLiteral("VAL"), QVariant::fromValue(valor));
        sp.set(QStringLiteral("TIP"), tipo);
        // A new entry is numbered by the server, its number (the procedure's
        // @COD) kept with the write's token: after a lost answer it is this
        // entry's, never a like one another workstation made. This user's new
        // entries share one record; a change is its row holding what was sent.
        const QString reg = codigo == 0 ? Db::Registro(QStringLiteral("cliente.credito.novo"), {empresa, usuario})
                                        : Db::Registro(QStringLiteral("cliente.credito"), {empresa, codigo});
        const QVariantMap enviado{{QStringLiteral("COD"), codigo},
                                  {QStringLiteral("CLI"), cliente},
                                  {QStringLiteral("VAL"), valor.toSql()},
                                  {QStringLiteral("TIP"), tipo}};
        Db::Linha lancamento{QStringLiteral("CLIENTE_CRED_DEB"),
                             {{QStringLiteral("EMPCODIGO"), empresa}},
                             {{QStringLiteral("CLIECODIGO"), cliente},
                              {QStringLiteral("TIPLAC"), tipo == 0 ? QStringLiteral("C") : QStringLiteral("D")},
                              {tipo == 0 ? QStringLiteral("VALCRE") : QStringLiteral("VALDEB"), QVariant::fromValue(valor)}},
                             {{QStringLiteral("VALCRE"), 2}, {QStringLiteral("VALDEB"), 2}}};
        // A new entry is known by the number the server gives in CODCRED; an edited one is keyed
        // by it.
        if (codigo == 0) lancamento.numero = QStringLiteral("CODCRED");
        else lancamento.chave.insert(QStringLiteral("CODCRED"), codigo);
        Db::Envio envio{enviado, QStringLiteral("cliente %1, valor %2").arg(cliente).arg(valor.toBr(2)), {}};
        if (codigo == 0) envio.valor = QStringLiteral("@COD");
        Db::Gravacao g;
        try {
            g = Db::Gravar(
                reg, QStringLiteral("o lançamento de crédito do cliente"), envio,
                [&] {
                    // A change replaces the entry only as the dialog loaded it, every column the procedure writes.
                    return ComoLidoEscrever(codigo != 0 && creditoLido_ ? creditoLido_->linha.condicao() : std::vector<ComoLido>{}, [&] {
                        sp.executar();
                        // The procedure's @COD output is the write's value: the new entry's
                        // number.
                        return QVariant(sp.get(QStringLiteral("COD")).asInt());
                    });
                },
                Db::ConferirLinhaAcima(lancamento));
        } catch (const DbError& e) {
            if (!e.mensagem().contains(MultFunctAlteradaTexto) && !ComoLidoAlterado(e)) throw;
            const QString nada = QString::fromUtf8(" em outra estação enquanto esta janela estava aberta: nada foi gravado.");
            // Rereads the entry: gone, or changed with its new values shown.
            const std::optional<Credito> agora = creditoLer();
            if (!agora) {
                ui::Informar(QString::fromUtf8("O lançamento de crédito %1 foi excluído").arg(codigo) + nada);
                return;
            }
            // What is there now becomes the entry as read: Confirm again replaces it knowingly.
            creditoLido_ = agora;
            const auto nome = [](bool credito) { return credito ? QString::fromUtf8("crédito") : QString::fromUtf8("débito"); };
            QString gravado = QString::fromUtf8("cliente %1, %2 de %3").arg(agora->cliente).arg(nome(agora->tipo == u"C"), agora->valor.toBr(2));
            // The other type's value is shown too when the entry holds one.
            if (agora->outro != Money()) gravado += QString::fromUtf8(" e %1 de %2").arg(nome(agora->tipo != u"C"), agora->outro.toBr(2));
            ui::Informar(QString::fromUtf8("O lançamento de crédito %1 foi alterado").arg(codigo) + nada + QString::fromUtf8("\nGravado lá: ")
                         + gravado + QString::fromUtf8("\nConfirme de novo para gravar o seu."));
            return;
        }
        // A change found already as sent keeps its own number.
        if (codigo != 0 && !g.valor.isValid()) {
            fechar(true);
            return;
        }
        // Example: a new entry answered with 88 sets MultFunctCodigo to 88 for the caller.
        MultFunct.MultFunctCodigo = int(g.valor.toLongLong());
        fechar(true);
    } else if (m == u"LIBDEL") {
        const qint64 venda = pedido();
        const int empresa = MultFunct.MultFunctEmpresa;
        const QString motivo = Memo1->toPlainText();
        if (!gravouSenaoAlterada(empresa, venda, [&] {
                LoteGravar(Db::VendaRegistro(empresa, venda), QString::fromUtf8("a liberação da venda para exclusão"),
                           Db::Envio{VendaEnviado("liberacao", {{QStringLiteral("MOTIVO"), motivo}, {QStringLiteral("USU"), usuario}}),
                                     QStringLiteral("venda %1").arg(venda), {}},
                           MultFunctCondicaoSql(m, empresa, venda, 0) + u'\n' + MultFunctLiberarSql(venda, empresa, usuario, motivo),
                           Db::Leitura{});
            }))
            return;
        // Closes without setting MultFunctConfirmado.
        fechar(false);
    } else if (m == u"COTA") {
        // Closing requires at least one confirmed candidate supplier on the server.
        const SqlQuery& q = DM1->Abrir(MultFunctCotacaoConfirmadosSql(pedido(), MultFunct.MultFunctEmpresa));
        if (q.isEmpty()) {
            ui::Erro(QString::fromUtf8("Não tem nenhum fornecedor confirmado para geração de pedido de compra!"));
            return;
        }
        fechar(true);
    }
}

// Runs after a refused batch: rereads the sale and picks the message from the first case that fits
// (gone, observation, cancelled, invoiced, customer, a line's value, the sale's value). For the
// observation, customer, seller and indicator cases it also replaces the as-read state, so a
// second Confirm writes over what is there now.
void TFMultFunct::alteradaInformar(int empresa, qint64 documento)
{
    const QString& m = MultFunct.MultFunctModo;
    const QString nada = QString::fromUtf8(" enquanto esta janela estava aberta: nada foi gravado.");
    // An entry or payable title is not a sale, so the sale is not read for them.
    if (m == u"TEE" || m == u"TTPE") {
        ui::Informar(QString::fromUtf8("O documento %1 não está mais nesta loja: foi excluído ou transferido em outra estação").arg(documento) + nada);
        return;
    }
    QString texto = QString::fromUtf8("A venda %1 foi alterada em outra estação").arg(documento) + nada;
    try {
        const SqlQuery& q = DM1->Abrir(QStringLiteral("Select CANCELADO,FATSN,VENDEDOR,VENDEXTR,CLIECODIGO,SAIDOBS From SAIDA Where EMPCODIGO=") + nMult(empresa)
                                       + QStringLiteral(" and PEDIDO=") + nMult(documento));
        const bool vendedor = m == u"AltVend" || m == u"VendProd", indicador = m == u"VendExt";
        if (q.isEmpty())
            texto = QString::fromUtf8("A venda %1 não está mais nesta loja: foi excluída ou transferida em outra estação").arg(documento) + nada;
        else if (m == u"OBSVEND") {
            // What is there now becomes the text read; the operator keeps what was typed.
            obsVendLer(q.fieldAt(0, QStringLiteral("SAIDOBS")).asString());
            texto = QString::fromUtf8("A observação desta venda foi alterada em outra estação") + nada + QString::fromUtf8("\nGravada lá: ")
                    + (obsVendLida().isEmpty() ? QString::fromUtf8("(nenhuma)") : obsVendLida())
                    + QString::fromUtf8("\nConfirme de novo para gravar a sua.");
        } else if (q.fieldAt(0, QStringLiteral("CANCELADO")).asTrimmed() == u"S")
            texto = QString::fromUtf8("A venda %1 foi cancelada em outra estação").arg(documento) + nada;
        else if (!vendedor && !indicador && q.fieldAt(0, QStringLiteral("FATSN")).asTrimmed() != u"N")
            texto = QString::fromUtf8("A venda %1 foi faturada em outra estação").arg(documento) + nada;
        else if (!vendedor && !indicador) {
            // The customer changed: the server's becomes the one read, each column the change writes shown.
            clienteLer();
            const qint64 cliente = clienteLido_.valor(QStringLiteral("CLIECODIGO")).toLongLong();
            const qint64 faturamento = clienteLido_.valor(QStringLiteral("CLIEFAT")).toLongLong();
            const QString nome = clienteLido_.valor(QStringLiteral("DESCCLIE")).toString().trimmed();
            QString gravado = nMult(cliente);
            // The invoice customer and the sale's own name are added only when they differ from
            // the code or are set.
            if (faturamento != cliente) gravado += QString::fromUtf8(", faturamento: ") + nMult(faturamento);
            if (!nome.isEmpty()) gravado += QString::fromUtf8(", nome na venda: ") + nome;
            if (liberacaoLida_.lida() && liberacaoLida_.valor(QStringLiteral("CADCLI")).toLongLong() != cliente)
                gravado += QString::fromUtf8(", na liberação da venda: ") + nMult(liberacaoLida_.valor(QStringLiteral("CADCLI")).toLongLong());
            texto = QString::fromUtf8("O cliente desta venda foi alterado em outra estação") + nada + QString::fromUtf8("\nGravado lá: ") + gravado
                    + QString::fromUtf8("\nConfirme de novo para gravar o seu.");
        } else if (m != u"VendProd" && q.fieldAt(0, vendaColuna()).asInt() == LidoNumero(vendaLida_, vendaColuna())) {
            // The sale's seller or indicator stands as read: a line's changed.
            // The lines now become the ones read, and the operator sees them.
            const QString coluna = linhasColuna();
            std::map<QString, qint64> antes;
            // Each line's value before the reread, keyed by its display name.
            for (const LinhaLida& l : linhasLidas_) antes[l.nome] = LidoNumero(l.linha, coluna);
            linhasLer();
            QComboBox* lista = vendedor ? cxLookupComboBox2 : cxLookupComboBox1;
            QStringList mudadas;
            for (const LinhaLida& l : linhasLidas_) {
                // Returned lines count only when the checkbox includes them in the write.
                if (l.devolvida && !cxCheckGroup1->isChecked()) continue;
                const qint64 agora = LidoNumero(l.linha, coluna);
                if (const auto a = antes.find(l.nome); a != antes.end() && a->second == agora) continue;
                const int i = lista->findData(agora);
                // Shows the list's name for the code, "(nenhum)" for 0, else the bare number.
                mudadas << l.nome + QStringLiteral(": ") + (i >= 0 ? lista->itemText(i) : agora == 0 ? QString::fromUtf8("(nenhum)") : nMult(agora));
            }
            texto = QString::fromUtf8("O %1 de produtos desta venda foi alterado em outra estação").arg(vendedor ? QStringLiteral("vendedor") : QStringLiteral("indicador"))
                    + nada + QString::fromUtf8("\nGravado lá: ")
                    + (mudadas.isEmpty() ? QString::fromUtf8("(produtos removidos)") : mudadas.join(QStringLiteral("; ")))
                    + QString::fromUtf8("\nConfirme de novo para gravar o seu em todos.");
        } else {
            // The server's value becomes the one read: Confirm again replaces it, as the operator now knows it.
            qint64 agora = q.fieldAt(0, vendedor ? QStringLiteral("VENDEDOR") : QStringLiteral("VENDEXTR")).asInt();
            if (m == u"VendProd") {
                // The product's own seller, on its sold or returned line.
                const bool vendido = MultFunct.MultFunctItemTipo == u"V";
                const SqlQuery& l = DM1->Abrir(QStringLiteral("Select VENDCOD From ") + (vendido ? QStringLiteral("SAIDA_PROD") : QStringLiteral("SAIDA_PROD_ENT"))
                                               + QStringLiteral(" Where EMPCODIGO=") + nMult(empresa) + QStringLiteral(" and PEDIDO=") + nMult(documento)
                                               + (vendido ? QStringLiteral(" and ITEM=") : QStringLiteral(" and PRODUTO="))
                                               + nMult(CodigoNumero(vendido ? MultFunct.MultFunctItem : MultFunct.MultFunctProduto)));
                // A line not found reads as 0.
                agora = l.isEmpty() ? 0 : l.fieldAt(0, QStringLiteral("VENDCOD")).asInt();
            }
            // The lines too (a read of its own: `q` is read no more).
            if (m != u"VendProd") linhasLer();
            QComboBox* lista = vendedor ? cxLookupComboBox2 : cxLookupComboBox1;
            const int i = lista->findData(agora);
            const QString nome = i >= 0 ? lista->itemText(i) : agora == 0 ? QString() : nMult(agora);
            // The new value becomes the caller's current value and the as-read value, and its name
            // becomes the previous name in the next audit line.
            MultFunct.MultFunctAtual = int(agora);
            vendaLida_.ler({{vendaColuna(), agora}});
            (vendedor ? MultFunct.MultFunctVendedorAnterior : MultFunct.MultFunctIndicadorAnterior) = nome;
            const QString oQue = m == u"VendProd" ? QStringLiteral("vendedor deste produto")
                                 : vendedor      ? QStringLiteral("vendedor desta venda")
                                                 : QStringLiteral("indicador desta venda");
            texto = QString::fromUtf8("O %1 foi alterado em outra estação").arg(oQue) + nada + QString::fromUtf8("\nGravado lá: ")
                    + (nome.isEmpty() ? QString::fromUtf8("(nenhum)") : nome) + QString::fromUtf8("\nConfirme de novo para gravar o seu.");
        }
    } catch (const DbError&) {
        // What became of the sale could not be read: the refusal is told all the same.
    }
    ui::Informar(texto);
}

// Reads the entry keyed by MultFunctCodigo and MultFunctEmpresa; nullopt when it is not there. The
// returned value carries the customer, the type, the value of its own type, the other type's
// value, and the row as read with all four columns the procedure writes.
std::optional<TFMultFunct::Credito> TFMultFunct::creditoLer()
{
    SqlQuery q(&DM1->ADOConnection1);
    q.setText(QStringLiteral("Select CLIECODIGO,VALCRE,VALDEB,TIPLAC\nFrom CLIENTE_CRED_DEB\nWhere \nCODCRED = :COD AND\nEMPCODIGO = :EMP"));
    q.setParam(QStringLiteral("COD"), MultFunct.MultFunctCodigo);
    q.setParam(QStringLiteral("EMP"), MultFunct.MultFunctEmpresa);
    q.open();
    if (q.isEmpty()) return std::nullopt;
    // Any TIPLAC other than "C" reads as a debit.
    const bool credito = q.fieldAt(0, QStringLiteral("TIPLAC")).asTrimmed() == u"C";
    const QString valor = credito ? QStringLiteral("VALCRE") : QStringLiteral("VALDEB");
    const QString outro = credito ? QStringLiteral("VALDEB") : QStringLiteral("VALCRE");
    // The procedure writes the customer, the type and both values.
    ComoLidoLinha linha(QStringLiteral("CLIENTE_CRED_DEB"),
                        {{QStringLiteral("EMPCODIGO"), MultFunct.MultFunctEmpresa}, {QStringLiteral("CODCRED"), MultFunct.MultFunctCodigo}},
                        {{QStringLiteral("CLIECODIGO"), ComoLidoColuna::Numero},
                         {QStringLiteral("TIPLAC"), ComoLidoColuna::Texto},
                         {QStringLiteral("VALCRE"), ComoLidoColuna::Numero},
                         {QStringLiteral("VALDEB"), ComoLidoColuna::Numero}});
    QVariantMap lida;
    for (const QString& c : {QStringLiteral("CLIECODIGO"), QStringLiteral("TIPLAC"), QStringLiteral("VALCRE"), QStringLiteral("VALDEB")})
        lida.insert(c, q.fieldAt(0, c).value());
    linha.ler(lida);
    return Credito{q.fieldAt(0, QStringLiteral("CLIECODIGO")).asInt(), credito ? QStringLiteral("C") : QStringLiteral("D"),
                   q.fieldAt(0, valor).asMoney(), q.fieldAt(0, outro).asMoney(), std::move(linha)};
}

// Rebuilds the sale's customer as read and, in "CliCod" mode, the release's customer.
void TFMultFunct::clienteLer()
{
    const int empresa = Sessao.EmpresaCodigo;
    const qint64 venda = pedido();
    // "Clie" clears the sale's own customer name, "CliCod" leaves it.
    ComoLidoColunas colunas{{QStringLiteral("CLIECODIGO"), ComoLidoColuna::Numero}, {QStringLiteral("CLIEFAT"), ComoLidoColuna::Numero}};
    // DESCCLIE is part of the reading only where the write changes it.
    if (MultFunct.MultFunctModo == u"Clie") colunas.push_back({QStringLiteral("DESCCLIE"), ComoLidoColuna::Texto});
    clienteLido_ = ComoLidoLinha(QStringLiteral("SAIDA"), {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), venda}}, colunas);
    // Reset so that a "Clie" reading or an unfound sale leaves no release row, and salvar adds
    // none.
    liberacaoLida_ = ComoLidoLinha();
    const SqlQuery& q = DM1->Abrir(QStringLiteral("Select CLIECODIGO,CLIEFAT,DESCCLIE From SAIDA Where EMPCODIGO=") + nMult(empresa)
                                   + QStringLiteral(" and PEDIDO=") + nMult(venda));
    // A sale not found is refused by the batch's own condition.
    if (q.isEmpty()) return;
    QVariantMap lida;
    for (const ComoLidoColuna& c : colunas) lida.insert(c.nome, q.fieldAt(0, c.nome).value());
    clienteLido_.ler(lida);
    if (MultFunct.MultFunctModo != u"CliCod") return;
    liberacaoLida_ = ComoLidoLinha(QStringLiteral("LIBERACAO_PROCESSOS"),
                                   {{QStringLiteral("TIPMOV"), 1}, {QStringLiteral("EMPCOD"), empresa}, {QStringLiteral("CODMOV"), venda}},
                                   {{QStringLiteral("CADCLI"), ComoLidoColuna::Numero}});
    const SqlQuery& l = DM1->Abrir(QStringLiteral("Select CADCLI From LIBERACAO_PROCESSOS Where TIPMOV=1 and EMPCOD=") + nMult(empresa)
                                   + QStringLiteral(" and CODMOV=") + nMult(venda));
    // A sale with no release request: one made meanwhile is another workstation's move too.
    if (l.isEmpty()) liberacaoLida_.lerAusente();
    else liberacaoLida_.ler({{QStringLiteral("CADCLI"), l.fieldAt(0, QStringLiteral("CADCLI")).value()}});
}

// The sale's conditions followed by the release's; with no release read, none of the latter.
std::vector<ComoLido> TFMultFunct::clienteCondicao() const
{
    std::vector<ComoLido> c = clienteLido_.condicao();
    for (ComoLido& r : liberacaoLida_.condicao()) c.push_back(std::move(r));
    return c;
}

// Returned lines hold the indicator in CODINDICADOR; sold and returned lines hold the seller in
// VENDCOD.
QString TFMultFunct::linhasColuna() const
{
    return MultFunct.MultFunctModo == u"VendExt" ? QStringLiteral("CODINDICADOR") : QStringLiteral("VENDCOD");
}

// Returned lines are included only with "devolvidos", the same lines the batch writes.
std::vector<ComoLido> TFMultFunct::linhasCondicao(bool devolvidos) const
{
    std::vector<ComoLido> c;
    for (const LinhaLida& l : linhasLidas_)
        if (!l.devolvida || devolvidos)
            for (ComoLido& r : l.linha.condicao()) c.push_back(std::move(r));
    return c;
}

// "VendProd" reads the line's VENDCOD rather than a SAIDA column.
QString TFMultFunct::vendaColuna() const
{
    const QString& m = MultFunct.MultFunctModo;
    return m == u"VendExt" ? QStringLiteral("VENDEXTR") : m == u"VendProd" ? QStringLiteral("VENDCOD") : QStringLiteral("VENDEDOR");
}

// Nothing is read from the server here: the value the caller passed in MultFunctAtual becomes the
// value as read. Example: "VendExt" with MultFunctAtual 5 records VENDEXTR 5, and the guard then
// requires 5.
void TFMultFunct::vendaLer()
{
    // The indicator is the sale's company's, the seller the session's; one
    // product's seller is its sold (by item) or returned (by product) line's.
    const QString& m = MultFunct.MultFunctModo;
    QString tabela = QStringLiteral("SAIDA");
    QVariantMap chave{{QStringLiteral("EMPCODIGO"), m == u"VendExt" ? MultFunct.MultFunctEmpresa : Sessao.EmpresaCodigo},
                      {QStringLiteral("PEDIDO"), pedido()}};
    if (m == u"VendProd") {
        const bool vendido = MultFunct.MultFunctItemTipo == u"V";
        tabela = vendido ? QStringLiteral("SAIDA_PROD") : QStringLiteral("SAIDA_PROD_ENT");
        chave.insert(vendido ? QStringLiteral("ITEM") : QStringLiteral("PRODUTO"),
                     CodigoNumero(vendido ? MultFunct.MultFunctItem : MultFunct.MultFunctProduto));
    }
    vendaLida_ = ComoLidoLinha(tabela, chave, {{vendaColuna(), ComoLidoColuna::Numero}});
    // As the operator saw it where the dialog was opened from.
    vendaLida_.ler({{vendaColuna(), MultFunct.MultFunctAtual}});
}

// The sale's row first, then the lines the write reaches. The list holds pointers into members:
// linhasLer clears linhasLidas_, so salvar builds it just before each LidasGravar call.
std::vector<MultFunctLida> TFMultFunct::alteracaoLidas(qint64 codigo, bool devolvidos)
{
    std::vector<MultFunctLida> r{{&vendaLida_, {{vendaColuna(), codigo}}}};
    const QString coluna = linhasColuna();
    for (LinhaLida& l : linhasLidas_)
        if (!l.devolvida || devolvidos) r.push_back({&l.linha, {{coluna, codigo}}});
    return r;
}

// Records the sale's SAIDOBS as read, whether it came from the opening or from the reread after a
// refusal.
void TFMultFunct::obsVendLer(const QString& texto)
{
    obsVendLida_ = ComoLidoLinha(QStringLiteral("SAIDA"), {{QStringLiteral("EMPCODIGO"), Sessao.EmpresaCodigo}, {QStringLiteral("PEDIDO"), pedido()}},
                                 {{QStringLiteral("SAIDOBS"), ComoLidoColuna::Texto}});
    obsVendLida_.ler({{QStringLiteral("SAIDOBS"), texto}});
}

QString TFMultFunct::obsVendLida() const { return obsVendLida_.valor(QStringLiteral("SAIDOBS")).toString(); }

// Reads each line's current value and keeps it with its key and a display name; the indicator
// reads only returned lines, under the sale's company.
void TFMultFunct::linhasLer()
{
    // The seller's change writes the sold and the returned lines, under the
    // session's company; the indicator's the returned ones, under the sale's.
    const bool indicador = MultFunct.MultFunctModo == u"VendExt";
    const int empresa = indicador ? MultFunct.MultFunctEmpresa : Sessao.EmpresaCodigo;
    const QString coluna = linhasColuna();
    const qint64 venda = pedido();
    linhasLidas_.clear();
    // %1 receives the table name through arg for each query.
    const QString onde = QStringLiteral(" From %1 Where EMPCODIGO=") + nMult(empresa) + QStringLiteral(" and PEDIDO=") + nMult(venda);
    // A sold line is named by its item, a returned one by its product and return item.
    for (const bool devolvida : {false, true}) {
        // The indicator's change never writes sold lines, so they are not read.
        if (indicador && !devolvida) continue;
        const SqlQuery& q = DM1->Abrir(devolvida ? QStringLiteral("Select PRODUTO,ITEMD,") + coluna + onde.arg(QStringLiteral("SAIDA_PROD_ENT"))
                                                 : QStringLiteral("Select ITEM,") + coluna + onde.arg(QStringLiteral("SAIDA_PROD")));
        for (int i = 0; i < q.recordCount(); ++i) {
            QVariantMap chave{{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), venda}};
            QString nome;
            if (devolvida) {
                const qint64 produto = q.fieldAt(i, QStringLiteral("PRODUTO")).asInt();
                chave.insert(QStringLiteral("PRODUTO"), produto);
                chave.insert(QStringLiteral("ITEMD"), q.fieldAt(i, QStringLiteral("ITEMD")).asInt());
                nome = QStringLiteral("produto devolvido %1, item %2").arg(produto).arg(chave.value(QStringLiteral("ITEMD")).toLongLong());
            } else {
                const qint64 item = q.fieldAt(i, QStringLiteral("ITEM")).asInt();
                chave.insert(QStringLiteral("ITEM"), item);
                nome = QStringLiteral("item %1").arg(item);
            }
            ComoLidoLinha l(devolvida ? QStringLiteral("SAIDA_PROD_ENT") : QStringLiteral("SAIDA_PROD"), chave, {{coluna, ComoLidoColuna::Numero}});
            l.ler({{coluna, q.fieldAt(i, coluna).value()}});
            linhasLidas_.push_back({nome, devolvida, std::move(l)});
        }
    }
}

void TFMultFunct::observacaoLer()
{
    SqlQuery q(&DM1->ADOConnection1);
    q.setText(QStringLiteral("Select\nOBSERV1\nFrom SAIDA_OBS\nWhere\nPEDIDO =:PEDIDO and\nEMPCODIGO =:EMPCODIGO and\nCODIGO = 1"));
    q.setParam(QStringLiteral("PEDIDO"), pedido());
    q.setParam(QStringLiteral("EMPCODIGO"), Sessao.EmpresaCodigo);
    q.open();
    // Reset first, so a missing row leaves no text and no NULL mark from an earlier reading.
    obsLida_ = MultFunctObservacaoLida{};
    obsLida_.existe = !q.isEmpty();
    if (!obsLida_.existe) return;
    const Field texto = q.fieldAt(0, QStringLiteral("OBSERV1"));
    // NULL and empty text are told apart, because the guard for each is different.
    obsLida_.nula = texto.isNull();
    obsLida_.texto = texto.asString();
}

void TFMultFunct::canceladaConcluir()
{
    // The sale is cancelled: from here on the dialog reports it so, whatever the document does.
    MultFunct.MultFunctConfirmado = true;
    if (IMPEXCVENDSN == u"S") CancelamentoImprimir();
    fechar(true);
}

bool TFMultFunct::CancelamentoImprimir() { return CancelamentoDocumentoEmitir(Sessao.EmpresaCodigo, pedido(), this); }

void TFMultFunct::Edit1Sair()
{
    // In "CAMIN" the field holds a destination path, so there is nothing to look up.
    if (MultFunct.MultFunctModo == u"CAMIN") return;
    const QString texto = Edit1->text().trimmed();
    if (texto.isEmpty()) return;
    bool ok = false;
    // A text that is not a valid code, or a customer whose CLIESITUACAO is 'E', counts as not
    // found.
    const qint64 codigo = CodigoNumero(texto, &ok);
    QString nome;
    bool achou = false;
    if (ok) {
        const SqlQuery& q = DM1->Abrir(QStringLiteral("Select CLIENOME From CLIENTE Where CLIESITUACAO<>'E' and CLIECODIGO=") + nMult(codigo));
        achou = !q.isEmpty();
        if (achou) nome = q.fieldAt(0, QStringLiteral("CLIENOME")).asTrimmed();
    }
    // The name is overwritten on every exit, cleared when nothing is found, so clienteExigir
    // refuses a stale code.
    Edit2->setText(nome);
    if (!achou) {
        ui::Informar(QString::fromUtf8("Cliente Não Cadastrado!"));
        Edit1->setFocus();
    }
}

void TFMultFunct::ClientePesquisar()
{
    // Made once, parented to the dialog, and reused; the destructor deletes it.
    if (!FPesqClie) FPesqClie = new TFPesqClie(this);
    const PesqClieResposta r = PesqClieAbrir(*FPesqClie, false);
    if (!r.selecionou) return;
    Edit1->setText(nMult(r.codigo));
    Edit1Sair();
}

bool TFMultFunct::eventFilter(QObject* o, QEvent* e)
{
    if (o == Edit1) {
        // The lookup runs only when CampoDeixado accepts the focus-out.
        if (e->type() == QEvent::FocusOut && ui::CampoDeixado(e)) ui::Protegido([this] { Edit1Sair(); });
        if (MultFunct.MultFunctModo != u"CAMIN") {
            // F5 is handled on key release and Enter on key press; both are consumed so the dialog
            // does not see them.
            if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F5) {
                ui::Protegido([this] { ClientePesquisar(); });
                return true;
            }
            if (e->type() == QEvent::KeyPress) {
                const int k = static_cast<QKeyEvent*>(e)->key();
                if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                    ui::Protegido([this] { ClientePesquisar(); });
                    return true;
                }
            }
        }
    } else if (o == Edit2 && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        // Enter in the read-only name field confirms the dialog.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            ui::Protegido([this] { SBSalvarClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFMultFunct::done(int r)
{
    // std::exchange empties the handover before it runs, so it runs once, on accept and on reject
    // alike.
    if (const std::function<void()> f = std::exchange(anteriorAoFechar_, {})) f();
    // Closing never fails the action that was carried out.
    try {
        DM1->ADOCRelatorio.desconectar();
        // An observation left empty at closing writes STOBS 'N'; this and the disconnect are
        // inside the try, so their failures are swallowed.
        if (MultFunct.MultFunctModo == u"OBS" && Memo1->toPlainText().isEmpty()) {
            const int empresa = Sessao.EmpresaCodigo;
            const qint64 venda = pedido();
            LoteGravar(Db::VendaRegistro(empresa, venda), QString::fromUtf8("a marca de observação da venda"),
                       Db::Envio{VendaEnviado("marca de observação", {{QStringLiteral("STOBS"), QStringLiteral("N")}}), QStringLiteral("venda %1").arg(venda), {}},
                       QStringLiteral("Update SAIDA Set STOBS = 'N' Where EMPCODIGO=") + nMult(empresa) + QStringLiteral(" and PEDIDO=") + nMult(venda),
                       Db::Leitura(VendaLinha(empresa, venda, {{QStringLiteral("STOBS"), QStringLiteral("N")}})));
        }
    } catch (...) {
    }
    // Runs last, after the handover and the cleanup.
    QDialog::done(r);
}
