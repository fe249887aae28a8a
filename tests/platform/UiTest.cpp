#include "platform/ui/Ui.h"
#include "tests/support/ScriptedResponder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(Ui, GuardEndsOnlyTheEvent)
{
    ScriptedResponder r;
    EXPECT_FALSE(ui::Protegido([] { ui::Abortar(); }));
    EXPECT_TRUE(r.messages().empty());      // the silent abort says nothing

    EXPECT_FALSE(ui::Protegido([] { throw std::runtime_error("falhou a conexão"); }));
    ASSERT_EQ(r.messages().size(), 1u);
    EXPECT_EQ(r.messages()[0].icone, ui::Icone::Erro);
    EXPECT_EQ(r.last(), QString::fromUtf8("falhou a conexão"));

    int n = 0;
    EXPECT_TRUE(ui::Protegido([&] { ++n; }));
    EXPECT_EQ(n, 1);
}

TEST(Ui, QuestionsAreAnsweredFromTheScript)
{
    ScriptedResponder r;
    r.answer(false);
    EXPECT_FALSE(ui::Confirmar("Excluir?"));
    EXPECT_TRUE(ui::Confirmar("De novo?"));   // default answer
    EXPECT_EQ(r.questions().size(), 2u);
}

// --- Set-up once per opening ---------------------------------------------------------

#include "platform/ui/Abertura.h"

#include <QDialog>
#include <QEvent>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

struct FormAberto : QDialog {
    QLineEdit* campo = new QLineEdit(this);
    int preparos = 0;
    FormAberto()
    {
        ui::Abertura::instalar(this, [this] {
            ++preparos;
            campo->clear();
        });
    }
};

// Runs d modally; a run the form never ends is ended after 3 s as accepted,
// which the caller's check of a rejected run then fails.
int ExecutarLimitado(QDialog& d)
{
    QTimer::singleShot(3000, &d, [&d] { d.done(QDialog::Accepted); });
    return d.exec();
}

} // namespace

TEST(Abertura, RestoreAndHideShowRunNoSetUpAndKeepWhatWasTyped)
{
    ScriptedResponder r;
    const std::vector<std::pair<const char*, std::function<void(QDialog&)>>> casos = {
        {"minimise and restore", [](QDialog& d) { d.showMinimized(); d.showNormal(); }},
        {"hide and show", [](QDialog& d) { d.hide(); d.show(); }},
    };
    for (const auto& [nome, acao] : casos) {
        SCOPED_TRACE(nome);
        FormAberto f;
        // The show events do arrive: the form is really shown again.
        int mostras = 0;
        struct Contador : QObject {
            int& n;
            explicit Contador(int& c) : n(c) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Show) ++n;
                return false;
            }
        } contador(mostras);
        f.installEventFilter(&contador);
        f.show();
        ASSERT_EQ(f.preparos, 1);
        f.campo->setText("digitado");
        acao(f);
        acao(f);
        EXPECT_TRUE(f.isVisible());
        EXPECT_GT(mostras, 1);
        EXPECT_EQ(f.preparos, 1);
        EXPECT_EQ(f.campo->text(), "digitado");
    }
}

TEST(Abertura, EachOpeningRunsTheSetUpOnce)
{
    ScriptedResponder r;
    FormAberto f;
    // A form kept between openings: closed, rejected, or run again modally.
    f.show();
    f.close();
    f.show();
    EXPECT_EQ(f.preparos, 2);
    f.reject();
    f.show();
    EXPECT_EQ(f.preparos, 3);
    f.hide();   // hidden, not finished: still the same opening
    f.show();
    EXPECT_EQ(f.preparos, 3);

    r.onModal("QDialog", [](QDialog& d) {
        d.show();
        d.hide();
        d.show();
        return int(QDialog::Accepted);
    });
    f.hide();
    ui::ModalExecutar(f);
    EXPECT_EQ(f.preparos, 4);
    f.hide();
    ui::ModalExecutar(f);
    EXPECT_EQ(f.preparos, 5);
}

// A set-up that closes its own form: closed after the show (as the frame
// asks), the form's modal run returns at once; a show that arrives while the
// set-up still runs belongs to the same opening and runs no second set-up.
TEST(Abertura, ASetUpThatClosesItsFormRunsOnceAndTheModalRunReturns)
{
    ScriptedResponder r;
    const std::vector<std::pair<const char*, std::function<void(QDialog&)>>> casos = {
        {"closed after the show", [](QDialog& d) { QTimer::singleShot(0, &d, &QDialog::reject); }},
        {"closed and shown again inside the set-up", [](QDialog& d) {
             d.reject();
             d.show();
             QTimer::singleShot(0, &d, &QDialog::reject);
         }},
    };
    for (const auto& [nome, fechar] : casos) {
        SCOPED_TRACE(nome);
        QDialog d;
        int preparos = 0;
        ui::Abertura::instalar(&d, [&, f = fechar] {
            ++preparos;
            if (preparos > 3) return;   // a loop of set-ups ends here, and fails below
            f(d);
        });
        EXPECT_EQ(ExecutarLimitado(d), int(QDialog::Rejected));
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(preparos, 1);
        // The next opening runs its set-up again.
        EXPECT_EQ(d.exec(), int(QDialog::Rejected));
        EXPECT_EQ(preparos, 2);
    }
}

