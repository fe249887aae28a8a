#include "UTransfCaixa.h"
#include "platform/db/Escrita.h"
#include "platform/db/Condicao.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"

#include "PassosDevidos.h"
#include "UChequeNoCaixa.h"
#include "ULogiTrans.h"
#include "UFinanceiroTela.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "core/VendaAberta.h"
#include "platform/db/DbError.h"
#include "printing/UDMPrintBoleto.h"
#include "platform/db/StoredProc.h"
#include "platform/report/Report.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TransfCaixaValores TransfCaixa;

namespace {

enum ColunaLinha { ColForma = 0, ColValor = 1, ColCodigo = 2 };

QString Escapar(QString s)
{
    // Braces would read as column marks in a report text.
    return s.replace(QLatin1Char('{'), QLatin1Char('(')).replace(QLatin1Char('}'), QLatin1Char(')'));
}

} // namespace

int ContaFocoEscolher(const std::vector<ContaCartao>& contas, qint64 empresa, qint64 boletoEmpresa, qint64 boletoBanco,
                      const QString& boletoConta)
{
    if (contas.empty()) return -1;
    for (size_t i = 0; i < contas.size(); ++i)
        if (contas[i].empresa == empresa) return int(i);
    for (size_t i = 0; i < contas.size(); ++i)
        if (contas[i].empresa == boletoEmpresa && contas[i].banco == boletoBanco
            && contas[i].contban.trimmed() == boletoConta.trimmed())
            return int(i);
    return 0;
}

std::vector<ContaCartao> ContasCartoesLer(const SqlQuery& q)
{
    std::vector<ContaCartao> contas;
    const bool nome = q.hasField(QStringLiteral("BANCNOME"));
    for (int r = 0; r < q.recordCount(); ++r) {
        ContaCartao c;
        c.banco = q.fieldAt(r, QStringLiteral("BANCO")).asInt();
        c.conta = q.fieldAt(r, QStringLiteral("CONTA")).asTrimmed();
        c.loja = q.fieldAt(r, QStringLiteral("LOJA")).asTrimmed();
        c.empresa = q.fieldAt(r, QStringLiteral("EMPCODIGO")).asInt();
        c.contban = q.fieldAt(r, QStringLiteral("CONTBAN")).asTrimmed();
        if (nome) c.bancoNome = q.fieldAt(r, QStringLiteral("BANCNOME")).asTrimmed();
        contas.push_back(c);
    }
    return contas;
}

