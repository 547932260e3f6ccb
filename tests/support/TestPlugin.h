#pragma once

#include <juce_core/juce_core.h>

/** The in-tree test instrument ("KVTestSynth"), built as a VST3 bundle and as
    a VST2 module: while a note is held it outputs its "level" parameter
    (default 0.5); its state is that level, which the VST2 build takes without
    reporting the change to the host. It has a small editor (240 x 90).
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

/** A VST2 instrument with one output: 0.5 while a note sounds; a released
    note rings on for a second unless all-sound-off (controller 120) stops it.
*/
inline juce::File testMonoSynthModule()
{
    return juce::File (KV_TEST_MONO_SYNTH_MODULE);
}

/** A VST2 effect with one input and one output: the input plus an echo of
    its output 1000 samples earlier at 0.9. A reset clears the echo.
*/
inline juce::File testMonoEchoModule()
{
    return juce::File (KV_TEST_MONO_ECHO_MODULE);
}

/** Modules that a VST2 scan takes for plug-ins and that abort the process
    that loads them.
*/
inline juce::File testCrashingModule()
{
    return juce::File (KV_TEST_CRASHER_MODULE);
}

inline juce::File testSecondCrashingModule()
{
    return juce::File (KV_TEST_SECOND_CRASHER_MODULE);
}
