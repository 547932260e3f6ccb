#pragma once

#include "device/values/IZDataUpdates.h"
#include "NotificationHost.h"

#include <juce_events/juce_events.h>
#include <memory>

class KVContext;
class AppInstanceLock;
class KVGlowyLookAndFeel;

/** Base of a processor that drives one device over its own channel.

    It keeps the processor's context, checks that no other program is driving
    the same device, initialises the device once, 3000 ms after construction,
    and turns any change of a watched value into one asynchronous update on the
    message thread. The derived class fills in the device-specific operations
    and the communication log.
*/
class KVProcessor : public juce::AsyncUpdater,
                    public juce::ChangeListener,
                    public IZDataUpdates,
                    public juce::MultiTimer,
                    public NotificationHost
{
public:
    explicit KVProcessor (KVContext* context);
    ~KVProcessor() override;

    void handleAsyncUpdate() override {}

    virtual KVProcessor* getProcessor()         { return this; }
    virtual void closeChannel() {}
    virtual void initialize() {}
    virtual bool isFirmwareTransferBusy()       { return false; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    /** May be called from any thread; changes that arrive before the update
        runs are handled by a single handleAsyncUpdate.
    */
    void valueChanged (ZIntWithValid&) override     { triggerAsyncUpdate(); }

    void timerCallback (int timerID) override;

    void portStateChanged (KVMidiPort*, int) override {}
    void deviceEvent (void*, int) override {}

    /** The name of the separate foot-controller utility, whose single-instance
        lock this processor shares.
    */
    static constexpr const char* lockName = "RK4Utility";

    /** Timer 1 runs once, this long after construction, to initialise the device. */
    static constexpr int initialisationDelayMs = 3000;

    /** Timer 2 repeats at this period for the derived class's slow checks. */
    static constexpr int slowTimerMs = 30000;

protected:
    KVContext* context;

    /** False when another process held the lock at construction; the derived
        class then leaves out what would disturb that program's device.
    */
    bool isOnlyInstance = true;

    std::unique_ptr<AppInstanceLock> instanceLock;
    std::unique_ptr<KVGlowyLookAndFeel> lookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE (KVProcessor)
};
