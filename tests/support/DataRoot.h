#pragma once

#include <juce_core/juce_core.h>

/** A fresh, empty data root for one test or harness run: made and named in
    KORVELLINE_DATA_ROOT (with no settings object left over from before) by
    enter, deleted again by leave.
*/
namespace DataRoot
{
    juce::File enter();
    void leave (const juce::File& dataRoot);
}
