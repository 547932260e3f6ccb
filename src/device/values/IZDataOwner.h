#pragma once

#include <juce_core/juce_core.h>

class ZIntWithValid;

/** The owner of values that records their changes as undoable property
    changes (a patch and its sounds' values).
*/
class IZDataOwner
{
public:
    virtual ~IZDataOwner() = default;

    /** The text of the property that the value of that name (in that sound slot) stands for. */
    virtual juce::String getOwnedValueText (const juce::String& name, const juce::String& slotName) = 0;

    /** Records the change of the value to newValue in the owner's undo
        history; undo restores previousText.
    */
    virtual void recordOwnedValueChange (ZIntWithValid& value, int newValue,
                                         const juce::String& previousText) = 0;

    /** One of the owned values was set (on whichever thread set it). */
    virtual void ownedValueChanged() {}
};
