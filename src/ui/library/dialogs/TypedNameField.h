#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The text field in which the user types a name for a patch, a song or a
    set. It keeps only the characters such names may hold, up to a length,
    and lets Return and Escape through, so the dialog's button shortcuts work
    while typing.
*/
namespace TypedNameField
{
    /** The characters a typed name may hold. */
    extern const char* const allowedCharacters;

    /** The longest name the save dialogs take. */
    constexpr int maximumLength = 36;

    /** Gives the field its rules and the listener. */
    void configure (juce::TextEditor& field, juce::TextEditor::Listener* listener, int maxLength = maximumLength);

    /** The dialogs keep the keyboard in the field: run from their paint. */
    void keepFocus (juce::TextEditor& field);
}
