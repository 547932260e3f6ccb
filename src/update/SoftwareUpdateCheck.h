#pragma once

#include <juce_core/juce_core.h>

/** Asking the maker's server whether a newer version of the program exists.

    The server publishes one small XML document at a fixed path on the host
    named by the "updateServer" setting. The setting holds a host name
    (optionally with a port), which is reached over https, or a full
    "http://" or "https://" origin. Nothing is built in: without the setting
    no request is made.
*/
namespace SoftwareUpdateCheck
{
    /** The settings key that names the update server. */
    inline constexpr const char* serverSettingKey = "updateServer";

    /** Where the document lives on the server. */
    inline constexpr const char* documentPath = "/software/korvelline/update_utility.xml";

    /** The whole request, connection and reading, ends after this long. */
    inline constexpr int defaultTimeoutMs = 5000;

    /** A reply longer than this is not an update document. */
    inline constexpr int maxDocumentBytes = 256 * 1024;

    /** The document's address for a server setting, or an empty URL when the
        setting is empty or names something other than an http(s) host.
    */
    juce::URL addressForServer (const juce::String& serverSetting);

    /** The address from the current settings. */
    juce::URL getUpdateAddress();

    /** True for an absolute http or https URL with a host and no blanks or
        control characters: the only kind of link handed to the browser.
    */
    bool isWebLink (const juce::String& link);

    /** The link a reply's bytes offer: that of a newer installer, when it is a
        web link; empty for anything else, a reply that is no document included.
    */
    juce::String findUpdateLink (const void* reply, size_t size);
}

/** Fetches the update document from the address and returns the download
    link of a version newer than this program's, or an empty text when there
    is none. serverReached tells whether a document was read at all, so that
    an up-to-date program can be told from an unreachable server.

    Blocks the calling thread for the whole request, at most about timeoutMs;
    never call it on the message thread. When the calling thread is a
    juce::Thread that is asked to exit, the request is abandoned.
*/
juce::String fetchUpdateLink (const juce::URL& address, bool& serverReached,
                              int timeoutMs = SoftwareUpdateCheck::defaultTimeoutMs);

/** The same, from the address in the current settings. */
juce::String fetchUpdateLink (bool& serverReached);
