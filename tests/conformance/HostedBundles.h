#pragma once

#include "conformance/Subject.h"

namespace cskl::conformance
{
// The product's built bundles (paths given by the build).
juce::File vst3Bundle();
juce::File lv2Bundle();

// What JUCE's host reads from a bundle before loading it; null when it finds no plug-in.
std::unique_ptr<juce::PluginDescription> describeBundle (Host host);
} // namespace cskl::conformance
