// JUCE's VST2 host expects the classic header layout; the free headers from
// the fst package provide the same interface under another path.
#pragma once

// fst declares an arrangement's speakers as a flexible array, but JUCE sizes
// arrangements as the classic layout has them, with room for eight speakers
// inside the struct: without that room every arrangement it builds is
// written past its end. The same leading fields, with the eight places.
//
// fst's pin properties likewise end at the short label, but plug-ins fill
// them as the classic layout has them: eight characters and the terminating
// zero (JUCE's own VST2 wrapper writes nine bytes there), then reserved room.
// The host hands the struct to the plug-in on its stack, so without that
// room a plug-in writes past its end. The same leading fields, with the room.
#define VstSpeakerArrangement fstFlexibleSpeakerArrangement
#define VstPinProperties fstShortPinProperties
#include <pluginterfaces/fst/aeffect.h>
#undef VstSpeakerArrangement
#undef VstPinProperties

typedef struct
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;

typedef struct
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char reserved[48];
} VstPinProperties;
