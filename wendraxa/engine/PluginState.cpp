#include "FactoryPresets.h"
#include "PluginProcessor.h"

#include "common/FiniteNumber.h"
#include "common/PluginStateXml.h"
#include "common/SafeXml.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The saved state: the parameter tree as XML in the framework's binary wrapper, with the
// processor's own values (editor look, learned MIDI, preset name and program, row switches) as
// attributes of the root. A state from a project is outside input: it is checked, size-capped
// and repaired before anything changes.
//
// A state or a program loads on the thread the host calls from, so what the host saves right
// after its call is what it loaded: the saved values live in the parameters, atomics and the
// locked preset name, which getStateInformation reads directly. The window takes the load over
// in showLoaded, on the message thread.
namespace
{
constexpr const char* kTreeType = "WendraxaParams";
constexpr const char* kRowKeys[wnd::dsp::kRowCount] = { "shuffle", "reverse", "pitch", "stretch", "shape" };

int positionOf(const juce::Array<juce::AudioProcessorParameter*>& list, const juce::String& id)
{
    for (int i = 0; i < list.size(); ++i)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(list[i]); ranged != nullptr && ranged->getParameterID() == id)
            return i;
    return -1;
}

// An attribute as a whole number: missing or not a finite number gives fallback.
int wholeNumber(const juce::XmlElement& root, const char* name, int fallback)
{
    if (!root.hasAttribute(name))
        return fallback;
    const double value = cskl::parseFiniteOr(root.getStringAttribute(name), fallback);
    return static_cast<int>(std::clamp(std::trunc(value), -2147483647.0, 2147483647.0));
}

// Gives every PARAM child the tag the tree looks for and puts the default in place of a value
// that is not a finite number.
void repairParameters(juce::XmlElement& root, juce::AudioProcessorValueTreeState& tree)
{
    for (auto* child : root.getChildIterator())
    {
        if (!cskl::tagNameIs(*child, "PARAM"))
            continue;
        child->setTagName("PARAM");
        auto* parameter = tree.getParameter(child->getStringAttribute("id"));
        if (parameter == nullptr || !child->hasAttribute("value"))
            continue;
        const double fallback = parameter->convertFrom0to1(parameter->getDefaultValue());
        child->setAttribute("value", cskl::parseFiniteOr(child->getStringAttribute("value"), fallback));
    }
}

std::unique_ptr<juce::XmlElement> xmlFromState(const void* data, int sizeInBytes)
{
    static constexpr char kMagic[4] = { 'V', 'C', '2', '!' };
    if (data == nullptr || sizeInBytes < 9)
        return nullptr;
    const auto* bytes = static_cast<const char*>(data);
    if (std::memcmp(bytes, kMagic, sizeof(kMagic)) != 0)
        return nullptr;
    const auto storedLength = static_cast<juce::int32>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (storedLength <= 0)
        return nullptr;
    const auto length = std::min(storedLength, sizeInBytes - 8);
    return cskl::parseXmlSafely(bytes + 8, static_cast<size_t>(length));
}
} // namespace

juce::String WendraxaProcessor::getPresetName() const
{
    const std::lock_guard<std::mutex> lock(presetNameLock);
    return presetName;
}

void WendraxaProcessor::setPresetName(const juce::String& name)
{
    const std::lock_guard<std::mutex> lock(presetNameLock);
    presetName = name;
}

void WendraxaProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    auto state = parameters.copyState();
    state.setProperty("version", "1.0", nullptr);
    state.setProperty("hood", hoodOpen.load(), nullptr);
    state.setProperty("look", look.load(), nullptr);

    juce::StringArray midi;
    const auto& list = getParameters();
    for (int c = 0; c < kControllers; ++c)
    {
        const int position = ccMap[static_cast<size_t>(c)].load();
        if (position >= 0 && position < list.size())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(list[position]))
                midi.add(juce::String(c) + "=" + ranged->getParameterID());
    }
    state.setProperty("midi", midi.joinIntoString(","), nullptr);
    state.setProperty("freezeNote", freezeNote.load(), nullptr);
    state.setProperty("preset", getPresetName(), nullptr);
    state.setProperty("program", currentProgram.load(), nullptr);
    for (int row = 0; row < wnd::dsp::kRowCount; ++row)
    {
        state.setProperty(juce::String("mute_") + kRowKeys[row], mute[row].load(), nullptr);
        state.setProperty(juce::String("solo_") + kRowKeys[row], solo[row].load(), nullptr);
    }
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destination);
}

void WendraxaProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    sounds.restore(data, sizeInBytes);
}

void WendraxaProcessor::restoreState(const void* data, int sizeInBytes)
{
    auto xml = xmlFromState(data, sizeInBytes);
    if (xml == nullptr || !cskl::tagNameIs(*xml, kTreeType))
        return;
    repairParameters(*xml, parameters);
    // The parameters alone: the parameter tree belongs to the message thread and takes the values
    // over there, and this may run on a host's thread.
    cskl::setParametersFrom(cskl::repairedParameterTree(juce::ValueTree::fromXml(*xml), kTreeType, parameters),
                            parameters);

    const auto& root = *xml;
    // The flags are read as the framework reads a bool: "1" as written, and the words "true"
    // and "false" that another writer may use.
    hoodOpen.exchange(root.getBoolAttribute("hood", true));
    look.exchange(std::clamp(wholeNumber(root, "look", 0), 0, 2));

    for (auto& entry : ccMap)
        entry.exchange(-1);
    const auto& list = getParameters();
    for (const auto& item : juce::StringArray::fromTokens(root.getStringAttribute("midi"), ",", ""))
    {
        if (!item.containsChar('='))
            continue;
        const int controller = item.upToFirstOccurrenceOf("=", false, false).getIntValue();
        const int position = positionOf(list, item.fromFirstOccurrenceOf("=", false, false));
        if (position >= 0 && controller >= 0 && controller < kControllers)
            ccMap[static_cast<size_t>(controller)].exchange(position);
    }

    // A note outside the MIDI range would never be played: it reads as none.
    freezeNote.exchange(std::clamp(wholeNumber(root, "freezeNote", -1), -1, 127));
    setPresetName(root.getStringAttribute("preset", "Conversation"));
    currentProgram = std::clamp(wholeNumber(root, "program", 0), 0, getNumPrograms() - 1);
    for (int row = 0; row < wnd::dsp::kRowCount; ++row)
    {
        mute[row].exchange(root.getBoolAttribute(juce::String("mute_") + kRowKeys[row], false));
        solo[row].exchange(root.getBoolAttribute(juce::String("solo_") + kRowKeys[row], false));
    }

    // A state saved while Forget was held never comes back pressed.
    if (auto* forget = parameters.getParameter("forget"))
        forget->setValueNotifyingHost(0.0f);
}

int WendraxaProcessor::getNumPrograms()
{
    return static_cast<int>(wnd::presets::factory().size());
}

const juce::String WendraxaProcessor::getProgramName(int index)
{
    const auto& table = wnd::presets::factory();
    if (index < 0 || index >= static_cast<int>(table.size()))
        return {};
    return table[static_cast<size_t>(index)].name;
}

int WendraxaProcessor::getCurrentProgram()
{
    // A host reads back the program it has just chosen, loaded or not.
    if (const int waiting = sounds.programWaiting(); waiting >= 0)
        return waiting;
    return currentProgram.load();
}

void WendraxaProcessor::setCurrentProgram(int index)
{
    if (static_cast<unsigned>(index) < wnd::presets::factory().size())
        sounds.chooseProgram(index);
}

void WendraxaProcessor::loadProgram(int index)
{
    const auto& table = wnd::presets::factory();
    const auto& preset = table[static_cast<size_t>(index)];
    currentProgram = index;
    setPresetName(preset.name);

    // Every sound parameter a preset carries: its value in the preset, else its default.
    for (const auto& id : wnd::presets::carried())
    {
        auto* parameter = parameters.getParameter(id);
        if (parameter == nullptr)
            continue;
        float value = parameter->convertFrom0to1(parameter->getDefaultValue());
        for (const auto& [name, presetValue] : preset.values)
            if (id == name)
                value = presetValue;
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }
}
