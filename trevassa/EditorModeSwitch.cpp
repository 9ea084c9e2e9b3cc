// Switching between the Easy and Pro pages so that the sound stays as it is: the carried values
// are written first and "mode" last, each as its own gesture, while the audio keeps running.
#include "tapedeck/processor/GestureWrite.h"
#include "trevassa/Parameters.h"
#include "trevassa/PluginEditor.h"

namespace
{
void setIfPresent (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float realValue)
{
    if (auto* parameter = tree.getParameter (id))
        setInOwnGesture (*parameter, realValue);
}
} // namespace

void TrevassaEditor::modeChanged (bool easy)
{
    // The page is read and carried over in one turn, so a host's load lands before or after it.
    const cskl::SoundLoader::Turn turn (processor.loads());
    const bool currentlyEasy = processor.easyRefs.mode() < 0.5f;

    if (easy && ! currentlyEasy)
        processor.switchToEasy();
    else if (! easy && currentlyEasy)
    {
        // What the Easy page makes of the tapes becomes their own Pro values.
        auto& tree = processor.getParameterTree();
        const auto mapping = processor.easyRefs.readMapping();
        const char* const suffixes[] = { "delay", "rate", "depth", "wow", "flutter" };

        for (const int tape : { 0, 1 })
        {
            const auto motion = mapping.tapeMotion (tape);
            const float values[] = { motion.delayMs, motion.rateHz, motion.depthMs, motion.wow, motion.flutter };
            for (size_t i = 0; i < std::size (suffixes); ++i)
                setIfPresent (tree, deckParameterId (tape == 0 ? 'l' : 'r', suffixes[i]), values[i]);
        }

        setIfPresent (tree, "mode", 1.0f);
    }

    showPage (easy);
}
