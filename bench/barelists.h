#pragma once

#include <QListWidget>
#include <QListWidgetItem>
#include <QSqlQuery>
#include <QString>

// The bare do-shopping list both list benchmarks hold the page against: the list's unbought
// items, then its bought ones, with the page's row data, from one plain query each.
inline void fillBareDoShopping(QListWidget *list, int listId)
{
    list->clear();
    for (int checkState : { 0, 1 }) {
        QSqlQuery query;
        query.setForwardOnly(true);
        query.exec(QStringLiteral("select id, name, amount from purchase where checkstate = %1 "
                                  "and shoplistid = %2")
                       .arg(checkState)
                       .arg(listId));
        while (query.next()) {
            auto *row = new QListWidgetItem(query.value(1).toString());
            row->setData(Qt::UserRole, query.value(0).toInt());
            row->setData(Qt::UserRole + 1, query.value(2).toInt());
            row->setData(Qt::UserRole + 2, 1);
            row->setData(Qt::CheckStateRole, checkState == 0 ? 0 : 2);
            list->addItem(row);
        }
    }
}
