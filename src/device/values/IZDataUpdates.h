#pragma once

class ZIntWithValid;

/** Told whenever a remote value it listens to changes. Listeners are not owned
    by the value and must remove themselves before they die.
*/
class IZDataUpdates
{
public:
    virtual ~IZDataUpdates() = default;

    virtual void valueChanged (ZIntWithValid& value) = 0;
};
