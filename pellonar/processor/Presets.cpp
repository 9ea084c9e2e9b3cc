/*
 * Moves sounds between the factory table, the parameters and the stored other slot. A factory load
 * builds complete value sets from the defaults, then either applies one to the parameters or hands
 * two to loadPair, which makes A heard and stores B as text. Parameter bursts run inside a
 * ScopedBusy, and the name is set after the values are in. Slot, other sound and name live in
 * StateProperties, so they are read back from there and not cached here.
 */
#include "Presets.h"

#include "FactoryPresets.h"
#include "PresetXml.h"
#include "ScopedHold.h"
#include "common/FiniteNumber.h"
#include "pellonar/engine/ChainOrder.h"

#include <array>
#include <cmath>

// The preset store's sounds, slots, names, factory loading and stepping. The text forms and the
// user preset files are in UserPresets.cpp.
namespace pln
{

namespace
{
const juce::Identifier kOther{"abOther"};
const juce::Identifier kSlot{"abSlot"};
const juce::Identifier kName{"presetName"};

bool inTable(int index)
{
    return index >= 0 && index < static_cast<int>(factoryPresets().size());
}

// Lays the pairs over what the set already holds: a known id gets the new value, an unknown one is
// added.
void setPairs(juce::NamedValueSet& sound, const std::vector<PresetPair>& pairs)
{
    for (const auto& [id, value] : pairs)
        sound.set(id, static_cast<double>(value));
}

void setOrder(juce::NamedValueSet& sound, const std::vector<int>& order)
{
    // The encoder takes exactly eight entries. A list of another length, such as an empty one,
    // leaves the order already in the set.
    if (order.size() == 8)
        sound.set("order", law::encodeOrder(std::span<const int, 8>(order.data(), 8)));
}
} // namespace

// The tree and the properties are held by reference and must outlive this object.
Presets::Presets(juce::AudioProcessorValueTreeState& t, StateProperties& p, juce::File f)
    : tree(t), folder(std::move(f)), properties(p)
{
}

juce::String Presets::getFactoryName(int index) const
{
    return inTable(index) ? juce::String(factoryPresets()[static_cast<std::size_t>(index)].name) : juce::String();
}

juce::String Presets::getFactoryCategory(int index) const
{
    return inTable(index) ? juce::String(factoryPresets()[static_cast<std::size_t>(index)].category) : juce::String();
}

juce::String Presets::getFactoryGroup(int index) const
{
    if (!inTable(index))
        return {};
    const auto& preset = factoryPresets()[static_cast<std::size_t>(index)];
    return juce::String(preset.category) + (preset.isMorph() ? " Morph" : "");
}

// The comparison is exact, so "mixMorph" is a setup parameter while "mix" belongs to the sound.
// soundXml uses the same test, which keeps saving and loading in step.
bool Presets::isSetupParameter(const juce::String& id)
{
    static constexpr std::array<const char*, 12> setup = {"output",       "input",     "kick",     "morph",
                                                          "morphSync",    "morphBars", "morphSeconds", "morphAuto",
                                                          "morphShape",   "mixMorph",  "outLimit", "outMatch"};
    for (const auto* name : setup)
        if (id == name)
            return true;
    return false;
}

juce::NamedValueSet Presets::defaults() const
{
    juce::NamedValueSet values;
    for (auto* parameter : tree.processor.getParameters())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter))
            values.set(ranged->getParameterID(), static_cast<double>(ranged->convertFrom0to1(ranged->getDefaultValue())));
    return values;
}

void Presets::apply(const juce::NamedValueSet& values, const juce::String& skip)
{
    // The audio thread keeps the sound it has until every value is in, not half of them.
    const ScopedBusy busy(onBusy);
    // A parameter missing from the set keeps its present value, so a caller that wants a full
    // replacement must pass a full set, as loadFactory does by starting from defaults().
    for (const auto& entry : values)
    {
        const auto id = entry.name.toString();
        if (isSetupParameter(id) || (skip.isNotEmpty() && id == skip))
            continue;
        auto* parameter = tree.getParameter(id);
        if (parameter == nullptr)
            continue;
        auto plain = static_cast<double>(entry.value);
        if (!std::isfinite(plain))
            plain = parameter->convertFrom0to1(parameter->getDefaultValue());
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(parameter->convertTo0to1(static_cast<float>(plain)));
        parameter->endChangeGesture();
    }
}

