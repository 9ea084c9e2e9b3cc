#pragma once

#include <cstdint>
#include <vector>

namespace wnd::dsp
{

class FftwBuffers;

// A phase-vocoder pitch shifter and time stretcher for one or two channels, streaming in chunks
// of exactly `chunk` output frames.
//
// Each synthesis frame (a Hann window of `block` samples, one every `interval` output frames) is
// analysed at the input time its output time maps to, so the time ratio is simply how many input
// frames the caller feeds per chunk. Phases are propagated per spectral peak and every bin in the
// peak's region keeps its analysis phase relative to the peak (identity phase locking), which
// keeps a partial's window lobe coherent and holds down the phasiness of speech and voices. Transposition
// moves each peak's region by whole bins while the peak's phase advances at the scaled frequency,
// and its fractional part is spread over two neighbouring bins, so a partial keeps its pitch and
// level. An onset detector watches the input as it arrives; every frame whose window centre lies
// near an onset starts from its analysis phases and is shifted in time so that the onset lands
// where the time map puts it, so all frames agree on it and an attack stays sharp; each output
// frame is divided by the overlap of the windows that made it, moved or not, so a steady sound
// keeps its level across those frames. Both channels turn by the same phase rotations, taken
// from their sum (their difference when that is stronger), so the stereo image stays put.
//
// Alignment: after outputSeek() with seekLength(r) input frames, output frame m stands for input
// frame r * m, given that the caller then feeds llround(r * m) frames in all for m output frames.
//
// configure() allocates and makes the FFT plans; reseed, outputSeek and process do neither, so
// they may run on the audio thread.
class Stretcher
{
public:
    static constexpr int chunk = 256;
    static constexpr int maxChannels = 2;

    explicit Stretcher(uint32_t seed) noexcept;
    ~Stretcher();

    Stretcher(const Stretcher&) = delete;
    Stretcher& operator=(const Stretcher&) = delete;

    // Sets up for 1 or 2 channels, a window of `block` samples and a synthesis hop of `interval`
    // samples (limited to 1 .. block / 2). Allocates; not for the audio thread.
    void configure(int channels, int block, int interval);
    bool isConfigured() const noexcept { return fftSize > 0; }

    // The random generator restarts from `seed`; it picks the phases of inaudibly weak regions.
    void reseed(uint32_t seed) noexcept;

    // Input frames the stretcher looks ahead of the input time it stands at, and output frames
    // it holds back; for a time ratio r it needs seekLength(r) input frames before output 0.
    int inputLatency() const noexcept { return inLatency; }
    int outputLatency() const noexcept { return outLatency; }
    int seekLength(float rate) const noexcept;

    // Transposition from the next frame on: frequencies times 2^(semitones / 12).
    void setTransposeSemitones(float semitones) noexcept;

    // Starts afresh: forgets all input and output, then takes `frames` input frames (input
    // offsets 0 .. frames - 1) so that the next output frame stands for input offset 0.
    void outputSeek(const float* const* input, int frames) noexcept;

    // Feeds `inputFrames` input frames (0 allowed) and writes exactly `chunk` output frames.
    void process(const float* const* input, int inputFrames, float* const* output) noexcept;

private:
    void pushInput(const float* const* input, int frames) noexcept;
    void detectOnsets(int64_t from, int frames) noexcept;
    int64_t onsetNear(int64_t centre) const noexcept;
    int64_t riseIn(int64_t first) const noexcept;
    void renderFrame(int64_t onset, double rate) noexcept;
    void turnAnalysis(double moveBy) noexcept;
    void shapeMovedFrame(double moveBy) noexcept;
    void analyse(int64_t centre) noexcept;
    void findPeaks() noexcept;
    float nextRandom() noexcept;
    float spreadGain(float fraction) const noexcept;

    int channels = 0, block = 0, interval = 0, fftSize = 0, bins = 0;
    int inLatency = 0, outLatency = 0;
    float pitch = 1.0f;
    uint32_t randomState = 0;

    std::vector<float> window;        // periodic Hann, `block` samples
    std::vector<float> inRing[maxChannels];
    std::vector<float> outRing[maxChannels];
    std::vector<float> overlapRing; // the summed window weights of each output frame, then 1 / that
    float overlapFloor = 0.0f;      // the least a frame's output is divided by
    // The gain that keeps a partial spread over two bins at its level, by the upper bin's share
    // in steps of 1 / spreadSteps.
    static constexpr int spreadSteps = 64;
    float spreadGains[spreadSteps + 1] {};
    int inMask = 0, outMask = 0;

    int64_t inputCount = 0;  // input frames taken since the seek (the seek's own included)
    int64_t seekFrames = 0;  // frames the seek took: input offset 0 is input frame 0
    int64_t outputCount = 0; // output frames written since the seek
    int64_t nextCentre = 0;  // output time of the next synthesis frame's centre
    int64_t lastAnalysis = 0;     // input frame the last frame was analysed around
    int64_t lastAnalysisStep = 0; // analysis hop from the frame before
    bool havePrevious = false;
    double previousMove = 0.0;     // frames the last frame was moved in time towards an onset
    float referenceSign = 1.0f;    // the reference is left + sign * right
    bool referenceChanged = false; // this frame's reference differs from the last one's

    // Onsets: short blocks of the input whose energy, or the energy of its slope, jumps well
    // above the blocks before. Positions are input frames; -1 marks an empty slot.
    static constexpr int onsetBlock = 128;
    static constexpr int onsetHistory = 8;
    static constexpr int onsetSlots = 32;
    double blockEnergy = 0.0, blockSlope = 0.0;
    float lastSample[maxChannels] {};
    int blockFill = 0;
    double energyHistory[onsetHistory] {}, slopeHistory[onsetHistory] {};
    int64_t blocksSeen = 0, lastOnsetBlock = -1000;
    int64_t onsets[onsetSlots] {};
    int onsetWrite = 0;

    // Per bin, complex values interleaved (re, im): the channels' spectra, the reference (their
    // sum) of this and of the previous frame, and the reference as synthesised last frame.
    std::vector<float> reference, previousReference, previousSynthesis, synthesisReference;
    std::vector<float> magnitude;
    std::vector<float> binTurn;        // the turn of each bin that moves a frame in time
    std::vector<float> movedWindow, movedWeight; // a moved frame's synthesis window and weight
    std::vector<int> peaks, regionStart;
    int peakCount = 0;
    float strongestMagnitude = 0.0f;
    FftwBuffers* fft = nullptr;
};

} // namespace wnd::dsp