void ContaBancoMostrar(QLabel* l, const ContaCartao& c)
{
    const QImage logo = BancoLogo(BancoLogoPasta(), c.banco);
    if (logo.isNull()) {
        l->setText(QString::number(c.banco) + (c.bancoNome.isEmpty() ? QString() : QStringLiteral(" - ") + c.bancoNome));
        return;
    }
    // The logos are drawn for the boleto's header; the card shows them at its own size.
    l->setPixmap(QPixmap::fromImage(logo.scaled(160, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QString TransferenciaSaldosSql(int empresa, int usuario)
{
    return QStringLiteral("SELECT FORMPAG,FORMPAGTIPO,dbo.FN_SAL_CX_FORPAG(%1,%2,FORMPAG,'A','','') VALOR FROM FORMA_PAGTO WHERE "
                          "TIPO='A'")
        .arg(empresa)
        .arg(usuario);
}

QString ContasBancariasSql()
{
    return QStringLiteral("Select CONTBAN,CONTBAN+' - '+CONTBANCTITULAR CONTA,C.BANCO,C.EMPCODIGO,EMPFANTASIA LOJA,BANCNOME From "
                          "CONT_BANC C left join BANCO B ON B.BANCO=C.BANCO LEFT JOIN EMPRESA E ON E.EMPCODIGO=C.EMPCODIGO Where "
                          "C.ATIVSN='S' Order by CONTBANCTITULAR");
}

QString ContaBoletoSql(int empresa)
{
    return QStringLiteral("Select EMPBAN,BOLBANCO,BOLCONTA From PARAMPROG Where EMPCODIGO=%1").arg(empresa);
}

namespace {
// The error a transfer's condition raises: a number of its own and the reason after the mark.
const QString kForaMarca = QStringLiteral("TRANSFERENCIA_FORA ");

QString CabecalhoTravado(qint64 transferencia, qint64 empresa)
{
    return QStringLiteral("SELECT 1 FROM CAIXA_FRENTE WITH (UPDLOCK,HOLDLOCK) WHERE CAICOD=%1 AND EMPCODIGO=%2").arg(transferencia).arg(empresa);
}

QString ForaRecusa(const QString& motivo) { return QStringLiteral(" THROW 51916,'%1%2',1;").arg(kForaMarca, motivo); }

// A finished header carries its amount (NULL<>0 is not true: an empty one is open).
QString ConcluidaCondicao(qint64 transferencia, qint64 empresa)
{
    return QStringLiteral("IF EXISTS(") + CabecalhoTravado(transferencia, empresa) + QStringLiteral(" AND VALDEB<>0)")
           + ForaRecusa(QStringLiteral("concluida"));
}
} // namespace

QString TransferenciaDesfazerSql(qint64 transferencia, qint64 empresa)
{
    // The header and its cheque links, with the lines the header leaves behind (no
    // orphan line of a header that no longer exists), in one transaction.
    return QStringList{
        QStringLiteral("SET XACT_ABORT ON;"),
        QStringLiteral("BEGIN TRANSACTION;"),
        ConcluidaCondicao(transferencia, empresa),
        QStringLiteral("Delete From CAIXA_FRENTE Where CAICOD=%1 and EMPCODIGO=%2").arg(transferencia).arg(empresa),
        QStringLiteral("Delete from LANC_CHEQ_CAIXA Where CODCAI=%1 and EMPCAI=%2").arg(transferencia).arg(empresa),
        QStringLiteral("Delete From CAIXA_FRENTE_FORPAG Where CAICOD=%1 and EMPCODIGO=%2").arg(transferencia).arg(empresa),
        QStringLiteral("COMMIT TRANSACTION;"),
    }
        .join(QLatin1Char('\n'));
}

Db::Linha TransferenciaFinalLinha(qint64 transferencia, qint64 empresa, const Money& total)
{
    // Only the final step writes the transferred amount into the header.
    return Db::Linha{QStringLiteral("CAIXA_FRENTE"),
                     {{QStringLiteral("CAICOD"), transferencia}, {QStringLiteral("EMPCODIGO"), empresa}},
                     {{QStringLiteral("VALDEB"), QVariant::fromValue(total)}},
                     {{QStringLiteral("VALDEB"), 2}}};
}

QString TransferenciaAbertaCondicao(qint64 transferencia, qint64 empresa)
{
    return QStringList{
        QStringLiteral("SET XACT_ABORT ON;"),
        QStringLiteral("BEGIN TRY"),
        QStringLiteral("BEGIN TRANSACTION;"),
        QStringLiteral("IF NOT EXISTS(") + CabecalhoTravado(transferencia, empresa) + QLatin1Char(')') + ForaRecusa(QStringLiteral("desfeita")),
        ConcluidaCondicao(transferencia, empresa),
    }
        .join(QLatin1Char('\n'));
}

// The sale's condition ends the same way: one rule for every error, 266 included.
QString TransferenciaAbertaFim() { return VendaAbertaFim(); }

QString TransferenciaDocumentoCondicao(qint64 transferencia, qint64 empresa, const QString& lido)
{
    // A document read empty is changed when the header holds any; one read is changed when it holds another or none.
    const QString recusa = QStringLiteral(") THROW 51916,'TRANSFERENCIA_ALTERADA CAIXA_FRENTE.CAIDOC',1;");
    const QString cabecalho = CabecalhoTravado(transferencia, empresa);
    if (lido.isEmpty()) return QStringLiteral("IF EXISTS(") + cabecalho + QStringLiteral(" AND CAIDOC<>''") + recusa;
    return QStringLiteral("IF EXISTS(") + cabecalho + QStringLiteral(" AND CAIDOC<>") + SqlTexto(lido) + recusa + u'\n'
           + QStringLiteral("IF EXISTS(") + cabecalho + QStringLiteral(" AND CAIDOC IS NULL") + recusa;
}

bool TransferenciaAlteradaRecusa(const std::exception& e)
{
    const auto* db = dynamic_cast<const DbError*>(&e);
    return db && !db->incerto() && db->mensagem().contains(QStringLiteral("TRANSFERENCIA_ALTERADA"));
}

std::optional<QString> TransferenciaForaMotivo(const std::exception& e)
{
    static const QRegularExpression re(QStringLiteral("TRANSFERENCIA_FORA (concluida|desfeita)"));
    const auto* db = dynamic_cast<const DbError*>(&e);
    const auto m = re.match(db ? db->mensagem() : QString::fromUtf8(e.what()));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1) == u"concluida" ? QString::fromUtf8("concluída") : QStringLiteral("desfeita");
}

QString TransferenciaConcluidaAquiMensagem(qint64 transferencia)
{
    return QString::fromUtf8("A transferência %1 foi concluída por esta estação: o programa parou enquanto a gravava.").arg(transferencia);
}

QString TransferenciaForaMensagem(qint64 transferencia, const QString& motivo)
{
    return QString::fromUtf8("A transferência %1 foi %2 em outra estação: nada mais foi gravado nela por esta estação.")
        .arg(transferencia)
        .arg(motivo);
}

namespace {
const QString kPassoCabecalho = QStringLiteral("caixa.transferencia.aberta");
// The header's final step went out from this workstation and its outcome is not known here.
const QString kFinalEnviado = QStringLiteral("FINAL");
// The header's own write, kept as it goes: its number (CAICOD) comes only
// with its answer, and a program stopped before that is found by this token.
const QString kCabecalhoToken = QStringLiteral("TOKEN");

// The kept header goes once it is finished or undone.
void CabecalhoEsquecer(qint64 empresa, qint64 usuario, qint64 transferencia)
{
    const QString reg = TransferenciaRegistro(empresa, usuario);
    const std::optional<PassosDevidos::Passo> p = PassosDevidos::Ler(kPassoCabecalho, reg);
    if (p && p->dados.value(QStringLiteral("CAICOD")).toLongLong() == transferencia) PassosDevidos::Remover(kPassoCabecalho, reg);
}
} // namespace

QString TransferenciaRegistro(qint64 empresa, qint64 usuario)
{
    return Db::Registro(QStringLiteral("caixa.transferencia.inicio"), {empresa, usuario});
}

QString TransferenciaFinalRegistro(qint64 empresa, qint64 usuario)
{
    return Db::Registro(QStringLiteral("caixa.transferencia"), {empresa, usuario});
}

QString TransferenciaFormaRegistro(qint64 empresa, qint64 transferencia)
{
    return Db::Registro(QStringLiteral("caixa.transferencia.forma"), {empresa, transferencia});
}

QString TransferenciaCabecalhoSql()
{
    return QStringLiteral("SELECT CAICOD,CAITIP,CAIDAT,CAIDOC,VALCRE,VALDEB,HISTORICO,USUARIO FROM CAIXA_FRENTE C LEFT JOIN USUARIO U "
                          "ON U.USUCOD=C.USUCOD WHERE C.CAICOD=:COD AND C.EMPCODIGO=:EMP");
}

QString TransferenciaFormasSql()
{
    return QStringLiteral("SELECT VALOR,FORMPAGTIPO FROM CAIXA_FRENTE_FORPAG CF INNER JOIN FORMA_PAGTO F ON CF.FORPAG=F.FORMPAG "
                          "WHERE CF.CAICOD=:COD AND CF.EMPCODIGO=:EMP AND VALOR<>0 ORDER BY FORMPAGTIPO");
}

void TransferenciaComprovanteMontar(report::Report& r, const QString& loja, const ResultSet& cabecalho, const ResultSet& formas,
                                    const TransferenciaBanco* banco)
{
    using report::Style;
    r.setDocumentName(QStringLiteral("TRANSFERENCIA DE CAIXA"));
    r.page(report::PageSetup::A4());
    const auto valor = [&](const ResultSet& rs, int linha, const char* coluna) {
        const int i = rs.indice(QLatin1String(coluna));
        return i < 0 || linha >= int(rs.linhas.size()) ? QVariant() : rs.linhas[size_t(linha)].at(i);
    };
    const QString codigo = valor(cabecalho, 0, "CAICOD").toString();
    const QDateTime data = valor(cabecalho, 0, "CAIDAT").toDateTime();
    const QString usuario = valor(cabecalho, 0, "USUARIO").toString().trimmed();
    const QString historico = valor(cabecalho, 0, "HISTORICO").toString().trimmed();
    Money total;
    for (size_t i = 0; i < formas.linhas.size(); ++i) total += Money::fromVariant(valor(formas, int(i), "VALOR"));

    auto& b = r.title();
    double y = 0;
    const auto via = [&] {
        b.text(0, y, 190, 7, Escapar(loja), Style().size(12).bold().center());
        b.text(0, y + 7, 190, 6, QStringLiteral("TRANSFERENCIA DE CAIXA"), Style().size(11).bold().center());
        y += 15;
        b.text(0, y, 60, 5, QString::fromUtf8("Código: ") + Escapar(codigo));
        b.text(60, y, 60, 5, QStringLiteral("Data: ") + (data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy hh:mm")) : QString()));
        b.text(120, y, 70, 5, QString::fromUtf8("Usuário: ") + Escapar(usuario));
        y += 6;
        b.text(0, y, 190, 5, QString::fromUtf8("Histórico: ") + Escapar(historico), Style().wrap());
        y += 7;
        b.text(0, y, 120, 5, QStringLiteral("FORMA DE PAGAMENTO"), Style().bold());
        b.text(120, y, 40, 5, QStringLiteral("VALOR"), Style().bold().right());
        y += 6;
        for (size_t i = 0; i < formas.linhas.size(); ++i) {
            b.text(0, y, 120, 5, Escapar(valor(formas, int(i), "FORMPAGTIPO").toString().trimmed()));
            b.text(120, y, 40, 5, Money::fromVariant(valor(formas, int(i), "VALOR")).toBr(2), Style().right());
            y += 5;
        }
        b.line(0, y + 0.5, 190, y + 0.5);
        y += 1;
        b.text(0, y, 120, 5, QStringLiteral("TOTAL"), Style().bold());
        b.text(120, y, 40, 5, total.toBr(2), Style().bold().right());
        y += 7;
        if (banco) {
            b.text(0, y, 190, 5, QString::fromUtf8("DADOS DO LANÇAMENTO BANCARIO"), Style().bold());
            y += 6;
            b.text(0, y, 95, 5, QStringLiteral("Loja: ") + Escapar(banco->loja));
            b.text(95, y, 95, 5, QStringLiteral("Banco: ") + Escapar(banco->bancoNome));
            y += 5;
            b.text(0, y, 95, 5, QStringLiteral("Conta: ") + Escapar(banco->conta));
            b.text(95, y, 95, 5, QString::fromUtf8("Operação: ") + Escapar(banco->operacao));
            y += 5;
            b.text(0, y, 95, 5, QStringLiteral("DOCUMENTO: ") + Escapar(banco->documento));
            b.text(95, y, 95, 5,
                   QStringLiteral("Valor: ") + Money::fromVariant(valor(cabecalho, 0, "VALDEB")).toBr(2));
            y += 7;
        }
        y += 8;
        b.line(40, y, 150, y);
        b.text(40, y + 1, 110, 5, QStringLiteral("Assinatura"), Style().center());
        y += 12;
    };
    via();
    b.line(0, y, 190, y, 0.1);
    y += 6;
    via();
    b.height(y);
}

void TransferenciaComprovanteImprimir(qint64 empresa, qint64 transferencia, const TransferenciaBanco* banco, QWidget* pai)
{
    const auto abrir = [&](const QString& sql) {
        SqlQuery q(&DM1->ADOCRelatorio);
        q.setText(sql);
        q.setParam(QStringLiteral("COD"), transferencia);
        q.setParam(QStringLiteral("EMP"), empresa);
        q.open();
        ResultSet rs = q.takeResult();
        q.close();
        return rs;
    };
    const ResultSet cabecalho = abrir(TransferenciaCabecalhoSql());
    const ResultSet formas = abrir(TransferenciaFormasSql());
    report::Report r;
    TransferenciaComprovanteMontar(r, Sessao.EmpFantasia, cabecalho, formas, banco);
    r.preview(pai);
}

namespace {
// The voucher a transfer owes once its final step is recorded, one per
// transfer: kept from before that step goes, with its token, and dropped once
// the preview was shown or the operator declined it.
const QString kPassoComprovante = QStringLiteral("caixa.transferencia.comprovante");
const QString kComprovanteToken = QStringLiteral("TOKEN");
QString ComprovanteRegistro(qint64 empresa, qint64 transferencia) { return Db::Registro(kPassoComprovante, {empresa, transferencia}); }

void ComprovanteDevidoGuardar(const QString& token, qint64 empresa, qint64 usuario, qint64 transferencia,
                              const std::optional<TransferenciaBanco>& banco)
{
    QVariantMap d{{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("USUCOD"), usuario}, {QStringLiteral("CAICOD"), transferencia}};
    if (banco)
        d.insert(QStringLiteral("BANCO"), QVariantMap{{QStringLiteral("LOJA"), banco->loja},
                                                       {QStringLiteral("BANCNOME"), banco->bancoNome},
                                                       {QStringLiteral("CONTA"), banco->conta},
                                                       {QStringLiteral("OPERACAO"), banco->operacao},
                                                       {QStringLiteral("DOCUMENTO"), banco->documento}});
    PassosDevidos::TokenAnotar(d, kComprovanteToken, token);
    PassosDevidos::Guardar({kPassoComprovante, ComprovanteRegistro(empresa, transferencia), d});
}

void ComprovanteDevidoRemover(qint64 empresa, qint64 transferencia)
{
    PassosDevidos::Remover(kPassoComprovante, ComprovanteRegistro(empresa, transferencia));
}

QString ComprovanteDeNovoMensagem(qint64 transferencia)
{
    return QString::fromUtf8("O comprovante da transferência %1 será oferecido de novo na próxima abertura do programa ou da "
                             "transferência.")
        .arg(transferencia);
}

// Shown, it is owed no more; a preview that fails keeps it owed, and says so.
void ComprovanteDevidoMostrar(qint64 empresa, qint64 transferencia, const TransferenciaBanco* banco, QWidget* pai)
{
    try {
        TransferenciaComprovanteImprimir(empresa, transferencia, banco, pai);
    } catch (const ui::Abort&) {
        return;
    } catch (const std::exception& e) {
        ui::ExcecaoMostrar(QString::fromUtf8(e.what()) + u'\n' + ComprovanteDeNovoMensagem(transferencia));
        return;
    }
    ComprovanteDevidoRemover(empresa, transferencia);
}

// Offered once: declined, it is owed no more.
void ComprovanteDevidoOferecer(const PassosDevidos::Passo& p, QWidget* pai)
{
    const QVariantMap& d = p.dados;
    const qint64 empresa = d.value(QStringLiteral("EMPCODIGO")).toLongLong();
    const qint64 transferencia = d.value(QStringLiteral("CAICOD")).toLongLong();
    if (!ui::Confirmar(QString::fromUtf8("O comprovante da transferência %1 não foi impresso. Deseja imprimi-lo agora?").arg(transferencia))) {
        ComprovanteDevidoRemover(empresa, transferencia);
        return;
    }
    std::optional<TransferenciaBanco> banco;
    if (d.contains(QStringLiteral("BANCO"))) {
        const QVariantMap b = d.value(QStringLiteral("BANCO")).toMap();
        banco = TransferenciaBanco{b.value(QStringLiteral("LOJA")).toString(), b.value(QStringLiteral("BANCNOME")).toString(),
                                   b.value(QStringLiteral("CONTA")).toString(), b.value(QStringLiteral("OPERACAO")).toString(),
                                   b.value(QStringLiteral("DOCUMENTO")).toString()};
    }
    ComprovanteDevidoMostrar(empresa, transferencia, banco ? &*banco : nullptr, pai);
}
} // namespace

void TransferenciasComprovantesDevidosOferecer(QWidget* pai)
{
    for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoComprovante)) {
        const QVariantMap& d = p.dados;
        const qint64 empresa = d.value(QStringLiteral("EMPCODIGO")).toLongLong();
        if (empresa != Sessao.EmpresaCodigo) continue;
        const qint64 transferencia = d.value(QStringLiteral("CAICOD")).toLongLong();
        const QString reg = TransferenciaFinalRegistro(empresa, d.value(QStringLiteral("USUCOD")).toLongLong());
        const PassosDevidos::Desfecho fim =
            PassosDevidos::DesfechoLer(p, kComprovanteToken, reg, QString::fromUtf8("A transferência %1").arg(transferencia));
        switch (fim.estado) {
        case PassosDevidos::Desfecho::Desconhecida:
            // It stays owed for the next opening.
            ui::Erro(fim.texto(QString::fromUtf8("O comprovante da transferência %1 será oferecido quando o servidor puder dizer se "
                                                 "ela foi concluída.")
                                   .arg(transferencia)));
            break;
        case PassosDevidos::Desfecho::Velha:
            ui::Erro(fim.texto(QString::fromUtf8("O comprovante dela não é oferecido: confira as transferências do caixa.")));
            ComprovanteDevidoRemover(empresa, transferencia);
            break;
        case PassosDevidos::Desfecho::NaoGravada: ComprovanteDevidoRemover(empresa, transferencia); break;
        case PassosDevidos::Desfecho::Gravada: ComprovanteDevidoOferecer(p, pai); break;
        }
    }
}

TFTransfCaixa::TFTransfCaixa(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FTransfCaixa"));
    setWindowTitle(QStringLiteral("Transferencia de Valor"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    cxFormaPagto = new QComboBox(this);
    cxFormaPagto->setObjectName(QStringLiteral("cxFormaPagto"));
    cxValor = new ValorEdit(this);
    cxValor->setObjectName(QStringLiteral("cxValor"));
    BBConfirmaPagto = financeiro::Botao(this, "BBConfirmaPagto", QStringLiteral("Confirmar"));
    BBCancelaPagto = financeiro::Botao(this, "BBCancelaPagto", QStringLiteral("Cancelar"));
    BBInformarCheque = financeiro::Botao(this, "BBInformarCheque", QStringLiteral("Infromar Cheque"));
    GradeTransferencia = new Grade(this);
    GradeTransferencia->setObjectName(QStringLiteral("GradeTransferencia"));
    GradeTransferencia->definirModelo(
        new TabelaModelo({QStringLiteral("Forma de pagmento"), QStringLiteral("Valor"), QStringLiteral("codForma")}, GradeTransferencia));
    GradeTransferencia->modelo()->definirCasas(ColValor, 2);
    GradeTransferencia->modelo()->definirResumo(ColValor, TabelaModelo::Resumo::Soma, QStringLiteral("R$ "));
    GradeTransferencia->modelo()->definirResumo(ColCodigo, TabelaModelo::Resumo::Contagem);
    GradeTransferencia->colunaVisivel(ColCodigo, false);
    GradeTransferencia->definirBotoes(ColForma, {QStringLiteral("Excluir"), QStringLiteral("Alterar")});
    GradeTransferencia->definirTextoVazio(QString::fromUtf8("Nenhum valor a transferir"));

    rgTipoTransferencia = new QGroupBox(QStringLiteral("Tipo de transferencia"), this);
    rgTipoTransferencia->setObjectName(QStringLiteral("rgTipoTransferencia"));
    rbBanco = new QRadioButton(QStringLiteral("Banco"), rgTipoTransferencia);
    rbBanco->setObjectName(QStringLiteral("rbBanco"));
    rbTesouraria = new QRadioButton(QStringLiteral("Tesoraria"), rgTipoTransferencia);
    rbTesouraria->setObjectName(QStringLiteral("rbTesouraria"));
    auto* lt = new QHBoxLayout(rgTipoTransferencia);
    lt->addWidget(rbBanco);
    lt->addWidget(rbTesouraria);

    Cartao = new QWidget(this);
    Cartao->setObjectName(QStringLiteral("Cartao"));
    LBBanco = new QLabel(Cartao);
    LBBanco->setObjectName(QStringLiteral("LBBanco"));
    LBConta = new QLabel(Cartao);
    LBConta->setObjectName(QStringLiteral("LBConta"));
    LBLoja = new QLabel(Cartao);
    LBLoja->setObjectName(QStringLiteral("LBLoja"));
    BBContaAnterior = financeiro::Botao(this, "BBContaAnterior", QStringLiteral("<"));
    BBContaProxima = financeiro::Botao(this, "BBContaProxima", QStringLiteral(">"));
    auto* lc = new QVBoxLayout(Cartao);
    lc->addWidget(LBBanco);
    lc->addWidget(LBConta);
    lc->addWidget(LBLoja);

    gbBanco = new QGroupBox(QString::fromUtf8("Informações bancarias"), this);
    gbBanco->setObjectName(QStringLiteral("gbBanco"));
    cxOperacao = new QComboBox(gbBanco);
    cxOperacao->setObjectName(QStringLiteral("cxOperacao"));
    edDocumento = new QLineEdit(gbBanco);
    edDocumento->setObjectName(QStringLiteral("edDocumento"));
    edDocumento->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,18}")), edDocumento));
    auto* lb = new QHBoxLayout(gbBanco);
    lb->addWidget(financeiro::Painel(gbBanco, QString::fromUtf8("Operação"), cxOperacao), 2);
    lb->addWidget(financeiro::Painel(gbBanco, QStringLiteral("Documento"), edDocumento), 1);

    BBConfirma = financeiro::Botao(this, "BBConfirma", QStringLiteral("Confirmar"));
    BBCancela = financeiro::Botao(this, "BBCancela", QStringLiteral("Cancelar"));

    auto* entrada = new QHBoxLayout;
    entrada->addWidget(financeiro::Painel(this, QStringLiteral("Forma de Pagto"), cxFormaPagto), 2);
    entrada->addWidget(financeiro::Painel(this, QStringLiteral("Valor"), cxValor), 1);
    entrada->addWidget(BBConfirmaPagto, 0, Qt::AlignBottom);
    entrada->addWidget(BBCancelaPagto, 0, Qt::AlignBottom);
    entrada->addWidget(BBInformarCheque, 0, Qt::AlignBottom);
    auto* contas = new QHBoxLayout;
    contas->addWidget(BBContaAnterior);
    contas->addWidget(Cartao, 1);
    contas->addWidget(BBContaProxima);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BBConfirma);
    botoes->addWidget(BBCancela);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(entrada);
    raiz->addWidget(new QLabel(QStringLiteral("Listagem de transferencia"), this));
    raiz->addWidget(GradeTransferencia, 1);
    raiz->addWidget(rgTipoTransferencia);
    raiz->addLayout(contas);
    raiz->addWidget(gbBanco);
    raiz->addLayout(botoes);
    resize(700, 620);

    connect(cxFormaPagto, QOverload<int>::of(&QComboBox::activated), cxValor, [this] { cxValor->setFocus(); });
    connect(cxValor, &QLineEdit::returnPressed, this, ui::guardado([this] { LinhaConfirmar(); }));
    connect(BBConfirmaPagto, &QPushButton::clicked, this, ui::guardado([this] { LinhaConfirmar(); }));
    connect(BBCancelaPagto, &QPushButton::clicked, this, ui::guardado([this] { LinhaCancelar(); }));
    connect(GradeTransferencia, &Grade::botaoClicado, this, ui::guardado([this](int linha, int, int b) {
        if (b == 0) LinhaExcluir(linha);
        else TransferenciaLinhaEditar(linha);
    }));
    connect(BBInformarCheque, &QPushButton::clicked, this, ui::guardado([this] { InformarChequeClick(); }));
    connect(rbBanco, &QRadioButton::toggled, this, ui::guardado([this] { TipoTransferenciaMudou(); }));
    connect(BBContaAnterior, &QPushButton::clicked, this, ui::guardado([this] { ContaMostrar(ContaAtual - 1); }));
    connect(BBContaProxima, &QPushButton::clicked, this, ui::guardado([this] { ContaMostrar(ContaAtual + 1); }));
    connect(BBConfirma, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmaClick(); }));
    connect(BBCancela, &QPushButton::clicked, this, &QDialog::reject);
}

TFTransfCaixa::~TFTransfCaixa()
{
    const auto filhos = findChildren<QObject*>();
    for (QObject* o : filhos) o->blockSignals(true);
}


void TFTransfCaixa::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter in "Forma de Pagto" goes on to "Valor"; it never presses a button by itself.
        if (focusWidget() == cxFormaPagto) cxValor->setFocus();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFTransfCaixa::Banco() const { return rbBanco->isChecked(); }

void TFTransfCaixa::FormShow()
{
    desfeito_ = false;
    Concluida = false;
    // Until the forms and the till's balances are read nothing is sent.
    BBConfirma->setEnabled(false);
    BBInformarCheque->setEnabled(false);
    ContasBancariasCarregar();
    TransferenciaCodigo = QStringLiteral("0");
    documentoLido_.reset();
    TransfCaixa.TransfChequeAVista = TransfCaixa.TransfChequePreDatado = TransfCaixa.TransfChequeTipoD = Money();
    TransfCaixa.TransfChequesConhecidos = true;
    {
        SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT FORMPAG,FORMPAGTIPO,TITINT FROM FORMA_PAGTO WHERE VISCAIX='S' ORDER BY "
                                                "FORMPAGTIPO"));
        const QSignalBlocker b(cxFormaPagto);
        cxFormaPagto->clear();
        for (int r = 0; r < q.recordCount(); ++r)
            cxFormaPagto->addItem(q.fieldAt(r, QStringLiteral("FORMPAGTIPO")).asTrimmed(), q.fieldAt(r, QStringLiteral("FORMPAG")).asInt());
        cxFormaPagto->setCurrentIndex(-1);
        q.close();
    }
    GradeTransferencia->modelo()->limpar();
    // A header an earlier dialog left goes first, with its cheques, before the balances are read.
    CabecalhoDeixadoDesfazer();
    // Then the vouchers of the transfers finished without one.
    TransferenciasComprovantesDevidosOferecer(this);
    SqlQuery& q = DM1->Abrir(TransferenciaSaldosSql(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo));
    for (int r = 0; r < q.recordCount(); ++r) {
        const Money valor = q.fieldAt(r, QStringLiteral("VALOR")).asMoney();
        if (valor > Money())
            GradeTransferencia->modelo()->adicionar({q.fieldAt(r, QStringLiteral("FORMPAGTIPO")).asTrimmed(), QVariant::fromValue(valor),
                                                     q.fieldAt(r, QStringLiteral("FORMPAG")).asInt()});
    }
    q.close();
    {
        const QSignalBlocker b(rbBanco);
        rbTesouraria->setChecked(true);
    }
    TipoTransferenciaMudou();
    cxFormaPagto->setFocus();
    BBConfirma->setEnabled(true);
    BBInformarCheque->setEnabled(true);
}

