// The 20 Hz refresh: the status line and the kick line, the limiter lamp, the release of a stale
// auto-morph pin, the A/B follow-up at the ends of the fader and the song places.
#include "EditorRig.h"

namespace
{
using plntest::EditorTest;

// The separator includes its spaces. Checking for dot plus a piece therefore also proves that the
// piece starts right after a separator.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
const juce::String arrow = juce::String::fromUTF8 ("in \xe2\x86\x92 out");

// The tests write the read-out and the parameters directly and then call refresh() by hand, so one
// call stands for one tick and no timer is waited for.
class EditorStatus : public EditorTest
{
protected:
    void allSwitches (bool on)
    {
        for (int m = 0; m < 8; ++m)
            set (PellonarProcessor::onId (m), on ? 1.0f : 0.0f);
    }

    // A second sound in the other slot: the current one with other values.
    void storeOther (float kaputt)
    {
        // setSlots takes a whole sound as text, and toText writes the live parameters. So kaputt
        // is changed for a moment, the text is stored in the other slot, and the old value is put
        // back.
        const float before = value ("kaputt");
        set ("kaputt", kaputt);
        processor->presets.setSlots (0, processor->presets.toText());
        set ("kaputt", before);
        // A failed ASSERT in a helper leaves only the helper; the calling test would go on.
        ASSERT_TRUE (processor->hasOther);
    }

