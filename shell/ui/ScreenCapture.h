#pragma once
// Saving what a window shows as a PNG file. A capture never replaces a file: it is created
// exclusively, under the next free name of its second.
#include <QString>
#include <ctime>

class QWidget;

namespace kestrel {

struct CaptureResult {
    QString path;   // the file written, or the one that failed
    QString error;  // empty on success
    bool ok() const { return error.isEmpty(); }
};

class CScreenCapture {
  public:
    // The folder of the captures: "Vantreco" under the user's pictures folder.
    static QString CaptureFolder();

    // Makes the folder (with any missing parents) and saves the window's picture there as a new
    // PNG file under the first free name for the time, at Qt's default compression (a quality
    // of 90 or more would store it uncompressed). On failure the result names the path and the
    // reason: the window could not be copied, or the file not created or written (a
    // half-written file is removed).
    static CaptureResult CaptureWindow(QWidget& window, const QString& folder,
                                       const std::tm& localTime);
};

}  // namespace kestrel
