#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// Every picture the pages show, decoded once per run: the same file on twenty buttons is one
// icon, and a picture at one size is scaled once. The cache belongs to the application, so a
// rebuild of the pages after a language change finds everything already there.
namespace PictureCache {

// The icon of a file (decoded lazily by the icon itself, at the sizes asked for).
QIcon icon(const QString &path);

// The icon of a file for a button showing it at size on a screen of ratio dpr: made from the
// pictures rendered when the program was built where there are some for that size and ratio,
// else the file's own icon.
QIcon icon(const QString &path, QSize size, qreal dpr);

// The picture scaled to fit size with its aspect kept; null if it is missing or broken.
QPixmap pixmap(const QString &path, QSize size);

// Whether the icon or picture came from the build's renderings, without decoding anything.
bool isPrerendered(const QIcon &icon);
bool isPrerendered(const QPixmap &pixmap);

} // namespace PictureCache
