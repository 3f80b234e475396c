/*
 * Paints list rows through QsListDelegate into off-screen images and judges them by their pixels.
 * A Row is turned into a style option and a model index, paintRow hands both to the delegate, and
 * the ink helpers then measure where something was drawn and in which colour. Two tests put the
 * delegate into a real QListWidget instead, to check row geometry and tooltips. The delegate,
 * font, palette and model are shared by the tests, so initTestCase has to run before the others,
 * and a test must fill the model row it paints.
 */
#include "qslistdelegate.h"
#include "testhome.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QStandardItemModel>
#include <QToolTip>

#include <memory>

namespace {

// These colours differ from one another and from the background, so the exact colour of one pixel
// tells which palette role and which colour group it was painted with.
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

// Partly blended edge pixels count as ink too, since anything but exact white does. The column
// must lie inside the image: outside it pixelColor gives an invalid colour, which differs from the
// background and would pass as ink.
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

// The upper bound is exclusive, so the scan starts at to - 1. An empty range gives -1 at once, the
// same answer as a blank one.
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
    // The top is set once, at the first inked row, while the bottom moves down with each later
    // one. Ink on rows 5, 6 and 9 gives (5, 9); blank rows in between do not show in the result.
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = from; x < to; ++x) {
            if (image.pixelColor(x, y) != background) {
                if (top < 0)
                    top = y;
                bottom = y;
                // One inked pixel settles the row, so the rest of its columns need no look.
                break;
            }
        }
    }
    return { top, bottom };
}

// Asks for ink somewhere in each column, not for a solid area, so gaps between rows are fine and a
// single blank column is not. An empty range counts as inked through.
bool inkedThrough(const QImage &image, int from, int to)
{
    for (int x = from; x < to; ++x)
        if (!columnHasInk(image, x))
            return false;
    return true;
}

// QRect::bottom() and right() name the last row and column inside the area, hence the <= in both
// loops. QRect(0, 1, 800, h - 1) thus ends at row h - 1, the last one of the image.
int inkPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != background)
                ++count;
    return count;
}

// The match is exact, so blended pixels are left out. A count equal to the image width therefore
// means an unbroken, solid line in that pixel row.
int pixelsOfColour(const QImage &image, int y, const QColor &colour)
{
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == colour)
            ++count;
    return count;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and feeds a slot from the slot of
// the same name ending in _data, once for each row of that table.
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
    void textRoom_data();
    void textRoom();
    void cutRowShowsTooltip();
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
    // The input for painting one row. The defaults describe an empty, unselected first row without
    // a check square, so a test sets just the fields it is about.
    struct Row
    {
        QString main;
        QString second;
        // Decides whether the row has a check square at its left edge. Without it the check state
        // has no effect: no picture and no strike-out.
        bool checkFlag = false;
        // Uses the numbers of Qt::CheckState: 0 unchecked, 1 partly checked, 2 checked.
        int checkState = 0;
        // The model row to paint. It must stay within 0 to 9, the rows the model has, and 0 is the
        // one that gets no separator.
        int row = 0;
        bool selected = false;
        QPalette::ColorGroup group = QPalette::Active;
    };

    QStyleOptionViewItem optionFor(const Row &row, int width) const;
    // Not const because it writes into the shared model. Two Rows with the same row number share
    // one model row, so the later call overwrites the earlier one.
    QModelIndex indexFor(const Row &row);
    // Several tests count on the default width, with 400 and 799 as fixed columns for the middle
    // and the right edge.
    QImage paintRow(const Row &row, int width = 800);
    // What the icon looks like drawn h by h onto the row's background.
    QImage iconSquare(const QString &path) const;
    // Repeats the delegate's height rule for the test font. The size hint tests check that rule by
    // itself; the painting tests take it as given.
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
    // Checked before the delegate is built, so a bundle that was not linked in fails here and not
    // later as blank check squares.
    QVERIFY(QFile::exists(QStringLiteral(":/img/check-aqua.svg")));
    delegate = std::make_unique<QsListDelegate>();

    font = QFont(QStringLiteral("DejaVu Sans"), 12);
    // Without this glyph in the font itself the blocks could be drawn from a substitute font, and
    // their ink would no longer match the widths measured with QFontMetrics.
    QVERIFY2(QFontMetrics(font).inFont(block), "the test font needs a full block glyph");

    // Normal text and separators have one colour in all groups, while the highlight pair differs
    // between Active and Inactive, so a row painted with the wrong group is noticed.
    palette.setColor(QPalette::All, QPalette::WindowText, textColour);
    palette.setColor(QPalette::Active, QPalette::Highlight, highlightColour);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, highlightedTextColour);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, inactiveHighlightColour);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, inactiveHighlightedTextColour);
}

