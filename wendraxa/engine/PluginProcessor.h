#pragma once

#include "AnswerSettingsReader.h"
#include "FiniteHandle.h"
#include "ParameterLayout.h"
#include "wendraxa/engine/dsp/AnswerStart.h"
#include "wendraxa/engine/dsp/AnswerVoice.h"
#include "wendraxa/engine/dsp/GrainCloud.h"
#include "common/LinearRamp.h"
#include "common/GatedCallbacks.h"
#include "common/MessageThreadGuard.h"
#include "common/SoundLoader.h"
#include "wendraxa/engine/dsp/Memory.h"
#include "wendraxa/engine/dsp/OutputStage.h"
#include "wendraxa/engine/dsp/PhraseDetector.h"
#include "wendraxa/engine/dsp/Space.h"
#include "wendraxa/engine/dsp/StretchFarm.h"
#include "wendraxa/engine/dsp/Transcript.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// Wendraxa's processor: it listens to the input, keeps a rolling memory of it, finds phrases and
// answers each one after a pause with a transformed copy, played by up to three voices over a fog
// of grains and a room or halo.
//
// Threads: the host's audio thread runs processBlock; the message thread runs the 50 Hz timer
// (learned controllers) and the window; states and programs load on whichever thread the host
// calls from; the stretch worker renders transposed and stretched snippets ahead. They share only
// atomics, the preset name behind its lock, the controller queue and the worker's job words.
class WendraxaProcessor : private cskl::MessageThreadGuard, public juce::AudioProcessor
{
public:
    WendraxaProcessor();
    ~WendraxaProcessor() override;

    const juce::String getName() const override { return "Wendraxa"; }
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // The framework's bypass, marked as the audio callback like processBlock.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 20.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Applies the controller values the audio thread queued (message thread; the timer calls it).
    void applyMidi();

    // Message thread: tells the open windows, synchronously, that loads have replaced the sound.
    juce::ChangeBroadcaster loadsToShow;

    // The name of the current sound; guarded by a lock the audio thread never takes.
    juce::String getPresetName() const;
    void setPresetName(const juce::String& name);

    juce::AudioProcessorValueTreeState parameters;
    cskl::ParameterTreeFlush treeFlush{messageThreadGate(), parameters}; // right after the tree
    cskl::GatedTimer midiTicks{messageThreadGate(), [this] { applyMidi(); }}; // message thread

    // Edit history (message thread only). The editor opens an edit on a press on one of its
    // controls and before every preset load it starts, and closes it with endEdit(); an edit that
    // changed a value becomes one undo step. Bodies in EditHistory.cpp.
    using Snapshot = std::vector<float>;
    static constexpr size_t kUndoSteps = 100;
    Snapshot snapshot() const;
    void openEdit();
    void endEdit();
    void undo();
    void redo();
    void applySnapshot(const Snapshot& values);
    std::vector<Snapshot> undoList, redoList;
    Snapshot pendingSnapshot;
    bool editOpen = false;

    // "freezeNote" while the freeze note is being learned, else the ID of the parameter armed for
    // controller learn, else an empty string.
    juce::String getLearning() const;

    // What the editor arms and forgets (message thread).
    void armControllerLearn(const juce::String& parameterId);
    void cancelLearn();
    void forgetController(const juce::String& parameterId);
    void armNoteLearn() { learnNote.exchange(true); }
    // Stops learning the freeze note alone; an armed controller stays armed.
    void cancelNoteLearn() { learnNote.exchange(false); }
    void forgetFreezeNote() { freezeNote.exchange(-1); }

    std::atomic<bool> hoodOpen { true };
    std::atomic<int> look { 0 };
    std::atomic<int> currentProgram { 0 }; // written by loads on any thread, read by the host on its own

    static constexpr int kControllers = 128;
    std::array<std::atomic<int>, kControllers> ccMap;
    std::atomic<int> learnTarget { -1 };
    std::atomic<int> freezeNote { -1 };
    std::atomic<bool> learnNote { false };

    struct ControllerValue
    {
        int position = -1;
        float value = 0.0f;
    };
    static constexpr int kQueueSize = 512;
    juce::AbstractFifo ccFifo { kQueueSize };
    std::array<ControllerValue, kQueueSize> ccQueue {};

    // Requests from the editor, taken by the block function.
    std::atomic<bool> answerNow { false };
    std::atomic<bool> forgetNow { false };
    std::atomic<int64_t> replayRequest { 0 };

