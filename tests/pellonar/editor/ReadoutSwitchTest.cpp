// The window's own readouts at the values where their texts change form, sign, decimals or colour,
// and at the ends of what they can be given: the level meters' held peak, the heat number, the
// squash reduction, the correlation number, the morph fader's percentage, the status line's
// kaputt, morph, lit-count and match pieces, the song place of the auto-morph origin and the
// spectrum's scale labels. Each test publishes the engine's read-out or sets parameters as a host
// does, lets the editor's own timers run and reads what the window shows.
#include "EditorRig.h"
#include "support/ProcessorRenderer.h"
#include "support/ShownWindow.h"

#include <algorithm>
#include <functional>

namespace
{
using plntest::EditorTest;
namespace desk = pln::theme::desk;

const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92"); // U+2212
const juce::String enDash = juce::String::fromUTF8 ("\xe2\x80\x93"); // U+2013

// One run of glyphs a part of the window draws: its text, colour and where its baseline starts.
struct Drawn
{
    juce::String text;
    juce::String colour;
    juce::Point<float> at;
};

class ReadoutSwitch : public EditorTest
{
protected:
    // Lets the editor's timers run as a host's event loop does: the 20 Hz refresh and the 30 Hz
    // displays each get several ticks.
    // `publish`, when given, runs again every 10 ms, as an audio thread that keeps playing the
    // same level publishes it block after block.
    static void settle (const std::function<void()>& publish = {})
    {
        for (int slice = 0; slice < 16; ++slice)
        {
            if (publish != nullptr)
                publish();
            uitest::pumpFor (10);
        }
        ASSERT_TRUE (uitest::runTimersDueNow());
    }

    // The runs a part of the window draws whose baseline starts inside `area` (the part's own
    // pixels), left to right and top to bottom.
    static std::vector<Drawn> drawnIn (juce::Component& part, juce::Rectangle<float> area)
    {
        std::vector<Drawn> found;
        for (const auto& [key, line] : cskl::test::lookAt (part).lines)
        {
            if (key.rfind ("drawn ", 0) != 0)
                continue;
            const auto xy = juce::StringArray::fromTokens (juce::String::fromUTF8 (key.c_str() + 6), ",", "");
            const juce::Point<float> at { xy[0].getFloatValue(), xy[1].getFloatValue() };
            if (! area.contains (at))
                continue;
            const auto text = juce::String::fromUTF8 (line.c_str(), (int) line.size());
            const int in = text.lastIndexOf (" in ");
            found.push_back ({ text.substring (0, in), text.substring (in + 4), at });
        }
        std::sort (found.begin(), found.end(), [] (const Drawn& a, const Drawn& b)
                   { return a.at.y < b.at.y - 0.5f || (std::abs (a.at.y - b.at.y) <= 0.5f && a.at.x < b.at.x); });
        return found;
    }

    // The one run drawn inside `area`, as "text in colour"; every run, joined, when there are more.
    // A blank draws no glyph, so a drawn text is read without its blanks.
    static juce::String shownIn (juce::Component& part, juce::Rectangle<float> area)
    {
        juce::StringArray runs;
        for (const auto& d : drawnIn (part, area))
            runs.add (d.text.removeCharacters (" ") + " in " + d.colour);
        return runs.joinIntoString (" | ");
    }

    // What shownIn reads of a text drawn in a colour.
    static juce::String drawn (const juce::String& text, juce::Colour colour)
    {
        return text.removeCharacters (" ") + " in " + colour.toDisplayString (true);
    }

    // The piece of the status line that starts with `start`, or empty.
    juce::String statusPiece (const juce::String& start)
    {
        juce::StringArray pieces;
        pieces.addTokens (editor->infoLine.text, juce::String::fromUTF8 ("\xc2\xb7"), {});
        pieces.trim();
        for (const auto& p : pieces)
            if (p.startsWith (start))
                return p;
        return {};
    }

