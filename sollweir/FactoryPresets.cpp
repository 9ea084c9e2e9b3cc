/*
 * Supplies the fixed table of built-in presets; its order matters, since the preset menu numbers
 * entries by position and loads them by that index.
 */
#include "sollweir/FactoryPresets.h"

namespace slw
{
const std::vector<FactoryPreset>& factoryPresets()
{
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::vector<FactoryPreset> table {
        { "Tape Stop", 0.22f, 0.18f, 1.0f, 0.5f, 1.0f },
        { "Dropout", 0.28f, 0.0f, 1.0f, 0.3f, 1.0f },
        { "Broken Cassette", 0.45f, 0.12f, 0.85f, 0.6f, 0.8f },
        { "Nervous Tape", 0.7f, 0.06f, 0.55f, 0.6f, 1.0f },
        { "Warped Record", 0.14f, 0.45f, 0.75f, 0.65f, 1.0f },
        { "Seasick", 0.35f, 0.6f, 0.9f, 0.7f, 1.0f },
        { "Tidal Chorus", 0.55f, 0.85f, 1.0f, 0.8f, 0.5f },
        { "Subtle Drift", 0.18f, 0.72f, 0.45f, 0.75f, 0.4f },
        { "Low Tide", 0.2f, 0.3f, 0.7f, 0.08f, 1.0f },
        { "Hiss and Breath", 0.25f, 0.35f, 0.65f, 1.0f, 1.0f },
    };
    return table;
}
} // namespace slw
