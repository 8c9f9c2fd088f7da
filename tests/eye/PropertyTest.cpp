/*
 * Covers how a property stores, limits, converts and reports its value, and how it works with its
 * container. A setter normally marks the container dirty when the value changes; a typed read
 * first brings the container up to date, which clears that mark, and then applies clamp and
 * choices. GetValue returns the stored bits instead, so tests use it to tell what is stored from
 * what is read. Tests that look at the dirty mark call Update first, because earlier steps may
 * have set it already.
 */
#include "EyeCoreTestObjects.h"
#include "support/HeadlessApp.h"
#include <cfloat>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <utility>

TEST(PropertyTest, NewPropertiesPerType)
{
    struct SCase
    {
        int32_t eType;
        uint32_t uBits;
        int nClampMask;
        const char* szTypeName;
    };
    // A new property has zero bits, except a colour, whose set bits mean opaque white. Only
    // Boolean reports a clamp from the start; the others return a mask of 0.
    const SCase aCases[] = {
        {EyeProperty::eUninitialized, 0, 0, "Uninitialized"},
        {EyeProperty::eBoolean, 0, 3, "Boolean"},
        {EyeProperty::eInteger, 0, 0, "Integer"},
        {EyeProperty::eReal, 0, 0, "Real"},
        {EyeProperty::eString, 0, 0, "String"},
        {EyeProperty::eFilename, 0, 0, "Filename"},
        {EyeProperty::eFolder, 0, 0, "Folder"},
        {EyeProperty::eColor, 0xFFFFFFFFu, 0, "Color"},
        {EyeProperty::eInputObject, 0, 0, "Input Object"},
        {EyeProperty::eDisplayObject, 0, 0, "Display Object"},
        {EyeProperty::eDisplaySystem, 0, 0, "Display System"},
        {EyeProperty::eManipulatorObject, 0, 0, "Manipulator Object"},
        {EyeProperty::eContainerObject, 0, 0, "Container Object"},
    };
    CTestContainer container;
    for (const SCase& c : aCases)
    {
        // The type name doubles as the property name, which keeps the names in the shared
        // container distinct.
        EyeProperty* pProperty = container.CreateProperty(c.szTypeName, c.eType, true);
        ASSERT_NE(pProperty, nullptr);
        EXPECT_EQ(pProperty->GetType(), c.eType);
        EXPECT_EQ(pProperty->GetValue().m_uBits, c.uBits) << c.szTypeName;
        float fMin, fMax;
        EXPECT_EQ(pProperty->GetClamp(fMin, fMax), c.nClampMask) << c.szTypeName;
        EXPECT_EQ(EyeProperty::GetTypeName(c.eType), c.szTypeName);
        EXPECT_TRUE(pProperty->m_bEditable);
        EXPECT_TRUE(pProperty->m_bNotifies);
        EXPECT_TRUE(pProperty->m_bModified);
        EXPECT_TRUE(pProperty->m_bPersistent);
        EXPECT_FALSE(pProperty->m_bComposite);
    }
    // Type numbers are passed raw here: a number without a type of its own yields "Unknown"
    // instead of failing.
    EXPECT_EQ(EyeProperty::GetTypeName(10), "Interpolated Color");
    EXPECT_EQ(EyeProperty::GetTypeName(5), "Unknown");
    EXPECT_EQ(EyeProperty::GetTypeName(22), "Unknown");
    EXPECT_FALSE(container.CreateProperty("Transient", EyeProperty::eReal, false)->m_bPersistent);
}

TEST(PropertyTest, IntegerClamping)
{
    struct SCase
    {
        bool bBounded;
        int32_t nMin, nMax, nSet, nExpected;
    };
    // Without bounds the default range is symmetric, so INT_MIN reads as -2147483647, one above
    // it, while INT_MAX passes unchanged.
    const SCase aCases[] = {
        {true, 0, 10, 15, 10},
        {true, 0, 10, -3, 0},
        {true, -5, 5, 4, 4},
        {false, 0, 0, INT_MIN, -2147483647},
        {false, 0, 0, INT_MAX, INT_MAX},
    };
    for (const SCase& c : aCases)
    {
        CTestContainer container;
        EyeProperty* pProperty = container.CreateProperty("Count", EyeProperty::eInteger, true);
        if (c.bBounded)
            pProperty->SetClamp(c.nMin, c.nMax);
        pProperty->SetInt(c.nSet);
        EXPECT_EQ(pProperty->GetInt(), c.nExpected) << c.nSet;
    }
}

