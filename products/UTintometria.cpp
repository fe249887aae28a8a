#include "UTintometria.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Condicao.h"
#include "platform/db/Pendencia.h"
#include "UPesquisaCor.h"
#include "UTintometriaAutomotiva.h"

#include "core/VendaAberta.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/db/Resposta.h"
#include "platform/db/Escrita.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TintometriaDados Tintometria;
TintometriaGanchosSala TintometriaGanchos;

namespace {

enum Coluna { CCodigo, CDescricao, CUnidade, CQuantidade, CValor };

// The report connection serves one list here; nothing of it stays open.
struct RelatorioFechar {
    ~RelatorioFechar()
    {
        if (DM1) DM1->ADOCRelatorio.fechar();
    }
};

TintometriaBase BaseLer(const SqlQuery& q)
{
    TintometriaBase b;
    b.CODIGO = int(q.field(QStringLiteral("CODIGO")).asInt());
    b.COD_BARRAS = q.field(QStringLiteral("COD_BARRAS")).asString();
    b.DESCRICAO = q.field(QStringLiteral("DESCRICAO")).asString();
    b.PRODTNOME = q.field(QStringLiteral("PRODTNOME")).asString();
    b.BASE = q.field(QStringLiteral("BASE")).asString();
    b.MEDIDA = q.field(QStringLiteral("MEDIDA")).asString();
    return b;
}

}  // namespace

bool TintometriaCorBuscar(const QString& cor, QString* nome)
{
    StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_API_VENDAS_TINTOMETRIA_01_COR;1"));
    sp.retorno()
        .entrada(QStringLiteral("COR"), ParamTipo::VarChar, 100)
        .entrada(QStringLiteral("TIP"), ParamTipo::Char, 1)
        .entrada(QStringLiteral("PRO"), ParamTipo::VarChar, 100)
        .entrada(QStringLiteral("BAS"), ParamTipo::VarChar, 100)
        .entrada(QStringLiteral("MED"), ParamTipo::VarChar, 100);
    sp.set(QStringLiteral("COR"), cor);
    sp.set(QStringLiteral("TIP"), QStringLiteral("C"));
    for (const char* p : {"PRO", "BAS", "MED"}) sp.set(QLatin1String(p), QStringLiteral("0"));
    sp.abrir();
    const SqlQuery& q = sp.resultado();
    const bool achou = !q.isEmpty();
    if (nome) *nome = achou ? q.fieldAt(0, QStringLiteral("NOME_COR")).asString() : QString();
    sp.fechar();
    return achou;
}

std::vector<TintometriaBase> TintometriaBasesBuscar(const QString& cor)
{
    RelatorioFechar fechar;
    StoredProc sp(&DM1->ADOCRelatorio, QStringLiteral("SP_API_VENDAS_TINTOMETRIA_03_CAD_BASE;1"));
    sp.retorno()
        .entrada(QStringLiteral("COR"), ParamTipo::VarChar, 100)
        .entrada(QStringLiteral("TIP"), ParamTipo::Char, 1);
    sp.set(QStringLiteral("COR"), cor);
    sp.set(QStringLiteral("TIP"), QStringLiteral("C"));
    sp.abrir();
    std::vector<TintometriaBase> bases;
    for (SqlQuery& q = sp.resultado(); !q.eof(); q.next()) bases.push_back(BaseLer(q));
    sp.fechar();
    return bases;
}

TintometriaBase TintometriaItemBase(int empresa, int pedido, int item, int produto)
{
    StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_API_VENDAS_TINTOMETRIA_04_CAD_BASE;1"));
    sp.retorno()
        .entrada(QStringLiteral("PRO"), ParamTipo::Integer)
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("PED"), ParamTipo::Integer)
        .entrada(QStringLiteral("ITE"), ParamTipo::Integer)
        .entrada(QStringLiteral("LOC"), ParamTipo::Char, 1);
    sp.set(QStringLiteral("PRO"), produto);
    sp.set(QStringLiteral("EMP"), empresa);
    sp.set(QStringLiteral("PED"), pedido);
    sp.set(QStringLiteral("ITE"), item);
    sp.set(QStringLiteral("LOC"), QStringLiteral("S"));
    sp.abrir();
    const SqlQuery& q = sp.resultado();
    TintometriaBase b;
    if (!q.eof()) {
        b = BaseLer(q);
        b.COR = q.field(QStringLiteral("COR")).asString();
        b.NOME_COR = q.field(QStringLiteral("NOME_COR")).asString();
        b.PERCOR = int(q.field(QStringLiteral("PERCOR")).asInt());
    }
    sp.fechar();
    return b;
}

