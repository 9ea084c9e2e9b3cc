// The tip cards: their texts, where a card goes, which tip the window shows, and the tips switch.
#include "EditorRig.h"

#include "common/UserFolders.h"
#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TipCards.h"
#include "wendraxa/editor/TipTag.h"
#include "wendraxa/editor/TipWindow.h"
#include "wendraxa/editor/TipsSwitch.h"

namespace
{
using wnd::test::EditorTest;

// One row of the table below. The strings are raw UTF-8 bytes, so titles and headings go through
// utf8() before they are compared with a juce::String.
struct Expected
{
    // The key that tips::text() takes; the case and every character count.
    const char* id;
    const char* title;
    // The manual chapter's name, used both to look up the page and to build the card's last line.
    const char* heading;
};

// The tips in table order, with their titles and manual chapters.
const Expected kTips[] = {
    {"spiral", "The spiral", "The spiral in detail"},
    {"status", "Status line", "The window at a glance"},
    {"tips", "Tips", "The window at a glance"},
    {"settings", "Settings", "The window at a glance"},
    {"help", "Manual", "The window at a glance"},
    {"undo", "Undo", "Presets, chance and undo"},
    {"redo", "Redo", "Presets, chance and undo"},
    {"seed", "SEED", "Like the result? Keep it."},
    {"randomSeed", "fixed / random", "Like the result? Keep it."},
    {"close", "Close the hood", "Closing the hood and looks"},
    {"open", "Open the hood", "Closing the hood and looks"},
    {"voices", "VOICES", "Transcript, voices and repeat"},
    {"row.shuffle", "Shuffle", "What the transformations do"},
    {"row.reverse", "Reverse", "What the transformations do"},
    {"row.pitch", "Pitch", "What the transformations do"},
    {"row.stretch", "Stretch", "What the transformations do"},
    {"row.shape", "Shape", "What the transformations do"},
    {"mute", "M (mute)", "The transformations"},
    {"solo", "S (solo)", "The transformations"},
    {"shuffle", "WEIGHT", "CHEEK and WEIGHT"},
    {"reverse", "WEIGHT", "CHEEK and WEIGHT"},
    {"pitch", "WEIGHT", "CHEEK and WEIGHT"},
    {"stretch", "WEIGHT", "CHEEK and WEIGHT"},
    {"shape", "WEIGHT", "CHEEK and WEIGHT"},
    {"shuffleOrder", "order", "What the transformations do"},
    {"shuffleDrop", "drop", "What the transformations do"},
    {"shuffleDouble", "double", "What the transformations do"},
    {"shuffleKeepFirst", "keep 1st", "What the transformations do"},
    {"reverseSnippets", "snippets", "What the transformations do"},
    {"reversePhrase", "phrase", "What the transformations do"},
    {"pitchThird", "3rd", "What the transformations do"},
    {"pitchFifth", "5th", "What the transformations do"},
    {"pitchOctaveUp", "8ve", "What the transformations do"},
    {"pitchOctaveDown", "\xe2\x88\x92" "8ve", "What the transformations do"},
    {"stretchHalf", "\xc2\xbd\xc3\x97", "What the transformations do"},
    {"stretchDouble", "2\xc3\x97", "What the transformations do"},
    {"stretchFree", "free", "What the transformations do"},
    {"shapeFilter", "filter", "What the transformations do"},
    {"shapeSwell", "swell", "What the transformations do"},
    {"transcript", "Transcript", "Transcript, voices and repeat"},
    {"patience", "PATIENCE", "When does it answer?"},
    {"patienceNote", "PATIENCE", "Freeze, forget and tempo"},
    {"cheek", "CHEEK", "CHEEK and WEIGHT"},
    {"memory", "MEMORY", "Fog, room and chatter"},
    {"fog", "FOG", "Fog, room and chatter"},
    {"inputGain", "INPUT", "Levels: IN, OUT and limit"},
    {"outputGain", "OUTPUT", "Levels: IN, OUT and limit"},
    {"limit", "limit", "Levels: IN, OUT and limit"},
    {"pauseOnStop", "pause on stop", "Freeze, forget and tempo"},
    {"halo", "halo", "halo: the floating space"},
    {"room", "ROOM", "Fog, room and chatter"},
    {"chatter", "CHATTER", "Fog, room and chatter"},
    {"mix", "MIX", "Fog, room and chatter"},
    {"pitchMinor", "SCALE", "What the transformations do"},
    {"sync", "free / sync", "Freeze, forget and tempo"},
    {"freeze", "freeze", "Freeze, forget and tempo"},
    {"forget", "forget", "Freeze, forget and tempo"},
    {"presetPrev", "Previous preset", "Presets, chance and undo"},
    {"presetNext", "Next preset", "Presets, chance and undo"},
    {"presetBox", "Presets", "Presets, chance and undo"},
    {"presetSave", "save", "Presets, chance and undo"},
};

// Some titles hold bytes outside ASCII, such as the minus sign of pitchOctaveDown, which the plain
// char constructor of juce::String is not made for.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

TEST(WendraxaTips, EveryIdGivesTitleExplanationAndItsChapterWithAPage)
{
    // This has to stop the test on a mismatch: the loop indexes both tables with one counter and
    // would read past the end of a shorter one.
    ASSERT_EQ(wnd::tips::all().size(), std::size(kTips));
    const juce::String dotPage = juce::String(juce::CharPointer_UTF8(" \xc2\xb7 p. "));
    for (size_t i = 0; i < std::size(kTips); ++i)
    {
        const auto& e = kTips[i];
        SCOPED_TRACE(e.id);
        // Compares position by position, so a reordered table fails even if it holds the same
        // tips.
        EXPECT_STREQ(wnd::tips::all()[i].id, e.id);
        const auto lines = juce::StringArray::fromLines(wnd::tips::text(e.id));
        // A text is title, explanation and manual line. A line break inside an explanation would
        // make a fourth line and push the manual line out of its place.
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], utf8(e.title));
        EXPECT_TRUE(lines[1].isNotEmpty());
        // The page is looked up, not written here, so the manual's page numbers can move without a
        // change to this test. An unknown chapter gives 0, which the next check rules out.
        const int page = wnd::tips::page(utf8(e.heading));
        EXPECT_GT(page, 0);
        EXPECT_EQ(lines[2], "Manual: " + utf8(e.heading) + dotPage + juce::String(page));
    }
    // Two explanations in full.
    EXPECT_EQ(juce::StringArray::fromLines(wnd::tips::text("forget"))[1],
              "Empties the memory at once. Then it listens as if just switched on.");
    EXPECT_EQ(juce::StringArray::fromLines(wnd::tips::text("pitchOctaveDown"))[1], "An octave down.");

    // Ids match exactly: a capital letter, a bare prefix or a trailing space is enough to find
    // nothing.
    for (const char* unknown : {"", "nothing", "Spiral", "row.", "presetSave "})
        EXPECT_TRUE(wnd::tips::text(unknown).isEmpty()) << unknown;
    EXPECT_EQ(wnd::tips::page("No such chapter"), 0);
}

