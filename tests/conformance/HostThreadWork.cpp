/*
 * Sets host calls and a window's opening and closing against a running message loop. A second
 * thread repeats the work while the calling thread alternates its own task with short pumps, and
 * both sides count their rounds. Opening a window first replaces Xlib's error handler, which holds
 * for the whole process.
 */
#include "conformance/HostThreadWork.h"

#include "conformance/MessagePump.h"

#include <atomic>
#include <dlfcn.h>
#include <thread>

namespace cskl::conformance
{
Counts beside (double seconds, const std::function<void (int)>& work, const std::function<void (int)>& meanwhile)
{
    std::atomic<bool> stop { false }, finished { false };
    std::atomic<int> calls { 0 };
    std::thread host ([&]
    {
        for (int i = 0; ! stop; ++i, ++calls)
            work (i);
        finished = true;
    });
    Counts counts;
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * seconds;
    for (; juce::Time::getMillisecondCounterHiRes() < end; ++counts.turns)
    {
        meanwhile (counts.turns);
        pumpMessages (5);
    }
    stop = true;
    // The last work call may be waiting for the message thread, so messages are pumped until it
    // has returned; going straight to join() could leave both threads waiting for each other.
    while (! finished)
        pumpMessages (5);
    host.join();
    counts.calls = calls;
    return counts;
}

void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    void* xlib = ::dlopen ("libX11.so.6", RTLD_LAZY); // stays loaded, as the framework loads it too
    if (xlib == nullptr)
        return;
    if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (::dlsym (xlib, "XSetErrorHandler")))
        setHandler ([] (void*, void*) { return 0; });
}

void openAndClose (juce::AudioProcessor& plugin)
{
    ignoreXErrors();
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return;
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (5);
    // What every format wrapper does when the window closes.
    plugin.editorBeingDeleted (editor.get());
}
} // namespace cskl::conformance
