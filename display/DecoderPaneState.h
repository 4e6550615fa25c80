#pragma once
// What one cell of the channel grid shows: a copy of its channel, the band on screen (which
// Auto-Populate may move away from the channel), its title and split, and the marks the grid
// keeps for it. The pane widget draws from this; only the grid changes it.
#include <cstdint>
#include <string>

#include "definitions/DefnChannel.h"

namespace kestrel {

inline constexpr std::uint32_t kPaneHeaderColour = 0xff00008b;     // ARGB, every channel pane
inline constexpr std::uint32_t kConsoleHeaderColour = 0xff8b0000;  // pane 0 following the console

struct DecoderPaneState {
    CDefnChannel channel;        // copy of the channel shown
    std::string title;           // shown by the spectrum
    std::uint32_t span = 0;      // Hz, width of the band shown
    std::uint32_t centre = 0;    // Hz, centre of the band shown (the decode frequency)
    int ratio = 1;               // spectrum/waterfall split, 0 .. 5
    bool active = false;         // takes part in the grid's mouse handling
    bool hasSpectrum = false;    // was last fed a spectrum slice
    bool soundcardOpen = false;  // the pane's channel has its soundcard open in the engine
    std::uint32_t headerColour = kPaneHeaderColour;

    // The band's low edge as the panes take it (integer halving): below 0 Hz when the centre
    // lies closer to 0 than half the span.
    std::int64_t LowEdge() const { return std::int64_t{centre} - span / 2; }
    // The header's speaker looks on only while the channel is heard: its Audio flag is set and
    // its soundcard open.
    bool SpeakerOn() const { return channel.m_bAudio && soundcardOpen; }
};

}  // namespace kestrel
