#pragma once

#include <array>
#include <vector>

namespace pln
{

// Mono-in, stereo-out reverberator: a predelay, four all-pass diffusers and a feedback network of
// eight modulated, damped delay lines mixed by an 8x8 Hadamard matrix, with optional extra output
// taps. The plate decides nothing per call: its owner writes each line's gain and modulation and
// the damping mix before processing, then processes its sub-block, sample by sample or as a run.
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

    // `count` samples in a row, exactly as `count` calls of the one-sample process with input[n]
    // and t[n] would compute them.
    void process(const float* input, const float* t, float* left, float* right, int count);

    // Written by the owner before processing.
    std::array<float, kLines> gain{};   // feedback gain of each line
    std::array<float, kLines> modOld{}; // extra delay in samples at the previous call
    std::array<float, kLines> modNew{}; // extra delay in samples at this call
    float dampMix = 0.0f;               // 0 leaves the lines undamped, 1 fully damped

    double sampleRate() const { return rate; }
    float size() const { return sizeScale; }
    float lineLength(int line) const { return nominalLength[static_cast<std::size_t>(line)]; }
    const float* lineLengths() const { return nominalLength.data(); } // all kLines of them
    int predelaySamples() const { return predelay.delay; }
    int diffuserDelay(int stage) const { return diffusers[static_cast<std::size_t>(stage)].delay; }

    // Samples processed in one pass of the run: the predelayed, diffused input of a pass is
    // worked out before its lines run.
    static constexpr int kPass = 32;

    // process's run in one processor family's build: Plate.cpp defines it once per Highway build,
    // `Build` naming the build, and process calls the one this processor runs.
    template <class Build>
    void runPassesIn(const float* input, const float* t, float* left, float* right, int count);

private:
    struct Ring
    {
        std::vector<float> buffer;
        int mask = 0;
        int write = 0;

        void allocate(int minimumLength);
        void clear();
    };

    struct FixedDelay
    {
        Ring ring;
        int delay = 0;
    };

    // Each line's ring is followed by a copy of its first `guard` samples, so that four neighbours
    // starting anywhere in the ring can be read in one go without wrapping, and with extra taps a
    // whole pass of them.
    static constexpr int kNeighbourGuard = 3;
    static constexpr int kPassGuard = kPass + 3;

    // Its parts, defined like runPassesIn once per build.
    template <class Build>
    void diffuseIn(const float* input, float* diffused, int count);
    template <class Build>
    void innerTapsIn(float* left, float* right, int count) const;
    template <class Build>
    void runLinesIn(const float* input, const float* t, const float* tapLeft, const float* tapRight, float* left,
                    float* right, int count);

    double rate = 48000.0;
    float sizeScale = 1.0f;
    float innerLevel = 0.0f;
    float dampCoefficient = 1.0f;

    // The eight lines one after another in one block (each ring followed by its guard), so that
    // the per-line arithmetic of a sample runs across all of them at once. All lines advance
    // together, so one write counter (wrapped by the longest line's mask) masked by each line's own
    // mask gives every line its write index.
    std::vector<float> lineStorage;
    int lineWrite = 0;
    int longestMask = 0;
    int shortestMask = 0;
    std::array<int, kLines> lineOffset{}; // where each ring starts in lineStorage
    std::array<int, kLines> lineMask{};
    std::array<int, kLines> tapLeft{};  // extra output taps, samples behind the write index
    std::array<int, kLines> tapRight{};
    int shortestTap = 1;
    int guard = kNeighbourGuard;
    std::array<float, kLines> nominalLength{}; // samples
    std::array<float, kLines> lineMaxDelay{};  // keeps modulated reads inside the written part
    std::array<float, kLines> damp{};          // damping low-pass states
    FixedDelay predelay;
    std::array<FixedDelay, kDiffusers> diffusers;
};

} // namespace pln
