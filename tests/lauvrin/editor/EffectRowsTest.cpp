// The effect rows: layout, what they draw in each look, their menus and every edit of the rack
// they make, with its undo step, glide, counters and host parameter.
#include "HoodRig.h"
#include "support/HostThread.h"

#include "lauvrin/engine/FxInfo.h"
#include "lauvrin/engine/FxText.h"

#include <thread>

namespace lvrtest
{
namespace
{
using lauvrin::ui::Row;

// The row's pixels in an area equal those of a reference drawing of the same text on the row's ground.
void expectTextDrawnAs (Row& row, juce::Rectangle<int> area, const juce::String& text, const juce::Font& font,
                        juce::Colour colour, juce::Justification justification, float minimumScale,
                        juce::Colour ground)
{
    // The snapshot and the reference both have the size of the row, so the same area coordinates
    // address the same pixels in each.
    const auto shot = cskl::test::snapshot (row);
    juce::Image reference (juce::Image::ARGB, row.getWidth(), row.getHeight(), true);
    {
        // The inner block ends the Graphics before the reference is read. The ground is filled
        // first because the soft edges of the glyphs blend with whatever lies under them.
        juce::Graphics g (reference);
        g.fillAll (ground);
        g.setFont (font);
        g.setColour (colour);
        g.drawFittedText (text, area, justification, 1, minimumScale);
    }
    // Mismatches are counted over the whole area, not just where the text is, so a missing glyph
    // and an extra mark such as a chevron both show up. A difference of up to 2 is tolerated.
    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing += uitest::pixelNear (shot, x, y, reference.getPixelAt (x, y), 2) ? 0 : 1;
    EXPECT_EQ (differing, 0) << text;
}

using RowsTest = HoodTest;

TEST_F (RowsTest, SlidersAndButtonsSitWhereTheLayoutPutsThemIn616WideRows)
{
    // Four effects are loaded but six rows are checked: the bounds of a row do not depend on
    // whether its slot is in use. The last row spans 99 + 56 * 5 = 379 to 435.
    use (rackOf ({ fx::drive, fx::delay, fx::reverb, fx::filter }));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (row (i).getBounds(), juce::Rectangle<int> (32, 99 + 56 * i, 616, 56));
    auto& r = row (1);
    // The column starts are 92, 93 and 93 pixels apart, so with sliders 80 wide the gaps are 12 or
    // 13 pixels. The uneven step is why the positions are listed and not computed.
    const int xs[] = { 190, 282, 375, 468 };
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ (r.sliders[static_cast<std::size_t> (p)]->getBounds(), juce::Rectangle<int> (xs[p], 8, 80, 40)) << p;
    // From the right: remove ends at 612, 4 pixels inside the 616-pixel row, and lock ends at 586,
    // 4 pixels before remove. Mute and solo share a column that ends at 180, 10 pixels before the
    // first slider.
    EXPECT_EQ (r.removeButton.getBounds(), juce::Rectangle<int> (590, 17, 22, 22));
    EXPECT_EQ (r.lockButton.getBounds(), juce::Rectangle<int> (558, 14, 28, 28));
    EXPECT_EQ (r.muteButton.getBounds(), juce::Rectangle<int> (164, 10, 16, 16));
    EXPECT_EQ (r.soloButton.getBounds(), juce::Rectangle<int> (164, 30, 16, 16));
    EXPECT_EQ (r.lockButton.getTitle(), "Lock this effect");
    EXPECT_EQ (r.removeButton.getTitle(), "Remove this effect");
    EXPECT_EQ (r.muteButton.getTitle(), "Mute this effect (bypass)");
    EXPECT_EQ (r.soloButton.getTitle(), "Solo this effect (bypass all others)");
    EXPECT_FALSE (r.getWantsKeyboardFocus());
}

TEST_F (RowsTest, NamesAreCapitalsInGlassAndSignalAndAsStoredInInk)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }));
    for (int look = 0; look < 3; ++look)
    {
        processor->look.store (look);
        // The refresh makes the rows take up the stored look now, without waiting for a timer.
        hood().refresh();
        const auto& t = (*editor->themes)[look];
        EXPECT_EQ (t.upperCase, look != 0);
        expectTextDrawnAs (row (1), { 62, 9, 98, 24 }, look == 0 ? "Delay" : "DELAY", t.nameFont, t.text,
                           juce::Justification::bottomLeft, 0.75f, t.panel);
    }
}

