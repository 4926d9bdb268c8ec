#pragma once

// Where the main window's layout puts its controls, for the tests that
// check them in the widgets and on screen.

#include <QRect>
#include <QString>
#include <QTest>

inline void mainWindowLayoutRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("layout");
    QTest::newRow("player") << "plejer" << QRect(35, 30, 245, 240);
    QTest::newRow("film button") << "Button1" << QRect(300, 30, 215, 22);
    QTest::newRow("time button") << "Button2" << QRect(300, 70, 215, 22);
}
