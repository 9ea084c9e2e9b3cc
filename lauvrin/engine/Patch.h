#pragma once

namespace mqe
{
// The audio side's copy of a rack: what each slot plays and whether it is heard. Built only by
// lauvrin::Rack::toPatch.
struct Patch
{
    static constexpr int kMaxSlots = 6;

    struct Slot
    {
        int type = 6;
        int variant = 0;
        float value[4] {};
        bool silent = false;
    };

    int count = 0;
    Slot slots[kMaxSlots];
};
} // namespace mqe
