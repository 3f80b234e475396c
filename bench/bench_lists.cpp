// Saving 200 new items through the items page and opening the do-shopping page for 500
// items, each beside a baseline that does the same work bare: the inserts in one transaction,
// and the same rows built into a bare list with the row delegate, in the page's font and at the
// size of the page's list, and painted. Runs alternate between the two sides; the ratio is
// taken per pair. Run: build with -DKESTROVA_BUILD_BENCH=ON, then
//   QT_QPA_PLATFORM=offscreen build/bench/bench_lists
#include "barelists.h"
#include "benchclock.h"
#include "benchpaint.h"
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

void report(const char *what, const PairedMs &m)
{
    std::printf("%-38s %7.2f ms (%.2f-%.2f)  baseline %7.2f ms (%.2f-%.2f)  ratio %.2f "
                "(%.2f-%.2f)\n",
                what, m.program.median, m.program.min, m.program.max, m.baseline.median,
                m.baseline.min, m.baseline.max, m.ratio.median, m.ratio.min, m.ratio.max);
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
    const TimedSide bareSave { clearItems, [] {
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
                              } };
    // The page is filled and the rows added before the clock starts; OK is what is timed.
    const TimedSide pageSave { [&] {
                                  clearItems();
                                  QMetaObject::invokeMethod(&window, "listEditClicked");
                                  auto *items = probe.child<QListWidget>("itemsList");
                                  for (int i = 1; i <= 200; ++i) {
                                      auto *row
                                          = new QListWidgetItem(QStringLiteral("Item %1").arg(i));
                                      row->setData(Qt::UserRole, 0);
                                      row->setData(Qt::UserRole + 1, 1);
                                      items->addItem(row);
                                  }
                              },
                               [&] {
                                   QMetaObject::invokeMethod(&window, "saveShoppingItemsClicked");
                               } };
    const PairedMs save = pairedMs(repetitions, pageSave, bareSave);
    const int saved = [] {
        QSqlQuery count("select count(*) from purchase where shoplistid = 1");
        return count.next() ? count.value(0).toInt() : -1;
    }();
    if (saved != 200) {
        std::fprintf(stderr, "the page saved %d items, not 200\n", saved);
        return 1;
    }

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
    const TimedSide pageOpen { {}, [&] {
                                  QMetaObject::invokeMethod(&window, "startShopping");
                                  settleAsTheLoopDoes(&window);
                              } };
    pageOpen.work();
    auto *pageList = probe.child<QListWidget>("doShoppingList");
    QWidget bare;
    auto *bareList = new QListWidget(&bare);
    bareList->setItemDelegate(new QsListDelegate(bareList));
    bareList->setFont(pageList->font());
    bareList->setAlternatingRowColors(pageList->alternatingRowColors());
    bareList->setVerticalScrollMode(pageList->verticalScrollMode());
    bareList->setHorizontalScrollBarPolicy(pageList->horizontalScrollBarPolicy());
    bareList->setFixedSize(pageList->size());
    auto *bareLayout = new QVBoxLayout(&bare);
    bareLayout->setContentsMargins(0, 0, 0, 0);
    bareLayout->addWidget(bareList);
    bare.show();
    const TimedSide bareOpen { {}, [&] {
                                  fillBareDoShopping(bareList, 1);
                                  settleAsTheLoopDoes(&bare);
                              } };
    const PairedMs open = pairedMs(repetitions, pageOpen, bareOpen);
    if (bareList->count() != 500) {
        std::fprintf(stderr, "the baseline did not list the 500 items\n");
        return 1;
    }

    if (probe.child<QListWidget>("doShoppingList")->count() != 500) {
        std::fprintf(stderr, "do-shopping page did not list the 500 items\n");
        return 1;
    }
    std::printf("%d interleaved pairs, median (min-max); lists %dx%d page, %dx%d baseline\n",
                repetitions, pageList->viewport()->width(), pageList->viewport()->height(),
                bareList->viewport()->width(), bareList->viewport()->height());
    report("save 200 new items (items page OK)", save);
    report("open do-shopping page with 500 items", open);
    return 0;
}
