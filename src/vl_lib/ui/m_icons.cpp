#include "vl_lib/ui/m_icons.h"

#include "vl_lib/mlog.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

QString MIcons::resourcePath(const QString &name)
{
    if (name.startsWith(QLatin1Char(':')))
        return name;
    return QStringLiteral(":/") + (name.startsWith(QLatin1Char('/')) ? name.mid(1) : name);
}

QHash<QString, QPixmap> &MIcons::cache()
{
    static QHash<QString, QPixmap> pictures;
    return pictures;
}

void MIcons::clearCache()
{
    cache().clear();
}

QImage MIcons::render(const QString &path, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF source;
    QSvgRenderer svg;
    QImage raster;
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) && svg.load(path)) {
        source = svg.defaultSize();
    } else if (raster.load(path)) {
        source = raster.size();
    } else {
        qCDebug(vlTrace) << "icon not found:" << path;
        return image;
    }
    // Fit the picture into the square, keeping its aspect ratio, centred.
    QSizeF fitted = source.scaled(QSizeF(pixels, pixels), Qt::KeepAspectRatio);
    QRectF target(QPointF((pixels - fitted.width()) / 2, (pixels - fitted.height()) / 2), fitted);
    if (raster.isNull())
        svg.render(&painter, target);
    else
        painter.drawImage(target, raster);
    return image;
}

QPixmap MIcons::tinted(const QString &name, const QColor &color, int size, qreal dpr)
{
    if (size <= 0)
        return {};
    if (dpr <= 0)
        dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    const QString path = resourcePath(name);
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(path)
                            .arg(color.isValid() ? color.rgba() : 0u, 8, 16)
                            .arg(size)
                            .arg(dpr);
    auto found = cache().constFind(key);
    if (found != cache().constEnd())
        return *found;

    QImage image = render(path, qMax(1, qRound(size * dpr)));
    if (color.isValid()) {
        // Source-in keeps the picture's coverage and replaces its colours.
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap picture = QPixmap::fromImage(image);
    picture.setDevicePixelRatio(dpr);
    cache().insert(key, picture);
    return picture;
}

QPixmap MIcons::pixmap(const MIcon &icon, qreal dpr)
{
    return tinted(icon.name, icon.color, icon.size, dpr);
}
