#include "plaintext.h"

#include "textlimits.h"

#include <QRegularExpression>
#include <QStringList>

#include <limits>

namespace PlainText {

namespace {

const QChar unchecked(0x2610); // ☐
const QChar checked(0x2611); // ☑

// Units a number in front of or behind a name is read with; anything else travels in
// parentheses.
const char unitWords[] = "g|gr|kg|mg|l|ml|cl|dl|oz|lb|lbs|pc|pcs|pack|packs|can|cans|bottle|"
                         "bottles|box|boxes|bag|bags|jar|jars|г|гр|кг|мг|л|мл|шт|уп|пач|бут";

struct Patterns
{
    QRegularExpression bullet;
    QRegularExpression checkedMark;
    QRegularExpression amountFront; // "2 x Milk", "2× Milk", "2x Milk"
    QRegularExpression bareAmountFront; // "2 Milk"
    QRegularExpression unitFront; // "500 g flour"
    QRegularExpression amountBehind; // "Milk × 2", "Milk x2"
    QRegularExpression unitBehind; // "Milk 1 l"
    QRegularExpression bracketsBehind; // "Milk (pack)"
};

const Patterns &patterns()
{
    using RE = QRegularExpression;
    const auto options = RE::CaseInsensitiveOption | RE::UseUnicodePropertiesOption;
    const QString unit
        = QStringLiteral("\\d+(?:[.,]\\d+)?\\s?(?:%1)").arg(QString::fromUtf8(unitWords));
    static const Patterns p {
        RE(QStringLiteral("^(?:(?:[-*\u2022\u00b7\u2013\u2014+]|\\[[ xX\u2713]?\\]|[\u2610\u2611"
                          "\u2612\u2713\u2714\u2717])\\s*)+"),
           options),
        RE(QStringLiteral("[\u2611\u2612\u2713\u2714]|\\[[xX\u2713]\\]"), options),
        RE(QStringLiteral("^(\\d+)\\s*[x\u00d7*](?:\\s+(.*))?$"), options),
        RE(QStringLiteral("^(\\d+)\\s+(.*)$"), options),
        RE(QStringLiteral("^(%1)\\s+(.*)$").arg(unit), options),
        RE(QStringLiteral("^(.*?)\\s+[x\u00d7*]\\s*(\\d+)$"), options),
        RE(QStringLiteral("^(.*?)\\s+(%1)$").arg(unit), options),
        RE(QStringLiteral("^(.*?)\\s*\\(([^()]*)\\)$"), options),
    };
    return p;
}

int amountOf(const QString &digits)
{
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? n : -1; // more digits than an int holds: out of range all the same
}

// One item line, bullets and marks taken off; the refusal stays None when it reads.
Line readLine(const QString &text, const Limits &limits)
{
    const Patterns &p = patterns();
    Line line;
    line.text = text;
    QString rest = text;
    const QRegularExpressionMatch bullets = p.bullet.match(rest);
    if (bullets.hasMatch()) {
        line.item.bought = p.checkedMark.match(bullets.captured(0)).hasMatch();
        rest = rest.mid(bullets.capturedLength()).trimmed();
    }

    int amount = 1;
    QString unit;
    bool amountFound = false;
    if (const auto m = p.amountFront.match(rest); m.hasMatch()) {
        amount = amountOf(m.captured(1));
        rest = m.captured(2).trimmed();
        amountFound = true;
    } else if (!p.unitFront.match(rest).hasMatch()) {
        // "500 g flour": the number belongs to the unit.
        if (const auto b = p.bareAmountFront.match(rest); b.hasMatch()) {
            amount = amountOf(b.captured(1));
            rest = b.captured(2).trimmed();
            amountFound = true;
        }
    }
    // A unit in parentheses is the unit, even an empty one: what "Share as text" writes for a
    // name that would otherwise lose a part of it to a unit.
    bool unitFound = false;
    if (const auto m = p.bracketsBehind.match(rest); m.hasMatch()) {
        unit = m.captured(2);
        rest = m.captured(1).trimmed();
        unitFound = true;
    } else if (const auto u = p.unitFront.match(rest); u.hasMatch()) {
        unit = u.captured(1);
        rest = u.captured(2).trimmed();
        unitFound = true;
    }
    if (!amountFound) {
        if (const auto m = p.amountBehind.match(rest); m.hasMatch()) {
            amount = amountOf(m.captured(2));
            rest = m.captured(1).trimmed();
        }
    }
    if (!unitFound) {
        if (const auto u = p.unitBehind.match(rest); u.hasMatch()) {
            unit = u.captured(2);
            rest = u.captured(1).trimmed();
        }
    }

    line.item.name = rest.simplified();
    line.item.amount = amount;
    line.item.unit = unit.simplified();
    if (line.item.name.isEmpty())
        line.refusal = Refusal::NoName;
    else if (!TextLimits::fits(line.item.name, limits.nameLength))
        line.refusal = Refusal::NameTooLong;
    else if (amount < limits.minAmount || amount > limits.maxAmount)
        line.refusal = Refusal::AmountOutOfRange;
    else if (!TextLimits::fits(line.item.unit, limits.unitLength))
        line.refusal = Refusal::UnitTooLong;
    return line;
}

bool markedAsItem(const QString &text)
{
    const QRegularExpressionMatch m = patterns().bullet.match(text);
    return m.hasMatch() && m.capturedLength() > 0;
}

} // namespace

QString itemLine(const Item &item)
{
    const QString mark = QString(item.bought ? checked : unchecked) + QLatin1Char(' ');
    const QString amount = QStringLiteral("%1 \u00d7 ").arg(item.amount);
    const QString plain
        = item.unit.isEmpty() ? item.name : item.name + QLatin1Char(' ') + item.unit;
    const QString bracketed = item.name + QStringLiteral(" (%1)").arg(item.unit);
    // The plainest form that reads back the same: a name that starts like an amount gets its
    // amount written even when it is one, a unit (or, for a name whose end would read as one,
    // nothing) that would not read back goes in parentheses.
    const QStringList forms {
        mark + (item.amount == 1 ? QString() : amount) + plain,
        mark + amount + plain,
        mark + (item.amount == 1 ? QString() : amount) + bracketed,
        // The last resort reads back whatever the name: the amount stops a name that starts
        // like one, the parentheses one that ends like a unit or an amount.
        mark + amount + bracketed,
    };
    const Limits loose { 1 << 20, 1 << 20, std::numeric_limits<int>::min(),
                         std::numeric_limits<int>::max() };
    for (const QString &form : forms) {
        const Line back = readLine(form, loose);
        if (back.item.name == item.name && back.item.unit == item.unit
            && back.item.amount == item.amount && back.item.bought == item.bought)
            return form;
    }
    return forms.last();
}

QString listText(const QString &listName, const QString &storeName, const QList<Item> &items)
{
    QStringList lines { listName };
    if (!storeName.isEmpty())
        lines << storeName;
    lines << QString();
    for (const Item &item : items)
        lines << itemLine(item);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QList<Line> read(const QString &text, const Limits &limits)
{
    QList<Line> out;
    const QStringList raw = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // Above the first marked line of a text that marks its items stand its headings.
    int firstMarked = -1;
    for (int i = 0; i < raw.size() && i < maxLines && firstMarked < 0; ++i) {
        if (raw[i].size() <= maxLineLength && markedAsItem(raw[i].trimmed()))
            firstMarked = i;
    }
    int nonBlank = 0;
    for (int i = 0; i < raw.size(); ++i) {
        const QString trimmed = raw[i].trimmed();
        if (trimmed.isEmpty())
            continue;
        Line line;
        line.number = i + 1;
        if (++nonBlank > maxLines) {
            line.refusal = Refusal::TooManyLines;
            line.text = trimmed.left(maxLineLength);
            out.append(line);
            break;
        }
        if (trimmed.size() > maxLineLength) {
            line.refusal = Refusal::LineTooLong;
            line.text = trimmed.left(maxLineLength);
        } else if (i < firstMarked) {
            line.refusal = Refusal::Heading;
            line.text = trimmed;
        } else {
            line = readLine(trimmed, limits);
            line.number = i + 1;
        }
        out.append(line);
    }
    return out;
}

} // namespace PlainText
