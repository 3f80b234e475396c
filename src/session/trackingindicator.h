#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class TrackingNotification;

// What shows that Kestrova tracks with its window closed: a tray item where the desktop has a
// tray (QSystemTrayIcon speaks StatusNotifierItem there), else a resident notification. The
// process never runs hidden without one of them.
class TrackingIndicator : public QObject
{
    Q_OBJECT

public:
    enum class Kind { None, Tray, Notification };

    explicit TrackingIndicator(QObject *parent = nullptr);
    ~TrackingIndicator() override;

    // Puts the sign up with the status text; None when the desktop offers neither.
    Kind show(const QString &status);
    // The status changed; nothing when the sign is down.
    void update(const QString &status);
    void hide();
    Kind kind() const { return shown; }

signals:
    void openRequested(const QString &activationToken);
    void stopRequested();
    void quitRequested();
    // The notification was swept away: the sign is gone while tracking goes on.
    void dismissed();

private:
    void showTray(const QString &status);
    void showNotification(const QString &status);

    Kind shown = Kind::None;
    QSystemTrayIcon *tray = nullptr;
    QMenu *menu = nullptr;
    TrackingNotification *notification = nullptr;
};
