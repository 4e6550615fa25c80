#include "core/XMLMgr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Format.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "tests/support/HeaderFacts.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using testing::CTempDir;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using testing::FixedHeaderFacts;

class XMLMgrTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The header's date and time follow the user's locale: pin it.
        setenv("LC_ALL", "C", 1);
        SetXMLHeaderFactsSource([this] { return m_facts; });
    }
    void TearDown() override { SetXMLHeaderFactsSource(nullptr); }

    // The comment nodes of a document, in order.
    static std::vector<std::string> Comments(const CXMLMgr& xml) {
        CXMLMgr reloaded;
        EXPECT_TRUE(reloaded.LoadXML(xml.GetXML()));
        std::vector<std::string> comments;
        for (const XMLNode node : reloaded.GetRoot().parent().children()) {
            if (node.type() == pugi::node_comment) {
                comments.emplace_back(node.value());
            }
        }
        return comments;
    }

    XMLHeaderFacts m_facts = FixedHeaderFacts();
    CTempDir m_dir;
};

TEST_F(XMLMgrTest, ACommandDocumentIsCompactText) {
    CXMLMgr xml;
    EXPECT_EQ(xml.GetXML(), "");
    ASSERT_TRUE(xml.Initialise(false));
    EXPECT_EQ(xml.GetXML(), "");  // an empty document has no text at all

    xml.CreateRoot("Vantreco", "", true);
    xml.SetRootAttribute("Description", "Vantreco interface XML");
    xml.SetRootAttribute("Created", FormatCreatedStamp(m_facts.localTime));
    const XMLNode defn = xml.AddElement(XMLNode(), "Defn", "");
    CXMLMgr::SetAttribute(defn, "Command", "SetFrequency");
    CXMLMgr::SetAttributeUInt(defn, "Frequency", 4294967295U);
    CXMLMgr::SetAttributeBool(defn, "Audio", true);
    CXMLMgr::SetAttributeBool(defn, "Enable", false);
    EXPECT_EQ(xml.GetXML(),
              "<Vantreco xml:lang=\"EN\" Description=\"Vantreco interface XML\" "
              "Created=\"07-Mar-2026 14:05\"><Defn Command=\"SetFrequency\" "
              "Frequency=\"4294967295\" Audio=\"1\" Enable=\"0\"/></Vantreco>");

    // Setting an attribute again replaces its value in place.
    CXMLMgr::SetAttribute(defn, "Command", "Ack");
    EXPECT_EQ(CXMLMgr::GetAttribute(defn, "Command"), "Ack");
    EXPECT_EQ(std::distance(defn.attributes_begin(), defn.attributes_end()), 4);

    CXMLMgr withDeclaration;
    withDeclaration.Initialise(true);
    withDeclaration.CreateRoot("R", "text & more", false);
    EXPECT_EQ(withDeclaration.GetXML(), "<?xml version=\"1.0\"?><R>text &amp; more</R>");
}

TEST_F(XMLMgrTest, CreatedStampsUseEnglishMonths) {
    std::tm time{};
    const std::pair<int, const char*> months[] = {{0, "Jan"}, {4, "May"}, {11, "Dec"}};
    for (const auto& [month, name] : months) {
        time.tm_year = 2009 - 1900;
        time.tm_mon = month;
        time.tm_mday = 1;
        time.tm_hour = 0;
        time.tm_min = 9;
        EXPECT_EQ(FormatCreatedStamp(time), StrFormat("01-%s-2009 00:09", name));
    }
}

