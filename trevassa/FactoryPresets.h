#pragma once

#include "tapedeck/processor/FactoryPreset.h"

#include <vector>

// The fourteen factory presets in program order; built once, never changed.
const std::vector<Preset>& getFactoryPresets();
