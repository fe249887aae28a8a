// The settlement's confirmation: the checks in their order, the release, the
// finish by one of the two procedures, the commission payout and the prints;
// and the undo of an unfinished batch.
#include "UBaixaSelect.h"

#include "PassosDevidos.h"
#include "UBaixaSelectSql.h"
#include "UFinanceiroImpressao.h"
#include "UInfoPagtoBanc.h"
#include "URenegociacao.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "core/UFunctionsPreco.h"
#include "core/USolicitLiberacao.h"
#include "platform/db/Condicao.h"
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/db/Gravacao.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Ui.h"
#include "printing/UDMPrint.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A bank movement changed after its row was written (the change's answer lost,
// or the row's update refused) would put in the account another value than the
// batch received: the finish waits until the payment is entered again.
QString MovimentosDivergentes(qint64 baixa, qint64 empresa)
{
    SqlQuery& q = DM1->Abrir(MovimentosDivergentesSql(baixa, empresa));
    QString texto;
    if (!q.eof())
        texto = QString::fromUtf8("O movimento bancário %1 está com R$ %2 na conta, mas a linha da baixa que o contém está com R$ %3.\n"
                                  "Exclua esse pagamento e informe-o de novo em \"Banco\" (F7) antes de finalizar a baixa.")
                    .arg(q.field(QStringLiteral("CAIXBANC")).asInt())
                    .arg(q.field(QStringLiteral("CAIXBANCVALOR")).asMoney().toBr(2), q.field(QStringLiteral("VALPAR")).asMoney().toBr(2));
    q.close();
    return texto;
}

// A renegotiation title whose row was refused (or lost and not written)
// would stay an open receivable for money paid some other way: it goes before
// the finish, read back after a lost answer. False (told) while it stays.
bool RenegociacaoSoltaRemover(qint64 baixa, qint64 empresa)
{
    // A title whose creation is still unknown is settled first: once removed,
    // its read-back would find nothing and say it was never written.
    const std::optional<Db::Anterior> criado = Db::Acertar(RenegociacaoCriacaoRegistro(int(empresa), baixa));
    const auto soltos = [&] {
        SqlQuery& q = DM1->Abrir(RenegociacaoSoltaSql(baixa, empresa));
        QStringList t;
        for (q.first(); !q.eof(); q.next()) t << QString::number(q.field(QStringLiteral("TITREC")).asInt());
        q.close();
        return t;
    };
    const QStringList antes = soltos();
    if (antes.isEmpty()) return true;
    // That title, written and now gone, is told as such.
    const auto excluidos = [&] {
        const QString titulo = criado && criado->gravada ? QString::number(criado->valor.toLongLong()) : QString();
        if (antes.contains(titulo))
            ui::Informar(QString::fromUtf8("O título de renegociação %1, que nenhum pagamento desta baixa contém, foi excluído.").arg(titulo));
        return true;
    };
    // Each title found loose goes with its instalments and split, in one transaction.
    std::vector<Db::Linha> excluidas;
    for (const QString& t : antes)
        for (const char* tabela : {"PARCEL_TITREC", "TIT_REC_CENTCUST", "TIT_REC"})
            excluidas.push_back(Db::Linha{QLatin1String(tabela), {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("TITREC"), t.toLongLong()}},
                                          {}, {}, {}, true, {}});
    try {
        Db::Gravar(BaixaLinhasRegistro(empresa, baixa), QString::fromUtf8("a exclusão do título de renegociação que nenhum pagamento contém"),
                   Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("renegociacao.solta")}, {QStringLiteral("TITULOS"), antes}}, QString(), {}},
                   [&] {
                       DM1->Executar(RenegociacaoSoltaExcluirSql(baixa, empresa));
                       return QVariant();
                   },
                   Db::Leitura(excluidas));
        return excluidos();
    } catch (const DbError& e) {
        ui::Erro(QString::fromUtf8("O título de renegociação desta baixa que nenhum pagamento contém (título %1) não pôde ser excluído:\n")
                     .arg(antes.join(QStringLiteral(", ")))
                 + e.mensagem() + QString::fromUtf8("\nA baixa não foi finalizada; confirme de novo quando o servidor responder."));
    }
    return false;
}

} // namespace

void TFBaixaSelect::SBSalvarClick()
{
    aguardar(QStringLiteral("Aguarde processando a baixa de titulos!"));
    if (LBNaoAprovada->isVisible())
        ui::Informar(QString::fromUtf8("O Desconto da Baixa não foi aprovado! \rClique em \"Cancelar\" para iniciar a baixa novamente!"));
    // A finish whose outcome is still unknown is read back first: finished,
    // the form closes as after a confirmation; unfinished, it is confirmed
    // again. The value check takes the lists as the server holds them: after
    // a write or a reload that failed, they are read again first.
    try {
        // The lists are always read again: a row written by another road (a
        // lost answer read back, a PIX paid) must count, and the totals follow the rows.
        listasRecarregar_ = true;
        if (!BaixaLivre() || ConfirmacaoExecutando) {
            aguardarFim();
            return;
        }
        if (chequesSincronizar_) ChequesSincronizar();
        if (simuladaRecarregar_) {
            // The amount to receive is the server's, never one a failed reload left.
            BaixaSimuladaCarregar();
            simuladaRecarregar_ = false;
            figurasMostrar();
            TotaisMostrar();
        }
        if (!MovimentosSoltosRemover() || !RenegociacaoSoltaRemover(baixa(), empresa())) {
            aguardarFim();
            return;
        }
    } catch (...) {
        aguardarFim();
        throw;
    }
    ConfirmacaoExecutando = true;
    // The mark only keeps a second F10 out while this one runs: every way out
    // that did not finish clears it, since a batch holding a paid PIX cannot be
    // undone and F10 is its only way on. A refused release keeps it (closing
    // then keeps the batch), and a finish of unknown outcome is read back by
    // the next F10 before anything else.
    struct MarcaLiberar {
        TFBaixaSelect* f;
        ~MarcaLiberar()
        {
            if (!f->FinalizadaOuRecusada) f->ConfirmacaoExecutando = false;
        }
    } marcaLiberar{this};
    // A refusal that lets the operator correct the payments and confirm again.
    auto recusar = [this](const QString& texto) {
        aguardarFim();
        if (!texto.isEmpty()) ui::Informar(texto);
    };
    try {
        // Nothing to settle: the finish would close a batch that pays no instalment.
        if (parcelasBaixa_.empty())
            return recusar(QString::fromUtf8("Esta baixa não tem nenhuma parcela em aberto: não há o que finalizar.\nCancele a baixa (F11)."));
        const QString banco = MovimentosDivergentes(baixa(), empresa());
        if (!banco.isEmpty()) return recusar(banco);
        const BaixaSelectEstado& b = BaixaSelect;
        const QString valor = BaixaValorConferir(b.BaixaRecebido, b.BaixaValorTotal, b.BaixaTrocoInformado);
        if (!valor.isEmpty()) return recusar(valor);

        PixPendenteVerificar();
        if (pixConcluido_ == u"S") {
            // Not this batch's money: the row goes (or the batch is cancelled), and F10 again.
            QStringList pix;
            for (const auto& c : PixConcluidosOutraBaixa(baixa(), empresa())) pix << c.second;
            return recusar(QString::fromUtf8("Existe PIX utilizado em outra baixa!\n")
                           + (pix.isEmpty() ? QString()
                                            : QString::fromUtf8("O PIX %1 foi concluído em outra baixa: o valor dele não é desta baixa.\n")
                                                  .arg(pix.join(QStringLiteral(", "))))
                           + QString::fromUtf8("Exclua esse recebimento (Alt+E) e informe outro pagamento, ou cancele a baixa (F11)."));
        }
        if (!BoletosVerificar()) return recusar({});
        if (BaixaSelect.BaixaChequesRegistrados && !ChequesConferir()) return recusar({});

        ADOSPVerifBaixa.set(QStringLiteral("EMP"), empresa());
        ADOSPVerifBaixa.set(QStringLiteral("COD"), baixa());
        ADOSPVerifBaixa.set(QStringLiteral("USU"), usuario());
        ADOSPVerifBaixa.set(QStringLiteral("CLI"), cliente());
        // The check may register a release request: a lost answer is told by
        // its token, which keeps the verdict and the request's code (its
        // message is lost with the answer), so a check found done is never
        // sent again.
        Db::Envio verificacao{{{QStringLiteral("TIPO"), QStringLiteral("verificacao")}, {QStringLiteral("RECEBTIT"), baixa()}}, QString(), {}};
        verificacao.valor = QStringLiteral("ISNULL(@CHE,'')+'|'+CONVERT(varchar(20),ISNULL(@LIB,0))");
        const Db::Gravacao gv = Db::Gravar(Db::Registro(QStringLiteral("baixa.verificacao"), {empresa(), baixa()}),
                                           QString::fromUtf8("a verificação da baixa"), verificacao,
                                           [&] {
                                               ADOSPVerifBaixa.executar();
                                               return QVariant();
                                           },
                                           Db::Leitura());
        QString res, che;
        qint64 lib = 0;
        if (gv.jaGravada || gv.respostaPerdida) {
            const QStringList v = gv.valor.toString().split(u'|');
            che = v.value(0).trimmed().toUpper();
            lib = v.value(1).toLongLong();
            // No verdict kept: nothing goes on blind.
            if (che != u"S" && che != u"N")
                throw DbError(QString::fromUtf8("A verificação da baixa foi feita, mas o veredito dela se perdeu com a resposta."));
        } else {
            res = ADOSPVerifBaixa.get(QStringLiteral("RES")).asTrimmed();
            che = ADOSPVerifBaixa.get(QStringLiteral("CHE")).asTrimmed().toUpper();
            lib = ADOSPVerifBaixa.get(QStringLiteral("LIB")).asInt();
        }
        if (!res.isEmpty()) ui::Informar(res);

        if (che == u"S") {
            BaixaSelect.BaixaLiberacaoStatus = QStringLiteral("S");
        } else {
            SolicitLiberacao.SolicitLibUsuario = int(usuario());
            SolicitLiberacao.SolicitLibCodigo = int(lib);
            SolicitLiberacao.SolicitLibEmpresa = int(empresa());
            SolicitLiberacao.SolicitLibStatus.clear();
            BaixaSelect.BaixaLiberacaoCodigo = QString::number(lib);
            {
                TFSolicitLiberacao s(this);
                FSolicitLiberacao = &s;
                ui::ModalExecutar(s);
                FSolicitLiberacao = nullptr;
            }
            BaixaSelect.BaixaLiberacaoStatus = SolicitLiberacao.SolicitLibStatus.trimmed().toUpper();
        }
        const QString status = BaixaSelect.BaixaLiberacaoStatus;
        if (status != u"S") {
            aguardarFim();
            if (status == u"N") {
                LBNaoAprovada->show();
                FinalizadaOuRecusada = true;
            }
            return;
        }

        if (Comind == u"S") BaixaFinalizarJson();
        else BaixaFinalizar();
        if (!FinalizacaoSucesso) {
            aguardarFim();
            if (parcelaFechada_) ParcelasFechadasRetirar();
            return;
        }
    } catch (const DbError& e) {
        // A check the server refused or did not answer: nothing of the finish was sent.
        aguardarFim();
        ui::Erro(e.mensagem() + QString::fromUtf8("\nA baixa não foi finalizada; confirme de novo (F10) quando o servidor responder."));
        return;
    } catch (...) {
        aguardarFim();
        throw;
    }

    BaixaFinalizadaConcluir();
    aguardarFim();
    accept();
}

