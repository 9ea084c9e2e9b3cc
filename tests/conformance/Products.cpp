// The registry: one entry per product. The build makes the conformance executables of every
// product with a plug-in target and tells them its name; the entry with that name says what to
// expect.
#include "conformance/BuildSettings.h"
#include "conformance/Product.h"

#include <cmath>

namespace cskl::conformance
{
namespace
{
const std::vector<Layout> stereoOutputMonoOrStereoInput { { 1, 2 }, { 2, 2 } };
const std::vector<Layout> monoOrStereo { { 1, 1 }, { 1, 2 }, { 2, 2 } };

// Layouts no product takes: surround buses and a disabled output.
const std::vector<Layout> neverAccepted { { 2, 0 }, { 6, 6 }, { 2, 6 }, { 6, 2 }, { 3, 3 } };

std::vector<Layout> plus (std::vector<Layout> layouts, const std::vector<Layout>& more)
{
    layouts.insert (layouts.end(), more.begin(), more.end());
    return layouts;
}

int roundHalfEven (double x) { return (int) std::nearbyint (x); }

// Pellonar's texts are made for reading (percent of a 0..1 value, hertz of a 0..1 frequency
// control, words, chain orders, a true minus sign); typed text is read by the framework, as the
// number at its start in the parameter's own units.
std::vector<UnreadableText> pellonarUnreadableTexts()
{
    std::vector<UnreadableText> texts;
    for (auto* id : { "tapeDrive", "tapeWear", "squashAmount", "squashPump", "phaseDepth", "echoRepeats", "spaceMix",
                      "panWidth", "rotorDrive", "kaputt", "mix" })
        texts.push_back ({ id, "shown in percent of a 0..1 value" });
    texts.push_back ({ "filterFreq", "shown in Hz or kHz of a 0..1 control" });
    texts.push_back ({ "spaceSize", "shown in seconds of a 0..1 control" });
    texts.push_back ({ "filterMove", "shown as Still, Play <n> or Sweep <n>" });
    texts.push_back ({ "rotorBalance", "shown as Even, Horn <n> or Drum <n>" });
    texts.push_back ({ "morph", "shown as A, B or A > B <n> %" });
    texts.push_back ({ "order", "shown as the chain of module names" });
    texts.push_back ({ "kick", "shown as Shake! or -" });
    texts.push_back ({ "mixMorph", "shown as Locked or Morphs" });
    for (auto* id : { "input", "output" })
        texts.push_back ({ id, "negative values shown with U+2212, which the number reading does not take" });
    return texts;
}
// Marquene Lauvrin's 24 slot values, "s1v1" .. "s6v4".
std::vector<juce::String> lauvrinSlotIds()
{
    std::vector<juce::String> ids;
    for (int slot = 1; slot <= 6; ++slot)
        for (int value = 1; value <= 4; ++value)
            ids.push_back ("s" + juce::String (slot) + "v" + juce::String (value));
    return ids;
}

std::vector<juce::String> lauvrinKeptByPrograms()
{
    auto ids = lauvrinSlotIds();
    ids.insert (ids.begin(), { "roll", "mutate" });
    return ids;
}

std::vector<UnreadableText> lauvrinUnreadableTexts()
{
    std::vector<UnreadableText> texts;
    for (auto& id : lauvrinSlotIds())
        texts.push_back ({ id, "shown as the effect's name, the value's label and its value in the effect's own units, "
                               "or - beyond the rack's count" });
    return texts;
}
} // namespace

const std::vector<Product>& allProducts()
{
    static const std::vector<Product> products {
        {
            .name = "Trevassa",
            .version = "1.1.0",
            .latencySamples = [] (double) { return 23; },
            .tailSeconds = 0.2,
            .acceptedLayouts = stereoOutputMonoOrStereoInput,
            .refusedLayouts = plus ({ { 0, 2 }, { 1, 1 }, { 2, 1 }, { 0, 1 } }, neverAccepted),
            // Both tapes muted: only the clean signal deck sounds, which adds just the alignment delay.
            .neutralSetting = { { "l_mute", 1 }, { "r_mute", 1 }, { "s_drive", 0 }, { "s_level", 0 },
                                { "s_invert", 0 }, { "s_mute", 0 }, { "output", 0 } },
            .unreadableTexts = {
                { "l_highcut", "shown in kHz, typed text is read as the leading number in Hz" },
                { "r_highcut", "shown in kHz, typed text is read as the leading number in Hz" },
                { "l_pan", "shown as C, L<n> or R<n>, typed text is read as the leading number" },
                { "r_pan", "shown as C, L<n> or R<n>, typed text is read as the leading number" } },
            .editorWidth = 1040,
            .editorHeight = 532,
        },
        {
            .name = "Brevinox",
            .version = "1.1.0",
            .latencySamples = [] (double) { return 23; },
            .tailSeconds = 0.2,
            .acceptedLayouts = monoOrStereo,
            .refusedLayouts = plus ({ { 0, 2 }, { 2, 1 }, { 0, 1 } }, neverAccepted),
            // Deck B muted and Deck A clean: the signal passes with just the decks' alignment delay.
            .neutralSetting = { { "b_mute", 1 }, { "a_mute", 0 }, { "a_delay", 0 }, { "a_depth", 0 }, { "a_wow", 0 },
                                { "a_flutter", 0 }, { "a_drive", 0 }, { "a_lowcut", 20 }, { "a_highcut", 20000 },
                                { "a_level", 0 }, { "a_pan", 0 }, { "a_invert", 0 }, { "spread", 0 }, { "output", 0 } },
            .unreadableTexts = {
                { "a_highcut", "shown in kHz, typed text is read as the leading number in Hz" },
                { "b_highcut", "shown in kHz, typed text is read as the leading number in Hz" },
                { "a_pan", "shown as C, L<n> or R<n>, typed text is read as the leading number" },
                { "b_pan", "shown as C, L<n> or R<n>, typed text is read as the leading number" } },
            .editorWidth = 940,
            .editorHeight = 532,
        },
        {
            .name = "Pellonar",
            .version = "1.0.0",
            // The tape's fixed delay (10 ms, at least 4 samples) plus the rotor's 4 samples.
            .latencySamples = [] (double rate) { return std::max (4, roundHalfEven (0.01 * (rate > 0 ? rate : 48000.0))) + 4; },
            .tailSeconds = 12.0,
            .acceptedLayouts = monoOrStereo,
            .refusedLayouts = plus ({ { 0, 2 }, { 0, 1 }, { 2, 1 } }, neverAccepted),
            // Mix 0 is the latency-aligned dry signal; gains at unity, no match or limiter.
            .neutralSetting = { { "mix", 0 }, { "input", 0 }, { "output", 0 }, { "outLimit", 0 },
                                { "outMatch", 0 }, { "morph", 0 }, { "mixMorph", 0 }, { "morphAuto", 0 },
                                { "kaputt", 0 }, { "accidents", 0 }, { "kick", 0 } },
            .unreadableTexts = pellonarUnreadableTexts(),
            // The setup parameters: presets never carry them; morph presets set the glide ones.
            .keptByPrograms = { "output", "input", "kick", "morph", "morphSync", "morphBars", "morphSeconds",
                                "morphAuto", "morphShape", "mixMorph", "outLimit", "outMatch" },
            .editorWidth = 1200,
            .editorHeight = 600,
        },
        {
            .name = "Dravenne",
            .version = "1.1.0",
            .latencySamples = [] (double) { return 0; },
            .tailSeconds = 4.0,
            .acceptedLayouts = monoOrStereo,
            .refusedLayouts = plus ({ { 0, 2 }, { 0, 1 }, { 2, 1 } }, neverAccepted),
            // Every stage off and the output at 0 dB: the chain passes its input bit for bit.
            .neutralSetting = { { "tone", 0 }, { "drive", 0 }, { "comp", 0 }, { "chorus", 0 }, { "double", 0 },
                                { "slap", 0 }, { "space", 0 }, { "comp_mix", 100 }, { "echo_mix", 100 },
                                { "space_mix", 100 }, { "output", 0 } },
            // Programs set the sound; the output level is the user's own.
            .keptByPrograms = { "output" },
            .editorWidth = 760,
            .editorHeight = 438,
        },
        {
            .name = "Sollweir",
            .version = "1.1",
            .latencySamples = [] (double) { return 0; },
            .tailSeconds = 0.5,
            .acceptedLayouts = monoOrStereo,
            .refusedLayouts = plus ({ { 0, 2 }, { 0, 1 }, { 2, 1 } }, neverAccepted),
            // Mix 0 at unity volume is the dry signal alone.
            .neutralSetting = { { "mix", 0 }, { "volume", 0.5f } },
            .unreadableTexts = {
                { "rate", "shown in Hz of a 0..1 control, typed text is read as the plain 0..1 value" },
                { "damp", "shown in ms or s of a 0..1 control, typed text is read as the plain 0..1 value" },
                { "depth", "shown in percent of a 0..1 value, typed text is read as the plain 0..1 value" },
                { "lpg", "shown in percent of a 0..1 value, typed text is read as the plain 0..1 value" },
                { "mix", "shown in percent of a 0..1 value, typed text is read as the plain 0..1 value" },
                { "volume", "shown in dB of a 0..1 control, typed text is read as the plain 0..1 value" } },
            // Presets never carry the volume, so changing presets keeps the output level.
            .keptByPrograms = { "volume" },
            .differsBetweenInstances = "every prepare starts a new random tide from a fresh seed",
            .editorWidth = 520,
            .editorHeight = 700,
        },
        {
            .name = "Wendraxa",
            .version = "1.0.0",
            .latencySamples = [] (double) { return 0; },
            .tailSeconds = 20.0,
            .acceptsMidi = true,
            .acceptedLayouts = stereoOutputMonoOrStereoInput,
            .refusedLayouts = plus ({ { 0, 2 }, { 1, 1 }, { 2, 1 }, { 0, 1 } }, neverAccepted),
            // Mix 0 is the dry signal after the input gain; the limiter off leaves an impulse whole.
            .neutralSetting = { { "mix", 0 }, { "inputGain", 0 }, { "outputGain", 0 }, { "limit", 0 },
                                { "pauseOnStop", 0 }, { "forget", 0 } },
            // The parameters presets never carry.
            .keptByPrograms = { "mix", "freeze", "forget", "sync", "seed", "randomSeed", "inputGain", "outputGain",
                                "limit", "pauseOnStop" },
            .resetByStateLoad = { { "forget", 0 } },
            .editorWidth = 1200,
            .editorHeight = 640,
        },
        {
            .name = "Marquene Lauvrin",
            .version = "1.1",
            .latencySamples = [] (double) { return 0; },
            .tailSeconds = 12.0,
            .acceptedLayouts = stereoOutputMonoOrStereoInput,
            .refusedLayouts = plus ({ { 0, 2 }, { 1, 1 }, { 2, 1 }, { 0, 1 } }, neverAccepted),
            .unreadableTexts = lauvrinUnreadableTexts(),
            // A program loads a rack: the triggers stay where they were and the slot values follow
            // the rack at the timer's next tick. The first program is not the rack a new instance
            // rolls, and a wrapper ignores choosing the current one, so states are not compared.
            .keptByPrograms = lauvrinKeptByPrograms(),
            // Every rack plays through the level match and the limiter, which cannot be switched off.
            .hasNeutralSetting = false,
            .randomTriggers = { "roll", "mutate" },
            // The slot values show the rack that the state carries, pushed by the 20 Hz timer.
            .mirrorParameters = lauvrinSlotIds(),
            .automationReachesStateAtNextBlock = true,
            // A new instance opens its window with the hood open.
            .editorWidth = 1200,
            .editorHeight = 640,
            .soundDrawnAtRandom = "a fresh instance rolls a random rack: its delays and shimmer may feed back past the fixed 12 s tail, a reversed or gated effect may be silent at first",
        },
    };
    return products;
}

const Product& productUnderTest()
{
    for (auto& product : allProducts())
        if (product.name == buildSettings().productName)
            return product;

    // A product without an entry cannot be checked: stop loudly rather than test nothing.
    std::fprintf (stderr, "No conformance entry for %s in tests/conformance/Products.cpp\n", buildSettings().productName.toRawUTF8());
    std::abort();
}
} // namespace cskl::conformance