TEST_F (RowsTest, DrivesVariantZoneHasNoChevronNoHandAndNoMenuAndShowsItsNameWhole)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }));
    auto& r = row (0);
    EXPECT_FALSE (Row::hasVariants (fx::drive));
    const auto& t = editor->ui.look();
    // The variant line alone, over the full 98 pixels: no chevron beside it.
    expectTextDrawnAs (r, { 62, 34, 98, 13 }, juce::String::fromUTF8 ("SOFT \xe2\x86\x92 HARD"), t.captionFont,
                       t.textDim, juce::Justification::centredLeft, 0.6f, t.panel);
    // The point (100, 40) lies in the variant line, which covers x 62 to 160 and y 34 to 47.
    r.mouseMove (uitest::mouseAt (r, { 100.0f, 40.0f }));
    EXPECT_EQ (r.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    r.mouseDown (uitest::mouseAt (r, { 100.0f, 40.0f }));
    r.mouseUp (uitest::mouseAt (r, { 100.0f, 40.0f }));
    // dismissAllActiveMenus returns whether there was a menu to dismiss, so false shows that
    // neither the press nor the release opened one.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu opened";

    // A Delay row's variant zone does react.
    auto& d = row (1);
    d.mouseMove (uitest::mouseAt (d, { 100.0f, 40.0f }));
    EXPECT_EQ (d.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // Further left, outside the name and variant text, the cursor becomes the dragging hand.
    d.mouseMove (uitest::mouseAt (d, { 10.0f, 28.0f }));
    EXPECT_EQ (d.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    d.mouseDown (uitest::mouseAt (d, { 100.0f, 40.0f }));
    // A press alone is enough to open this menu. The call also closes it, so it does not stay open
    // for the tests that follow.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the variant menu opened";
    // The row's answer is held against the effect table for all 16 types: a type has a variant
    // menu just when it has more than one variant.
    for (int type = 0; type < 16; ++type)
        EXPECT_EQ (Row::hasVariants (type), mqe::fxInfo (type).variants > 1) << type;
}

TEST_F (RowsTest, AMutedRowDrawsItsNameAt45PercentAndItsSlidersFadedButNotItsPills)
{
    auto rack = rackOf ({ fx::drive, fx::delay, fx::reverb });
    rack.slots[1].mute = true;
    use (rack);
    const auto& t = editor->ui.look();
    EXPECT_FALSE (row (1).audible);
    // With 255 steps 0.45 falls between 114/255 = 0.447 and 115/255 = 0.451, and the tolerance of
    // 0.003 accepts both.
    EXPECT_NEAR (row (1).sliders[0]->getAlpha(), 0.45f, 0.003f); // kept as a byte
    EXPECT_FLOAT_EQ (row (1).muteButton.getAlpha(), 1.0f);
    EXPECT_TRUE (row (1).muteButton.on);
    expectTextDrawnAs (row (1), { 62, 9, 98, 24 }, "Delay", t.nameFont, t.text.withMultipliedAlpha (0.45f),
                       juce::Justification::bottomLeft, 0.75f, t.panel);
    EXPECT_TRUE (row (0).audible);
    EXPECT_FLOAT_EQ (row (0).sliders[0]->getAlpha(), 1.0f);

    // A solo elsewhere silences every other row, the muted one included.
    processor->editRack (LauvrinProcessor::Change::muteOrSolo, false, [] (lauvrin::Rack& r) { r.slots[2].solo = true; });
    // The edit goes to the processor and not through a row, so the rows learn of it from this
    // refresh.
    hood().refresh();
    EXPECT_FALSE (row (0).audible);
    // Row 1 is now silent for two reasons, its own mute and the solo in row 2; row 2 is heard
    // because it holds the solo.
    EXPECT_FALSE (row (1).audible);
    EXPECT_TRUE (row (2).audible);
}

TEST_F (RowsTest, TheEffectMenuListsSixGroupsWithIdsOfTypePlusOne)
{
    // The second argument is the current type, which gets the tick, and the predicate says which
    // types may be chosen, so Tape comes out as off.
    const auto menu = lauvrin::ui::effectMenu (editor->getLookAndFeel(), fx::comb, [] (int t) { return t != fx::tape; });
    // The ids are the type plus one, which leaves 0 for a dismissed menu. They are out of sequence
    // because the menu is ordered by group: Wavefolder, type 13, appears as 14 between 1 and 2.
    // Six headings and 16 effects make 22 lines.
    const juce::StringArray expected { "# Dirt",     "1 Drive",     "14 Wavefolder", "2 Crusher",       "# Filter",
                                       "3 Filter",   "13 Comb (ticked)", "8 Phaser", "# Strange",       "9 Ringmod",
                                       "10 Pitch",   "# Movement",  "4 Chorus",      "5 Tremolo",       "12 Tape (off)",
                                       "# Time",     "6 Delay",     "15 Reverse",    "11 Stutter",      "# Space",
                                       "7 Reverb",   "16 Shimmer" };
    EXPECT_EQ (uitest::menuLines (menu), expected);
}

TEST_F (RowsTest, WithTwoDelaysDelayIsOffInOtherRowsAndTickedInTheirs)
{
    // Two slots of one type are the limit. Delay is therefore closed to rows 1 and 3, while rows 0
    // and 2 show it ticked as their own type.
    use (rackOf ({ fx::delay, fx::reverb, fx::delay, fx::drive }));
    for (int i = 0; i < 4; ++i)
    {
        const auto lines = uitest::menuLines (row (i).typeMenu());
        const bool isDelay = i == 0 || i == 2;
        EXPECT_TRUE (lines.contains (isDelay ? "6 Delay (ticked)" : "6 Delay (off)")) << i << lines.joinIntoString ("|");
        EXPECT_TRUE (lines.contains ("7 Reverb" + juce::String (i == 1 ? " (ticked)" : ""))) << i;
    }
    const auto variants = uitest::menuLines (row (0).variantMenu());
    // One heading and 14 variants make 15 lines, so the index of a line here equals its menu id.
    // The id is the variant plus one: 1/8 DOTTED is id 4 and variant 3.
    ASSERT_EQ (variants.size(), 15);
    EXPECT_EQ (variants[0], "# Delay");
    EXPECT_EQ (variants[1], "1 1/16 (ticked)");
    EXPECT_EQ (variants[4], "4 1/8 DOTTED");
    EXPECT_EQ (variants[14], "14 1/2 PING-PONG");
}

TEST_F (RowsTest, ChoosingDelayGivesAFreshDottedEighthKeepingEffectLockMuteAndSolo)
{
    auto rack = rackOf ({ fx::drive, fx::reverb, fx::filter });
    auto& old = rack.slots[1];
    // These settings all differ from those of a plain slot, so the checks after the change can
    // tell what was carried over from what was reset.
    old.locked = true;
    old.mute = true;
    old.solo = true;
    old.lock[2] = true;
    old.variant = 0;
    use (rack);
    const auto before = processor->rackCopy();
    const int undo = processor->undoCount();

    // chooseType takes a menu id, hence the plus one.
    row (1).chooseType (fx::delay + 1);
    const auto after = processor->rackCopy();
    const auto& slot = after.slots[1];
    EXPECT_EQ (slot.type, fx::delay);
    EXPECT_EQ (slot.variant, 3);
    EXPECT_EQ (lauvrin::fxtext::variantName (slot.type, slot.variant), "1/8 DOTTED");
    for (int p = 0; p < 4; ++p)
    {
        // The values and their single locks belonged to the old effect, so they start again at the
        // middle and unlocked, including the lock set on value 2 above. The lock, mute and solo of
        // the slot itself stay.
        EXPECT_EQ (slot.value[p], 0.5f);
        EXPECT_FALSE (slot.lock[p]);
    }
    EXPECT_TRUE (slot.locked);
    EXPECT_TRUE (slot.mute);
    EXPECT_TRUE (slot.solo);
    // The new effect gets a uid of its own, so it can be told apart from the Reverb that sat in
    // this slot. 0 is not accepted, as that is what an empty slot carries.
    EXPECT_NE (slot.uid, before.slots[1].uid);
    EXPECT_NE (slot.uid, 0);
    EXPECT_EQ (processor->undoCount(), undo + 1);

    // Any other type starts at variant 0.
    row (2).chooseType (fx::phaser + 1);
    EXPECT_EQ (processor->rackCopy().slots[2].variant, 0);

    // The type the row already has changes nothing.
    const auto now = processor->rackCopy();
    const int version = processor->rackVersion.load();
    row (2).chooseType (fx::phaser + 1);
    EXPECT_TRUE (sameSound (processor->rackCopy(), now));
    EXPECT_EQ (processor->rackVersion.load(), version);
    // Two steps in total, one for Delay and one for Phaser; choosing Phaser again adds none.
    EXPECT_EQ (processor->undoCount(), undo + 2);
}

TEST_F (RowsTest, TheStripAndNumberTakeTheSlotsPaletteHueInTheLooksLightnessAndATypeChangeGivesANewOne)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }));
    for (int look = 0; look < 3; ++look)
    {
        processor->look.store (look);
        hood().refresh();
        const auto& t = (*editor->themes)[look];
        const auto slot = processor->rackCopy().slots[1];
        // The palette hue is in degrees and fromHSL takes a fraction of a turn. The floor below
        // wraps values past a full turn: 390 / 360 = 1.083 becomes 0.083.
        const float hue = processor->colourPalette().hue[slot.colour] / 360.0f;
        const auto expected = juce::Colour::fromHSL (hue - std::floor (hue), std::min (t.saturation + 0.05f, 0.95f),
                                                     t.rowLightness, 1.0f);
        EXPECT_EQ (row (1).slotColour().getARGB(), expected.getARGB()) << look;
        const auto shot = cskl::test::snapshot (row (1));
        // The pixel at (1, 20) lies on the coloured strip along the left edge of the row.
        EXPECT_TRUE (uitest::pixelNear (shot, 1, 20, expected, 2)) << look;
    }
    // The neighbours' colours are noted first, because a type change in row 1 must leave them as
    // they are.
    const int others[] = { processor->rackCopy().slots[0].colour, processor->rackCopy().slots[2].colour };
    row (1).chooseType (fx::shimmer + 1);
    hood().refresh();
    const auto after = processor->rackCopy();
    EXPECT_EQ (after.slots[0].colour, others[0]);
    EXPECT_EQ (after.slots[2].colour, others[1]);
    EXPECT_GE (after.slots[1].colour, 0);
    const int preferred = processor->colourPalette().preferred[fx::shimmer];
    // A type has a preferred colour, but it can be taken already. It is required here when neither
    // neighbour has it; otherwise the checks ask just for a valid colour.
    if (preferred != others[0] && preferred != others[1])
    {
        EXPECT_EQ (after.slots[1].colour, preferred);
    }
    // The row keeps its own copy of the slot, which has to match the rack after the refresh.
    EXPECT_EQ (row (1).slot.colour, after.slots[1].colour);
}

