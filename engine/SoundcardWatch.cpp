/*
 * Turns the device watch's callbacks into soundcard lists that readers can hold: a callback
 * refills the working list, copies it and swaps the copy in under the lock.
 */
#include "engine/SoundcardWatch.h"

#include <utility>

namespace kestrel {

CSoundcardWatch::CSoundcardWatch() : CSoundcardWatch(CSoundcardList::ProgramFolder()) {}

CSoundcardWatch::CSoundcardWatch(const std::string& libraryFolder)
    : m_strLibraryFolder(libraryFolder),
      // Nothing, and no library, until the server first answers.
      m_list(CSoundcardList::WithoutDevices({}, CSoundcardList::Logging::kOff)),
      m_current(std::make_shared<const CSoundcardList>(m_list)),
      m_watch([this](const PulseDeviceList& devices, const PulseDeviceUpdate& update) {
          OnDevices(devices, update);
      }) {}

// The caller shares ownership, so its list stays alive and unchanged when a later update replaces
// the pointer.
std::shared_ptr<const CSoundcardList> CSoundcardWatch::Current() const {
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_current;
}

void CSoundcardWatch::OnDevices(const PulseDeviceList& devices, const PulseDeviceUpdate& update) {
    // A whole listing or an error starts a new list, which looks for the library again and logs;
    // other updates refill the present one quietly.
    if (update.whole || !update.error.empty()) {
        m_list = CSoundcardList::WithoutDevices(m_strLibraryFolder);
        m_list.Fill(devices, update.error, CSoundcardList::Logging::kOn);
    } else {
        m_list.Fill(devices, update.error, CSoundcardList::Logging::kOff);
    }
    // Made outside the lock: a reader never waits for more than the swap.
    auto next = std::make_shared<const CSoundcardList>(m_list);
    // The lock covers only the pointer: m_list is changed without it, so readers must go through
    // m_current.
    const std::lock_guard<std::mutex> lock(m_lock);
    m_current = std::move(next);
}

}  // namespace kestrel