bool TintometriaCorConferir(const TintometriaLinha& l, const QString& baseInformada)
{
    // The colour's check only reads (status and message): no write, no token.
    StoredProc corBase(&DM1->ADOCExecut, QStringLiteral("SP_API_VENDAS_TINTOMETRIA_02_CODCOR_BASE;1"));
    corBase.retorno();
    for (const char* p : {"COR", "PRO", "BAS", "MED", "MON"}) corBase.entrada(QLatin1String(p), ParamTipo::VarChar, 100);
    corBase.resposta(500);
    corBase.set(QStringLiteral("COR"), l.cor);
    corBase.set(QStringLiteral("PRO"), l.produtoNome);
    corBase.set(QStringLiteral("BAS"), l.base);
    corBase.set(QStringLiteral("MED"), l.medida);
    corBase.set(QStringLiteral("MON"), baseInformada);
    corBase.set(QStringLiteral("MEN"), QStringLiteral(" "));
    corBase.executar();
    return RespostaTratar(corBase.che(), corBase.men());
}

std::vector<TintometriaConsumoLinha> TintometriaConsumo(int empresa, int produto, const TintometriaLinha& l)
{
    StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_API_VENDAS_TINTOMETRIA_06_CONSUMO_PERC;1"));
    sp.retorno()
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("CODPRO"), ParamTipo::Integer)
        .entrada(QStringLiteral("QUA"), ParamTipo::Decimal, 15, 3);
    for (const char* p : {"COR", "NOM", "PRO", "BAS", "MED"}) sp.entrada(QLatin1String(p), ParamTipo::VarChar, 100);
    sp.entrada(QStringLiteral("PER"), ParamTipo::Decimal, 6, 2);
    sp.set(QStringLiteral("EMP"), empresa);
    sp.set(QStringLiteral("CODPRO"), produto);
    sp.set(QStringLiteral("QUA"), QVariant::fromValue(Money::fromUnits(l.quantidade)));
    sp.set(QStringLiteral("COR"), l.cor);
    sp.set(QStringLiteral("NOM"), l.nomeCor);
    sp.set(QStringLiteral("PRO"), l.produtoNome);
    sp.set(QStringLiteral("BAS"), l.base);
    sp.set(QStringLiteral("MED"), l.medida);
    sp.set(QStringLiteral("PER"), QVariant::fromValue(Money::fromUnits(l.percentual)));
    sp.abrir();
    std::vector<TintometriaConsumoLinha> linhas;
    for (SqlQuery& q = sp.resultado(); !q.eof(); q.next())
        linhas.push_back({q.field(QStringLiteral("PRODCODBARRA")).asString(), q.field(QStringLiteral("DESCRICAO")).asString(),
                          q.field(QStringLiteral("UNID")).asString(), q.field(QStringLiteral("QUANT")).asMoney(),
                          q.field(QStringLiteral("TOTAL")).asMoney()});
    sp.fechar();
    return linhas;
}

QString TintometriaAvisoSql(const QString& cor, const QString& produtoNome)
{
    return QStringLiteral("SELECT distinct MSG_AVISO FROM FormulaSW where RTRIM(MSG_AVISO)<>'' and COD_COR='") + AspasDuplicar(cor)
        + QStringLiteral("' and PRODUTO='") + AspasDuplicar(produtoNome) + QStringLiteral("'");
}

QString TintometriaAviso(const QString& cor, const QString& produtoNome)
{
    SqlQuery& q = DM1->Abrir(TintometriaAvisoSql(cor, produtoNome));
    const QString aviso = q.eof() ? QString() : q.field(QStringLiteral("MSG_AVISO")).asString();
    q.close();
    return aviso;
}

Money TintometriaValorUnitario(Money total, int quantidade)
{
    if (quantidade <= 0) return Money();
    return total / Money::fromUnits(quantidade);
}

bool TintometriaItemAlteracao::servidorTem() const
{
    if (!Db::ConferirLinha(linha).gravada) return false;
    // The colour is not on the sale's line: the item's own procedure gives it.
    const TintometriaBase b = TintometriaItemBase(linha.chave.value(QStringLiteral("EMPCODIGO")).toInt(),
                                                  linha.chave.value(QStringLiteral("PEDIDO")).toInt(),
                                                  linha.chave.value(QStringLiteral("ITEM")).toInt(), produto);
    return Db::ValorConfere(cor, b.COR) && Db::ValorConfere(nomeCor, b.NOME_COR) && b.PERCOR == percentual;
}

