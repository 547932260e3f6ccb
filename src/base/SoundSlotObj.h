#pragma once

#include <juce_core/juce_core.h>

/** Anything that stands for one sound slot of a patch: the slot itself or the
    editor window of its plug-in.
*/
class SoundSlotObj
{
public:
    virtual ~SoundSlotObj() {}

    /** The name of the patch whose plug-in an editor window shows; empty for
        anything else.
    */
    virtual juce::String getWindowPatchName() const         { return {}; }
};
