/*
 * Connects the golden identity to a live processor, whichever host it is reached through. The
 * identity is read once, and its parameter order is the index shared by everything here: entry i
 * of the found parameters belongs to golden parameter i. Setting a value goes from ID to index to
 * parameter object, then converts with the object's own range if it has one, else with the golden
 * range.
 */
#include "conformance/Subject.h"

#include "conformance/BuildSettings.h"

namespace cskl::conformance
{
juce::String toString (Host host)
{
    switch (host)
    {
        case Host::inProcess: return "InProcess";
        case Host::vst3: return "VST3";
        case Host::lv2: return "LV2";
    }
    return {};
}

float Subject::normalised (const GoldenParameter& parameter, float value) const
{
    // The branches differ for a skewed range: jmap ignores the skew, so 5 in 0..20 is 0.25 for LV2
    // whatever the skew.
    if (host == Host::lv2)
        return juce::jmap (value, parameter.range.start, parameter.range.end, 0.0f, 1.0f);
    return parameter.range.convertTo0to1 (value);
}

const GoldenIdentity& goldenIdentity()
{
    // Built on the first call only, so a missing file is reported once and then read as empty
    // text.
    static const GoldenIdentity identity = []
    {
        const auto& file = buildSettings().goldenFile;
        if (! file.existsAsFile())
            std::fprintf (stderr, "No golden identity %s yet: the parameter checks find no parameters. See the README: "
                                  "\"Adding a product to the conformance suite\".\n", file.getFullPathName().toRawUTF8());
        return GoldenIdentity::fromText (file.loadFileAsString());
    }();
    return identity;
}

std::vector<juce::AudioProcessorParameter*> productParameters (const Subject& subject, juce::AudioProcessor& processor)
{
    const auto& golden = goldenIdentity().parameters;
    std::vector<juce::AudioProcessorParameter*> found (golden.size(), nullptr);

    auto matches = [&subject] (juce::AudioProcessorParameter& parameter, const GoldenParameter& wanted)
    {
        if (subject.host != Host::inProcess)
            return parameter.getName (1024) == wanted.name;
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter);
        return withId != nullptr && withId->getParameterID() == wanted.id;
    };

    for (auto* parameter : processor.getParameters())
    {
        for (size_t i = 0; i < golden.size(); ++i)
        {
            const bool same = matches (*parameter, golden[i]);
            // A filled slot is skipped, so two golden parameters sharing a name are matched in
            // turn: the first takes slot 0, the second slot 1.
            if (same && found[i] == nullptr)
            {
                found[i] = parameter;
                break;
            }
        }
    }
    return found;
}

void setParameter (const Subject& subject, juce::AudioProcessor& processor, const Setting& setting)
{
    const int index = goldenIdentity().indexOf (setting.id);
    auto* parameter = index >= 0 ? productParameters (subject, processor)[(size_t) index] : nullptr;
    // ASSERT_NE leaves only this function; the calling test records the failure and runs on.
    ASSERT_NE (parameter, nullptr) << "no parameter " << setting.id;

    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        parameter->setValueNotifyingHost (ranged->convertTo0to1 (setting.value));
    else
        parameter->setValueNotifyingHost (subject.normalised (goldenIdentity().parameters[(size_t) index], setting.value));
}

void PrintTo (const Subject& subject, std::ostream* out)
{
    *out << subject.product->name << " " << toString (subject.host);
}

std::string printSubject (const testing::TestParamInfo<Subject>& info)
{
    // Test names take letters, digits and underscores only: a blank in a product name goes.
    return (info.param.product->name.removeCharacters (" ") + "_" + toString (info.param.host)).toStdString();
}
} // namespace cskl::conformance
