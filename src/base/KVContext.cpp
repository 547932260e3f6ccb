#include "KVContext.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "patches/record/Patch.h"
#include "play/PlayModel.h"
#include "ui/host/strips/PluginWindow.h"
#include "SoundSlotObj.h"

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
    if (window != nullptr && pluginWindow.get() == window)
        pluginWindow.release();
}

juce::String KVContext::getPluginWindowPatchName() const
{
    if (auto* window = dynamic_cast<PluginWindow*> (pluginWindow.get()))
        return window->getPatchName();

    return {};
}

bool KVContext::openPluginWindow (int slot, Patch* patch)
{
    auto* playModel = getPlayModel();

    // Always closed first, even for the same slot: the old window stores its
    // plug-in's state on the way.
    closePluginWindow();

    if (playModel == nullptr || patch == nullptr)
        return false;

    // The editor comes from the graph of the patch asked for, which need not
    // be the current one: the window stores into the same graph's patch.
    auto* graph = playModel->getPatchGraph (playModel->getCacheIndexOfPatch (patch));
    auto* plugin = graph != nullptr ? graph->getPluginInstance (slot) : nullptr;

    if (plugin == nullptr)
        return false;

    juce::AudioProcessorEditor* editor = nullptr;
    {
        const juce::ScopedLock sl (plugin->getCallbackLock());
        editor = plugin->createEditorIfNeeded();
    }

    if (editor == nullptr)
        return true;

    auto window = std::make_unique<PluginWindow> (this, plugin->getName(), editor, slot, patch);
    auto* opened = window.get();
    setPluginWindow (std::move (window));

    // Copies of the plug-in for the other strings follow its state while it is edited.
    graph->startDuplicateSync (slot);

    opened->setPatchName (patch->getName());
    opened->toFront (true);
    return true;
}

void KVContext::callOnMessageThread (std::function<void()> call)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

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
        if (auto* c = slot->load())
            call (*c);
    });
}
