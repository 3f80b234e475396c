#include "picturerender.h"

#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

namespace {

// The one format a picture of ours comes in that Qt reads without a plugin.
bool isPng(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
}

} // namespace

namespace PictureRender {

void prepareReader(QImageReader &reader)
{
    const QFileInfo info(reader.fileName());
    reader.setFormat(info.suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
}

QIcon sourceIcon(const QString &path)
{
    if (!isPng(path))
        return QIcon(path);
    // QIcon(path) would find the reader for a PNG by asking every image plugin first.
    QImageReader reader(path);
    prepareReader(reader);
    QIcon icon;
    QImage image;
    while (reader.read(&image))
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

QImage iconImage(const QString &path, QSize size, qreal dpr)
{
    return sourceIcon(path).pixmap(size, dpr).toImage();
}

QImage scaledImage(const QString &path, QSize size)
{
    QImageReader reader(path);
    prepareReader(reader);
    QSize target = reader.size();
    if (!target.isValid())
        return QImage();
    target.scale(size, Qt::KeepAspectRatio);
    // Drawings render sharp at the target size; bitmaps are scaled after reading.
    if (reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(target);
    const QImage image = reader.read();
    if (image.isNull())
        return QImage();
    return image.scaled(target, Qt::KeepAspectRatio, Qt::FastTransformation);
}

} // namespace PictureRender
