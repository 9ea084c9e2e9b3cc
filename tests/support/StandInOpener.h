#pragma once

#include <juce_core/juce_core.h>

namespace cskl::test
{
// Takes the place of the system opener for a test: a recorder that notes the paths it is given,
// or no opener program at all. Restores the real opener and PATH when it goes.
class StandInOpener
{
public:
    // The recorder and its record live in `folder` (a test's temporary home).
    explicit StandInOpener (const juce::File& folder);
    ~StandInOpener();

    // A stand-in for xdg-open that writes the path it gets to the record and exits with the code.
    void useRecorder (int exitCode = 0);
    // No opener program at all: xdg-open is looked up on a PATH that holds none.
    void useNone();

    juce::File record() const { return folder.getChildFile ("opened.txt"); }
    // The paths the recorder got, once it has got `expected` of them (or after 10 s): the opener
    // runs detached, so the record is waited for.
    juce::StringArray opened (int expected = 1) const;

private:
    juce::File folder;
    juce::String savedPath;
};
} // namespace cskl::test
