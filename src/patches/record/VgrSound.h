#pragma once

#include "Instrument.h"

/** The guitar-effects slot of a patch: a plug-in and its state, no hardware values. */
class VgrSound : public Instrument
{
public:
    static constexpr int vgrSlotNumber = 5;

    VgrSound() : Instrument (vgrSlotNumber) {}
    VgrSound (const VgrSound&) = default;
    VgrSound& operator= (const VgrSound&) = default;

    juce::String getFileExtension() const override      { static const juce::String e ("kvv"); return e; }

    /** The "vgrsound" element; embedding puts the state into it, otherwise the
        state file is brought up to date.
    */
    std::unique_ptr<juce::XmlElement> writeToXml (bool embedState);
    void writeTo (PatchWriter& out, bool embedState);

    /** Reads a "vgrsound" element for the named patch; always true. */
    bool readFromXml (const juce::String& patchName, const juce::XmlElement& element, bool stateToFile);
};
