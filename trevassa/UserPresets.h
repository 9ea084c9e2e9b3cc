#pragma once

#include "common/ProductVersion.h"
#include "tapedeck/processor/UserPresets.h"

// Trevassa's user preset files: ".tvspreset", root element "TrevassaPreset".
inline constexpr const char* userPresetExtension = ".tvspreset";

inline constexpr TapeProduct trevassaProduct { "Trevassa", "TrevassaState", userPresetExtension, "TrevassaPreset", CASKEREL_PRODUCT_VERSION };

// Deletes a Trevassa preset file, but only when it is an entry of the folder's current listing.
inline bool deleteUserPreset (const juce::File& folder, const juce::File& file)
{
    return deleteUserPreset (trevassaProduct, folder, file);
}
