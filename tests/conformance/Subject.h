#pragma once

#include "conformance/GoldenIdentity.h"
#include "conformance/Product.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace cskl::conformance
{
// How the processor under test is reached: directly, or through a built bundle and JUCE's own
// hosting of that format.
enum class Host
{
    inProcess,
    vst3,
    lv2
};

juce::String toString (Host host);

// One product as reached by one host: the thing every shared check runs against.
struct Subject
{
    const Product* product = nullptr;
    Host host = Host::inProcess;

    std::unique_ptr<juce::AudioProcessor> create() const;

    // The LV2 format has no tail-time query (JUCE's LV2 host answers 0).
    bool reportsTail() const noexcept { return host != Host::lv2; }
    // JUCE's LV2 client exposes no enabled port, so an LV2 host bypasses on its own side.
    bool hasHostBypass() const noexcept { return host != Host::lv2; }
    // VST3 and LV2 forbid blocks beyond the announced maximum (JUCE's VST3 wrapper copies into
    // buffers of exactly that size), so only the processor in process is given larger blocks.
    bool takesBlocksBeyondThePreparedSize() const noexcept { return host == Host::inProcess; }
    // JUCE's LV2 host starts from the bundle's declared defaults and keeps the values it sent
    // until the plug-in reports a change, so its parameter values are not the plug-in's own; the
    // saved state is.
    bool hostReadsPluginValues() const noexcept { return host != Host::lv2; }
    // LV2 presets are a set of URIs; a host lists them in an order of its own.
    bool programsKeepTheirOrder() const noexcept { return host != Host::lv2; }
    // JUCE's VST3 and LV2 wrappers choose a program on the host's thread, which is not the
    // plug-in's message thread (on Linux the plug-in runs one of its own until an editor opens): the
    // program loads at once, and a VST3 host hears of its values a moment later from that thread,
    // the only one it hears of them from.
    bool programLoadsLater() const noexcept { return host != Host::inProcess; }

    // The normalised value a host sends for a value in the parameter's own units: LV2 ports
    // carry those units, which JUCE's LV2 host maps linearly onto 0..1.
    float normalised (const GoldenParameter&, float value) const;
};

// The subjects of this executable: the product in process, or its built bundles.
std::vector<Subject> subjectsUnderTest();

// The identity every run compares against: tests/conformance/golden/<product>.txt.
const GoldenIdentity& goldenIdentity();

// The product's own parameters of a processor, in the order of the golden identity, found by ID
// in process and by name through a wrapper (which may add parameters of its own, such as bypass).
// An entry is null when the processor lacks that parameter.
std::vector<juce::AudioProcessorParameter*> productParameters (const Subject&, juce::AudioProcessor&);

// Sets a parameter given in its own units, notifying the host as an automation write does.
void setParameter (const Subject&, juce::AudioProcessor&, const Setting&);

// How gtest shows a subject in failure messages.
void PrintTo (const Subject&, std::ostream*);

std::string printSubject (const testing::TestParamInfo<Subject>&);
} // namespace cskl::conformance
