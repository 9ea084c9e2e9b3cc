// What the window repaints, in window pixels: a quiet hood tick only its header and status line,
// a pointer move over a row only the row's name and variant area, a new look the whole hood.
#include "../processor/ProcessorForTests.h"
#include "HoodRig.h"
#include "RepaintRecorder.h"

#include <algorithm>

namespace lvrtest
{
namespace
{
using R = juce::Rectangle<int>;
using RecordedEditor = WithRepaintRecorder<LauvrinEditor>;

struct RepaintAreasTest : cskl::test::TempHomeTest
{
    RepaintAreasTest()
    {
        processor->loadRack (rackOf ({ fx::drive, fx::delay, fx::reverb }), "Test");
        editor->setVisible (true);
        editor->addToDesktop (0);
        editor->hood.refresh();
        editor->hood.refresh(); // settled: nothing left to change
        recorded().clear();
    }
    ~RepaintAreasTest() override { editor.reset(); }

    std::vector<R>& recorded() { return editor->recorder().areas; }

    std::unique_ptr<LauvrinProcessor> processor = makeProcessor();
    std::unique_ptr<RecordedEditor> editor = std::make_unique<RecordedEditor> (*processor);
};

TEST_F (RepaintAreasTest, AQuietHoodTickRepaintsItsHeaderAndStatusLineOnly)
{
    editor->hood.refresh();
    // The header (32, 24, 616, 32) and the status line (32, 70, 616, 15) of the hood at x 520.
    EXPECT_EQ (recorded(), (std::vector<R> { R (552, 24, 616, 61) }));
}

TEST_F (RepaintAreasTest, APointerMoveOverARowRepaintsItsNameAndVariantArea)
{
    auto& row = *editor->hood.rows[1];
    row.mouseMove (uitest::mouseAt (row, { 100.0f, 20.0f }));
    // (60, 0, 130, 56) of the second row, at (552, 155).
    EXPECT_EQ (recorded(), (std::vector<R> { R (612, 155, 130, 56) }));
}

TEST_F (RepaintAreasTest, ANewLookRepaintsTheWholeHood)
{
    processor->look.store (2);
    editor->hood.refresh();
    const auto& areas = recorded();
    EXPECT_NE (std::find (areas.begin(), areas.end(), R (520, 0, 680, 640)), areas.end());
}
} // namespace
} // namespace lvrtest