QStyleOptionViewItem TstListDelegate::optionFor(const Row &row, int width) const
{
    QStyleOptionViewItem option;
    // The row starts at (0, 0), which makes row coordinates and image coordinates the same in all
    // painting tests.
    option.rect = QRect(0, 0, width, rowHeight());
    option.font = font;
    // Setting the font leaves fontMetrics as it was, so both have to be set for the measured and
    // the drawn text to agree.
    option.fontMetrics = QFontMetrics(font);
    option.palette = palette;
    // A colour asked for by role alone is then taken from this group. The state below does not
    // carry State_Active, so the palette is what tells an active row from an inactive one.
    option.palette.setCurrentColorGroup(row.group);
    option.state = QStyle::State_Enabled;
    if (row.selected)
        option.state |= QStyle::State_Selected;
    return option;
}

QModelIndex TstListDelegate::indexFor(const Row &row)
{
    const QModelIndex index = model.index(row.row, 0);
    // All four roles are written on each call, empty values included, so nothing from an earlier
    // test stays behind in a reused row.
    model.setData(index, row.main, Qt::DisplayRole);
    model.setData(index, row.second, Qt::UserRole + 1);
    model.setData(index, row.checkFlag, Qt::UserRole + 2);
    model.setData(index, row.checkState, Qt::CheckStateRole);
    return index;
}

QImage TstListDelegate::paintRow(const Row &row, int width)
{
    QImage image(width, rowHeight(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels. Without the fill, leftover memory would count as ink.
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
    // The pixel comparison in checkPicture needs the same size and the same white ground as the
    // delegate's square. Drawing into a fixed rectangle keeps it h by h even if the icon hands out
    // a smaller pixmap.
    painter.drawPixmap(QRect(0, 0, h, h), QIcon(path).pixmap(h, h));
    return image;
}

void TstListDelegate::sizeHintIsFontHeightPlusNine_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("width");

    // The width changes along with the font size, which shows that it is passed through from the
    // option's rectangle and not a constant.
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
    // The height of 5 fits none of the expected results, so a hint that merely returned the
    // rectangle's size would fail.
    option.rect = QRect(0, 0, width, 5);

    QCOMPARE(delegate->sizeHint(option, model.index(0, 0)),
             QSize(width, QFontMetrics(option.font).height() + 9));
}

void TstListDelegate::listRowsUseTheDelegate()
{
    QListWidget list;
    auto *listDelegate = new QsListDelegate(&list);
    // The view does not take ownership of a delegate; its parent, the list, deletes it.
    list.setItemDelegate(listDelegate);
    QFont pageFont(QStringLiteral("DejaVu Sans"), 22);
    list.setFont(pageFont);
    list.resize(400, 300);
    for (const char *name : { "Milk", "Bread", "Eggs" })
        list.addItem(QString::fromLatin1(name));
    list.show();
    // The item rectangles and the grabbed picture are read from a list that has been laid out and
    // shown, so the window must be up first.
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    const int h = QFontMetrics(pageFont).height() + 9;
    for (int row = 0; row < list.count(); ++row) {
        const QRect rect = list.visualItemRect(list.item(row));
        QCOMPARE(rect.height(), h);
        // Rows sit without spacing: row 2 has to start at exactly 2 * h, which is also where its
        // separator is looked for below.
        QCOMPARE(rect.top(), row * h);
        QCOMPARE(rect.width(), list.viewport()->width());
    }

    // Only the rows below the first have a line along their top edge.
    const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Taken from the list's own palette, since the colours set up in initTestCase apply to painted
    // images and not to this widget.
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

    // Both texts stay empty, so any ink in the image comes from the separator.
    Row item;
    item.row = row;
    const QImage image = paintRow(item);

    QCOMPARE(pixelsOfColour(image, 0, textColour), line ? image.width() : 0);
    // One pixel thin: nothing else in an empty row.
    QCOMPARE(inkPixels(image, QRect(0, 1, image.width(), image.height() - 1)), 0);
}

void TstListDelegate::textRoom_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("checkFlag");
    QTest::addColumn<int>("mainBlocks");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("mainWhole");
    QTest::addColumn<bool>("secondWhole");

    // The last two columns say whether each text is expected to be shown uncut. They also decide
    // whether a tooltip is expected.
    QTest::newRow("short name and amount")
        << 800 << false << 5 << QStringLiteral("3") << true << true;
    QTest::newRow("checked row, short texts")
        << 480 << true << 5 << QStringLiteral("12") << true << true;
    // The name is cut only where the amount needs the room.
    QTest::newRow("long name, amount")
        << 800 << false << 200 << QStringLiteral("99") << false << true;
    // A name wider than two thirds of the row keeps its room; the store gives way.
    QTest::newRow("name fits, long store") << 800 << false << -2 << blocks(100) << true << false;
    // A width of 601 does not divide by four: three quarters are 450 and one quarter is 150 in
    // integer arithmetic, so this row also covers the rounding.
    QTest::newRow("both long") << 601 << false << 200 << blocks(200) << false << false;
    // An empty second text counts as whole. The name is then limited by the room behind the check
    // square alone.
    QTest::newRow("long name alone") << 480 << true << 200 << QString() << false << true;
}

