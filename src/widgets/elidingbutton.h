#pragma once

#include <QPushButton>

// A push button whose text ends in "…" when the button is narrower than the text, instead of
// being cut at both ends; hovering shows the whole text then. A layout may shrink it down to
// its icon and a few letters, so a long name never pushes the page wider than the screen.
class ElidingButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ElidingButton(QWidget *parent = nullptr);
    ElidingButton(const QString &text, QWidget *parent = nullptr);

    // The text as drawn now, and whether it had to be cut.
    QString shownText() const;
    bool isElided() const;
    // The text as the user reads it, without shortcut markers.
    QString plainText() const;
    // The icon as drawn now: smaller, or none, where it would otherwise cut the text.
    QSize shownIconSize() const;
    // The narrowest the button shows its whole text in one line, its icon given up.
    int wholeTextWidth() const;
    // The narrowest it shows its whole text at all: in two lines where it may grow taller.
    int narrowestWholeWidth() const;

    QSize minimumSizeHint() const override;
    // A command too long for one line at a width asks for the height of two.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect contentsAt(QSize size) const;
    QSize iconSizeAt(int contents) const;
    int textRoomAt(int contents) const;
    int textRoom() const;
    // The text broken at the space that fits it best into two lines of the room; empty if
    // no break fits.
    QString twoLines(int room, int height) const;
    void updateMinimumWidth();
};
