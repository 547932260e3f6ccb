/*
 * Small builders shared by the sound tests: a plugin description filled from a few arguments, a
 * memory block made from text, and a callback that logs each notification as "true" or "false" in
 * order of arrival.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "patches/record/IInstrumentChangeCallback.h"

namespace soundtest
{
    inline juce::PluginDescription description (const juce::String& name, const juce::String& fileOrIdentifier,
                                                int uid = 0, const juce::String& format = "VST3",
                                                const juce::String& category = "Synth")
    {
        juce::PluginDescription d;
        d.name = name;
        d.fileOrIdentifier = fileOrIdentifier;
        d.deprecatedUid = uid;
        d.pluginFormatName = format;
        d.category = category;
        return d;
    }

    inline juce::MemoryBlock bytes (const char* text)
    {
        /* strlen leaves out the terminating zero, so "abc" gives 3 bytes; text must not be null. */
        return juce::MemoryBlock (text, strlen (text));
    }

    /** Records what a slot tells its patch. */
    struct RecordingCallback : IInstrumentChangeCallback
    {
        void instrumentChanged (bool changed) override  { calls.add (changed ? "true" : "false"); }
        juce::StringArray calls;
    };
}
