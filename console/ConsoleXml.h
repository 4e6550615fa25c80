#pragma once
// The console commands the program sends, each a small XML document: root "Vantreco" with
// xml:lang, "Description" and "Created", and one "Defn" element naming the command and holding
// its attributes. And the one reply the program acts on: an "Error" with its message.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/XMLMgr.h"

namespace kestrel {

class CConsoleXml : public CXMLMgr {
  public:
    // What stands in the log for the password of a "Start" command.
    static constexpr std::string_view kPasswordMask = "********";

    // Each returns the text of its command document, or empty when it cannot be built.
    std::string Start(std::string_view udpPort, std::string_view password);
    std::string Stop();
    std::string Ack();
    std::string SetFrequency(std::uint32_t frequency);

    // The "Created" time of the next command; by default the clock's local time.
    void SetCreated(const std::tm& time) {
        m_created = time;
        m_bCreatedSet = true;
    }

  protected:
    std::string Build(std::string_view command,
                      const std::vector<std::pair<std::string_view, std::string>>& attributes);

  private:
    std::tm m_created{};
    bool m_bCreatedSet = false;
};

// The "Start" text with the password's value replaced by the mask, built as a document of its
// own, for the log. The real text is never edited, so no password can leak through a slip.
std::string StartTextForLog(std::string_view udpPort, const std::tm& created);

// A frame received from the console: its "Defn" command and message. Texts that do not parse,
// and any with a DOCTYPE, give an empty command.
struct ConsoleReply {
    std::string command;
    std::string message;
};
ConsoleReply ParseConsoleReply(std::string_view text);

}  // namespace kestrel
