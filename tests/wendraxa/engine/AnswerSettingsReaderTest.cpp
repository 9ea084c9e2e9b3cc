/*
 * Checks how parameters, the rows' mute and solo switches and a tempo flag become one Settings
 * value. Each test makes its reader on a host's parameter tree before it changes anything, so
 * read() has to pick up the current values at the time of the call. The switches are not part of
 * the tree: they are passed to read() as arrays, together with the flag.
 */
#include "LayoutHost.h"

#include "wendraxa/engine/AnswerSettingsReader.h"

#include <gtest/gtest.h>

namespace
{

using wnd::test::LayoutHost;

// Stands in for the owner of the switches. Both arrays start all false, and their index follows
// the row order shuffle, reverse, pitch, stretch, shape.
struct Switches
{
    std::atomic<bool> mute[5]{};
    std::atomic<bool> solo[5]{};
};

TEST(AnswerSettingsReader, DefaultParametersGiveTheDefaultSettings)
{
    LayoutHost host;
    Switches switches;
    const wnd::AnswerSettingsReader reader(host.tree);
    const auto s = reader.read(switches.mute, switches.solo, false);
    // The expected values come from a default-built Settings, so changing a default in only the
    // parameters or only the struct makes this test fail.
    const wnd::dsp::Settings d;
    EXPECT_FLOAT_EQ(s.cheek, 0.4f); // the cheek parameter defaults to 40 %
    EXPECT_FLOAT_EQ(s.shuffleWeight, d.shuffleWeight);
    EXPECT_FLOAT_EQ(s.reverseWeight, d.reverseWeight);
    EXPECT_FLOAT_EQ(s.pitchWeight, d.pitchWeight);
    EXPECT_FLOAT_EQ(s.stretchWeight, d.stretchWeight);
    EXPECT_FLOAT_EQ(s.shapeWeight, d.shapeWeight);
    // The two arrays are compared by position and a failure prints only the index, so a new option
    // must go into both at the same place. Index 14, for example, is tempoSync.
    const bool options[] = {s.shuffleOrder, s.shuffleDrop, s.shuffleDouble, s.shuffleKeepFirst, s.reverseSnippets, s.reversePhrase,
                            s.pitchThird, s.pitchFifth, s.pitchOctaveUp, s.pitchOctaveDown, s.pitchMinor, s.stretchHalf,
                            s.stretchDouble, s.stretchFree, s.tempoSync, s.shapeFilter, s.shapeSwell,
                            s.shuffleOn, s.reverseOn, s.pitchOn, s.stretchOn, s.shapeOn};
    const bool defaults[] = {d.shuffleOrder, d.shuffleDrop, d.shuffleDouble, d.shuffleKeepFirst, d.reverseSnippets, d.reversePhrase,
                             d.pitchThird, d.pitchFifth, d.pitchOctaveUp, d.pitchOctaveDown, d.pitchMinor, d.stretchHalf,
                             d.stretchDouble, d.stretchFree, d.tempoSync, d.shapeFilter, d.shapeSwell,
                             d.shuffleOn, d.reverseOn, d.pitchOn, d.stretchOn, d.shapeOn};
    for (size_t i = 0; i < std::size(options); ++i)
        EXPECT_EQ(options[i], defaults[i]) << i;
}

TEST(AnswerSettingsReader, ParametersAndTempoReachTheSettings)
{
    LayoutHost host;
    Switches switches;
    const wnd::AnswerSettingsReader reader(host.tree);
    // Values are set in the parameter's own units, here per cent, and read back as fractions: 75
    // becomes 0.75.
    host.setPlain("cheek", 75.0f);
    host.setPlain("stretch", 90.0f);
    host.setPlain("pitchMinor", 1.0f);
    host.setPlain("shuffleDrop", 1.0f);
    host.setPlain("reversePhrase", 0.0f);
    host.setPlain("stretchFree", 1.0f);
    host.setPlain("shapeSwell", 0.0f);
    const auto s = reader.read(switches.mute, switches.solo, true);
    EXPECT_FLOAT_EQ(s.cheek, 0.75f);
    EXPECT_FLOAT_EQ(s.stretchWeight, 0.9f);
    EXPECT_TRUE(s.pitchMinor);
    EXPECT_TRUE(s.shuffleDrop);
    EXPECT_FALSE(s.reversePhrase);
    EXPECT_TRUE(s.stretchFree);
    EXPECT_FALSE(s.shapeSwell);
    EXPECT_TRUE(s.tempoSync);
}

// With no solo set, a row is on unless muted. Once one row is soloed, only soloed rows are on and
// mute no longer counts. In the last case rows 0 and 1 are muted and 0 and 3 soloed: row 0 plays
// despite its mute, and row 2 is off although nobody muted it.
TEST(AnswerSettingsReader, SoloOutranksMute)
{
    struct Case
    {
        const char* name;
        bool mute[5];
        bool solo[5];
        bool on[5];
    };
    const Case cases[] = {
        {"nothing set", {}, {}, {true, true, true, true, true}},
        {"pitch and shape muted", {false, false, true, false, true}, {}, {true, true, false, true, false}},
        {"reverse soloed", {}, {false, true, false, false, false}, {false, true, false, false, false}},
        {"a muted row that is soloed plays", {true, true, false, false, false}, {true, false, false, true, false},
         {true, false, false, true, false}},
    };
    LayoutHost host;
    const wnd::AnswerSettingsReader reader(host.tree);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New switches for each case keep one case's mutes and solos out of the next, while the
        // reader is reused throughout.
        Switches switches;
        for (int r = 0; r < 5; ++r)
        {
            switches.mute[r] = c.mute[r];
            switches.solo[r] = c.solo[r];
        }
        const auto s = reader.read(switches.mute, switches.solo, false);
        const bool on[] = {s.shuffleOn, s.reverseOn, s.pitchOn, s.stretchOn, s.shapeOn};
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(on[r], c.on[r]) << r;
    }
}

} // namespace
