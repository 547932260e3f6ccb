/*
 * Checks how a PluginRef is made from a JUCE plug-in description, written to XML, read back, and
 * compared with a candidate description. The helpers supply the input: ref builds short references
 * in which name, format, type and uid vary, and fullDescription builds a well-filled JUCE
 * description. The tests then follow the data out through writeToXml and back through readFromXml,
 * which takes both the pluginRef element and JUCE's own description element. The last test pins
 * down which candidates a held reference accepts.
 */
#include <gtest/gtest.h>

#include "patches/record/PluginRef.h"

namespace
{
    // Vendor and version are the same in each reference built here, so two of them differ just
    // where a case says so. The uid is set separately because setFields does not take it; 0 stands
    // for no uid.
    PluginRef ref (const char* name, const char* format, const char* type, int uid = 0)
    {
        PluginRef r;
        r.setFields (name, format, type, "Vendor", "1.0");
        r.deprecatedUid = uid;
        return r;
    }

    // A field left at its default would look the same whether copied or skipped, so each field set
    // here gets a value other than the default.
    juce::PluginDescription fullDescription()
    {
        juce::PluginDescription d;
        d.name = "Strings";
        d.descriptiveName = "Lush strings";
        d.pluginFormatName = "VST3";
        d.category = "Instrument|Synth";
        d.manufacturerName = "Someone";
        d.version = "2.1";
        d.fileOrIdentifier = "/plugins/Strings.vst3";
        d.lastFileModTime = juce::Time (1234567);
        d.lastInfoUpdateTime = juce::Time (7654321);
        d.deprecatedUid = -42;
        d.uniqueId = 77;
        d.isInstrument = true;
        d.numInputChannels = 2;
        d.numOutputChannels = 4;
        d.hasSharedContainer = true;
        return d;
    }
}

TEST (PluginRef, CopiesADescriptionExceptUpdateTimeAndSharedContainer)
{
    auto d = fullDescription();
    PluginRef r (&d);

    EXPECT_EQ (r.name, d.name);
    EXPECT_EQ (r.descriptiveName, d.descriptiveName);
    EXPECT_EQ (r.pluginFormatName, d.pluginFormatName);
    EXPECT_EQ (r.category, d.category);
    EXPECT_EQ (r.manufacturerName, d.manufacturerName);
    EXPECT_EQ (r.version, d.version);
    EXPECT_EQ (r.fileOrIdentifier, d.fileOrIdentifier);
    EXPECT_EQ (r.lastFileModTime, d.lastFileModTime);
    EXPECT_EQ (r.deprecatedUid, d.deprecatedUid);
    EXPECT_TRUE (r.isInstrument);
    EXPECT_EQ (r.numInputChannels, 2);
    EXPECT_EQ (r.numOutputChannels, 4);
    // The source holds 7654321, so a default time shows that the field was left out rather than
    // copied.
    EXPECT_EQ (r.lastInfoUpdateTime, juce::Time());
    EXPECT_FALSE (r.hasSharedContainer);

    // The cast gives the null a description pointer type, so the same constructor as above is
    // chosen. Null is valid input and gives an empty reference with uid 0.
    PluginRef empty (static_cast<const juce::PluginDescription*> (nullptr));
    EXPECT_FALSE (empty.hasName());
    EXPECT_TRUE (empty.fileOrIdentifier.isEmpty());
    EXPECT_EQ (empty.deprecatedUid, 0);
    EXPECT_FALSE (empty.isInstrument);

    // The full conversion loses nothing.
    PluginRef full (d);
    // Comparing the XML text covers in one go the fields JUCE saves, among them the update time
    // and the shared container flag that the pointer constructor leaves at their defaults.
    EXPECT_EQ (full.createXml()->toString(), d.createXml()->toString());
}

TEST (PluginRef, XmlRoundTrips)
{
    // The cases cover an empty reference, a positive uid, a negative uid with characters that XML
    // must escape, and a uid of 0.
    const PluginRef cases[] = {
        PluginRef(),
        ref ("Strings", "VST3", "Instrument", 123456),
        ref ("Pad \"<&>\"", "VST", "Synth", -987),
        ref ("Hardware Synth Plugin", "Internal", "internal", 0),
    };

    for (auto& original : cases)
    {
        auto xml = original.writeToXml();
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "pluginRef");

        for (auto* attribute : { "name", "format", "type", "vendor", "version" })
            EXPECT_TRUE (xml->hasAttribute (attribute)) << attribute;

        // A uid of 0 is not written, so a missing attribute and 0 mean the same when read back.
        EXPECT_EQ (xml->hasAttribute ("uid"), original.deprecatedUid != 0);
        // Five attributes are written even when their text is empty, as in the first case; a uid
        // such as 123456 makes six. The exact count also catches an attribute that should not be
        // there.
        EXPECT_EQ (xml->getNumAttributes(), original.deprecatedUid != 0 ? 6 : 5);

        // Through text, as patches are stored.
        auto reparsed = juce::parseXML (xml->toString());
        ASSERT_NE (reparsed, nullptr);

        PluginRef back;
        EXPECT_TRUE (back.readFromXml (*reparsed));
        EXPECT_EQ (back.name, original.name);
        EXPECT_EQ (back.pluginFormatName, original.pluginFormatName);
        EXPECT_EQ (back.category, original.category);
        EXPECT_EQ (back.manufacturerName, original.manufacturerName);
        EXPECT_EQ (back.version, original.version);
        EXPECT_EQ (back.deprecatedUid, original.deprecatedUid);
    }

    // The uid is stored as signed decimal text, so a negative one keeps its minus sign.
    auto negative = ref ("X", "VST", "Synth", -5).writeToXml();
    EXPECT_EQ (negative->getStringAttribute ("uid"), "-5");
}

