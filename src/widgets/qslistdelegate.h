#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

// Paints every row of the program's lists: a main text, an optional smaller italic second text
// in the right-hand third, an optional check picture at the left, and a separator line above
// every row but the first.
class QsListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit QsListDelegate(QObject *parent = nullptr);
    ~QsListDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void itemClicked(const QModelIndex &index);

public slots:
    void closeAndCommitEditor();

private:
    QIcon checkedIcon;
    QIcon uncheckedIcon;
};