namespace {

// A step after the finish that fails is told; the batch stays finished.
void PosFinalizacaoExecutar(const QString& oQue, const std::function<void()>& passo)
{
    try {
        passo();
    } catch (const ui::Abort&) {
    } catch (const std::exception& e) {
        ui::Erro(QStringLiteral("A baixa foi finalizada, mas ") + oQue + QStringLiteral(":\n") + QString::fromUtf8(e.what()));
    } catch (...) {
        ui::Erro(QStringLiteral("A baixa foi finalizada, mas ") + oQue + u'.');
    }
}

} // namespace

namespace {

const QString kPassoBaixa = QStringLiteral("baixa");
// A batch start's token, kept in its step until the batch's number is kept.
const QString kInicioToken = QStringLiteral("INICIOTOKEN");
// A new bank movement's token and account company, kept in the batch's step until its number is kept.
const QString kMovimentoToken = QStringLiteral("MOVIMENTOTOKEN");
const QString kMovimentoEmpresa = QStringLiteral("MOVIMENTOEMPRESA");
// A renegotiation title's boletos owed by this workstation: kept from before
// the print that writes their codes (after which the server no longer shows
// them owed) until that print ends printed.
const QString kPassoBoletos = QStringLiteral("baixa.boletos");

PassosDevidos::Passo BoletosPasso(qint64 empresa, qint64 titulo, qint64 cliente)
{
    return {kPassoBoletos, Db::Registro(kPassoBoletos, {empresa, titulo}),
            {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("TITREC"), titulo}, {QStringLiteral("CLIECODIGO"), cliente}}};
}

QVariantList ParcelasComoLista(const std::vector<BaixaParcela>& parcelas)
{
    QVariantList l;
    for (const BaixaParcela& p : parcelas) l.append(QVariant(QVariantList{p.empresa, p.titulo, p.parcela}));
    return l;
}

qint64 Numero(const QVariantMap& d, const char* chave) { return d.value(QLatin1String(chave)).toLongLong(); }

std::vector<BaixaParcela> ParcelasDe(const QVariant& v)
{
    std::vector<BaixaParcela> parcelas;
    for (const QVariant& x : v.toList()) {
        const QVariantList l = x.toList();
        parcelas.push_back({l.value(0).toLongLong(), l.value(1).toLongLong(), l.value(2).toString()});
    }
    return parcelas;
}

// The payout of the commission the batch used; false (told) when it was not
// recorded. `semPasso` set: its owed step could not be kept, nothing was sent,
// and the caller tells it (`erro`: why).
bool ComissaoPagar(const ComissaoIndicadorDados& d, std::function<void(const QString& token)> aoEnviar = {},
                   const bool* semPasso = nullptr, QString* erro = nullptr)
{
    ImpParam.ImpDireto = false;
    const ComissaoBaixaResultado r = ComissaoIndicadorBaixaGravar(ComissaoIndicadorJson(d), std::move(aoEnviar));
    if (r) return true;
    if (semPasso && *semPasso) {
        *erro = r.erro;
        return false;
    }
    // Not retried from here: a payout whose answer was lost may stand on the server.
    const QString valor = d.valor.toBr(2, false);
    ui::Erro(r.desfecho == ComissaoBaixa::Desconhecida
                 ? QString::fromUtf8("A baixa foi finalizada, mas não foi possível saber se o pagamento da comissão do indicador (R$ ")
                       + valor + QString::fromUtf8(") foi gravado: o servidor não respondeu.\nConfira o saldo de comissão do cliente antes de pagá-la de novo.")
                 : QString::fromUtf8("A baixa foi finalizada, mas o pagamento da comissão do indicador (R$ ") + valor
                       + QString::fromUtf8(") não foi gravado!\nConfira o saldo de comissão do cliente antes de pagá-la de novo."));
    return false;
}

void ReciboImprimir(qint64 empresa, const QString& codigo, bool direto)
{
    ImpParam.ImpDireto = direto;
    ImpParam.ImpEmpresa = QString::number(empresa);
    ImpParam.ImpReciboCodigo = codigo;
    FinanceiroImprimir(FinanceiroImpressao::ReciboTituloRec);
}

// The title's boletos, when its payment form makes them; throws when they
// were not printed (the preview closed unprinted, a failure): then they stay owed.
void BoletosImprimir(qint64 titulo, qint64 empresa)
{
    SqlQuery& q = DM1->Abrir(BoletoRenegociacaoSql(titulo, empresa));
    const QString conf = q.eof() ? QString() : q.field(QStringLiteral("conf")).asTrimmed().toUpper();
    q.close();
    if (conf != u"S") return;
    ImpParam.ImpBoletoFiltro = {titulo, empresa};
    FinanceiroImprimir(FinanceiroImpressao::Boleto);
}

const QString kBoletosDeNovo = QString::fromUtf8("Eles serão oferecidos de novo na próxima abertura da baixa deste cliente.");

