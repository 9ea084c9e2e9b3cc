#pragma once

// Shared by the editor tests: a Trevassa processor with its editor inside a temporary home folder,
// what the host hears, and helpers that act as the user would (choosing a menu item, typing into
// the preset dialog) without a real pop-up menu or window.
#include "HostEventLog.h"
#include "WidgetTestSupport.h"

#include "common/SystemOpener.h"
#include "support/ParameterValues.h"
#include "support/StandInOpener.h"
#include "support/TempHome.h"
#include "trevassa/PluginEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace editortest
{

class EditorTest : public cskl::test::TempHomeTest
{
protected:
    ~EditorTest() override { editor.reset(); }

    void reopen()
    {
        editor.reset();
        editor = std::make_unique<TrevassaEditor> (processor);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return cskl::test::parameterOf (processor, id); }
    float value (const juce::String& id) { return cskl::test::rawValueOf (processor, id); }
    void set (const juce::String& id, float realValue) { cskl::test::setRealValue (processor, id, realValue); }

    // A choice in the preset box's menu, and the menu as lines (support/UiTest.h).
    void choose (int id) { uitest::choose (editor->presetBox, id); }
    juce::StringArray menuLines() { return uitest::menuLines (editor->presetBox); }

    juce::String menuText (int id)
    {
        for (juce::PopupMenu::MenuItemIterator it (*editor->presetBox.getRootMenu()); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().text;
        return {};
    }

    bool menuItemEnabled (int id)
    {
        for (juce::PopupMenu::MenuItemIterator it (*editor->presetBox.getRootMenu()); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().isEnabled;
        return false;
    }

    juce::File presetFolder() const { return processor.getUserPresetFolder(); }

    // A preset file as the plug-in writes them, with only the given values.
    juce::File writePreset (const juce::String& name, std::initializer_list<std::pair<const char*, float>> values = {})
    {
        juce::String params;
        for (const auto& [id, v] : values)
            params << "<Param id=\"" << id << "\" value=\"" << juce::String (v) << "\"/>";
        EXPECT_TRUE (presetFolder().createDirectory().wasOk());
        const auto file = presetFolder().getChildFile (name + ".tvspreset");
        EXPECT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TrevassaPreset name=\"" + name
                                           + "\" version=\"1.1.0\">" + params + "</TrevassaPreset>\n"));
        return file;
    }

    // Types into the open name dialog and accepts, as Return would.
    void typeNameAndAccept (const juce::String& text)
    {
        auto& dialog = editor->presetDialog;
        dialog.nameEditor.selectAll();
        dialog.nameEditor.insertTextAtCaret (text);
        widgettest::pumpMessages();
        dialog.accept();
    }

    // The system opener's stand-ins (support/StandInOpener.h).
    void useFakeOpener (int exitCode = 0) { opener.useRecorder (exitCode); }
    void useNoOpener() { opener.useNone(); }
    juce::File openedRecord() const { return opener.record(); }
    juce::StringArray opened (int expected = 1) const { return opener.opened (expected); }

    cskl::test::StandInOpener opener { tempHome.home() };
    TrevassaProcessor processor;
    trevassa_test::HostEventLog log { processor };
    std::unique_ptr<TrevassaEditor> editor = std::make_unique<TrevassaEditor> (processor);
};

} // namespace editortest
