/*
 * Holds the help texts in one fixed table and turns an id into a three-line string of title,
 * explanation and manual reference. The reference gets its page number from a JSON map embedded in
 * the binary, which is parsed once on first use. Ids and headings are plain string keys: an id
 * without a row gives an empty text, and a heading without a map entry merely loses its page
 * number. The finished string can later be taken apart again by line, so the line breaks are the
 * contract between building and splitting.
 */
#include "wendraxa/editor/TipCards.h"

#include <BinaryData.h>

#include <map>

namespace wnd::tips
{
// The table is built on the first call and stays until the program ends, so the returned reference
// can be kept. Its entries hold bare pointers to string literals, which live just as long; a row
// pointing at a temporary string would dangle.
const std::vector<Tip>& all()
{
    // Ids must be unique, because the lookup stops at the first match and a second row with the
    // same id would never show. Titles and headings may repeat: five rows are titled WEIGHT and
    // two PATIENCE, told apart by id alone. No text may contain a line break, since that would
    // shift the lines that split() counts. Characters outside ASCII are written as UTF-8 bytes.
    // The literal for the octave down is cut in two after its last byte because a hex escape takes
    // in every hex digit that follows, and the 8 of "8ve" is one.
    static const std::vector<Tip> table{
        {"spiral", "The spiral",
         "Your memory: what you played in the last seconds. The newest sound is at the top, older sound winds inwards. Click: answer now. Hold: freeze while held. Right-click: menu.",
         "The spiral in detail"},
        {"status", "Status line",
         "What is happening right now: how much is in the memory, whether it listens, waits or answers, and how long your last phrase was.",
         "The window at a glance"},
        {"tips", "Tips",
         "Switches these explanations on and off, for every Wendraxa at once. Right-click on a control: MIDI learn.",
         "The window at a glance"},
        {"settings", "Settings",
         "Look, open or close the hood, tips, freeze, forget and the manual. The same menu opens with a right-click anywhere that is not a control.",
         "The window at a glance"},
        {"help", "Manual",
         "Opens the manual of Wendraxa as a PDF.",
         "The window at a glance"},
        {"undo", "Undo",
         "Takes back your last change in the hood. Up to a hundred steps.",
         "Presets, chance and undo"},
        {"redo", "Redo",
         "Brings back what you just undid.",
         "Presets, chance and undo"},
        {"seed", "SEED",
         "The number behind the dice. The same number and the same playing give the same answers. Every number is another version of your track.",
         "Like the result? Keep it."},
        {"randomSeed", "fixed / random",
         "fixed: the dice follow SEED and fall the same way every time. random: new dice on every start.",
         "Like the result? Keep it."},
        {"close", "Close the hood",
         "Hides the settings. The spiral, CHEEK and MIX stay.",
         "Closing the hood and looks"},
        {"open", "Open the hood",
         "Shows all the settings again.",
         "Closing the hood and looks"},
        {"voices", "VOICES",
         "How many answers sound at once: 1, 2 or 3. Each voice picks its own snippets and has its own place in the stereo image.",
         "Transcript, voices and repeat"},
        {"row.shuffle", "Shuffle",
         "Changes the order of your snippets. The notes themselves stay the same.",
         "What the transformations do"},
        {"row.reverse", "Reverse",
         "Plays snippets backwards, like a tape turned round: the note swells in and stops suddenly.",
         "What the transformations do"},
        {"row.pitch", "Pitch",
         "Moves single snippets up or down. Tempo and length stay the same.",
         "What the transformations do"},
        {"row.stretch", "Stretch",
         "Plays single snippets slower or faster, without changing their pitch.",
         "What the transformations do"},
        {"row.shape", "Shape",
         "Changes the tone or the volume curve of single snippets.",
         "What the transformations do"},
        {"mute", "M (mute)",
         "Switches this transformation off. The row turns pale.",
         "The transformations"},
        {"solo", "S (solo)",
         "Only rows with S stay on. You can solo several rows.",
         "The transformations"},
        {"shuffle", "WEIGHT",
         "How often this transformation turns up in the answers. At 0 % never. How often exactly also depends on CHEEK.",
         "CHEEK and WEIGHT"},
        {"reverse", "WEIGHT",
         "How often this transformation turns up in the answers. At 0 % never. How often exactly also depends on CHEEK.",
         "CHEEK and WEIGHT"},
        {"pitch", "WEIGHT",
         "How often this transformation turns up in the answers. At 0 % never. How often exactly also depends on CHEEK.",
         "CHEEK and WEIGHT"},
        {"stretch", "WEIGHT",
         "How often this transformation turns up in the answers. At 0 % never. How often exactly also depends on CHEEK.",
         "CHEEK and WEIGHT"},
        {"shape", "WEIGHT",
         "How often this transformation turns up in the answers. At 0 % never. How often exactly also depends on CHEEK.",
         "CHEEK and WEIGHT"},
        {"shuffleOrder", "order",
         "Snippets come in a new order. Example: C D E G becomes E C G D. The more CHEEK, the more is swapped.",
         "What the transformations do"},
        {"shuffleDrop", "drop",
         "Single snippets are left out. Never all of them.",
         "What the transformations do"},
        {"shuffleDouble", "double",
         "Single snippets come twice in a row, like a stutter.",
         "What the transformations do"},
        {"shuffleKeepFirst", "keep 1st",
         "The first snippet always stays in front. The answer then starts like your phrase.",
         "What the transformations do"},
        {"reverseSnippets", "snippets",
         "Single snippets play backwards, the order stays.",
         "What the transformations do"},
        {"reversePhrase", "phrase",
         "The whole phrase plays backwards, from your last note to your first.",
         "What the transformations do"},
        {"pitchThird", "3rd",
         "A third up. Major or minor: SCALE. Off at first, because a third does not fit every note.",
         "What the transformations do"},
        {"pitchFifth", "5th",
         "A fifth up. Fits nearly always.",
         "What the transformations do"},
        {"pitchOctaveUp", "8ve",
         "An octave up: the same note, one floor higher.",
         "What the transformations do"},
        {"pitchOctaveDown", "\xe2\x88\x92" "8ve",
         "An octave down.",
         "What the transformations do"},
        {"stretchHalf", "\xc2\xbd\xc3\x97",
         "Half speed: the snippet lasts twice as long.",
         "What the transformations do"},
        {"stretchDouble", "2\xc3\x97",
         "Double speed: the snippet lasts half as long.",
         "What the transformations do"},
        {"stretchFree", "free",
         "Odd speeds between 0.66 and 1.5 times. Only in free mode: with sync it stays at half and double, so the answer stays in time.",
         "What the transformations do"},
        {"shapeFilter", "filter",
         "The snippet sounds duller or thinner, as through a wall or from an old radio.",
         "What the transformations do"},
        {"shapeSwell", "swell",
         "The snippet swells in instead of dying away, as with a volume knob.",
         "What the transformations do"},
        {"transcript", "Transcript",
         "What the last three answers did, in short words: #2 is snippet 2. Click a line to hear that answer again.",
         "Transcript, voices and repeat"},
        {"patience", "PATIENCE",
         "How long it waits after your phrase before it answers. Play on within that time and it waits for your new phrase.",
         "When does it answer?"},
        {"patienceNote", "PATIENCE",
         "With sync: the waiting time as a note value of your song, from 1/16 to two bars. The answer starts on a beat.",
         "Freeze, forget and tempo"},
        {"cheek", "CHEEK",
         "How cheeky the answers are. Far left: your phrase comes back almost unchanged. Further right: more transformations join in, and each one goes further.",
         "CHEEK and WEIGHT"},
        {"memory", "MEMORY",
         "How far back it remembers: 10 to 60 seconds. Answers and fog only use what is in there.",
         "Fog, room and chatter"},
        {"fog", "FOG",
         "A quiet, blurred carpet of tiny fragments of your playing, with reverb. At 0 % no fog and no reverb.",
         "Fog, room and chatter"},
        {"inputGain", "INPUT",
         "How loud Wendraxa hears you, and lets you through. Drag the triangle up or down (shift: finer). The left half of the ring shows the level coming in. Double-click: 0 dB.",
         "Levels: IN, OUT and limit"},
        {"outputGain", "OUTPUT",
         "How loud everything comes out. Drag the triangle up or down (shift: finer). The right half shows the level: yellow, orange, red as the headroom shrinks; the tick holds the peak. Double-click: 0 dB.",
         "Levels: IN, OUT and limit"},
        {"limit", "limit",
         "At the very end: a gentle compressor from -6 dBFS and a limiter at -1 dBFS. Nothing goes above 0 dBFS, however loud the answers and the reverb get. Quieter than -9 dBFS it does nothing.",
         "Levels: IN, OUT and limit"},
        {"pauseOnStop", "pause on stop",
         "While your DAW stands, Wendraxa rests: the answers and the fog fade out, nothing new is recorded, the reverb rings out. Press play and it goes on where it was.",
         "Freeze, forget and tempo"},
        {"halo", "halo",
         "Turns the space into a shimmering plate: denser, brighter, floating, with an octave above. FOG then pulls the answers deep into it. Off: the room as before.",
         "halo: the floating space"},
        {"room", "ROOM",
         "How long the reverb rings: from a small room to twenty seconds.",
         "Fog, room and chatter"},
        {"chatter", "CHATTER",
         "How much of each answer it hears again. Then it answers itself, quieter every round. At 0 % it never talks to itself, at 100 % it never stops.",
         "Fog, room and chatter"},
        {"mix", "MIX",
         "Your original against the answers. 0 %: only the original. 10 to 30 %: answers quietly in the background. 50 %: both. 100 %: only answers and fog.",
         "Fog, room and chatter"},
        {"pitchMinor", "SCALE",
         "Whether the 3rd chip makes a major or a minor third.",
         "What the transformations do"},
        {"sync", "free / sync",
         "free: PATIENCE in seconds. sync: in note values of your song, and a fresh start on every Play, so a bounce always sounds the same.",
         "Freeze, forget and tempo"},
        {"freeze", "freeze",
         "Holds the memory: nothing new goes in, answers and fog keep using what is there. Right-click: learn a MIDI note for it.",
         "Freeze, forget and tempo"},
        {"forget", "forget",
         "Empties the memory at once. Then it listens as if just switched on.",
         "Freeze, forget and tempo"},
        {"presetPrev", "Previous preset",
         "Steps back through the presets: first the factory ones, then your own.",
         "Presets, chance and undo"},
        {"presetNext", "Next preset",
         "Steps on through the presets: first the factory ones, then your own.",
         "Presets, chance and undo"},
        {"presetBox", "Presets",
         "All presets in one list. At the bottom: copy the sound to another Wendraxa, or paste it.",
         "Presets, chance and undo"},
        {"presetSave", "save",
         "Saves the sound as your own preset.",
         "Presets, chance and undo"},
    };
    return table;
}

// Looks the heading up by exact text, so case, spaces and punctuation must agree with the key in
// the page map. A heading changed in the table but not in the map gives 0, and text() then leaves
// the page out while the chapter name still shows.
int page(const juce::String& heading)
{
    // The lambda runs once, at the first call, and its result is kept for all later ones. A failed
    // load is kept as well: the map stays empty and each heading gives 0 until the program is
    // started again.
    static const std::map<juce::String, int> pages = []
    {
        std::map<juce::String, int> map;
        int size = 0;
        // The resource name is the file name with its dot turned into an underscore, as JUCE's
        // binary data generator writes it. An unknown name gives a null pointer, which the next
        // check catches.
        const char* data = BinaryData::getNamedResource("manualpages_json", size);
        if (data == nullptr || size <= 0)
            return map;
        // The size is passed along so that the read ends with the resource and does not rely on a
        // terminating zero. The parsed value must stay alive through the loop below, because it
        // owns the object that the raw pointer there refers to.
        const auto parsed = juce::JSON::parse(juce::String::fromUTF8(data, size));
        // Text that is not valid JSON, or whose top level is not an object, gives no object here
        // and leaves the map empty. Each property is one chapter: the name is the heading, the
        // value its page. An entry such as "Levels: IN, OUT and limit": 14 would make page()
        // return 14 for that heading.
        if (auto* object = parsed.getDynamicObject())
            for (const auto& property : object->getProperties())
                map[property.name.toString()] = static_cast<int>(property.value);
        return map;
    }();
    // find() is used because the map is const and a lookup must not add entries; operator[] would
    // do so for every unknown heading.
    const auto found = pages.find(heading);
    return found == pages.end() ? 0 : found->second;
}

// Walks the table from the top and builds the string for the first row whose id matches exactly,
// including case: "Fog" finds nothing where "fog" does. The string is put together anew on each
// call, which is cheap enough for a tip that appears now and then.
juce::String text(const juce::String& id)
{
    for (const auto& tip : all())
        if (id == tip.id)
        {
            // The literals are decoded explicitly as UTF-8, because JUCE's plain constructor from
            // a char pointer expects ASCII and would garble the minus, half and times signs in the
            // titles. The heading is decoded once and used both for the visible line and as the
            // key for the page.
            const auto heading = juce::String::fromUTF8(tip.heading);
            auto result = juce::String::fromUTF8(tip.title) + "\n" + juce::String::fromUTF8(tip.explanation)
                          + "\nManual: " + heading;
            // Zero stands for an unknown page, so the suffix is added for positive numbers alone.
            // The two escaped bytes are a middle dot. With page 14 the last line ends in " · p.
            // 14"; without a page it ends with the heading.
            if (const int n = page(heading); n > 0)
                result << juce::String(juce::CharPointer_UTF8(" \xc2\xb7 p. ")) << n;
            return result;
        }
    // An unknown id is not an error: the caller gets an empty string, which JUCE's tooltip window
    // treats as no tip to show.
    return {};
}

Parts split(const juce::String& tipString)
{
    const auto lines = juce::StringArray::fromLines(tipString);
    // No length check is needed, because a StringArray returns an empty string for an index past
    // its end. "A\nB" gives title A, explanation B and an empty manual line, for which the card
    // then reserves no space.
    return {lines[0], lines[1], lines[2]};
}
} // namespace wnd::tips
