// Any text either loads or is refused with a reason; what loads, and whatever text is written
// into a document, gives XML that loads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/NumberParser.h"
#include "core/XMLMgr.h"

namespace {

// Aborts rather than using assert, so a broken rule stops the fuzzer even in builds that define
// NDEBUG.
void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void LoadAndReload(std::string_view text) {
    kestrel::CXMLMgr received;
    if (!received.LoadXML(text, kestrel::CXMLMgr::Doctype::kRefuse)) {
        // rfind with position 0 can only match at the start, so this tests that the error begins
        // with that text.
        Require(received.GetLastError().rfind("MSXML2::IXMLDOMDocument Load Fail", 0) == 0);
        Require(!received.GetRoot());
        return;
    }
    const kestrel::XMLNode root = received.GetRoot();
    // The values read are thrown away: the walk only has to survive whatever children and Command
    // attributes the input holds.
    for (kestrel::XMLNode child = kestrel::CXMLMgr::FindChild(root, "Defn", true); child;
         child = kestrel::CXMLMgr::FindNextSibling(child, "Defn")) {
        (void)kestrel::CXMLMgr::GetAttributeInt(child, "Command");
    }
    const std::string xml = received.GetXML();
    kestrel::CXMLMgr again;
    Require(again.LoadXML(xml, kestrel::CXMLMgr::Doctype::kRefuse));
    // Only the root's name is compared, so a reload that altered deeper content would still pass
    // here.
    Require(kestrel::CXMLMgr::GetNodeName(again.GetRoot()) == kestrel::CXMLMgr::GetNodeName(root));
}

// Puts the same raw input into a comment, the root, an attribute and an element, so one reload
// covers them all.
void WriteAndReload(std::string_view text) {
    kestrel::CXMLMgr written;
    written.Initialise(true);
    written.AddComment(text);
    const kestrel::XMLNode root = written.CreateRoot("Vantreco", text, true);
    kestrel::CXMLMgr::SetAttribute(root, "Title", text);
    written.AddElement(kestrel::XMLNode(), "Defn", text);

    kestrel::CXMLMgr again;
    Require(again.LoadXML(written.GetXML(), kestrel::CXMLMgr::Doctype::kRefuse));
    // The expected value is the cleaned text, since the title read back may differ from the raw
    // input.
    Require(std::string_view(again.GetRoot().attribute("Title").value()) ==
            kestrel::CXMLMgr::CleanText(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The view carries its length because the fuzzer's bytes have no terminating NUL.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)kestrel::ParseDecimalBits32(text);
    LoadAndReload(text);
    WriteAndReload(text);
    return 0;
}
