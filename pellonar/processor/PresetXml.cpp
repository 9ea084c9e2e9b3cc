/*
 * Carries a sound between the parameter tree, preset XML and a comparison key. soundXml walks the
 * processor's parameters into an element, readSound turns such an element back into ids and
 * values, and soundOnly parses text itself and boils it down to one sorted string. The functions
 * share no state and change no parameter.
 */
#include "PresetXml.h"

#include "Presets.h"
#include "common/FiniteNumber.h"
#include "common/SafeXml.h"

#include <limits>

namespace pln
{

std::unique_ptr<juce::XmlElement> soundXml(const juce::AudioProcessorValueTreeState& tree, const juce::String& name)
{
    auto root = std::make_unique<juce::XmlElement>("PellonarPreset");
    root->setAttribute("name", name);
    root->setAttribute("version", "1.0");
    for (auto* parameter : tree.processor.getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr || Presets::isSetupParameter(ranged->getParameterID()))
            continue;
        auto* child = root->createNewChildElement("PARAM");
        child->setAttribute("id", ranged->getParameterID());
        // The raw value is in the parameter's own units, not the host's 0 to 1 range.
        child->setAttribute("value", static_cast<double>(tree.getRawParameterValue(ranged->getParameterID())->load()));
    }
    return root;
}

juce::String soundOnly(const juce::String& text)
{
    const auto root = cskl::parseXmlSafely(text);
    if (root == nullptr)
        return {};
    juce::StringArray entries;
    for (const auto* child : root->getChildIterator())
    {
        if (!cskl::tagNameIs(*child, "PARAM"))
            continue;
        const double value = cskl::parseFiniteOr(child->getStringAttribute("value"), 0.0);
        entries.add(child->getStringAttribute("id") + "=" + juce::String(value, 4));
    }
    // Sorting makes the key independent of document order: "mix" 0.5 before "kaputt" 0.25 still
    // gives "kaputt=0.2500;mix=0.5000". Unlike readSound, a repeated id keeps both of its entries.
    entries.sort(false);
    return entries.joinIntoString(";");
}

namespace presetxml
{

juce::NamedValueSet readSound(const juce::XmlElement& element)
{
    juce::NamedValueSet sound;
    for (const auto* child : element.getChildIterator())
    {
        if (!cskl::tagNameIs(*child, "PARAM"))
            continue;
        const auto id = child->getStringAttribute("id");
        // The id becomes a juce::Identifier in the set, which must not be empty.
        if (id.isEmpty())
            continue;
        sound.set(id, cskl::parseFiniteOr(child->getStringAttribute("value"), 0.0));
    }
    return sound;
}

juce::String oneLine(const juce::XmlElement& element)
{
    return element.toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

juce::String fileText(const juce::XmlElement& element)
{
    return element.toString();
}

int leadingWholeNumber(const juce::String& text, int fallback)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    // A sign with no digit behind it, as in "-" or "+x", also ends here.
    if (!p.isDigit())
        return fallback;
    long long value = 0;
    // Digits past the cap are stepped over but not added, so value stays at or below
    // 99,999,999,999 and cannot overflow. That is still far outside the int range, so fourteen
    // nines end at 2147483647 after the limit below.
    for (; p.isDigit(); ++p)
        if (value < 10'000'000'000LL)
            value = value * 10 + (*p - '0');
    value = negative ? -value : value;
    return static_cast<int>(juce::jlimit<long long>(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value));
}

const juce::XmlElement* childTagged(const juce::XmlElement& element, const juce::String& tag)
{
    for (const auto* child : element.getChildIterator())
        if (cskl::tagNameIs(*child, tag))
            return child;
    return nullptr;
}

} // namespace presetxml

} // namespace pln
