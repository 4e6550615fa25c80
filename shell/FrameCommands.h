#pragma once
// The main window's own settings and commands: browsing the settings file and the user's
// folder, high quality drawing, enhanced resolution, palettes, waterfall speeds, the help
// documents, showing the main waterfall, restarting, and minimising the ribbon. Each setting is
// read once at the start and written back as soon as its command changes it. What a command
// does to the windows goes through the host, so the rules here run without a display.
#include <filesystem>
#include <string>
#include <vector>

#include "shell/RibbonModel.h"

namespace kestrel {

class CChannelDefns;
class CCommandRegistry;
class CFrameMessageRouter;

class IFrameCommandHost {
  public:
    IFrameCommandHost() = default;
    IFrameCommandHost(const IFrameCommandHost&) = delete;
    IFrameCommandHost& operator=(const IFrameCommandHost&) = delete;
    virtual ~IFrameCommandHost() = default;

    virtual bool IsConnected() const = 0;
    // Opens the settings file with the desktop's program for it (the user's editor).
    virtual void OpenSettingsFile() = 0;
    virtual void OpenUserFolder() = 0;
    virtual void OpenDocument(const std::string& path) = 0;
    // Every pane draws in high quality or not.
    virtual void ApplyHighQuality(bool on) = 0;
    // The main spectrum panel's and the channel grid's waterfalls take the palette.
    virtual void ApplyPalette(int palette) = 0;
    virtual void RequestRestart() = 0;
    virtual bool IsMainShown() const = 0;
    virtual void ShowMain(bool show) = 0;
    virtual bool IsRibbonMinimised() const = 0;
    virtual void SetRibbonMinimised(bool minimised) = 0;
};

class CFrameCommands {
  public:
    // Reads the stored settings and hands speed and resolution to the router.
    CFrameCommands(IFrameCommandHost& host, CFrameMessageRouter& router,
                   std::filesystem::path programFolder);

    // Enters the commands, their update rules and their texts in the table.
    void Register(CCommandRegistry& commands);

    // The items of a drop-down's list as it opens; the help documents are searched afresh.
    // Empty for a list that is not the frame's.
    std::vector<RibbonListItem> ListItems(unsigned listId, const CChannelDefns& defns);

    bool HighQuality() const { return m_bHighQuality; }
    bool Enhanced() const;
    int Palette() const { return m_nPalette; }
    int WaterfallSpeed() const;
    const std::vector<std::filesystem::path>& HelpDocuments() const { return m_arrPdfPaths; }

  private:
    void OnHighQuality();
    void OnEnhanced();
    void OnPalette(unsigned id);
    void OnWaterfallSpeed(unsigned id);
    void OnHelpDocument(unsigned id);
    void OnShowMain();

    IFrameCommandHost& m_host;
    CFrameMessageRouter& m_router;
    std::filesystem::path m_programFolder;
    bool m_bHighQuality;
    int m_nPalette;
    std::vector<std::filesystem::path> m_arrPdfPaths;
};

}  // namespace kestrel
