#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

/** Settings files written and read back the way the properties files store
    them on disk: a "PROPERTIES" root with one "VALUE" element per key.
*/
namespace SettingsFileContents
{
    inline void write (const juce::File& file, std::initializer_list<std::pair<juce::String, juce::String>> values)
    {
        juce::XmlElement root ("PROPERTIES");

        for (auto& [name, value] : values)
        {
            auto* e = root.createNewChildElement ("VALUE");
            e->setAttribute ("name", name);
            e->setAttribute ("val", value);
        }

        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (root.writeTo (file));
    }

    /** What the file on disk holds under a key: "<missing>" when it has no such
        value (or no file). XML values are kept as child elements.
    */
    inline juce::String read (const juce::File& file, const juce::String& key)
    {
        if (auto xml = juce::parseXML (file))
        {
            for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
            {
                if (e->getStringAttribute ("name") == key)
                {
                    if (auto* child = e->getFirstChildElement())
                        return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

                    return e->getStringAttribute ("val");
                }
            }
        }

        return "<missing>";
    }
}
