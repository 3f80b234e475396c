#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

// Paints every row of the program's lists: a main text, an optional smaller italic second text
// against the right edge, an optional check picture at the left, and a separator line above
// every row but the first. Texts that do not fit end in "…"; the row's tooltip then shows them
// whole.
class QsListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Where a row keeps its second text.
    static constexpr int secondTextRole = Qt::UserRole + 1;
    // An item's unit: the second text then reads "2 × 1 l".
    static constexpr int unitRole = Qt::UserRole + 3;
    // The second text as painted and said, from the row's two roles.
    static QString secondText(const QVariant &second, const QVariant &unit);

    explicit QsListDelegate(QObject *parent = nullptr);
    ~QsListDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The row's texts in full when the row shows either of them cut; empty when both fit.
    QString fullTextIfElided(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

signals:
    void itemClicked(const QModelIndex &index);

public slots:
    void closeAndCommitEditor();

private:
    QIcon checkedIcon;
    QIcon uncheckedIcon;
};
