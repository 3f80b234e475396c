// What a screen reader hears: every control that can be seen on any page, in either language,
// has a name, and the names the program gives picture-only buttons are translated.
#include "datadir.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QFile>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <memory>

class TstAccessNames : public QObject
{
    Q_OBJECT

public:
    explicit TstAccessNames(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();
    void everyVisibleControlHasAName_data();
    void everyVisibleControlHasAName();
    void picturesOnlyButtonsHaveTooltips();

private:
    // Each page once, and the pages with views of their own in every view.
    void forEveryView(const std::function<void(const QString &where)> &check);
    static bool isControl(const QWidget *w);
    static QString nameOf(QWidget *w);

    TestHome &home;
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

void TstAccessNames::init()
{
    home.wipe();
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

void TstAccessNames::cleanup()
{
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
}

bool TstAccessNames::isControl(const QWidget *w)
{
    // Qt's own inner parts (a spin box's editor, a scroll area's viewport) speak for their owner.
    if (w->objectName().startsWith(QLatin1String("qt_")))
        return false;
    return w->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton *>(w)
        || qobject_cast<const QAbstractItemView *>(w);
}

QString TstAccessNames::nameOf(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

void TstAccessNames::forEveryView(const std::function<void(const QString &where)> &check)
{
    for (int index = 0; index < ShopWindow::PageCount; ++index) {
        // The options page fills its controls as it opens.
        if (index == ShopWindow::OptionsPage)
            QMetaObject::invokeMethod(window, "optionsClicked");
        else
            probe->showPage(index);
        const QString page = probe->stack()->currentWidget()->objectName();
        if (index == ShopWindow::CoordinatesPage) {
            auto *tabs = probe->child<QStackedWidget>("coordsTabStack");
            auto *forms = probe->child<QTabWidget>("manualFormTabs");
            for (int tab = 0; tab < tabs->count(); ++tab) {
                tabs->setCurrentIndex(tab);
                check(page + QStringLiteral(" tab %1").arg(tab));
            }
            tabs->setCurrentIndex(1);
            forms->setCurrentIndex(1);
            check(page + QStringLiteral(" degrees form"));
            forms->setCurrentIndex(0);
        } else if (index == ShopWindow::TrackedStoresPage) {
            auto *views = probe->child<QStackedWidget>("trackedViewStack");
            for (int view = 0; view < views->count(); ++view) {
                views->setCurrentIndex(view);
                check(page + QStringLiteral(" view %1").arg(view));
            }
            views->setCurrentIndex(0);
        } else {
            check(page);
        }
    }
}

void TstAccessNames::everyVisibleControlHasAName_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "langEnglishRadio";
    QTest::newRow("Russian") << "langRussianRadio";
}

void TstAccessNames::everyVisibleControlHasAName()
{
    QFETCH(QString, language);
    const bool russian = language == QLatin1String("langRussianRadio");
    if (russian && !QFile::exists(KestrovaData::directory() + "kestrova_ru.qm"))
        QSKIP("this build reads its translation from a data directory that has none");
    CLICK(window, "mainOptionsButton");
    probe->child<QRadioButton>(language)->setChecked(true);
    CLICK(window, "optionsOkButton");

    const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    QStringList nameless;
    QStringList untranslated;
    int seen = 0;
    forEveryView([&](const QString &where) {
        QWidget *page = probe->stack()->currentWidget();
        for (QWidget *w : page->findChildren<QWidget *>()) {
            if (!w->isVisible() || !isControl(w))
                continue;
            ++seen;
            const QString name = nameOf(w);
            const QString id
                = where + '/' + w->objectName() + '(' + w->metaObject()->className() + ')';
            if (name.trimmed().isEmpty())
                nameless << id + "[" + w->accessibleName() + "]";
            // A name the program chose itself (no text on the control) must be in the language.
            const auto *button = qobject_cast<QAbstractButton *>(w);
            const bool given
                = !w->accessibleName().isEmpty() && !(button && !button->text().isEmpty());
            if (russian && given && !name.contains(cyrillic))
                untranslated << id + '=' + name;
        }
    });
    QVERIFY2(seen > 100, qPrintable(QString::number(seen)));
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join('\n')));
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join('\n')));
}

void TstAccessNames::picturesOnlyButtonsHaveTooltips()
{
    QStringList bare;
    forEveryView([&](const QString &where) {
        QWidget *page = probe->stack()->currentWidget();
        for (auto *b : page->findChildren<QAbstractButton *>()) {
            if (b->isVisible() && b->text().isEmpty() && b->toolTip().isEmpty())
                bare << where + '/' + b->objectName();
        }
    });
    QVERIFY2(bare.isEmpty(), qPrintable(bare.join('\n')));
    // The tooltip says what the name says.
    auto *exit = probe->child<QPushButton>("mainExitButton");
    QCOMPARE(exit->toolTip(), nameOf(exit));
}

KESTROVA_TEST_MAIN(TstAccessNames)
#include "tst_accessnames.moc"