    // A second sound in the other slot: the current one with the squash switched off.
    void storeOtherWithoutSquash()
    {
        set ("squashOn", 0.0f);
        processor->presets.setSlots (0, processor->presets.toText());
        set ("squashOn", 1.0f);
        ASSERT_TRUE (processor->hasOther);
    }
};

// The peak a raw sample value of `db` decibels gives.
float peakOf (double db)
{
    return (float) std::pow (10.0, db / 20.0);
}

TEST_F (ReadoutSwitch, LevelMeterReadoutAroundItsDashSignAndHotColour)
{
    // The higher held level P: an en dash at -54 dB and below, else |P| with one decimal, with the
    // minus sign below -0.05 dB; hot from -3 dB. Levels are clamped to -60 .. +6. The rows rise,
    // so each one's peak becomes the held level at once.
    const struct
    {
        float peak; // raw sample value
        juce::String text;
        juce::Colour colour;
    } rows[] = {
        { 0.0f, enDash, desk::bone }, // silence: -66 clamped to -60
        { peakOf (-59.0), enDash, desk::bone },
        { peakOf (-54.1), enDash, desk::bone },
        { peakOf (-53.9), minus + "53.9", desk::bone },
        { peakOf (-12.34), minus + "12.3", desk::bone },
        { peakOf (-3.1), minus + "3.1", desk::bone },
        { peakOf (-2.9), minus + "2.9", desk::hot },
        { peakOf (-0.06), minus + "0.1", desk::hot },
        { peakOf (-0.04), "0.0", desk::hot },
        { peakOf (0.04), "0.0", desk::hot },
        { peakOf (0.06), "0.1", desk::hot },
        { peakOf (5.94), "5.9", desk::hot },
        { peakOf (12.0), "6.0", desk::hot }, // clamped to +6
    };
    for (const auto& row : rows)
    {
        // The input's left channel and the output's right one carry the peak; the other channel
        // is quieter, and the readout shows the higher of the two.
        settle ([&]
                {
                    readout().peaks[0].store (row.peak);
                    readout().peaks[1].store (row.peak * 0.5f);
                    readout().peaks[2].store (row.peak * 0.5f);
                    readout().peaks[3].store (row.peak);
                });
        const auto expected = drawn (row.text, row.colour);
        for (auto* meter : { &editor->inLevel, &editor->outLevel })
            EXPECT_EQ (shownIn (*meter, { 0.0f, 21.0f, (float) meter->getWidth(), 17.0f }), expected)
                << meter->getTitle() << " at " << 20.0 * std::log10 (std::max (row.peak, 1e-9f)) << " dB";
    }
}

TEST_F (ReadoutSwitch, HeatNumberAroundItsZeroFloorRoundingAndRed)
{
    // Two decimals, values below 0.004 read 0.00, red from exactly 0.7; heat runs 0 .. 1.
    const struct
    {
        float heat;
        const char* text;
        juce::Colour colour;
    } rows[] = {
        { 0.0f, "0.00", desk::ink },    { -0.003f, "0.00", desk::ink }, // a hair below zero reads as zero too
        { 0.0039f, "0.00", desk::ink }, { 0.0051f, "0.01", desk::ink },  { 0.0149f, "0.01", desk::ink },
        { 0.0151f, "0.02", desk::ink }, { 0.35f, "0.35", desk::ink },    { 0.694f, "0.69", desk::ink },
        { 0.699f, "0.70", desk::ink },  { 0.7f, "0.70", desk::red },     { 0.704f, "0.70", desk::red },
        { 0.994f, "0.99", desk::red },  { 0.996f, "1.00", desk::red },   { 1.0f, "1.00", desk::red },
    };
    auto& dial = editor->heat;
    const float w = (float) dial.getWidth(), h = (float) dial.getHeight();
    for (const auto& row : rows)
    {
        readout().heat.store (row.heat);
        settle();
        EXPECT_EQ (shownIn (dial, { w - 66.0f, h - 30.0f, 50.0f, 16.0f }), drawn (row.text, row.colour))
            << row.heat;
    }
}

TEST_F (ReadoutSwitch, SquashReductionAroundItsDecimalAndItsOffForm)
{
    auto& line = editor->infoLine;
    const auto valueArea = [&] { return juce::Rectangle<float> ((float) line.getWidth() - 80.0f, 0.0f, 68.0f, (float) line.getHeight()); };
    const auto heardText = [] (const char* dB) { return drawn (minus + dB + " dB", desk::bone); };
    const auto offText = drawn ("off", desk::glassDim);

    // Squash soloed: always heard, the reduction (18 dB to the read-out's 1) with one decimal after
    // the minus sign, even at 0. The line takes a new reduction only when it moved more than
    // 0.04 dB, so the rows run in steps larger than that.
    processor->solo.store (1);
    const struct
    {
        float dB;
        const char* text;
    } reductions[] = { { 0.0f, "0.0" }, { 0.06f, "0.1" }, { 0.0f, "0.0" }, { 9.94f, "9.9" }, { 10.06f, "10.1" }, { 18.0f, "18.0" } };
    for (const auto& row : reductions)
    {
        readout().squashReduction.store (row.dB / 18.0f);
        settle();
        EXPECT_EQ (shownIn (line, valueArea()), heardText (row.text)) << row.dB;
    }

    // Another module soloed: off, whatever the squash does.
    processor->solo.store (3);
    settle();
    EXPECT_EQ (shownIn (line, valueArea()), offText);

    // No solo: heard while the squash's heard on-weight is above 0.02. With the squash off in the
    // other sound, the weight is 1 - morph.
    processor->solo.store (-1);
    readout().squashReduction.store (4.5f / 18.0f);
    storeOtherWithoutSquash();
    const struct
    {
        float morph;
        bool flipped;
        bool heard;
    } weights[] = {
        { 0.0f, false, true },  { 0.97f, false, true }, { 0.99f, false, false },
        // An accident that turns the squash the other way: 1 - weight.
        { 0.03f, true, true }, { 0.01f, true, false }, { 0.0f, true, false }, { 0.99f, true, true },
    };
    for (const auto& row : weights)
    {
        set ("morph", row.morph);
        readout().flipped[1].store (row.flipped);
        settle();
        EXPECT_EQ (shownIn (line, valueArea()), row.heard ? heardText ("4.5") : offText) << row.morph << (row.flipped ? " flipped" : "");
    }
}

// The squash reduction's text at each of its decimal's switch points, where it grows a digit and
// at its top, every value reached from far off (more than the line's 0.04 dB hold band away); then
// the hold band itself, rising and falling: a reduction that moved 0.04 dB or less from the one
// shown keeps its text, though it would read otherwise on its own; and the heard weight's floor.
TEST_F (ReadoutSwitch, SquashReductionAtEachSwitchOfItsTextAndItsHoldBand)
{
    auto& line = editor->infoLine;
    const auto valueArea = [&] { return juce::Rectangle<float> ((float) line.getWidth() - 80.0f, 0.0f, 68.0f, (float) line.getHeight()); };
    const auto heardText = [] (const char* dB) { return drawn (minus + dB + " dB", desk::bone); };
    const auto publish = [this] (float dB)
    {
        readout().squashReduction.store (dB / 18.0f);
        settle();
    };

    processor->solo.store (1);
    const struct
    {
        float dB;
        const char* text;
    } switches[] = { { 0.04f, "0.0" },   { 0.06f, "0.1" },   { 0.94f, "0.9" },   { 0.96f, "1.0" },  { 4.44f, "4.4" },
                     { 4.46f, "4.5" },   { 9.94f, "9.9" },   { 9.96f, "10.0" },  { 10.04f, "10.0" }, { 10.06f, "10.1" },
                     { 17.94f, "17.9" }, { 17.96f, "18.0" }, { 18.0f, "18.0" } };
    for (const auto& row : switches)
    {
        publish (row.dB < 9.0f ? row.dB + 5.0f : row.dB - 5.0f);
        publish (row.dB);
        EXPECT_EQ (shownIn (line, valueArea()), heardText (row.text)) << row.dB;
    }

    // Each step is measured from the reduction last taken.
    const struct
    {
        float from, to;
        const char* text;
    } holds[] = {
        { 4.44f, 4.478f, "4.4" }, // up 0.038: held, though 4.478 reads 4.5
        { 4.44f, 4.49f, "4.5" },  // up 0.05: taken
        { 4.46f, 4.43f, "4.5" },  // down 0.03: held, though 4.43 reads 4.4
        { 4.46f, 4.41f, "4.4" },  // down 0.05: taken
        { 0.03f, 0.06f, "0.0" },  // up 0.03: held, though 0.06 reads 0.1
        { 9.98f, 9.945f, "10.0" }, // down 0.035: held, though 9.945 reads 9.9
    };
    for (const auto& row : holds)
    {
        publish (row.from + 3.0f);
        publish (row.from);
        publish (row.to);
        EXPECT_EQ (shownIn (line, valueArea()), heardText (row.text)) << row.from << " then " << row.to;
    }

    // No solo, the squash off in the other sound: heard while 1 - morph (or, turned the other way
    // by an accident, morph) is above 0.02.
    processor->solo.store (-1);
    publish (4.5f);
    storeOtherWithoutSquash();
    const struct
    {
        float morph;
        bool flipped;
        bool heard;
    } weights[] = { { 0.979f, false, true }, { 0.981f, false, false }, { 0.021f, true, true }, { 0.019f, true, false } };
    for (const auto& row : weights)
    {
        set ("morph", row.morph);
        readout().flipped[1].store (row.flipped);
        settle();
        EXPECT_EQ (shownIn (line, valueArea()), row.heard ? heardText ("4.5") : drawn ("off", desk::glassDim))
            << row.morph << (row.flipped ? " flipped" : "");
    }
}

// The squash reduction as the engine makes it from what it hears, not as a test publishes it: a
// square wave of a known level (every sample the same size) through the soloed squash, the FET
// kind and no kaputt, settles on the module's static curve, and the line reads that reduction.
// The figure is worked out here from the curve as the module defines it: threshold
// -8 - 30 amount dB; ratio 2 + 18 amount (the FET's base and its range at full amount); slope
// S = 1 - 1/ratio; a 4 dB knee; the reduction S over where the level is over the threshold by at
// least half the knee, S (over + 2)^2 / 8 inside the knee, 0 below it; the read-out carries 0 to
// 18 dB. Each row plays two seconds, ten times the release, so the reduction has settled on the
// curve whatever the row before left in the module (its last samples still reach it, delayed).
TEST_F (ReadoutSwitch, SquashReductionOfAKnownLevelReadsTheFigureOfTheSquashsCurve)
{
    auto& line = editor->infoLine;
    const auto valueArea = [&] { return juce::Rectangle<float> ((float) line.getWidth() - 80.0f, 0.0f, 68.0f, (float) line.getHeight()); };

    const auto curve = [] (double amount, double levelDb)
    {
        const double threshold = -8.0 - 30.0 * amount;
        const double slope = 1.0 - 1.0 / (2.0 + 18.0 * amount);
        const double over = levelDb - threshold;
        if (over >= 2.0)
            return slope * over;
        if (over > -2.0)
            return slope * (over + 2.0) * (over + 2.0) / 8.0;
        return 0.0;
    };

    set ("squashOn", 1.0f);
    set ("squashType", 1.0f); // FET
    set ("kaputt", 0.0f);
    set ("accidents", 0.0f);
    processor->solo.store (1);
    cskl::test::ProcessorRenderer host (*processor, 48000.0, 512);

    const struct
    {
        float amount;
        double levelDb;
        const char* text; // the figure worked out by hand, beside the one the curve gives here
    } rows[] = {
        { 0.4f, -19.0, "1.0" },   // inside the knee: 0.8913 x 9 / 8 = 1.003
        { 0.2f, -4.0, "8.2" },    // 0.8214 x 10 = 8.214
        { 0.4f, -8.0, "10.7" },   // 0.8913 x 12 = 10.696
        { 0.5f, -10.6, "11.3" },  // 0.9091 x 12.4 = 11.273
        { 0.6f, -3.0, "18.0" },   // 0.9219 x 23 = 21.2, past the read-out's top
    };
    for (const auto& row : rows)
    {
        set ("squashAmount", row.amount);
        const double expected = std::min (curve (row.amount, row.levelDb), 18.0);
        ASSERT_EQ (juce::String (expected, 1), row.text) << row.levelDb;

        // Two seconds of a 500 Hz square wave at the level.
        const auto size = (float) std::pow (10.0, row.levelDb / 20.0);
        std::vector<float> square (96000);
        for (size_t i = 0; i < square.size(); ++i)
            square[i] = (i / 48) % 2 == 0 ? size : -size;
        host.render (cskl::test::channels (square, square), cskl::test::BlockPlan::fixed (512));

        settle();
        EXPECT_EQ (shownIn (line, valueArea()), drawn (minus + row.text + " dB", desk::bone))
            << "amount " << row.amount << " at " << row.levelDb << " dB";
    }
}

TEST_F (ReadoutSwitch, CorrelationNumberAroundItsSignAndItsSilenceFloor)
{
    // Output left and right with the given correlation and amplitude, published in the rings as
    // the audio thread does: left a cosine, right that cosine and an orthogonal sine mixed so that
    // their correlation over any 4096 ring values is `rho`.
    const auto publish = [this] (double rho, double amplitude)
    {
        auto& engine = processor->engine;
        const int size = (int) std::size (engine.rings[0]);
        const double s = std::sqrt (std::max (0.0, 1.0 - rho * rho));
        for (int i = 0; i < size; ++i)
        {
            const double phase = 2.0 * juce::MathConstants<double>::pi * 16.0 * i / 4096.0;
            engine.rings[1][i].store ((float) (amplitude * std::cos (phase)));
            engine.rings[2][i].store ((float) (amplitude * (rho * std::cos (phase) + s * std::sin (phase))));
        }
        engine.ringWrite.store (3 * size);
    };

    // The magnitude with two decimals, after "−" when the value is below 0 and its digits are not
    // all zeros, else after "+"; hot below 0. A mean square below 1e-7 per sample counts as 0.
    const struct
    {
        double rho, amplitude;
        juce::String text;
        juce::Colour colour;
    } rows[] = {
        { 1.0, 0.5, "+1.00", desk::bone },
        { 0.996, 0.5, "+1.00", desk::bone },
        { 0.994, 0.5, "+0.99", desk::bone },
        { 0.006, 0.5, "+0.01", desk::bone },
        { 0.004, 0.5, "+0.00", desk::bone },
        { -0.004, 0.5, "+0.00", desk::hot },
        { -0.006, 0.5, minus + "0.01", desk::hot },
        { -0.994, 0.5, minus + "0.99", desk::hot },
        { -0.996, 0.5, minus + "1.00", desk::hot },
        { -1.0, 0.5, minus + "1.00", desk::hot },
        // Left and right squared and summed over the 4096 values give 4096 amplitude^2, against
        // 4096 x 1e-7: amplitudes just above and just below the square root of 1e-7.
        { 1.0, 3.3e-4, "+1.00", desk::bone },
        { 1.0, 3.0e-4, "+0.00", desk::bone },
        { -1.0, 3.0e-4, "+0.00", desk::bone },
    };
    for (const auto& row : rows)
    {
        // A window opened on these rings shows their correlation from its first tick on.
        publish (row.rho, row.amplitude);
        reopen();
        settle();
        auto& view = editor->correlation;
        EXPECT_EQ (shownIn (view, { 0.0f, (float) view.getHeight() - 31.0f, (float) view.getWidth(), 22.0f }),
                   drawn (row.text, row.colour))
            << row.rho << " at " << row.amplitude;
    }
}

TEST_F (ReadoutSwitch, MorphFaderPercentageRoundsHalvesToEven)
{
    const struct
    {
        float morph;
        const char* text;
    } rows[] = { { 0.0f, "0 %" },    { 0.004f, "0 %" },    { 0.006f, "1 %" },  { 0.125f, "12 %" }, // 12.5: to the even 12
                 { 0.375f, "38 %" }, { 0.625f, "62 %" },   { 0.494f, "49 %" }, { 0.506f, "51 %" },
                 { 0.994f, "99 %" }, { 0.996f, "100 %" }, { 1.0f, "100 %" } };
    auto& slider = editor->morphSlider;
    for (const auto& row : rows)
    {
        set ("morph", row.morph);
        settle();
        EXPECT_EQ (shownIn (slider, { 0.0f, 15.0f, 112.0f, 32.0f }), drawn (row.text, desk::ink)) << row.morph;
    }
}

TEST_F (ReadoutSwitch, StatusKaputtPieceAroundItsFloorAndHalves)
{
    // Above 0.005: "kaputt " and 100 K rounded to a whole number, halves to even.
    const struct
    {
        float kaputt;
        const char* piece;
    } rows[] = { { 0.0f, "" },
                 { 0.0049f, "" },
                 { 0.0051f, "kaputt 1 %" },
                 { 0.0149f, "kaputt 1 %" },
                 { 0.0151f, "kaputt 2 %" },
                 { 0.125f, "kaputt 12 %" },
                 { 0.375f, "kaputt 38 %" },
                 { 0.994f, "kaputt 99 %" },
                 { 0.996f, "kaputt 100 %" },
                 { 1.0f, "kaputt 100 %" } };
    for (const auto& row : rows)
    {
        set ("kaputt", row.kaputt);
        settle();
        EXPECT_EQ (statusPiece ("kaputt"), juce::String (row.piece)) << row.kaputt;
    }
}

TEST_F (ReadoutSwitch, StatusMorphPieceAndLitCountAlongTheFader)
{
    // With the squash off in the other sound: the morph piece inside 0.005 .. 0.995, and the
    // squash counted as lit while its heard on-level 1 - morph is above 0.5.
    storeOtherWithoutSquash();
    const struct
    {
        float morph;
        const char* piece;
        const char* lit;
    } rows[] = { { 0.0049f, "", "6 of 8 lit" },        { 0.0051f, "morph 1 %", "6 of 8 lit" },
                 { 0.494f, "morph 49 %", "6 of 8 lit" }, { 0.506f, "morph 51 %", "5 of 8 lit" },
                 { 0.9949f, "morph 99 %", "5 of 8 lit" }, { 0.9951f, "", "5 of 8 lit" } };
    for (const auto& row : rows)
    {
        set ("morph", row.morph);
        settle();
        ASSERT_EQ (processor->presets.getSlot(), 0);
        EXPECT_EQ (statusPiece ("morph"), juce::String (row.piece)) << row.morph;
        EXPECT_TRUE (editor->infoLine.text.startsWith (row.lit)) << row.morph << ": " << editor->infoLine.text;
    }
}

TEST_F (ReadoutSwitch, StatusMatchPieceAroundItsSigns)
{
    // "+" above 0.05 dB, "−" below -0.05 dB, nothing between; the magnitude with one decimal.
    // The engine's match gain has a floor of -60 dB.
    set ("outMatch", 1.0f);
    const struct
    {
        float gain;
        juce::String piece;
    } rows[] = { { -60.0f, "match " + minus + "60.0 dB" }, { -0.06f, "match " + minus + "0.1 dB" }, { -0.04f, "match 0.0 dB" },
                 { 0.0f, "match 0.0 dB" },                 { 0.04f, "match 0.0 dB" },                { 0.06f, "match +0.1 dB" },
                 { 9.94f, "match +9.9 dB" },               { 9.96f, "match +10.0 dB" } };
    for (const auto& row : rows)
    {
        readout().matchGainDb.store (row.gain);
        settle();
        EXPECT_EQ (statusPiece ("match"), row.piece) << row.gain;
    }
}

TEST_F (ReadoutSwitch, AutoMorphOriginAroundBarLinesAndWholeBeats)
{
    // "bar " and the bar; ", beat " and the beat when more than 0.001 quarter notes into the bar:
    // whole within 0.001 of a whole beat, else with two decimals. A position within a millionth
    // of a bar below a bar line counts as on it, and so does one whose beat would read as one past
    // the bar's last.
    set ("morphAuto", 1.0f);
    const struct
    {
        float beatsPerBar;
        double ppq;
        const char* place;
    } rows[] = {
        { 4.0f, 8.0005, "bar 3" },
        { 4.0f, 8.0016, "bar 3, beat 1.00" },
        { 4.0f, 8.9986, "bar 3, beat 2.00" },
        { 4.0f, 8.9995, "bar 3, beat 2" },
        { 4.0f, 9.0005, "bar 3, beat 2" },
        { 4.0f, 9.0016, "bar 3, beat 2.00" },
        { 4.0f, 11.99, "bar 3, beat 4.99" },
        { 4.0f, 7.999997, "bar 3" },
        // Regression: just outside the millionth, a position within 0.001 of a whole beat read as
        // "bar 2, beat 5" and one within 0.005 as "bar 2, beat 5.00", one past the bar's last beat.
        { 4.0f, 7.99999, "bar 3" },
        { 4.0f, 7.9951, "bar 3" },
        { 4.0f, 7.9949, "bar 2, beat 4.99" },
        { 3.0f, 5.9999, "bar 3" },
        { 4.0f, -0.5, "bar 0, beat 4.50" },
        { 3.0f, 5.25, "bar 2, beat 3.25" },
        { 0.5f, 2.5, "bar 3, beat 1.50" }, // fewer than one beat per bar counts as one
    };
    for (const auto& row : rows)
    {
        readout().beatsPerBar.store (row.beatsPerBar);
        processor->setMorphOrigin (row.ppq);
        settle();
        const auto piece = statusPiece ("morph auto");
        EXPECT_TRUE (piece.endsWith (juce::String (" (A at ") + row.place + ")")) << row.ppq << ": " << piece;
    }
}

TEST_F (ReadoutSwitch, SpectrumScaleLabelsSwitchToKiloAtAThousand)
{
    auto& spectrum = editor->spectrum;
    const float w = (float) spectrum.getWidth(), h = (float) spectrum.getHeight();
    const auto texts = [&] (juce::Rectangle<float> area)
    {
        juce::StringArray shown;
        for (const auto& d : drawnIn (spectrum, area))
            shown.add (d.text.removeCharacters (" "));
        return shown.joinIntoString (" ");
    };
    // Below 1000 Hz the number, from 1000 Hz the thousands and "k"; left to right under the plot.
    EXPECT_EQ (texts ({ 30.0f, h - 14.0f, w - 30.0f, 11.0f }), "50 100 200 500 1k 2k 5k 10k");
    // The level labels top to bottom on the right: only the first names its unit.
    EXPECT_EQ (texts ({ w - 60.0f, 20.0f, 60.0f, h - 38.0f }), minus + "24dB " + minus + "48 " + minus + "72"); // "−24 dB", read without its blank
}
} // namespace