// The boletos of an owed step printed, and the step done; not printed, told
// (with `antes`, what went before the failure) and kept for the next opening.
void BoletosDevidosImprimir(const PassosDevidos::Passo& passo, const QString& antes)
{
    const qint64 titulo = Numero(passo.dados, "TITREC");
    try {
        // Kept before the print writes their codes, after which the server no
        // longer shows them owed; not kept, nothing is printed (the server
        // still shows them owed to the next opening).
        PassosDevidos::Exigir(passo);
        BoletosImprimir(titulo, Numero(passo.dados, "EMPCODIGO"));
    } catch (const ui::Abort&) {
        return;
    } catch (const std::exception& e) {
        ui::Erro(antes + QString::fromUtf8(e.what()) + u'\n' + kBoletosDeNovo);
        return;
    }
    PassosDevidos::Remover(passo.tipo, passo.registro);
}

// What follows a finish, from the batch's kept step: each part is marked in
// the store before it starts or as it ends, so a stop never pays the
// commission twice nor prints the receipt again; the boletos leave the batch's
// step as a step of their own, owed until printed. False when the payout was
// not recorded (told).
bool ConclusaoExecutar(PassosDevidos::Passo p)
{
    QVariantMap& d = p.dados;
    const qint64 emp = Numero(d, "EMPCODIGO");
    const QString codigo = d.value(QStringLiteral("CODIGO")).toString();
    ComissaoIndicadorDados c{emp, Numero(d, "RECEBTIT"), Numero(d, "CLIECODIGO"), Numero(d, "USUCOD"), Numero(d, "COMISSAOFORMA"),
                             d.value(QStringLiteral("CLIENOME")).toString(), Money::fromString(d.value(QStringLiteral("COMISSAO")).toString())};
    bool paga = true;
    if (!c.valor.isZero()) {
        // The payout's token is kept here before its batch goes. After a stop
        // no token means it never went; a token is asked of the server, which
        // tells whether it was made even when the start settled (and dropped)
        // it as not written, as long as the server still keeps it.
        const QString chave = QStringLiteral("COMISSAOTOKEN");
        const QString token = d.value(chave).toString();
        bool enviar = !d.value(QStringLiteral("COMISSAOENVIADA")).toBool() && token.isEmpty();
        bool incerto = !enviar && token.isEmpty();   // kept as sent by an older program, without its token
        bool velho = false;
        if (!token.isEmpty()) {
            try {
                const std::optional<Db::Conferencia> c = PassosDevidos::TokenConferir(d, chave);
                velho = !c;
                enviar = c && !c->gravada;
            } catch (const DbError&) {
                incerto = true;
            }
        }
        if (velho) {
            // Its token may be gone from the server: it is never sent again.
            paga = false;
            ui::Erro(PassosDevidos::MensagemTokenVelho(QString::fromUtf8("O pagamento da comissão do indicador (R$ %1) da baixa %2")
                                                           .arg(c.valor.toBr(2, false), codigo),
                                                       d, chave)
                     + QString::fromUtf8("\nEle não é enviado de novo: confira no servidor o saldo de comissão do cliente antes de repetir."));
        } else if (incerto) {
            // Its answer never seen and the server cannot tell: it may stand, so it is never sent again.
            paga = false;
            ui::Erro(QString::fromUtf8("A baixa %1 foi finalizada, mas o programa parou durante o pagamento da comissão do indicador (R$ %2): "
                                       "não é possível saber se ele foi gravado, e ele não é enviado de novo.\n"
                                       "Confira o saldo de comissão do cliente antes de pagá-la de novo.")
                         .arg(codigo, c.valor.toBr(2, false)));
        } else if (enviar) {
            bool semPasso = false;
            QString porque;
            paga = ComissaoPagar(
                c,
                [&](const QString& t) {
                    PassosDevidos::TokenAnotar(d, chave, t);
                    semPasso = true;
                    PassosDevidos::Guardar(p);
                    semPasso = false;
                },
                &semPasso, &porque);
            if (semPasso) {
                // Nothing went: the store keeps the batch's step as it was, and
                // the next opening that can read it pays and prints from there.
                ui::Erro(QString::fromUtf8("A baixa %1 foi finalizada, mas o pagamento da comissão do indicador (R$ %2) não foi "
                                           "enviado, nem o recibo impresso:\n%3\nEles serão feitos na próxima abertura da baixa de "
                                           "títulos em que os passos pendentes desta estação puderem ser lidos.")
                             .arg(codigo, c.valor.toBr(2, false), porque));
                return false;
            }
        }
        d.insert(QStringLiteral("COMISSAO"), QStringLiteral("0"));
        d.remove(QStringLiteral("COMISSAOENVIADA"));
        PassosDevidos::TokenEsquecer(d, chave);
        PassosDevidos::Guardar(p);
    }
    if (!d.value(QStringLiteral("RECIBO")).toBool()) {
        PosFinalizacaoExecutar(QString::fromUtf8("o recibo não foi impresso"), [&] {
            bool imprimir = true;
            if (ParamSistemLer(int(emp), 187) == u"S") imprimir = ui::Confirmar(QStringLiteral("Imprimir recibo da baixa?"));
            if (!imprimir) return;
            try {
                ReciboImprimir(emp, codigo, d.value(QStringLiteral("IMPRIMIR")).toString() == u"S");
            } catch (const ImpressaoParcial& e) {
                ui::Erro(QStringLiteral("A baixa foi finalizada, mas ") + e.parte + QStringLiteral(":\n") + e.erro);
            }
        });
        d.insert(QStringLiteral("RECIBO"), true);
        PassosDevidos::Guardar(p);
    }
    const qint64 titulo = Numero(d, "RENEGOCIACAO");
    // The boletos, owed until printed, are a step of their own from here.
    PassosDevidos::Remover(p.tipo, p.registro);
    if (titulo != 0)
        BoletosDevidosImprimir(BoletosPasso(emp, titulo, Numero(d, "CLIECODIGO")),
                               QString::fromUtf8("A baixa foi finalizada, mas os boletos da renegociação não foram impressos:\n"));
    return paga;
}

// A start's step under the number its batch was given: the step of that batch,
// kept in its place. Nullopt when the batch is kept under its number already
// (the form kept it after the answer): the start's step just goes.
std::optional<PassosDevidos::Passo> InicioNumerar(const PassosDevidos::Passo& inicio, qint64 cod)
{
    const PassosDevidos::Passo b =
        PassosDevidos::Numerado(inicio, BaixaRegistro(Numero(inicio.dados, "EMPCODIGO"), cod),
                                {{QStringLiteral("RECEBTIT"), cod}, {QStringLiteral("CODIGO"), QString::number(cod)}}, kInicioToken);
    if (PassosDevidos::Ler(kPassoBaixa, b.registro)) {
        PassosDevidos::Remover(inicio.tipo, inicio.registro);
        return std::nullopt;
    }
    if (!PassosDevidos::Numerar(inicio, b)) return std::nullopt;
    return b;
}

// What became of a batch start a stopped form left kept with its token (the
// journal's entry of that very write settled first: a later start never takes
// it up). The batch it made, as a step of its own; nullopt when none was made
// (the step goes), or when that is not known yet (told; the step waits for the
// next opening).
std::optional<PassosDevidos::Passo> InicioAcertar(const PassosDevidos::Passo& p)
{
    const QString nome = p.dados.value(QStringLiteral("CLIENOME")).toString();
    const PassosDevidos::Desfecho d =
        PassosDevidos::NumeroLer(p, kInicioToken, p.registro, QString::fromUtf8("A criação de uma baixa do cliente %1").arg(nome));
    switch (d.estado) {
    case PassosDevidos::Desfecho::Desconhecida:
        ui::Erro(QString::fromUtf8("Não foi possível saber se a baixa começada para o cliente %1 foi criada:\n").arg(nome)
                 + d.texto(QString::fromUtf8("Isso será conferido de novo na próxima abertura da baixa de títulos.")));
        return std::nullopt;
    case PassosDevidos::Desfecho::Velha:
        ui::Avisar(d.texto(QString::fromUtf8("Confira no servidor se ficou aberta uma baixa desse cliente sem ser finalizada e desfaça-a.")));
        return std::nullopt;
    case PassosDevidos::Desfecho::Gravada:
        if (const qint64 cod = d.valor.toLongLong(); cod > 0) return InicioNumerar(p, cod);
        return std::nullopt;
    case PassosDevidos::Desfecho::NaoGravada: return std::nullopt;
    }
    return std::nullopt;
}

