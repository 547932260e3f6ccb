#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

#include "IZDataFormatProxy.h"
#include "IZDataOwner.h"
#include "IZDataProxy.h"
#include "IZDataUpdates.h"

class CommandChannel;

/** An integer that mirrors a hardware parameter or a live status value.

    It knows whether it holds a real value yet, its range, and the offset
    between the value the user sees and the device form exchanged with the
    hardware and stored in settings (device form = value + offset). Storage
    can be handed to a proxy and display text to a format proxy.

    Device reports arrive on the thread that interprets the hardware's input
    while user changes arrive on the message thread, so the fields those paths
    write are atomics; the listener array is guarded by a short spin lock that
    is never held while a listener runs.
*/
class ZIntWithValid
{
public:
    /** Invalid, value 0, offset 0, range 0..127. */
    ZIntWithValid();

    /** A valid value with the given offset. */
    ZIntWithValid (int value, int offset);

    /** Copies every field, including the listeners and the hold-back state. */
    ZIntWithValid (const ZIntWithValid& other);
    ZIntWithValid& operator= (const ZIntWithValid& other);

    //==============================================================================
    /** Gives a writable value the channel it writes through. */
    virtual void attachChannel (CommandChannel* channel);

    virtual ~ZIntWithValid();

    /** Sets the value (through the proxy when there is one) and notifies the
        listeners, also when nothing changed.
    */
    virtual void setValue (int newValue);

    /** setValue, recorded in the owner patch's undo history when there is one. */
    virtual void setValueUndoable (int newValue);

    virtual void setRange (int newMinimum, int newMaximum);

    /** Sets, validates and notifies unless the value is valid and equal already. */
    virtual bool setIfChanged (int newValue);

    virtual int getValue();

    /** Applies a device form reported by the hardware. A local change opens a
        1000 ms window in which reports from the device are held back and
        dropped, so a stale echo cannot undo what the user just did.
    */
    virtual bool setFromDevice (int deviceValue, bool isLocalChange);

    /** The value plus the offset, as the device carries it (7 bits). */
    virtual int getDeviceValue();

    virtual juce::String toText();

    virtual int getMin();
    virtual int getMax();
    virtual bool isValid();

    /** Makes the value invalid; true (and notifies) only when it was valid. */
    virtual bool invalidate();

    virtual void setProxy (IZDataProxy* newProxy);
    virtual void setFormatProxy (IZDataFormatProxy* newFormatProxy);

    //==============================================================================
    /** Adds the listener unless it is already there. */
    void addListener (IZDataUpdates* listener);

    /** Removes every occurrence of the listener. */
    void removeListener (IZDataUpdates* listener);

    const juce::String& getName() const noexcept            { return name; }
    const juce::String& getSlotName() const noexcept        { return slotName; }
    IZDataOwner* getOwner() const noexcept                  { return ownerPatch; }
    int getOffset() const noexcept                          { return offset; }

    /** The last report held back by the hold-back window, -1 when none came. */
    int getPendingDeviceValue() const noexcept              { return pendingDeviceValue.load(); }
    juce::int64 getHoldBackUntilMs() const noexcept         { return holdBackUntilMs.load(); }

protected:
    ZIntWithValid (const juce::String& name, IZDataOwner* ownerPatch, const juce::String& slotName,
                   int value, int offset, bool valid);

    /** Calls every listener in order; the array may change while they run. */
    void notifyListeners();

    /** Starts the hold-back window for a local change, or tells whether a
        report from the device must be held back (keeping it as pending).
    */
    bool holdsBackReport (int deviceValue, bool isLocalChange);

    /** The owner patch's property text of this value before a change. */
    juce::String getOwnerPropertyText();

    /** Records the change of this value to newValue in its owner patch's undo
        history; undo restores the given text.
    */
    void recordInOwnerPatch (int newValue, const juce::String& previousText);

    static int clampToRange (int v, int lo, int hi) noexcept  { return juce::jlimit (juce::jmin (lo, hi), juce::jmax (lo, hi), v); }

    std::atomic<int> value { 0 };
    std::atomic<bool> valid { false };
    int offset = 0;
    IZDataProxy* proxy = nullptr;
    IZDataFormatProxy* formatProxy = nullptr;
    std::atomic<int> minimum { 0 }, maximum { 127 };
    juce::Array<IZDataUpdates*> listeners;
    juce::String name;
    IZDataOwner* ownerPatch = nullptr;
    juce::String slotName;
    std::atomic<juce::int64> holdBackUntilMs { 0 };
    std::atomic<int> pendingDeviceValue { -1 };

private:
    struct Iteration
    {
        int index = 0;
        Iteration* next = nullptr;
    };

    juce::SpinLock listenerLock;
    Iteration* activeIterations = nullptr;
};
