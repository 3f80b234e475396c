// Renders every page of Kestrova to PNG, in English and Russian, landscape 800x480 and portrait
// 480x800 (named "landscape" and "portrait"), and a phone's 360x720 and 720x360 (named by their
// size), from sample data with long names in a scratch home and map tiles from a local server.
// Run through scripts/screenshots.
#include "mapscore.h"
#include "mapswidget.h"
#include "pagetour.h"
#include "qssettings.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "tileserver.h"

#include <QDir>
#include <QSettings>
#include <QStackedWidget>

#include <cstdio>

namespace {

// Waits until the shown map's engine has nothing in flight, so its tiles are on the picture.
void settle(QWidget *page)
{
    for (MapsWidget *map : page->findChildren<MapsWidget *>()) {
        if (!map->isVisible())
            continue;
        for (int i = 0; i < 200 && !map->core()->isIdle(); ++i)
            QTest::qWait(20);
    }
    QTest::qWait(50);
}

} // namespace

int main(int argc, char *argv[])
{
    TestHome home;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const QString directory
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + "/screenshots";
    QDir().mkpath(directory);
    TileServerFixture tiles;

    bool ok = true;
    const QList<QPair<int, QString>> languages
        = { { 1, QStringLiteral("en") }, { 2, QStringLiteral("ru") } };
    for (const auto &language : languages) {
        for (const QSize size :
             { QSize(800, 480), QSize(480, 800), QSize(360, 720), QSize(720, 360) }) {
            home.wipe();
            QSettings("Orvell", "Kestrova").setValue("TileServer", tiles.address());
            QSettings("Orvell", "Kestrova").setValue("PositionSource", "no-source-for-screenshots");
            QsSettings::instance().setGpsEnabled(true);
            QsSettings::instance().setLanguageId(language.first);
            ShopWindow window;
            window.resize(size);
            window.show();
            if (!QTest::qWaitForWindowExposed(&window))
                return 1;
            ShopWindowProbe probe(window);
            // GPS is on without a receiver, so the GPS pages show their states; the start-up
            // message that says so is not one of the pictures.
            if (probe.page() == ShopWindow::MessagePage)
                probe.showPage(ShopWindow::MainPage);
            PageTour::seed();
            QString shape = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            if (size == QSize(800, 480))
                shape = QStringLiteral("landscape");
            else if (size == QSize(480, 800))
                shape = QStringLiteral("portrait");
            PageTour::walk(window, [&](const QString &stop) {
                QCoreApplication::processEvents();
                if (stop.contains(QLatin1String("map")))
                    settle(probe.stack()->currentWidget());
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(directory, stop, language.second, shape);
                const bool saved = window.grab().save(file);
                std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
                ok &= saved;
            });
        }
    }
    return ok ? 0 : 1;
}
