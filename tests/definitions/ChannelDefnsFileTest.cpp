#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <pugixml.hpp>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "core/DemodMode.h"
#include "core/FolderPaths.h"
#include "core/XMLMgr.h"
#include "definitions/ChannelDefns.h"
#include "tests/definitions/FailingFileOps.h"
#include "tests/definitions/FileTestUtil.h"
#include "tests/definitions/LogCapture.h"
#include "tests/definitions/PermissionOverrides.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using testing::CFailingFileOps;
using testing::CLogCapture;
using testing::CTempDir;
using testing::DropPermissionOverrides;
using testing::FailStep;
using testing::FolderNames;
using testing::ReadWholeFile;
using testing::WriteWholeFile;
using Strings = std::vector<std::string>;

constexpr const char* kFile = "KestrelChannelDefns.xml";

XMLHeaderFacts FixedFacts() {
    XMLHeaderFacts facts;
    facts.computerName = "SHACK-PC";
    facts.userName = "tester";
    facts.programName = "Kestrel";
    facts.localTime.tm_year = 2012 - 1900;
    facts.localTime.tm_mon = 1;
    facts.localTime.tm_mday = 2;
    facts.localTime.tm_hour = 14;
    facts.localTime.tm_min = 5;
    facts.localTime.tm_sec = 9;
    return facts;
}

class DefnsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The header's date and time follow the user's locale: pin it.
        setenv("LC_ALL", "C", 1);
        SetXMLHeaderFactsSource(FixedFacts);
    }
    void TearDown() override { SetXMLHeaderFactsSource({}); }

    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    // Loads the text as a file into a fresh list.
    CChannelDefns Read(const std::string& text) {
        WriteWholeFile(m_dir / kFile, text);
        CChannelDefns defns;
        const CDefnsFileResult result = defns.LoadFile(PathOf(kFile));
        EXPECT_TRUE(result.Ok()) << result.strError;
        return defns;
    }

    // The first channel of the only definition in a file holding one channel element.
    CDefnChannel ReadChannel(const std::string& attributes) {
        const CChannelDefns defns = Read("<Vantreco-Kestrel><Defn Title='t'><Channel " +
                                         attributes + "/></Defn></Vantreco-Kestrel>");
        EXPECT_EQ(defns.GetCount(), 1U);
        EXPECT_EQ(defns.GetAt(0)->GetChannelCount(), 1U);
        const CDefnChannel* channel = defns.GetCount() ? defns.GetAt(0)->GetChannel(0) : nullptr;
        return channel ? *channel : CDefnChannel();
    }

    CTempDir m_dir;
};

CDefnChannel Channel(std::uint32_t frequency, const std::string& title, std::int32_t mode) {
    CDefnChannel channel;
    channel.m_bAudio = true;
    channel.m_strSoundcardName = "Speakers (USB Audio CODEC)";
    channel.m_nSoundcardIndex = 2;
    channel.m_bEnable = true;
    channel.m_strTitle = title;
    channel.m_nFrequency = frequency;
    channel.m_nBandwidthHz = 12000;
    channel.m_nMode = mode;
    channel.m_nFilterLow = 300;
    channel.m_nFilterHigh = 2700;
    channel.m_nFilterWidth = 2400;
    return channel;
}

// Two sets of the kind users keep: one with its centre on and titles that need escaping, and
// one edited in the definition dialog, with 100 slots of which most are empty.
CChannelDefns RealisticList() {
    CChannelDefns defns;
    CChannelDefn marine;
    marine.m_strTitle = "Marine <HF> & \"VHF\" 'coast'";
    marine.m_bEnableCenter = true;
    marine.m_nCenterFrequency = 4294967295U;
    marine.AddChannel(Channel(2182000, "Distress & calling", 1));
    CDefnChannel odd = Channel(4294967295U, "Küste Nord – 24 h", 99);  // a mode beyond the table
    odd.m_bAudio = false;
    odd.m_nFilterLow = -100;
    odd.m_nFilterHigh = -1;
    odd.m_nFilterWidth = 2147483647;
    odd.m_nSoundcardIndex = -1;
    odd.m_strSoundcardName.clear();
    marine.AddChannel(odd);
    defns.Add(marine);

    CChannelDefn broadcast;
    broadcast.m_strTitle = "Broadcast 49 m";
    broadcast.m_bEnableCenter = false;
    for (int i = 0; i < 100; ++i) {
        CDefnChannel slot;
        if (i < 3) {
            slot = Channel(5900000 + static_cast<std::uint32_t>(i) * 5000,
                           "Station " + std::to_string(i), 6);
        }
        broadcast.AddChannel(slot);
    }
    defns.Add(broadcast);
    return defns;
}

