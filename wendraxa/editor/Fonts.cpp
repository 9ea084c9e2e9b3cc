/*
 * Builds the window's fonts from typefaces embedded in the binary. Each face is loaded once by
 * resource name, and the sizes that use it share that one typeface.
 */
#include "wendraxa/editor/Fonts.h"

#include "common/FontData.h"

#include <BinaryData.h>

namespace wnd::theme
{
namespace
{
// The name must match a generated BinaryData resource; for an unknown name the lookup gives a null
// pointer and leaves the size at 0.
juce::Typeface::Ptr embeddedTypeface(const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource(resourceName, size);
    return cskl::typefaceFromData(data, size);
}
} // namespace

Fonts::Fonts()
{
    const auto fraunces = embeddedTypeface("FrauncesItalic_ttf");
    const auto monoSemiBold = embeddedTypeface("IBMPlexMonoSemiBold_ttf");
    const auto mono = embeddedTypeface("IBMPlexMonoRegular_ttf");
    const auto josefin = embeddedTypeface("JosefinSansRegular_ttf");

    title = cskl::font(fraunces, 34.0f, 0.0f);
    hint = cskl::font(fraunces, 17.0f, 0.0f);
    version = cskl::font(fraunces, 12.0f, 0.0f);
    heading = cskl::font(fraunces, 28.0f, 0.0f);
    rowTitle = cskl::font(fraunces, 19.0f, 0.0f);
    caption = cskl::font(mono, 10.0f, 0.08f);
    value = cskl::font(monoSemiBold, 12.0f, 0.0f);
    label = cskl::font(mono, 11.0f, 0.0f);
    body = cskl::font(josefin, 13.5f, 0.0f);
}
} // namespace wnd::theme
