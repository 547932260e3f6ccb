// JUCE's VST2 host expects the classic header layout; the free headers from
// the fst package provide the same interface under another path.
#pragma once
#include <pluginterfaces/fst/aeffect.h>
