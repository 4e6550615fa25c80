/*
 * Lists the PulseAudio inputs and outputs under distinguishable names and finds an output again
 * from a kept name and id. The constructor loads an optional library that knows fuller names; then
 * Enumerate asks the server and Fill builds the lists. These are parallel vectors: one index means
 * the same device among the names, ids and server names of its direction. Fill lengthens names
 * before it numbers them, because longer names can change which devices share one. FindOutput
 * searches the result, and ResolveSoundcard does the whole round for a single lookup.
 */
#include "engine/SoundcardList.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <type_traits>

#include "core/Format.h"
#include "core/Logfile.h"
#include "engine/TwinNumbers.h"
#include "platform/PulseAudio.h"

namespace kestrel {
namespace {

constexpr const char* kSoundcardsLogSource = "Soundcards";

// The library's names are wide strings: UTF-32 on Linux.
std::string WideToUtf8(const wchar_t* text) {
    std::string out;
    // A null pointer gives an empty string.
    for (; text != nullptr && *text != L'\0'; ++text) {
        auto c = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(*text));
        // Surrogates and values beyond Unicode's range have no UTF-8 form; U+FFFD stands in for
        // them.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // The lead byte carries the high bits and each following byte six more: U+00E9 becomes
            // C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Replaces each name by the one full name that begins with it, when exactly one does.
void ApplyFullNames(std::vector<std::string>& names, const std::vector<std::string>& fullNames) {
    // "USB Au" becomes "USB Audio" if no other full name begins that way. With both "USB" and "USB
    // 2" in fullNames, the name "USB" has two matches and stays as it is. A full name listed twice
    // would also count as two, so the list must hold each once, as CollectNames ensures.
    for (std::string& name : names) {
        const std::string* match = nullptr;
        int matches = 0;
        for (const std::string& full : fullNames) {
            if (full.compare(0, name.size(), name) == 0) {
                match = &full;
                ++matches;
            }
        }
        if (matches == 1) {
            name = *match;
        }
    }
}

// Tells apart the inputs that share a name: each gets " (1)", " (2)", ... in the byte order of
// the server's own names for them. No choice of an input is stored, so their numbers need not
// last.
void NumberInputTwins(std::vector<std::string>& names,
                      const std::vector<std::string>& serverNames) {
    // Compared against this copy, because names changes during the loop: a twin that already has
    // its suffix would no longer match.
    const std::vector<std::string> shared = names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::size_t twins = 0;
        std::size_t before = 0;  // twins whose server name sorts before this one's
        for (std::size_t j = 0; j < shared.size(); ++j) {
            if (j != i && shared[j] == shared[i]) {
                ++twins;
                // Equal server names fall back to list order, so no two twins get the same number.
                // Server names "b" and "a" give the first device (2) and the second (1).
                before +=
                    serverNames[j] < serverNames[i] || (serverNames[j] == serverNames[i] && j < i)
                        ? 1
                        : 0;
            }
        }
        if (twins > 0) {
            names[i] = StrFormat("%s (%zu)", shared[i].c_str(), before + 1);
        }
    }
}

// Tells apart the outputs that share a name by the numbers kept for them: " (1)", " (2)", ...
void NumberOutputTwins(std::vector<std::string>& names, const std::vector<PulseDevice>& sinks) {
    // Groups the positions of equal names. They index sinks as well, so names must follow the
    // order of sinks; it may be shorter, as when Fill stops at kMaxDevices.
    std::map<std::string, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < names.size(); ++i) {
        byName[names[i]].push_back(i);
    }
    for (const auto& [name, indexes] : byName) {
        std::vector<CTwinNumbers::Card> cards;
        for (const std::size_t i : indexes) {
            cards.push_back({sinks[i].name, sinks[i].busPath});
        }
        const std::vector<int> numbers = CTwinNumbers::Outputs().Number(name, cards);
        // numbers[k] belongs to cards[k], and so to the output at indexes[k]. An empty answer
        // leaves the group's names without a suffix.
        for (std::size_t k = 0; k < numbers.size(); ++k) {
            names[indexes[k]] = StrFormat("%s (%d)", name.c_str(), numbers[k]);
        }
    }
}

// The kernel's major and minor version, e.g. 6 and 1 for "6.1.0-17-amd64".
std::pair<int, int> KernelVersion() {
    utsname info{};
    if (uname(&info) != 0) {
        // The version is only logged, so a failure needs no more than zeros.
        return {0, 0};
    }
    const std::string_view release(info.release);
    int major = 0;
    int minor = 0;
    const auto [end, error] =
        std::from_chars(release.data(), release.data() + release.size(), major);
    // The minor number is read only after a dot; a part that cannot be parsed stays 0.
    if (error == std::errc() && end < release.data() + release.size() && *end == '.') {
        std::from_chars(end + 1, release.data() + release.size(), minor);
    }
    return {major, minor};
}

}  // namespace

