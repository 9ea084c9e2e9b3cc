#pragma once

#include "RotaryFilters.h"

#include <array>

namespace tvq
{

// The 800 Hz crossover with what follows it: the horn's eight sections, and the drum's five
// sections split into the spinning part (two 120 Hz high-passes) and the steady bass (two 120 Hz
// low-passes). The three chains run side by side in the lanes of one vector, eight sections deep:
// lane 0 the horn, lane 1 the drum with the high-passes, lane 2 the drum again with the low-passes
// (its first five sections compute exactly what lane 1's do), padded with pass-through sections.
class Crossover
{
public:
    static constexpr int kHorn = 0;
    static constexpr int kSpinningDrum = 1;
    static constexpr int kSteadyBass = 2;

    void design(double rate)
    {
        const Biquad pass;
        const std::array<Biquad, 8> horn = {Biquad::highPass(800.0, 0.7071, rate), Biquad::highPass(800.0, 0.7071, rate),
                                            Biquad::peak(2200.0, 3.0, 0.9, rate),  Biquad::lowPass(6500.0, 0.7, rate),
                                            Biquad::peak(260.0, 9.0, 1.1, rate),   Biquad::peak(4500.0, 2.0, 0.7, rate),
                                            Biquad::peak(800.0, 5.5, 1.0, rate),   Biquad::peak(1300.0, -1.5, 1.0, rate)};
        const std::array<Biquad, 5> drum = {Biquad::lowPass(800.0, 0.7071, rate), Biquad::lowPass(800.0, 0.7071, rate),
                                            Biquad::peak(90.0, 2.5, 1.0, rate), Biquad::highPass(45.0, 0.7, rate),
                                            Biquad::peak(820.0, -10.0, 0.8, rate)};
        const Biquad spin = Biquad::highPass(120.0, 0.7071, rate);
        const Biquad bass = Biquad::lowPass(120.0, 0.7071, rate);
        for (std::size_t i = 0; i < sections.size(); ++i)
        {
            BiquadLanes& s = sections[i];
            s = BiquadLanes{};
            s.set(kHorn, horn[i]);
            s.set(kSpinningDrum, i < 5 ? drum[i] : (i < 7 ? spin : pass));
            s.set(kSteadyBass, i < 5 ? drum[i] : (i < 7 ? bass : pass));
            s.set(3, pass);
        }
    }

    void clear()
    {
        for (BiquadLanes& s : sections)
            s.clear();
    }

    // The first and the second four sections, so two samples can be in flight at once.
    TVQ_INLINE Lanes firstHalf(float x)
    {
        Lanes y = splat(x);
        for (std::size_t i = 0; i < 4; ++i)
            y = sections[i].process(y);
        return y;
    }

    TVQ_INLINE Lanes secondHalf(Lanes y)
    {
        for (std::size_t i = 4; i < 8; ++i)
            y = sections[i].process(y);
        return y;
    }

private:
    std::array<BiquadLanes, 8> sections;
};

} // namespace tvq
