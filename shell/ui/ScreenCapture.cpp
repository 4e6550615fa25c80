/*
 * Copies a widget's picture into memory once, then tries to write it as a PNG under successive
 * names. The folder must exist or be creatable before anything is grabbed. Errors travel as text
 * in the result, where an empty text means success, so each step has to leave a message only when
 * it fails.
 */
#include "shell/ui/ScreenCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPixmap>
#include <QStandardPaths>
#include <QWidget>

#include "shell/CaptureNames.h"

namespace kestrel {
namespace {

QImage Grab(QWidget& window, QString& error) {
    QImage picture = window.grab().toImage();
    if (picture.isNull()) {
        error = QStringLiteral("The window could not be copied");
    }
    return picture;
}

// Creates the file exclusively and writes the picture into it.
bool SavePng(const QImage& picture, const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = file.errorString();
        return false;
    }
    QImageWriter writer(&file, "png");
    if (writer.write(picture) && file.flush()) {
        return true;
    }
    // UnknownError here means the encoder had no complaint and the flush failed, so the reason is
    // the file's.
    error =
        writer.error() != QImageWriter::UnknownError ? writer.errorString() : file.errorString();
    // With the partial file gone, the caller's existence check ends its loop instead of trying
    // another name.
    file.remove();
    return false;
}

}  // namespace

QString CScreenCapture::CaptureFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QLatin1Char('/') +
           QString::fromLatin1(kCaptureFolderName.data(),
                               static_cast<qsizetype>(kCaptureFolderName.size()));
}

CaptureResult CScreenCapture::CaptureWindow(QWidget& window, const QString& folder,
                                            const std::tm& localTime) {
    CaptureResult result;
    result.path = folder;
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("The folder could not be made");
        return result;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QImage picture = Grab(window, result.error);
    // If attempts 1 and 2 find their names taken and 3 succeeds, the path is the third name. When
    // every attempt is taken, the last name and its error remain.
    for (int attempt = 1; !picture.isNull() && attempt <= kMaxCaptureAttempts; ++attempt) {
        result.path = QDir(folder).filePath(
            QString::fromStdString(ScreenCaptureFileName(localTime, attempt)));
        // Drops the previous attempt's message, which would otherwise make a later success read as
        // a failure.
        result.error.clear();
        // Only a name already taken moves on to the next one.
        if (SavePng(picture, result.path, result.error) || !QFileInfo::exists(result.path)) {
            break;
        }
    }
    QGuiApplication::restoreOverrideCursor();
    return result;
}

}  // namespace kestrel