// A float range reaching beyond the int range clamps at the int limits, not at whatever a plain
// conversion of the float happens to give.
TEST(PropertyTest, IntegerClampingWithFloatBoundsBeyondTheIntRange)
{
    const float fNan = std::nanf("");
    struct SCase
    {
        float fMin, fMax;
        int32_t nSet, nExpected;
    };
    // Bounds beyond the int range saturate: 3.0e9 to 4.0e9 becomes INT_MAX on both sides, so 5
    // reads as INT_MAX. A bound of -2.5 is cut toward zero, so -7 reads as -2. An explicit bound
    // of -1.0e20 lets INT_MIN through, unlike the default range, and NaN bounds leave -9 as it is.
    const SCase aCases[] = {
        {-1.0e20f, 1.0e20f, 5, 5},
        {-1.0e20f, 1.0e20f, INT_MAX, INT_MAX},
        {-1.0e20f, 1.0e20f, INT_MIN, INT_MIN},
        {3.0e9f, 4.0e9f, 5, INT_MAX},
        {-4.0e9f, -3.0e9f, 5, INT_MIN},
        {2147483648.0f, 2147483648.0f, 0, INT_MAX},
        {-2.5f, 1.0e10f, -7, -2},
        {fNan, fNan, -9, -9},
    };
    for (const SCase& c : aCases)
    {
        CTestContainer container;
        EyeProperty* pProperty = container.CreateProperty("Count", EyeProperty::eInteger, true);
        // The float SetClamp warns on an Integer property; the capture takes that message, which
        // this test does not compare.
        CCapturedOutput output(false);
        pProperty->SetClamp(c.fMin, c.fMax);
        pProperty->SetInt(c.nSet);
        EXPECT_EQ(pProperty->GetInt(), c.nExpected) << c.fMin << ".." << c.fMax << " set " << c.nSet;
    }

    // A Real value beyond the int range saturates when the property becomes an Integer (and reads
    // within the unbounded range).
    for (const auto& [dValue, nExpected] : {std::pair{1.0e12, INT_MAX}, std::pair{-1.0e12, -2147483647}})
    {
        CTestContainer container;
        EyeProperty* pProperty = container.CreateProperty("Count", EyeProperty::eReal, true);
        pProperty->SetReal(dValue);
        pProperty->ChangeType(EyeProperty::eInteger);
        EXPECT_EQ(pProperty->GetInt(), nExpected) << dValue;
    }
}

TEST(PropertyTest, SettingAClampedValueTwiceReportsTwice)
{
    CTestContainer container;
    EyeProperty* pProperty = container.CreateProperty("Count", EyeProperty::eInteger, true);
    pProperty->SetClamp(0, 10);
    container.Update();
    pProperty->SetInt(15);
    EXPECT_TRUE(container.IsDirty());
    EXPECT_EQ(pProperty->GetInt(), 10); // the read computes
    EXPECT_FALSE(container.IsDirty());
    // 15 differs from the stored 10, so it is a change again.
    pProperty->SetInt(15);
    EXPECT_TRUE(container.IsDirty());
    container.Update();
    // 10 equals the stored value, so nothing is marked.
    pProperty->SetInt(10);
    EXPECT_FALSE(container.IsDirty());
}

TEST(PropertyTest, RealClamping)
{
    struct SCase
    {
        const char* szCase;
        float fMin, fMax;
        double dSet;
        double dExpected;
    };
    // Values are stored as float and widened again on reading, so 0.1 comes back as 0.1f and not
    // as the double 0.1.
    const SCase aCases[] = {
        {"inside", 0.0f, 1.0f, 0.25, 0.25},
        {"above", 0.0f, 1.0f, 3.0, 1.0},
        {"below", -2.0f, 1.0f, -7.5, -2.0},
        {"nan stores the maximum", 0.0f, 4.0f, std::nan(""), 4.0},
        {"unbounded", -FLT_MAX, FLT_MAX, -1e30, static_cast<double>(-1e30f)},
        {"narrowed to float", -FLT_MAX, FLT_MAX, 0.1, static_cast<double>(0.1f)},
    };
    for (const SCase& c : aCases)
    {
        CTestContainer container;
        EyeProperty* pProperty = container.CreateProperty("Size", EyeProperty::eReal, true);
        pProperty->SetClamp(c.fMin, c.fMax);
        pProperty->SetReal(c.dSet);
        EXPECT_EQ(pProperty->GetReal(), c.dExpected) << c.szCase;
    }
}

