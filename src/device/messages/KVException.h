/*
 * Lets a handler of std::exception read the error text as UTF-8, while one that catches this type
 * also gets the numeric code.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <exception>

/** The program's own exception: a numeric code and a message. */
class KVException : public std::exception
{
public:
    KVException (int errorCode, const juce::String& errorMessage)
        : code (errorCode), message (errorMessage), utf8 (errorMessage.toStdString())
    {
    }

    int getCode() const noexcept                    { return code; }
    const juce::String& getMessage() const noexcept { return message; }
    const char* what() const noexcept override      { return utf8.c_str(); }

private:
    int code;
    juce::String message;
    /* Kept as a member because what returns a raw pointer, which must stay valid as long as the
       exception lives. */
    std::string utf8;
};
