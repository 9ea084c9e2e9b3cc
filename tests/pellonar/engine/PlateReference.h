#pragma once

#include <array>
#include <vector>

// The plate as first written (std::floor in every line read, the Hadamard transform as loops),
// kept to check that the optimised plate computes the same samples.
namespace pln::plate_reference
{

class ReferencePlate
{
public:
    static constexpr int kLines = 8;
    static constexpr int kDiffusers = 4;

    ReferencePlate() = default;
    ~ReferencePlate() = default;
    ReferencePlate(const ReferencePlate&) = delete;
    ReferencePlate& operator=(const ReferencePlate&) = delete;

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
        Ring ring;
        float length = 0.0f; // nominal length in samples
        int tapLeft = 1;
        int tapRight = 1;
        float damp = 0.0f; // damping low-pass state
    };

    struct FixedDelay
    {
        Ring ring;
        int delay = 0;
    };

    float readTap(const Line& line, int tap) const;

    double rate = 48000.0;
    float sizeScale = 1.0f;
    float innerLevel = 0.0f;
    float dampCoefficient = 1.0f;
    std::array<Line, kLines> lines;
    FixedDelay predelay;
    std::array<FixedDelay, kDiffusers> diffusers;
};

} // namespace pln::plate_reference
