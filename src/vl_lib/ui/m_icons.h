#pragma once

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QString>

// An icon by resource name ("assets/hex.svg" or ":/assets/hex.svg"), its tint and its
// size in logical pixels. An invalid colour leaves the picture untinted (the logo) or,
// in a kit button, takes the button's colour.
struct MIcon {
    QString name;
    QColor color;
    int size = 22;
};

// Loads the program's icons and tints them by source-in: the picture's shape filled with
// one colour. Tinted pictures are cached per name, colour, size and device pixel ratio.
class MIcons {
public:
    // A square picture of size logical pixels at the given device pixel ratio (the
    // application's when 0); the picture keeps its aspect ratio inside the square.
    static QPixmap tinted(const QString &name, const QColor &color, int size, qreal dpr = 0);
    static QPixmap pixmap(const MIcon &icon, qreal dpr = 0);

    // ":/assets/x.svg" for "assets/x.svg"; resource paths stay as they are.
    static QString resourcePath(const QString &name);

    static void clearCache();

private:
    static QImage render(const QString &path, int pixels);
    static QHash<QString, QPixmap> &cache();
};
