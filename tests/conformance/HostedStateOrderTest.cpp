// A project reopened in a host, through the built bundles: a new instance, which has already told
// the host the values of its own first sound, is given the saved state and the host's values in
// the orders hosts use, then runs. For a product whose parameters mirror a model kept in its
// state, what comes back is the saved state, and the host ends up seeing the saved values.
#include "conformance/MessagePump.h"
#include "conformance/ProcessorHelpers.h"

#include <algorithm>

namespace cskl::conformance
{
namespace
{
using HostedStateOrder = SubjectTest;

enum class Order
{
    stateOnly,            // the state alone (what most hosts keep; Ardour reopening without its own values)
    stateThenSaved,       // the state, then every value the host saved with it (Ardour's session)
    stateThenOld,         // the state, then the values the host held before it, passed back with the next
                          // block (Ardour forwards the new instance's first values that way)
    savedThenState,       // the host's saved values first, then the state
    stateThenRestored,    // the state, a block, then the values the host now reads sent again
};

const char* describe (Order order)
{
    switch (order)
    {
        case Order::stateOnly: return "the state alone";
        case Order::stateThenSaved: return "the state, then the saved values";
        case Order::stateThenOld: return "the state, then the values held before it";
        case Order::savedThenState: return "the saved values, then the state";
        case Order::stateThenRestored: return "the state, then the restored values again";
    }
    return "";
}

bool listed (const std::vector<juce::String>& ids, const juce::String& id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

void setValues (const std::vector<juce::AudioProcessorParameter*>& parameters, const Values& values)
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] != nullptr)
            parameters[i]->setValueNotifyingHost (values[i]);
}

// Blocks and the message loop, as a host runs an open project for a moment.
void run (RunningProcessor& processor)
{
    for (int i = 0; i < 20; ++i)
    {
        processor.tick();
        pumpMessages (10);
    }
}

// The mirror parameters that the saved model certainly reaches (the first twelve: every model
// holds at least three slots of four values).
std::vector<size_t> reachedMirrors (const Product& product)
{
    std::vector<size_t> indices;
    const auto& golden = goldenIdentity().parameters;
    for (size_t i = 0; i < golden.size() && indices.size() < 12; ++i)
        if (listed (product.mirrorParameters, golden[i].id))
            indices.push_back (i);
    return indices;
}

TEST_P (HostedStateOrder, AReopenedProjectComesBackAsSavedInEveryHostOrder)
{
    if (product().mirrorParameters.empty())
        GTEST_SKIP() << "no parameters mirror a model kept in the state";
    if (subject().host == Host::inProcess)
        GTEST_SKIP() << "a host's order is met through the bundles";

    // The project: one mirror value set by the host, as a user sets a knob, then saved.
    RunningProcessor original (subject());
    ASSERT_TRUE (original.loaded());
    const auto mirrors = reachedMirrors (product());
    ASSERT_FALSE (mirrors.empty());
    pumpMessages (300); // its first sound has reached the host, as in a project played before the edit
    original.parameters()[mirrors[0]]->setValueNotifyingHost (0.25f);
    run (original);
    const auto saved = original.state();
    const auto savedValues = original.values();
    if (subject().hostReadsPluginValues())
        ASSERT_NEAR (savedValues[mirrors[0]], 0.25f, 1.0e-6f);

    // JUCE's LV2 host keeps values of its own (it does not read the plug-in's), so through LV2
    // only the orders that send no host values back apply.
    std::vector<Order> orders { Order::stateOnly, Order::savedThenState };
    if (subject().hostReadsPluginValues())
        orders = { Order::stateOnly, Order::stateThenSaved, Order::stateThenOld, Order::savedThenState,
                   Order::stateThenRestored };

    for (const auto order : orders)
    {
        SCOPED_TRACE (describe (order));
        RunningProcessor reopened (subject());
        ASSERT_TRUE (reopened.loaded());
        // A new instance tells the host its first sound at its timer's first tick; the host holds
        // those values and passes them to the plug-in with its next block.
        pumpMessages (300);
        auto held = reopened.values();
        for (const auto& id : product().randomTriggers)
            for (size_t i = 0; i < goldenIdentity().parameters.size(); ++i)
                if (goldenIdentity().parameters[i].id == id)
                    held[i] = 0.0f; // a host sets the triggers to rest, never on

        switch (order)
        {
            case Order::stateOnly: restore (*reopened, saved); break;
            case Order::stateThenSaved:
                restore (*reopened, saved);
                setValues (reopened.parameters(), savedValues);
                break;
            case Order::stateThenOld:
                restore (*reopened, saved);
                setValues (reopened.parameters(), held);
                break;
            case Order::savedThenState:
                setValues (reopened.parameters(), savedValues);
                restore (*reopened, saved);
                break;
            case Order::stateThenRestored:
                restore (*reopened, saved);
                run (reopened);
                setValues (reopened.parameters(), reopened.values());
                break;
        }
        run (reopened);

        EXPECT_EQ (reopened.state(), saved) << "the state saved again differs from the one loaded";
        if (subject().hostReadsPluginValues())
            for (const auto i : mirrors)
                EXPECT_EQ (reopened.values()[i], savedValues[i]) << goldenIdentity().parameters[i].id;
    }
}

// What a host sets after loading a state is still the host's: a mirror value it changes to one
// that is neither the saved one nor the one held before the state goes into the model.
TEST_P (HostedStateOrder, AValueTheHostChangesAfterTheStateStays)
{
    if (product().mirrorParameters.empty() || ! subject().hostReadsPluginValues())
        GTEST_SKIP() << "no mirrors, or a host that keeps values of its own";

    RunningProcessor original (subject());
    ASSERT_TRUE (original.loaded());
    const auto mirrors = reachedMirrors (product());
    pumpMessages (300);
    run (original);
    const auto saved = original.state();

    RunningProcessor reopened (subject());
    ASSERT_TRUE (reopened.loaded());
    pumpMessages (300);
    const float before = reopened.values()[mirrors[0]];
    restore (*reopened, saved);
    const float restored = original.values()[mirrors[0]];
    float mine = 0.125f;
    while (std::abs (mine - before) < 0.01f || std::abs (mine - restored) < 0.01f)
        mine += 0.1f;
    reopened.parameters()[mirrors[0]]->setValueNotifyingHost (mine);
    run (reopened);

    EXPECT_EQ (reopened.values()[mirrors[0]], mine);
    EXPECT_NE (reopened.state(), saved) << "the host's value did not reach the state";
}

INSTANTIATE_TEST_SUITE_P (Conformance, HostedStateOrder, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
