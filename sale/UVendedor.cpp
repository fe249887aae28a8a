/*
 * Fills the seller and indicator combo boxes, turns a chosen name into a code, and writes the
 * chosen seller into the open sale on the server. State is shared through the global Vendedor
 * (found flags and indicator code), Sessao.VendedorCodigo, and Venda.VendedorGravado, which
 * remembers the last seller written for one sale and company. VendedorSair is the main path:
 * VendedorCodigoObter resolves the name, an optional password dialog confirms it, then VendaGravar
 * updates SAIDA. On a lost connection or a database error, the field is reset to what the server
 * holds, or else to the remembered seller. Indicators come from customers flagged as indicators or
 * from external sellers, chosen by Sessao.ParamIndCadCli.
 */
#include "UVendedor.h"

#include "UClienteStatus.h"
#include "ULoginVendedor.h"
#include "UVendaEscritas.h"
#include "UVendaEstado.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Ui.h"

#include <QComboBox>

// Module-wide state read by the sale screen; VendedorReiniciar in the header resets it to not
// found and indicator "0".
VendedorEstado Vendedor;

namespace {

// Every code read from text goes through here, so sale, company and seller codes are parsed the
// same way before being put into SQL.
qint64 codigoLido(const QString& texto, bool* ok = nullptr) { return CodigoNumero(texto, ok); }

// The session's company code as text, ready to append to the SQL strings below.
QString empresa() { return QString::number(Sessao.EmpresaCodigo); }

void campoDefinir(QComboBox* c, const QString& texto)
{
    // Callers may pass a null field, since VendedorTela::cxComboBox1 defaults to nullptr, so a
    // missing field just does nothing.
    if (c) c->setEditText(texto);
}

// The seller the open sale holds on the server.
QString vendedorDaVenda(qint64 pedido, const QString& empresa)
{
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT VENDEDOR FROM SAIDA WHERE PEDIDO=") + QString::number(pedido)
                             + QStringLiteral(" AND EMPCODIGO=") + empresa);
    // An empty result covers both cases: no SAIDA row for this sale and company, or a blank seller
    // column after trimming. Callers treat both as no seller.
    const QString codigo = q.eof() ? QString() : q.field(QStringLiteral("VENDEDOR")).asTrimmed();
    q.close();
    return codigo;
}


// After a change the server did not take: the field and the code show the
// seller the sale holds; while that cannot be read (or a change's outcome is
// still unknown), the one last written into this same sale. For another sale
// the field is emptied, so that F10 asks.
void vendedorGuardar(const QString& codigo, const QString& nome, qint64 pedido, const QString& empresa)
{
    // The company is stored as a number, so the fallback in vendedorServidorMostrar can compare it
    // with int(codigoLido(empresa)) computed the same way.
    Venda.VendedorGravado = {int(codigoLido(empresa)), pedido, codigo, nome};
}

void vendedorServidorMostrar(QComboBox* campo, qint64 pedido, const QString& empresa)
{
    try {
        // While a seller write of this sale has an unknown outcome, the server's column cannot be
        // relied on. Throwing an empty DbError sends control to the branch that uses the
        // remembered seller.
        if (VendaPendenteEscrita(int(codigoLido(empresa)), QString::number(pedido)) == VendaEscrita::Vendedor) throw DbError(QString());
        const QString codigo = vendedorDaVenda(pedido, empresa);
        QString nome;
        if (!codigo.isEmpty()) {
            // The code is parsed to a number so it is compared numerically. A missing seller row
            // leaves the name empty.
            SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT VENDENOME FROM VENDEDOR WHERE VENDEDOR=") + QString::number(codigoLido(codigo)));
            nome = q.eof() ? QString() : q.field(QStringLiteral("VENDENOME")).asString();
            q.close();
        }
        // The server's answer becomes the session code and the remembered seller, even when it is
        // empty. Example: the server holds seller 12, so Sessao.VendedorCodigo is "12", the field
        // shows that seller's name, and VendedorGravado becomes {company, pedido, "12", name}.
        Sessao.VendedorCodigo = codigo;
        campoDefinir(campo, nome);
        vendedorGuardar(codigo, nome, pedido, empresa);
    } catch (const DbError&) {
        // Another sale's seller is never this one's.
        const auto& g = Venda.VendedorGravado;
        // Both the order and the company must match. Example: remembered {1, 500}, now showing
        // order 501 of company 1, so desta is false and the code and the field are emptied.
        const bool desta = g.pedido == pedido && g.empresa == int(codigoLido(empresa));
        Sessao.VendedorCodigo = desta ? g.codigo : QString();
        campoDefinir(campo, desta ? g.nome : QString());
    }
}

} // namespace

