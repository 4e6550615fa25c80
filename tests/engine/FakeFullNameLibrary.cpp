// A stand-in for the optional full-name library: a fixed set of long device names. Built without
// KESTREL_ALL_EXPORTS it lacks one export and must be ignored.
#include <array>
#include <cwchar>

namespace {
int g_loaded = 0;
// A name that begins two full names ("..._Sink_3") is not replaced; a name returned twice counts
// once; the test sinks' descriptions have no underscore-free prefix clashes otherwise.
constexpr std::array<const wchar_t*, 5> kOutputs = {
    L"Kestrel_Test_Sink_2 (Studio Monitor \u00e9)", L"Kestrel_Test_Sink_3 left",
    L"Kestrel_Test_Sink_3 right", L"Kestrel_Test_Sink_2 (Studio Monitor \u00e9)",
    L"Unrelated Device"};
constexpr std::array<const wchar_t*, 1> kInputs = {L"Line In (Rear)"};
}  // namespace

extern "C" {
void TernVistaAudioLoadData() {
    g_loaded = 1;
}
int TernVistaAudioIsLoaded() {
    return g_loaded;
}
int TernVistaAudioInputDeviceNameCount() {
    return static_cast<int>(kInputs.size());
}
const wchar_t* TernVistaAudioInputDeviceName(int index) {
    return kInputs.at(static_cast<std::size_t>(index));
}
int TernVistaAudioOutputDeviceNameCount() {
    return static_cast<int>(kOutputs.size());
}
#ifdef KESTREL_ALL_EXPORTS
const wchar_t* TernVistaAudioOutputDeviceName(int index) {
    return kOutputs.at(static_cast<std::size_t>(index));
}
#endif
}