// The clamp applies on reading and leaves the stored 5 alone: it reads as 1 under 0 to 1, and as 5
// again once the upper bound rises to 10.
TEST(PropertyTest, ChangingTheClampKeepsTheStoredValue)
{
    CTestContainer container;
    EyeProperty* pProperty = container.CreateProperty("Size", EyeProperty::eReal, true);
    pProperty->SetReal(5.0);
    pProperty->SetClamp(0.0f, 1.0f);
    EXPECT_EQ(pProperty->GetValue().GetFloat(), 5.0f);
    EXPECT_EQ(pProperty->GetReal(), 1.0);
    pProperty->SetClamp(0.0f, 10.0f);
    EXPECT_EQ(pProperty->GetReal(), 5.0);
}

TEST(PropertyTest, ClampOfTheWrongKindWarnsAndStillApplies)
{
    CTestContainer container("Light1");
    EyeProperty* pReal = container.CreateProperty("Angle", EyeProperty::eReal, true);
    EyeProperty* pInt = container.CreateProperty("Count", EyeProperty::eInteger, true);
    CCapturedOutput output(false);
    // Integer literals pick the integer overload, float literals the other one; the property's
    // type plays no part in that choice.
    pReal->SetClamp(0, 2);
    EXPECT_EQ(output.Text(), "<warning> Integer version of EyeProperty::SetClamp called on property "
                             "[Light1.Angle] of type [Real]\n");
    pInt->SetClamp(0.0f, 2.0f);
    EXPECT_EQ(output.Text(),
              "<warning> Integer version of EyeProperty::SetClamp called on property [Light1.Angle] of "
              "type [Real]\n<warning> Double/float version of EyeProperty::SetClamp called on property "
              "[Light1.Count] of type [Integer]\n");
    pReal->SetReal(9.0);
    EXPECT_EQ(pReal->GetReal(), 2.0);
}

TEST(PropertyTest, ColorPacking)
{
    struct SCase
    {
        float r, g, b, a;
        uint32_t uExpected;
    };
    // Red sits in the lowest byte and alpha in the highest. A channel is scaled by 255 and cut:
    // 0.5 gives 127.5, stored as 0x7F, and red 2.0 gives 510 = 0x1FE, whose ninth bit is the
    // lowest bit of green.
    const SCase aCases[] = {
        {1, 0, 0, 1, 0xFF0000FFu},
        {0, 1, 0, 0, 0x0000FF00u},
        {0.5f, 0.5f, 0.5f, 0.5f, 0x7F7F7F7Fu},
        {0, 0, 0, 0, 0x00000000u},
        // Channels are added, not masked: red 2.0 spills into green.
        {2, 0, 0, 0, 0x000001FEu},
    };
    for (const SCase& c : aCases)
    {
        CTestContainer container;
        EyeProperty* pProperty = container.CreateProperty("Tint", EyeProperty::eColor, true);
        EXPECT_TRUE(pProperty->SetColorRGBA(c.r, c.g, c.b, c.a));
        EXPECT_EQ(pProperty->GetColor(), c.uExpected);
    }
}

