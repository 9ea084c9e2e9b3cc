/*
 * Turns a window into something two moments can be compared by, and uses that to check that a
 * parameter sent NaN or an infinity shows what the value played instead would show. A look holds
 * text lines sorted by key, read from the controls and from the glyphs drawn, and a picture of the
 * window. Parts that change while nothing is sent are measured first and left out of every
 * comparison. The check walks the parameters in rounds over several window instances, so that one
 * wait serves all of them, and it returns its findings as lines of text.
 */
#include "support/ShownWindow.h"

#include "common/ShownParameterValue.h"
#include "support/GlyphRecorder.h"
#include "support/UiTest.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

namespace cskl::test
{
namespace
{
// A glyph number read back as the character it draws in its typeface ('?' when none of the
// characters a window uses gives it).
juce::juce_wchar characterOf (const DrawnGlyph& glyph)
{
    // Filled once per typeface name and style and kept for the whole run. There is no lock, so
    // calls must stay on one thread.
    static std::map<juce::String, std::map<int, juce::juce_wchar>> known;
    auto typeface = glyph.font.getTypefacePtr();
    if (typeface == nullptr)
        return '?';
    const auto key = typeface->getName() + "/" + typeface->getStyle();
    auto found = known.find (key);
    if (found == known.end())
    {
        juce::String characters;
        for (juce::juce_wchar c = 33; c < 127; ++c)
            characters << juce::String::charToString (c);
        characters << juce::String (juce::CharPointer_UTF8 ("\xc2\xb0\xc2\xb5\xc2\xb7\xc3\x97\xc2\xb1\xe2\x80\x93\xe2\x80\x94\xe2\x80\xa6"
                                              "\xe2\x88\x92\xe2\x80\x89\xe2\x80\xaf\xe2\x86\x90\xe2\x86\x92\xe2\x86\x91\xe2\x86\x93\xe2\x88\x9e\xe2\x99\xaa"));
        std::map<int, juce::juce_wchar> byNumber;
        for (int i = 0; i < characters.length(); ++i)
        {
            juce::Array<int> numbers;
            juce::Array<float> offsets;
            typeface->getGlyphPositions (juce::String::charToString (characters[i]), numbers, offsets);
            // A character that yields no glyph, or several, has no single number to look up and is
            // left out. When two characters share a glyph, emplace keeps the earlier one.
            if (numbers.size() == 1)
                byNumber.emplace (numbers[0], characters[i]);
        }
        found = known.emplace (key, std::move (byNumber)).first;
    }
    const auto c = found->second.find (glyph.number);
    // Different unknown glyphs all read as '?', so their text lines can agree where only the
    // picture tells them apart.
    return c != found->second.end() ? c->second : (juce::juce_wchar) '?';
}

std::string pathOf (const juce::Component& window, const juce::Component& c)
{
    // Built from the component upwards, each step put in front of the path so far. The window
    // itself gives "/".
    juce::String path;
    for (auto* at = &c; at != nullptr && at != &window; at = at->getParentComponent())
    {
        const auto* parent = at->getParentComponent();
        // The ID comes first, then the name, then the index among the siblings. A component with
        // ID "gain" inside an unnamed second child gives "/1/gain", followed by its type name.
        // Siblings with the same ID or name and the same type share a key, and the one read last
        // keeps the line.
        juce::String step = at->getComponentID().isNotEmpty() ? at->getComponentID()
                            : at->getName().isNotEmpty()      ? at->getName()
                                                              : juce::String (parent != nullptr ? parent->getIndexOfChildComponent (at) : 0);
        path = "/" + step + path;
    }
    return (path.isEmpty() ? juce::String ("/") : path).toStdString() + " " + typeid (c).name();
}

void readControls (const juce::Component& window, juce::Component& c, std::map<std::string, std::string>& lines)
{
    // Returning here leaves out the children too, so a hidden page adds no lines, and showing it
    // later appears as added lines.
    if (! c.isVisible())
        return;
    const auto key = pathOf (window, c);
    // The concrete control types are tried first, and a component of another type gets a line only
    // if its accessibility handler has a value to report. Containers without one add nothing
    // themselves, but their children are still read.
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        lines[key] = "text " + label->getText().toStdString();
    else if (auto* slider = dynamic_cast<juce::Slider*> (&c))
    {
        juce::String value = "value " + juce::String (slider->getValue(), 6);
        if (slider->isTwoValue() || slider->isThreeValue())
            value << " from " << juce::String (slider->getMinValue(), 6) << " to " << juce::String (slider->getMaxValue(), 6);
        lines[key] = value.toStdString();
    }
    else if (auto* button = dynamic_cast<juce::Button*> (&c))
        lines[key] = (juce::String (button->getToggleState() ? "on " : "off ") + button->getButtonText()).toStdString();
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        lines[key] = ("choice " + juce::String (box->getSelectedId()) + " " + box->getText()).toStdString();
    else if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
        lines[key] = "text " + editor->getText().toStdString();
    else if (auto* handler = c.getAccessibilityHandler(); handler != nullptr && handler->getValueInterface() != nullptr)
        lines[key] = "reports " + handler->getValueInterface()->getCurrentValueAsString().toStdString();

    // Children of controls are read as well, so a slider's text box appears as a label of its own
    // beside the slider's value.
    for (auto* child : c.getChildren())
        readControls (window, *child, lines);
}

// Runs of glyphs on one baseline in one font and colour, left to right, as "drawn x,y" lines.
void readDrawnTexts (const std::vector<DrawnGlyph>& glyphs, std::map<std::string, std::string>& lines)
{
    size_t start = 0;
    while (start < glyphs.size())
    {
        juce::String text = juce::String::charToString (characterOf (glyphs[start]));
        size_t end = start + 1;
        for (; end < glyphs.size(); ++end)
        {
            // Each glyph is compared with its neighbour, not with the start of the run, so a run
            // may be of any length. Glyphs must arrive in drawing order, as a jump to another line
            // or back to the left ends the run.
            const auto& previous = glyphs[end - 1];
            const auto& next = glyphs[end];
            // The gap runs from one glyph's origin to the next and so includes the width of the
            // first. At a font height of 10, a gap up to 9 joins the characters, one above 9 and
            // up to 20 puts a space between them, and a larger one starts a new run.
            const float height = previous.font.getHeight();
            const float gap = next.at.x - previous.at.x;
            if (std::abs (next.at.y - previous.at.y) > 0.01f || next.colour != previous.colour || next.font != previous.font
                || gap <= 0.0f || gap > 2.0f * height)
                break;
            if (gap > 0.9f * height)
                text << " ";
            text << juce::String::charToString (characterOf (next));
        }
        const auto& first = glyphs[start];
        auto key = "drawn " + juce::String (first.at.x, 1) + "," + juce::String (first.at.y, 1);
        // Appended rather than assigned, so that two runs starting at the same rounded position
        // both stay in the line, in drawing order.
        lines[key.toStdString()] += (text + " in " + first.colour.toDisplayString (true)).toStdString();
        start = end;
    }
}

juce::String sentText (float sent)
{
    // Meant for non-finite values only: any other number would be named by its sign as an
    // infinity.
    return std::isnan (sent) ? "NaN" : (sent > 0.0f ? "+inf" : "-inf");
}

// The shown value in the parameter's own units where it has them: a choice shows the same item
// for every normalised value that snaps to it.
float shownInUnits (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
        return cskl::shownPlainValue (*ranged);
    return cskl::shownValue (parameter);
}

juce::String idOf (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->paramID;
    // Without an ID the index stands in, so skipped IDs can name such a parameter by its number.
    return juce::String (parameter.getParameterIndex());
}
} // namespace

WindowLook lookAt (juce::Component& window, const std::function<std::map<std::string, std::string>()>& extra)
{
    WindowLook look;
    // Control keys begin with "/", glyph runs with "drawn " and the caller's own lines with
    // "product ", so the three sources cannot overwrite each other in the one map.
    readControls (window, window, look.lines);

    // At least one pixel each way, since a window without a size would otherwise give an invalid
    // image.
    look.picture = juce::Image (juce::Image::ARGB, juce::jmax (1, window.getWidth()), juce::jmax (1, window.getHeight()), true);
    GlyphRecorder keeper (look.picture);
    {
        juce::Graphics g (keeper);
        // Passing true ignores the window's own alpha level, so a window that is faded as a whole
        // is still drawn in full.
        window.paintEntireComponent (g, true);
    }
    // Read only after the painting above has filled the recorder's glyph list.
    readDrawnTexts (keeper.glyphs, look.lines);

    if (extra != nullptr)
        for (const auto& [key, line] : extra())
            look.lines["product " + key] = line;
    return look;
}

namespace
{
// Whether row y of two pictures of one size differs; a plain byte comparison first, since most
// rows of two looks at a window are alike.
bool rowDiffers (const juce::Image::BitmapData& a, const juce::Image::BitmapData& b, int y)
{
    // Compares the pixels of the row without the padding that may follow them, which could differ
    // between equal pictures. Both pictures must have the same width and pixel format.
    return std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (a.width * a.pixelStride)) != 0;
}

// Adds to `moving` what differs between two looks at the same settings.
void noteMoves (const WindowLook& first, const WindowLook& next, MovingParts& moving)
{
    for (const auto& [key, line] : first.lines)
        if (const auto found = next.lines.find (key); found == next.lines.end() || found->second != line)
            moving.keys.insert (key);
    // The loop above finds lines that changed or vanished; this one finds lines that only the
    // later look has.
    for (const auto& [key, line] : next.lines)
        if (first.lines.count (key) == 0)
            moving.keys.insert (key);

    const juce::Image::BitmapData a (first.picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (next.picture, juce::Image::BitmapData::readOnly);
    // Rows of unequal length cannot be compared as bytes, so pictures of different sizes go pixel
    // by pixel over the area they share. The result is one rectangle around everything that moved:
    // changes at (10, 10) and (200, 50) also cover all that lies between them.
    const bool sameSize = a.width == b.width && a.height == b.height;
    for (int y = 0; y < a.height && y < b.height; ++y)
        if (! sameSize || rowDiffers (a, b, y))
            for (int x = 0; x < a.width && x < b.width; ++x)
                if (a.getPixelColour (x, y) != b.getPixelColour (x, y))
                    moving.area = moving.area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : moving.area.getUnion ({ x, y, 1, 1 });
}

// What moves in each window while nothing is sent, looking at all of them at each step.
std::vector<MovingParts> movingPartsOfAll (const std::vector<WindowUnderTest>& instances, int count, int milliseconds)
{
    // Each later look is compared with the first one, not with the one before it, so slow drift
    // adds up until it shows. Five looks 200 ms apart make four comparisons over at least 800 ms,
    // however many windows there are.
    std::vector<WindowLook> first;
    for (const auto& instance : instances)
        first.push_back (lookAt (*instance.window, instance.extra));
    std::vector<MovingParts> moving (instances.size());
    for (int i = 1; i < count; ++i)
    {
        uitest::pumpFor (milliseconds);
        for (size_t k = 0; k < instances.size(); ++k)
            noteMoves (first[k], lookAt (*instances[k].window, instances[k].extra), moving[k]);
    }
    // The margin allows for motion that reaches a little further at another moment. An empty area
    // must stay empty, because expanding it would mask a patch at the window's top left corner.
    for (auto& parts : moving)
        if (! parts.area.isEmpty())
            parts.area = parts.area.expanded (4);
    return moving;
}
} // namespace

MovingParts movingParts (juce::Component& window, const std::function<std::map<std::string, std::string>()>& extra,
                         int count, int milliseconds)
{
    // Measuring does not touch the processor, so none is given.
    return movingPartsOfAll ({ { nullptr, &window, extra } }, count, milliseconds).front();
}

std::vector<std::string> differences (const WindowLook& a, const WindowLook& b, const MovingParts& moving)
{
    std::vector<std::string> found;
    // Both maps are sorted by key, so one pass over the two finds every mismatch. With keys 1 and
    // 3 on one side and 2 and 3 on the other, 1 and 2 are reported as missing opposite, and then
    // the two lines of 3 are compared.
    auto ia = a.lines.begin();
    auto ib = b.lines.begin();
    while (ia != a.lines.end() || ib != b.lines.end())
    {
        // Moving keys are stepped over before anything is compared, on each side separately, since
        // such a line may be present in only one of the looks.
        if (ia != a.lines.end() && moving.keys.count (ia->first) > 0)
            ++ia;
        else if (ib != b.lines.end() && moving.keys.count (ib->first) > 0)
            ++ib;
        else if (ib == b.lines.end() || (ia != a.lines.end() && ia->first < ib->first))
        {
            found.push_back (ia->first + ": " + ia->second + " | (nothing)");
            ++ia;
        }
        else if (ia == a.lines.end() || ib->first < ia->first)
        {
            found.push_back (ib->first + ": (nothing) | " + ib->second);
            ++ib;
        }
        else
        {
            if (ia->second != ib->second)
                found.push_back (ia->first + ": " + ia->second + " | " + ib->second);
            ++ia;
            ++ib;
        }
    }

    // Pictures of different sizes get a single line and no pixel count. The row comparison below
    // depends on equal sizes.
    if (a.picture.getBounds() != b.picture.getBounds())
        found.push_back ("picture: of another size");
    else
    {
        int differing = 0;
        juce::Rectangle<int> where;
        const juce::Image::BitmapData da (a.picture, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b.picture, juce::Image::BitmapData::readOnly);
        // Only pixels outside the moving area count. They are summed up as a number and the
        // smallest rectangle around them, so a large change still gives one line.
        for (int y = 0; y < da.height; ++y)
            if (rowDiffers (da, db, y))
                for (int x = 0; x < da.width; ++x)
                    if (da.getPixelColour (x, y) != db.getPixelColour (x, y)
                        && ! moving.area.contains (x, y))
                    {
                        where = differing++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });
                    }
        if (differing > 0)
            found.push_back ("picture: " + std::to_string (differing) + " pixels differ within " + where.toString().toStdString());
    }
    return found;
}

