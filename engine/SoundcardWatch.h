#pragma once
// The soundcard list kept current for the Soundcard menu: remade from the sound server's devices
// each time the server's change events move them, so that showing the list never waits for the
// server. While the server does not answer the list stays as it was last known; while there is
// no server it is empty. Each whole reload of the server's devices (the first, and each after
// the server came back) and each loss of the server is an enumeration as the list's own: the
// library is looked for again and the list's log lines are written; a change is not.
#include <memory>
#include <mutex>
#include <string>

#include "engine/SoundcardList.h"
#include "platform/PulseDeviceWatch.h"

namespace kestrel {

class CSoundcardWatch {
  public:
    // Looks for the full-name library in the program's own folder.
    CSoundcardWatch();
    // Looks for it in the given folder instead.
    explicit CSoundcardWatch(const std::string& libraryFolder);

    // The last known list, from any thread; empty until the server has first answered.
    std::shared_ptr<const CSoundcardList> Current() const;

  private:
    void OnDevices(const PulseDeviceList& devices, const PulseDeviceUpdate& update);

    const std::string m_strLibraryFolder;
    CSoundcardList m_list;  // remade on the sound server's main-loop thread only
    mutable std::mutex m_lock;
    std::shared_ptr<const CSoundcardList> m_current;
    CPulseDeviceWatch m_watch;  // last: stops calling before the rest goes
};

}  // namespace kestrel
