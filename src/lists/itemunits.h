#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>

// The size or unit an item is bought in ("500 g", "1 l", "pack"), kept in a table of its own
// beside the items, so the items' table stays as every older copy of the program knows it.
namespace ItemUnits {

// Counted as the user sees characters, like the names.
constexpr int maxLength = 12;

// What is stored for what was typed: on one line, without blanks at its ends or doubled.
QString tidy(const QString &typed);

// The amount as a row shows it: "2 × 1 l", or only "2" without a unit.
QString amountText(int amount, const QString &unit);

// Makes the table; an item's unit goes with the item when it is deleted. Called on first use:
// a database whose items never had a unit keeps only its seven tables.
bool ensureTable(const QSqlDatabase &db = QSqlDatabase::database());

// The units of one list's items, by item id; items without one are not in it.
QHash<int, QString> ofList(int listId, const QSqlDatabase &db = QSqlDatabase::database());

// The units of the items of every list of one store, by item id.
QHash<int, QString> ofStore(int storeId, const QSqlDatabase &db = QSqlDatabase::database());

// Every item's unit, by item id.
QHash<int, QString> all(const QSqlDatabase &db = QSqlDatabase::database());

// Sets (or, when empty, clears) one item's unit; the first unit makes the table.
bool set(int itemId, const QString &unit, const QSqlDatabase &db = QSqlDatabase::database());

} // namespace ItemUnits
