#pragma once

class PluginRef;

/** What a plug-in selection button asks of the strip that holds it: the
    plug-in reference of the strip's sound slot in the play model's current
    patch. The reference's name is empty when the slot has no plug-in; the
    pointer is null when there is no current patch, which the button takes
    for an empty slot.
*/
class PluginController
{
public:
    virtual ~PluginController() = default;

    virtual const PluginRef* getPluginRef() = 0;
};