// ---- The edit table -----------------------------------------------------------------------------

struct Edit
{
    const char* name;
    std::vector<int> types;                  // the rack the edit starts from
    std::function<void (Row&)> action;       // made on row 1 (or the row the action picks)
    int row;
    // A committed edit raises the rack version by exactly one; a refused one leaves the version
    // and the sound as they were.
    bool committed;
    int undoEntries;
    // The glide the commit must leave in the processor's marks. Refused edits have 0 here, which
    // is not compared: for them the earlier glide has to remain.
    float glide;
    // How far the type counter in the commit marks moves. Removing an effect and choosing a
    // variant count as well as choosing a type.
    int typeChanges;
    bool marksModified;
};

std::vector<Edit> editTable()
{
    // Menu ids in the actions start at 1 and 0 means dismissed, so chooseVariant (1) asks for
    // variant 0, the one these fresh slots already have, and is refused.
    const std::vector<int> four { fx::drive, fx::delay, fx::reverb, fx::filter };
    // Three effects fill rows 0 to 2, so an action on rows 3 to 5 reaches a row without a slot,
    // called stale in the table. Three is also the fewest a rack may hold, which is why remove is
    // refused here.
    const std::vector<int> three { fx::drive, fx::delay, fx::reverb };
    // Reverb already sits in two slots, so asking for it in row 1 would make a third and must be
    // refused.
    const std::vector<int> twoReverbs { fx::drive, fx::delay, fx::reverb, fx::reverb };
    // A value change commits without an undo step of its own; the test of a click on a bar covers
    // the one step a whole gesture gets. Mute and solo commit too, but leave both the history and
    // the modified flag alone.
    return {
        { "value lock", four, [] (Row& r) { r.toggleValueLock (2); }, 1, true, 1, 0.05f, 0, true },
        { "value lock on a stale row", three, [] (Row& r) { r.toggleValueLock (2); }, 4, false, 0, 0, 0, false },
        { "value lock of a fifth value", four, [] (Row& r) { r.toggleValueLock (4); }, 1, false, 0, 0, 0, false },
        { "value change", four, [] (Row& r) { r.valueChange (0, 0.8f); }, 1, true, 0, 0.03f, 0, true },
        { "value change on a stale row", three, [] (Row& r) { r.valueChange (0, 0.8f); }, 3, false, 0, 0, 0, false },
        { "effect lock", four, [] (Row& r) { r.toggleEffectLock(); }, 1, true, 1, 0.05f, 0, true },
        { "effect lock on a stale row", three, [] (Row& r) { r.toggleEffectLock(); }, 5, false, 0, 0, 0, false },
        { "remove", four, [] (Row& r) { r.removeEffect(); }, 1, true, 1, 0.05f, 1, true },
        { "remove at three effects", three, [] (Row& r) { r.removeEffect(); }, 1, false, 0, 0, 0, false },
        { "mute", four, [] (Row& r) { r.toggleMute(); }, 1, true, 0, 0.03f, 0, false },
        { "solo", four, [] (Row& r) { r.toggleSolo(); }, 1, true, 0, 0.03f, 0, false },
        { "mute on a stale row", three, [] (Row& r) { r.toggleMute(); }, 3, false, 0, 0, 0, false },
        { "type", four, [] (Row& r) { r.chooseType (fx::comb + 1); }, 1, true, 1, 0.05f, 1, true },
        { "type dismissed", four, [] (Row& r) { r.chooseType (0); }, 1, false, 0, 0, 0, false },
        { "type beyond the table", four, [] (Row& r) { r.chooseType (17); }, 1, false, 0, 0, 0, false },
        { "the same type", four, [] (Row& r) { r.chooseType (fx::delay + 1); }, 1, false, 0, 0, 0, false },
        { "a third of a type", twoReverbs, [] (Row& r) { r.chooseType (fx::reverb + 1); }, 1, false, 0, 0, 0, false },
        { "type on a stale row", three, [] (Row& r) { r.chooseType (fx::comb + 1); }, 4, false, 0, 0, 0, false },
        { "variant", four, [] (Row& r) { r.chooseVariant (2); }, 1, true, 1, 0.05f, 1, true },
        { "variant beyond the list", four, [] (Row& r) { r.chooseVariant (40); }, 1, true, 1, 0.05f, 1, true },
        { "the same variant", four, [] (Row& r) { r.chooseVariant (1); }, 1, false, 0, 0, 0, false },
        { "variant dismissed", four, [] (Row& r) { r.chooseVariant (0); }, 1, false, 0, 0, 0, false },
    };
}