    // Published for the editor.
    std::atomic<double> hostTempo { 0.0 };
    std::atomic<bool> paused { false };
    std::atomic<float> inPeak { 0.0f }, outPeak { 0.0f };
    std::atomic<float> voiceMeter { 0.0f };
    std::atomic<int64_t> answerCount { 0 };
    std::atomic<int64_t> pendingAnswerSamples { -1 };
    static constexpr int kVoices = wnd::dsp::AnswerStart::kMaxVoices;
    std::array<std::atomic<int64_t>, kVoices> viewPosition {};
    std::array<std::atomic<int64_t>, kVoices> viewAnswer {};
    std::array<std::atomic<int>, kVoices> viewSegment {};
    std::array<std::atomic<bool>, kVoices> viewActive {};

    std::atomic<bool> mute[wnd::dsp::kRowCount] {};
    std::atomic<bool> solo[wnd::dsp::kRowCount] {};

    // The engine. The memory is declared before the worker, which reads it, so it outlives it.
    wnd::dsp::Memory memory;
    wnd::dsp::StretchFarm farm;
    wnd::dsp::PhraseDetector detector;
    std::array<wnd::dsp::AnswerVoice, kVoices> voices;
    wnd::dsp::GrainCloud cloud;
    wnd::dsp::Space space;
    wnd::dsp::OutputStage output;
    wnd::dsp::Transcript transcript;

    // Samples processed since construction: the time base of the answer schedule.
    int64_t sampleClock = 0;

private:
    using Phrase = wnd::dsp::PhraseDetector::Phrase;


    void handleMidi(juce::MidiBuffer& midi) noexcept;
    void startAnswer(const Phrase& phrase, int64_t now) noexcept;
    void speculate(const Phrase& phrase, int64_t now, int64_t delay) noexcept;
    uint64_t diceSeed() noexcept;
    int voiceCount() noexcept;

    void stopVoices() noexcept;
    void releaseAllJobs() noexcept;
    // Gives up the jobs speculation reserved for phrases starting in lowest..highest.
    void releaseSpeculative(int64_t lowest, int64_t highest) noexcept;
    void forgetEverything() noexcept;
    void syncStart() noexcept;
    void setMixTargets(bool jump) noexcept;

    // Answer time on the sample clock for a phrase ending at `end`, snapped to the grid.
    int64_t answerTime(int64_t end, int64_t clockOffset, int64_t blockStart) const noexcept;
    void publishViews(int frames, float voicePeak) noexcept;

    struct Handles
    {
        wnd::FiniteHandle mix, memory, freeze, forget, patience, fog, room, chatter, sync, patienceNote, seed,
            voices, randomSeed, halo, inputGain, outputGain, limit, pauseOnStop, presetLevel;
    } handles;
    wnd::AnswerSettingsReader settingsReader;

    mutable std::mutex presetNameLock;
    juce::String presetName { "Conversation" };

    bool freezeHeld = false;
    int heldNote = -1; // the note whose hold freezeHeld reflects

    double sampleRate = 48000.0;
    bool wasPlaying = false, wasPaused = false, wasFrozen = false, forgetWasOn = false;
    bool tempoKnown = false;
    juce::Random random;
    uint64_t randomState = 0;

    cskl::LinearRamp inputGainRamp, pauseFade, dryRamp, wetRamp;
    std::array<float, kVoices> voiceGainL {}, voiceGainR {};
    float voiceGain = 1.0f;
    float chatterLevel = 0.0f, chatterRelease = 0.0f, inputHold = 0.0f;

    int64_t blockWritePosition = 0;
    int64_t phrasesSeen = 0;
    int64_t answerSerial = 0;
    bool answerScheduled = false, answerCancellable = true;
    int64_t answerDue = 0;
    Phrase scheduledPhrase {};
    int64_t speculatedSilence = -1;

    // Per-block timing, set before the sample loop.
    int64_t waitingTime = 0, lead = 0;
    double grid = 0.0, beatLength = 0.0, songPosition = 0.0;

    // Factory sound `index` as the current program. Any thread but the audio thread: it sets the
    // parameters and the saved fields (atomics, the locked preset name), nothing of the window's.
    void loadProgram(int index);
    // What setStateInformation does, under the same rule as loadProgram.
    void restoreState(const void* data, int sizeInBytes);
    // Message thread, after loads: the open window takes over the loaded name, hood and look.
    void showLoaded();

public:
    // Programs and states load on the calling thread; last, so it stops before the rest goes.
    // The window's loads, undo and redo and the learned controllers each hold a turn of it.
    cskl::SoundLoader sounds{ messageThreadGate(), *this, [this](int index) { loadProgram(index); },
                              [this](const void* data, int size) { restoreState(data, size); },
                              [this] { showLoaded(); } };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WendraxaProcessor)
};
