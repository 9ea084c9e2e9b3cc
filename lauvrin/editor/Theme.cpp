/*
 * Fills in the three looks the window can draw with and hands them out by index. The constructor
 * first loads five embedded typefaces, then writes each look's colours, texts, fonts and lightness
 * values into its own array slot, so the slot order is what gives a look index its meaning.
 * Nothing here writes to a look after that, and the references from operator[] stay good as long
 * as the Themes object lives. A counter outside the object records how many typefaces have been
 * requested.
 */
#include "lauvrin/editor/Theme.h"

#include "common/FontData.h"

#include "BinaryData.h"

#include <algorithm>
#include <atomic>

namespace lauvrin::theme
{
namespace
{
// Lives outside Themes, so it survives the object: each construction adds five, and a Themes built
// again after the last holder let go takes the count from 5 to 10.
std::atomic<int> loadedTypefaces { 0 };

// The name is the identifier JUCE generates for the binary resource, with the file's dot turned
// into an underscore. It is looked up at run time, so a misspelt name still compiles and yields a
// null pointer with size 0.
juce::Typeface::Ptr embedded (const char* resource)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resource, size);
    ++loadedTypefaces;
    return cskl::typefaceFromData (data, size);
}

// Values read 0xAARRGGBB. A leading FF is opaque; the eye rims use less, such as 0xD9 = 217 of
// 255, about 85 per cent.
juce::Colour argb (juce::uint32 value)
{
    return juce::Colour (value);
}

using cskl::font;
} // namespace

