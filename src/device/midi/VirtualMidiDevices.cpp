/*
 * Simulates MIDI hardware with two lists of shared device objects. Injected input goes through one
 * queue and its thread to the started connections of the device; output runs on the sender's
 * thread, is recorded, and is then handed to an optional receiver. Open connections share
 * ownership of their device, so a device taken out of its list stays a valid object that passes
 * nothing on. Changes to the lists are made under listLock and announced after it is released.
 */
#include "VirtualMidiDevices.h"
#include "device/messages/KVException.h"

#include <deque>

//==============================================================================
/** Delivers injected input on its own thread, as a MIDI driver does. */
class VirtualMidiDevices::DeliveryQueue : private juce::Thread
{
public:
    DeliveryQueue() : juce::Thread ("Virtual MIDI input")
    {
        startThread();
    }

    ~DeliveryQueue() override   { shutDown(); }

    void push (std::shared_ptr<Input> device, const juce::MidiMessage& message)
    {
        {
            const juce::ScopedLock sl (lock);

            // Inputs share ownership of this queue and may outlive the device list, so a late
            // injection has to be dropped here.
            if (stopped)
                return;

            items.emplace_back (std::move (device), message);
            // Raised under the same lock as the item is added. The count covers queued items and
            // the one being delivered.
            ++pending;
        }

        wakeUp.signal();
    }

    void shutDown()
    {
        {
            const juce::ScopedLock sl (lock);
            // Set first and under the lock, so nothing can join the queue after the final clearing
            // below.
            stopped = true;
        }

        signalThreadShouldExit();
        wakeUp.signal();
        stopThread (-1);

        const juce::ScopedLock sl (lock);
        // Items that never got their turn leave the count too, so a waiting waitUntilEmpty() can
        // end. A second call, as from the destructor, finds nothing left to take away.
        pending -= (int) items.size();
        items.clear();
    }

    bool waitUntilEmpty (int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        // Polls every millisecond. Messages pushed during the wait count as well, so a steady
        // stream of input can use up the whole timeout.
        while (pending.load() > 0)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            juce::Thread::sleep (1);
        }

        return true;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            // A default pair holds a null device, which serves below as the sign that the queue
            // was empty.
            std::pair<std::shared_ptr<Input>, juce::MidiMessage> item;

            {
                const juce::ScopedLock sl (lock);

                if (! items.empty())
                {
                    item = std::move (items.front());
                    items.pop_front();
                }
            }

            if (item.first == nullptr)
            {
                // push() signals the event and ends this wait early; the 50 ms only bound how long
                // the thread sleeps without a signal.
                wakeUp.wait (50);
                continue;
            }

            // Runs without the queue's lock, so a callback may inject further messages.
            item.first->deliver (item.second);
            // The device is released before the count falls, so when waitUntilEmpty() succeeds the
            // queue no longer keeps a delivered device alive.
            item.first.reset();
            --pending;
        }
    }

    juce::CriticalSection lock;
    std::deque<std::pair<std::shared_ptr<Input>, juce::MidiMessage>> items;
    std::atomic<int> pending { 0 };
    bool stopped = false;
    juce::WaitableEvent wakeUp;
};

//==============================================================================
class VirtualMidiDevices::Input::Connection final : public MidiInputDevice
{
public:
    Connection (std::shared_ptr<Input> d, MidiInputDeviceCallback& cb)
        : device (std::move (d)), callback (cb)
    {
        // Counts as open from here on, though no input arrives until start() registers the
        // connection.
        ++device->openConnections;
    }

    ~Connection() override
    {
        // Has to come first: deliver() walks raw pointers in startedConnections, and this one is
        // about to dangle.
        stop();
        --device->openConnections;
    }

    juce::String getName() const override   { return device->getName(); }

    void start() override
    {
        const juce::ScopedLock sl (device->connectionLock);
        device->startedConnections.addIfNotAlreadyThere (this);
    }

    // Waits for a delivery in progress: once this returns, no callback runs.
    void stop() override
    {
        const juce::ScopedLock sl (device->connectionLock);
        device->startedConnections.removeFirstMatchingValue (this);
    }

    void deliver (const juce::MidiMessage& message)
    {
        callback.handleIncomingMidiMessage (this, message);
    }

private:
    std::shared_ptr<Input> device;
    MidiInputDeviceCallback& callback;
};

