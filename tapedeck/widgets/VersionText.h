#pragma once

#include <juce_core/juce_core.h>

// The version the editor shows, such as "v1.1.0".
extern const juce::String versionText;
