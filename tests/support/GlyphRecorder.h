#pragma once

// A software renderer that paints as usual and records every glyph with its font, colour and
// place on the image: the texts a component tree draws, read back from its painting.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace cskl::test
{
struct DrawnGlyph
{
    int number = 0;
    juce::Font font;
    juce::Colour colour;
    juce::Point<float> at; // the glyph's origin on its baseline, in image units
};

class GlyphRecorder final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GlyphRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyph (int number, const juce::AffineTransform& transform) override
    {
        const auto whole = stack->transform.getTransformWith (transform);
        glyphs.push_back ({ number, getFont(), stack->fillType.colour, { whole.getTranslationX(), whole.getTranslationY() } });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (number, transform);
    }

    std::vector<DrawnGlyph> glyphs;
};
} // namespace cskl::test
