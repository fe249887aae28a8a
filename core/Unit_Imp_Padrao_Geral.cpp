/*
 * Offers a report's outputs in one modal dialog: preview and print, a PDF or Excel file saved
 * where the user picks, or the file sent over WhatsApp to one of the customer's mobile numbers.
 * RelatorioSaidaMostrar creates the dialog on the stack, points the global and the report pointer
 * at it, sets the customer in ImpPadrao and runs it modally; FormShow then fills the message and
 * the phone list, and done clears ImpPadrao. The file outputs write only to folders and files
 * limited to their owner, and the WhatsApp send keeps the file when the send fails.
 */
#include "Unit_Imp_Padrao_Geral.h"
#include "Telefone.h"

#include "Sessao.h"
#include "UDM1.h"
#include "UFunctions.h"
#include "uVozeloWinHttpMultipart.h"
#include "platform/paths/Paths.h"
#include "platform/report/Report.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

ImpPadraoVariaveis ImpPadrao;
TFrm_Imp_Padrao_Geral* Frm_Imp_Padrao_Geral = nullptr;

void RelatorioSaidaMostrar(report::Report& relatorio, QWidget* dono, const QString& cliente)
{
    TFrm_Imp_Padrao_Geral saida(dono);
    // The report is only pointed to, so it must outlive this call.
    Frm_Imp_Padrao_Geral = &saida;
    saida.PP_Relatorio = &relatorio;
    ImpPadrao.ImpPadraoCliente = cliente;
    ImpPadrao.ImpPadraoMensagem.clear();
    // The guard resets the global when the function leaves, by return or by exception, before the
    // stack dialog it points to is destroyed.
    struct Limpar {
        ~Limpar() { Frm_Imp_Padrao_Geral = nullptr; }
    } limpar;
    ui::ModalExecutar(saida);
}

namespace {
const QString kSemDados = QStringLiteral("Não Existem Dados Para Serem Impresos...");
}

QString PastaTemporariaObter() { return Paths::pastaTemporaria(); }

// "../x" becomes "___x". The stamp goes down to milliseconds, so two calls in the same millisecond
// with the same prefix give the same name.
QString ArquivoTemporarioNome(const QString& prefixo, const QString& extensao, const QString& pastaArquivo)
{
    // A document name never leads the file out of the folder.
    QString p;
    for (QChar c : prefixo)
        p += c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(' ') ? c : QLatin1Char('_');
    QString pasta = pastaArquivo.isEmpty() ? PastaTemporariaObter() : pastaArquivo;
    if (!pasta.endsWith(QLatin1Char('/'))) pasta += QLatin1Char('/');
    return pasta + p + QLatin1Char('_') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"))
           + extensao;
}