// A new bank movement a stopped form kept by its token (the journal's entry
// of that very write settled first), joined to the batch's undo when it was
// made. False (told) when that is not known yet: nothing is undone until it is.
bool MovimentoDevidoJuntar(const PassosDevidos::Passo& p, BaixaDesfazerDados& u, const QString& codigo)
{
    if (!p.dados.contains(kMovimentoToken)) return true;
    const PassosDevidos::Desfecho d =
        PassosDevidos::DesfechoLer(p, kMovimentoToken, MovimentoRegistro(int(u.empresa), QStringLiteral("R"), int(u.baixa)),
                                   QString::fromUtf8("O movimento bancário da baixa %1").arg(codigo));
    switch (d.estado) {
    case PassosDevidos::Desfecho::Desconhecida:
        ui::Erro(QString::fromUtf8("Não foi possível saber se o movimento bancário da baixa %1, deixada aberta, foi gravado:\n").arg(codigo)
                 + d.texto(QString::fromUtf8("Nada foi desfeito; ela será desfeita na próxima abertura da baixa de títulos.")));
        return false;
    case PassosDevidos::Desfecho::Velha:
        ui::Avisar(d.texto(QString::fromUtf8("Confira os movimentos bancários da baixa %1 e exclua o que ficou sem recebimento.").arg(codigo)));
        return true;
    case PassosDevidos::Desfecho::NaoGravada: return true;
    case PassosDevidos::Desfecho::Gravada: break;
    }
    const std::pair<qint64, qint64> m{Numero(p.dados, "MOVIMENTOEMPRESA"), d.valor.toLongLong()};
    if (m.second > 0 && std::find(u.movimentos.begin(), u.movimentos.end(), m) == u.movimentos.end()) u.movimentos.push_back(m);
    return true;
}

} // namespace

QString BaixaInicioRegistro(qint64 empresa, qint64 usuario) { return Db::Registro(QStringLiteral("baixa.inicio"), {empresa, usuario}); }

PassosDevidos::Passo TFBaixaSelect::BaixaInicioPasso(const QString& token) const
{
    PassosDevidos::Passo p = BaixaPasso();
    p.registro = BaixaInicioRegistro(empresa(), usuario());
    p.dados.insert(QStringLiteral("RECEBTIT"), 0);
    p.dados.insert(QStringLiteral("CODIGO"), QString());
    p.dados.insert(QStringLiteral("PARCELAS"), QVariantList());
    p.dados.insert(QStringLiteral("MOVIMENTOS"), QVariantList());
    PassosDevidos::TokenAnotar(p.dados, kInicioToken, token);
    return p;
}

void TFBaixaSelect::BaixaInicioNumerar()
{
    if (baixa() > 0) PassosDevidos::Numerar({kPassoBaixa, BaixaInicioRegistro(empresa(), usuario()), {}}, BaixaPasso());
    else BaixaInicioRemover();
}

void TFBaixaSelect::BaixaInicioAnteriorNumerar(qint64 cod)
{
    if (const std::optional<PassosDevidos::Passo> p = PassosDevidos::Ler(kPassoBaixa, BaixaInicioRegistro(empresa(), usuario())))
        InicioNumerar(*p, cod);
}

void TFBaixaSelect::BaixaInicioRemover() { PassosDevidos::Remover(kPassoBaixa, BaixaInicioRegistro(empresa(), usuario())); }

void TFBaixaSelect::MovimentoDevidoGuardar(qint64 contaEmpresa, qint64 movimento, const QString& token)
{
    if (movimento > 0) {
        const std::pair<qint64, qint64> m{contaEmpresa, movimento};
        std::vector<std::pair<qint64, qint64>>& feitos = BaixaSelect.BaixaMovimentos;
        if (std::find(feitos.begin(), feitos.end(), m) == feitos.end()) feitos.push_back(m);
        movimentoDevido_.clear();
    } else {
        movimentoDevido_ = {{kMovimentoEmpresa, contaEmpresa}};
        PassosDevidos::TokenAnotar(movimentoDevido_, kMovimentoToken, token);
    }
    BaixaPassoGuardar();
}

PassosDevidos::Passo TFBaixaSelect::BaixaPasso() const
{
    const BaixaSelectEstado& b = BaixaSelect;
    QVariantList movimentos;
    for (const auto& [emp, cod] : b.BaixaMovimentos) movimentos.append(QVariant(QVariantList{emp, cod}));
    PassosDevidos::Passo p{kPassoBaixa,
            BaixaRegistro(empresa(), baixa()),
            {{QStringLiteral("EMPCODIGO"), empresa()},
             {QStringLiteral("RECEBTIT"), baixa()},
             {QStringLiteral("CODIGO"), b.BaixaCodigo},
             {QStringLiteral("USUCOD"), usuario()},
             {QStringLiteral("CLIECODIGO"), cliente()},
             {QStringLiteral("CLIENOME"), b.BaixaClienteNome},
             {QStringLiteral("CLIEDOCUMENTO"), b.BaixaClienteDocumento},
             {QStringLiteral("DATA"), b.BaixaData.date().toString(Qt::ISODate)},
             {QStringLiteral("PARCELAS"), ParcelasComoLista(parcelasBaixa_)},
             {QStringLiteral("LIBERACAO"), CodigoNumero(b.BaixaLiberacaoCodigo)},
             {QStringLiteral("COMISSAO"), b.BaixaComissaoUsada.toSql()},
             {QStringLiteral("COMISSAOFORMA"), CodigoNumero(b.BaixaComissaoForma)},
             {QStringLiteral("RENEGOCIACAO"), CodigoNumero(b.BaixaRenegociacaoTitulo)},
             {QStringLiteral("IMPRIMIR"), Imprimir},
             {QStringLiteral("MOVIMENTOS"), movimentos}}};
    p.dados.insert(movimentoDevido_);
    return p;
}

bool TFBaixaSelect::BaixaPassoGuardar() { return baixa() <= 0 || PassosDevidos::Guardar(BaixaPasso()); }

void TFBaixaSelect::BaixaPassoRemover()
{
    if (baixa() > 0) PassosDevidos::Remover(kPassoBaixa, BaixaRegistro(empresa(), baixa()));
}

void TFBaixaSelect::BaixaFinalizadaConcluir()
{
    // Kept as finished before anything follows: a stop from here on leaves
    // the rest to the next opening of the settlement.
    PassosDevidos::Passo p = BaixaPasso();
    p.dados.insert(QStringLiteral("FINALIZADA"), true);
    PassosDevidos::Guardar(p);
    if (ConclusaoExecutar(p)) BaixaSelect.BaixaComissaoUsada = Money();
}

void TFBaixaSelect::BoletosDevidosOferecer()
{
    // This workstation's owed prints of the customer, whatever their codes say.
    std::vector<PassosDevidos::Passo> devidos;
    QList<qint64> guardados;
    for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoBoletos))
        if (Numero(p.dados, "EMPCODIGO") == empresa() && Numero(p.dados, "CLIECODIGO") == cliente()) {
            devidos.push_back(p);
            guardados << Numero(p.dados, "TITREC");
        }
    QList<qint64> titulos;
    SqlQuery& q = DM1->Abrir(BoletosDevidosSql(empresa(), cliente(), guardados));
    for (q.first(); !q.eof(); q.next()) titulos << q.field(QStringLiteral("TITREC")).asInt();
    q.close();
    // A kept one the server no longer shows with an open instalment owes nothing.
    for (const PassosDevidos::Passo& p : devidos)
        if (!titulos.contains(Numero(p.dados, "TITREC"))) PassosDevidos::Remover(p.tipo, p.registro);
    for (const qint64 titulo : titulos) {
        if (!ui::Confirmar(QString::fromUtf8("Os boletos da renegociação (título %1) deste cliente ainda não foram impressos.\nImprimir agora?")
                               .arg(titulo)))
            continue;
        BoletosDevidosImprimir(BoletosPasso(empresa(), titulo, cliente()), QString::fromUtf8("Os boletos da renegociação (título %1) não foram impressos:\n").arg(titulo));
    }
}

