#pragma once
// Looking a console's host name up without holding the UI thread: each lookup runs on a thread
// of its own, and the UI thread collects the answer when it looks (a timer drives it). At most
// one lookup is outstanding: a new one waits until the running one has ended. An answer that is
// no longer wanted (the caller gave up waiting) is dropped when it comes.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kestrel {

struct HostAnswer {
    bool found = false;
    std::uint32_t address = 0;  // IPv4, network byte order
    std::string error;          // the system's reason when not found
};

// Resolves one name, blocking. The program's resolver asks the system (getaddrinfo, IPv4);
// tests put in their own.
class IHostResolver {
  public:
    IHostResolver() = default;
    IHostResolver(const IHostResolver&) = delete;
    IHostResolver& operator=(const IHostResolver&) = delete;
    virtual ~IHostResolver() = default;

    virtual HostAnswer Resolve(const std::string& name) = 0;
};

class CSystemHostResolver : public IHostResolver {
  public:
    HostAnswer Resolve(const std::string& name) override;
};

class CHostLookup {
  public:
    explicit CHostLookup(std::shared_ptr<IHostResolver> resolver);
    CHostLookup(const CHostLookup&) = delete;
    CHostLookup& operator=(const CHostLookup&) = delete;
    // A lookup still running keeps what it needs and ends on its own; its answer goes nowhere.
    ~CHostLookup() = default;

    // Looks the name up; the answer of any earlier Start is no longer wanted.
    void Start(const std::string& name);
    // The answer to the latest Start once it has come (UI thread).
    std::optional<HostAnswer> TakeAnswer();
    // Gives up on the latest Start: its answer is dropped when it comes.
    void Abandon();
    // Whether a lookup thread is still running (one given up on included).
    bool Running();

  private:
    // What the lookup's thread and the UI thread share; the thread holds it as long as it runs.
    struct Shared {
        std::mutex lock;
        bool done = false;
        HostAnswer answer;
    };
    void Launch(const std::string& name);
    // Collects a finished lookup and starts the waiting one; returns the answer when wanted.
    std::optional<HostAnswer> Collect();

    std::shared_ptr<IHostResolver> m_pResolver;
    std::shared_ptr<Shared> m_pRunning;
    bool m_bRunningWanted = false;
    std::optional<std::string> m_waiting;
};

}  // namespace kestrel