void TstListDelegate::textRoom()
{
    QFETCH(int, width);
    QFETCH(bool, checkFlag);
    QFETCH(int, mainBlocks);
    QFETCH(QString, second);
    QFETCH(bool, mainWhole);
    QFETCH(bool, secondWhole);

    const QFontMetrics metrics(font);
    // The text begins two pixels behind the check square, which is as wide as the row is high.
    const int offset = checkFlag ? rowHeight() + 2 : 0;
    const int room = width - offset;
    // -2: as many blocks as fill 70 % of the row, more than the old two-thirds column.
    if (mainBlocks == -2) {
        mainBlocks = 1;
        // Adds blocks while one more would still stay under the limit. In an 800 pixel row without
        // a check square the limit is 800 * 7 / 10 = 560 pixels.
        while (metrics.horizontalAdvance(blocks(mainBlocks + 1)) < room * 7 / 10)
            ++mainBlocks;
    }
    Row item;
    item.main = blocks(mainBlocks);
    item.second = second;
    item.checkFlag = checkFlag;
    const QImage image = paintRow(item, width);
    const QStyleOptionViewItem option = optionFor(item, width);
    const QModelIndex index = indexFor(item);

    const int mainWidth = metrics.horizontalAdvance(item.main);
    // Rebuilds the font of the second text, because the ellipsis and block widths used as
    // tolerance below must be measured in it.
    QFont italic = font;
    italic.setItalic(true);
    italic.setPointSizeF(font.pointSizeF() - 1);
    const int ellipsis = QFontMetrics(italic).horizontalAdvance(QChar(0x2026));
    const int last = lastInk(image, offset, width);
    // The first blank column serves the failure message alone. The search stops before the last
    // ink, so -1 means there is no gap.
    int gap = -1;
    for (int x = offset; x < last && gap < 0; ++x)
        if (!columnHasInk(image, x))
            gap = x;
    const QString found = QStringLiteral("ink %1 to %2, first blank column %3, name %4 wide")
                              .arg(firstInk(image, offset, width))
                              .arg(last)
                              .arg(gap)
                              .arg(mainWidth);

    // A full block has no margin on its left, so the first ink shows the exact start of the text's
    // rectangle.
    QCOMPARE(firstInk(image, offset, width), offset);
    if (mainWhole) {
        // Every column of the name is inked: nothing of it is cut.
        QVERIFY2(inkedThrough(image, offset, offset + mainWidth), qPrintable(found));
    } else {
        // Cut, but never to less than three quarters of the row.
        QVERIFY2(inkedThrough(image, offset, offset + room * 3 / 4 - 2 * ellipsis),
                 qPrintable(found));
        // The dots of an ellipsis leave blank columns, which is how the cut shows. The range is
        // held to the room because columns beyond the image must not be read.
        QVERIFY2(!inkedThrough(image, offset, offset + qMin(mainWidth, room)), qPrintable(found));
    }
    if (!second.isEmpty()) {
        // The second text ends at the right edge whatever its length.
        QVERIFY2(last >= width - 4, qPrintable(found));
        if (!secondWhole) {
            // A cut one starts right behind a whole name, or else at the last quarter, and
            // runs up to its ellipsis.
            const int from = mainWhole ? offset + mainWidth + 2 : width - room / 4;
            // Right-aligned, it may start up to one glyph later.
            const int slack = QFontMetrics(italic).horizontalAdvance(block) + 2;
            // For the row with width 601 the quarter begins at 601 - 150 = 451. One glyph is
            // allowed at the start, and two ellipsis widths are left out at the right, where blank
            // columns are expected.
            QVERIFY2(inkedThrough(image, from + slack, width - 2 * ellipsis), qPrintable(found));
        }
    } else {
        QVERIFY2(last <= width - 1, qPrintable(found));
    }
    // A cut row carries its whole text in the tooltip; a row that fits has none.
    const QString tip = delegate->fullTextIfElided(option, index);
    // One cut text is enough to bring both into the tooltip: 200 blocks beside "99" give the
    // blocks, a line break and "99".
    if (mainWhole && secondWhole)
        QVERIFY(tip.isEmpty());
    else
        QCOMPARE(tip, second.isEmpty() ? item.main : item.main + QLatin1Char('\n') + second);
}

