#pragma once

#include "database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Fills a Kestrova database the way a long-used one looks: stores in ten categories with
// coordinates, lists bound to the stores, items spread over the lists. One transaction.
namespace BenchData {

inline void fill(const QSqlDatabase &db, int stores, int lists, int items)
{
    KestrovaDb::createTables(db);
    QSqlDatabase(db).transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("insert into category values (?, ?)"));
    for (int i = 1; i <= 10 && stores > 0; ++i) {
        query.addBindValue(i);
        query.addBindValue(QStringLiteral("Category %1").arg(i));
        query.exec();
    }
    query.prepare(QStringLiteral("insert into magazin values (?, ?, ?, NULL)"));
    QSqlQuery coords(db);
    coords.prepare(QStringLiteral("insert into gpscoord values (?, ?, ?, 0)"));
    for (int i = 1; i <= stores; ++i) {
        query.addBindValue(i);
        // Names out of id order, so the sort has work to do.
        query.addBindValue(QStringLiteral("Store %1").arg((i * 7919) % (stores + 1)));
        query.addBindValue(i % 11 == 0 ? QVariant() : QVariant(1 + i % 10));
        query.exec();
        coords.addBindValue(i);
        // Spread over a city, every one well away from the benchmark's positions.
        coords.addBindValue(59.0 + (i % 100) * 0.01);
        coords.addBindValue(10.0 + (i / 100) * 0.01);
        coords.exec();
    }
    query.prepare(QStringLiteral("insert into shoplist values (?, ?, ?, ?)"));
    for (int i = 1; i <= lists; ++i) {
        query.addBindValue(i);
        query.addBindValue(QStringLiteral("List %1").arg((i * 104729) % (lists + 1)));
        // The first lists give every store one; after that every fifth list has no store.
        const bool bound = stores > 0 && (i <= stores || i % 5 != 0);
        query.addBindValue(bound ? 1 + (i - 1) % stores : 0);
        query.addBindValue(1);
        query.exec();
    }
    query.prepare(QStringLiteral("insert into purchase values (?, ?, ?, ?, ?)"));
    for (int i = 1; i <= items; ++i) {
        query.addBindValue(i);
        query.addBindValue(QStringLiteral("Item %1").arg(i));
        query.addBindValue(lists > 0 ? 1 + i % lists : 0);
        query.addBindValue(1 + i % 4);
        query.addBindValue(i % 3 == 0 ? 1 : 0);
        query.exec();
    }
    QSqlDatabase(db).commit();
}

} // namespace BenchData
