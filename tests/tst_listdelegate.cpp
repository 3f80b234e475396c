#include "qslistdelegate.h"
#include "testhome.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QStandardItemModel>

#include <memory>

namespace {

const QColor textColour(0, 0, 0);
const QColor highlightColour(0, 0, 200);
const QColor highlightedTextColour(255, 255, 0);
const QColor inactiveHighlightColour(200, 0, 0);
const QColor inactiveHighlightedTextColour(0, 255, 0);
const QColor background(Qt::white);

// A full block inks its whole advance, so the ink of a run of them shows exactly where the
// text's rectangle cuts it off.
const QChar block(0x2588);

QString blocks(int count)
{
    return QString(count, block);
}

bool columnHasInk(const QImage &image, int x)
{
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) != background)
            return true;
    return false;
}

// First and last column in [from, to) with any pixel that is not the background; -1 when none.
int firstInk(const QImage &image, int from, int to)
{
    for (int x = from; x < to; ++x)
        if (columnHasInk(image, x))
            return x;
    return -1;
}

int lastInk(const QImage &image, int from, int to)
{
    for (int x = to - 1; x >= from; --x)
        if (columnHasInk(image, x))
            return x;
    return -1;
}

// Top and bottom pixel row with ink within the columns [from, to); (-1, -1) when none.
QPair<int, int> inkRows(const QImage &image, int from, int to)
{
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = from; x < to; ++x) {
            if (image.pixelColor(x, y) != background) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return { top, bottom };
}

int inkPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != background)
                ++count;
    return count;
}

int pixelsOfColour(const QImage &image, int y, const QColor &colour)
{
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == colour)
            ++count;
    return count;
}

} // namespace

class TstListDelegate : public QObject
{
    Q_OBJECT

public:
    explicit TstListDelegate(TestHome &) { }

private slots:
    void initTestCase();

    void sizeHintIsFontHeightPlusNine_data();
    void sizeHintIsFontHeightPlusNine();
    void listRowsUseTheDelegate();

    void separatorOnlyAboveLaterRows_data();
    void separatorOnlyAboveLaterRows();
    void mainTextColumns_data();
    void mainTextColumns();
    void secondTextAlignment_data();
    void secondTextAlignment();
    void longTextsStayOnOneCentredLine_data();
    void longTextsStayOnOneCentredLine();
    void secondTextIsItalicOnePointSmaller_data();
    void secondTextIsItalicOnePointSmaller();
    void checkPicture_data();
    void checkPicture();
    void checkedMainTextIsStruckOut_data();
    void checkedMainTextIsStruckOut();
    void selectedRowColours_data();
    void selectedRowColours();
    void painterStateIsKept();

private:
    struct Row
    {
        QString main;
        QString second;
        bool checkFlag = false;
        int checkState = 0;
        int row = 0;
        bool selected = false;
        QPalette::ColorGroup group = QPalette::Active;
    };

    QStyleOptionViewItem optionFor(const Row &row, int width) const;
    QModelIndex indexFor(const Row &row);
    QImage paintRow(const Row &row, int width = 800);
    // What the icon looks like drawn h by h onto the row's background.
    QImage iconSquare(const QString &path) const;
    int rowHeight() const { return QFontMetrics(font).height() + 9; }

    QFont font;
    QPalette palette;
    QStandardItemModel model { 10, 1 };
    // Made once the pictures are registered, since it loads them when built.
    std::unique_ptr<QsListDelegate> delegate;
};

void TstListDelegate::initTestCase()
{
    // The pictures live in a static library; nothing else here pulls their bundle in.
    Q_INIT_RESOURCE(kestrova);
    QVERIFY(QFile::exists(QStringLiteral(":/img/check-aqua.svg")));
    delegate = std::make_unique<QsListDelegate>();

    font = QFont(QStringLiteral("DejaVu Sans"), 12);
    QVERIFY2(QFontMetrics(font).inFont(block), "the test font needs a full block glyph");

    palette.setColor(QPalette::All, QPalette::WindowText, textColour);
    palette.setColor(QPalette::Active, QPalette::Highlight, highlightColour);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, highlightedTextColour);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, inactiveHighlightColour);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, inactiveHighlightedTextColour);
}

QStyleOptionViewItem TstListDelegate::optionFor(const Row &row, int width) const
{
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, rowHeight());
    option.font = font;
    option.fontMetrics = QFontMetrics(font);
    option.palette = palette;
    option.palette.setCurrentColorGroup(row.group);
    option.state = QStyle::State_Enabled;
    if (row.selected)
        option.state |= QStyle::State_Selected;
    return option;
}

