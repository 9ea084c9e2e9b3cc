/*
 * Checks that the safe XML entry points return a document for well-formed input within the limits
 * and null for everything they refuse. Text, raw bytes with a length, and files each have their
 * own call, and a refusal shows only as that null. Tests that go on to read the document therefore
 * assert it is non-null first. The limits come from the header's constants, so the boundary cases
 * move with them.
 */
#include "common/SafeXml.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
TEST (SafeXml, ParsesOrdinaryXml)
{
    auto xml = cskl::parseXmlSafely ("<Preset name=\"A\"><Param id=\"x\" value=\"1\"/></Preset>");
    ASSERT_NE (xml, nullptr);
    // The root is "Preset", so this match holds only if case is ignored.
    EXPECT_TRUE (cskl::tagNameIs (*xml, "preset"));
    EXPECT_FALSE (cskl::tagNameIs (*xml, "Other"));
}

TEST (SafeXml, RefusesDoctypeInAnyCase)
{
    EXPECT_EQ (cskl::parseXmlSafely ("<!DOCTYPE x [<!ENTITY a \"b\">]><x>&a;</x>"), nullptr);
    // The doctype follows an XML declaration and a newline, so looking only at the start of the
    // text would miss it.
    EXPECT_EQ (cskl::parseXmlSafely ("<?xml version=\"1.0\"?>\n<!doctype x><x/>"), nullptr);
}

TEST (SafeXml, RefusesOversizeInput)
{
    juce::String big ("<x a=\"");
    // The value alone fills the limit at one byte per character; the 9 bytes of markup around it
    // put the text over.
    big << juce::String::repeatedString ("y", (int) cskl::maxXmlBytes) << "\"/>";
    EXPECT_EQ (cskl::parseXmlSafely (big), nullptr);
    EXPECT_EQ (cskl::parseXmlSafely (big.toRawUTF8(), big.getNumBytesAsUTF8()), nullptr);
}

// The parser is recursive: nesting deep enough would overflow the stack.
TEST (SafeXml, RefusesNestingBeyondTheDepthLimitAndKeepsEverythingElse)
{
    // A ">" inside a quoted value does not end the tag, so the depth count has to skip quoted
    // text.
    const auto nested = [] (int depth, const juce::String& inside = {})
    {
        return juce::String::repeatedString ("<a x=\"1>2\">", depth) + inside + juce::String::repeatedString ("</a>", depth);
    };
    // The limit is inclusive: exactly maxXmlDepth open elements parse, one more is refused.
    EXPECT_NE (cskl::parseXmlSafely (nested (cskl::maxXmlDepth)), nullptr);
    EXPECT_EQ (cskl::parseXmlSafely (nested (cskl::maxXmlDepth + 1)), nullptr);
    EXPECT_EQ (cskl::parseXmlSafely (juce::String::repeatedString ("<a>", 1000000)), nullptr) << "never closed";

    // Self-closing tags, comments, CDATA and declarations do not nest.
    const auto flat = "<?xml version=\"1.0\"?><r>" + juce::String::repeatedString ("<b/><!-- <c> --><![CDATA[<d>]]>", 1000) + "</r>";
    const auto xml = cskl::parseXmlSafely (flat);
    ASSERT_NE (xml, nullptr);
    int elements = 0;
    // CDATA text also comes back as child nodes, so children are counted by tag name.
    for (auto* child : xml->getChildIterator())
        elements += child->getTagName() == "b" ? 1 : 0;
    EXPECT_EQ (elements, 1000);
}

TEST (SafeXml, RefusesGarbageAndEmptyBlobs)
{
    EXPECT_EQ (cskl::parseXmlSafely (nullptr, 0), nullptr);
    const char garbage[] = { '\x01', '\x02', '<', '\x7f' };
    // The array has no terminating zero, so only the size passed bounds the read.
    EXPECT_EQ (cskl::parseXmlSafely (garbage, sizeof (garbage)), nullptr);
}

// Regression: a text cut off inside the root's start tag was read as an empty root element.
TEST (SafeXml, RefusesTextCutOffInsideTheRootTag)
{
    for (const char* cut : { "<State", "<State program=\"2\"", "<State program=\"2\" name=\"a\" " })
        EXPECT_EQ (cskl::parseXmlSafely (juce::String (cut)), nullptr) << cut;

    const char withTerminator[] = "<State program=\"2\"/>\n";
    // sizeof counts the terminating zero, so the blob is 22 bytes for 21 characters of text and
    // must still parse.
    EXPECT_NE (cskl::parseXmlSafely (withTerminator, sizeof (withTerminator)), nullptr);
}

class SafeXmlFile : public cskl::test::TempHomeTest {};

TEST_F (SafeXmlFile, ReadsRegularFilesOnly)
{
    auto file = tempHome.home().getChildFile ("p.xml");
    ASSERT_TRUE (file.replaceWithText ("<P/>"));
    EXPECT_NE (cskl::parseXmlFileSafely (file), nullptr);

    auto link = tempHome.home().getChildFile ("link.xml");
    ASSERT_TRUE (file.createSymbolicLink (link, true));
    // The link's target has just parsed, so the refusal is due to the link and not the content.
    EXPECT_EQ (cskl::parseXmlFileSafely (link), nullptr);
    EXPECT_EQ (cskl::parseXmlFileSafely (tempHome.home()), nullptr);
    EXPECT_EQ (cskl::parseXmlFileSafely (tempHome.home().getChildFile ("missing.xml")), nullptr);
}
} // namespace
