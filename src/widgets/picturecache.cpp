#include "picturecache.h"

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPointer>

namespace {

struct PixmapKey
{
    QString path;
    QSize size;
    bool operator==(const PixmapKey &other) const
    {
        return path == other.path && size == other.size;
    }
};

size_t qHash(const PixmapKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.path, key.size.width(), key.size.height());
}

// Owned by the application object: pixmaps must not outlive it, and a static would.
class Store : public QObject
{
public:
    using QObject::QObject;
    QHash<QString, QIcon> icons;
    QHash<PixmapKey, QPixmap> pixmaps;
};

Store *store()
{
    static QPointer<Store> instance;
    if (!instance)
        instance = new Store(QCoreApplication::instance());
    return instance;
}

QPixmap decodeScaled(const QString &path, QSize size)
{
    QImageReader reader(path);
    QSize target = reader.size();
    if (!target.isValid())
        return QPixmap();
    target.scale(size, Qt::KeepAspectRatio);
    // Drawings render sharp at the target size; bitmaps are scaled after reading.
    if (reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(target);
    const QImage image = reader.read();
    if (image.isNull())
        return QPixmap();
    return QPixmap::fromImage(image.scaled(target, Qt::KeepAspectRatio, Qt::FastTransformation));
}

} // namespace

namespace PictureCache {

QIcon icon(const QString &path)
{
    Store *s = store();
    auto found = s->icons.constFind(path);
    if (found != s->icons.constEnd())
        return *found;
    const QIcon made(path);
    s->icons.insert(path, made);
    return made;
}

QPixmap pixmap(const QString &path, QSize size)
{
    Store *s = store();
    const PixmapKey key { path, size };
    auto found = s->pixmaps.constFind(key);
    if (found != s->pixmaps.constEnd())
        return *found;
    const QPixmap made = decodeScaled(path, size);
    s->pixmaps.insert(key, made);
    return made;
}

} // namespace PictureCache