TEST_F (RowsTest, EveryEditRefusesCommitsAndRecordsAsTheTableSays)
{
    for (const auto& edit : editTable())
    {
        SCOPED_TRACE (edit.name);
        lauvrin::Rack rack;
        for (const int t : edit.types)
            rack.slots[rack.numSlots++].type = t;
        use (rack);
        // The glide before the edit is the other of the two, so a commit shows in it.
        processor->editRack (LauvrinProcessor::Change::values, false, [] (lauvrin::Rack&) {});
        // A values commit leaves 0.03 and a lockOrVariant commit 0.05. An edit expected to leave
        // 0.05 thus starts from 0.03, and one expected to leave 0.03 starts from 0.05.
        if (edit.glide == 0.03f)
            processor->editRack (LauvrinProcessor::Change::lockOrVariant, false, [] (lauvrin::Rack&) {});
        // The flag is cleared and the counters are read after the preparing commits, so the
        // differences below come from the tested edit alone.
        processor->modified.store (false);
        const auto before = processor->rackCopy();
        const auto marks = processor->commitMarks();
        const int version = processor->rackVersion.load();
        const int undo = processor->undoCount();

        edit.action (row (edit.row));

        const auto after = processor->commitMarks();
        EXPECT_EQ (processor->rackVersion.load(), version + (edit.committed ? 1 : 0));
        EXPECT_EQ (processor->undoCount(), undo + edit.undoEntries);
        EXPECT_EQ (after.types, marks.types + edit.typeChanges);
        EXPECT_EQ (processor->modified.load(), edit.marksModified);
        if (edit.committed)
            EXPECT_FLOAT_EQ (after.glide, edit.glide);
        else
        {
            EXPECT_FLOAT_EQ (after.glide, marks.glide);
            // A refusal must leave the rack itself unchanged, not just the counters.
            EXPECT_TRUE (sameSound (processor->rackCopy(), before));
        }
    }
}
TEST_F (RowsTest, AClickOnABarIsOneUndoStepOneGestureAndSetsTheHostValueAndLastSeen)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb, fx::filter }));
    auto& parameter = slotParameter (*processor, 1, 2);
    uitest::HostView host (parameter);
    std::vector<unsigned int> flashed;
    // The hook collects the uids to flash, so the test can check both how many flashes there were
    // and for which slot.
    hood().onFlashSlot = [&flashed] (unsigned int uid) { flashed.push_back (uid); };
    const int undo = processor->undoCount();
    const auto uid = processor->rackCopy().slots[1].uid;

    auto& slider = *row (1).sliders[2];
    // The bar has a margin of 6 pixels at each end. In a slider 80 wide, 0.75 of the remaining 68
    // is 51, so the click lands at x = 57. The height of 30 keeps it clear of the label line,
    // where a click would toggle the lock.
    const auto at = juce::Point<float> (6.0f + 0.75f * static_cast<float> (slider.getWidth() - 12), 30.0f);
    click (slider, at);

    const float expected = slider.valueAt (juce::roundToInt (at.x));
    EXPECT_NEAR (expected, 0.75f, 0.01f);
    EXPECT_EQ (processor->undoCount(), undo + 1);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    // Hosts record automation between the begin and the end of a gesture, so the value must not
    // change outside that pair.
    EXPECT_EQ (host.changesOutsideGesture, 0);
    EXPECT_FLOAT_EQ (parameter.getValue(), expected);
    // lastSeen is one flat array with four values for each slot, so value 2 of slot 1 is at index
    // 6.
    EXPECT_FLOAT_EQ (processor->lastSeen[4 * 1 + 2].load(), expected);
    EXPECT_FLOAT_EQ (processor->rackCopy().slots[1].value[2], expected);
    ASSERT_EQ (flashed.size(), 1u);
    EXPECT_EQ (flashed[0], static_cast<unsigned int> (uid));

    // A change that leaves the host value where it is does not notify the host, yet is recorded.
    const auto notified = host.values.size();
    // Half a millionth is about 8 float steps near 0.75, more than the 4 that EXPECT_FLOAT_EQ
    // forgives. The last check can therefore tell the new value from the old one.
    row (1).valueChange (2, expected + 0.0000005f);
    EXPECT_EQ (host.values.size(), notified);
    EXPECT_FLOAT_EQ (processor->lastSeen[4 * 1 + 2].load(), expected + 0.0000005f);
}

