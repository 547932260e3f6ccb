#pragma once

#include <juce_core/juce_core.h>

/** The in-tree test instrument ("KVTestSynth"), built as a VST3 bundle and as
    a VST2 module: while a note is held it outputs its "level" parameter
    (default 0.5); its state is that level. It has a small editor (240 x 90).
*/
inline juce::File testVst3Bundle()
{
    return juce::File (KV_TEST_VST3_BUNDLE);
}

inline juce::File testVst2Module()
{
    return juce::File (KV_TEST_VST2_MODULE);
}

/** A VST2 instrument without an editor, with one input and two outputs; a
    host names it after its file ("KVPlainSynth.so").
*/
inline juce::File testPlainVst2Module()
{
    return juce::File (KV_TEST_PLAIN_VST2_MODULE);
}

/** A module that a VST2 scan takes for a plug-in and that aborts the process
    that loads it.
*/
inline juce::File testCrashingModule()
{
    return juce::File (KV_TEST_CRASHER_MODULE);
}
