#pragma once

// A software renderer that also notes every glyph drawn through it: which character, where (in
// the pixels of the image it paints), in which font and colour. Painting a component through it
// tells what text the component draws, and where, exactly as it is drawn.
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

namespace lvrtest
{
struct DrawnGlyph
{
    juce::juce_wchar character;
    juce::Point<float> origin; // the glyph's baseline start
    juce::String typeface; // family and style
    float height;
    juce::uint32 argb;
};

class GlyphRecorder final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GlyphRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        const auto& font = getFont();
        auto origin = juce::Point<float>();
        stack->transform.getTransformWith (t).transformPoint (origin.x, origin.y);
        glyphs.push_back ({ characterOf (font.getTypefacePtr(), glyphNumber), origin, typefaceOf (font),
                            font.getHeight(), stack->fillType.colour.getARGB() });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

    std::vector<DrawnGlyph> glyphs;

private:
    // The typeface as its family and style: "IBM Plex Mono SemiBold". Families named after one
    // weight ("Josefin Sans SemiBold") already carry it.
    static juce::String typefaceOf (const juce::Font& font)
    {
        const auto typeface = font.getTypefacePtr();
        if (typeface == nullptr)
            return {};
        const auto family = typeface->getName(), style = typeface->getStyle();
        return family.endsWith (style) || (style == "Regular" && family.endsWith ("Bold")) ? family : family + " " + style;
    }

    // Glyph numbers back to characters, through each typeface's own mapping of the characters a
    // window shows.
    juce::juce_wchar characterOf (juce::Typeface::Ptr typeface, int glyph)
    {
        if (typeface == nullptr)
            return '?';
        auto& map = characters[typeface.get()];
        if (map.empty())
        {
            std::vector<juce::juce_wchar> shown;
            for (juce::juce_wchar c = 33; c < 127; ++c)
                shown.push_back (c);
            for (const juce::juce_wchar c : { 0x00b7, 0x2014, 0x2212, 0x2026 })
                shown.push_back (c);
            for (const auto c : shown)
            {
                juce::Array<int> numbers;
                juce::Array<float> offsets;
                typeface->getGlyphPositions (juce::String::charToString (c), numbers, offsets);
                if (numbers.size() == 1 && map.count (numbers[0]) == 0)
                    map[numbers[0]] = c;
            }
        }
        const auto found = map.find (glyph);
        return found != map.end() ? found->second : '?';
    }

    std::map<const juce::Typeface*, std::map<int, juce::juce_wchar>> characters;
};

// The glyphs whose baseline start lies in the area, in the order they were drawn.
inline std::vector<DrawnGlyph> glyphsIn (const std::vector<DrawnGlyph>& glyphs, juce::Rectangle<float> area)
{
    std::vector<DrawnGlyph> found;
    for (const auto& g : glyphs)
        if (area.contains (g.origin))
            found.push_back (g);
    return found;
}

// Their characters (blanks are not drawn, so a text compares without them).
inline juce::String textOf (const std::vector<DrawnGlyph>& drawn)
{
    juce::String s;
    for (const auto& g : drawn)
        s += juce::String::charToString (g.character);
    return s;
}

// What a component draws as text: it is painted whole through a recorder.
inline std::vector<DrawnGlyph> glyphsDrawnBy (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        component.paintEntireComponent (g, true);
    }
    return recorder.glyphs;
}
} // namespace lvrtest
