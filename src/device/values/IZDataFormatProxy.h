#pragma once

#include <juce_core/juce_core.h>

class ZIntWithValid;

/** Turns a value into its display text where a plain number would not do. */
class IZDataFormatProxy
{
public:
    virtual ~IZDataFormatProxy() = default;

    virtual juce::String formatValue (ZIntWithValid& value) = 0;
};