namespace {

// The item's colour as the form read it, compared in the change's own batch
// under the sale's lock: only the item's procedure tells it, so its rows are
// captured there and the batch refuses when none holds what was read.
QString ItemComoLidoSql(int empresa, int pedido, int item, int produto, const TintometriaBase& lido)
{
    return QStringList{
        QStringLiteral("DECLARE @TINTA_LIDA TABLE(CODIGO varchar(max),COD_BARRAS varchar(max),DESCRICAO varchar(max),"
                       "PRODTNOME varchar(max),BASE varchar(max),MEDIDA varchar(max),COR varchar(max),NOME_COR varchar(max),"
                       "PRO_NOME varchar(max),PERCOR int);"),
        QStringLiteral("INSERT INTO @TINTA_LIDA EXEC SP_API_VENDAS_TINTOMETRIA_04_CAD_BASE @PRO=%1,@EMP=%2,@PED=%3,@ITE=%4,@LOC='S';")
            .arg(produto)
            .arg(empresa)
            .arg(pedido)
            .arg(item),
        QStringLiteral("IF NOT EXISTS(SELECT 1 FROM @TINTA_LIDA WHERE ISNULL(COR,'')=%1 AND ISNULL(NOME_COR,'')=%2 AND ISNULL(PERCOR,0)=%3)")
                .arg(SqlTexto(lido.COR), SqlTexto(lido.NOME_COR))
                .arg(lido.PERCOR)
            + ComoLidoRecusa(QStringLiteral("SP_API_VENDAS_TINTOMETRIA_04_CAD_BASE.COR,NOME_COR,PERCOR")),
    }
        .join(QLatin1Char('\n'));
}

// The line as the server holds it now, in the columns read (nullopt: gone).
std::optional<ComoLido> LinhaReler(const ComoLido& lida)
{
    QVariantMap parametros;
    const QString sql = Db::ConferenciaSql(Db::Linha{lida.tabela, lida.chave, lida.lido, {}}, {}, &parametros);
    const ResultSet r = Db::LeituraExecutar(sql, parametros);
    if (r.linhas.empty()) return std::nullopt;
    ComoLido agora = lida;
    for (auto it = agora.lido.begin(); it != agora.lido.end(); ++it) it.value() = r.linhas.front().value(r.indice(it.key()));
    return agora;
}

// What the change goes over, in what it sends: a change over another reading is another write.
QStringList ComoLidoTexto(const std::optional<ComoLido>& linha, const std::optional<TintometriaBase>& lido)
{
    QStringList t;
    if (linha)
        for (auto it = linha->lido.cbegin(); it != linha->lido.cend(); ++it) t << Money::fromVariant(it.value()).toSql();
    if (lido) t << lido->COR << lido->NOME_COR << QString::number(lido->PERCOR);
    return t;
}

QString ItemAlteradoMensagem(int item, const std::optional<ComoLido>& linha, const std::optional<TintometriaBase>& agora)
{
    QString texto = QString::fromUtf8("O item %1 foi alterado em outra estação depois de lido aqui: nada foi gravado.").arg(item);
    QStringList la;
    if (linha) {
        const auto valor = [&](const char* c) { return Money::fromVariant(linha->lido.value(QLatin1String(c))); };
        la << QStringLiteral("quantidade %1").arg(valor("SAIDPRODQUANT").toBr(3))
           << QStringLiteral("preço R$ %1").arg(valor("SAIDPRODVALUN").toBr(2));
        if (linha->lido.contains(QStringLiteral("SAIDPRODVALDESC"))) la << QStringLiteral("desconto R$ %1").arg(valor("SAIDPRODVALDESC").toBr(2));
    }
    if (agora) la << QStringLiteral("cor %1 (%2)").arg(agora->COR, agora->NOME_COR) << QStringLiteral("percentual %1%").arg(agora->PERCOR);
    if (!la.isEmpty()) texto += QStringLiteral("\nGravado lá: ") + la.join(QStringLiteral(", ")) + QLatin1Char('.');
    return texto + QStringLiteral("\nConfira e confirme de novo para gravar o seu.");
}

}  // namespace

