// Saving 200 new items through the items page and opening the do-shopping page for 500
// items, each beside a baseline that does the same database work with bare queries in one
// transaction. Run: build with -DKESTROVA_BUILD_BENCH=ON, then
//   QT_QPA_PLATFORM=offscreen build/bench/bench_lists
#include "benchclock.h"
#include "shopwindowprobe.h"
#include "testhome.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlQuery>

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

void report(const char *what, double ms, double baselineMs)
{
    std::printf("%-44s %8.2f ms   baseline %8.2f ms   ratio %.2f\n", what, ms, baselineMs,
                ms / baselineMs);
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
    const double baselineSave = medianMs(repetitions, clearItems, [] {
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
    const double save = medianMs(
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
    const double baselineOpen = medianMs(repetitions, [] {
        for (int checkState : { 0, 1 }) {
            QSqlQuery query;
            query.exec(QStringLiteral("select * from purchase where checkstate = %1 and "
                                      "shoplistid = 1")
                           .arg(checkState));
            while (query.next())
                query.value(1).toString();
        }
    });
    const double open
        = medianMs(repetitions, [&] { QMetaObject::invokeMethod(&window, "startShopping"); });

    if (probe.child<QListWidget>("doShoppingList")->count() != 500) {
        std::fprintf(stderr, "do-shopping page did not list the 500 items\n");
        return 1;
    }
    std::printf("median of %d runs\n", repetitions);
    report("save 200 new items (items page OK)", save, baselineSave);
    report("open do-shopping page with 500 items", open, baselineOpen);
    return 0;
}