void TstListDelegate::cutRowShowsTooltip()
{
    QListWidget list;
    list.setItemDelegate(new QsListDelegate(&list));
    list.setFont(QFont(QStringLiteral("DejaVu Sans"), 22));
    list.resize(300, 200);
    const QString name = QStringLiteral("Wholegrain sourdough from the corner bakery");
    list.addItem(name);
    list.addItem(QStringLiteral("Milk"));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // Sends the help event straight to the viewport, so no mouse has to hover and no delay has to
    // pass. The event needs the position in viewport coordinates to find the row and in global
    // ones to place the tip.
    const auto tipAt = [&list](int row) {
        const QPoint at = list.visualItemRect(list.item(row)).center();
        QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The macro evaluates tipAt again on each try, so the event is sent anew until the tip is up.
    // With no second text the tip is the name alone.
    QTRY_COMPARE(tipAt(0), name);
    QToolTip::hideText();
    // Hiding a tip may take a moment. Without this wait the old tip could still be visible and be
    // taken for one of the short row.
    QTRY_VERIFY(!QToolTip::isVisible());
    QCOMPARE(tipAt(1), QString());
}

void TstListDelegate::longTextsStayOnOneCentredLine_data()
{
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("second");

    // The 25 characters times 8 make 200, with many spaces. A text that was allowed to wrap would
    // break at them, which a run of blocks could not show.
    const QString words = QStringLiteral("Bread and butter and jam ").repeated(8);
    QTest::newRow("long main text") << words << QString();
    // A single space leaves no ink of its own but is not empty, so the main text is laid out as
    // one that shares its row.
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
    // The nine extra pixels halve to 4 in integer arithmetic, so ink may lie from row 4 to row h -
    // 5. The painted row is row 0, whose missing separator keeps the top free of other ink.
    const int lineTop = (h - QFontMetrics(font).height()) / 2;
    const QPair<int, int> rows = inkRows(image, 0, image.width());
    const QString found = QStringLiteral("ink rows %1 to %2 in a row of %3")
                              .arg(rows.first)
                              .arg(rows.second)
                              .arg(h);
    QVERIFY2(rows.first >= lineTop, qPrintable(found));
    QVERIFY2(rows.second < h - lineTop, qPrintable(found));
    // Asks for a line of real height. A blank image already fails the first check, since inkRows
    // then gives -1.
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
    // The main text stays empty, so ink in the right-hand part belongs to the second text alone.
    item.second = QStringLiteral("3 kg");
    item.checkFlag = checkFlag;
    item.checkState = checkState;
    const QImage row = paintRow(item);

    // Works out to 1600 / 3 = 533, plus 2, so the compared area runs from column 535 to the right
    // edge. It leaves out the check square, which the expected image does not contain.
    const int left = 800 * 2 / 3 + 2;
    QFont expectedFont = font;
    expectedFont.setItalic(true);
    expectedFont.setPointSizeF(font.pointSizeF() - 1);
    expectedFont.setStrikeOut(struck);
    QImage expected(row.size(), QImage::Format_RGB32);
    expected.fill(background);
    {
        // The painter lives in a block of its own so that it has finished before the image is
        // read.
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(textColour);
        painter.setFont(expectedFont);
        painter.drawText(QRectF(left, 0, 800 - left, rowHeight()), item.second,
                         QTextOption(Qt::AlignRight | Qt::AlignVCenter));
    }

    const QRect secondArea(left, 0, 800 - left, rowHeight());
    // Two blank areas would also be equal, so there has to be some ink before the comparison means
    // anything.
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
    // Only state 2 gets the checked picture; the partly checked state has none of its own.
    QTest::newRow("partly checked counts as unchecked") << true << 1 << unchecked;
    // An empty picture name stands for a square that must stay blank, even though the state says
    // checked.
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
    // Both texts are empty and row 0 has no separator, so the check picture is the sole possible
    // ink in the square.
    const QImage square = paintRow(item).copy(0, 0, h, h);

    if (picture.isEmpty()) {
        QCOMPARE(inkPixels(square, square.rect()), 0);
        return;
    }
    // Guards against a missing picture making both sides blank.
    QVERIFY(QFile::exists(picture));
    // If both files showed the same picture, the comparison below could not tell the right one
    // from the wrong one.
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
    // Skips the check square, whose ink would otherwise be taken for the first dot.
    const int from = checkFlag ? h : 0;
    const int first = firstInk(image, from, 800);
    const int last = lastInk(image, from, 800);
    QVERIFY(first >= 0);
    QVERIFY(last - first > 100);

    int inkedColumns = 0;
    // Six columns at each end are left out for the dots themselves. With ink from 2 to 142 the
    // loop runs from 8 to 135, which is 128 columns, the same as 142 - 2 - 12.
    for (int x = first + 6; x < last - 6; ++x)
        if (columnHasInk(image, x))
            ++inkedColumns;
    QCOMPARE(inkedColumns, struck ? last - first - 12 : 0);
}

void TstListDelegate::selectedRowColours_data()
{
    QTest::addColumn<bool>("selected");
    // The colour group travels as an int and is cast back when the Row is filled.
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
    // Row 1 has a separator. Unselected, it takes the whole top pixel row, so the fill colour is
    // expected 0 times there; selected, the fill takes all 800 pixels.
    item.row = 1;
    item.selected = selected;
    item.group = QPalette::ColorGroup(group);
    const QImage image = paintRow(item);

    const int h = rowHeight();
    const int blockWidth = QFontMetrics(font).horizontalAdvance(block);
    // The fill covers the whole row, the separator line included.
    QCOMPARE(pixelsOfColour(image, 0, fill), selected ? image.width() : 0);
    // Column 400 lies in the free space between the three blocks at either end. The next two
    // checks hit the middle of the first block and a point inside the last one.
    QCOMPARE(image.pixelColor(400, h / 2), fill);
    QCOMPARE(image.pixelColor(blockWidth / 2, h / 2), ink);
    QCOMPARE(image.pixelColor(799 - blockWidth / 2, h / 2), ink);
}

void TstListDelegate::painterStateIsKept()
{
    QImage image(800, rowHeight(), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    // Pen, brush, font and render hint all differ from what the row is drawn with, so a setting
    // the delegate leaves behind would show.
    const QPen pen(Qt::red, 3, Qt::DashLine);
    const QFont ownFont(QStringLiteral("DejaVu Serif"), 17, QFont::Bold);
    painter.setPen(pen);
    painter.setBrush(Qt::green);
    painter.setFont(ownFont);
    painter.setRenderHint(QPainter::TextAntialiasing, false);

    // Check square, strike-out, separator, selection and both texts are switched on together, so
    // one call passes through all these parts of the painting.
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

// The class is declared in this source file, so its moc output has to be included here, after the
// class, for the slots to be found.
KESTROVA_TEST_MAIN(TstListDelegate)

#include "tst_listdelegate.moc"
