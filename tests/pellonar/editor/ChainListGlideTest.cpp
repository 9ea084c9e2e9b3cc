// When the plates glide and when they jump. A heard order that the morph brings, and an accident
// swapping two neighbours, glide the plates to their new slots in 500 ms, easing in and out (start
// and end speeds 0.4 of full); a new order in the parameter itself (the module menu, undo, a drop,
// a preset) puts them there at once, and so does any change while the list is not on screen.
// The real editor runs with its 20 Hz timer and the desktop animator's own timer; every move of a
// plate is recorded with the time it came.
#include "EditorRig.h"
#include "pellonar/editor/ChainList.h"
#include "pellonar/processor/FactoryPresets.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>

namespace
{
using uitest::mouseAt;
using uitest::pumpFor;

constexpr int kGlideMs = 500;

// Share of the way covered after the fraction u (0..1) of a glide. The framework's animator runs
// the speed linearly from its start speed up to full speed at half time and down to its end speed;
// both are 0.4 of full, and full speed is scaled so that the whole way is covered at u = 1:
// (0.4 + 2 + 0.4) / 4 x full = 1.
double covered (double u)
{
    constexpr double start = 0.4, end = 0.4;
    const double full = 4.0 / (start + end + 2.0);
    if (u <= 0.0)
        return 0.0;
    if (u >= 1.0)
        return 1.0;
    if (u < 0.5)
        return full * (start * u + (1.0 - start) * u * u);
    const double v = u - 0.5;
    return full * (0.5 * start + 0.5 * (1.0 - start) * 0.5) + full * (v + (end - 1.0) * v * v);
}

// The whole-pixel x of a plate gliding from x0 to x1, s milliseconds after the glide began.
int glideX (int x0, int x1, double s)
{
    return juce::roundToInt (x0 + (x1 - x0) * covered (s / kGlideMs));
}

int slotX (int position)
{
    return 6 + 92 * position;
}

std::array<int, 8> orderOf (int code)
{
    std::array<int, 8> order {};
    int raw[8] = {};
    pln::law::decodeOrder (code, raw);
    std::copy (raw, raw + 8, order.begin());
    return order;
}

int codeOf (const std::array<int, 8>& order)
{
    int raw[8] = {};
    std::copy (order.begin(), order.end(), raw);
    return pln::law::encodeOrder (raw);
}

const std::array<int, 8> kUsual { 0, 1, 3, 2, 7, 4, 5, 6 };          // tape, squash, filter, phase, rotor, echo, space, pan
const std::array<int, 8> kUsualSwapped { 0, 1, 2, 3, 7, 4, 5, 6 };   // the third and fourth exchanged
const std::array<int, 8> kReversed { 6, 5, 4, 7, 2, 3, 1, 0 };

juce::ComponentAnimator& animator()
{
    return juce::Desktop::getInstance().getAnimator();
}

// Every bounds change of the eight plates, with the millisecond counter when it came.
struct Moves final : juce::ComponentListener
{
    struct Move
    {
        juce::uint32 at;
        juce::Rectangle<int> bounds;
    };

    explicit Moves (pln::ui::ChainList& l) : list (l)
    {
        for (int m = 0; m < 8; ++m)
            list.row (m).addComponentListener (this);
    }
    ~Moves() override
    {
        for (int m = 0; m < 8; ++m)
            list.row (m).removeComponentListener (this);
    }

    void componentMovedOrResized (juce::Component& c, bool, bool) override
    {
        for (int m = 0; m < 8; ++m)
            if (&c == &list.row (m))
                of[m].push_back ({ juce::Time::getMillisecondCounter(), c.getBounds() });
    }

    pln::ui::ChainList& list;
    std::map<int, std::vector<Move>> of;
};

class ChainListGlide;

struct Case
{
    const char* name;
    bool glides;
    std::function<void (ChainListGlide&)> prepare;
    std::function<void (ChainListGlide&)> act;
    std::array<int, 8> lands;  // the module at each slot afterwards
    int held = -1;             // a plate the act itself drags (its own moves are the hand's)
    bool onScreen = true;      // whether the list counts as showing
};

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

class ChainListGlide : public plntest::EditorTest, public ::testing::WithParamInterface<Case>
{
public:
    using plntest::EditorTest::processor;
    using plntest::EditorTest::readout;
    using plntest::EditorTest::set;
    using plntest::EditorTest::value;

    pln::ui::ChainList& list() { return editor->chain; }

    void otherSoundInOrder (const std::array<int, 8>& order)
    {
        processor->presets.setSlots (0, "<PellonarPreset name=\"other\" version=\"1.0.0\"><PARAM id=\"order\" value=\""
                                            + juce::String (codeOf (order)) + "\"/></PellonarPreset>");
        ASSERT_TRUE (processor->hasOther);
    }

