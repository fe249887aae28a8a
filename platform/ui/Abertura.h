#pragma once
// A form's set-up runs once per opening. Qt also sends a show event when a
// minimised window is restored (a spontaneous one) and after hide()/show():
// those are not openings, so they run no set-up, send no statement and leave
// every typed field as it is.
//
// A set-up that fails (an error, or the silent abort) leaves a form that has
// not read what its writes start from: the operator is told and the form is
// closed, so nothing it would write can overwrite what it never read. A form
// that stays useful without its set-up names at installation the writes it
// keeps off instead (object names of buttons, fields or actions); those stay
// off until the form reads again (`lido()`) or the next opening's set-up works.
// Every road to a named write (its button, a key, a menu entry) asks
// `permitir` before it runs, so a key or a menu never passes a write kept off.
//
// Each opening has a number of its own: a write names the opening the
// operator works in (`atual`), so the operator's retry inside one opening is
// the same attempt and a new opening's write is a new one (platform/db).
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

class QDialog;

namespace ui {

class Abertura : public QObject {
    Q_OBJECT
public:
    // Installs the set-up on form (the object is a child of the form). The
    // set-up runs inside the event guard, on the first show of each opening,
    // before the form's own showEvent.
    static Abertura* instalar(QDialog* form, std::function<void()> preparo);
    // The same, for a form that stays open when its set-up failed, with the
    // objects named in `escritas` kept off. A name the form does not hold
    // closes the form instead.
    static Abertura* instalar(QDialog* form, std::function<void()> preparo, QStringList escritas);
    // A set-up that closes its form defers the close (QTimer::singleShot(0,
    // form, &QDialog::reject)): closed while it is being shown, a modal run
    // would never return.
    // The form's Abertura, or nullptr when it has none.
    static Abertura* de(const QDialog& form);

    // True from the set-up of an opening until that opening ends.
    bool aberta() const { return aberta_; }
    // The next show is a new opening. An opening ends when the dialog finishes
    // (accept, reject, done, close) and when it is run again through ModalExecutar.
    void encerrar();
    // This opening's number, new at each opening and never given twice in a
    // run (0 before the first opening).
    quint64 numero() const { return numero_; }
    // The opening the operator works in: the latest one still open whose form
    // is shown (a dialog opened from another is the later one), else the
    // latest still open; 0 outside every opening and off the screen's thread.
    static quint64 atual();
    // Whether that opening is running its set-up (its writes are the form's
    // own, made at every opening, not the operator's).
    static bool atualPreparando();
    // A number no opening takes, for an opening outside this frame.
    static quint64 numeroNovo();
    ~Abertura() override;

    // False from a failed set-up (the form closed or its writes kept off)
    // until the form reads again or the next opening's set-up works: a form
    // that did not load writes nothing, its close included.
    bool lida() const { return lida_; }
    // The same for form: true when it has no Abertura.
    static bool carregado(const QDialog& form);
    // The form read again what its writes start from: they are on again.
    void lido();
    // The writes this form keeps off when its set-up fails (empty: it closes).
    const QStringList& escritas() const { return escritas_; }
    // Whether the write `escrita` (a named button, field or action of a form)
    // may run: false, the operator told, while the frame keeps it off.
    static bool permitir(const QObject* escrita);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    Abertura(QDialog* form, std::function<void()> preparo, QStringList escritas);
    void preparar(QDialog* form);
    bool desligar(QDialog* form);   // false when a named write is missing
    void religar();
    void manterDesligado(QObject* o);

    std::function<void()> preparo_;
    QStringList escritas_;
    void abrir();
    static const Abertura* emTrabalho();
    bool aberta_ = false;
    quint64 numero_ = 0;
    bool lida_ = true;
    bool preparando_ = false;
    bool desligadas_ = false;
    bool forcando_ = false;
    // The writes the frame turned off, turned on again when the form reads.
    std::vector<QPointer<QObject>> religar_;
    std::vector<QMetaObject::Connection> vigias_;   // the actions watched while off
};

} // namespace ui
