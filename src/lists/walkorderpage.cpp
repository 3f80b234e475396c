// The do-shopping page's walking order: the option, the sorting of the unbought rows and the
// hints each tick leaves.
#include "shopwindow.h"

#include "pagekit.h"
#include "walklog.h"
#include "walkorder.h"

#include <QCheckBox>
#include <QListWidgetItem>
#include <QVBoxLayout>

QList<QListWidgetItem *> ShopWindow::walkOrdered(const QList<QListWidgetItem *> &rows)
{
    QStringList names;
    names.reserve(rows.size());
    for (const QListWidgetItem *row : rows)
        names << row->text();
    QList<QListWidgetItem *> ordered;
    ordered.reserve(rows.size());
    for (int index : WalkOrder::order(walkPlaces.placesOf(walkStoreId, walkVisit, names)))
        ordered << rows.at(index);
    return ordered;
}

void ShopWindow::rememberTick(const QString &name, bool bought)
{
    // A hint that could not be written costs only the hint: the tick itself is stored.
    if (!bought) {
        WalkLog::forgetTick(walkStoreId, walkVisit, name);
        return;
    }
    if (walkVisit == 0)
        walkVisit = WalkLog::nextVisit(walkStoreId);
    WalkLog::recordTick(walkStoreId, walkVisit, name);
}

void ShopWindow::buildWalkOrderOption(QWidget *content, QVBoxLayout *column)
{
    column->addWidget(PageKit::separator(content));
    walkOrderCheck = PageKit::wrappedCheck(content, column, QStringLiteral("walkOrderCheck"),
                                           tr("Order items as I walk the store"));
}
