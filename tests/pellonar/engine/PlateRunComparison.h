#pragma once

#include "PlateReference.h"
#include "ReferenceRendering.h"

#include "pellonar/engine/Plate.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pln::plate_reference
{

struct RunComparison
{
    float worst = 0.0f; // the largest difference of the two plates' outputs
    bool finite = true;
};

// Runs a plate and the plain plate side by side over the left channel of `input` in runs of
// runLength(run) samples (at most 80), line i modulated by modulation(run, i) during run `run`,
// t stepping through each run.
template <typename RunLength, typename Modulation>
RunComparison compareInRuns(pln::Plate& plate, ReferencePlate& reference, const pln::reference::Stereo& input, float gain,
                            float dampMix, RunLength runLength, Modulation modulation)
{
    std::vector<float> t(80), left(80), right(80);
    RunComparison result;
    for (int start = 0, run = 0; start < input.size(); ++run)
    {
        const int count = std::min(runLength(run), input.size() - start);
        for (int i = 0; i < pln::Plate::kLines; ++i)
        {
            const auto k = static_cast<std::size_t>(i);
            const float mod = modulation(run, i);
            plate.gain[k] = reference.gain[k] = gain;
            plate.modOld[k] = plate.modNew[k];
            plate.modNew[k] = mod;
            reference.modOld[k] = reference.modNew[k];
            reference.modNew[k] = mod;
        }
        plate.dampMix = reference.dampMix = dampMix;
        for (int n = 0; n < count; ++n)
            t[static_cast<std::size_t>(n)] = static_cast<float>(n) / static_cast<float>(count);
        plate.process(input.left.data() + start, t.data(), left.data(), right.data(), count);
        for (int n = 0; n < count; ++n)
        {
            const auto k = static_cast<std::size_t>(n);
            float lr = 0.0f, rr = 0.0f;
            reference.process(input.left[static_cast<std::size_t>(start + n)], t[k], lr, rr);
            result.finite = result.finite && std::isfinite(left[k]) && std::isfinite(right[k]);
            result.worst = std::max({result.worst, std::abs(left[k] - lr), std::abs(right[k] - rr)});
        }
        start += count;
    }
    return result;
}

} // namespace pln::plate_reference
