/*
 * Holds the colour tables of the looks and finds the one a component should paint with. A painter
 * passes itself to the lookup, which climbs its parents to the look property, and gives the
 * resulting index to the table. Each successful lookup is also kept in a process-wide static,
 * which serves components that have no such ancestor.
 */
#include "wendraxa/editor/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace wnd::theme
{
const Palette& palette(int look)
{
    // Ink, Glass, Signal: nine colours each, in the order of the Palette fields.
    static const std::array<Palette, 3> table{{
        {juce::Colour(0xffefe9de), juce::Colour(0xfff4efe6), juce::Colour(0xffd8cfc0), juce::Colour(0xffc9bfae),
         juce::Colour(0xff2b2622), juce::Colour(0xff6b6258), juce::Colour(0xff9a9184), juce::Colour(0xfffbf8f2),
         juce::Colour(0xffd8cfc0)},
        {juce::Colour(0xff16151b), juce::Colour(0xff1b1a21), juce::Colour(0xff302e37), juce::Colour(0xff45424d),
         juce::Colour(0xffe9e4d8), juce::Colour(0xff8d8778), juce::Colour(0xff6c675d), juce::Colour(0xff0e0d12),
         juce::Colour(0xff35323d)},
        {juce::Colour(0xff070b16), juce::Colour(0xff0a1020), juce::Colour(0xff1b2640), juce::Colour(0xff2a3858),
         juce::Colour(0xffdce6f5), juce::Colour(0xff7d8aa3), juce::Colour(0xff56627a), juce::Colour(0xff060a14),
         juce::Colour(0xff1f2c48)},
    }};
    // Clamping keeps the index valid: -1 reads entry 0 and 7 reads entry 2. The table is static,
    // so the returned reference stays valid.
    return table[static_cast<size_t>(std::clamp(look, 0, 2))];
}

int& currentLook()
{
    static int look = 0;
    return look;
}

const juce::Identifier& lookProperty()
{
    static const juce::Identifier name("wndLook");
    return name;
}

int lookOf(const juce::Component& component)
{
    // The search starts at the component itself, so the nearest property wins over one further up.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (const auto* value = c->getProperties().getVarPointer(lookProperty()))
            return currentLook() = static_cast<int>(*value);
    return currentLook();
}

juce::Colour withAlpha(juce::Colour colour, double alpha)
{
    // The ends are settled before rounding, so the byte stays in 0..255; 0.5 gives 127.5, which
    // rounds to 128.
    const auto byte = alpha <= 0.0 ? 0 : alpha >= 1.0 ? 255 : static_cast<int>(std::lround(255.0 * alpha));
    return colour.withAlpha(static_cast<juce::uint8>(byte));
}
} // namespace wnd::theme