std::optional<PassosDevidos::Passo> TFBaixaSelect::BaixasDevidasConcluir()
{
    std::optional<PassosDevidos::Passo> retomada;
    for (PassosDevidos::Passo p : PassosDevidos::Listar(kPassoBaixa)) {
        if (Numero(p.dados, "EMPCODIGO") != empresa()) continue;
        // A start kept without its batch's number: the batch its token finds, if one was made.
        if (Numero(p.dados, "RECEBTIT") <= 0) {
            std::optional<PassosDevidos::Passo> feita = InicioAcertar(p);
            if (!feita) continue;
            p = std::move(*feita);
        }
        const QVariantMap& d = p.dados;
        const qint64 cod = Numero(d, "RECEBTIT");
        const QString codigo = d.value(QStringLiteral("CODIGO")).toString();
        // An outcome the journal keeps for that batch is settled first (and told); one
        // the server still cannot tell stops the opening: a new batch could take its code.
        const std::optional<Db::Anterior> a = Db::Acertar(p.registro);
        if (a && a->gravada && BaixaDesfeita(*a)) {
            PassosDevidos::Remover(p.tipo, p.registro);
            continue;
        }
        bool finalizada = d.value(QStringLiteral("FINALIZADA")).toBool() || (a && BaixaFinalizadaAntes(*a));
        const std::vector<BaixaParcela> parcelas = ParcelasDe(d.value(QStringLiteral("PARCELAS")));
        // A batch with no instalment settles nothing: only its undo is owed.
        if (!finalizada && !parcelas.empty()) {
            try {
                finalizada = BaixaFinalizadaConsultar(cod, parcelas);
            } catch (const DbError& e) {
                // This batch waits; the opening and the other batches go on.
                ui::Erro(QString::fromUtf8("Não foi possível saber se a baixa %1, deixada aberta, foi finalizada:\n").arg(codigo) + e.mensagem()
                         + QString::fromUtf8("\nEla será conferida de novo na próxima abertura da baixa de títulos."));
                continue;
            }
        }
        if (finalizada) {
            ui::Informar(QString::fromUtf8("A baixa %1 foi finalizada, mas a tela dela foi fechada antes de concluí-la.\n"
                                           "O que faltava (comissão do indicador, recibo, boletos da renegociação) é feito agora.")
                             .arg(codigo));
            ConclusaoExecutar(p);
            continue;
        }
        // Unfinished and left behind: undone, as closing its form would have done.
        BaixaDesfazerDados u{cod, Numero(d, "EMPCODIGO"), Numero(d, "USUCOD"), Numero(d, "CLIECODIGO"), Numero(d, "LIBERACAO"),
                             !Money::fromString(d.value(QStringLiteral("COMISSAO")).toString()).isZero(), {}};
        for (const QVariant& m : d.value(QStringLiteral("MOVIMENTOS")).toList())
            u.movimentos.emplace_back(m.toList().value(0).toLongLong(), m.toList().value(1).toLongLong());
        if (!MovimentoDevidoJuntar(p, u, codigo)) continue;
        try {
            // The money of a paid PIX must end in a finished batch: the
            // operator may take it up in this form (the first one taken); one
            // not taken stays open and is offered again at the next opening.
            bool pixPago = false;
            if (!BaixaDesfazerExecutar(u, codigo, QString(), &pixPago)) {
                if (!pixPago) continue;
                const QString nome = d.value(QStringLiteral("CLIENOME")).toString();
                if (!retomada
                    && ui::Confirmar(QString::fromUtf8("A baixa %1 (%2) tem PIX pago e ficou aberta sem ser finalizada; ela não pode ser "
                                                       "desfeita.\nAbrir essa baixa agora para finalizá-la?")
                                         .arg(codigo, nome))) {
                    retomada = p;
                    continue;
                }
                ui::Informar(QString::fromUtf8("A baixa %1 (%2) continua aberta com o PIX recebido, e as parcelas dela continuam em aberto.\n"
                                               "Ela será oferecida de novo na próxima abertura da baixa de títulos nesta estação.")
                                 .arg(codigo, nome));
                continue;
            }
        } catch (const std::exception& e) {
            const DbError* x = dynamic_cast<const DbError*>(&e);
            ui::Erro((x && x->incerto() ? QString::fromUtf8("Não foi possível saber se a baixa %1, deixada aberta, foi desfeita:\n")
                                        : QString::fromUtf8("A baixa %1, deixada aberta, não foi desfeita:\n"))
                         .arg(codigo)
                     + QString::fromUtf8(e.what()) + QString::fromUtf8("\nEla será desfeita na próxima abertura da baixa de títulos."));
            continue;
        }
        ui::Informar(QString::fromUtf8("A baixa %1 ficou aberta quando a tela dela foi fechada sem finalizá-la, e foi desfeita.").arg(codigo));
    }
    return retomada;
}

void TFBaixaSelect::BaixaRetomar(const PassosDevidos::Passo& p)
{
    const QVariantMap& d = p.dados;
    BaixaSelectEstado& b = BaixaSelect;
    b.BaixaCliente = QString::number(Numero(d, "CLIECODIGO"));
    b.BaixaClienteNome = d.value(QStringLiteral("CLIENOME")).toString();
    b.BaixaClienteDocumento = d.value(QStringLiteral("CLIEDOCUMENTO")).toString();
    b.BaixaCodigo = d.value(QStringLiteral("CODIGO")).toString();
    b.BaixaLiberacaoCodigo = QString::number(Numero(d, "LIBERACAO"));
    b.BaixaRenegociacaoTitulo = QString::number(Numero(d, "RENEGOCIACAO"));
    b.BaixaMovimentos.clear();
    for (const QVariant& m : d.value(QStringLiteral("MOVIMENTOS")).toList())
        b.BaixaMovimentos.emplace_back(m.toList().value(0).toLongLong(), m.toList().value(1).toLongLong());
    // A new movement still known only by its token stays kept with the batch.
    movimentoDevido_.clear();
    for (auto it = d.begin(); it != d.end(); ++it)
        if (it.key().startsWith(kMovimentoToken) || it.key() == kMovimentoEmpresa) movimentoDevido_.insert(it.key(), it.value());
    clienteLer();
    creditoLer();
    // The batch's own date, as it was made.
    const QDate data = QDate::fromString(d.value(QStringLiteral("DATA")).toString(), Qt::ISODate);
    if (data.isValid()) {
        b.BaixaData = QDateTime(data, QTime(0, 0));
        BaixaDataTexto = data.toString(QStringLiteral("dd/MM/yyyy"));
    }
    EditDataBaixa->setText(BaixaDataTexto);
    setWindowTitle(QStringLiteral("Recebimento de titulos Código ") + b.BaixaCodigo);
    GBCliente->setTitle(b.BaixaClienteNome);
    // The figures and the payments as the server holds them, then the payment page.
    BaixaSimuladaCarregar();
    PagamentosCarregar();
    TrocosCarregar();
    listasMarcar(true);
    listasRecarregar_ = false;
    BBProximoClick();
    ui::Informar(QString::fromUtf8("A baixa %1 (%2) foi aberta de novo para ser finalizada: confira os pagamentos e confirme (F10).")
                     .arg(b.BaixaCodigo, b.BaixaClienteNome));
}

void TFBaixaSelect::PixPendenteVerificar()
{
    SqlQuery& q = DM1->ADOQExecut;
    q.close();
    q.clear();
    q.setText(PixPendenteSql);
    q.setParam(QStringLiteral("PARREC"), baixa());
    q.setParam(QStringLiteral("EMPCOD"), empresa());
    q.open();
    pixConcluido_ = q.eof() ? QStringLiteral("N") : q.field(QStringLiteral("pix_concluido")).asTrimmed().toUpper();
    const qint64 pendentes = q.eof() ? 0 : q.field(QStringLiteral("total_pix_pendente")).asInt();
    q.close();
    if (pendentes == 0) return;
    QStringList txids;
    SqlQuery& l = DM1->Abrir(PixPendentesListaSql(baixa(), empresa()));
    for (l.first(); !l.eof(); l.next()) txids << l.field(QStringLiteral("pix_txid")).asTrimmed();
    l.close();
    // Each charge the bank has notified as paid is settled on the server.
    for (const QString& txid : txids) PixWebhookBaixar(txid);
}

