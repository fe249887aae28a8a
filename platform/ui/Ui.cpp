/*
 * Routes every message, question and modal run through one Responder: the real message boxes below
 * unless definirResponder has set another. Protegido is the event guard that turns Abort into a
 * silent false and any other exception into the default error box. PassoRepetido builds on it to
 * show only the first of a run of failures. Messages raised on a worker thread are queued to the
 * application's thread and shown there.
 */
#include "Ui.h"

#include "Abertura.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <atomic>

namespace ui {

namespace {

class ResponderReal : public Responder {
public:
    void mensagem(Icone icone, const QString& titulo, const QString& texto) override
    {
        QMessageBox::Icon i = QMessageBox::Information;
        if (icone == Icone::Aviso) i = QMessageBox::Warning;
        else if (icone == Icone::Erro) i = QMessageBox::Critical;
        QMessageBox box(i, titulo, texto, QMessageBox::Ok, QApplication::activeWindow());
        // Plain text, so tags inside a server's message or a name show as typed instead of being
        // rendered.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    bool pergunta(const QString& titulo, const QString& texto) override
    {
        QMessageBox box(QMessageBox::Question, titulo, texto, QMessageBox::NoButton, QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        // Buttons of its own give the Portuguese captions and make Yes the default; any ending
        // other than a click on Sim returns false.
        QPushButton* sim = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
        box.setDefaultButton(sim);
        box.exec();
        return box.clickedButton() == sim;
    }
    int modal(QDialog& dialogo) override { return dialogo.exec(); }
};

ResponderReal g_real;
// Null means the real boxes; the pointer is atomic so a read from any thread sees a whole value.
std::atomic<Responder*> g_atual{nullptr};

} // namespace

void Abortar() { throw Abort(); }

void definirResponder(Responder* r) { g_atual.store(r); }

Responder& responder()
{
    Responder* r = g_atual.load();
    return r ? *r : g_real;
}

namespace {
// A message told from a worker thread (a write of the script update) is shown
// by the application's thread, which owns the windows; the worker goes on.
void mostrar(Icone icone, const QString& titulo, const QString& texto)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // The lambda carries its own copies of icon, title and text; the worker returns at once
        // without waiting for the box.
        QMetaObject::invokeMethod(app, [icone, titulo, texto] { responder().mensagem(icone, titulo, texto); }, Qt::QueuedConnection);
        return;
    }
    responder().mensagem(icone, titulo, texto);
}
} // namespace

void Informar(const QString& texto) { mostrar(Icone::Informacao, QStringLiteral("Informação"), texto); }
void Avisar(const QString& texto) { mostrar(Icone::Aviso, QStringLiteral("Atenção"), texto); }
void Erro(const QString& texto) { mostrar(Icone::Erro, QStringLiteral("Erro"), texto); }
bool Confirmar(const QString& texto) { return responder().pergunta(QStringLiteral("Confirmar"), texto); }
int ModalExecutar(QDialog& dialogo)
{
    // Each modal run is an opening of its own, even of a form kept between runs.
    if (Abertura* a = Abertura::de(dialogo)) a->encerrar();
    return responder().modal(dialogo);
}

void ExcecaoMostrar(const QString& texto)
{
    const QString titulo = QApplication::applicationName().isEmpty() ? QStringLiteral("balcao")
                                                                      : QApplication::applicationName();
    responder().mensagem(Icone::Erro, titulo, texto);
}

void ExcecaoMostrar(const std::exception& e) { ExcecaoMostrar(QString::fromUtf8(e.what())); }

bool Protegido(const std::function<void()>& f)
{
    try {
        f();
        return true;
    } catch (const Abort&) {
        return false;
    } catch (const std::exception& e) {
        ExcecaoMostrar(e);
    } catch (...) {
        ExcecaoMostrar(QStringLiteral("Erro inesperado."));
    }
    return false;
}

bool CampoDeixado(const QEvent* e)
{
    // A null event, or anything but a focus-out, does not count as leaving the field.
    if (!e || e->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason r = static_cast<const QFocusEvent*>(e)->reason();
    return r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason;
}

bool PassoRepetido::executar(const std::function<void()>& f)
{
    bool mostrar = false;
    // The inner handler rethrows the first failure so that Protegido shows it, and turns each
    // later one into Abort so that Protegido stays quiet; an Abort from f passes through untouched
    // and does not mark the step as failing. Example: tick 1 throws (box shown, falhando_ true),
    // ticks 2 and 3 throw (silent), tick 4 runs to its end (falhando_ false), tick 5 throws (box
    // shown again).
    const bool ok = Protegido([&] {
        try {
            f();
        } catch (const Abort&) {
            throw;
        } catch (...) {
            mostrar = !falhando_;
            falhando_ = true;
            if (mostrar) throw;
            throw Abort();
        }
    });
    if (ok) falhando_ = false;
    return ok;
}

} // namespace ui
