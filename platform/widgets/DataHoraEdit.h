#pragma once
// A date-and-time field that may stay empty: a masked line edit
// ("dd/mm/aaaa hh:mm:ss"). Empty or incomplete, it holds no value, so no date
// has to stand for "nothing chosen".
#include <QDate>
#include <QDateTime>
#include <QLineEdit>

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

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    QDate minimo_;
    bool somenteData_ = false;
};
