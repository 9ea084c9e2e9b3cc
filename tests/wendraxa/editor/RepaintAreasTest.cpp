// What one tick of the window's 30 Hz timer repaints: the spiral, the ring and the undo and redo
// buttons whole, the rows' M and S toggles, the status band only when its text changed and the
// transcript band only when the answer count changed, both clipped to the window.
#include "EditorRig.h"

#include <set>

namespace
{
using R = juce::Rectangle<int>;

// Stands in for the window's image cache: every area the window is asked to repaint, its
// children's included, passes through here.
struct RepaintAreas final : juce::CachedComponentImage
{
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        whole = true;
        return false;
    }
    bool invalidate(const R& area) override
    {
        areas.insert({area.getX(), area.getY(), area.getWidth(), area.getHeight()});
        return false;
    }
    void releaseResources() override {}

    std::set<std::tuple<int, int, int, int>> areas;
    bool whole = false;
};

std::set<std::tuple<int, int, int, int>> setOf(const std::vector<R>& rectangles)
{
    std::set<std::tuple<int, int, int, int>> set;
    for (const auto& r : rectangles)
        set.insert({r.getX(), r.getY(), r.getWidth(), r.getHeight()});
    return set;
}

class RepaintAreasTest : public wnd::test::EditorTest
{
protected:
    RepaintAreasTest()
    {
        processor().hoodOpen = true;
        reopen();
        editor->setVisible(true);
        editor->setCachedComponentImage(recorder); // the window owns it from here
    }

    const RepaintAreas& tick()
    {
        recorder->areas.clear();
        recorder->whole = false;
        editor->tick();
        return *recorder;
    }

    // What every tick repaints with the hood open: the spiral, the ring, undo and redo, and the
    // M and S toggles of the five rows.
    static std::vector<R> everyTick()
    {
        std::vector<R> areas = {{0, 90, 520, 480}, {0, 70, 520, 520}, {752, 30, 32, 32}, {790, 30, 32, 32}};
        for (int k = 0; k < 5; ++k)
        {
            areas.push_back({552 + 186, 120 + 50 * k + 6, 17, 17});
            areas.push_back({552 + 186, 120 + 50 * k + 27, 17, 17});
        }
        return areas;
    }

    RepaintAreas* recorder = new RepaintAreas;
};

const R kStatusBand{552, 66, 1200 - 552, 92 - 66};
const R kTranscriptBand{552, 372, 1200 - 552, 464 - 372};

TEST_F(RepaintAreasTest, EachTickRepaintsItsPartsAndTheBandsOnlyOnAChange)
{
    // The first tick sees a new status text and a new answer count (from -1).
    auto areas = everyTick();
    areas.push_back(kStatusBand);
    areas.push_back(kTranscriptBand);
    EXPECT_EQ(tick().areas, setOf(areas));
    EXPECT_FALSE(recorder->whole);

    EXPECT_EQ(tick().areas, setOf(everyTick()));

    processor().answerCount = 2;
    areas = everyTick();
    areas.push_back(kTranscriptBand);
    EXPECT_EQ(tick().areas, setOf(areas));

    wnd::test::setPlain(processor(), "memory", 40.0f); // "memory 0.0 / 40 s ..."
    areas = everyTick();
    areas.push_back(kStatusBand);
    EXPECT_EQ(tick().areas, setOf(areas));
}

TEST_F(RepaintAreasTest, WithTheHoodClosedNoBandIsRepainted)
{
    editor->setHoodOpen(false);
    processor().answerCount = 5;
    wnd::test::setPlain(processor(), "memory", 50.0f);
    // The rows and the undo and redo buttons are hidden with the hood: only the face repaints.
    EXPECT_EQ(tick().areas, setOf({{0, 90, 520, 480}, {0, 70, 520, 520}}));
    EXPECT_EQ(editor->lastAnswer, 5); // still followed
    EXPECT_EQ(editor->lastStatus, editor->statusText());
}
} // namespace
