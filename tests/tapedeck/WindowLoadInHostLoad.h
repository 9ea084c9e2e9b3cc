#pragma once

// One of the window's loads forced into the middle of a host's load on a thread of its own: the
// host's state or program is held inside its load (see HeldInItsLoad) while the message thread
// starts the window's load. Loads take turns, so afterwards the name, the parameters, the saved
// state, a render, the name the window shows and a preset file the window saved are those of the
// host's load and then the window's, each whole, as if one had come after the other.
// Shared by the two tape plug-ins' tests: `Processor` and `Editor` are one product's.
#include "tapedeck/HostThreadLoads.h"
#include "tapedeck/widgets/TapePresetMenu.h"
#include "tapedeck/processor/UserPresets.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tapedeck_test
{

enum class WindowLoad
{
    userPreset,    // a user preset chosen in the preset menu
    factoryPreset, // a factory preset chosen in the preset menu
    nextPreset,    // the next preset button: the neighbour of the sound there
    randomSound,   // the random button's roll (with a seed of the test's own)
    easyPage,      // the Easy page chosen on the page switch: the sound carried over to it
    savedPreset,   // the sound saved as a user preset: the file and the name
};

inline const char* nameOf (WindowLoad load)
{
    switch (load)
    {
        case WindowLoad::userPreset: return "userPreset";
        case WindowLoad::factoryPreset: return "factoryPreset";
        case WindowLoad::nextPreset: return "nextPreset";
        case WindowLoad::randomSound: return "randomSound";
        case WindowLoad::easyPage: return "easyPage";
        case WindowLoad::savedPreset: return "savedPreset";
    }
    return "?";
}

inline void PrintTo (WindowLoad load, std::ostream* out)
{
    *out << nameOf (load);
}

struct LoadsMeeting
{
    HostLoad host;
    WindowLoad window;
};

inline std::string nameOf (const LoadsMeeting& meeting)
{
    return std::string (nameOf (meeting.host)) + "_" + nameOf (meeting.window);
}

inline void PrintTo (const LoadsMeeting& meeting, std::ostream* out)
{
    *out << nameOf (meeting);
}

inline std::vector<LoadsMeeting> everyLoadsMeeting()
{
    std::vector<LoadsMeeting> all;
    for (const auto host : { HostLoad::state, HostLoad::program })
        for (const auto window : { WindowLoad::userPreset, WindowLoad::factoryPreset, WindowLoad::nextPreset,
                                   WindowLoad::randomSound, WindowLoad::easyPage, WindowLoad::savedPreset })
            all.push_back ({ host, window });
    return all;
}

// The product, with the host's thread held inside its load until the window's load has
// returned. A state is held once its load holds its turn and has read the state, before it sets
// anything (where it counts the programs). A program counts nothing inside its load, so it is held
// at its first parameter change, inside that parameter's listener lock: a window load that writes
// the parameter waits there for the hold to end, so with a program only what a window load does
// before that write (reading the page, the program or the values) is sure to land inside the
// host's load. A window load that waits for its turn cannot return while the host's load holds
// it: the hold ends at its bound then, and the window's load runs after the host's. Every other
// wait is bounded, so a load that never comes fails the test instead of hanging it.
template <class Processor>
class HeldInItsLoad final : public Processor, private juce::AudioProcessorParameter::Listener
{
public:
    // How long the host's load is held at most when the window's load waits for it.
    static constexpr auto heldAtMost = std::chrono::milliseconds (400);
    // How long anything else is waited for: only a fault takes this long.
    static constexpr auto faultBound = std::chrono::seconds (10);

    explicit HeldInItsLoad (HostLoad hostLoad) : kind (hostLoad)
    {
        for (auto* parameter : this->getParameters())
            parameter->addListener (this);
    }

    ~HeldInItsLoad() override
    {
        for (auto* parameter : this->getParameters())
            parameter->removeListener (this);
    }

    int getNumPrograms() override
    {
        if (kind == HostLoad::state)
            holdTheHost();
        return Processor::getNumPrograms();
    }

    // Runs the host's load on a thread of its own; the calling thread dispatches nothing meanwhile.
    void startHost (const juce::MemoryBlock& savedSound, int program)
    {
        host = std::thread ([this, &savedSound, program]
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                hostId = std::this_thread::get_id();
            }
            load (*this, kind, savedSound, program);
            const std::lock_guard<std::mutex> lock (mutex);
            hostReturned = true;
            changed.notify_all();
        });
    }

    bool waitUntilHeld()
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, faultBound, [this] { return held; });
    }

    void windowLoadReturned()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        windowReturned = true;
        changed.notify_all();
    }

    // Joins the host's thread; a host call that has not returned by the bound ends the test run,
    // as nothing of the instance may go while it runs.
    void joinHost()
    {
        {
            std::unique_lock<std::mutex> lock (mutex);
            if (! changed.wait_for (lock, faultBound, [this] { return hostReturned; }))
            {
                std::fprintf (stderr, "The host's call has not returned within the bound.\n");
                std::abort();
            }
        }
        host.join();
    }

private:
    void holdTheHost()
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (held || std::this_thread::get_id() != hostId)
            return;
        held = true;
        changed.notify_all();
        changed.wait_for (lock, heldAtMost, [this] { return windowReturned; });
    }

    void parameterValueChanged (int, float) override
    {
        if (kind == HostLoad::program)
            holdTheHost();
    }

    void parameterGestureChanged (int, bool) override {}

    const HostLoad kind;
    std::thread host;
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id hostId;
    bool held = false, windowReturned = false, hostReturned = false;
};

