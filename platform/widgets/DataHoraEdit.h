#pragma once
// A date-and-time field that may stay empty: a masked line edit
// ("dd/mm/aaaa hh:mm:ss"). Empty or incomplete, it holds no value, so no date
// has to stand for "nothing chosen".
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>

class QCalendarWidget;
class QFrame;

class DataHoraEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DataHoraEdit(QWidget* parent = nullptr);
    // A date field ("dd/mm/aaaa"): the value is that day at 00:00.
    void definirSomenteData();
    QDate date() const { return dateTime().date(); }

    // Invalid while the field is empty or does not hold a whole date and time;
    // a date without a time is that day at 00:00.
    QDateTime dateTime() const;
    bool vazio() const;
    void setDateTime(const QDateTime& d);   // invalid: empties the field
    void limpar() { setDateTime(QDateTime()); }
    // A date typed earlier than this becomes this date when the field is left.
    void setMinimumDate(const QDate& d) { minimo_ = d; }
    QDate minimumDate() const { return minimo_; }

    // The text as the value: empty, or "dd/MM/yyyy HH:mm:ss".
    static QDateTime Ler(const QString& texto);

    // A button at the field's end (or Alt+Down) opens a calendar on the
    // field's day (today when empty); the day chosen there fills the field,
    // keeping a time already typed. Escape or a click outside leaves it as it was.
    void definirCalendario();
    void calendarioAbrir();
    // The calendar while it is open, else null.
    QCalendarWidget* calendario() const;

signals:
    // Just before the calendar reads the field: the caller may still change it.
    void calendarioAbrindo();

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void escolher(const QDate& d);
    QPointer<QFrame> calendario_;
    bool comCalendario_ = false;
    QDate minimo_;
    bool somenteData_ = false;
};
