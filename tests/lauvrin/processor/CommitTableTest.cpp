// Every change of the rack, wherever it comes from, against the commit table: whether it records
// an undo step, the glide the audio thread takes its values with, which counters it moves and
// what it leaves `modified` at. Each change is made on a processor that plays a factory rack.
#include "ProcessorForTests.h"

#include "support/ProcessorRenderer.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using cskl::test::BlockPlan;
using cskl::test::ProcessorRenderer;
using lvrtest::makeProcessor;

constexpr float kSettingsGlide = 1.5f; // a fresh instance's glide setting

// Feeds a constant 0.1 to both channels in blocks of 512, about 10.7 ms each at 48 kHz. The rows
// that write a host parameter call it after each write, so that the processor meets the new value
// while it plays.
void renderBlocks(ProcessorRenderer& renderer, int blocks)
{
    renderer.render({std::vector<float>(static_cast<std::size_t>(512 * blocks), 0.1f),
                     std::vector<float>(static_cast<std::size_t>(512 * blocks), 0.1f)},
                    BlockPlan::fixed(512));
}

// The uids of the slots in use, in rack order. Comparing two such lists shows slots that changed
// places even where both hold the same type and variant.
std::vector<int> uidOrder(const lauvrin::Rack& rack)
{
    std::vector<int> uids;
    for (int s = 0; s < rack.numSlots; ++s)
        uids.push_back(rack.slots[s].uid);
    return uids;
}

// Compares slot by slot and ignores values, locks and mutes. The counts are compared first, so the
// loop reads only slots in use in both racks.
bool sameTypesAndVariants(const lauvrin::Rack& a, const lauvrin::Rack& b)
{
    if (a.numSlots != b.numSlots)
        return false;
    for (int s = 0; s < a.numSlots; ++s)
        if (a.slots[s].type != b.slots[s].type || a.slots[s].variant != b.slots[s].variant)
            return false;
    return true;
}

// How far the types counter should move. The last two cases cannot be fixed in the table, so the
// test works them out from the racks before and after the change.
enum class TypeCount
{
    unchanged,
    raised,
    raisedWhenTypesDiffer, // undo and redo
    raisedWhenSlotsSwapped // mutations
};

enum class Modified
{
    cleared,
    set,
    asBefore
};

// One change and what it should leave behind. What setUp does is finished before the first
// readings, so only the effects of make are measured.
struct Row
{
    const char* change;
    std::function<void(LauvrinProcessor&, ProcessorRenderer&)> setUp; // before the marks are read
    std::function<void(LauvrinProcessor&, ProcessorRenderer&)> make;
    // Signed: an undo takes one step off the list and so expects -1, while the rolls and edits
    // that come from the host expect 0.
    int undoSteps;  // change of the undo list's length
    float glide;
    bool structure; // the structure counter moves by one
    TypeCount types;
    Modified modified;
};

void nothing(LauvrinProcessor&, ProcessorRenderer&) {}

