// A snapshot is written only into a property of its own kind: the same type (Integer and Real
// converted into each other), a curve only into a curve.
#include "eye/EyePropertyContainer.h"
#include "model/graph/PropertySnapshot.h"
#include "model/graph/SplineProperty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CTypedSnapshotOwner : public EyePropertyContainer
{
  public:
    EyeGuid GetClassGuid() const override { return EyeGuid(); }
    std::string GetClassName() const override { return "TypedSnapshotOwner"; }
};

TEST(PropertySnapshotTypeTest, PlainValuesGoOnlyIntoTheSameTypeOrAreConverted)
{
    // One source property, one target of the same name in another container, and the outcome
    // expected after capture and apply.
    struct SCase
    {
        const char* szName;
        int32_t eSource;
        // Gives the source a value before it is captured; the source was created with type
        // eSource, which the setter used has to suit.
        std::function<void(EyeProperty*)> fnSetSource;
        int32_t eTarget;
        // Reads the target as text, so that every type compares the same way.
        std::string strExpected;
    };
    auto Text = [](EyeProperty* p) { return EyeProperty::ValueToText(p->GetType(), p->GetValue(), p); };
    // The converted rows pin the rounding: 3 read back as a Real is "3.000", and 2.6 written into
    // an Integer gives "3", where truncation would give 2. Pairs with Color or Boolean on one side
    // only are refused.
    const SCase aCases[] = {
        {"Real into Real", EyeProperty::eReal, [](EyeProperty* p) { p->SetReal(2.5); }, EyeProperty::eReal,
         ""},
        {"Integer into Integer", EyeProperty::eInteger, [](EyeProperty* p) { p->SetInt(-7); },
         EyeProperty::eInteger, ""},
        {"Color into Color", EyeProperty::eColor, [](EyeProperty* p) { p->SetColor(0xFF0000FFu); },
         EyeProperty::eColor, ""},
        {"Boolean into Boolean", EyeProperty::eBoolean, [](EyeProperty* p) { p->SetBool(true); },
         EyeProperty::eBoolean, ""},
        {"Integer into Real", EyeProperty::eInteger, [](EyeProperty* p) { p->SetInt(3); }, EyeProperty::eReal,
         "3.000"},
        {"Real into Integer", EyeProperty::eReal, [](EyeProperty* p) { p->SetReal(2.6); },
         EyeProperty::eInteger, "3"},
        {"Real into Color", EyeProperty::eReal, [](EyeProperty* p) { p->SetReal(1.0); }, EyeProperty::eColor,
         "unchanged"},
        {"Color into Real", EyeProperty::eColor, [](EyeProperty* p) { p->SetColor(0xFF0000FFu); },
         EyeProperty::eReal, "unchanged"},
        {"Real into Boolean", EyeProperty::eReal, [](EyeProperty* p) { p->SetReal(0.5); },
         EyeProperty::eBoolean, "unchanged"},
        {"Integer into Color", EyeProperty::eInteger, [](EyeProperty* p) { p->SetInt(5); },
         EyeProperty::eColor, "unchanged"},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CTypedSnapshotOwner cSource;
        CTypedSnapshotOwner cTarget;
        EyeProperty* pSource = cSource.CreateProperty("Shape:Value", c.eSource, true);
        c.fnSetSource(pSource);
        EyeProperty* pTarget = cTarget.CreateProperty("Shape:Value", c.eTarget, true);
        // Read before the apply call, since the "unchanged" rows compare against this text.
        const std::string strBefore = Text(pTarget);
        std::vector<SPropertyValue> vSnapshots;
        CapturePropertyValue(pSource, vSnapshots);
        ASSERT_EQ(vSnapshots.size(), 1u);
        std::vector<EyeProperty*> vList = {pTarget};
        ApplyPropertyValue(vSnapshots[0], vList);
        // Same-type rows compare the stored values directly, so a difference that the text form
        // would round away is still caught.
        if (c.strExpected.empty())
            EXPECT_EQ(pTarget->GetValue(), pSource->GetValue());
        else if (c.strExpected == "unchanged")
            EXPECT_EQ(Text(pTarget), strBefore);
        else
            EXPECT_EQ(Text(pTarget), c.strExpected);
    }
}

TEST(PropertySnapshotTypeTest, CurvesAndPlainValuesNeverCrossOver)
{
    CTypedSnapshotOwner cOwner;
    EyeProperty* pPlain = cOwner.CreateProperty("Spine:Length", EyeProperty::eReal, true);
    pPlain->SetReal(7.0);
    // The curve is a local that was not created through cOwner, yet it shares the plain property's
    // name. That suffices because the apply call looks only at the list it is given.
    CSplineProperty cCurve("Spine:Length", nullptr);
    cCurve.m_fValue = 3.0f;
    // With one parent curve present, a loss of the curve list would show up in the size check as
    // well as in the value.
    cCurve.m_vParentCurves.resize(1);

    // A plain snapshot leaves a curve of the same name as it was.
    std::vector<SPropertyValue> vPlain;
    CapturePropertyValue(pPlain, vPlain);
    std::vector<EyeProperty*> vCurveList = {&cCurve};
    ApplyPropertyValue(vPlain[0], vCurveList);
    // The plain snapshot holds 7, so a write across kinds would have replaced the 3.
    EXPECT_EQ(cCurve.m_fValue, 3.0f);
    EXPECT_EQ(cCurve.m_vParentCurves.size(), 1u);

    // A curve snapshot leaves a plain value of the same name as it was.
    std::vector<SPropertyValue> vCurve;
    // Differs from the 7 in the plain property, so that a stray write would be noticed.
    cCurve.m_fValue = 5.0f;
    CapturePropertyValue(&cCurve, vCurve);
    std::vector<EyeProperty*> vPlainList = {pPlain};
    ApplyPropertyValue(vCurve[0], vPlainList);
    EXPECT_EQ(pPlain->GetReal(), 7.0);
}
} // namespace
