#pragma once

#include <cstdint>
#include <vector>

// Test signals and simple measurements, shared by every test executable.
namespace cskl::test
{
std::vector<float> impulse (int n, int at = 0, float amp = 1.0f);
std::vector<float> sine (int n, double freqHz, double sampleRate, float amp = 1.0f);
std::vector<float> noise (int n, std::uint32_t seed, float amp = 1.0f); // uniform in [-amp, amp]
// A sine whose frequency rises exponentially from fromHz to toHz over the n samples.
std::vector<float> sweep (int n, double fromHz, double toHz, double sampleRate, float amp = 1.0f);
std::vector<float> silence (int n);

bool allFinite (const float* data, int n);
bool anySubnormal (const float* data, int n);
float peak (const float* data, int n);
double rms (const float* data, int n);
// Index of the first sample whose magnitude exceeds threshold, or -1.
int firstNonZero (const float* data, int n, float threshold = 0.0f);
} // namespace cskl::test
