/*
 * Reads the processor's blend and the engine's atomics anew on each call and keeps no state. NaN
 * tells the caller to show the parameter itself, as Fader::shownValue does.
 */
#include "pellonar/editor/HeardSound.h"

#include "pellonar/engine/Law.h"

#include <limits>

namespace pln::ui::heard
{
namespace
{
constexpr float kNothing = std::numeric_limits<float>::quiet_NaN();

bool otherAudible (const PellonarProcessor& processor)
{
    return processor.hasOther && processor.heardBlendPosition() > 0.0f;
}
} // namespace

// A flip mirrors the blended weight instead of switching it: 0.3 is shown as 0.7.
float onLevel (const PellonarProcessor& processor, int module)
{
    module = std::clamp (module, 0, 7);
    float weights[8] = {};
    processor.heardSettings (weights);
    const float weight = weights[module];
    return processor.engine.readout.flipped[module].load (std::memory_order_relaxed) ? 1.0f - weight : weight;
}

float value (const PellonarProcessor& processor, const juce::String& id)
{
    return otherAudible (processor) ? processor.heardParameter (id) : kNothing;
}

// The wobble comes first, even when the other sound is silent. The index is not checked, so a -1
// from crazyIndex must be caught before the call.
float wobbled (const PellonarProcessor& processor, int k)
{
    const auto& readout = processor.engine.readout;
    if (readout.crazy.load (std::memory_order_relaxed) > 0.002f)
        return readout.crazyValues[k].load (std::memory_order_relaxed);
    if (! otherAudible (processor))
        return kNothing;
    float weights[8] = {};
    return processor.heardSettings (weights).*(pln::law::crazy[k].field);
}
} // namespace pln::ui::heard

int pln::law::crazyIndex (const juce::String& id)
{
    for (int k = 0; k < 13; ++k)
        if (id == crazy[k].id)
            return k;
    return -1;
}