    juce::String line()
    {
        // The text is built during the refresh, so reading it without one would give the line from
        // the tick before.
        editor->refresh();
        return editor->infoLine.text;
    }
};

TEST_F (EditorStatus, TheStatusTextNamesWhatIsLitSoloedBrokenMatchedAndMono)
{
    allSwitches (false);
    set ("kaputt", 0.0f);
    EXPECT_EQ (line(), "0 of 8 lit" + dot + arrow + dot + "drag a plate to re-patch");
    EXPECT_FALSE (editor->infoLine.lit);

    // The editor refers to the processor, so it must go before the processor is replaced. The new
    // one brings back the starting values: six switches on and kaputt at 15 %.
    editor.reset();
    processor = plntest::makeProcessor();
    editor = std::make_unique<PellonarEditor> (*processor);
    processor->solo.store (4);
    EXPECT_EQ (line(), "6 of 8 lit" + dot + arrow + dot + "solo: Echo" + dot + "kaputt 15 %");
    processor->solo.store (-1);

    set ("outMatch", 1.0f);
    const struct
    {
        float gain;
        // One decimal is shown, with a real minus sign. 0.03 rounds to zero and then has no sign.
        juce::String piece;
    } matches[] = { { 3.24f, "match +3.2 dB" }, { -1.52f, "match " + pln::theme::kMinus + "1.5 dB" }, { 0.03f, "match 0.0 dB" } };
    for (const auto& m : matches)
    {
        readout().matchGainDb.store (m.gain);
        EXPECT_TRUE (line().endsWith (dot + m.piece)) << m.piece;
    }
    set ("outMatch", 0.0f);
    editor->monoButton.onClick();
    EXPECT_TRUE (line().endsWith (dot + "mono"));
}

TEST_F (EditorStatus, TheMorphPieceFollowsTheFaderAndTheAutoMorph)
{
    auto morphPiece = [&]
    {
        juce::StringArray pieces;
        // Splits the line at the middle dots and returns the piece starting with "morph", or an
        // empty string if the line has none.
        pieces.addTokens (line(), juce::String::fromUTF8 ("\xc2\xb7"), {});
        pieces.trim();
        for (const auto& p : pieces)
            if (p.startsWith ("morph"))
                return p;
        return juce::String();
    };

    set ("morph", 0.5f);
    EXPECT_EQ (morphPiece(), ""); // no other sound: nothing to morph to
    storeOther (0.15f);
    // Within half a percent of either end the fader counts as resting there, and the piece
    // disappears.
    for (const auto& [m, piece] : { std::pair { 0.5f, "morph 50 %" }, std::pair { 0.004f, "" }, std::pair { 0.996f, "" } })
    {
        set ("morph", m);
        EXPECT_EQ (morphPiece(), piece) << m;
    }

    set ("morphAuto", 1.0f);
    processor->engine.autoPin.store (0);
    EXPECT_EQ (morphPiece(), "morph auto waits");
    processor->engine.autoPin.store (-1);
    readout().ppqKnown.store (true);
    readout().rolling.store (true);
    EXPECT_EQ (morphPiece(), "morph auto");
    // The origin is in quarter notes: 8 / 4 beats is two full bars, so the place is the start of
    // bar 3.
    processor->setMorphOrigin (8.0);
    EXPECT_EQ (morphPiece(), "morph auto (A at bar 3)");
    readout().rolling.store (false);
    EXPECT_EQ (morphPiece(), "morph auto waits (A at bar 3)");
}

TEST_F (EditorStatus, TheKickLineSaysWhatAShakeOrAnAccidentDoes)
{
    readout().kickLevel.store (0.3f);
    readout().kickModule.store (0);
    readout().kickTapeKind.store (1);
    EXPECT_EQ (line(), "shake" + dot + "tape took it" + dot + "tape jolts");
    EXPECT_TRUE (editor->infoLine.lit);

    // The level now lies below what counts as a kick, so the normal status comes back although the
    // module and the tape kind are still set.
    readout().kickLevel.store (0.05f);
    EXPECT_TRUE (line().startsWith ("6 of 8 lit"));
    EXPECT_FALSE (editor->infoLine.lit);

    // The usual order: tape, squash, filter, phase, rotor, echo, space, pan.
    set ("order", (float) pln::law::defaultOrder());
    readout().kickLevel.store (0.4f);
    // Module numbers are not places in the chain: 4 is the echo, which stands sixth in the usual
    // order. swapIndex is a place: 2 is the filter, named with its neighbour at 3, the phaser.
    readout().kickModule.store (4);
    readout().kickTapeKind.store (7); // clamped to warbles
    readout().kickWasAccident.store (true);
    readout().swapIndex.store (2);
    readout().flipped[7].store (true);
    EXPECT_EQ (line(), "accident" + dot + "echo took it" + dot + "tape warbles" + dot + "filter "
                           + juce::String::fromUTF8 ("\xe2\x86\x94") + " phaser" + dot + "rotor on");

    // A swap that outlasts the kick is still named, under "shake".
    readout().kickLevel.store (0.0f);
    readout().flipped[7].store (false);
    // 9 is outside the eight modules, so no "took it" piece appears. kickWasAccident is still
    // true, but with the level at 0 the line begins with "shake".
    readout().kickModule.store (9);
    EXPECT_EQ (line(), "shake" + dot + "filter " + juce::String::fromUTF8 ("\xe2\x86\x94") + " phaser");
}

TEST_F (EditorStatus, TheLimiterLampFadesInFiveTicks)
{
    readout().limitReduction.store (1.0f);
    std::vector<float> flashes;
    for (int i = 0; i < 7; ++i)
    {
        editor->refresh();
        flashes.push_back (editor->limitFlash);
    }
    EXPECT_EQ (flashes[0], 1.0f);
    for (int i = 1; i <= 4; ++i)
        EXPECT_NEAR (flashes[(size_t) i], 1.0f - 0.2f * (float) i, 1e-6f) << i;
    // Taking 0.2f from 1 five times in float arithmetic leaves a tiny rest above zero, so the lamp
    // is fully dark one tick later.
    EXPECT_GT (flashes[5], 0.0f);
    EXPECT_LT (flashes[5], 1e-6f);
    EXPECT_EQ (flashes[6], 0.0f);
    EXPECT_EQ (editor->limitButton.glow(), 0.0f);
    EXPECT_EQ (readout().limitReduction.load(), 0.0f); // taken, not peeked
}

TEST_F (EditorStatus, APinIsReleasedAfterOneSecondWithoutTheMouse)
{
    processor->engine.autoPin.store (1);
    // At 20 ticks a second, 19 ticks must leave the pin alone. The twentieth releases it and sets
    // the idle count back to 0.
    for (int tick = 1; tick < 20; ++tick)
    {
        editor->refresh();
        ASSERT_EQ (processor->engine.autoPin.load(), 1) << tick;
    }
    editor->refresh();
    EXPECT_EQ (processor->engine.autoPin.load(), -1);
    EXPECT_EQ (editor->pinIdleTicks, 0);
}

TEST_F (EditorStatus, AFaderAtRestOnTheOtherEndMakesThatSoundTheEditedOne)
{
    storeOther (0.8f);
    set ("morph", 1.0f);
    set ("morphAuto", 1.0f);
    editor->refresh();
    EXPECT_EQ (processor->presets.getSlot(), 0); // auto-morph runs: leave it alone

    set ("morphAuto", 0.0f);
    editor->refresh();
    EXPECT_EQ (processor->presets.getSlot(), 1);
    EXPECT_NEAR (value ("kaputt"), 0.8f, 1e-5f);
    EXPECT_EQ (editor->shownSlot, 1);
    // The blend is measured from the edited sound. B is edited and the fader rests at B, so the
    // distance is 0 although morph is 1.
    EXPECT_EQ (processor->heardBlendPosition(), 0.0f);

    set ("morph", 0.0f);
    editor->refresh();
    EXPECT_EQ (processor->presets.getSlot(), 0);
    EXPECT_NEAR (value ("kaputt"), 0.15f, 1e-5f);
}

TEST_F (EditorStatus, SongPlacesReadAsBarsAndBeats)
{
    // With four beats to the bar, 9.5 is two bars and 1.5 beats: bar 3, beat 2.50. -2 lies in the
    // bar before bar 1, two beats in: bar 0, beat 3. 7.9999999 is rounded up to bar 3, not shown
    // as the end of bar 2.
    const struct
    {
        double ppq;
        const char* text;
    } places[] = { { 0.0, "bar 1" }, { 8.0, "bar 3" }, { 9.0, "bar 3, beat 2" }, { 9.5, "bar 3, beat 2.50" },
                   { -2.0, "bar 0, beat 3" }, { 7.9999999, "bar 3" } };
    for (const auto& p : places)
        EXPECT_EQ (editor->placeText (p.ppq), p.text) << p.ppq;
    // With three beats to the bar, 6 / 3 is two full bars, so bar 3 again.
    readout().beatsPerBar.store (3.0f);
    EXPECT_EQ (editor->placeText (6.0), "bar 3");
}
} // namespace