bool TFBaixaSelect::BoletosVerificar()
{
    StoredProc& sp = DM1->ADOSPVerific;
    auto abrir = [&] {
        sp.fechar();
        sp.set(QStringLiteral("EMP"), empresa());
        sp.set(QStringLiteral("USU"), CodigoNumero(BaixaSelect.BaixaRenegociacaoTitulo));
        sp.set(QStringLiteral("CHE"), QStringLiteral("R"));
        sp.set(QStringLiteral("MEN"), QString());
        sp.abrir();
        return !sp.resultado().isEmpty();
    };
    if (!abrir()) return true;
    if (!BaixaProblemasMostrar) throw std::logic_error("A lista de clientes com problemas não foi ligada à baixa.");
    BaixaProblemasMostrar(this);
    return !abrir();
}

bool TFBaixaSelect::ChequesConferir()
{
    SqlQuery& q = DM1->Abrir(ChequesConferirSql(baixa(), empresa()));
    const Money vista = q.eof() ? Money() : q.field(QStringLiteral("CHEQA")).asMoney();
    const Money prazo = q.eof() ? Money() : q.field(QStringLiteral("CHEQP")).asMoney();
    q.close();
    if (vista != BaixaSelect.BaixaChequesVista) {
        ui::Informar(QString::fromUtf8("O Valor de cheque a vista não confere com os cheques relacionados!"));
        return false;
    }
    if (prazo != BaixaSelect.BaixaChequesPrazo) {
        ui::Informar(QString::fromUtf8("O Valor de cheque Pre não confere com os cheques relacionados!"));
        return false;
    }
    return true;
}

bool TFBaixaSelect::finalizacaoExecutar(StoredProc& sp, const QString& nome)
{
    FinalizacaoSucesso = false;
    parcelaFechada_ = false;
    const qint64 emp = empresa(), cod = baixa(), cli = cliente();
    const std::vector<BaixaParcela> parcelas = parcelasBaixa_;
    const QString oQue = QStringLiteral("a baixa ") + BaixaSelect.BaixaCodigo;
    Db::Gravacao g;
    try {
        sp.set(QStringLiteral("EMP"), emp);
        sp.set(QStringLiteral("COD"), cod);
        sp.set(QStringLiteral("USU"), usuario());
        sp.set(QStringLiteral("DAT"), DataCompactaFormatar(BaixaSelect.BaixaData.date()));
        sp.set(QStringLiteral("CLI"), cli);
        sp.set(nome, BaixaSelect.BaixaClienteNome);
        if (sp.achar(QStringLiteral("JSON"))) sp.set(QStringLiteral("JSON"), QString());
        QVariantList enviadas;
        for (const BaixaParcela& p : parcelas) enviadas << QVariantList{p.empresa, p.titulo, p.parcela};
        // 'N' is the procedure's refusal, with its words: never taken for a
        // finish, the answer come or lost.
        Db::Envio envio{{{QStringLiteral("EMPCODIGO"), emp}, {QStringLiteral("RECEBTIT"), cod}, {QStringLiteral("CLIECODIGO"), cli},
                         {QStringLiteral("PARCELAS"), enviadas}},
                        QString(), {}};
        envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@RES")};
        // Kept with what follows it before it is sent: a stop after the finish
        // leaves the payout, the receipt and the boletos to the next opening.
        // Not kept, the finish does not go (told below, F10 again).
        envio.aoEnviar = [this](const QString&) { BaixaPassoGuardar(); };
        g = Db::Gravar(
            BaixaRegistro(emp, cod), oQue, envio,
            [&] {
                try {
                    // Another batch may have settled an instalment since this one was made.
                    const Db::LoteCondicao abertas(BaixaParcelasAbertasCondicao(parcelas), BaixaParcelasAbertasFim());
                    sp.executar();
                } catch (const ui::Abort&) {
                    throw;
                } catch (const DbError&) {
                    throw;
                } catch (const std::exception& e) {
                    // Not a database answer: what the server did is not known.
                    throw DbError(QString::fromUtf8(e.what()), {}, {}, true);
                }
                return QVariant();
            },
            Db::Leitura{});
    } catch (const DbError& e) {
        // Refused by the procedure: its words, and F10 again once they are dealt with.
        if (e.recusada()) {
            ui::Erro(e.mensagem());
            return false;
        }
        // An instalment settled by another batch: the operator is offered the way on.
        parcelaFechada_ = !e.incerto() && e.mensagem().contains(kBaixaParcelaFechada);
        if (parcelaFechada_) return false;
        ui::Informar(QStringLiteral("Problema na baixa!\n") + e.mensagem());
        // Refused or read back as unfinished: nothing of the finish stands, it may
        // be confirmed again. One still unknown is kept with the batch: the next
        // F10 or close reads it back before anything is undone or finished again.
        return false;
    }
    if (g.jaGravada || g.respostaPerdida) {
        // Finished on the server; its answer (message, payout code) is lost.
        FinalizadaOuRecusada = true;
        FinalizacaoSucesso = true;
        return false;
    }
    const QString res = sp.get(QStringLiteral("RES")).asTrimmed();
    if (!res.isEmpty()) ui::Informar(res);
    FinalizadaOuRecusada = true;
    FinalizacaoSucesso = true;
    return true;
}

void TFBaixaSelect::ParcelasFechadasRetirar()
{
    parcelaFechada_ = false;
    ui::Informar(QStringLiteral("Problema na baixa!\n") + kBaixaParcelaFechada);
    if (!ui::Confirmar(QString::fromUtf8("Retirar desta baixa as parcelas que não estão mais em aberto, para finalizá-la sem elas? "
                                         "Os pagamentos ficam como estão: confira-os e confirme de novo (F10).")))
        return;
    const QString codigo = BaixaSelect.BaixaCodigo;
    const std::vector<BaixaParcela> antes = parcelasBaixa_;
    const QString sql = ParcelasFechadasRetirarSql(baixa(), empresa());
    // The sums shown are no longer the server's once the write went out.
    simuladaRecarregar_ = true;
    try {
        // Only the instalments closed when it runs go (its own condition): a lost answer is told by its token.
        Db::Gravar(BaixaLinhasRegistro(empresa(), baixa()), QString::fromUtf8("a retirada das parcelas baixadas em outra baixa"),
                   Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("parcelas fechadas")}, {QStringLiteral("PARCELAS"), ParcelasComoLista(antes)}},
                             QString(), {}},
                   [&] {
                       DM1->Executar(QStringList{sql});
                       return QVariant();
                   },
                   Db::Leitura());
    } catch (const DbError& e) {
        ui::Erro(e.mensagem() + QString::fromUtf8("\nA baixa não foi finalizada; confirme de novo (F10) quando o servidor responder."));
        return;
    }
    BaixaSimuladaCarregar();
    simuladaRecarregar_ = false;
    // The next stop leaves the batch with the instalments it has now.
    BaixaPassoGuardar();
    figurasMostrar();
    TotaisMostrar();
    QStringList retiradas;
    for (const BaixaParcela& p : antes)
        if (std::find(parcelasBaixa_.begin(), parcelasBaixa_.end(), p) == parcelasBaixa_.end())
            retiradas << QString::fromUtf8("título %1 parcela %2").arg(p.titulo).arg(p.parcela);
    if (parcelasBaixa_.empty()) {
        ui::Informar(QString::fromUtf8("Todas as parcelas da baixa %1 foram baixadas em outra baixa e retiradas dela: não há o que "
                                       "finalizar.\nCancele a baixa (F11).")
                         .arg(codigo));
        return;
    }
    ui::Informar((retiradas.isEmpty() ? QString::fromUtf8("Nenhuma parcela foi retirada da baixa %1: todas estão em aberto.").arg(codigo)
                                      : QString::fromUtf8("Retiradas da baixa %1 as parcelas baixadas em outra baixa: %2.")
                                            .arg(codigo, retiradas.join(QStringLiteral(", "))))
                 + QString::fromUtf8("\nO total a receber agora é R$ %1: confira os pagamentos e o troco e confirme (F10).")
                       .arg(BaixaSelect.BaixaValorTotal.toBr(2)));
}

