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
} // namespace

const std::vector<Product>& allProducts()
{
    static const std::vector<Product> products {
        {
            .name = "Trevassa",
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
            .name = "Pellonar",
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