void TFTransfCaixa::ContasBancariasCarregar()
{
    Contas.clear();
    ContaAtual = -1;
    try {
        qint64 boletoEmpresa = 0, boletoBanco = 0;
        QString boletoConta;
        SqlQuery& b = DM1->Abrir(ContaBoletoSql(Sessao.EmpresaCodigo));
        if (!b.isEmpty()) {
            boletoEmpresa = b.field(QStringLiteral("EMPBAN")).asInt();
            boletoBanco = b.field(QStringLiteral("BOLBANCO")).asInt();
            boletoConta = b.field(QStringLiteral("BOLCONTA")).asTrimmed();
        }
        b.close();
        SqlQuery& q = DM1->Abrir(ContasBancariasSql());
        Contas = ContasCartoesLer(q);
        q.close();
        ContaAtual = ContaFocoEscolher(Contas, Sessao.EmpresaCodigo, boletoEmpresa, boletoBanco, boletoConta);
    } catch (const std::exception&) {
        // Without the accounts only the treasury remains.
        Contas.clear();
        ContaAtual = -1;
    }
    ContaMostrar(ContaAtual);
    BBContaAnterior->setEnabled(false);
    BBContaProxima->setEnabled(Contas.size() >= 2);
    rgTipoTransferencia->setEnabled(!Contas.empty());
}