std::string CSoundcardList::ProgramFolder() {
    std::array<char, PATH_MAX> path{};
    // readlink writes no terminating null, so the string below is built from the length it
    // returns.
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) {
        // LoadLibrary takes an empty folder to mean that there is no library.
        return {};
    }
    std::string folder(path.data(), static_cast<std::size_t>(length));
    // Keeps the last slash: "/opt/kestrel/bin/app" gives "/opt/kestrel/bin/".
    folder.erase(folder.find_last_of('/') + 1);
    return folder;
}

CSoundcardList::CSoundcardList(Logging logging) : CSoundcardList(ProgramFolder(), logging, true) {}

CSoundcardList::CSoundcardList(const std::string& libraryFolder, Logging logging)
    : CSoundcardList(libraryFolder, logging, true) {}

// Loads the library as the other constructors do, but does not ask the sound server, so the lists
// are not filled here.
CSoundcardList CSoundcardList::WithoutDevices(const std::string& libraryFolder, Logging logging) {
    return {libraryFolder, logging, false};
}

CSoundcardList::CSoundcardList(const std::string& libraryFolder, Logging logging, bool enumerate)
    : m_logging(logging) {
    // Must come before Enumerate: Fill uses the library's functions to lengthen the names.
    LoadLibrary(libraryFolder);
    if (enumerate) {
        Enumerate();
    }
}

void CSoundcardList::Log(Logging logging, const char* source, const std::string& text) {
    if (logging == Logging::kOn) {
        GetLogfile().WriteText(source, text);
    }
}

void CSoundcardList::LoadLibrary(const std::string& folder) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += kLibraryName;
    // Only a file that root or the user owns is loaded: anyone else could put code into the
    // program through it.
    struct stat info {};
    // Without the test for an empty folder, the bare file name would be looked up in the working
    // directory.
    const bool present = !folder.empty() && stat(path.c_str(), &info) == 0;
    const bool trusted =
        present && S_ISREG(info.st_mode) && (info.st_uid == 0 || info.st_uid == getuid());
    // RTLD_NOW makes an unresolved function fail here and not at a later call; RTLD_LOCAL keeps
    // the library's symbols out of the lookups of libraries loaded later.
    void* handle = trusted ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    Log(m_logging, kSoundcardsLogSource,
        StrFormat("Loading VISTA support DLL, handle = %08X",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(handle))));
    if (present && !trusted) {
        Log(m_logging, "", path + " is not owned by root or by the user and is not loaded");
    }
    if (handle == nullptr) {
        return;
    }
    // From here on m_library owns the handle, so the early return below needs no dlclose. The
    // function pointers are valid only as long as the library stays loaded.
    m_library.reset(handle, [](void* library) { dlclose(library); });
    // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): dlsym gives untyped addresses
    auto* loadData = reinterpret_cast<VoidFn>(dlsym(handle, "TernVistaAudioLoadData"));
    auto* isLoaded = reinterpret_cast<CountFn>(dlsym(handle, "TernVistaAudioIsLoaded"));
    auto* inputCount =
        reinterpret_cast<CountFn>(dlsym(handle, "TernVistaAudioInputDeviceNameCount"));
    auto* inputName = reinterpret_cast<NameFn>(dlsym(handle, "TernVistaAudioInputDeviceName"));
    auto* outputCount =
        reinterpret_cast<CountFn>(dlsym(handle, "TernVistaAudioOutputDeviceNameCount"));
    auto* outputName = reinterpret_cast<NameFn>(dlsym(handle, "TernVistaAudioOutputDeviceName"));
    // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
    if (loadData == nullptr || isLoaded == nullptr || inputCount == nullptr ||
        inputName == nullptr || outputCount == nullptr || outputName == nullptr) {
        Log(m_logging, "", "Failed to load VISTA DLL");
        return;
    }
    // Stored only once all six functions are found, so a library that lacks one leaves no partial
    // set behind.
    m_pfnLoadData = loadData;
    m_pfnIsLoaded = isLoaded;
    m_pfnInputCount = inputCount;
    m_pfnInputName = inputName;
    m_pfnOutputCount = outputCount;
    m_pfnOutputName = outputName;
    Log(m_logging, "", "Loaded OK");
    // Has the library load its data now; Fill asks through m_pfnIsLoaded whether that worked.
    m_pfnLoadData();
}

std::vector<std::string> CSoundcardList::CollectNames(CountFn count, NameFn name) {
    // The set also drops repeats, which ApplyFullNames would take for an ambiguous match.
    std::set<std::string> sorted;  // sorted case-sensitively, each name once
    const int total = count();
    for (int i = 0; i < total; ++i) {
        sorted.insert(WideToUtf8(name(i)));
    }
    return {sorted.begin(), sorted.end()};
}

void CSoundcardList::Enumerate() {
    PulseDeviceList devices;
    std::string error;
    // A failure is passed on in error, which Fill logs and keeps for ErrorDetail.
    ListPulseDevices(devices, error);
    Fill(devices, error, m_logging);
}