QModelIndex TstListDelegate::indexFor(const Row &row)
{
    const QModelIndex index = model.index(row.row, 0);
    model.setData(index, row.main, Qt::DisplayRole);
    model.setData(index, row.second, Qt::UserRole + 1);
    model.setData(index, row.checkFlag, Qt::UserRole + 2);
    model.setData(index, row.checkState, Qt::CheckStateRole);
    return index;
}

QImage TstListDelegate::paintRow(const Row &row, int width)
{
    QImage image(width, rowHeight(), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    // A view's painter carries the view's font, which is also the option's.
    painter.setFont(font);
    delegate->paint(&painter, optionFor(row, width), indexFor(row));
    return image;
}

QImage TstListDelegate::iconSquare(const QString &path) const
{
    const int h = rowHeight();
    QImage image(h, h, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.drawPixmap(QRect(0, 0, h, h), QIcon(path).pixmap(h, h));
    return image;
}

void TstListDelegate::sizeHintIsFontHeightPlusNine_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("width");

    QTest::newRow("small font, wide row") << 9 << 800;
    QTest::newRow("list font") << 12 << 480;
    QTest::newRow("page font") << 22 << 800;
}

void TstListDelegate::sizeHintIsFontHeightPlusNine()
{
    QFETCH(int, pointSize);
    QFETCH(int, width);

    QStyleOptionViewItem option;
    option.font = QFont(QStringLiteral("DejaVu Sans"), pointSize);
    option.fontMetrics = QFontMetrics(option.font);
    option.rect = QRect(0, 0, width, 5);

    QCOMPARE(delegate->sizeHint(option, model.index(0, 0)),
             QSize(width, QFontMetrics(option.font).height() + 9));
}

void TstListDelegate::listRowsUseTheDelegate()
{
    QListWidget list;
    auto *listDelegate = new QsListDelegate(&list);
    list.setItemDelegate(listDelegate);
    QFont pageFont(QStringLiteral("DejaVu Sans"), 22);
    list.setFont(pageFont);
    list.resize(400, 300);
    for (const char *name : { "Milk", "Bread", "Eggs" })
        list.addItem(QString::fromLatin1(name));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    const int h = QFontMetrics(pageFont).height() + 9;
    for (int row = 0; row < list.count(); ++row) {
        const QRect rect = list.visualItemRect(list.item(row));
        QCOMPARE(rect.height(), h);
        QCOMPARE(rect.top(), row * h);
        QCOMPARE(rect.width(), list.viewport()->width());
    }

    // Only the rows below the first have a line along their top edge.
    const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor line = list.palette().color(QPalette::WindowText);
    QCOMPARE(pixelsOfColour(shot, 0, line), 0);
    QCOMPARE(pixelsOfColour(shot, h, line), shot.width());
    QCOMPARE(pixelsOfColour(shot, 2 * h, line), shot.width());
}

void TstListDelegate::separatorOnlyAboveLaterRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("line");

    QTest::newRow("first row") << 0 << false;
    QTest::newRow("second row") << 1 << true;
    QTest::newRow("a later row") << 7 << true;
}

void TstListDelegate::separatorOnlyAboveLaterRows()
{
    QFETCH(int, row);
    QFETCH(bool, line);

    Row item;
    item.row = row;
    const QImage image = paintRow(item);

    QCOMPARE(pixelsOfColour(image, 0, textColour), line ? image.width() : 0);
    // One pixel thin: nothing else in an empty row.
    QCOMPARE(inkPixels(image, QRect(0, 1, image.width(), image.height() - 1)), 0);
}

void TstListDelegate::mainTextColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("checkFlag");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("expectedLast");

    // A blank second text takes no ink but still claims the right-hand third.
    const QString blank = QStringLiteral(" ");
    QTest::newRow("whole width") << 800 << false << QString() << 799;
    QTest::newRow("with second text") << 800 << false << blank << 800 - 268 - 1;
    QTest::newRow("check picture, whole width") << 800 << true << QString() << 799;
    QTest::newRow("check picture and second text") << 800 << true << blank << 800 - 268 - 1;
    // 601 / 3 is 200 in integer division.
    QTest::newRow("odd width") << 601 << false << blank << 601 - 202 - 1;
}

void TstListDelegate::mainTextColumns()
{
    QFETCH(int, width);
    QFETCH(bool, checkFlag);
    QFETCH(QString, second);
    QFETCH(int, expectedLast);

    Row item;
    item.main = blocks(200);
    item.second = second;
    item.checkFlag = checkFlag;
    const QImage image = paintRow(item, width);

    const int h = rowHeight();
    // The picture, if any, fills [0, h); the text starts two pixels after it.
    const int from = checkFlag ? h : 0;
    QCOMPARE(firstInk(image, from, width), checkFlag ? h + 2 : 0);
    QCOMPARE(lastInk(image, from, width), expectedLast);
}