TEST(PropertyTest, WritersReportOnlyRealChangesExceptStrings)
{
    CTestContainer container;
    EyeProperty* pBool = container.CreateProperty("Flag", EyeProperty::eBoolean, true);
    EyeProperty* pColor = container.CreateProperty("Tint", EyeProperty::eColor, true);
    EyeProperty* pString = container.CreateProperty("Text", EyeProperty::eString, true);
    EyeProperty* pReal = container.CreateProperty("Size", EyeProperty::eReal, true);

    struct SCase
    {
        const char* szCase;
        std::function<void()> fnWrite;
        bool bDirty;
    };
    // The order of the cases matters: the unchanged writes rely on the defaults false and
    // 0xFFFFFFFF, and the second "bark" on the first. A default colour value carries the bits
    // 0xFFFFFFFF, which differ from the zero of a new Real. A string reports a change even for
    // equal text.
    const SCase aCases[] = {
        {"bool unchanged", [&] { pBool->SetBool(false); }, false},
        {"bool changed", [&] { pBool->SetBool(true); }, true},
        {"colour unchanged", [&] { pColor->SetColor(0xFFFFFFFFu); }, false},
        {"colour changed", [&] { pColor->SetColor(0x00FF00FFu); }, true},
        {"raw value unchanged", [&] { pReal->SetValue(pReal->GetValue()); }, false},
        {"raw value changed", [&] { pReal->SetValue(EyePropertyValue(EyeProperty::eColor)); }, true},
        {"string first", [&] { pString->SetString("bark"); }, true},
        {"string equal text", [&] { pString->SetString("bark"); }, true},
    };
    for (const SCase& c : aCases)
    {
        container.Update();
        c.fnWrite();
        EXPECT_EQ(container.IsDirty(), c.bDirty) << c.szCase;
    }
    EXPECT_EQ(pString->GetString(), "bark");
    // SetValue copies without clamping.
    EXPECT_EQ(pReal->GetValue().m_uBits, 0xFFFFFFFFu);
}

TEST(PropertyTest, ChoicesAreKeptValidOnRead)
{
    CTestContainer container;
    EyeProperty* pIndex = container.CreateProperty("Mode", EyeProperty::eInteger, true);
    EXPECT_TRUE(pIndex->SetChoices({"A", "B", "C"}));
    EXPECT_TRUE(pIndex->HasChoices());
    EXPECT_FALSE(pIndex->HasChoiceValues());
    // An index list limits to its ends: with three names, 7 becomes 2 and -4 becomes 0.
    pIndex->SetInt(7);
    EXPECT_EQ(pIndex->GetInt(), 2);
    pIndex->SetInt(-4);
    EXPECT_EQ(pIndex->GetInt(), 0);

    EyeProperty* pValues = container.CreateProperty("Level", EyeProperty::eInteger, true);
    pValues->SetChoices({"Low", "High"}, {10, 20});
    EXPECT_TRUE(pValues->HasChoiceValues());
    // With explicit values an unlisted number is not moved to a neighbour but falls back to the
    // first entry, 10.
    pValues->SetInt(15);
    EXPECT_EQ(pValues->GetInt(), 10);
    pValues->SetInt(20);
    EXPECT_EQ(pValues->GetInt(), 20);

    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    EXPECT_TRUE(pValues->GetChoices(vNames, vValues));
    EXPECT_EQ(vNames, (std::vector<std::string>{"Low", "High"}));
    EXPECT_EQ(vValues, (std::vector<int32_t>{10, 20}));

    // An unlisted value is kept and named, though the list still offers only its entries; other values
    // still fall back to the first entry. Index lists take no unlisted values.
    EXPECT_TRUE(pValues->SetUnlistedChoices({"Old"}, {15}));
    pValues->SetInt(15);
    EXPECT_EQ(pValues->GetInt(), 15);
    EXPECT_EQ(EyeProperty::ValueToText(EyeProperty::eInteger, pValues->GetValue(), pValues), "Old");
    std::string strName;
    EXPECT_TRUE(pValues->GetUnlistedChoiceName(15, strName));
    EXPECT_EQ(strName, "Old");
    EXPECT_FALSE(pValues->GetUnlistedChoiceName(20, strName));
    // 16 is closer to 20, yet the first entry wins.
    pValues->SetInt(16);
    EXPECT_EQ(pValues->GetInt(), 10);
    EXPECT_TRUE(pValues->GetChoices(vNames, vValues));
    EXPECT_EQ(vValues, (std::vector<int32_t>{10, 20}));
    // Refused because an index list has no values of its own; the next call fails because two
    // names come with one value.
    EXPECT_FALSE(pIndex->SetUnlistedChoices({"Old"}, {15}));
    EXPECT_FALSE(pValues->SetUnlistedChoices({"Old", "Older"}, {15}));

    EyeProperty* pReal = container.CreateProperty("Size", EyeProperty::eReal, true);
    // A Real property takes no choices, and the refused call leaves none behind.
    EXPECT_FALSE(pReal->SetChoices({"A"}));
    EXPECT_FALSE(pReal->HasChoices());
    EXPECT_FALSE(pReal->GetChoices(vNames, vValues));
}

