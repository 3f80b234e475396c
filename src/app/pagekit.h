#pragma once

#include <QFrame>
#include <QSize>
#include <QString>

class QLabel;
class QPixmap;
class QPushButton;
class QWidget;

// Small builders every page uses, so the pages share one look.
namespace PageKit {

constexpr QSize actionIconSize(60, 60);
constexpr QSize headerIconSize(40, 40);

// A sunken line; HLine between rows, VLine between columns.
QFrame *separator(QWidget *parent, QFrame::Shape shape = QFrame::HLine);

// A push button with an optional text and an icon from the resource bundle.
QPushButton *button(QWidget *parent, const QString &objectName, const QString &text,
                    const QString &icon, QSize iconSize = actionIconSize);

// The picture scaled to size (aspect kept, fast); null if it is missing or broken.
QPixmap scaledPicture(const QString &path, QSize size);

// A label showing a picture scaled to size (aspect kept, fast); empty if the picture is missing.
QLabel *picture(QWidget *parent, const QString &objectName, const QString &path, QSize size,
                Qt::Alignment alignment = Qt::AlignCenter);

// The stack's font with its point size moved by delta.
QFont derivedFont(const QWidget *from, int delta);

} // namespace PageKit