void TstListDelegate::secondTextAlignment_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("rightAligned");

    // Measured in the option's font, not in the smaller italic it is drawn in.
    const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 12));
    int wide = 1;
    while (metrics.horizontalAdvance(blocks(wide)) < 800 / 3)
        ++wide;

    QTest::newRow("amount") << 800 << QStringLiteral("3") << true;
    QTest::newRow("just narrower than a third") << 800 << blocks(wide - 1) << true;
    QTest::newRow("a third wide") << 800 << blocks(wide) << false;
    QTest::newRow("long name") << 800 << blocks(60) << false;
    QTest::newRow("long name, odd width") << 601 << blocks(60) << false;
}

void TstListDelegate::secondTextAlignment()
{
    QFETCH(int, width);
    QFETCH(QString, second);
    QFETCH(bool, rightAligned);

    Row item;
    item.second = second;
    const QImage image = paintRow(item, width);

    const int column = 2 * width / 3 + 2;
    const int first = firstInk(image, 0, width);
    const int last = lastInk(image, 0, width);
    const QString found = QStringLiteral("ink from %1 to %2").arg(first).arg(last);
    if (rightAligned) {
        QVERIFY2(last >= width - 4, qPrintable(found));
        QVERIFY2(first >= column + 10, qPrintable(found));
    } else {
        // A text that fits is not clipped, and the italic slant leans one pixel past its
        // rectangle's left edge at the bottom.
        QVERIFY2(qAbs(first - column) <= 1, qPrintable(found));
    }
}

void TstListDelegate::longTextsStayOnOneCentredLine_data()
{
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("second");

    const QString words = QStringLiteral("Bread and butter and jam ").repeated(8);
    QTest::newRow("long main text") << words << QString();
    QTest::newRow("long main text beside a second text") << words << QStringLiteral(" ");
    QTest::newRow("long second text") << QString() << words;
}

void TstListDelegate::longTextsStayOnOneCentredLine()
{
    QFETCH(QString, main);
    QFETCH(QString, second);

    Row item;
    item.main = main;
    item.second = second;
    const QImage image = paintRow(item);

    // One line of text has the font's height; the other nine pixels are split above and below.
    const int h = rowHeight();
    const int lineTop = (h - QFontMetrics(font).height()) / 2;
    const QPair<int, int> rows = inkRows(image, 0, image.width());
    const QString found = QStringLiteral("ink rows %1 to %2 in a row of %3")
                              .arg(rows.first)
                              .arg(rows.second)
                              .arg(h);
    QVERIFY2(rows.first >= lineTop, qPrintable(found));
    QVERIFY2(rows.second < h - lineTop, qPrintable(found));
    QVERIFY2(rows.second - rows.first >= QFontMetrics(font).height() / 2, qPrintable(found));
}

void TstListDelegate::secondTextIsItalicOnePointSmaller_data()
{
    QTest::addColumn<bool>("checkFlag");
    QTest::addColumn<int>("checkState");
    QTest::addColumn<bool>("struck");

    QTest::newRow("plain row") << false << 0 << false;
    QTest::newRow("unchecked row") << true << 0 << false;
    QTest::newRow("checked row") << true << 2 << true;
}

void TstListDelegate::secondTextIsItalicOnePointSmaller()
{
    QFETCH(bool, checkFlag);
    QFETCH(int, checkState);
    QFETCH(bool, struck);

    Row item;
    item.second = QStringLiteral("3 kg");
    item.checkFlag = checkFlag;
    item.checkState = checkState;
    const QImage row = paintRow(item);

    const int left = 800 * 2 / 3 + 2;
    QFont expectedFont = font;
    expectedFont.setItalic(true);
    expectedFont.setPointSizeF(font.pointSizeF() - 1);
    expectedFont.setStrikeOut(struck);
    QImage expected(row.size(), QImage::Format_RGB32);
    expected.fill(background);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(textColour);
        painter.setFont(expectedFont);
        painter.drawText(QRectF(left, 0, 800 - left, rowHeight()), item.second,
                         QTextOption(Qt::AlignRight | Qt::AlignVCenter));
    }

    const QRect secondArea(left, 0, 800 - left, rowHeight());
    QVERIFY(inkPixels(row, secondArea) > 0);
    QCOMPARE(row.copy(secondArea), expected.copy(secondArea));
}

void TstListDelegate::checkPicture_data()
{
    QTest::addColumn<bool>("checkFlag");
    QTest::addColumn<int>("checkState");
    QTest::addColumn<QString>("picture");

    const QString checked = QStringLiteral(":/img/check-aqua.svg");
    const QString unchecked = QStringLiteral(":/img/uncheck-aqua.svg");
    QTest::newRow("checked") << true << 2 << checked;
    QTest::newRow("unchecked") << true << 0 << unchecked;
    QTest::newRow("partly checked counts as unchecked") << true << 1 << unchecked;
    QTest::newRow("no check flag") << false << 2 << QString();
}

