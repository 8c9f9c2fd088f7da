/*
 * Checks the behaviour that a plug-in inherits from its base class: naming, identity, flags,
 * selection and message output. A minimal concrete plug-in supplies the class guid and class name
 * and counts the calls to its selection override, which lets a test tell virtual calls from direct
 * state changes. Messages are read back through a capture object as one string with tags for
 * severity and flush.
 */
#include "eye/EyePlugin.h"
#include "eye/EyeSysApp.h"
#include "support/HeadlessApp.h"
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace
{
class CTestPlugin : public EyePlugin
{
  public:
    EyeGuid GetClassGuid() const override
    {
        EyeGuid guid;
        guid.m_uData1 = 0x12345678;
        return guid;
    }
    std::string GetClassName() const override { return "TestPlugin"; }
    // Forwarding to the base keeps IsSelected correct while the counter records that the override
    // ran.
    void SetSelected(bool bSelected) override
    {
        ++m_nSetSelectedCalls;
        EyePlugin::SetSelected(bSelected);
    }
    int m_nSetSelectedCalls = 0;
};
} // namespace

TEST(ObjectTest, NameRules)
{
    CTestPlugin object;
    EXPECT_FALSE(object.HasName());
    EXPECT_EQ(object.GetName(), "undefined");

    struct SCase
    {
        std::string strSet;
        std::string strExpected;
        bool bNamed;
    };
    // The explicit length 7 carries the embedded null into the string. SetName cuts there, so the
    // third row becomes "Bra" and a leading null leaves no name. SetName still returns true for an
    // empty result, and GetName then gives "undefined".
    const SCase aCases[] = {
        {"Trunk", "Trunk", true},
        {"", "undefined", false},
        {std::string("Bra\0nch", 7), "Bra", true},
        {std::string("\0hidden", 7), "undefined", false},
        {"Leaf 50%s", "Leaf 50%s", true},
    };
    // One object is reused, so the empty name also has to clear the "Trunk" set before it.
    for (const SCase& c : aCases)
    {
        EXPECT_TRUE(object.SetName(c.strSet));
        EXPECT_EQ(object.GetName(), c.strExpected) << c.strExpected;
        EXPECT_EQ(object.HasName(), c.bNamed) << c.strExpected;
    }
}

TEST(ObjectTest, NewObjectsHaveOwnGuidsAndDefaultFlags)
{
    CTestPlugin a;
    CTestPlugin b;
    EXPECT_NE(a.m_guid, b.m_guid);
    EXPECT_FALSE(a.m_guid.IsNull());
    EXPECT_FALSE(a.IsSelected());
    EXPECT_TRUE(a.IsEnabled());
    a.SetEnabled(false);
    EXPECT_FALSE(a.IsEnabled());
    EXPECT_EQ(a.GetTypeName(), "TestPlugin");
    EXPECT_EQ(a.GetHelpFile(), "");
    EXPECT_FALSE(a.IsAnimating());
    EXPECT_FALSE(a.ExecuteCommand("Zoom all", {}));
    EXPECT_TRUE(a.GetCommandNames().empty());
    const float* pColor = a.GetColor();
    // Opaque white, 1 + 1 + 1 + 1, gives this sum.
    EXPECT_EQ(pColor[0] + pColor[1] + pColor[2] + pColor[3], 4.0f);
}

TEST(ObjectTest, ToggleSelectedBypassesTheSetSelectedOverride)
{
    CTestPlugin object;
    object.ToggleSelected();
    EXPECT_TRUE(object.IsSelected());
    EXPECT_EQ(object.m_nSetSelectedCalls, 0);
    object.SetSelected(false);
    EXPECT_FALSE(object.IsSelected());
    EXPECT_EQ(object.m_nSetSelectedCalls, 1);
}

TEST(ObjectTest, ObjectMessages)
{
    CTestPlugin named;
    named.SetName("Trunk");
    CTestPlugin percent;
    percent.SetName("100%s %d");
    CTestPlugin unnamed;
    const std::string strLong(5000, 'w');
    const char* szEmpty = "";
    const char* szNull = nullptr;

    struct SCase
    {
        const char* szCase;
        std::function<void()> fnReport;
        std::string strExpected;
    };
    // A newline is added only when the text lacks one, and a null or empty format drops the " - "
    // separator. The name is not treated as a format: "100%s %d" comes out literally.
    const SCase aCases[] = {
        {"warning with text", [&] { named.ReportWarning("Linking %s to %s\n", "Trunk", "Branches"); },
         "<warning>Trunk - Linking Trunk to Branches\n<flush>"},
        {"error without newline", [&] { named.ReportError("Camera not found (%d)", 3); },
         "<error>Trunk - Camera not found (3)\n<flush>"},
        {"empty format", [&] { named.ReportWarning(szEmpty); }, "<warning>Trunk\n<flush>"},
        {"null format", [&] { named.ReportError(szNull); }, "<error>Trunk\n<flush>"},
        {"unnamed", [&] { unnamed.ReportError("x"); }, "<error>undefined - x\n<flush>"},
        {"percent in name and text", [&] { percent.ReportWarning("%s", "50%d"); },
         "<warning>100%s %d - 50%d\n<flush>"},
        {"long text", [&] { named.ReportWarning("%s", strLong.c_str()); },
         "<warning>Trunk - " + strLong + "\n<flush>"},
    };
    for (const SCase& c : aCases)
    {
        // A new capture per case keeps earlier reports out of the compared text.
        CCapturedOutput output(false);
        c.fnReport();
        EXPECT_EQ(output.Text(), c.strExpected) << c.szCase;
    }
}
