// A load of the window (a user preset file, the next sound, a paste, a factory sound, undo, and the
// learned controllers the processor's timer applies) that starts while a host restores a state on
// its own thread, held halfway through its load: the two take turns, so the window's load comes
// after the host's, whole, and the name, the parameters, the saved state, what plays and what the
// window shows all come from the one load and then the other.
#include "EditorRig.h"

#include "common/ClipboardText.h"
#include "wendraxa/engine/UserPresets.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace
{
using wnd::test::EditorTest;
using wnd::test::ProcessorRig;
using wnd::ui::PresetBar;

thread_local bool onTheHostThread = false;

// Holds a host thread's load at its write of one parameter (one that no window load writes, so
// the framework's lock on its listeners stops nobody else) until the window's load has returned,
// or for as long as the bound when the window's load does not return before the host's does.
class HostLoadHeld final : private juce::AudioProcessorParameter::Listener
{
public:
    static constexpr int holdMilliseconds = 500;

    explicit HostLoadHeld(juce::AudioProcessorParameter& at) : parameter(at) { parameter.addListener(this); }

    ~HostLoadHeld() override
    {
        windowLoadReturned();
        if (host.joinable())
            host.join();
        parameter.removeListener(this);
    }

    void start(std::function<void()> call)
    {
        host = std::thread([this, call]
        {
            onTheHostThread = true;
            call();
        });
    }

    // Whether the host's load has reached the held write, within ten seconds.
    bool reachedTheHold()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return signal.wait_for(lock, std::chrono::seconds(10), [this] { return held; });
    }

    void windowLoadReturned()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            windowDone = true;
        }
        signal.notify_all();
    }

private:
    void parameterValueChanged(int, float) override
    {
        if (!onTheHostThread)
            return;
        std::unique_lock<std::mutex> lock(mutex);
        if (held)
            return;
        held = true;
        signal.notify_all();
        signal.wait_for(lock, std::chrono::milliseconds(holdMilliseconds), [this] { return windowDone; });
    }
    void parameterGestureChanged(int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    std::thread host;
    std::mutex mutex;
    std::condition_variable signal;
    bool held = false, windowDone = false;
};

