#include "PluginProcessor.h"

#include "Rounding.h"
#include "SoundFields.h"
#include "common/FiniteNumber.h"
#include "common/SafeXml.h"
#include "pellonar/engine/SoundBlend.h"

#include <algorithm>
#include <cmath>

// The A/B sound that is not heard: kept as preset text in the state, parsed into a snapshot for
// the editor and handed to the engine, which blends the two at the morph position.
namespace
{

// Reads the sound of a preset text on top of `sound`. False when the text is not a usable
// preset text (not XML, another root, no PARAM child). Values are outside input: a value that is
// not a finite number reads as 0, and each is held inside its parameter's range so that the
// engine never sees an index outside its tables.
bool readOtherSound(const juce::String& text, const juce::AudioProcessorValueTreeState& tree, pln::Settings& sound)
{
    const auto root = cskl::parseXmlSafely(text);
    if (root == nullptr || !cskl::tagNameIs(*root, "PellonarPreset"))
        return false;

    bool anyParam = false;
    for (const auto* child : root->getChildIterator())
        anyParam = anyParam || cskl::tagNameIs(*child, "PARAM");
    if (!anyParam)
        return false;

    for (const auto* child : root->getChildIterator())
    {
        if (!cskl::tagNameIs(*child, "PARAM"))
            continue;
        const auto id = child->getStringAttribute("id");
        const auto* parameter = tree.getParameter(id);
        if (parameter == nullptr)
            continue;
        const auto& range = parameter->getNormalisableRange();
        const auto value = std::clamp(static_cast<float>(cskl::parseFiniteOr(child->getStringAttribute("value"), 0.0)),
                                      range.start, range.end);

        bool found = false;
        for (int module = 0; module < 8 && !found; ++module)
        {
            if (id == pln::params::kModuleSwitchIds[module])
            {
                sound.*pln::kModuleSwitch[module] = value > 0.5f;
                found = true;
            }
        }
        if (found)
            continue;
        const auto key = id.toRawUTF8();
        if (const auto* field = pln::findFloatField(key))
            sound.*(field->field) = value;
        else if (const auto* whole = pln::findWholeField(key))
            sound.*(whole->field) = pln::roundHalfEven(value);
    }
    return true;
}

} // namespace

void PellonarProcessor::updateOther()
{
    auto sound = currentSettings();
    const bool usable = readOtherSound(presets.getOther(), tree, sound);
    const int slot = presets.getSlot();
    otherMailbox.post(sound, usable);
    engine.offerOther(sound, slot, usable);
}

void PellonarProcessor::setMorphOrigin(double origin)
{
    if (!std::isfinite(origin))
        origin = 0.0;
    if (origin != 0.0)
        properties.set("autoOrigin", origin);
    else
        properties.remove("autoOrigin");
    engine.autoOrigin.store(origin);
}

float PellonarProcessor::heardBlendPosition() const
{
    if (!hasOther)
        return 0.0f;
    using namespace pln::params;
    const bool automatic = rawValues[hMorphAuto]->load() > 0.5f;
    float position = automatic ? engine.readout.morphPosition.load() : rawValues[hMorph]->load();
    position = position == position ? std::clamp(position, 0.0f, 1.0f) : 0.0f;
    return presets.getSlot() == 1 ? 1.0f - position : position;
}

pln::Settings PellonarProcessor::heardSettings(std::span<float, 8> onWeights) const
{
    return pln::blend(currentSettings(), otherSettings, heardBlendPosition(), onWeights);
}

float PellonarProcessor::heardParameter(const juce::String& id) const
{
    float weights[8] = {};
    const auto heard = heardSettings(weights);
    const auto key = id.toRawUTF8();
    if (const auto* field = pln::findFloatField(key))
        return heard.*(field->field);
    if (const auto* whole = pln::findWholeField(key))
        return static_cast<float>(heard.*(whole->field));
    if (const auto* raw = tree.getRawParameterValue(id))
        return raw->load();
    return 0.0f;
}
