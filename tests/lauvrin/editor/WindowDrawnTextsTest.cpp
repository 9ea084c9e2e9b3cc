// The texts the window draws, read back from the glyphs as they are painted: each in its place,
// its font and its colour, in every look; the hood's status line for an empty rack among them.
#include "GlyphRecorder.h"
#include "HoodRig.h"

namespace lvrtest
{
namespace
{
using F = juce::Rectangle<float>;

// The fonts of a look that the window's texts use: family and height.
struct FontOf
{
    const char* typeface;
    float height;
};

// One row of `looks`. The rows are filled by position, and the neighbouring members share types,
// so a member moved here without moving the values in every row would still compile and shift the
// expectations.
struct LookTexts
{
    // All are 0xAARRGGBB. `panel` serves as a text colour too: the heat chip that is on draws its
    // label in it, while `accent` is the carnage chip's label.
    juce::uint32 text, textDim, panel, accent, titleColour, hintColour, versionColour;
    FontOf title, hint, version, hoodTitle, caption, control, detail;
    // Written without blanks, to match the text read back from glyphs, and as UTF-8 bytes, so they
    // go through `u8` before any comparison.
    const char *titleText, *hintText, *hoodTitleText;
};

// These are compared whole with the typeface of each recorded glyph, so the style word counts as
// much as the family.
constexpr const char* fraunces = "Fraunces Italic";
constexpr const char* josefin = "Josefin Sans Regular";
constexpr const char* josefinBold = "Josefin Sans SemiBold";
constexpr const char* plex = "IBM Plex Mono Regular";
constexpr const char* plexBold = "IBM Plex Mono SemiBold";

// The index is the number stored in `processor->look`, so the order of the rows matters.
const LookTexts looks[3] = {
    { 0xFF2B2622, 0xFF6B6258, 0xFFF4EFE6, 0xFFA8452E, 0xFF2B2622, 0xFF6B6258, 0xFF8F877C,
      { fraunces, 34.0f }, { fraunces, 17.0f }, { fraunces, 12.0f }, { fraunces, 28.0f }, { plex, 10.0f },
      { plexBold, 12.0f }, { plex, 11.0f },
      "MarqueneLauvrin", "taptoroll\xe2\x80\x94holdtomutate", "Underthehood" },
    { 0xFFE9E4D8, 0xFF8D8778, 0xFF1B1A21, 0xFFC9A86A, 0xFFE9E4D8, 0xFF8D8778, 0xFF6C675D,
      { josefinBold, 19.0f }, { josefin, 14.0f }, { josefin, 12.0f }, { josefinBold, 17.0f }, { josefin, 11.0f },
      { josefinBold, 13.0f }, { josefin, 12.5f },
      "MARQUENELAUVRIN", "TAPTOROLL\xc2\xb7HOLDTOMUTATE", "UNDERTHEHOOD" },
    { 0xFFDCE6F5, 0xFF7D8AA3, 0xFF0A1020, 0xFF7FE0FF, 0xFFDCE6F5, 0xFF7D8AA3, 0xFF56627A,
      { plexBold, 15.0f }, { plex, 12.5f }, { plex, 10.5f }, { plexBold, 15.0f }, { plex, 10.0f }, { plexBold, 12.0f },
      { plex, 11.0f },
      "MARQUENELAUVRIN", "TAP:ROLL/HOLD:MUTATE", "UNDERTHEHOOD" },
};

// One text of the window: where its glyphs start (window pixels), what it reads without blanks,
// its font and its colour.
struct Expected
{
    juce::String name;
    // All glyphs found in the area are read as one text, so it must not take in a neighbour's.
    F area;
    juce::String text;
    FontOf font;
    juce::uint32 argb;
};

// Some texts are one pixel larger than their look's font: the "HEAT" label in the first look is 10
// + 1 = 11 high.
FontOf grown (FontOf f, float by)
{
    return { f.typeface, f.height + by };
}

std::vector<Expected> windowTexts (const LookTexts& l)
{
    // In the status text the literals are split after some escapes because a hex escape swallows
    // every hex digit after it: "\xb7" followed directly by "6" would read as one number.
    const auto u8 = [] (const char* s) { return juce::String::fromUTF8 (s); };
    // The mask drops the opaque alpha first, or the new one would be lost in the OR: 0xFF2B2622
    // becomes 0x592B2622, and 0x59 is 89 of 255.
    const juce::uint32 faded = (0x59u << 24) | (l.text & 0xFFFFFFu); // a disabled button's text at 35 %
    return {
        { "title", { 0, 16, 420, 48 }, u8 (l.titleText), l.title, l.titleColour },
        { "hint", { 0, 548, 520, 66 }, u8 (l.hintText), l.hint, l.hintColour },
        { "version", { 0, 616, 506, 24 }, "v1.1", l.version, l.versionColour },
        { "hood title", { 552, 24, 206, 32 }, u8 (l.hoodTitleText), l.hoodTitle, l.text },
        { "heat label", { 854, 24, 48, 32 }, "HEAT", grown (l.caption, 1.0f), l.textDim },
        { "roll label", { 1046, 24, 42, 32 }, "ROLL", grown (l.caption, 1.0f), l.textDim },
        { "roll number", { 1090, 24, 28, 32 }, "7", grown (l.caption, 1.0f), l.text },
        { "manual", { 1136, 25, 32, 32 }, "?", { l.title.typeface, std::min (l.title.height, 20.0f) }, l.text },
        { "status", { 552, 70, 616, 15 },
          u8 ("0effects\xc2\xb7" "6mirrors\xc2\xb7" "120bpm\xc2\xb7loudness\xe2\x88\x92" "2.5dB\xc2\xb7limiter0.0dB\xc2\xb7seed0000002A"),
          l.detail, l.textDim },
        { "add", { 582, 99, 560, 36 }, "ADDEFFECT(6MAX)", grown (l.caption, 1.0f), l.textDim },
        { "keeps caption", { 552, 520, 148, 12 }, "AROLLKEEPS", l.caption, l.textDim },
        { "heat caption", { 720, 520, 192, 12 }, "HEAT", l.caption, l.textDim },
        { "patch caption", { 932, 520, 236, 12 }, "PATCH", l.caption, l.textDim },
        { "keep effects", { 574, 540, 126, 20 }, "lockedeffects", grown (l.detail, 1.0f), l.text },
        { "keep values", { 574, 566, 126, 20 }, "lockedvalues", grown (l.detail, 1.0f), l.text },
        { "keep order", { 574, 592, 126, 20 }, "theorder", grown (l.detail, 1.0f), l.text },
        { "chip auto (on)", { 723, 540, 42, 30 }, "auto", l.detail, l.panel },
        { "chip soft", { 771, 540, 42, 30 }, "soft", l.detail, l.text },
        { "chip med", { 819, 540, 42, 30 }, "med", l.detail, l.text },
        { "chip carnage", { 867, 540, 42, 30 }, "carnage", l.detail, l.accent },
        { "glide name", { 720, 578, 90, 13 }, "GLIDE", l.caption, l.textDim },
        { "glide value", { 720, 593, 90, 16 }, "1.5s", l.control, l.text },
        { "tail name", { 822, 578, 90, 13 }, "TAIL", l.caption, l.textDim },
        { "tail value", { 822, 593, 90, 16 }, "4.0s", l.control, l.text },
        { "preset", { 978, 540, 132, 30 }, "Test", l.detail, l.text },
        { "copy", { 936, 578, 66, 30 }, "copy", l.detail, l.text },
        { "paste", { 1016, 578, 66, 30 }, "paste", l.detail, l.text },
        { "unlock all (off)", { 1096, 578, 68, 30 }, "unlockall", l.detail, faded },
    };
}

struct DrawnTextsTest : HoodTest
{
    // The hood over an empty rack, as its refresh leaves it: no rows, the add button at the top.
    void showEmptyRack()
    {
        // The processor still holds the test's three effects, so the refresh has to come before
        // the empty rack is put in `shownRack`, and the layout last, once the rows are hidden.
        hood().refresh();
        lauvrin::Rack empty;
        empty.rollNumber = 7;
        empty.seed = 42;
        hood().shownRack = empty;
        for (int i = 0; i < 6; ++i)
            row (i).setVisible (false);
        hood().layoutRows();
    }
};

TEST_F (DrawnTextsTest, EveryTextInItsPlaceFontAndColourInEveryLook)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }), "Test");
    processor->hostBpm.store (120.0);
    processor->loudnessDb.store (-2.46f);
    processor->limiterDb.store (0.0f);
    for (int look = 0; look < 3; ++look)
    {
        processor->look.store (look);
        showEmptyRack();
        // One painting per look serves all its expected texts.
        const auto drawn = glyphsDrawnBy (*editor);
        for (const auto& e : windowTexts (looks[look]))
        {
            const auto glyphs = glyphsIn (drawn, e.area);
            // An area without glyphs skips the loop below, so this comparison is the one that
            // catches a missing text.
            EXPECT_EQ (textOf (glyphs), e.text) << e.name << ", look " << look;
            for (const auto& g : glyphs)
            {
                EXPECT_EQ (g.typeface, e.font.typeface) << e.name << ", look " << look;
                EXPECT_FLOAT_EQ (g.height, e.font.height) << e.name << ", look " << look;
                EXPECT_EQ (g.argb, e.argb) << e.name << ", look " << look;
                // Stops at the first wrong glyph, so a text in the wrong font is not reported once
                // per letter.
                if (g.typeface != e.font.typeface || g.height != e.font.height || g.argb != e.argb)
                    break;
            }
        }
    }
}
} // namespace
} // namespace lvrtest
