#pragma once
// A form's set-up runs once per opening. Qt also sends a show event when a
// minimised window is restored (a spontaneous one) and after hide()/show():
// those are not openings, so they run no set-up, send no statement and leave
// every typed field as it is.
#include <QObject>
#include <functional>

class QDialog;

namespace ui {

class Abertura : public QObject {
    Q_OBJECT
public:
    // Installs the set-up on form (the object is a child of the form). The
    // set-up runs inside the event guard, on the first show of each opening,
    // before the form's own showEvent.
    static Abertura* instalar(QDialog* form, std::function<void()> preparo);
    // A set-up that closes its form defers the close (QTimer::singleShot(0,
    // form, &QDialog::reject)): closed while it is being shown, a modal run
    // would never return.
    // The form's Abertura, or nullptr when it has none.
    static Abertura* de(const QDialog& form);

    // True from the set-up of an opening until that opening ends.
    bool aberta() const { return aberta_; }
    // The next show is a new opening. An opening ends when the dialog finishes
    // (accept, reject, done, close) and when it is run again through ModalExecutar.
    void encerrar() { aberta_ = false; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    Abertura(QDialog* form, std::function<void()> preparo);
    std::function<void()> preparo_;
    bool aberta_ = false;
    bool preparando_ = false;
};

} // namespace ui
