/*
 * Builds a capture's file name from a time and an attempt number, without looking at the disk.
 */
#include "shell/CaptureNames.h"

#include <array>

namespace kestrel {

std::string ScreenCaptureFileName(const std::tm& localTime, int attempt) {
    std::array<char, 64> stamp{};
    // For a four-digit year the stamp is 17 characters.
    const std::size_t length =
        std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d-%H%M%S", &localTime);
    std::string name = "Screenshot-" + std::string(stamp.data(), length);
    if (attempt > 1) {
        name += "-" + std::to_string(attempt);
    }
    return name + ".png";
}

}  // namespace kestrel
