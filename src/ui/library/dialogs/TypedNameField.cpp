/*
 * Gives the dialogs' name fields one shared set of typing rules and holds the keyboard in them.
 */
#include "TypedNameField.h"

namespace TypedNameField
{
    const char* const allowedCharacters = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ '+,.#";

    void configure (juce::TextEditor& field, juce::TextEditor::Listener* listener, int maxLength)
    {
        field.setName ({});
        field.setInputRestrictions (maxLength, allowedCharacters);
        field.addListener (listener);
        field.setEscapeAndReturnKeysConsumed (false);
    }

    void keepFocus (juce::TextEditor& field)
    {
        // Focus can be taken only while the field is on screen, and is left alone if already
        // there.
        if (field.isShowing() && ! field.hasKeyboardFocus (false))
            field.grabKeyboardFocus();
    }
}
