#pragma once
// The stream of the real-time sound tests: one tone per channel, spread over the middle of the
// stream, each heard by its channel as 1 kHz; and whether the build runs under a sanitizer (the
// channels do not run in real time there).
#include <string>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define KESTREL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTREL_SANITIZED 1
#endif
#endif

namespace kestrel::testing {

struct Scene {
    int rate;
    int channels;
};

inline std::string SceneName(const ::testing::TestParamInfo<Scene>& info) {
    return std::to_string(info.param.channels) + "ChannelsAt" + std::to_string(info.param.rate);
}

// The offset of tone k from the centre, clear of the centre itself.
inline int ToneOffset(const Scene& scene, int k) {
    const int step = scene.rate / 2 * 8 / 10 / 8;
    return scene.channels == 1 ? 10000 : (k - 7) * step + 10000;
}

}  // namespace kestrel::testing