TEST_F(DefnsFileTest, RealisticListRoundTripsEveryField) {
    const CChannelDefns written = RealisticList();
    const CDefnsFileResult saved = written.SaveFile(PathOf(kFile));
    ASSERT_TRUE(saved.Ok()) << saved.strError;
    EXPECT_EQ(FolderNames(m_dir.Path()), Strings{kFile});

    CChannelDefns read;
    read.Add(CChannelDefn());  // whatever the list held goes
    ASSERT_TRUE(read.LoadFile(PathOf(kFile)).Ok());
    EXPECT_TRUE(read == written);

    // Saving what was read gives the same file again: nothing grows or drifts.
    const std::string first = ReadWholeFile(m_dir / kFile);
    ASSERT_TRUE(read.SaveFile(PathOf(kFile)).Ok());
    EXPECT_EQ(ReadWholeFile(m_dir / kFile), first);
}

TEST_F(DefnsFileTest, AttributesAreWrittenInTheirOrder) {
    ASSERT_TRUE(RealisticList().SaveFile(PathOf(kFile)).Ok());
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file((m_dir / kFile).c_str()));
    const auto names = [](pugi::xml_node node) {
        Strings list;
        for (const pugi::xml_attribute attribute : node.attributes()) {
            list.push_back(attribute.name());
        }
        return list;
    };
    const pugi::xml_node root = document.document_element();
    EXPECT_STREQ(root.name(), "Vantreco-Kestrel");
    EXPECT_EQ(names(root), (Strings{"xml:lang", "Description", "Created"}));
    const pugi::xml_node defn = root.child("Defn");
    EXPECT_EQ(names(defn), (Strings{"Title", "EnableCenter", "CenterFrequency"}));
    EXPECT_EQ(names(defn.child("Channel")),
              (Strings{"SoundcardName", "Title", "Audio", "Enable", "BandwidthHz", "FilterHigh",
                       "FilterLow", "FilterWidth", "Frequency", "Mode", "SoundcardIndex"}));
    EXPECT_STREQ(defn.child("Channel").next_sibling("Channel").attribute("FilterLow").value(),
                 "4294967196");
}

// clang-format off
constexpr const char* kExpectedFile = R"xml(<?xml version="1.0"?>
<!--                                                          -->
<!-- ===================== WARNING ========================== -->
<!-- | The contents of this file must not be changed if the | -->
<!-- | program is to operate correctly. To avoid problems,  | -->
<!-- | please do NOT edit this file.                        | -->
<!-- ======================================================== -->
<!--                                                          -->
<!-- Filename ..: KestrelChannelDefns.xml                     -->
<!-- Created ...: 02/02/12 14:05:09                           -->
<!-- Computer ..: SHACK-PC                                    -->
<!-- Username ..: tester                                      -->
<!-- Program ...: Kestrel                                     -->
<!--                                                          -->
<!-- ChannelDefns line 294                                    -->
<!--                                                          -->
<Vantreco-Kestrel xml:lang="EN" Description="Channel definitions" Created="02-Feb-2012 14:05">
	<Defn Title="Net &amp; &lt;friends>" EnableCenter="1" CenterFrequency="7100000">
		<Channel SoundcardName="Speakers (USB Audio CODEC)" Title="FT8" Audio="1" Enable="1" BandwidthHz="12000" FilterHigh="2700" FilterLow="300" FilterWidth="2400" Frequency="7074000" Mode="1" SoundcardIndex="2" />
	</Defn>
	<Defn Title="Centre off" EnableCenter="0" CenterFrequency="0" />
</Vantreco-Kestrel>
)xml";
// clang-format on