// The widths nest: the window is 16 wider than the card, and the card 24 wider than its text. The
// widest window of 316 gives a card of 300 and a text width of 276; the narrowest of 166 gives 150
// and 126.
TEST(WendraxaTips, AShortCardIs166WideAndALongOneWrapsAt276AtMost)
{
    wnd::tips::Painter painter;
    const juce::Rectangle<int> area(0, 0, 1200, 640);
    // The mouse is far from the sides of the area, so only the text decides the width.
    const auto shortOne = painter.place("Tips\nOn and off.\nManual: x", {600, 300}, area);
    EXPECT_EQ(shortOne.bounds.getWidth(), 166);

    int widest = 0;
    for (const auto& tip : wnd::tips::all())
    {
        SCOPED_TRACE(tip.id);
        const auto text = wnd::tips::text(tip.id);
        const auto placed = painter.place(text, {600, 300}, area);
        // The card's own width, without the 16 pixels that the window adds around it.
        const int w = placed.bounds.getWidth() - 16;
        EXPECT_GE(placed.bounds.getWidth(), 166);
        EXPECT_LE(placed.bounds.getWidth(), 316);
        // The explanation wraps at w - 24 <= 276: every laid-out line fits.
        const auto layout = painter.body(wnd::tips::split(text).explanation, static_cast<float>(w - 24), juce::Colours::black);
        EXPECT_LE(w - 24, 276);
        // Half a pixel of slack allows for fractions in the measured line ends.
        for (int l = 0; l < layout.getNumLines(); ++l)
            EXPECT_LE(layout.getLine(l).getLineBoundsX().getEnd(), static_cast<float>(w - 24) + 0.5f);
        // Remembers the widest card, so that the check after the loop can show that the upper
        // limit is really reached and not merely respected.
        widest = std::max(widest, placed.bounds.getWidth());
    }
    EXPECT_EQ(widest, 316); // the long explanations use the widest card
}

