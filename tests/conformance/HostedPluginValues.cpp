// What the plug-in itself holds behind a hosted instance, read from what the host saves.
#include "conformance/HostedPluginValues.h"

#include "conformance/MessagePump.h"

#include <algorithm>

namespace cskl::conformance
{
// The plug-in's own state inside what JUCE's host saves: the VST3 component's data (which the
// wrapper ends with data of its own, after the plug-in's length-prefixed blob), or the LV2 state
// string, both in JUCE's base64 form.
juce::MemoryBlock pluginsOwnState (Host host, const juce::MemoryBlock& saved)
{
    // Stays empty when the saved data has no matching element or marker. For LV2 it is what stands
    // between the marker and the next quote: StateString> "abc" gives abc.
    juce::String text;
    if (host == Host::vst3)
    {
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()))
            if (const auto* component = xml->getChildByName ("IComponent"))
                text = component->getAllSubText().trim();
    }
    else if (host == Host::lv2)
        text = juce::String::createStringFromData (saved.getData(), (int) saved.getSize())
                   .fromFirstOccurrenceOf ("StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    else
        return saved;
    // JUCE's own form, a byte count and a dot before the characters, which a standard base64
    // decoder does not read.
    juce::MemoryBlock blob;
    blob.fromBase64Encoding (text);
    return blob;
}

BuiltInProduct::BuiltInProduct (const Product& p) : product (p), processor (createPluginFilter())
{
    // Built from the member reference, so the Product passed in must outlive this object.
    own = productParameters (Subject { &product, Host::inProcess }, *processor);
}

ProgramValues BuiltInProduct::program (int index) const
{
    return programValues (product, *processor, own, index);
}

PluginsOwnValues::PluginsOwnValues (const Product& p, Host h) : product (p), host (h), reference (createPluginFilter())
{
    if (reference != nullptr)
        parameters = productParameters (Subject { &product, Host::inProcess }, *reference);
}

ProgramValues PluginsOwnValues::of (const juce::MemoryBlock& saved)
{
    // Needs ready() to be true, as the instance is dereferenced here. That one instance serves
    // each call, so a restore replaces what the previous one left.
    restore (*reference, pluginsOwnState (host, saved));
    // Mirrors change only when the instance's timer runs; read at once, they could still show the
    // values from before this restore.
    if (! product.mirrorParameters.empty())
        pumpMessages (200);
    auto ignoring = notSetByProgram (product, parameters);
    ignoring.insert (ignoring.end(), product.randomTriggers.begin(), product.randomTriggers.end());
    return { valuesOf (parameters), ignoring };
}

::testing::AssertionResult same (const ProgramValues& actual, const ProgramValues& expected)
{
    juce::StringArray differences;
    const auto& golden = goldenIdentity().parameters;
    auto ignored = [&] (const juce::String& id)
    {
        // An ID on either side's list is enough to leave the parameter out, so the order of the
        // two arguments does not matter here.
        return std::find (actual.ignoring.begin(), actual.ignoring.end(), id) != actual.ignoring.end()
               || std::find (expected.ignoring.begin(), expected.ignoring.end(), id) != expected.ignoring.end();
    };
    // Index i means the same parameter in the golden list and in both value lists, and the
    // shortest of the three ends the loop. The comparison is exact while the message shows six
    // decimals, so 0.5 against the next float above it fails with both printed as 0.500000.
    for (size_t i = 0; i < golden.size() && i < actual.values.size() && i < expected.values.size(); ++i)
        if (! ignored (golden[i].id) && actual.values[i] != expected.values[i])
            differences.add (golden[i].id + " is " + juce::String (actual.values[i], 6) + " instead of "
                             + juce::String (expected.values[i], 6));
    if (differences.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences.joinIntoString ("; ");
}
} // namespace cskl::conformance