TEST_F(DefnsFileTest, WholeFileIsAsExpected) {
    CChannelDefns defns;
    CChannelDefn defn;
    defn.m_strTitle = "Net & <friends>";
    defn.m_bEnableCenter = true;
    defn.m_nCenterFrequency = 7100000;
    defn.AddChannel(Channel(7074000, "FT8", 1));
    defns.Add(defn);
    CChannelDefn off;
    off.m_strTitle = "Centre off";
    off.m_nCenterFrequency = 14200000;  // written as 0 while the centre is off
    defns.Add(off);
    ASSERT_TRUE(defns.SaveFile(PathOf(kFile)).Ok());
    EXPECT_EQ(ReadWholeFile(m_dir / kFile), kExpectedFile);

    CChannelDefns read;
    ASSERT_TRUE(read.LoadFile(PathOf(kFile)).Ok());
    ASSERT_EQ(read.GetCount(), 2U);
    EXPECT_TRUE(*read.GetAt(0) == defn);
    EXPECT_EQ(read.GetAt(1)->m_nCenterFrequency, 0U);
}

TEST_F(DefnsFileTest, EmptyListWritesTheRootAlone) {
    ASSERT_TRUE(CChannelDefns().SaveFile(PathOf(kFile)).Ok());
    const std::string text = ReadWholeFile(m_dir / kFile);
    EXPECT_NE(text.find("<?xml version=\"1.0\"?>"), std::string::npos);
    EXPECT_NE(text.find("<Vantreco-Kestrel xml:lang=\"EN\" Description=\"Channel definitions\" "
                        "Created=\"02-Feb-2012 14:05\" />"),
              std::string::npos);
    EXPECT_EQ(Read(text).GetCount(), 0U);
}

TEST_F(DefnsFileTest, CreatedStampIsEnglishWhateverTheLocale) {
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_TRUE(CChannelDefns().SaveFile(PathOf(kFile)).Ok());
    std::setlocale(LC_ALL, "C");
    EXPECT_NE(ReadWholeFile(m_dir / kFile).find("Created=\"02-Feb-2012 14:05\""), std::string::npos)
        << (german ? "with a German locale" : "no German locale installed");
}

TEST_F(DefnsFileTest, HeaderCommentsStayWellFormedWhateverTheNames) {
    XMLHeaderFacts facts = FixedFacts();
    facts.computerName = "box--1";
    facts.userName = "a-->b";
    SetXMLHeaderFactsSource([facts] { return facts; });
    const std::string path = PathOf("sets--old-.xml");
    ASSERT_TRUE(RealisticList().SaveFile(path).Ok());

    const std::string text = ReadWholeFile(path);
    for (std::size_t open = text.find("<!--"); open != std::string::npos;
         open = text.find("<!--", open + 4)) {
        const std::size_t close = text.find("-->", open + 4);
        ASSERT_NE(close, std::string::npos);
        const std::string body = text.substr(open + 4, close - open - 4);
        EXPECT_EQ(body.find("--"), std::string::npos) << body;
        EXPECT_NE(body.back(), '-') << body;
    }
    EXPECT_NE(text.find("Filename ..: sets"), std::string::npos);  // the target, not a temporary
    EXPECT_EQ(text.find(".tmp-"), std::string::npos);
    CChannelDefns read;
    ASSERT_TRUE(read.LoadFile(path).Ok());
    EXPECT_TRUE(read == RealisticList());
}

TEST_F(DefnsFileTest, MissingAttributesOverwriteTheDefaults) {
    // Only the frequency: every other field reads as empty text, that is 0 or false; the
    // zero bandwidth and filter width are then repaired.
    const CDefnChannel bare = ReadChannel("Frequency='7074000'");
    EXPECT_EQ(bare.m_nFrequency, 7074000U);
    EXPECT_EQ(bare.m_nMode, DemodMode::kLsb);  // not the default SAM
    EXPECT_FALSE(bare.m_bAudio);
    EXPECT_FALSE(bare.m_bEnable);
    EXPECT_EQ(bare.m_strTitle, "");
    EXPECT_EQ(bare.m_strSoundcardName, "");
    EXPECT_EQ(bare.m_nSoundcardIndex, 0);
    EXPECT_EQ(bare.m_nBandwidthHz, 20000U);
    EXPECT_EQ(bare.m_nFilterLow, 0);
    EXPECT_EQ(bare.m_nFilterHigh, 4000);
    EXPECT_EQ(bare.m_nFilterWidth, 4000);

    const CDefnChannel noHigh = ReadChannel("FilterLow='200' FilterWidth='2500'");
    EXPECT_EQ(noHigh.m_nFilterLow, 200);
    EXPECT_EQ(noHigh.m_nFilterHigh, 0);
    EXPECT_EQ(noHigh.m_nFilterWidth, 2500);

    const CChannelDefns defns = Read("<Vantreco-Kestrel><Defn/></Vantreco-Kestrel>");
    ASSERT_EQ(defns.GetCount(), 1U);
    EXPECT_EQ(defns.GetAt(0)->m_strTitle, "");
    EXPECT_FALSE(defns.GetAt(0)->m_bEnableCenter);
    EXPECT_EQ(defns.GetAt(0)->m_nCenterFrequency, 0U);
    EXPECT_EQ(defns.GetAt(0)->GetChannelCount(), 0U);
}

