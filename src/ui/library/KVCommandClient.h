#pragma once

#include "CommandClient.h"

namespace juce { class UndoManager; }

class KVContext;

/** A command receiver that also hands the processor's context to the views
    it opens, so that a child view reaches the models through its owner, and
    the undo manager that records what its child lists change (none by
    default: their changes are then not undoable).
*/
class KVCommandClient : public CommandClient
{
public:
    KVContext* getContext() const noexcept              { return context; }
    void setContext (KVContext* newContext) noexcept    { context = newContext; }

    juce::UndoManager* getUndoManager() const noexcept          { return undoManager; }
    void setUndoManager (juce::UndoManager* manager) noexcept   { undoManager = manager; }

private:
    KVContext* context = nullptr;
    juce::UndoManager* undoManager = nullptr;
};
