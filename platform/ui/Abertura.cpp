#include "Abertura.h"

#include "Ui.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>

namespace ui {

namespace {

QString fechadaTexto() { return QString::fromUtf8("A janela foi fechada: os dados dela não puderam ser lidos."); }
QString desligadaTexto()
{
    return QString::fromUtf8("Os dados desta janela não puderam ser lidos: o que ela grava fica desligado até serem lidos de novo.");
}

// Whether the form itself leaves o on (a widget's own state, not its parent's).
bool ligado(const QObject* o)
{
    if (const auto* w = qobject_cast<const QWidget*>(o)) return !w->testAttribute(Qt::WA_ForceDisabled);
    if (const auto* a = qobject_cast<const QAction*>(o)) return a->isEnabled();
    return false;
}

void ligar(QObject* o, bool on)
{
    if (auto* w = qobject_cast<QWidget*>(o)) w->setEnabled(on);
    else if (auto* a = qobject_cast<QAction*>(o)) a->setEnabled(on);
}

// The openings still open, oldest first (the screen's thread only).
std::vector<Abertura*>& abertas()
{
    static std::vector<Abertura*> a;
    return a;
}

void retirar(Abertura* a)
{
    auto& v = abertas();
    v.erase(std::remove(v.begin(), v.end(), a), v.end());
}

} // namespace

Abertura::Abertura(QDialog* form, std::function<void()> preparo, QStringList escritas)
    : QObject(form), preparo_(std::move(preparo)), escritas_(std::move(escritas))
{
    setObjectName(QStringLiteral("Abertura"));
    form->installEventFilter(this);
    connect(form, &QDialog::finished, this, [this] { encerrar(); });
}

Abertura::~Abertura() { retirar(this); }

void Abertura::abrir()
{
    aberta_ = true;
    numero_ = numeroNovo();
    retirar(this);
    abertas().push_back(this);
}

void Abertura::encerrar()
{
    aberta_ = false;
    retirar(this);
}

quint64 Abertura::numeroNovo()
{
    static std::atomic<quint64> n{0};
    return ++n;
}

const Abertura* Abertura::emTrabalho()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return nullptr;
    const auto& v = abertas();
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (static_cast<const QWidget*>((*it)->parent())->isVisible()) return *it;
    return v.empty() ? nullptr : v.back();
}

quint64 Abertura::atual()
{
    const Abertura* a = emTrabalho();
    return a ? a->numero_ : 0;
}

bool Abertura::atualPreparando()
{
    const Abertura* a = emTrabalho();
    return a && a->preparando_;
}

Abertura* Abertura::instalar(QDialog* form, std::function<void()> preparo)
{
    return new Abertura(form, std::move(preparo), {});
}

Abertura* Abertura::instalar(QDialog* form, std::function<void()> preparo, QStringList escritas)
{
    return new Abertura(form, std::move(preparo), std::move(escritas));
}

Abertura* Abertura::de(const QDialog& form) { return form.findChild<Abertura*>(QString(), Qt::FindDirectChildrenOnly); }

bool Abertura::eventFilter(QObject* o, QEvent* e)
{
    // A show that arrives while the set-up runs (a set-up that closed its form
    // and showed it again) belongs to the same opening: it runs no set-up, and
    // the form still shown when the set-up ends is that opening's.
    if (e->type() == QEvent::Show && o == parent() && !aberta_ && !preparando_) {
        abrir();
        const quint64 numero = numero_;
        preparar(static_cast<QDialog*>(o));
        // Still shown, it is the same opening, even if its set-up closed and showed it.
        if (static_cast<QWidget*>(o)->isVisible() && !aberta_) {
            abrir();
            numero_ = numero;
        }
    } else if (e->type() == QEvent::EnabledChange && o != parent()) {
        manterDesligado(o);
    }
    return false;
}

void Abertura::preparar(QDialog* form)
{
    struct Volta {
        bool& b;
        ~Volta() { b = false; }
    } volta{preparando_};
    preparando_ = true;
    // A new opening starts with the writes a failed one kept off.
    religar();
    QString falha;
    bool falhou = true;
    try {
        preparo_();
        falhou = false;
    } catch (const Abort&) {
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    } catch (...) {
        falha = QStringLiteral("Erro inesperado.");
    }
    if (!falhou) return;
    lida_ = false;
    const bool fica = !escritas_.isEmpty() && desligar(form);
    if (!falha.isEmpty()) ExcecaoMostrar(falha + QStringLiteral("\n\n") + (fica ? desligadaTexto() : fechadaTexto()));
    if (fica) return;
    // Deferred: closed while it is being shown, a modal run would never return.
    QTimer::singleShot(0, form, [form] {
        if (form->isVisible()) form->reject();
    });
}

bool Abertura::desligar(QDialog* form)
{
    std::vector<QObject*> achados;
    for (const QString& nome : escritas_) {
        QObject* o = form->findChild<QObject*>(nome);
        if (!qobject_cast<QWidget*>(o) && !qobject_cast<QAction*>(o)) {
            qWarning("ui::Abertura: %s has no write named %s", form->metaObject()->className(), qPrintable(nome));
            return false;
        }
        achados.push_back(o);
    }
    desligadas_ = true;
    for (QObject* o : achados) {
        if (ligado(o)) religar_.emplace_back(o);
        forcando_ = true;
        ligar(o, false);
        forcando_ = false;
        if (auto* a = qobject_cast<QAction*>(o)) {
            vigias_.push_back(connect(a, &QAction::enabledChanged, this, [this, a](bool on) {
                if (on) manterDesligado(a);
            }));
        } else {
            o->installEventFilter(this);
        }
    }
    return true;
}

void Abertura::manterDesligado(QObject* o)
{
    // The form turned on a write it keeps off: it stays off and comes back
    // on when the form has read again.
    if (!desligadas_ || forcando_ || !ligado(o)) return;
    bool conhecido = false;
    for (const QPointer<QObject>& p : religar_) conhecido = conhecido || p == o;
    if (!conhecido) religar_.emplace_back(o);
    forcando_ = true;
    ligar(o, false);
    forcando_ = false;
}

void Abertura::religar()
{
    lida_ = true;
    if (!desligadas_) return;
    desligadas_ = false;
    for (const QMetaObject::Connection& c : vigias_) disconnect(c);
    vigias_.clear();
    std::vector<QPointer<QObject>> objetos;
    objetos.swap(religar_);
    for (const QPointer<QObject>& o : objetos)
        if (o) ligar(o, true);
}

void Abertura::lido() { religar(); }

bool Abertura::carregado(const QDialog& form)
{
    const Abertura* a = de(form);
    return !a || a->lida();
}

bool Abertura::permitir(const QObject* escrita)
{
    if (!escrita) return false;
    for (const QObject* o = escrita->parent(); o; o = o->parent()) {
        const auto* form = qobject_cast<const QDialog*>(o);
        const Abertura* a = form ? de(*form) : nullptr;
        if (!a) continue;
        if (!a->desligadas_ || !a->escritas_.contains(escrita->objectName())) return true;
        Informar(desligadaTexto());
        return false;
    }
    return true;
}

} // namespace ui
