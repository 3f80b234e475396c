#pragma once

#include "namehistory.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// "Add again…" on the items page: the items of the store's finished lists that the list lacks,
// to tick and add in one go. It lies over the page it belongs to, and the page's own controls
// rest until it closes.
class AddAgainPanel : public QWidget
{
    Q_OBJECT

public:
    explicit AddAgainPanel(QWidget *page);

    void open(const QList<NameHistory::Again> &items);
    void close();
    QList<NameHistory::Again> ticked() const;

signals:
    // Add was pressed with these ticked; the panel is closed already.
    void chosen(const QList<NameHistory::Again> &items);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void toggle(QListWidgetItem *row);
    void addTicked();
    void updateAddButton();
    void setPageResting(bool resting);

    QWidget *page = nullptr;
    QLabel *emptyNote = nullptr;
    QListWidget *list = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QList<QPointer<QWidget>> rested;
};