// Built on the first call, so the rows exist whenever the suite's instantiation asks for them,
// whatever the order of static initialisation.
const std::vector<Row>& table()
{
    static const std::vector<Row> rows {
        {"load", nothing, [](auto& p, auto&) { p.applyFactoryPreset(5); }, 1, 0.05f, true, TypeCount::unchanged,
         Modified::cleared},
        {"roll from the eye", nothing, [](auto& p, auto&) { p.roll(); }, 1, kSettingsGlide, true, TypeCount::unchanged,
         Modified::set},
        {"roll from the host parameter", nothing,
         [](auto& p, auto& r) {
             // A full press and release, with a block rendered after each so that both edges are
             // played. The row expects the structure counter to move by one, so the release must
             // not roll again.
             p.parameters.getParameter("roll")->setValueNotifyingHost(1.0f);
             renderBlocks(r, 1);
             p.parameters.getParameter("roll")->setValueNotifyingHost(0.0f);
             renderBlocks(r, 1);
         },
         0, kSettingsGlide, true, TypeCount::unchanged, Modified::set},
        {"mutation from the host parameter", nothing,
         [](auto& p, auto& r) {
             p.parameters.getParameter("mutate")->setValueNotifyingHost(1.0f);
             // 16 blocks are 8192 samples, or 0.171 s at 48 kHz. 15 blocks would be exactly 0.16 s
             // and leave the step on the edge.
             renderBlocks(r, 16); // one step after 0.16 s of hold
             p.parameters.getParameter("mutate")->setValueNotifyingHost(0.0f);
             renderBlocks(r, 1);
         },
         0, kSettingsGlide, false, TypeCount::raisedWhenSlotsSwapped, Modified::set},
        {"host parameter value", nothing,
         [](auto& p, auto& r) {
             auto& parameter = lvrtest::slotParameter(p, 0, 0);
             // Goes to the far side of the range, at least 0.4 from the present value: 0.6 becomes
             // 0.1 and 0.5 becomes 0.9. A write close to the old value might not count as a
             // change.
             parameter.setValueNotifyingHost(parameter.getValue() > 0.5f ? 0.1f : 0.9f);
             renderBlocks(r, 1);
         },
         0, 0.03f, false, TypeCount::unchanged, Modified::set},
        {"undo", nothing, [](auto& p, auto&) { p.undo(); }, -1, 0.15f, false, TypeCount::raisedWhenTypesDiffer,
         Modified::set},
        {"redo", [](auto& p, auto&) { p.undo(); }, [](auto& p, auto&) { p.redo(); }, 1, 0.15f, false,
         TypeCount::raisedWhenTypesDiffer, Modified::set},
        {"value drag", nothing,
         [](auto& p, auto&) {
             p.editRack(LauvrinProcessor::Change::values, true, [](lauvrin::Rack& rack) { rack.slots[1].value[2] = 0.77f; });
         },
         1, 0.03f, false, TypeCount::unchanged, Modified::set},
        {"mute toggle", nothing,
         [](auto& p, auto&) {
             p.editRack(LauvrinProcessor::Change::muteOrSolo, true, [](lauvrin::Rack& rack) { rack.slots[0].mute = true; });
         },
         0, 0.03f, false, TypeCount::unchanged, Modified::asBefore},
        {"lock edit", nothing,
         [](auto& p, auto&) {
             p.editRack(LauvrinProcessor::Change::lockOrVariant, true, [](lauvrin::Rack& rack) { rack.slots[2].locked = true; });
         },
         1, 0.05f, false, TypeCount::unchanged, Modified::set},
        // A chosen variant must be heard, and the chains take variants only with a new patch.
        {"variant edit", nothing,
         [](auto& p, auto&) {
             p.editRack(LauvrinProcessor::Change::lockOrVariant, true, [](lauvrin::Rack& rack) {
                 auto& slot = rack.slots[0];
                 // The next variant, wrapping round: with three variants, 2 becomes 0. A type with
                 // a single variant keeps it, which is why the row expects the types counter to
                 // rise only when the racks differ.
                 slot.variant = (slot.variant + 1) % mqe::fxInfo(slot.type).variants;
             });
         },
         1, 0.05f, false, TypeCount::raisedWhenTypesDiffer, Modified::set},
        {"type change", nothing,
         [](auto& p, auto&) {
             // Type 3, or 4 where the slot already holds 3. The type therefore differs whatever
             // the preset has there, and the row can ask for a rise without a condition.
             p.editRack(LauvrinProcessor::Change::structure, true,
                        [](lauvrin::Rack& rack) { rack.slots[1].type = rack.slots[1].type == 3 ? 4 : 3; });
         },
         1, 0.05f, false, TypeCount::raised, Modified::set},
    };
    return rows;
}

class LauvrinCommitTable : public ::testing::TestWithParam<Row>
{
};

