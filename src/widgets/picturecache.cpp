#include "picturecache.h"

#include "picturerender.h"
#include "prerendered.h"

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>

#include <algorithm>

#include <cmath>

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

// The ratios the build renders for; a screen of another ratio gets the file's own icon.
constexpr int renderedRatios[] = { 100, 200 };

// Owned by the application object: pixmaps must not outlive it, and a static would.
class Store : public QObject
{
public:
    using QObject::QObject;
    QHash<QString, QIcon> icons;
    QHash<PixmapKey, QIcon> sizedIcons;
    QHash<PixmapKey, QPixmap> pixmaps;
    QSet<qint64> prerenderedKeys;
};

Store *store()
{
    static QPointer<Store> instance;
    if (!instance)
        instance = new Store(QCoreApplication::instance());
    return instance;
}

const PrerenderedPicture *findPrerendered(const QString &path, PrerenderedPicture::Kind kind,
                                          QSize size, int dprPercent)
{
    const QByteArray name = path.toUtf8();
    for (int i = 0; i < prerenderedPictureCount; ++i) {
        const PrerenderedPicture &p = prerenderedPictures[i];
        if (p.kind == kind && p.requestedWidth == size.width() && p.requestedHeight == size.height()
            && p.dprPercent == dprPercent && name == p.path)
            return &p;
    }
    return nullptr;
}

// The pixels are the program's own constant data: the image reads them where they are, and
// the pixmap takes its copy.
QPixmap pixmapOf(const PrerenderedPicture &p)
{
    const QImage image(reinterpret_cast<const uchar *>(p.pixels), p.width, p.height, p.width * 4,
                       QImage::Format_ARGB32_Premultiplied);
    return QPixmap::fromImage(image);
}

int ratioPercent(qreal dpr)
{
    return int(std::lround(dpr * 100));
}

// An icon made of the build's renderings at every rendered ratio, so the button stays sharp
// when its window moves to a screen of the other ratio; none if one of them is missing.
QIcon prerenderedIcon(const QString &path, QSize size)
{
    QIcon icon;
    for (int ratio : renderedRatios) {
        const PrerenderedPicture *p = findPrerendered(path, PrerenderedPicture::Icon, size, ratio);
        if (!p)
            return QIcon();
        icon.addPixmap(pixmapOf(*p));
    }
    return icon;
}

} // namespace

namespace PictureCache {

QIcon icon(const QString &path)
{
    Store *s = store();
    auto found = s->icons.constFind(path);
    if (found != s->icons.constEnd())
        return *found;
    const QIcon made = PictureRender::sourceIcon(path);
    s->icons.insert(path, made);
    return made;
}

QIcon icon(const QString &path, QSize size, qreal dpr)
{
    const int percent = ratioPercent(dpr);
    if (std::find(std::begin(renderedRatios), std::end(renderedRatios), percent)
        == std::end(renderedRatios))
        return icon(path);
    Store *s = store();
    const PixmapKey key { path, size };
    auto found = s->sizedIcons.constFind(key);
    if (found != s->sizedIcons.constEnd())
        return *found;
    QIcon made = prerenderedIcon(path, size);
    if (made.isNull())
        made = icon(path);
    else
        s->prerenderedKeys.insert(made.cacheKey());
    s->sizedIcons.insert(key, made);
    return made;
}

QPixmap pixmap(const QString &path, QSize size)
{
    Store *s = store();
    const PixmapKey key { path, size };
    auto found = s->pixmaps.constFind(key);
    if (found != s->pixmaps.constEnd())
        return *found;
    QPixmap made;
    if (const PrerenderedPicture *p
        = findPrerendered(path, PrerenderedPicture::Scaled, size, renderedRatios[0])) {
        made = pixmapOf(*p);
        s->prerenderedKeys.insert(made.cacheKey());
    } else {
        made = QPixmap::fromImage(PictureRender::scaledImage(path, size));
    }
    s->pixmaps.insert(key, made);
    return made;
}

bool isPrerendered(const QIcon &icon)
{
    return !icon.isNull() && store()->prerenderedKeys.contains(icon.cacheKey());
}

bool isPrerendered(const QPixmap &pixmap)
{
    return !pixmap.isNull() && store()->prerenderedKeys.contains(pixmap.cacheKey());
}

} // namespace PictureCache
