#pragma once

// A Marquene Lauvrin window over a fresh processor in a temporary home folder, with helpers to
// step the eye by fixed frames and to save what the window shows.
#include "../processor/ProcessorForTests.h"
#include "lauvrin/editor/PluginEditor.h"
#include "lauvrin/processor/PluginProcessor.h"
#include "support/Snapshot.h"
#include "support/TempHome.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace lvrtest
{
constexpr float kFrame = 1.0f / 60.0f;

// Three locked slots of the given types, every value 0: small shapes near the centre that hold still.
inline lauvrin::Rack stillRack (const int (&types)[3])
{
    lauvrin::Rack rack;
    rack.numSlots = 3;
    for (int s = 0; s < 3; ++s)
    {
        rack.slots[s].type = types[s];
        rack.slots[s].locked = true;
        for (auto& value : rack.slots[s].value)
            value = 0.0f;
    }
    return rack;
}

class EditorTest : public cskl::test::TempHomeTest
{
protected:
    ~EditorTest() override { editor.reset(); }

    void reopen()
    {
        editor.reset();
        editor = std::make_unique<LauvrinEditor> (*processor);
    }

    LauvrinEye& eye() { return editor->eye; }

    // Frames of the eye, as its timer would run them, for `seconds` of eye time.
    void frames (double seconds, float dt = kFrame)
    {
        const double end = eye().clock + seconds - 1.0e-9;
        while (eye().clock < end)
            eye().advance (dt);
    }

    std::unique_ptr<LauvrinProcessor> processor = makeProcessor();
    std::unique_ptr<LauvrinEditor> editor = std::make_unique<LauvrinEditor> (*processor);
};
} // namespace lvrtest