// Runs one row on a fresh processor: load, set up, read the marks, make the change, read them
// again. The counters are judged by their difference, so their starting values do not matter.
TEST_P(LauvrinCommitTable, ChangeRecordsGlidesAndCountsAsTheTableSays)
{
    const Row& row = GetParam();
    const auto processor = makeProcessor();
    ProcessorRenderer renderer(*processor, 48000.0, 512);
    renderBlocks(renderer, 1);
    ASSERT_TRUE(processor->applyFactoryPreset(0)); // Pedalboard: a known rack, not modified
    // The second load records an undo step, which gives the undo and redo rows something to go
    // back to: the rack of preset 0.
    processor->applyFactoryPreset(2);
    renderBlocks(renderer, 1);
    row.setUp(*processor, renderer);

    // Read after setUp and before make. For the redo row, an earlier reading would count the undo
    // of its set-up as well.
    const auto marks = processor->commitMarks();
    const auto before = processor->rackCopy();
    const int undoBefore = processor->undoCount();
    const bool modifiedBefore = processor->modified.load();
    const int versionBefore = processor->rackVersion.load();

    row.make(*processor, renderer);

    const auto after = processor->rackCopy();
    const auto now = processor->commitMarks();
    // Only a rise is asked for, not a rise of exactly one, as a row that renders several blocks
    // may commit more than once.
    EXPECT_GT(processor->rackVersion.load(), versionBefore) << "every change is committed";
    EXPECT_EQ(processor->undoCount() - undoBefore, row.undoSteps);
    EXPECT_FLOAT_EQ(now.glide, row.glide);
    EXPECT_EQ(now.structure - marks.structure, row.structure ? 1 : 0);
    EXPECT_EQ(processor->structureView.load(), now.structure) << "the published structure follows the counter";

    int typesRaised = 0;
    switch (row.types)
    {
        case TypeCount::unchanged: typesRaised = 0; break;
        case TypeCount::raised: typesRaised = 1; break;
        // An undo here goes from preset 2 back to preset 0. Comparing the two racks keeps the
        // expectation right even if the presets are given other effects.
        case TypeCount::raisedWhenTypesDiffer: typesRaised = sameTypesAndVariants(before, after) ? 0 : 1; break;
        // Whether a mutation swaps slots is not known beforehand, so the order of the uids before
        // and after decides.
        case TypeCount::raisedWhenSlotsSwapped: typesRaised = uidOrder(before) == uidOrder(after) ? 0 : 1; break;
    }
    EXPECT_EQ(now.types - marks.types, typesRaised);

    switch (row.modified)
    {
        case Modified::cleared: EXPECT_FALSE(processor->modified.load()); break;
        case Modified::set: EXPECT_TRUE(processor->modified.load()); break;
        case Modified::asBefore: EXPECT_EQ(processor->modified.load(), modifiedBefore); break;
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, LauvrinCommitTable, ::testing::ValuesIn(table()),
                         [](const ::testing::TestParamInfo<Row>& param) {
                             juce::String name(param.param.change);
                             // GoogleTest allows no spaces in a test name, so "roll from the eye"
                             // becomes "rollfromtheeye". Digits are dropped too, so two rows must
                             // differ in their letters or their names clash.
                             return name.retainCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString();
                         });

// A state restored into the processor clears the history, takes the settings' glide and moves no
// counter; the restored sound is not modified.
TEST(LauvrinCommitTableState, AStateRestoreClearsTheHistoryAndMovesNoCounter)
{
    const auto source = makeProcessor();
    source->applyFactoryPreset(4);
    const auto blob = lvrtest::saved(*source);

    const auto processor = makeProcessor();
    processor->applyFactoryPreset(1);
    processor->roll();
    // The load and the roll leave at least two steps and a modified sound, so the empty history
    // and the cleared flag below can only come from the restore.
    ASSERT_GE(processor->undoCount(), 2);
    // Read after the roll, which moves the structure counter itself.
    const auto marks = processor->commitMarks();

    lvrtest::load(*processor, blob);
    const auto now = processor->commitMarks();
    EXPECT_EQ(processor->undoCount(), 0);
    EXPECT_EQ(processor->redoCount(), 0);
    EXPECT_FLOAT_EQ(now.glide, kSettingsGlide);
    EXPECT_EQ(now.structure, marks.structure);
    EXPECT_EQ(now.types, marks.types);
    EXPECT_FALSE(processor->modified.load());
}

// The eye's tap: one undo step holding the rack it replaced, an empty redo list, the preset name
// kept, the sound modified, and the host told that the program changed.
TEST(LauvrinEyeRoll, ATapRecordsTheReplacedRackAndTellsTheHost)
{
    struct ProgramNotices : juce::AudioProcessorListener
    {
        int programChanges = 0;
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // JUCE sends this callback for other changes too, such as latency, so only notices
            // that carry the program flag are counted.
            programChanges += details.programChanged ? 1 : 0;
        }
    } notices;

    const auto processor = makeProcessor();
    processor->applyFactoryPreset(3);
    processor->undo();
    ASSERT_EQ(processor->redoCount(), 1);
    processor->redo();
    const auto replaced = processor->rackCopy();
    const int undoBefore = processor->undoCount();
    // Added only now, so that the notices of the load, undo and redo above are not counted; it is
    // removed again before the undo below.
    processor->addListener(&notices);

    processor->roll();
    processor->removeListener(&notices);
    EXPECT_EQ(notices.programChanges, 1);
    EXPECT_EQ(processor->undoCount(), undoBefore + 1);
    EXPECT_EQ(processor->redoCount(), 0);
    EXPECT_EQ(processor->presetNameCopy(), "Underwater");
    EXPECT_TRUE(processor->modified.load());
    const auto rolled = processor->rackCopy();
    EXPECT_GE(rolled.numSlots, 3);
    EXPECT_LE(rolled.numSlots, 6);

    processor->undo();
    // The uids show that the very slots of the old rack are back, not just similar ones.
    EXPECT_EQ(uidOrder(processor->rackCopy()), uidOrder(replaced)) << "undo gives back the rack the roll replaced";
}
} // namespace
