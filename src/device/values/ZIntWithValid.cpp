/*
 * Holds one integer with its validity, range and listeners. User changes come in through setValue
 * or setValueUndoable, and device reports through setFromDevice, which may drop them before it
 * clamps them and removes the offset. A change ends in notifyListeners, which tells the owner
 * first and then the listeners, outside the lock. A proxy answers for setValue, getValue, the
 * range getters and isValid, while setIfChanged and getDeviceValue stay with the object's own
 * storage.
 */
#include "ZIntWithValid.h"

#include "base/KVClock.h"

namespace
{
    constexpr juce::int64 holdBackWindowMs = 1000;
}

ZIntWithValid::ZIntWithValid() = default;

ZIntWithValid::ZIntWithValid (int v, int o)
    : value (v), valid (true), offset (o)
{
}

ZIntWithValid::ZIntWithValid (const juce::String& n, IZDataOwner* owner, const juce::String& slot,
                              int v, int o, bool isValidNow)
    : value (v), valid (isValidNow), offset (o), name (n), ownerPatch (owner), slotName (slot)
{
}

ZIntWithValid::ZIntWithValid (const ZIntWithValid& other)
{
    *this = other;
}

ZIntWithValid& ZIntWithValid::operator= (const ZIntWithValid& other)
{
    if (this == &other)
        return *this;

    value = other.value.load();
    valid = other.valid.load();
    offset = other.offset;
    proxy = other.proxy;
    formatProxy = other.formatProxy;
    minimum = other.minimum.load();
    maximum = other.maximum.load();

    {
        // The two locks are taken one after the other and never together, so two values assigned
        // to each other on different threads cannot deadlock.
        juce::Array<IZDataUpdates*> copied;

        {
            const juce::SpinLock::ScopedLockType sl (other.listenerLock);
            copied = other.listeners;
        }

        const juce::SpinLock::ScopedLockType sl (listenerLock);
        // The swap only exchanges storage; the old array is freed after the lock has been
        // released.
        listeners.swapWith (copied);
    }

    name = other.name;
    ownerPatch = other.ownerPatch;
    slotName = other.slotName;
    holdBackUntilMs = other.holdBackUntilMs.load();
    pendingDeviceValue = other.pendingDeviceValue.load();
    return *this;
}

ZIntWithValid::~ZIntWithValid() = default;

//==============================================================================
void ZIntWithValid::attachChannel (CommandChannel*) {}

void ZIntWithValid::setValue (int newValue)
{
    if (proxy != nullptr)
    {
        proxy->setValue (*this, newValue);
    }
    else
    {
        value = newValue;
        valid = true;
    }

    notifyListeners();
}

void ZIntWithValid::setValueUndoable (int newValue)
{
    // The owner's text is read before the value changes, because undo has to restore it.
    if (ownerPatch != nullptr)
        recordInOwnerPatch (newValue, getOwnerPropertyText());

    setValue (newValue);
}

void ZIntWithValid::setRange (int newMinimum, int newMaximum)
{
    minimum = newMinimum;
    maximum = newMaximum;
}

bool ZIntWithValid::setIfChanged (int newValue)
{
    // An invalid value goes on even when the number is equal, since becoming valid is a change
    // too.
    if (valid.load() && value.load() == newValue)
        return false;

    value = newValue;
    valid = true;
    notifyListeners();
    return true;
}

int ZIntWithValid::getValue()
{
    return proxy != nullptr ? proxy->getValue (*this) : value.load();
}

bool ZIntWithValid::holdsBackReport (int deviceValue, bool isLocalChange)
{
    const auto now = KVClock::now();

    if (isLocalChange)
    {
        // Each local change restarts the window: one at 5000 holds reports back until 6000, and
        // another at 5400 moves the end to 6400.
        holdBackUntilMs = now + holdBackWindowMs;
        return false;
    }

    if (now < holdBackUntilMs.load())
    {
        // Kept only for inspection: applying it later would bring back the
        // state the user has just changed away from.
        pendingDeviceValue = deviceValue;
        return true;
    }

    return false;
}

