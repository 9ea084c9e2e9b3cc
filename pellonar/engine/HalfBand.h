#pragma once

#include "lanes/FloatLanes.h"

namespace tvq
{

// Polyphase half-band filters of two all-pass branches (three first-order sections each, in z^2 at
// the high rate), used for 2x up- and down-sampling: an up-sampler and a down-sampler side by side
// in one vector, the up-sampler's branches A and B in lanes 0 and 1, the down-sampler's in lanes 2
// and 3. The arithmetic per branch is the same as one branch at a time.
class HalfBandPair
{
public:
    // The input of a run: one low-rate sample `x` for the up-sampler (both branches take it) and
    // two high-rate samples for the down-sampler, branch B taking the earlier one, the same delay
    // structure as up.
    static Lanes input(float x, float first, float second) { return Lanes{x, x, second, first}; }

    // The up-sampler's two high-rate samples come out in lanes 0 and 1 (branch A's first), the
    // down-sampler's branches in lanes 2 and 3 (see downOutput). A filter whose flag is false has
    // no sample this time and keeps its state.
    template <bool kUp, bool kDown>
    PLN_LANES_INLINE Lanes run(Lanes in)
    {
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i)
        {
            // The all-pass (c + z^-1)/(1 + c*z^-1) at the low rate.
            const Lanes y = kCoefficients[i] * (in - y1[i]) + x1[i];
            x1[i] = keep<kUp, kDown>(x1[i], in);
            y1[i] = keep<kUp, kDown>(y1[i], y);
            in = y;
        }
        return in;
    }

    static float upFirst(Lanes y) { return y[0]; }
    static float upSecond(Lanes y) { return y[1]; }

    // The down-sampler's output: the mean of its two branches.
    static float downOutput(Lanes y) { return 0.5f * (y[2] + y[3]); }

    // The down-samplers' outputs of two runs, in lanes 0 and 1.
    static Lanes downOutputs(Lanes y0, Lanes y1)
    {
        const Lanes branches = __builtin_shufflevector(y0, y1, 2, 6, 3, 7); // A0 A1 B0 B1
        return 0.5f * (branches + __builtin_shufflevector(branches, branches, 2, 3, 2, 3));
    }

    // The filters' states and coefficients, for a kernel that runs two pairs side by side in one
    // vector twice as wide.
    struct State
    {
        Lanes x1[3];
        Lanes y1[3];
    };
    State state() const { return {{x1[0], x1[1], x1[2]}, {y1[0], y1[1], y1[2]}}; }
    void setState(const State& s)
    {
        for (int i = 0; i < 3; ++i)
        {
            x1[i] = s.x1[i];
            y1[i] = s.y1[i];
        }
    }
    static Lanes coefficients(int stage) { return kCoefficients[stage]; }

    void clear()
    {
        for (int i = 0; i < 3; ++i)
            x1[i] = y1[i] = Lanes{};
    }

private:
    static constexpr Lanes kCoefficients[3] = {{0.0542175248f, 0.196797967f, 0.0542175248f, 0.196797967f},
                                               {0.383087337f, 0.573136389f, 0.383087337f, 0.573136389f},
                                               {0.748720944f, 0.914293706f, 0.748720944f, 0.914293706f}};

    // The new state in the lanes of the filters that ran, the old one in the others.
    template <bool kUp, bool kDown>
    PLN_LANES_INLINE static Lanes keep(Lanes old, Lanes updated)
    {
        if constexpr (kUp && kDown)
            return updated;
        else if constexpr (kUp)
            return __builtin_shufflevector(updated, old, 0, 1, 6, 7);
        else if constexpr (kDown)
            return __builtin_shufflevector(old, updated, 0, 1, 6, 7);
        else
            return old;
    }

    Lanes x1[3]{};
    Lanes y1[3]{};
};

} // namespace tvq