TEST(WendraxaTips, TheCardGoesAboveElseBelowAndStaysInsideWithItsArrowAwayFromTheSides)
{
    wnd::tips::Painter painter;
    const juce::Rectangle<int> area(0, 0, 1200, 640);
    const auto text = wnd::tips::text("spiral");

    const auto above = painter.place(text, {600, 400}, area);
    EXPECT_FALSE(above.below);
    EXPECT_EQ(above.bounds.getBottom(), 400 - 2); // the window ends 2 above the mouse
    // arrowX counts from the window's left edge. Away from the sides the arrow points exactly at
    // the mouse.
    EXPECT_EQ(above.bounds.getX() + above.arrowX, 600);

    // At y = 20 there is no room above, so the window starts 14 below the mouse: 20 + 14 = 34.
    const auto below = painter.place(text, {600, 20}, area);
    EXPECT_TRUE(below.below);
    EXPECT_EQ(below.bounds.getY(), 34);

    // Both sides, points close to them and the middle, each at four heights, so the card is pushed
    // in from the left and from the right.
    for (const int x : {0, 5, 40, 600, 1160, 1195, 1199})
        for (const int y : {0, 20, 300, 639})
        {
            SCOPED_TRACE(juce::String(x) + ", " + juce::String(y));
            const auto placed = painter.place(text, {x, y}, area);
            // The window keeps 2 pixels from the sides: at least 2 on the left, at most 1200 - 2 =
            // 1198 on the right.
            EXPECT_GE(placed.bounds.getX(), 2);
            EXPECT_LE(placed.bounds.getRight(), 1198);
            // Mice at 0 and 20 get the looser bound of 0; those at 300 and 639 must leave 2 pixels
            // at the top.
            EXPECT_GE(placed.bounds.getY(), y < 300 ? 0 : 2);
            // The arrow keeps 23 from both ends of the window, even if it then misses the mouse.
            // With the mouse at x = 0 the window starts at 2 or more, so the arrow stands at 25 or
            // more.
            EXPECT_GE(placed.arrowX, 23);
            EXPECT_GE(placed.bounds.getWidth() - placed.arrowX, 23);
        }
}