TEST_F(XMLMgrTest, AttributeTextLosesWhatXmlCannotCarry) {
    struct Case {
        std::string written;
        std::string read;
    };
    const Case cases[] = {
        {"a\x01"
         "b\x02"
         "c",
         "abc"},
        {"tab\tlf\ncr\r.", "tab\tlf\ncr\r."},
        {"x\x1f\x7fy", "x\x7fy"},
        {"caf\xC3\xA9 \xF0\x9F\x93\xBB", "caf\xC3\xA9 \xF0\x9F\x93\xBB"},  // UTF-8 stays
        {"a\xEF\xBF\xBE"
         "b\xEF\xBF\xBF"
         "c",
         "abc"},                               // U+FFFE, U+FFFF
        {"a\xED\xA0\x80z\xED\xBF\xBF", "az"},  // unpaired surrogates
        {"bad\xC3", "bad"},                    // cut sequence
        {"\xC0\xAF\x80over", "over"},          // overlong, stray continuation
        {"\xF4\x90\x80\x80high", "high"},      // above U+10FFFF
        {"Tom & Jerry <\"it's\">", "Tom & Jerry <\"it's\">"},
    };
    for (const Case& c : cases) {
        CXMLMgr xml;
        xml.Initialise(true);
        xml.CreateRoot("R", "", false);
        xml.SetRootAttribute("Title", c.written);
        EXPECT_EQ(CXMLMgr::GetAttribute(xml.GetRoot(), "Title"), c.read);

        const auto path = m_dir / "attribute.xml";
        ASSERT_TRUE(xml.Save(path.string()));
        CXMLMgr reloaded;
        ASSERT_TRUE(reloaded.Load(path.string())) << reloaded.GetLastError();
        EXPECT_EQ(CXMLMgr::GetAttribute(reloaded.GetRoot(), "Title"), c.read);
    }
}

TEST_F(XMLMgrTest, EscapesDoNotGrowFromSaveToSave) {
    const auto first = m_dir / "first.xml";
    const auto second = m_dir / "second.xml";
    CXMLMgr xml;
    xml.Create(true, first.string(), "", 0);
    xml.CreateRoot("Vantreco-Kestrel", "", true);
    xml.SetRootAttribute("Title", "R&D <lab> \"one\" & 'two' &amp;");
    ASSERT_TRUE(xml.Save(first.string()));

    CXMLMgr reloaded;
    ASSERT_TRUE(reloaded.Load(first.string()));
    EXPECT_EQ(reloaded.GetLastError(), "OK");
    EXPECT_EQ(CXMLMgr::GetAttribute(reloaded.GetRoot(), "Title"),
              "R&D <lab> \"one\" & 'two' &amp;");
    ASSERT_TRUE(reloaded.Save(second.string()));
    EXPECT_EQ(ReadFile(first), ReadFile(second));
}

TEST_F(XMLMgrTest, TheSpaceMarkerReadsAsABlankAndIsNeverWritten) {
    CXMLMgr xml;
    ASSERT_TRUE(xml.LoadXML("<R a='x_-SPACE-_y_-SPACE-__-SPACE-_' b='_-SPACE' c=''/>"));
    EXPECT_EQ(CXMLMgr::GetAttribute(xml.GetRoot(), "a"), "x y  ");
    EXPECT_EQ(CXMLMgr::GetAttribute(xml.GetRoot(), "b"), "_-SPACE");

    std::string value = "unchanged";
    EXPECT_TRUE(CXMLMgr::GetAttributeValue(xml.GetRoot(), "c", value));
    EXPECT_EQ(value, "");
    value = "unchanged";
    EXPECT_FALSE(CXMLMgr::GetAttributeValue(xml.GetRoot(), "missing", value));
    EXPECT_EQ(value, "unchanged");
    EXPECT_FALSE(CXMLMgr::GetAttributeValue(XMLNode(), "a", value));

    CXMLMgr written;
    written.Initialise(false);
    written.CreateRoot("R", "", false);
    written.SetRootAttribute("a", "two  blanks ");
    EXPECT_EQ(written.GetXML(), "<R a=\"two  blanks \"/>");
}

