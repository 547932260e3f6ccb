#pragma once

#include "device/channels/NotificationHost.h"

/** What both MIDI ports share: the owner told of state changes, the exact
    system device name to open, and where in the system's list it was opened.
    Owners know a port by the address of this part.
*/
class KVMidiPort
{
public:
    KVMidiPort (NotificationHost* ownerToTell, const juce::String& name)
        : owner (ownerToTell), portName (name)
    {
    }

    virtual ~KVMidiPort() = default;

    const juce::String& getPortName() const noexcept   { return portName; }
    int getDeviceIndex() const noexcept                 { return deviceIndex; }

protected:
    void tellOwner (int code)
    {
        if (owner != nullptr)
            owner->portStateChanged (this, code);
    }

    /** Whether the name at that index of the list is this port's, ignoring case. */
    bool isNamedAt (const juce::StringArray& names, int index) const
    {
        return juce::isPositiveAndBelow (index, names.size())
            && names[index].equalsIgnoreCase (portName);
    }

    /** The first index whose name is this port's, ignoring case; -1 for none. */
    int firstIndexIn (const juce::StringArray& names) const
    {
        return names.indexOf (portName, true);
    }

    NotificationHost* owner;
    juce::String portName;
    int deviceIndex = -1;

private:
    JUCE_DECLARE_NON_COPYABLE (KVMidiPort)
};
