#include "PatchPropertyTypes.h"
#include "PatchArpModePropertyType.h"
#include "PatchArpSpeedPropertyType.h"
#include "PatchBoolPropertyType.h"
#include "PatchBytesPropertyType.h"
#include "PatchHoldPropertyType.h"
#include "PatchPickSensitivityPropertyType.h"
#include "PatchQuantizeModePropertyType.h"
#include "PatchSplitHighPropertyType.h"
#include "PatchSplitLowPropertyType.h"
#include "PatchTimePropertyType.h"

PatchPropertyTypes::PatchPropertyTypes()
{
    // name, minimum, maximum, offset
    types.add (new KVPropertyType                   ("int",                -1, -1,  0));
    types.add (new KVPropertyType                   ("string",             -1, -1,  0));
    types.add (new PatchHoldPropertyType            ("holdMode",            0,  8,  0));
    types.add (new PatchTimePropertyType            ("time",               -1, -1,  0));
    types.add (new PatchSplitLowPropertyType        ("splitLow",            1, 126, 0));
    types.add (new PatchSplitHighPropertyType       ("splitHigh",           2, 127, 0));
    types.add (new PatchArpModePropertyType         ("arpMode",            -1, -1,  0));
    types.add (new PatchArpSpeedPropertyType        ("arpSpeed",           -1, -1,  0));
    types.add (new PatchBoolPropertyType            ("bool",               -1, -1,  0));
    types.add (new PatchBytesPropertyType           ("bytes",              -1, -1,  0));
    types.add (new PatchPickSensitivityPropertyType ("pickSensitivity",    -1, -1,  0));
    types.add (new PatchQuantizeModePropertyType    ("quantizeMode",       -1, -1,  0));
    types.add (new KVPropertyType                   ("transpose",           0, 48, 24));
    types.add (new KVPropertyType                   ("dynamicOffset",       0, 20, 10));
    types.add (new KVPropertyType                   ("dynamicSensitivity",  0, 20, 10));
}

const KVPropertyType* PatchPropertyTypes::find (const juce::String& typeName) const
{
    for (auto* type : types)
        if (type->getTypeName() == typeName)
            return type;

    return nullptr;
}
