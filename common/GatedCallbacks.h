#pragma once

#include "MessageThreadGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace cskl
{
// A processor's message-thread callbacks, each run only through its MessageThreadGate.
//
// The object the message thread calls (a juce::Timer, a juce::AsyncUpdater) lives apart from the
// processor and is deleted on the message thread: JUCE may have picked it for a call that has not
// yet reached our code when another thread destroys the processor, and that call then finds the
// gate shut. Each class here may be built and destroyed on any thread but the audio thread.

// A timer whose ticks run only while the gate is open; ticks due meanwhile are skipped.
class GatedTimer
{
public:
    GatedTimer (const MessageThreadGate& gate, std::function<void()> onTick);
    ~GatedTimer();

    void startTimer (int milliseconds);
    void startTimerHz (int timesPerSecond);
    void stopTimer();

    GatedTimer (const GatedTimer&) = delete;
    GatedTimer& operator= (const GatedTimer&) = delete;

private:
    struct Tick;
    std::shared_ptr<Tick> tick;
};

// An asynchronous update that runs only while the gate is open; one triggered while the processor
// is being built runs once it opens.
class GatedAsyncUpdater
{
public:
    GatedAsyncUpdater (const MessageThreadGate& gate, std::function<void()> onUpdate);
    ~GatedAsyncUpdater();

    // As juce::AsyncUpdater's.
    void triggerAsyncUpdate();
    void cancelPendingUpdate() noexcept;
    void handleUpdateNowIfNeeded(); // message thread

    GatedAsyncUpdater (const GatedAsyncUpdater&) = delete;
    GatedAsyncUpdater& operator= (const GatedAsyncUpdater&) = delete;

private:
    struct Update;
    std::shared_ptr<Update> update;
};

// Runs the parameter tree's own flush (writing the parameter values into its state and telling
// the tree's listeners) through the gate. The tree's flush timer is a private base of
// juce::AudioProcessorValueTreeState that it starts in its constructor and stops only in its
// destructor: this stops it and calls its callback from a GatedTimer at the interval the tree
// asks for. Declare it right after the tree, so the tree's own timer is stopped as soon as the
// tree is built (its first tick comes a tenth of a second after the tree starts it).
class ParameterTreeFlush
{
public:
    ParameterTreeFlush (const MessageThreadGate& gate, juce::AudioProcessorValueTreeState& tree);

    ParameterTreeFlush (const ParameterTreeFlush&) = delete;
    ParameterTreeFlush& operator= (const ParameterTreeFlush&) = delete;

private:
    void flush();

    juce::Timer& treeTimer;
    GatedTimer ticks;
};
} // namespace cskl
