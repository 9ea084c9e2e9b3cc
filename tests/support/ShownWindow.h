#pragma once

// What a plug-in window shows, read the way a person would compare two looks at it: the texts and
// positions of its controls and every text its painting draws. And a walk that sends each of a
// processor's parameters NaN, +inf and -inf as a host does, lets the window's timers run, and
// compares what it shows with what it shows while the parameter holds the value the product plays.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace cskl::test
{
// One look at a window: a line of text per thing it shows, keyed by where it is.
// Controls (keyed by their path in the component tree): a label's text, a slider's value (and
// range ends for a two-value slider), a button's toggle state and text, a combo box's selection,
// a text editor's text, and the value any other component reports to accessibility clients.
// Drawn texts (keyed "drawn x,y"): each run of glyphs the painting puts on one baseline, read back
// as characters, with its colour. Extra lines come from the product's own reader.
struct WindowLook
{
    std::map<std::string, std::string> lines;
    juce::Image picture;
};

WindowLook lookAt (juce::Component& window, const std::function<std::map<std::string, std::string>()>& extra = {});

// What changes in a window while nothing is sent to it (meters, reels, an animated view): keys and
// the area of the picture that two looks at the same settings may disagree on.
struct MovingParts
{
    std::set<std::string> keys;
    juce::Rectangle<int> area; // around every pixel that moved, with a margin for the phases not seen
};

// Looks at the window `count` times, `milliseconds` apart, running its timers in between.
MovingParts movingParts (juce::Component& window, const std::function<std::map<std::string, std::string>()>& extra,
                         int count = 5, int milliseconds = 200);

// The lines in which two looks differ, one per key ("key: a | b"), and the pixels outside the
// moving parts; empty when they agree.
std::vector<std::string> differences (const WindowLook& a, const WindowLook& b, const MovingParts& moving = {});

// The normalised value a product plays while the parameter holds `sent` (a non-finite value) after
// `before`: the value before for NaN, the top or bottom of the range for +inf or -inf.
float playedInstead (float sent, float before) noexcept;

struct NonFiniteWindowOptions
{
    // How long the window's timers run after each value, as a host's event loop runs them.
    int settleMilliseconds = 70;
    // Parameters left out, with the reason in the calling test.
    juce::StringArray skippedIds;
};

// One instance of a product with its window open.
struct WindowUnderTest
{
    juce::AudioProcessor* processor = nullptr;
    juce::Component* window = nullptr;
    // Lines the product's own checks add to each look (a legend, a status line).
    std::function<std::map<std::string, std::string>()> extra = {};
};

// For every parameter in turn and each of NaN, +inf and -inf: from a finite value other than the
// one the product plays instead, sends the non-finite one through setValueNotifyingHost, runs the
// timers and looks at the window; and compares that look with one at the value played (for NaN,
// the look just before it came). No framework assertion is expected on the way (the test
// executables fail on one).
// Several instances of the same product walk side by side, each its share of the parameters
// with every other parameter of its own left alone, so that one wait for the timers serves them
// all.
// Returns one line per difference ("<id> <sent>: <key>: <shown> | <played>") and per
// parameter whose shown value (cskl::shownValue) is not the value played; empty when the window
// always showed what the product plays.
std::vector<std::string> nonFiniteValuesShownAsPlayed (const std::vector<WindowUnderTest>& instances,
                                                        const NonFiniteWindowOptions& options = {});

// Instances of one product, each with its window open, for the walk above: the walk waits for
// the windows' timers about as long for six instances as for one.
template <typename Processor, typename Editor>
struct OpenInstances
{
    static constexpr int count = 6;

    explicit OpenInstances (const std::function<std::unique_ptr<Processor>()>& make = [] { return std::make_unique<Processor>(); })
    {
        for (int i = 0; i < count; ++i)
        {
            processors.push_back (make());
            editors.push_back (std::make_unique<Editor> (*processors.back()));
        }
    }

    ~OpenInstances() { editors.clear(); }

    std::vector<WindowUnderTest> windows()
    {
        std::vector<WindowUnderTest> all;
        for (size_t i = 0; i < editors.size(); ++i)
            all.push_back ({ processors[i].get(), editors[i].get() });
        return all;
    }

    // The windows with one line of the product's own added to each look (a legend, a status line).
    std::vector<WindowUnderTest> windows (const std::string& name, const std::function<juce::String (Editor&)>& line)
    {
        auto all = windows();
        for (size_t i = 0; i < editors.size(); ++i)
            all[i].extra = [name, line, editor = editors[i].get()]
            { return std::map<std::string, std::string> { { name, line (*editor).toStdString() } }; };
        return all;
    }

    std::vector<std::unique_ptr<Processor>> processors;
    std::vector<std::unique_ptr<Editor>> editors;
};

// The lines one to a line, for a failure message.
std::string listed (const std::vector<std::string>& lines);
} // namespace cskl::test