void TFTransfCaixa::ContaMostrar(int i)
{
    if (Contas.empty()) {
        ContaAtual = -1;
        LBBanco->clear();
        LBConta->clear();
        LBLoja->clear();
        return;
    }
    ContaAtual = std::clamp(i, 0, int(Contas.size()) - 1);
    const ContaCartao& c = Contas[size_t(ContaAtual)];
    ContaBancoMostrar(LBBanco, c);
    LBConta->setText(QStringLiteral("Conta: ") + c.conta);
    LBLoja->setText(QStringLiteral("Loja: ") + c.loja);
    if (Banco()) ContaNavegacaoAtualizar();
}

void TFTransfCaixa::ContaNavegacaoAtualizar()
{
    BBContaAnterior->setEnabled(ContaAtual > 0);
    BBContaProxima->setEnabled(ContaAtual >= 0 && ContaAtual + 1 < int(Contas.size()));
}

void TFTransfCaixa::OperacoesFinanceirasCarregar()
{
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select OPFINCNOME From OP_FINANC Where OPFINCDEBCRED = 'C' Order by OPFINCNOME"));
    const QSignalBlocker b(cxOperacao);
    cxOperacao->clear();
    for (int r = 0; r < q.recordCount(); ++r) cxOperacao->addItem(q.fieldAt(r, QStringLiteral("OPFINCNOME")).asTrimmed());
    cxOperacao->setCurrentIndex(-1);
    q.close();
}

void TFTransfCaixa::TipoTransferenciaMudou()
{
    gbBanco->setEnabled(false);
    Cartao->setEnabled(false);
    BBContaAnterior->setEnabled(false);
    BBContaProxima->setEnabled(false);
    if (!Banco()) return;
    gbBanco->setEnabled(true);
    Cartao->setEnabled(true);
    OperacoesFinanceirasCarregar();
    ContaNavegacaoAtualizar();
}