bool TintometriaGravar(const TintometriaLinha& l, Money valorUnitario, int* item, TintometriaBase* lido)
{
    StoredProc sp(&DM1->ADOCExecut, QStringLiteral("VENDA_TINTOMETRIA_INCLUI_ALTERA_DADOS_PER;1"));
    sp.retorno()
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("PED"), ParamTipo::Integer)
        .entradaSaida(QStringLiteral("ITE"), ParamTipo::Integer)
        .entrada(QStringLiteral("CODPRO"), ParamTipo::Integer)
        .entrada(QStringLiteral("USU"), ParamTipo::Integer)
        .entrada(QStringLiteral("CLI"), ParamTipo::Integer)
        .entrada(QStringLiteral("VEN"), ParamTipo::Integer)
        .entrada(QStringLiteral("FUT"), ParamTipo::Integer)
        .entrada(QStringLiteral("QUA"), ParamTipo::Decimal, 15, 3)
        .entrada(QStringLiteral("VAL"), ParamTipo::Decimal, 12, 2);
    for (const char* p : {"COR", "NOM", "PRO", "BAS", "MED"}) sp.entrada(QLatin1String(p), ParamTipo::VarChar, 100);
    sp.entrada(QStringLiteral("PER"), ParamTipo::Integer).resposta(2000);
    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    sp.set(QStringLiteral("PED"), Tintometria.TintometriaPedido);
    sp.set(QStringLiteral("ITE"), Tintometria.TintometriaItem);
    sp.set(QStringLiteral("CODPRO"), Tintometria.TintometriaCodigo);
    sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
    sp.set(QStringLiteral("CLI"), Tintometria.TintometriaCliente);
    sp.set(QStringLiteral("VEN"), Tintometria.TintometriaVendedor);
    sp.set(QStringLiteral("FUT"), 0);
    sp.set(QStringLiteral("QUA"), QVariant::fromValue(Money::fromUnits(l.quantidade)));
    sp.set(QStringLiteral("COR"), l.cor);
    sp.set(QStringLiteral("NOM"), l.nomeCor);
    sp.set(QStringLiteral("PRO"), l.produtoNome);
    sp.set(QStringLiteral("BAS"), l.base);
    sp.set(QStringLiteral("MED"), l.medida);
    sp.set(QStringLiteral("PER"), l.percentual);
    sp.set(QStringLiteral("MEN"), QStringLiteral(" "));
    // The item goes under the sale's one record, as every write on the sale
    // (kind "item.tingido"): whatever the sale holds unknown is settled first
    // and this same item found written is not sent again. A lost answer is
    // told by the write's token, which keeps the number of a new item and the
    // verdict on a change. A change whose every value the item already holds
    // (the line's quantity and unit value, the colour, its name and the
    // percentage) is not sent.
    const int empresa = Sessao.EmpresaCodigo, pedido = Tintometria.TintometriaPedido, produto = Tintometria.TintometriaCodigo;
    const int itemAlterado = Tintometria.TintometriaItem;
    const bool novo = itemAlterado <= 0;
    const Money valor = Db::ValorColuna(valorUnitario, 2);
    sp.set(QStringLiteral("VAL"), QVariant::fromValue(valor));
    const Money quantidade = Money::fromUnits(l.quantidade);
    const QVariantMap enviado{{QStringLiteral("escrita"), QStringLiteral("item.tingido")},
                              {QStringLiteral("item"), itemAlterado},
                              {QStringLiteral("produto"), produto},
                              {QStringLiteral("cor"), l.cor},
                              {QStringLiteral("nome"), l.nomeCor},
                              {QStringLiteral("base"), l.base},
                              {QStringLiteral("medida"), l.medida},
                              {QStringLiteral("quantidade"), quantidade.toSql()},
                              {QStringLiteral("percentual"), l.percentual},
                              {QStringLiteral("valor"), valor.toSql()}};
    Db::Envio envio{enviado, novo ? QString() : QStringLiteral("item %1").arg(itemAlterado), {}};
    Db::Leitura leitura;
    // A change: the item as the form read it (none given: its colour is not compared).
    std::optional<TintometriaBase> itemLido;
    if (lido) itemLido = *lido;
    QString comoLido;
    if (novo) {
        // The item the procedure made is kept with the write's token: after a
        // lost answer the product's last line could be another workstation's.
        envio.valor = QStringLiteral("@ITE");
    } else {
        const TintometriaItemAlteracao alteracao{
            Db::Linha{QStringLiteral("SAIDA_PROD"),
                      {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), pedido}, {QStringLiteral("ITEM"), itemAlterado}},
                      {{QStringLiteral("SAIDPRODQUANT"), QVariant::fromValue(quantidade)}, {QStringLiteral("SAIDPRODVALUN"), QVariant::fromValue(valor)}},
                      {{QStringLiteral("SAIDPRODQUANT"), 3}, {QStringLiteral("SAIDPRODVALUN"), 2}}},
            produto, l.cor, l.nomeCor, l.percentual};
        // Another write of the sale still unknown is settled first (told), so
        // the item is judged against what the server holds, whatever was pending.
        // (This same change sent again is its own retry, left to the write.)
        const QString registro = Db::VendaRegistro(empresa, pedido);
        envio.enviado.insert(QStringLiteral("lido"), ComoLidoTexto(Tintometria.TintometriaLinhaLida, itemLido));
        if (const std::optional<Db::Pendente> p = Db::PendenteLer(registro); p && p->enviado != envio.enviado) {
            const std::optional<Db::Anterior> a = VendaAcertoFazer(empresa, pedido);
            if (a && VendaEncerrada(*a)) VendaForaEncerrar(QString());
            // That write was this screen's own: what it left is what the form
            // read, never told as another workstation's change.
            if (a) {
                if (Tintometria.TintometriaLinhaLida)
                    if (const std::optional<ComoLido> agora = LinhaReler(*Tintometria.TintometriaLinhaLida)) Tintometria.TintometriaLinhaLida = agora;
                if (lido) itemLido = *lido = TintometriaItemBase(empresa, pedido, itemAlterado, produto);
                envio.enviado.insert(QStringLiteral("lido"), ComoLidoTexto(Tintometria.TintometriaLinhaLida, itemLido));
            }
        }
        // Sent unchanged, a lost answer could never tell whether it went.
        if (!Db::HaPendente(registro) && alteracao.servidorTem()) {
            ui::Informar(QStringLiteral("Nada foi alterado no item."));
            return false;
        }
        // The item changed back meanwhile: nothing is sent.
        envio.marcar = [alteracao] {
            if (alteracao.servidorTem()) throw DbError(QStringLiteral("Nada foi alterado no item."));
            return QVariantMap();
        };
        // The line and the item's colour as read, in the batch with the sale's condition.
        std::vector<ComoLido> linhas;
        if (Tintometria.TintometriaLinhaLida) linhas.push_back(*Tintometria.TintometriaLinhaLida);
        comoLido = VendaAbertaCondicao(empresa, pedido) + QLatin1Char('\n') + ComoLidoComparacoes(linhas);
        if (itemLido) comoLido += QLatin1Char('\n') + ItemComoLidoSql(empresa, pedido, itemAlterado, produto, *itemLido);
    }
    // The procedure refuses the item with 'N' in @CHE, its words in @MEN,
    // declared with the write: a refusal is told as one, its answer come or
    // lost, never taken as an item added or changed.
    envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
    bool respondeu = false;
    Db::Gravacao g;
    try {
        g = VendaAbertaGravar(
            empresa, pedido, QStringLiteral("o item tingido"), envio,
            [&] {
                // Inside core's road, whose condition this larger one replaces.
                std::optional<Db::LoteCondicao> condicao;
                if (!comoLido.isEmpty()) condicao.emplace(comoLido, VendaAbertaFim());
                sp.executar();
                respondeu = true;
                return QVariant();
            },
            leitura);
    } catch (const DbError& e) {
        if (!novo && ComoLidoAlterado(e)) {
            // Changed elsewhere: what the server holds now is told and is what
            // the form read from now on, so the same Confirmar writes over it.
            std::optional<ComoLido> linha;
            std::optional<TintometriaBase> agora;
            ui::Protegido([&] {
                if (Tintometria.TintometriaLinhaLida) linha = LinhaReler(*Tintometria.TintometriaLinhaLida);
                // No row: the item is no longer in the sale.
                if (const TintometriaBase b = TintometriaItemBase(empresa, pedido, itemAlterado, produto); b.CODIGO != 0) agora = b;
            });
            if (linha) Tintometria.TintometriaLinhaLida = linha;
            if (agora && lido) *lido = *agora;
            ui::Informar(ItemAlteradoMensagem(itemAlterado, linha, agora));
            return false;
        }
        if (!e.recusada()) throw;
        ui::Informar(e.mensagem());
        return false;
    }
    if (!respondeu) {
        // A new item's number is the one its token kept; a change is of the item it names.
        if (item) *item = novo ? g.valor.toInt() : itemAlterado;
        return true;
    }
    const QString men = sp.men();
    if (!men.trimmed().isEmpty()) ui::Informar(men);
    if (item) *item = int(sp.get(QStringLiteral("ITE")).asInt());
    return true;
}