bool ZIntWithValid::setFromDevice (int deviceValue, bool isLocalChange)
{
    if (holdsBackReport (deviceValue, isLocalChange))
        return false;

    // With range 0..127 and offset 64, reports of 0 and 200 become -64 and 63.
    return setIfChanged (clampToRange (deviceValue, minimum.load(), maximum.load()) - offset);
}

int ZIntWithValid::getDeviceValue()
{
    return (value.load() + offset) & 0x7f;
}

juce::String ZIntWithValid::toText()
{
    if (formatProxy != nullptr)
        return formatProxy->formatValue (*this);

    return juce::String (getValue());
}

int ZIntWithValid::getMin()     { return proxy != nullptr ? proxy->getMin (*this) : minimum.load(); }
int ZIntWithValid::getMax()     { return proxy != nullptr ? proxy->getMax (*this) : maximum.load(); }
bool ZIntWithValid::isValid()   { return proxy != nullptr ? proxy->isValid (*this) : valid.load(); }

bool ZIntWithValid::invalidate()
{
    // Test and change are one atomic step, so of two threads invalidating at once only one
    // notifies.
    if (! valid.exchange (false))
        return false;

    notifyListeners();
    return true;
}

void ZIntWithValid::setProxy (IZDataProxy* newProxy)                   { proxy = newProxy; }
void ZIntWithValid::setFormatProxy (IZDataFormatProxy* newFormatProxy) { formatProxy = newFormatProxy; }

//==============================================================================
void ZIntWithValid::addListener (IZDataUpdates* listener)
{
    const juce::SpinLock::ScopedLockType sl (listenerLock);
    listeners.addIfNotAlreadyThere (listener);
}

void ZIntWithValid::removeListener (IZDataUpdates* listener)
{
    const juce::SpinLock::ScopedLockType sl (listenerLock);

    for (int i = listeners.size(); --i >= 0;)
    {
        if (listeners.getUnchecked (i) != listener)
            continue;

        // An iteration's index is the next position to call. At index 3, removing entry 1 moves it
        // to 2, while removing entry 3 leaves it, because the following listener slides into that
        // place.
        listeners.remove (i);

        // Keep running notifications on the listener that followed the removed one.
        for (auto* it = activeIterations; it != nullptr; it = it->next)
            if (i < it->index)
                --it->index;
    }
}

void ZIntWithValid::notifyListeners()
{
    if (ownerPatch != nullptr)
        ownerPatch->ownedValueChanged();

    // A listener may remove itself or others while it is being told; the
    // position of every running notification is moved with the removals so
    // that nobody still in the array is skipped.
    Iteration iteration;

    {
        const juce::SpinLock::ScopedLockType sl (listenerLock);
        // The iteration lives on this call's stack and is linked so that removeListener can
        // correct it; nested and parallel notifications each link their own.
        iteration.next = activeIterations;
        activeIterations = &iteration;
    }

    for (;;)
    {
        IZDataUpdates* listener = nullptr;

        {
            const juce::SpinLock::ScopedLockType sl (listenerLock);

            // The size is read again each round, so a listener added meanwhile is called too.
            // Unlinking under the same lock ensures that no removal touches the stack object after
            // the return.
            if (iteration.index >= listeners.size())
            {
                for (auto** link = &activeIterations; *link != nullptr; link = &(*link)->next)
                {
                    if (*link == &iteration)
                    {
                        *link = iteration.next;
                        break;
                    }
                }

                return;
            }

            listener = listeners.getUnchecked (iteration.index++);
        }

        // The spin lock is not re-entrant: a listener that removed itself while it was held would
        // hang.
        listener->valueChanged (*this);
    }
}

juce::String ZIntWithValid::getOwnerPropertyText()
{
    return ownerPatch != nullptr ? ownerPatch->getOwnedValueText (name, slotName) : juce::String();
}

void ZIntWithValid::recordInOwnerPatch (int newValue, const juce::String& previousText)
{
    if (ownerPatch != nullptr)
        ownerPatch->recordOwnedValueChange (*this, newValue, previousText);
}
