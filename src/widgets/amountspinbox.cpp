#include "amountspinbox.h"

#include "listlogic.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
// Far beyond any amount; only keeps a pasted page of text out of the field.
constexpr int typedLengthLimit = 16;
} // namespace

AmountSpinBox::AmountSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
    connect(lineEdit(), &QLineEdit::textChanged, this, &AmountSpinBox::typedTextChanged);
}

bool AmountSpinBox::holdsAmount() const
{
    return ListLogic::readAmount(text(), minimum(), maximum()).check == ListLogic::Amount::Valid;
}

void AmountSpinBox::showAmount(int amount)
{
    kept.reset();
    setValue(amount);
    if (amount >= minimum() && amount <= maximum())
        return;
    kept = amount;
    lineEdit()->setText(QString::number(amount));
}

std::optional<int> AmountSpinBox::keptAmount() const
{
    if (kept && text().trimmed() == QString::number(*kept))
        return kept;
    return std::nullopt;
}

QValidator::State AmountSpinBox::validate(QString &input, int &pos) const
{
    // Only a plain whole number in the range is taken; the spin box alone would also read
    // "1,5" as 15, taking the decimal comma for a thousands separator.
    const bool amount
        = ListLogic::readAmount(input, minimum(), maximum()).check == ListLogic::Amount::Valid;
    if (amount && QSpinBox::validate(input, pos) == QValidator::Acceptable)
        return QValidator::Acceptable;
    return input.size() <= typedLengthLimit ? QValidator::Intermediate : QValidator::Invalid;
}

void AmountSpinBox::fixup(QString &) const { }

void AmountSpinBox::focusOutEvent(QFocusEvent *event)
{
    if (holdsAmount()) {
        QSpinBox::focusOutEvent(event);
        return;
    }
    // The spin box would put its last good value back; the text stays for the page to judge.
    QCoreApplication::sendEvent(lineEdit(), event);
    QWidget::focusOutEvent(event);
}

void AmountSpinBox::showEvent(QShowEvent *event)
{
    // Being shown would put the last good value back, like leaving the field.
    const QString shown = lineEdit()->text();
    const bool amount = holdsAmount();
    QSpinBox::showEvent(event);
    if (!amount && lineEdit()->text() != shown)
        lineEdit()->setText(shown);
}

void AmountSpinBox::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !holdsAmount()) {
        // Left to the page, whose save then says what is wrong.
        event->ignore();
        return;
    }
    QSpinBox::keyPressEvent(event);
}
