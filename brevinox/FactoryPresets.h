#pragma once

#include "tapedeck/processor/FactoryPreset.h"

#include <vector>

// The fourteen factory presets in program order: six Easy sounds, then eight
// whose names start with "Pro: " and which set "mode" to Pro first. Built once,
// never changed. In its own namespace: Trevassa's table has the same name.
namespace brevinox
{
const std::vector<Preset>& getFactoryPresets();
}
