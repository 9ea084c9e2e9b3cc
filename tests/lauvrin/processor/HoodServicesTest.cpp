// What the hood asks of the processor: edits that may refuse, the roll settings kept in range
// without an undo step, the heat meter's inputs and the bookkeeping after a saved preset.
#include "ProcessorForTests.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lvrtest
{
namespace
{
using Change = LauvrinProcessor::Change;

class LauvrinHoodServices : public cskl::test::TempHomeTest
{
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with its own processor and
    // history.
    std::unique_ptr<LauvrinProcessor> processor = makeProcessor();
};

TEST_F(LauvrinHoodServices, ARefusedEditLeavesTheRackCommitsNothingAndRecordsNoStep)
{
    ASSERT_TRUE(processor->applyFactoryPreset(0));
    const auto before = processor->rackCopy();
    const int version = processor->rackVersion.load();
    const int undo = processor->undoCount();
    // A callback that returns a bool decides whether its edit is committed. One that returns
    // nothing, as in the saved preset test below, is committed.
    const bool committed = processor->editRack(Change::structure, true, [](lauvrin::Rack& r) {
        r.slots[0].type = 3; // changed, then refused: the change must not stay
        return false;
    });
    EXPECT_FALSE(committed);
    EXPECT_TRUE(sameSound(processor->rackCopy(), before));
    EXPECT_EQ(processor->rackCopy().slots[0].uid, before.slots[0].uid);
    EXPECT_EQ(processor->rackVersion.load(), version);
    EXPECT_EQ(processor->undoCount(), undo);
    EXPECT_FALSE(processor->modified.load());

    EXPECT_TRUE(processor->editRack(Change::lockOrVariant, true, [](lauvrin::Rack& r) {
        r.slots[0].locked = true;
        return true;
    }));
    // Measured from the readings before the refused edit, so the single step belongs to the
    // accepted one.
    EXPECT_EQ(processor->undoCount(), undo + 1);
    EXPECT_EQ(processor->rackVersion.load(), version + 1);
}

TEST_F(LauvrinHoodServices, SettingsEditsAreLimitedAndLeaveTheRackAndHistoryAlone)
{
    processor->modified.store(false);
    const int version = processor->rackVersion.load();
    const int undo = processor->undoCount();
    struct Case
    {
        int heatMode;
        float glide, tail;
        int expectedMode;
        float expectedGlide, expectedTail;
    };
    // In turn: values within range pass unchanged, low ones rise to 0, 0.05 and 0.1, and high ones
    // fall to 3, 6 and 10. A glide that is not a number becomes 1.5, and an infinite tail becomes
    // 4, not the upper limit of 10.
    for (const auto& c : {Case {2, 0.3f, 7.0f, 2, 0.3f, 7.0f}, Case {-4, 0.001f, 0.01f, 0, 0.05f, 0.1f},
                          Case {7, 60.0f, 99.0f, 3, 6.0f, 10.0f}, Case {1, std::nanf(""), INFINITY, 1, 1.5f, 4.0f}})
    {
        processor->editSettings([&c](lauvrin::Settings& s) {
            s.heatMode = c.heatMode;
            s.glide = c.glide;
            s.tail = c.tail;
        });
        const auto s = processor->settingsCopy();
        EXPECT_EQ(s.heatMode, c.expectedMode);
        EXPECT_FLOAT_EQ(s.glide, c.expectedGlide);
        EXPECT_FLOAT_EQ(s.tail, c.expectedTail);
        // The heat meter's mode must follow the limited setting, not the number that was asked
        // for.
        EXPECT_EQ(processor->heatInputs().mode, c.expectedMode);
    }
    EXPECT_EQ(processor->rackVersion.load(), version);
    EXPECT_EQ(processor->undoCount(), undo);
    EXPECT_FALSE(processor->modified.load());
}

TEST_F(LauvrinHoodServices, TheHeatInputsAreThoseOfTheLastRoll)
{
    const auto start = processor->heatInputs();
    EXPECT_FLOAT_EQ(start.rollHeat, 0.0f);
    // The counter never reads below zero, so -100 puts the last roll at least 100 s back and the
    // first real roll falls well outside the 1.2 s window.
    EXPECT_DOUBLE_EQ(start.lastRollTime, -100.0);
    processor->roll();
    // Read between the two rolls, from JUCE's millisecond counter turned into seconds, so the
    // check below tells the second roll's time from the first's.
    const double before = juce::Time::getMillisecondCounterHiRes() * 0.001;
    processor->roll(); // within 1.2 s: 0.22 more
    const auto after = processor->heatInputs();
    EXPECT_NEAR(after.rollHeat, 0.22f, 0.01f);
    EXPECT_GE(after.lastRollTime, before);
    // The rack carries the heat it was rolled with, which must agree with the meter's.
    EXPECT_NEAR(processor->rackCopy().heat, after.rollHeat, 1.0e-6f);
}

struct ProgramNotices final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Notices without the program flag add nothing.
        count += details.programChanged ? 1 : 0;
    }
    int count = 0;
};

TEST_F(LauvrinHoodServices, ASavedPresetNamesTheSoundAndTellsTheHost)
{
    ASSERT_TRUE(processor->applyFactoryPreset(3));
    // Makes the sound modified, so that the save has a flag to clear.
    processor->editRack(Change::lockOrVariant, true, [](lauvrin::Rack& r) { r.slots[0].locked = true; });
    ASSERT_TRUE(processor->modified.load());
    ProgramNotices notices;
    processor->addListener(&notices);
    const auto file = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("Warm.lauvrin");
    processor->presetSaved(file);
    processor->removeListener(&notices);
    // The name is the file's without its extension.
    EXPECT_EQ(processor->presetNameCopy(), "Warm");
    EXPECT_FALSE(processor->modified.load());
    // Preset 3 was loaded above; after the save no factory preset counts as the current one.
    EXPECT_EQ(processor->factoryIndex.load(), -1);
    EXPECT_EQ(processor->currentPresetFile(), file);
    EXPECT_EQ(notices.count, 1);
}
} // namespace
} // namespace lvrtest
