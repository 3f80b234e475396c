#pragma once

#include <QFrame>
#include <QSize>
#include <QSizePolicy>
#include <QString>

#include <initializer_list>

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPixmap;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// Small builders every page uses, so the pages share one look.
namespace PageKit {

constexpr QSize actionIconSize(60, 60);
constexpr QSize headerIconSize(40, 40);

// A sunken line; HLine between rows, VLine between columns.
QFrame *separator(QWidget *parent, QFrame::Shape shape = QFrame::HLine);

// A push button with an optional text and an icon from the resource bundle.
QPushButton *button(QWidget *parent, const QString &objectName, const QString &text,
                    const QString &icon, QSize iconSize = actionIconSize);

// A user's name on a button, shown as typed: a bare "&" would mark a shortcut and vanish.
// The button keeps the text in nameProperty too: a name may end in "…" when it is long, a
// command never may, and the text-fit check tells the two apart by it.
constexpr char nameProperty[] = "kestrovaName";
void setNameText(QPushButton *button, const QString &name);
// The name setNameText put on the button.
QString nameText(const QPushButton *button);

// The picture scaled to size (aspect kept, fast); null if it is missing or broken.
QPixmap scaledPicture(const QString &path, QSize size);

// A label showing a picture scaled to size (aspect kept, fast); empty if the picture is missing.
QLabel *picture(QWidget *parent, const QString &objectName, const QString &path, QSize size,
                Qt::Alignment alignment = Qt::AlignCenter);

// A list of the program's kind: rows painted by the row delegate, kinetic scrolling, per-pixel
// scrolling, no horizontal scroll bar, alternating rows.
QListWidget *listWidget(QWidget *page, const QString &objectName);

void setSizePolicy(const QSizePolicy &policy, std::initializer_list<QWidget *> widgets);

// Wrapping labels that share the room: as narrow as their longest word, as tall as their
// lines at the width they get.
void wrapsToWidth(std::initializer_list<QLabel *> labels);

// A page's content in an area that scrolls up and down (kinetically, without a bar) where
// the screen is too low for it, and is simply the content where it is not. The layout keeps
// no margins of its own.
QScrollArea *scrollingContent(QWidget *page, QLayout *content, const QString &objectName);

// Each widget keeps its horizontal policy and shares the page's height.
void growVertically(std::initializer_list<QWidget *> widgets);

// Captions of one form get the width of the widest, so the fields behind them line up.
void alignCaptions(const QFont &font, std::initializer_list<QLabel *> captions);

// The stack's font with its point size moved by delta.
QFont derivedFont(const QWidget *from, int delta);

// Fields of one line are one line tall, however much room their row has.
void oneLineTall(std::initializer_list<QWidget *> fields);

// A check box whose text wraps, in a row of its own at the end of column; the text is its
// accessible name and tool tip, and a click on the text ticks it.
QCheckBox *wrappedCheck(QWidget *content, QVBoxLayout *column, const QString &objectName,
                        const QString &text);

// A check box or radio button whose text wraps, in a label beside it (named after the
// button with "Text"); the text is its accessible name and tool tip, and a click on the text
// chooses it. The row holds the two.
QHBoxLayout *wrappedChoice(QAbstractButton *button, const QString &text, QWidget *parent);

// Check boxes and radio buttons below root get indicators a finger can hit.
void fingerSizedIndicators(QWidget *root);

// A counter beside a name field ("7/25"); over the limit it says so in the warning colour.
// Characters are counted as the user sees them.
QLabel *nameCounter(QLineEdit *field, int limit);

// Whether the field's name is within the limit; when not, its counter already says so and
// the field takes the focus, so a save can simply stop.
bool nameFits(QLineEdit *field, int limit);

} // namespace PageKit
