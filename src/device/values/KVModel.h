#pragma once

#include <juce_core/juce_core.h>

class ZIntWithValid;

/** A model whose hardware values can be found by key. Keys are compared
    ignoring case.
*/
class KVModel
{
public:
    virtual ~KVModel() = default;

    /** The value with this key, or nullptr. */
    virtual ZIntWithValid* findValue (const juce::String& key) = 0;

    /** The value with this key within one sound slot, or nullptr. */
    virtual ZIntWithValid* findSoundValue (const juce::String& key, int soundIndex) = 0;
};
