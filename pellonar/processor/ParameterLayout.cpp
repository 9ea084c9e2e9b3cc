/*
 * Builds the parameter list that the processor's tree is constructed with. createLayout walks the
 * parameters in host order and hands them to small helpers, which wrap the identifier, attach text
 * conversions where needed and give the finished object to the layout. Switches and floats take
 * their display text from PellonarProcessor::describe, while choices show their list entries. The
 * identifiers must match those in kHandleOrder, because the constructor fetches the audio thread's
 * values by these names; the order need not match. It all runs before the processor's own members
 * exist, so nothing here may depend on an instance.
 */
#include "PluginProcessor.h"

#include "ParameterIds.h"
#include "common/FiniteNumber.h"
#include "common/FiniteTextParameters.h"
#include "pellonar/engine/ChainOrder.h"

#include <memory>

// The 49 host parameters in the order the host shows them.
namespace
{

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using namespace pln::params;

juce::ParameterID idOf(const char* id)
{
    // The 1 is JUCE's version hint, shared by all parameters built here.
    return juce::ParameterID{id, 1};
}

// Copies one stored list out of the shared table: kEchoTimes{8, 10} gives entries 8 to 17, "1/16"
// to "1/1".
juce::StringArray listOf(ChoiceList list)
{
    juce::StringArray texts;
    for (int i = 0; i < list.size; ++i)
        texts.add(kChoiceTexts[list.first + i]);
    return texts;
}

// Takes the array by reference to exactly two texts, so a list of another length does not compile.
juce::StringArray listOf(const char* const (&texts)[2])
{
    return {texts[0], texts[1]};
}

void addSwitch(Layout& layout, const char* id, const juce::String& name, bool on)
{
    // The text function outlives this call, so it captures its own copy of the identifier.
    const juce::String key{id};
    auto attributes = juce::AudioParameterBoolAttributes().withStringFromValueFunction(
        [key](bool value, int) { return PellonarProcessor::describe(key, value ? 1.0f : 0.0f); });
    layout.add(std::make_unique<cskl::BoolParameter>(idOf(id), name, on, attributes));
}

void addFloat(Layout& layout, const char* id, const char* name, juce::NormalisableRange<float> range, float initial)
{
    const juce::String key{id};
    // Typed text is read as the number at its start; "nan" or "inf" gives the default, since the
    // range would let a NaN through to the engine.
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction([key](float value, int) { return PellonarProcessor::describe(key, value); })
                          .withValueFromStringFunction([initial](const juce::String& text)
                                                       { return cskl::finiteOr(text.getFloatValue(), initial); });
    layout.add(std::make_unique<cskl::FloatParameter>(idOf(id), name, range, initial, attributes));
}

// A range without a skew or a step: the knob runs linearly and continuously from start to end.
void addFloat(Layout& layout, const char* id, const char* name, float start, float end, float initial)
{
    addFloat(layout, id, name, juce::NormalisableRange<float>(start, end), initial);
}

// The initial value is an index into the list, counted from 0, not a text. Reordering a list
// therefore changes both the default and what a stored index means.
void addChoice(Layout& layout, const char* id, const char* name, const juce::StringArray& list, int initial)
{
    layout.add(std::make_unique<cskl::ChoiceParameter>(idOf(id), name, list, initial));
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout PellonarProcessor::createLayout()
{
    Layout layout;

    // The switches come first, in module index order, so they take host positions 0 to 7.
    for (int module = 0; module < 8; ++module)
        addSwitch(layout, kModuleSwitchIds[module], juce::String(kModuleNames[module]) + " on",
                  module != 3 && module != 7); // filter and rotor start off

    addFloat(layout, "tapeDrive", "Tape drive", 0.0f, 1.0f, 0.35f);
    addFloat(layout, "tapeWear", "Tape wow", 0.0f, 1.0f, 0.3f);
    addChoice(layout, "tapeAge", "Tape age", listOf(kTapeAges), 1);
    addFloat(layout, "squashAmount", "Squash", 0.0f, 1.0f, 0.4f);
    addFloat(layout, "squashPump", "Squash pump", 0.0f, 1.0f, 0.4f);
    addChoice(layout, "squashType", "Squash kind", listOf(kSquashKinds), 1);
    addFloat(layout, "phaseDepth", "Phase depth", 0.0f, 1.0f, 0.5f);
    addChoice(layout, "phaseRate", "Phase rate", listOf(kBarLengths), 3);
    addChoice(layout, "phaseType", "Phase type", listOf(kPhaseTypes), 0);
    addFloat(layout, "filterFreq", "Filter frequency", 0.0f, 1.0f, 0.5f);
    addFloat(layout, "filterMove", "Filter move", -1.0f, 1.0f, 0.5f);
    addChoice(layout, "filterRate", "Filter sweep", listOf(kBarLengths), 4);
    addChoice(layout, "filterType", "Filter kind", listOf(kFilterKinds), 1);
    // Index 6 of the echo times is table entry 8 + 6 = 14, the dotted quarter "1/4.".
    addChoice(layout, "echoTime", "Echo time", listOf(kEchoTimes), 6);
    addFloat(layout, "echoRepeats", "Echo repeats", 0.0f, 1.0f, 0.35f);
    addChoice(layout, "echoStereo", "Echo stereo", listOf(kEchoStereoModes), 0);
    addFloat(layout, "spaceSize", "Space time", 0.0f, 1.0f, 0.5f);
    addChoice(layout, "spaceType", "Space kind", listOf(kSpaceKinds), 1);
    addFloat(layout, "spaceMix", "Space mix", 0.0f, 1.0f, 0.3f);
    addFloat(layout, "panWidth", "Pan width", 0.0f, 1.0f, 0.5f);
    addChoice(layout, "panRate", "Pan rate", listOf(kBarLengths), 4);
    addChoice(layout, "panShape", "Pan shape", listOf(kPanShapes), 0);
    addChoice(layout, "rotorSpeed", "Rotor speed", listOf(kRotorSpeeds), 0);
    addFloat(layout, "rotorDrive", "Rotor drive", 0.0f, 1.0f, 0.3f);
    addFloat(layout, "rotorBalance", "Rotor balance", -1.0f, 1.0f, 0.0f);
    addFloat(layout, "kaputt", "Kaputt", 0.0f, 1.0f, 0.15f);
    addSwitch(layout, "kick", "Shake", false);
    addChoice(layout, "accidents", "Accidents", listOf(kAccidentRates), 0);

    // The upper bound of an integer parameter is inclusive, hence the count minus one.
    layout.add(std::make_unique<cskl::IntParameter>(
        idOf("order"), "Order", 0, pln::law::kOrderCodeCount - 1, pln::law::defaultOrder(),
        juce::AudioParameterIntAttributes().withStringFromValueFunction(
            [](int code, int) { return describe("order", static_cast<float>(code)); })));

    addFloat(layout, "mix", "Mix", 0.0f, 1.0f, 1.0f);
    addFloat(layout, "output", "Output", -12.0f, 12.0f, 0.0f);
    addFloat(layout, "input", "Input", -12.0f, 12.0f, 0.0f);
    addFloat(layout, "morph", "Morph A > B", 0.0f, 1.0f, 0.0f);
    addChoice(layout, "morphSync", "Morph glide", listOf(kGlideUnits), 0);

    // The seven lengths get their texts from describe, so the list cannot drift from what describe
    // shows for the same index. The default, index 2, is the third entry.
    juce::StringArray glideLengths;
    for (int i = 0; i <= 6; ++i)
        glideLengths.add(describe("morphBars", static_cast<float>(i)));
    addChoice(layout, "morphBars", "Morph glide bars", glideLengths, 2);

    // The skew that puts 2 s at the middle of the knob: ln 0.5 / ln((2 - 0.1) / (30 - 0.1)).
    addFloat(layout, "morphSeconds", "Morph glide seconds",
             juce::NormalisableRange<float>(0.1f, 30.0f, 0.0f, 0.2515043616f), 2.0f);
    addSwitch(layout, "morphAuto", "Morph auto", false);
    addSwitch(layout, "mixMorph", "Mix morphs", false);
    addSwitch(layout, "outLimit", "Output limiter", true);
    addSwitch(layout, "outMatch", "Output match", false);
    addChoice(layout, "morphShape", "Morph auto shape", listOf(kAutoShapes), 0);

    return layout;
}
