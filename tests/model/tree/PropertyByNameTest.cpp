// The command line's property edit by generator and property name, and the scaling of the scene.

#include "model/tree/TreeModelQueryFixture.h"

#include <cstdio>
#include <unistd.h>

namespace
{
// Two generators share the name "Twig", so a lookup by name has two candidates. Both get the same
// five properties, which lets the tests edit by name, read the result from the first and find the
// second untouched.
class CPropertyByNameTest : public CTreeModelTest
{
  protected:
    void SetUp() override
    {
        CTreeModelTest::SetUp();
        m_pFirst = AddGenerator(m_cBranchKind, m_pTree, "Twig");
        m_pSecond = AddGenerator(m_cBranchKind, m_pTree, "Twig");
        for (CGenerator* pGenerator : {m_pFirst, m_pSecond})
        {
            pGenerator->CreateProperty("Test:Flag", EyeProperty::eBoolean, true);
            pGenerator->CreateProperty("Test:Count", EyeProperty::eInteger, true)->SetClamp(0, 10);
            // Zero lies below this range, so text that yields no number shows up as the lower
            // bound: "abc" reads back as 0.5.
            pGenerator->CreateProperty("Test:Amount", EyeProperty::eReal, true)->SetClamp(0.5f, 2.0f);
            pGenerator->CreateProperty("Test:Text", EyeProperty::eString, true);
            pGenerator->CreateProperty("Test:Tint", EyeProperty::eColor, true);
        }
    }

    // What the call wrote to the standard output.
    static std::string StandardOutputOf(const std::function<void()>& fnCall)
    {
        // Text still buffered from earlier goes out to the real output here; otherwise it would
        // land in the file and be taken for the call's.
        std::fflush(stdout);
        char szPath[] = "/tmp/grovix_stdout_XXXXXX";
        const int nFile = mkstemp(szPath);
        // Descriptor 1 is about to be replaced, and this duplicate is the way back to the original
        // output.
        const int nSaved = dup(1);
        dup2(nFile, 1);
        fnCall();
        // This flush must come before descriptor 1 is restored, or buffered text would go to the
        // original output and be missing from the result.
        std::fflush(stdout);
        dup2(nSaved, 1);
        close(nSaved);
        std::string strText;
        // Descriptor 1 shared its file offset with nFile, so the offset stands behind the written
        // text and must return to the start before reading.
        lseek(nFile, 0, SEEK_SET);
        char aBuffer[512];
        for (ssize_t n; (n = read(nFile, aBuffer, sizeof(aBuffer))) > 0;)
            strText.append(aBuffer, static_cast<size_t>(n));
        close(nFile);
        unlink(szPath);
        return strText;
    }

    CGenerator* m_pFirst = nullptr;
    CGenerator* m_pSecond = nullptr;
};
} // namespace

TEST_F(CPropertyByNameTest, ValuesAreReadAsTheCommandLineWritesThem)
{
    struct SCase
    {
        const char* szProperty;
        const char* szValue;
        const char* szExpected;
    };
    // "true" switches a Boolean on, while "True" and "1" switch it off. Integers lose their
    // fraction (3.9 becomes 3), and numbers outside the range are clamped (40 becomes 10, 9
    // becomes 2). The rows run in order on the same properties, so "True" has to turn off the flag
    // that the row before it turned on.
    const SCase aCases[] = {
        {"Test:Flag", "true", "true"},   {"Test:Flag", "True", "false"}, {"Test:Flag", "1", "false"},
        {"Test:Count", "7", "7"},        {"Test:Count", "40", "10"},     {"Test:Count", "3.9", "3"},
        {"Test:Amount", "1.25", "1.25"}, {"Test:Amount", "abc", "0.5"},  {"Test:Amount", "9", "2"},
        {"Test:Text", "bark", "bark"},
    };
    for (const SCase& c : aCases)
    {
        // The result is true even for "abc": it tells that the property was found and can be set,
        // not that the text was a number.
        EXPECT_TRUE(m_pModel->SetPropertyByName("Twig", c.szProperty, c.szValue)) << c.szProperty;
        EyeProperty* pProperty = m_pFirst->FindProperty(c.szProperty);
        std::string strValue;
        switch (pProperty->GetType())
        {
        case EyeProperty::eBoolean:
            strValue = pProperty->GetBool() ? "true" : "false";
            break;
        case EyeProperty::eInteger:
            strValue = std::to_string(pProperty->GetInt());
            break;
        case EyeProperty::eReal:
        {
            char szText[32];
            std::snprintf(szText, sizeof(szText), "%g", pProperty->GetReal());
            strValue = szText;
            break;
        }
        default:
            strValue = pProperty->GetString();
        }
        EXPECT_EQ(strValue, c.szExpected) << c.szProperty << " = " << c.szValue;
    }
    // Only the first generator of the name is edited, and no undo step is recorded.
    EXPECT_EQ(m_pSecond->FindProperty("Test:Count")->GetInt(), 0);
    EXPECT_TRUE(m_pApp->m_vUndo.empty());
}

TEST_F(CPropertyByNameTest, UnknownNamesAndUnsettableTypesAreReportedOnStandardOutput)
{
    struct SCase
    {
        const char* szGenerator;
        const char* szProperty;
    };
    // A missing property, a generator name that differs only in case, and a color property that
    // exists but cannot be set by text.
    for (const SCase& c :
         {SCase{"Twig", "Test:Missing"}, SCase{"twig", "Test:Count"}, SCase{"Twig", "Test:Tint"}})
    {
        bool bSet = true;
        const std::string strOut =
            StandardOutputOf([&] { bSet = m_pModel->SetPropertyByName(c.szGenerator, c.szProperty, "5"); });
        EXPECT_FALSE(bSet);
        EXPECT_EQ(strOut, std::string("<grovix error> Unable to set property '") + c.szProperty +
                              "' on generator '" + c.szGenerator + "'.\n");
    }
}

TEST_F(CPropertyByNameTest, ACurveTakesTheNumberAsItsValue)
{
    // A static_cast keeps a null pointer null but does not check the type, so both assertions must
    // pass before m_fValue is read.
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(m_pFirst->FindProperty("Generation:Frequency"));
    ASSERT_NE(pCurve, nullptr);
    ASSERT_TRUE(pCurve->IsSplineProperty());
    ASSERT_TRUE(m_pModel->SetPropertyByName("Twig", "Generation:Frequency", "4"));
    EXPECT_FLOAT_EQ(pCurve->m_fValue, 4.0f);
}

TEST_F(CPropertyByNameTest, ScalingTheSceneIsOneLabelledStepOverTheTreeAndEveryForce)
{
    CForceObject* pForce = AddForce("Push", eForceDirection);
    // The root node scales its own sizes (the sample trees' scale is checked in the window); the
    // model records the step for every object it scales.
    m_pModel->ScaleScene(2.0, "scale scene");
    for (EyeBase* pObject :
         {static_cast<EyeBase*>(m_pRoot), static_cast<EyeBase*>(m_pTree), static_cast<EyeBase*>(pForce)})
    {
        const std::vector<std::string> vActions = m_pApp->UndoActionsOf(pObject);
        // Calling front() on an empty vector is undefined, so the test stops here if an object has
        // no step.
        ASSERT_FALSE(vActions.empty());
        EXPECT_EQ(vActions.front(), "scale scene");
    }
    EXPECT_TRUE(m_pModel->NeedsCompute());
}
