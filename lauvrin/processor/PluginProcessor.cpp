#include "PluginProcessor.h"

#include "common/FiniteNumber.h"
#include "common/FiniteTextParameters.h"
#include "lauvrin/editor/PluginEditor.h"
#include "lauvrin/engine/FxText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// The slot parameters' texts read only the published structure, so they are safe on any thread.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout(const LauvrinProcessor& processor)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(std::make_unique<cskl::BoolParameter>(juce::ParameterID {"roll", 1}, "Roll", false));
    layout.add(std::make_unique<cskl::BoolParameter>(juce::ParameterID {"mutate", 1}, "Mutate", false));
    for (int slot = 0; slot < lauvrin::Rack::kMaxSlots; ++slot)
    {
        for (int value = 0; value < 4; ++value)
        {
            const auto name = "Slot " + juce::String(slot + 1) + juce::String::fromUTF8(" \xc2\xb7 ") + "Value "
                              + juce::String(value + 1);
            // Typed text is read as a number; one that is not finite counts as the default.
            auto attributes =
                juce::AudioParameterFloatAttributes()
                    .withStringFromValueFunction(
                        [&processor, slot, value](float v, int) { return processor.slotValueText(slot, value, v); })
                    .withValueFromStringFunction(
                        [](const juce::String& text) { return cskl::finiteOr(text.getFloatValue(), 0.5f); });
            layout.add(std::make_unique<cskl::FloatParameter>(
                juce::ParameterID {LauvrinProcessor::slotParamId(slot, value), 1}, name,
                juce::NormalisableRange<float>(0.0f, 1.0f), 0.5f, attributes));
        }
    }
    return layout;
}

double secondsNow()
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

} // namespace

LauvrinProcessor::LauvrinProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "MarqueneLauvrin", createLayout(*this))
{
    random.setSeedRandomly();
    palette = lauvrin::Palette(random);

    rollParam = parameters.getRawParameterValue("roll");
    mutateParam = parameters.getRawParameterValue("mutate");
    for (int k = 0; k < kSlotParams; ++k)
    {
        slotParams[static_cast<std::size_t>(k)] = parameters.getRawParameterValue(slotParamId(k / 4, k % 4));
        jassert(slotParams[static_cast<std::size_t>(k)] != nullptr);
        const float initial = slotParams[static_cast<std::size_t>(k)]->load();
        lastSeen[static_cast<std::size_t>(k)].store(initial);
        replacedByRestore[static_cast<std::size_t>(k)].store(std::numeric_limits<float>::quiet_NaN());
    }

    {
        const juce::SpinLock::ScopedLockType lock(rackLock);
        rollLocked(random, secondsNow());
        heatLevel = 0.0f;
        lastRollTime = -100.0;
        hardLoad = true;
    }

    ticks.startTimerHz(20);
    openToCallbacks(); // shut since the guard was built, before any member
}

LauvrinProcessor::~LauvrinProcessor()
{
    // Shut for good: no callback runs on what goes from here on, and none is running.
    shutToCallbacks();
}

const juce::String LauvrinProcessor::getName() const
{
    return "Marquene Lauvrin";
}

double LauvrinProcessor::getTailLengthSeconds() const
{
    return 12.0;
}

bool LauvrinProcessor::acceptsMidi() const
{
    return false;
}

bool LauvrinProcessor::producesMidi() const
{
    return false;
}

bool LauvrinProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* LauvrinProcessor::createEditor()
{
    return new LauvrinEditor(*this);
}

bool LauvrinProcessor::hasEditor() const
{
    return true;
}

bool LauvrinProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo()
           && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

juce::String LauvrinProcessor::slotParamId(int slot, int value)
{
    return "s" + juce::String(slot + 1) + "v" + juce::String(value + 1);
}

juce::String LauvrinProcessor::slotValueText(int slot, int value, float normalised) const
{
    if (slot < 0 || slot >= rackView[0].load())
        return "-";
    const int type = std::clamp(rackView[static_cast<std::size_t>(1 + slot)].load(), 0, 15);
    const int variant = rackView[static_cast<std::size_t>(7 + slot)].load();
    const int m = std::clamp(value, 0, 3);
    const auto& entry = lauvrin::fxtext::entry(type);
    return juce::String(entry.name) + " " + juce::String(entry.label[m]).toLowerCase() + " "
           + lauvrin::fxtext::formatValue(type, variant, m, normalised);
}

