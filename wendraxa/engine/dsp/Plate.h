#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace wnd::dsp
{

// The halo: a figure-eight plate reverberator after Dattorro (1997), its delays given for a
// 29761 Hz reference and scaled to the rate, with a slowly modulated tank and an octave-up
// shimmer fed back into its input.
class Plate
{
public:
    // A delay line with one write position; sample k behind the write position is tap(k).
    struct Line
    {
        std::vector<float> data;
        int position = 0;

        void resize(int size) { data.assign(static_cast<std::size_t>(size), 0.0f); position = 0; }
        int size() const noexcept { return static_cast<int>(data.size()); }
        float tap(int k) const noexcept
        {
            int index = position - k;
            while (index < 0)
                index += size();
            return data[static_cast<std::size_t>(index)];
        }
        void write(float value) noexcept
        {
            data[static_cast<std::size_t>(position)] = value;
            if (++position >= size())
                position = 0;
        }
    };

    struct Allpass
    {
        Line line;
        int delay = 1;
    };

    struct Tank
    {
        Allpass modulated; // delay = its base delay
        Line delay1;
        Allpass allpass;
        Line delay2;
        int delay1Length = 1, delay2Length = 1;
    };

    // Sizes every line for the rate (48 kHz when not positive), sets the coefficients for a
    // 4 s decay and clears.
    void prepare(double rate);

    // The room time the decay follows; coefficients change only when it does.
    void setTime(float seconds) noexcept;

    // Per block: pre-delay and shimmer follow the fog amount f (0..1).
    void setFog(float f) noexcept;

    void clear() noexcept;

    // One sample in, the plate's output out (before the halo's own level).
    void process(float inL, float inR, float& outL, float& outR) noexcept;

    // A length of the 29761 Hz reference at this rate, rounded, at least 1.
    int scaled(int referenceLength) const noexcept;

    double sampleRate = 48000.0;
    Line predelayLine;
    int predelay = 1;
    std::array<Allpass, 4> diffusers;
    Tank tankA, tankB;
    int excursion = 1;
    float decay = 0.7340912f, decayDiffusion = 0.5f;
    float bandwidth = 0.0f, dampA = 0.0f, dampB = 0.0f;
    float feedbackA = 0.0f, feedbackB = 0.0f;
    float roomTime = -1.0f;
    float shimmerAmount = 0.0f;
    Line shimmerLine;
    double shimmerPhase = 0.0, shimmerIncrement = 0.0;
    float shimmerFeedback = 0.0f;
    float follower = 0.0f, followerCoefficient = 0.0f;
    double lfoPhaseA = 0.0, lfoPhaseB = 0.0, lfoIncrement = 0.0;

private:
    // Output taps, scaled once in prepare.
    struct Taps
    {
        int bDelay266, bDelay2974, bAllpass1913, bDelay2_1996, aDelay1990, aAllpass187, aDelay2_1066;
        int aDelay353, aDelay3627, aAllpass1228, aDelay2_2673, bDelay2111, bAllpass335, bDelay2_121;
    } taps{};

    int tapOf(int reference, const Line& line) const noexcept;
    float runTank(Tank& tank, float input, float modulation, float& damp) noexcept;
};

} // namespace wnd::dsp
