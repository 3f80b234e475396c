// The main page's pictures come from the build's renderings: they must look exactly as the
// source files render, and showing them must load no image plugin the program never uses.
#include "picturecache.h"
#include "prerendered.h"
#include "shopwindow.h"
#include "testhome.h"
#include "uidriver.h"

#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>

namespace {

QImage premultiplied(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The shared libraries now mapped into this process whose path contains part.
QStringList mappedLibraries(const QString &part)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return { QStringLiteral("(no /proc/self/maps)") };
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if (line.contains('/') && path.contains(part) && !found.contains(path))
            found << path;
    }
    return found;
}

} // namespace

class TstPictures : public QObject
{
    Q_OBJECT

public:
    explicit TstPictures(TestHome &) { }

private slots:
    // First, while this process has decoded nothing yet: a plugin loaded by another case
    // would stay.
    void startLoadsNoNeedlessImagePlugin();
    void prerenderedEqualsFreshRender_data();
    void prerenderedEqualsFreshRender();
    void mainPageShowsOnlyPrerenderedPictures();
    void mainPageButtonLooksAsItsSource_data();
    void mainPageButtonLooksAsItsSource();
    void otherRatioRendersTheSource();
};

void TstPictures::startLoadsNoNeedlessImagePlugin()
{
    std::unique_ptr<ShopWindow> window(UiDriver::showWindow());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->grab();
    // The program's pictures are PNG and SVG; a reader that probes by content loads the
    // others too, to ask each whether it knows the file.
    for (const char *format : { "libqgif", "libqico", "libqjpeg", "libqtiff", "libqwebp",
                                "libqicns", "libqtga", "libqwbmp" })
        QCOMPARE(mappedLibraries(QString::fromLatin1(format)), QStringList());
}

void TstPictures::prerenderedEqualsFreshRender_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < prerenderedPictureCount; ++i) {
        const PrerenderedPicture &p = prerenderedPictures[i];
        QTest::addRow("%s %dx%d at %d%%", p.path, p.requestedWidth, p.requestedHeight, p.dprPercent)
            << i;
    }
}

// A picture changed in the bundle but not rendered again, or rendered for another size or
// ratio, or stored in another pixel order, shows here.
void TstPictures::prerenderedEqualsFreshRender()
{
    QFETCH(int, index);
    const PrerenderedPicture &p = prerenderedPictures[index];
    const QString path = QString::fromUtf8(p.path);
    const QSize size(p.requestedWidth, p.requestedHeight);
    QImage fresh;
    if (p.kind == PrerenderedPicture::Icon) {
        fresh = QIcon(path).pixmap(size, p.dprPercent / 100.0).toImage();
    } else {
        // As a label's picture was always read: by the reader, at the fitted size.
        QImageReader reader(path);
        reader.setScaledSize(reader.size().scaled(size, Qt::KeepAspectRatio));
        fresh = reader.read();
    }
    fresh = fresh.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The ratio is the icon's to tell; the pixels are compared here.
    fresh.setDevicePixelRatio(1);
    QVERIFY(!fresh.isNull());
    QCOMPARE(QSize(p.width, p.height), fresh.size());
    const QImage stored(reinterpret_cast<const uchar *>(p.pixels), p.width, p.height, p.width * 4,
                        QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(stored, fresh);
}

// Every picture the first page paints is one the build rendered: none is decoded at start.
void TstPictures::mainPageShowsOnlyPrerenderedPictures()
{
    std::unique_ptr<ShopWindow> window(UiDriver::showWindow());
    QVERIFY(window);
    auto *page = window->findChild<QWidget *>(QStringLiteral("mainPage"));
    QVERIFY(page);
    int pictures = 0;
    for (QPushButton *button : page->findChildren<QPushButton *>()) {
        if (button->icon().isNull())
            continue;
        ++pictures;
        QVERIFY2(PictureCache::isPrerendered(button->icon()), qPrintable(button->objectName()));
    }
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (label->pixmap().isNull())
            continue;
        ++pictures;
        QVERIFY2(PictureCache::isPrerendered(label->pixmap()), qPrintable(label->objectName()));
    }
    // Seven buttons and the house; a page that lost its pictures must not pass.
    QCOMPARE(pictures, 8);
}

void TstPictures::mainPageButtonLooksAsItsSource_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("source");
    QTest::addColumn<qreal>("dpr");
    const struct
    {
        const char *button;
        const char *source;
    } buttons[] = {
        { "mainShoppingButton", ":/img/shopping-cart.svg" },
        { "mainReminderButton", ":/img/reminder.svg" },
        { "mainShopsButton", ":/img/market.png" },
        { "mainOptionsButton", ":/img/tools.svg" },
        { "mainExitButton", ":/img/exit.svg" },
        { "mainHelpButton", ":/img/question.png" },
        { "mainAboutButton", ":/img/info.png" },
    };
    for (const auto &b : buttons) {
        for (qreal dpr : { 1.0, 2.0 })
            QTest::addRow("%s at %g", b.button, dpr)
                << QString::fromLatin1(b.button) << QString::fromLatin1(b.source) << dpr;
    }
}

// What the button paints, on a screen of either ratio and in every state the style draws.
void TstPictures::mainPageButtonLooksAsItsSource()
{
    QFETCH(QString, button);
    QFETCH(QString, source);
    QFETCH(qreal, dpr);
    std::unique_ptr<ShopWindow> window(UiDriver::showWindow());
    QVERIFY(window);
    auto *b = window->findChild<QPushButton *>(button);
    QVERIFY(b);
    const QIcon shown = b->icon();
    const QIcon fresh(source);
    for (QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled, QIcon::Active }) {
        const QPixmap got = shown.pixmap(b->iconSize(), dpr, mode);
        const QPixmap want = fresh.pixmap(b->iconSize(), dpr, mode);
        QCOMPARE(got.devicePixelRatio(), want.devicePixelRatio());
        QCOMPARE(premultiplied(got), premultiplied(want));
    }
}

// A screen of a ratio the build did not render for gets the source itself, as sharp as before.
void TstPictures::otherRatioRendersTheSource()
{
    const QString source = QStringLiteral(":/img/shopping-cart.svg");
    const QSize size(96, 96);
    QVERIFY(PictureCache::isPrerendered(PictureCache::icon(source, size, 1.0)));
    const QIcon odd = PictureCache::icon(source, size, 1.5);
    QVERIFY(!odd.isNull());
    QVERIFY(!PictureCache::isPrerendered(odd));
    QCOMPARE(premultiplied(odd.pixmap(size, 1.5)), premultiplied(QIcon(source).pixmap(size, 1.5)));
    // A size the build never rendered is the source too.
    QVERIFY(!PictureCache::isPrerendered(PictureCache::icon(source, QSize(60, 60), 1.0)));
}

KESTROVA_TEST_MAIN(TstPictures)
#include "tst_pictures.moc"
