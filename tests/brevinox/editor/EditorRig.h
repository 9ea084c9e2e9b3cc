#pragma once

// Shared by the Brevinox editor tests: a processor with its editor inside a temporary home folder,
// what the host sees of the parameters, and helpers that act as the user would (choosing a menu
// item, typing into the preset dialog) without a real pop-up menu or window.
#include "brevinox/editor/PluginEditor.h"
#include "support/ParameterValues.h"
#include "support/StandInOpener.h"
#include "support/TempHome.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace brevinox_editor_test
{
// Every gesture start, value change and gesture end the host receives, in order, as text:
// "b:<id>", "v:<id>", "e:<id>"; and the program-changed notices.
class HostLog : private juce::AudioProcessorParameter::Listener, private juce::AudioProcessorListener
{
public:
    explicit HostLog (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
        processor.addListener (this);
    }

    ~HostLog() override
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

    std::vector<juce::String> events;
    int programChangedNotices = 0;

private:
    juce::String idOf (int index) const
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        return p != nullptr ? p->paramID : juce::String (index);
    }

    void parameterValueChanged (int index, float) override { events.push_back ("v:" + idOf (index)); }
    void parameterGestureChanged (int index, bool starting) override { events.push_back ((starting ? "b:" : "e:") + idOf (index)); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++programChangedNotices;
    }

    juce::AudioProcessor& processor;
};

class EditorTest : public cskl::test::TempHomeTest
{
protected:
    ~EditorTest() override { editor.reset(); }

    void reopen()
    {
        editor.reset();
        editor = std::make_unique<BrevinoxEditor> (processor);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return cskl::test::parameterOf (processor, id); }
    float value (const juce::String& id) { return cskl::test::rawValueOf (processor, id); }
    void set (const juce::String& id, float realValue) { cskl::test::setRealValue (processor, id, realValue); }

    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            editor->timerCallback();
    }

    // A choice in the preset box's menu, and the menu as lines (support/UiTest.h).
    void choose (int id) { uitest::choose (editor->presetBox, id); }
    juce::StringArray menuLines() { return uitest::menuLines (editor->presetBox); }

    juce::File presetFolder() const { return processor.getUserPresetFolder(); }

    // A preset file as the plug-in writes them, with only the given values.
    juce::File writePreset (const juce::String& name, std::initializer_list<std::pair<const char*, float>> values = {})
    {
        juce::String params;
        for (const auto& [id, v] : values)
            params << "<Param id=\"" << id << "\" value=\"" << juce::String (v) << "\"/>";
        EXPECT_TRUE (presetFolder().createDirectory().wasOk());
        const auto file = presetFolder().getChildFile (name + ".bvxpreset");
        EXPECT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BrevinoxPreset name=\"" + name
                                           + "\" version=\"1.1.0\">" + params + "</BrevinoxPreset>\n"));
        return file;
    }

    bool showsEasy() const { return editor->easyPage.isVisible() && ! editor->proPage.isVisible() && editor->modeSwitch.easy; }
    bool showsPro() const { return editor->proPage.isVisible() && ! editor->easyPage.isVisible() && ! editor->modeSwitch.easy; }

    cskl::test::StandInOpener opener { tempHome.home() };
    BrevinoxProcessor processor;
    HostLog log { processor };
    std::unique_ptr<BrevinoxEditor> editor = std::make_unique<BrevinoxEditor> (processor);
};
} // namespace brevinox_editor_test
