/*
 * Saves property containers to XML text and loads that text, or hand-written records, into other
 * containers, checking the text, the values and the messages printed. SaveToText and LoadFromText
 * carry a container out of and into a document, and OneRecord wraps hand-written records. Source
 * and target are separate containers, so a value can reach the target only through the text. A
 * target must own properties of the right names before it loads, since loading fills them by name
 * and skips records it cannot match. g_pSysApp has to be set before the tests run, as it supplies
 * the application folder and the GUIDs.
 */
#include "EyeCoreTestObjects.h"
#include "eye/EyeInterpColorProperty.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyePlugin.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "support/HeadlessApp.h"
#include <gtest/gtest.h>

namespace
{
// Writes the container's properties into a new document and answers its text.
std::string SaveToText(CTestContainer& container)
{
    EyeMasterXMLInterface xml;
    xml.NewDocument("Object", "");
    // EXPECT and not ASSERT: the ASSERT macros leave with a bare return, which does not compile in
    // a function that returns a value.
    EXPECT_TRUE(container.SaveProperties(&xml));
    EXPECT_EQ(xml.GetName(), "Object"); // the cursor comes back
    return xml.SaveToString();
}

// Answers what LoadProperties answers, so a caller can tell a refused document from a loaded one.
// The cursor is checked before returning, whatever the result of the load.
bool LoadFromText(CTestContainer& container, const std::string& strText)
{
    EyeMasterXMLInterface xml;
    EXPECT_TRUE(xml.LoadFromString(strText));
    const bool bLoaded = container.LoadProperties(&xml);
    EXPECT_EQ(xml.GetName(), "Object");
    return bLoaded;
}

// A document with one property record.
std::string OneRecord(const std::string& strRecord)
{
    // The text goes in unescaped, so a caller can pass several records in a row, or incomplete
    // ones.
    return "<Object><Properties>" + strRecord + "</Properties></Object>";
}
} // namespace

TEST(PropertyXmlTest, EveryTypeRoundTrips)
{
    const std::string strFolder = g_pSysApp->GetApplicationFolder();
    struct SCase
    {
        const char* szName;
        int32_t eType;
        // Applied to the source property only. An empty function leaves the property as created,
        // which is how the cases without a Value element arise.
        std::function<void(EyeProperty*)> fnSet;
        std::string strValueText; // what the document holds; empty: no Value element
    };
    // The expected texts show the formats. Reals are written from a float with nine significant
    // digits, enough to restore any float: 0.1 becomes 0.100000001. Colours are hexadecimal
    // without leading zeros, so 0x00ff00ff gives ff00ff and black gives 0. Paths below the
    // application folder are stored relative to it. The markup characters in Text are compared
    // after the XML reader has undone their escapes.
    const SCase aCases[] = {
        {"Flag", EyeProperty::eBoolean, [](EyeProperty* p) { p->SetBool(true); }, "true"},
        {"Count", EyeProperty::eInteger, [](EyeProperty* p) { p->SetInt(-42); }, "-42"},
        {"Tenth", EyeProperty::eReal, [](EyeProperty* p) { p->SetReal(0.1); }, "0.100000001"},
        {"Large", EyeProperty::eReal, [](EyeProperty* p) { p->SetReal(123456.789); }, "123456.789"},
        {"Text", EyeProperty::eString, [](EyeProperty* p) { p->SetString("a <b> & \"c\""); },
         "a <b> & \"c\""},
        {"Texture", EyeProperty::eFilename,
         [&](EyeProperty* p) { p->SetString(strFolder + "/maps/bark.png"); }, "maps/bark.png"},
        {"Folder", EyeProperty::eFolder, [&](EyeProperty* p) { p->SetString(strFolder + "/out"); }, "out"},
        {"EmptyPath", EyeProperty::eFilename, [](EyeProperty*) {}, ""},
        {"Colour", EyeProperty::eColor, [](EyeProperty* p) { p->SetColorRGBA(1, 0, 1, 0); }, "ff00ff"},
        {"Black", EyeProperty::eColor, [](EyeProperty* p) { p->SetColor(0); }, "0"},
        {"Object", EyeProperty::eDisplayObject, [](EyeProperty*) {}, ""},
    };
    for (const SCase& c : aCases)
    {
        CTestContainer source;
        EyeProperty* pSource = source.CreateProperty(c.szName, c.eType, true);
        c.fnSet(pSource);
        const std::string strText = SaveToText(source);

        // The text is parsed once more on its own, so the stored form is checked apart from
        // LoadProperties. Without this step, a wrong format that saving and loading share would go
        // unnoticed.
        EyeMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString(strText));
        ASSERT_TRUE(xml.EnterChild("Properties"));
        ASSERT_TRUE(xml.EnterChild("Property")) << strText;
        EXPECT_EQ(xml.ReadString("Name", ""), c.szName);
        // "(none)" is the fallback handed to ReadString, so it comes back when the record has no
        // Value element.
        EXPECT_EQ(xml.ReadString("Value", "(none)"), c.strValueText.empty() ? "(none)" : c.strValueText)
            << c.szName;

        CTestContainer target;
        EyeProperty* pTarget = target.CreateProperty(c.szName, c.eType, true);
        // EmptyPath is saved without a Value, so a fresh target would match even if loading did
        // nothing. With an old path in place the test passes only if loading empties it.
        if (c.eType == EyeProperty::eFilename)
            pTarget->SetString("stale.png");
        ASSERT_TRUE(LoadFromText(target, strText));
        // For a path this also proves that loading puts the application folder back: the document
        // holds maps/bark.png, yet both strings must be the full path.
        EXPECT_EQ(pTarget->GetValue(), pSource->GetValue()) << c.szName;
        EXPECT_EQ(pTarget->GetString(), pSource->GetString()) << c.szName;
        EXPECT_FALSE(target.IsDirty()) << c.szName; // loading ends with an update
    }
}

