#pragma once

#include <QSpinBox>

#include <optional>

// A spin box that keeps what the user typed even when it is not an amount it can take
// ("250", "1,5", "-3"), so the page can say what is wrong with it instead of dropping digits.
// Leaving the field or pressing Return never swaps such text for the last good value.
class AmountSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit AmountSpinBox(QWidget *parent = nullptr);

    // Whether the text is a whole number within the range.
    bool holdsAmount() const;
    // Shows amount as it is, also one outside the range (another device's); such an amount is
    // kept while the text still says it.
    void showAmount(int amount);
    std::optional<int> keptAmount() const;

signals:
    // Every change of the text, also to one that is no amount (textChanged is silent then).
    void typedTextChanged(const QString &text);

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    // Leaves the text alone: the spin box's own fixup drops "," as a thousands separator.
    void fixup(QString &input) const override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::optional<int> kept;
};
