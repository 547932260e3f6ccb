/*
 * Packs a title, a text and a single button into one question for the installed UserPresenter,
 * tied to the parent component; showMessage returns nothing, so callers do not learn how it was
 * closed.
 */
#include "PresenterMessageService.h"

#include "base/UserPresenter.h"

void PresenterMessageService::showMessage (const juce::String& title, const juce::String& text,
                                           const juce::String& buttonText)
{
    UserPresenter::Question question;
    question.title = title;
    question.message = text;
    question.buttons = { buttonText };
    question.associatedComponent = &parent;
    question.outlineColour = juce::Colour (0xff008000);
    question.backgroundColour = juce::Colour (0xff000000);
    question.textColour = juce::Colour (0xffd3d3d3);
    question.escapeButton = -1;
    UserPresenter::get().ask (question);
}
