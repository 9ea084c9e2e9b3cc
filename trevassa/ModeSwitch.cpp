// Switching the sound from the Pro page to the Easy page.
#include "trevassa/Parameters.h"
#include "trevassa/PluginProcessor.h"

void TrevassaProcessor::setWithGesture (const juce::String& id, float value)
{
    if (auto* parameter = parameters.getParameter (id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }
}

void TrevassaProcessor::switchToEasy()
{
    // The Easy values carry the motion of the sound they replace, not of one a host loads meanwhile.
    const cskl::SoundLoader::Turn turn (loads());

    auto motion = [] (const DeckRefs& refs)
    {
        return bvx::ProMotion { refs.delay->load(), refs.rate->load(), refs.depth->load(),
                                refs.wow->load(), refs.flutter->load() };
    };

    const auto easy = bvx::solveEasy (motion (tapeLRefs), motion (tapeRRefs),
                                      easyRefs.movement(), easyRefs.offset());
    const auto& t = easy.trims;

    setWithGesture ("varispeed", easy.varispeed);
    const float trims[] = { t.rateTrim, t.depthTrim, t.wowTrim, t.flutterTrim, t.rDelayTrim,
                            t.rRateTrim, t.rDepthTrim, t.rWowTrim, t.rFlutterTrim };

    for (size_t i = 0; i < std::size (trims); ++i)
        setWithGesture (easyTrimIds[i], trims[i]);

    // Last, so the audio thread keeps rendering the Pro values until every Easy value is in place.
    setWithGesture ("mode", 0.0f);
}
