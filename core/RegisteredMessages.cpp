/*
 * Hands out message numbers from one mutex-guarded table kept in two forms, a map from name to
 * number and a vector from number to name. Registration extends both under the same lock, so the
 * two lookups agree. The constants at the end get their numbers through the same call while static
 * objects are initialized.
 */
#include "core/RegisteredMessages.h"

#include <map>
#include <mutex>
#include <vector>

namespace kestrel {
namespace {

constexpr unsigned kFirstMessageNumber = 0xC000;

struct Registry {
    std::mutex lock;
    std::map<std::string, unsigned, std::less<>> numbers;
    std::vector<std::string> names;  // index = number - kFirstMessageNumber
};

// Built on the first call, so an initializer in another source file can register a name before
// this file's own constants are set.
Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

unsigned RegisterMessageName(std::string_view name) {
    Registry& registry = GetRegistry();
    const std::lock_guard<std::mutex> guard(registry.lock);
    if (auto it = registry.numbers.find(name); it != registry.numbers.end()) {
        return it->second;
    }
    // Taken before the name is appended, while the size is still the new entry's index: with 12
    // names present the next number is 0xC00C.
    const unsigned number = kFirstMessageNumber + static_cast<unsigned>(registry.names.size());
    registry.names.emplace_back(name);
    registry.numbers.emplace(std::string(name), number);
    return number;
}

std::string RegisteredMessageName(unsigned id) {
    Registry& registry = GetRegistry();
    const std::lock_guard<std::mutex> guard(registry.lock);
    if (id < kFirstMessageNumber || id - kFirstMessageNumber >= registry.names.size()) {
        return {};
    }
    // Returned as a copy made under the lock, because a later registration may move the strings
    // when the vector grows.
    return registry.names[id - kFirstMessageNumber];
}

namespace RegMsgZUZ {
// NOLINTBEGIN(cert-err58-cpp): registration only allocates; a failure there ends the program anyway
const unsigned nMsgAddText = RegisterMessageName("RegMsgZUZ::nMsgAddText");
const unsigned nMsgSendLogfile = RegisterMessageName("RegMsgZUZ::nMsgSendLogfile");
const unsigned nMsgQueueSize = RegisterMessageName("RegMsgZUZ::nMsgQueueSize");
const unsigned nMsgFFTData = RegisterMessageName("RegMsgZUZ::nMsgFFTData");
const unsigned nMsgCurrSignal = RegisterMessageName("RegMsgZUZ::nMsgCurrSignal");
const unsigned nMsgCurrFrequency = RegisterMessageName("RegMsgZUZ::nMsgCurrFrequency");
const unsigned nMsgCurrSampleRate = RegisterMessageName("RegMsgZUZ::nMsgCurrSampleRate");
const unsigned nMsgSyncLost = RegisterMessageName("RegMsgZUZ::nMsgSyncLost");
const unsigned nMsgCommsStatus = RegisterMessageName("RegMsgZUZ::nMsgCommsStatus");
const unsigned nMsgAsyncSelect = RegisterMessageName("RegMsgZUZ::nMsgAsyncSelect");
const unsigned nMsgHighQuality = RegisterMessageName("RegMsgZUZ::nMsgHighQuality");
const unsigned nMsgSetDecodeFreq = RegisterMessageName("RegMsgZUZ::nMsgSetDecodeFreq");
// NOLINTEND(cert-err58-cpp)
}  // namespace RegMsgZUZ

}  // namespace kestrel
