// Switching between the Easy and Pro pages so that Deck B sounds as it did: the carried values
// are written first and "mode" last, each as its own gesture, while the audio keeps running.
#include "brevinox/editor/PluginEditor.h"
#include "tapedeck/processor/GestureWrite.h"

namespace
{
void setIfPresent (juce::AudioProcessorValueTreeState& tree, const char* id, float realValue)
{
    if (auto* parameter = tree.getParameter (id))
        setInOwnGesture (*parameter, realValue);
}
} // namespace

void BrevinoxEditor::switchMode (bool easy)
{
    // The page is read and carried over in one turn, so a host's load lands before or after it.
    const cskl::SoundLoader::Turn turn (proc.loads());
    auto& tree = proc.getParameterTree();
    const bool currentlyEasy = proc.easyRefs.isEasy();

    if (easy && ! currentlyEasy)
    {
        // Delay and the four trims that make the Easy mapping give Deck B its Pro motion.
        const auto& b = proc.refsB;
        const float movement = proc.easyRefs.movement->load();
        const auto untrimmed = bvx::mapEasyDeckB (b.delay->load(), movement, 0.0f, 0.0f, 0.0f, 0.0f);
        const float m = juce::jlimit (0.0f, 1.0f, movement * 0.01f);

        setIfPresent (tree, "varispeed", untrimmed.delay);
        setIfPresent (tree, "rate_trim", bvx::easyRateRange.convertTo0to1 (b.rate->load())
                                             - bvx::normalisedPosition (bvx::easyRateRange, untrimmed.rate0));
        setIfPresent (tree, "depth_trim", bvx::easyDepthRange.convertTo0to1 (b.depth->load())
                                              - bvx::normalisedPosition (bvx::easyDepthRange, untrimmed.depth0));
        setIfPresent (tree, "wow_trim", b.wow->load() - 50.0f * m);
        setIfPresent (tree, "flutter_trim", b.flutter->load() - 35.0f * m);
        setIfPresent (tree, "mode", 0.0f);
    }
    else if (! easy && currentlyEasy)
    {
        // What the Easy page makes of Deck B becomes its own Pro values.
        const auto deckB = proc.easyRefs.mapDeckB();
        setIfPresent (tree, "b_delay", deckB.delay);
        setIfPresent (tree, "b_rate", deckB.rate);
        setIfPresent (tree, "b_depth", deckB.depth);
        setIfPresent (tree, "b_wow", deckB.wow);
        setIfPresent (tree, "b_flutter", deckB.flutter);
        setIfPresent (tree, "mode", 1.0f);
    }

    showPage (easy);
}
