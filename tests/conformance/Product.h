#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace cskl::conformance
{
// A main bus layout as a host offers it: channel counts of the main input and output buses,
// 0 meaning the bus is present but disabled.
struct Layout
{
    int inputs = 2;
    int outputs = 2;
};

// A parameter value in the parameter's own units, addressed by its ID.
struct Setting
{
    juce::String id;
    float value = 0.0f;
};

// A parameter whose value text is, by the product's own definition, not read back by its
// text-to-value reading; the reason says which rule makes it so.
struct UnreadableText
{
    juce::String id;
    juce::String reason;
};

// What the suite expects of one product, wherever its own definition differs from or adds to the
// rules every plug-in follows. One entry per product in Products.cpp.
struct Product
{
    juce::String name {};

    // The latency reported after preparation at a sample rate.
    std::function<int (double sampleRate)> latencySamples {};
    double tailSeconds = 0.0;
    bool acceptsMidi = false;
    bool producesMidi = false;
    bool isMidiEffect = false;

    std::vector<Layout> acceptedLayouts {};
    std::vector<Layout> refusedLayouts {};

    // Parameter values under which an impulse passes straight through, delayed by the latency.
    std::vector<Setting> neutralSetting {};

    std::vector<UnreadableText> unreadableTexts {};

    // Parameters that choosing a program leaves as they are (or sets only for some programs), so
    // that what they hold after a program depends on what came before. With any such parameter
    // the saved state after a program is not compared either.
    std::vector<juce::String> keptByPrograms {};

    // The editor window's size at 100 % (the size it opens at when no other size was chosen); an
    // empty size skips the check.
    int editorWidth = 0;
    int editorHeight = 0;

    // How far below the level during noise the output must have fallen once the reported tail
    // has passed in silence.
    double tailDecayDb = 60.0;
};

// Every product the suite knows, built or not.
const std::vector<Product>& allProducts();

// The product this executable was built for.
const Product& productUnderTest();
} // namespace cskl::conformance
