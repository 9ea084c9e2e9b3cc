// The in-process executable: the product's processor made the way its plug-in wrappers make it,
// through the entry point every product defines (declared by JUCE).
#include "conformance/Subject.h"

namespace cskl::conformance
{
std::unique_ptr<juce::AudioProcessor> Subject::create() const
{
    return std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
}

std::vector<Subject> subjectsUnderTest()
{
    return { Subject { &productUnderTest(), Host::inProcess } };
}
} // namespace cskl::conformance
