#include "wendraxa/engine/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <sched.h>
#include <sys/resource.h>

namespace
{

void setPlain(WendraxaProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
}

// CPU time used so far by the calling thread (RUSAGE_THREAD) or the whole process (RUSAGE_SELF).
double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1.0e-6 * static_cast<double>(t.tv_usec); };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The cores the process was started on (taskset -c 5,6: cores 5 and 6), read once, before any
// thread is pinned.
const std::vector<int>& startCores()
{
    static const std::vector<int> cores = [] {
        std::vector<int> found;
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
            for (size_t core = 0; core < CPU_SETSIZE; ++core)
                if (CPU_ISSET(core, &allowed))
                    found.push_back(static_cast<int>(core));
        return found;
    }();
    return cores;
}

// Pins the calling thread to one core. A thread it starts inherits that core.
void pinTo(int core)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(static_cast<size_t>(core), &set);
    sched_setaffinity(0, sizeof set, &set);
}

// Phrases of plucked tones, 0.7 s of playing and 0.3 s of rest per second, so that answers
// follow one another without a gap.
float phraseSample(int64_t n, double rate)
{
    const auto inSecond = static_cast<int>(n % static_cast<int64_t>(rate));
    if (inSecond > static_cast<int>(0.7 * rate))
        return 0.0f;
    const int pluck = static_cast<int>(0.1 * rate);
    const int k = inSecond % pluck;
    const double hz = 220.0 * std::pow(2.0, static_cast<double>((inSecond / pluck) % 7) / 12.0);
    return 0.3f * static_cast<float>(std::exp(-k / (0.03 * rate)) * std::sin(2.0 * M_PI * hz * k / rate));
}

// The whole plug-in answering continuously with three voices, fog and room (the default sound), at 48 kHz stereo in
// 512-sample blocks. The time is the process's CPU time, so the stretch worker's rendering counts. Run it on two
// cores (taskset -c 5,6): the audio thread takes the first, the worker the second.
void WendraxaProcessorAnswering(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const double rate = 48000.0;
    const int block = 512;
    auto processor = std::make_unique<WendraxaProcessor>();
    setPlain(*processor, "voices", 2.0f);
    // The default sound otherwise: cheek 40 %, fog 30 %, a 4 s room.
    setPlain(*processor, "patience", 0.25f);
    // With two cores or more the stretch worker, started by prepareToPlay, inherits the second
    // and the audio thread (this one) keeps the first, so the two never share a core.
    const auto& cores = startCores();
    if (cores.size() >= 2)
        pinTo(cores[1]);
    processor->setRateAndBufferSizeDetails(rate, block);
    processor->prepareToPlay(rate, block);
    if (cores.size() >= 2)
        pinTo(cores[0]);

    // One second of phrases, made before the clock runs and played over and over.
    std::vector<float> phrases(static_cast<size_t>(rate) + static_cast<size_t>(block));
    for (size_t i = 0; i < phrases.size(); ++i)
        phrases[i] = phraseSample(static_cast<int64_t>(i), rate);

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    const auto second = [&] {
        for (int done = 0; done < static_cast<int>(rate); done += block)
        {
            buffer.copyFrom(0, 0, phrases.data() + done, block);
            buffer.copyFrom(1, 0, phrases.data() + done, block);
            processor->processBlock(buffer, midi);
        }
    };
    for (int warm = 0; warm < 4; ++warm)
        second();
    const int64_t answersBefore = processor->answerCount.load();
    const double processBefore = cpuSeconds(RUSAGE_SELF);
    const double audioBefore = cpuSeconds(RUSAGE_THREAD);
    for (auto _ : state)
    {
        second();
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    // Where the time went, per second of audio: the block calls on this thread, the rest
    // (the stretch worker) on its own.
    const double audioMs = 1000.0 * (cpuSeconds(RUSAGE_THREAD) - audioBefore);
    const double processMs = 1000.0 * (cpuSeconds(RUSAGE_SELF) - processBefore);
    state.counters["audioThreadMs"] = audioMs / static_cast<double>(state.iterations());
    state.counters["workerMs"] = (processMs - audioMs) / static_cast<double>(state.iterations());
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["answersPerSecond"] = static_cast<double>(processor->answerCount.load() - answersBefore)
                                         / static_cast<double>(state.iterations());
}

BENCHMARK(WendraxaProcessorAnswering)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace
