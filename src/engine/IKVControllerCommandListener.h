#pragma once

/** Hears every parameter report the hardware sends, before the processor
    handles it. Called on the thread of the block processing.
*/
class IKVControllerCommandListener
{
public:
    virtual ~IKVControllerCommandListener() = default;

    virtual void parameterReported (int parameter, int value, bool isReply) = 0;
};
