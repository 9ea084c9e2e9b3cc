/*
 * Ties parameter IDs to members of Settings, so code holding only an ID can reach the matching
 * field. Two constant tables feed two vectors, and the find functions search those vectors by
 * text.
 */
#include "SoundFields.h"

#include <cstring>

namespace pln
{

namespace
{
// Each row's ID and member must name the same field. Swapping two members still compiles, because
// they share a type, and would send values to the wrong setting.
constexpr FloatField kFloatFields[] = {
    {"tapeDrive", &Settings::tapeDrive},     {"tapeWear", &Settings::tapeWear},
    {"squashAmount", &Settings::squashAmount}, {"squashPump", &Settings::squashPump},
    {"phaseDepth", &Settings::phaseDepth},   {"filterFreq", &Settings::filterFreq},
    {"filterMove", &Settings::filterMove},   {"echoRepeats", &Settings::echoRepeats},
    {"spaceSize", &Settings::spaceSize},     {"spaceMix", &Settings::spaceMix},
    {"panWidth", &Settings::panWidth},       {"rotorDrive", &Settings::rotorDrive},
    {"rotorBalance", &Settings::rotorBalance}, {"kaputt", &Settings::kaputt},
    {"mix", &Settings::mix},
};

constexpr WholeField kWholeFields[] = {
    {"tapeAge", &Settings::tapeAge},     {"squashType", &Settings::squashType},
    {"phaseRate", &Settings::phaseRate}, {"phaseType", &Settings::phaseType},
    {"filterRate", &Settings::filterRate}, {"filterType", &Settings::filterType},
    {"echoTime", &Settings::echoTime},   {"echoStereo", &Settings::echoStereo},
    {"spaceType", &Settings::spaceType}, {"panRate", &Settings::panRate},
    {"panShape", &Settings::panShape},   {"rotorSpeed", &Settings::rotorSpeed},
    {"accidents", &Settings::accidents}, {"order", &Settings::order},
};

template <typename Entry>
const Entry* find(const std::vector<Entry>& entries, const char* id)
{
    // strcmp compares the characters, where == would compare addresses; id must therefore not be
    // null. A linear scan is enough for tables this short.
    for (const auto& entry : entries)
        if (std::strcmp(entry.id, id) == 0)
            return &entry;
    return nullptr;
}
} // namespace

const std::vector<FloatField>& floatFields()
{
    // A local static is initialised once even when threads race to it. The vector never changes
    // afterwards, so pointers returned by findFloatField stay valid.
    static const std::vector<FloatField> fields(std::begin(kFloatFields), std::end(kFloatFields));
    return fields;
}

const std::vector<WholeField>& wholeFields()
{
    static const std::vector<WholeField> fields(std::begin(kWholeFields), std::end(kWholeFields));
    return fields;
}

const FloatField* findFloatField(const char* id)
{
    return find(floatFields(), id);
}

const WholeField* findWholeField(const char* id)
{
    return find(wholeFields(), id);
}

} // namespace pln
