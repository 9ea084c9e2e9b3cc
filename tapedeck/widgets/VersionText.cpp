#include "tapedeck/widgets/VersionText.h"

const juce::String versionText = juce::String ("v") + "1.1.0";
