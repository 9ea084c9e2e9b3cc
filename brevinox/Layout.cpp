/*
 * Builds the parameter layout that the processor's constructor hands to its base class. Both decks
 * go through the same helper and differ only in names, letter and two defaults: Deck A starts at 0
 * ms and 0.5 Hz, Deck B at 18 ms and 0.8 Hz. The Easy controls and the shared output stage follow.
 */
#include "brevinox/PluginProcessor.h"
#include "tapedeck/processor/DeckParameters.h"

namespace
{
    // Deck A is the signal, Deck B the double; any letter but 'a' names Deck B.
    void addDeck (juce::AudioProcessorValueTreeState::ParameterLayout& layout, char letter, float defaultDelayMs,
                  float defaultRateHz)
    {
        const DeckGroupNames names = letter == 'a' ? DeckGroupNames { "decka", "Deck A (Signal)", "A " }
                                                   : DeckGroupNames { "deckb", "Deck B (Double)", "B " };
        addDeckGroup (layout, names, letter, defaultDelayMs, defaultRateHz, 0.0f);
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout BrevinoxProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    addDeck (layout, 'a', 0.0f, 0.5f);
    addDeck (layout, 'b', 18.0f, 0.8f);

    auto easy = std::make_unique<juce::AudioProcessorParameterGroup> ("easy", "Easy", groupSeparator);
    addEasyMacros (*easy);
    addTrims (*easy, movementTrims (0.1f));
    layout.add (std::move (easy));

    // Held in percent; the processor multiplies it by 0.01, so 50 reaches the decks as 0.5.
    layout.add (floatParameter ("spread", "Stereo Spread", skewedRange (0.0f, 100.0f, 0.1f, 1.0f), 0.0f, pctAttr()));
    layout.add (outputParameter());
    return layout;
}
