#pragma once

#include <array>
#include <atomic>
#include <functional>

// The Easy page's macros ("Delay (Easy)", "Movement", "Offset L/R" and nine
// trims) and what they mean for the two tape decks. Pure functions, no state,
// no allocation: the audio thread, the editor's widgets and the mode switch all
// evaluate them independently.
namespace bvx
{

// A knob range in the framework's normalisable-range form (start, end, step,
// skew exponent; no symmetric skew). Kept as plain data so the engine side needs
// no framework; the arithmetic matches the framework's range bit for bit.
struct TrimRange
{
    float start = 0.0f;
    float end = 1.0f;
    float interval = 0.0f;
    float skew = 1.0f;

    float snapToLegalValue (float value) const noexcept;
    float convertTo0to1 (float value) const noexcept;
    float convertFrom0to1 (float proportion) const noexcept;
};

// The decks' "Osc Rate" knob: 0..3 Hz, 0.6 Hz at mid-travel.
inline constexpr TrimRange easyRateRange { 0.0f, 3.0f, 0.001f, 0.43067655f };
// The decks' "Osc Depth" knob: 0..20 ms, 3 ms at mid-travel.
inline constexpr TrimRange easyDepthRange { 0.0f, 20.0f, 0.001f, 0.36536813f };

// Where a value sits on a knob's travel (0..1): snapped to the range, then normalised.
float normalisedPosition (const TrimRange& range, float value) noexcept;

// Moves a value by a fraction of the knob's travel; stops at the ends of the range.
float applyTrim (const TrimRange& range, float value, float trim) noexcept;

// The nine trims in parameter units ("rate_trim" .. "r_flutter_trim").
struct EasyTrims
{
    float rateTrim = 0.0f;
    float depthTrim = 0.0f;
    float wowTrim = 0.0f;
    float flutterTrim = 0.0f;
    float rDelayTrim = 0.0f;
    float rRateTrim = 0.0f;
    float rDepthTrim = 0.0f;
    float rWowTrim = 0.0f;
    float rFlutterTrim = 0.0f;
};

// The five motion values of one tape deck, in the units of its Pro parameters
// (delay ms, rate Hz, depth ms, wow %, flutter %).
struct ProMotion
{
    float delayMs = 0.0f;
    float rateHz = 0.0f;
    float depthMs = 0.0f;
    float wow = 0.0f;
    float flutter = 0.0f;
};

// The mapped values. Consumers address the Tape L and Tape R halves by
// position, so the member order is fixed.
struct EasyMapping
{
    float delayMsL = 0.0f;  // 0
    float rateHzL = 0.0f;   // 1
    float depthMsL = 0.0f;  // 2
    float wowL = 0.0f;      // 3
    float flutterL = 0.0f;  // 4
    float delayMsR = 0.0f;  // 5
    float rateHzR = 0.0f;   // 6
    float depthMsR = 0.0f;  // 7
    float wowR = 0.0f;      // 8
    float flutterR = 0.0f;  // 9
    float rateBaseL = 0.0f;  // 10: Tape L rate before trims
    float depthBaseL = 0.0f; // 11: Tape L depth before trims
    float rateBaseR = 0.0f;  // 12: Tape R rate before trims
    float depthBaseR = 0.0f; // 13: Tape R depth before trims
    float delayBaseR = 0.0f; // 14: Tape R delay before its trim, neither clamped nor rounded

    // Positions 0..4 (tape 0, Tape L) or 5..9 (tape 1, Tape R).
    ProMotion tapeMotion (int tape) const noexcept;
};

EasyMapping mapEasy (float delayEasy, float movement, float offset, const EasyTrims& trims) noexcept;

// One deck's motion from the two macros and the four movement trims: what
// Trevassa's Tape L and Brevinox's Deck B follow on the Easy page.
struct EasyDeckB
{
    float delay = 0.0f;   // ms
    float rate = 0.0f;    // Hz
    float depth = 0.0f;   // ms
    float wow = 0.0f;     // %
    float flutter = 0.0f; // %
    float rate0 = 0.0f;   // the rate before its trim
    float depth0 = 0.0f;  // the depth before its trim

    ProMotion motion() const noexcept { return { delay, rate, depth, wow, flutter }; }
};

EasyDeckB mapEasyDeckB (float delayEasy, float movement, float rateTrim, float depthTrim, float wowTrim,
                        float flutterTrim) noexcept;

// What the Easy page must hold to reproduce two tapes' Pro motion values.
struct EasySettings
{
    float varispeed = 0.0f;
    EasyTrims trims;
};

// The inverse of the mapping used when switching from Pro to Easy: keeps
// "movement" and "offset" and solves "varispeed" and the nine trims. The
// results are not limited to the trims' parameter ranges; the parameters clamp.
EasySettings solveEasy (const ProMotion& tapeL, const ProMotion& tapeR, float movement, float offset) noexcept;

// Readers of the real values of "mode", the three macros and the nine trims, as
// every reader of the Easy page holds them: the values the window shows, never
// NaN whatever a host sent (the product binds them).
struct EasyRefs
{
    using Reader = std::function<float()>;

    Reader mode;
    Reader varispeed;
    Reader movement;
    Reader offset;
    std::array<Reader, 9> trims {}; // in EasyTrims order

    bool isEasy() const noexcept;   // "mode" index 0
    EasyTrims readTrims() const noexcept;
    EasyMapping readMapping() const noexcept;
};

} // namespace bvx
