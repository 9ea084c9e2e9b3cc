#pragma once

// A Wendraxa editor over a fresh processor in a temporary home folder, and a way to feed the
// processor audio between paints.
#include "../engine/ProcessorRig.h"

#include "common/ManualDelivery.h"
#include "support/Snapshot.h"
#include "support/StandInOpener.h"
#include "support/TempHome.h"
#include "support/UiTest.h"
#include "wendraxa/editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace wnd::test
{
using uitest::pumpFor;

// Tone bursts of 220 Hz with sharp starts, one every `every` frames, each `length` frames long.
inline std::vector<float> toneBursts(int total, int first, int every, int length, float amplitude)
{
    std::vector<float> signal(static_cast<size_t>(total), 0.0f);
    for (int start = first; start + length <= total; start += every)
        for (int i = 0; i < length; ++i)
            signal[static_cast<size_t>(start + i)] =
                amplitude * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * i / 48000.0));
    return signal;
}

class EditorTest : public cskl::test::TempHomeTest
{
protected:
    ~EditorTest() override
    {
        editor.reset();
        cskl::setManualSaveDialogForTesting(nullptr);
    }

    void reopen()
    {
        editor.reset();
        editor = std::make_unique<WendraxaEditor>(processor());
    }

    WendraxaProcessor& processor() { return *rig.processor; }

    ProcessorRig rig;
    cskl::test::StandInOpener opener{tempHome.home()};
    std::unique_ptr<WendraxaEditor> editor = std::make_unique<WendraxaEditor>(processor());
};
} // namespace wnd::test
