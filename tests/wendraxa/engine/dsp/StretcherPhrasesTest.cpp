// Three synthetic phrases (a sung vowel with vibrato, a drum pattern, a speech-like formant
// sweep) through the stretcher at the rates and shifts answers use. The renders are written as
// WAV files to wendraxa-stretch-phrases/ in the build folder for a person to listen to;
// the test checks what a listener would notice: the level holds, nothing clicks at the chunk
// seams, drum hits keep their attack, and nothing is louder than it should be.

#include "StretcherDrive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace wnd::dsp::test
{
namespace
{

constexpr double sampleRate = 48000.0;
constexpr double pi = std::numbers::pi;

// Harmonics of a moving fundamental shaped by a moving set of formants: a voice without words.
template <typename F0, typename Formants, typename Level>
Stereo voice(int frames, F0 f0, Formants formants, Level level)
{
    Stereo out { std::vector<float>(static_cast<size_t>(frames)), std::vector<float>(static_cast<size_t>(frames)) };
    std::vector<double> phase(64, 0.0);
    for (int n = 0; n < frames; ++n)
    {
        const double t = n / sampleRate;
        const double f = f0(t);
        const auto [formantHz, bandwidthHz] = formants(t);
        double v = 0.0;
        for (int k = 1; k < 64 && k * f < 6000.0; ++k)
        {
            double gain = 0.0;
            for (size_t i = 0; i < formantHz.size(); ++i)
            {
                const double x = (k * f - formantHz[i]) / bandwidthHz[i];
                gain += 1.0 / (1.0 + x * x) / (1.0 + static_cast<double>(i));
            }
            phase[static_cast<size_t>(k)] += 2.0 * pi * k * f / sampleRate;
            v += gain * std::sin(phase[static_cast<size_t>(k)]) / std::sqrt(static_cast<double>(k));
        }
        const auto s = static_cast<float>(0.3 * level(t) * v);
        out.left[static_cast<size_t>(n)] = s;
        out.right[static_cast<size_t>(n)] = 0.8f * s;
    }
    return out;
}

double fade(double t, double length, double in, double out)
{
    return std::clamp(std::min(t / in, (length - t) / out), 0.0, 1.0);
}

Stereo sungVowel()
{
    return voice(
        96000, [](double t) { return 220.0 * (1.0 + 0.015 * std::sin(2.0 * pi * 5.5 * t)); },
        [](double) { return std::pair { std::vector<double> { 800.0, 1150.0, 2900.0 }, std::vector<double> { 80.0, 90.0, 120.0 } }; },
        [](double t) { return fade(t, 2.0, 0.05, 0.25); });
}

Stereo speechSweep()
{
    return voice(
        72000, [](double t) { return 140.0 - 30.0 * t / 1.5; },
        [](double t) {
            const double x = std::clamp(t / 1.2, 0.0, 1.0);
            return std::pair { std::vector<double> { 300.0 + 450.0 * x, 2300.0 - 1100.0 * x, 2900.0 },
                               std::vector<double> { 60.0, 100.0, 150.0 } };
        },
        [](double t) { return fade(t, 1.5, 0.02, 0.1) * (0.55 + 0.45 * std::sin(2.0 * pi * 4.0 * t)); });
}

// Kicks (a falling sine) and hats (a noise burst), one every 150 ms.
Stereo drumPattern(std::vector<int>* hits = nullptr)
{
    const int frames = 72000, spacing = 7200;
    Stereo out { std::vector<float>(frames), std::vector<float>(frames) };
    uint32_t noise = 99;
    for (int hit = 0; hit * spacing + 4800 < frames; ++hit)
    {
        const int at = hit * spacing + 2400;
        if (hits != nullptr)
            hits->push_back(at);
        double phase = 0.0;
        for (int n = 0; at + n < frames && n < 7000; ++n)
        {
            const double t = n / sampleRate;
            float v;
            if (hit % 2 == 0)
            {
                phase += 2.0 * pi * (45.0 + 60.0 * std::exp(-t / 0.03)) / sampleRate;
                v = static_cast<float>(0.8 * std::exp(-t / 0.08) * std::sin(phase));
            }
            else
            {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                v = static_cast<float>(0.5 * std::exp(-t / 0.012) * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0));
            }
            v *= static_cast<float>(std::min(1.0, (7000 - n) / 960.0)); // a 20 ms fade, no step at the end
            out.left[static_cast<size_t>(at + n)] += v;
            out.right[static_cast<size_t>(at + n)] += v;
        }
    }
    return out;
}

void writeWav(const std::string& path, const Stereo& s)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    const auto frames = static_cast<uint32_t>(s.size());
    auto put32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto put16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    put32(36 + frames * 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(16);
    put16(1);
    put16(2);
    put32(48000);
    put32(48000 * 4);
    put16(4);
    put16(16);
    std::fwrite("data", 1, 4, f);
    put32(frames * 4);
    for (uint32_t n = 0; n < frames; ++n)
        for (const auto* channel : { &s.left, &s.right })
        {
            const float v = std::clamp((*channel)[n], -1.0f, 1.0f);
            const auto sample = static_cast<int16_t>(std::lrint(v * 32767.0f));
            std::fwrite(&sample, 2, 1, f);
        }
    std::fclose(f);
}

double rmsOf(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    double sum = 0.0;
    to = std::min(to, x.size());
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(std::max<size_t>(to - from, 1)));
}