TEST(WendraxaTips, TipCardsInEveryLookAboveAndBelow)
{
    wnd::tips::Painter painter;
    const char* looks[] = {"ink", "glass", "signal"};
    const juce::Rectangle<int> area(0, 0, 520, 640);
    for (int look = 0; look < 3; ++look)
        for (const bool below : {false, true})
        {
            // Text and mouse position go together: "tips" near the top left corner has to open
            // below, "spiral" at y = 400 above.
            const auto text = wnd::tips::text(below ? "tips" : "spiral");
            const auto placed = painter.place(text, {below ? 40 : 260, below ? 40 : 400}, area);
            // The pixel positions further down depend on the side, so a wrong side ends the test
            // here.
            ASSERT_EQ(placed.below, below);
            // draw() is not told the look; it takes the colours from this shared value, which must
            // be set first.
            wnd::theme::currentLook() = look;
            const auto& p = wnd::theme::palette(look);
            // Ten spare pixels on each side, matched by the origin at (10, 10), show anything
            // drawn close to the window's edge.
            juce::Image image(juce::Image::ARGB, placed.bounds.getWidth() + 20, placed.bounds.getHeight() + 20, true);
            {
                juce::Graphics g(image);
                g.fillAll(p.background);
                g.setOrigin(10, 10);
                painter.draw(g, text, placed.bounds.getWidth(), placed.bounds.getHeight(), placed.arrowX, placed.below);
            }
            // Saved only after the Graphics object above has gone out of scope, so that its
            // drawing is finished.
            cskl::test::savePng(image, juce::String("wendraxa-tip-card-") + looks[look] + (below ? "-below" : "-above"));

            // On a magenta sheet: the card's fill, and the arrow on the side towards the mouse only.
            juce::Image sheet(juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
            {
                juce::Graphics g(sheet);
                g.fillAll(juce::Colours::magenta);
                g.setOrigin(10, 10);
                painter.draw(g, text, placed.bounds.getWidth(), placed.bounds.getHeight(), placed.arrowX, placed.below);
            }
            const int h = placed.bounds.getHeight();
            EXPECT_TRUE(uitest::pixelNear(sheet, 10 + 30, 10 + h / 2, p.card, 3));
            // A row that crosses the arrow, 13 pixels in from the window's edge on the mouse's
            // side: the top edge for a card below, the bottom edge for one above.
            const int arrowY = below ? 10 + 13 : 10 + h - 13;
            // A row 5 pixels in from the opposite edge, where neither card nor arrow may be.
            const int farY = below ? 10 + h - 5 : 10 + 5;
            EXPECT_TRUE(uitest::pixelNear(sheet, 10 + placed.arrowX, arrowY, p.card, 12));
            // Twenty pixels beside the tip the sheet must show through; otherwise the card itself,
            // not an arrow, would cover this row.
            EXPECT_FALSE(uitest::pixelNear(sheet, 10 + placed.arrowX + 20, arrowY, p.card, 40));
            EXPECT_FALSE(uitest::pixelNear(sheet, 10 + placed.arrowX, farY, p.card, 40));
        }
    // The loop leaves look 2 behind in the shared value.
    wnd::theme::currentLook() = 0;
}

// Opens the editor with tips on and the hood open, the state in which the tests below find their
// controls and bands.
class TipsInTheWindow : public EditorTest
{
protected:
    TipsInTheWindow()
    {
        wnd::tips::setEnabled(true);
        // Set on the processor before reopen(), so that the new editor starts with the hood open.
        processor().hoodOpen = true;
        reopen();
    }
    // The modifiers are a static of JUCE. A test that leaves a button pressed would silence the
    // tips in the tests after it.
    ~TipsInTheWindow() override { juce::ModifierKeys::currentModifiers = {}; }
};

TEST_F(TipsInTheWindow, APositionTipBeatsTagsAndUntaggedChildrenShowTheirParents)
{
    auto& window = *editor->tipsWindow;
    EXPECT_EQ(window.getParentComponent(), editor.get());
    EXPECT_EQ(window.getName(), "tooltip");
    // The window must use the very look object it holds, not a look inherited from the editor.
    EXPECT_EQ(dynamic_cast<wnd::tips::TipLook*>(&window.getLookAndFeel()), window.look.get());

    // The slider's inner track has no tag: its tagged parent speaks for it.
    EXPECT_EQ(window.getTipFor(editor->cheekSlider.slider), wnd::tips::text("cheek"));
    EXPECT_EQ(window.getTipFor(editor->rows[0]->muteToggle), wnd::tips::text("mute"));
    // The editor itself is never searched for a tag: only the position lookup speaks for it.
    wnd::tips::tag(*editor, "spiral");
    // The real lookup is kept aside, since the checks below replace it with stand-alone answers.
    const auto byPosition = window.tipAt;
    // An empty answer means that the position has no tip. With the editor tagged just above, an
    // empty card then shows that this tag is ignored.
    window.tipAt = [](juce::Component&, juce::Point<int>) { return juce::String(); };
    EXPECT_TRUE(window.getTipFor(*editor).isEmpty());
    window.tipAt = byPosition;

    // A position tip wins over the tag.
    window.tipAt = [](juce::Component&, juce::Point<int>) { return juce::String("status"); };
    // The lookup returns an id, not the card's words; the window turns it into text.
    EXPECT_EQ(window.getTipFor(editor->cheekSlider.slider), wnd::tips::text("status"));
    // An unknown id by position shows no card at all.
    window.tipAt = [](juce::Component&, juce::Point<int>) { return juce::String("no such tip"); };
    // Unlike an empty answer, an unknown id does not fall back to the tags: the slider's "cheek"
    // stays hidden.
    EXPECT_TRUE(window.getTipFor(editor->cheekSlider.slider).isEmpty());
    // The function may be unset; the window then goes by the tags alone.
    window.tipAt = nullptr;
    EXPECT_EQ(window.getTipFor(editor->cheekSlider.slider), wnd::tips::text("cheek"));

    // Nothing with tips off, nor while a mouse button is held.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::leftButtonModifier;
    EXPECT_TRUE(window.getTipFor(editor->cheekSlider.slider).isEmpty());
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::rightButtonModifier;
    EXPECT_TRUE(window.getTipFor(editor->cheekSlider.slider).isEmpty());
    juce::ModifierKeys::currentModifiers = {};
    // The buttons are cleared first, so the empty result below comes from the switch alone.
    wnd::tips::setEnabled(false);
    EXPECT_TRUE(window.getTipFor(editor->cheekSlider.slider).isEmpty());
    wnd::tips::setEnabled(true);
}

TEST_F(TipsInTheWindow, TheBackgroundSpeaksOnlyInTheStatusAndTranscriptBandsOfTheOpenHood)
{
    auto& window = *editor->tipsWindow;
    // Three heights at one x: 80 lies in the status band, 400 in the transcript band, and 300
    // between them in neither.
    EXPECT_EQ(window.tipAt(*editor, {600, 80}), "status");
    EXPECT_EQ(window.tipAt(*editor, {600, 400}), "transcript");
    EXPECT_EQ(window.tipAt(*editor, {600, 300}), "");
    // The same point on another component gives nothing, which leaves that component to its tag.
    EXPECT_EQ(window.tipAt(editor->spiral, {600, 80}), ""); // only the editor's own background
    editor->setHoodOpen(false);
    // With the hood closed, the point that gave "status" above has no tip.
    EXPECT_EQ(window.tipAt(*editor, {600, 80}), "");
}

TEST_F(TipsInTheWindow, TheChipSwitchesEveryWindowWithinOneTickAndStoresTheSetting)
{
    // A second window on the same processor, to show that the switch is shared and not kept per
    // editor.
    WendraxaEditor other(processor());
    auto& chip = editor->tipsChip;
    EXPECT_EQ(chip.getBounds(), juce::Rectangle<int>(14, 33, 46, 26));
    EXPECT_TRUE(other.tipsChip.lastShown);

    chip.mouseUp(uitest::mouseAt(chip, {20.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE(wnd::tips::enabled()); // a right click does not switch
    chip.mouseUp(uitest::mouseAt(chip, {20.0f, 10.0f}));
    EXPECT_FALSE(wnd::tips::enabled());
    // Called by hand in place of waiting for the timer: one tick is enough for the other window's
    // chip to follow.
    other.tick();
    EXPECT_FALSE(other.tipsChip.lastShown);
    EXPECT_TRUE(other.tipsWindow->getTipFor(other.cheekSlider).isEmpty());

    const auto file = cskl::settingsFile(cskl::settingsOptions("Wendraxa"));
    ASSERT_TRUE(file.existsAsFile());
    // The test deletes this file further down, so it stops here unless the file lies in the
    // temporary home.
    ASSERT_TRUE(file.isAChildOf(tempHome.home()));
    const auto xml = juce::parseXML(file);
    ASSERT_NE(xml, nullptr);
    // JUCE stores each setting as an element with a name and a val attribute, and false as "0".
    const auto* value = xml->getChildByAttribute("name", "tips");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getStringAttribute("val"), "0");

    // The file is read once per process: a change made there by another process is not seen.
    {
        // A separate settings object plays the other process. saveIfNeeded() puts the value on
        // disk now, so the check below cannot pass merely because the write is still waiting.
        auto settings = cskl::openSettings(cskl::settingsOptions("Wendraxa"));
        settings->setValue("tips", true);
        settings->saveIfNeeded();
    }
    EXPECT_FALSE(wnd::tips::enabled());
    // Tips are already off, yet this call must write: the file now says on. If an unchanged value
    // were skipped, the reread below would find true.
    wnd::tips::setEnabled(false);

    // A later process reads it back; a settings file without the key means on.
    wnd::tips::rereadSettingForTesting();
    EXPECT_FALSE(wnd::tips::enabled());
    ASSERT_TRUE(file.deleteFile());
    wnd::tips::rereadSettingForTesting();
    EXPECT_TRUE(wnd::tips::enabled());
    EXPECT_FALSE(file.existsAsFile()); // reading never writes
}

TEST_F(TipsInTheWindow, TheChipInEveryLookOnAndOff)
{
    const char* looks[] = {"ink", "glass", "signal"};
    for (int look = 0; look < 3; ++look)
    {
        const auto& p = wnd::theme::palette(look);
        // Index 1 is for the chip switched on, index 0 for switched off.
        int textPixels[2] = {};
        for (const bool on : {true, false})
        {
            wnd::tips::setEnabled(on);
            // The look is set as a property on the editor, where painting finds it, and not
            // through the shared current look.
            editor->getProperties().set("wndLook", look);
            // The cut starts at y = 20, so the chip at (14, 33) with size 46 by 26 covers x 14 to
            // 59 and y 13 to 38 in it, which are the bounds of the loops below.
            const auto image = cskl::test::snapshot(*editor).getClippedImage({0, 20, 80, 50});
            cskl::test::savePng(image, juce::String("wendraxa-tips-chip-") + looks[look] + (on ? "-on" : "-off"));
            // How much ink the chip puts on the background.
            for (int y = 13; y < 39; ++y)
                for (int x = 14; x < 60; ++x)
                {
                    const auto c = image.getPixelAt(x, y);
                    // Adds up how far each pixel is from the background over the three channels;
                    // an untouched pixel adds nothing, so more or stronger drawing gives a larger
                    // sum.
                    textPixels[on ? 1 : 0] += std::abs(c.getRed() - p.background.getRed())
                                              + std::abs(c.getGreen() - p.background.getGreen())
                                              + std::abs(c.getBlue() - p.background.getBlue());
                }
        }
        // On: the text and a strong frame in the text colour; off: faint text in a plain frame.
        EXPECT_GT(textPixels[1], textPixels[0] * 3 / 2) << looks[look];
    }
    // The last pass switched the tips off, and the setting is shared with later tests.
    wnd::tips::setEnabled(true);
}
} // namespace
