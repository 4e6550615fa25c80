#pragma once
// What the frame's own commands do to the main window: open files and folders through the
// desktop, hand the panes their palette and drawing quality, show or hide the main waterfall,
// restart, and minimise the ribbon.
#include "shell/FrameCommands.h"

namespace kestrel {

class CMainFrame;

class CFrameCommandHost : public IFrameCommandHost {
  public:
    explicit CFrameCommandHost(CMainFrame& frame) : m_frame(frame) {}

    bool IsConnected() const override;
    void OpenSettingsFile() override;
    void OpenUserFolder() override;
    void OpenDocument(const std::string& path) override;
    void ApplyHighQuality(bool on) override;
    void ApplyPalette(int palette) override;
    void RequestRestart() override;
    bool IsMainShown() const override;
    void ShowMain(bool show) override;
    bool IsRibbonMinimised() const override;
    void SetRibbonMinimised(bool minimised) override;

  private:
    CMainFrame& m_frame;
};

}  // namespace kestrel
