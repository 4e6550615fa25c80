// kestrel-fft-wisdom <wisdom file> <points>: measures FFTW's in-place forward single-precision
// transform of <points> points for Kestrel's spectrum (engine/FftWisdom.h), in a process of its
// own so that the program's planner stays free meanwhile; it runs at the below-normal priority of
// the program's thread that starts it. The wisdom file is taken in first when it is this
// machine's (the sizes it holds stay known; another file is left aside). The answer on standard
// output is the file's header and all the wisdom the measurement leaves. Exit status: 0 with a
// complete answer, 1 when the measurement or the answer failed, 2 for wrong arguments.
#include <fftw3.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/FftWisdom.h"
#include "engine/Spectrum.h"

namespace {

bool ParsePoints(const char* text, int& points) {
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, points);
    return error == std::errc() && at == end && points > 0 &&
           points <= kestrel::CSpectrum::kMaxSize;
}

// The wisdom FFTW holds once it has measured the transform of points, or empty.
std::string Measure(int points) {
    fftwf_complex* data = fftwf_alloc_complex(static_cast<std::size_t>(points));
    if (data == nullptr) {
        return {};
    }
    fftwf_set_timelimit(kestrel::CFftWisdom::kMeasureSeconds);
    fftwf_plan plan = fftwf_plan_dft_1d(points, data, data, FFTW_FORWARD, FFTW_MEASURE);
    std::string wisdom;
    if (plan != nullptr) {
        fftwf_destroy_plan(plan);
        char* text = fftwf_export_wisdom_to_string();
        if (text != nullptr) {
            wisdom = text;
            std::free(text);  // NOLINT: FFTW hands the string over as malloc'ed memory
        }
    }
    fftwf_free(data);
    fftwf_cleanup();
    return wisdom;
}

}  // namespace

int main(int argc, char** argv) {
    int points = 0;
    if (argc != 3 || !ParsePoints(argv[2], points)) {
        (void)std::fprintf(stderr, "usage: kestrel-fft-wisdom <wisdom file> <points>\n");
        return 2;
    }
    std::string known;
    if (kestrel::CFftWisdom::ReadFile(argv[1], known)) {
        (void)kestrel::CFftWisdom::Import(known);
    }
    const std::string wisdom = Measure(points);
    if (wisdom.empty()) {
        (void)std::fprintf(stderr, "kestrel-fft-wisdom: could not measure %d points\n", points);
        return 1;
    }
    const std::string answer = kestrel::CFftWisdom::Header() + wisdom;
    const bool written = std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
