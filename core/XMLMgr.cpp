#include "core/XMLMgr.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <sstream>
#include <utility>

#include "core/FolderPaths.h"
#include "core/Format.h"
#include "core/Logfile.h"
#include "core/NumberParser.h"
#include "core/Win32Error.h"

namespace kestrel {
namespace {

// As a fragment, so that text beside the root stays visible to the checks below instead of
// being dropped silently.
constexpr unsigned kParseFlags =
    pugi::parse_default | pugi::parse_comments | pugi::parse_declaration | pugi::parse_fragment;

// Failures the parser lets through, numbered after its own statuses.
constexpr unsigned kErrorDoctype = 0x101;
constexpr unsigned kErrorSecondRoot = 0x102;
constexpr unsigned kErrorTextOutsideRoot = 0x103;
constexpr unsigned kErrorRepeatedAttribute = 0x104;
constexpr unsigned kErrorBadCharacter = 0x105;
constexpr unsigned kErrorMisplacedDeclaration = 0x106;

constexpr std::string_view kSpaceMarker = "_-SPACE-_";

struct FactsSource {
    std::mutex lock;
    std::function<XMLHeaderFacts()> source;
};

FactsSource& GetFactsSource() {
    static FactsSource facts;
    return facts;
}

std::string ComputerName() {
    std::array<char, HOST_NAME_MAX + 1> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

std::string UserName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_name != nullptr) {
        return found->pw_name;
    }
    const char* user = std::getenv("USER");
    return user != nullptr ? user : StrFormat("%u", static_cast<unsigned>(geteuid()));
}

XMLHeaderFacts RealFacts() {
    XMLHeaderFacts facts;
    facts.computerName = ComputerName();
    facts.userName = UserName();
    const std::string program = GetFolderPaths().GetProgramFile();
    facts.programName = program.substr(program.find_last_of('/') + 1);
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &facts.localTime);
    return facts;
}

const char* MonthName(int month) {
    static constexpr std::array<const char*, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return month >= 0 && month < 12 ? kMonths[static_cast<std::size_t>(month)] : "???";
}

// Decodes one UTF-8 character at pos: its length in bytes, and whether XML can carry it.
std::size_t NextCharacter(std::string_view text, std::size_t pos, bool& allowed) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        allowed = lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r';
        return 1;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0U) == 0xC0U) {
        length = 2, code = lead & 0x1FU, smallest = 0x80;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3, code = lead & 0x0FU, smallest = 0x800;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4, code = lead & 0x07U, smallest = 0x10000;
    } else {
        allowed = false;  // a stray continuation byte or an impossible lead byte
        return 1;
    }
    if (pos + length > text.size()) {
        allowed = false;
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0U) != 0x80U) {
            allowed = false;
            return 1;
        }
        code = (code << 6U) | (next & 0x3FU);
    }
    allowed = code >= smallest && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) &&
              code != 0xFFFE && code != 0xFFFF;
    return length;
}

bool IsClean(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        bool allowed = false;
        pos += NextCharacter(text, pos, allowed);
        if (!allowed) {
            return false;
        }
    }
    return true;
}

std::size_t CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    }));
}

// Comment text that keeps the comment well-formed: clean characters, no "--", no final "-".
std::string CommentSafe(std::string_view text) {
    const std::string clean = CXMLMgr::CleanText(text);
    std::string safe;
    safe.reserve(clean.size() + 4);
    for (const char c : clean) {
        if (c == '-' && !safe.empty() && safe.back() == '-') {
            safe += ' ';
        }
        safe += c;
    }
    if (!safe.empty() && safe.back() == '-') {
        safe += ' ';
    }
    return safe;
}

std::string FileNameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool SameAsciiIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// The next node of a depth-first walk below (and excluding) top, without recursion: a document
// from the network may nest as deep as it likes.
XMLNode NextInWalk(XMLNode node, XMLNode top) {
    if (node.first_child()) {
        return node.first_child();
    }
    while (node && node != top) {
        if (node.next_sibling()) {
            return node.next_sibling();
        }
        node = node.parent();
    }
    return {};
}

bool HasRepeatedAttribute(XMLNode element) {
    if (!element.first_attribute() || !element.first_attribute().next_attribute()) {
        return false;
    }
    std::vector<std::string_view> names;
    for (const pugi::xml_attribute attribute : element.attributes()) {
        names.emplace_back(attribute.name());
    }
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) != names.end();
}

}  // namespace

void SetXMLHeaderFactsSource(std::function<XMLHeaderFacts()> source) {
    FactsSource& facts = GetFactsSource();
    const std::lock_guard<std::mutex> guard(facts.lock);
    facts.source = std::move(source);
}

XMLHeaderFacts GetXMLHeaderFacts() {
    FactsSource& facts = GetFactsSource();
    const std::lock_guard<std::mutex> guard(facts.lock);
    return facts.source ? facts.source() : RealFacts();
}

std::string FormatCreatedStamp(const std::tm& time) {
    return StrFormat("%02d-%s-%04d %02d:%02d", time.tm_mday, MonthName(time.tm_mon),
                     time.tm_year + 1900, time.tm_hour, time.tm_min);
}