TEST_F(DefnsFileTest, ZeroBandwidthAndFilterWidthAreRepaired) {
    const CDefnChannel channel =
        ReadChannel("BandwidthHz='0' FilterLow='300' FilterHigh='2700' FilterWidth='0' Mode='1'");
    EXPECT_EQ(channel.m_nBandwidthHz, 20000U);
    EXPECT_EQ(channel.m_nFilterLow, 0);
    EXPECT_EQ(channel.m_nFilterHigh, 4000);
    EXPECT_EQ(channel.m_nFilterWidth, 4000);
    EXPECT_EQ(channel.m_nMode, 1);
}

TEST_F(DefnsFileTest, NumbersAndBooleansReadAsTheSharedParserReadsThem) {
    struct Case {
        const char* text;
        std::uint32_t number;
        bool flag;
    };
    const Case cases[] = {
        {"0", 0, false},
        {"1", 1, true},
        {"2", 2, true},
        {"-1", 4294967295U, true},
        {"-100", 4294967196U, true},
        {"+5", 5, true},
        {"4294967295", 4294967295U, true},
        {"4294967296", 0, false},  // modulo 2^32, no overflow check
        {"12345678901", 3755744309U, true},
        {"   42", 42, true},
        {"&#9;7", 7, true},
        {"20000Hz", 20000, true},
        {"3.9", 3, true},
        {"true", 0, false},
        {"yes", 0, false},
        {"", 0, false},
        {"- 5", 0, false},
        {"--5", 0, false},
        {"0x10", 0, false},
    };
    std::string text = "<Vantreco-Kestrel><Defn Title='table'>";
    for (const Case& c : cases) {
        text += std::string("<Channel Frequency='") + c.text + "' Enable='" + c.text +
                "' SoundcardIndex='" + c.text + "'/>";
    }
    text += "</Defn></Vantreco-Kestrel>";
    const CChannelDefns defns = Read(text);
    ASSERT_EQ(defns.GetCount(), 1U);
    ASSERT_EQ(defns.GetAt(0)->GetChannelCount(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        const CDefnChannel& channel = *defns.GetAt(0)->GetChannel(i);
        EXPECT_EQ(channel.m_nFrequency, cases[i].number);
        EXPECT_EQ(channel.m_bEnable, cases[i].flag);
        EXPECT_EQ(static_cast<std::uint32_t>(channel.m_nSoundcardIndex), cases[i].number);
    }
}

TEST_F(DefnsFileTest, OnlyExactDefnAndChannelElementsCount) {
    const CChannelDefns defns = Read(R"(<?xml version='1.0'?>
<!-- a comment -->
<Vantreco-Kestrel xml:lang='EN'>
  text beside the definitions
  <!-- another comment -->
  <defn Title='lower case'/>
  <DEFN Title='upper case'/>
  <Other Title='other'><Defn Title='nested'/></Other>
  <Defn Title='first'>
    <channel Frequency='1'/>
    <Channel Frequency='2'/>
    <Other Frequency='3'/>
    <!-- c -->
    <Channel Frequency='4'><Channel Frequency='5'/></Channel>
  </Defn>
  <Channel Frequency='6'/>
  <Defn Title='second'/>
</Vantreco-Kestrel>)");
    ASSERT_EQ(defns.GetCount(), 2U);
    EXPECT_EQ(defns.GetAt(0)->m_strTitle, "first");
    EXPECT_EQ(defns.GetAt(1)->m_strTitle, "second");
    ASSERT_EQ(defns.GetAt(0)->GetChannelCount(), 2U);
    EXPECT_EQ(defns.GetAt(0)->GetChannel(0)->m_nFrequency, 2U);
    EXPECT_EQ(defns.GetAt(0)->GetChannel(1)->m_nFrequency, 4U);
    EXPECT_EQ(defns.GetAt(1)->GetChannelCount(), 0U);

    EXPECT_EQ(Read("<Vantreco-Kestrel/>").GetCount(), 0U);
}

TEST_F(DefnsFileTest, EscapesAndTheSpaceMarkerRead) {
    const CChannelDefns defns = Read(
        "<Vantreco-Kestrel><Defn Title='A &amp; B &lt;1&gt; &quot;q&quot;_-SPACE-_end'/>"
        "</Vantreco-Kestrel>");
    ASSERT_EQ(defns.GetCount(), 1U);
    EXPECT_EQ(defns.GetAt(0)->m_strTitle, "A & B <1> \"q\" end");
}

TEST_F(DefnsFileTest, MissingFileGivesAnEmptyListSilently) {
    CLogCapture log;
    CChannelDefns defns = RealisticList();
    const CDefnsFileResult result = defns.LoadFile(PathOf(kFile));
    EXPECT_EQ(result.status, DefnsFileStatus::kMissing);
    EXPECT_EQ(defns.GetCount(), 0U);
    EXPECT_EQ(log.Texts("ChannelDefns"), Strings{});
}

TEST_F(DefnsFileTest, UnreadableFilesGiveAnEmptyListAndAreLogged) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;  // part of the logged text: the parser's, with its offset
    };
    const Case cases[] = {
        {"malformed", "<Vantreco-Kestrel><Defn Title='x'></Vantreco-Kestrel>",
         "Start-end tags mismatch at byte 36"},
        {"cut short", "<Vantreco-Kestrel><Defn Title='x'/>", "at byte"},
        {"wrong root", "<Kestrel><Defn Title='x'/></Kestrel>",
         "the root element is \"Kestrel\", not \"Vantreco-Kestrel\""},
        {"root in other letter case", "<vantreco-kestrel/>", "\"vantreco-kestrel\""},
        {"two roots", "<Vantreco-Kestrel/><Vantreco-Kestrel><Defn/></Vantreco-Kestrel>",
         "Second root element at byte 20"},
        {"empty", "", "No document element found"},
        {"binary", std::string("\x00\x01\xff<", 4), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(m_dir / kFile, c.text);
        CLogCapture log;
        CChannelDefns defns = RealisticList();
        const CDefnsFileResult result = defns.LoadFile(PathOf(kFile));
        EXPECT_EQ(result.status, DefnsFileStatus::kUnreadable);
        EXPECT_EQ(defns.GetCount(), 0U);
        EXPECT_EQ(log.Texts("ChannelDefns"), Strings{result.strError});
        EXPECT_EQ(result.strError.rfind(
                      "The channel definitions file \"" + PathOf(kFile) + "\" cannot be read: ", 0),
                  0U)
            << result.strError;
        EXPECT_NE(result.strError.find(c.reason), std::string::npos) << result.strError;
        EXPECT_EQ(ReadWholeFile(m_dir / kFile), c.text);  // reading never changes the file
    }
}

