// The edges of a row's pointer zones, one pixel either side: the grip, the name and the variant.
#include "HoodRig.h"

namespace lvrtest
{
namespace
{
using Cursor = juce::MouseCursor::StandardCursorType;

struct ZoneEdge
{
    int x, y;
    Cursor onAFilter; // a type with variants
    Cursor onADrive; // a type without
};

using RowZonesTest = HoodTest;

TEST_F (RowZonesTest, EachZoneOfARowEndsAtItsPixel)
{
    use (rackOf ({ fx::filter, fx::drive, fx::reverb }));
    constexpr auto grip = Cursor::DraggingHandCursor, hand = Cursor::PointingHandCursor, plain = Cursor::NormalCursor;
    const ZoneEdge edges[] = {
        { 0, 28, grip, grip },      { 23, 28, grip, grip },     { 24, 28, plain, plain },   { 61, 20, plain, plain },
        { 62, 20, hand, hand },     { 159, 20, hand, hand },    { 160, 20, plain, plain },  { 100, 0, hand, hand },
        { 100, 32, hand, hand },    { 100, 33, hand, plain },   { 62, 50, hand, plain },    { 159, 40, hand, plain },
        { 160, 40, plain, plain },  { 61, 40, plain, plain },
    };
    for (const auto& e : edges)
        for (const int r : { 0, 1 })
        {
            auto& rowShown = row (r);
            rowShown.mouseMove (uitest::mouseAt (rowShown, { static_cast<float> (e.x), static_cast<float> (e.y) }));
            EXPECT_TRUE (rowShown.getMouseCursor() == juce::MouseCursor (r == 0 ? e.onAFilter : e.onADrive))
                << (r == 0 ? "Filter" : "Drive") << " row at " << e.x << ", " << e.y;
        }
}
} // namespace
} // namespace lvrtest
