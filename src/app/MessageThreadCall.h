#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Runs the function on the message thread and returns when it has run. On
    the message thread itself it runs at once.

    Jobs that run on their own thread behind a progress window use this for
    every call into the models that belong to the message thread (the patch
    store, the play model): the message thread keeps dispatching while the
    window's modal loop runs, so the call takes its turn between the
    message thread's own timers and messages instead of racing them.
*/
inline void callOnMessageThread (const std::function<void()>& function)
{
    auto* manager = juce::MessageManager::getInstance();

    if (manager->isThisTheMessageThread())
    {
        function();
        return;
    }

    manager->callFunctionOnMessageThread ([] (void* f) -> void*
                                          {
                                              (*static_cast<const std::function<void()>*> (f))();
                                              return nullptr;
                                          },
                                          const_cast<std::function<void()>*> (&function));
}