    // Chooses "Move right in the chain" in the module menu of the module.
    void moveRight (int module)
    {
        const auto order = orderOf (juce::roundToInt (value ("order")));
        const int position = (int) (std::find (order.begin(), order.end(), module) - order.begin());
        editor->moduleMenuResult (41, module, list().row (module).isOn(), position);
    }

    // Drags the plate by its grip by dx pixels and lets it go.
    void dragAndDrop (int module, float dx)
    {
        auto& row = list().row (module);
        const juce::Point<float> from { 40.0f, 20.0f }, to { 40.0f + dx, 20.0f };
        const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
        row.mouseDown (mouseAt (row, from, left));
        row.mouseDrag (mouseAt (row, to, left, 1, from));
        row.mouseUp (mouseAt (row, to, {}, 1, from));
    }

    // Loads the first factory preset with a single sound whose chain is not the usual one, the way a
    // host's program change does; the plates are to land in its chain.
    void loadPresetInAnotherOrder()
    {
        const auto& table = pln::factoryPresets();
        for (size_t i = 0; i < table.size(); ++i)
            if (! table[i].isMorph() && table[i].aOrder.size() == 8
                && ! std::equal (kUsual.begin(), kUsual.end(), table[i].aOrder.begin()))
            {
                std::array<int, 8> order {};
                std::copy (table[i].aOrder.begin(), table[i].aOrder.end(), order.begin());
                landing = order;
                processor->presets.loadFactory ((int) i);
                return;
            }
        FAIL() << "no factory preset with a single sound in another order";
    }

    std::optional<std::array<int, 8>> landing; // where the act says the plates land, if not the case

    // Lets the timers run until no plate is moving any more.
    void settle()
    {
        for (int i = 0; i < 100 && (i < 3 || animator().isAnimating()); ++i)
            pumpFor (50);
        ASSERT_FALSE (animator().isAnimating());
    }
};

// Where the glide stands s milliseconds after it began, for each recorded move of each plate: the
// times at which the glide may have begun, given that the animator reads the clock a little before
// it moves a plate (up to `late` milliseconds).
struct StartWindow
{
    double earliest = -std::numeric_limits<double>::infinity();
    double latest = std::numeric_limits<double>::infinity();

