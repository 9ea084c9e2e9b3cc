#pragma once

#include "RotaryFilters.h"

#include <array>

namespace tvq
{

// The amplifier's seven voicing sections and, after them, the 800 Hz crossover with the horn's
// eight sections and the drum's five sections split into the spinning part (two 120 Hz
// high-passes) and the steady bass (two 120 Hz low-passes), as four chains eight sections deep:
// chain 0 the horn, chain 1 the drum with the high-passes, chain 2 the drum again with the
// low-passes (its first five sections compute exactly what chain 1's do), chain 3 the voicing,
// padded with a section that only scales by kIntoCrossover, the level at which the voicing enters
// the crossover (b0 = 0.708 and no state: its output is 0.708*x exactly). The voicing of one sample
// runs alongside the crossover of an earlier one.
//
// The eight sections come in four quarters of two, so that four samples are in flight in each
// chain: a round takes each quarter's sample two sections further. The sixteen lanes hold the four
// quarters (lanes 4q..4q+3 quarter q, the four chains in each); step 0 of a round holds each
// quarter's first section (section 2q), step 1 its second (section 2q + 1). A kernel of any width
// reads its vectors from the lanes in order (see RotaryKernels.inc). Lanes whose sample does not
// exist (while a block starts or drains) keep their state.
struct CabinetFilters
{
    static constexpr int kHorn = 0;
    static constexpr int kSpinningDrum = 1;
    static constexpr int kSteadyBass = 2;
    static constexpr int kVoicing = 3;
    static constexpr float kIntoCrossover = 0.708f;

    static constexpr int kSteps = 2;
    static constexpr int kLanes = 16;

    struct Step
    {
        alignas(64) float b0[kLanes], b1[kLanes], b2[kLanes], a1[kLanes], a2[kLanes];
        alignas(64) float s1[kLanes], s2[kLanes];
    };
    std::array<Step, kSteps> steps{};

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
        Biquad intoCrossover;
        intoCrossover.b0 = kIntoCrossover;
        for (std::size_t i = 0; i < 8; ++i)
        {
            // Section i in step i % 2, in the lanes of quarter i / 2.
            const int lane = 4 * static_cast<int>(i / 2);
            Step& p = steps[i % 2];
            set(p, lane + kHorn, horn[i]);
            set(p, lane + kSpinningDrum, i < 5 ? drum[i] : (i < 7 ? spin : pass));
            set(p, lane + kSteadyBass, i < 5 ? drum[i] : (i < 7 ? bass : pass));
            set(p, lane + kVoicing, i < 7 ? voicing[i] : intoCrossover);
        }
        clear();
    }

    void clear()
    {
        for (Step& p : steps)
            for (int k = 0; k < kLanes; ++k)
                p.s1[k] = p.s2[k] = 0.0f;
    }

private:
    static void set(Step& p, int lane, const Biquad& section)
    {
        p.b0[lane] = section.b0;
        p.b1[lane] = section.b1;
        p.b2[lane] = section.b2;
        p.a1[lane] = section.a1;
        p.a2[lane] = section.a2;
    }
};

} // namespace tvq
