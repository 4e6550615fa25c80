/*
 * Resolves host names on detached threads and lets the caller poll for the answer. Start launches
 * a thread, or parks the name while one still runs. Start, TakeAnswer and Running go through
 * Collect, which takes a finished result and launches the parked name. Only Shared is locked; the
 * other fields of CHostLookup are not, so its methods belong on one thread.
 */
#include "console/HostLookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <thread>

#include "console/SocketError.h"

namespace kestrel {

HostAnswer CSystemHostResolver::Resolve(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    HostAnswer answer;
    if (result != 0 || found == nullptr) {
        // getaddrinfo returns codes of its own; EAI_SYSTEM alone means that the reason is in
        // errno, read here before another call can change it.
        answer.error =
            result == EAI_SYSTEM ? CSocketError(ErrnoValue{errno}).Text() : gai_strerror(result);
        return answer;
    }
    answer.found = true;
    answer.address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return answer;
}

CHostLookup::CHostLookup(std::shared_ptr<IHostResolver> resolver)
    : m_pResolver(std::move(resolver)) {}

void CHostLookup::Launch(const std::string& name) {
    m_pRunning = std::make_shared<Shared>();
    m_bRunningWanted = true;
    // Detached: a lookup the system does not answer must not hold up whoever waits for this
    // thread; it owns its share of everything it touches.
    std::thread([resolver = m_pResolver, shared = m_pRunning, name] {
        HostAnswer answer = resolver->Resolve(name);
        const std::lock_guard<std::mutex> guard(shared->lock);
        shared->answer = std::move(answer);
        shared->done = true;
    }).detach();
}

std::optional<HostAnswer> CHostLookup::Collect() {
    if (m_pRunning == nullptr) {
        return std::nullopt;
    }
    std::optional<HostAnswer> answer;
    {
        const std::lock_guard<std::mutex> guard(m_pRunning->lock);
        if (!m_pRunning->done) {
            return std::nullopt;
        }
        // An unwanted answer is not returned, but its finished run is still cleared below.
        if (m_bRunningWanted) {
            answer = std::move(m_pRunning->answer);
        }
    }
    m_pRunning.reset();
    m_bRunningWanted = false;
    if (m_waiting) {
        // Launch sets m_pRunning again, so Running stays true across the hand-over.
        Launch(*m_waiting);
        m_waiting.reset();
    }
    return answer;
}

void CHostLookup::Start(const std::string& name) {
    Collect();  // an ended lookup no longer counts as outstanding
    if (m_pRunning != nullptr) {
        m_bRunningWanted = false;
        // Starting A, B and C while A runs leaves only C parked; B is never looked up.
        m_waiting = name;
        return;
    }
    Launch(name);
}

std::optional<HostAnswer> CHostLookup::TakeAnswer() {
    return Collect();
}

void CHostLookup::Abandon() {
    m_bRunningWanted = false;
    m_waiting.reset();
}

bool CHostLookup::Running() {
    Collect();
    return m_pRunning != nullptr;
}

}  // namespace kestrel
