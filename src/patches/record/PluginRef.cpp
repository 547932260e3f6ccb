/*
 * Records which plug-in a sound slot uses, reads that record back, and decides whether a known
 * plug-in is the recorded one. Reading takes the short element written here or hands a full
 * plug-in description to JUCE's reader. Matching rests on the fields the short element carries:
 * name or uid, and then format and category.
 */
#include "PluginRef.h"

PluginRef::PluginRef (const juce::PluginDescription* d)
{
    if (d == nullptr)
        return;

    name              = d->name;
    descriptiveName   = d->descriptiveName;
    pluginFormatName  = d->pluginFormatName;
    category          = d->category;
    manufacturerName  = d->manufacturerName;
    version           = d->version;
    fileOrIdentifier  = d->fileOrIdentifier;
    lastFileModTime   = d->lastFileModTime;
    deprecatedUid     = d->deprecatedUid;
    uniqueId          = d->uniqueId;
    isInstrument      = d->isInstrument;
    numInputChannels  = d->numInputChannels;
    numOutputChannels = d->numOutputChannels;
}

PluginRef::PluginRef (const juce::PluginDescription& d)
    : juce::PluginDescription (d)
{
}

void PluginRef::setFields (const juce::String& newName, const juce::String& format, const juce::String& type,
                           const juce::String& vendor, const juce::String& newVersion)
{
    // Only these five fields change. The uid and the rest keep their values, which is why
    // readFromXml sets the uid itself.
    name = newName;
    pluginFormatName = format;
    category = type;
    manufacturerName = vendor;
    version = newVersion;
}

std::unique_ptr<juce::XmlElement> PluginRef::writeToXml() const
{
    XmlPatchWriter writer;
    writeTo (writer);
    return writer.takeElement();
}

void PluginRef::writeTo (PatchWriter& out) const
{
    // Names made once: every sound slot of every patch writes one on each save.
    static const juce::Identifier tag ("pluginRef"), nameId ("name"), formatId ("format"), typeId ("type"),
                                  vendorId ("vendor"), versionId ("version"), uidId ("uid");

    out.openElement (tag);
    out.setAttribute (nameId, name);
    out.setAttribute (formatId, pluginFormatName);
    out.setAttribute (typeId, category);
    out.setAttribute (vendorId, manufacturerName);
    out.setAttribute (versionId, version);

    // A zero uid means there is none and is left out; the reader turns the missing attribute back
    // into 0.
    if (deprecatedUid != 0)
        out.setAttribute (uidId, deprecatedUid);

    out.closeElement();
}

bool PluginRef::readFromXml (const juce::XmlElement& xml)
{
    if (! xml.getTagName().equalsIgnoreCase ("pluginRef"))
    {
        // The description's reader wants its tag in capitals; older files may differ in case.
        if (xml.getTagName().equalsIgnoreCase ("PLUGIN") && xml.getTagName() != "PLUGIN")
        {
            // The element is const, so a copy gets the capital tag. One already spelled "PLUGIN"
            // skips the copy.
            juce::XmlElement renamed (xml);
            renamed.setTagName ("PLUGIN");
            return loadFromXml (renamed);
        }

        return loadFromXml (xml);
    }

    setFields (xml.getStringAttribute ("name"),
               xml.getStringAttribute ("format"),
               xml.getStringAttribute ("type"),
               xml.getStringAttribute ("vendor"),
               xml.getStringAttribute ("version"));
    // Assigned even when the attribute is missing, so that no uid from earlier contents stays
    // behind.
    deprecatedUid = xml.getIntAttribute ("uid", 0);
    return true;
}

// The rename works in one direction: a held "Play" finds "play_VST_x64", but not the reverse. Zero
// uids are excluded, or any two plug-ins without one would count as the same.
bool PluginRef::sameIdentity (const juce::PluginDescription& candidate, const juce::PluginDescription& held)
{
    // The one plug-in that was renamed between releases is still found under its old name.
    return candidate.name == held.name
        || (held.name == "Play" && candidate.name == "play_VST_x64")
        || (candidate.deprecatedUid != 0 && candidate.deprecatedUid == held.deprecatedUid);
}

bool PluginRef::matches (const juce::PluginDescription* candidate) const
{
    return candidate == *this;
}

bool operator== (const juce::PluginDescription* a, const PluginRef& b)
{
    if (a == &b)
        return true;

    // A null candidate equals no reference, not even the empty one.
    return a != nullptr
        && PluginRef::sameIdentity (*a, b)
        && a->pluginFormatName == b.pluginFormatName
        && a->category == b.category;
}
