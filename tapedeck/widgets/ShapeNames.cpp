/*
 * Builds the list on the first call and shares it afterwards.
 */
#include "tapedeck/widgets/ShapeNames.h"

const juce::StringArray& shapeNames()
{
    static const juce::StringArray names { "Sine", "Triangle", "Random" };
    return names;
}