void VendedoresCarregar(QComboBox* cxComboBox1)
{
    // Only sellers marked VENDATIO='S' that also have an active VENDEDOR_EMPRESA link to this
    // company are listed.
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT VENDENOME FROM VENDEDOR where VENDATIO='S' AND EXISTS(SELECT CODVEN FROM "
                                            "VENDEDOR_EMPRESA WHERE CODEMP=")
                             + empresa() + QStringLiteral(" AND ATIVSN='S' AND CODVEN=VENDEDOR)"));
    QStringList nomes;
    for (q.first(); !q.eof(); q.next()) {
        const QString n = q.field(QStringLiteral("VENDENOME")).asString();
        if (!n.isEmpty()) nomes << n;
    }
    if (!cxComboBox1) return;
    // clear() wipes the edit text, so the typed text is saved and put back after the list is
    // refilled.
    const QString atual = cxComboBox1->currentText();
    cxComboBox1->clear();
    cxComboBox1->addItems(nomes);
    cxComboBox1->setEditText(atual);
    // Re-checks the kept text against the new list's rules. If that name is no longer an active
    // seller of this company, the field is emptied. When it is found, this call also sets
    // Sessao.VendedorCodigo.
    if (!atual.isEmpty()) {
        VendedorCodigoObter(atual);
        if (!Vendedor.VendedorEncontrado) cxComboBox1->setEditText(QString());
    }
}

void VendedorCodigoObter(const QString& nome)
{
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT VENDEDOR FROM VENDEDOR WHERE VENDENOME=") + SqlTexto(nome)
                             + QStringLiteral(" AND EXISTS(SELECT CODVEN FROM ")
                             + QStringLiteral("VENDEDOR_EMPRESA WHERE CODVEN=VENDEDOR AND CODEMP=") + empresa()
                             + QStringLiteral(" AND ATIVSN='S')"));
    // When no row matches, Sessao.VendedorCodigo keeps its earlier value, so callers must test
    // VendedorEncontrado. If several sellers share the name, the first returned row wins.
    Vendedor.VendedorEncontrado = !q.eof();
    if (Vendedor.VendedorEncontrado) Sessao.VendedorCodigo = q.field(QStringLiteral("VENDEDOR")).asTrimmed();
}

void VendedorSair(const VendedorTela& tela)
{
    QComboBox* campo = tela.cxComboBox1;
    const QString nome = campo ? campo->currentText() : QString();
    // An empty field changes nothing: no lookup, no password and no write.
    if (nome.isEmpty()) return;
    VendedorCodigoObter(nome);
    if (!Vendedor.VendedorEncontrado) {
        ui::Erro(QStringLiteral("Vendedor não cadastrado!"));
        FocoDefinir(campo);
        return;
    }
    if (Venda.Param.ParamSenhaVend) {
        bool confirmado = false;
        {
            TFLoginVendedor f(campo ? campo->window() : nullptr);
            // The dialog reads the seller code from the LoginVendedor global, and its answer is
            // read back from that global after it closes. The inner block destroys the dialog
            // before the result is acted on.
            LoginVendedor.LoginVendedorCodigo = int(codigoLido(Sessao.VendedorCodigo));
            f.usuarioMostrar = tela.UsuarioMostrar;
            ui::ModalExecutar(f);
            confirmado = LoginVendedor.LoginVendedorConfirmado;
        }
        // A refused password drops the seller completely: the field, the session code and the
        // focus all go back to an empty choice.
        if (!confirmado) {
            campoDefinir(campo, QString());
            Sessao.VendedorCodigo.clear();
            FocoDefinir(campo);
            return;
        }
    }
    // Without an open sale, the seller stays only in the session, to be used later.
    if (!Venda.VendaAberta) return;
    const qint64 pedido = codigoLido(Sessao.VendaPedido);
    const QString emp = empresa();
    const qint64 vendedor = codigoLido(Sessao.VendedorCodigo);
    // Until the sale holds the new seller, the screen shows the one it holds.
    if (tela.ConexaoVerificar && !tela.ConexaoVerificar()) {
        vendedorServidorMostrar(campo, pedido, emp);
        return;
    }
    const QString oQue = QStringLiteral("o vendedor da venda");
    try {
        // On the sale's one road: an earlier write of the sale whose outcome is
        // unknown is told first, and the sale must still be open on the server.
        VendaGravar(
            int(codigoLido(emp)), QString::number(pedido),
            // Sent on leaving the field: a seller the sale already holds sends nothing, untold.
            VendaEnvio{VendaEscrita::Vendedor, oQue, {{QStringLiteral("VENDEDOR"), vendedor}}, nome, {}, true},
            [&] {
                // The lambda performs the actual UPDATE, keyed by PEDIDO and EMPCODIGO. The
                // Db::Linha after it describes the same row key and new VENDEDOR value.
                DM1->Executar(QStringLiteral("Update SAIDA set VENDEDOR=") + QString::number(vendedor) + QStringLiteral(" Where PEDIDO=")
                              + QString::number(pedido) + QStringLiteral(" and EMPCODIGO=") + emp);
                return QVariant();
            },
            Db::Linha{QStringLiteral("SAIDA"),
                      {{QStringLiteral("EMPCODIGO"), int(codigoLido(emp))}, {QStringLiteral("PEDIDO"), pedido}},
                      {{QStringLiteral("VENDEDOR"), vendedor}}});
    } catch (const DbError&) {
        // The screen is put back in line with the server before the error is rethrown, so the
        // caller still sees the failure.
        vendedorServidorMostrar(campo, pedido, emp);
        throw;
    }
    // Only a successful write is remembered, so a later failed change of this sale falls back to
    // this seller.
    vendedorGuardar(Sessao.VendedorCodigo, nome, pedido, emp);
    if (tela.VendaSomarProduto) tela.VendaSomarProduto();
}

