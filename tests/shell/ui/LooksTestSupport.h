/*
 * Gives a test a shown main frame on in-memory settings. The constructor installs the settings,
 * and Build then makes the workers, without starting them, and the frame that refers to them. It
 * runs one update pass so that commands and panes are current on return.
 */
#pragma once
// A main frame built for the looks tests, on settings of the test's own.
#include <QApplication>
#include <memory>

#include "core/SettingsStore.h"
#include "shell/WorkerThreads.h"
#include "shell/ui/CommandUpdater.h"
#include "shell/ui/MainFrame.h"
#include "tests/shell/ui/UiTestSupport.h"

namespace kestrel::testing {

class LooksFrame {
  public:
    LooksFrame() { ResetAppState(&settings); }
    ~LooksFrame() {
        // The frame refers to the workers, so it goes first; the settings are released last, while
        // they still exist.
        frame.reset();
        threads.reset();
        ResetAppState(nullptr);
    }
    LooksFrame(const LooksFrame&) = delete;
    LooksFrame& operator=(const LooksFrame&) = delete;

    CMainFrame& Build() {
        threads = std::make_unique<CWorkerThreads>();
        frame = std::make_unique<CMainFrame>(*threads);
        frame->OpenDocuments();
        frame->ShowFrame();
        QApplication::processEvents();
        frame->Updater().RunPass();
        return *frame;
    }

    CMemorySettingsStore settings;
    std::unique_ptr<CWorkerThreads> threads;
    std::unique_ptr<CMainFrame> frame;
};

}  // namespace kestrel::testing
