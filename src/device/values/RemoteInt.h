#pragma once

#include "RemoteIntReadOnly.h"

/** A hardware parameter that the user can change. With a command channel
    attached, setValue only records the request and writes it to the device;
    the value follows when the device reports the parameter back.
*/
class RemoteInt : public RemoteIntReadOnly
{
public:
    RemoteInt (int value, int offset, int parameterNumber);

    RemoteInt (const juce::String& name, IZDataOwner* ownerPatch, const juce::String& slotName,
               int value, int offset, int parameterNumber);

    /** Copies the source's value, validity, offset, proxies, range and
        parameter number through its getters; not its listeners, its hold-back
        or its channel.
    */
    RemoteInt (const juce::String& name, IZDataOwner* ownerPatch, const juce::String& slotName,
               RemoteInt& source);

    void attachChannel (CommandChannel* channel) override;
    void setValue (int newValue) override;
    void setValueUndoable (int newValue) override;

    /** Applies the report without clamping it to the range. */
    bool setFromDevice (int deviceValue, bool isLocalChange) override;

    /** Takes a device form read from a stored patch. Unlike a report it is
        never held back, since reading a patch does not race with the user's
        own change, and it forgets any unanswered request. The form passes
        through storableForm: a bend range of 0 is stored as 0 and read as 12
        where it is used, while a damaged number (beyond the int range, say)
        is clamped, so that removing the offset can neither overflow nor store
        a wrapped value.
    */
    void takeStoredForm (int deviceForm);

    /** A device form read from a file or typed, limited to what a device form
        can be: 0..255 (the eight-bit values carry their top bit in a flag
        byte), or up to the range's top where that is higher. A form outside
        the range but inside these bounds is kept, as the device keeps it.
    */
    int storableForm (int deviceForm);

    /** Writes the value to the device; the callers keep it within the range. */
    virtual void sendToDevice (int newValue);
    virtual int getParameterNumber();

    void setParameterNumber (int newParameterNumber) noexcept   { parameterNumber = newParameterNumber; }

    /** The value last asked for from this side. */
    int getRequestedValue() const noexcept                      { return requestedValue.load(); }

    /** True while the device has not yet reported the value last asked for.
        A change applied here at once (an undoable edit) is still on its way
        until the device's report, which counts even while it is held back.
    */
    bool isRequestPending() const noexcept                      { return requestedValue.load() != confirmedValue.load(); }

    /** Forgets an unanswered request: the requested value becomes the current value. */
    void syncRequestedValue() noexcept                          { requestedValue = value.load(); confirmedValue = value.load(); }

    CommandChannel* getCommandChannel() const noexcept          { return commandChannel; }

protected:
    std::atomic<int> requestedValue;
    std::atomic<int> confirmedValue;
    int parameterNumber;
    CommandChannel* commandChannel = nullptr;
};
