#pragma once

#include <juce_core/juce_core.h>

namespace cskl::conformance
{
// What the build tells an executable about the product it checks. Only BuildSettings.cpp is
// compiled per executable; every check is compiled once and reads these.
struct BuildSettings
{
    juce::String productName;
    juce::String productVersion; // the VERSION of the product's caskerel_add_product call
    juce::File goldenFile;     // tests/conformance/golden/<Product>.txt
    juce::File actualFolder;   // where a differing identity is written for review
    juce::String manufacturerCode, pluginCode, lv2Uri;
    juce::File vst3Binary, lv2Binary; // the built bundles' libraries (hosted checks only)
};

const BuildSettings& buildSettings();
} // namespace cskl::conformance
