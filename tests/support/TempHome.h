#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace cskl::test
{
// Points HOME at a fresh temporary folder and clears the XDG variables for the test's lifetime,
// so nothing a test writes (presets, settings, manual copies) touches a real home folder.
class TempHome
{
public:
    TempHome();
    ~TempHome();

    const juce::File& home() const noexcept { return folder; }

private:
    juce::File folder;
    juce::StringPairArray saved;
};

// A fixture for tests that need their own home folder.
class TempHomeTest : public ::testing::Test
{
protected:
    TempHome tempHome;
};
} // namespace cskl::test
