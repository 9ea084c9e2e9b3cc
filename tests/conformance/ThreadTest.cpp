// The threads a host brings: the editor opens and closes on the message thread while the audio
// thread renders, the message thread writes parameters during playback, and a host thread loads
// a state while the editor is open. Run under ThreadSanitizer (CASKEREL_TSAN) these are the
// races a host would hit.
#include "conformance/AudioThread.h"
#include "conformance/MessagePump.h"
#include "conformance/HostThreadWork.h"
#include "conformance/ProcessorHelpers.h"

#include "support/ProcessorRenderer.h"

#include <thread>

namespace cskl::conformance
{
namespace
{
using Threads = SubjectTest;

// The editor as a host shows it: created by the processor, shown, painted, and destroyed when the
// window closes. It stays off the desktop (painted into images instead), so the checks need no
// display and no window manager.
class OpenEditor
{
public:
    explicit OpenEditor (juce::AudioProcessor& p) : processor (p)
    {
        editor.reset (processor.createEditorIfNeeded());
        if (editor != nullptr)
            editor->setVisible (true);
    }

    // What a repaint of the window does: the editor draws what its timers last read.
    void paint()
    {
        if (editor != nullptr)
            editor->createComponentSnapshot (editor->getLocalBounds());
    }

    // Runs the message loop for a while, repainting now and then, as a host's event loop does.
    void show (int milliseconds)
    {
        for (int elapsed = 0; elapsed < milliseconds; elapsed += 50)
        {
            pumpMessages (std::min (50, milliseconds - elapsed));
            paint();
        }
    }

    ~OpenEditor()
    {
        // What every format wrapper does when the window closes.
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    juce::AudioProcessorEditor* get() const { return editor.get(); }

private:
    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_P (Threads, EditorOpensAndClosesTwice)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    if (! processor->hasEditor())
        GTEST_SKIP() << "no editor";

    cskl::test::ProcessorRenderer host (*processor, 48000.0, 512);
    for (int round = 0; round < 2; ++round)
    {
        OpenEditor editor (*processor);
        ASSERT_NE (editor.get(), nullptr) << "round " << round;
        EXPECT_EQ (processor->getActiveEditor(), editor.get());
        EXPECT_GT (editor.get()->getWidth(), 0);
        EXPECT_GT (editor.get()->getHeight(), 0);
        // A fresh home folder holds no chosen window size: the window opens at 100 %.
        if (const auto& product = productUnderTest(); product.editorWidth > 0)
        {
            EXPECT_EQ (editor.get()->getWidth(), product.editorWidth);
            EXPECT_EQ (editor.get()->getHeight(), product.editorHeight);
        }
        editor.show (100);
    }
}

TEST_P (Threads, EditorOpensAndClosesWhileAudioRuns)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    cskl::test::ProcessorRenderer host (*processor, 48000.0, 256);
    AudioThread audio (*processor, 256);

    for (int round = 0; round < 2; ++round)
    {
        OpenEditor editor (*processor);
        editor.show (250);
    }
    pumpMessages (50);
    audio.stop();
    EXPECT_GT (audio.blocks(), 0);
    EXPECT_TRUE (audio.clean());
}

TEST_P (Threads, MessageThreadAutomatesWhileAudioRuns)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    const auto parameters = productParameters (subject(), *processor);
    ASSERT_FALSE (parameters.empty()) << "no golden identity";
    cskl::test::ProcessorRenderer host (*processor, 48000.0, 256);
    OpenEditor editor (*processor);
    AudioThread audio (*processor, 256);

    juce::Random random (2718);
    for (int i = 0; i < 3000; ++i)
    {
        if (auto* p = parameters[(size_t) random.nextInt ((int) parameters.size())])
        {
            // A knob turn in the editor, or host automation arriving on the message thread.
            p->beginChangeGesture();
            p->setValueNotifyingHost (random.nextFloat());
            p->endChangeGesture();
        }
        if (i % 100 == 0)
            editor.show (2);
    }
    editor.show (100);
    audio.stop();
    EXPECT_GT (audio.blocks(), 0);
    EXPECT_TRUE (audio.clean());
}

TEST_P (Threads, StateLoadsFromAHostThreadWithTheEditorOpen)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    const auto parameters = productParameters (subject(), *processor);
    juce::Random random (16180);
    randomise (parameters, random);
    const auto first = stateOf (*processor);
    randomise (parameters, random);
    const auto second = stateOf (*processor);
    const auto secondValues = valuesOf (parameters);

    cskl::test::ProcessorRenderer host (*processor, 48000.0, 256);
    OpenEditor editor (*processor);
    AudioThread audio (*processor, 256);

    std::atomic<bool> loaded { false };
    std::thread loader ([&]
    {
        for (int i = 0; i < 40; ++i)
        {
            restore (*processor, i % 2 == 0 ? first : second);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        loaded = true;
    });
    while (! loaded)
        editor.show (10);
    loader.join();
    editor.show (100);
    audio.stop();

    EXPECT_TRUE (sameValues (parameters, secondValues, product().notComparedAfterRestore())) << "the last state loaded";
    EXPECT_GT (audio.blocks(), 0);
    EXPECT_TRUE (audio.clean());
}

// A host thread chooses programs while the window is open and audio runs: each loads on the
// message thread before the call returns, between the window's timers and painting.
TEST_P (Threads, ProgramsChosenFromAHostThreadWithTheEditorOpen)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    const int count = processor->getNumPrograms();
    if (count < 2)
        GTEST_SKIP() << "fewer than two programs";
    const auto parameters = productParameters (subject(), *processor);
    auto reference = createChecked (subject());
    ASSERT_NE (reference, nullptr);
    const auto last = programValues (product(), *reference, productParameters (subject(), *reference), 1);

    cskl::test::ProcessorRenderer host (*processor, 48000.0, 256);
    OpenEditor editor (*processor);
    AudioThread audio (*processor, 256);

    std::atomic<bool> chosen { false };
    std::thread chooser ([&]
    {
        // Ends on program 1, a change from the program before it.
        for (int i = 0; i < 40; ++i)
        {
            processor->setCurrentProgram (i == 39 ? 1 : (i * 7 + 2) % count);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        chosen = true;
    });
    while (! chosen)
        editor.show (10);
    chooser.join();
    editor.show (100);
    audio.stop();

    auto ignoring = last.ignoring;
    ignoring.insert (ignoring.end(), product().mirrorParameters.begin(), product().mirrorParameters.end());
    EXPECT_TRUE (sameValues (parameters, last.values, ignoring)) << "the last program chosen";
    EXPECT_EQ (processor->getCurrentProgram(), 1);
    EXPECT_GT (audio.blocks(), 0);
    EXPECT_TRUE (audio.clean());
}

// A host thread chooses programs in a loop while the window opens and closes (JUCE's LV2 wrapper
// chooses programs on the host's thread): nothing the window owns is touched off the message
// thread, so nothing crashes, hangs or asserts, and the last program chosen is what plays.
TEST_P (Threads, ProgramsChosenOnAHostThreadWhileTheWindowOpensAndCloses)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    const int count = processor->getNumPrograms();
    if (count < 2)
        GTEST_SKIP() << "fewer than two programs";
    const auto counts = beside (1.0, [&] (int i) { processor->setCurrentProgram (i % count); },
                                [&] (int) { openAndClose (*processor); });
    EXPECT_GT (counts.calls, 0);
    EXPECT_GT (counts.turns, 0);
    processor->setCurrentProgram (count == 2 ? 0 : 1);
    EXPECT_EQ (processor->getCurrentProgram(), count == 2 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P (Conformance, Threads, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