int VendaItemUltimo(int empresa, int pedido, int produto)
{
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(QStringLiteral("SELECT ISNULL(MAX(ITEM),0) ITEM FROM SAIDA_PROD WHERE EMPCODIGO=:EMP AND PEDIDO=:PED AND ITEM_PAI=0") +
              (produto >= 0 ? QStringLiteral(" AND PRODUTO=:PRO") : QString()));
    q.setParam(QStringLiteral("EMP"), empresa);
    q.setParam(QStringLiteral("PED"), pedido);
    if (produto >= 0) q.setParam(QStringLiteral("PRO"), produto);
    q.open();
    const int n = q.isEmpty() ? 0 : int(q.field(QStringLiteral("ITEM")).asInt());
    q.close();
    return n;
}

// --- The form ------------------------------------------------------------------

TFTintometria::TFTintometria(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FTintometria"));
    setWindowTitle(QStringLiteral("Tintometria"));
    ui::Abertura::instalar(this, [this] { mostrar(); });
    auto* raiz = new QVBoxLayout(this);
    paginas_ = new QTabWidget(this);
    paginas_->setObjectName(QStringLiteral("PageControl1"));
    raiz->addWidget(paginas_);

    auto* imob = new QWidget(paginas_);
    imob->setObjectName(QStringLiteral("TSImobiliaria"));
    paginas_->addTab(imob, QStringLiteral("Imobiliaria"));
    auto* v = new QVBoxLayout(imob);
    auto* form = new QFormLayout;
    v->addLayout(form);

    auto botaoEdit = [&](const QString& nome, QLineEdit*& edit, QToolButton*& botao) {
        auto* w = new QWidget(imob);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        edit = new QLineEdit(w);
        edit->setObjectName(nome);
        botao = new QToolButton(w);
        botao->setObjectName(nome + QStringLiteral("Botao"));
        botao->setText(QStringLiteral("..."));
        h->addWidget(edit);
        h->addWidget(botao);
        return w;
    };
    form->addRow(QStringLiteral("Código da Cor"), botaoEdit(QStringLiteral("cxCodCor"), cxCodCor_, cxCodCorBotao_));
    form->addRow(QStringLiteral("Nome da Cor"), botaoEdit(QStringLiteral("cxNomeCor"), cxNomeCor_, cxNomeCorBotao_));
    cxNomeCor_->setReadOnly(true);
    // Colour codes are kept in upper case by the paint maker's tables.
    connect(cxCodCor_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) {
            const int p = cxCodCor_->cursorPosition();
            cxCodCor_->setText(t.toUpper());
            cxCodCor_->setCursorPosition(p);
        }
    });

    cxPercentual_ = new QSpinBox(imob);
    cxPercentual_->setObjectName(QStringLiteral("cxPercentual"));
    cxPercentual_->setRange(1, 1000);
    cxPercentual_->setValue(100);
    form->addRow(QStringLiteral("Percentual %"), cxPercentual_);
    lPercentual_ = form->labelForField(cxPercentual_);

    cxBase_ = new QComboBox(imob);
    cxBase_->setObjectName(QStringLiteral("cxBase"));
    form->addRow(QStringLiteral("Informar Base"), cxBase_);
    lBase_ = form->labelForField(cxBase_);

    cxBaseInformada_ = new QLineEdit(imob);
    cxBaseInformada_->setObjectName(QStringLiteral("cxBaseInformada"));
    cxBaseInformada_->setReadOnly(true);
    form->addRow(QStringLiteral("Base informada"), cxBaseInformada_);
    lBaseInformada_ = form->labelForField(cxBaseInformada_);

    cxQuantidade_ = new QSpinBox(imob);
    cxQuantidade_->setObjectName(QStringLiteral("cxQuantidade"));
    // Zero is typable so that it gets its own message instead of a silent clamp.
    cxQuantidade_->setRange(0, 999999);
    form->addRow(QStringLiteral("Quantidade"), cxQuantidade_);

    mAviso_ = new QPlainTextEdit(imob);
    mAviso_->setObjectName(QStringLiteral("mAviso"));
    mAviso_->setReadOnly(true);
    mAviso_->setMaximumHeight(60);
    mAviso_->setStyleSheet(QStringLiteral("background-color: #FF8000;"));
    v->addWidget(mAviso_);

    v->addWidget(new QLabel(QStringLiteral("Consumo"), imob));
    gConsumo_ = new Grade(imob);
    gConsumo_->setObjectName(QStringLiteral("cxGridConsumo"));
    consumo_ = new TabelaModelo({QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Unid."),
                                 QStringLiteral("Quantidade"), QStringLiteral("Valor")},
                                gConsumo_);
    consumo_->definirCasas(CQuantidade, 3);
    consumo_->definirCasas(CValor, 2);
    consumo_->definirResumo(CCodigo, TabelaModelo::Resumo::Contagem);
    consumo_->definirResumo(CValor, TabelaModelo::Resumo::Soma);
    gConsumo_->definirModelo(consumo_);
    gConsumo_->definirTextoVazio(QStringLiteral("Nenhum registro encontrado"));
    v->addWidget(gConsumo_, 1);

    bConfirmar_ = new QPushButton(QStringLiteral("Confirmar"), imob);
    bConfirmar_->setObjectName(QStringLiteral("BConfirmar"));
    bConfirmar_->setAutoDefault(false);
    v->addWidget(bConfirmar_, 0, Qt::AlignRight);

    for (QWidget* w : {static_cast<QWidget*>(cxCodCor_), static_cast<QWidget*>(cxPercentual_),
                       static_cast<QWidget*>(cxBase_), static_cast<QWidget*>(cxQuantidade_)})
        w->installEventFilter(this);
    connect(cxCodCorBotao_, &QToolButton::clicked, this, ui::guardado([this] { CorValidar(); }));
    connect(cxNomeCorBotao_, &QToolButton::clicked, this, ui::guardado([this] {
                PesquisaCorReiniciar();
                PesquisaCor.PesquisaCorProduto = QString::number(std::max(0, Tintometria.TintometriaCodigo));
                TFPesquisaCor pesquisa(this);
                ui::ModalExecutar(pesquisa);
                pesquisa.hide();
                if (!PesquisaCor.PesquisaCorSelecionou) return;
                cxCodCor_->setText(PesquisaCor.PesquisaCorCodigo);
                CorValidar();
            }));
    auto* auto_ = new QWidget(paginas_);
    auto_->setObjectName(QStringLiteral("TSAutomotiva"));
    paginas_->addTab(auto_, QStringLiteral("Automotiva"));
    automotiva_ = new TintometriaAutomotiva(auto_, [this] { accept(); });
    connect(paginas_, &QTabWidget::currentChanged, this, ui::guardado([this](int pagina) {
                if (pagina == 1) automotiva_->FormulacaoMostrar();
            }));

    connect(cxBase_, &QComboBox::activated, this, ui::guardado([this] { BaseEscolher(); }));
    connect(bConfirmar_, &QPushButton::clicked, this, ui::guardado([this] { Confirmar(); }));
}

