#pragma once
// A main window for the placement tests: built from the settings the test saved, shown as the
// program shows it, and the monitor commands run as the ribbon runs them.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <memory>

#include "controls/ui/MDITabClient.h"
#include "core/SettingsStore.h"
#include "shell/WorkerThreads.h"
#include "shell/ui/ChildFrame.h"
#include "shell/ui/CommandUpdater.h"
#include "shell/ui/FramePlacement.h"
#include "shell/ui/LogfileFrame.h"
#include "shell/ui/LogfileView.h"
#include "shell/ui/MainFrame.h"
#include "tests/shell/ui/UiTestSupport.h"

namespace kestrel::testing {

inline ScreenRect Saved() {
    return GetRegistryOptions().GetRect(Options::kMainWindowRect, {});
}
inline int SavedZoom() {
    return Options::Get(Options::kMainWindowZoom);
}
inline void Save(const QRect& rect, int zoom) {
    GetRegistryOptions().WriteRect(
        Options::kMainWindowRect,
        {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()});
    Options::Set(Options::kMainWindowZoom, zoom);
}

class PlacementFrameTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetAppState(&settings); }
    void TearDown() override {
        frame.reset();
        threads.reset();
        ResetAppState(nullptr);
    }

    void Build() {
        frame.reset();
        threads = std::make_unique<CWorkerThreads>();
        frame = std::make_unique<CMainFrame>(*threads);
        frame->OpenDocuments();
        frame->ShowFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get(), kWaitMs));
        // Until the start has sized the dock and brought the channel grid forward.
        ASSERT_TRUE(WaitFor(
            [&] { return frame->TabClient()->activeSubWindow() == frame->ChannelsFrame(); }));
    }

    // The start sizes the dock once the window has its size, which may take a few passes.
    void WaitForSettledLayout() const {
        QByteArray last;
        int unchanged = 0;
        ASSERT_TRUE(WaitFor([&] {
            QByteArray now = frame->saveState();
            unchanged = now == last ? unchanged + 1 : 0;
            last = std::move(now);
            return unchanged >= 10;
        }));
    }

    void Run(unsigned id) {
        frame->Updater().Execute(id);
        QApplication::processEvents();
    }
    bool Checked(unsigned id) const { return frame->Commands().Query(id).checked; }
    CFramePlacement& Placement() const { return frame->Placement(); }

    std::string LogText() const {
        CLogfileView& view = *frame->LogFrame()->View();
        view.FlushPending();
        std::string text;
        for (std::size_t row = 0; row < view.Model().RowCount(); ++row) {
            text += view.Model().Row(row).text + "\n";
        }
        return text;
    }

    CMemorySettingsStore settings;
    std::unique_ptr<CWorkerThreads> threads;
    std::unique_ptr<CMainFrame> frame;
};

}  // namespace kestrel::testing
