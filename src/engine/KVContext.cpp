/*
 * Holds what views and models share, and brings their calls to the message thread. Queued calls
 * keep shared ownership of the alive flag and the controller slot, so one that outlives the
 * context finds false or null and does nothing. The destructor clears both before it deletes the
 * window.
 */
#include "KVContext.h"
#include "patches/SoundSlotObj.h"
#include "play/CommunicationLog.h"
#include "ui/host/readouts/SpriteSheet.h"

#include <juce_events/juce_events.h>

KVContext::KVContext()
    : controller (std::make_shared<std::atomic<KVUIController*>> (nullptr)),
      alive (std::make_shared<std::atomic<bool>> (true))
{
}

KVContext::~KVContext()
{
    alive->store (false);
    controller->store (nullptr);
    pluginWindow.reset();
}

void KVContext::addAlertMessage (const juce::String& text)
{
    setProgressText (text);

    if (auto* comLog = getCommunicationLog())
        comLog->addIfOn (text);
}

SpriteSheet* KVContext::getSpriteSheet()
{
    if (spriteSheet == nullptr)
        spriteSheet = SpriteSheet::fromEmbeddedFrames ("PerformanceFrames.xml");

    return spriteSheet.get();
}

void KVContext::setPluginWindow (std::unique_ptr<SoundSlotObj> window)
{
    // The old window goes before the pointer names the new one, so nothing
    // can reach a window that is being deleted.
    auto old = std::move (pluginWindow);
    old.reset();
    pluginWindow = std::move (window);
}

void KVContext::callOnMessageThread (std::function<void()> call)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    // Here the call runs before this method returns, so callers cannot count on a delay.
    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        call();
        return;
    }

    juce::MessageManager::callAsync ([token = alive, call = std::move (call)]
    {
        if (token->load())
            call();
    });
}

void KVContext::callController (std::function<void (KVUIController&)> call)
{
    callOnMessageThread ([slot = controller, call = std::move (call)]
    {
        // The slot is read when the call runs, so it reaches the controller set at that moment, or
        // none.
        if (auto* c = slot->load())
            call (*c);
    });
}
