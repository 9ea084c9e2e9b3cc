// The manual from the help menu: copied once and handed to the viewer, saved where the user
// chooses when nothing opens it, and a refusal when the build carries none.
#include "BinaryData.h"
#include "common/ManualDelivery.h"
#include "common/SystemOpener.h"
#include "common/UserFolders.h"
#include "dravenne/PluginEditor.h"
#include "support/StandInOpener.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
struct ManualRig : cskl::test::TempHomeTest
{
    ManualRig() { editor = std::make_unique<DravenneEditor> (processor); }
    ~ManualRig() override
    {
        cskl::setOpenerProgramForTesting ({});
        cskl::setManualSaveDialogForTesting ({});
    }

    // An opener that records its argument, or one that cannot run at all.
    void useOpener (bool works)
    {
        if (works)
        {
            opener.useRecorder();
            return;
        }
        // The script exists and is executable, but its interpreter does not exist, so the failure
        // comes from starting it and not from a missing file.
        const auto script = tempHome.home().getChildFile ("opener.sh");
        script.replaceWithText ("#!/no/such/interpreter\n", false, false, "\n");
        script.setExecutePermission (true);
        cskl::setOpenerProgramForTesting (script.getFullPathName());
    }
    juce::File record() const { return opener.record(); }
    juce::String opened() const { return opener.opened()[0]; }

    cskl::test::StandInOpener opener { tempHome.home() };

    DravenneProcessor processor;
    // Declared after the processor it is built on, so it is destroyed first.
    std::unique_ptr<DravenneEditor> editor;
};
using DravenneManual = ManualRig;
} // namespace

TEST_F (DravenneManual, TheEmbeddedManualIsAPdfUnderItsName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("DravenneManual_pdf", size);
    ASSERT_NE (data, nullptr);
    EXPECT_GT (size, 1000);
    EXPECT_EQ (juce::String (data, 5), "%PDF-");
    EXPECT_EQ (DravenneEditor::manualFileName(), "Dravenne-v1.1-Manual.pdf");
}

TEST_F (DravenneManual, ItIsCopiedAndHandedToTheViewer)
{
    useOpener (true);
    // Enters through the help menu's result, whereas the save test below calls openManual
    // directly.
    editor->handleHelpResult (1);
    const juce::File copy (opened());
    EXPECT_EQ (copy.getFileName(), "Dravenne-v1.1-Manual.pdf");
    int size = 0;
    BinaryData::getNamedResource ("DravenneManual_pdf", size);
    // The length is compared with the embedded resource, so a copy cut short fails even under the
    // right name.
    EXPECT_EQ (copy.getSize(), (juce::int64) size);
    EXPECT_FALSE (editor->dialog.isVisible());
}

TEST_F (DravenneManual, WhenNothingOpensItTheUserCanSaveIt)
{
    useOpener (false);
    juce::String askedTitle;
    juce::File proposed;
    const auto chosen = tempHome.home().getChildFile ("chosen.pdf");
    // Answers in place of the save dialog: it keeps the title and file it was offered and returns
    // the chosen file at once, so no window waits for a user.
    cskl::setManualSaveDialogForTesting ([&] (const juce::String& title, const juce::File& file, const juce::String&)
    {
        askedTitle = title;
        proposed = file;
        return chosen;
    });
    editor->openManual();
    EXPECT_EQ (askedTitle, "Save the Dravenne manual");
    EXPECT_EQ (proposed.getFileName(), "Dravenne-v1.1-Manual.pdf");
    EXPECT_TRUE (chosen.existsAsFile());
}

TEST_F (DravenneManual, AMissingOrEmptyManualOpensNothingAndSaysSo)
{
    useOpener (true);
    const char empty[1] = {};
    // Two different cases: no data at all, and a valid pointer with length 0, which a check for
    // null alone would let through.
    for (const auto& [data, size] : { std::pair<const void*, size_t> { nullptr, 0 }, { empty, 0 } })
    {
        editor->deliverManual (data, size);
        EXPECT_EQ (editor->dialog.mode, dvn::OverlayDialog::messageOnly);
        EXPECT_EQ (editor->dialog.title, "MANUAL");
        editor->dialog.ok();
    }
    // An opener runs as a process of its own and would write its record a little later; without
    // the wait, a wrong launch could go unnoticed.
    juce::Thread::sleep (100);
    EXPECT_FALSE (record().existsAsFile());
}
