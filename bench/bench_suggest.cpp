// Suggestions while typing an item's name, with 10,000 names in the history: the time from a
// keystroke in the item page's name field to the completions shown (the popup laid out and
// painted), beside a bare QCompleter over the same 10,000 names in a field of the same font,
// typed the same keys in the same run. Pairs alternate which side goes first; the ratio is
// taken per pair. The last lines give the item page's opening, where the history is read again
// after a write (once per change, never per keystroke).
// Run: build with -DKESTROVA_BUILD_BENCH=ON, then
//   QT_QPA_PLATFORM=offscreen build-bench/bench/bench_suggest [runs]
#include "benchclock.h"
#include "database.h"
#include "namehistory.h"
#include "shopwindowprobe.h"
#include "testhome.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace {

constexpr int nameCount = 10000;

// 10,000 distinct names of one to three words, a tenth of them Cyrillic, some accented.
QStringList makeNames()
{
    const QStringList latin = { "ba", "ce", "di", "fo", "gu", "ka",  "le",  "mi",  "no",  "pu",
                                "ra", "se", "ti", "vo", "zu", "bre", "cré", "flo", "grü", "sta" };
    const QStringList cyrillic = { "ма", "ло", "ко", "ры", "ба", "хле", "сы", "чай", "мё", "ду" };
    QStringList names;
    QSet<QString> seen;
    QRandomGenerator random(25);
    while (names.size() < nameCount) {
        const bool ru = names.size() % 10 == 9;
        const QStringList &syllables = ru ? cyrillic : latin;
        QStringList words;
        const int wordCount = 1 + random.bounded(3);
        for (int w = 0; w < wordCount; ++w) {
            QString word;
            const int length = 2 + random.bounded(2);
            for (int s = 0; s < length; ++s)
                word += syllables.at(random.bounded(syllables.size()));
            words << word;
        }
        QString name = words.join(' ');
        name[0] = name.at(0).toUpper();
        if (name.size() > 25 || seen.contains(name))
            continue;
        seen.insert(name);
        names << name;
    }
    return names;
}

// The history: every name in purref, most of them bought at one of five stores, some often.
void fillHistory(const QStringList &names)
{
    QSqlDatabase db = QSqlDatabase::database();
    QSqlQuery q;
    q.exec("insert into magazin values (1, 'Corner shop', 0, NULL)");
    q.exec("insert into shoplist values (1, 'Weekend', 1, 1)");
    q.exec("insert into purchase values (1, 'Milk', 1, 2, 0)");
    NameHistory::ensureTables();
    db.transaction();
    QSqlQuery ref, use;
    ref.prepare("insert into purref values (?, ?, NULL)");
    use.prepare("insert into purrefuse values (?, ?, ?, ?, NULL)");
    QRandomGenerator random(7);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < names.size(); ++i) {
        ref.addBindValue(1000 + i);
        ref.addBindValue(names.at(i));
        ref.exec();
        if (i % 4 == 3)
            continue;
        use.addBindValue(1000 + i);
        use.addBindValue(1 + random.bounded(5));
        use.addBindValue(1 + random.bounded(i % 50 == 0 ? 60 : 6));
        use.addBindValue(now.addDays(-random.bounded(400)).toString(Qt::ISODate));
        use.exec();
    }
    db.commit();
}

// The item page's popup is a window of its own, found by its name; the bare one is the
// completer's.
QWidget *pagePopup()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("itemNameSuggestions"))
            return top;
    }
    return nullptr;
}

