// The output stage against its plain per-sample form: the 10 Hz DC blocker, the two power
// followers, the loudness match with its limits, the peak limiter with its release and the
// published meters, over host blocks split into 32-sample runs, at 44.1 and 96 kHz.

#include "lauvrin/engine/OutputStage.h"

#include <support/Signals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace
{
struct PlainOutputStage
{
    float dcIn[2] {}, dcOut[2] {};
    float dcCoef = 0.999f, powerCoef = 0.0f, matchCoef = 0.0f, limiterCoef = 0.0f;
    float dryPower = 0.0f, wetPower = 0.0f, matchGain = 1.0f, matchTarget = 1.0f, limiterGain = 1.0f, limiterMin = 1.0f;
    float rms = 0.0f;
    double sum = 0.0;

    explicit PlainOutputStage(double rate)
    {
        dcCoef = static_cast<float>(1.0 - 2.0 * std::numbers::pi * 10.0 / rate);
        powerCoef = static_cast<float>(1.0 - std::exp(-1.0 / (1.2 * rate)));
        matchCoef = static_cast<float>(1.0 - std::exp(-1.0 / (0.4 * rate)));
        limiterCoef = static_cast<float>(1.0 - std::exp(-1.0 / (0.08 * rate)));
    }

    void startOver()
    {
        dcIn[0] = dcIn[1] = dcOut[0] = dcOut[1] = dryPower = wetPower = rms = 0.0f;
        matchGain = matchTarget = limiterGain = 1.0f;
    }

    void beginBlock()
    {
        limiterMin = 1.0f;
        sum = 0.0;
    }

    void process(const float* dryL, const float* dryR, const float* wetL, const float* wetR, float* outL, float* outR, int n)
    {
        float y[2][32];
        for (int i = 0; i < n; ++i)
        {
            const float w[2] = { wetL[i], wetR[i] };
            for (int c = 0; c < 2; ++c)
            {
                y[c][i] = w[c] - dcIn[c] + dcCoef * dcOut[c];
                dcIn[c] = w[c];
                dcOut[c] = y[c][i];
            }
            dryPower += ((dryL[i] * dryL[i] + dryR[i] * dryR[i]) / 2.0f - dryPower) * powerCoef;
            wetPower += ((y[0][i] * y[0][i] + y[1][i] * y[1][i]) / 2.0f - wetPower) * powerCoef;
        }
        if (dryPower > 1e-6f)
            matchTarget = std::clamp(std::sqrt(dryPower / (wetPower + 1e-12f)), 0.063f, 4.0f);
        for (int i = 0; i < n; ++i)
        {
            matchGain += (matchTarget - matchGain) * matchCoef;
            float a = y[0][i] * matchGain, b = y[1][i] * matchGain;
            const float peak = std::max(std::abs(a), std::abs(b));
            if (limiterGain * peak > 0.944f)
                limiterGain = 0.944f / peak;
            else
                limiterGain += (1.0f - limiterGain) * limiterCoef;
            limiterMin = std::min(limiterMin, limiterGain);
            a = std::clamp(a * limiterGain, -0.944f, 0.944f);
            b = std::clamp(b * limiterGain, -0.944f, 0.944f);
            sum += (a * a + b * b) / 2.0f;
            outL[i] = a;
            outR[i] = b;
        }
    }

    void endBlock(int n) { rms += (static_cast<float>(std::sqrt(sum / std::max(n, 1))) - rms) * 0.3f; }
    static float decibels(float gain) { return gain > 0.0f ? std::max(-60.0f, 20.0f * std::log10(gain)) : -60.0f; }
};

struct Case
{
    const char* name;
    // Dry and wet sample i of a render at `rate` with `length` samples.
    std::function<void(int i, double rate, int length, float& dryL, float& dryR, float& wetL, float& wetR)> signal;
};

TEST(OutputStageReference, MatchesThePlainStageSampleForSample)
{
    const auto noiseA = cskl::test::noise(200000, 41u), noiseB = cskl::test::noise(200000, 42u);
    const auto noise = [&](const std::vector<float>& from, int i) { return from[static_cast<std::size_t>(i)]; };
    const Case cases[] = {
        // A wet signal far louder than the dry one: the match pulls it down to its lowest gain and
        // the limiter catches the bursts, then releases.
        { "loud wet with bursts", [&](int i, double rate, int, float& dl, float& dr, float& wl, float& wr) {
             const bool burst = (i / static_cast<int>(rate * 0.2)) % 3 == 1;
             dl = 0.05f * noise(noiseA, i);
             dr = 0.05f * noise(noiseB, i);
             wl = (burst ? 3.0f : 0.7f) * noise(noiseB, i);
             wr = (burst ? 2.0f : 0.6f) * noise(noiseA, i);
         } },
        // A quiet wet sweep on a DC offset against a louder dry input: the blocker removes the offset
        // and the match lifts the sweep up to +12 dB.
        { "quiet sweep on an offset", [&](int i, double rate, int length, float& dl, float& dr, float& wl, float& wr) {
             const double t = i / rate, seconds = length / rate, k = std::log(0.45 * rate / 20.0);
             const auto s = static_cast<float>(std::sin(2.0 * std::numbers::pi * 20.0 * seconds / k * (std::exp(k * t / seconds) - 1.0)));
             dl = 0.5f * noise(noiseA, i);
             dr = 0.4f * s;
             wl = 0.3f + 0.05f * s;
             wr = -0.2f + 0.08f * noise(noiseB, i);
         } },
        // The dry input falls silent halfway: the target stays where it was while the wet goes on.
        { "dry falls silent", [&](int i, double, int length, float& dl, float& dr, float& wl, float& wr) {
             const float on = i < length / 2 ? 1.0f : 0.0f;
             dl = on * 0.3f * noise(noiseA, i);
             dr = on * 0.3f * noise(noiseB, i);
             wl = 0.9f * noise(noiseB, i);
             wr = 0.1f * noise(noiseA, i);
         } },
    };
    for (const double rate : { 44100.0, 96000.0 })
        for (const Case& c : cases)
        {
            const int length = static_cast<int>(rate * 1.8), block = 480;
            std::vector<float> dl(static_cast<std::size_t>(length)), dr = dl, wl = dl, wr = dl;
            for (int i = 0; i < length; ++i)
            {
                const auto k = static_cast<std::size_t>(i);
                c.signal(i, rate, length, dl[k], dr[k], wl[k], wr[k]);
            }
            mqe::OutputStage stage;
            stage.prepare(rate);
            PlainOutputStage plain(rate);
            std::vector<float> outL(dl.size()), outR = outL, expectedL = outL, expectedR = outL;
            float worst = 0.0f, worstMeter = 0.0f;
            for (int start = 0; start < length; start += block)
            {
                const int n = std::min(block, length - start);
                stage.beginBlock();
                plain.beginBlock();
                for (int o = start; o < start + n; o += 32)
                {
                    const int m = std::min(32, start + n - o);
                    const auto k = static_cast<std::size_t>(o);
                    stage.process(&dl[k], &dr[k], &wl[k], &wr[k], &outL[k], &outR[k], m);
                    plain.process(&dl[k], &dr[k], &wl[k], &wr[k], &expectedL[k], &expectedR[k], m);
                }
                stage.endBlock(n);
                plain.endBlock(n);
                worstMeter = std::max({ worstMeter, std::abs(stage.rmsLevel() - plain.rms),
                                        std::abs(stage.loudnessDb() - PlainOutputStage::decibels(plain.matchGain)) * 0.01f,
                                        std::abs(stage.limiterDb() - PlainOutputStage::decibels(plain.limiterMin)) * 0.01f });
            }
            for (std::size_t i = 0; i < outL.size(); ++i)
                worst = std::max({ worst, std::abs(outL[i] - expectedL[i]), std::abs(outR[i] - expectedR[i]) });
            // Rounding only (−100 dB); the meters within 1e-5 of their level and 1e-3 dB.
            EXPECT_LT(worst, 1e-5f) << c.name << " at " << rate << " Hz";
            EXPECT_LT(worstMeter, 1e-5f) << c.name << " at " << rate << " Hz";
            EXPECT_LE(cskl::test::peak(outL.data(), length), 0.944f);
        }
}
} // namespace