void TFTransfCaixa::LinhaConfirmar()
{
    if (cxFormaPagto->currentIndex() < 0) {
        ui::Erro(QStringLiteral("A Forma de pagamento deve ser informada!"));
        cxFormaPagto->setFocus();
        return;
    }
    if (cxValor->vazio()) {
        ui::Erro(QStringLiteral("O Valor deve ser informado!"));
        cxValor->setFocus();
        return;
    }
    const Money valor = cxValor->valor();
    if (valor <= Money()) {
        ui::Erro(QStringLiteral("O Valor deve ser maior ou igual a zero(0)!"));
        cxValor->setFocus();
        return;
    }
    LinhaGravar(cxFormaPagto->currentData().toLongLong(), cxFormaPagto->currentText(), valor);
    LinhaCancelar();
}

void TFTransfCaixa::LinhaGravar(qint64 forma, const QString& descricao, const Money& valor)
{
    TabelaModelo* m = GradeTransferencia->modelo();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->valor(r, ColCodigo).toLongLong() == forma) {
            m->definir(r, ColValor, QVariant::fromValue(valor));
            return;
        }
    m->adicionar({descricao, QVariant::fromValue(valor), forma});
}

void TFTransfCaixa::LinhaCancelar()
{
    cxFormaPagto->setCurrentIndex(-1);
    cxValor->clear();
}

void TFTransfCaixa::LinhaExcluir(int linha)
{
    if (linha >= 0 && linha < GradeTransferencia->modelo()->rowCount()) GradeTransferencia->modelo()->remover(linha);
}

void TFTransfCaixa::TransferenciaLinhaEditar(int linha)
{
    TabelaModelo* m = GradeTransferencia->modelo();
    if (linha < 0 || linha >= m->rowCount()) return;
    cxFormaPagto->setCurrentIndex(cxFormaPagto->findData(m->valor(linha, ColCodigo).toLongLong()));
    cxValor->definirValor(Money::fromVariant(m->valor(linha, ColValor)));
    cxValor->setFocus();
}

namespace {
// `finalEnviado`: this workstation sent the header's final step and does not
// know its outcome, so a header found finished is its own.
bool TransferenciaDesfazerGravar(qint64 empresa, qint64 usuario, qint64 transferencia, bool finalEnviado = false);
}

void TFTransfCaixa::TransferenciaIniciar()
{
    // An earlier transfer whose final step was left unknown (this dialog's
    // or one closed before) is settled first; a failed transfer whose undo
    // could not run then is undone first.
    if (TransferenciaCodigo == QLatin1String("0")) TransferenciaConferir();
    DesfazimentoAcertar();
    if (TransferenciaCodigo != QLatin1String("0")) return;
    CabecalhoAnteriorAcertar();
    if (TransferenciaCodigo != QLatin1String("0")) return;
    // The header's token keeps the number the procedure gave it: after a lost
    // answer the outcome names this header, never another workstation's open
    // one of the same till user (every counter of a shared till is user 0).
    const qint64 empresa = Sessao.EmpresaCodigo, usuario = TransfCaixa.TransfCaixaUsuario;
    StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_API_CAIXA_TRANSFERENCIA_INCLUIR"));
    sp.entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entradaSaida(QStringLiteral("COD"), ParamTipo::Integer)
        .entrada(QStringLiteral("USU"), ParamTipo::Integer)
        .entrada(QStringLiteral("CAI"), ParamTipo::Integer);
    sp.set(QStringLiteral("EMP"), empresa);
    sp.set(QStringLiteral("COD"), 0);
    sp.set(QStringLiteral("USU"), usuario);
    sp.set(QStringLiteral("CAI"), 0);
    const QVariantMap enviado{{QStringLiteral("TIPO"), QStringLiteral("cabecalho")},
                              {QStringLiteral("EMPCODIGO"), empresa},
                              {QStringLiteral("USUCOD"), usuario}};
    Db::Envio envio{enviado, QString(), {}};
    envio.valor = QStringLiteral("@COD");
    // The header is owed its undo from the moment it may exist: kept before
    // it goes, or it does not go.
    envio.aoEnviar = [this](const QString& token) { CabecalhoGuardar(false, token); };
    // Named as the header it is: a start that found it written must not read as the transfer done.
    const qint64 cod = Db::Gravar(TransferenciaRegistro(empresa, usuario), QString::fromUtf8("a abertura da transferência"), envio,
                                  [&] {
                                      sp.executar();
                                      return QVariant(sp.get(QStringLiteral("COD")).asInt());
                                  },
                                  Db::Leitura())
                           .valor.toLongLong();
    if (cod <= 0) throw DbError(QString::fromUtf8("A transferência não foi criada pelo servidor."));
    TransferenciaCodigo = QString::number(cod);
    // Its number now; not kept, the step keeps the token, which finds it.
    CabecalhoGuardar();
    // What the header holds as it was made is what this dialog read of it; read at the final step if not now.
    try {
        documentoLido_ = CabecalhoDocumentoLer();
    } catch (const DbError&) {
    }
}

std::optional<QString> TFTransfCaixa::CabecalhoDocumentoLer() const
{
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT CAIDOC FROM CAIXA_FRENTE WHERE CAICOD=%1 AND EMPCODIGO=%2")
                                 .arg(TransferenciaCodigo.toLongLong())
                                 .arg(Sessao.EmpresaCodigo));
    std::optional<QString> d;
    if (!q.eof()) d = q.field(QStringLiteral("CAIDOC")).asTrimmed();
    q.close();
    return d;
}

void TFTransfCaixa::CabecalhoGuardar(bool finalEnviado, const QString& token)
{
    const qint64 empresa = Sessao.EmpresaCodigo, usuario = TransfCaixa.TransfCaixaUsuario;
    QVariantMap dados{{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("USUCOD"), usuario},
                      {QStringLiteral("CAICOD"), TransferenciaCodigo.toLongLong()}};
    if (finalEnviado) dados.insert(kFinalEnviado, true);
    if (!token.isEmpty()) PassosDevidos::TokenAnotar(dados, kCabecalhoToken, token);
    PassosDevidos::Guardar({kPassoCabecalho, TransferenciaRegistro(empresa, usuario), dados});
}

void TFTransfCaixa::CabecalhoDeixadoDesfazer()
{
    const qint64 empresa = Sessao.EmpresaCodigo, usuario = TransfCaixa.TransfCaixaUsuario;
    const QString reg = TransferenciaRegistro(empresa, usuario);
    if (!PassosDevidos::Ler(kPassoCabecalho, reg)) return;
    // What the journal keeps of the till's transfers is settled first: a final
    // step found recorded finished that header, one found not recorded undid it.
    TransferenciaConferir();
    DesfazimentoAcertar();
    const std::optional<PassosDevidos::Passo> p = PassosDevidos::Ler(kPassoCabecalho, reg);
    if (!p) return;
    qint64 cod = p->dados.value(QStringLiteral("CAICOD")).toLongLong();
    const bool semNumero = cod <= 0;
    if (semNumero) {
        // Stopped before the header's number was kept. One still in the
        // journal is this dialog's to take up (CabecalhoAnteriorAcertar), which
        // goes on with it when it was made; else what became of it, and its number.
        if (Db::HaPendente(reg)) return;
        const PassosDevidos::Desfecho fim =
            PassosDevidos::DesfechoLer(*p, kCabecalhoToken, reg, QString::fromUtf8("A abertura de uma transferência deste caixa"));
        // Not known yet: the opening stops there, and the next one asks again.
        if (fim.estado == PassosDevidos::Desfecho::Desconhecida) throw DbError(fim.mensagem);
        if (fim.estado == PassosDevidos::Desfecho::Velha)
            ui::Avisar(fim.texto(QString::fromUtf8("Confira no servidor se ficou aberta uma transferência deste caixa sem valor e desfaça-a.")));
        if (fim.estado != PassosDevidos::Desfecho::Gravada || fim.valor.toLongLong() <= 0) {
            PassosDevidos::Remover(kPassoCabecalho, reg);
            return;
        }
        cod = fim.valor.toLongLong();
    }
    // Found finished, the undo is refused and that told: by this workstation
    // when its own final step was on its way as the program stopped, else by another.
    const bool finalEnviado = p->dados.value(kFinalEnviado).toBool();
    const bool desfeita = TransferenciaDesfazerGravar(empresa, usuario, cod, finalEnviado);
    // Kept without its number, the step is not the undo's to forget.
    if (semNumero) PassosDevidos::Remover(kPassoCabecalho, reg);
    if (!desfeita) return;
    ui::Informar(QString::fromUtf8("A transferência %1 ficou aberta quando a tela dela foi fechada sem concluí-la, e foi desfeita "
                                   "com os cheques que ela levava.")
                     .arg(cod));
}

