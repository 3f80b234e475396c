#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

class QImageReader;

// How a picture of the resource bundle becomes pixels. The program and the build's
// pre-rendering tool share these, so a picture rendered at build time is the one the program
// would have rendered itself.
namespace PictureRender {

// A reader that takes the format from the file's suffix and never probes by content: probing
// loads every image plugin installed only to ask each whether it knows the file.
void prepareReader(QImageReader &reader);

// The icon of a file, as QIcon(path) makes it but without the probing.
QIcon sourceIcon(const QString &path);

// The picture as a button shows it: the file's icon at size (aspect kept) for a screen of
// ratio dpr, in device pixels.
QImage iconImage(const QString &path, QSize size, qreal dpr);

// The picture as a label shows it: read, fitted into size with its aspect kept, fast scaling;
// null if it is missing or broken.
QImage scaledImage(const QString &path, QSize size);

} // namespace PictureRender
