#pragma once

#include <array>

namespace tvq
{

// Polyphase half-band filter of two all-pass branches (three first-order sections each, in z^2 at
// the high rate), used for 2x up- and down-sampling.
class HalfBand
{
public:
    // Up: one low-rate sample in, two high-rate samples out (branch A first, then branch B).
    void up(float x, float& first, float& second)
    {
        first = run(a, kBranchA, x);
        second = run(b, kBranchB, x);
    }

    // Down: two high-rate samples in, one low-rate sample out, the mean of the two branches.
    // Branch B takes the earlier sample, the same delay structure as up.
    float down(float first, float second) { return 0.5f * (run(a, kBranchA, second) + run(b, kBranchB, first)); }

    void clear()
    {
        a = {};
        b = {};
    }

private:
    struct Section
    {
        float x1 = 0.0f;
        float y1 = 0.0f;
    };
    using Branch = std::array<Section, 3>;
    using Coefficients = std::array<float, 3>;

    static constexpr Coefficients kBranchA{0.0542175248f, 0.383087337f, 0.748720944f};
    static constexpr Coefficients kBranchB{0.196797967f, 0.573136389f, 0.914293706f};

    // Each section is the all-pass (c + z^-1)/(1 + c*z^-1) at the low rate.
    static float run(Branch& sections, const Coefficients& coefficients, float x)
    {
        for (std::size_t i = 0; i < sections.size(); ++i)
        {
            Section& s = sections[i];
            const float y = coefficients[i] * (x - s.y1) + s.x1;
            s.x1 = x;
            s.y1 = y;
            x = y;
        }
        return x;
    }

    Branch a;
    Branch b;
};

} // namespace tvq