void TFTransfCaixa::CabecalhoAnteriorAcertar()
{
    // A header of unknown outcome left by this dialog or one closed before:
    // found made, nothing holds it, and this dialog goes on with it (the
    // number its token kept); not made, this dialog makes its own.
    const qint64 empresa = Sessao.EmpresaCodigo, usuario = TransfCaixa.TransfCaixaUsuario;
    const QString reg = TransferenciaRegistro(empresa, usuario);
    const std::optional<Db::Pendente> p = Db::PendenteLer(reg);
    if (!p || p->enviado.value(QStringLiteral("TIPO")) != QLatin1String("cabecalho")) return;
    if (const std::optional<Db::Anterior> a = Db::Acertar(reg); a && a->gravada && a->valor.toLongLong() > 0) {
        TransferenciaCodigo = QString::number(a->valor.toLongLong());
        CabecalhoGuardar();
        documentoLido_.reset();
    }
}

void TFTransfCaixa::TransferenciaPerdida(const QString& motivo)
{
    ui::Avisar(TransferenciaForaMensagem(TransferenciaCodigo.toLongLong(), motivo));
    TransferenciaCodigo = QStringLiteral("0");
    documentoLido_.reset();
    desfazerDevido_ = false;
    // The cheque links belong to that header.
    TransfCaixa.TransfChequeAVista = TransfCaixa.TransfChequePreDatado = TransfCaixa.TransfChequeTipoD = Money();
    TransfCaixa.TransfChequesConhecidos = true;
}

void TFTransfCaixa::InformarChequeClick()
{
    TransferenciaIniciar();
    TFChequeNoCaixa d(this);
    ChequeNoCaixa.ChequeNoCaixaTransferencia = TransferenciaCodigo;
    ChequeNoCaixa.ChequeNoCaixaUsuario = TransfCaixa.TransfCaixaUsuario;
    ChequeNoCaixa.ChequeNoCaixaEmpresa = QString::number(Sessao.EmpresaCodigo);
    ui::ModalExecutar(d);
}

bool TFTransfCaixa::TransferenciaSenhaConfirmar()
{
    TFLogiTrans d(this);
    std::vector<std::pair<QString, Money>> linhas;
    const TabelaModelo* m = GradeTransferencia->modelo();
    for (int r = 0; r < m->rowCount(); ++r)
        if (!m->valor(r, ColCodigo).isNull())
            linhas.emplace_back(m->valor(r, ColForma).toString(), Money::fromVariant(m->valor(r, ColValor)));
    d.ValoresDefinir(linhas);
    LogiTrans.LogiTransConfirmou = false;
    ui::ModalExecutar(d);
    return LogiTrans.LogiTransConfirmou;
}

void TFTransfCaixa::BBConfirmaClick()
{
    const std::optional<bool> fim = TransferenciaConferir();
    if (fim && *fim) {
        ComprovanteConcluidaImprimir();
        accept();
        return;
    }
    if ((fim && !*fim) || DesfazimentoPendente()) {
        // A transfer read back as not recorded, or whose undo failed, is undone
        // before anything else; its cheque links go with it, so a transfer
        // that had cheques is not recorded without them.
        const bool cheques = !TransfCaixa.TransfChequeAVista.isZero() || !TransfCaixa.TransfChequePreDatado.isZero()
                             || !TransfCaixa.TransfChequeTipoD.isZero();
        if (fim) TransferenciaDesfazer();
        else DesfazimentoAcertar();
        if (cheques) {
            ui::Avisar(QString::fromUtf8("A transferência não foi concluída e foi desfeita. Os cheques devem ser informados novamente."));
            return;
        }
    }
    TabelaModelo* m = GradeTransferencia->modelo();
    if (m->rowCount() == 0) {
        ui::Informar(QStringLiteral("Os Valore da transferencia deve ser informada!"));
        return;
    }
    const bool banco = Banco();
    if (banco) {
        if (cxOperacao->currentText().trimmed().isEmpty()) {
            ui::Informar(QString::fromUtf8("A Operação deve ser informada!"));
            cxOperacao->setFocus();
            return;
        }
        if (edDocumento->text().trimmed().isEmpty()) {
            ui::Informar(QString::fromUtf8("O Número do Documento deve ser informado!"));
            edDocumento->setFocus();
            return;
        }
        SqlQuery q(&DM1->ADOCExecut);
        q.setText(QStringLiteral("SELECT OPFINANC FROM OP_FINANC WHERE OPFINCNOME=:NOME"));
        q.setParam(QStringLiteral("NOME"), cxOperacao->currentText().trimmed());
        q.open();
        if (q.isEmpty()) {
            q.close();
            ui::Informar(QString::fromUtf8("A Operação informada não esta cadastrada!"));
            cxOperacao->setFocus();
            return;
        }
        OPFINANC = q.field(QStringLiteral("OPFINANC")).asInt();
        q.close();
    } else {
        OPFINANC = 0;
    }

    // Cheque totals left unknown by a refused drop are read from the server
    // before the balance check and the final step use them.
    if (!TransfCaixa.TransfChequesConhecidos) {
        try {
            ChequeTotaisLer(TransferenciaCodigo.toLongLong(), Sessao.EmpresaCodigo);
        } catch (const DbError& e) {
            ui::Erro(QString::fromUtf8("Os cheques desta transferência não puderam ser lidos do servidor:\n") + e.mensagem()
                     + QString::fromUtf8("\nNada foi transferido; confirme de novo quando o servidor responder."));
            return;
        }
    }
    QStringList mensagens;
    bool divergiu = false;
    for (int r = 0; r < m->rowCount(); ++r) {
        StoredProc saldoVerificacao(&DM1->ADOCExecut, QStringLiteral("SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO"));
        saldoVerificacao.entrada(QStringLiteral("EMP"), ParamTipo::Integer)
            .entrada(QStringLiteral("USU"), ParamTipo::Integer)
            .entrada(QStringLiteral("CAI"), ParamTipo::Integer)
            .entrada(QStringLiteral("FOR"), ParamTipo::Integer)
            .entrada(QStringLiteral("CHA"), ParamTipo::Decimal, 12, 2)
            .entrada(QStringLiteral("CHP"), ParamTipo::Decimal, 12, 2)
            .entrada(QStringLiteral("CHD"), ParamTipo::Decimal, 12, 2)
            .entrada(QStringLiteral("VAL"), ParamTipo::Decimal, 12, 2)
            .resposta(1000);
        saldoVerificacao.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
        saldoVerificacao.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
        saldoVerificacao.set(QStringLiteral("CAI"), 0);
        saldoVerificacao.set(QStringLiteral("FOR"), m->valor(r, ColCodigo).toLongLong());
        saldoVerificacao.set(QStringLiteral("CHA"), QVariant::fromValue(TransfCaixa.TransfChequeAVista));
        saldoVerificacao.set(QStringLiteral("CHP"), QVariant::fromValue(TransfCaixa.TransfChequePreDatado));
        saldoVerificacao.set(QStringLiteral("CHD"), QVariant::fromValue(TransfCaixa.TransfChequeTipoD));
        saldoVerificacao.set(QStringLiteral("VAL"), QVariant::fromValue(Money::fromVariant(m->valor(r, ColValor))));
        saldoVerificacao.executar();
        if (saldoVerificacao.che() == QLatin1String("N")) divergiu = true;
        if (!saldoVerificacao.men().trimmed().isEmpty()) mensagens << saldoVerificacao.men().trimmed();
    }
    if (divergiu) {
        ui::Informar(QStringLiteral("Existe divergencia nos valores informados.\r") + mensagens.join(QLatin1Char('\r')));
        return;
    }

    if (!banco) {
        SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT SENHASN FROM TIPO_MOV_CAIXA Where CODMOV= 6"));
        const bool senha = !q.isEmpty() && q.field(QStringLiteral("SENHASN")).asTrimmed() == QLatin1String("S");
        q.close();
        if (senha && !TransferenciaSenhaConfirmar()) return;
    }

    try {
        TransferenciaGravar(banco);
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& e) {
        TransferenciaFalhou(e);
    }

    ComprovanteConcluidaImprimir();
    accept();
}

