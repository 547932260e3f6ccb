#pragma once

#include <juce_core/juce_core.h>

/** The in-tree VST3 test instrument ("KVTestSynth"): while a note is held it
    outputs its "level" parameter (default 0.5); its state is that level.
*/
inline juce::File testVst3Bundle()
{
    return juce::File (KV_TEST_VST3_BUNDLE);
}