void LauvrinProcessor::roll()
{
    const double now = secondsNow(); // read first: the heat counts from the tap
    {
        const cskl::SoundLoader::Turn turn(sounds);
        settleHistory();
        const auto before = rackCopy();
        appendUndo(before);
        {
            const juce::SpinLock::ScopedLockType lock(rackLock);
            rollLocked(random, now);
        }
        pushLoadedRack();
    }
    updateHostDisplay(ChangeDetails().withProgramChanged(true));
}

void LauvrinProcessor::timerCallback()
{
    if (needsSync.exchange(false))
        pushRackValues(false);
}

void LauvrinProcessor::syncParameters()
{
    pushRackValues(true);
}

void LauvrinProcessor::pushLoadedRack()
{
    if (juce::MessageManager::existsAndIsCurrentThread() && needsSync.exchange(false))
        pushRackValues(false);
}

void LauvrinProcessor::pushRackValues(bool overHostEdits)
{
    // One push or load at a time, whichever thread runs it: a push of an older rack never lands
    // between a newer one's values, and a host's load never returns before its values are in.
    const cskl::SoundLoader::Turn turn(sounds);
    // Copies of the rack, not a host's values: a program that waits for the message thread's poll
    // must not take them for values set after it.
    const cskl::SoundLoader::OwnWrites own(sounds);
    const auto copy = rackCopy();
    for (int k = 0; k < kSlotParams; ++k)
    {
        const int s = k / 4, m = k % 4;
        const auto index = static_cast<std::size_t>(k);
        auto* parameter = parameters.getParameter(slotParamId(s, m));
        // A value a host sent that is not a number is replaced, whatever the slot: beyond the
        // count by the value last exchanged there (and the framework's range check is not asked
        // about it, it would only assert).
        const bool nonFinite = !std::isfinite(slotParams[index]->load());
        if (s >= copy.numSlots)
        {
            if (nonFinite && parameter != nullptr)
                parameter->setValueNotifyingHost(lastSeen[index].load());
            continue;
        }
        if (!overHostEdits && hostValueWaiting(k).has_value())
            continue;
        const float value = copy.slots[s].value[m];
        if (parameter != nullptr && (nonFinite || std::abs(parameter->getValue() - value) > 1.0e-6f))
            parameter->setValueNotifyingHost(value);
        lastSeen[index].store(value);
    }
}

std::optional<float> LauvrinProcessor::hostValueWaiting(int k) const
{
    // A value the host has set since the last exchange is the host's, still on its way to the
    // rack; an old value passed back after a restore is not.
    const auto index = static_cast<std::size_t>(k);
    const float held = slotParams[index]->load();
    if (std::isfinite(held) && std::abs(held - lastSeen[index].load()) > 1.0e-5f
        && !(std::abs(held - replacedByRestore[index].load()) <= 1.0e-5f))
        return std::clamp(held, 0.0f, 1.0f);
    return std::nullopt;
}

lauvrin::Rack LauvrinProcessor::rackAsTheHostHasIt() const
{
    auto copy = rackCopy();
    for (int k = 0; k < 4 * copy.numSlots && k < kSlotParams; ++k)
        if (const auto value = hostValueWaiting(k))
            copy.slots[k / 4].value[k % 4] = *value;
    return copy;
}

lauvrin::Rack LauvrinProcessor::rackCopy() const
{
    const juce::SpinLock::ScopedLockType lock(rackLock);
    return rack;
}

LauvrinProcessor::CommitMarks LauvrinProcessor::commitMarks() const
{
    const juce::SpinLock::ScopedLockType lock(rackLock);
    return {structureCount, typeCount, nextGlide};
}

lauvrin::Settings LauvrinProcessor::settingsCopy() const
{
    const juce::SpinLock::ScopedLockType lock(rackLock);
    return settings;
}

juce::String LauvrinProcessor::presetNameCopy() const
{
    const juce::SpinLock::ScopedLockType lock(rackLock);
    return presetName;
}