// A set-up that fails leaves a form that never read what it would write: the
// operator is told and the form closes, whether run modally or shown; the
// next opening tries again, and one that works keeps the form up.
TEST(Abertura, AFailingSetUpIsToldAndClosesItsForm)
{
    const std::vector<std::pair<const char*, std::function<void()>>> falhas = {
        {"server error", [] { throw std::runtime_error("sem conexão"); }},
        {"silent abort", [] { ui::Abortar(); }},
    };
    for (const auto& [nome, falhar] : falhas) {
        SCOPED_TRACE(nome);
        ScriptedResponder r;
        const bool silenciosa = QLatin1String(nome) == QLatin1String("silent abort");
        QDialog d;
        int preparos = 0;
        bool falha = true;
        ui::Abertura::instalar(&d, [&, f = falhar] {
            ++preparos;
            if (falha) f();
        });
        EXPECT_EQ(ExecutarLimitado(d), int(QDialog::Rejected));
        EXPECT_FALSE(d.isVisible());
        // Closed without its set-up: nothing the form would write at its close started from a read.
        EXPECT_FALSE(ui::Abertura::carregado(d));
        if (silenciosa) {
            EXPECT_TRUE(r.messages().empty());
        } else {
            ASSERT_EQ(r.messages().size(), 1u);
            EXPECT_TRUE(r.last().startsWith(QString::fromUtf8("sem conexão"))) << r.last().toStdString();
            EXPECT_TRUE(r.last().contains(QString::fromUtf8("A janela foi fechada"))) << r.last().toStdString();
        }

        // Shown rather than run: closed as well, once the show is over.
        d.show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(preparos, 2);

        falha = false;
        r.clear();
        d.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(r.messages().empty());
        EXPECT_TRUE(ui::Abertura::de(d)->lida());
        d.reject();
    }
}

namespace {

// A form that stays open without its set-up: its writes are named at
// installation; its "Pesquisar" reads again.
struct FormEscritas : QDialog {
    QPushButton* gravar = new QPushButton(QStringLiteral("Gravar"), this);
    QPushButton* excluir = new QPushButton(QStringLiteral("Excluir"), this);
    QPushButton* fechar = new QPushButton(QStringLiteral("Fechar"), this);
    QAction* atalho = new QAction(QStringLiteral("Gravar"), this);
    bool falha = true;
    int gravacoes = 0;
    explicit FormEscritas(QStringList escritas = {QStringLiteral("BGravar"), QStringLiteral("BExcluir"), QStringLiteral("AGravar")})
    {
        gravar->setObjectName(QStringLiteral("BGravar"));
        excluir->setObjectName(QStringLiteral("BExcluir"));
        fechar->setObjectName(QStringLiteral("BFechar"));
        atalho->setObjectName(QStringLiteral("AGravar"));
        connect(gravar, &QPushButton::clicked, this, [this] { ++gravacoes; });
        connect(atalho, &QAction::triggered, this, [this] { ++gravacoes; });
        ui::Abertura::instalar(
            this, [this] {
                if (falha) throw std::runtime_error("Timeout expired");
            },
            std::move(escritas));
    }
};

} // namespace

TEST(Abertura, AFormThatNamesItsWritesStaysOpenWithThemOffUntilItReadsAgain)
{
    ScriptedResponder r;
    FormEscritas f;
    f.excluir->setEnabled(false);   // off by the form's own rule before the set-up
    f.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.isVisible());
    ASSERT_EQ(r.messages().size(), 1u);
    EXPECT_TRUE(r.last().startsWith(QStringLiteral("Timeout expired")));
    EXPECT_TRUE(r.last().contains(QString::fromUtf8("fica desligado"))) << r.last().toStdString();
    ui::Abertura* a = ui::Abertura::de(f);
    EXPECT_FALSE(a->lida());
    EXPECT_FALSE(f.gravar->isEnabled());
    EXPECT_FALSE(f.atalho->isEnabled());
    EXPECT_TRUE(f.fechar->isEnabled());

    // A click, or the form's own rule turning a write on, changes nothing.
    QTest::mouseClick(f.gravar, Qt::LeftButton);
    f.atalho->trigger();
    f.gravar->setEnabled(true);
    f.atalho->setEnabled(true);
    f.excluir->setEnabled(true);
    EXPECT_FALSE(f.gravar->isEnabled());
    EXPECT_FALSE(f.atalho->isEnabled());
    EXPECT_FALSE(f.excluir->isEnabled());
    QTest::mouseClick(f.gravar, Qt::LeftButton);
    EXPECT_EQ(f.gravacoes, 0);
    // A restore is no new opening: still off, nothing told again.
    f.showMinimized();
    f.showNormal();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.gravar->isEnabled());
    EXPECT_EQ(r.messages().size(), 1u);

    // Read again: what the form left on is on again.
    a->lido();
    EXPECT_TRUE(a->lida());
    EXPECT_TRUE(f.gravar->isEnabled());
    EXPECT_TRUE(f.atalho->isEnabled());
    EXPECT_TRUE(f.excluir->isEnabled());
    f.excluir->setEnabled(false);
    EXPECT_FALSE(f.excluir->isEnabled());

    // The next opening fails again, then works: its writes come back with it.
    f.reject();
    f.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.gravar->isEnabled());
    f.reject();
    f.falha = false;
    f.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(a->lida());
    EXPECT_TRUE(f.gravar->isEnabled());
    EXPECT_TRUE(f.atalho->isEnabled());
    EXPECT_FALSE(f.excluir->isEnabled());   // the form's own rule, as it left it
}

