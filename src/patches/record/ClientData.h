#pragma once

#include <juce_core/juce_core.h>

/** One store client's selection: its current list and the patch it last
    chose in each list.
*/
class ClientData
{
public:
    ClientData() = default;
    virtual ~ClientData() = default;

    /** The remembered patch index of that list type; 0 for the factory
        hardware list, which keeps none, and for unknown types.
    */
    int getIndexFor (int type) const;

    bool operator== (const ClientData& other) const;

    juce::int32 listType = 0;
    juce::int32 setIndex = -1;
    juce::int32 setPatchIndex = -1;
    juce::int32 favoriteIndex = 0;
    juce::int32 favoriteHardwareIndex = 0;
    juce::int32 factoryIndex = 0;
    juce::int32 rk4Index = 0;
    juce::int32 masterIndex = 0;
    juce::String name;
};

/** A selection made by a client: a list type, the song or library for the
    types that have one, and the patch index in that list.
*/
struct PatchSelection
{
    juce::int32 type = 0;
    juce::int32 setIndex = -1;
    juce::int32 index = 0;
};

/** A client's current list as its views describe it: the list type, the
    entry index in that list and the list's name (empty without a list).
*/
struct ClientState
{
    int listType = 0;
    int index = 0;
    juce::String listName;
};
