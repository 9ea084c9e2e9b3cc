#pragma once

namespace tvq
{

// Polyphase half-band filters of two all-pass branches (three first-order sections each, in z^2 at
// the high rate), used for 2x up- and down-sampling: an up-sampler and a down-sampler side by side
// in four lanes, the up-sampler's branches A and B in lanes 0 and 1, the down-sampler's in lanes 2
// and 3. Section i of every branch is the all-pass (c + z^-1)/(1 + c*z^-1) at the low rate:
// y = c*(x - y1) + x1. The tube amp's kernel (TubeAmpStages.inc) runs them a vector at a time;
// here is only their state.
struct HalfBandPair
{
    // Per section, the coefficient of each lane (branch A, B of the up-sampler, then of the
    // down-sampler).
    static constexpr float kCoefficients[3][4] = {{0.0542175248f, 0.196797967f, 0.0542175248f, 0.196797967f},
                                                  {0.383087337f, 0.573136389f, 0.383087337f, 0.573136389f},
                                                  {0.748720944f, 0.914293706f, 0.748720944f, 0.914293706f}};

    // Each section's last input and output, per lane.
    alignas(16) float x1[3][4]{};
    alignas(16) float y1[3][4]{};

    void clear() { *this = HalfBandPair{}; }
};

} // namespace tvq
