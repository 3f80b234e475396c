#pragma once

#include <QList>
#include <QString>

// A list as plain text, out and in: what "Share as text" writes and what "Paste items" reads.
// Both are pure, so what goes out is checked to come back the same.
namespace PlainText {

struct Item
{
    QString name;
    int amount = 1;
    QString unit; // empty: none
    bool bought = false;
};

// The list's name, its store on the next line (when it has one), a blank line, then one line
// per item: "☐ 2 × Milk 1 l", "☑ Bread", "☐ Eggs (box)".
QString listText(const QString &listName, const QString &storeName, const QList<Item> &items);
// One item's line, without the line break.
QString itemLine(const Item &item);

// Why a line of pasted text gives no item.
enum class Refusal {
    None,
    Heading, // a line above the checked items, such as the list's name and store
    NoName,
    NameTooLong,
    AmountOutOfRange,
    UnitTooLong,
    LineTooLong,
    TooManyLines,
};

struct Line
{
    int number = 0; // from 1, counting blank lines too
    QString text; // as pasted, trimmed
    Refusal refusal = Refusal::None;
    Item item; // when refusal is None
};

struct Limits
{
    int nameLength = 25;
    int unitLength = 12;
    int minAmount = 1;
    int maxAmount = 99;
};

// Pasted text is outside input: only so much of it is read.
constexpr int maxLines = 2000;
constexpr int maxLineLength = 200;

// Every non-blank line of text, read as an item or refused with the reason. A line may hold a
// bullet or a check mark, an amount in front ("2 Milk", "2 x Milk", "2× Milk") or behind
// ("Milk × 2"), and a unit behind ("Milk 1 l", "Milk (pack)") or in front ("500 g flour").
QList<Line> read(const QString &text, const Limits &limits = {});

} // namespace PlainText
