#pragma once

/** Anything that stands for one sound slot of a patch: the slot itself or the
    editor window of its plug-in.
*/
class SoundSlotObj
{
public:
    virtual ~SoundSlotObj() {}
};
