#pragma once

#include <array>
#include <vector>

namespace pln
{

// Mono-in, stereo-out reverberator: a predelay, four all-pass diffusers and a feedback network of
// eight modulated, damped delay lines mixed by an 8x8 Hadamard matrix, with optional extra output
// taps. The plate decides nothing per call: its owner writes each line's gain and modulation and
// the damping mix before processing, then calls process once per sample.
class Plate
{
public:
    static constexpr int kLines = 8;
    static constexpr int kDiffusers = 4;

    Plate() = default;
    ~Plate() = default;
    Plate(const Plate&) = delete;
    Plate& operator=(const Plate&) = delete;

    // Sizes and clears every line for the rate and size (allocates), then resets.
    void prepare(double sampleRate, float size, float predelayMs, float dampHz, float inner);

    // Zeroes every line, the predelay and the diffusers with their write indices, the modulation
    // and the damping states. Gains, dampMix and the sizes stay.
    void reset();

    // One sample. t (0..1) is the sample's place in the owner's sub-block; it ramps each line's
    // modulation from modOld to modNew.
    void process(float input, float t, float& left, float& right);

    // Written by the owner before processing.
    std::array<float, kLines> gain{};   // feedback gain of each line
    std::array<float, kLines> modOld{}; // extra delay in samples at the previous call
    std::array<float, kLines> modNew{}; // extra delay in samples at this call
    float dampMix = 0.0f;               // 0 leaves the lines undamped, 1 fully damped

    double sampleRate() const { return rate; }
    float size() const { return sizeScale; }
    float lineLength(int line) const { return lines[static_cast<std::size_t>(line)].length; }
    int predelaySamples() const { return predelay.delay; }
    int diffuserDelay(int stage) const { return diffusers[static_cast<std::size_t>(stage)].delay; }

private:
    struct Ring
    {
        std::vector<float> buffer;
        int mask = 0;
        int write = 0;

        void allocate(int minimumLength);
        void clear();
    };

    struct Line
    {
        Ring ring; // its write index is unused: the lines share lineWrite
        float length = 0.0f; // nominal length in samples
        int tapLeft = 1;
        int tapRight = 1;
    };

    struct FixedDelay
    {
        Ring ring;
        int delay = 0;
    };

    float readTap(std::size_t line, int tap) const;

    double rate = 48000.0;
    float sizeScale = 1.0f;
    float innerLevel = 0.0f;
    float dampCoefficient = 1.0f;
    std::array<Line, kLines> lines;

    // The eight lines side by side, so that the per-line arithmetic of a sample runs across all
    // of them at once. All lines advance together, so one write counter (wrapped by the longest
    // line's mask) masked by each line's own mask gives every line its write index.
    int lineWrite = 0;
    int longestMask = 0;
    std::array<float*, kLines> lineBuffer{};
    std::array<int, kLines> lineMask{};
    std::array<float, kLines> nominalLength{}; // samples
    std::array<float, kLines> lineMaxDelay{};  // keeps modulated reads inside the written part
    std::array<float, kLines> damp{};          // damping low-pass states
    FixedDelay predelay;
    std::array<FixedDelay, kDiffusers> diffusers;
};

} // namespace pln