TEST (PluginRef, ReadsTheDescriptionElementOfOlderPatches)
{
    auto d = fullDescription();
    // JUCE writes its own element here, with other attribute names than pluginRef uses, so reading
    // it takes the second path through readFromXml.
    auto xml = d.createXml();

    PluginRef fromPlugin;
    ASSERT_TRUE (fromPlugin.readFromXml (*xml));
    EXPECT_EQ (fromPlugin.name, "Strings");
    EXPECT_EQ (fromPlugin.fileOrIdentifier, "/plugins/Strings.vst3");
    EXPECT_EQ (fromPlugin.deprecatedUid, -42);
    EXPECT_TRUE (fromPlugin.isInstrument);

    // A tag differing in case is still the description element.
    xml->setTagName ("plugin");
    PluginRef lowerCase;
    EXPECT_TRUE (lowerCase.readFromXml (*xml));
    EXPECT_EQ (lowerCase.name, "Strings");

    // "pluginRef" is recognised in any case; anything else goes to the description reader.
    juce::XmlElement upper ("PLUGINREF");
    upper.setAttribute ("name", "Organ");
    upper.setAttribute ("uid", "17");
    PluginRef fromUpper;
    EXPECT_TRUE (fromUpper.readFromXml (upper));
    EXPECT_EQ (fromUpper.name, "Organ");
    // The text is read as decimal; taken as hexadecimal, "17" would give 23.
    EXPECT_EQ (fromUpper.deprecatedUid, 17);
    // A missing attribute reads as empty text and does not make the read fail.
    EXPECT_EQ (fromUpper.pluginFormatName, "");

    juce::XmlElement other ("sound");
    other.setAttribute ("name", "Organ");
    PluginRef fromOther;
    // The element has a usable name attribute, but its tag is neither of the two known ones, so
    // the read answers false and takes nothing from it.
    EXPECT_FALSE (fromOther.readFromXml (other));
    EXPECT_FALSE (fromOther.hasName());
}

TEST (PluginRef, EqualityAndMatching)
{
    // The roles are not interchangeable: a is the candidate description, passed by pointer, and b
    // is the held reference. The Play alias works in one direction, so swapping them changes the
    // answer.
    struct Case { const char* what; PluginRef a; PluginRef b; bool equal; };

    // Names must match exactly, unless both sides share a uid other than 0: "strings" and
    // "Strings" differ until both carry uid 9. A shared uid does not bridge two formats, and
    // neither does the alias. The reversed alias row uses uids 1 and 2, so an equal uid cannot
    // decide it.
    const Case cases[] = {
        { "same name, format and type",        ref ("Strings", "VST3", "Synth"),      ref ("Strings", "VST3", "Synth"),      true },
        { "different names, uid 0",            ref ("Strings", "VST3", "Synth"),      ref ("Brass", "VST3", "Synth"),        false },
        { "same name, other format",           ref ("Strings", "VST", "Synth"),       ref ("Strings", "VST3", "Synth"),      false },
        { "same name, other type",             ref ("Strings", "VST3", "Synth"),      ref ("Strings", "VST3", "Effect"),     false },
        { "names differ in case",              ref ("strings", "VST3", "Synth"),      ref ("Strings", "VST3", "Synth"),      false },
        { "names differ in case, same uid",    ref ("strings", "VST3", "Synth", 9),   ref ("Strings", "VST3", "Synth", 9),   true },
        { "other names, same uid",             ref ("Brass", "VST3", "Synth", 5),     ref ("Strings", "VST3", "Synth", 5),   true },
        { "same uid, other format",            ref ("Brass", "VST", "Synth", 5),      ref ("Strings", "VST3", "Synth", 5),   false },
        { "both uids 0 do not identify",       ref ("Brass", "VST3", "Synth", 0),     ref ("Strings", "VST3", "Synth", 0),   false },
        { "held Play finds play_VST_x64",      ref ("play_VST_x64", "VST", "Synth"),  ref ("Play", "VST", "Synth"),          true },
        { "held play_VST_x64 does not find Play", ref ("Play", "VST", "Synth", 1),    ref ("play_VST_x64", "VST", "Synth", 2), false },
        { "alias still needs the same format", ref ("play_VST_x64", "VST3", "Synth"), ref ("Play", "VST", "Synth"),          false },
        { "vendor and version play no part",   [] { auto r = ref ("Strings", "VST3", "Synth"); r.manufacturerName = "Other"; r.version = "9"; r.fileOrIdentifier = "/x"; return r; }(),
                                               ref ("Strings", "VST3", "Synth"),      true },
    };

    for (auto& c : cases)
    {
        // The operator and matches are two ways to ask the same question, so both are held to the
        // same expected answer.
        EXPECT_EQ (&c.a == c.b, c.equal) << c.what;
        EXPECT_EQ (c.b.matches (&c.a), c.equal) << c.what;
    }

    auto r = ref ("Strings", "VST3", "Synth");
    EXPECT_TRUE (&r == r);
    // A null candidate equals no reference here, whichever of the two forms asks.
    EXPECT_FALSE (static_cast<const juce::PluginDescription*> (nullptr) == r);
    EXPECT_FALSE (r.matches (nullptr));
}
