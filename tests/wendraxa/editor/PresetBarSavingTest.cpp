// Saving from the preset bar as a person does it, with the window on the desktop: a save that
// writes nothing puts its notice up over the window, and a name with dots chosen in the save
// dialog together with the extension is saved under that very name.
#include "EditorRig.h"

#include "support/DesktopWindow.h"
#include "support/ShownWindow.h"
#include "wendraxa/engine/UserPresets.h"

#include <algorithm>
#include <optional>

namespace
{
using wnd::test::EditorTest;

class PresetBarSaving : public EditorTest
{
protected:
    void SetUp() override
    {
        if (!uitest::hasDisplay())
            GTEST_SKIP() << "a window on the desktop needs a display";
        editor->setHoodOpen(true);
        window.emplace(*editor);
    }

    void TearDown() override
    {
        while (auto* alert = notice())
        {
            alert->exitModalState(0);
            uitest::pumpMessages();
        }
        window.reset();
    }

    wnd::ui::PresetBar& bar() { return editor->presetBar; }

    // The save dialog answers with this file, as when a person picks a folder and types a name.
    void dialogAnswers(const juce::File& chosen)
    {
        bar().askSaveFile = [chosen](const juce::File&, std::function<void(const juce::File&)> done) { done(chosen); };
    }

    // A message box up in front of everything, or null.
    static juce::AlertWindow* notice()
    {
        return dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
    }

    // Every visible text the component paints, read back from its glyphs top to bottom and left to
    // right, without blanks (a blank draws nothing).
    static juce::String paintedText(juce::Component& component)
    {
        struct Run
        {
            juce::Point<float> at;
            juce::String text;
        };
        std::vector<Run> runs;
        for (const auto& [key, line] : cskl::test::lookAt(component).lines)
        {
            if (key.rfind("drawn ", 0) != 0)
                continue;
            const auto xy = juce::StringArray::fromTokens(juce::String(key.c_str() + 6), ",", "");
            const auto text = juce::String::fromUTF8(line.c_str(), (int) line.size());
            // Only what can be seen: the message box keeps a clear copy of its text for screen readers.
            if (juce::Colour::fromString(text.fromLastOccurrenceOf(" in ", false, false).trimCharactersAtStart("#")).isTransparent())
                continue;
            runs.push_back({{xy[0].getFloatValue(), xy[1].getFloatValue()}, text.upToLastOccurrenceOf(" in ", false, false)});
        }
        std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b)
                  { return a.at.y < b.at.y - 0.5f || (std::abs(a.at.y - b.at.y) <= 0.5f && a.at.x < b.at.x); });
        juce::String all;
        for (const auto& run : runs)
            all << run.text;
        return all.removeCharacters(" ");
    }

    std::optional<uitest::DesktopWindow> window;
};

// A preset folder that is a plain file cannot take a preset (as root too, whom no folder's
// permissions stop): the save writes nothing, and the window says so.
TEST_F(PresetBarSaving, ASaveThatCannotBeWrittenPutsItsNoticeOverTheWindow)
{
    const auto folder = wnd::presets::folder();
    ASSERT_TRUE(folder.getParentDirectory().createDirectory());
    ASSERT_TRUE(folder.replaceWithText("not a folder"));
    const auto chosen = folder.getChildFile("Lead");
    dialogAnswers(chosen);
    processor().setPresetName("before");

    window->click(bar().saveButton);
    ASSERT_TRUE(uitest::pumpUntil([] { return notice() != nullptr; }, 2000)) << "no notice came up";

    auto& alert = *notice();
    EXPECT_TRUE(alert.isShowing());
    const auto shown = paintedText(alert);
    const auto expected = juce::String("Nothing was saved: \"" + folder.getChildFile("Lead.wendraxa").getFullPathName()
                                       + "\" could not be written.")
                              .removeCharacters(" ");
    EXPECT_TRUE(shown.contains(expected)) << "painted: " << shown;
    EXPECT_TRUE(shown.contains("Savethesoundasapreset")) << "painted: " << shown;
    EXPECT_TRUE(shown.endsWith("OK")) << "painted: " << shown;

    EXPECT_EQ(folder.loadFileAsString(), juce::String("not a folder"));
    EXPECT_EQ(processor().getPresetName(), juce::String("before"));
    EXPECT_EQ(bar().combo.getText(), juce::String("before"));
}

// A name with dots, chosen in the dialog with the extension typed: the dialog asked about that
// very file, so it is written (replaced, when it was there) without a second question, and no
// file of a shorter name is made or touched.
TEST_F(PresetBarSaving, ADottedNameChosenWithItsExtensionIsSavedUnderThatName)
{
    struct Case
    {
        const char* typed;
        const char* file;
        const char* shown; // in the preset box afterwards
    };
    const Case cases[] = {
        {"v1.2 lead.wendraxa", "v1.2 lead.wendraxa", "v1.2 lead"},
        {"v1.2 lead.WENDRAXA", "v1.2 lead.WENDRAXA", "v1.2 lead"},
        {"Mr. Lead.wendraxa", "Mr. Lead.wendraxa", "Mr. Lead"},
        {"a.b.c.wendraxa", "a.b.c.wendraxa", "a.b.c"},
    };
    int questions = 0;
    bar().askOverwrite = [&](const juce::File&, std::function<void(bool)> done)
    {
        ++questions;
        done(true);
    };
    int n = 0;
    for (const auto& c : cases)
    {
        for (const bool existing : {false, true})
        {
            const auto folder = tempHome.home().getChildFile("dialog " + juce::String(++n));
            ASSERT_TRUE(folder.createDirectory());
            // Where a cut at the first dot would write: it must stay as it is.
            const auto shorter = folder.getChildFile(juce::String(c.typed).upToFirstOccurrenceOf(".", false, false) + ".wendraxa");
            ASSERT_TRUE(shorter.replaceWithText("keep"));
            const auto target = folder.getChildFile(c.file);
            if (existing)
            {
                ASSERT_TRUE(target.replaceWithText("old"));
            }
            dialogAnswers(folder.getChildFile(c.typed));
            processor().setPresetName("before");

            window->click(bar().saveButton);
            uitest::pumpMessages();

            const auto where = juce::String(c.typed) + (existing ? ", replacing" : "");
            EXPECT_TRUE(target.loadFileAsString().contains("WendraxaPreset")) << where;
            EXPECT_EQ(shorter.loadFileAsString(), juce::String("keep")) << where;
            EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2) << where;
            EXPECT_EQ(processor().getPresetName(), juce::String(c.shown)) << where;
            EXPECT_EQ(bar().combo.getText(), juce::String(c.shown)) << where;
            EXPECT_EQ(notice(), nullptr) << where;
        }
    }
    EXPECT_EQ(questions, 0);
}
} // namespace
