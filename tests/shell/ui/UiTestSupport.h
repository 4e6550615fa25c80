#pragma once
// What the window tests share: waiting on the event loop, answering the modal box that a step
// opens, and a clean application state between tests.
#include <QApplication>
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

inline bool WaitFor(const std::function<bool()>& done, int ms = kWaitMs) {
    return QTest::qWaitFor(done, ms);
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
