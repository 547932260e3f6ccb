#include "base/GuardedXml.h"

#include <gtest/gtest.h>

namespace
{
    GuardedXml::Report checkText (const std::string& text)
    {
        return GuardedXml::check (text.data(), text.size());
    }

    std::string nested (int depth)
    {
        std::string text;

        for (int i = 0; i < depth; ++i)
            text += "<a>";

        for (int i = 0; i < depth; ++i)
            text += "</a>";

        return text;
    }

    // A processing instruction inside an element followed by text makes
    // JUCE's parser loop for ever (found by fuzz/PatchXmlFuzz).
    const std::string loopingPatch ("<patchlist><?atch name=\"_arm Pa?>d\" formatversion=\"3\"</patchlist>");

    // Reported as looping: raw, and after turning each byte that is not UTF-8
    // into the character of that number.
    const std::string loopingDocument ("<patch name=\"a\"><x\xff<?\xc4\xc0\xc0\xc0?\?>");
    const std::string loopingDocumentAsUtf8 ("<patch name=\"a\"><x\xc3\xbf<?\xc3\x84\xc3\x80\xc3\x80\xc3\x80?\?>");
}

TEST (GuardedXml, WhatJuceAndTheProgramWriteIsRead)
{
    juce::XmlElement root ("PROPERTIES");
    auto* value = root.createNewChildElement ("VALUE");
    value->setAttribute ("name", "masterPatchList");
    auto* patch = value->createNewChildElement ("patch");
    patch->setAttribute ("name", juce::String::fromUTF8 ("Caf\xc3\xa9 <\"&'> \xf0\x9f\x8e\xb8\ttab\r\nline"));
    patch->createNewChildElement ("melody")->addTextElement (juce::String::fromUTF8 ("3c 40 <&> \xc2\xa0"));
    patch->createNewChildElement ("mixerstate")->addTextElement ("VC2!AAAA");

    for (auto& text : { root.toString(), root.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) })
    {
        auto parsed = GuardedXml::parse (text);
        ASSERT_NE (parsed, nullptr) << GuardedXml::check (text.toRawUTF8(), text.getNumBytesAsUTF8()).problem;
        EXPECT_TRUE (parsed->isEquivalentTo (&root, false));
    }

    // Hand-written forms that XML allows.
    for (auto* text : { "\xef\xbb\xbf<a/>",
                        "<?xml version=\"1.0\"?>\n<!-- c --><a x = 'y' >t<![CDATA[<raw>]]>&#x20AC;&#65;<!-- x --><b/></a >\n<?pi after?><!-- end -->\n",
                        "<a:b.c-d _e=\"\"/>",
                        "<a>\xe2\x82\xac</a>" })
        EXPECT_TRUE (checkText (text).passed()) << text << ": " << checkText (text).problem;

    EXPECT_NE (GuardedXml::parse (juce::String::fromUTF8 ("\xef\xbb\xbf<a/>")), nullptr);
    EXPECT_TRUE (checkText (nested (GuardedXml::maxDepth)).passed());
}

TEST (GuardedXml, DocumentsThatWouldHarmTheParserAreRefused)
{
    const std::string cases[] =
    {
        loopingPatch,
        "<a><?pi?></a>",
        loopingDocument,
        loopingDocumentAsUtf8,
        "<a>\xe2\x82",                      // ends inside a character
        "<a>\xe2\x82</a>",                  // a character cut short
        "<a>\xc0\xbc</a>",                  // an overlong '<'
        "<a>\xed\xa0\x80</a>",              // a surrogate
        std::string ("<a>\0</a>", 8),       // JUCE stops at a zero byte
        nested (GuardedXml::maxDepth + 1),
        "<!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/passwd\">]><a>&e;</a>",
        "<a>&e;</a>",                       // an entity that would send JUCE to a DTD
        "<a>&#0;</a>", "<a>&#x110000;</a>", "<a>&#xD800;</a>", "<a>&#99999999999;</a>", "<a>&#;</a>", "<a>&amp</a>",
        "<a><b></a></b>", "<a>", "<a></b>", "</a>", "<a/><b/>", "text", "", "<a b></a>", "<a b=c/>",
        "<a b=\"<\"/>", "<a b=\"1\"c=\"2\"/>", "< a/>", "<1/>", "<a><!x></a>", "<a><!-- open</a>",
        "<a><![CDATA[open</a>", "<?pi", "<a/>trailing", "<a>\xff</a>",
    };

    for (auto& text : cases)
    {
        EXPECT_FALSE (checkText (text).passed()) << juce::String::toHexString (text.data(), (int) text.size());
        EXPECT_EQ (GuardedXml::parse (text.data(), text.size()), nullptr);
    }

    // A String made from bytes keeps them, valid UTF-8 or not.
    auto fromBytes = [] (const std::string& bytes)
    {
        return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
    };

    EXPECT_EQ (GuardedXml::parse (fromBytes (loopingDocument)), nullptr);
    EXPECT_EQ (GuardedXml::parse (fromBytes ("<a x=\"\xe2\x82")), nullptr);
}

TEST (GuardedXml, ReportsWhereTheRootTagEndsAndTheFirstMixedContent)
{
    const std::string text = "<?xml version=\"1.0\"?><R k=\"v\"><V><e>t<f/></e></V><V>text only</V></R>";
    const auto report = checkText (text);

    ASSERT_TRUE (report.passed());
    EXPECT_EQ (report.rootStartTagEnd, text.find ("<V>"));
    EXPECT_EQ (report.mixedContentDepth, 3);

    // Blanks between elements are no text; an entity or CDATA is.
    EXPECT_EQ (checkText ("<R>\n  <V/>\r\n\t<V/></R>").mixedContentDepth, 0);
    EXPECT_EQ (checkText ("<R><V/>&amp;</R>").mixedContentDepth, 1);
    EXPECT_EQ (checkText ("<R><a><![CDATA[]]><b/></a></R>").mixedContentDepth, 2);
}
