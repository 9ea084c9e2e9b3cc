#pragma once

// A Pellonar editor over a fresh processor in a temporary home folder, with helpers to read menus
// and to set the engine's read-out the way the audio thread publishes it.
#include "common/ManualDelivery.h"
#include "common/SystemOpener.h"
#include "common/UserFolders.h"
#include "pellonar/engine/ChainOrder.h"
#include "pellonar/editor/PluginEditor.h"
#include "pellonar/processor/ClipboardText.h"
#include "pellonar/processor/ProcessorForTests.h"
#include "support/TempHome.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace plntest
{
// One line per menu item: "<id> <text>", with " (off)" for a disabled item, " (ticked)" for a
// ticked one, "> <name>" for a submenu, "# <text>" for a section header and "-" for a separator.
inline juce::StringArray menuLines (const juce::PopupMenu& menu, bool recurse = false)
{
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it (menu, recurse); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            lines.add ("-");
        else if (item.isSectionHeader)
            lines.add ("# " + item.text);
        else if (item.subMenu != nullptr)
            lines.add ("> " + item.text + (item.isTicked ? " (ticked)" : ""));
        else
            lines.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)")
                       + (item.isTicked ? " (ticked)" : ""));
    }
    return lines;
}

class EditorTest : public cskl::test::TempHomeTest
{
protected:
    EditorTest()
    {
        pln::clipboard::setForTesting ([this] { return clipboard; }, [this] (const juce::String& t) { clipboard = t; });
    }

    ~EditorTest() override
    {
        editor.reset();
        pln::clipboard::setForTesting ({}, {});
        PellonarEditor::setSaveDialogForTesting (nullptr);
        PellonarEditor::setConfirmationForTesting (nullptr);
        cskl::setManualSaveDialogForTesting (nullptr);
        cskl::setOpenerProgramForTesting ({});
        if (savedPath.isNotEmpty())
            ::setenv ("PATH", savedPath.toRawUTF8(), 1);
    }

    void reopen()
    {
        editor.reset();
        editor = std::make_unique<PellonarEditor> (*processor);
    }

    void set (const char* id, float plain) { plntest::setPlain (*processor, id, plain); }
    float value (const char* id) { return plntest::plainOf (*processor, id); }
    pln::Readout& readout() { return processor->engine.readout; }

    // A stand-in for the system opener that records the paths it was given.
    void useFakeOpener()
    {
        auto script = tempHome.home().getChildFile ("fake-open");
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + openedRecord().getFullPathName() + "\"\n", false,
                                false, "\n");
        script.setExecutePermission (true);
        cskl::setOpenerProgramForTesting (script.getFullPathName());
    }

    void useNoOpener()
    {
        cskl::setOpenerProgramForTesting ({});
        if (const char* path = std::getenv ("PATH"); path != nullptr && savedPath.isEmpty())
            savedPath = path;
        ::setenv ("PATH", tempHome.home().getChildFile ("no-programs").getFullPathName().toRawUTF8(), 1);
    }

    juce::File openedRecord() const { return tempHome.home().getChildFile ("opened.txt"); }

    juce::StringArray opened (int expected = 1) const
    {
        juce::StringArray lines;
        for (int waited = 0;; waited += 10)
        {
            lines.clearQuick();
            lines.addLines (openedRecord().loadFileAsString().trimEnd());
            lines.removeEmptyStrings();
            if (lines.size() >= expected || waited >= 10000)
                return lines;
            juce::Thread::sleep (10);
        }
    }

    juce::String clipboard;
    juce::String savedPath;
    std::unique_ptr<PellonarProcessor> processor = plntest::makeProcessor();
    std::unique_ptr<PellonarEditor> editor = std::make_unique<PellonarEditor> (*processor);
};
} // namespace plntest
