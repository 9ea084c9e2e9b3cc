// A host loads on its own thread while the window loads on the message thread: the refresh's swap
// at the morph's end, the A/B menu, a preset from the menu. Whatever their order, the engine is
// never left holding an old sound, and the sound, its name, what a save writes and what plays
// afterwards come from one load whole: the window's loads wait their turn.
//
// The orders are forced, not hoped for: a parameter listener parks a load on its own thread at one
// of its parameters while the other thread goes on.
#include "EditorRig.h"
#include "pellonar/processor/FactoryPresets.h"
#include "pellonar/processor/StateBlobs.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace
{
using plntest::EditorTest;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// A sound the other slot holds: a harder tape and the plate.
const char* const kOtherSound =
    "<PellonarPreset name=\"Other\" version=\"1.0\"><PARAM id=\"tapeDrive\" value=\"0.9\"/>"
    "<PARAM id=\"spaceType\" value=\"2.0\"/></PellonarPreset>";

// A flag one thread raises and another waits for.
class Signal
{
public:
    void raise()
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            raised = true;
        }
        changed.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> hold (lock);
        changed.wait (hold, [this] { return raised; });
    }
    bool isRaised()
    {
        const std::lock_guard<std::mutex> hold (lock);
        return raised;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool raised = false;
};

// Calls `then` the first time the parameter changes on a thread for which `here` holds, inside
// the change: the load that made it is parked there until `then` returns.
class FirstChange final : private juce::AudioProcessorParameter::Listener
{
public:
    FirstChange (juce::AudioProcessorParameter& p, std::function<bool()> h, std::function<void()> t)
        : parameter (p), here (std::move (h)), then (std::move (t))
    {
        parameter.addListener (this);
    }
    ~FirstChange() override { parameter.removeListener (this); }

    bool hasFired() const { return fired.load(); }

private:
    void parameterValueChanged (int, float) override
    {
        if (here() && ! fired.exchange (true))
            then();
    }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    std::function<bool()> here;
    std::function<void()> then;
    std::atomic<bool> fired { false };
};

bool onTheMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

pid_t thisThreadsId()
{
    return (pid_t) syscall (SYS_gettid);
}

