#pragma once

#include <juce_graphics/juce_graphics.h>

namespace lauvrin
{
// Washes every pixel of `image` toward the opaque colour `ground` by the fraction `alpha` (taken
// in 8 bits, as a fill at that alpha would be): each channel moves by its distance to the ground
// times alpha, rounded. Where that rounds to no move at all, the channel still moves one step, so
// repeated washes reach the ground exactly instead of stalling a few steps short of it, as the
// renderer's own 8-bit blending does at small alphas. An alpha of 0 leaves the image as it is.
void washTowards (juce::Image& image, juce::Colour ground, float alpha);
} // namespace lauvrin
