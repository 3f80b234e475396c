#pragma once

#include <QLabel>

// A short notice over the window that goes away by itself.
class TransientBanner : public QLabel
{
    Q_OBJECT

public:
    // Shows text over the top of parent for timeoutMs milliseconds, then deletes itself.
    static TransientBanner *information(QWidget *parent, const QString &text, int timeoutMs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TransientBanner(QWidget *parent, const QString &text);
    void place();
};