void CSoundcardList::Fill(const PulseDeviceList& devices, const std::string& error,
                          Logging logging) {
    // Everything from an earlier call is reset first, so Fill can run again on the same object
    // without mixing two listings.
    m_inputNames.clear();
    m_inputIds.clear();
    m_outputNames.clear();
    m_outputIds.clear();
    m_outputDevices.clear();
    m_strError = error;
    m_nDefaultOutput = -1;
    m_bFullNames = false;
    if (!error.empty()) {
        Log(logging, "", "No sound devices: " + error);
    }
    std::vector<std::string> inputDevices;
    // Appends to all three vectors in step, which keeps them parallel, and takes at most the first
    // kMaxDevices devices of each direction.
    const auto take = [](const std::vector<PulseDevice>& from, std::vector<unsigned>& ids,
                         std::vector<std::string>& names, std::vector<std::string>& serverNames) {
        for (std::size_t i = 0; i < from.size() && i < static_cast<std::size_t>(kMaxDevices); ++i) {
            ids.push_back(from[i].index);
            names.push_back(from[i].description);
            serverNames.push_back(from[i].name);
        }
    };
    take(devices.sources, m_inputIds, m_inputNames, inputDevices);
    take(devices.sinks, m_outputIds, m_outputNames, m_outputDevices);
    // The server gives its default by its own name for the sink, not by the description, so the
    // search is in m_outputDevices. A default that is missing or was cut off by kMaxDevices leaves
    // the index at -1.
    const auto fallback =
        std::find(m_outputDevices.begin(), m_outputDevices.end(), devices.defaultSink);
    if (!devices.defaultSink.empty() && fallback != m_outputDevices.end()) {
        m_nDefaultOutput = static_cast<int>(fallback - m_outputDevices.begin());
    }

    const auto [major, minor] = KernelVersion();
    Log(logging, "", StrFormat("OS version %d.%d", major, minor));

    if (IsLibraryUsable()) {
        // The library can be present and yet hold no data; the server's descriptions then stay as
        // they are.
        m_bFullNames = m_pfnIsLoaded() != 0;
        if (m_bFullNames) {
            ApplyFullNames(m_inputNames, CollectNames(m_pfnInputCount, m_pfnInputName));
            ApplyFullNames(m_outputNames, CollectNames(m_pfnOutputCount, m_pfnOutputName));
        }
    }
    NumberInputTwins(m_inputNames, inputDevices);
    // Kept after lengthening but before numbering: FindOutput needs the names without suffixes to
    // recognise a name that several outputs share.
    m_outputSharedNames = m_outputNames;
    NumberOutputTwins(m_outputNames, devices.sinks);
    m_nInputCount = static_cast<int>(m_inputNames.size());
    m_nOutputCount = static_cast<int>(m_outputNames.size());
}

int CSoundcardList::FindOutput(const std::string& name, unsigned id) const {
    const auto indexOf = [](const auto& list, const auto& value) {
        const auto found = std::find(list.begin(), list.end(), value);
        return found != list.end() ? static_cast<int>(found - list.begin()) : -1;
    };
    // Checked first, since an empty name would otherwise match an output whose description is
    // empty.
    if (name.empty()) {
        return -1;  // the channel names no soundcard
    }
    // The full listed name wins, suffix included, and the id plays no part.
    if (const int listed = indexOf(m_outputNames, name); listed >= 0) {
        return listed;
    }
    // Not listed as it is, yet the name of some outputs before their suffixes: twins.
    if (indexOf(m_outputSharedNames, name) >= 0) {
        // Among twins the id decides: with "USB (1)" of id 5 and "USB (2)" of id 7, the name "USB"
        // with id 7 gives the second.
        for (std::size_t i = 0; i < m_outputSharedNames.size(); ++i) {
            if (m_outputSharedNames[i] == name && m_outputIds[i] == id) {
                return static_cast<int>(i);
            }
        }
        // No twin has that id, so the one numbered 1 is taken; the result is -1 when no listed
        // output bears that number.
        return indexOf(m_outputNames, name + " (1)");
    }
    // Otherwise a name not listed chooses nothing, whatever its number: the server numbers a card
    // anew when it comes back, so a kept number names some other card, or none.
    return -1;
}

// Builds a new list at each call, so the answer reflects the devices present now, at the cost of a
// library load and a server query. device is set only on success and detail only on failure.
int ResolveSoundcard(const std::string& name, unsigned id, std::string& device,
                     std::string& detail) {
    const CSoundcardList list(CSoundcardList::Logging::kOff);
    // Tested before the search: with no server the list would be empty, and the name would wrongly
    // be reported as unknown.
    if (!list.ErrorDetail().empty()) {
        detail = list.ErrorDetail();
        return kAudioNoDriver;
    }
    const int index = list.FindOutput(name, id);
    if (index < 0) {
        detail = StrFormat("no sound output is listed as \"%s\"", name.c_str());
        return kAudioBadDeviceId;
    }
    // Hands back the server's own name for the output, found at the same index as the listed one.
    device = list.GetOutputDevices()[static_cast<std::size_t>(index)];
    return kAudioOk;
}

}  // namespace kestrel
