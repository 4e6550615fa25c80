#pragma once
// The soundcards a channel can play on (the sound server's outputs) and its inputs, by name and
// number, at most 30 of each, as they are at the moment the list is made. The names are the
// devices' descriptions. An optional library in the program folder, libTernVistaAudio.so, may
// supply longer names: a name is replaced by the one full name that begins with it.
#include <string>
#include <vector>

namespace kestrel {

class CSoundcardList {
  public:
    static constexpr int kMaxDevices = 30;
    static constexpr const char* kLibraryName = "libTernVistaAudio.so";

    // Looks for the library in the program's own folder, then enumerates.
    CSoundcardList();
    // Looks for the library in the given folder instead.
    explicit CSoundcardList(const std::string& libraryFolder);
    ~CSoundcardList();
    CSoundcardList(const CSoundcardList&) = delete;
    CSoundcardList& operator=(const CSoundcardList&) = delete;

    void Enumerate();

    int GetOutputCount() const { return m_nOutputCount; }
    const std::vector<std::string>& GetOutputNames() const { return m_outputNames; }
    const std::vector<unsigned>& GetOutputIds() const { return m_outputIds; }
    int GetInputCount() const { return m_nInputCount; }
    const std::vector<std::string>& GetInputNames() const { return m_inputNames; }
    const std::vector<unsigned>& GetInputIds() const { return m_inputIds; }

    // Whether the library is loaded with all its exports, and whether it said it has full names.
    bool IsLibraryUsable() const { return m_pfnIsLoaded != nullptr; }
    bool HasFullNames() const { return m_bFullNames; }

  private:
    using VoidFn = void (*)();
    using CountFn = int (*)();
    using NameFn = const wchar_t* (*)(int);

    void LoadLibrary(const std::string& folder);
    static std::vector<std::string> CollectNames(CountFn count, NameFn name);

    int m_nInputCount = 0;
    std::vector<std::string> m_inputNames;
    std::vector<unsigned> m_inputIds;
    int m_nOutputCount = 0;
    std::vector<std::string> m_outputNames;
    std::vector<unsigned> m_outputIds;

    void* m_hLibrary = nullptr;
    bool m_bFullNames = false;
    VoidFn m_pfnLoadData = nullptr;
    CountFn m_pfnIsLoaded = nullptr;
    CountFn m_pfnInputCount = nullptr;
    NameFn m_pfnInputName = nullptr;
    CountFn m_pfnOutputCount = nullptr;
    NameFn m_pfnOutputName = nullptr;
};

}  // namespace kestrel
