/*
 * Supplies the two functions through which the shared triple knob shows Deck B's motion. Both run
 * the processor's own Easy mapping at each call, so the knob and its legend agree with what the
 * deck is given.
 */
#include "brevinox/editor/MacroKnob.h"

#include "brevinox/PluginProcessor.h"
#include "common/ShownParameterValue.h"

#include <cmath>

namespace brevinox
{
namespace
{
juce::String trimMark (float trim)
{
    // The small tolerance keeps float residue near zero from showing as a trim.
    return std::abs (trim) > 0.001f ? juce::String (" *") : juce::String();
}
} // namespace

TripleKnob::Variant deckBMotion (BrevinoxProcessor& processor)
{
    // Copies the parameter pointers, which the lambdas then keep; the processor must outlive the
    // knob.
    const auto refs = processor.easyRefs;
    auto* movement = processor.getParameterTree().getParameter ("movement");
    jassert (movement != nullptr);

    TripleKnob::Variant variant;
    variant.read = [refs]
    {
        const auto deckB = refs.mapDeckB();
        return TripleKnob::Reading { deckB.depth, deckB.rate, deckB.depth0, deckB.rate0, refs.depthTrim->load(), refs.rateTrim->load() };
    };
    variant.legendValues = [refs, movement]
    {
        const auto deckB = refs.mapDeckB();
        const double percent = std::nearbyint ((double) cskl::shownPlainValue (*movement));
        // Depth gets two decimals below 10 ms and one from there on: "2.35 ms", but "12.3 ms".
        return juce::StringArray { juce::String ((long long) percent) + " %",
                                   juce::String ((double) deckB.depth, deckB.depth < 10.0f ? 2 : 1) + " ms" + trimMark (refs.depthTrim->load()),
                                   juce::String ((double) deckB.rate, 2) + " Hz" + trimMark (refs.rateTrim->load()) };
    };
    variant.captions = { "MOVEMENT", "DEPTH", "RATE" };
    variant.movementResetTrims = { "wow_trim", "flutter_trim" };
    return variant;
}
} // namespace brevinox
