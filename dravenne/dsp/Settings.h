#pragma once

namespace dvn
{

// The chain's snapshot of the sound, written once per host block: every field 0..1 except the
// tone, -1..1 (the chain clamps).
struct Settings
{
    float tone = 0.0f;
    float drive = 0.0f;
    float compressor = 0.0f;
    float chorus = 0.0f;
    float doubleAmount = 0.0f;
    float echo = 0.0f;
    float space = 0.0f;
    float compressorMix = 1.0f;
    float echoMix = 1.0f;
    float spaceMix = 1.0f;
};

} // namespace dvn
