#pragma once

#include "patches/store/PatchWriter.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in a sound slot loads: a plug-in description that is written to
    patches as a small "pluginRef" element and found again among the known
    plug-ins by name (or by uid), format and category.
*/
class PluginRef : public juce::PluginDescription
{
public:
    /** The empty reference: a slot without a plug-in. */
    PluginRef() = default;

    /** A copy of a description; a null pointer gives the empty reference. The
        info update time and the shared-container flag are not taken.
    */
    explicit PluginRef (const juce::PluginDescription* description);

    /** A full copy of a description, every field included. */
    explicit PluginRef (const juce::PluginDescription& description);

    void setFields (const juce::String& name, const juce::String& format, const juce::String& type,
                    const juce::String& vendor, const juce::String& version);

    bool hasName() const noexcept    { return name.isNotEmpty(); }

    std::unique_ptr<juce::XmlElement> writeToXml() const;
    void writeTo (PatchWriter& out) const;

    /** Reads a "pluginRef" element, or hands any other element (the "PLUGIN"
        element of older patches) to the description's own reader.
    */
    bool readFromXml (const juce::XmlElement& xml);

    /** Whether the candidate is the plug-in this reference names. */
    bool matches (const juce::PluginDescription* candidate) const;

    /** Equality of a candidate (which may be null) and a reference: equal names,
        or a held "Play" against "play_VST_x64", or equal non-zero uids; and then
        equal format names and categories.
    */
    friend bool operator== (const juce::PluginDescription* a, const PluginRef& b);
    friend bool operator!= (const juce::PluginDescription* a, const PluginRef& b)   { return ! (a == b); }

private:
    static bool sameIdentity (const juce::PluginDescription& candidate, const juce::PluginDescription& held);
};