TEST_F(XMLMgrTest, NumbersAndBooleansUseTheSharedParser) {
    CXMLMgr xml;
    ASSERT_TRUE(
        xml.LoadXML("<R big='4294967295' neg='-100' tail='20000abc' two='2' minus='-1' "
                    "word='yes' blank='  7' empty=''/>"));
    const XMLNode root = xml.GetRoot();
    EXPECT_EQ(CXMLMgr::GetAttributeUInt(root, "big"), 4294967295U);
    EXPECT_EQ(CXMLMgr::GetAttributeInt(root, "big"), -1);
    EXPECT_EQ(CXMLMgr::GetAttributeInt(root, "neg"), -100);
    EXPECT_EQ(CXMLMgr::GetAttributeUInt(root, "neg"), 4294967196U);
    EXPECT_EQ(CXMLMgr::GetAttributeInt(root, "tail"), 20000);
    EXPECT_EQ(CXMLMgr::GetAttributeInt(root, "blank"), 7);
    EXPECT_EQ(CXMLMgr::GetAttributeInt(root, "empty"), 0);
    EXPECT_EQ(CXMLMgr::GetAttributeInt(root, "missing"), 0);
    EXPECT_TRUE(CXMLMgr::GetAttributeBool(root, "two"));
    EXPECT_TRUE(CXMLMgr::GetAttributeBool(root, "minus"));
    EXPECT_FALSE(CXMLMgr::GetAttributeBool(root, "word"));
    EXPECT_FALSE(CXMLMgr::GetAttributeBool(root, "missing"));
}

TEST_F(XMLMgrTest, FindingChildrenAndSiblingsByName) {
    CXMLMgr xml;
    ASSERT_TRUE(
        xml.LoadXML("<Root>text<!-- note --><defn n='1'/><Defn n='2'><Channel n='a'/>"
                    "<Other/><Channel n='b'/><channel n='c'/><Channel n='d'/></Defn>"
                    "<Defn n='3'/></Root>"));
    const XMLNode root = xml.GetRoot();
    EXPECT_EQ(CXMLMgr::GetNodeName(root), "Root");
    EXPECT_EQ(CXMLMgr::GetAttribute(CXMLMgr::FindChild(root, "Defn", false), "n"), "2");
    EXPECT_EQ(CXMLMgr::GetAttribute(CXMLMgr::FindChild(root, "DEFN", true), "n"), "1");
    EXPECT_FALSE(CXMLMgr::FindChild(root, "DEFN", false));
    EXPECT_FALSE(CXMLMgr::FindChild(root, "", false));  // text and comments have no name
    EXPECT_FALSE(CXMLMgr::FindChild(XMLNode(), "Defn", false));

    std::vector<std::string> defns;
    for (XMLNode n = CXMLMgr::FindChild(root, "Defn", false); n;
         n = CXMLMgr::FindNextSibling(n, "Defn")) {
        defns.push_back(CXMLMgr::GetAttribute(n, "n"));
    }
    EXPECT_EQ(defns, (std::vector<std::string>{"2", "3"}));

    std::vector<std::string> channels;
    const XMLNode defn = CXMLMgr::FindChild(root, "Defn", false);
    for (XMLNode n = CXMLMgr::FindChild(defn, "Channel", false); n;
         n = CXMLMgr::FindNextSibling(n, "Channel")) {
        channels.push_back(CXMLMgr::GetAttribute(n, "n"));
    }
    EXPECT_EQ(channels, (std::vector<std::string>{"a", "b", "d"}));
}

TEST_F(XMLMgrTest, HeaderCommentFileIsExact) {
    const auto path = m_dir / "KestrelChannelDefns.xml";
    CXMLMgr xml;
    ASSERT_TRUE(xml.Create(true, path.string(), "ChannelDefns", 294));
    xml.CreateRoot("Vantreco-Kestrel", "", true);
    ASSERT_TRUE(xml.Save(path.string()));
    EXPECT_EQ(ReadFile(path),
              "<?xml version=\"1.0\"?>\n"
              "<!--                                                          -->\n"
              "<!-- ===================== WARNING ========================== -->\n"
              "<!-- | The contents of this file must not be changed if the | -->\n"
              "<!-- | program is to operate correctly. To avoid problems,  | -->\n"
              "<!-- | please do NOT edit this file.                        | -->\n"
              "<!-- ======================================================== -->\n"
              "<!--                                                          -->\n"
              "<!-- Filename ..: KestrelChannelDefns.xml                     -->\n"
              "<!-- Created ...: 03/07/26 14:05:09                           -->\n"
              "<!-- Computer ..: RADIO-PC                                    -->\n"
              "<!-- Username ..: operator                                    -->\n"
              "<!-- Program ...: kestrel                                     -->\n"
              "<!--                                                          -->\n"
              "<!-- ChannelDefns line 294                                    -->\n"
              "<!--                                                          -->\n"
              "<Vantreco-Kestrel xml:lang=\"EN\" />\n");
}

