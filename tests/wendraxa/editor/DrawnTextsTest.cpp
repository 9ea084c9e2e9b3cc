// The window's texts as they are drawn: each one's words, face, height, colour and place, read
// from the glyphs a paint of the whole window puts down, in every look.
#include "DrawnText.h"
#include "EditorRig.h"

#include "common/FontData.h"
#include "wendraxa/editor/Fonts.h"
#include "wendraxa/editor/TipsSwitch.h"

#include <cmath>

namespace
{
using wnd::test::TextPlace;

// The text colours of one look, written out here and not taken from the palette, so a changed
// palette colour makes these tests fail.
struct LookColours
{
    const char* name;
    juce::uint32 text, textDim;
};
// In the order of the "wndLook" index, 0 to 2.
const LookColours kLooks[] = {{"ink", 0xff2b2622, 0xff6b6258},
                              {"glass", 0xffe9e4d8, 0xff8d8778},
                              {"signal", 0xffdce6f5, 0xff7d8aa3}};

// Which of a look's two text colours a text uses. The table of texts stays the same for every
// look, and the colour itself is looked up at the comparison.
enum class Ink
{
    text,
    textDim
};

struct Expected
{
    juce::String text;
    juce::Font font;
    TextPlace place;
    Ink ink;
};

// For literals with bytes beyond ASCII, such as the dash and the middle dot, which a plain
// juce::String from a char pointer does not take as UTF-8.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Brings the window into a known state with the hood open and lists the texts it should then draw.
// The tests compare that list with the glyphs recorded from a paint.
class DrawnTexts : public wnd::test::EditorTest
{
protected:
    DrawnTexts()
    {
        // These values decide wording, colour or place: a memory of 30 gives "30 s", a chip that
        // is on uses the stronger colour, and gains of 0 dB fix the height of the ring's labels.
        for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>>{
                 {"memory", 30.0f}, {"sync", 0.0f}, {"limit", 1.0f}, {"pauseOnStop", 0.0f}, {"halo", 0.0f},
                 {"shuffleKeepFirst", 1.0f}, {"inputGain", 0.0f}, {"outputGain", 0.0f}})
            wnd::test::setPlain(processor(), id, value);
        wnd::tips::setEnabled(true);
        processor().hoodOpen = true;
        // Comes last, so that the window opens with the settings above already in place.
        reopen();
    }

    // The faces the window draws with, at the heights and kernings its texts ask for.
    juce::Font fraunces(float height) const { return cskl::font(faces->title.getTypefacePtr(), height, 0.0f); }
    juce::Font mono(float height, float kerning = 0.0f) const
    {
        return cskl::font(faces->label.getTypefacePtr(), height, kerning);
    }
    juce::Font monoSemiBold(float height) const { return cskl::font(faces->value.getTypefacePtr(), height, 0.0f); }
    juce::Font caption(float height = 10.0f) const { return mono(height, 0.08f); }

