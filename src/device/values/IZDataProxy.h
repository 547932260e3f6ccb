#pragma once

class ZIntWithValid;

/** Storage that a plain value can hand its reads and writes to, so that one
    value object can stand for data kept elsewhere.
*/
class IZDataProxy
{
public:
    virtual ~IZDataProxy() = default;

    virtual int getMin (ZIntWithValid& value) = 0;
    virtual int getMax (ZIntWithValid& value) = 0;
    virtual int getValue (ZIntWithValid& value) = 0;
    virtual void setValue (ZIntWithValid& value, int newValue) = 0;
    virtual bool isValid (ZIntWithValid& value) = 0;
};