TEST_F(DefnsFileTest, AFolderWhereTheFileShouldBe) {
    std::filesystem::create_directory(m_dir / kFile);
    CChannelDefns defns = RealisticList();
    const CDefnsFileResult loaded = defns.LoadFile(PathOf(kFile));
    EXPECT_EQ(loaded.status, DefnsFileStatus::kUnreadable);
    EXPECT_NE(loaded.strError.find("Is a directory"), std::string::npos) << loaded.strError;

    const CDefnsFileResult saved = RealisticList().SaveFile(PathOf(kFile));
    EXPECT_EQ(saved.status, DefnsFileStatus::kFailed);
    EXPECT_NE(saved.strError.find("Is a directory"), std::string::npos) << saved.strError;
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / kFile));
    EXPECT_EQ(FolderNames(m_dir.Path()), Strings{kFile});
}

TEST_F(DefnsFileTest, UnreadableFileIsCopiedAsideBeforeItIsSavedOver) {
    const std::string broken = "<Vantreco-Kestrel><Defn Title='precious'>";
    WriteWholeFile(m_dir / kFile, broken);
    CChannelDefns defns;
    ASSERT_EQ(defns.LoadFile(PathOf(kFile)).status, DefnsFileStatus::kUnreadable);

    CLogCapture log;
    defns = RealisticList();
    ASSERT_TRUE(defns.SaveFile(PathOf(kFile)).Ok());
    const std::string aside = "KestrelChannelDefns.unreadable-20120202-140509.xml";
    EXPECT_EQ(FolderNames(m_dir.Path()), (Strings{aside, kFile}));
    EXPECT_EQ(ReadWholeFile(m_dir / aside), broken);
    EXPECT_EQ(log.Texts("ChannelDefns"), Strings{"The unreadable file \"" + PathOf(kFile) +
                                                 "\" was copied to \"" + PathOf(aside) + "\""});

    // The new file reads, so the next save replaces it without another copy.
    ASSERT_TRUE(defns.SaveFile(PathOf(kFile)).Ok());
    EXPECT_EQ(FolderNames(m_dir.Path()).size(), 2U);

    // Broken again within the same second: the copy takes the next free name.
    WriteWholeFile(m_dir / kFile, "<Kestrel/>");
    ASSERT_TRUE(defns.SaveFile(PathOf(kFile)).Ok());
    const std::string second = "KestrelChannelDefns.unreadable-20120202-140509-2.xml";
    EXPECT_EQ(FolderNames(m_dir.Path()), (Strings{second, aside, kFile}));
    EXPECT_EQ(ReadWholeFile(m_dir / aside), broken);
    EXPECT_EQ(ReadWholeFile(m_dir / second), "<Kestrel/>");
}