void TstListDelegate::checkPicture()
{
    QFETCH(bool, checkFlag);
    QFETCH(int, checkState);
    QFETCH(QString, picture);

    const int h = rowHeight();
    Row item;
    item.checkFlag = checkFlag;
    item.checkState = checkState;
    const QImage square = paintRow(item).copy(0, 0, h, h);

    if (picture.isEmpty()) {
        QCOMPARE(inkPixels(square, square.rect()), 0);
        return;
    }
    // Guards against a missing picture making both sides blank.
    QVERIFY(QFile::exists(picture));
    QVERIFY(iconSquare(QStringLiteral(":/img/check-aqua.svg"))
            != iconSquare(QStringLiteral(":/img/uncheck-aqua.svg")));
    QVERIFY(inkPixels(square, square.rect()) > h * h / 4);
    QCOMPARE(square, iconSquare(picture));
}

void TstListDelegate::checkedMainTextIsStruckOut_data()
{
    QTest::addColumn<bool>("checkFlag");
    QTest::addColumn<int>("checkState");
    QTest::addColumn<bool>("struck");

    QTest::newRow("checked") << true << 2 << true;
    QTest::newRow("unchecked") << true << 0 << false;
    QTest::newRow("partly checked") << true << 1 << false;
    QTest::newRow("state without check flag") << false << 2 << false;
}

void TstListDelegate::checkedMainTextIsStruckOut()
{
    QFETCH(bool, checkFlag);
    QFETCH(int, checkState);
    QFETCH(bool, struck);

    // Two dots far apart: only a line through the text inks the gap between them.
    Row item;
    item.main = QStringLiteral(".") + QString(30, QLatin1Char(' ')) + QStringLiteral(".");
    item.checkFlag = checkFlag;
    item.checkState = checkState;
    const QImage image = paintRow(item);

    const int h = rowHeight();
    const int from = checkFlag ? h : 0;
    const int first = firstInk(image, from, 800);
    const int last = lastInk(image, from, 800);
    QVERIFY(first >= 0);
    QVERIFY(last - first > 100);

    int inkedColumns = 0;
    for (int x = first + 6; x < last - 6; ++x)
        if (columnHasInk(image, x))
            ++inkedColumns;
    QCOMPARE(inkedColumns, struck ? last - first - 12 : 0);
}

void TstListDelegate::selectedRowColours_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("group");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("ink");

    QTest::newRow("not selected") << false << int(QPalette::Active) << background << textColour;
    QTest::newRow("selected") << true << int(QPalette::Active) << highlightColour
                              << highlightedTextColour;
    QTest::newRow("selected in an inactive window")
        << true << int(QPalette::Inactive) << inactiveHighlightColour
        << inactiveHighlightedTextColour;
}

void TstListDelegate::selectedRowColours()
{
    QFETCH(bool, selected);
    QFETCH(int, group);
    QFETCH(QColor, fill);
    QFETCH(QColor, ink);

    Row item;
    item.main = blocks(3);
    item.second = blocks(3);
    item.row = 1;
    item.selected = selected;
    item.group = QPalette::ColorGroup(group);
    const QImage image = paintRow(item);

    const int h = rowHeight();
    const int blockWidth = QFontMetrics(font).horizontalAdvance(block);
    // The fill covers the whole row, the separator line included.
    QCOMPARE(pixelsOfColour(image, 0, fill), selected ? image.width() : 0);
    QCOMPARE(image.pixelColor(400, h / 2), fill);
    QCOMPARE(image.pixelColor(blockWidth / 2, h / 2), ink);
    QCOMPARE(image.pixelColor(799 - blockWidth / 2, h / 2), ink);
}

void TstListDelegate::painterStateIsKept()
{
    QImage image(800, rowHeight(), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    const QPen pen(Qt::red, 3, Qt::DashLine);
    const QFont ownFont(QStringLiteral("DejaVu Serif"), 17, QFont::Bold);
    painter.setPen(pen);
    painter.setBrush(Qt::green);
    painter.setFont(ownFont);
    painter.setRenderHint(QPainter::TextAntialiasing, false);

    Row item;
    item.main = QStringLiteral("Milk");
    item.second = QStringLiteral("2");
    item.checkFlag = true;
    item.checkState = 2;
    item.row = 3;
    item.selected = true;
    delegate->paint(&painter, optionFor(item, 800), indexFor(item));

    QCOMPARE(painter.pen(), pen);
    QCOMPARE(painter.brush(), QBrush(Qt::green));
    QCOMPARE(painter.font(), ownFont);
    QVERIFY(!painter.testRenderHint(QPainter::TextAntialiasing));
    QVERIFY(!painter.hasClipping());
}

KESTROVA_TEST_MAIN(TstListDelegate)

#include "tst_listdelegate.moc"