VirtualMidiDevices::Input::Input (const juce::String& n, std::shared_ptr<DeliveryQueue> q)
    : name (n), queue (std::move (q))
{
}

VirtualMidiDevices::Input::~Input() = default;

void VirtualMidiDevices::Input::inject (const juce::MidiMessage& message)
{
    // shared_from_this() needs the device to be owned by a shared_ptr, as addInput() arranges. The
    // queued item then keeps the device alive until delivery.
    queue->push (shared_from_this(), message);
}

void VirtualMidiDevices::Input::injectBytes (std::initializer_list<int> bytes)
{
    std::vector<juce::uint8> data;

    // Only the low eight bits of a number are kept, so 0x190 becomes 0x90.
    for (auto b : bytes)
        data.push_back ((juce::uint8) b);

    inject (juce::MidiMessage (data.data(), (int) data.size()));
}

void VirtualMidiDevices::Input::deliver (const juce::MidiMessage& message)
{
    // Tested on delivery, not on injection, so a message still queued when its device is removed
    // is dropped.
    if (! present)
        return;

    // Held while the callbacks run; this is what makes stop() on another thread wait for them.
    const juce::ScopedLock sl (connectionLock);

    for (auto* connection : startedConnections)
        connection->deliver (message);
}

//==============================================================================
class VirtualMidiDevices::Output::Connection final : public MidiOutputDevice
{
public:
    explicit Connection (std::shared_ptr<Output> d) : device (std::move (d))
    {
        ++device->openConnections;
    }

    ~Connection() override   { --device->openConnections; }

    juce::String getName() const override                           { return device->getName(); }
    void sendMessageNow (const juce::MidiMessage& message) override { device->receive (message); }

private:
    std::shared_ptr<Output> device;
};

VirtualMidiDevices::Output::Output (const juce::String& n) : name (n) {}

std::vector<juce::MidiMessage> VirtualMidiDevices::Output::getSent() const
{
    const juce::ScopedLock sl (lock);
    return sent;
}

void VirtualMidiDevices::Output::clearSent()
{
    const juce::ScopedLock sl (lock);
    sent.clear();
}

void VirtualMidiDevices::Output::setReceiver (std::function<void (const juce::MidiMessage&)> r)
{
    const juce::ScopedLock sl (lock);
    receiver = std::move (r);
}

void VirtualMidiDevices::Output::receive (const juce::MidiMessage& message)
{
    // Once the device is out of the list a message is neither recorded nor handed to the receiver.
    if (! present)
        return;

    std::function<void (const juce::MidiMessage&)> target;

    {
        const juce::ScopedLock sl (lock);
        sent.push_back (message);
        // Copied so that it can be called after the lock is released. A receiver replaced in the
        // meantime may therefore still get this one message.
        target = receiver;
    }

    if (target)
        target (message);
}

//==============================================================================
namespace
{
    template <typename Device>
    void insertAt (std::vector<std::shared_ptr<Device>>& list, std::shared_ptr<Device> device, int position)
    {
        // Positions 0 to size insert, with size itself meaning the end. Any other number, such as
        // -1 or 7 in a list of three, appends.
        if (juce::isPositiveAndNotGreaterThan (position, (int) list.size()))
            list.insert (list.begin() + position, std::move (device));
        else
            list.push_back (std::move (device));
    }

    template <typename Device>
    bool removeFrom (std::vector<std::shared_ptr<Device>>& list, const std::shared_ptr<Device>& device)
    {
        // Compares pointers, not names, so two devices of the same name stay distinct.
        auto it = std::find (list.begin(), list.end(), device);

        if (it == list.end())
            return false;

        list.erase (it);
        return true;
    }

    template <typename Device>
    std::shared_ptr<Device> firstNamed (const std::vector<std::shared_ptr<Device>>& list, const juce::String& name)
    {
        for (auto& d : list)
            if (d->getName() == name)
                return d;

        return {};
    }

    template <typename Device>
    juce::StringArray namesIn (const std::vector<std::shared_ptr<Device>>& list)
    {
        juce::StringArray names;

        for (auto& d : list)
            names.add (d->getName());

        return names;
    }
}

VirtualMidiDevices::VirtualMidiDevices()
    : queue (std::make_shared<DeliveryQueue>())
{
}

VirtualMidiDevices::~VirtualMidiDevices()
{
    // Called explicitly because an Input held elsewhere can keep the queue object alive, and its
    // thread would go on running.
    queue->shutDown();
}

