#pragma once
// One XML document for the program's readers and writers (the definitions file, the console's
// commands and replies): create or load it, save it or take its text, find and add elements,
// read and write attributes, and write the program's standard header comment. Each document
// lives for one load, one save or one message, on one thread.
//
// Everything written reloads: attribute values, element text and comments lose the characters
// XML cannot carry, and "--" in a comment is broken up. Loading refuses what is not well-formed
// XML (a second root, text beside the root, a repeated attribute, bad UTF-8), which the parser
// underneath would otherwise accept; entities are never expanded.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace kestrel {

// A node of the document; an empty handle stands for "none". Handles need no releasing and are
// valid while their document lives.
using XMLNode = pugi::xml_node;

// What the header comment and the "Created" stamps tell about where and when a file was made.
struct XMLHeaderFacts {
    std::string computerName;
    std::string userName;
    std::string programName;  // the program's file name without its folder
    std::tm localTime{};
};

// Replaces where the facts come from (tests make files that compare byte for byte); an empty
// function restores the real machine, user, program and clock.
void SetXMLHeaderFactsSource(std::function<XMLHeaderFacts()> source);
XMLHeaderFacts GetXMLHeaderFacts();

// "%d-%b-%Y %H:%M" with English month names whatever the locale: 07-Mar-2026 14:05.
std::string FormatCreatedStamp(const std::tm& time);
// The user's short date and time (the LC_TIME locale's "%x %X"; the "C" form when the user's
// locale is not installed): 03/07/26 14:05:09 in the "C" locale.
std::string FormatUserDateTime(const std::tm& time);

class CXMLMgr {
  public:
    // What to do with a DOCTYPE: skip it (its entities are never expanded) or refuse the whole
    // document, as for anything received from the network.
    enum class Doctype { kSkip, kRefuse };

    CXMLMgr() = default;
    CXMLMgr(const CXMLMgr&) = delete;
    CXMLMgr& operator=(const CXMLMgr&) = delete;
    virtual ~CXMLMgr() = default;

    // Starts an empty document, with the declaration version='1.0' when asked.
    bool Initialise(bool withDeclaration);
    bool IsInitialised() const { return m_bInitialised; }
    // Initialise, then the header comment for the file at path (sourceName empty: no source line).
    bool Create(bool withDeclaration, std::string_view path, std::string_view sourceName,
                int sourceLine);
    // Appends the root element, with the text when one is given and xml:lang="EN" when asked.
    XMLNode CreateRoot(std::string_view name, std::string_view text, bool withLanguage);

    // Load a file or a text. On success the root is the document element and the last error
    // "OK"; on failure the document is empty and the last error says why and where.
    bool Load(const std::string& path, Doctype doctype = Doctype::kSkip);
    bool LoadXML(std::string_view text, Doctype doctype = Doctype::kSkip);
    const std::string& GetLastError() const { return m_strLastError; }
    XMLNode GetRoot() const { return m_root; }

    // Writes the document indented, one node a line. A failure is logged and returned.
    bool Save(const std::string& path) const;
    // The whole document without indentation; empty for an empty document.
    std::string GetXML() const;

    static std::string GetNodeName(XMLNode node);
    // The first child element of that name (ASCII letter case ignored when asked), or none.
    static XMLNode FindChild(XMLNode parent, std::string_view name, bool caseInsensitive);
    // The next sibling element of exactly that name, or none.
    static XMLNode FindNextSibling(XMLNode node, std::string_view name);

    // Appends an element to the parent (to the root when the parent is none).
    XMLNode AddElement(XMLNode parent, std::string_view name, std::string_view text);
    void AddComment(std::string_view text);
    void AddHeaderComment(std::string_view path, std::string_view sourceName, int sourceLine);
    const std::vector<std::string>& GetHeaderLines() const { return m_headerLines; }

    static void SetAttribute(XMLNode element, std::string_view name, std::string_view value);
    void SetRootAttribute(std::string_view name, std::string_view value);
    static void SetAttributeUInt(XMLNode element, std::string_view name, std::uint32_t value);
    static void SetAttributeBool(XMLNode element, std::string_view name, bool value);

    // True when the attribute exists; "_-SPACE-_" in its value reads as one blank. A missing
    // attribute leaves value unchanged.
    static bool GetAttributeValue(XMLNode node, std::string_view name, std::string& value);
    static std::string GetAttribute(XMLNode node, std::string_view name);
    // The value read by the shared number parser (0 when missing or without digits).
    static std::int32_t GetAttributeInt(XMLNode node, std::string_view name);
    static std::uint32_t GetAttributeUInt(XMLNode node, std::string_view name);
    static bool GetAttributeBool(XMLNode node, std::string_view name);

    // Text as XML can carry it: valid UTF-8 without U+FFFE, U+FFFF, surrogates and control
    // characters other than tab, line feed and carriage return.
    static std::string CleanText(std::string_view text);

  protected:
    pugi::xml_document& Document() { return m_document; }

  private:
    bool Parsed(const pugi::xml_parse_result& result, Doctype doctype);
    void Fail(unsigned code, const std::string& description, std::ptrdiff_t offset);

    pugi::xml_document m_document;
    XMLNode m_root;
    bool m_bInitialised = false;
    std::string m_strLastError;
    std::vector<std::string> m_headerLines;
};

}  // namespace kestrel
