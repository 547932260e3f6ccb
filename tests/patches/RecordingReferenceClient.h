#pragma once

#include "patches/lists/IPatchReferenceClient.h"
#include <map>

/** A patch owner that knows a fixed set of patch names and counts, per patch
    and list, how often a list names each patch, the way the store does:
    references to unknown patches are refused.
*/
class RecordingReferenceClient : public IPatchReferenceClient
{
public:
    explicit RecordingReferenceClient (juce::StringArray knownPatches)
        : patches (std::move (knownPatches)) {}

    bool addReference (const juce::String& patch, const juce::String& list) override
    {
        calls.add ("+" + patch + "@" + list);

        if (! hasPatch (patch))
            return false;

        ++counts[{ patch, list }];
        return true;
    }

    bool removeReference (const juce::String& patch, const juce::String& list) override
    {
        calls.add ("-" + patch + "@" + list);

        auto it = counts.find ({ patch, list });

        if (! hasPatch (patch) || it == counts.end())
            return false;

        if (--it->second == 0)
            counts.erase (it);

        return true;
    }

    bool isHardwareOnlyPatch (const juce::String&) override    { return false; }
    bool hasPatch (const juce::String& patch) override          { return patches.contains (patch, false); }

    /** Every patch counted for the list, as "name=count" in name order. */
    juce::String countsFor (const juce::String& list) const
    {
        juce::StringArray parts;

        for (auto& [key, count] : counts)
            if (key.second == list)
                parts.add (key.first + "=" + juce::String (count));

        return parts.joinIntoString (" ");
    }

    juce::StringArray patches;
    juce::StringArray calls;
    std::map<std::pair<juce::String, juce::String>, int> counts;
};
