/*
 * Turns a type number into a newly allocated effect unit, and a tempo into the samples per beat.
 */
#include "lauvrin/engine/Effect.h"

#include "lauvrin/engine/DirtUnits.h"
#include "lauvrin/engine/FilterUnits.h"
#include "lauvrin/engine/MovementUnits.h"
#include "lauvrin/engine/PitchUnits.h"
#include "lauvrin/engine/SpaceUnits.h"
#include "lauvrin/engine/TimeUnits.h"

#include <algorithm>

namespace mqe
{
double beatSamples(double sampleRate, double bpm) noexcept
{
    // Finiteness is tested first because clamp would let a NaN through. At 48 kHz, 120 bpm gives
    // 24000 samples, and 20 bpm counts as 30 and gives 96000.
    const double tempo = std::isfinite(bpm) ? std::clamp(bpm, 30.0, 300.0) : 120.0;
    return sampleRate * 60.0 / tempo;
}

std::unique_ptr<Effect> makeEffect(int type)
{
    using namespace units;
    // Chain files each unit under this same number and the factory racks name their effects by it,
    // so renumbering a case would change what existing racks play.
    switch (type)
    {
        case 0: return std::make_unique<DriveFx>();
        case 1: return std::make_unique<CrusherFx>();
        case 2: return std::make_unique<FilterFx>();
        case 3: return std::make_unique<ModFx>();
        case 4: return std::make_unique<TremoloFx>();
        case 5: return std::make_unique<DelayFx>();
        case 7: return std::make_unique<PhaserFx>();
        case 8: return std::make_unique<RingmodFx>();
        case 9: return std::make_unique<PitchFx>();
        case 10: return std::make_unique<StutterFx>();
        case 11: return std::make_unique<TapeFx>();
        case 12: return std::make_unique<CombFx>();
        case 13: return std::make_unique<FoldFx>();
        case 14: return std::make_unique<ReverseFx>();
        case 15: return std::make_unique<ShimmerFx>();
        default: return std::make_unique<ReverbFx>(); // 6, and any number outside the table
    }
}
} // namespace mqe
