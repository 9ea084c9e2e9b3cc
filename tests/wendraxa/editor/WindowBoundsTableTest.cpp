// Every child of the window in one table: its rectangle and when it shows. The rectangles are
// the same at both widths, so the table is checked with the hood open (1200 wide) and closed
// (520 wide), free and synced.
#include "EditorRig.h"

#include <set>

namespace
{
using R = juce::Rectangle<int>;

// Says under which of the two states, hood and sync, a child is visible. Rectangles do not depend
// on it, so a hidden child is still expected at its place.
enum class Shown
{
    always,
    hood,      // only while the hood is open
    face,      // only while the hood is closed
    hoodFree,  // hood open, sync off
    hoodSynced // hood open, sync on
};

// Ties a child to its expected rectangle, in the editor's coordinates, and its visibility. It is
// found through a function and not stored as a pointer, because the window is reopened for each
// combination and an old pointer would be left dangling.
struct Place
{
    const char* name;
    juce::Component* (*of)(WendraxaEditor&);
    R bounds;
    Shown shown;
};

// The lambda captures nothing, which is what lets it convert to the plain function pointer in
// Place. Members are taken by address; the rows are held through pointers, so WND_ROW uses get()
// instead.
#define WND_CHILD(member) [](WendraxaEditor& e) -> juce::Component* { return &e.member; }
#define WND_ROW(k) [](WendraxaEditor& e) -> juce::Component* { return e.rows[k].get(); }

// A child added to the window needs an entry here, or the search for leftovers at the end of the
// test fails. The two patience sliders share one rectangle on purpose: sync decides which of them
// shows, so they are not visible together. The entries shown only with the hood start at x 545 or
// beyond, outside the closed window's 520.
const Place kPlaces[] = {
    {"spiral", WND_CHILD(spiral), {0, 90, 520, 480}, Shown::always},
    {"levelRing", WND_CHILD(levelRing), {0, 70, 520, 520}, Shown::always},
    // Chips: 7 units a character plus 14, growing leftwards from a fixed right edge.
    {"limitChip", WND_CHILD(limitChip), {457, 612, 49, 20}, Shown::always},
    {"pauseChip", WND_CHILD(pauseChip), {344, 612, 105, 20}, Shown::always},
    {"row 0", WND_ROW(0), {552, 120, 616, 50}, Shown::hood},
    {"row 1", WND_ROW(1), {552, 170, 616, 50}, Shown::hood},
    {"row 2", WND_ROW(2), {552, 220, 616, 50}, Shown::hood},
    {"row 3", WND_ROW(3), {552, 270, 616, 50}, Shown::hood},
    {"row 4", WND_ROW(4), {552, 320, 616, 50}, Shown::hood},
    {"scaleSwitch", WND_CHILD(scaleSwitch), {1032, 533, 136, 44}, Shown::hood},
    {"patienceSlider", WND_CHILD(patienceSlider), {545, 479, 142, 48}, Shown::hoodFree},
    {"patienceNoteSlider", WND_CHILD(patienceNoteSlider), {545, 479, 142, 48}, Shown::hoodSynced},
    {"syncSwitch", WND_CHILD(syncSwitch), {552, 598, 132, 28}, Shown::hood},
    {"helpButton", WND_CHILD(helpButton), {1134, 30, 32, 32}, Shown::hood},
    {"undoButton", WND_CHILD(undoButton), {752, 30, 32, 32}, Shown::hood},
    {"redoButton", WND_CHILD(redoButton), {790, 30, 32, 32}, Shown::hood},
    {"seedSlider", WND_CHILD(seedSlider), {852, 33, 150, 26}, Shown::hood},
    {"seedModeSwitch", WND_CHILD(seedModeSwitch), {1012, 33, 110, 26}, Shown::hood},
    {"voicesSwitch", WND_CHILD(voicesSwitch), {1078, 95, 90, 21}, Shown::hood},
    {"presetBar", WND_CHILD(presetBar), {872, 598, 296, 28}, Shown::hood},
    {"hoodButton", WND_CHILD(hoodButton), {474, 30, 32, 32}, Shown::always},
    {"settingsButton", WND_CHILD(settingsButton), {436, 30, 32, 32}, Shown::always},
    {"tipsChip", WND_CHILD(tipsChip), {14, 33, 46, 26}, Shown::always},
    {"faceCheekSlider", WND_CHILD(faceCheekSlider), {63, 565, 142, 48}, Shown::face},
    {"faceMixSlider", WND_CHILD(faceMixSlider), {315, 565, 142, 48}, Shown::face},
    {"cheekSlider", WND_CHILD(cheekSlider), {705, 479, 142, 48}, Shown::hood},
    {"memorySlider", WND_CHILD(memorySlider), {865, 479, 142, 48}, Shown::hood},
    {"fogSlider", WND_CHILD(fogSlider), {1025, 479, 142, 48}, Shown::hood},
    {"roomSlider", WND_CHILD(roomSlider), {545, 533, 142, 48}, Shown::hood},
    {"haloChip", WND_CHILD(haloChip), {641, 536, 42, 20}, Shown::hood},
    {"chatterSlider", WND_CHILD(chatterSlider), {705, 533, 142, 48}, Shown::hood},
    {"mixSlider", WND_CHILD(mixSlider), {865, 533, 142, 48}, Shown::hood},
    {"freezeButton", WND_CHILD(freezeButton), {712, 598, 70, 28}, Shown::hood},
    {"forgetButton", WND_CHILD(forgetButton), {790, 598, 70, 28}, Shown::hood},
};

#undef WND_CHILD
#undef WND_ROW

bool shownWith(Shown shown, bool hood, bool sync)
{
    // Without a default branch, compilers that warn about unhandled enumerators can point here
    // when Shown gains a value.
    switch (shown)
    {
    case Shown::always: return true;
    case Shown::hood: return hood;
    case Shown::face: return !hood;
    case Shown::hoodFree: return hood && !sync;
    case Shown::hoodSynced: return hood && sync;
    }
    // Reached only by a value outside the enumerators; it also spares the function a path without
    // a return value.
    return false;
}

class WindowBoundsTable : public wnd::test::EditorTest
{
};

TEST_F(WindowBoundsTable, EveryChildSitsInItsRectangleAndShowsWhenItShould)
{
    // Runs all four combinations. The hoodFree and hoodSynced entries need both loops, since each
    // of them shows in just one of the four.
    for (const bool sync : {false, true})
        for (const bool hood : {true, false})
        {
            SCOPED_TRACE(juce::String(hood ? "hood open" : "hood closed") + (sync ? ", synced" : ", free"));
            // Sync and the hood flag are set before reopen(), so the new window has to take both
            // from the processor as it is built, without a click on either control.
            wnd::test::setPlain(processor(), "sync", sync ? 1.0f : 0.0f);
            processor().hoodOpen = hood;
            reopen();
            // An assertion, as every rectangle below is meant for a window of this size, and a
            // wrong width would only bury the cause under further failures.
            ASSERT_EQ(editor->getBounds(), R(0, 0, hood ? 1200 : 520, 640));

            std::set<juce::Component*> placed;
            for (const auto& place : kPlaces)
            {
                SCOPED_TRACE(place.name);
                auto* child = place.of(*editor);
                // Remembers each child found through the table, so the loop at the end can tell
                // which children of the window have no entry.
                placed.insert(child);
                EXPECT_EQ(child->getParentComponent(), editor.get());
                EXPECT_EQ(child->getBounds(), place.bounds);
                // Visibility is asked of the child itself, not of what is on screen, so the test
                // needs no display.
                EXPECT_EQ(child->isVisible(), shownWith(place.shown, hood, sync));
            }
            // Nothing else is laid out in the window: its only other child is the tip window.
            for (auto* child : editor->getChildren())
                if (placed.count(child) == 0)
                    EXPECT_EQ(child, editor->tipsWindow.get()) << child->getName();
        }
}
} // namespace