// A key or a menu reaches a write by its handler, past its button: the
// handler asks the frame, which refuses a write kept off and says why, and lets
// every other write through; read again, the write runs.
TEST(Abertura, EveryRoadToAWriteKeptOffIsRefusedUntilTheFormReadsAgain)
{
    ScriptedResponder r;
    FormEscritas f;
    f.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(r.messages().size(), 1u);
    EXPECT_FALSE(ui::Abertura::permitir(f.gravar));
    EXPECT_FALSE(ui::Abertura::permitir(f.atalho));
    ASSERT_EQ(r.messages().size(), 3u);
    EXPECT_TRUE(r.last().contains(QString::fromUtf8("fica desligado"))) << r.last().toStdString();
    EXPECT_TRUE(ui::Abertura::permitir(f.fechar));
    EXPECT_FALSE(ui::Abertura::carregado(f));
    ui::Abertura::de(f)->lido();
    EXPECT_TRUE(ui::Abertura::permitir(f.gravar));
    EXPECT_TRUE(ui::Abertura::permitir(f.atalho));
    EXPECT_TRUE(ui::Abertura::carregado(f));
    EXPECT_EQ(r.messages().size(), 3u);
}

// A write named at installation that the form does not hold: the frame cannot
// keep it off, so the form closes as one that named none.
TEST(Abertura, AWriteNamedButMissingClosesTheForm)
{
    ScriptedResponder r;
    FormEscritas f({QStringLiteral("BGravar"), QStringLiteral("BGravarTudo")});
    f.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(r.last().contains(QString::fromUtf8("A janela foi fechada"))) << r.last().toStdString();
}

// A name typed by a customer, shown by the real boxes: as typed, never as a
// link or a picture.
TEST(Ui, RealBoxesShowOutsideTextAsTyped)
{
    ui::definirResponder(nullptr);
    const QString nome = QStringLiteral("<a href=\"file:///etc\">Ana</a><img src=\"/etc/passwd\">");
    struct Visto {
        Qt::TextFormat caixa = Qt::AutoText, rotulo = Qt::AutoText;
        QString texto;
    };
    auto observar = [](Visto& v, bool responderNao) {
        QTimer::singleShot(0, [&v, responderNao] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            v.caixa = box->textFormat();
            if (auto* l = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                v.rotulo = l->textFormat();
                v.texto = l->text();
            }
            if (responderNao) {
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::NoRole) b->click();
            } else {
                box->accept();
            }
        });
    };
    Visto aviso, pergunta;
    observar(aviso, false);
    ui::Avisar(nome);
    observar(pergunta, true);
    EXPECT_FALSE(ui::Confirmar(QStringLiteral("Excluir ") + nome + QStringLiteral("?")));
    for (const Visto* v : {&aviso, &pergunta}) {
        EXPECT_EQ(v->caixa, Qt::PlainText);
        EXPECT_EQ(v->rotulo, Qt::PlainText);
        EXPECT_TRUE(v->texto.contains(nome)) << v->texto.toStdString();
    }
}

// Every label that does not ask for rich text is plain text once it is shown;
// one that asks keeps it.
TEST(Ui, LabelsArePlainTextUnlessTheyAskForRichText)
{
    QWidget w;
    auto* nome = new QLabel(QStringLiteral("<b>Ana</b> <a href=\"x\">clique</a>"), &w);
    auto* link = new QLabel(QStringLiteral("<a href=\"#\">Listagem</a>"), &w);
    link->setTextFormat(Qt::RichText);
    w.show();
    EXPECT_EQ(nome->textFormat(), Qt::PlainText);
    EXPECT_EQ(nome->text(), QStringLiteral("<b>Ana</b> <a href=\"x\">clique</a>"));
    EXPECT_EQ(link->textFormat(), Qt::RichText);
    // Set after it was shown, too.
    nome->setText(QStringLiteral("<img src=\"/etc/passwd\">"));
    EXPECT_EQ(nome->textFormat(), Qt::PlainText);
}