float playedInstead (float sent, float before) noexcept
{
    // The results are normalised values, so 1 and 0 are the ends of any parameter's range. NaN has
    // to be tested first, as it would fail the comparison below and come out as 0.
    if (std::isnan (sent))
        return before;
    return sent > 0.0f ? 1.0f : 0.0f;
}

namespace
{
// A look at a window with the value its parameter under test shows.
struct Seen
{
    WindowLook look;
    float value = 0.0f;
};

// One instance's parameter in a round of the walk.
struct Step
{
    const WindowUnderTest* instance = nullptr;
    const MovingParts* moving = nullptr;
    juce::AudioProcessorParameter* parameter = nullptr;
    float initial = 0.0f;
    float before = 0.0f; // a value away from the default, so that showing the default for NaN shows up
};

// The lines in which the look while `sent` was left differs from the look at the value played.
void compare (const Step& step, float sent, const Seen& shown, const Seen& played, std::vector<std::string>& faults)
{
    const auto where = (idOf (*step.parameter) + " " + sentText (sent) + ": ").toStdString();
    // The tolerance is relative above 1 and fixed below it: a played value of 2000 may be missed
    // by 0.002, one of 0.5 by 0.000001.
    if (std::abs (shown.value - played.value) > 1.0e-6f * juce::jmax (1.0f, std::abs (played.value)))
        faults.push_back (where + "shown value " + std::to_string (shown.value) + " | " + std::to_string (played.value));
    auto found = differences (shown.look, played.look, *step.moving);
    // A value may bring up other moving parts (another page's reels): what moves at the value
    // played is left out too.
    if (! found.empty())
    {
        // This looks at the window as it stands now, so a comparison must finish before the next
        // value is sent. It also waits between its looks, a cost paid only when the first
        // comparison found something.
        auto movingHere = movingParts (*step.instance->window, step.instance->extra);
        const auto& moving = *step.moving;
        // The parts measured at the start still count as moving, so the second comparison can only
        // drop differences that the wider set explains.
        movingHere.keys.insert (moving.keys.begin(), moving.keys.end());
        movingHere.area = movingHere.area.isEmpty() ? moving.area
                          : moving.area.isEmpty()   ? movingHere.area
                                                    : movingHere.area.getUnion (moving.area);
        found = differences (shown.look, played.look, movingHere);
    }
    for (const auto& difference : found)
        faults.push_back (where + difference);
}
} // namespace

