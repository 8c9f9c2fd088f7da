/*
 * Exercises an XML document held in memory and driven through one cursor: it is created with
 * NewDocument or parsed with LoadFromString, walked with EnterChild, FirstChild, NextSibling and
 * Parent, and checked through readers, writers and the text SaveToString gives. Value readers and
 * writers work on children or attributes of the element under the cursor and leave it where it is,
 * while AppendChild and the walking calls move it. The cursor is therefore the state shared by the
 * steps of a test, and each step relies on where the one before left it. A saved base limits how
 * far Parent climbs, and without a document the calls answer false, an empty text or the caller's
 * default.
 */
#include "eye/EyeXMLInterface.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{
// A document parsed from text; cursor on the root.
void Parse(EyeXMLInterface& xml, const std::string& strText)
{
    // A fatal assertion leaves only this helper, so a caller goes on after a failed parse. The
    // streamed text tells which input failed.
    ASSERT_TRUE(xml.LoadFromString(strText)) << strText;
}
} // namespace

// The saved text is compared whole, so the order of declaration, comment and root, the tab indent
// and the final newline are all fixed by this test.
TEST(XmlDocumentTest, NewDocumentWritesDeclarationCommentAndRoot)
{
    EyeXMLInterface xml;
    xml.NewDocument("Grovix", "a comment");
    EXPECT_TRUE(xml.IsValid());
    EXPECT_EQ(xml.GetName(), "Grovix");
    EXPECT_EQ(xml.GetBaseName(), "Grovix");
    // The cursor is on the new root after NewDocument, so the value becomes a child of Grovix
    // without any walking.
    xml.WriteInt("A", 1);
    EXPECT_EQ(xml.SaveToString(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                                  "<!--a comment-->\n"
                                  "<Grovix>\n"
                                  "\t<A>1</A>\n"
                                  "</Grovix>\n");

    // No comment node for an empty comment; a second NewDocument starts over.
    xml.NewDocument("Other", "");
    EXPECT_EQ(xml.SaveToString(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                                  "<Other />\n");
}

// AppendChild moves the cursor into the new element and WriteString or WriteBool does not, so each
// AppendChild needs one Parent before anything can be written a level higher.
TEST(XmlDocumentTest, WritersAppendToTheCursorAndNestWithTabs)
{
    EyeXMLInterface xml;
    xml.NewDocument("Root", "");
    ASSERT_TRUE(xml.AppendChild("Outer"));
    EXPECT_EQ(xml.GetName(), "Outer");
    // The attribute goes to Outer, where AppendChild has just put the cursor. Once Inner is
    // appended the same call would mark Inner.
    EXPECT_TRUE(xml.WriteStringAttribute("Kind", "x"));
    ASSERT_TRUE(xml.AppendChild("Inner"));
    EXPECT_TRUE(xml.WriteBool("Flag", true));
    EXPECT_EQ(xml.GetName(), "Inner") << "a value writer must not move the cursor";
    // Back on Outer, so that Empty becomes a sibling of Inner and comes after it in the saved
    // text.
    EXPECT_TRUE(xml.Parent());
    EXPECT_TRUE(xml.WriteString("Empty", ""));
    EXPECT_TRUE(xml.Parent());
    // The two steps before went from Inner to Outer and from Outer to Root. This third one has
    // nowhere to go and must say so.
    EXPECT_FALSE(xml.Parent()) << "the root is the top without a base";
    EXPECT_EQ(xml.SaveToString(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                                  "<Root>\n"
                                  "\t<Outer Kind=\"x\">\n"
                                  "\t\t<Inner>\n"
                                  "\t\t\t<Flag>true</Flag>\n"
                                  "\t\t</Inner>\n"
                                  "\t\t<Empty />\n"
                                  "\t</Outer>\n"
                                  "</Root>\n");
}

TEST(XmlDocumentTest, CursorWalksChildrenAndSiblings)
{
    EyeXMLInterface xml;
    // Two elements are named b, and only the second carries an id, which makes it possible to tell
    // them apart.
    Parse(xml, "<R><a/><b><x/></b><b id='2'/><c/></R>");
    EXPECT_EQ(xml.GetName(), "R");

    // EnterChild takes the first element of exactly that name.
    ASSERT_TRUE(xml.EnterChild("b"));
    // The default -1 proves that the first b was entered, since the second one would answer 2.
    EXPECT_EQ(xml.ReadIntAttribute("id", -1), -1);
    ASSERT_TRUE(xml.Parent());
    EXPECT_FALSE(xml.EnterChild("B")) << "names are case-sensitive";
    EXPECT_FALSE(xml.EnterChild("missing"));
    EXPECT_EQ(xml.GetName(), "R") << "a failed EnterChild leaves the cursor";

    std::string strOrder;
    ASSERT_TRUE(xml.FirstChild());
    // FirstChild already stands on an element, so its name has to be taken before the first step.
    // A plain while loop would lose the a; this one collects a, b, b, c.
    do
        strOrder += xml.GetName();
    while (xml.NextSibling());
    EXPECT_EQ(strOrder, "abbc");
    EXPECT_EQ(xml.GetName(), "c") << "a failed NextSibling leaves the cursor";
    // The cursor still rests on c, and EnterChild searches only below the cursor, so it must go
    // back to R before a can be found.
    ASSERT_TRUE(xml.Parent());

    ASSERT_TRUE(xml.EnterChild("a"));
    // An element without children refuses FirstChild and keeps the cursor on itself.
    EXPECT_FALSE(xml.FirstChild());
    EXPECT_EQ(xml.GetName(), "a");
}

// Siblings after the cursor are counted, text nodes too (the nodes NextSibling visits), without moving
// it.
TEST(XmlDocumentTest, CountNextSiblingsCountsTheNodesAfterTheCursor)
{
    EyeXMLInterface xml;
    // The root has four direct nodes: a, the text, b and d. From a the count is 3, and x and y do
    // not add to it because they lie inside b.
    Parse(xml, "<R><a/>text<b><x/><y/></b><d/></R>");
    EXPECT_EQ(xml.CountNextSiblings(), 0u) << "the root has no siblings";
    ASSERT_TRUE(xml.FirstChild());
    const size_t anExpected[] = {3, 2, 1, 0};
    for (size_t nExpected : anExpected)
    {
        // The name is taken from the document instead of being spelled out, because the second
        // stop is a text node and not an element.
        const std::string strName = xml.GetName();
        EXPECT_EQ(xml.CountNextSiblings(), nExpected) << strName;
        EXPECT_EQ(xml.GetName(), strName) << "the count leaves the cursor";
        // The result is not needed: on the last pass the cursor is on d, the step fails and the
        // loop ends anyway.
        xml.NextSibling();
    }
    // An object that never had a document counts 0, like a node with no siblings.
    EyeXMLInterface xmlEmpty;
    EXPECT_EQ(xmlEmpty.CountNextSiblings(), 0u);
}

TEST(XmlDocumentTest, ReadListItemsVisitsNamedItemsAndRestoresTheCursor)
{
    EyeXMLInterface xml;
    // R sits below the document element, so that a cursor left one level off would show.
    Parse(xml, "<Doc><R><List><Item v='1'/><Other v='9'/><Item v='2'><Item v='7'/></Item></List>"
               "<Empty/><List><Item v='5'/></List></R></Doc>");
    // The lists are children of R, so ReadListItems has to be called with the cursor here.
    ASSERT_TRUE(xml.EnterChild("R"));

    struct SCase
    {
        const char* szList;
        std::string strRead;
    };
    // Only the first list of that name counts; nested items of the same name are not visited.
    const SCase aCases[] = {{"List", "12"}, {"Empty", ""}, {"Missing", ""}};
    // For List the reads give 1 and 2. The 9 belongs to an element of another name, the 7 to an
    // Item inside an Item, and the 5 to the second List. An empty and a missing list both run the
    // callback zero times.
    for (const SCase& c : aCases)
    {
        std::string strRead;
        // The callback runs with the cursor on the current item, so an attribute read inside it
        // answers for that item. An item without v would add a question mark to the result.
        xml.ReadListItems(c.szList, "Item", [&]() { strRead += xml.ReadStringAttribute("v", "?"); });
        EXPECT_EQ(strRead, c.strRead) << c.szList;
        // The cursor must be back on R after each call, also when the list is missing, or the next
        // case would search in the wrong place.
        EXPECT_EQ(xml.GetName(), "R") << c.szList;
    }
}

TEST(XmlDocumentTest, BaseBoundsParentAndIsKeptUntilCleared)
{
    EyeXMLInterface xml;
    Parse(xml, "<R><Extra><Own><Deep/></Own></Extra></R>");
    ASSERT_TRUE(xml.EnterChild("Extra"));
    // The base is the element under the cursor at the time of the call, here Extra.
    xml.SetBase();
    EXPECT_EQ(xml.GetBaseName(), "Extra");
    ASSERT_TRUE(xml.EnterChild("Own"));
    xml.SetBase(); // a saved base is never replaced
    EXPECT_EQ(xml.GetBaseName(), "Extra");
    ASSERT_TRUE(xml.EnterChild("Deep"));

    // Two steps lead from Deep through Own to Extra. The base itself can still be reached; only
    // the step beyond it is refused.
    EXPECT_TRUE(xml.Parent());
    EXPECT_TRUE(xml.Parent());
    EXPECT_EQ(xml.GetName(), "Extra");
    EXPECT_FALSE(xml.Parent()) << "Parent stops at the saved base";
    EXPECT_EQ(xml.GetName(), "Extra");

    // The cursor goes two levels down again, so that GoToBase has to cover more than a single
    // Parent step would.
    ASSERT_TRUE(xml.EnterChild("Own"));
    ASSERT_TRUE(xml.EnterChild("Deep"));
    EXPECT_TRUE(xml.GoToBase());
    EXPECT_EQ(xml.GetName(), "Extra");

    // ClearBase is called from below the base, which makes its move of the cursor visible.
    ASSERT_TRUE(xml.EnterChild("Own"));
    xml.ClearBase();
    EXPECT_EQ(xml.GetName(), "Extra") << "ClearBase returns the cursor to the base";
    EXPECT_EQ(xml.GetBaseName(), "R");
    // With the base gone, the step from Extra to R that failed before is allowed.
    EXPECT_TRUE(xml.Parent());
    EXPECT_EQ(xml.GetName(), "R");

    // Without a base GoToBase goes to the root; ClearBase does nothing.
    ASSERT_TRUE(xml.EnterChild("Extra"));
    // No base is set any more, so this call has nothing to return to and the cursor stays on Extra
    // instead of jumping to R.
    xml.ClearBase();
    EXPECT_EQ(xml.GetName(), "Extra");
    EXPECT_TRUE(xml.GoToBase());
    EXPECT_EQ(xml.GetName(), "R");
}

TEST(XmlDocumentTest, ParentNeverLeavesTheDocumentElement)
{
    // A base saved below the cursor's path leaves the root as the one limit left.
    EyeXMLInterface xml;
    Parse(xml, "<R><A/><B/></R>");
    ASSERT_TRUE(xml.EnterChild("A"));
    xml.SetBase();
    // The cursor goes sideways from A to B. The base A is not among the ancestors of B, so
    // climbing from B never meets it.
    ASSERT_TRUE(xml.NextSibling());
    EXPECT_TRUE(xml.Parent());
    EXPECT_EQ(xml.GetName(), "R");
    // Stopping only at the base would let the cursor climb out of R here, which is why the
    // document element is a limit of its own.
    EXPECT_FALSE(xml.Parent());
    EXPECT_EQ(xml.GetName(), "R");
}

TEST(XmlDocumentTest, GetTextAndClear)
{
    EyeXMLInterface xml;
    // T holds an entity, E no text at all and C a CDATA section, the three ways an element's text
    // is read below.
    Parse(xml, "<R><T>hello &amp; bye</T><E/><C><![CDATA[a<b]]></C></R>");
    ASSERT_TRUE(xml.EnterChild("T"));
    EXPECT_EQ(xml.GetText(), "hello & bye");
    ASSERT_TRUE(xml.Parent());
    ASSERT_TRUE(xml.EnterChild("E"));
    // An element without text answers the empty string, just as a document without an element
    // does.
    EXPECT_EQ(xml.GetText(), "");
    ASSERT_TRUE(xml.Parent());
    // ReadString looks up C below R, so the cursor does not have to enter it.
    EXPECT_EQ(xml.ReadString("C", "?"), "a<b") << "CDATA is kept";

    // Clear drops the document and the cursor with it, after which a name and a saved text are
    // empty instead of stale.
    xml.Clear();
    EXPECT_FALSE(xml.IsValid());
    EXPECT_EQ(xml.GetName(), "");
    EXPECT_EQ(xml.SaveToString(), "");
}

// The derived class is used so that its flag is covered along with the inherited calls. Any call
// may come before a document exists, so none may follow a cursor that is not there.
TEST(XmlDocumentTest, EveryOperationIsInertWithoutADocument)
{
    EyeMasterXMLInterface xml;
    EXPECT_FALSE(xml.IsValid());
    EXPECT_FALSE(xml.SkipsGeneratedData());
    EXPECT_FALSE(xml.AppendChild("a"));
    EXPECT_FALSE(xml.EnterChild("a"));
    EXPECT_FALSE(xml.FirstChild());
    EXPECT_FALSE(xml.NextSibling());
    EXPECT_FALSE(xml.Parent());
    EXPECT_FALSE(xml.GoToBase());
    // Setting a base without a cursor saves nothing, and clearing it afterwards has no effect, as
    // the empty base name below shows.
    xml.SetBase();
    xml.ClearBase();
    EXPECT_EQ(xml.GetName(), "");
    EXPECT_EQ(xml.GetText(), "");
    EXPECT_EQ(xml.GetBaseName(), "");

    EXPECT_FALSE(xml.WriteBool("a", true));
    EXPECT_FALSE(xml.WriteInt("a", 1));
    EXPECT_FALSE(xml.WriteFloat("a", 1));
    EXPECT_FALSE(xml.WriteDouble("a", 1));
    EXPECT_FALSE(xml.WriteString("a", "x"));
    const unsigned char abData[2] = {1, 2};
    EXPECT_FALSE(xml.WriteBinary("a", abData, 2));
    EXPECT_FALSE(xml.WriteBoolAttribute("a", true));
    EXPECT_FALSE(xml.WriteIntAttribute("a", 1));
    EXPECT_FALSE(xml.WriteFloatAttribute("a", 1));
    EXPECT_FALSE(xml.WriteStringAttribute("a", "x"));

    // Each default differs from what an empty element would give (false, 0 or an empty text), so a
    // missing document is answered as a missing value and not as an empty one.
    EXPECT_TRUE(xml.ReadBool("a", true));
    EXPECT_EQ(xml.ReadInt("a", 7), 7);
    EXPECT_EQ(xml.ReadFloat("a", 2.5f), 2.5f);
    EXPECT_EQ(xml.ReadDouble("a", 3.5), 3.5);
    EXPECT_EQ(xml.ReadString("a", "d"), "d");
    // The buffer is filled beforehand to show that a failed ReadBinary leaves the caller's bytes
    // alone.
    unsigned char abOut[2] = {9, 9};
    EXPECT_FALSE(xml.ReadBinary("a", abOut, 2));
    EXPECT_EQ(abOut[0], 9);
    // A missing value has length -1, which keeps it apart from a length of zero.
    EXPECT_EQ(xml.GetBinaryLength("a"), -1);
    EXPECT_TRUE(xml.ReadBoolAttribute("a", true));
    EXPECT_EQ(xml.ReadIntAttribute("a", 7), 7);
    EXPECT_EQ(xml.ReadFloatAttribute("a", 2.5f), 2.5f);
    EXPECT_EQ(xml.ReadStringAttribute("a", "d"), "d");

    EXPECT_EQ(xml.SaveToString(), "");
    // The size starts at a wrong figure, so the 0 below has to come from the call. A caller can
    // rely on it together with the null pointer.
    int nSize = 99;
    EXPECT_EQ(xml.SaveToCompressedBuffer(nSize), nullptr);
    EXPECT_EQ(nSize, 0);
}

TEST(XmlDocumentTest, MissingValuesGiveTheDefaultAndEmptyOnesZero)
{
    EyeXMLInterface xml;
    // The document holds a missing, an empty and a filled value side by side: the default is for
    // the missing one alone.
    Parse(xml, "<R a='' b='5'><Empty/><Int>5</Int></R>");
    // Missing: the default.
    EXPECT_TRUE(xml.ReadBool("Missing", true));
    EXPECT_EQ(xml.ReadInt("Missing", -3), -3);
    EXPECT_EQ(xml.ReadFloat("Missing", 1.5f), 1.5f);
    EXPECT_EQ(xml.ReadDouble("Missing", 2.5), 2.5);
    // The default comes back character for character; its ampersands are not treated as entities.
    EXPECT_EQ(xml.ReadString("Missing", "&$UNKNOWN&$"), "&$UNKNOWN&$");
    // Present without text: 0, false, empty.
    EXPECT_FALSE(xml.ReadBool("Empty", true));
    // The default is -3, so the 0 can only come from the element that is present but empty.
    EXPECT_EQ(xml.ReadInt("Empty", -3), 0);
    EXPECT_EQ(xml.ReadFloat("Empty", 1.5f), 0.0f);
    EXPECT_EQ(xml.ReadDouble("Empty", 2.5), 0.0);
    EXPECT_EQ(xml.ReadString("Empty", "default"), "");
    // Attributes follow the same rules.
    EXPECT_EQ(xml.ReadIntAttribute("a", 4), 0);
    EXPECT_EQ(xml.ReadStringAttribute("a", "d"), "");
    EXPECT_EQ(xml.ReadStringAttribute("missing", "d"), "d");
    EXPECT_FALSE(xml.ReadBoolAttribute("a", true));
    EXPECT_TRUE(xml.ReadBoolAttribute("missing", true));
    EXPECT_EQ(xml.ReadFloatAttribute("b", 0.0f), 5.0f);
    // Only child elements of the cursor count, not deeper ones.
    EXPECT_EQ(xml.ReadInt("Int", -1), 5);
    // The same lookup now starts at Empty. Int is its sibling and not its child, so it counts as
    // missing.
    ASSERT_TRUE(xml.EnterChild("Empty"));
    EXPECT_EQ(xml.ReadInt("Int", -1), -1);
}

// Writers add without looking for an earlier value of the same name, and readers stop at the first
// match. A second write therefore does not change what is read.
TEST(XmlDocumentTest, FirstOfSeveralElementsOrAttributesIsRead)
{
    EyeXMLInterface xml;
    xml.NewDocument("R", "");
    xml.WriteInt("V", 1);
    xml.WriteInt("V", 2);
    // A second attribute of the same name is appended, not replaced.
    xml.WriteIntAttribute("A", 10);
    xml.WriteIntAttribute("A", 20);
    EXPECT_EQ(xml.ReadInt("V", 0), 1);
    EXPECT_EQ(xml.ReadIntAttribute("A", 0), 10);
    // Both attributes stay in the text in the order of writing, although only the first can be
    // read by name.
    EXPECT_NE(xml.SaveToString().find("<R A=\"10\" A=\"20\">"), std::string::npos) << xml.SaveToString();
}

// The one-pass readers answer what one lookup per name answers, whatever the elements' order: the
// first element of a name, empty text for an empty one, null or the default for a missing one, and
// nothing from deeper elements.
TEST(XmlDocumentTest, OnePassReadersAgreeWithOneLookupPerName)
{
    // The slot of a name in this array is also the slot of its answer in the text and value
    // arrays, so all three must have the same length.
    const char* const aszNames[] = {"X", "Y", "TangentX", "TangentY", "Length"};
    // In the third record Y is 2, the first of two, and X is the empty element: neither the 5
    // nested in Other nor the later 4 may take its place.
    const std::string astrRecords[] = {
        "<P><X>1.5</X><Y>-2</Y><TangentX>0.25</TangentX><TangentY>3e-3</TangentY><Length>7</Length></P>",
        "<P><Length>7</Length><TangentY>1</TangentY><Y>2</Y><X>3</X></P>",
        "<P><Y>2</Y><Y>9</Y><X/><Other><X>5</X></Other><X>4</X></P>",
        "<P><Other>1</Other><TangentX> 0.5 </TangentX>text<TangentX>8</TangentX></P>",
        // Names left out and a later name first: the search after the last name found wraps around.
        "<P><TangentY>1</TangentY><Length>2</Length><X>3</X><TangentX>4</TangentX><Y>5</Y></P>",
        "<P/>",
    };
    for (const std::string& strRecord : astrRecords)
    {
        EyeXMLInterface xml;
        Parse(xml, strRecord);
        const char* aszTexts[5];
        xml.FindChildTexts(aszNames, aszTexts, 5);
        // ReadFloats takes its defaults from the array it fills. They differ per slot, so an
        // answer put into the wrong slot shows.
        float afValues[] = {-1.0f, -2.0f, -3.0f, -4.0f, -5.0f};
        xml.ReadFloats(aszNames, afValues, 5);
        for (size_t i = 0; i < 5; ++i)
        {
            // The default is a text that no record contains, which separates a missing element
            // from an empty one; an empty default could not.
            const std::string strOne = xml.ReadString(aszNames[i], "&$UNKNOWN&$");
            if (strOne == "&$UNKNOWN&$")
                EXPECT_EQ(aszTexts[i], nullptr) << strRecord << " " << aszNames[i];
            else
            {
                // The check has to be fatal, because the next line builds a string from the
                // pointer.
                ASSERT_NE(aszTexts[i], nullptr) << strRecord << " " << aszNames[i];
                EXPECT_EQ(std::string(aszTexts[i]), strOne) << strRecord << " " << aszNames[i];
            }
            // The default is rebuilt from the index to match the array above: for i = 2 it is -1 -
            // 2 = -3.
            EXPECT_EQ(afValues[i], xml.ReadFloat(aszNames[i], -1.0f - static_cast<float>(i)))
                << strRecord << " " << aszNames[i];
        }
    }
    // Without a document nothing is found and the defaults stay.
    EyeXMLInterface xmlEmpty;
    // The slots start out filled, so the nulls found below must have been written by the call.
    const char* aszTexts[5] = {"a", "b", "c", "d", "e"};
    xmlEmpty.FindChildTexts(aszNames, aszTexts, 5);
    for (const char* szText : aszTexts)
        EXPECT_EQ(szText, nullptr);
    float afValues[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    xmlEmpty.ReadFloats(aszNames, afValues, 5);
    EXPECT_EQ(afValues[4], 5.0f);
}

// The text converters answer what the typed readers answer for a present element with that text.
TEST(XmlDocumentTest, TextConvertersFollowTheReadersRules)
{
    // The texts include an empty one, leading space, an exponent, a hexadecimal form, words, and
    // 2147483648, which is one more than the largest 32-bit int.
    for (const char* szText : {"", "1.5", " 7", "-3e2", "0x1F", "2147483648", "true", "TRUE", "abc", "0.1"})
    {
        EyeXMLInterface xml;
        xml.NewDocument("R", "");
        xml.WriteString("V", szText);
        const char* const aszNames[] = {"V"};
        const char* aszTexts[1];
        // The text is fetched from the document instead of using the literal, so converter and
        // reader work on the same stored value.
        xml.FindChildTexts(aszNames, aszTexts, 1);
        ASSERT_NE(aszTexts[0], nullptr) << szText;
        // The converters are static and need no document. Their answer is compared with the
        // reader's and not with a fixed figure, so this holds the two in step without stating the
        // value itself.
        EXPECT_EQ(EyeXMLInterface::TextToBool(aszTexts[0]), xml.ReadBool("V", true)) << szText;
        EXPECT_EQ(EyeXMLInterface::TextToInt(aszTexts[0]), xml.ReadInt("V", -1)) << szText;
        EXPECT_EQ(EyeXMLInterface::TextToFloat(aszTexts[0]), xml.ReadFloat("V", -1.0f)) << szText;
        EXPECT_EQ(EyeXMLInterface::TextToDouble(aszTexts[0]), xml.ReadDouble("V", -1.0)) << szText;
    }
}

TEST(XmlDocumentTest, ValuesAreReadBackInMemory)
{
    EyeXMLInterface xml;
    // The document is read again without being saved, so this covers storing and reading values
    // but no parser.
    xml.NewDocument("R", "");
    xml.WriteBool("B", true);
    xml.WriteInt("I", INT_MIN);
    xml.WriteFloat("F", -1.25f);
    xml.WriteDouble("D", 1e300);
    xml.WriteString("S", "<&'\">");
    // Elements have capital names and attributes small ones, so a reader that looked in the wrong
    // place would find nothing.
    xml.WriteBoolAttribute("b", false);
    xml.WriteIntAttribute("i", INT_MAX);
    xml.WriteFloatAttribute("f", 3.0e-20f);
    xml.WriteStringAttribute("s", "a \"q\" & b");
    EXPECT_TRUE(xml.ReadBool("B", false));
    EXPECT_EQ(xml.ReadInt("I", 0), INT_MIN);
    EXPECT_EQ(xml.ReadFloat("F", 0), -1.25f);
    EXPECT_EQ(xml.ReadDouble("D", 0), 1e300);
    EXPECT_EQ(xml.ReadString("S", ""), "<&'\">");
    EXPECT_FALSE(xml.ReadBoolAttribute("b", true));
    EXPECT_EQ(xml.ReadIntAttribute("i", 0), INT_MAX);
    // Comparing with == asks for the exact float, so the stored text must carry enough digits to
    // give 3.0e-20f back.
    EXPECT_EQ(xml.ReadFloatAttribute("f", 0), 3.0e-20f);
    EXPECT_EQ(xml.ReadStringAttribute("s", ""), "a \"q\" & b");
}

TEST(XmlDocumentTest, SmartSaveFlagIsKeptForItsReaders)
{
    EyeMasterXMLInterface xml;
    EXPECT_FALSE(xml.SkipsGeneratedData());
    // The flag is set before the document is made, because the test is whether NewDocument and
    // Clear leave it alone.
    xml.SetSkipsGeneratedData(true);
    xml.NewDocument("R", "");
    EXPECT_TRUE(xml.SkipsGeneratedData()) << "the document never touches the flag";
    xml.Clear();
    EXPECT_TRUE(xml.SkipsGeneratedData());
}

TEST(XmlDocumentTest, EscapeReplacesTheFiveCharactersEverywhere)
{
    // An ampersand is replaced once only: the one that begins &lt; in the result is not escaped
    // again.
    EXPECT_EQ(EyeXMLEscape("a<b & \"c\" > 'd'"), "a&lt;b &amp; &quot;c&quot; &gt; &apos;d&apos;");
    EXPECT_EQ(EyeXMLEscape("&&"), "&amp;&amp;");
    EXPECT_EQ(EyeXMLEscape("plain text"), "plain text");
    // The length is given because the literal has a NUL inside: two letters, the NUL and three
    // more characters make 6. Without it the string would already end at ab and the case would
    // test nothing.
    EXPECT_EQ(EyeXMLEscape(std::string("ab\0<cd", 6)), "ab") << "the text ends at its first NUL";
    EXPECT_EQ(EyeXMLEscape(""), "");
}

TEST(XmlDocumentTest, NamesThatWouldCorruptTheDocumentAreRefused)
{
    EyeXMLInterface xml;
    xml.NewDocument("Root", "");
    // Refused are an empty name, a name with a space, one that starts with a digit or a dash, and
    // names holding a character that has a meaning in markup.
    const char* const kBadNames[] = {"", "Random Seeds", "1st", "-x", "a<b", "a\"b", "a/b", "a=b"};
    for (const char* szName : kBadNames)
    {
        // A new capture for each name keeps the message of an earlier name from satisfying the
        // check below.
        CCapturedOutput output(false);
        EXPECT_FALSE(xml.WriteInt(szName, 1)) << szName;
        EXPECT_FALSE(xml.WriteStringAttribute(szName, "x")) << szName;
        EXPECT_FALSE(xml.AppendChild(szName)) << szName;
        // A refused AppendChild must not move the cursor, or the next name would be tried in
        // another element.
        EXPECT_EQ(xml.GetName(), "Root");
        EXPECT_NE(output.Text().find("<error>[INTERNAL ERROR]"), std::string::npos) << szName;
    }
    EXPECT_FALSE(xml.WriteInt(std::string("a\0b", 3), 1)) << "a name with a NUL inside";
    // Names the parser accepts are written.
    for (const char* szName : {"m_fValue", "Level2", "a.b-c", "_x", ":y",
                               "Gr\xC3\xB6\xC3\x9F"
                               "e"})
        EXPECT_TRUE(xml.WriteInt(szName, 1)) << szName;
    // Parsing the saved text again shows that the refused names left nothing behind that would
    // break it.
    EyeXMLInterface copy;
    ASSERT_TRUE(copy.LoadFromString(xml.SaveToString()));
    EXPECT_EQ(copy.ReadInt("a.b-c", 0), 1);

    // A document whose root name is refused does not exist.
    CCapturedOutput output(false);
    // A valid document is still loaded here, so the refusal has to drop that one too instead of
    // keeping it.
    xml.NewDocument("Two words", "");
    EXPECT_FALSE(xml.IsValid());
    EXPECT_NE(output.Text().find("Two words"), std::string::npos);
}

// A parsed element's text is read, kept beside children written into the element afterwards and
// written back where it stood: plain and escaped texts, mixed content, a text before the first child
// and CDATA.
TEST(XmlDocumentTest, ParsedTextsStayWithTheirElementsWhenWrittenInto)
{
    struct SCase
    {
        const char* m_szText;
        const char* m_szValue; // the text of V as ReadString answers it
        const char* m_szSaved; // the document after a value N = 7 is written into V
        bool m_bTextNode;      // the text is a node FirstChild visits (CDATA); plain texts are kept in V
    };
    // In the first case V holds 5 and receives N: the text stays first, N follows on the same line
    // and only the closing tag starts a new one. In the second case M is not written into and
    // keeps its mixed content without added line breaks.
    const SCase asCases[] = {
        {"<R><V>5</V><E></E><S>a &amp; b</S></R>", "5",
         "<?xml version=\"1.0\"?>\n<R>\n\t<V>5<N>7</N>\n\t</V>\n\t<E />\n\t<S>a &amp; b</S>\n</R>\n", false},
        {"<R><M>t<C>2</C>u</M><V>x</V></R>", "x",
         "<?xml version=\"1.0\"?>\n<R>\n\t<M>t<C>2</C>u</M>\n\t<V>x<N>7</N>\n\t</V>\n</R>\n", false},
        {"<R>lead<V>1</V></R>", "1", "<?xml version=\"1.0\"?>\n<R>lead<V>1<N>7</N>\n\t</V>\n</R>\n", false},
        {"<R><V><![CDATA[a<b]]></V></R>", "a<b",
         "<?xml version=\"1.0\"?>\n<R>\n\t<V><![CDATA[a<b]]><N>7</N>\n\t</V>\n</R>\n", true},
    };
    for (const SCase& sCase : asCases)
    {
        EyeXMLInterface xml;
        Parse(xml, sCase.m_szText);
        EXPECT_EQ(xml.ReadString("V", "?"), sCase.m_szValue) << sCase.m_szText;
        ASSERT_TRUE(xml.EnterChild("V")) << sCase.m_szText;
        EXPECT_EQ(xml.GetText(), sCase.m_szValue) << sCase.m_szText;
        // For CDATA this succeeds and moves the cursor onto the text node. Plain text is no node
        // to visit, so there the call fails and the cursor stays on V.
        const bool bTextNode = xml.FirstChild();
        EXPECT_EQ(bTextNode, sCase.m_bTextNode) << sCase.m_szText;
        if (bTextNode)
        {
            // The cursor has to return to V, since N is written below the cursor and must not go
            // to the text node.
            ASSERT_TRUE(xml.Parent());
        }
        ASSERT_TRUE(xml.WriteInt("N", 7));
        EXPECT_EQ(xml.ReadInt("N", 0), 7) << sCase.m_szText;
        // The new child does not add its 7 to the text of V.
        EXPECT_EQ(xml.GetText(), sCase.m_szValue) << sCase.m_szText;
        EXPECT_EQ(xml.SaveToString(), sCase.m_szSaved) << sCase.m_szText;
    }
}
