// The plug-in state a host keeps in its project: what comes back is exactly what was saved, and a
// blob that is not a state changes nothing.
#include "conformance/MessagePump.h"
#include "conformance/ProcessorHelpers.h"

namespace cskl::conformance
{
namespace
{
using State = SubjectTest;

juce::MemoryBlock bytes (const void* data, size_t size) { return juce::MemoryBlock (data, size); }

juce::MemoryBlock randomBytes (juce::Random& random, int size)
{
    juce::MemoryBlock block ((size_t) size);
    for (int i = 0; i < size; ++i)
        block[i] = (char) random.nextInt (256);
    return block;
}

// The framework's state wrapper ("VC2!", length, text, zero) around any text.
juce::MemoryBlock wrapped (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The same blob with its root element renamed: well-formed, but another plug-in's state.
juce::MemoryBlock withForeignRoot (const juce::MemoryBlock& state)
{
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
    {
        xml->setTagName ("SomeOtherPluginState");
        juce::MemoryBlock renamed;
        juce::AudioProcessor::copyXmlToBinary (*xml, renamed);
        return renamed;
    }
    return wrapped ("<SomeOtherPluginState/>");
}

std::vector<std::pair<juce::String, juce::MemoryBlock>> brokenBlobsLike (const juce::MemoryBlock& state)
{
    juce::Random random (77);
    const int size = (int) state.getSize();
    std::vector<std::pair<juce::String, juce::MemoryBlock>> blobs {
        { "empty", {} },
        { "garbage of 7 bytes", randomBytes (random, 7) },
        { "garbage of 300 bytes", randomBytes (random, 300) },
        { "garbage as long as the state", randomBytes (random, size) },
        { "wrapper around text that is not XML", wrapped ("this is not a plug-in state") },
        { "wrapper with a length of zero", bytes ("VC2!\0\0\0\0<a/>", 12) },
        { "wrapper claiming far more text than it holds", bytes ("VC2!\xff\xff\xff\x7f<Trev", 13) },
        { "another root element", withForeignRoot (state) },
    };
    for (int cut : { 1, 4, 8, 9, 16, size / 3, size / 2, size - 24, size - 3 })
        if (cut > 0 && cut < size - 1)
            blobs.push_back ({ "cut to " + juce::String (cut) + " of " + juce::String (size) + " bytes",
                               bytes (state.getData(), (size_t) cut) });
    return blobs;
}

// What comes back is exactly what was saved: the state saved again is the same bytes, a second
// instance loading it shows the host the same values, and in process (where the host reads the
// plug-in's own values) those are the values at the moment of saving.
TEST_P (State, RestoresEveryParameterExactlyAndSavesTheSameBytes)
{
    RunningProcessor processor (subject());
    ASSERT_TRUE (processor.loaded());
    juce::Random random (1234);
    scramble (product(), processor.parameters(), random);
    for (const auto& setting : subject().product->resetByStateLoad)
        setParameter (subject(), *processor, setting);
    processor.tick();
    const auto saved = processor.state();
    const auto savedValues = processor.values();

    scramble (product(), processor.parameters(), random);
    processor.tick();
    ASSERT_NE (processor.state(), saved) << "changing every parameter did not reach the plug-in";

    restore (*processor, saved);
    processor.tick();
    EXPECT_EQ (processor.state(), saved) << "saving again gives other bytes";

    RunningProcessor second (subject());
    ASSERT_TRUE (second.loaded());
    restore (*second, saved);
    second.tick();
    EXPECT_EQ (second.state(), saved) << "another instance saves other bytes";
    if (subject().hostReadsPluginValues())
    {
        EXPECT_TRUE (sameValues (processor.parameters(), second.values(), product().notComparedAfterRestore()))
            << "two instances loading one state";
    }

    if (subject().host == Host::inProcess)
    {
        EXPECT_TRUE (sameValues (processor.parameters(), savedValues, product().notComparedAfterRestore()));
    }
}

TEST_P (State, StateOfAFreshInstanceRestoresARandomisedOne)
{
    RunningProcessor fresh (subject());
    RunningProcessor randomised (subject());
    ASSERT_TRUE (fresh.loaded() && randomised.loaded());
    juce::Random random (99);
    scramble (product(), randomised.parameters(), random);
    randomised.tick();

    const auto freshState = fresh.state();
    restore (*randomised, freshState);
    randomised.tick();

    EXPECT_EQ (randomised.state(), freshState) << "the restored instance saves other bytes";
    if (subject().hostReadsPluginValues())
    {
        EXPECT_TRUE (sameValues (randomised.parameters(), fresh.values(), product().notComparedAfterRestore()));
    }
}

TEST_P (State, BrokenBlobsChangeNothing)
{
    RunningProcessor processor (subject());
    ASSERT_TRUE (processor.loaded());
    juce::Random random (4321);
    scramble (product(), processor.parameters(), random);
    processor.tick();
    const auto state = processor.state();
    // Loaded once, so that the host's view of every value is the plug-in's own (an LV2 host takes
    // the values the plug-in reports a block or two later).
    restore (*processor, state);
    for (int block = 0; block < 4; ++block)
    {
        processor.tick();
        pumpMessages (10);
    }
    const auto values = processor.values();

    for (auto& [what, blob] : brokenBlobsLike (state))
    {
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        processor.tick();
        EXPECT_TRUE (sameValues (processor.parameters(), values)) << what;
        EXPECT_EQ (processor.state(), state) << what;
    }
    processor->setStateInformation (nullptr, 0);
    EXPECT_EQ (processor.state(), state) << "null blob";
}

INSTANTIATE_TEST_SUITE_P (Conformance, State, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