void TFBaixaSelect::BaixaFinalizar() { finalizacaoExecutar(ADOSPBaixa, QStringLiteral("RES")); }

void TFBaixaSelect::BaixaFinalizarJson()
{
    if (!finalizacaoExecutar(ADOSPBaixaJSON, QStringLiteral("NOM"))) return;
    const qint64 comissao = ADOSPBaixaJSON.get(QStringLiteral("COM")).asInt();
    if (comissao > 0) {
        ImpParam.ImpDocumento = QString::number(comissao);
        PosFinalizacaoExecutar(QString::fromUtf8("o extrato do indicador não foi impresso"),
                               [] { FinanceiroImprimir(FinanceiroImpressao::ExtratoIndicador); });
    }
}

void TFBaixaSelect::ComissaoIndicadorBaixar()
{
    ComissaoIndicadorDados d;
    d.empresa = empresa();
    d.baixa = baixa();
    d.cliente = cliente();
    d.nome = BaixaSelect.BaixaClienteNome;
    d.usuario = usuario();
    d.forma = CodigoNumero(BaixaSelect.BaixaComissaoForma);
    d.valor = BaixaSelect.BaixaComissaoUsada;
    if (ComissaoPagar(d)) BaixaSelect.BaixaComissaoUsada = Money();
}

void TFBaixaSelect::ReciboBaixaImprimir() { ReciboImprimir(empresa(), BaixaSelect.BaixaCodigo, Imprimir == u"S"); }

void TFBaixaSelect::BoletoRenegociacaoImprimir() { BoletosImprimir(CodigoNumero(BaixaSelect.BaixaRenegociacaoTitulo), empresa()); }

bool BaixaFinalizadaConsultar(qint64 baixa, const std::vector<BaixaParcela>& parcelas)
{
    if (parcelas.empty()) throw DbError(QString::fromUtf8("As parcelas da baixa não são conhecidas."), {}, {}, true);
    SqlQuery& q = DM1->Abrir(BaixaFinalizadaSql(baixa, parcelas));
    const qint64 n = q.eof() ? -1 : q.field(QStringLiteral("FINALIZADA")).asInt();
    q.close();
    if (n < 0) throw DbError(QString::fromUtf8("O servidor não respondeu à conferência da baixa."), {}, {}, true);
    // The finish settles every instalment at once: some of them under the
    // batch code (another company's batch of the same code) is no finish of this one.
    return n == qint64(parcelas.size());
}

QString BaixaRegistro(qint64 empresa, qint64 baixa)
{
    return Db::Registro(QStringLiteral("baixa"), {empresa, baixa});
}

bool BaixaDesfeita(const Db::Anterior& a) { return a.enviado.value(QStringLiteral("DESFAZER")).toBool(); }

bool BaixaFinalizadaAntes(const Db::Anterior& a) { return a.gravada && !BaixaDesfeita(a); }

bool TFBaixaSelect::BaixaLivre()
{
    const QString reg = BaixaRegistro(empresa(), baixa());
    if (Db::HaPendente(reg)) {
        const std::optional<Db::Anterior> a = Db::Acertar(reg);
        if (a && a->gravada && BaixaDesfeita(*a)) {
            // The cancel of unknown outcome had undone the batch: nothing is left to pay.
            BaixaPassoRemover();
            BaixaSelect.BaixaCodigo.clear();
            BaixaSelect.BaixaMovimentos.clear();
            reject();
            return false;
        }
        if (a && BaixaFinalizadaAntes(*a)) {
            FinalizadaOuRecusada = FinalizacaoSucesso = true;
            BaixaFinalizadaConcluir();
            accept();
            return false;
        }
        ConfirmacaoExecutando = false;
    }
    // A row of unknown outcome is read back before the lists number the next
    // one, and before the PIX charge or the cheques number theirs on the server.
    const QString linhas = BaixaLinhasRegistro(empresa(), baixa());
    if (Db::HaPendente(linhas)) {
        Db::Acertar(linhas);
        listasRecarregar_ = true;
    }
    ListasConferir();
    return true;
}

bool TFBaixaSelect::MovimentosSoltosRemover()
{
    std::vector<std::pair<qint64, qint64>> movimentos = BaixaSelect.BaixaMovimentos;
    // One whose outcome is still unknown stops the finish (MovimentoPendenteAcertar throws).
    if (const auto m = MovimentoPendenteAcertar(int(empresa()), QStringLiteral("R"), int(baixa()))) {
        movimentos.emplace_back(m->empresa, m->movimento);
        BaixaSelect.BaixaMovimentos.emplace_back(m->empresa, m->movimento);
    }
    const QString sql = MovimentosSoltosExcluirSql(baixa(), empresa(), movimentos);
    // A movement whose row was refused would put the receipt in the account
    // twice, or once with nothing of the batch paid by it.
    if (sql.isEmpty()) return true;
    QString erro;
    try {
        // The delete's condition (no payment or change row holds the movement)
        // goes in its batch; a lost answer is told by its token.
        Db::Gravar(BaixaLinhasRegistro(empresa(), baixa()), QString::fromUtf8("a exclusão do movimento bancário que nenhum pagamento contém"),
                   Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("movimentos soltos")}, {QStringLiteral("LOTE"), sql}}, QString(), {}},
                   [&] {
                       DM1->Executar(QStringList{sql});
                       return QVariant();
                   },
                   Db::Leitura());
        return true;
    } catch (const DbError& e) {
        if (e.incerto()) {
            // Not known yet: the finish waits; the next F10 settles it first.
            ui::Erro(e.mensagem() + QString::fromUtf8("\nA baixa não foi finalizada; confirme de novo quando o servidor responder."));
            return false;
        }
        erro = e.mensagem();
    }
    // Failed or lost: the finish goes on only when the server holds none of them.
    QStringList restam;
    try {
        SqlQuery& q = DM1->Abrir(MovimentoSoltoSql(int(baixa()), QStringLiteral("R"), int(empresa()), movimentos));
        if (!q.eof()) restam << QString::number(q.field(QStringLiteral("CAIXBANC")).asInt());
        q.close();
    } catch (const DbError&) {
        ui::Erro(QString::fromUtf8("Não foi possível saber se o movimento bancário desta baixa que nenhum pagamento contém foi excluído.\n"
                                   "A baixa não foi finalizada; confirme de novo quando o servidor responder."));
        return false;
    }
    if (restam.isEmpty()) return true;
    ui::Erro(QString::fromUtf8("O movimento bancário %1 desta baixa, que nenhum pagamento contém, não pôde ser excluído").arg(restam.join(QStringLiteral(", ")))
             + (erro.isEmpty() ? QStringLiteral(".") : QStringLiteral(":\n") + erro)
             + QString::fromUtf8("\nA baixa não foi finalizada; confirme de novo quando o servidor responder."));
    return false;
}

std::vector<std::pair<QString, QString>> PixConcluidosOutraBaixa(qint64 baixa, qint64 empresa)
{
    std::vector<std::pair<QString, QString>> pix;
    SqlQuery& q = DM1->Abrir(PixConcluidosSql(baixa, empresa));
    for (q.first(); !q.eof(); q.next()) {
        const QString txid = q.field(QStringLiteral("pix_txid")).asTrimmed();
        pix.emplace_back(txid, txid + QStringLiteral(" (R$ ") + q.field(QStringLiteral("VALPAR")).asMoney().toBr(2) + u')');
    }
    q.close();
    return pix;
}

