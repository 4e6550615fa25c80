#pragma once
// The soundcards a channel can play on (the sound server's outputs) and its inputs, by name and
// number, at most 30 of each, as the server listed them. The names are the devices'
// descriptions. An optional library in the program folder, libTernVistaAudio.so, may supply
// longer names: a name is replaced by the one full name that begins with it. Outputs that still
// share a name (two cards of one make) are then told apart as "Name (1)", "Name (2)", ... by the
// numbers CTwinNumbers keeps for them: a card keeps its number for good, also while it or its
// twins are missing, so that a stored "Name (2)" never comes to name another card. Twins first
// seen together are numbered in the byte order of the server's own names for them, which USB
// cards get in the order they were found; a name only one card ever had stays bare. Inputs that
// share a name are numbered in that order among those present (no choice of an input is stored).
//
// A channel keeps the listed name and the number; both the open and the menu's check mark find
// the device again by FindOutput, by its name (the number only tells twins apart). Copies share
// the library.
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

struct PulseDeviceList;

class CSoundcardList {
  public:
    static constexpr int kMaxDevices = 30;
    static constexpr const char* kLibraryName = "libTernVistaAudio.so";

    // Whether the list writes its log lines (library, system version, a missing server). The
    // menu's list does; the one an open makes to find its device does not.
    enum class Logging { kOn, kOff };

    // Looks for the library in the program's own folder, then enumerates.
    explicit CSoundcardList(Logging logging = Logging::kOn);
    // Looks for the library in the given folder instead.
    explicit CSoundcardList(const std::string& libraryFolder, Logging logging = Logging::kOn);
    // Looks for the library in the given folder and lists nothing: Fill gives it its devices.
    static CSoundcardList WithoutDevices(const std::string& libraryFolder,
                                         Logging logging = Logging::kOn);

    // The folder of the running program, where the library is looked for by default.
    static std::string ProgramFolder();

    // Asks the sound server for its devices now (waiting for it, within bounds) and fills the
    // lists from them.
    void Enumerate();
    // Fills the lists from the devices the server listed, or, with an error (why there are
    // none), empties them. Writes the enumeration's log lines when logging is on.
    void Fill(const PulseDeviceList& devices, const std::string& error, Logging logging);

    int GetOutputCount() const { return m_nOutputCount; }
    const std::vector<std::string>& GetOutputNames() const { return m_outputNames; }
    const std::vector<unsigned>& GetOutputIds() const { return m_outputIds; }
    // The sound server's own names of the outputs, index for index, for opening them.
    const std::vector<std::string>& GetOutputDevices() const { return m_outputDevices; }
    int GetInputCount() const { return m_nInputCount; }
    const std::vector<std::string>& GetInputNames() const { return m_inputNames; }
    const std::vector<unsigned>& GetInputIds() const { return m_inputIds; }

    // The sound server's default output, as an index of the lists above, or -1.
    int GetDefaultOutput() const { return m_nDefaultOutput; }

    // The output that a stored name and number choose, as an index of the lists above, or -1
    // (always for an empty name, which chooses no soundcard): the output listed under that name;
    // else, for a name several outputs share without their suffixes (a choice kept before twins
    // were told apart), the one of them with that number, else the one listed as "Name (1)". A
    // name not listed otherwise chooses nothing, whatever the number: the server numbers a card
    // anew when it comes back, and its old number may be another's. So a card that is gone is
    // never replaced by another, nor a twin by its partner.
    int FindOutput(const std::string& name, unsigned id) const;

    // Why the last enumeration found no devices, or empty.
    const std::string& ErrorDetail() const { return m_strError; }

    // Whether the library is loaded with all its exports, and whether it said it has full names.
    bool IsLibraryUsable() const { return m_pfnIsLoaded != nullptr; }
    bool HasFullNames() const { return m_bFullNames; }

  private:
    using VoidFn = void (*)();
    using CountFn = int (*)();
    using NameFn = const wchar_t* (*)(int);

    CSoundcardList(const std::string& libraryFolder, Logging logging, bool enumerate);
    void LoadLibrary(const std::string& folder);
    static void Log(Logging logging, const char* source, const std::string& text);
    static std::vector<std::string> CollectNames(CountFn count, NameFn name);

    int m_nInputCount = 0;
    std::vector<std::string> m_inputNames;
    std::vector<unsigned> m_inputIds;
    int m_nOutputCount = 0;
    std::vector<std::string> m_outputNames;
    std::vector<unsigned> m_outputIds;
    std::vector<std::string> m_outputDevices;
    std::vector<std::string> m_outputSharedNames;  // the names before the twins' suffixes
    std::string m_strError;
    int m_nDefaultOutput = -1;

    Logging m_logging;
    std::shared_ptr<void> m_library;  // closed when the last copy goes
    bool m_bFullNames = false;
    VoidFn m_pfnLoadData = nullptr;
    CountFn m_pfnIsLoaded = nullptr;
    CountFn m_pfnInputCount = nullptr;
    NameFn m_pfnInputName = nullptr;
    CountFn m_pfnOutputCount = nullptr;
    NameFn m_pfnOutputName = nullptr;
};

// Finds, among the outputs present now, the one a stored name and number choose (FindOutput) and
// gives the server's own name for it; writes no log line. Returns an AudioResult: no server, or
// no such output, with why in detail. A CPulseOutput's resolver.
int ResolveSoundcard(const std::string& name, unsigned id, std::string& device,
                     std::string& detail);

}  // namespace kestrel