TFTintometria::~TFTintometria()
{
    for (QWidget* w : {static_cast<QWidget*>(cxCodCor_), static_cast<QWidget*>(cxPercentual_),
                       static_cast<QWidget*>(cxBase_), static_cast<QWidget*>(cxQuantidade_)})
        w->removeEventFilter(this);
    delete automotiva_;
    if (DM1) DM1->ADOCRelatorio.fechar();
}


void TFTintometria::mostrar()
{
    Tintometria.TintometriaIncluiu = false;
    itemAnterior_ = 0;
    lBaseInformada_->hide();
    cxBaseInformada_->hide();
    lBase_->hide();
    cxBase_->hide();
    mAviso_->hide();
    automotiva_->Preparar();

    QString valor291;
    ParamSistemLer(Sessao.EmpresaCodigo, 291, &valor291);
    const bool automotiva = Money::fromString(valor291) == Money(1);
    const bool comPercentual = ParamSistemLer(Sessao.EmpresaCodigo, 253) == QLatin1String("S");
    lPercentual_->setVisible(comPercentual);
    cxPercentual_->setVisible(comPercentual);
    paginas_->setCurrentIndex(automotiva ? 1 : 0);

    cxCodCor_->clear();
    LinhaLimpar();
    cxQuantidade_->setValue(int(Tintometria.TintometriaQuantidade.toLongDouble()));
    cxPercentual_->setValue(100);
    percentualLembrado_ = 100;

    if (Tintometria.TintometriaModo == QLatin1String("A")) {
        lBaseInformada_->show();
        cxBaseInformada_->show();
        const TintometriaBase b = TintometriaItemBase(Sessao.EmpresaCodigo, Tintometria.TintometriaPedido,
                                                      Tintometria.TintometriaItem, Tintometria.TintometriaCodigo);
        cxBaseInformada_->setText(b.COD_BARRAS + QLatin1Char(' ') + b.DESCRICAO);
        produtoNome_ = b.PRODTNOME;
        base_ = b.BASE;
        medida_ = b.MEDIDA;
        cxPercentual_->setValue(b.PERCOR);
        percentualLembrado_ = cxPercentual_->value();
        cxCodCor_->setText(b.COR);
        cxNomeCor_->setText(b.NOME_COR);
        corLembrada_ = b.COR;
        itemLido_ = b;
        ConsumoCalcular();
    } else {
        lBase_->show();
        cxBase_->show();
    }
    if (automotiva)
        automotiva_->Focar();
    else
        cxCodCor_->setFocus();
    automotiva_->MarcaTimerIniciar();
}