    void fit (int x0, int x1, int x, double at, double late)
    {
        double first = std::numeric_limits<double>::infinity(), last = -first;
        for (double s = 0.0; s <= 3 * kGlideMs; s += 0.05)
            if (glideX (x0, x1, s) == x)
            {
                first = std::min (first, s);
                last = std::max (last, s);
            }
        if (x == x1)
            last = std::numeric_limits<double>::infinity(); // it stays there
        latest = std::min (latest, at - first + 1.0);
        earliest = std::max (earliest, at - last - late);
    }
};

TEST_P (ChainListGlide, ThePlatesGlideOrJumpAsTheChangeAsks)
{
    const auto& c = GetParam();
    list().setShowingForTesting (c.onScreen);
    if (c.prepare)
        c.prepare (*this);
    settle();

    std::array<juce::Rectangle<int>, 8> before;
    for (int m = 0; m < 8; ++m)
        before[(size_t) m] = list().row (m).getBounds();

    Moves moves (list());
    const auto changed = juce::Time::getMillisecondCounter();
    c.act (*this);
    for (int i = 0; i < 60 && (i < 8 || animator().isAnimating()); ++i)
        pumpFor (50);
    ASSERT_FALSE (animator().isAnimating());
    const auto lands = landing.value_or (c.lands);

    // Every plate ends in its slot, at full height.
    for (int i = 0; i < 8; ++i)
    {
        const int m = lands[(size_t) i];
        EXPECT_EQ (list().row (m).getBounds(), juce::Rectangle<int> (slotX (i), 0, 92, 314)) << "module " << m;
    }

    if (! c.glides)
    {
        // Each plate that changes slot moves once, straight into it, at the first tick.
        for (int i = 0; i < 8; ++i)
        {
            const int m = lands[(size_t) i];
            const auto& got = moves.of[m];
            if (m == c.held)
            {
                ASSERT_FALSE (got.empty());
                EXPECT_LE (got.back().at - changed, 200u) << "module " << m;
                continue;
            }
            if (before[(size_t) m].getX() == slotX (i))
            {
                EXPECT_TRUE (got.empty()) << "module " << m << " moved though its slot stayed";
                continue;
            }
            ASSERT_EQ (got.size(), 1u) << "module " << m << " went through " << got.size() << " places";
            EXPECT_EQ (got[0].bounds.getX(), slotX (i)) << "module " << m;
            EXPECT_LE (got[0].at - changed, 200u) << "module " << m;
        }
        return;
    }

    // Each plate that changes slot passes through places between its old and its new slot, always
    // onwards, and all of them fit one glide of 500 ms with the eased profile that began when the
    // change came (or at the editor's next tick).
    StartWindow start;
    int gliding = 0;
    for (int i = 0; i < 8; ++i)
    {
        const int m = lands[(size_t) i];
        const int x0 = before[(size_t) m].getX(), x1 = slotX (i);
        const auto& got = moves.of[m];
        SCOPED_TRACE ("module " + std::to_string (m) + " from x " + std::to_string (x0) + " to " + std::to_string (x1));
        if (x0 == x1)
        {
            EXPECT_TRUE (got.empty());
            continue;
        }
        ++gliding;
        ASSERT_GE (got.size(), 5u) << "too few steps for a glide";
        int between = 0;
        for (size_t k = 0; k < got.size(); ++k)
        {
            const int x = got[k].bounds.getX();
            EXPECT_EQ (got[k].bounds.withX (0), juce::Rectangle<int> (0, 0, 92, 314));
            if (k + 1 < got.size())
            {
                EXPECT_TRUE (x0 < x1 ? (x > x0 && x < x1) : (x < x0 && x > x1)) << "step " << k << " at x " << x;
                ++between;
            }
            else
            {
                EXPECT_EQ (x, x1);
            }
            if (k > 0)
            {
                EXPECT_TRUE (x0 < x1 ? x > got[k - 1].bounds.getX() : x < got[k - 1].bounds.getX()) << "step " << k;
            }
            start.fit (x0, x1, x, got[k].at, 12.0);
        }
        EXPECT_GE (between, 4);
        // It lands no sooner than the glide's length after the change.
        EXPECT_GE ((double) (got.back().at - changed), kGlideMs - 8.0);
    }
    EXPECT_GT (gliding, 0);

    const double earliest = start.earliest - changed, latest = start.latest - changed;
    EXPECT_LE (earliest, latest) << "the steps fit no single 500 ms eased glide: it would have begun no sooner than "
                                 << earliest << " ms and no later than " << latest << " ms after the change";
    EXPECT_GE (latest, -1.0) << "the steps put the glide's start before the change";
    EXPECT_LE (earliest, 200.0) << "the glide began later than the editor's next tick";
}

const Case kCases[] = {
    { "the morph crossing the middle towards a sound in another order", true,
      [] (ChainListGlide& t) { t.otherSoundInOrder (kReversed); }, [] (ChainListGlide& t) { t.set ("morph", 0.75f); },
      kReversed },
    { "the morph crossing back", true,
      [] (ChainListGlide& t)
      {
          t.otherSoundInOrder (kReversed);
          t.set ("morph", 0.75f);
      },
      [] (ChainListGlide& t) { t.set ("morph", 0.25f); }, kUsual },
    { "an accident swapping the third and fourth plates", true, nullptr,
      [] (ChainListGlide& t) { t.readout().swapIndex.store (2); }, kUsualSwapped },
    { "the accident swap ending", true, [] (ChainListGlide& t) { t.readout().swapIndex.store (2); },
      [] (ChainListGlide& t) { t.readout().swapIndex.store (-1); }, kUsual },
    { "Move right in the module menu", false, nullptr, [] (ChainListGlide& t) { t.moveRight (3); }, kUsualSwapped },
    { "undo of a move", false, [] (ChainListGlide& t) { t.moveRight (3); },
      [] (ChainListGlide& t) { t.processor->undo(); }, kUsual },
    { "a new order from the host", false, nullptr,
      [] (ChainListGlide& t) { t.set ("order", (float) codeOf (kReversed)); }, kReversed },
    { "the morph crossing while the order itself changes", false,
      [] (ChainListGlide& t) { t.otherSoundInOrder (kReversed); },
      [] (ChainListGlide& t)
      {
          t.set ("order", (float) codeOf (kUsualSwapped));
          t.set ("morph", 0.75f);
      },
      kReversed },
    { "a factory preset", false, nullptr, [] (ChainListGlide& t) { t.loadPresetInAnotherOrder(); }, {} },
    { "a dropped plate", false, nullptr, [] (ChainListGlide& t) { t.dragAndDrop (6, -800.0f); },
      { 6, 0, 1, 3, 2, 7, 4, 5 }, 6 },
    { "the morph while the list is not on screen", false, [] (ChainListGlide& t) { t.otherSoundInOrder (kReversed); },
      [] (ChainListGlide& t) { t.set ("morph", 0.75f); }, kReversed, -1, false },
};

// "a dropped plate" -> ADroppedPlate
std::string caseName (const ::testing::TestParamInfo<Case>& param)
{
    std::string name;
    bool upper = true;
    for (const char ch : std::string (param.param.name))
    {
        if (std::isalnum ((unsigned char) ch))
        {
            name += upper ? (char) std::toupper ((unsigned char) ch) : ch;
            upper = false;
        }
        else
            upper = true;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P (Cases, ChainListGlide, ::testing::ValuesIn (kCases), caseName);
} // namespace
