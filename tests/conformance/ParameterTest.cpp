// Parameters as hosts use them: listed under unique IDs and names, defaults inside their ranges,
// value texts that read back to the value shown, and any value or text a host sends survived.
#include "conformance/ProcessorHelpers.h"

#include "support/ExpectedAssertions.h"

#include <cmath>
#include <limits>
#include <set>

namespace cskl::conformance
{
namespace
{
using Parameters = SubjectTest;

std::vector<juce::RangedAudioParameter*> rangedParameters (juce::AudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> ranged;
    for (auto* p : processor.getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (p))
            ranged.push_back (r);
    return ranged;
}

// The step of the number a text shows: 0.01 for "18.25 ms", 1 for "40 %", 0 when it shows none.
float resolutionOf (const juce::String& text)
{
    const int firstDigit = text.indexOfAnyOf ("0123456789");
    if (firstDigit < 0)
        return 0.0f;
    int end = firstDigit;
    while (end < text.length() && (juce::CharacterFunctions::isDigit (text[end]) || text[end] == '.'))
        ++end;
    const auto number = text.substring (firstDigit, end);
    const int point = number.indexOfChar ('.');
    return point < 0 ? 1.0f : std::pow (10.0f, -(float) (number.length() - point - 1));
}

bool inUnitRange (float v) { return std::isfinite (v) && v >= 0.0f && v <= 1.0f; }

TEST_P (Parameters, IdsAndNamesAreUniqueAndNotEmpty)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    ASSERT_FALSE (processor->getParameters().isEmpty());

    std::set<juce::String> ids, names;
    for (auto* p : processor->getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);
        ASSERT_NE (withId, nullptr) << "parameter " << p->getParameterIndex() << " has no ID";
        const auto name = p->getName (1024);
        EXPECT_FALSE (withId->getParameterID().isEmpty()) << "parameter " << p->getParameterIndex();
        EXPECT_FALSE (name.trim().isEmpty()) << withId->getParameterID();
        EXPECT_TRUE (ids.insert (withId->getParameterID()).second) << "ID used twice: " << withId->getParameterID();
        EXPECT_TRUE (names.insert (name).second) << "name used twice: " << name;
    }
}

TEST_P (Parameters, DefaultsLieInsideTheirRanges)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    for (auto* p : rangedParameters (*processor))
    {
        const auto& range = p->getNormalisableRange();
        const float normalised = p->getDefaultValue();
        const float value = p->convertFrom0to1 (normalised);
        EXPECT_TRUE (inUnitRange (normalised)) << p->paramID;
        EXPECT_GE (value, range.start) << p->paramID;
        EXPECT_LE (value, range.end) << p->paramID;
    }
}

// At eleven points across each range, the text a host shows reads back (as if typed in) to a
// value that shows the same text and lies within one step of the shown precision.
TEST_P (Parameters, ValueTextsReadBackWithinOneStepAtElevenPoints)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    const auto& unreadable = product().unreadableTexts;

    for (auto* p : rangedParameters (*processor))
    {
        if (std::any_of (unreadable.begin(), unreadable.end(), [p] (auto& u) { return u.id == p->paramID; }))
            continue;

        for (int point = 0; point <= 10; ++point)
        {
            p->setValueNotifyingHost ((float) point / 10.0f);
            const float value = p->getValue();
            const auto text = p->getText (value, 1024);
            const float back = p->getValueForText (text);
            ASSERT_TRUE (inUnitRange (back)) << p->paramID << " \"" << text << "\" reads as " << back;

            EXPECT_EQ (p->getText (back, 1024), text) << p->paramID << ": \"" << text << "\" reads back as a value shown as \""
                                                      << p->getText (back, 1024) << "\"";
            const float step = std::max (p->getNormalisableRange().interval, resolutionOf (text));
            const float plain = p->convertFrom0to1 (value);
            EXPECT_NEAR (p->convertFrom0to1 (back), plain, step + 1.0e-6f * std::abs (plain))
                << p->paramID << ": \"" << text << "\" at point " << point;
        }
    }
}

TEST_P (Parameters, FuzzedValuesAndTextsStayFiniteAndInRange)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    const auto parameters = rangedParameters (*processor);
    const juce::StringArray hostileTexts { "", " ", "abc", "nan", "-nan", "NaN dB", "inf", "-inf", "1e39", "-1e39",
                                           "1e-45", "0x7fffffff", "--5", "5..5", "1,5", "+", "-", "C", "L", "R",
                                           juce::String::repeatedString ("9", 400), juce::CharPointer_UTF8 ("\xc2\xbd") };
    for (auto* p : parameters)
        for (auto& text : hostileTexts)
            EXPECT_TRUE (inUnitRange (p->getValueForText (text))) << p->paramID << " reading \"" << text << "\"";

    juce::Random random (8080);
    for (int i = 0; i < 5000; ++i)
    {
        auto* p = parameters[(size_t) random.nextInt ((int) parameters.size())];
        const float sent = i % 10 == 0 ? (float) (i / 10 % 2) : random.nextFloat();
        p->setValueNotifyingHost (sent);
        const float value = p->getValue();
        ASSERT_TRUE (inUnitRange (value)) << p->paramID << " holds " << value << " after " << sent;
        const auto text = p->getText (sent, 1024);
        EXPECT_FALSE (text.isEmpty()) << p->paramID << " at " << sent;
        EXPECT_TRUE (inUnitRange (p->getValueForText (text))) << p->paramID << " reading \"" << text << "\"";
    }
}

// A host that holds a non-finite value shows its text: the text of the value the product plays
// instead. A NaN plays as the last finite value the parameter held; an infinity as the end of the
// range it points to, where the framework clamps it.
TEST_P (Parameters, ANonFiniteValueReadsAsTheValuePlayedInstead)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const cskl::test::ExpectedAssertions rangeChecks { cskl::test::normalisedValueChecks() };

    juce::Random random (4545);
    for (auto* p : rangedParameters (*processor))
    {
        SCOPED_TRACE (p->paramID.toStdString());
        // Before a host set any value, a NaN plays as the value the product gave the parameter.
        EXPECT_EQ (p->getText (nan, 1024), p->getText (p->getValue(), 1024));

        for (const float held : { random.nextFloat(), 0.0f, 1.0f })
        {
            p->setValueNotifyingHost (held);
            const auto playedText = p->getText (p->getValue(), 1024);
            p->setValueNotifyingHost (nan);
            EXPECT_EQ (p->getText (nan, 1024), playedText) << "after " << held;
        }
        EXPECT_EQ (p->getText (inf, 1024), p->getText (1.0f, 1024));
        EXPECT_EQ (p->getText (-inf, 1024), p->getText (0.0f, 1024));
        p->setValueNotifyingHost (p->getDefaultValue());
    }
}

INSTANTIATE_TEST_SUITE_P (Conformance, Parameters, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