TEST_F(DefnsFileTest, ACopyAsideNeverOverwritesAnEarlierOne) {
    // Every name the copy could take is already used by an earlier copy.
    const std::string base = "KestrelChannelDefns.unreadable-20120202-140509";
    WriteWholeFile(m_dir / (base + ".xml"), "copy 1");
    for (int n = 2; n < 1000; ++n) {
        WriteWholeFile(m_dir / (base + "-" + std::to_string(n) + ".xml"),
                       "copy " + std::to_string(n));
    }
    const std::string broken = "<Vantreco-Kestrel><Defn Title='precious'>";
    WriteWholeFile(m_dir / kFile, broken);

    const CDefnsFileResult result = RealisticList().SaveFile(PathOf(kFile));
    EXPECT_EQ(result.status, DefnsFileStatus::kFailed);
    EXPECT_NE(result.strError.find("could not be copied aside"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(m_dir / kFile), broken);
    EXPECT_EQ(ReadWholeFile(m_dir / (base + "-999.xml")), "copy 999");
    EXPECT_EQ(FolderNames(m_dir.Path()).size(), 1000U);
}

TEST_F(DefnsFileTest, AnEmptyFileIsSimplyReplaced) {
    WriteWholeFile(m_dir / kFile, "");
    ASSERT_TRUE(RealisticList().SaveFile(PathOf(kFile)).Ok());
    EXPECT_EQ(FolderNames(m_dir.Path()), Strings{kFile});
}

TEST_F(DefnsFileTest, WhenTheCopyAsideFailsNothingIsReplaced) {
    const std::string broken = "<Vantreco-Kestrel><Defn Title='precious'>";
    WriteWholeFile(m_dir / kFile, broken);
    CFailingFileOps ops(FailStep::kWrite, ENOSPC);
    const CDefnsFileResult result = RealisticList().SaveFile(PathOf(kFile), ops);
    EXPECT_EQ(result.status, DefnsFileStatus::kFailed);
    EXPECT_NE(result.strError.find("could not be copied aside"), std::string::npos);
    EXPECT_NE(result.strError.find("No space left on device"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(m_dir / kFile), broken);
    EXPECT_EQ(FolderNames(m_dir.Path()), Strings{kFile});
}

TEST_F(DefnsFileTest, FullDiskKeepsThePreviousFile) {
    ASSERT_TRUE(RealisticList().SaveFile(PathOf(kFile)).Ok());
    const std::string before = ReadWholeFile(m_dir / kFile);
    CLogCapture log;

    CChannelDefns changed = RealisticList();
    changed.Remove(0);
    CFailingFileOps ops(FailStep::kWrite, ENOSPC);
    ops.SetWriteChunk(512);
    ops.SetWritesBeforeFailure(3);
    const CDefnsFileResult result = changed.SaveFile(PathOf(kFile), ops);
    EXPECT_EQ(result.status, DefnsFileStatus::kFailed);
    EXPECT_EQ(result.strError,
              "Saving \"" + PathOf(kFile) + "\" failed while writing: No space left on device");
    EXPECT_EQ(log.Texts("FileWriter"), Strings{result.strError});
    EXPECT_EQ(ReadWholeFile(m_dir / kFile), before);
    EXPECT_EQ(FolderNames(m_dir.Path()), Strings{kFile});
    EXPECT_EQ(changed.GetCount(), 1U);  // the list in memory is untouched
}

// In a child process: saves while the process may not write files beyond 4 KB; exits with 0
// when the save failed in writing, with the system's reason.
[[noreturn]] void SaveWithFileSizeLimit(const std::string& path) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::_Exit(2);
    }
    const CDefnsFileResult result = RealisticList().SaveFile(path);
    std::_Exit(result.status == DefnsFileStatus::kFailed &&
                       result.strError.find("failed while writing: File too large") !=
                           std::string::npos
                   ? 0
                   : 1);
}

