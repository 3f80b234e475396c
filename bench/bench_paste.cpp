// Pasting 1,000 lines: the time from the text to the preview shown (every line read, every row
// in the list and the view painted), beside a baseline that shows the same lines as they are,
// unread, in the same list with the same delegate and painted the same. Pairs are interleaved;
// each figure prints its median and min-max. Aim: under 100 ms to the preview.
// Run: build with -DKESTROVA_BUILD_BENCH=ON, then
//   QT_QPA_PLATFORM=offscreen build/bench/bench_paste
#include "benchclock.h"
#include "pastepreview.h"
#include "qslistdelegate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cstdio>

namespace {

QString pastedText(int lines)
{
    const QStringList kinds { QStringLiteral("☐ 2 × Milk %1 1 l"),
                              QStringLiteral("☑ Bread %1"),
                              QStringLiteral("- 3 x Eggs %1 (box)"),
                              QStringLiteral("500 g flour %1"),
                              QStringLiteral("Tea %1 × 4"),
                              QStringLiteral("* 0 Cake %1"),
                              QStringLiteral("Extra virgin olive oil from Crete %1") };
    QStringList out;
    for (int i = 0; i < lines; ++i)
        out << kinds[i % kinds.size()].arg(i);
    return out.join(QLatin1Char('\n'));
}

// The same page without reading: each line a row as it came, its second text empty.
class BarePreview : public QWidget
{
public:
    BarePreview()
        : summary(new QLabel(this))
        , list(new QListWidget(this))
    {
        list->setItemDelegate(new QsListDelegate(list));
        list->setUniformItemSizes(true);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(summary);
        layout->addWidget(list, 1);
    }
    void showText(const QString &text)
    {
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        list->setUpdatesEnabled(false);
        list->clear();
        for (const QString &line : lines) {
            auto *row = new QListWidgetItem(line.trimmed());
            row->setData(QsListDelegate::secondTextRole, QString());
            row->setData(Qt::AccessibleDescriptionRole, QString());
            list->addItem(row);
        }
        list->setUpdatesEnabled(true);
        summary->setText(QStringLiteral("%1 lines").arg(lines.size()));
    }

    QLabel *summary;
    QListWidget *list;
};

template<typename Page> double timeOnce(Page &page, const QString &text)
{
    QElapsedTimer timer;
    timer.start();
    page.showText(text);
    page.repaint();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString text = pastedText(1000);
    PastePreview preview;
    BarePreview bare;
    for (QWidget *w : { static_cast<QWidget *>(&preview), static_cast<QWidget *>(&bare) }) {
        w->resize(800, 480);
        w->show();
    }
    QApplication::processEvents();
    // Both lists show the same rows: the same font, the same viewport.
    auto *previewList = preview.findChild<QListWidget *>();
    if (!previewList)
        return std::fprintf(stderr, "the preview has no list\n"), 1;
    bare.list->setFont(previewList->font());
    bare.list->setFixedSize(previewList->size());
    bare.adjustSize();
    QApplication::processEvents();
    // Warm: the patterns compiled, the fonts loaded.
    timeOnce(preview, text);
    timeOnce(bare, text);

    const int runs = 31;
    QList<double> ours, base, ratios;
    for (int i = 0; i < runs; ++i) {
        const bool oursFirst = i % 2 == 0;
        const double a = oursFirst ? timeOnce(preview, text) : timeOnce(bare, text);
        const double b = oursFirst ? timeOnce(bare, text) : timeOnce(preview, text);
        ours << (oursFirst ? a : b);
        base << (oursFirst ? b : a);
        ratios << ours.last() / base.last();
        QApplication::processEvents();
    }
    const SpreadMs o = spreadOf(ours), b = spreadOf(base), r = spreadOf(ratios);
    std::printf("lists %dx%d preview, %dx%d baseline\n", previewList->viewport()->width(),
                previewList->viewport()->height(), bare.list->viewport()->width(),
                bare.list->viewport()->height());
    std::printf("paste 1000 lines to the preview: median %.2f ms (min %.2f, max %.2f)\n", o.median,
                o.min, o.max);
    std::printf("baseline, the lines shown unread: median %.2f ms (min %.2f, max %.2f)\n", b.median,
                b.min, b.max);
    std::printf("ratio: median %.2f (min %.2f, max %.2f); %zu items, aim under 100 ms: %s\n",
                r.median, r.min, r.max, size_t(preview.items().size()),
                o.median < 100 ? "held" : "missed");
    return 0;
}
