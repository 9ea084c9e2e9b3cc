#pragma once

#include "Lanes.h"

namespace tvq
{

// Polyphase half-band filter of two all-pass branches (three first-order sections each, in z^2 at
// the high rate), used for 2x up- and down-sampling. The two branches run side by side in the
// first two lanes of a vector; the arithmetic per branch is the same as one at a time.
class HalfBand
{
public:
    // Up: one low-rate sample in, two high-rate samples out (branch A first, then branch B).
    void up(float x, float& first, float& second)
    {
        const Lanes y = run(splat(x));
        first = y[0];
        second = y[1];
    }

    // Down: two high-rate samples in, one low-rate sample out, the mean of the two branches.
    // Branch B takes the earlier sample, the same delay structure as up.
    float down(float first, float second)
    {
        const Lanes y = run(Lanes{second, first, 0.0f, 0.0f});
        return 0.5f * (y[0] + y[1]);
    }

    void clear()
    {
        for (Section& s : sections)
            s = Section{};
    }

private:
    struct Section
    {
        Lanes x1{};
        Lanes y1{};
    };

    // Lane 0 branch A, lane 1 branch B; the other lanes idle at zero.
    static constexpr Lanes kCoefficients[3] = {{0.0542175248f, 0.196797967f, 0.0f, 0.0f},
                                               {0.383087337f, 0.573136389f, 0.0f, 0.0f},
                                               {0.748720944f, 0.914293706f, 0.0f, 0.0f}};

    // Each section is the all-pass (c + z^-1)/(1 + c*z^-1) at the low rate.
    Lanes run(Lanes x)
    {
        for (int i = 0; i < 3; ++i)
        {
            Section& s = sections[i];
            const Lanes y = kCoefficients[i] * (x - s.y1) + s.x1;
            s.x1 = x;
            s.y1 = y;
            x = y;
        }
        return x;
    }

    Section sections[3];
};

} // namespace tvq
