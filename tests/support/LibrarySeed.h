#pragma once

#include <juce_core/juce_core.h>

/** A small library in the patch store, for library-view tests and the view
    harness: user patches (slots 0..3 of the user patches) "Alpha Lead",
    "Bass Pad", "Choir Wash" and "Drone" (whose second sound failed to load);
    songs "Live Set" (Alpha Lead, Bass Pad, Choir Wash) and "Rehearsal"
    (Drone, Alpha Lead); hardware slots 0 and 1 "HW One" and "HW Two".
*/
namespace LibrarySeed
{
    const juce::StringArray& userPatchNames();

    /** Fills the store (made on first use); call once on a fresh data root. */
    void fill();
}
