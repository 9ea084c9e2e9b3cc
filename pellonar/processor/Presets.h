#pragma once

#include "LockedText.h"
#include "StateProperties.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace pln
{

// Decides which sound Pellonar holds: loads factory presets, user preset files and clipboard
// text onto the parameters, keeps the two sounds A and B of a morph pair (the heard one in the
// parameters, the other one as preset text in the state property `abOther`), the current preset
// name and stepping through the preset list. Talks back to the processor only through the four
// callbacks. Message thread, or the host's thread for program changes; no audio thread.
class Presets
{
public:
    Presets(juce::AudioProcessorValueTreeState& tree, StateProperties& properties, juce::File folder);

    std::function<void()> onPairLoaded;   // end of every pair load
    std::function<void()> onNameChanged;  // after every setCurrentName
    std::function<void()> onOtherChanged; // the stored other sound or the heard slot changed
    std::function<void(bool)> onBusy;     // true before, false after a burst of parameter changes
    LockedText loadedKey;                 // pairKey() right after the last pair load (or morph save)

    juce::AudioProcessorValueTreeState& tree;
    const juce::File folder; // the user preset folder; nothing here creates it

    // ---- Factory lookups (empty for an index outside the table) -----------------------------
    juce::String getFactoryName(int index) const;
    juce::String getFactoryCategory(int index) const;
    juce::String getFactoryGroup(int index) const; // the category, with " Morph" for a morph preset

    // ---- Parameter sets ------------------------------------------------------------------------
    // The twelve parameters that presets never carry (output, morph and glide settings, ...).
    static bool isSetupParameter(const juce::String& id);
    // Every parameter with its default plain value, in parameter order.
    juce::NamedValueSet defaults() const;
    // Sets each value (plain units, clamped by the parameter) in its own change gesture, passing
    // over setup parameters, unknown IDs and `skip`. A value that is not finite takes the default.
    void apply(const juce::NamedValueSet& values, const juce::String& skip = {});

    // ---- Sounds and slots ----------------------------------------------------------------------
    void loadPair(const juce::NamedValueSet& a, const juce::NamedValueSet& b, const juce::String& name,
                  int glideSync, int glideBars, float glideSeconds, bool autoMorph, int autoShape);
    void setSlots(int slot, const juce::String& otherText);
    int getSlot() const; // 1 when B is heard, else 0
    juce::String getOther() const;
    void setActive(int slot); // 1 = B, anything else = A

    // ---- Names -----------------------------------------------------------------------------------
    void setCurrentName(const juce::String& name);
    juce::String getCurrentName() const; // factory preset 0's name when none is stored

    // ---- Loading and stepping --------------------------------------------------------------------
    void loadFactory(int index);
    // The factory index `direction` places from the current preset, or -1 with the user preset's
    // name in userName.
    int stepTarget(int direction, juce::String& userName) const;
    void step(int direction);

    // ---- Text forms and user preset files ------------------------------------------------------------
    juce::String toText() const;  // the heard sound, one line
    juce::String pairKey() const; // sound A's key, "|", sound B's key
    void fromText(const juce::String& text, const juce::String& name, const juce::String& skip = {});
    // The file of a user preset, existing or not; an invalid File for a name that cannot be one
    // (empty, "." or ".." after cleaning).
    juce::File fileFor(const juce::String& name) const;
    juce::StringArray getUserNames() const; // natural order
    bool isUserPreset(const juce::String& name) const;
    bool isUserMorph(const juce::String& name) const;
    void loadUser(const juce::String& name);

    // Whether `name` was a user preset when a load or a listing last looked. Touches no file, so
    // the host may ask on its own thread at any time (the host program callbacks).
    bool isKnownUserName(const juce::String& name) const;
    // Looks whether `name` is a user preset now, for isKnownUserName. Any thread but the audio
    // thread: a load names its sound on the thread that loads it.
    void learnWhetherUserName(const juce::String& name) const;

private:
    void setWithGesture(const juce::String& id, float plain);
    void rememberUserName(const juce::String& name, bool isUser) const;

    StateProperties& properties;
    juce::CriticalSection knownLock;
    mutable juce::StringArray knownUserNames; // guarded by knownLock; written on the message thread
};

} // namespace pln
