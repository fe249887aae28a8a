#pragma once
// Everything the operator is told or asked goes through here, so tests can
// replace the real boxes with a scripted responder.
#include <QString>

class QEvent;
#include <exception>
#include <functional>
#include <type_traits>

class QDialog;
class QWidget;

namespace ui {

enum class Icone { Informacao, Aviso, Erro, Pergunta };

// The silent abort: ends the current event without a message.
struct Abort : std::exception {
    const char* what() const noexcept override { return "Operação abortada"; }
};
[[noreturn]] void Abortar();

class Responder {
public:
    virtual ~Responder() = default;
    virtual void mensagem(Icone icone, const QString& titulo, const QString& texto) = 0;
    // true for Yes.
    virtual bool pergunta(const QString& titulo, const QString& texto) = 0;
    // Runs a dialog modally and returns its result code.
    virtual int modal(QDialog& dialogo) = 0;
};

// nullptr puts the real message boxes back.
void definirResponder(Responder* r);
Responder& responder();

void Informar(const QString& texto);
void Avisar(const QString& texto);
void Erro(const QString& texto);
// The "Confirmar" Yes/No question with a question icon; true on Yes.
bool Confirmar(const QString& texto);
int ModalExecutar(QDialog& dialogo);

// The default exception box: the exception's text in an error box.
void ExcecaoMostrar(const std::exception& e);
void ExcecaoMostrar(const QString& texto);

// The event guard: runs f; the silent abort ends it quietly, any other
// exception shows the default exception box. Returns true when f ran to its end.
bool Protegido(const std::function<void()>& f);

// True for an event that ends the focus in a field because the operator moved
// to another control: not a drop-down opening, nor a dialog or message box
// taking over the window (leave handlers that open one must not run again).
bool CampoDeixado(const QEvent* e);

// A step that a timer repeats (a poll): the first failure shows the default
// exception box, later ones stay quiet until a step works again, so a server
// that is down leaves one box, not one per tick.
class PassoRepetido {
public:
    bool executar(const std::function<void()>& f);
    bool falhando() const { return falhando_; }

private:
    bool falhando_ = false;
};

// Wraps a handler for connect(): the handler runs inside the event guard.
// A handler that takes no arguments may be connected to a signal that has some.
template <class F>
auto guardado(F f)
{
    return [f](auto&&... args) {
        Protegido([&] {
            if constexpr (std::is_invocable_v<const F&, decltype(args)...>) f(args...);
            else f();
        });
    };
}

} // namespace ui
