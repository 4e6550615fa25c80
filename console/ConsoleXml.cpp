/*
 * Builds the command documents and reads the console's replies. Each command method hands its name
 * and attributes to Build, which makes the root, then the "Defn" element, and returns the finished
 * text. SetCreated has to be called before the command it is meant for.
 */
#include "console/ConsoleXml.h"

#include "core/Format.h"

namespace kestrel {

std::string CConsoleXml::Build(
    std::string_view command,
    const std::vector<std::pair<std::string_view, std::string>>& attributes) {
    if (!Initialise(false)) {
        return {};
    }
    const XMLNode root = CreateRoot("Vantreco", "", true);
    if (!root) {
        return {};
    }
    // Nothing clears the flag, so a time once set serves each later command of this object too.
    const std::tm created = m_bCreatedSet ? m_created : GetXMLHeaderFacts().localTime;
    SetRootAttribute("Description", "Vantreco interface XML");
    SetRootAttribute("Created", FormatCreatedStamp(created));
    const XMLNode defn = AddElement(root, "Defn", "");
    if (!defn) {
        return {};
    }
    SetAttribute(defn, "Command", command);
    for (const auto& [name, value] : attributes) {
        SetAttribute(defn, name, value);
    }
    return GetXML();
}

std::string CConsoleXml::Start(std::string_view udpPort, std::string_view password) {
    return Build("Start", {{"UDPPort", std::string(udpPort)}, {"Password", std::string(password)}});
}

std::string CConsoleXml::Stop() {
    return Build("Stop", {});
}

std::string CConsoleXml::Ack() {
    return Build("Ack", {});
}

std::string CConsoleXml::SetFrequency(std::uint32_t frequency) {
    return Build("SetFrequency", {{"Frequency", StrFormat("%u", frequency)}});
}

std::string StartTextForLog(std::string_view udpPort, const std::tm& created) {
    CConsoleXml masked;
    // With the time taken from the caller, the logged text can carry the same stamp as the one
    // sent.
    masked.SetCreated(created);
    return masked.Start(udpPort, CConsoleXml::kPasswordMask);
}

ConsoleReply ParseConsoleReply(std::string_view text) {
    ConsoleReply reply;
    CXMLMgr document;
    if (!document.LoadXML(text, CXMLMgr::Doctype::kRefuse)) {
        // An unreadable text and one without "Defn" both give the untouched, empty reply, so
        // callers test the command before using the message.
        return reply;
    }
    const XMLNode defn = CXMLMgr::FindChild(document.GetRoot(), "Defn", false);
    if (!defn) {
        return reply;
    }
    reply.command = CXMLMgr::GetAttribute(defn, "Command");
    reply.message = CXMLMgr::GetAttribute(defn, "Message");
    return reply;
}

}  // namespace kestrel
