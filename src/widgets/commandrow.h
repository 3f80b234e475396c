#pragma once

#include <QLayout>
#include <QList>

// Command buttons side by side while each has the room for its whole text; a row too narrow
// for them (a phone held upright) breaks into more rows of equal cells, two and two rather
// than three and one, so no command is cut to a stump.
class CommandRow : public QLayout
{
public:
    explicit CommandRow(QWidget *parent = nullptr);
    ~CommandRow() override;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

    // How many buttons stand side by side at this width (margins included).
    int columnsAt(int width) const;

private:
    QList<QLayoutItem *> shown() const;
    int gap() const;
    int cellWidth(int width, int columns) const;
    QList<int> rowHeights(const QList<QLayoutItem *> &items, int columns, int cell) const;

    QList<QLayoutItem *> items;
};
