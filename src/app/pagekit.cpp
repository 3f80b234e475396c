#include "pagekit.h"

#include "elidingbutton.h"
#include "fingerstyle.h"
#include "picturecache.h"
#include "qskineticscroller.h"
#include "qslistdelegate.h"
#include "separatorline.h"
#include "textlimits.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// A check box's text that wraps, as a check box's own never does: a long option would widen
// the page past a portrait screen. A click on it ticks the box, as on the box's own text.
class CheckText : public QLabel
{
public:
    CheckText(QAbstractButton *box, QWidget *parent)
        : QLabel(box->accessibleName(), parent)
        , box(box)
    {
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
        setBuddy(box);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (!box || !box->isEnabled())
            return;
        // A radio button's text chooses it, as its own would; it never unchooses it.
        if (qobject_cast<QRadioButton *>(box))
            box->setChecked(true);
        else
            box->toggle();
    }

private:
    QPointer<QAbstractButton> box;
};

} // namespace

namespace PageKit {

QFrame *separator(QWidget *parent, QFrame::Shape shape)
{
    auto *line = new SeparatorLine(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QPushButton *button(QWidget *parent, const QString &objectName, const QString &text,
                    const QString &icon, QSize iconSize)
{
    auto *b = new ElidingButton(text, parent);
    b->setObjectName(objectName);
    if (!icon.isEmpty()) {
        b->setIcon(PictureCache::icon(icon, iconSize, parent->devicePixelRatioF()));
        b->setIconSize(iconSize);
    }
    return b;
}

void setNameText(QPushButton *button, const QString &name)
{
    const QString text = QString(name).replace(QLatin1Char('&'), QLatin1String("&&"));
    button->setText(text);
    button->setProperty(nameProperty, text);
}

QString nameText(const QPushButton *button)
{
    return button->text().replace(QLatin1String("&&"), QLatin1String("&"));
}

QPixmap scaledPicture(const QString &path, QSize size)
{
    return PictureCache::pixmap(path, size);
}

QLabel *picture(QWidget *parent, const QString &objectName, const QString &path, QSize size,
                Qt::Alignment alignment)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setAlignment(alignment);
    label->setPixmap(scaledPicture(path, size));
    return label;
}

QListWidget *listWidget(QWidget *page, const QString &objectName)
{
    auto *list = new QListWidget(page);
    list->setObjectName(objectName);
    list->setItemDelegate(new QsListDelegate(list));
    list->setMovement(QListView::Static);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setAutoScroll(false);
    list->setAlternatingRowColors(true);
    // Parented to the page, so a rebuild of the pages takes it along.
    auto *scroller = new QsKineticScroller(page);
    scroller->attach(list);

    // A screen reader says a row's name and its description: the description is the second
    // text the delegate paints beside the name. Rows of their own kind answer for themselves.
    // Signals are held while it is copied: the view already knows of the change, and a notice
    // per inserted row would lay the list out once per row.
    const auto describe = [list](int first, int last) {
        const QSignalBlocker hold(list->model());
        for (int row = first; row <= last; ++row) {
            QListWidgetItem *item = list->item(row);
            if (item && item->type() == QListWidgetItem::Type)
                item->setData(Qt::AccessibleDescriptionRole,
                              QsListDelegate::secondText(item->data(QsListDelegate::secondTextRole),
                                                         item->data(QsListDelegate::unitRole)));
        }
    };
    QObject::connect(
        list->model(), &QAbstractItemModel::rowsInserted, list,
        [describe](const QModelIndex &, int first, int last) { describe(first, last); });
    QObject::connect(
        list->model(), &QAbstractItemModel::dataChanged, list,
        [describe](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
            if (roles.isEmpty() || roles.contains(QsListDelegate::secondTextRole)
                || roles.contains(QsListDelegate::unitRole))
                describe(from.row(), to.row());
        });
    // Switch access and screen readers choose a row by selecting it, without moving the
    // current row that Select, Edit and Return act on: the chosen row becomes current.
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, list, [list] {
        const QModelIndexList chosen = list->selectionModel()->selectedIndexes();
        if (chosen.size() == 1 && list->selectionModel()->currentIndex() != chosen.first())
            list->selectionModel()->setCurrentIndex(chosen.first(), QItemSelectionModel::NoUpdate);
    });
    return list;
}

void setSizePolicy(const QSizePolicy &policy, std::initializer_list<QWidget *> widgets)
{
    for (QWidget *widget : widgets)
        widget->setSizePolicy(policy);
}

void wrapsToWidth(std::initializer_list<QLabel *> labels)
{
    for (QLabel *label : labels) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
    }
}

