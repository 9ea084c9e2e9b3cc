#pragma once

#include "pellonar/engine/Settings.h"

#include <vector>

// The sound fields of pln::Settings named by their parameter IDs: the float and the whole-number
// fields that a stored A/B sound carries (the eight module switches are the third group). Used to
// fill a snapshot from preset text and to read single values back by ID.
namespace pln
{

struct FloatField
{
    const char* id;
    float Settings::* field;
};

struct WholeField
{
    const char* id;
    int Settings::* field;
};

// 15 entries, built on first use and only read afterwards.
const std::vector<FloatField>& floatFields();
// 14 entries, built on first use and only read afterwards.
const std::vector<WholeField>& wholeFields();

// The entry for an ID (exact comparison), or nullptr.
const FloatField* findFloatField(const char* id);
const WholeField* findWholeField(const char* id);

} // namespace pln
