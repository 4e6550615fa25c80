#pragma once
// The 24-pixel title strip on top of a spectrum: the frequency (and a hover frequency or the
// mode) in the centre, a width at the right, white on dark glass; in decoder panes four state
// icons at the left (menu, speaker, disk, microphone).
#include <QFont>
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>

#include "display/HeaderText.h"
#include "display/ui/DisplayPane.h"

namespace kestrel {

class CChannelHeaderPane : public CDisplayPane {
    Q_OBJECT

  public:
    static constexpr int kHeight = 24;
    static constexpr QRgb kDefaultColour = 0xFF00008BU;

    explicit CChannelHeaderPane(QWidget* parent = nullptr);

    // Written by the containers, shown at the next DrawContents.
    void SetFrequency(std::uint32_t hz) { m_nFrequency = hz; }
    void SetWidthHz(std::uint32_t hz) { m_nWidthHz = hz; }
    void SetMode(const QString& mode) { m_strMode = mode; }
    void SetShowIcons(bool on) { m_bShowIcons = on; }
    void SetAudioFlag(bool on) { m_bAudioFlag = on; }
    void SetDiskFlag(bool on) { m_bDiskFlag = on; }
    void SetMicFlag(bool on) { m_bMicFlag = on; }
    void SetColour(QRgb argb) { m_crColour = argb; }
    // Coloured instead of black background; draws at once.
    void SetUseColour(bool on);

    std::uint32_t Frequency() const { return m_nFrequency; }
    std::uint32_t WidthHz() const { return m_nWidthHz; }
    bool IconsShown() const { return m_bShowIcons; }
    bool SpeakerShownOn() const { return m_bAudioFlag; }
    bool IconsLoaded() const { return m_bIconsLoaded; }
    // Where the icons are drawn, for hit tests: menu, speaker, disk, microphone.
    std::array<IconRect, kHeaderIconCount> IconRects() const { return HeaderIconRects(height()); }

    // Texts and icons again into the picture.
    void DrawContents();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct IconSet {
        QImage icon;
        QImage greyed;
    };
    void LoadIcons();
    QRgb Background() const { return m_bUseColour ? m_crColour : 0xFF000000U; }

    std::uint32_t m_nFrequency = 0;
    std::uint32_t m_nWidthHz = 0;
    QString m_strMode;
    bool m_bShowIcons = false;
    bool m_bAudioFlag = false;
    bool m_bDiskFlag = false;
    bool m_bMicFlag = false;
    bool m_bUseColour = false;
    QRgb m_crColour = kDefaultColour;
    QFont m_font;
    int m_nFontPixels = 0;
    bool m_bIconsLoaded = false;
    IconSet m_menu, m_speaker, m_speakerOff, m_disk, m_mic;
};

}  // namespace kestrel
