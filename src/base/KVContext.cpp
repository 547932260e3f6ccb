/*
 * Owns the plug-in window and passes calls to the message thread. Queued calls share the alive
 * flag and the controller slot rather than reading them from the context, so one that runs after
 * the context is gone finds false or null and does nothing.
 */
#include "KVContext.h"
#include "SoundSlotObj.h"

#include <juce_events/juce_events.h>

namespace
{
    // One opener serves every context.
    KVContext::PluginWindowOpener pluginWindowOpener = nullptr;
}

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

    addToCommunicationLog (text);
}

void KVContext::setPluginWindow (std::unique_ptr<SoundSlotObj> window)
{
    // The old window goes before the pointer names the new one, so nothing
    // can reach a window that is being deleted.
    auto old = std::move (pluginWindow);
    old.reset();
    pluginWindow = std::move (window);
}

void KVContext::closePluginWindow()
{
    setPluginWindow (nullptr);
}

void KVContext::forgetPluginWindow (SoundSlotObj* window) noexcept
{
    // release() gives up ownership without deleting, so deletion is left to others. A window that
    // is no longer the current one changes nothing.
    if (window != nullptr && pluginWindow.get() == window)
        pluginWindow.release();
}

juce::String KVContext::getPluginWindowPatchName() const
{
    return pluginWindow != nullptr ? pluginWindow->getWindowPatchName() : juce::String();
}

void KVContext::setPluginWindowOpener (PluginWindowOpener opener) noexcept
{
    pluginWindowOpener = opener;
}

bool KVContext::openPluginWindow (int slot, Patch* patch)
{
    // Always closed first, even for the same slot: the old window stores its
    // plug-in's state on the way.
    closePluginWindow();

    return pluginWindowOpener != nullptr && pluginWindowOpener (*this, slot, patch);
}

void KVContext::callOnMessageThread (std::function<void()> call)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    // Without a message manager there is nowhere to queue, so the call runs at once on the calling
    // thread.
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
        // Read when the call runs, not when it is queued, so a controller replaced meanwhile is
        // not used.
        if (auto* c = slot->load())
            call (*c);
    });
}
