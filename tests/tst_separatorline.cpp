// The page separator paints exactly the pixels of a sunken QFrame line, at every size and in
// both directions, with the colours of the palette it has.
#include "separatorline.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTest>

// Each data row sets up a plain QFrame and a SeparatorLine alike, draws both into images and
// compares them pixel by pixel, so the expected picture comes from QFrame itself and no reference
// image is stored.
class TstSeparatorLine : public QObject
{
    Q_OBJECT

private slots:
    void samePixelsAsTheFrame_data();
    void samePixelsAsTheFrame();
};

namespace {

QImage rendered(QFrame &frame, QSize size, qreal ratio)
{
    frame.resize(size);
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    // Without DrawWindowBackground in the flags, pixels the frame leaves alone keep the magenta
    // fill, which the count of inked pixels relies on.
    frame.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

void TstSeparatorLine::samePixelsAsTheFrame_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("shadow");
    // The enumerators become ints because a value streamed into a row must have exactly its
    // column's type.
    const int h = QFrame::HLine, v = QFrame::VLine, sunken = QFrame::Sunken;
    QTest::newRow("across a page") << h << QSize(688, 3) << false << 1.0 << sunken;
    QTest::newRow("even height") << h << QSize(300, 4) << false << 1.0 << sunken;
    QTest::newRow("one pixel high") << h << QSize(50, 1) << false << 1.0 << sunken;
    // Taller than wide yet still an HLine: the direction must follow the shape, not the longer
    // side.
    QTest::newRow("tall and narrow") << h << QSize(7, 20) << false << 1.0 << sunken;
    QTest::newRow("down a page") << v << QSize(3, 440) << false << 1.0 << sunken;
    QTest::newRow("even width") << v << QSize(6, 100) << false << 1.0 << sunken;
    QTest::newRow("one pixel wide") << v << QSize(1, 60) << false << 1.0 << sunken;
    QTest::newRow("short vertical") << v << QSize(4, 2) << false << 1.0 << sunken;
    QTest::newRow("short horizontal") << h << QSize(1, 4) << false << 1.0 << sunken;
    QTest::newRow("disabled") << h << QSize(200, 3) << true << 1.0 << sunken;
    QTest::newRow("scaled screen") << h << QSize(200, 3) << false << 2.0 << sunken;
    QTest::newRow("raised") << h << QSize(200, 3) << false << 1.0 << int(QFrame::Raised);
}

void TstSeparatorLine::samePixelsAsTheFrame()
{
    QFETCH(int, shape);
    QFETCH(QSize, size);
    QFETCH(bool, disabled);
    QFETCH(qreal, ratio);
    QFETCH(int, shadow);
    // Colours no default palette has, so a swapped or missed role shows.
    QPalette palette;
    // The group number goes into one channel, so a colour from the wrong group shows too: Dark has
    // green 20 for Active, 21 for Disabled and 22 for Inactive.
    for (QPalette::ColorGroup group :
         { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::Dark, QColor(10, 20 + group, 30));
        palette.setColor(group, QPalette::Light, QColor(240, 230 - group, 220));
        palette.setColor(group, QPalette::Mid, QColor(120, 110, 100 + group));
    }
    QFrame frame;
    SeparatorLine line;
    // The cast gives both list elements one type, without which the loop's list could not be
    // deduced.
    for (QFrame *f : { &frame, static_cast<QFrame *>(&line) }) {
        f->setPalette(palette);
        f->setFrameShape(QFrame::Shape(shape));
        f->setFrameShadow(QFrame::Shadow(shadow));
        f->setEnabled(!disabled);
    }
    const QImage expected = rendered(frame, size, ratio);
    const QImage painted = rendered(line, size, ratio);
    // Equal sizes come first, as the loops below use the expected bounds to read both images.
    QCOMPARE(painted.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (painted.pixel(x, y) != expected.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, the frame paints %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(painted.pixel(x, y), 8, 16)
                                     .arg(expected.pixel(x, y), 8, 16)));
    // The frame painted a line here, so the match above is not two blank pictures alike.
    int inked = 0;
    // Counting in the expected image is enough, since any differing pixel has already ended the
    // test.
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            inked += expected.pixelColor(x, y) != QColor(Qt::magenta) ? 1 : 0;
    QVERIFY(inked > 0);
}

QTEST_MAIN(TstSeparatorLine)
#include "tst_separatorline.moc"