// RMS above 16 kHz (a 127-tap windowed-sinc high-pass): none of the phrases reaches there, even an
// octave up, but a click or a seam between chunks does.
double topBand(const std::vector<float>& x)
{
    constexpr int taps = 127, half = taps / 2;
    const double cutoff = 16000.0 / sampleRate;
    std::vector<double> h(taps);
    for (int n = 0; n < taps; ++n)
    {
        const int k = n - half;
        const double sinc = k == 0 ? 2.0 * cutoff : std::sin(2.0 * pi * cutoff * k) / (pi * k);
        const double window = 0.42 - 0.5 * std::cos(2.0 * pi * n / (taps - 1)) + 0.08 * std::cos(4.0 * pi * n / (taps - 1));
        h[static_cast<size_t>(n)] = (k == 0 ? 1.0 : 0.0) - sinc * window;
    }
    double sum = 0.0;
    for (size_t i = taps; i < x.size(); ++i)
    {
        double y = 0.0;
        for (int n = 0; n < taps; ++n)
            y += h[static_cast<size_t>(n)] * x[i - static_cast<size_t>(n)];
        sum += y * y;
    }
    return std::sqrt(sum / static_cast<double>(x.size()));
}

struct Setting
{
    float rate, semitones;
};

const Setting settings[] = { { 1.0f, 0.0f }, { 1.0f, 12.0f }, { 1.0f, -12.0f }, { 2.0f, 7.0f }, { 0.5f, 0.0f }, { 1.25f, -5.0f } };

std::string nameOf(const char* phrase, const Setting& s)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s_rate%.2f_%+dst.wav", phrase, s.rate, static_cast<int>(s.semitones));
    return text;
}

std::filesystem::path outputFolder()
{
    const std::filesystem::path folder = WENDRAXA_PHRASES_DIR;
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(StretcherPhrases, VoicesKeepTheirLevelWithoutSeamsOrClicks)
{
    const auto folder = outputFolder();
    const std::pair<const char*, Stereo> phrases[] = { { "sung", sungVowel() }, { "speech", speechSweep() } };
    for (const auto& [name, phrase] : phrases)
    {
        writeWav((folder / (std::string(name) + "_input.wav")).string(), phrase);
        const double inLevel = rmsOf(phrase.left);
        const double inTop = topBand(phrase.left);
        for (const auto& setting : settings)
        {
            Stretcher s(stretchSeed);
            configureForRate(s, sampleRate);
            const int frames = static_cast<int>(phrase.size() / setting.rate) + 2048;
            const Stereo out = stretch(s, phrase, setting.rate, setting.semitones, frames);
            writeWav((folder / nameOf(name, setting)).string(), out);
            SCOPED_TRACE(nameOf(name, setting));

            // The same energy spread over 1 / rate the time: the level holds within 2 dB.
            const double outLevel = rmsOf(out.left, 0, static_cast<size_t>(phrase.size() / setting.rate));
            EXPECT_NEAR(20.0 * std::log10(outLevel / inLevel), 0.0, 2.0);
            EXPECT_LT(*std::max_element(out.left.begin(), out.left.end()), 1.0f);
            // The right side is 2 dB below the left in the input, and stays so.
            EXPECT_NEAR(20.0 * std::log10(rmsOf(out.right) / rmsOf(out.left)), 20.0 * std::log10(0.8), 0.2);
            // Seams or clicks would fill the top band; a clean render stays 60 dB below its level.
            EXPECT_LT(topBand(out.left), std::max(4.0 * inTop, 1.0e-3 * inLevel));
        }
    }
}

// Each hit still starts with an attack: its envelope rises within 10 ms, and it lands where the
// time map puts it.
TEST(StretcherPhrases, DrumHitsKeepTheirAttack)
{
    const auto folder = outputFolder();
    std::vector<int> hits;
    const Stereo drums = drumPattern(&hits);
    writeWav((folder / "drums_input.wav").string(), drums);
    for (const auto& setting : settings)
    {
        Stretcher s(stretchSeed);
        configureForRate(s, sampleRate);
        const Stereo out = stretch(s, drums, setting.rate, setting.semitones, static_cast<int>(drums.size() / setting.rate) + 2048);
        writeWav((folder / nameOf("drums", setting)).string(), out);
        SCOPED_TRACE(nameOf("drums", setting));

        // 1 ms RMS envelope.
        std::vector<double> e(out.left.size(), 0.0);
        double sum = 0.0;
        for (size_t i = 0; i < out.left.size(); ++i)
        {
            sum += static_cast<double>(out.left[i]) * out.left[i];
            if (i >= 48)
                sum -= static_cast<double>(out.left[i - 48]) * out.left[i - 48];
            e[i] = std::sqrt(std::max(sum, 0.0) / 48.0);
        }
        int sharp = 0;
        for (int at : hits)
        {
            const auto centre = static_cast<int64_t>(at / setting.rate);
            const auto from = static_cast<size_t>(std::max<int64_t>(centre - 1440, 0));
            const auto to = std::min(e.size(), static_cast<size_t>(centre + 2880));
            const auto top = std::max_element(e.begin() + static_cast<long>(from), e.begin() + static_cast<long>(to));
            // From a tenth of the hit's peak to the peak.
            auto rise = top;
            while (rise > e.begin() + static_cast<long>(from) && *rise > 0.1 * *top)
                --rise;
            sharp += (top - rise) < 480;
        }
        EXPECT_GE(sharp, static_cast<int>(hits.size()) - 1);
    }
}

} // namespace
} // namespace wnd::dsp::test
