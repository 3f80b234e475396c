/*
 * Turns pasted text into rows to look over and keeps the accepted items for the caller. showText
 * has PlainText::read judge the lines, then fills the widget and the taken list in one pass, so
 * items() has the order of the accepted rows. Every call replaces the previous result.
 */
#include "pastepreview.h"

#include "itemunits.h"
#include "qslistdelegate.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

PastePreview::PastePreview(QWidget *parent)
    : QWidget(parent)
    , summary(new QLabel(this))
    , list(new QListWidget(this))
{
    summary->setObjectName(QStringLiteral("pasteSummaryLabel"));
    summary->setWordWrap(true);
    summary->setTextFormat(Qt::PlainText);
    list->setObjectName(QStringLiteral("pastePreviewList"));
    list->setAccessibleName(tr("Items to add and lines refused"));
    list->setItemDelegate(new QsListDelegate(list));
    // The view measures one row and uses that height for the rest, which matters as a paste can
    // give up to 2001 rows.
    list->setUniformItemSizes(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(summary);
    layout->addWidget(list, 1);
}

QString PastePreview::reason(PlainText::Refusal refusal)
{
    using R = PlainText::Refusal;
    // There is no default label, so a compiler that warns about switches can point out a new
    // Refusal without wording.
    switch (refusal) {
    case R::None:
        break;
    case R::Heading:
        return tr("a heading, not an item");
    case R::NoName:
        return tr("no name");
    case R::NameTooLong:
        // The limits in these texts are written out by hand. They match the defaults in
        // PlainText::Limits, which showText reads with, so change both together.
        return tr("name longer than 25 characters");
    case R::AmountOutOfRange:
        return tr("amount not from 1 to 99");
    case R::UnitTooLong:
        return tr("unit longer than 12 characters");
    case R::LineTooLong:
        return tr("line too long");
    case R::TooManyLines:
        return tr("too many lines: the rest is left out");
    }
    return QString();
}

void PastePreview::showText(const QString &text)
{
    const QList<PlainText::Line> lines = PlainText::read(text);
    taken.clear();
    list->setUpdatesEnabled(false);
    list->clear();
    // Refused rows wait here, owned by no widget, until the accepted ones are in; they keep their
    // line order.
    QList<QListWidgetItem *> refused;
    for (const PlainText::Line &line : lines) {
        auto *row = new QListWidgetItem;
        if (line.refusal == PlainText::Refusal::None) {
            taken.append(line.item);
            row->setText(line.item.name);
            const QString amount = ItemUnits::amountText(line.item.amount, line.item.unit);
            row->setData(QsListDelegate::secondTextRole, amount);
            row->setData(Qt::AccessibleDescriptionRole, amount);
            list->addItem(row);
        } else {
            // The pasted text is filled in last, so a "%1" inside it stays as typed instead of
            // taking the line number.
            row->setText(tr("Line %1: %2").arg(line.number).arg(line.text));
            const QString why = reason(line.refusal);
            row->setData(QsListDelegate::secondTextRole, why);
            row->setData(Qt::AccessibleDescriptionRole, tr("refused: %1").arg(why));
            row->setForeground(QColor(176, 0, 0));
            refused.append(row);
        }
    }
    for (QListWidgetItem *row : refused)
        list->addItem(row);
    list->setUpdatesEnabled(true);
    // English has no plural forms file: its two forms are chosen here.
    const int adds = int(taken.size()), refusals = int(refused.size());
    summary->setText(
        (adds == 1 ? tr("%n item to add", nullptr, adds) : tr("%n items to add", nullptr, adds))
        + QStringLiteral(", ")
        + (refusals == 1 ? tr("%n line refused", nullptr, refusals)
                         : tr("%n lines refused", nullptr, refusals)));
}