TEST(PropertyTest, ValueToText)
{
    CTestContainer container;
    EyeProperty* pIndex = container.CreateProperty("Mode", EyeProperty::eInteger, true);
    pIndex->SetChoices({"Generated", "Off", "On"});
    EyeProperty* pValues = container.CreateProperty("Level", EyeProperty::eInteger, true);
    pValues->SetChoices({"Low", "Also ten", "High"}, {10, 10, 20});
    EyeProperty* pPlain = container.CreateProperty("Count", EyeProperty::eInteger, true);

    auto Int = [](int32_t n)
    {
        EyePropertyValue value;
        value.SetInt(n);
        return value;
    };
    auto Float = [](double d)
    {
        EyePropertyValue value;
        value.SetFloat(d);
        return value;
    };
    auto Bool = [](bool b)
    {
        EyePropertyValue value;
        value.SetBool(b);
        return value;
    };
    struct SCase
    {
        int32_t eType;
        EyePropertyValue value;
        EyeProperty* pProperty;
        std::string strExpected;
    };
    // A list starting with "Generated" is shifted by one: -1 names entry 0, 0 gives "Off" and 1
    // gives "On". The value 2 would need a fourth name, so the number is printed. When two names
    // share the value 10, the later one wins. A null property means no names, so an Integer prints
    // as a number, and the types 6 and 9 give empty text.
    const SCase aCases[] = {
        {2, Bool(true), nullptr, "True"},  {2, Bool(false), nullptr, "False"},
        {4, Float(0.5), nullptr, "0.500"}, {4, Float(-1.23456), nullptr, "-1.235"},
        {3, Int(0), pIndex, "Off"},        {3, Int(1), pIndex, "On"},
        {3, Int(-1), pIndex, "Generated"}, {3, Int(2), pIndex, "2"},
        {3, Int(10), pValues, "Also ten"}, {3, Int(20), pValues, "High"},
        {3, Int(15), pValues, "15"},       {3, Int(-8), pPlain, "-8"},
        {3, Int(5), nullptr, "5"},         {6, Int(5), nullptr, ""},
        {9, Int(5), nullptr, ""},
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(EyeProperty::ValueToText(c.eType, c.value, c.pProperty), c.strExpected) << c.strExpected;
}

TEST(PropertyTest, RenamingAndFullNames)
{
    CTestContainer container("Light1");
    EyeProperty* pAngle = container.CreateProperty("Angle", EyeProperty::eReal, true);
    EyeProperty* pSize = container.CreateProperty("Size", EyeProperty::eReal, true);
    // Names are unique within a container; a refused rename leaves the old name in place.
    EXPECT_FALSE(pSize->SetName("Angle"));
    EXPECT_EQ(pSize->GetName(), "Size");
    EXPECT_TRUE(pSize->SetName("Width"));
    EXPECT_TRUE(pAngle->SetName("Angle")); // its own name is free for itself
    EXPECT_EQ(pAngle->GetFullName(), "Light1.Angle");

    // Without a container there are no sibling names to clash with, and the full name uses a
    // placeholder.
    EyeProperty loose("Angle", nullptr, EyeProperty::eReal, false);
    EXPECT_EQ(loose.GetFullName(), "(no container).Angle");
    EXPECT_TRUE(loose.SetName("Size"));
    EXPECT_EQ(loose.GetContainer(), nullptr);
}

TEST(PropertyTest, LabelsAndUiRange)
{
    CTestContainer container;
    EyeProperty* pProperty = container.CreateProperty("Generation:First", EyeProperty::eReal, true);
    EXPECT_EQ(pProperty->GetLabel(), "Generation:First");
    pProperty->SetLabel("");
    EXPECT_FALSE(pProperty->HasLabel());
    pProperty->SetLabel("Generation:Shared:Boundaries:First");
    EXPECT_EQ(pProperty->GetLabel(), "Generation:Shared:Boundaries:First");
    // Started at -1 to show that GetUIRange writes both; the default range is 0 to 1.
    double dMin = -1, dMax = -1;
    EXPECT_TRUE(pProperty->GetUIRange(dMin, dMax));
    EXPECT_EQ(dMin, 0.0);
    EXPECT_EQ(dMax, 1.0);
}

TEST(PropertyTest, TypeChanges)
{
    CTestContainer container;
    EyeProperty* pProperty = container.CreateProperty("Count", EyeProperty::eInteger, true);
    pProperty->SetInt(7);
    pProperty->ChangeType(EyeProperty::eReal);
    EXPECT_EQ(pProperty->GetType(), EyeProperty::eReal);
    EXPECT_EQ(pProperty->GetReal(), 7.0);
    pProperty->SetReal(-2.7);
    // The stored number is converted, not its bits: -2.7 is cut toward zero to -2, where rounding
    // would give -3.
    pProperty->ChangeType(EyeProperty::eInteger);
    EXPECT_EQ(pProperty->GetInt(), -2);

    CCapturedOutput output(false);
    // An unsupported change leaves the type as it was and reports both type numbers, 3 for Integer
    // and 6 for String.
    pProperty->ChangeType(EyeProperty::eString);
    EXPECT_EQ(pProperty->GetType(), EyeProperty::eInteger);
    EXPECT_EQ(output.Text(), "<error> INTERNAL: Unsupported type change (3 to 6)\n");
}

// Assign takes type, value, choices, label, the editable flag and the container pointer from the
// source. Name, persistence and clamp stay with the target, which is why the two properties start
// out with different settings for them.
TEST(PropertyTest, AssignCopiesPartOfAnotherProperty)
{
    CTestContainer source("Source");
    CTestContainer target("Target");
    EyeProperty* pFrom = source.CreateProperty("From", EyeProperty::eInteger, false);
    pFrom->SetChoices({"Generated", "A"});
    pFrom->SetLabel("Group:From");
    pFrom->SetInt(1);
    pFrom->SetEditable(false);
    pFrom->SetClamp(0, 1);
    EyeProperty* pTo = target.CreateProperty("To", EyeProperty::eReal, true);
    pTo->SetClamp(0.0f, 100.0f);
    target.Update();

    pTo->Assign(*pFrom);
    EXPECT_EQ(pTo->GetName(), "To");
    EXPECT_EQ(pTo->GetType(), EyeProperty::eInteger);
    EXPECT_EQ(pTo->GetValue().GetInt(), 1);
    EXPECT_TRUE(pTo->m_bModified);
    EXPECT_FALSE(pTo->m_bEditable);
    EXPECT_TRUE(pTo->m_bPersistent);
    EXPECT_TRUE(pTo->HasChoices());
    EXPECT_EQ(pTo->GetLabel(), "Group:From");
    // The pointer now names the source, although the target created this property, so code that
    // goes through GetContainer reaches the source from here on.
    EXPECT_EQ(pTo->GetContainer(), &source);
    float fMin, fMax;
    pTo->GetClamp(fMin, fMax);
    EXPECT_EQ(fMax, 100.0f);
}

TEST(PropertyTest, SilentPropertyNeitherDirtiesNorComputes)
{
    CTestContainer container;
    EyeProperty* pProperty = container.CreateProperty("Quiet", EyeProperty::eReal, true);
    container.Update();
    // Taken after Update, so a later difference can only come from the steps below.
    const int nComputes = container.m_nComputeCount;
    // Cuts the property off from its container in both directions: a write marks nothing, and a
    // read does not trigger a computation.
    pProperty->m_bNotifies = 0;
    pProperty->SetReal(3.0);
    EXPECT_FALSE(container.IsDirty());
    EXPECT_FALSE(pProperty->m_bModified);
    // With the container dirty, an ordinary property's read would compute and clear the mark; this
    // one leaves count and mark alone.
    container.MarkDirty();
    EXPECT_EQ(pProperty->GetReal(), 3.0);
    EXPECT_EQ(container.m_nComputeCount, nComputes);
    EXPECT_TRUE(container.IsDirty());
}