    std::vector<Expected> windowTexts()
    {
        const auto at = TextPlace::leftAt;
        // The level ring's labels ride 12 units above the height of their handles, at 0 dB.
        const double f = (0.0 + 24.0) * 0.7 / 36.0 + 0.15;
        // At 0 dB f is 24 * 0.7 / 36 + 0.15 = 0.6167 and the cosine about 0.358, so handleY is 70
        // + int(260 - 87.8) = 242 and the baseline of IN and OUT is 230.
        const int handleY = 70 + static_cast<int>(260.0 - 245.0 * std::cos(juce::MathConstants<double>::pi * (1.0 + f)));
        // The value texts of these two are asked from the parameters, so the table holds whatever
        // their current values are.
        auto& cheek = *processor().parameters.getParameter("cheek");
        auto& seed = *processor().parameters.getParameter("seed");

        std::vector<Expected> texts = {
            {"Wendraxa", fraunces(34.0f), TextPlace::centredAt(260, 55), Ink::text},
            {utf8("play, then pause \xe2\x80\x94 it talks back"), fraunces(17.0f), TextPlace::centredAt(260, 594), Ink::textDim},
            {"v1.0", fraunces(12.0f), at(20, 626), Ink::textDim},
            {"The conversation", fraunces(28.0f), at(552, 54), Ink::text},
            {utf8("memory 0.0 / 30 s \xc2\xb7 play, pause, then tap the spiral"), mono(11.0f), at(552, 84), Ink::textDim},
            {"TRANSFORMATIONS", caption(), at(552, 110), Ink::textDim},
            {"VOICES", caption(), at(1024, 110), Ink::textDim},
            {"TRANSCRIPT", caption(), at(552, 388), Ink::textDim},
            {"nothing said yet", mono(11.0f), at(552, 408), Ink::textDim},
            // Chips, centred in their rectangles, in the text colour when on.
            {"limit", mono(11.0f), TextPlace::centredInBox({457, 612, 49, 20}), Ink::text},
            {"pause on stop", mono(11.0f), TextPlace::centredInBox({344, 612, 105, 20}), Ink::textDim},
            {"halo", mono(11.0f), TextPlace::centredInBox({641, 536, 42, 20}), Ink::textDim},
            {"keep 1st", mono(11.0f), TextPlace::centredInBox({552 + 540, 120 + 22, 70, 22}), Ink::text},
            {"tips", mono(11.0f), TextPlace::centredInBox({14, 33, 46, 26}), Ink::text},
            {"save", mono(11.0f), TextPlace::centredInBox({872 + 226, 598, 70, 28}), Ink::text},
            {"?", fraunces(20.0f), TextPlace::centredInBox({1134, 31, 32, 32}), Ink::text},
            // A stacked slider and the inline seed slider.
            {"CHEEK", caption(), at(705 + 7, 479 + 9), Ink::textDim},
            {cheek.getCurrentValueAsText(), monoSemiBold(12.0f), at(705 + 7, 479 + 26), Ink::text},
            {"SEED", caption(), at(852, 33 + 26 / 2 + 4), Ink::textDim},
            {seed.getCurrentValueAsText(), monoSemiBold(12.0f), at(852 + 36, 33 + 26 / 2 + 4), Ink::text},
            // The level ring.
            {"IN", caption(), at(4, static_cast<float>(handleY - 12)), Ink::textDim},
            {"OUT", caption(), TextPlace::endingAt(520 - 4, static_cast<float>(handleY - 12)), Ink::textDim},
            {"now", mono(11.0f), at(260 + 12, 70 + 21 - 1), Ink::text},
        };
        // The rows: name, description in capitals and the caption over the chips.
        const char* titles[] = {"Shuffle", "Reverse", "Pitch", "Stretch", "Shape"};
        // The three arrays run in parallel, one entry for each row; the descriptions pass through
        // utf8() because of the middle dot.
        const char* descriptions[] = {"ORDER, DROP, DOUBLE", "SNIPPETS \xc2\xb7 WHOLE PHRASE", "THIRD, FIFTH, OCTAVE",
                                      "SLOWER OR FASTER", "FILTER, SWELL"};
        const char* groups[] = {"MODE", "MODE", "INTERVALS", "SPEED", "SHAPE"};
        for (int k = 0; k < 5; ++k)
        {
            // The rows are 50 units apart. Row 2, Pitch, has its top at 220, which puts its
            // caption at baseline 235, its title at 247 and its description at 262.
            const float top = static_cast<float>(120 + 50 * k);
            texts.push_back({titles[k], fraunces(20.0f), at(552 + 18, top + 27), Ink::text});
            texts.push_back({utf8(descriptions[k]), caption(9.0f), at(552 + 18, top + 42), Ink::textDim});
            texts.push_back({groups[k], caption(), at(552 + 378, top + 15), Ink::textDim});
        }
        return texts;
    }

    // Shares one Fonts object with its other users and keeps it alive for as long as the fixture
    // lives.
    juce::SharedResourcePointer<wnd::theme::Fonts> faces;
};

TEST_F(DrawnTexts, EveryTextInItsFaceColourAndPlaceInEveryLook)
{
    const auto texts = windowTexts();
    for (int look = 0; look < 3; ++look)
    {
        SCOPED_TRACE(kLooks[look].name);
        // Only the property changes between looks; the window stays open, and the next paint has
        // to pick the new look up.
        editor->getProperties().set("wndLook", look);
        // One paint serves the whole table, since each text is searched for among all glyphs
        // drawn.
        const auto drawn = wnd::test::drawnGlyphs(*editor);
        for (const auto& t : texts)
        {
            const juce::Colour colour(t.ink == Ink::text ? kLooks[look].text : kLooks[look].textDim);
            // On a failure the glyphs within 4 units of the expected height are listed. A boxed
            // text has no baseline in the table, so the middle of its box is used.
            EXPECT_TRUE(wnd::test::drawsText(drawn, t.text, t.font, t.place, colour))
                << t.text << "\ndrawn there:\n"
                << wnd::test::drawnNear(drawn, t.place.kind == TextPlace::centredIn ? t.place.box.getCentreY() : t.place.y);
        }
    }
}

TEST_F(DrawnTexts, TheClosedHoodDrawsNeitherItsTextsNorTheHint)
{
    // The fixture opened the hood, so this closes it in a window that already showed those texts.
    editor->setHoodOpen(false);
    editor->getProperties().set("wndLook", 0);
    const auto drawn = wnd::test::drawnGlyphs(*editor);
    for (const auto& t : windowTexts())
    {
        // The face is the part left of x 520. "tips" at 14 belongs to it and "The conversation" at
        // 552 does not; "OUT" ends at 516 and so counts as on the face.
        const bool onTheFace = t.place.kind == TextPlace::centredIn ? t.place.box.getX() < 520.0f : t.place.x < 520.0f;
        // The hint is centred on x 260, within the face, yet it has to vanish with the hood; its
        // kind and its baseline of 594 pick it out.
        const bool hint = t.place.kind == TextPlace::centredOn && t.place.y == 594.0f;
        const juce::Colour colour(t.ink == Ink::text ? kLooks[0].text : kLooks[0].textDim);
        // Checks both ways: the face's other texts must still be drawn, and the hood's texts and
        // the hint must not.
        EXPECT_EQ(wnd::test::drawsText(drawn, t.text, t.font, t.place, colour), onTheFace && !hint) << t.text;
    }
}
} // namespace
