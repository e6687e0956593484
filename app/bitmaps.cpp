// Loading the compiled-in bitmaps (resources/bitmaps.qrc).
#include "app/bitmaps.h"

#include <QBitmap>
#include <QString>

namespace vq {

namespace {

QPixmap LoadBitmap(int number, const QColor* transparent) {
    // The format named: no probing of every image plugin for a name without a suffix.
    QPixmap pixmap(QStringLiteral(":/bitmaps/%1").arg(number), "BMP");
    if (transparent && !pixmap.isNull())
        pixmap.setMask(pixmap.createMaskFromColor(*transparent, Qt::MaskInColor));
    return pixmap;
}

}  // namespace

void GridBitmaps::load() {
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    pixmaps_[1] = LoadBitmap(1, &black);
    pixmaps_[2] = LoadBitmap(2, &black);
    pixmaps_[3] = LoadBitmap(3, nullptr);
    pixmaps_[6] = LoadBitmap(6, &white);
    pixmaps_[7] = LoadBitmap(7, &white);
    pixmaps_[8] = LoadBitmap(8, &white);
    loaded_ = true;
}

void GridBitmaps::release() {
    for (QPixmap& p : pixmaps_) p = QPixmap();
    loaded_ = false;
}

}  // namespace vq
