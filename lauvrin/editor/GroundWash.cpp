#include "lauvrin/editor/GroundWash.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lauvrin
{
namespace
{
// One channel one wash closer to its ground: the rounded share of the distance, at least one step.
juce::uint8 washed (int value, int ground, int alpha) noexcept
{
    const int distance = ground - value;
    if (distance == 0)
        return static_cast<juce::uint8> (value);
    const int step = std::max ((std::abs (distance) * alpha + 127) / 255, 1);
    return static_cast<juce::uint8> (distance > 0 ? value + step : value - step);
}

using ChannelTable = std::array<juce::uint8, 256>;

ChannelTable tableFor (int ground, int alpha) noexcept
{
    ChannelTable table {};
    for (int value = 0; value < 256; ++value)
        table[static_cast<std::size_t> (value)] = washed (value, ground, alpha);
    return table;
}
} // namespace

void washTowards (juce::Image& image, juce::Colour ground, float alpha)
{
    const int a = juce::roundToInt (std::clamp (alpha, 0.0f, 1.0f) * 255.0f);
    if (a == 0 || ! image.isValid())
        return;
    jassert (image.getFormat() == juce::Image::ARGB); // the eye's wedge
    if (image.getFormat() != juce::Image::ARGB)
        return;
    // The ground is opaque, so its premultiplied channels are its own and every channel of a
    // premultiplied pixel, alpha included, moves toward the ground's alike.
    auto target = ground.withAlpha (static_cast<juce::uint8> (255)).getPixelARGB();
    const auto alphaTable = tableFor (target.getAlpha(), a), redTable = tableFor (target.getRed(), a),
               greenTable = tableFor (target.getGreen(), a), blueTable = tableFor (target.getBlue(), a);
    const auto settled = target.getNativeARGB();

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
    {
        auto* line = pixels.getLinePointer (y);
        for (int x = 0; x < pixels.width; ++x)
        {
            auto* p = reinterpret_cast<juce::PixelARGB*> (line + x * pixels.pixelStride);
            if (p->getNativeARGB() == settled)
                continue; // most of the ground, once it has cleared
            p->setARGB (alphaTable[p->getAlpha()], redTable[p->getRed()], greenTable[p->getGreen()],
                        blueTable[p->getBlue()]);
        }
    }
}
} // namespace lauvrin
