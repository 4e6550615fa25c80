/*
 * Gathers facts about the machine as (source, text) rows and writes them, followed by the icon
 * credits, to the program's log. The processor part reads the feature words once and turns single
 * bits of them into starred or blank lines. Building the rows does not touch the log;
 * LogSystemReport does the writing.
 */
#include "shell/SystemReport.h"

#include <cpuid.h>
#include <fftw3.h>
#include <unistd.h>
#include <volk/constants.h>
#include <volk/volk.h>

#include <algorithm>
#include <cstdint>
#include <thread>

#include "core/Format.h"
#include "core/Logfile.h"

namespace kestrel {
namespace {

struct CpuFeatures {
    std::uint32_t ecx1 = 0;  // leaf 1
    std::uint32_t edx1 = 0;
    bool osAvx = false;  // the system saves the AVX registers (XCR0 bits 1 and 2)
};

// When cpuid offers no leaf 1, the zeroed defaults are returned and every feature line shows
// blank.
CpuFeatures ReadCpuFeatures() {
    CpuFeatures features;
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return features;
    }
    features.ecx1 = ecx;
    features.edx1 = edx;
    constexpr std::uint32_t kOsXsave = 1U << 27;
    // xgetbv raises an invalid-opcode fault unless the system has enabled XSAVE, which this bit
    // reports, so the test must come first.
    if ((ecx & kOsXsave) != 0) {
        std::uint32_t xcr0Low = 0;
        std::uint32_t xcr0High = 0;
        __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
        // Both bits must be set: a low word of 7 masks to 6 and passes, 3 masks to 2 and fails.
        features.osAvx = (xcr0Low & 0x6U) == 0x6U;
    }
    return features;
}

// sysconf answers -1 or 0 for a level it cannot tell; starting from 0 keeps such answers from
// winning, and the result is 0 when no size is known.
long LargestCacheBytes() {
    long largest = 0;
    for (const int name : {_SC_LEVEL1_DCACHE_SIZE, _SC_LEVEL2_CACHE_SIZE, _SC_LEVEL3_CACHE_SIZE,
                           _SC_LEVEL4_CACHE_SIZE}) {
        largest = std::max(largest, sysconf(name));
    }
    return largest;
}

}  // namespace

std::vector<ReportLine> SystemReportLines() {
    std::vector<ReportLine> lines;
    lines.emplace_back("Signal libraries",
                       StrFormat("%s, VOLK version %s", fftw_version, volk_version()));
    const auto cache = static_cast<unsigned>(LargestCacheBytes());
    lines.emplace_back("", StrFormat("Cache     = %u bytes (%u KB)", cache, cache / 1024));
    // The library gives 0 here when it cannot tell the count.
    lines.emplace_back("", StrFormat("Threads   = %u", std::thread::hardware_concurrency()));

    const CpuFeatures cpu = ReadCpuFeatures();
    // The processor's AVX bit and the system's AVX support are separate entries, because AVX code
    // can run only when both hold.
    const struct {
        bool present;
        const char* text;
    } features[] = {
        {(cpu.edx1 & (1U << 23)) != 0, "Intel Architecture MMX technology supported"},
        {(cpu.edx1 & (1U << 25)) != 0, "Streaming SIMD Extensions"},
        {(cpu.edx1 & (1U << 26)) != 0, "Streaming SIMD Extensions 2"},
        {(cpu.ecx1 & (1U << 0)) != 0, "Streaming SIMD Extensions 3"},
        {(cpu.ecx1 & (1U << 9)) != 0, "Supplemental Streaming SIMD Extensions 3"},
        {(cpu.ecx1 & (1U << 22)) != 0, "The processor supports MOVBE instruction"},
        {(cpu.ecx1 & (1U << 19)) != 0, "Streaming SIMD Extensions 4.1"},
        {(cpu.ecx1 & (1U << 20)) != 0, "Streaming SIMD Extensions 4.2"},
        {(cpu.ecx1 & (1U << 28)) != 0, "Advanced Vector Extensions instruction set"},
        {cpu.osAvx, "The operating system supports AVX"},
        {(cpu.ecx1 & (1U << 25)) != 0, "AES instruction"},
        {(cpu.ecx1 & (1U << 1)) != 0, "PCLMULQDQ instruction"},
    };
    for (const auto& feature : features) {
        lines.emplace_back(
            "", StrFormat("Feature   = [%s] %s", feature.present ? "*" : " ", feature.text));
    }
    // Nothing on this system calls for a low-power mode; the line keeps the report's shape.
    lines.emplace_back("", "Low power = No");
    lines.emplace_back("", "");
    return lines;
}

std::vector<ReportLine> IconCreditLines() {
    return {
        {"Icon Credits", "The program's bitmaps and icons are drawn for Kestrel"},
        {"", ""},
    };
}

// Both lists are built in full before the first row is written.
void LogSystemReport() {
    CLogfile& log = GetLogfile();
    for (const auto& lines : {SystemReportLines(), IconCreditLines()}) {
        for (const auto& [source, text] : lines) {
            log.WriteText(source, text);
        }
    }
}

}  // namespace kestrel