void IndicadoresCarregar(QComboBox* cxComboBox2)
{
    QStringList linhas;
    // Indicators are either customers flagged INDICASN='S' and not in situation 'E', optionally
    // limited to the company's region, or all external sellers.
    if (Sessao.ParamIndCadCli) {
        linhas << QStringLiteral("Select CLIENOME INDICADOR from CLIENTE C WITH (NOLOCK) left join TIPO_CADASTRO T ON T.TIPCAD=C.TIPCAD ")
               << QStringLiteral("where INDICASN='S' and CLIESITUACAO not in('E')");
        const QString regiao = Venda.Param.EmpRegiao.trimmed();
        if (!regiao.isEmpty()) {
            // The region is a code; anything else still reaches the server only as a literal.
            bool ok = false;
            const qint64 n = codigoLido(regiao, &ok);
            // A region that parses as a number is sent as that number; any other text is quoted
            // through SqlTexto.
            linhas << QStringLiteral("and REGIAO=") + (ok ? QString::number(n) : SqlTexto(regiao));
        }
        linhas << QStringLiteral("Order by INDICADOR");
    } else {
        linhas << QStringLiteral("Select VENDNOME INDICADOR from VENDEDOR_EXTERNO Order by INDICADOR");
    }
    SqlQuery& q = DM1->Abrir(linhas);
    QStringList nomes;
    for (q.first(); !q.eof(); q.next()) nomes << q.field(QStringLiteral("INDICADOR")).asString();
    if (!cxComboBox2) return;
    const QString atual = cxComboBox2->currentText();
    cxComboBox2->clear();
    cxComboBox2->addItems(nomes);
    // Keeps the typed text across the refill. Unlike the seller list, it is not checked against
    // the new list.
    cxComboBox2->setEditText(atual);
}

void IndicadorCodigoObter(const QString& nome)
{
    // "0" means no indicator throughout this file; an empty name sets it without querying.
    if (nome.isEmpty()) {
        Vendedor.VendaIndicador = QStringLiteral("0");
        Vendedor.IndicadorEncontrado = false;
        return;
    }
    // Looks up the exact name in the same source the list was filled from.
    const QString sql = Sessao.ParamIndCadCli
        ? QStringLiteral("Select CLIECODIGO CODIGO from CLIENTE C,TIPO_CADASTRO T WITH (NOLOCK) where T.TIPCAD=C.TIPCAD and "
                         "INDICASN='S' and CLIESITUACAO not in('E') AND CLIENOME=") + SqlTexto(nome)
        : QStringLiteral("Select VENDEXTR CODIGO from VENDEDOR_EXTERNO WITH (NOLOCK) WHERE ATIVO='S' AND VENDNOME=") + SqlTexto(nome);
    SqlQuery& q = DM1->Abrir(sql);
    Vendedor.IndicadorEncontrado = !q.eof();
    const QString codigo = Vendedor.IndicadorEncontrado ? q.field(QStringLiteral("CODIGO")).asTrimmed() : QString();
    // A matching row with a blank code still yields "0", so VendaIndicador is never empty after
    // this call.
    Vendedor.VendaIndicador = codigo.isEmpty() ? QStringLiteral("0") : codigo;
}

void IndicadorNomeMostrar(QComboBox* cxComboBox2)
{
    // A blank code clears the field and is normalized to "0".
    if (Vendedor.VendaIndicador.trimmed().isEmpty()) {
        campoDefinir(cxComboBox2, QString());
        Vendedor.VendaIndicador = QStringLiteral("0");
        return;
    }
    // The stored code is parsed before it is put into SQL. When no row matches, the field keeps
    // its text and only the code is reset to "0".
    const QString codigo = QString::number(codigoLido(Vendedor.VendaIndicador));
    const QString sql = Sessao.ParamIndCadCli
        ? QStringLiteral("Select CLIENOME INDICADOR from CLIENTE C,TIPO_CADASTRO T WITH (NOLOCK) where T.TIPCAD=C.TIPCAD and "
                         "INDICASN='S' and CLIESITUACAO not in('E') AND CLIECODIGO=") + codigo
        : QStringLiteral("Select VENDNOME INDICADOR from VENDEDOR_EXTERNO WITH (NOLOCK) WHERE ATIVO='S' AND VENDEXTR=") + codigo;
    SqlQuery& q = DM1->Abrir(sql);
    if (!q.eof()) {
        campoDefinir(cxComboBox2, q.field(QStringLiteral("INDICADOR")).asString());
        Vendedor.IndicadorEncontrado = true;
    } else {
        Vendedor.IndicadorEncontrado = false;
        Vendedor.VendaIndicador = QStringLiteral("0");
    }
}