void TFTransfCaixa::TransferenciaGravar(bool banco)
{
    TransferenciaIniciar();
    const TabelaModelo* m = GradeTransferencia->modelo();
    Money total;
    for (int r = 0; r < m->rowCount(); ++r) {
        const Money valor = Money::fromVariant(m->valor(r, ColValor));
        total += valor;
        LinhaGravarServidor(m->valor(r, ColCodigo).toLongLong(), valor);
    }

    const ContaCartao conta = ContaAtual >= 0 ? Contas[size_t(ContaAtual)] : ContaCartao{};
    StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_API_CAIXA_TRANSFERENCIA_FINAL"));
    sp.entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("COD"), ParamTipo::Integer)
        .entrada(QStringLiteral("USU"), ParamTipo::Integer)
        .entrada(QStringLiteral("NOM"), ParamTipo::VarChar, 50)
        .entrada(QStringLiteral("CAI"), ParamTipo::Integer)
        .entrada(QStringLiteral("TIP"), ParamTipo::Char, 1)
        .entrada(QStringLiteral("VAL"), ParamTipo::Decimal, 12, 2)
        .entrada(QStringLiteral("EMB"), ParamTipo::Integer)
        .entrada(QStringLiteral("BAN"), ParamTipo::Integer)
        .entrada(QStringLiteral("CON"), ParamTipo::VarChar, 20)
        .entrada(QStringLiteral("OPF"), ParamTipo::Integer)
        .entrada(QStringLiteral("DOC"), ParamTipo::Decimal, 18, 0);
    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    sp.set(QStringLiteral("COD"), TransferenciaCodigo.toLongLong());
    sp.set(QStringLiteral("USU"), TransfCaixa.TransfCaixaUsuario);
    sp.set(QStringLiteral("NOM"), QString());
    sp.set(QStringLiteral("CAI"), 0);
    sp.set(QStringLiteral("TIP"), banco ? QStringLiteral("B") : QStringLiteral("T"));
    sp.set(QStringLiteral("VAL"), QVariant::fromValue(total));
    sp.set(QStringLiteral("EMB"), conta.empresa);
    sp.set(QStringLiteral("BAN"), conta.banco);
    sp.set(QStringLiteral("CON"), conta.contban);
    sp.set(QStringLiteral("OPF"), OPFINANC);
    sp.set(QStringLiteral("DOC"), edDocumento->text().trimmed().isEmpty() ? QVariant(0) : QVariant(edDocumento->text().trimmed()));
    // An unknown outcome of the final step belongs to the transfer: nothing is
    // undone nor sent again before its token settles it.
    const qint64 empresa = Sessao.EmpresaCodigo, transferencia = TransferenciaCodigo.toLongLong();
    finalEnviado_ = {{QStringLiteral("CAICOD"), transferencia},
                     {QStringLiteral("VALOR"), QVariant::fromValue(total)},
                     {QStringLiteral("TIPO"), banco ? QStringLiteral("B") : QStringLiteral("T")},
                     {QStringLiteral("BANCO"), conta.banco},
                     {QStringLiteral("CONTA"), conta.contban},
                     {QStringLiteral("OPFINANC"), OPFINANC},
                     {QStringLiteral("DOCUMENTO"), edDocumento->text().trimmed()}};
    // Of what the procedure does, only the header's amount is a row (what
    // the screen shows after a settle); the outcome is the token's.
    Db::Leitura leitura = Db::ConferirLinhaAcima(TransferenciaFinalLinha(transferencia, empresa, total));
    leitura.alemDasLinhas = QStringLiteral("the final step also moves the till's balances and books the treasury or the bank");
    // The header's document as this dialog read it; a header taken without it is read now.
    if (!documentoLido_) documentoLido_ = CabecalhoDocumentoLer();
    const QString documentoCondicao =
        documentoLido_ ? u'\n' + TransferenciaDocumentoCondicao(transferencia, empresa, *documentoLido_) : QString();
    // Kept before it is sent: a program stopped while it runs leaves the
    // header marked as finished by this workstation, if the server finished
    // it. Not kept, the final step does not go.
    Db::Envio envio{finalEnviado_, QStringLiteral("nº %1").arg(transferencia), {}};
    bool marcado = false;
    // Its voucher is owed from before it goes, under its token: a program
    // stopped in it, or in the preview after it, offers the voucher at the
    // next start or opening of the transfer. Not kept, the final step does not go.
    const std::optional<TransferenciaBanco> bancoDados = BancoDados();
    envio.aoEnviar = [&](const QString& token) {
        CabecalhoGuardar(true);
        marcado = true;
        ComprovanteDevidoGuardar(token, empresa, TransfCaixa.TransfCaixaUsuario, transferencia, bancoDados);
    };
    try {
        Db::Gravar(
            TransferenciaFinalRegistro(empresa, TransfCaixa.TransfCaixaUsuario), QString::fromUtf8("a transferência"), envio,
            [&] {
                const Db::LoteCondicao c(TransferenciaAbertaCondicao(transferencia, empresa) + documentoCondicao, TransferenciaAbertaFim());
                sp.executar();
                return QVariant();
            },
            leitura);
    } catch (const DbError& e) {
        // Known not written: the header is again only open, and owes no voucher.
        if (marcado && !e.incerto()) CabecalhoGuardar(false);
        if (!e.incerto()) ComprovanteDevidoRemover(empresa, transferencia);
        throw;
    }
    // Recorded: from here a failing voucher must not undo the transfer on close.
    Concluida = true;
    CabecalhoEsquecer(empresa, TransfCaixa.TransfCaixaUsuario, transferencia);
}

void TFTransfCaixa::LinhaGravarServidor(qint64 forma, const Money& valor)
{
    // One line in one batch, which lands only on this dialog's open header.
    const qint64 empresa = Sessao.EmpresaCodigo, transferencia = TransferenciaCodigo.toLongLong();
    StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_API_CAIXA_TRANSFERENCIA_INCLUIR_FORMA"));
    sp.entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("COD"), ParamTipo::Integer)
        .entrada(QStringLiteral("FOR"), ParamTipo::Integer)
        .entrada(QStringLiteral("VAL"), ParamTipo::Decimal, 12, 2);
    sp.set(QStringLiteral("EMP"), empresa);
    sp.set(QStringLiteral("COD"), transferencia);
    sp.set(QStringLiteral("FOR"), forma);
    sp.set(QStringLiteral("VAL"), QVariant::fromValue(valor));
    const Db::Linha linha{QStringLiteral("CAIXA_FRENTE_FORPAG"),
                          {{QStringLiteral("CAICOD"), transferencia}, {QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("FORPAG"), forma}},
                          {{QStringLiteral("VALOR"), QVariant::fromValue(valor)}},
                          {{QStringLiteral("VALOR"), 2}}};
    QVariantMap enviado = linha.enviado;
    enviado.insert(linha.chave);
    Db::Gravar(
        TransferenciaFormaRegistro(empresa, transferencia), QString::fromUtf8("a forma de pagamento da transferência"),
        Db::Envio{enviado, QStringLiteral("nº %1").arg(transferencia), {}},
        [&] {
            const Db::LoteCondicao c(TransferenciaAbertaCondicao(transferencia, empresa), TransferenciaAbertaFim());
            sp.executar();
            return QVariant();
        },
        Db::ConferirLinhaAcima(linha));
}

void TFTransfCaixa::TransferenciaFalhou(const std::exception& erro)
{
    // A transfer that failed on its way (a line or the final step) is undone
    // at once, so the next "Confirmar" writes one whole transfer of its own
    // instead of sending the lines a second time under the same header.
    if (const std::optional<QString> motivo = TransferenciaForaMotivo(erro)) {
        // Another workstation finished or undid the header: nothing of it is this dialog's to undo.
        TransferenciaPerdida(*motivo);
        ui::Abortar();
    }
    if (TransferenciaAlteradaRecusa(erro)) {
        // The header is still this dialog's, its document changed elsewhere:
        // said with what it holds, and undone as any transfer not finished, so
        // "Confirmar" again makes the transfer whole with the operator's document.
        QString agora;
        try {
            agora = CabecalhoDocumentoLer().value_or(QString());
        } catch (const DbError&) {
        }
        ui::Avisar(QString::fromUtf8("A transferência %1 foi alterada em outra estação enquanto esta janela estava aberta: nada foi "
                                     "concluído nela.\nDocumento gravado lá: %2")
                       .arg(TransferenciaCodigo, agora.isEmpty() ? QString::fromUtf8("(nenhum)") : agora));
    } else {
        ui::ExcecaoMostrar(erro);
    }
    if (TransferenciaCodigo == QLatin1String("0")) ui::Abortar();   // nothing was written
    // A final step that may have gone through is kept with the transfer and
    // settled first. A line's lost answer is as if the final step had not
    // run: the transfer is undone and written whole under a new header.
    if (Db::HaPendente(TransferenciaFinalRegistro(Sessao.EmpresaCodigo, TransfCaixa.TransfCaixaUsuario))) ui::Abortar();
    const bool cheques = !TransfCaixa.TransfChequeAVista.isZero() || !TransfCaixa.TransfChequePreDatado.isZero()
                         || !TransfCaixa.TransfChequeTipoD.isZero();
    try {
        TransferenciaDesfazer();
    } catch (const std::exception&) {
        ui::Avisar(QString::fromUtf8("A transferência não foi concluída e ainda não pôde ser desfeita: ela será desfeita antes "
                                     "da próxima confirmação ou ao fechar."));
        ui::Abortar();
    }
    ui::Avisar(QString::fromUtf8("A transferência não foi concluída e foi desfeita.")
               + (cheques ? QString::fromUtf8(" Os cheques devem ser informados novamente.") : QString()));
    ui::Abortar();
}