QScrollArea *scrollingContent(QWidget *page, QLayout *content, const QString &objectName)
{
    auto *area = new QScrollArea(page);
    area->setObjectName(objectName);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Dragged like every list of the program; a bar would narrow the content on a phone.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *holder = new QWidget;
    content->setContentsMargins(0, 0, 0, 0);
    holder->setLayout(content);
    area->setWidget(holder);
    auto *scroller = new QsKineticScroller(page);
    scroller->attach(area);
    return area;
}

void growVertically(std::initializer_list<QWidget *> widgets)
{
    for (QWidget *widget : widgets) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Preferred);
        widget->setSizePolicy(policy);
    }
}

void alignCaptions(const QFont &font, std::initializer_list<QLabel *> captions)
{
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QLabel *caption : captions)
        width = qMax(width, metrics.horizontalAdvance(caption->text()));
    for (QLabel *caption : captions) {
        caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        caption->setMinimumWidth(width);
    }
}

QFont derivedFont(const QWidget *from, int delta)
{
    QFont font = from->font();
    font.setPointSize(font.pointSize() + delta);
    return font;
}

void oneLineTall(std::initializer_list<QWidget *> fields)
{
    for (QWidget *field : fields) {
        QSizePolicy policy = field->sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Fixed);
        field->setSizePolicy(policy);
    }
}

void fingerSizedIndicators(QWidget *root)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
            button->setStyle(FingerStyle::instance());
    }
}

namespace {

const QColor warningColour(176, 0, 0);

void showCount(QLabel *counter, const QString &text, int limit)
{
    const int count = TextLimits::characterCount(text);
    QPalette palette = counter->parentWidget()->palette();
    if (count <= limit) {
        counter->setText(QStringLiteral("%1/%2").arg(count).arg(limit));
    } else {
        counter->setText(QCoreApplication::translate("ShopWindow", "%1 characters: at most %2 fit")
                             .arg(count)
                             .arg(limit));
        palette.setColor(QPalette::WindowText, warningColour);
    }
    counter->setPalette(palette);
}

} // namespace

QLabel *nameCounter(QLineEdit *field, int limit)
{
    auto *counter = new QLabel(field->parentWidget());
    counter->setObjectName(field->objectName() + QStringLiteral("Counter"));
    counter->setFont(derivedFont(field, -8));
    counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counter->setWordWrap(true);
    counter->setTextFormat(Qt::PlainText);
    // As tall as its lines: beside a field on a low screen the warning takes several.
    counter->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    showCount(counter, field->text(), limit);
    QObject::connect(field, &QLineEdit::textChanged, counter,
                     [counter, limit](const QString &text) { showCount(counter, text, limit); });
    return counter;
}

bool nameFits(QLineEdit *field, int limit)
{
    if (TextLimits::fits(field->text(), limit))
        return true;
    field->setFocus(Qt::OtherFocusReason);
    return false;
}

QHBoxLayout *wrappedChoice(QAbstractButton *button, const QString &text, QWidget *parent)
{
    button->setText(QString());
    button->setAccessibleName(text);
    button->setToolTip(text);
    auto *label = new CheckText(button, parent);
    label->setObjectName(button->objectName() + QStringLiteral("Text"));
    PageKit::wrapsToWidth({ label });
    auto *row = new QHBoxLayout;
    row->addWidget(button, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    return row;
}

QCheckBox *wrappedCheck(QWidget *content, QVBoxLayout *column, const QString &objectName,
                        const QString &text)
{
    auto *box = new QCheckBox(content);
    box->setObjectName(objectName);
    box->setAccessibleName(text);
    // Its text is beside it, in a label of its own.
    box->setToolTip(text);
    auto *label = new CheckText(box, content);
    label->setObjectName(objectName + QStringLiteral("Text"));
    auto *row = new QHBoxLayout;
    row->addWidget(box, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    column->addLayout(row);
    return box;
}

} // namespace PageKit