// Four properties go in and two records come out: Transient is left out because it was created as
// not persistent, and Reset because it is the driving property, although it is persistent. B is
// created before A so that list order differs from alphabetical order.
TEST(PropertyXmlTest, OnlyPersistentNonDrivingPropertiesAreWrittenInListOrder)
{
    CTestContainer container;
    container.CreateProperty("B", EyeProperty::eInteger, true);
    container.CreateProperty("Transient", EyeProperty::eInteger, false);
    EyeProperty* pReset = container.CreateProperty("Reset", EyeProperty::eBoolean, true);
    container.CreateProperty("A", EyeProperty::eInteger, true);
    container.m_pDriving = pReset;

    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromString(SaveToText(container)));
    ASSERT_TRUE(xml.EnterChild("Properties"));
    std::vector<std::string> vNames;
    if (xml.FirstChild())
    {
        // FirstChild already stands on the first record, so the name is read before moving on. A
        // while loop on NextSibling would lose the first record.
        do
            vNames.push_back(xml.ReadString("Name", ""));
        while (xml.NextSibling());
    }
    EXPECT_EQ(vNames, (std::vector<std::string>{"B", "A"}));
}

TEST(PropertyXmlTest, TablesAndInterpolatedColoursRoundTrip)
{
    CTestContainer source;
    // Each column takes one name pattern and one type, matched by position: column 0 holds
    // integers, column 1 reals.
    EyeMultiProperty* pTable = source.CreateMultiProperty("Mat", {":M %d:Id", ":M %d:Weight"},
                                                          {EyeProperty::eInteger, EyeProperty::eReal}, true);
    for (int i = 0; i < 3; ++i)
    {
        pTable->AddRow();
        pTable->GetChild(i, 0)->SetInt(10 + i);
        // The values 0, 0.25 and 0.5 are exact in binary, so they can be compared for equality
        // after the trip through text.
        pTable->GetChild(i, 1)->SetReal(0.25 * i);
    }
    EyeProperty* pTint = source.CreateProperty("Tint", EyeProperty::eInterpolatedColor, true);
    pTint->SetColor(0x80402010u);
    // An interpolated colour brings properties of its own, found under its name and a colon. They
    // exist once Tint has been created, so these lookups must come after CreateProperty.
    source.FindProperty("Tint:Low color")->SetColor(0xFF0000FFu);
    source.FindProperty("Tint:Interpolation")->SetReal(0.5);
    const std::string strText = SaveToText(source);
    EXPECT_NE(strText.find("<MultiPropertyChildren>3</MultiPropertyChildren>"), std::string::npos) << strText;

    // A target with one row too many and default colours.
    CTestContainer target;
    EyeMultiProperty* pTargetTable = target.CreateMultiProperty(
        "Mat", {":M %d:Id", ":M %d:Weight"}, {EyeProperty::eInteger, EyeProperty::eReal}, true);
    // Four rows against the three in the document: loading has to drop a row as well as fill the
    // others.
    for (int i = 0; i < 4; ++i)
        pTargetTable->AddRow();
    EyeProperty* pTargetTint = target.CreateProperty("Tint", EyeProperty::eInterpolatedColor, true);
    ASSERT_TRUE(LoadFromText(target, strText));
    ASSERT_EQ(pTargetTable->GetRowCount(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pTargetTable->GetChild(i, 0)->GetInt(), 10 + i);
        EXPECT_EQ(pTargetTable->GetChild(i, 1)->GetReal(), 0.25 * i);
    }
    EXPECT_EQ(pTargetTint->GetColor(), 0x80402010u);
    EXPECT_EQ(target.FindProperty("Tint:Low color")->GetColor(), 0xFF0000FFu);
    // The real value of the colour property is its interpolation: 0.5 was set through
    // Tint:Interpolation and is read here from Tint.
    EXPECT_EQ(pTargetTint->GetReal(), 0.5);
}

