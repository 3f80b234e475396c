#pragma once

#include <QProxyStyle>

// The platform's style with check box and radio button indicators big enough for a finger.
class FingerStyle : public QProxyStyle
{
    Q_OBJECT

public:
    static constexpr int indicatorSize = 32;

    // One for the whole program, owned by the application object.
    static FingerStyle *instance();

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;

private:
    FingerStyle();
};
