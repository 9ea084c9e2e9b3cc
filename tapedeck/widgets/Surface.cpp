/*
 * Forwards each paint call to the owner's callback, if set.
 */
#include "tapedeck/widgets/Surface.h"

void Surface::paint (juce::Graphics& g)
{
    if (painter)
        painter (g);
}
