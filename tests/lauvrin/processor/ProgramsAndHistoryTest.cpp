// The factory racks as the host's programs, whole racks loaded as new sounds, the undo history
// around them and the editor's edits with their commits.
#include "ProcessorForTests.h"
#include "support/HostThread.h"

#include "lauvrin/engine/Presets.h"

#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
using cskl::test::BlockPlan;
using cskl::test::ProcessorRenderer;
using lvrtest::makeProcessor;

constexpr double kRate = 48000.0;

const char* const kProgramNames[] = {"Pedalboard",      "Glass Cathedral", "Rust Belt",      "Underwater",
                                     "Broken Radio",    "Ghost Ping-Pong", "Octave Choir",   "Stutter Machine",
                                     "Tremolo Sunset",  "Carnage Kit",     "Reverse Shimmer"};

using lvrtest::load;
using lvrtest::saved;

std::vector<int> uidsOf(const lauvrin::Rack& rack)
{
    std::vector<int> uids;
    for (int s = 0; s < rack.numSlots; ++s)
        uids.push_back(rack.slots[s].uid);
    return uids;
}

TEST(LauvrinPrograms, TheElevenFactoryRacksAreTheHostsPrograms)
{
    const auto processor = makeProcessor();
    ASSERT_EQ(processor->getNumPrograms(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(processor->getProgramName(i), kProgramNames[i]);
    EXPECT_EQ(processor->getProgramName(-1), "");
    EXPECT_EQ(processor->getProgramName(11), "");

    // Entries read against the table, including a variant near the top of its range and values
    // that must come back bit for bit.
    processor->setCurrentProgram(5);
    auto rack = processor->rackCopy();
    ASSERT_EQ(rack.numSlots, 3);
    EXPECT_EQ(rack.slots[0].type, 14);
    EXPECT_EQ(rack.slots[0].variant, 1);
    EXPECT_EQ(rack.slots[1].type, 5);
    EXPECT_EQ(rack.slots[1].variant, 11);
    EXPECT_EQ(rack.slots[2].type, 15);
    EXPECT_FLOAT_EQ(rack.slots[1].value[2], 0.6f);

    processor->setCurrentProgram(10);
    rack = processor->rackCopy();
    ASSERT_EQ(rack.numSlots, 4);
    EXPECT_EQ(rack.slots[0].value[1], 0.52757883f);
    EXPECT_EQ(rack.slots[1].value[3], 0.6136603f);
    EXPECT_EQ(rack.slots[2].value[2], 0.03428754f);
    EXPECT_EQ(rack.slots[1].variant, 2);

    processor->setCurrentProgram(9);
    rack = processor->rackCopy();
    ASSERT_EQ(rack.numSlots, 6);
    EXPECT_EQ(rack.slots[5].type, 15);
    EXPECT_FLOAT_EQ(rack.slots[3].value[3], 0.8f);
    for (int s = 0; s < rack.numSlots; ++s)
    {
        EXPECT_FALSE(rack.slots[s].locked || rack.slots[s].mute || rack.slots[s].solo);
        EXPECT_NE(rack.slots[s].uid, 0);
    }
    EXPECT_EQ(rack.heat, 0.0f);
    EXPECT_EQ(rack.seed, 0);
}

TEST(LauvrinPrograms, EveryProgramLoadsAsANamedSoundAndPlays)
{
    for (int i = 0; i < 11; ++i)
    {
        SCOPED_TRACE(kProgramNames[i]);
        const auto processor = makeProcessor();
        processor->setCurrentProgram(i);
        EXPECT_EQ(processor->getCurrentProgram(), i);
        EXPECT_EQ(processor->factoryIndex.load(), i);
        EXPECT_EQ(processor->presetNameCopy(), kProgramNames[i]);
        EXPECT_FALSE(processor->modified.load());

        ProcessorRenderer renderer(*processor, kRate, 512);
        const int n = static_cast<int>(kRate);
        const auto out = renderer.render({cskl::test::noise(n, 7u, 0.5f), cskl::test::sine(n, 220.0, kRate, 0.5f)},
                                         BlockPlan::random(1, 512, 3u + static_cast<unsigned>(i)));
        EXPECT_EQ(renderer.allocationsInLastRender(), 0u);
        for (const auto& channel : out)
        {
            ASSERT_TRUE(cskl::test::allFinite(channel.data(), n));
            EXPECT_GT(cskl::test::rms(channel.data() + n / 2, n / 2), 1.0e-3);
        }
    }
}

TEST(LauvrinPrograms, AnIndexOutsideTheTableChangesNothing)
{
    const auto processor = makeProcessor();
    processor->setCurrentProgram(2);
    const auto before = processor->rackCopy();
    const int steps = processor->undoCount();
    for (int index : {-1, 11, 1000})
    {
        processor->setCurrentProgram(index);
        EXPECT_FALSE(processor->applyFactoryPreset(index));
    }
    EXPECT_EQ(uidsOf(processor->rackCopy()), uidsOf(before));
    EXPECT_EQ(processor->getCurrentProgram(), 2);
    EXPECT_EQ(processor->undoCount(), steps);
}

TEST(LauvrinPrograms, AFactoryRackComesBackFromStateAsItsProgram)
{
    const auto source = makeProcessor();
    source->setCurrentProgram(2);
    const auto blob = saved(*source);

    const auto restored = makeProcessor();
    load(*restored, blob);
    EXPECT_EQ(restored->presetNameCopy(), "Rust Belt");
    EXPECT_EQ(restored->factoryIndex.load(), 2);
    EXPECT_EQ(restored->getCurrentProgram(), 2);
    EXPECT_TRUE(lvrtest::sameSound(restored->rackCopy(), source->rackCopy()));

    // After an edit the sound is unnamed: the state names no program and the current one stays.
    source->editRack(LauvrinProcessor::Change::values, true, [](lauvrin::Rack& r) { r.slots[0].value[0] = 0.9f; });
    const auto other = makeProcessor();
    other->setCurrentProgram(7);
    load(*other, saved(*source));
    EXPECT_EQ(other->factoryIndex.load(), -1);
    EXPECT_EQ(other->currentProgram.load(), 7);
    EXPECT_EQ(other->getCurrentProgram(), LauvrinProcessor::kNoProgram) << "the rack is none of the programs";
}

// Regression: a state whose preset name differs from a factory rack's only in letter case (or in
// blanks) named that program. Only a name equal to a factory rack's names its program; any other
// leaves the program as it was and names none.
TEST(LauvrinPrograms, OnlyAnExactlyEqualPresetNameInAStateNamesItsProgram)
{
    const auto source = makeProcessor();
    source->setCurrentProgram(2);
    const juce::String blobText = juce::String::fromUTF8(static_cast<const char*>(saved(*source).getData()) + 8);
    ASSERT_TRUE(blobText.contains("preset=\"Rust Belt\""));

    struct Case
    {
        const char* preset;
        int program; // -1: none
    };
    const Case cases[] = {
        {"Rust Belt", 2},     {"rust belt", -1},     {"RUST BELT", -1},       {"Rust belt", -1},
        {"Rust Belt ", -1},   {" Rust Belt", -1},    {"Reverse Shimmer", 10}, {"reverse shimmer", -1},
        {"Pedalboard", 0},    {"PedalBoard", -1},    {"Ghost ping-pong", -1}, {"Ghost Ping-Pong", 5},
    };
    for (const auto& c : cases)
    {
        const auto text = blobText.replace("preset=\"Rust Belt\"", "preset=\"" + juce::String(c.preset) + "\"");
        juce::MemoryOutputStream out;
        out.write("VC2!", 4);
        out.writeInt(static_cast<int>(text.getNumBytesAsUTF8() + 1));
        out.write(text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);

        const auto restored = makeProcessor();
        restored->setCurrentProgram(7);
        load(*restored, out.getMemoryBlock());
        EXPECT_EQ(restored->presetNameCopy(), c.preset);
        EXPECT_EQ(restored->factoryIndex.load(), c.program) << c.preset;
        EXPECT_EQ(restored->currentProgram.load(), c.program >= 0 ? c.program : 7) << c.preset;
    }
}

TEST(LauvrinHistory, LoadsRecordStepsThatUndoAndRedoWalk)
{
    const auto processor = makeProcessor();
    processor->setCurrentProgram(0);
    const auto first = processor->rackCopy();
    processor->setCurrentProgram(0); // the same rack again: a second step, new uids
    const auto second = processor->rackCopy();
    EXPECT_NE(uidsOf(first), uidsOf(second));
    processor->setCurrentProgram(9);
    EXPECT_EQ(processor->undoCount(), 3);
    EXPECT_EQ(processor->redoCount(), 0);

    processor->undo();
    EXPECT_EQ(uidsOf(processor->rackCopy()), uidsOf(second));
    EXPECT_TRUE(processor->modified.load());
    EXPECT_EQ(processor->presetNameCopy(), "Carnage Kit");
    processor->undo();
    EXPECT_EQ(uidsOf(processor->rackCopy()), uidsOf(first));
    EXPECT_EQ(processor->redoCount(), 2);
    processor->redo();
    processor->redo();
    EXPECT_EQ(processor->rackCopy().numSlots, 6);
    processor->redo(); // nothing left
    EXPECT_EQ(processor->rackCopy().numSlots, 6);
    EXPECT_EQ(processor->undoCount(), 3);

    // A load after an undo empties the redo list.
    processor->undo();
    processor->setCurrentProgram(4);
    EXPECT_EQ(processor->redoCount(), 0);
}

TEST(LauvrinHistory, TheListKeepsTheNewestTwoHundredSteps)
{
    const auto processor = makeProcessor();
    std::vector<int> firstKept;
    for (int i = 0; i < 202; ++i)
    {
        if (i == 2) // the oldest kept step is the rack that load 2 replaced
            firstKept = uidsOf(processor->rackCopy());
        processor->setCurrentProgram(i % 11);
    }
    EXPECT_EQ(processor->undoCount(), 200);
    for (int i = 0; i < 200; ++i)
        processor->undo();
    EXPECT_EQ(uidsOf(processor->rackCopy()), firstKept);
    processor->undo();
    EXPECT_EQ(uidsOf(processor->rackCopy()), firstKept);
}

TEST(LauvrinHistory, MuteAndSoloStayWithTheEffectsFoundByUid)
{
    const auto processor = makeProcessor();
    processor->setCurrentProgram(0);
    using Change = LauvrinProcessor::Change;
    processor->editRack(Change::muteOrSolo, true, [](lauvrin::Rack& r) { r.slots[1].mute = true; });
    EXPECT_FALSE(processor->modified.load()); // a toggle leaves the sound named
    EXPECT_EQ(processor->undoCount(), 1);      // and records no step
    processor->editRack(Change::lockOrVariant, true, [](lauvrin::Rack& r) { r.slots[0].locked = true; });
    EXPECT_TRUE(processor->modified.load());
    processor->editRack(Change::muteOrSolo, false, [](lauvrin::Rack& r) {
        r.slots[1].mute = false;
        r.slots[2].solo = true;
    });

    processor->undo(); // the lock goes; mute and solo stay as they are now
    auto rack = processor->rackCopy();
    EXPECT_FALSE(rack.slots[0].locked);
    EXPECT_FALSE(rack.slots[1].mute);
    EXPECT_TRUE(rack.slots[2].solo);

    // Back past the load: none of those effects is in the current rack, so none comes back muted.
    processor->editRack(Change::muteOrSolo, false, [](lauvrin::Rack& r) { r.slots[0].mute = true; });
    const auto loaded = uidsOf(processor->rackCopy());
    processor->undo();
    rack = processor->rackCopy();
    for (int s = 0; s < rack.numSlots; ++s)
        EXPECT_FALSE(rack.slots[s].mute || rack.slots[s].solo);
    processor->redo();
    rack = processor->rackCopy();
    EXPECT_EQ(uidsOf(rack), loaded);
    EXPECT_FALSE(rack.slots[0].mute);
}

TEST(LauvrinHistory, AnEditLeavingFewerThanThreeEffectsIsRefused)
{
    const auto processor = makeProcessor();
    processor->setCurrentProgram(5); // three effects
    const auto before = processor->rackCopy();
    const int version = processor->rackVersion.load();
    processor->editRack(LauvrinProcessor::Change::structure, true, [](lauvrin::Rack& r) { r.numSlots = 2; });
    auto pair = before;
    pair.numSlots = 2;
    processor->loadRack(pair, "Pair");
    auto threeOfAKind = before; // repaired to two: at most two slots of a type
    for (int s = 0; s < 3; ++s)
        threeOfAKind.slots[s].type = 4;
    processor->loadRack(threeOfAKind, "Trio");
    EXPECT_TRUE(lvrtest::sameSound(processor->rackCopy(), before));
    EXPECT_EQ(processor->presetNameCopy(), "Ghost Ping-Pong");
    EXPECT_EQ(processor->rackVersion.load(), version);
    EXPECT_EQ(processor->undoCount(), 1);
    EXPECT_FALSE(processor->modified.load());
}

TEST(LauvrinHistory, AProgramChangeOffTheMessageThreadLoadsOnItsThreadWithItsUndoStep)
{
    const auto processor = makeProcessor();
    processor->setCurrentProgram(1);
    const auto replaced = uidsOf(processor->rackCopy());
    cskl::test::onAHostThread([&] { processor->setCurrentProgram(3); });
    EXPECT_EQ(processor->getCurrentProgram(), 3); // the host reads its choice back at once
    EXPECT_EQ(processor->presetNameCopy(), "Underwater");
    EXPECT_EQ(processor->getCurrentProgram(), 3);
    EXPECT_EQ(processor->undoCount(), 2);
    processor->undo();
    EXPECT_EQ(uidsOf(processor->rackCopy()), replaced);

    // A program chosen before a state restored off the message thread gives way to the state.
    const auto blob = saved(*processor);
    cskl::test::onAHostThread([&] {
        processor->setCurrentProgram(6);
        load(*processor, blob);
    });
    lvrtest::pumpUntil([] { return false; }, 200);
    EXPECT_NE(processor->presetNameCopy(), processor->getProgramName(6));
    EXPECT_EQ(processor->undoCount(), 0);
}

// Loads made off the message thread by other means than a program change still leave their undo
// steps for the message thread to take over.
TEST(LauvrinHistory, ALoadOffTheMessageThreadLeavesItsStepForTheMessageThread)
{
    const auto processor = makeProcessor();
    processor->setCurrentProgram(1);
    const auto replaced = uidsOf(processor->rackCopy());
    cskl::test::onAHostThread([&] { processor->applyFactoryPreset(3); });
    EXPECT_EQ(processor->presetNameCopy(), "Underwater");
    EXPECT_EQ(processor->undoCount(), 2);
    processor->undo();
    EXPECT_EQ(uidsOf(processor->rackCopy()), replaced);

    // A state restored off the message thread then takes the whole history with it, including a
    // step still waiting.
    const auto blob = saved(*processor);
    cskl::test::onAHostThread([&] {
        processor->applyFactoryPreset(6);
        load(*processor, blob);
    });
    EXPECT_EQ(processor->undoCount(), 0);
    EXPECT_EQ(processor->redoCount(), 0);
}

TEST(LauvrinPresetFiles, AUserPresetRoundTripsThroughTheProcessorAndBadFilesChangeNothing)
{
    const auto source = makeProcessor();
    source->setCurrentProgram(8);
    source->editRack(LauvrinProcessor::Change::lockOrVariant, true, [](lauvrin::Rack& r) {
        r.slots[1].lock[2] = true;
        r.slots[2].value[0] = 0.123f;
    });
    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("Night Drive.lauvrin");
    ASSERT_TRUE(file.replaceWithText(lauvrin::presets::wrap("LauvrinPreset", source->rackCopy()).toXmlString()));

    const auto processor = makeProcessor();
    processor->setCurrentProgram(4);
    ASSERT_TRUE(processor->loadPresetFile(file));
    EXPECT_TRUE(lvrtest::sameSound(processor->rackCopy(), source->rackCopy()));
    EXPECT_EQ(processor->presetNameCopy(), "Night Drive");
    EXPECT_EQ(processor->factoryIndex.load(), -1);
    EXPECT_EQ(processor->currentProgram.load(), 4);
    EXPECT_EQ(processor->getCurrentProgram(), LauvrinProcessor::kNoProgram) << "the rack is none of the programs";
    EXPECT_FALSE(processor->modified.load());
    EXPECT_EQ(processor->undoCount(), 2);

    const auto before = uidsOf(processor->rackCopy());
    const std::pair<const char*, juce::String> bad[] = {
        {"Not XML.lauvrin", "this is no preset"},
        {"Other Root.lauvrin", lauvrin::presets::wrap("LauvrinClip", source->rackCopy()).toXmlString()},
        {"Two.lauvrin", "<LauvrinPreset version=\"1.1\"><Rack numSlots=\"2\"><Slot type=\"1\"/><Slot type=\"2\"/></Rack></LauvrinPreset>"},
    };
    for (const auto& [name, text] : bad)
    {
        SCOPED_TRACE(name);
        const auto badFile = folder.getChildFile(name);
        ASSERT_TRUE(badFile.replaceWithText(text));
        EXPECT_FALSE(processor->loadPresetFile(badFile));
    }
    EXPECT_FALSE(processor->loadPresetFile(folder.getChildFile("Missing.lauvrin")));
    EXPECT_EQ(uidsOf(processor->rackCopy()), before);
    EXPECT_EQ(processor->presetNameCopy(), "Night Drive");
    EXPECT_EQ(processor->undoCount(), 2);
    EXPECT_EQ(processor->currentPresetFile(), file);

    // A factory rack chosen by the host, from its own thread, is no longer that file.
    cskl::test::onAHostThread([&] { processor->setCurrentProgram(6); });
    ASSERT_TRUE(lvrtest::pumpUntil([&] { return processor->factoryIndex.load() == 6; }));
    EXPECT_EQ(processor->currentPresetFile(), juce::File());
    EXPECT_EQ(processor->undoCount(), 3);
    folder.deleteRecursively();
}

// A chosen variant is heard at once: it reaches the chains like a change of type would.
TEST(LauvrinHistory, AVariantEditIsHeard)
{
    const auto edited = makeProcessor();
    const auto untouched = makeProcessor();
    edited->setCurrentProgram(2);
    untouched->setCurrentProgram(2);
    ProcessorRenderer a(*edited, kRate, 512), b(*untouched, kRate, 512);
    const int n = static_cast<int>(kRate / 2);
    const auto input = cskl::test::noise(n, 21u, 0.5f);
    const auto a0 = a.render({input, input}, BlockPlan::fixed(512));
    const auto b0 = b.render({input, input}, BlockPlan::fixed(512));
    ASSERT_EQ(a0[0], b0[0]); // the same rack renders the same

    // Rust Belt's last slot is a filter; its next variant filters another band.
    edited->editRack(LauvrinProcessor::Change::lockOrVariant, true, [](lauvrin::Rack& r) { r.slots[3].variant = 1; });
    const auto a1 = a.render({input, input}, BlockPlan::fixed(512));
    const auto b1 = b.render({input, input}, BlockPlan::fixed(512));
    double difference = 0.0;
    for (int i = n / 2; i < n; ++i)
        difference += std::abs(a1[0][static_cast<std::size_t>(i)] - b1[0][static_cast<std::size_t>(i)]);
    EXPECT_GT(difference / (n / 2), 1.0e-3);
}
} // namespace