std::optional<bool> TFTransfCaixa::TransferenciaConferir()
{
    // Whether a final step of unknown outcome is recorded (told once); found
    // not recorded, the transfer is to be undone. Throws, sending
    // nothing, while the server still cannot tell. It is kept with the till's
    // user, not the dialog: one left by a dialog closed before is settled by
    // the next one, and undone here when it was not recorded.
    const qint64 empresa = Sessao.EmpresaCodigo, usuario = TransfCaixa.TransfCaixaUsuario;
    const QString reg = TransferenciaFinalRegistro(empresa, usuario);
    const std::optional<Db::Pendente> p = Db::PendenteLer(reg);
    if (!p) return std::nullopt;
    bool gravada = false;
    if (!finalEnviado_.isEmpty() && p->enviado == finalEnviado_) {
        gravada = Db::JaGravada(reg, finalEnviado_).has_value();
    } else {
        const std::optional<Db::Anterior> a = Db::Acertar(reg);
        gravada = a && a->gravada;
    }
    const qint64 cod = p->enviado.value(QStringLiteral("CAICOD")).toLongLong();
    if (gravada) CabecalhoEsquecer(empresa, usuario, cod);
    else ComprovanteDevidoRemover(empresa, cod);
    if (QString::number(cod) != TransferenciaCodigo) {
        if (!gravada) TransferenciaDesfazerGravar(empresa, usuario, cod);
        return std::nullopt;
    }
    if (gravada) Concluida = true;
    return gravada;
}

namespace {
// The undo of a transfer that did not finish: its header and cheque links.
// Of unknown outcome, it is kept with the till's transfers in the
// workstation's journal (past this dialog and the program), and the next
// dialog settles it before anything of its own, undoing it again when it was
// not done: the start of the program leaves it to that dialog.
bool TransferenciaDesfazerGravar(qint64 empresa, qint64 usuario, qint64 transferencia, bool finalEnviado)
{
    const QVariantMap enviado{{QStringLiteral("TIPO"), QStringLiteral("desfazer")}, {QStringLiteral("CAICOD"), transferencia}};
    auto excluida = [&](const char* tabela, const char* codigo, const char* empresaColuna) {
        return Db::Linha{QLatin1String(tabela),
                         {{QLatin1String(codigo), transferencia}, {QLatin1String(empresaColuna), empresa}},
                         {}, {}, {}, true};
    };
    Db::Envio envio{enviado, QStringLiteral("nº %1").arg(transferencia), {}};
    envio.acertarNoProximo = true;
    try {
        Db::Gravar(TransferenciaRegistro(empresa, usuario), QString::fromUtf8("o desfazimento da transferência"), envio,
                   [&] {
                       DM1->Executar(TransferenciaDesfazerSql(transferencia, empresa));
                       return QVariant();
                   },
                   Db::Leitura(std::vector<Db::Linha>{excluida("CAIXA_FRENTE", "CAICOD", "EMPCODIGO"),
                                                      excluida("LANC_CHEQ_CAIXA", "CODCAI", "EMPCAI"),
                                                      excluida("CAIXA_FRENTE_FORPAG", "CAICOD", "EMPCODIGO")}));
    } catch (const DbError& e) {
        // Finished elsewhere meanwhile: it is not this workstation's to undo.
        const std::optional<QString> motivo = TransferenciaForaMotivo(e);
        if (!motivo) throw;
        if (finalEnviado && *motivo == QString::fromUtf8("concluída")) ui::Avisar(TransferenciaConcluidaAquiMensagem(transferencia));
        else ui::Avisar(TransferenciaForaMensagem(transferencia, *motivo));
        CabecalhoEsquecer(empresa, usuario, transferencia);
        return false;
    }
    CabecalhoEsquecer(empresa, usuario, transferencia);
    ComprovanteDevidoRemover(empresa, transferencia);
    return true;
}
} // namespace

bool TFTransfCaixa::DesfazimentoPendente() const
{
    if (desfazerDevido_ && TransferenciaCodigo != QLatin1String("0")) return true;
    const std::optional<Db::Pendente> p = Db::PendenteLer(TransferenciaRegistro(Sessao.EmpresaCodigo, TransfCaixa.TransfCaixaUsuario));
    return p && p->enviado.value(QStringLiteral("TIPO")) == QLatin1String("desfazer");
}

void TFTransfCaixa::DesfazimentoAcertar()
{
    const qint64 empresa = Sessao.EmpresaCodigo, usuario = TransfCaixa.TransfCaixaUsuario;
    const std::optional<Db::Pendente> p = Db::PendenteLer(TransferenciaRegistro(empresa, usuario));
    if (p && p->enviado.value(QStringLiteral("TIPO")) == QLatin1String("desfazer")) {
        if (const std::optional<Db::Anterior> a = Db::Acertar(TransferenciaRegistro(empresa, usuario))) {
            const qint64 cod = a->enviado.value(QStringLiteral("CAICOD")).toLongLong();
            if (a->gravada) CabecalhoEsquecer(empresa, usuario, cod);
            else TransferenciaDesfazerGravar(empresa, usuario, cod);
            if (TransferenciaCodigo == QString::number(cod)) {
                TransferenciaCodigo = QStringLiteral("0");
                documentoLido_.reset();
                            desfazerDevido_ = false;
                TransfCaixa.TransfChequeAVista = TransfCaixa.TransfChequePreDatado = TransfCaixa.TransfChequeTipoD = Money();
                TransfCaixa.TransfChequesConhecidos = true;
            }
        }
    }
    // This dialog's own header, whose undo was refused: undone now.
    if (desfazerDevido_ && TransferenciaCodigo != QLatin1String("0")) TransferenciaDesfazer();
}

void TFTransfCaixa::TransferenciaDesfazer()
{
    // Until it is undone, the header is owed its undo by this dialog.
    desfazerDevido_ = true;
    TransferenciaDesfazerGravar(Sessao.EmpresaCodigo, TransfCaixa.TransfCaixaUsuario, TransferenciaCodigo.toLongLong());
    desfazerDevido_ = false;
    TransferenciaCodigo = QStringLiteral("0");
    documentoLido_.reset();
    // The cheque links went with the header.
    TransfCaixa.TransfChequeAVista = TransfCaixa.TransfChequePreDatado = TransfCaixa.TransfChequeTipoD = Money();
    TransfCaixa.TransfChequesConhecidos = true;
}

std::optional<TransferenciaBanco> TFTransfCaixa::BancoDados() const
{
    if (!Banco() || ContaAtual < 0) return std::nullopt;
    const ContaCartao& c = Contas[size_t(ContaAtual)];
    return TransferenciaBanco{c.loja, c.bancoNome, c.conta, cxOperacao->currentText().trimmed(), edDocumento->text().trimmed()};
}

void TFTransfCaixa::ComprovanteConcluidaImprimir()
{
    // The transfer is recorded whatever the printer says: the dialog closes,
    // and a voucher not shown stays owed.
    const std::optional<TransferenciaBanco> banco = BancoDados();
    ComprovanteDevidoMostrar(Sessao.EmpresaCodigo, TransferenciaCodigo.toLongLong(), banco ? &*banco : nullptr, this);
}

void TFTransfCaixa::done(int r)
{
    if (!Concluida) {
        // Never undo a transfer that may be recorded: read it back first; when
        // that fails too the header stays and the operator is told.
        try {
            TransferenciaConferir();
        } catch (const std::exception&) {
            desfeito_ = true;
            ui::Avisar(QString::fromUtf8("Não foi possível saber se a transferência %1 foi gravada: ela não foi desfeita. "
                                         "Confira a movimentação do caixa.")
                           .arg(TransferenciaCodigo));
        }
    }
    if (!Concluida && !desfeito_ && (TransferenciaCodigo != QLatin1String("0") || DesfazimentoPendente())) {
        // An abandoned transfer leaves neither its header nor its cheque
        // links. An undo of unknown outcome is kept in the journal with the
        // till's transfers for the next dialog; one the server refused or did
        // not do keeps the dialog open: closed again, it is tried again.
        const QString codigo = TransferenciaCodigo;
        try {
            DesfazimentoAcertar();
            if (TransferenciaCodigo != QLatin1String("0")) TransferenciaDesfazer();
        } catch (const DbError& e) {
            if (!e.incerto()) {
                ui::Erro(QString::fromUtf8("A transferência %1 não foi desfeita:\n%2\nFeche de novo para tentar outra vez.")
                             .arg(codigo, e.mensagem()));
                return;
            }
            ui::Avisar(QString::fromUtf8("Não foi possível saber se a transferência %1 foi desfeita: isso será conferido, e ela "
                                         "desfeita se preciso, na próxima transferência deste caixa.")
                           .arg(codigo));
        }
        desfeito_ = true;
    }
    QDialog::done(r);
}
