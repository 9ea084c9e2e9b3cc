#include "sollweir/PluginProcessor.h"

#include "common/DenormalGuard.h"
#include "common/NonFiniteInput.h"
#include "common/UserFolders.h"
#include "sollweir/FactoryPresets.h"
#include "sollweir/PluginEditor.h"

namespace
{
// JUCE's LV2 build step loads the plug-in in this helper and builds a processor to describe it:
// that must leave the user's files alone.
bool isLv2DescriptionStep()
{
    return juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileNameWithoutExtension() == "juce_lv2_helper";
}
} // namespace

SollweirProcessor::SollweirProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      state (*this, nullptr, "Sollweir", slw::params::createLayout()),
      presets (state, cskl::presetFolder ("Sollweir"), sounds)
{
    // Presets saved under the product's older name move to the current folder.
    if (! isLv2DescriptionStep())
        slw::movePresetsFromOlderFolder (cskl::legacyUserFolder ("Audio/Presets/Caskerel/Sollwyre"), presets.folder);

    for (int i = 0; i < slw::params::count; ++i)
        settingValues[(size_t) i] = &parameterValues[slw::params::ids[(size_t) i]];
    copySettingsToEngine();

    // A preset loaded from the window tells the host; a program the host chose itself does not
    // (loadProgram never calls this).
    presets.onChange = [this] { updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true)); };

    openToCallbacks(); // shut since the guard was built, before any member
}

SollweirProcessor::~SollweirProcessor()
{
    shutToCallbacks();
}

void SollweirProcessor::copySettingsToEngine() noexcept
{
    const auto& v = settingValues;
    engine.settings = { v[0]->load(), v[1]->load(), v[2]->load(), v[3]->load(), v[4]->load(), v[5]->load() };
}

const juce::String SollweirProcessor::getName() const
{
    return "Sollweir";
}

void SollweirProcessor::prepareToPlay (double sampleRate, int)
{
    copySettingsToEngine();
    engine.prepare (sampleRate);
    prepared.store (true);
}

void SollweirProcessor::releaseResources() {}

void SollweirProcessor::reset()
{
    engine.reset();
}

void SollweirProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const cskl::AudioCallbackScope inAudioCallback;
    const cskl::ScopedDenormalGuard denormals;
    if (! prepared.load())
    {
        buffer.clear();
        return;
    }

    const int outputs = std::min (buffer.getNumChannels(), getTotalNumOutputChannels());
    const int running = std::min ({ getTotalNumInputChannels(), outputs, 2 });
    // A NaN from upstream would ring in the line and the filters for ever: heard as silence.
    for (int c = 0; c < running; ++c)
        cskl::zeroNonFinite (buffer.getWritePointer (c), buffer.getNumSamples());

    copySettingsToEngine();
    engine.process (buffer.getArrayOfWritePointers(), outputs, buffer.getNumSamples(),
                    std::min (getTotalNumInputChannels(), outputs));
}

void SollweirProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const cskl::AudioCallbackScope inAudioCallback;
    // The input passes unchanged; further outputs get the first channel (a mono input feeding a
    // stereo output is heard on both sides), or silence without an input.
    const int inputs = getTotalNumInputChannels();
    for (int c = inputs; c < buffer.getNumChannels(); ++c)
    {
        if (inputs > 0)
            buffer.copyFrom (c, 0, buffer, 0, 0, buffer.getNumSamples());
        else
            buffer.clear (c, 0, buffer.getNumSamples());
    }
}

double SollweirProcessor::getTailLengthSeconds() const
{
    return 0.5;
}

bool SollweirProcessor::acceptsMidi() const
{
    return false;
}

bool SollweirProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* SollweirProcessor::createEditor()
{
    return new SollweirEditor (*this);
}

bool SollweirProcessor::hasEditor() const
{
    return true;
}

int SollweirProcessor::getNumPrograms()
{
    return (int) slw::factoryPresets().size();
}

int SollweirProcessor::getCurrentProgram()
{
    // A host reads back the program it has just chosen, loaded or not.
    if (const int waiting = sounds.programWaiting(); waiting >= 0)
        return waiting;
    // A user preset is current even when a factory preset has the same name.
    const auto name = presets.getCurrentName();
    if (presets.isUserPreset (name))
        return -1;
    const auto& table = slw::factoryPresets();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name)
            return (int) i;
    return -1;
}

void SollweirProcessor::setCurrentProgram (int index)
{
    if (index >= 0 && index < getNumPrograms())
        sounds.chooseProgram (index);
}

void SollweirProcessor::loadProgram (int index)
{
    // The host chose it: no program-changed notice back to the host.
    presets.takeFactory (index);
}

void SollweirProcessor::showLoaded()
{
    presets.showName();
}

const juce::String SollweirProcessor::getProgramName (int index)
{
    return slw::Presets::getFactoryName (index);
}

void SollweirProcessor::changeProgramName (int, const juce::String&) {}

bool SollweirProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    if (input != juce::AudioChannelSet::mono() && input != juce::AudioChannelSet::stereo())
        return false;
    if (output == juce::AudioChannelSet::mono())
        return input == juce::AudioChannelSet::mono();
    return output == juce::AudioChannelSet::stereo();
}