// When the first record is met the table has no rows, so the name Masks:Masks 1 fits no property
// yet. The table's record then adds two rows, and only after that can the 7 find its cell. A
// single pass over the records would leave the cell at its default.
TEST(PropertyXmlTest, RowsAddedByTheCountReceiveTheirValues)
{
    // The cells' records come before the table's record: the second pass fills them.
    const std::string strText =
        OneRecord("<Property><Name>Masks:Masks 1</Name><Value>7</Value></Property>"
                  "<Property><Name>Masks</Name><MultiPropertyChildren>2</MultiPropertyChildren>"
                  "<Value>0</Value></Property>");
    CTestContainer target;
    EyeMultiProperty* pTable = target.CreateIndexedMultiProperty("Masks", EyeProperty::eInteger, true);
    ASSERT_TRUE(LoadFromText(target, strText));
    ASSERT_EQ(pTable->GetRowCount(), 2u);
    // Row numbers in the names start at 0, so Masks 1 is the second row.
    EXPECT_EQ(pTable->GetChild(1, 0)->GetInt(), 7);
}

// A row count from a document must not be able to shrink the table below zero or make it allocate
// without bound. The document built here has two records and the limit reported is 2, so 3 is the
// smallest count refused and 2 the largest accepted.
TEST(PropertyXmlTest, DamagedRowCountsAreRefused)
{
    struct SCase
    {
        const char* szCount;
        std::string strMessage;
    };
    const SCase aCases[] = {
        {"-1", "<error>Multiproperty [Container.Masks] has an invalid row count [-1] in the document (at "
               "most 2); its "
               "rows are left unchanged.\n"},
        {"2000000000",
         "<error>Multiproperty [Container.Masks] has an invalid row count [2000000000] in the document "
         "(at most 2); its rows are left unchanged.\n"},
        {"3", "<error>Multiproperty [Container.Masks] has an invalid row count [3] in the document (at most "
              "2); its "
              "rows are left unchanged.\n"},
        {"2", ""},
    };
    for (const SCase& c : aCases)
    {
        CTestContainer target;
        EyeMultiProperty* pTable = target.CreateIndexedMultiProperty("Masks", EyeProperty::eInteger, true);
        // The one row present at the start makes the outcomes differ: a refused count leaves 1
        // row, the accepted count 2 gives 2. It also gives the record for Masks 0 a cell to fill
        // in either case.
        pTable->AddRow();
        const std::string strText = OneRecord(
            std::string("<Property><Name>Masks</Name><MultiPropertyChildren>") + c.szCount +
            "</MultiPropertyChildren></Property><Property><Name>Masks:Masks 0</Name><Value>4</Value>"
            "</Property>");
        // Capturing starts after the container is set up, so the comparison covers just what
        // loading prints.
        CCapturedOutput output(false);
        EXPECT_TRUE(LoadFromText(target, strText));
        EXPECT_EQ(output.Text(), c.strMessage) << c.szCount;
        EXPECT_EQ(pTable->GetRowCount(), c.strMessage.empty() ? 2u : 1u) << c.szCount;
        EXPECT_EQ(pTable->GetChild(0, 0)->GetInt(), 4) << c.szCount; // the rest of the record still loads
    }
}

