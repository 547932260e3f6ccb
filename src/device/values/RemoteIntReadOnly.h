#pragma once

#include "ZIntWithValid.h"

/** A hardware value that this side only reads. Its range is a range of device
    forms: reports are clamped to it before the offset is removed.
*/
class RemoteIntReadOnly : public ZIntWithValid
{
public:
    RemoteIntReadOnly (const juce::String& name, IZDataOwner* ownerPatch, const juce::String& slotName,
                       int value, int offset);

    /** Remote values keep their own storage. */
    void setProxy (IZDataProxy*) override {}

    /** Clamps the device form to the range, removes the offset and sets it if changed. */
    virtual bool setClamped (int deviceValue);

    virtual int getOffset();
};