void typeKey(QLineEdit *field, QChar c)
{
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// One keystroke after the untimed prefix, until the completions are on the screen.
double keystroke(QLineEdit *field, QWidget *popup, const QString &prefix, QChar key, bool *shown)
{
    popup->hide();
    field->clear();
    for (const QChar c : prefix)
        typeKey(field, c);
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    typeKey(field, key);
    QCoreApplication::processEvents();
    *shown = popup->isVisible();
    if (*shown)
        popup->repaint();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    TestHome home;
    QApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 61;

    const QStringList names = makeNames();
    ShopWindow window;
    window.resize(800, 480);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "the window was never exposed\n");
    fillHistory(names);
    ShopWindowProbe probe(window);
    probe.currentShopListId() = 1;
    QMetaObject::invokeMethod(&window, "listEditClicked");
    QMetaObject::invokeMethod(&window, "addListItemClicked");
    auto *field = probe.child<QLineEdit>("itemNameEdit");

    // The baseline: a bare field with a QCompleter over the same names, in a window of the
    // page's size and the field's font.
    QWidget bare;
    bare.resize(800, 480);
    auto *layout = new QVBoxLayout(&bare);
    auto *bareField = new QLineEdit(&bare);
    bareField->setFont(field->font());
    layout->addWidget(bareField);
    layout->addStretch();
    auto *completer = new QCompleter(names, bareField);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setMaxVisibleItems(7);
    completer->popup()->setFont(field->font());
    bareField->setCompleter(completer);
    bare.show();
    if (!QTest::qWaitForWindowExposed(&bare))
        std::fprintf(stderr, "the bare window was never exposed\n");

    // Keys typed: the second or third letter of a name of the history, or its first.
    QRandomGenerator random(11);
    struct Stroke
    {
        QString prefix;
        QChar key;
    };
    QList<Stroke> strokes;
    while (strokes.size() < runs) {
        const QString name = names.at(random.bounded(names.size()));
        const int at = random.bounded(3);
        if (at >= name.size())
            continue;
        strokes.append({ name.left(at), name.at(at) });
    }

    bool shown = false;
    QWidget *popup = pagePopup();
    QWidget *barePopup = completer->popup();
    keystroke(field, popup, QString(), QChar('b'), &shown); // reads the history once
    keystroke(bareField, barePopup, QString(), QChar('b'), &shown);
    QList<double> a, b, ratio;
    int unshown[2] = { 0, 0 };
    for (int i = 0; i < strokes.size(); ++i) {
        const Stroke &s = strokes.at(i);
        double t[2];
        for (int k = 0; k < 2; ++k) {
            const int which = (i + k) % 2;
            bool seen = false;
            t[which] = keystroke(which == 0 ? field : bareField, which == 0 ? popup : barePopup,
                                 s.prefix, s.key, &seen);
            unshown[which] += seen ? 0 : 1;
        }
        a << t[0];
        b << t[1];
        ratio << t[0] / t[1];
    }
    const SpreadMs sa = spreadOf(a), sb = spreadOf(b), sr = spreadOf(ratio);
    std::printf("%d names, %d keystrokes each side; ms as median (min-max)\n", int(names.size()),
                int(strokes.size()));
    std::printf("%-28s %8s %20s %20s\n", "", "item page", "bare QCompleter", "ratio");
    std::printf("%-28s %8.2f (%5.2f-%6.2f)  %8.2f (%5.2f-%6.2f)  %5.2f (%4.2f-%5.2f)\n",
                "keystroke to completions", sa.median, sa.min, sa.max, sb.median, sb.min, sb.max,
                sr.median, sr.min, sr.max);
    if (unshown[0] + unshown[1] > 0)
        std::printf("(keystrokes that showed no completions: %d on the item page, %d bare)\n",
                    unshown[0], unshown[1]);

    // After a change the item page reads the history again as it opens.
    QList<double> reread, steady;
    for (int i = 0; i < 11; ++i) {
        QMetaObject::invokeMethod(&window, "addShoppingItemCancelClicked");
        QElapsedTimer timer;
        timer.start();
        QMetaObject::invokeMethod(&window, "addListItemClicked");
        QCoreApplication::processEvents();
        steady << timer.nsecsElapsed() / 1e6;
        QSqlQuery touch;
        touch.exec("update purchase set amount = amount where id = 1");
        QMetaObject::invokeMethod(&window, "addShoppingItemCancelClicked");
        timer.start();
        QMetaObject::invokeMethod(&window, "addListItemClicked");
        QCoreApplication::processEvents();
        reread << timer.nsecsElapsed() / 1e6;
    }
    const SpreadMs sc = spreadOf(reread), sd = spreadOf(steady);
    std::printf("%-28s %8.2f (%5.2f-%6.2f)\n", "item page opens, unchanged", sd.median, sd.min,
                sd.max);
    std::printf("%-28s %8.2f (%5.2f-%6.2f)\n", "item page opens after a write", sc.median, sc.min,
                sc.max);
    return 0;
}
