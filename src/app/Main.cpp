/*
 * Generates the program's entry point, which launches JUCE with standaloneApplication.
 */
#include "StandaloneApplication.h"

START_JUCE_APPLICATION (standaloneApplication)
