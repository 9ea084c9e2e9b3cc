#pragma once

// Texts as a component tree draws them (support/GlyphRecorder.h), and the glyphs a text should
// give when drawn in a font at a place, laid out the way the framework lays out single lines.
#include "support/GlyphRecorder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

namespace wnd::test
{
using cskl::test::DrawnGlyph;
using cskl::test::GlyphRecorder;

// Paints the component with everything inside it and returns the glyphs it drew.
inline std::vector<DrawnGlyph> drawnGlyphs(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, std::max(1, component.getWidth()), std::max(1, component.getHeight()), true);
    GlyphRecorder recorder(image);
    {
        juce::Graphics g(recorder);
        component.paintEntireComponent(g, true);
    }
    return recorder.glyphs;
}

// How a text is placed: a single line at a baseline (left-aligned at x, centred on x or ending
// at x), or centred in a box.
struct TextPlace
{
    enum Kind
    {
        left,
        centredOn,
        rightAt,
        centredIn
    } kind = left;
    float x = 0.0f, y = 0.0f;
    juce::Rectangle<float> box;

    static TextPlace leftAt(float x, float baseline) { return {left, x, baseline, {}}; }
    static TextPlace centredAt(float x, float baseline) { return {centredOn, x, baseline, {}}; }
    static TextPlace endingAt(float x, float baseline) { return {rightAt, x, baseline, {}}; }
    static TextPlace centredInBox(juce::Rectangle<float> box) { return {centredIn, 0.0f, 0.0f, box}; }
};

// The glyphs the text in the font puts down at the place.
inline std::vector<DrawnGlyph> glyphsOf(const juce::String& text, const juce::Font& font, const TextPlace& place)
{
    juce::GlyphArrangement arrangement;
    if (place.kind == TextPlace::centredIn)
    {
        arrangement.addCurtailedLineOfText(font, text, 0.0f, 0.0f, place.box.getWidth(), false);
        arrangement.justifyGlyphs(0, arrangement.getNumGlyphs(), place.box.getX(), place.box.getY(),
                                  place.box.getWidth(), place.box.getHeight(), juce::Justification::centred);
    }
    else
    {
        arrangement.addLineOfText(font, text, place.x, place.y);
        const auto width = arrangement.getBoundingBox(0, -1, true).getWidth();
        if (place.kind != TextPlace::left)
            arrangement.moveRangeOfGlyphs(0, -1, place.kind == TextPlace::centredOn ? -width / 2.0f : -width, 0.0f);
    }
    // Drawn as the framework draws it, onto a recorder (spaces draw nothing).
    juce::Image image(juce::Image::ARGB, 1, 1, true);
    GlyphRecorder recorder(image);
    {
        juce::Graphics g(recorder);
        arrangement.draw(g);
    }
    auto glyphs = recorder.glyphs;
    for (auto& glyph : glyphs)
        glyph.font = font;
    return glyphs;
}

inline bool sameFont(const juce::Font& a, const juce::Font& b)
{
    return a.getTypefaceName() == b.getTypefaceName() && a.getTypefaceStyle() == b.getTypefaceStyle()
           && std::abs(a.getHeight() - b.getHeight()) < 1.0e-4f
           && std::abs(a.getExtraKerningFactor() - b.getExtraKerningFactor()) < 1.0e-4f;
}

// Whether the drawn glyphs hold the text's glyphs one after the other, each in the font and the
// colour and within a hundredth of a unit of its place.
inline bool drawsText(const std::vector<DrawnGlyph>& drawn, const juce::String& text, const juce::Font& font,
                      const TextPlace& place, juce::Colour colour)
{
    const auto wanted = glyphsOf(text, font, place);
    if (wanted.empty())
        return false;
    for (size_t start = 0; start + wanted.size() <= drawn.size(); ++start)
    {
        bool all = true;
        for (size_t k = 0; k < wanted.size() && all; ++k)
        {
            const auto& d = drawn[start + k];
            all = d.number == wanted[k].number && d.at.getDistanceFrom(wanted[k].at) < 0.01f && sameFont(d.font, font)
                  && d.colour == colour;
        }
        if (all)
            return true;
    }
    return false;
}

// What was drawn near a baseline, for a failure message.
inline juce::String drawnNear(const std::vector<DrawnGlyph>& drawn, float baseline)
{
    juce::String lines;
    for (const auto& d : drawn)
        if (std::abs(d.at.y - baseline) < 4.0f)
            lines << "glyph " << d.number << " at (" << d.at.x << ", " << d.at.y << ") " << d.font.getTypefaceName()
                  << " " << d.font.getHeight() << " #" << d.colour.toDisplayString(true) << "\n";
    return lines;
}
} // namespace wnd::test
