#include "UStatusOrcamento.h"

#include "UPesqVendasSql.h"
#include "VendaRegistro.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlQuery.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <utility>

StatusOrcDados StatusOrc;

namespace {
constexpr int kDetalheMaximo = 7000;
}

TFStatusOrcamento::TFStatusOrcamento(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FStatusOrcamento"));
    setWindowTitle(QStringLiteral("Informar Status do Orçamento"));
    ui::Abertura::instalar(this, [this] { MotivosCarregar(); });
    auto* raiz = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    raiz->addLayout(form);
    cxComboBox1 = new QComboBox(this);
    cxComboBox1->setObjectName(QStringLiteral("cxComboBox1"));
    cxComboBox1->setEditable(false);
    form->addRow(QStringLiteral("Motivo"), cxComboBox1);
    cxMemo1 = new QPlainTextEdit(this);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    form->addRow(QStringLiteral("Detalhar motivos"), cxMemo1);
    connect(cxMemo1, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = cxMemo1->toPlainText();
        if (t.size() > kDetalheMaximo) cxMemo1->setPlainText(t.left(kDetalheMaximo));
    });
    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    BBConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    BBConfirmar->setObjectName(QStringLiteral("BBConfirmar"));
    BBCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BBCancelar->setObjectName(QStringLiteral("BBCancelar"));
    botoes->addStretch();
    botoes->addWidget(BBConfirmar);
    botoes->addWidget(BBCancelar);
    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, &QDialog::reject);
}


void TFStatusOrcamento::MotivosCarregar()
{
    cxComboBox1->clear();
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select MOTIVO from MOTIVO_NAO_FECHAMENTO_ORCAMENTO where ATIVO='S'"));
    for (q.first(); !q.eof(); q.next()) cxComboBox1->addItem(q.field(QStringLiteral("MOTIVO")).asString());
    q.close();
    StatusOrc.StatusOrcConfirmado = false;
    cxMemo1->clear();
    cxComboBox1->setCurrentIndex(-1);
}

void TFStatusOrcamento::BBConfirmarClick()
{
    const QString motivo = cxComboBox1->currentText();
    if (motivo.trimmed().isEmpty()) {
        ui::Erro(QStringLiteral("O Motivo deve ser informado!"));
        cxComboBox1->setFocus();
        return;
    }
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select ID from MOTIVO_NAO_FECHAMENTO_ORCAMENTO where MOTIVO=") + SqlTexto(motivo));
    const bool achou = !q.isEmpty();
    const qint64 id = achou ? q.field(QStringLiteral("ID")).asInt() : 0;
    q.close();
    // A reason removed meanwhile: nothing is recorded and the dialog stays.
    if (!achou) throw DbError(QStringLiteral("Motivo não encontrado: ") + motivo);
    bool ok1 = false, ok2 = false;
    const qint64 empresa = StatusOrc.StatusOrcEmpresa.trimmed().toLongLong(&ok1);
    const qint64 pedido = StatusOrc.StatusOrcPedido.trimmed().toLongLong(&ok2);
    if (!ok1 || !ok2) throw DbError(QStringLiteral("Orçamento inválido: ") + StatusOrc.StatusOrcPedido);
    const QString oQue = QStringLiteral("o status do orçamento");
    const int usuario = Sessao.UsuarioCodigo;
    const QString codigo = StatusOrc.StatusOrcCodigo;
    const QString mensagem = cxMemo1->toPlainText();
    // The entry's number is the batch's own (@SEG), kept with the write's
    // token. An earlier entry of the quote whose outcome was not known is
    // settled first: only the same reason and text stand for this one.
    const Db::Linha linha{QStringLiteral("SAIDA_ORCAMENTO"),
                          {{QStringLiteral("CODEMP"), empresa}, {QStringLiteral("CODPED"), pedido}},
                          {{QStringLiteral("CODUSU"), usuario},
                           {QStringLiteral("CODSTA"), codigo},
                           {QStringLiteral("MENSAG"), mensagem},
                           {QStringLiteral("CODMOTIVO"), id}},
                          {},
                          QStringLiteral("SEGORC")};
    const QVariantMap enviado = VendaEnviado("status", {{QStringLiteral("MOTIVO"), id},
                                                        {QStringLiteral("USUARIO"), usuario},
                                                        {QStringLiteral("STATUS"), codigo},
                                                        {QStringLiteral("MENSAGEM"), mensagem}});
    Db::Envio envio{enviado, QStringLiteral("motivo ") + motivo, {}};
    envio.valor = QStringLiteral("@SEG");
    try {
        Db::Gravar(
            Db::VendaRegistro(int(empresa), pedido), oQue, envio,
            [&] {
                DM1->Executar(StatusOrcamentoSql(empresa, pedido, usuario, codigo, mensagem, id));
                return QVariant();
            },
            Db::ConferirLinhaAcima(linha));
    } catch (const DbError& e) {
        if (!Db::AnteriorIgualDe(e)) throw;
        // The same entry, sent by an earlier opening, found recorded only now:
        // nothing went, the dialog stays for another one, and the quote's list
        // is read again when it closes, as after an entry of its own.
        StatusOrc.StatusOrcConfirmado = true;
        throw;
    }
    StatusOrc.StatusOrcConfirmado = true;
    accept();
}
