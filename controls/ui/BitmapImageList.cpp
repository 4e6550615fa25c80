/*
 * Turns resource paths into pairs of icons; a path that gives no pixmap is logged but still adds
 * its pair, so the indexes of later images stay put.
 */
#include "controls/ui/BitmapImageList.h"

#include <QPixmap>

#include "core/Logfile.h"

namespace kestrel {

QList<QIcon> CBitmapImageList::Create() const {
    QList<QIcon> images;
    for (const QString& resource : m_resources) {
        const QPixmap pixmap(resource);
        if (pixmap.isNull()) {
            GetLogfile().Write("BitmapImageList", "The image \"%s\" cannot be loaded",
                               resource.toUtf8().constData());
        }
        images.append(QIcon(pixmap));
        images.append(QIcon(pixmap));
    }
    return images;
}

}  // namespace kestrel