TFrm_Imp_Padrao_Geral::TFrm_Imp_Padrao_Geral(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_Imp_Padrao_Geral"));
    // Preview, print and files need no phone list: without it only the chat
    // send stays off.
    ui::Abertura::instalar(this, [this] { FormShow(); }, {QStringLiteral("cxButton1")});
    setWindowTitle(QStringLiteral("Relatório:"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    btn3 = new QPushButton(QStringLiteral("Impressora"), this);
    btn1 = new QPushButton(QStringLiteral("Gerar PDF"), this);
    btn2 = new QPushButton(QStringLiteral("Gerar Excel"), this);
    cxButton1 = new QPushButton(QStringLiteral("Enviar pelo WhatsApp"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    // No button is default, so pressing Enter does not set off an output.
    for (QPushButton* b : {btn3, btn1, btn2, cxButton1}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    cxComboBox1 = new QComboBox(this);
    cxComboBox1->setObjectName(QStringLiteral("cxComboBox1"));
    cxComboBox1->setEditable(true);
    // Typed numbers are not added to the list; the send uses currentText.
    cxComboBox1->setInsertPolicy(QComboBox::NoInsert);
    cxMemo1 = new QPlainTextEdit(this);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    auto* grupo = new QGroupBox(QStringLiteral("Tipo de Arquivo para envir via WhatsApp"), this);
    rbPDF = new QRadioButton(QStringLiteral("PDF"), grupo);
    rbExcel = new QRadioButton(QStringLiteral("Excel"), grupo);
    rbPDF->setChecked(true);
    auto* gl = new QHBoxLayout(grupo);
    gl->addWidget(rbPDF);
    gl->addWidget(rbExcel);

    auto* saidas = new QHBoxLayout;
    saidas->addWidget(btn3);
    saidas->addWidget(btn1);
    saidas->addWidget(btn2);
    auto* envio = new QFormLayout;
    envio->addRow(QStringLiteral("Celular"), cxComboBox1);
    envio->addRow(QStringLiteral("Mensagem"), cxMemo1);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(saidas);
    raiz->addLayout(envio);
    raiz->addWidget(grupo);
    raiz->addWidget(cxButton1);
    setFixedSize(440, 360);

    connect(btn3, &QPushButton::clicked, this, ui::guardado([this] { btn3Click(); }));
    connect(btn1, &QPushButton::clicked, this, ui::guardado([this] { btn1Click(); }));
    connect(btn2, &QPushButton::clicked, this, ui::guardado([this] { btn2Click(); }));
    connect(cxButton1, &QPushButton::clicked, this, ui::guardado([this] { cxButton1Click(); }));
}

void TFrm_Imp_Padrao_Geral::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
}

void TFrm_Imp_Padrao_Geral::done(int r)
{
    // Both fields are cleared whatever way the dialog is closed.
    ImpPadrao.ImpPadraoMensagem.clear();
    ImpPadrao.ImpPadraoCliente.clear();
    QDialog::done(r);
}

// Only the "PDF" value is compared by the WhatsApp send; any other value means Excel.
QString TFrm_Imp_Padrao_Geral::TipoArquivo() const { return rbExcel->isChecked() ? QStringLiteral("xls") : QStringLiteral("PDF"); }

bool TFrm_Imp_Padrao_Geral::semDados()
{
    // A missing report and an empty one both show the no-data message.
    if (PP_Relatorio && PP_Relatorio->rowCount() > 0) return false;
    ui::Informar(kSemDados);
    return true;
}

void TFrm_Imp_Padrao_Geral::FormShow()
{
    cxMemo1->setPlainText(ImpPadrao.ImpPadraoMensagem);
    cxComboBox1->clear();
    if (ImpPadrao.ImpPadraoCliente.trimmed().isEmpty()) return;
    bool ok = false;
    // Only a customer code that parses as a whole number reaches the query, formatted in by arg.
    const qint64 cliente = ImpPadrao.ImpPadraoCliente.trimmed().toLongLong(&ok);
    if (!ok) return;   // not a customer code: no numbers to offer
    // Only numbers with exactly 11 digits are listed, with the note appended after " - " when it
    // is not blank.
    const ResultSet rs = DM1->Abrir(QStringLiteral("SELECT case RTRIM(ISNULL(OBS,'')) when '' then FONE else FONE+' - '+OBS end fone "
                                                   "from CLIENTE_FONE where len(dbo.FN_SNumeros(FONE))=11 and CLIECODIGO=%1")
                                        .arg(cliente))
                             .takeResult();
    DM1->ADOCExecut.desconectar();
    const int i = rs.indice(QStringLiteral("fone"));
    for (const QVariantList& l : rs.linhas) cxComboBox1->addItem(i >= 0 ? l.value(i).toString() : QString());
    // The first number is preselected.
    if (cxComboBox1->count() > 0) cxComboBox1->setCurrentIndex(0);
}

void TFrm_Imp_Padrao_Geral::btn3Click()
{
    if (semDados()) return;
    PP_Relatorio->preview(this);
    // The dialog closes once the preview returns.
    close();
}

void TFrm_Imp_Padrao_Geral::arquivoGerar(bool pdf)
{
    if (semDados()) return;
    const QString pasta = Paths::arquivoPrograma(QStringLiteral("Temporario"));
    // Reports carry customer data: the folder is its owner's, and a proposed
    // name cannot be guessed by someone waiting to put a file there first.
    QDir().mkpath(pasta);
    QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The name is the type prefix, a minute stamp and 16 hexadecimal digits from the system random
    // generator, left-padded with zeros.
    const QString proposta = pasta + QLatin1Char('/') + (pdf ? QStringLiteral("PDF_") : QStringLiteral("XLS_"))
                             + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyy_HHmm")) + QLatin1Char('_')
                             + QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, QLatin1Char('0'))
                             + (pdf ? QStringLiteral(".PDF") : QStringLiteral(".XLSX"));
    QFileDialog dlgSave1(this, QString(), pasta,
                         pdf ? QStringLiteral("Acrobat Reader (*.pdf)") : QStringLiteral("Microsoft Excel (*.xlsx)"));
    dlgSave1.setObjectName(QStringLiteral("dlgSave1"));
    dlgSave1.setAcceptMode(QFileDialog::AcceptSave);
    dlgSave1.setOption(QFileDialog::DontUseNativeDialog, true);
    dlgSave1.selectFile(proposta);
    if (ui::ModalExecutar(dlgSave1) != QDialog::Accepted) return;
    QString nome = dlgSave1.selectedFiles().value(0);
    if (nome.isEmpty()) return;
    const QString ext = pdf ? QStringLiteral(".pdf") : QStringLiteral(".xlsx");
    // The extension is added only when it is missing, in any case: "rel" becomes "rel.pdf" and
    // "rel.PDF" is kept.
    if (!nome.endsWith(ext, Qt::CaseInsensitive)) nome += ext;
    QString erro;
    const bool ok = pdf ? PP_Relatorio->writePdf(nome, &erro) : PP_Relatorio->writeXlsx(nome, &erro);
    if (!ok) {
        ui::Erro(erro);
        return;
    }
    // The written file is narrowed to owner read and write before it can be opened.
    QFile::setPermissions(nome, QFile::ReadOwner | QFile::WriteOwner);
    if (ui::Confirmar(QStringLiteral("Deseja Abrir o Arquivo Salvo ?")))
        QDesktopServices::openUrl(QUrl::fromLocalFile(nome));
}

void TFrm_Imp_Padrao_Geral::cxButton1Click()
{
    // Returns when Abertura does not allow cxButton1, which the constructor names as the part that
    // needs the phone list.
    if (!ui::Abertura::permitir(cxButton1)) return;
    // A company without a token cannot send.
    if (Sessao.TokenVozelo.trimmed().isEmpty()) {
        ui::Informar(QStringLiteral("O envio pelo WhatsApp não está configurado para esta empresa."));
        return;
    }
    RelatorioWhatsAppEnviar(TelefoneChatNumero(cxComboBox1->currentText()), cxMemo1->toPlainText());
}

void TFrm_Imp_Padrao_Geral::RelatorioWhatsAppEnviar(const QString& telefone, const QString& mensagem)
{
    if (semDados()) return;
    // The typed text is checked for digits first; an empty normalised number then means the length
    // did not fit.
    if (NumerosExtrair(cxComboBox1->currentText()).isEmpty()) {
        ui::Informar(QStringLiteral("Número de Celular deve ser informado!"));
        return;
    }
    // A number of another length would reach someone else.
    if (telefone.isEmpty()) {
        ui::Informar(QStringLiteral("Número de Celular inválido: informe o DDD e o número (10 ou 11 dígitos)."));
        return;
    }
    if (mensagem.trimmed().isEmpty()) {
        ui::Informar(QStringLiteral("A mensagem deve ser informada!"));
        return;
    }
    const bool pdf = TipoArquivo() == u"PDF";
    // The document carries customer data: it lives in a folder only this user
    // can open (QTemporaryDir makes it 0700) and goes with it once sent.
    QTemporaryDir privada(QDir(PastaTemporariaObter()).filePath(QStringLiteral("balcao-envio-XXXXXX")));
    if (!privada.isValid()) {
        ui::Erro(QStringLiteral("Não foi possível criar a pasta temporária do envio: ") + privada.errorString());
        return;
    }
    // The same document to the same number after an answer that never came
    // may reach the customer twice: asked first.
    const QByteArray documento = PP_Relatorio->dataFingerprint() + (pdf ? "|pdf" : "|xlsx");
    // Asked before any file is made, with the number and the report fingerprint plus the file type
    // as the key.
    if (!VozeloReenvioPermitido(telefone, documento)) return;
    const QString arquivo =
        ArquivoTemporarioNome(PP_Relatorio->documentName(), pdf ? QStringLiteral(".pdf") : QStringLiteral(".xlsx"), privada.path());
    QString erro;
    const bool gerado = pdf ? PP_Relatorio->writePdf(arquivo, &erro) : PP_Relatorio->writeXlsx(arquivo, &erro);
    if (!gerado || !QFileInfo::exists(arquivo)) {
        // The reason, as "Gerar PDF" gives it (a barcode that cannot be drawn).
        ui::Erro(erro.isEmpty() ? QStringLiteral("Erro ao gerar o arquivo: arquivo não encontrado.") : erro);
        return;
    }
    QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Not sent, refused, or maybe sent: the operator may send the file by
    // other means, so it stays, owner-only, and the box says where.
    const auto manter = [&] {
        privada.setAutoRemove(false);
        return QStringLiteral("\nArquivo mantido em: ") + QDir::toNativeSeparators(arquivo);
    };
    QString resposta;
    int status = 0;
    try {
        VozeloDocumentoEnviar(Sessao.TokenVozelo, Sessao.VozeloUrl, telefone, documento, resposta, status, arquivo, mensagem);
    } catch (const VozeloErro& e) {
        ui::Erro(QString::fromUtf8(e.what()) + manter());
        return;
    }
    // Only a status accepted by VozeloSucesso counts as sent; the folder then goes away with the
    // file.
    if (VozeloSucesso(status)) {
        ui::Informar(QStringLiteral("PDF enviado com sucesso via WhatsApp!"));
        return;
    }
    ui::Erro(QStringLiteral("Falha ao enviar PDF pelo Vozelo.\nStatus: %1\nResposta: %2").arg(QString::number(status), resposta) + manter());
}