namespace {

// The batch's PIX payments the bank has paid, pending ones asked of the
// notifications first; those another settlement concluded are not counted
// and go to `outraBaixa`. Throws when a status cannot be read.
int PixPagosContar(qint64 baixa, qint64 empresa, QStringList& outraBaixa)
{
    std::vector<std::pair<QString, QString>> pix;
    SqlQuery& q = DM1->Abrir(PixPagamentosSql(baixa, empresa));
    for (q.first(); !q.eof(); q.next())
        pix.emplace_back(q.field(QStringLiteral("pix_txid")).asTrimmed(), q.field(QStringLiteral("pix_status")).asTrimmed().toUpper());
    q.close();
    int pagos = 0;
    if (pix.empty()) return pagos;
    const auto concluidos = PixConcluidosOutraBaixa(baixa, empresa);
    // A pending charge the bank has notified is settled now, and counts as paid;
    // one whose notifications cannot be read may be paid, so it stops the undo.
    // One another settlement concluded brought this batch nothing.
    for (const auto& [txid, status] : pix) {
        const auto c = std::find_if(concluidos.begin(), concluidos.end(), [&](const auto& x) { return x.first == txid; });
        if (c != concluidos.end()) {
            outraBaixa << c->second;
            continue;
        }
        if (status != u"N") {
            ++pagos;
            continue;
        }
        const PixWebhookSituacao s = PixWebhookConsultar(txid);
        if (s == PixWebhookSituacao::Desconhecido)
            throw DbError(QString::fromUtf8("O pagamento do PIX %1 não pôde ser consultado com segurança.").arg(txid));
        if (s == PixWebhookSituacao::Pago) ++pagos;
    }
    return pagos;
}

} // namespace

bool TFBaixaSelect::BaixaFechar()
{
    const QString reg = BaixaRegistro(empresa(), baixa());
    if (Db::HaPendente(reg)) {
        std::optional<Db::Anterior> c;
        try {
            c = Db::Acertar(reg);
        } catch (const DbError& e) {
            ui::Erro(e.mensagem() + QString::fromUtf8("\nNada foi desfeito."));
            return false;
        }
        if (c && c->gravada && BaixaDesfeita(*c)) {
            // The cancel of unknown outcome had undone it: nothing is left to undo.
            BaixaPassoRemover();
            BaixaSelect.BaixaCodigo.clear();
            BaixaSelect.BaixaMovimentos.clear();
            return true;
        }
        if (c && BaixaFinalizadaAntes(*c)) {
            // The server had finished it: closes as after a confirmation.
            FinalizadaOuRecusada = FinalizacaoSucesso = true;
            BaixaFinalizadaConcluir();
            return true;
        }
        // Known unfinished (or not undone): it is undone as any unfinished batch and the form closes.
        ConfirmacaoExecutando = false;
    }
    try {
        bool pixPago = false;
        if (BaixaDesfazer(&pixPago)) return true;
        return pixPago && BaixaDeixarAberta();
    } catch (const ui::Abort&) {
        return false;
    } catch (const std::exception& e) {
        // Closed in silence, the batch's bank movements, cheques, renegotiation
        // title and reservations would stay live: the form stays open, and an
        // undo of unknown outcome is read back by the next move.
        const DbError* d = dynamic_cast<const DbError*>(&e);
        ui::Erro((d && d->incerto() ? QString::fromUtf8("Não foi possível saber se a baixa %1 foi desfeita:\n")
                                    : QString::fromUtf8("A baixa %1 não foi desfeita:\n"))
                     .arg(BaixaSelect.BaixaCodigo)
                 + QString::fromUtf8(e.what())
                 + QString::fromUtf8("\nA tela continua aberta: cancele de novo quando o servidor responder."));
        return false;
    }
}

bool TFBaixaSelect::BaixaDeixarAberta()
{
    if (!ui::Confirmar(QString::fromUtf8("Existe PIX pago nesta baixa: ela não pode ser desfeita.\nFechar a tela deixando a baixa %1 aberta, "
                                         "com o PIX recebido nela? As parcelas dela continuam em aberto, e ela será oferecida para ser "
                                         "finalizada na próxima abertura da baixa de títulos nesta estação.")
                           .arg(BaixaSelect.BaixaCodigo)))
        return false;
    // Kept as it stands now, for the next opening; not kept (told), the form stays open with it.
    return BaixaPassoGuardar();
}

bool TFBaixaSelect::BaixaDesfazer(bool* pixPago)
{
    const QString digitos = NumerosExtrair(BaixaSelect.BaixaCodigo);
    if (digitos.isEmpty() || digitos == u"0") return true;
    BaixaDesfazerDados d;
    d.movimentos = BaixaSelect.BaixaMovimentos;
    d.baixa = baixa();
    d.empresa = empresa();
    d.usuario = usuario();
    d.cliente = cliente();
    d.liberacao = CodigoNumero(BaixaSelect.BaixaLiberacaoCodigo);
    d.comissaoUsada = !BaixaSelect.BaixaComissaoUsada.isZero();
    if (!BaixaDesfazerExecutar(d, BaixaSelect.BaixaCodigo, QStringLiteral("Confirme a baixa (F10)."), pixPago)) return false;
    BaixaSelect.BaixaCodigo.clear();
    BaixaSelect.BaixaMovimentos.clear();
    movimentoDevido_.clear();
    return true;
}

bool BaixaDesfazerExecutar(BaixaDesfazerDados d, const QString& codigo, const QString& comoSeguir, bool* pixPago)
{
    // A row write of unknown outcome is read back first, as before any move
    // on the batch: never left pending on a batch code the server may give again.
    const QString linhas = BaixaLinhasRegistro(d.empresa, d.baixa);
    if (Db::HaPendente(linhas)) {
        try {
            Db::Acertar(linhas);
        } catch (const DbError& e) {
            ui::Erro(e.mensagem() + QString::fromUtf8("\nNada foi desfeito."));
            return false;
        }
    }
    QStringList pixOutraBaixa;
    if (d.baixa > 0) {
        int pagos = 0;
        try {
            pagos = PixPagosContar(d.baixa, d.empresa, pixOutraBaixa);
        } catch (const std::exception& e) {
            ui::Erro(QString::fromUtf8("Não foi possível saber se os PIX da baixa ") + codigo + QString::fromUtf8(" foram pagos:\n")
                     + QString::fromUtf8(e.what()) + QString::fromUtf8("\nNada foi desfeito."));
            return false;
        }
        if (pagos > 0 && pixPago) {
            *pixPago = true;
            return false;
        }
        if (pagos > 0) {
            ui::Erro(QString::fromUtf8("Existe PIX pago nesta baixa: ela não pode ser desfeita.\n"
                                       "A baixa %1 fica aberta com o PIX recebido, e as parcelas dela continuam em aberto até que seja finalizada.\n")
                         .arg(codigo)
                     + comoSeguir);
            return false;
        }
    }
    // A bank movement of the batch whose outcome is still unknown is read back:
    // found, it goes with the batch; not known, nothing is undone.
    try {
        if (const auto m = MovimentoPendenteAcertar(int(d.empresa), QStringLiteral("R"), int(d.baixa)))
            d.movimentos.emplace_back(m->empresa, m->movimento);
    } catch (const DbError& e) {
        ui::Erro(e.mensagem() + QString::fromUtf8("\nNada foi desfeito."));
        return false;
    }
    const QStringList sql = BaixaDesfazerSql(d);
    // The undo belongs to the batch, as its finish does: read back by the
    // batch's simulation rows gone (its first delete, in one transaction).
    Db::Linha simulada;
    simulada.tabela = QStringLiteral("TIT_REC_BAIXA_SIMULADA");
    simulada.chave = {{QStringLiteral("RECEBTIT"), d.baixa}, {QStringLiteral("EMPCODIGO"), d.empresa}};
    simulada.exclusao = true;
    Db::Leitura desfeita = Db::ConferirLinhaAcima(simulada);
    // A batch with no simulation left still has its users' marks and rows to undo.
    desfeita.alemDasLinhas = QStringLiteral("o cancelamento também desmarca as parcelas e apaga as linhas da baixa");
    Db::Gravar(BaixaRegistro(d.empresa, d.baixa), QStringLiteral("o cancelamento da baixa ") + codigo,
               Db::Envio{{{QStringLiteral("DESFAZER"), true}, {QStringLiteral("EMPCODIGO"), d.empresa}, {QStringLiteral("RECEBTIT"), d.baixa}},
                         QString(), {}},
               [&] {
                   DM1->Executar(sql);
                   return QVariant();
               },
               desfeita);
    // Undone: nothing of the batch is owed any more.
    if (d.baixa > 0) PassosDevidos::Remover(kPassoBaixa, BaixaRegistro(d.empresa, d.baixa));
    if (!pixOutraBaixa.isEmpty())
        ui::Informar(QString::fromUtf8("O PIX %1 foi concluído em outra baixa e não foi contado como pago nesta: a baixa %2 foi desfeita.")
                         .arg(pixOutraBaixa.join(QStringLiteral(", ")), codigo));
    return true;
}
