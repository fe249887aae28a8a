// The programmed-delivery field: what the operator types, what it holds.
#include "platform/widgets/DataHoraEdit.h"

#include <QTest>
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
    QTest::keyClicks(&e, "05032026");
    EXPECT_EQ(e.date(), QDate(2026, 3, 5));
    e.setDateTime(QDateTime(QDate(2026, 12, 31), QTime(18, 0)));
    EXPECT_EQ(e.text(), "31/12/2026");
    e.limpar();
    QTest::keyClicks(&e, "0503");
    EXPECT_FALSE(e.vazio());
    EXPECT_FALSE(e.date().isValid());
}
