#pragma once

#include "CommandClient.h"

class KVContext;

/** A command receiver that also hands the processor's context to the views
    it opens, so that a child view reaches the models through its owner.
*/
class KVCommandClient : public CommandClient
{
public:
    KVContext* getContext() const noexcept              { return context; }
    void setContext (KVContext* newContext) noexcept    { context = newContext; }

private:
    KVContext* context = nullptr;
};
