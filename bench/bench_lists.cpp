// Saving 200 new items through the items page and opening the do-shopping page for 500
// items, each beside a baseline that does the same work bare: the inserts in one transaction,
// and the same rows built into a bare list with the row delegate and painted. Run: build with
// -DKESTROVA_BUILD_BENCH=ON, then
//   QT_QPA_PLATFORM=offscreen build/bench/bench_lists
#include "benchclock.h"
#include "qslistdelegate.h"
#include "shopwindowprobe.h"
#include "testhome.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int repetitions = 61;

void exec(const QString &statement)
{
    QSqlQuery query;
    query.exec(statement);
}

void report(const char *what, const SpreadMs &ms, const SpreadMs &baseline)
{
    std::printf("%-40s %7.2f ms (%.2f-%.2f)  baseline %7.2f ms (%.2f-%.2f)  ratio %.2f\n", what,
                ms.median, ms.min, ms.max, baseline.median, baseline.min, baseline.max,
                ms.median / baseline.median);
}

} // namespace

int main(int argc, char *argv[])
{
    TestHome home;
    QApplication app(argc, argv);
    ShopWindow window;
    window.resize(800, 480);
    window.show();
    ShopWindowProbe probe(window);
    exec("insert into shoplist values (1, 'Bench', 0, 1)");
    probe.currentShopListId() = 1;

    // Saving 200 new items.
    const auto clearItems = [] { exec("delete from purchase"); };
    const SpreadMs baselineSave = spreadMs(repetitions, clearItems, [] {
        QSqlDatabase::database().transaction();
        QSqlQuery insert;
        insert.prepare("insert into purchase values (?, ?, ?, ?, ?)");
        for (int i = 1; i <= 200; ++i) {
            insert.addBindValue(i);
            insert.addBindValue(QStringLiteral("Item %1").arg(i));
            insert.addBindValue(1);
            insert.addBindValue(1);
            insert.addBindValue(0);
            insert.exec();
        }
        QSqlDatabase::database().commit();
    });
    auto *items = probe.child<QListWidget>("itemsList");
    const SpreadMs save = spreadMs(
        repetitions,
        [&] {
            clearItems();
            QMetaObject::invokeMethod(&window, "listEditClicked");
            for (int i = 1; i <= 200; ++i) {
                auto *row = new QListWidgetItem(QStringLiteral("Item %1").arg(i));
                row->setData(Qt::UserRole, 0);
                row->setData(Qt::UserRole + 1, 1);
                items->addItem(row);
            }
        },
        [&] { QMetaObject::invokeMethod(&window, "saveShoppingItemsClicked"); });

    // Opening the do-shopping page for 500 items.
    clearItems();
    exec("begin");
    for (int i = 1; i <= 500; ++i)
        exec(QStringLiteral("insert into purchase values (%1, 'Item %1', 1, 2, %2)")
                 .arg(i)
                 .arg(i % 3 == 0 ? 1 : 0));
    exec("commit");
    // The baseline builds the same rows into a bare list with the same delegate and paints it,
    // as the page does; queries alone would leave out the work the page is there for.
    QWidget bare;
    bare.resize(800, 480);
    auto *bareList = new QListWidget(&bare);
    bareList->setItemDelegate(new QsListDelegate(bareList));
    (new QVBoxLayout(&bare))->addWidget(bareList);
    bare.show();
    const SpreadMs baselineOpen = spreadMs(
        repetitions, [] {},
        [&] {
            bareList->clear();
            for (int checkState : { 0, 1 }) {
                QSqlQuery query;
                query.exec(QStringLiteral("select * from purchase where checkstate = %1 and "
                                          "shoplistid = 1")
                               .arg(checkState));
                while (query.next()) {
                    auto *row = new QListWidgetItem(query.value(1).toString());
                    row->setData(Qt::UserRole, query.value(0).toInt());
                    row->setData(Qt::UserRole + 1, query.value(3).toInt());
                    row->setData(Qt::UserRole + 2, 1);
                    row->setData(Qt::CheckStateRole, checkState == 0 ? 0 : 2);
                    bareList->addItem(row);
                }
            }
            QCoreApplication::processEvents();
            bare.repaint();
        });
    const SpreadMs open = spreadMs(
        repetitions, [] {},
        [&] {
            QMetaObject::invokeMethod(&window, "startShopping");
            QCoreApplication::processEvents();
            window.repaint();
        });
    if (bareList->count() != 500) {
        std::fprintf(stderr, "the baseline did not list the 500 items\n");
        return 1;
    }

    if (probe.child<QListWidget>("doShoppingList")->count() != 500) {
        std::fprintf(stderr, "do-shopping page did not list the 500 items\n");
        return 1;
    }
    std::printf("median of %d runs\n", repetitions);
    report("save 200 new items (items page OK)", save, baselineSave);
    report("open do-shopping page with 500 items", open, baselineOpen);
    return 0;
}
