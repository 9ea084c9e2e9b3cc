#pragma once

#include <juce_core/juce_core.h>

namespace cskl::test
{
// While alive, framework assertions raised at one of the given places (file:line as JUCE writes
// them) are expected and dropped: a test that sends a value outside the framework's contract on
// purpose, as a broken host would, meets the framework's own check of that value. Every other
// log line goes on to the logger that was current before.
class ExpectedAssertions final : public juce::Logger
{
public:
    explicit ExpectedAssertions (juce::StringArray placesToDrop)
        : places (std::move (placesToDrop)), previous (juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger (this);
    }

    ~ExpectedAssertions() override { juce::Logger::setCurrentLogger (previous); }

    ExpectedAssertions (const ExpectedAssertions&) = delete;
    ExpectedAssertions& operator= (const ExpectedAssertions&) = delete;

    int dropped = 0;

private:
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure"))
            for (const auto& place : places)
                if (message.contains (place))
                {
                    ++dropped;
                    return;
                }
        // Logger::logMessage is protected: pass the line on through the static entry point.
        juce::Logger::setCurrentLogger (previous);
        juce::Logger::writeToLog (message);
        juce::Logger::setCurrentLogger (this);
    }

    juce::StringArray places;
    juce::Logger* previous;
};

// Where the framework checks a normalised value that a host sends through setValue.
inline juce::StringArray normalisedValueChecks()
{
    return { "juce_NormalisableRange.h:253" };
}
} // namespace cskl::test
