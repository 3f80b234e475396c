/*
 * Keeps a word-wrapped label across the top of its parent until a timer deletes it; an event
 * filter on the parent repeats the placing and raising.
 */
#include "transientbanner.h"

#include <QEvent>
#include <QTimer>

// parent must not be null: it is dereferenced here and in place().
TransientBanner::TransientBanner(QWidget *parent, const QString &text)
    : QLabel(text, parent)
{
    setObjectName(QStringLiteral("transientBanner"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMargin(16);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QLabel#transientBanner { background: #303030; color: white; "
                                 "border-bottom: 2px solid #f0a000; }"));
    // Follows the window when it is resized, so it always spans the top edge.
    parent->installEventFilter(this);
}

TransientBanner *TransientBanner::information(QWidget *parent, const QString &text, int timeoutMs)
{
    auto *banner = new TransientBanner(parent, text);
    banner->place();
    banner->show();
    banner->raise();
    // With the banner as the timer's context, the call is dropped if the parent deletes the banner
    // first.
    QTimer::singleShot(timeoutMs, banner, &QObject::deleteLater);
    return banner;
}

bool TransientBanner::eventFilter(QObject *watched, QEvent *event)
{
    // A page stack made after the banner would otherwise cover it.
    const QEvent::Type type = event->type();
    if (watched == parentWidget()
        && (type == QEvent::Resize || type == QEvent::ChildAdded || type == QEvent::Show)) {
        place();
        raise();
    }
    return QLabel::eventFilter(watched, event);
}

void TransientBanner::place()
{
    const int width = parentWidget()->width();
    // Wrapped text grows taller as the window narrows; a heightForWidth of -1 means no answer, so
    // the size hint's height is used.
    setGeometry(0, 0, width,
                heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
}
