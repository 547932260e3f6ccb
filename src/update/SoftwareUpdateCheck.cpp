/*
 * Turns the server setting into an address, downloads a document within limits of time and size,
 * and picks a newer installer's link from it. fetchUpdateLink leads the way: readDocument loads
 * and parses, findNewerInstallerLink searches, and linkOfDocument drops what isWebLink refuses.
 * findUpdateLink joins the same path with bytes already at hand. Failures end as an empty link,
 * and only serverReached tells them from a document without a newer version.
 */
#include "SoftwareUpdateCheck.h"
#include "base/AppSettings.h"
#include "base/GuardedXml.h"

namespace
{
    bool isBlankOrControl (juce::juce_wchar c)  { return c <= ' ' || c == 0x7f; }

    bool hasWebScheme (const juce::String& text)
    {
        return text.startsWithIgnoreCase ("http://") || text.startsWithIgnoreCase ("https://");
    }

    /** Abandons the request in progress when the thread that waits for it is
        asked to exit, so that closing a window never waits for a slow server.
    */
    class CancelOnThreadExit final : private juce::Thread::Listener
    {
    public:
        // On a thread not started by JUCE the pointer is null, and nothing can cancel the request
        // early.
        explicit CancelOnThreadExit (juce::WebInputStream& s)
            : stream (s), thread (juce::Thread::getCurrentThread())
        {
            if (thread != nullptr)
                thread->addListener (this);
        }

        ~CancelOnThreadExit() override
        {
            if (thread != nullptr)
                thread->removeListener (this);
        }

        bool exitRequested() const  { return thread != nullptr && thread->threadShouldExit(); }

    private:
        // Called on the thread that asks for the exit, while the waiting thread may be blocked in
        // connect or read.
        void exitSignalSent() override  { stream.cancel(); }

        juce::WebInputStream& stream;
        juce::Thread* thread;
    };

    std::unique_ptr<juce::XmlElement> readDocument (const juce::URL& address, int timeoutMs)
    {
        // Taken before connecting, so connection and reading share it. It is checked between
        // reads, so one slow read can overrun it.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        juce::WebInputStream stream (address, false);
        stream.withConnectionTimeout (timeoutMs);

        // Declared after the stream so that it is destroyed first and stops listening while the
        // stream still exists.
        CancelOnThreadExit cancelGuard (stream);

        // An exit asked for before the listener was added sends no signal to it, hence the direct
        // check.
        if (cancelGuard.exitRequested() || ! stream.connect (nullptr))
            return nullptr;

        if (stream.getStatusCode() < 200 || stream.getStatusCode() > 299)
            return nullptr;

        juce::MemoryOutputStream body;
        char buffer[512];

        while (! stream.isExhausted())
        {
            // The stream's own time-out only catches a stalled server; this one
            // also ends a reply that keeps trickling in.
            if (cancelGuard.exitRequested() || juce::Time::getMillisecondCounterHiRes() > deadline)
                return nullptr;

            auto bytesRead = stream.read (buffer, (int) sizeof (buffer));

            if (bytesRead <= 0)
                break;

            body.write (buffer, (size_t) bytesRead);

            // Checked after each block, so at most 512 bytes beyond the limit are ever held.
            if (body.getDataSize() > (size_t) SoftwareUpdateCheck::maxDocumentBytes)
                return nullptr;
        }

        // An error or a cancelled read also ends the loop, and a partial body must not be parsed.
        if (stream.isError() || cancelGuard.exitRequested())
            return nullptr;

        return GuardedXml::parse (body.getData(), body.getDataSize());
    }

    juce::XmlElement* firstChildElementOf (const juce::XmlElement& element)
    {
        for (auto* child : element.getChildIterator())
            if (! child->isTextElement())
                return child;

        return nullptr;
    }

    juce::String findNewerInstallerLink (const juce::XmlElement& document)
    {
        juce::String link;

        for (auto* entry : document.getChildIterator())
        {
            if (entry->isTextElement() || ! entry->getTagName().equalsIgnoreCase ("win"))
                continue;

            auto* installer = firstChildElementOf (*entry);

            // Ends the whole search, unlike the skip above; a link found in an earlier entry is
            // kept.
            if (installer == nullptr || installer->getTagName() != "installer")
                break;

            // A later entry that is also newer replaces the link, so the last one wins.
            if (compareVersions (installer->getStringAttribute ("version"), KV_APP_VERSION) == 1)
                link = installer->getStringAttribute ("link");
        }

        return link;
    }

    // Only a web address ever reaches the browser; anything else is no update.
    juce::String linkOfDocument (const juce::XmlElement& document)
    {
        auto link = findNewerInstallerLink (document);
        return SoftwareUpdateCheck::isWebLink (link) ? link : juce::String();
    }
}

//==============================================================================
namespace SoftwareUpdateCheck
{
    bool isWebLink (const juce::String& link)
    {
        for (auto c : link)
            if (isBlankOrControl (c))
                return false;

        return hasWebScheme (link) && juce::URL (link).getDomain().isNotEmpty();
    }

    juce::URL addressForServer (const juce::String& serverSetting)
    {
        auto server = serverSetting.trim();

        // documentPath begins with its own slash.
        while (server.endsWithChar ('/'))
            server = server.dropLastCharacters (1);

        if (! server.contains ("://"))
            server = "https://" + server;
        else if (! hasWebScheme (server))
            return {};

        // The setting names a host and perhaps a port, nothing more.
        auto host = server.fromFirstOccurrenceOf ("://", false, false);

        if (host.isEmpty() || ! host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]"))
            return {};

        return juce::URL (server + documentPath);
    }

    juce::String findUpdateLink (const void* reply, size_t size)
    {
        auto document = GuardedXml::parse (reply, size);
        return document != nullptr ? linkOfDocument (*document) : juce::String();
    }

    juce::URL getUpdateAddress()
    {
        return addressForServer (AppSettings::getInstance()->getValue (serverSettingKey));
    }
}

//==============================================================================
juce::String fetchUpdateLink (const juce::URL& address, bool& serverReached, int timeoutMs)
{
    // Set first, so an empty address also reports false.
    serverReached = false;

    if (address.isEmpty())
        return {};

    auto document = readDocument (address, timeoutMs);
    // True for any document that parses, even one that offers no link.
    serverReached = document != nullptr;

    if (document == nullptr)
        return {};

    return linkOfDocument (*document);
}

juce::String fetchUpdateLink (bool& serverReached)
{
    return fetchUpdateLink (SoftwareUpdateCheck::getUpdateAddress(), serverReached);
}