// The kernel has the thread asleep (waiting for a lock, say), not running or ready to run.
bool asleep (pid_t thread)
{
    std::ifstream stat ("/proc/self/task/" + std::to_string (thread) + "/stat");
    std::string line;
    std::getline (stat, line);
    const auto nameEnd = line.rfind (')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= line.size())
        return false;
    const char state = line[nameEnd + 2];
    return state == 'S' || state == 'D';
}

juce::MemoryBlock saved (PellonarProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// A saved state as a host keeps it: its own sound, other sound, name, origin and seed, the fader
// at sound B's end.
juce::MemoryBlock aHostsState()
{
    const auto source = plntest::makeProcessor();
    plntest::setPlain (*source, "tapeDrive", 0.8f);
    plntest::setPlain (*source, "echoOn", 1.0f);
    plntest::setPlain (*source, "echoRepeats", 0.7f);
    plntest::setPlain (*source, "filterFreq", 0.2f);
    plntest::setPlain (*source, "spaceOn", 1.0f);
    plntest::setPlain (*source, "input", -3.0f);
    plntest::setPlain (*source, "morph", 1.0f);
    source->properties.set ("abOther", kOtherSound);
    source->properties.set ("presetName", pln::factoryPresets()[3].name);
    source->setMorphOrigin (8.0);
    return saved (*source);
}

// The instance as the window left it: another sound in the B slot (this one with more kaputt and
// a harder tape) and the fader at rest on B's end, so the refresh swaps to it.
void faderAtTheOtherSoundsEnd (PellonarProcessor& processor)
{
    plntest::setPlain (processor, "kaputt", 0.7f);
    plntest::setPlain (processor, "tapeDrive", 0.95f);
    processor.presets.setSlots (0, processor.presets.toText());
    plntest::setPlain (processor, "kaputt", 0.15f);
    plntest::setPlain (processor, "tapeDrive", 0.35f);
    plntest::setPlain (processor, "morph", 1.0f);
}

std::vector<std::vector<float>> played (cskl::test::ProcessorRenderer& renderer, double seconds = 0.5)
{
    const auto input = cskl::test::noise ((int) (kRate * seconds), 7, 0.1f);
    return renderer.render (cskl::test::channels (input, input), cskl::test::BlockPlan::fixed (kBlock));
}

float largestDifference (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    float largest = 0.0f;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
            largest = std::max (largest, std::abs (a[c][i] - b[c][i]));
    return largest;
}

// The level of the last half of a render, both channels.
double lateLevel (const std::vector<std::vector<float>>& out)
{
    const int n = (int) out[0].size();
    return cskl::test::rms (out[0].data() + n / 2, n - n / 2) + cskl::test::rms (out[1].data() + n / 2, n - n / 2);
}

class LoadsTakeTurns : public EditorTest
{
};

// The order that stranded the engine's hold: (1) the window's swap holds the engine; (2) a restore
// on the host's thread begins and holds it too; (3) the swap ends in the middle of the restore;
// (4) the restore ends. The restore here is the loader's job itself, run on the host's thread
// without waiting for the window's turn, so the hold stands on its own.
TEST_F (LoadsTakeTurns, ARestoreThatOutlastsTheWindowsSwapLeavesTheEngineFreeToTakeNewSounds)
{
    // Nothing runs the window's timer before the swap below: its own refresh would swap first.
    faderAtTheOtherSoundsEnd (*processor);
    ASSERT_TRUE (processor->hasOther);
    cskl::test::ProcessorRenderer host (*processor, kRate, kBlock);
    played (host, 0.1);

    const auto state = aHostsState();
    ASSERT_LT (plntest::stateText (state).indexOf ("\"input\""), plntest::stateText (state).indexOf ("\"tapeDrive\""))
        << "the restore must reach the input before the sound the swap writes";

    Signal swapInside, restoreInside, swapEnded;
    std::thread hostsThread ([&]
    {
        swapInside.wait();
        processor->restoreState (state.getData(), (int) state.getSize()); // (2) and (4)
    });
    // The swap writes the tape drive: there it lets the restore in and waits until the restore
    // holds the engine and has set its first values.
    const FirstChange swapping (*processor->tree.getParameter ("tapeDrive"), onTheMessageThread, [&]
    {
        swapInside.raise();
        restoreInside.wait();
    });
    // The restore parks at the input (a value the swap never writes) until the swap has ended.
    const FirstChange restoring (*processor->tree.getParameter ("input"), [] { return ! onTheMessageThread(); }, [&]
    {
        restoreInside.raise();
        swapEnded.wait();
    });

    editor->refresh(); // (1), then (3)
    swapInside.raise(); // (a refresh that did not swap lets the restore run all the same)
    swapEnded.raise();
    hostsThread.join();
    ASSERT_TRUE (swapping.hasFired()) << "the window did not swap";
    ASSERT_TRUE (restoring.hasFired());
    ASSERT_EQ (processor->presets.getSlot(), 1);

    // The window catches up and paints.
    uitest::pumpMessages();
    const auto window = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (window.getWidth(), editor->getWidth());
    EXPECT_EQ (processor->engine.hold.load(), 0);

    // The engine takes what is set from now on: with every module off (the window's "all off")
    // it plays the input alone, and 24 dB more output plays exactly 24 dB louder (the limiter
    // off, so nothing stands between).
    editor->toggleAll (false);
    plntest::setPlain (*processor, "outLimit", 0.0f);
    plntest::setPlain (*processor, "output", -12.0f);
    const double quiet = lateLevel (played (host));
    plntest::setPlain (*processor, "output", 12.0f);
    const double loud = lateLevel (played (host));
    ASSERT_GT (quiet, 0.0);
    const double expected = std::pow (10.0, 24.0 / 20.0);
    EXPECT_NEAR (loud / quiet, expected, 0.01 * expected);
}

// What the window does on the message thread, given its editor.
struct WindowLoad
{
    const char* what;
    std::function<void (PellonarEditor&)> run;
};

// A host's restore, parked inside its load (its parameters half set), while the message thread
// starts a load of the window's own. The window's load waits for the host's to end and then runs
// whole: everything afterwards is what the same two loads give one after the other.
TEST_F (LoadsTakeTurns, AWindowLoadStartedInTheMiddleOfAHostsRestoreWaitsForItsEnd)
{
    int singleProgram = -1;
    for (size_t i = 1; i < pln::factoryPresets().size() && singleProgram < 0; ++i)
        if (! pln::factoryPresets()[i].isMorph())
            singleProgram = (int) i;
    ASSERT_GT (singleProgram, 0);

    const WindowLoad loads[] = {
        { "the refresh's swap at the fader's end", [] (PellonarEditor& e) { e.refresh(); } },
        { "the A/B menu's switch", [] (PellonarEditor& e) { e.abMenuResult (2); } },
        { "a preset from the menu", [singleProgram] (PellonarEditor& e) { e.presetMenuResult (singleProgram + 1, {}); } },
    };
    const auto state = aHostsState();
    const pid_t messageThread = thisThreadsId();

    for (const auto& load : loads)
    {
        SCOPED_TRACE (load.what);
        editor.reset();
        processor = plntest::makeProcessor();
        editor = std::make_unique<PellonarEditor> (*processor);
        // Nothing runs the windows' timers from here on: their own refreshes would swap.
        faderAtTheOtherSoundsEnd (*processor);
        const auto before = saved (*processor);

        // The same two loads one after the other, on an instance like it, for what must come out.
        const auto expected = plntest::makeProcessor();
        auto expectedWindow = std::make_unique<PellonarEditor> (*expected);
        expected->setStateInformation (before.getData(), (int) before.getSize());
        ASSERT_EQ (plntest::stateText (saved (*expected)), plntest::stateText (before));
        cskl::test::ProcessorRenderer expectedHost (*expected, kRate, kBlock);
        expected->setStateInformation (state.getData(), (int) state.getSize());
        load.run (*expectedWindow);

        cskl::test::ProcessorRenderer host (*processor, kRate, kBlock);
        Signal restoreInside;
        std::atomic<bool> windowStarted { false }, windowDone { false };
        // The restore parks at the input, a value none of the window's loads writes, until the
        // window's load has ended or has stopped to wait (asleep on the message thread).
        const FirstChange restoring (*processor->tree.getParameter ("input"), [] { return ! onTheMessageThread(); }, [&]
        {
            restoreInside.raise();
            while (! windowDone.load() && ! (windowStarted.load() && asleep (messageThread)))
                std::this_thread::yield();
        });
        std::thread hostsThread ([&] { processor->setStateInformation (state.getData(), (int) state.getSize()); });

        restoreInside.wait();
        windowStarted.store (true);
        load.run (*editor);
        windowDone.store (true);
        hostsThread.join();
        ASSERT_TRUE (restoring.hasFired());

        EXPECT_EQ (plntest::stateText (saved (*processor)), plntest::stateText (saved (*expected)));
        EXPECT_EQ (processor->presets.getCurrentName(), expected->presets.getCurrentName());
        for (auto* parameter : processor->getParameters())
        {
            const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr)
                continue;
            EXPECT_EQ (value (ranged->paramID.toRawUTF8()), plntest::plainOf (*expected, ranged->paramID.toRawUTF8()))
                << ranged->paramID;
        }
        EXPECT_EQ (processor->engine.hold.load(), 0);
        EXPECT_LT (largestDifference (played (host), played (expectedHost)), 1.0e-6f);

        uitest::pumpMessages();
        expectedWindow.reset();
    }
}
} // namespace
