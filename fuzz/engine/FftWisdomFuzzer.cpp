// Any wisdom file or helper's answer is either taken in whole or refused with the wisdom held
// before left exactly as it was; nothing larger than a wisdom file, holding a NUL or without this
// machine's header is taken in; an answer accepted for a size leaves FFTW with wisdom for it.
//
// The first byte shapes the rest, so that the same inputs reach FFTW's reader on any machine
// (whose header names its own processor):
//   bit 0     the machine's header goes before the rest;
//   bit 1     spaces after the rest bring the text to the size bound, one byte beyond with bit 2;
//   bits 3-7  the size asked of the helper: 2 to that power, at most 2^16 (a larger size checks
//             nothing more and only costs its scratch memory).
#include <fftw3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

#include "engine/FftWisdom.h"
#include "engine/FftwPlanner.h"

namespace {

using kestrel::CFftWisdom;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string ExportWisdom() {
    const std::lock_guard<std::mutex> lock(kestrel::FftwSinglePlannerMutex());
    char* text = fftwf_export_wisdom_to_string();
    Require(text != nullptr);
    std::string wisdom = text;
    std::free(text);  // NOLINT: FFTW hands the string over as malloc'ed memory
    return wisdom;
}

// The wisdom the program holds before a file or an answer comes: a small measured size.
const std::string& HeldWisdom() {
    static const std::string held = [] {
        constexpr int kPoints = 64;
        fftwf_complex* data = fftwf_alloc_complex(kPoints);
        fftwf_destroy_plan(fftwf_plan_dft_1d(kPoints, data, data, FFTW_FORWARD, FFTW_MEASURE));
        fftwf_free(data);
        return ExportWisdom();
    }();
    return held;
}

// FFTW's wisdom is the process's: every input starts from the same held wisdom.
void HoldOnly(const std::string& held) {
    const std::lock_guard<std::mutex> lock(kestrel::FftwSinglePlannerMutex());
    fftwf_forget_wisdom();
    Require(fftwf_import_wisdom_from_string(held.c_str()) != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t shape = data[0];
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string& header = CFftWisdom::Header();
    std::string text = (shape & 1U) != 0 ? header + rest : rest;
    if ((shape & 2U) != 0 && text.size() < CFftWisdom::kMaxFileBytes) {
        text.resize(CFftWisdom::kMaxFileBytes + ((shape & 4U) != 0 ? 1 : 0), ' ');
    }
    constexpr unsigned kOrders = 17;
    const int points = 1 << ((shape >> 3U) % kOrders);

    const std::string& held = HeldWisdom();
    HoldOnly(held);
    const std::string before = ExportWisdom();
    const bool taken = CFftWisdom::Import(text);
    if (taken) {
        Require(text.size() <= CFftWisdom::kMaxFileBytes);
        Require(text.find('\0') == std::string::npos);
        Require(text.compare(0, header.size(), header) == 0);
    } else {
        Require(ExportWisdom() == before);
    }

    HoldOnly(held);
    if (CFftWisdom::ImportAnswer(text, points)) {
        Require(taken);
        Require(CFftWisdom::HasWisdomFor(points));
    } else if (!taken) {
        Require(ExportWisdom() == before);
    }
    return 0;
}