juce::MemoryBlock stateOf(WendraxaProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

juce::String textOf(const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    return xml == nullptr ? juce::String("(no state)") : xml->toString();
}

int programNamed(WendraxaProcessor& processor, const juce::String& name)
{
    for (int index = 0; index < processor.getNumPrograms(); ++index)
        if (processor.getProgramName(index) == name)
            return index;
    return -1;
}

int positionOf(WendraxaProcessor& processor, const juce::String& id)
{
    return processor.parameters.getParameter(id)->getParameterIndex();
}

int itemNamed(PresetBar& bar, const juce::String& name)
{
    bar.refresh();
    for (juce::PopupMenu::MenuItemIterator it(*bar.combo.getRootMenu(), true); it.next();)
        if (it.getItem().text == name)
            return it.getItem().itemID;
    return 0;
}

// A session away from every default: the host's state.
juce::MemoryBlock savedSession()
{
    auto source = wnd::test::makeProcessor();
    source->setCurrentProgram(programNamed(*source, "Echo Chamber"));
    wnd::test::setPlain(*source, "mix", 100.0f);
    wnd::test::setPlain(*source, "patience", 0.25f);
    wnd::test::setPlain(*source, "cheek", 0.0f);
    wnd::test::setPlain(*source, "room", 11.5f);
    wnd::test::setPlain(*source, "presetLevel", 4.0f);
    source->setPresetName("Late Night");
    return stateOf(*source);
}

// A sound far from the session's, as a preset file and as clipboard text hold it.
const char* const otherSound = "<WendraxaPreset version=\"1.0\" patience=\"3.5\" cheek=\"95\" shuffle=\"5\" "
                               "memory=\"55\" fog=\"80\" room=\"0.7\" chatter=\"60\" voices=\"2\" "
                               "presetLevel=\"-6\" halo=\"1\" shapeSwell=\"0\"/>";

struct WindowLoad
{
    const char* name;
    // What the window has before the host's load (the same on the checked and the expected side).
    std::function<void(ProcessorRig&)> before;
    // The window's load, on the message thread.
    std::function<void(WendraxaProcessor&, PresetBar&)> load;
};

void PrintTo(const WindowLoad& load, std::ostream* out)
{
    *out << load.name;
}

const WindowLoad windowLoads[] = {
    {"UserPresetFile", [](ProcessorRig&) {},
     [](WendraxaProcessor&, PresetBar& bar) { bar.choose(itemNamed(bar, "Night Bus")); }},
    {"NextSound", [](ProcessorRig&) {}, [](WendraxaProcessor&, PresetBar& bar) { bar.step(1); }},
    {"Paste", [](ProcessorRig&) {}, [](WendraxaProcessor&, PresetBar& bar) { bar.choose(itemNamed(bar, "Paste the sound")); }},
    {"FactorySound", [](ProcessorRig&) {},
     [](WendraxaProcessor&, PresetBar& bar) { bar.choose(itemNamed(bar, "Fog Bank")); }},
    {"Undo",
     [](ProcessorRig& rig)
     {
         auto& p = *rig.processor;
         p.openEdit();
         wnd::test::setPlain(p, "mix", 10.0f);
         wnd::test::setPlain(p, "cheek", 90.0f);
         wnd::test::setPlain(p, "room", 1.5f);
         wnd::test::setPlain(p, "presetLevel", -9.0f);
         p.endEdit();
     },
     [](WendraxaProcessor& p, PresetBar&) { p.undo(); }},
    {"LearnedControllersOnTheTimer",
     [](ProcessorRig& rig)
     {
         auto& p = *rig.processor;
         p.ccMap[20] = positionOf(p, "mix");
         p.ccMap[21] = positionOf(p, "room");
         p.ccMap[22] = positionOf(p, "presetLevel");
         rig.midi(juce::MidiMessage::controllerEvent(1, 20, 5));
         rig.midi(juce::MidiMessage::controllerEvent(1, 21, 120));
         rig.midi(juce::MidiMessage::controllerEvent(1, 22, 10));
     },
     [](WendraxaProcessor& p, PresetBar&) { p.applyMidi(); }},
};

// Phrases of noise with rests between them, so that answers come inside the render.
std::vector<float> phrases()
{
    auto signal = wnd::test::noisePhrase(48000 * 2, 2400, 14400, 0.3f);
    const auto second = wnd::test::noisePhrase(48000 * 2, 48000, 12000, 0.3f, 9);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += second[i];
    return signal;
}

class WindowLoadsTakeTurns : public EditorTest, public ::testing::WithParamInterface<WindowLoad>
{
protected:
    WindowLoadsTakeTurns()
    {
        wnd::presets::folder().createDirectory();
        wnd::presets::folder().getChildFile(juce::String("Night Bus") + wnd::presets::kExtension).replaceWithText(otherSound);
        cskl::clipboard::setForTesting([] { return juce::String(otherSound); }, [](const juce::String&) {});
    }
    ~WindowLoadsTakeTurns() override { cskl::clipboard::setForTesting({}, {}); }
};

TEST_P(WindowLoadsTakeTurns, AWindowLoadStartedDuringAHostsLoadComesAfterItWhole)
{
    const auto& c = GetParam();
    const auto session = savedSession();
    const auto input = phrases();

    // What the host's load and then the window's leave, one after the other.
    ProcessorRig expected;
    PresetBar expectedBar(*expected.processor);
    c.before(expected);
    expected.processor->setStateInformation(session.getData(), static_cast<int>(session.getSize()));
    c.load(*expected.processor, expectedBar);
    const auto expectedName = expected.processor->getPresetName();
    const auto expectedState = textOf(stateOf(*expected.processor));
    expected.play(input);

    c.before(rig);
    {
        HostLoadHeld hold(*processor().parameters.getParameter("freeze"));
        hold.start([&] { processor().setStateInformation(session.getData(), static_cast<int>(session.getSize())); });
        ASSERT_TRUE(hold.reachedTheHold()) << "the host's load never wrote the held parameter";
        c.load(processor(), editor->presetBar);
        hold.windowLoadReturned();
    }

    EXPECT_EQ(processor().getPresetName(), expectedName);
    EXPECT_EQ(textOf(stateOf(processor())), expectedState);
    EXPECT_TRUE(uitest::pumpUntil([&] { return editor->presetBar.combo.getText() == expectedName; }))
        << "the window shows " << editor->presetBar.combo.getText();
    rig.play(input);
    ASSERT_EQ(rig.left.size(), expected.left.size());
    EXPECT_TRUE(rig.left == expected.left && rig.right == expected.right)
        << "what plays differs from the sound of the two loads one after the other";
}

INSTANTIATE_TEST_SUITE_P(Loads, WindowLoadsTakeTurns, ::testing::ValuesIn(windowLoads),
                         [](const auto& test) { return std::string(test.param.name); });
} // namespace
