#pragma once

namespace tvq
{

// What the owner of a rotary speaker hands it before every sub-block.
struct Settings
{
    int speed = 0;          // 0 slow, 1 stop, 2 fast
    float drive = 0.0f;     // preamp drive 0..1
    float balance = 0.0f;   // horn against drum, -1..1
    float room = 0.0f;      // room amount 0..1
    float amount = 1.0f;    // share of the cabinet against the unprocessed input (equal-power), 0..1
    float outputDb = 0.0f;  // output gain in dB
    float hornSlowRpm = 46.0f;
    float hornFastRpm = 410.0f;
    float hornRamp = 0.8f;  // seconds to spin up; spinning down takes 1.25 times as long
    float hornMicCm = 35.0f;  // microphone distance beyond 0.3 m
    float hornMicAngle = 0.5f; // 0..1
    float hornDirection = 1.0f; // multiplies the speed; the sign is the sense of rotation
    bool hornMute = false;
    float drumSlowRpm = 41.0f;
    float drumFastRpm = 400.0f;
    float drumRamp = 11.0f; // seconds to spin up; spinning down takes 0.4 times as long
    float drumMicCm = 35.0f;
    float drumMicAngle = 0.0f;
    float drumDirection = -1.0f;
    bool drumMute = false;

    bool operator==(const Settings&) const = default;
};

} // namespace tvq