TEST_F (RowsTest, ARowDestroyedInTheMiddleOfADragEndsItsGesture)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }));
    auto& parameter = slotParameter (*processor, 0, 1);
    uitest::HostView host (parameter);
    auto& slider = *row (0).sliders[1];
    // A press without a release leaves the gesture open, so the host has seen a begin and no end.
    slider.mouseDown (uitest::mouseAt (slider, { 20.0f, 30.0f }));
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 0);
    editor.reset(); // the window closes while the pointer is still down
    // The parameter belongs to the processor and outlives the window, so the closing row has to
    // send the end itself or the host would keep the gesture open.
    EXPECT_EQ (host.ends, 1);
}

TEST_F (RowsTest, RemoveIsDisabledAtThreeEffectsAndMovesTheRestUpAtFour)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (row (i).removeButton.isEnabled()) << i;
    use (rackOf ({ fx::drive, fx::delay, fx::reverb, fx::filter }));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (row (i).removeButton.isEnabled()) << i;
    // The uids are taken before the click, because they identify the effects once their slots have
    // moved.
    const auto before = processor->rackCopy();
    click (row (0).removeButton, { 11.0f, 11.0f });
    const auto after = processor->rackCopy();
    ASSERT_EQ (after.numSlots, 3);
    // Each effect moves up by one: the former slots 1, 2 and 3 are now 0, 1 and 2.
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ (after.slots[s].uid, before.slots[s + 1].uid);
    // The slot left free at the end does not keep a copy of the Filter that moved up: it reads
    // type 6, no colour and uid 0.
    EXPECT_EQ (after.slots[3].type, 6);
    EXPECT_EQ (after.slots[3].colour, -1);
    EXPECT_EQ (after.slots[3].uid, 0);
}