void Presets::setWithGesture(const juce::String& id, float plain)
{
    if (auto* parameter = tree.getParameter(id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
        parameter->endChangeGesture();
    }
}

void Presets::loadPair(const juce::NamedValueSet& a, const juce::NamedValueSet& b, const juce::String& name,
                       int glideSync, int glideBars, float glideSeconds, bool autoMorph, int autoShape)
{
    {
        // apply opens a ScopedBusy of its own inside this one, so onBusy hears true, true, false,
        // false. The receiver has to count the calls, since a plain flag would be cleared after
        // apply, before B and the glide settings are in.
        const ScopedBusy busy(onBusy);
        apply(a);

        juce::XmlElement other("PellonarPreset");
        other.setAttribute("name", name);
        other.setAttribute("version", "1.0");
        for (const auto& entry : b)
        {
            if (isSetupParameter(entry.name.toString()))
                continue;
            auto* child = other.createNewChildElement("PARAM");
            child->setAttribute("id", entry.name.toString());
            child->setAttribute("value", static_cast<double>(entry.value));
        }
        // A has just gone into the parameters, so slot 0 is the heard one and B becomes the stored
        // text.
        setSlots(0, presetxml::oneLine(other));

        // These are setup parameters, which apply passes over even when a set contains them, so
        // the pair's glide is set one by one.
        setWithGesture("morph", 0.0f);
        setWithGesture("morphSync", static_cast<float>(glideSync));
        setWithGesture("morphBars", static_cast<float>(glideBars));
        setWithGesture("morphSeconds", cskl::finiteOr(glideSeconds, 2.0f));
        setWithGesture("morphAuto", autoMorph ? 1.0f : 0.0f);
        setWithGesture("morphShape", static_cast<float>(autoShape));

        if (onPairLoaded)
            onPairLoaded();
    }
    setCurrentName(name);
    // Taken last, when both sounds and the slot are in place, so a later pairKey() can be compared
    // with the pair as loaded.
    loadedKey = pairKey();
}

void Presets::setSlots(int slot, const juce::String& otherText)
{
    // Setting what is already stored stays silent, so onOtherChanged means a real change.
    if (slot == getSlot() && getOther() == otherText)
        return;
    properties.set(kOther, otherText);
    properties.set(kSlot, slot == 1 ? 1 : 0);
    if (onOtherChanged)
        onOtherChanged();
}

int Presets::getSlot() const
{
    // Going through text reads a number 1 and a restored string "1" alike. A missing or unreadable
    // value counts as slot A.
    return cskl::parseFiniteOr(properties.get(kSlot).toString(), 0.0) == 1.0 ? 1 : 0;
}

juce::String Presets::getOther() const
{
    return properties.get(kOther).toString();
}

void Presets::setActive(int slot)
{
    const int wanted = slot == 1 ? 1 : 0;
    if (wanted == getSlot())
        return;

    const ScopedBusy busy(onBusy);
    const auto other = getOther();
    // The heard sound must be captured before fromText overwrites the parameters. With X heard in
    // A and Y stored, setActive(1) loads Y and stores X. When nothing is stored, the parameters
    // stay and both slots end up with the heard sound.
    const auto heard = toText();
    if (other.isNotEmpty())
    {
        // Unless mixMorph is on, "mix" is skipped and keeps its value across the switch.
        const auto* mixMorph = tree.getRawParameterValue("mixMorph");
        fromText(other, {}, mixMorph != nullptr && mixMorph->load() > 0.5f ? juce::String() : juce::String("mix"));
    }
    setSlots(wanted, heard);
}

void Presets::setCurrentName(const juce::String& name)
{
    properties.set(kName, name);
    // Done before the callback, so a listener that asks isKnownUserName gets the answer for the
    // new name.
    learnWhetherUserName(name);
    if (onNameChanged)
        onNameChanged();
}

juce::String Presets::getCurrentName() const
{
    // Only a missing property falls back to the first factory name; a stored empty name is
    // returned as empty.
    if (!properties.has(kName))
        return getFactoryName(0);
    const auto name = properties.get(kName).toString();
    // Two stored names are reported under another name while the property keeps its text, so read
    // the name through this method and not from the property.
    if (name == "Kick Me Harder")
        return "Shake Me Harder";
    if (name == "Calm Before the Kick")
        return "Calm Before the Shake";
    return name;
}

void Presets::loadFactory(int index)
{
    if (!inTable(index))
        return;
    const auto& preset = factoryPresets()[static_cast<std::size_t>(index)];

    auto a = defaults();
    setPairs(a, preset.aPairs);
    setOrder(a, preset.aOrder);

    // A plain preset replaces only the heard sound; the slot, the other sound and the glide
    // settings stay as they are.
    if (!preset.isMorph())
    {
        apply(a);
        setCurrentName(preset.name);
        return;
    }

    // B starts either from the defaults or from the finished A, in which case bPairs need to list
    // only what differs from A.
    auto b = preset.bFromDefaults ? defaults() : a;
    setPairs(b, preset.bPairs);
    setOrder(b, preset.bOrder);
    loadPair(a, b, preset.name, 0, preset.glideBars, 2.0f, preset.autoMorph, 0);
}

int Presets::stepTarget(int direction, juce::String& userName) const
{
    juce::StringArray list;
    for (const auto& preset : factoryPresets())
        list.add(preset.name);
    const int factoryCount = list.size();
    const auto users = getUserNames();
    list.addArray(users);
    const int count = list.size();

    const auto current = getCurrentName();
    int position = -1;
    // A user preset may share a factory name, so it is looked up among the user names first and
    // steps from its own place. If the listing lacks the exact name, it counts as not found.
    if (current.isNotEmpty() && isUserPreset(current))
    {
        const int index = users.indexOf(current); // exact comparison
        position = index >= 0 ? factoryCount + index : -1;
    }
    else
    {
        position = list.indexOf(current);
    }

    int target = 0;
    // The second modulo lifts negative remainders: from position 0 by -1 in a list of 10, -1
    // becomes 9. A found position also means count is not 0.
    if (position >= 0)
        target = ((position + direction) % count + count) % count;
    else
        target = direction <= 0 ? count - 1 : 0;

    if (target < factoryCount)
        return target;
    userName = target < count ? list[target] : juce::String();
    return -1;
}

void Presets::step(int direction)
{
    juce::String userName;
    const int target = stepTarget(direction, userName);
    if (target < 0)
        loadUser(userName);
    else
        loadFactory(target);
}

} // namespace pln
