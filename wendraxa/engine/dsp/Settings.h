#pragma once

namespace wnd::dsp
{

// The chance settings of one answer: row weights and switches, and each row's options.
struct Settings
{
    float cheek = 0.0f; // 0..1

    float shuffleWeight = 0.55f;
    float reverseWeight = 0.35f;
    float pitchWeight = 0.4f;
    float stretchWeight = 0.2f;
    float shapeWeight = 0.25f;

    bool shuffleOn = true;
    bool reverseOn = true;
    bool pitchOn = true;
    bool stretchOn = true;
    bool shapeOn = true;

    bool shuffleOrder = true;
    bool shuffleDrop = false;
    bool shuffleDouble = false;
    bool shuffleKeepFirst = false;
    bool reverseSnippets = true;
    bool reversePhrase = true;
    bool pitchThird = false;
    bool pitchFifth = true;
    bool pitchOctaveUp = true;
    bool pitchOctaveDown = true;
    bool pitchMinor = false;
    bool stretchHalf = true;
    bool stretchDouble = true;
    bool stretchFree = false;
    bool tempoSync = false;
    bool shapeFilter = true;
    bool shapeSwell = true;
};

// The five transformation rows in the order of their mute and solo switches.
constexpr int kRowCount = 5;

// Sets the rows' on flags from the editor's switches: when any row is soloed only the soloed
// rows play; otherwise every row that is not muted plays.
inline void applyRowSwitches(Settings& settings, const bool (&mute)[kRowCount], const bool (&solo)[kRowCount]) noexcept
{
    bool anySolo = false;
    for (bool s : solo)
        anySolo = anySolo || s;

    bool on[kRowCount];
    for (int row = 0; row < kRowCount; ++row)
        on[row] = anySolo ? solo[row] : !mute[row];

    settings.shuffleOn = on[0];
    settings.reverseOn = on[1];
    settings.pitchOn = on[2];
    settings.stretchOn = on[3];
    settings.shapeOn = on[4];
}

} // namespace wnd::dsp
