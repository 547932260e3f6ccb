#pragma once

/** Told by a sound slot when it becomes modified (true) or its modified flag
    is cleared (false), and by the slots of its own patch whenever something
    the slot writes changes.
*/
class IInstrumentChangeCallback
{
public:
    virtual ~IInstrumentChangeCallback() = default;

    virtual void instrumentChanged (bool changed) = 0;

    /** The slot's plug-in, state or slot number changed. */
    virtual void instrumentContentChanged() {}
};