std::string FormatUserDateTime(const std::tm& time) {
    // The user's locale is read from the environment at each call rather than from the
    // process's global locale, which stays "C" so that numbers in files keep their form.
    const locale_t user = newlocale(LC_TIME_MASK, "", nullptr);
    const locale_t chosen = user != nullptr ? user : newlocale(LC_TIME_MASK, "C", nullptr);
    std::array<char, 128> text{};
    const std::size_t length =
        chosen != nullptr ? strftime_l(text.data(), text.size(), "%x %X", &time, chosen) : 0;
    if (chosen != nullptr) {
        freelocale(chosen);
    }
    return {text.data(), length};
}

bool CXMLMgr::Initialise(bool withDeclaration) {
    m_document.reset();
    m_root = XMLNode();
    m_headerLines.clear();
    if (withDeclaration) {
        XMLNode declaration = m_document.append_child(pugi::node_declaration);
        declaration.append_attribute("version").set_value("1.0");
    }
    m_bInitialised = true;
    return true;
}

bool CXMLMgr::Create(bool withDeclaration, std::string_view path, std::string_view sourceName,
                     int sourceLine) {
    if (!Initialise(withDeclaration)) {
        return false;
    }
    AddHeaderComment(path, sourceName, sourceLine);
    return true;
}

XMLNode CXMLMgr::CreateRoot(std::string_view name, std::string_view text, bool withLanguage) {
    m_root = m_document.append_child(std::string(name).c_str());
    if (!text.empty()) {
        m_root.text().set(CleanText(text).c_str());
    }
    if (withLanguage) {
        SetAttribute(m_root, "xml:lang", "EN");
    }
    return m_root;
}

bool CXMLMgr::Load(const std::string& path, Doctype doctype) {
    const unsigned flags = kParseFlags | (doctype == Doctype::kRefuse ? pugi::parse_doctype : 0U);
    return Parsed(m_document.load_file(path.c_str(), flags), doctype);
}

bool CXMLMgr::LoadXML(std::string_view text, Doctype doctype) {
    const unsigned flags = kParseFlags | (doctype == Doctype::kRefuse ? pugi::parse_doctype : 0U);
    return Parsed(m_document.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8),
                  doctype);
}

bool CXMLMgr::Parsed(const pugi::xml_parse_result& result, Doctype doctype) {
    m_root = XMLNode();
    if (!result) {
        Fail(static_cast<unsigned>(result.status), result.description(), result.offset);
        return false;
    }
    XMLNode root;
    for (XMLNode node = m_document.first_child(); node; node = node.next_sibling()) {
        switch (node.type()) {
            case pugi::node_doctype:
                if (doctype == Doctype::kRefuse) {
                    Fail(kErrorDoctype, "Document type declarations are not accepted",
                         node.offset_debug());
                    return false;
                }
                break;
            case pugi::node_declaration:
                if (node != m_document.first_child()) {
                    Fail(kErrorMisplacedDeclaration, "XML declaration not at the start",
                         node.offset_debug());
                    return false;
                }
                break;
            case pugi::node_element:
                if (root) {
                    Fail(kErrorSecondRoot, "Second root element", node.offset_debug());
                    return false;
                }
                root = node;
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata:
                Fail(kErrorTextOutsideRoot, "Text outside the root element", node.offset_debug());
                return false;
            default:
                break;
        }
    }
    if (!root) {
        Fail(pugi::status_no_document_element, "No document element found", -1);
        return false;
    }
    for (XMLNode node = m_document.first_child(); node;
         node = NextInWalk(node, m_document.root())) {
        if (node.type() == pugi::node_element && HasRepeatedAttribute(node)) {
            Fail(kErrorRepeatedAttribute, "Attribute repeated in one element", node.offset_debug());
            return false;
        }
        bool clean = IsClean(node.name()) && IsClean(node.value());
        for (const pugi::xml_attribute attribute : node.attributes()) {
            clean = clean && IsClean(attribute.name()) && IsClean(attribute.value());
        }
        if (!clean) {
            Fail(kErrorBadCharacter, "Character not allowed in XML (or not UTF-8)",
                 node.offset_debug());
            return false;
        }
    }
    m_root = root;
    m_strLastError = "OK";
    return true;
}

void CXMLMgr::Fail(unsigned code, const std::string& description, std::ptrdiff_t offset) {
    m_document.reset();
    m_strLastError = StrFormat("MSXML2::IXMLDOMDocument Load Fail, error = %08X, text = %s", code,
                               description.c_str());
    if (offset >= 0) {
        m_strLastError += StrFormat(" at byte %td", offset);
    }
}

bool CXMLMgr::Save(const std::string& path) const {
    errno = 0;
    if (m_document.save_file(path.c_str(), "\t", pugi::format_indent | pugi::format_no_declaration,
                             pugi::encoding_utf8)) {
        return true;
    }
    const CWin32Error error;
    GetLogfile().Write("XML", "Error saving %s - %s", path.c_str(), error.Text().c_str());
    return false;
}

