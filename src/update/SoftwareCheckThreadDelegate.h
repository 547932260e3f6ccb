#pragma once

#include <juce_core/juce_core.h>

/** Told on the message thread when an update check has finished. */
class SoftwareCheckThreadDelegate
{
public:
    virtual ~SoftwareCheckThreadDelegate() = default;

    /** The download link of a newer version; empty when there is none or the
        server could not be reached.
    */
    virtual void softwareCheckFinished (const juce::String& link) = 0;
};
