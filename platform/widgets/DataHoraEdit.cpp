/*
 * A masked line edit whose text becomes a date and time only when it holds a whole one, with an
 * optional date-only mask, a minimum date applied when the field is left, and a pop-up calendar.
 * Ler is the one parser: dateTime, the focus-out clamping and the calendar's choice all read the
 * text through it, while setDateTime writes a value back in the format of the current mask. The
 * calendar frame lives only while open and is tracked through a QPointer.
 */
#include "DataHoraEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// After the semicolon comes the mask's blank character, a space: an untyped position reads as a
// space, which is how Ler spots an incomplete date.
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
    // The shorter mask holds only the date; setDateTime then writes only the date part to fit it.
    setInputMask(QStringLiteral("99/99/9999; "));
}

QDateTime DataHoraEdit::Ler(const QString& texto)
{
    const QString t = texto.trimmed();
    // The first ten characters are the date; a space among them means a position still blank, so
    // no value.
    const QString data = t.left(10);
    if (data.contains(QLatin1Char(' '))) return {};
    const QDate d = QDate::fromString(data, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid()) return {};
    const QString hora = t.mid(10).trimmed();
    // A time of only blanks and colons is no time: the day at 00:00, as for the date-only mask.
    if (QString(hora).remove(QLatin1Char(':')).trimmed().isEmpty()) return QDateTime(d, QTime(0, 0));
    // Hours and minutes are enough; seconds left blank count as 0.
    QStringList partes = hora.split(QLatin1Char(':'));
    while (partes.size() < 3) partes << QString();
    bool okH = false, okM = false;
    const int h = partes[0].trimmed().toInt(&okH);
    const int m = partes[1].trimmed().toInt(&okM);
    // Seconds that are blank or not a number read as 0; only hours and minutes must parse.
    // Example: "14:30:" gives 14:30:00.
    const int s = partes[2].trimmed().isEmpty() ? 0 : partes[2].trimmed().toInt();
    const QTime tm(h, m, s);
    // Validity is checked after building the QTime, so an hour of 25 or a minute of 60 gives no
    // value rather than a wrapped time.
    if (!okH || !okM || !tm.isValid()) return {};
    return QDateTime(d, tm);
}

QDateTime DataHoraEdit::dateTime() const { return Ler(text()); }

// Empty means nothing typed: only the mask's separators and blanks remain. A half-typed field is
// therefore not vazio while dateTime is still invalid.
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
    // Only a valid date earlier than the minimum is raised, keeping its time; an empty or
    // incomplete text is left as typed.
    if (d.isValid() && minimo_.isValid() && d.date() < minimo_) setDateTime(QDateTime(minimo_, d.time()));
    QLineEdit::focusOutEvent(e);
}

void DataHoraEdit::definirCalendario()
{
    // A second call adds no second button.
    if (comCalendario_) return;
    comCalendario_ = true;
    QAction* a = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    a->setObjectName(QStringLiteral("acaoCalendario"));
    a->setToolTip(QStringLiteral("Calendário (Alt+Seta para baixo)"));
    connect(a, &QAction::triggered, this, &DataHoraEdit::calendarioAbrir);
}

QCalendarWidget* DataHoraEdit::calendario() const
{
    // The frame deletes itself on close and the QPointer then reads null, so a closed calendar
    // counts as none.
    return calendario_ && calendario_->isVisible() ? calendario_->findChild<QCalendarWidget*>() : nullptr;
}

void DataHoraEdit::calendarioAbrir()
{
    // Already open: another Alt+Down or button click does nothing.
    if (calendario()) return;
    emit calendarioAbrindo();
    auto* quadro = new QFrame(this, Qt::Popup);
    quadro->setObjectName(QStringLiteral("calendarioQuadro"));
    quadro->setAttribute(Qt::WA_DeleteOnClose);
    quadro->setFrameShape(QFrame::StyledPanel);
    auto* c = new QCalendarWidget(quadro);
    c->setObjectName(QStringLiteral("calendario"));
    c->setGridVisible(true);
    // The calendar offers no day before the minimum, in step with the clamping done on focus-out.
    if (minimo_.isValid()) c->setMinimumDate(minimo_);
    const QDate atual = date();
    // Starts on the field's day, or today when the field holds no date.
    c->setSelectedDate(atual.isValid() ? atual : QDate::currentDate());
    auto* l = new QVBoxLayout(quadro);
    l->setContentsMargins(1, 1, 1, 1);
    l->addWidget(c);
    // A click and Enter both choose; moving with the arrows only browses.
    connect(c, &QCalendarWidget::clicked, this, &DataHoraEdit::escolher);
    connect(c, &QCalendarWidget::activated, this, &DataHoraEdit::escolher);
    calendario_ = quadro;
    quadro->adjustSize();
    // Placed just under the field's bottom-left corner, in screen coordinates since a popup is a
    // top-level window.
    quadro->move(mapToGlobal(rect().bottomLeft()));
    quadro->show();
    c->setFocus();
}

void DataHoraEdit::escolher(const QDate& d)
{
    const QDateTime antes = dateTime();
    // The time is read before the text changes; a field without a valid value gives 00:00.
    setDateTime(QDateTime(d, antes.isValid() ? antes.time() : QTime(0, 0)));
    if (calendario_) calendario_->close();
    // Focus returns to the field after the popup closes, so typing continues there.
    setFocus();
}

void DataHoraEdit::keyPressEvent(QKeyEvent* e)
{
    // Alt+Down opens the calendar only after definirCalendario; otherwise the key goes to
    // QLineEdit as usual.
    if (comCalendario_ && e->key() == Qt::Key_Down && e->modifiers().testFlag(Qt::AltModifier)) {
        calendarioAbrir();
        return;
    }
    QLineEdit::keyPressEvent(e);
}
