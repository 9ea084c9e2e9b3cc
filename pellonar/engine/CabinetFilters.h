#pragma once

#include "RotaryFilters.h"

#include <array>

namespace tvq
{

// The amplifier's seven voicing sections and, after them, the 800 Hz crossover with the horn's
// eight sections and the drum's five sections split into the spinning part (two 120 Hz
// high-passes) and the steady bass (two 120 Hz low-passes), all in one vector eight sections deep:
// lane 0 the horn, lane 1 the drum with the high-passes, lane 2 the drum again with the low-passes
// (its first five sections compute exactly what lane 1's do), lane 3 the voicing, padded with
// pass-through sections. The voicing of one sample runs alongside the crossover of an earlier one.
//
// The eight sections come in two halves so that two samples are in flight in each lane: a round
// takes the first half of one sample and the second half of the one before. Lanes whose sample
// does not exist (while a block starts or drains) keep their state.
class CabinetFilters
{
public:
    static constexpr int kHorn = 0;
    static constexpr int kSpinningDrum = 1;
    static constexpr int kSteadyBass = 2;
    static constexpr int kVoicing = 3;

    void design(double rate)
    {
        const Biquad pass;
        const std::array<Biquad, 7> voicing = {Biquad::highPass(71.0, 1.6, rate),    Biquad::peak(220.0, 7.6, 1.57, rate),
                                               Biquad::peak(368.0, -4.6, 1.4, rate), Biquad::peak(722.0, 8.4, 0.93, rate),
                                               Biquad::peak(1738.0, 7.2, 2.5, rate), Biquad::peak(8014.0, -7.4, 2.5, rate),
                                               Biquad::lowPass(16000.0, 1.2, rate)};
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
            s.set(kVoicing, i < 7 ? voicing[i] : pass);
        }
    }

    void clear()
    {
        for (BiquadLanes& s : sections)
            s.clear();
    }

    // The first and the second four sections. `live` marks the lanes that hold a sample.
    TVQ_INLINE Lanes firstHalf(Lanes x, bool allLive, IntLanes live) { return run(0, x, allLive, live); }
    TVQ_INLINE Lanes secondHalf(Lanes x, bool allLive, IntLanes live) { return run(4, x, allLive, live); }

private:
    TVQ_INLINE Lanes run(std::size_t from, Lanes y, bool allLive, IntLanes live)
    {
        if (allLive) [[likely]]
        {
            for (std::size_t i = from; i < from + 4; ++i)
                y = sections[i].process(y);
            return y;
        }
        for (std::size_t i = from; i < from + 4; ++i)
        {
            BiquadLanes& s = sections[i];
            const Lanes s1 = s.s1, s2 = s.s2;
            y = s.process(y);
            s.s1 = select(live, s.s1, s1);
            s.s2 = select(live, s.s2, s2);
        }
        return y;
    }

    std::array<BiquadLanes, 8> sections;
};

} // namespace tvq
