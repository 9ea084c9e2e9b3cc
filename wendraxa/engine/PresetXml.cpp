/*
 * Turns the carried parameters into one XML element and back. Writing goes through toXml, and
 * toText only serialises its result; text and file loads parse first and then share read, where a
 * failed parse arrives as a null root. Both directions walk the same carried() list, so an ID
 * added there is saved and loaded with no change here.
 */
#include "PresetXml.h"

#include "ParameterLayout.h"
#include "common/FiniteNumber.h"
#include "common/SafeXml.h"
#include "common/ShownParameterValue.h"

namespace wnd::presets
{

namespace
{
constexpr const char* kRoot = "WendraxaPreset";
}

std::unique_ptr<juce::XmlElement> toXml(const juce::AudioProcessorValueTreeState& tree)
{
    auto xml = std::make_unique<juce::XmlElement>(kRoot);
    xml->setAttribute("version", "1.0");
    for (const auto& id : carried())
        if (const auto* parameter = tree.getParameter(id))
        {
            // Widened to double, the text reads back as the same 32-bit value.
            const float plain = cskl::shownPlainValue(*parameter);
            xml->setAttribute(id, static_cast<double>(plain));
        }
    return xml;
}

juce::String toText(const juce::AudioProcessorValueTreeState& tree)
{
    return toXml(tree)->toString();
}

bool read(juce::AudioProcessorValueTreeState& tree, const juce::XmlElement* root)
{
    // The only refusal, and it comes before the first parameter is set, so false means the tree is
    // untouched.
    if (root == nullptr || !cskl::tagNameIs(*root, kRoot))
        return false;

    for (const auto& id : carried())
    {
        auto* parameter = tree.getParameter(id);
        if (parameter == nullptr)
            continue;
        const auto& range = parameter->getNormalisableRange();
        const double fallback = parameter->convertFrom0to1(parameter->getDefaultValue());
        // A missing attribute resets the parameter; unreadable text reads as 0 like any typed
        // number, only NaN and infinity fall back to the default.
        double value = fallback;
        if (root->hasAttribute(id))
            value = cskl::finiteOr(root->getStringAttribute(id).getDoubleValue(), fallback);
        // Clamped in plain units, before normalising: in a range of 0 to 10, a stored 25 becomes
        // 10 and reaches the parameter as 1.
        value = cskl::clampFinite(value, range.start, range.end, fallback);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(static_cast<float>(value)));
    }
    return true;
}

bool readText(juce::AudioProcessorValueTreeState& tree, const juce::String& text)
{
    const auto root = cskl::parseXmlSafely(text);
    return read(tree, root.get());
}

bool readFile(juce::AudioProcessorValueTreeState& tree, const juce::File& file)
{
    const auto root = cskl::parseXmlFileSafely(file);
    return read(tree, root.get());
}

} // namespace wnd::presets
