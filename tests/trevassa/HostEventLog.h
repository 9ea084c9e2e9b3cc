#pragma once

// What a host hears from a Trevassa processor while presets load or rolls happen: every
// parameter's gesture starts, value changes and gesture ends, and the program-changed notices.
#include "trevassa/PluginProcessor.h"

#include <vector>

namespace trevassa_test
{

class HostEventLog : private juce::AudioProcessorParameter::Listener, private juce::AudioProcessorListener
{
public:
    explicit HostEventLog (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);

        processor.addListener (this);
    }

    ~HostEventLog() override
    {
        processor.removeListener (this);

        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void clear()
    {
        events.clear();
        programChangedNotices = 0;
    }

    // The parameters set inside gestures, in order. A gesture counts only when it holds exactly
    // one value change of its own parameter; anything else makes wellFormed false.
    struct Summary
    {
        std::vector<juce::String> gestured;
        int valuesOutsideGestures = 0;
        int valuesOutsideGesturesAfterFirstGesture = 0;
        bool wellFormed = true;
    };

    Summary summary() const
    {
        Summary s;
        const auto& parameters = processor.getParameters();

        for (size_t i = 0; i < events.size(); ++i)
        {
            const auto& e = events[i];

            if (e.kind == 'v')
            {
                ++s.valuesOutsideGestures;

                if (! s.gestured.empty())
                    ++s.valuesOutsideGesturesAfterFirstGesture;

                continue;
            }

            const bool ownGesture = e.kind == 'b' && i + 2 < events.size()
                                 && events[i + 1].kind == 'v' && events[i + 1].index == e.index
                                 && events[i + 2].kind == 'e' && events[i + 2].index == e.index;

            if (! ownGesture)
            {
                s.wellFormed = false;
                continue;
            }

            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[e.index]);
            s.gestured.push_back (ranged != nullptr ? ranged->paramID : juce::String());
            i += 2;
        }

        return s;
    }

    int programChangedNotices = 0;

private:
    struct Event
    {
        char kind; // 'b' gesture begins, 'v' value changes, 'e' gesture ends
        int index;
    };

    void parameterValueChanged (int index, float) override { events.push_back ({ 'v', index }); }
    void parameterGestureChanged (int index, bool starting) override { events.push_back ({ starting ? 'b' : 'e', index }); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++programChangedNotices;
    }

    juce::AudioProcessor& processor;
    std::vector<Event> events;
};

} // namespace trevassa_test
