/*
 * Checks the value semantics of three nested types: a channel, a definition that holds channels,
 * and a list that holds definitions. Two helpers build filled-in objects from a title, a count and
 * a base frequency, so the tests can tell elements apart by title and compare whole objects with
 * operator==. The copy tests then alter or destroy the source to prove that the target has objects
 * of its own. The list tests also pin down order, object identity and the exact log texts for bad
 * indices.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DemodMode.h"
#include "definitions/ChannelDefns.h"
#include "tests/definitions/LogCapture.h"

namespace kestrel {
namespace {

// Every field set here differs from the default that DefaultsAndReset expects, given a non-empty
// title and a non-zero frequency. A copy or reset that skips a field therefore leaves a visible
// difference.
CDefnChannel MakeChannel(std::uint32_t frequency, const std::string& title) {
    CDefnChannel channel;
    channel.m_bAudio = true;
    channel.m_strSoundcardName = "Speakers (USB Audio)";
    channel.m_nSoundcardIndex = 3;
    channel.m_bEnable = true;
    channel.m_strTitle = title;
    channel.m_nFrequency = frequency;
    channel.m_nBandwidthHz = 6000;
    channel.m_nMode = DemodMode::kUsb;
    channel.m_nFilterLow = 300;
    channel.m_nFilterHigh = 2700;
    channel.m_nFilterWidth = 2400;
    return channel;
}

// Channels lie 5000 apart from base and are numbered from 0: MakeDefn("40 m", 3) gives "40 m 0" at
// 7000000, "40 m 1" at 7005000 and "40 m 2" at 7010000, with the centre at 7100000.
CChannelDefn MakeDefn(const std::string& title, int channels, std::uint32_t base = 7000000) {
    CChannelDefn defn;
    defn.m_strTitle = title;
    defn.m_bEnableCenter = true;
    defn.m_nCenterFrequency = base + 100000;
    for (int i = 0; i < channels; ++i) {
        defn.AddChannel(MakeChannel(base + static_cast<std::uint32_t>(i) * 5000,
                                    title + " " + std::to_string(i)));
    }
    return defn;
}

std::vector<std::string> Titles(const CChannelDefns& defns) {
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < defns.GetCount(); ++i) {
        titles.push_back(defns.GetAt(i)->m_strTitle);
    }
    return titles;
}

using Strings = std::vector<std::string>;

TEST(DefnChannel, DefaultsAndReset) {
    const CDefnChannel fresh;
    EXPECT_FALSE(fresh.m_bAudio);
    EXPECT_EQ(fresh.m_strSoundcardName, "");
    EXPECT_EQ(fresh.m_nSoundcardIndex, 0);
    EXPECT_FALSE(fresh.m_bEnable);
    EXPECT_EQ(fresh.m_strTitle, "");
    EXPECT_EQ(fresh.m_nFrequency, 0U);
    EXPECT_EQ(fresh.m_nBandwidthHz, 20000U);
    EXPECT_EQ(fresh.m_nMode, DemodMode::kSam);
    EXPECT_EQ(fresh.m_nFilterLow, 0);
    EXPECT_EQ(fresh.m_nFilterHigh, 4000);
    EXPECT_EQ(fresh.m_nFilterWidth, 4000);

    CDefnChannel used = MakeChannel(14074000, "FT8");
    // Without this check, an operator== that always returned true would let the comparison after
    // the reset pass.
    EXPECT_FALSE(used == fresh);
    used.SetDefaults();
    EXPECT_TRUE(used == fresh);
}

TEST(DefnChannel, CopyTakesEveryFieldAndFromItselfChangesNothing) {
    const CDefnChannel source = MakeChannel(14074000, "FT8");
    CDefnChannel target;
    target.Copy(source);
    EXPECT_TRUE(target == source);

    // A separate snapshot is needed because comparing target with itself afterwards could not
    // reveal lost data.
    const CDefnChannel before = target;
    const CDefnChannel& alias = target;
    target.Copy(alias);
    EXPECT_TRUE(target == before);
}

TEST(ChannelDefn, ConstructedDefinitionIsEmptyWithCentreOff) {
    const CChannelDefn defn;
    EXPECT_EQ(defn.m_strTitle, "");
    EXPECT_FALSE(defn.m_bEnableCenter);
    EXPECT_EQ(defn.m_nCenterFrequency, 0U);
    EXPECT_EQ(defn.GetChannelCount(), 0U);
    EXPECT_EQ(defn.GetChannel(0), nullptr);
}

TEST(ChannelDefn, CopyIsDeepAndReplacesEverything) {
    auto source = std::make_unique<CChannelDefn>(MakeDefn("40 m", 3));
    // The target starts with more channels than the source, so leftovers from a copy that only
    // appends or overwrites would show in the count.
    CChannelDefn target = MakeDefn("Old", 7, 3500000);
    target.Copy(*source);
    EXPECT_TRUE(target == *source);
    // ASSERT stops the test here on a wrong count, before the channel pointers below are
    // dereferenced.
    ASSERT_EQ(target.GetChannelCount(), 3U);
    EXPECT_NE(target.GetChannel(0), source->GetChannel(0));  // no channel is shared

    source->GetChannel(1)->m_strTitle = "changed";
    source.reset();  // deleting the source leaves the copy intact
    EXPECT_EQ(target.GetChannel(1)->m_strTitle, "40 m 1");
    EXPECT_EQ(target.GetChannel(2)->m_nFrequency, 7010000U);

    target.Clear();
    EXPECT_TRUE(target == CChannelDefn());
}

TEST(ChannelDefn, CopyOntoItselfChangesNothing) {
    CChannelDefn defn = MakeDefn("20 m", 4);
    const CChannelDefn before = defn;
    // The alias makes source and target one object; a Copy that cleared its target first would
    // lose all four channels.
    const CChannelDefn& alias = defn;
    defn.Copy(alias);
    EXPECT_TRUE(defn == before);
    defn = alias;
    EXPECT_TRUE(defn == before);
    EXPECT_EQ(defn.GetChannelCount(), 4U);
}

TEST(ChannelDefn, AddChannelStoresACopy) {
    CChannelDefn defn;
    CDefnChannel channel = MakeChannel(10000000, "WWV");
    defn.AddChannel(channel);
    channel.m_strTitle = "changed";
    ASSERT_EQ(defn.GetChannelCount(), 1U);
    EXPECT_EQ(defn.GetChannel(0)->m_strTitle, "WWV");
}

// The two "Air" entries hold one and two channels, so the counts show which was replaced: index 1
// gets the five new channels, index 2 keeps its two.
TEST(ChannelDefns, UpdateReplacesOnlyTheFirstExactTitle) {
    CChannelDefns defns;
    defns.Add(MakeDefn("Marine", 1));
    defns.Add(MakeDefn("Air", 1));
    defns.Add(MakeDefn("Air", 2));

    CChannelDefn update = MakeDefn("Air", 5, 118000000);
    defns.Update(update);
    EXPECT_EQ(Titles(defns), (Strings{"Marine", "Air", "Air"}));
    EXPECT_TRUE(*defns.GetAt(1) == update);
    EXPECT_EQ(defns.GetAt(2)->GetChannelCount(), 2U);  // the second stays as it was
}

TEST(ChannelDefns, UpdateWithANewTitleInsertsAtTheFront) {
    // Letter case and a trailing blank make a different title.
    CChannelDefns defns;
    defns.Add(MakeDefn("Air", 1));
    defns.Update(MakeDefn("air", 2));
    defns.Update(MakeDefn("Air ", 3));
    // Each new title goes in front of the earlier ones, so the last one added comes first.
    EXPECT_EQ(Titles(defns), (Strings{"Air ", "air", "Air"}));
    EXPECT_EQ(defns.GetAt(2)->GetChannelCount(), 1U);
}

TEST(ChannelDefns, UpdateWithAnElementOfTheListItself) {
    CChannelDefns defns;
    defns.Add(MakeDefn("A", 2));
    defns.Add(MakeDefn("B", 3));
    const CChannelDefns before = defns;
    // The argument refers to the very element being replaced, so Update must not destroy the old
    // object before it has finished reading the new one.
    defns.Update(*defns.GetAt(1));
    EXPECT_TRUE(defns == before);
}

TEST(ChannelDefns, CopyIsDeepAndOntoItselfChangesNothing) {
    auto source = std::make_unique<CChannelDefns>();
    source->Add(MakeDefn("A", 2));
    source->Add(MakeDefn("B", 1));
    CChannelDefns target;
    target.Add(MakeDefn("Old", 1));
    target.Copy(*source);
    EXPECT_TRUE(target == *source);
    EXPECT_NE(target.GetAt(0), source->GetAt(0));
    source->Clear();  // clearing the source leaves the copies intact
    source.reset();
    EXPECT_EQ(Titles(target), (Strings{"A", "B"}));
    EXPECT_EQ(target.GetAt(0)->GetChannelCount(), 2U);

    const CChannelDefns before = target;
    const CChannelDefns& alias = target;
    target.Copy(alias);
    EXPECT_TRUE(target == before);
    target = alias;
    EXPECT_TRUE(target == before);
}

TEST(ChannelDefns, SwapAndRemoveMoveTheObjects) {
    CChannelDefns defns;
    for (const char* title : {"A", "B", "C"}) {
        defns.Add(MakeDefn(title, 1));
    }
    // Kept only to compare addresses; Remove(0) below takes out this very object, so the pointer
    // must not be used after that.
    const CChannelDefn* b = defns.GetAt(1);
    EXPECT_TRUE(defns.Swap(0, 1));
    EXPECT_EQ(Titles(defns), (Strings{"B", "A", "C"}));
    EXPECT_EQ(defns.GetAt(0), b);  // the object stays, its place changes

    EXPECT_TRUE(defns.Remove(0));
    EXPECT_EQ(Titles(defns), (Strings{"A", "C"}));
    // Two definitions remain, so index 2 is now past the end and yields null.
    EXPECT_EQ(defns.GetAt(2), nullptr);
}

TEST(ChannelDefns, InvalidIndicesAreLoggedAndChangeNothing) {
    // The capture has to exist before the calls whose messages it collects.
    testing::CLogCapture log;
    CChannelDefns defns;
    defns.Add(MakeDefn("A", 1));
    defns.Add(MakeDefn("B", 1));
    const CChannelDefns before = defns;

    EXPECT_FALSE(defns.Swap(1, 2));
    // The cast gives the largest size_t, 18446744073709551615 where the type has 64 bits, as the
    // expected text requires. A range check that added 1 to the index would wrap to 0 and accept
    // it.
    EXPECT_FALSE(defns.Swap(static_cast<std::size_t>(-1), 0));
    EXPECT_FALSE(defns.Remove(2));
    EXPECT_TRUE(defns == before);
    EXPECT_EQ(log.Texts("ChannelDefns"),
              (Strings{"Swap(1, 2) ignored: the list holds 2 definitions",
                       "Swap(18446744073709551615, 0) ignored: the list holds 2 definitions",
                       "Remove(2) ignored: the list holds 2 definitions"}));

    CChannelDefns empty;
    EXPECT_FALSE(empty.Remove(0));
    // Equal indices get no shortcut: swapping 0 with itself still fails when the list has no
    // element 0.
    EXPECT_FALSE(empty.Swap(0, 0));
}

TEST(ChannelDefns, ProgramWideListIsOneObject) {
    EXPECT_EQ(&GetChannelDefns(), &GetChannelDefns());
}

}  // namespace
}  // namespace kestrel