Themes::Themes()
{
    // Each typeface is loaded once here and shared by the fonts of the looks below; loading inside
    // the blocks would repeat the work and raise the count.
    const auto fraunces = embedded ("FrauncesItalic_ttf");
    const auto josefinSemi = embedded ("JosefinSansSemiBold_ttf");
    const auto josefin = embedded ("JosefinSansRegular_ttf");
    const auto plexSemi = embedded ("IBMPlexMonoSemiBold_ttf");
    const auto plex = embedded ("IBMPlexMonoRegular_ttf");

    {
        auto& t = looks[0];
        t.background = argb (0xFFEFE9DE);
        t.eyeFill = argb (0xFFEFE9DE);
        t.eyeRim = argb (0xD92B2622);
        t.eyeArc = argb (0xFF2B2622);
        t.eyeFlash = argb (0xFFEFE9DE);
        t.titleColour = argb (0xFF2B2622);
        t.hintColour = argb (0xFF6B6258);
        t.versionColour = argb (0xFF8F877C);
        t.title = "Marquene Lauvrin";
        // The bytes e2 80 94 are a dash in UTF-8. A plain char literal given to juce::String is
        // expected to be ASCII, hence fromUTF8; the same goes for the middle dot in the second
        // look.
        t.hint = juce::String::fromUTF8 ("tap to roll \xe2\x80\x94 hold to mutate");
        t.titleFont = font (fraunces, 34.0f, 0.0f);
        t.hintFont = font (fraunces, 17.0f, 0.0f);
        t.versionFont = font (fraunces, 12.0f, 0.0f);
        t.panel = argb (0xFFF4EFE6);
        t.line = argb (0xFFD8CFC0);
        t.lineStrong = argb (0xFFC9BFAE);
        t.text = argb (0xFF2B2622);
        t.textDim = argb (0xFF6B6258);
        t.textFaint = argb (0xFF9A9184);
        t.accent = argb (0xFFA8452E);
        t.lockedRow = argb (0xFFEBE3D5);
        t.thumb = argb (0xFFFBF8F2);
        t.track = argb (0xFFD8CFC0);
        t.onAccent = argb (0xFFF4EFE6);
        t.hoodTitle = "Under the hood";
        t.hoodTitleFont = font (fraunces, 28.0f, 0.0f);
        t.nameFont = font (fraunces, 19.0f, 0.0f);
        t.captionFont = font (plex, 10.0f, 0.08f);
        t.controlFont = font (plexSemi, 12.0f, 0.0f);
        t.detailFont = font (plex, 11.0f, 0.04f);
        t.menuFont = font (plex, 13.0f, 0.0f);
        // These lightness values are the lowest of the three looks because the colours sit on
        // light paper; the two dark looks raise them, rows from 0.42 to 0.62 and 0.66.
        t.saturation = 0.55f;
        t.eyeLightness = 0.45f;
        t.rowLightness = 0.42f;
    }
    {
        auto& t = looks[1];
        t.background = argb (0xFF16151B);
        t.eyeFill = argb (0xFF0E0D12);
        t.eyeRim = argb (0xBFC9A86A);
        t.eyeArc = argb (0xFFF3E3B8);
        t.eyeFlash = argb (0xFFFFF6E2);
        t.titleColour = argb (0xFFE9E4D8);
        t.hintColour = argb (0xFF8D8778);
        t.versionColour = argb (0xFF6C675D);
        t.title = "MARQUENE LAUVRIN";
        t.hint = juce::String::fromUTF8 ("TAP TO ROLL  \xc2\xb7  HOLD TO MUTATE");
        t.titleFont = font (josefinSemi, 19.0f, 0.5f);
        t.hintFont = font (josefin, 14.0f, 0.22f);
        t.versionFont = font (josefin, 12.0f, 0.1f);
        t.panel = argb (0xFF1B1A21);
        t.line = argb (0xFF302E37);
        t.lineStrong = argb (0xFF45424D);
        t.text = argb (0xFFE9E4D8);
        t.textDim = argb (0xFF8D8778);
        t.textFaint = argb (0xFF6C675D);
        t.accent = argb (0xFFC9A86A);
        t.lockedRow = argb (0xFF24222B);
        t.thumb = argb (0xFF0E0D12);
        t.track = argb (0xFF35323D);
        t.onAccent = argb (0xFF16151B);
        t.hoodTitle = "UNDER THE HOOD";
        t.hoodTitleFont = font (josefinSemi, 17.0f, 0.25f);
        t.nameFont = font (josefinSemi, 15.0f, 0.18f);
        t.captionFont = font (josefin, 11.0f, 0.15f);
        t.controlFont = font (josefinSemi, 13.0f, 0.05f);
        t.detailFont = font (josefin, 12.5f, 0.12f);
        t.menuFont = font (josefin, 14.0f, 0.06f);
        // Set in the two looks with capital titles; the first keeps the default, false.
        t.upperCase = true;
        t.saturation = 0.70f;
        t.eyeLightness = 0.52f;
        t.rowLightness = 0.62f;
    }
    {
        auto& t = looks[2];
        t.background = argb (0xFF070B16);
        t.eyeFill = argb (0xFF060A14);
        t.eyeRim = argb (0x8078AAE6);
        t.eyeArc = argb (0xFF7FE0FF);
        t.eyeFlash = argb (0xFF78C8FF);
        t.titleColour = argb (0xFFDCE6F5);
        t.hintColour = argb (0xFF7D8AA3);
        t.versionColour = argb (0xFF56627A);
        t.title = "MARQUENE LAUVRIN";
        t.hint = "TAP: ROLL / HOLD: MUTATE";
        t.titleFont = font (plexSemi, 15.0f, 0.35f);
        t.hintFont = font (plex, 12.5f, 0.16f);
        t.versionFont = font (plex, 10.5f, 0.05f);
        t.panel = argb (0xFF0A1020);
        t.line = argb (0xFF1B2640);
        t.lineStrong = argb (0xFF2A3858);
        t.text = argb (0xFFDCE6F5);
        t.textDim = argb (0xFF7D8AA3);
        t.textFaint = argb (0xFF56627A);
        t.accent = argb (0xFF7FE0FF);
        t.lockedRow = argb (0xFF101A30);
        t.thumb = argb (0xFF060A14);
        t.track = argb (0xFF1F2C48);
        t.onAccent = argb (0xFF070B16);
        t.hoodTitle = "UNDER THE HOOD";
        t.hoodTitleFont = font (plexSemi, 15.0f, 0.35f);
        t.nameFont = font (plexSemi, 13.5f, 0.12f);
        t.captionFont = font (plex, 10.0f, 0.08f);
        t.controlFont = font (plexSemi, 12.0f, 0.0f);
        t.detailFont = font (plex, 11.0f, 0.06f);
        t.menuFont = font (plex, 13.0f, 0.0f);
        t.upperCase = true;
        t.saturation = 0.90f;
        t.eyeLightness = 0.62f;
        t.rowLightness = 0.66f;
    }
}

// For example -1 gives 0 and 7 gives 2. The upper bound is the last index of `looks`, so a fourth
// look needs both changed.
int Themes::clampLook (int look) noexcept
{
    return std::clamp (look, 0, 2);
}

// Clamping before the cast matters: a negative index turned into size_t would be huge and read far
// outside the array.
const Theme& Themes::operator[] (int look) const noexcept
{
    return looks[static_cast<std::size_t> (clampLook (look))];
}

int Themes::typefacesLoaded() noexcept
{
    return loadedTypefaces.load();
}
} // namespace lauvrin::theme
