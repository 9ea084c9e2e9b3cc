/*
 * Builds the host parameters in layout order: the Tape L, Signal, Tape R and Easy groups, then the
 * output parameter. Both tapes come from one helper, told apart by their names, the letter 'l' or
 * 'r' and three numbers.
 */
#include "trevassa/Parameters.h"
#include "trevassa/PluginProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout TrevassaProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    addDeckGroup (layout, { "tapel", "Tape L", "L " }, 'l', 18.0f, 0.8f, -100.0f);

    auto signal = std::make_unique<juce::AudioProcessorParameterGroup> ("signal", "Signal", groupSeparator);
    signal->addChild (floatParameter ("s_drive", "Signal Drive", skewedRange (0.0f, 100.0f, 0.1f, 1.0f), 0.0f, pctAttr()));
    // By JUCE's skew formula -12 dB lies at half the travel: (48 / 66) ^ 2.1766 = 0.5.
    signal->addChild (floatParameter ("s_level", "Signal Level", skewedRange (-60.0f, 6.0f, 0.1f, 2.1766026f), 0.0f, dbAttr()));
    signal->addChild (boolParameter ("s_invert", "Signal Phase Invert"));
    signal->addChild (boolParameter ("s_mute", "Signal Mute"));
    // The move leaves the pointer null, so every child must be added before it.
    layout.add (std::move (signal));

    addDeckGroup (layout, { "taper", "Tape R", "R " }, 'r', 23.0f, 1.05f, 100.0f);

    auto easy = std::make_unique<juce::AudioProcessorParameterGroup> ("easy", "Easy", groupSeparator);
    addEasyMacros (*easy);
    easy->addChild (floatParameter ("offset", "Offset L/R", skewedRange (0.0f, 100.0f, 0.1f, 1.0f), 50.0f, pctAttr()));
    addTrims (*easy, movementTrims (0.0f));
    // These IDs must match easyTrimIds: setWithGesture skips an ID it cannot find, so switchToEasy
    // would silently lose that trim.
    addTrims (*easy, { { "r_delay_trim", "R Delay Trim", 120.0f },
                       { "r_rate_trim", "R Rate Trim", 2.0f },
                       { "r_depth_trim", "R Depth Trim", 2.0f },
                       { "r_wow_trim", "R Wow Trim", 200.0f },
                       { "r_flutter_trim", "R Flutter Trim", 200.0f } });
    layout.add (std::move (easy));

    layout.add (outputParameter());
    return layout;
}
