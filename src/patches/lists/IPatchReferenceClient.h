#pragma once

#include <juce_core/juce_core.h>

/** The owner of the patches that a list of patch names refers to.

    Every list tells its client when a name enters or leaves it, so that each
    patch can count how often each list names it and a patch no list names
    can be found.
*/
class IPatchReferenceClient
{
public:
    virtual ~IPatchReferenceClient() = default;

    /** The list now names the patch once more; false when there is no such patch. */
    virtual bool addReference (const juce::String& patchName, const juce::String& listName) = 0;

    /** The list names the patch once less. */
    virtual bool removeReference (const juce::String& patchName, const juce::String& listName) = 0;

    /** True when the patch plays only outboard hardware sounds. */
    virtual bool isHardwareOnlyPatch (const juce::String& patchName) = 0;

    /** True when a patch of that name exists. */
    virtual bool hasPatch (const juce::String& patchName) = 0;
};
