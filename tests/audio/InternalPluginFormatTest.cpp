/*
 * Checks how the internal plug-in format describes the processors it offers and how it makes them.
 * Descriptions are looked up by integer type and come back as pointers, null for a type it does
 * not have; creation then works from such a description and goes by its name. An unknown name
 * gives a null instance and an error text.
 */
#include <gtest/gtest.h>

#include "audio/hosting/InternalPluginFormat.h"

TEST (InternalPluginFormat, DescribesItsProcessors)
{
    InternalPluginFormat format;
    EXPECT_EQ (format.getName(), "Internal");

    auto* synth = format.getDescription (InternalPluginFormat::hardwareSynth);
    ASSERT_NE (synth, nullptr);
    EXPECT_EQ (synth->name, "Hardware Synth Plugin");
    EXPECT_EQ (synth->pluginFormatName, "Internal");
    EXPECT_EQ (synth->category, "internal");
    EXPECT_EQ (synth->manufacturerName, "Quillon");
    EXPECT_EQ (synth->version, "1.0");
    EXPECT_TRUE (synth->isInstrument);
    EXPECT_EQ (synth->numInputChannels, 0);
    EXPECT_EQ (synth->numOutputChannels, 0);

    // JUCE's string hash: h = 31 h + c over the characters, 32-bit.
    juce::int32 hash = 0;
    // The arithmetic is unsigned so that it wraps modulo 2^32 instead of overflowing a signed
    // integer. The first two characters, H (72) and a (97), give 31 * 72 + 97 = 2329.
    for (auto c : std::string ("Hardware Synth Plugin"))
        hash = (juce::int32) (31u * (juce::uint32) hash + (juce::uint32) c);
    EXPECT_EQ (synth->deprecatedUid, hash);

    struct Case { int type; const char* name; };
    const Case nodes[] = { { 0, "Audio Input" }, { 1, "Audio Output" }, { 2, "MIDI Input" } };

    for (auto& n : nodes)
    {
        auto* d = format.getDescription (n.type);
        ASSERT_NE (d, nullptr);
        EXPECT_EQ (d->name, n.name);
        EXPECT_EQ (d->pluginFormatName, "Internal");
    }

    EXPECT_EQ (format.getDescription (4), nullptr);
    EXPECT_EQ (format.getDescription (-1), nullptr);
}

TEST (InternalPluginFormat, CreatesGraphNodesByName)
{
    InternalPluginFormat format;

    for (int type : { 0, 1, 2 })
    {
        // Starting with a non-empty text shows that a successful creation clears the error, not
        // merely that it leaves it alone.
        juce::String error ("not cleared");
        auto instance = format.createInstanceFromDescription (*format.getDescription (type), 44100.0, 512, error);
        ASSERT_NE (instance, nullptr);
        EXPECT_EQ (instance->getName(), format.getDescription (type)->name);
        EXPECT_TRUE (error.isEmpty());
    }

    // The format offers no MIDI output node, under either spelling.
    for (auto* name : { "Midi Output", "MIDI Output", "" })
    {
        juce::PluginDescription other;
        other.name = name;
        other.pluginFormatName = "Internal";

        juce::String error;
        EXPECT_EQ (format.createInstanceFromDescription (other, 44100.0, 512, error), nullptr) << name;
        EXPECT_EQ (error, "Invalid internal filter name") << name;
    }
}