TEST_F(XMLMgrTest, HeaderDateIsTheUsersShortDateAndTime) {
    // "C" is the only locale every machine has; a locale that is not installed falls back to
    // it rather than leaving the line empty. The root's stamp stays English in every case.
    EXPECT_EQ(FormatUserDateTime(m_facts.localTime), "03/07/26 14:05:09");
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    EXPECT_EQ(FormatUserDateTime(m_facts.localTime), "03/07/26 14:05:09");
    EXPECT_EQ(FormatCreatedStamp(m_facts.localTime), "07-Mar-2026 14:05");
}

TEST_F(XMLMgrTest, HeaderCommentLinesAndWidths) {
    struct Case {
        std::string path;
        std::string source;
        std::string program;
        std::size_t comments;
        std::size_t width;  // characters between "<!--" and "-->"
    };
    const std::string longName(60, 'k');
    const Case cases[] = {
        {"/home/u/defs.xml", "", "kestrel", 13, 58},
        {"/home/u/", "", "kestrel", 12, 58},  // no file name: no "Filename" line
        {"", "", "kestrel", 12, 58},
        {"defs.xml", "Writer", "kestrel", 15, 58},
        {"/d/defs.xml", "", longName, 13, 13 + 60 + 2},  // a long line widens every comment
        {"/d/defs.xml", "", "kestr\xC3\xA9l", 13, 58},   // widths count characters
        {"/d/my--file-.xml", "", "kestrel--", 13, 58},   // "--" broken up, still aligned
    };
    for (const Case& c : cases) {
        m_facts.programName = c.program;
        CXMLMgr xml;
        ASSERT_TRUE(xml.Create(true, c.path, c.source, 7));
        xml.CreateRoot("R", "", false);
        const std::vector<std::string> comments = Comments(xml);
        ASSERT_EQ(comments.size(), c.comments) << c.path;
        EXPECT_EQ(xml.GetHeaderLines().size(), c.comments);
        for (const std::string& comment : comments) {
            std::size_t characters = 0;
            for (const char ch : comment) {
                characters += (static_cast<unsigned char>(ch) & 0xC0U) != 0x80U ? 1 : 0;
            }
            EXPECT_EQ(characters, c.width) << comment;
            EXPECT_EQ(comment.find("--"), std::string::npos) << comment;
        }
        if (!c.source.empty()) {
            EXPECT_EQ(xml.GetHeaderLines()[13], c.source + " line 7");
        }
    }
}

TEST_F(XMLMgrTest, CommentsAlwaysReload) {
    CXMLMgr xml;
    xml.Initialise(true);
    for (const char* text : {"a--b", "---", "ends with -", "-", "", "x\x01y\xC3"}) {
        xml.AddComment(text);
    }
    xml.CreateRoot("R", "", false);
    const std::vector<std::string> comments = Comments(xml);
    EXPECT_EQ(comments,
              (std::vector<std::string>{"a- -b", "- - - ", "ends with - ", "- ", "", "xy"}));
}