// A real write failure from the kernel: the process may not write files beyond a few
// kilobytes, so the save runs out of room part-way. Runs in a child process.
TEST_F(DefnsFileTest, FileSizeLimitKeepsThePreviousFile) {
    ASSERT_TRUE(CChannelDefns().SaveFile(PathOf(kFile)).Ok());
    const std::string before = ReadWholeFile(m_dir / kFile);
    EXPECT_EXIT(SaveWithFileSizeLimit(PathOf(kFile)), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadWholeFile(m_dir / kFile), before);
    EXPECT_EQ(FolderNames(m_dir.Path()), Strings{kFile});
}

// In a child process: saves after giving up root's overrides; exits with 0 when the save failed
// with the expected text.
[[noreturn]] void SaveWithoutPermissionOverrides(const std::string& path,
                                                 const std::string& expected) {
    if (!DropPermissionOverrides()) {
        std::_Exit(2);
    }
    const CDefnsFileResult result = RealisticList().SaveFile(path);
    std::_Exit(result.status == DefnsFileStatus::kFailed &&
                       result.strError.find(expected) != std::string::npos
                   ? 0
                   : 1);
}

// A folder the user may not write into. Root may write anywhere, so the save runs in a child
// process that has given up root's permission overrides first.
TEST_F(DefnsFileTest, ReadOnlyFolderKeepsThePreviousFile) {
    ASSERT_TRUE(CChannelDefns().SaveFile(PathOf(kFile)).Ok());
    const std::string before = ReadWholeFile(m_dir / kFile);
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0555), 0);
    EXPECT_EXIT(SaveWithoutPermissionOverrides(
                    PathOf(kFile), "failed while creating a temporary file: Permission denied"),
                ::testing::ExitedWithCode(0), "");
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0700), 0);
    EXPECT_EQ(ReadWholeFile(m_dir / kFile), before);
    EXPECT_EQ(FolderNames(m_dir.Path()), Strings{kFile});
}

