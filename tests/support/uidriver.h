#pragma once

#include "shopwindow.h"

#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

// Taps on the window the way a user would: a button must be on the shown page and enabled.
namespace UiDriver {

inline bool click(QWidget *root, const QString &name)
{
    auto *button = root->findChild<QAbstractButton *>(name);
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

inline bool tapRow(QWidget *root, const QString &listName, int row)
{
    auto *list = root->findChild<QListWidget *>(listName);
    if (!list || !list->isVisible() || row < 0 || row >= list->count())
        return false;
    list->scrollToItem(list->item(row));
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    return true;
}

inline QStringList rowTexts(QWidget *root, const QString &listName)
{
    QStringList texts;
    if (auto *list = root->findChild<QListWidget *>(listName)) {
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
    }
    return texts;
}

// A window at the landscape size the pages are drawn for, shown and exposed; null if the
// platform never showed it.
inline ShopWindow *showWindow()
{
    auto *window = new ShopWindow;
    window->resize(800, 480);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        delete window;
        return nullptr;
    }
    return window;
}

} // namespace UiDriver

// Reads of the window's database, as a test checks what a user's action wrote.
namespace Sql {

inline QVariant value(const QString &statement)
{
    QSqlQuery query;
    if (!query.exec(statement) || !query.next())
        return QVariant();
    return query.value(0);
}

inline QStringList column(const QString &statement)
{
    QStringList values;
    QSqlQuery query;
    query.exec(statement);
    while (query.next())
        values << query.value(0).toString();
    return values;
}

} // namespace Sql

#define CLICK(root, name) QVERIFY2(UiDriver::click(root, name), qPrintable(QString(name)))
#define TAP_ROW(root, list, row)                                                                   \
    QVERIFY2(UiDriver::tapRow(root, list, row), qPrintable(QString("%1 row %2").arg(list).arg(row)))
