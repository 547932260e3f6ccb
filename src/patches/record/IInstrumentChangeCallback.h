#pragma once

/** Told by a sound slot when it becomes modified (true) or its modified flag
    is cleared (false).
*/
class IInstrumentChangeCallback
{
public:
    virtual ~IInstrumentChangeCallback() = default;

    virtual void instrumentChanged (bool changed) = 0;
};