// A read-only file in a folder the user may write: the file says it is not to be written, so
// it is not replaced by a new one either. Runs in a child process, as above.
TEST_F(DefnsFileTest, ReadOnlyFileIsNotReplaced) {
    ASSERT_TRUE(CChannelDefns().SaveFile(PathOf(kFile)).Ok());
    const std::string before = ReadWholeFile(m_dir / kFile);
    ASSERT_EQ(::chmod(PathOf(kFile).c_str(), 0444), 0);
    EXPECT_EXIT(
        SaveWithoutPermissionOverrides(PathOf(kFile),
                                       "\" failed while opening the file for writing: Permission "
                                       "denied"),
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadWholeFile(m_dir / kFile), before);
    EXPECT_EQ(FolderNames(m_dir.Path()), Strings{kFile});
    struct stat info {};
    ASSERT_EQ(::stat(PathOf(kFile).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444U);
}

// The user keeps the file elsewhere and links to it from the per-user folder: a save writes the
// file behind the link, and the link stays. The temporary file and a copy aside of a file that
// could not be read go beside that file, not beside the link.
TEST_F(DefnsFileTest, ALinkIsFollowedAndKept) {
    CTempDir elsewhere;
    const std::string target = (elsewhere / "my-sets.xml").string();
    const std::string broken = "<Vantreco-Kestrel><Defn Title='precious'>";
    WriteWholeFile(target, broken);
    std::filesystem::create_symlink(target, m_dir / kFile);

    ASSERT_TRUE(RealisticList().SaveFile(PathOf(kFile)).Ok());
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / kFile));
    EXPECT_EQ(std::filesystem::read_symlink(m_dir / kFile), target);
    EXPECT_EQ(FolderNames(m_dir.Path()), Strings{kFile});
    const std::string aside = "my-sets.unreadable-20120202-140509.xml";
    EXPECT_EQ(FolderNames(elsewhere.Path()), (Strings{aside, "my-sets.xml"}));
    EXPECT_EQ(ReadWholeFile(elsewhere / aside), broken);
    CChannelDefns read;
    ASSERT_TRUE(read.LoadFile(target).Ok());
    EXPECT_TRUE(read == RealisticList());

    // A link to a link given relative to its folder: the file at the end of the chain.
    std::filesystem::create_symlink(m_dir / "sets-link", elsewhere / "chain");
    std::filesystem::create_symlink(kFile, m_dir / "sets-link");
    ASSERT_TRUE(CChannelDefns().SaveFile((elsewhere / "chain").string()).Ok());
    EXPECT_TRUE(std::filesystem::is_symlink(elsewhere / "chain"));
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "sets-link"));
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / kFile));
    ASSERT_TRUE(read.LoadFile(target).Ok());
    EXPECT_EQ(read.GetCount(), 0U);
}

TEST_F(DefnsFileTest, ALinkThatLeadsNowhereIsAFailedSave) {
    const std::filesystem::path gone = m_dir / "moved away" / "my-sets.xml";
    std::filesystem::create_symlink(gone, m_dir / kFile);
    CLogCapture log;
    const CDefnsFileResult result = RealisticList().SaveFile(PathOf(kFile));
    EXPECT_EQ(result.status, DefnsFileStatus::kFailed);
    EXPECT_EQ(result.strError, "Saving \"" + PathOf(kFile) +
                                   "\" failed while following its symbolic link: No such file or "
                                   "directory");
    EXPECT_EQ(log.Texts("FileWriter"), Strings{result.strError});
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / kFile));
    EXPECT_EQ(std::filesystem::read_symlink(m_dir / kFile), gone);
    EXPECT_EQ(FolderNames(m_dir.Path()), Strings{kFile});
}

TEST(DefnsUserFile, PathInTheUserFolder) {
    EXPECT_EQ(CChannelDefns::FilePathIn("/home/u/.local/share/Vantreco/"),
              "/home/u/.local/share/Vantreco/KestrelChannelDefns.xml");
    EXPECT_EQ(CChannelDefns::FilePathIn(""), "");  // never a file in whatever folder is current
}

TEST_F(DefnsFileTest, LoadAndSaveUseThePerUserFolder) {
    // The program's folders are worked out once, from the environment of their first use.
    ASSERT_EQ(::setenv("XDG_DATA_HOME", m_dir.Path().c_str(), 1), 0);
    const std::filesystem::path startFolder = std::filesystem::current_path();
    ASSERT_TRUE(GetFolderPaths().CreateUserFolder());
    std::filesystem::current_path(startFolder);
    const std::filesystem::path file = m_dir / "Vantreco" / kFile;
    ASSERT_EQ(CChannelDefns::FilePathIn(GetFolderPaths().GetUserFolder()), file.string());

    CChannelDefns& defns = GetChannelDefns();
    EXPECT_EQ(defns.Load().status, DefnsFileStatus::kMissing);
    defns = RealisticList();
    ASSERT_TRUE(defns.Save().Ok());
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    defns.Clear();
    ASSERT_TRUE(defns.Load().Ok());
    EXPECT_TRUE(defns == RealisticList());
    defns.Clear();
}

}  // namespace
}  // namespace kestrel