std::string CXMLMgr::GetXML() const {
    std::ostringstream text;
    m_document.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return text.str();
}

std::string CXMLMgr::GetNodeName(XMLNode node) {
    return node.name();
}

XMLNode CXMLMgr::FindChild(XMLNode parent, std::string_view name, bool caseInsensitive) {
    for (XMLNode child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        const std::string_view childName = child.name();
        if (caseInsensitive ? SameAsciiIgnoringCase(childName, name) : childName == name) {
            return child;
        }
    }
    return {};
}

XMLNode CXMLMgr::FindNextSibling(XMLNode node, std::string_view name) {
    for (XMLNode sibling = node.next_sibling(); sibling; sibling = sibling.next_sibling()) {
        if (sibling.type() == pugi::node_element && name == sibling.name()) {
            return sibling;
        }
    }
    return {};
}

XMLNode CXMLMgr::AddElement(XMLNode parent, std::string_view name, std::string_view text) {
    XMLNode element = (parent ? parent : m_root).append_child(std::string(name).c_str());
    if (element && !text.empty()) {
        element.text().set(CleanText(text).c_str());
    }
    return element;
}

void CXMLMgr::AddComment(std::string_view text) {
    m_document.append_child(pugi::node_comment).set_value(CommentSafe(text).c_str());
}

void CXMLMgr::AddHeaderComment(std::string_view path, std::string_view sourceName, int sourceLine) {
    const XMLHeaderFacts facts = GetXMLHeaderFacts();
    const std::string fileName = FileNameOf(path);
    const std::tm& time = facts.localTime;

    std::vector<std::string> lines = {
        " ",
        "===================== WARNING ==========================",
        "| The contents of this file must not be changed if the |",
        "| program is to operate correctly. To avoid problems,  |",
        "| please do NOT edit this file.                        |",
        "========================================================",
        " ",
    };
    if (!fileName.empty()) {
        lines.push_back("Filename ..: " + fileName);
    }
    lines.push_back("Created ...: " + FormatUserDateTime(time));
    lines.push_back("Computer ..: " + facts.computerName);
    lines.push_back("Username ..: " + facts.userName);
    lines.push_back("Program ...: " + facts.programName);
    lines.emplace_back(" ");
    if (!sourceName.empty()) {
        lines.push_back(StrFormat("%s line %d", std::string(sourceName).c_str(), sourceLine));
        lines.emplace_back(" ");
    }

    std::size_t width = 0;
    for (std::string& line : lines) {
        line = CommentSafe(line);
        width = std::max(width, CharacterCount(line));
    }
    for (const std::string& line : lines) {
        AddComment(" " + line + std::string(width - CharacterCount(line), ' ') + " ");
        m_headerLines.push_back(line);
    }
}

void CXMLMgr::SetAttribute(XMLNode element, std::string_view name, std::string_view value) {
    if (element.type() != pugi::node_element) {
        return;
    }
    const std::string attributeName(name);
    pugi::xml_attribute attribute = element.attribute(attributeName.c_str());
    if (!attribute) {
        attribute = element.append_attribute(attributeName.c_str());
    }
    attribute.set_value(CleanText(value).c_str());
}

void CXMLMgr::SetRootAttribute(std::string_view name, std::string_view value) {
    SetAttribute(m_root, name, value);
}

void CXMLMgr::SetAttributeUInt(XMLNode element, std::string_view name, std::uint32_t value) {
    SetAttribute(element, name, StrFormat("%u", value));
}

void CXMLMgr::SetAttributeBool(XMLNode element, std::string_view name, bool value) {
    SetAttribute(element, name, value ? "1" : "0");
}

bool CXMLMgr::GetAttributeValue(XMLNode node, std::string_view name, std::string& value) {
    const pugi::xml_attribute attribute = node.attribute(std::string(name).c_str());
    if (!attribute) {
        return false;
    }
    std::string text = attribute.value();
    for (std::size_t pos = text.find(kSpaceMarker); pos != std::string::npos;
         pos = text.find(kSpaceMarker, pos + 1)) {
        text.replace(pos, kSpaceMarker.size(), " ");
    }
    value = std::move(text);
    return true;
}

std::string CXMLMgr::GetAttribute(XMLNode node, std::string_view name) {
    std::string value;
    GetAttributeValue(node, name, value);
    return value;
}

std::int32_t CXMLMgr::GetAttributeInt(XMLNode node, std::string_view name) {
    return ParseDecimalInt32(GetAttribute(node, name));
}

std::uint32_t CXMLMgr::GetAttributeUInt(XMLNode node, std::string_view name) {
    return ParseDecimalBits32(GetAttribute(node, name));
}

bool CXMLMgr::GetAttributeBool(XMLNode node, std::string_view name) {
    return GetAttributeInt(node, name) != 0;
}

std::string CXMLMgr::CleanText(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        bool allowed = false;
        const std::size_t length = NextCharacter(text, pos, allowed);
        if (allowed) {
            clean.append(text.substr(pos, length));
        }
        pos += length;
    }
    return clean;
}

}  // namespace kestrel
