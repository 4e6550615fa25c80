#pragma once
// What the window tests share: waiting on the event loop, answering the modal box that a step
// opens, and a clean application state between tests.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/AppState.h"
#include "core/Logfile.h"
#include "core/RegistryOptions.h"

namespace kestrel::testing {

// Generous: the machine is shared by several builds.
inline constexpr int kWaitMs = 30000;

// Runs the event loop as the program does, blocking between events (so that what happens when
// the loop is about to wait, such as the command update pass, happens here too), until done
// holds or the time is up.
inline bool WaitFor(const std::function<bool()>& done, int ms = kWaitMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > ms) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Closes the next modal message box once it opens, recording its caption and text.
struct BoxCatcher {
    QString caption;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    int seen = 0;
    QTimer timer;

    BoxCatcher() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            caption = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            ++seen;
            box->done(QMessageBox::Ok);
        });
        timer.start();
    }
};

// Every test starts with the application neither running nor closing, no main window, no log
// window and the given settings store.
inline void ResetAppState(ISettingsStore* store) {
    AppRunningFlag().store(false);
    AppClosingFlag().store(false);
    SetMainWindow(nullptr);
    GetLogfile().SetWindow(nullptr);
    GetRegistryOptions().SetStore(store);
}

}  // namespace kestrel::testing
