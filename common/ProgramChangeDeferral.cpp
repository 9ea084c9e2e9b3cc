#include "ProgramChangeDeferral.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cskl
{
namespace
{
// Often enough that a host sees the program's values within a frame or two of choosing it.
constexpr int pollsPerSecond = 50;

// Compares thread ids itself: MessageManager::isThisTheMessageThread takes a mutex, and a request
// can come from the audio thread.
bool onMessageThreadOrWithoutOne() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr
           || messageManager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
}
} // namespace

ProgramChangeDeferral::ProgramChangeDeferral (juce::AudioProcessor& processor, std::function<void (int)> loadProgram)
    : parameters (processor.getParameters()), load (std::move (loadProgram))
{
    perParameter = std::make_unique<Watched[]> ((size_t) parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->addListener (this);

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimerHz (pollsPerSecond);
}

ProgramChangeDeferral::~ProgramChangeDeferral()
{
    // The owner holds the message thread while it is destroyed, so no tick runs meanwhile.
    cancel();
    stopTimer();
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

void ProgramChangeDeferral::request (int index)
{
    if (onMessageThreadOrWithoutOne())
    {
        cancel();
        load (index);
        return;
    }
    // What the host set before this request is the old sound's: the program replaces it.
    for (int i = 0; i < parameters.size(); ++i)
    {
        perParameter[(size_t) i].setAt.store (0);
        perParameter[(size_t) i].atRequest.store (parameters[i]->getValue());
    }
    waiting.store (index);
}

// Only changes from other threads count: on the message thread the product itself writes (the
// loader, mirrors of its sound, its editor), and a host there chooses programs at once.
void ProgramChangeDeferral::parameterValueChanged (int index, float newValue)
{
    if (waiting.load() < 0 || ! juce::isPositiveAndBelow (index, parameters.size()) || onMessageThreadOrWithoutOne())
        return;
    perParameter[(size_t) index].value.store (newValue);
    perParameter[(size_t) index].setAt.store (++sets);
}

void ProgramChangeDeferral::loadPending()
{
    int index = waiting.load();
    if (index < 0)
        return;

    // The values the host set after choosing the program, in the order it set them.
    struct HostValue
    {
        juce::uint32 order;
        int parameter;
        float value;
    };
    // Read once the program has loaded, so that a value the host set while the loader ran, which
    // the loader may have overwritten, goes back too. While the loader runs, JUCE's VST3 host also
    // passes the plug-in's own output values back as edits: a value that arrives then and is the
    // one the parameter held before the load is taken for such an echo of the old sound, unless
    // the host had changed that parameter since choosing the program. Then it is the host's own
    // value again: JUCE's host hands the values it set to the audio thread with the next block,
    // which may come while the loader runs. (A value passed back unchanged before the load is no
    // such change.)
    const auto loadStart = sets.load();
    std::vector<float> before ((size_t) parameters.size());
    std::vector<bool> changedBefore ((size_t) parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& watched = perParameter[(size_t) i];
        before[(size_t) i] = parameters[i]->getValue();
        changedBefore[(size_t) i] = watched.setAt.load() != 0 && std::abs (watched.value.load() - watched.atRequest.load()) > 1.0e-6f;
    }
    load (index);
    std::vector<HostValue> later;
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto order = perParameter[(size_t) i].setAt.load();
        const auto value = perParameter[(size_t) i].value.load();
        const bool echo = order > loadStart && ! changedBefore[(size_t) i] && std::abs (value - before[(size_t) i]) <= 1.0e-6f;
        if (order == 0 || echo)
            continue;
        later.push_back ({ order, i, value });
    }
    std::sort (later.begin(), later.end(), [] (const HostValue& a, const HostValue& b) { return a.order < b.order; });
    for (const auto& set : later)
        parameters[set.parameter]->setValueNotifyingHost (set.value);

    // Reported as waiting until it has loaded. A request or a cancel that came meanwhile stays.
    waiting.compare_exchange_strong (index, -1);
}
} // namespace cskl
