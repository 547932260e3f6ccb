/*
 * Tracks two numbers beside the value: what this side last asked for and what the device last
 * confirmed. With a channel, a user change updates the request and is sent, and the value waits
 * for the report that arrives through setFromDevice. Without one, the value changes at once.
 * Subclasses override sendToDevice to take another route.
 */
#include "RemoteInt.h"

#include "device/channels/ChannelCalls.h"

RemoteInt::RemoteInt (int v, int o, int parameter)
    : RemoteInt ({}, nullptr, {}, v, o, parameter)
{
}

RemoteInt::RemoteInt (const juce::String& n, IZDataOwner* owner, const juce::String& slot,
                      int v, int o, int parameter)
    : RemoteIntReadOnly (n, owner, slot, v, o),
      requestedValue (v),
      confirmedValue (v),
      parameterNumber (parameter)
{
}

RemoteInt::RemoteInt (const juce::String& n, IZDataOwner* owner, const juce::String& slot, RemoteInt& source)
    : RemoteIntReadOnly (n, owner, slot, source.getValue(), source.getOffset()),
      requestedValue (source.getValue()),
      confirmedValue (source.getValue()),
      parameterNumber (source.getParameterNumber())
{
    // The base constructor leaves the value invalid, so the source's state is copied here.
    valid = source.isValid();
    proxy = source.proxy;
    formatProxy = source.formatProxy;
    minimum = source.getMin();
    maximum = source.getMax();
}

void RemoteInt::attachChannel (CommandChannel* channel)
{
    commandChannel = channel;
}

void RemoteInt::setValue (int newValue)
{
    if (commandChannel == nullptr)
    {
        // Request and confirmation stay as they are, so this path cannot make the value pending.
        ZIntWithValid::setValue (newValue);
        return;
    }

    requestedValue = newValue;
    sendToDevice (newValue);
}

void RemoteInt::setValueUndoable (int newValue)
{
    // The text to restore is taken before the change: a value without a
    // channel changes at once, and undo must bring back what it held.
    const auto previousText = getOwnerPropertyText();

    setValue (newValue);

    if (ownerPatch != nullptr)
        recordInOwnerPatch (newValue, previousText);
}

bool RemoteInt::setFromDevice (int deviceValue, bool isLocalChange)
{
    // The device's report confirms what it holds, also when it is not applied.
    if (! isLocalChange)
        confirmedValue = deviceValue - offset;

    if (holdsBackReport (deviceValue, isLocalChange))
        return false;

    const bool changed = setIfChanged (deviceValue - offset);
    // An applied report replaces the request even if it differs: with offset 1, a report of 5
    // leaves value, request and confirmation at 4.
    requestedValue = value.load();

    if (commandChannel == nullptr)
        confirmedValue = value.load();

    return changed;
}

void RemoteInt::sendToDevice (int newValue)
{
    ChannelCalls::writeParameter (commandChannel, parameterNumber, newValue + offset);
}

int RemoteInt::getParameterNumber()
{
    return parameterNumber;
}

int RemoteInt::storableForm (int deviceForm)
{
    // With a top of 127, 300 becomes 255 and -5 becomes 0.
    return juce::jlimit (0, juce::jmax (255, getMax()), deviceForm);
}

void RemoteInt::takeStoredForm (int deviceForm)
{
    setIfChanged (storableForm (deviceForm) - getOffset());
    syncRequestedValue();
}