TintometriaLinha TFTintometria::linha() const
{
    TintometriaLinha l;
    l.cor = cxCodCor_->text();
    l.nomeCor = cxNomeCor_->text();
    l.produtoNome = produtoNome_;
    l.base = base_;
    l.medida = medida_;
    l.quantidade = cxQuantidade_->value();
    l.percentual = cxPercentual_->value();
    return l;
}

void TFTintometria::ConsumoLimpar()
{
    consumo_->limpar();
}

void TFTintometria::BaseLimpar()
{
    Tintometria.TintometriaCodigo = 0;
    produtoNome_.clear();
    base_.clear();
    medida_.clear();
    baseCodigo_.clear();
    ConsumoLimpar();
}

void TFTintometria::LinhaLimpar()
{
    corLembrada_.clear();
    if (Tintometria.TintometriaModo != QLatin1String("A")) {
        produtoNome_.clear();
        base_.clear();
        medida_.clear();
        baseCodigo_.clear();
        Tintometria.TintometriaCodigo = 0;
        bases_.clear();
        cxBase_->clear();
        mAviso_->hide();
    }
    ConsumoLimpar();
}

void TFTintometria::CorValidar()
{
    const QString cor = cxCodCor_->text();
    if (cor == corLembrada_) return;
    LinhaLimpar();
    if (cor.isEmpty()) {
        cxNomeCor_->clear();
        return;
    }
    const bool modoA = Tintometria.TintometriaModo == QLatin1String("A");
    QString nome;
    const bool achou = TintometriaCorBuscar(cor, &nome);
    if (!modoA && !achou) {
        cxNomeCor_->clear();
        ui::Informar(QStringLiteral("Cor não cadastrada!") + cor + QStringLiteral("!"));
        return;
    }
    cxNomeCor_->setText(nome);
    corLembrada_ = cor;
    if (modoA) {
        if (TintometriaCorConferir(linha(), cxBaseInformada_->text()))
            ConsumoCalcular();
        else
            cxCodCor_->setFocus();
        return;
    }
    bases_ = TintometriaBasesBuscar(cor);
    {
        const QSignalBlocker bloqueio(cxBase_);
        cxBase_->clear();
        for (const TintometriaBase& b : bases_) cxBase_->addItem(b.DESCRICAO, QString::number(b.CODIGO));
        cxBase_->setCurrentIndex(-1);
    }
    if (bases_.empty()) {
        ui::Informar(QStringLiteral("Não foi encontrada nenhuma Base pra esta Cor ") + cor + QStringLiteral("!"));
        cxCodCor_->setFocus();
        return;
    }
    if (bases_.size() == 1) {
        const TintometriaBase& b = bases_.front();
        {
            const QSignalBlocker bloqueio(cxBase_);
            cxBase_->setCurrentIndex(0);
        }
        baseCodigo_ = QString::number(b.CODIGO);
        Tintometria.TintometriaCodigo = b.CODIGO;
        produtoNome_ = b.PRODTNOME;
        base_ = b.BASE;
        medida_ = b.MEDIDA;
        ConsumoCalcular();
        cxQuantidade_->setFocus();
        return;
    }
    cxBase_->setFocus();
}