TEST_F (RowsTest, MuteAndSoloLeaveModifiedAndTheHistoryAloneWhileAValueLockCanBeUndone)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }));
    const int undo = processor->undoCount();
    click (row (1).muteButton, { 8.0f, 8.0f });
    click (row (2).soloButton, { 8.0f, 8.0f });
    // Both clicks do reach the rack, as the mute and solo checks below show, yet they neither mark
    // it as modified nor add an undo step.
    EXPECT_FALSE (processor->modified.load());
    EXPECT_EQ (processor->undoCount(), undo);
    EXPECT_TRUE (processor->rackCopy().slots[1].mute);
    EXPECT_TRUE (processor->rackCopy().slots[2].solo);

    auto& slider = *row (0).sliders[0];
    click (slider, { static_cast<float> (slider.getWidth() - 5), 5.0f }); // the lock in the label line
    EXPECT_TRUE (processor->rackCopy().slots[0].lock[0]);
    EXPECT_EQ (processor->undoCount(), undo + 1);
    // The step taken back is the lock itself, since the two clicks before it left nothing in the
    // history.
    processor->undo();
    EXPECT_FALSE (processor->rackCopy().slots[0].lock[0]);
}

TEST_F (RowsTest, AfterARestoreOnAnotherThreadTheFirstEditEmptiesTheHistoryBeforeItsOwnStep)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }));
    // Two edits and one undo leave something to undo as well as one step to redo, so the test can
    // see both lists being emptied.
    row (0).toggleEffectLock();
    row (0).toggleEffectLock();
    processor->undo();
    ASSERT_GT (processor->undoCount(), 0);
    ASSERT_EQ (processor->redoCount(), 1);
    const auto state = saved (*processor);
    // The restore runs on a thread other than the one that edits. The old history is dropped no
    // later than the next edit.
    cskl::test::onAHostThread ([&] { load (*processor, state); });
    row (1).toggleEffectLock();
    // The count is exactly 1, the step of the edit just made: the older steps went before it was
    // added, not after.
    EXPECT_EQ (processor->undoCount(), 1);
    EXPECT_EQ (processor->redoCount(), 0);
}
} // namespace
} // namespace lvrtest