TEST(PropertyXmlTest, LenientReading)
{
    struct SCase
    {
        const char* szCase;
        int32_t eType;
        std::string strRecord;
        std::function<void(EyeProperty*)> fnCheck;
    };
    // Each record is odd or incomplete but must load without failing. #ff skips the stray
    // character and gives 255; 1e3 is read as 1000 and then held at the upper clamp of 100. A
    // missing Value is treated by type: a number keeps its old value, a path is emptied. The last
    // case holds a record for another name and one with no name, and neither may touch P.
    const SCase aCases[] = {
        {"colour with a stray character", EyeProperty::eColor,
         "<Property><Name>P</Name><Value>#ff</Value></Property>",
         [](EyeProperty* p) { EXPECT_EQ(p->GetColor(), 255u); }},
        {"empty colour", EyeProperty::eColor, "<Property><Name>P</Name><Value/></Property>",
         [](EyeProperty* p) { EXPECT_EQ(p->GetColor(), 0u); }},
        {"missing value keeps a number", EyeProperty::eInteger, "<Property><Name>P</Name></Property>",
         [](EyeProperty* p) { EXPECT_EQ(p->GetInt(), 5); }},
        {"missing path empties it", EyeProperty::eFilename, "<Property><Name>P</Name></Property>",
         [](EyeProperty* p) { EXPECT_EQ(p->GetString(), ""); }},
        {"starred path loses the star", EyeProperty::eFilename,
         "<Property><Name>P</Name><Value>*/data/bark.png</Value></Property>",
         [](EyeProperty* p) { EXPECT_EQ(p->GetString(), "/data/bark.png"); }},
        {"real read as a double and clamped", EyeProperty::eReal,
         "<Property><Name>P</Name><Value>1e3</Value></Property>",
         [](EyeProperty* p) { EXPECT_EQ(p->GetReal(), 100.0); }},
        {"boolean text", EyeProperty::eBoolean, "<Property><Name>P</Name><Value>TRUE</Value></Property>",
         [](EyeProperty* p) { EXPECT_TRUE(p->GetBool()); }},
        {"unknown names are skipped", EyeProperty::eInteger,
         "<Property><Name>Q</Name><Value>9</Value></Property><Property><Value>8</Value></Property>",
         [](EyeProperty* p) { EXPECT_EQ(p->GetInt(), 5); }},
    };
    for (const SCase& c : aCases)
    {
        CTestContainer target;
        EyeProperty* pProperty = target.CreateProperty("P", c.eType, true);
        // Both setters run whatever the type, so there is an old value to keep or replace. The
        // cases that expect 5 rely on this line.
        pProperty->SetInt(5);
        pProperty->SetString("old.png");
        if (c.eType == EyeProperty::eReal)
            pProperty->SetClamp(0.0f, 100.0f);
        SCOPED_TRACE(c.szCase);
        EXPECT_TRUE(LoadFromText(target, OneRecord(c.strRecord)));
        c.fnCheck(pProperty);
    }

    // Without a Properties element the load answers false, whereas records that match nothing, as
    // in the last case above, still count as loaded.
    CTestContainer target;
    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromString("<Object/>"));
    EXPECT_FALSE(target.LoadProperties(&xml));
}

TEST(PropertyXmlTest, GuidsRoundTripAndBadOnesLeaveTheTargetUnchanged)
{
    const EyeGuid guid = g_pSysApp->CreateGuid();
    EyeMasterXMLInterface xml;
    xml.NewDocument("Object", "");
    ASSERT_TRUE(EyeWriteGuid(&xml, "GUID", guid));
    xml.WriteString("Short", "AAAA");
    xml.WriteString("Bad", "@@@@@@@@@@@@@@@@@@@@@@@@");
    xml.WriteString("Empty", "");
    EXPECT_EQ(xml.ReadString("GUID", "").size(), 24u);

    EyeGuid read;
    EXPECT_TRUE(EyeReadGuid(&xml, "GUID", read));
    EXPECT_EQ(read, guid);

    // Only an element that is absent is passed over in silence. One that is present but cannot be
    // read, even an empty one, is reported as an error.
    struct SCase
    {
        const char* szElement;
        bool bReported;
    };
    const SCase aCases[] = {{"Missing", false}, {"Short", true}, {"Bad", true}, {"Empty", true}};
    for (const SCase& c : aCases)
    {
        // Starting from a real GUID makes a partial write visible: a failed read must leave every
        // part of it as it was.
        EyeGuid target = guid;
        CCapturedOutput output(false);
        EXPECT_FALSE(EyeReadGuid(&xml, c.szElement, target)) << c.szElement;
        EXPECT_EQ(target, guid) << c.szElement;
        // With start position 0, rfind can match only at index 0, so this asks whether the output
        // begins with the tag.
        EXPECT_EQ(output.Text().rfind("<error>", 0) == 0, c.bReported)
            << c.szElement << ": " << output.Text();
    }
}