void TFTintometria::BaseEscolher()
{
    if (cxBase_->currentText().isEmpty()) {
        BaseLimpar();
        return;
    }
    const QString chave = cxBase_->currentData().toString();
    if (chave == baseCodigo_) return;
    baseCodigo_ = chave;
    const auto b = std::find_if(bases_.begin(), bases_.end(),
                                [&](const TintometriaBase& x) { return QString::number(x.CODIGO) == chave; });
    if (b == bases_.end()) {
        ui::Informar(QStringLiteral("Base não encontrada!"));
        return;
    }
    Tintometria.TintometriaCodigo = b->CODIGO;
    produtoNome_ = b->PRODTNOME;
    base_ = b->BASE;
    medida_ = b->MEDIDA;
    const QString aviso = TintometriaAviso(corLembrada_, produtoNome_);
    mAviso_->setPlainText(aviso);
    mAviso_->setVisible(!aviso.trimmed().isEmpty());
    ConsumoCalcular();
}

void TFTintometria::ConsumoCalcular()
{
    if (cxQuantidade_->value() == 0) {
        ui::Informar(QStringLiteral("Quantidade não pode ser informado zero(0)!"));
        cxQuantidade_->setFocus();
        return;
    }
    ConsumoLimpar();
    const auto linhas = TintometriaConsumo(Sessao.EmpresaCodigo, Tintometria.TintometriaCodigo, linha());
    if (linhas.empty()) {
        ui::Informar(QStringLiteral("Produto não cadastrada!"));
        return;
    }
    for (const TintometriaConsumoLinha& c : linhas)
        consumo_->adicionar({c.codigo, c.descricao, c.unidade, QVariant::fromValue(c.quantidade), QVariant::fromValue(c.valor)});
}

void TFTintometria::percentualSair()
{
    const int p = cxPercentual_->value();
    if (p == percentualLembrado_) return;
    percentualLembrado_ = p;
    if (!cxBase_->currentText().isEmpty() && !cxCodCor_->text().isEmpty()) ConsumoCalcular();
}

void TFTintometria::Confirmar()
{
    Money total;
    for (int r = 0; r < consumo_->rowCount(); ++r) total += Money::fromVariant(consumo_->valor(r, CValor));
    // Checked before the sale is opened: nothing to write must not leave an empty sale behind.
    if (total.isZero()) return;
    if (TintometriaGanchos.VendaGarantir) {
        if (!TintometriaGanchos.VendaGarantir()) return;
        Tintometria.TintometriaPedido = int(Sessao.VendaPedido.toLongLong());
    }
    // A quantity changed to zero after the list was built would divide by it.
    if (cxQuantidade_->value() <= 0) {
        ui::Informar(QStringLiteral("Quantidade não pode ser informado zero(0)!"));
        cxQuantidade_->setFocus();
        return;
    }
    int item = 0;
    const bool alteracao = Tintometria.TintometriaModo == QLatin1String("A");
    try {
        if (!TintometriaGravar(linha(), TintometriaValorUnitario(total, cxQuantidade_->value()), &item, alteracao ? &itemLido_ : nullptr)) return;
    } catch (const DbError& e) {
        const Db::Anterior* a = Db::AnteriorIgualDe(e);
        if (!a) throw;
        if (alteracao) {
            // The same change of this item, sent from an earlier opening and
            // found written only now: an item is one line, so it is this
            // change. Told as written; the sale lists the item changed.
            ui::Informar(Db::MensagemAnterior(a->oQue, a->documento, true));
            Tintometria.TintometriaIncluiu = true;
            accept();
            return;
        }
        // The same tinted item, added from an earlier opening and found only
        // now: nothing went, and it is in the sale, under the number its token
        // kept. The sale is told of it (and lists it) when this dialog closes;
        // Confirmar again, as the message says, adds another.
        itemAnterior_ = a->valor.toInt();
        Tintometria.TintometriaIncluiu = true;
        throw;
    }
    itemAnterior_ = 0;
    Tintometria.TintometriaItem = item;
    Tintometria.TintometriaIncluiu = true;
    accept();
}

void TFTintometria::done(int r)
{
    if (itemAnterior_ > 0) Tintometria.TintometriaItem = itemAnterior_;
    itemAnterior_ = 0;
    QDialog::done(r);
}

bool TFTintometria::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusOut && ui::CampoDeixado(e)) {
        if (o == cxCodCor_) ui::Protegido([this] { CorValidar(); });
        else if (o == cxPercentual_) ui::Protegido([this] { percentualSair(); });
        else if (o == cxBase_) ui::Protegido([this] { BaseEscolher(); });
        else if (o == cxQuantidade_) ui::Protegido([this] { ConsumoCalcular(); });
    }
    return QDialog::eventFilter(o, e);
}