std::vector<std::string> nonFiniteValuesShownAsPlayed (const std::vector<WindowUnderTest>& instances,
                                                        const NonFiniteWindowOptions& options)
{
    std::vector<std::string> faults;
    // Taken before any value is sent, so it records what moves by itself at the initial settings.
    const auto moving = movingPartsOfAll (instances, 5, 200);

    // Instance k walks the k-th parameter of every n, n being the number of instances.
    std::vector<std::vector<juce::AudioProcessorParameter*>> shares (instances.size());
    size_t longestShare = 0;
    for (size_t k = 0; k < instances.size(); ++k)
    {
        // With three instances and seven parameters, the first instance walks 0, 3 and 6, the
        // second 1 and 4, the third 2 and 5, which makes three rounds. Skipped parameters are not
        // counted, so they do not upset the division. Every instance must list the same parameters
        // in the same order, or some would be walked by no one.
        size_t walked = 0;
        for (auto* parameter : instances[k].processor->getParameters())
            if (! options.skippedIds.contains (idOf (*parameter)) && walked++ % instances.size() == k)
                shares[k].push_back (parameter);
        longestShare = std::max (longestShare, shares[k].size());
    }

    // In a round each window has at most one parameter under test, so a difference can be put down
    // to that parameter. Instances whose share has run out sit the round out.
    for (size_t round = 0; round < longestShare; ++round)
    {
        std::vector<Step> steps;
        for (size_t k = 0; k < instances.size(); ++k)
            if (round < shares[k].size())
            {
                auto* parameter = shares[k][round];
                // The current value is kept so that it can be restored when the round ends. A
                // default of 0.5 gives 0.23 as the value before, and a default of 0.2 gives 0.77.
                steps.push_back ({ &instances[k], &moving[k], parameter, parameter->getValue(),
                                   parameter->getDefaultValue() >= 0.5f ? 0.23f : 0.77f });
            }

        const auto sendAndSettle = [&] (const std::function<float (const Step&)>& valueOf)
        {
            // All instances get their values first and then share one wait, so a round takes no
            // more settling time with more windows.
            for (const auto& step : steps)
                step.parameter->setValueNotifyingHost (valueOf (step));
            uitest::pumpFor (options.settleMilliseconds);
        };
        const auto lookAtAll = [&]
        {
            // The looks come back in the order of the steps, which lets the comparison pair them
            // by index.
            std::vector<Seen> seen;
            for (const auto& step : steps)
                seen.push_back ({ lookAt (*step.instance->window, step.instance->extra), shownInUnits (*step.parameter) });
            return seen;
        };
        const auto compareAll = [&] (float sent, const std::vector<Seen>& shown, const std::vector<Seen>& played)
        {
            for (size_t i = 0; i < steps.size(); ++i)
                compare (steps[i], sent, shown[i], played[i], faults);
        };
        constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
        constexpr auto inf = std::numeric_limits<float>::infinity();

        // NaN plays the value before it: the look at that value is the one just before NaN came.
        sendAndSettle ([] (const Step& step) { return step.before; });
        const auto atBefore = lookAtAll();
        sendAndSettle ([] (const Step&) { return nan; });
        compareAll (nan, lookAtAll(), atBefore);

        // +inf plays the top of the range, coming from the value before; -inf the bottom, coming
        // from the top. So the window cannot show what it showed already and pass.
        for (const float sent : { inf, -inf })
        {
            sendAndSettle ([sent] (const Step&) { return sent; });
            // Looked at before the finite value goes out, since afterwards the window would show
            // that value whatever it had made of the infinity.
            const auto shown = lookAtAll();
            // For an infinity this is always 1 or 0; the value before matters only for NaN.
            sendAndSettle ([sent] (const Step& step) { return playedInstead (sent, step.before); });
            compareAll (sent, shown, lookAtAll());
        }

        // The next round's first settle lets the window catch up with these too.
        for (const auto& step : steps)
            step.parameter->setValueNotifyingHost (step.initial);
    }
    // The last round has no successor to wait for it, so the restored values settle here before
    // the windows go back to the caller.
    uitest::pumpFor (options.settleMilliseconds);
    return faults;
}

std::string listed (const std::vector<std::string>& lines)
{
    // An empty list gives empty text; otherwise each line, the last included, ends in a newline.
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}
} // namespace cskl::test