TEST_F(XMLMgrTest, LoadFailuresSayWhatAndWhere) {
    const std::string prefix = "MSXML2::IXMLDOMDocument Load Fail, error = ";
    struct Case {
        std::string text;
        std::string error;  // what follows the prefix
    };
    const Case cases[] = {
        {"", StrFormat("%08X, text = No document element found", pugi::status_no_document_element)},
        {"<a><b></a>", StrFormat("%08X, text = Start-end tags mismatch at byte 8",
                                 pugi::status_end_element_mismatch)},
        {"<a/><b/>", "00000102, text = Second root element at byte 5"},
        {"<a/>junk", "00000103, text = Text outside the root element at byte 4"},
        {"junk<a/>", "00000103, text = Text outside the root element at byte 0"},
        {"<a/><?xml version='1.0'?>",
         "00000106, text = XML declaration not at the start at byte 6"},
        {" ",
         StrFormat("%08X, text = No document element found", pugi::status_no_document_element)},
        {"<a x='1' y='2' x='3'/>", "00000104, text = Attribute repeated in one element at byte 1"},
        {"<a><b>\x01</b></a>",
         "00000105, text = Character not allowed in XML (or not UTF-8) at byte 6"},
        {"<a b='&#1;'/>", "00000105, text = Character not allowed in XML (or not UTF-8) at byte 1"},
        {"<a>\xC3(</a>", "00000105, text = Character not allowed in XML (or not UTF-8) at byte 3"},
    };
    for (const Case& c : cases) {
        CXMLMgr xml;
        EXPECT_FALSE(xml.LoadXML(c.text)) << c.text;
        EXPECT_EQ(xml.GetLastError(), prefix + c.error) << c.text;
        EXPECT_FALSE(xml.GetRoot());
        EXPECT_EQ(xml.GetXML(), "");
    }

    CXMLMgr missing;
    EXPECT_FALSE(missing.Load((m_dir / "missing.xml").string()));
    EXPECT_EQ(missing.GetLastError().rfind(prefix, 0), 0U);
    EXPECT_NE(missing.GetLastError().find("File was not found"), std::string::npos);
}

TEST_F(XMLMgrTest, DoctypeIsRefusedWhenAskedAndEntitiesAreNeverExpanded) {
    const std::string text =
        "<?xml version='1.0'?><!DOCTYPE R [<!ENTITY e 'boom'><!ENTITY x SYSTEM "
        "'file:///etc/passwd'>]><R a='&e;'>&x;</R>";
    CXMLMgr network;
    EXPECT_FALSE(network.LoadXML(text, CXMLMgr::Doctype::kRefuse));
    EXPECT_NE(network.GetLastError().find("Document type declarations are not accepted"),
              std::string::npos);
    EXPECT_FALSE(network.GetRoot());

    CXMLMgr file;
    ASSERT_TRUE(file.LoadXML(text));
    EXPECT_EQ(CXMLMgr::GetAttribute(file.GetRoot(), "a"), "&e;");
    EXPECT_EQ(std::string(file.GetRoot().text().get()), "&x;");
    EXPECT_EQ(file.GetLastError(), "OK");
}

TEST_F(XMLMgrTest, DeepNestingLoadsWithoutRecursion) {
    constexpr int kDepth = 100000;
    std::string text;
    for (int i = 0; i < kDepth; ++i) {
        text += "<a>";
    }
    for (int i = 0; i < kDepth; ++i) {
        text += "</a>";
    }
    CXMLMgr xml;
    EXPECT_TRUE(xml.LoadXML(text)) << xml.GetLastError();
    text += "<b/>";
    EXPECT_FALSE(xml.LoadXML(text));
}

TEST_F(XMLMgrTest, AFailedSaveIsLoggedAndReturned) {
    testing::CRecordingWindow window;
    GetLogfile().SetWindow(&window);
    CXMLMgr xml;
    xml.Initialise(true);
    xml.CreateRoot("R", "", false);
    const std::string path = (m_dir / "no-such-folder" / "x.xml").string();
    EXPECT_FALSE(xml.Save(path));
    GetLogfile().SetWindow(nullptr);
    const auto lines = window.LogLines(RegMsgZUZ::nMsgAddText);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].first, "XML");
    EXPECT_EQ(lines[0].second, "Error saving " + path + " - No such file or directory");
}

}  // namespace
}  // namespace kestrel
