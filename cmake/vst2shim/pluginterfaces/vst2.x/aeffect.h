// JUCE's VST2 host expects the classic header layout; the free headers from
// the fst package provide the same interface under another path.
#pragma once

// fst declares an arrangement's speakers as a flexible array, but JUCE sizes
// arrangements as the classic layout has them, with room for eight speakers
// inside the struct: without that room every arrangement it builds is
// written past its end. The same leading fields, with the eight places.
#define VstSpeakerArrangement fstFlexibleSpeakerArrangement
#include <pluginterfaces/fst/aeffect.h>
#undef VstSpeakerArrangement

typedef struct
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;
