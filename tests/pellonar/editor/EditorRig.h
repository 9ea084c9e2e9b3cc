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
#include "support/StandInOpener.h"
#include "support/TempHome.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace plntest
{
using uitest::menuLines;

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
    }

    void reopen()
    {
        editor.reset();
        editor = std::make_unique<PellonarEditor> (*processor);
    }

    void set (const char* id, float plain) { plntest::setPlain (*processor, id, plain); }
    float value (const char* id) { return plntest::plainOf (*processor, id); }
    pln::Readout& readout() { return processor->engine.readout; }

    // The system opener's stand-ins (support/StandInOpener.h).
    void useFakeOpener() { opener.useRecorder(); }
    void useNoOpener() { opener.useNone(); }
    juce::StringArray opened (int expected = 1) const { return opener.opened (expected); }

    juce::String clipboard;
    cskl::test::StandInOpener opener { tempHome.home() };
    std::unique_ptr<PellonarProcessor> processor = plntest::makeProcessor();
    std::unique_ptr<PellonarEditor> editor = std::make_unique<PellonarEditor> (*processor);
};
} // namespace plntest
