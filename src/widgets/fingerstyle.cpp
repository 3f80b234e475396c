/*
 * Raises check box and radio button indicators to at least indicatorSize and passes every other
 * metric through.
 */
#include "fingerstyle.h"

#include <QCoreApplication>
#include <QPointer>

FingerStyle::FingerStyle() = default;

FingerStyle *FingerStyle::instance()
{
    // The application object deletes the style; QPointer then turns null rather than dangling.
    static QPointer<FingerStyle> style;
    if (!style) {
        style = new FingerStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

int FingerStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                             const QWidget *widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        // A platform size of 20 becomes 32, while 40 stays.
        return qMax(indicatorSize, QProxyStyle::pixelMetric(metric, option, widget));
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
