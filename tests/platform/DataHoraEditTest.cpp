// The programmed-delivery field: what the operator types, what it holds.
#include "platform/widgets/DataHoraEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(DataHoraEdit, TypedTextGivesADateAndTimeOrNothing)
{
    struct Caso {
        const char* texto;
        QDateTime valor;
    };
    const Caso casos[] = {
        {"10/05/2030 10:00:00", QDateTime(QDate(2030, 5, 10), QTime(10, 0))},
        {"10/05/2030 07:29:  ", QDateTime(QDate(2030, 5, 10), QTime(7, 29))},   // seconds left blank
        {"10/05/2030   :  :  ", QDateTime(QDate(2030, 5, 10), QTime(0, 0))},   // a date alone is that day at 00:00
        {"  /  /       :  :  ", QDateTime()},
        {"31/02/2030 10:00:00", QDateTime()},
        {"10/05/20   10:00:00", QDateTime()},
        {"10/05/2030 25:00:00", QDateTime()},
    };
    for (const Caso& c : casos) EXPECT_EQ(DataHoraEdit::Ler(QString::fromLatin1(c.texto)), c.valor) << c.texto;

    DataHoraEdit e;
    EXPECT_TRUE(e.vazio());
    EXPECT_FALSE(e.dateTime().isValid());
    // Twelve digits fill day, month, year, hour and minute in that order, so "100520301000" reads
    // as 10/05/2030 10:00, with the blank seconds taken as zero.
    QTest::keyClicks(&e, "100520301000");
    EXPECT_EQ(e.dateTime(), QDateTime(QDate(2030, 5, 10), QTime(10, 0)));
    EXPECT_FALSE(e.vazio());
    e.limpar();
    EXPECT_TRUE(e.vazio());
}

TEST(DataHoraEdit, DateOnlyFieldHoldsTheDayOrNothing)
{
    DataHoraEdit e;
    e.definirSomenteData();
    // Day comes first: "05032026" is 5 March 2026, not 3 May.
    QTest::keyClicks(&e, "05032026");
    EXPECT_EQ(e.date(), QDate(2026, 3, 5));
    e.setDateTime(QDateTime(QDate(2026, 12, 31), QTime(18, 0)));
    // Once the field is date-only, setDateTime shows just the day and drops the 18:00.
    EXPECT_EQ(e.text(), "31/12/2026");
    e.limpar();
    // A half-typed date leaves the field not empty yet with no valid date, so vazio and date
    // validity have to be checked apart.
    QTest::keyClicks(&e, "0503");
    EXPECT_FALSE(e.vazio());
    EXPECT_FALSE(e.date().isValid());
}

namespace {
// Finds the tool button whose default action is the child action named "acaoCalendario"; returns
// null if either is missing.
QToolButton* botaoCalendario(DataHoraEdit& e)
{
    auto* a = e.findChild<QAction*>("acaoCalendario");
    for (auto* b : e.findChildren<QToolButton*>())
        if (a && b->defaultAction() == a) return b;
    return nullptr;
}
// The calendar's day grid, which takes the arrow and Enter keys; null when no calendar is open.
QTableView* dias(QCalendarWidget* c) { return c ? c->findChild<QTableView*>() : nullptr; }
} // namespace

TEST(DataHoraEdit, TheCalendarOpensOnTheFieldsDayAndFillsTheDayChosen)
{
    struct Caso {
        const char* texto;       // the field before the calendar opens
        bool somenteData;
        int tecla;               // how the operator leaves the calendar
        QString depois;
    };
    const QDate hoje = QDate::currentDate();
    // Each row moves one day right and then leaves with a key: Return or Enter choose that day
    // (31/12/2030 becomes 01/01/2031), and Escape keeps the text as it was.
    const Caso casos[] = {
        {"10/05/2030", true, Qt::Key_Return, "11/05/2030"},
        {"31/12/2030", true, Qt::Key_Enter, "01/01/2031"},
        {"10/05/2030 14:30:00", false, Qt::Key_Return, "11/05/2030 14:30:00"},   // the time typed stays
        {"", true, Qt::Key_Return, hoje.addDays(1).toString("dd/MM/yyyy")},
        {"10/05/2030", true, Qt::Key_Escape, "10/05/2030"},
        {"", true, Qt::Key_Escape, ""},
    };
    for (const Caso& c : casos) {
        DataHoraEdit e;
        if (c.somenteData) e.definirSomenteData();
        e.definirCalendario();
        // Ler on an empty string gives an invalid QDateTime, so the empty rows start with an empty
        // field.
        e.setDateTime(DataHoraEdit::Ler(QString::fromLatin1(c.texto)));
        e.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
        QToolButton* b = botaoCalendario(e);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_NE(e.calendario(), nullptr) << c.texto;
        const QDate antes = DataHoraEdit::Ler(QString::fromLatin1(c.texto)).date();
        // The calendar opens on the field's date, or on today when the field holds none.
        EXPECT_EQ(e.calendario()->selectedDate(), antes.isValid() ? antes : hoje) << c.texto;
        QTest::keyClick(dias(e.calendario()), Qt::Key_Right);
        // An empty field is compared as QString(), which equals the "" of the empty rows.
        EXPECT_EQ(e.vazio() ? QString() : e.text(), QString::fromLatin1(c.texto)) << "browsing does not choose";
        QTest::keyClick(dias(e.calendario()), Qt::Key(c.tecla));
        // Both choosing and Escape close the calendar, so calendario() goes back to null.
        EXPECT_EQ(e.calendario(), nullptr) << c.texto;
        EXPECT_EQ(e.vazio() ? QString() : e.text(), c.depois) << c.texto;
    }
}

TEST(DataHoraEdit, AltDownOpensTheCalendarAndAClickChoosesTheDay)
{
    DataHoraEdit e;
    e.definirSomenteData();
    // Before definirCalendario, Alt+Down opens nothing.
    QTest::keyClick(&e, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(e.calendario(), nullptr) << "a field without the calendar";
    e.definirCalendario();
    e.setDateTime(QDateTime(QDate(2030, 5, 10), QTime()));
    int avisos = 0;
    // The handler runs before the calendar takes its date, so the 1 June set here is what
    // selectedDate shows, not 10 May.
    QObject::connect(&e, &DataHoraEdit::calendarioAbrindo, [&] {
        ++avisos;
        e.setDateTime(QDateTime(QDate(2030, 6, 1), QTime()));   // a caller's proposal shows in the calendar
    });
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    QTest::keyClick(&e, Qt::Key_Down, Qt::AltModifier);
    QCalendarWidget* c = e.calendario();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(avisos, 1);
    EXPECT_EQ(c->selectedDate(), QDate(2030, 6, 1));
    // A click on another day of the month shown.
    QTableView* v = dias(c);
    // Which day sits at row 3, column 3 depends on how June 2030 is laid out in the grid, so the
    // checks below ask only for some valid June date.
    const QModelIndex dia = v->model()->index(3, 3);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(dia).center());
    // One click both chooses the day and closes the calendar.
    EXPECT_EQ(e.calendario(), nullptr);
    EXPECT_TRUE(e.date().isValid());
    EXPECT_EQ(e.date().month(), 6);
    EXPECT_EQ(e.text(), e.date().toString("dd/MM/yyyy"));
}
