/*
 * Plain LookAndFeel_V2 drawing under a separate type; nothing is overridden.
 */
#include "RK4MaskLookAndFeel.h"

RK4MaskLookAndFeel::RK4MaskLookAndFeel() = default;
RK4MaskLookAndFeel::~RK4MaskLookAndFeel() = default;
