#pragma once
// The channel grid's settings as a small port: its layout, the spectrum-to-waterfall ratio,
// whether pane 0 shows the console, and the title of the selected set. The grid reads them as it
// starts and writes each as the user changes it. The program's implementation keeps them with
// the program's options; tests keep them in memory.
#include <string>

namespace kestrel {

class IGridSettings {
  public:
    IGridSettings() = default;
    IGridSettings(const IGridSettings&) = delete;
    IGridSettings& operator=(const IGridSettings&) = delete;
    virtual ~IGridSettings() = default;

    // As stored, not yet clamped to the grid's limits.
    virtual int DecoderRows() const = 0;
    virtual int DecoderColumns() const = 0;
    virtual void SetDecoderLayout(int rows, int columns) = 0;
    virtual int Ratio() const = 0;
    virtual void SetRatio(int ratio) = 0;
    virtual bool ShowConsole() const = 0;
    virtual void SetShowConsole(bool show) = 0;
    // The set selected when the program last ran, by its title.
    virtual std::string SelectionTitle() const = 0;
    virtual void SetSelectionTitle(const std::string& title) = 0;
};

}  // namespace kestrel
