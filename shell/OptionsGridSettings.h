/*
 * Passes each grid setting straight through to the program's options and holds no copy, so a
 * getter reads the current option each time and all instances share the same settings. No range is
 * checked here in either direction.
 */
#pragma once
// The channel grid's settings port over the program's options, under the names the window has
// always stored them by.
#include <string>

#include "core/RegistryOptions.h"
#include "display/GridSettings.h"

namespace kestrel {

class COptionsGridSettings final : public IGridSettings {
  public:
    int DecoderRows() const override { return Options::Get(Options::kViewDecoderRows); }
    int DecoderColumns() const override { return Options::Get(Options::kViewDecoderColumns); }
    // Rows and columns are separate options written by two calls, so a caller changing just one
    // still has to supply the other's present value.
    void SetDecoderLayout(int rows, int columns) override {
        Options::Set(Options::kViewDecoderRows, rows);
        Options::Set(Options::kViewDecoderColumns, columns);
    }
    int Ratio() const override { return Options::Get(Options::kViewRatio); }
    void SetRatio(int ratio) override { Options::Set(Options::kViewRatio, ratio); }
    bool ShowConsole() const override { return Options::Get(Options::kViewShowConsole); }
    void SetShowConsole(bool show) override { Options::Set(Options::kViewShowConsole, show); }
    std::string SelectionTitle() const override {
        return Options::Get(Options::kViewSelectionTitle);
    }
    void SetSelectionTitle(const std::string& title) override {
        Options::Set(Options::kViewSelectionTitle, title);
    }
};

}  // namespace kestrel