// The window's load, as the window runs it on the message thread.
template <class Processor, class Editor>
void runWindowLoad (WindowLoad load, Processor& processor, Editor& editor)
{
    switch (load)
    {
        case WindowLoad::userPreset: uitest::choose (editor.presetBox, tapePresetMenu::firstUserPresetId); break;
        case WindowLoad::factoryPreset: uitest::choose (editor.presetBox, 1 + 1); break;
        case WindowLoad::nextPreset: editor.nextButton.onClick(); break;
        case WindowLoad::randomSound:
        {
            juce::Random random (20260117);
            processor.randomise (random);
            break;
        }
        case WindowLoad::easyPage: editor.modeSwitch.onChange (true); break;
        case WindowLoad::savedPreset: editor.presets.writePreset ("Window Save"); break;
    }
}

// What a listener and the host find of a sound once the loads have ended.
struct Outcome
{
    juce::String name;
    int program = -2;
    juce::String state;
    std::vector<std::vector<float>> sound;
    juce::String savedFile;
    juce::String shownName;
};

// The file the window's save writes.
template <class Processor>
juce::File savedPresetFile (Processor& processor)
{
    return processor.getUserPresetFolder().getChildFile (juce::String ("Window Save") + processor.product.presetExtension);
}

template <class Editor>
juce::String shownName (Editor& editor)
{
    return editor.presetBox.getSelectedId() > 0 ? editor.presetBox.getText() : editor.presetBox.getTextWhenNothingSelected();
}

template <class Processor, class Editor>
Outcome outcomeOf (Processor& processor, Editor& editor)
{
    Outcome outcome;
    outcome.name = processor.getPresetName();
    outcome.program = processor.getCurrentProgram();
    outcome.state = xmlOf (stateOf (processor));
    outcome.savedFile = savedPresetFile (processor).loadFileAsString();
    outcome.shownName = shownName (editor);
    outcome.sound = renderOn (processor);
    return outcome;
}

// The whole check for one meeting. Call it on the message thread, inside a temporary home.
template <class Processor, class Editor>
void expectOneLoadAfterTheOther (LoadsMeeting meeting)
{
    SCOPED_TRACE (nameOf (meeting));

    Processor source;
    const int proProgram = firstProProgram (source);
    ASSERT_GE (proProgram, 0);
    ASSERT_NE (proProgram, 1);
    const auto hostSound = customProSound<Processor>();

    // The window's user preset: an Easy factory sound of its own, saved under a name.
    {
        Processor windowSound;
        windowSound.setCurrentProgram (2);
        auto* output = windowSound.getParameterTree().getParameter ("output");
        output->setValueNotifyingHost (output->convertTo0to1 (-3.0f));
        ASSERT_TRUE (saveUserPreset (windowSound, "Window Sound"));
    }

    // What the host and a listener should find: the host's load, then the window's, one after the other.
    Outcome expected, hostAlone;
    {
        Processor reference;
        auto editor = std::make_unique<Editor> (reference);
        uitest::pumpMessages();
        load (reference, meeting.host, hostSound, proProgram);
        uitest::pumpMessages();
        hostAlone = outcomeOf (reference, *editor);
        runWindowLoad (meeting.window, reference, *editor);
        ASSERT_TRUE (uitest::pumpUntil ([&] { return ! editor->presets.isStale(); }));
        expected = outcomeOf (reference, *editor);
    }
    ASSERT_NE (expected.state + expected.savedFile, hostAlone.state + hostAlone.savedFile);
    ASSERT_TRUE (expected.savedFile.isNotEmpty() == (meeting.window == WindowLoad::savedPreset));
    // The window saves afresh.
    if (meeting.window == WindowLoad::savedPreset)
    {
        ASSERT_TRUE (savedPresetFile (source).deleteFile());
    }

    HeldInItsLoad<Processor> processor (meeting.host);
    auto editor = std::make_unique<Editor> (processor);
    uitest::pumpMessages();
    ASSERT_TRUE (editor->easyPage.isVisible());

    processor.startHost (hostSound, proProgram);
    // The window's thread dispatches nothing until the host is inside its load, as a host's
    // window thread that waits for its worker: a program then loads on the host's thread.
    const bool held = processor.waitUntilHeld();
    EXPECT_TRUE (held) << "the host's load was not held on its own thread";
    if (held)
        runWindowLoad (meeting.window, processor, *editor);
    processor.windowLoadReturned();
    processor.joinHost();

    // A load left to the window's thread runs at its next poll.
    uitest::pumpUntil ([&] { return xmlOf (stateOf (processor)) == expected.state && shownName (*editor) == expected.shownName; });
    const auto found = outcomeOf (processor, *editor);
    EXPECT_EQ (found.name, expected.name);
    EXPECT_EQ (found.program, expected.program);
    EXPECT_EQ (found.state, expected.state);
    EXPECT_TRUE (found.sound == expected.sound) << "the render plays another sound than the two loads one after the other";
    EXPECT_EQ (found.savedFile, expected.savedFile) << "the saved preset holds another sound";
    EXPECT_EQ (found.shownName, expected.shownName);

    editor.reset();
}

} // namespace tapedeck_test
