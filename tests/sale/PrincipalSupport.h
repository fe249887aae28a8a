#pragma once
// The sale screen on the fake database: the data modules, the operator, a
// program folder of its own and the answers the start-up needs.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/ULogin.h"
#include "platform/paths/Paths.h"
#include "sale/Principal.h"
#include "sale/UDMPE.h"
#include "sale/UVendaEstado.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/Relogio.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <map>
#include <memory>

// Lets the event loop run (timers fire) for a while.
inline void Esperar(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The start-up the show runs ends with the company's load, due 300 ms
// later, which resets the screen's fields: a test types after it.
inline bool InicioConcluir(TFPrincipal& f)
{
    if (!QTest::qWaitFor([&f] { return f.TimerAtualEmp.isActive(); }, 5000)) return false;
    TimerDisparar(&f.TimerAtualEmp);
    return !f.TimerAtualEmp.isActive();
}

// The screen shown and active, so that the focus moves between its fields.
inline bool Ativar(TFPrincipal& f)
{
    f.show();
    f.activateWindow();
    if (!QTest::qWaitForWindowActive(&f)) return false;
    return InicioConcluir(f);
}

// A key pressed in a field.
inline void Tecla(QWidget* w, int k)
{
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The start parameter: user code, company code, user name (70 characters).
inline QString ParametroMontar(int usuario, int empresa, const QString& nome)
{
    return QStringLiteral("%1").arg(usuario, 10, 10, QLatin1Char('0')) + QStringLiteral("%1").arg(empresa, 10, 10, QLatin1Char('0'))
        + nome.leftJustified(50, QLatin1Char(' '));
}

// The totals procedure's answer: its columns and one row, zeros but the total.
inline void TotaisResponder(FakeDatabase& db, const QVariant& total = 0)
{
    const QStringList colunas = {"tot", "sub", "vfe", "dst", "tcc", "cuv", "cud", "cus", "cut", "vdp", "vdd", "vds", "vdt",
                                 "vda", "pdt", "pda", "vjp", "vjd", "vjs", "vjt", "vja", "pjt", "pja", "tpd", "vpr", "vdv",
                                 "vsr", "vmin", "cfe", "vpm", "dmx", "mar", "icms_bct", "icms_vlrt", "icms_st_bct",
                                 "icms_st_vlrt", "ipi_bct", "ipi_vlrt"};
    QVariantList linha;
    for (int i = 0; i < colunas.size(); ++i) linha << 0;
    linha[0] = total;
    linha[3] = "G";
    db.on("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").rows(colunas, {linha});
}

// The observation dialog (F1): the operator types the text and clicks "Confirmar".
inline void ObservacaoResponder(ScriptedResponder& operador, const QString& texto)
{
    operador.onModal("TFObserv", [texto](QDialog& d) {
        auto* memo = d.findChild<QPlainTextEdit*>("cxMemo1");
        memo->setFocus();
        QTest::keyClicks(memo, texto);
        for (QToolButton* b : d.findChildren<QToolButton*>())
            if (b->text() == "Confirmar") b->click();
        return d.result();
    });
}

class TelaVenda {
public:
    QTemporaryDir pasta;
    FakeDatabase db;
    ScriptedResponder operador;
    std::unique_ptr<TDM1> dm1;
    std::unique_ptr<TDMPE> dmpe;
    std::unique_ptr<TFLogin> login;
    std::unique_ptr<TFPrincipal> tela;

    TelaVenda();
    ~TelaVenda();

    void ini(const QString& texto);
    // The company switches' row of the sale settings, with some values changed;
    // a name the screen does not read is added as a column of the same row.
    void chaves(const std::map<QString, QVariant>& valores = {});
    // The login dialog logs this user in (or not, with codigo 0).
    void loginResponder(int codigo, const QString& nome);
    // The screen started by the start parameter (company 2, user 7, seller 5)
    // with the company's settings loaded, as the start-up's timer leaves it.
    void iniciar();
    // The server's answers of a sale of one item (code "789", R$ 300): the
    // sale 15 opened, its line, the totals, three card instalments, the four
    // checks passed and the finishing accepted. Later rules override them.
    void vendaResponder();
    // The screen started with the answers above, and the sale 15 opened by the
    // customer 42 (MARIA, withdrawn by "Maria") and one line of the code "789".
    void vendaUmItem();
    // What loading the sale 15 (picked or continued) reads: its header (customer
    // 42, seller JOANA, type 1, R$ 300) and its customer's panel.
    void cargaResponder();
    // The sales search picks the sale (its dialog answered as the operator's pick).
    void vendaEscolher(int pedido);
    // The sale's customer as the customer field leaves it.
    void clienteEscolher(const QString& codigo, const QString& nome);
    // The product code typed and Enter.
    void produtoDigitar(const QString& codigo);
    // The open sale through its pages with the keys: F10 to the payment page
    // ("A Vista ?" No), "3X" on card and Enter, F10 to the verification page,
    // F10 with the confirmation and the coupon question answered Yes. An
    // empty text when the sale was finished, else where it stopped.
    QString vendaConcluir();
    // The program started again on the same database: a new screen, the
    // process-wide values of the sale units as a new program has them.
    void telaNova();
    // The same with the workstation's journal kept (the caller reloaded it):
    // the screen destroyed without its close handlers and a new one made,
    // whose start settles the journal.
    void reiniciar();
    TFPrincipal& f() { return *tela; }
};
