#pragma once
// The names of the screen captures: one folder "Vantreco" under the user's pictures, and in it
// "Screenshot-<local time>.png"; a name already taken in that second is followed by "-2", "-3"
// and so on, so that no capture ever replaces another.
#include <ctime>
#include <string>
#include <string_view>

namespace kestrel {

inline constexpr std::string_view kCaptureFolderName = "Vantreco";
// Names tried in one second before a capture gives up.
inline constexpr int kMaxCaptureAttempts = 1000;

// attempt 1 is the plain name, attempt n > 1 carries "-n".
std::string ScreenCaptureFileName(const std::tm& localTime, int attempt);

}  // namespace kestrel
