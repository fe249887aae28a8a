#include "DataHoraEdit.h"

#include <QFocusEvent>

namespace {
const QString kMascara = QStringLiteral("99/99/9999 99:99:99; ");
const QString kFormato = QStringLiteral("dd/MM/yyyy HH:mm:ss");
}

DataHoraEdit::DataHoraEdit(QWidget* parent) : QLineEdit(parent)
{
    setInputMask(kMascara);
}

void DataHoraEdit::definirSomenteData()
{
    somenteData_ = true;
    setInputMask(QStringLiteral("99/99/9999; "));
}

QDateTime DataHoraEdit::Ler(const QString& texto)
{
    const QString t = texto.trimmed();
    const QString data = t.left(10);
    if (data.contains(QLatin1Char(' '))) return {};
    const QDate d = QDate::fromString(data, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid()) return {};
    const QString hora = t.mid(10).trimmed();
    if (QString(hora).remove(QLatin1Char(':')).trimmed().isEmpty()) return QDateTime(d, QTime(0, 0));
    // Hours and minutes are enough; seconds left blank count as 0.
    QStringList partes = hora.split(QLatin1Char(':'));
    while (partes.size() < 3) partes << QString();
    bool okH = false, okM = false;
    const int h = partes[0].trimmed().toInt(&okH);
    const int m = partes[1].trimmed().toInt(&okM);
    const int s = partes[2].trimmed().isEmpty() ? 0 : partes[2].trimmed().toInt();
    const QTime tm(h, m, s);
    if (!okH || !okM || !tm.isValid()) return {};
    return QDateTime(d, tm);
}

QDateTime DataHoraEdit::dateTime() const { return Ler(text()); }

bool DataHoraEdit::vazio() const
{
    QString t = text();
    t.remove(QLatin1Char('/')).remove(QLatin1Char(':'));
    return t.trimmed().isEmpty();
}

void DataHoraEdit::setDateTime(const QDateTime& d)
{
    if (!d.isValid()) {
        clear();
        return;
    }
    setText(d.toString(somenteData_ ? QStringLiteral("dd/MM/yyyy") : kFormato));
}

void DataHoraEdit::focusOutEvent(QFocusEvent* e)
{
    const QDateTime d = dateTime();
    if (d.isValid() && minimo_.isValid() && d.date() < minimo_) setDateTime(QDateTime(minimo_, d.time()));
    QLineEdit::focusOutEvent(e);
}
