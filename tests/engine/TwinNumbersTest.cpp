// The numbers of soundcards that share a name: the rule, and its memory in a real file.
#include "engine/TwinNumbers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using Card = CTwinNumbers::Card;
using Kept = CTwinNumbers::Kept;

// The second field, the bus path, stays empty, so the server name serves as the key: the file test
// below finds "trip_a" stored as the key of such a card. Cases about bus paths write their cards
// out instead.
std::vector<Card> Cards(const std::vector<std::string>& serverNames) {
    std::vector<Card> cards;
    for (const std::string& name : serverNames) {
        cards.push_back({name, ""});
    }
    return cards;
}

// One call of Assign: what is remembered before it, the cards of one name, and what must come out.
// The numbers stand in the order of the cards passed in, so trip_c, trip_a, trip_b seen for the
// first time give 3, 1, 2.
struct RuleCase {
    const char* what;
    Kept kept;
    std::vector<Card> cards;
    std::vector<int> numbers;  // empty: the name stays bare
    Kept keptAfter;
};

TEST(TwinNumbersTest, EachCardKeepsItsNumberAndNewOnesTakeTheLowestFree) {
    const Kept trio = {{"trip_a", 1}, {"trip_b", 2}, {"trip_c", 3}};
    // A kept number counts as taken even while its card is absent. With 1, 2 and 3 kept and trip_a
    // missing, the new trip_0 gets 4, not 1; with only 1 and 3 kept, the new trip_d fills the gap
    // with 2.
    const std::vector<RuleCase> cases = {
        {"first sight: in the byte order of the server names",
         {},
         Cards({"trip_c", "trip_a", "trip_b"}),
         {3, 1, 2},
         trio},
        {"a card alone, nothing kept: bare, and not remembered", {}, Cards({"trip_a"}), {}, {}},
        {"the first twin missing: the others keep theirs",
         trio,
         Cards({"trip_b", "trip_c"}),
         {2, 3},
         trio},
        {"the last one left alone keeps its number", trio, Cards({"trip_c"}), {3}, trio},
        {"a new twin while one is missing: the missing one's number stays free of it",
         trio,
         Cards({"trip_0", "trip_b", "trip_c"}),
         {4, 2, 3},
         {{"trip_a", 1}, {"trip_b", 2}, {"trip_c", 3}, {"trip_0", 4}}},
        {"a new twin takes the lowest number not kept",
         {{"trip_a", 1}, {"trip_c", 3}},
         Cards({"trip_d", "trip_a"}),
         {2, 1},
         {{"trip_a", 1}, {"trip_c", 3}, {"trip_d", 2}}},
        {"a twin that comes back has its old number",
         {{"trip_a", 1}, {"trip_b", 2}, {"trip_c", 3}, {"trip_0", 4}},
         Cards({"trip_0", "trip_a", "trip_c"}),
         {4, 1, 3},
         {{"trip_a", 1}, {"trip_b", 2}, {"trip_c", 3}, {"trip_0", 4}}},
        {"the bus path is the key, whatever the server names the cards now",
         {{"usb-1", 1}, {"usb-2", 2}},
         {{"card_x", "usb-2"}, {"card_y", "usb-1"}},
         {2, 1},
         {{"usb-1", 1}, {"usb-2", 2}}},
        {"two outputs of one card: the second's key adds its server name",
         {},
         {{"out_b", "pci-1"}, {"out_a", "pci-1"}},
         {2, 1},
         {{"pci-1", 1}, {"pci-1 out_b", 2}}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Assign changes the map it is given, so each case works on a copy. The numbers returned
        // and the map left behind are checked apart, since a right answer with a wrong memory
        // would only show on a later call.
        Kept kept = c.kept;
        EXPECT_EQ(CTwinNumbers::Assign(kept, c.cards), c.numbers);
        EXPECT_EQ(kept, c.keptAfter);
    }
}

class TwinNumbersFileTest : public ::testing::Test {
  protected:
    // The log holds a bare pointer to a member of this fixture. TearDown runs before the members
    // are destroyed, so clearing the pointer there keeps the log from writing to a window that is
    // gone.
    void SetUp() override { GetLogfile().SetWindow(&m_window); }
    void TearDown() override { GetLogfile().SetWindow(nullptr); }

    // The file's identity: a write renames a new file over it.
    std::optional<ino_t> FileIdentity() const {
        // The new file exists beside the old one until the rename, so the two cannot share an
        // inode number. Equal identities before and after a call therefore mean that the file was
        // not replaced.
        struct stat info {};
        if (stat(m_path.c_str(), &info) != 0) {
            return std::nullopt;
        }
        return info.st_ino;
    }
    std::vector<std::string> FileLines() const {
        // A file that cannot be opened gives an empty list, so the size checks in the tests also
        // fail when nothing was written.
        std::ifstream file(m_path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    long SoundcardsLogLines() const {
        const auto lines = m_window.LogLines(RegMsgZUZ::nMsgAddText);
        // Only lines whose first part is exactly "Soundcards" count, so messages from other
        // sources do not disturb the tests.
        return std::count_if(lines.begin(), lines.end(),
                             [](const auto& line) { return line.first == "Soundcards"; });
    }

    // Members are initialised in the order they are declared, and m_path is built from m_dir, so
    // the folder has to stay above it.
    testing::CTempDir m_dir;
    const std::string m_path = (m_dir / "settings" / "Vantreco-Kestrel" / "Soundcards.conf");
    testing::CRecordingWindow m_window;
};

TEST_F(TwinNumbersFileTest, TheFileIsWrittenOnlyWhenANewTwinIsFirstSeenAndReadAfterARestart) {
    {
        // The inner scope destroys this object before the second one is made, so the numbers found
        // later can have come only from the file.
        CTwinNumbers numbers(m_path);
        EXPECT_EQ(numbers.Number("Solo", Cards({"solo"})), std::vector<int>{});
        EXPECT_FALSE(FileIdentity()) << "a name of one card is not remembered";

        EXPECT_EQ(numbers.Number("Trip", Cards({"trip_a", "trip_b", "trip_c"})),
                  (std::vector<int>{1, 2, 3}));
        const std::optional<ino_t> first = FileIdentity();
        ASSERT_TRUE(first) << "the first twins were not written";
        struct stat folder {};
        ASSERT_EQ(stat((m_dir / "settings" / "Vantreco-Kestrel").c_str(), &folder), 0);
        // Only the owner may enter the folder that the first write creates.
        EXPECT_EQ(folder.st_mode & 0777, 0700U);

        // Ordinary lists: twins already known, some missing, a name of one card.
        EXPECT_EQ(numbers.Number("Trip", Cards({"trip_b", "trip_c"})), (std::vector<int>{2, 3}));
        EXPECT_EQ(numbers.Number("Trip", Cards({"trip_a", "trip_b", "trip_c"})),
                  (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(numbers.Number("Solo", Cards({"solo"})), std::vector<int>{});
        EXPECT_EQ(FileIdentity(), first) << "an ordinary list wrote the file";

        // trip_a and trip_c are absent from this list but still hold 1 and 3, and trip_b holds 2,
        // so trip_d gets 4.
        EXPECT_EQ(numbers.Number("Trip", Cards({"trip_b", "trip_d"})), (std::vector<int>{2, 4}));
        EXPECT_NE(FileIdentity(), first) << "a new twin was not written";
    }
    const std::vector<std::string> lines = FileLines();
    // One comment line and one line for each of trip_a to trip_d. Solo has none, because a lone
    // card with nothing kept is not remembered.
    ASSERT_EQ(lines.size(), 5U);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(lines[0].rfind("# ", 0), 0U) << "the file does not say what it is";
    // A line holds the shared name, the number and the card's key, with tabs between them.
    EXPECT_EQ(lines[1], "Trip\t1\ttrip_a");

    // A program started anew.
    CTwinNumbers restarted(m_path);
    const std::optional<ino_t> before = FileIdentity();
    EXPECT_EQ(restarted.Number("Trip", Cards({"trip_d", "trip_c"})), (std::vector<int>{4, 3}));
    // A single card is numbered here, unlike Solo above, because its name already has numbers
    // kept.
    EXPECT_EQ(restarted.Number("Trip", Cards({"trip_b"})), (std::vector<int>{2}));
    EXPECT_EQ(FileIdentity(), before);
    EXPECT_EQ(SoundcardsLogLines(), 0);
}

TEST_F(TwinNumbersFileTest, NamesAndKeysWithAnyCharactersComeBackAsTheyWere) {
    // The name holds what the file format uses itself: a leading # as in a comment line, a tab as
    // between fields, a line break and a percent sign. Written as they are, these would split the
    // entry or hide it.
    const std::string name = "#1 Tab\tand 100% \"USB\" \xC3\xA9\nnext";
    const std::vector<Card> cards = {{"out_1", "pci-0000:00:14.0-usb-0:1 % #"},
                                     {"out_2", "pci\t2"}};
    {
        CTwinNumbers numbers(m_path);
        EXPECT_EQ(numbers.Number(name, cards), (std::vector<int>{1, 2}));
    }
    EXPECT_EQ(FileLines().size(), 3U) << "one line a card, after the comment";
    CTwinNumbers restarted(m_path);
    // Asking for the second card alone shows that its number follows from the key and not from its
    // place in the list.
    EXPECT_EQ(restarted.Number(name, {cards[1]}), std::vector<int>{2});
    EXPECT_EQ(restarted.Number(name, {cards[0]}), std::vector<int>{1});
}

TEST_F(TwinNumbersFileTest, LinesThatCannotBeReadArePassedOver) {
    // An output stream creates a file but no folders, so the folder has to be there first.
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the whole text is in the
    // file before the object below is made. Of the Trip lines only "Trip, 1, trip_b" counts: the
    // others have a bad number, a wrong count of fields, an empty key, a broken percent escape, or
    // a number or key already taken.
    std::ofstream(m_path) << "# a comment\n"
                          << "\n"
                          << "garbage\n"
                          << "Trip\t0\ttrip_a\n"
                          << "Trip\tone\ttrip_a\n"
                          << "Trip\t-1\ttrip_a\n"
                          << "Trip\t1\n"
                          << "Trip\t1\ttrip_a\textra\n"
                          << "Trip\t1\t\n"
                          << "Tr%zzip\t1\ttrip_a\n"
                          << "Trip\t1\ttrip_a%2\n"
                          << "Trip\t1\ttrip_b\n"
                          << "Trip\t1\ttrip_c\n"  // number taken by the line before
                          << "Trip\t3\ttrip_b\n"  // key taken
                          << "Trip\t99999999999999999999\ttrip_c\n"
                          << "\xff\xfe\t2\t\x01\n";
    // With trip_b holding 1, the other two are new and take 2 and 3 in the byte order of their
    // keys.
    CTwinNumbers numbers(m_path);
    EXPECT_EQ(numbers.Number("Trip", Cards({"trip_a", "trip_b", "trip_c"})),
              (std::vector<int>{2, 1, 3}));
    // The last line is accepted although its name is not valid UTF-8. Had it been dropped, this
    // lone card would stay bare; instead the name has 2 kept, so the new key x gets 1, the lowest
    // free number.
    EXPECT_EQ(numbers.Number("\xff\xfe", Cards({"x"})), std::vector<int>{1});
}

TEST_F(TwinNumbersFileTest, AFileThatCannotBeWrittenIsLoggedOnceAndTheNumbersStillHold) {
    // The settings folder is a file: nothing can be created in it.
    std::ofstream(m_dir / "settings") << "not a folder";
    CTwinNumbers numbers(m_path);
    EXPECT_EQ(numbers.Number("Trip", Cards({"trip_a", "trip_b"})), (std::vector<int>{1, 2}));
    // trip_a is missing here but its 1 is still held in memory, so trip_c gets 3. The first three
    // calls each bring new twins, yet the log must show one line for all of them.
    EXPECT_EQ(numbers.Number("Trip", Cards({"trip_b", "trip_c"})), (std::vector<int>{2, 3}));
    EXPECT_EQ(numbers.Number("Pair", Cards({"pair_a", "pair_b"})), (std::vector<int>{1, 2}));
    EXPECT_EQ(numbers.Number("Trip", Cards({"trip_a"})), (std::vector<int>{1}));
    EXPECT_EQ(SoundcardsLogLines(), 1);
}

// The device watch's thread and every channel's open number their lists at once.
TEST_F(TwinNumbersFileTest, CardsFirstSeenOnManyThreadsAtOnceGetNumbersOfTheirOwn) {
    // All threads call Number on this one object and the test takes no lock, so Number itself has
    // to keep the calls apart.
    CTwinNumbers numbers(m_path);
    constexpr int kThreads = 8;
    // The vector has its full size before the threads start and each writes only its own element,
    // so the results need no lock.
    std::vector<int> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Every thread shares trip_base and brings one key of its own. Digits sort before
            // letters, so the first call to get through gives its own card 1 and trip_base 2;
            // later ones go on from 3.
            const std::vector<int> pair =
                numbers.Number("Trip", Cards({"trip_base", "trip_" + std::to_string(t)}));
            // A list of the wrong length is recorded as 0, which the check on the set below turns
            // into a failure on the main thread.
            got[static_cast<std::size_t>(t)] = pair.size() == 2 ? pair[1] : 0;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::set<int> distinct(got.begin(), got.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads));
    EXPECT_EQ(distinct.count(0), 0U);
    // The comment line, trip_base and one line for each thread. A write that lost another thread's
    // card would leave fewer.
    EXPECT_EQ(FileLines().size(), static_cast<std::size_t>(kThreads + 2));
}

TEST(TwinNumbersPathTest, TheFileIsInTheSettingsFolderOfTheWindow) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because setenv may invalidate what getenv returned. After this, config
    // itself is used only to tell whether the variable was set.
    const std::string kept = config != nullptr ? config : "";
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(CTwinNumbers::DefaultPath(), "/somewhere/config/Vantreco-Kestrel/Soundcards.conf");
    // A relative value is passed over and the path falls back to .config under HOME, so HOME is
    // set to a known folder as well.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    setenv("HOME", "/home/op", 1);
    EXPECT_EQ(CTwinNumbers::DefaultPath(), "/home/op/.config/Vantreco-Kestrel/Soundcards.conf");
    setenv("HOME", home.c_str(), 1);
    // Unset and empty are different states of a variable, so one that was not set before is
    // removed again.
    if (config != nullptr) {
        setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
}  // namespace kestrel