std::shared_ptr<VirtualMidiDevices::Input> VirtualMidiDevices::addInput (const juce::String& name, int position)
{
    auto device = std::make_shared<Input> (name, queue);

    {
        const juce::ScopedLock sl (listLock);
        insertAt (inputs, device, position);
    }

    // Announced with listLock released, so whoever reacts on another thread can read the names
    // without waiting for this call.
    devicesChanged();
    return device;
}

std::shared_ptr<VirtualMidiDevices::Output> VirtualMidiDevices::addOutput (const juce::String& name, int position)
{
    auto device = std::make_shared<Output> (name);

    {
        const juce::ScopedLock sl (listLock);
        insertAt (outputs, device, position);
    }

    devicesChanged();
    return device;
}

void VirtualMidiDevices::removeInput (const std::shared_ptr<Input>& device)
{
    {
        const juce::ScopedLock sl (listLock);

        // An unlisted device, or a second removal of the same one, changes nothing and announces
        // nothing.
        if (! removeFrom (inputs, device))
            return;

        // Open connections see this flag through the shared device. Nothing sets it back; adding a
        // name again makes a new device.
        device->present = false;
    }

    devicesChanged();
}

void VirtualMidiDevices::removeOutput (const std::shared_ptr<Output>& device)
{
    {
        const juce::ScopedLock sl (listLock);

        if (! removeFrom (outputs, device))
            return;

        device->present = false;
    }

    devicesChanged();
}

void VirtualMidiDevices::moveInput (const std::shared_ptr<Input>& device, int newPosition)
{
    {
        const juce::ScopedLock sl (listLock);

        if (! removeFrom (inputs, device))
            return;

        // The position counts in the list without the device: moving A to 1 in {A, B, C} gives {B,
        // A, C}.
        insertAt (inputs, device, newPosition);
    }

    devicesChanged();
}

void VirtualMidiDevices::moveOutput (const std::shared_ptr<Output>& device, int newPosition)
{
    {
        const juce::ScopedLock sl (listLock);

        if (! removeFrom (outputs, device))
            return;

        insertAt (outputs, device, newPosition);
    }

    devicesChanged();
}

std::shared_ptr<VirtualMidiDevices::Input> VirtualMidiDevices::findInput (const juce::String& name) const
{
    const juce::ScopedLock sl (listLock);
    return firstNamed (inputs, name);
}

std::shared_ptr<VirtualMidiDevices::Output> VirtualMidiDevices::findOutput (const juce::String& name) const
{
    const juce::ScopedLock sl (listLock);
    return firstNamed (outputs, name);
}

bool VirtualMidiDevices::waitUntilDelivered (int timeoutMs)
{
    return queue->waitUntilEmpty (timeoutMs);
}

juce::StringArray VirtualMidiDevices::readInputNames()
{
    const juce::ScopedLock sl (listLock);
    return namesIn (inputs);
}

juce::StringArray VirtualMidiDevices::readOutputNames()
{
    const juce::ScopedLock sl (listLock);
    return namesIn (outputs);
}

std::unique_ptr<MidiInputDevice> VirtualMidiDevices::openInput (int index, MidiInputDeviceCallback* callback)
{
    const juce::ScopedLock sl (listLock);

    // The index refers to the list as it is now, so names read earlier may no longer match it.
    if (callback == nullptr || ! juce::isPositiveAndBelow (index, (int) inputs.size()))
        return {};

    auto device = inputs[(size_t) index];

    if (device->failOnOpen)
        return {};

    return std::make_unique<Input::Connection> (device, *callback);
}

std::unique_ptr<MidiOutputDevice> VirtualMidiDevices::openOutput (int index)
{
    std::shared_ptr<Output> device;

    {
        const juce::ScopedLock sl (listLock);

        if (! juce::isPositiveAndBelow (index, (int) outputs.size()))
            return {};

        device = outputs[(size_t) index];
    }

    // Read once, so a change from another thread cannot fall between the cases. A refused open
    // leaves openConnections as it was.
    switch (device->failOnOpen.load())
    {
        case Output::OpenFailure::returnsNull:      return {};
        case Output::OpenFailure::throwsException:  throw KVException (7, "device refused");
        case Output::OpenFailure::none:             break;
    }

    return std::make_unique<Output::Connection> (device);
}
