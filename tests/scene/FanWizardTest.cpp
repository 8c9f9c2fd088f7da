// The wind wizard on a tree of branches: the tree measure, the legacy presets' numbers, the run's undo
// steps and switch-on, the visual-effects presets' curves and the curve source dump.

#include "tests/generators/branch/BranchTestSupport.h"

#include "eye/EyeXMLInterface.h"
#include "generators/frond/FrondNode.h"
#include "generators/leaf/LeafNode.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/WindState.h"
#include "scene/Fan.h"
#include "widgets/NoWheelComboBox.h"
#include "widgets/WindWizardDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace BranchTest;

namespace
{
// Stands in for the application: batch mode, and a record of the undo steps and printed text.
class CWizardApp : public EyeSysApp
{
  public:
    // Detach runs while the base constructor's argument is being evaluated, so EyeSysApp is built
    // with g_pSysApp already null and the application that was there before already remembered.
    // Doing the same in this constructor's body would be too late, because the base is finished by
    // then.
    CWizardApp() : EyeSysApp(Detach(this)) {}
    // Puts the remembered application back. The tests declare this object before their tree and
    // dialog, and locals are destroyed in reverse order, so those objects still find this
    // application while they are torn down. Keep that order when adding a test.
    ~CWizardApp() override { g_pSysApp = s_pPreviousApp; }
    // Guids come from the application that was active before, so one has to exist when a test
    // starts: the pointer is used without a check.
    EyeGuid CreateGuid() override { return s_pPreviousApp->CreateGuid(); }
    // Text only accumulates here. A test that wants the output of a single command clears
    // m_strPrinted just before running it.
    void Print(const std::string& strText) override { m_strPrinted += strText; }
    bool IsBatchMode() override { return m_bBatch; }
    int GetWindMode() override { return m_nWindMode; }
    // Generator table rows (the leaf kind's "Leaves:Type") get their cells.
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        // The cast decides by the owner's real type: a generator gets a proper row property, and
        // an owner of another kind gets null, which means that no cell is made for it.
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }
    // Records the step in call order, then takes a copy of the wind object's own saved text if
    // that is the object being recorded. The copy has to be taken inside this call: the state an
    // undo returns to exists only now, and the wizard changes the object afterwards. A later step
    // for a wind object replaces the earlier text.
    void AddUndo(EyeBase* pObject, const std::string& strActionName, bool bCreated) override
    {
        m_vUndo.push_back({pObject, strActionName, bCreated});
        // What the wind object writes into its record's own block at that moment.
        if (CFan* pFan = dynamic_cast<CFan*>(pObject))
        {
            EyeMasterXMLInterface cXml;
            cXml.NewDocument("Extra", std::string());
            pFan->Save(&cXml);
            m_strFanRecord = cXml.SaveToString();
        }
    }

    struct SUndo
    {
        // A borrowed pointer. The list outlives the tree it points into, because the application
        // is declared first, so the tests compare these pointers only while the tree is alive.
        EyeBase* m_pObject;
        std::string m_strName;
        bool m_bCreated;
    };
    std::vector<SUndo> m_vUndo;
    std::string m_strPrinted;
    std::string m_strFanRecord;
    // Wind is off unless a test says otherwise. The frond tests set it to the SDK or VFX mode
    // right after creating the application, before the tree is built.
    int m_nWindMode = c_nWindModeOff;
    // Batch is the default, so that a run has nobody to ask. The test of the vertex colour
    // explanation turns it off to get the message box.
    bool m_bBatch = true;

  private:
    // Static, because it is called before any part of the object is constructed. It uses pSelf
    // only as an address to hand on and reads nothing through it, which is what makes the call
    // legal at that moment.
    static EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        s_pPreviousApp = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    // There is one slot for the whole class, so only one CWizardApp may be alive at a time. A
    // second one would store the first here, and the first would later put its own address back as
    // the global application.
    static inline EyeSysApp* s_pPreviousApp = nullptr;
};

// A trunk 10 units long with limbs, and a wind object in the wind family asked for.
struct SWizardTree
{
    // Builds the generators first and chooses the wind family last. Nothing is computed here: a
    // test that needs real geometry calls tree.Compute() itself, usually after adding more
    // generators.
    explicit SWizardTree(int nFamily)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
        pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        // With the parent's share at zero, the limbs' length comes from the absolute 3 alone.
        // Otherwise the 10 units of the trunk would feed into it and the 3 to 10 proportion would
        // be lost.
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        Fan()->FindProperty("Settings:Mode")->SetInt(nFamily);
        // Reading a value lets the object settle the new family (its style preset) first.
        Fan()->FindProperty("Settings:Strength")->GetReal();
    }
    CFan* Fan() { return tree.model.m_pFan; }
    // Reads both kinds of property through one name: a curve gives its m_fValue, anything else its
    // real number as a float. An unknown name is reported and gives NAN, which equals nothing, so
    // the comparison that follows fails as well and the test goes on without touching a null
    // pointer.
    float Value(const std::string& strName)
    {
        EyeProperty* pProperty = Fan()->FindProperty(strName);
        EXPECT_NE(pProperty, nullptr) << strName;
        if (pProperty == nullptr)
            return NAN;
        if (pProperty->IsSplineProperty())
            return static_cast<CSplineProperty*>(pProperty)->m_fValue;
        return static_cast<float>(pProperty->GetReal());
    }
    // Unlike Value, this has no check for an unknown name, so the name must exist on the wind
    // object in the chosen family.
    int Int(const std::string& strName) { return Fan()->FindProperty(strName)->GetInt(); }
    // The cast is unchecked, so the name must belong to a curve property. An unknown name passes
    // through as null, which the curve helpers below test for before they read anything.
    CSplineProperty* Curve(const std::string& strName)
    {
        return static_cast<CSplineProperty*>(Fan()->FindProperty(strName));
    }
    SBranchModel tree;
    CGenerator* pLimbs = nullptr;
};

// A dialog with the stored choices cleared and these set.
struct SWizardChoices
{
    SWizardChoices(int nModel, int nWeights, int nConditions)
    {
        // Every choice is set here, whatever the settings store remembered.
        pDialog = std::make_unique<CWindWizardDialog>();
        // The model constants of the dialog double as positions in this list, so the same number
        // can be given to the constructor and to the preset functions.
        pDialog->GetForm()->m_pwModelCombo->setCurrentIndex(nModel);
        pDialog->GetForm()->m_pwWeightsAndLevels->setCurrentIndex(nWeights);
        pDialog->GetForm()->m_pwConditions->setCurrentIndex(nConditions);
        // Small leaves that are not individually modelled are the starting point. Tests that
        // depend on the leaf description call SetLeaves afterwards, before they apply anything.
        SetLeaves(CWindWizardDialog::eLeavesSmall, false);
    }
    void SetLeaves(int nDescription, bool bIndividual)
    {
        pDialog->GetForm()->m_pwLeafDescriptionCombo->setCurrentIndex(nDescription);
        pDialog->GetForm()->m_pwIndividualLeaves->setChecked(bIndividual);
    }
    std::unique_ptr<CWindWizardDialog> pDialog;
};

// The other entry the tests use is 0, with which the run decides the branch weights and levels by
// itself. Entry 1 leaves them as they are, so a test of a preset's numbers is not disturbed by the
// generator step.
constexpr int c_nKeepWeights = 1;
// Choosing entry 5 keeps strength and gusting out of the result. For contrast, the undo test below
// picks entry 4 and then finds a strength of 0.65 and a gust frequency of 1.
constexpr int c_nKeepConditions = 5;

// Every non-curve value of the wind object, by position.
std::vector<double> PlainValues(CFan* pFan)
{
    // A curve contributes only its m_fValue. Two equal vectors therefore say nothing about the
    // points of a profile or about a curve's m_bEnabled switch. Positions match between two calls
    // only while the object lists the same properties in the same order, which is why the undo
    // test compares the sizes before it compares values.
    std::vector<double> vValues;
    std::vector<EyeProperty*> vProperties;
    pFan->GetProperties(vProperties, false);
    for (EyeProperty* pProperty : vProperties)
        vValues.push_back(pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)->m_fValue
                                                        : pProperty->GetReal());
    return vValues;
}
} // namespace

TEST(FanWizardTest, TreeMeasureTakesTheTopOfTheTreeBox)
{
    CWizardApp cApp;
    SWizardTree s(CFan::eModeLegacy);
    // Both start at -1, a result the function is not expected to give, so an output that was never
    // written cannot pass for the 0 and 1 checked below.
    float fHeight = -1.0f, fScale = -1.0f;
    // Before a compute the box is empty.
    s.Fan()->MeasureTree(fHeight, fScale);
    EXPECT_EQ(fHeight, 0.0f);
    EXPECT_EQ(fScale, 1.0f);
    ASSERT_TRUE(s.tree.Compute());
    s.Fan()->MeasureTree(fHeight, fScale);
    // The trunk is 10 long but need not stand perfectly straight, hence a bound of 9 and not an
    // exact 10.
    EXPECT_GT(fHeight, 9.0f);
    // The height is the z of the box's top, not top minus bottom. Anything that hangs below the
    // ground does not make the tree taller.
    EXPECT_EQ(fHeight, s.tree.model.GetBoundingBox().vMax.z);
    EXPECT_EQ(fScale, 1.0f);
}

namespace
{
// What a preset leaves in a profile curve: its number of points and one telling point (x, y, handle);
// a preset shape of EyeBezierSpline when nShape is not negative.
struct SCurveLook
{
    // Chooses how the rest is read: -1 means that the point fields count, while 0 or more is the
    // number given to SetPreset, and the other fields are then ignored.
    int nShape;
    // nPoints is the full count and nPoint a position starting at 0, so nPoint must stay below
    // nPoints.
    int nPoints, nPoint;
    float x, y, w;
};
// Reads as follows: four points in all, of which the one at position 1 lies at (0.26, 0.3) with a
// handle length of 0.11. The other three points are not checked.
constexpr SCurveLook c_sBranchDistance{-1, 4, 1, 0.26f, 0.3f, 0.11f};
constexpr SCurveLook c_sBranchFrequency{-1, 3, 1, 0.5f, 1.01f, 0.19f};
constexpr SCurveLook c_sListA{-1, 3, 2, 1, 0.25f, 1.5f};
constexpr SCurveLook c_sListB{-1, 3, 1, 0.41f, 0.41f, 0.31f};
constexpr SCurveLook c_sListC{-1, 2, 1, 1, 1, 0.7f};
// The telling point is the first one here, since only its handle of 0.65 sets the curve apart from
// others that begin at the origin.
constexpr SCurveLook c_sListD{-1, 2, 0, 0, 0, 0.65f};
constexpr SCurveLook c_sListG{-1, 2, 1, 1, 0.44f, 1.48f};
// Only the 6 matters. The zeros are never read, because ExpectCurveLook returns after comparing
// with the preset shape.
constexpr SCurveLook c_sExpGrowth{6, 0, 0, 0, 0, 0};
constexpr SCurveLook c_sLinearGrowth{4, 0, 0, 0, 0, 0};

void ExpectRelative(float fActual, float fExpected, const std::string& strName)
{
    // The tolerance is absolute up to a magnitude of 1 and relative above it: an expected 14
    // allows 0.0014, while an expected 0 still allows 0.0001. Without the lower limit of 1, an
    // expected zero would demand an exact match from computed floats.
    EXPECT_NEAR(fActual, fExpected, 1e-4f * std::max(1.0f, std::fabs(fExpected))) << strName;
}

// A failed ASSERT in here leaves only this helper. The calling test carries on with its next
// curve, so one run can report several wrong curves.
void ExpectCurveLook(CSplineProperty* pCurve, const SCurveLook& rLook)
{
    ASSERT_NE(pCurve, nullptr);
    const auto& vPoints = pCurve->GetProfileSpline().GetControlPoints();
    if (rLook.nShape >= 0)
    {
        // The reference is built fresh from the same preset number, so the test holds no second
        // copy of the shape's points. Positions are compared, handles are not.
        EyeBezierSpline cShape;
        cShape.SetPreset(rLook.nShape);
        const auto& vShape = cShape.GetControlPoints();
        ASSERT_EQ(vPoints.size(), vShape.size()) << pCurve->GetName();
        for (size_t i = 0; i < vShape.size(); ++i)
        {
            EXPECT_FLOAT_EQ(vPoints[i].m_vPosition.x, vShape[i].m_vPosition.x)
                << pCurve->GetName() << " " << i;
            EXPECT_FLOAT_EQ(vPoints[i].m_vPosition.y, vShape[i].m_vPosition.y)
                << pCurve->GetName() << " " << i;
        }
        return;
    }
    // The count has to be asserted before the point is picked, since a shorter curve would make
    // the index below run past the end.
    ASSERT_EQ(vPoints.size(), size_t(rLook.nPoints)) << pCurve->GetName();
    const auto& rPoint = vPoints[size_t(rLook.nPoint)];
    EXPECT_FLOAT_EQ(rPoint.m_vPosition.x, rLook.x) << pCurve->GetName();
    EXPECT_FLOAT_EQ(rPoint.m_vPosition.y, rLook.y) << pCurve->GetName();
    EXPECT_FLOAT_EQ(rPoint.m_fTangentLength, rLook.w) << pCurve->GetName();
}
} // namespace

// Every legacy preset on a tree 10 units high at scale 1 (k = 1): the documented numbers of every
// member, the distances scaled by the tree, and the point lists of their curves.
TEST(FanWizardTest, LegacyPresetsScaleTheirDistancesByTheTree)
{
    CWizardApp cApp;
    const struct
    {
        int m_nModel;
        int m_nDescription;
        // With H = 10 and S = 1 the shade tree (1) gets q = 0.1, so its level 1 distance of 0.55
        // becomes 0.055. The ornamental (2) gets q = (0.1 + 1) / 2 = 0.55, so its 1.25 becomes
        // 0.6875. With 0 the factor stays as listed.
        int m_nHeightRatio; // 0: none, 1: S / H, 2: (S / H + 1) / 2
        float m_fStrengthResponse, m_fDirectionResponse;
        // Says whether the preset touches the wind anchor at all. If it does, the offset is the
        // next field and the distance scale 1.15; if it does not, both must still hold what they
        // held before the preset ran.
        bool m_bAnchor;
        float m_fAnchorOffset;
        // The square root makes the distance grow more slowly than the tree: a factor of 0.25
        // gives about 0.79 at H = 10 and would give only twice that at H = 40.
        float m_fHeightExponent, m_fGlobal; // distance times sqrt(H)
        SCurveLook m_sGlobalDistance;
        float m_fGlobalFrequency, m_fGlobalAdherence;
        float m_fLevel1; // distance factor of k (and q)
        SCurveLook m_sDistance1;
        float m_fFrequency1;
        SCurveLook m_sFrequency1;
        // Decides what is expected of level 1's whip: on at 0.3 with its own profile, or off.
        // Turbulence on level 1 is expected on at 0.7 in every row, whatever this flag says.
        bool m_bWhipAndTurbulence1;
        float m_fAdherence1;
        float m_fLevel2;
        SCurveLook m_sDistance2;
        float m_fFrequency2;
        SCurveLook m_sFrequency2;
        // Checked in one direction only: where it is false, nothing is claimed about the
        // turbulence and whip of level 2.
        bool m_bLevel2Extras; // turbulence 0.3 and whip 0.4
        float m_fAdherence2;
        int m_nPresetStyle;
    } c_aCases[] = {
        // clang-format off
        {CWindWizardDialog::eModelShadeTree, CWindWizardDialog::eLeavesSmall, 1, 14, 14, false, 0, 1.5f, 0.25f,
         c_sBranchDistance, 0.75f, 0.2f, 0.55f, c_sBranchDistance, 1.5f, c_sBranchFrequency, false, 0.1f, 0.25f,
         c_sBranchDistance, 2, c_sBranchFrequency, false, 0, 256},
        {CWindWizardDialog::eModelTallPine, CWindWizardDialog::eLeavesNeedles, 0, 6, 6, false, 0, 1.75f, 0.45f,
         c_sBranchDistance, 0.6f, 0.075f, 0.55f, c_sBranchDistance, 1.75f, c_sBranchFrequency, false, 0.1f, 0.25f,
         c_sBranchDistance, 2.25f, c_sBranchFrequency, false, 0, 256},
        {CWindWizardDialog::eModelOrnamental, CWindWizardDialog::eLeavesSmall, 2, 8, 6, false, 0, 1.25f, 0.25f,
         c_sBranchDistance, 0.75f, 0.1f, 1.25f, c_sBranchDistance, 1.75f, c_sBranchFrequency, false, 0.1f, 0.75f,
         c_sBranchDistance, 2.35f, c_sBranchFrequency, false, 0, 256},
        {CWindWizardDialog::eModelPalm, CWindWizardDialog::eLeavesWideFronds, 0, 10, 6, true, -0.25f, 1.5f, 0.1f,
         c_sExpGrowth, 1.25f, 0.1f, 0.75f, c_sListA, 2.5f, c_sListB, true, 0.3f, 0.125f, c_sListC, 5, c_sListD,
         true, 0.2f, 8},
        {CWindWizardDialog::eModelBush, CWindWizardDialog::eLeavesSmall, 0, 6, 6, false, 0, 2, 0.25f,
         c_sBranchDistance, 0.75f, 0.2f, 0.03f, c_sBranchDistance, 1.5f, c_sBranchFrequency, false, 0.1f, 0.25f,
         c_sBranchDistance, 2, c_sBranchFrequency, false, 0, 256},
        {CWindWizardDialog::eModelGrass, CWindWizardDialog::eLeavesLongNarrow, 0, 4, 4, false, 0, 1.65f, 0,
         c_sBranchDistance, 0, 0.15f, 0.1f, c_sListG, 7, c_sLinearGrowth, true, 0.45f, 0.25f, c_sBranchDistance,
         2.35f, c_sBranchFrequency, false, 0, 8},
        {CWindWizardDialog::eModelFern, CWindWizardDialog::eLeavesLongNarrow, 0, 10, 6, true, 0.5f, 1.5f, 0.06f,
         c_sExpGrowth, 1.25f, 0.1f, 0.75f, c_sListA, 3, c_sListB, true, 0.3f, 0.125f, c_sListC, 5, c_sListD, true,
         0.2f, 8},
        {CWindWizardDialog::eModelFern, CWindWizardDialog::eLeavesSmall, 0, 10, 6, true, 0.5f, 1.5f, 0.06f,
         c_sExpGrowth, 1.25f, 0.1f, 0.75f, c_sListA, 3, c_sListB, true, 0.15f, 0.125f, c_sListC, 5, c_sListD, true,
         0.2f, 8},
        // clang-format on
    };
    // Each row gets a new tree, so what one preset wrote cannot satisfy the expectations of the
    // next.
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(std::to_string(c.m_nModel) + " leaves " + std::to_string(c.m_nDescription));
        SWizardTree s(CFan::eModeLegacy);
        // The two anchor values have to be read before the preset runs. They are the expected
        // values for the models that leave the anchor alone.
        const float fAnchorOffsetBefore = s.Value("Settings:Wind Anchor:Vertical offset");
        const float fAnchorScaleBefore = s.Value("Settings:Wind Anchor:Distance scale");
        SWizardChoices w(c.m_nModel, c_nKeepWeights, c_nKeepConditions);
        w.SetLeaves(c.m_nDescription, false);
        // The preset is called directly, without the surrounding run. The tree has not been
        // computed here, and the first test shows that such a tree measures 0, so the H above 9
        // required below also shows that the tree is up to date once the preset is done.
        s.Fan()->ApplyLegacyWizardPreset(*w.pDialog, c.m_nModel);
        float H = 0.0f, S = 0.0f;
        s.Fan()->MeasureTree(H, S);
        ASSERT_GT(H, 9.0f);
        ASSERT_EQ(S, 1.0f);
        // With S = 1 the blended scale k is 1.
        const float q =
            c.m_nHeightRatio == 1 ? 1.0f / H : (c.m_nHeightRatio == 2 ? (1.0f / H + 1.0f) / 2.0f : 1.0f);
        // The expectations are built from the measured H and not from a nominal 10, so they hold
        // however far the trunk leans. The three scalars must come back to 1, because they
        // multiply what the rows below set.
        const std::pair<const char*, float> c_aExpected[] = {
            {"Settings:Strength response time", c.m_fStrengthResponse},
            {"Settings:Direction response time", c.m_fDirectionResponse},
            {"Settings:Scalars:Distance", 1},
            {"Settings:Scalars:Frequency", 1},
            {"Settings:Scalars:Direction adherence", 1},
            {"Settings:Wind Anchor:Vertical offset", c.m_bAnchor ? c.m_fAnchorOffset : fAnchorOffsetBefore},
            {"Settings:Wind Anchor:Distance scale", c.m_bAnchor ? 1.15f : fAnchorScaleBefore},
            {"Global Motion:Height exponent", c.m_fHeightExponent},
            {"Global Motion:Distance", c.m_fGlobal * std::sqrt(H)},
            {"Global Motion:Frequency", c.m_fGlobalFrequency},
            {"Global Motion:Direction adherence", c.m_fGlobalAdherence},
            {"Branch Motion:Level 1:Distance", c.m_fLevel1 * q},
            {"Branch Motion:Level 1:Frequency", c.m_fFrequency1},
            {"Branch Motion:Level 1:Direction adherence", c.m_fAdherence1},
            {"Branch Motion:Level 1:Sway bias", 0.75f},
            {"Branch Motion:Level 1:Sway freq", 0.3f},
            {"Branch Motion:Level 2:Distance", c.m_fLevel2 * q},
            {"Branch Motion:Level 2:Frequency", c.m_fFrequency2},
            {"Branch Motion:Level 2:Direction adherence", c.m_fAdherence2},
            {"Branch Motion:Level 2:Sway bias", 0.75f},
            {"Branch Motion:Level 2:Sway freq", 0.3f},
        };
        for (const auto& [szName, fValue] : c_aExpected)
            ExpectRelative(s.Value(szName), fValue, szName);
        EXPECT_TRUE(s.Fan()->FindProperty("Global Motion:Preserve shape")->GetBool());
        EXPECT_EQ(s.Int("Branch Motion:Level 1:Oscillation style"), 1);
        EXPECT_EQ(s.Int("Branch Motion:Level 2:Oscillation style"), 1);
        EXPECT_EQ(s.Int("Presets:Style"), c.m_nPresetStyle);
        // The style preset runs first; the member's own switches then have the last word: each
        // member's level styles, frond ripple and global motion (off only for the grass), level 1
        // turbulence on at 0.7 (from "Best" or the member), level 1's whip as the member sets it.
        struct SSwitches
        {
            // These four are listed apart from the case table because the style preset writes them
            // too. They show which of the two writers wins.
            bool bGlobal;
            int nLevel1, nLevel2;
            bool bRipple;
        };
        // The model number is the index, so the rows must stay in the dialog's model order. The
        // row without global motion is the grass.
        const SSwitches c_aSwitches[7] = {{true, 1, 1, false}, {true, 1, 1, false}, {true, 1, 1, false},
                                          {true, 3, 2, true},  {true, 1, 1, false}, {false, 2, 0, false},
                                          {true, 3, 2, true}};
        const SSwitches& sw = c_aSwitches[c.m_nModel];
        EXPECT_EQ(s.Fan()->FindProperty("Global Motion:Enabled")->GetBool(), sw.bGlobal);
        EXPECT_EQ(s.Int("Branch Motion:Level 1:Style"), sw.nLevel1);
        EXPECT_EQ(s.Int("Branch Motion:Level 2:Style"), sw.nLevel2);
        EXPECT_EQ(s.Int("Frond Motion:Ripple:Style"), sw.bRipple ? 1 : 0);
        EXPECT_TRUE(s.Curve("Branch Motion:Level 1:Turbulence")->m_bEnabled);
        ExpectRelative(s.Value("Branch Motion:Level 1:Turbulence"), 0.7f, "Level 1 turbulence");
        EXPECT_EQ(s.Curve("Branch Motion:Level 1:Whip")->m_bEnabled, c.m_bWhipAndTurbulence1);
        // A later update of the wind object leaves them: the style preset is not applied again.
        s.Fan()->Update();
        EXPECT_EQ(s.Int("Branch Motion:Level 2:Style"), sw.nLevel2);
        EXPECT_EQ(s.Fan()->FindProperty("Global Motion:Enabled")->GetBool(), sw.bGlobal);
        // The value and profile are looked at only where the whip is on. For the other models the
        // check of the switch above is the whole expectation.
        if (c.m_bWhipAndTurbulence1)
        {
            ExpectRelative(s.Value("Branch Motion:Level 1:Whip"), 0.3f, "Level 1 whip");
            // The whip profile: from 1 down to 0.24.
            ExpectCurveLook(s.Curve("Branch Motion:Level 1:Whip"), SCurveLook{-1, 2, 1, 1, 0.24f, 0.47f});
        }
        if (c.m_bLevel2Extras)
        {
            EXPECT_TRUE(s.Curve("Branch Motion:Level 2:Turbulence")->m_bEnabled);
            ExpectRelative(s.Value("Branch Motion:Level 2:Turbulence"), 0.3f, "Level 2 turbulence");
            EXPECT_TRUE(s.Curve("Branch Motion:Level 2:Whip")->m_bEnabled);
            ExpectRelative(s.Value("Branch Motion:Level 2:Whip"), 0.4f, "Level 2 whip");
        }
        ExpectCurveLook(s.Curve("Global Motion:Distance"), c.m_sGlobalDistance);
        ExpectCurveLook(s.Curve("Global Motion:Frequency"), c_sBranchFrequency);
        ExpectCurveLook(s.Curve("Branch Motion:Level 1:Distance"), c.m_sDistance1);
        ExpectCurveLook(s.Curve("Branch Motion:Level 1:Frequency"), c.m_sFrequency1);
        ExpectCurveLook(s.Curve("Branch Motion:Level 2:Distance"), c.m_sDistance2);
        ExpectCurveLook(s.Curve("Branch Motion:Level 2:Frequency"), c.m_sFrequency2);
        // The adherence profile: two points ending at (1, 1).
        ExpectCurveLook(s.Curve("Global Motion:Direction adherence"), SCurveLook{-1, 2, 1, 1, 1, 0.72f});
        ExpectCurveLook(s.Curve("Branch Motion:Level 1:Direction adherence"),
                        SCurveLook{-1, 2, 1, 1, 1, 0.72f});
    }
}

TEST(FanWizardTest, FernAndPalmRippleFollowTheLeafDescription)
{
    // Palm and fern are the models whose fronds ripple. Each appears twice, with the two kinds of
    // leaf choice that change the ripple, so the rows read in pairs.
    CWizardApp cApp;
    const struct
    {
        int m_nModel, m_nDescription;
        bool m_bIndividual;
        // The distance is a factor of the tree's scale. For the fern, needles take a quarter of
        // the long narrow leaves' value (0.0125 against 0.05); for the palm, individually modelled
        // leaves take a fifth (0.005 against 0.025).
        float m_fFrequency, m_fTile, m_fDistanceFactor;
    } c_aCases[] = {
        {CWindWizardDialog::eModelFern, CWindWizardDialog::eLeavesLongNarrow, false, 2, 3, 0.05f},
        {CWindWizardDialog::eModelFern, CWindWizardDialog::eLeavesNeedles, false, 3, 1, 0.0125f},
        {CWindWizardDialog::eModelPalm, CWindWizardDialog::eLeavesWideFronds, false, 2, 3, 0.025f},
        {CWindWizardDialog::eModelPalm, CWindWizardDialog::eLeavesWideFronds, true, 3, 1, 0.005f},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(std::to_string(c.m_nModel) + " " + std::to_string(c.m_nDescription));
        SWizardTree s(CFan::eModeLegacy);
        SWizardChoices w(c.m_nModel, c_nKeepWeights, c_nKeepConditions);
        // The description alone is not enough to tell the palm's two rows apart: both say wide
        // fronds, and only the second argument differs.
        w.SetLeaves(c.m_nDescription, c.m_bIndividual);
        s.Fan()->ApplyLegacyWizardPreset(*w.pDialog, c.m_nModel);
        EXPECT_EQ(s.Int("Frond Motion:Ripple:Style"), 1);
        EXPECT_FLOAT_EQ(s.Value("Frond Motion:Ripple:Frequency"), c.m_fFrequency);
        EXPECT_FLOAT_EQ(s.Value("Frond Motion:Ripple:Tile"), c.m_fTile);
        // S = 1 gives k = 1.
        EXPECT_FLOAT_EQ(s.Value("Frond Motion:Ripple:Distance"), c.m_fDistanceFactor);
        EXPECT_FLOAT_EQ(s.Value("Frond Motion:Ripple:Lighting scalar"), 2.0f);
        EXPECT_FLOAT_EQ(s.Value("Settings:Wind Anchor:Distance scale"), 1.15f);
        EXPECT_FLOAT_EQ(s.Value("Branch Motion:Level 1:Whip"), 0.3f);
        EXPECT_TRUE(s.Curve("Branch Motion:Level 1:Whip")->m_bEnabled);
    }
}

TEST(FanWizardTest, LeafGroupTwoByPlantAndFlowers)
{
    CWizardApp cApp;
    const struct
    {
        // Three separate flags, passed on in this order. The first two combine: flowers ripple on
        // a palm as well, but flip by 1.5 there and by 10 elsewhere.
        bool m_bPalm, m_bFlowersOnly, m_bFern;
        int m_nRippleStyle;
        float m_fRippleDistance, m_fFlip, m_fTumbleFrequency;
    } c_aCases[] = {
        {false, true, false, 1, 0.4f, 10, 2},
        {false, false, false, 0, 0, 10, 1},
        {true, true, false, 1, 0.4f, 1.5f, 0.5f},
        {false, false, true, 0, 0, 0.5f, 0.5f},
    };
    // One tree serves all rows on purpose. The rows alternate between ripple on and off, so the
    // second and fourth pass only if the call switches off what the row before it switched on.
    SWizardTree s(CFan::eModeLegacy);
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(std::to_string(c.m_bPalm) + std::to_string(c.m_bFlowersOnly) +
                     std::to_string(c.m_bFern));
        // The last argument is the typical leaf size. The flowers' ripple distance is a fifth of
        // it: 2 times 0.2 gives the 0.4 in the table.
        s.Fan()->SetLegacyLeafMotionGroup2(c.m_bPalm, c.m_bFlowersOnly, c.m_bFern, 2.0f);
        EXPECT_EQ(s.Int("Leaf Motion:Ripple 2:Style"), c.m_nRippleStyle);
        EXPECT_FLOAT_EQ(s.Value("Leaf Motion:Ripple 2:Distance"), c.m_fRippleDistance);
        EXPECT_FLOAT_EQ(s.Value("Leaf Motion:Tumble 2:Flip"), c.m_fFlip);
        EXPECT_FLOAT_EQ(s.Value("Leaf Motion:Tumble 2:Twist"), c.m_fFlip);
        EXPECT_FLOAT_EQ(s.Value("Leaf Motion:Tumble 2:Frequency"), c.m_fTumbleFrequency);
        EXPECT_FALSE(s.Fan()->FindProperty("Leaf Motion:Occlusion 2:Enabled")->GetBool());
    }
    // Group 1 of leaf cards scales its ripple with the leaf size and the description.
    s.Fan()->SetLegacyLeafMotionCards(2.0f, CWindWizardDialog::eLeavesNeedles);
    // Three factors: the leaf size 2, the card's 0.15 and the needles' 0.25, together 0.075. The
    // flip below is 12 reduced by the needles' own factor of 0.65, so 7.8.
    EXPECT_FLOAT_EQ(s.Value("Leaf Motion:Ripple 1:Distance"), 2.0f * 0.15f * 0.25f);
    EXPECT_FLOAT_EQ(s.Value("Leaf Motion:Tumble 1:Flip"), 12.0f * 0.65f);
    // Modelled leaves use a smaller base than cards, 0.02 against 0.15: 2 times 0.02 times 0.5 for
    // large leaves gives 0.02.
    s.Fan()->SetLegacyLeafMotionModeled(2.0f, CWindWizardDialog::eLeavesLarge);
    EXPECT_FLOAT_EQ(s.Value("Leaf Motion:Ripple 1:Distance"), 2.0f * 0.02f * 0.5f);
    EXPECT_FLOAT_EQ(s.Value("Leaf Motion:Ripple 1:Frequency"), 10.0f);
}

TEST(FanWizardTest, RunRecordsUndoThenSwitchesTheWindOnWithTheConditions)
{
    CWizardApp cApp;
    SWizardTree s(CFan::eModeGames);
    ASSERT_TRUE(s.tree.Compute());
    // Switched off first, so that the run has something to switch on and the undo record has an
    // old state to keep that differs from the new one.
    s.Fan()->FindProperty("Settings:Enabled")->SetBool(false);
    // Games with grass has no preset: apart from the switch and the conditions nothing changes.
    SWizardChoices w(CWindWizardDialog::eModelGrass, 0, 4);
    // Taken after the switch was turned off and directly before the run, so that any difference
    // found later comes from the run alone.
    std::vector<double> vBefore = PlainValues(s.Fan());
    s.Fan()->ApplyWindWizardChoices(*w.pDialog);

    // One step for each generator of the model, in the model's order, and then one for the wind
    // object. The count is asserted first because the loop below indexes the list by generator.
    ASSERT_EQ(cApp.m_vUndo.size(), s.tree.model.m_vGenerators.size() + 1);
    for (size_t i = 0; i < s.tree.model.m_vGenerators.size(); ++i)
        EXPECT_EQ(cApp.m_vUndo[i].m_pObject, s.tree.model.m_vGenerators[i]) << i;
    EXPECT_EQ(cApp.m_vUndo.back().m_pObject, s.Fan());
    for (const auto& rUndo : cApp.m_vUndo)
    {
        EXPECT_EQ(rUndo.m_strName, "Wind wizard");
        EXPECT_FALSE(rUndo.m_bCreated);
    }
    EXPECT_TRUE(s.Fan()->IsEnabled());
    // The wind object's undo step keeps the switch as it was before the run (documents do not keep
    // it, so that is the only place an undo can take it from); written for anything else, the
    // record's own block stays empty.
    EXPECT_NE(cApp.m_strFanRecord.find("<Enabled>false</Enabled>"), std::string::npos) << cApp.m_strFanRecord;
    {
        // Saving the same object again, outside an undo step, must not mention the switch. This is
        // the counterpart of the check above: the text depends on the moment of saving, not only
        // on the object.
        EyeMasterXMLInterface cXml;
        cXml.NewDocument("Extra", std::string());
        s.Fan()->Save(&cXml);
        EXPECT_EQ(cXml.SaveToString().find("Enabled"), std::string::npos) << cXml.SaveToString();
    }
    // Strength and gust frequency are what conditions entry 4 writes. They prove that the
    // conditions were applied even though the grass has no preset in this family.
    EXPECT_FLOAT_EQ(s.Value("Settings:Strength"), 0.65f);
    EXPECT_FLOAT_EQ(s.Value("Gusting:Frequency"), 1.0f);
    std::vector<double> vAfter = PlainValues(s.Fan());
    // The names are fetched only so that a changed value can be named and the permitted ones
    // skipped. They line up with the two value lists because all three come from the same listing
    // call.
    std::vector<EyeProperty*> vProperties;
    s.Fan()->GetProperties(vProperties, false);
    ASSERT_EQ(vAfter.size(), vBefore.size());
    for (size_t i = 0; i < vAfter.size(); ++i)
    {
        const std::string strName = vProperties[i]->GetName();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: every gusting property is exempt, and besides those just the strength and
        // the switch.
        if (strName.rfind("Gusting:", 0) == 0 || strName == "Settings:Strength" ||
            strName == "Settings:Enabled")
            continue;
        EXPECT_EQ(vAfter[i], vBefore[i]) << strName;
    }
}

// Every visual-effects builder: response times, the start and independences of the branch entries,
// the telling points of their curves (end heights; -1 where the member's curve is its own), the
// disable switches, the frond group and the leaf groups' independences.
TEST(FanWizardTest, VisualEffectsPresetsWriteTheirCurvesAndSwitches)
{
    CWizardApp cApp;
    const struct
    {
        int m_nModel;
        float m_fResponse, m_fStart;
        // Position 0 holds level 1, so the loop below reads it with i - 1, while the wind object's
        // own entries count the shared motion as 0 and the levels from 1.
        float m_afIndependence[4];
        // A negative second value means that the level 1 bend is not checked for that model.
        float m_fSharedBendEnd, m_fLevel1BendEnd;
        float m_afFlexibilityEnd[4]; // levels 1 to 4
        // When true, the shared entry and levels 2 to 4 are expected to be disabled, but level 1
        // never is: grass and fern keep exactly that one entry moving.
        bool m_bLevelsDisabled;
        float m_fFrondIndependence, m_fFrondRipple;
        float m_fFrondBendEnd; // -1: Value 0 and "Linear growth"
    } c_aCases[] = {
        // clang-format off
        {CWindWizardDialog::eModelShadeTree, 14, 0.4f, {2, 2, 2.5f, 3}, 0.0751f, 0.0663f,
         {0.2653f, 0.3527f, 0.3703f, 0.3968f}, false, 0, 0, -1},
        {CWindWizardDialog::eModelTallPine, 14, 0.1f, {2, 2, 2.5f, 3}, 0.15f, -1,
         {0.2653f, 0.3527f, 0.3703f, 0.3968f}, false, 0, 0, -1},
        {CWindWizardDialog::eModelOrnamental, 11, 0.0f, {2, 1.5f, 3, 4}, 0.1147f, -1,
         {0.2653f, 0.3527f, 0.3703f, 0.3968f}, false, 0, 0, -1},
        {CWindWizardDialog::eModelBush, 10, 0.0f, {1.5f, 2, 2.5f, 4}, 0.1721f, -1, {0, 0, 0, 0}, false, 0, 0, -1},
        {CWindWizardDialog::eModelGrass, 10, 0.15f, {0.5f, 2, 3, 4}, 0.3544f, 0.8393f, {1, 1, 1, 1}, true, 1, 1,
         0.0071f},
        {CWindWizardDialog::eModelFern, 10, 0.15f, {0.5f, 2, 3, 4}, 0.3544f, 0.8393f, {1, 1, 1, 1}, true, 1, 0,
         0.2228f},
        // No frond generator: every level takes the palm's other-level shape.
        {CWindWizardDialog::eModelPalm, 10, 0.05f, {3, 3, 3, 3}, 0.269f, 0.4278f,
         {1.3366f, 1.3366f, 1.3366f, 1.3366f}, false, 1, 0, 0.7418f},
        // clang-format on
    };
    // An empty profile gives NAN, so the comparison fails with a message and back() is not called
    // on an empty list.
    const auto EndHeight = [](CSplineProperty* pCurve)
    {
        const auto& vPoints = pCurve->GetProfileSpline().GetControlPoints();
        return vPoints.empty() ? NAN : vPoints.back().m_vPosition.y;
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_nModel);
        SWizardTree s(CFan::eModeVisualEffects);
        SWizardChoices w(c.m_nModel, c_nKeepWeights, c_nKeepConditions);
        // Needles for every model, because the leaf groups are checked with the same numbers in
        // each pass. The description does not depend on there being a leaf generator: this tree
        // has none, and the groups are written all the same.
        w.SetLeaves(CWindWizardDialog::eLeavesNeedles, false);
        // The whole run is used here and not just the preset, which is why the test can also
        // expect the wind to be switched on at the end.
        s.Fan()->ApplyWindWizardChoices(*w.pDialog);
        CFan::SVfxBranchRecord& rShared = s.Fan()->m_asVfxBranches[0];
        EXPECT_FLOAT_EQ(s.Value("Settings:Strength response time"), c.m_fResponse);
        EXPECT_FLOAT_EQ(s.Value("Settings:Direction response time"), c.m_fResponse);
        EXPECT_FLOAT_EQ(static_cast<float>(rShared.m_pIndependence->GetReal()), c.m_fStart);
        for (int i = 1; i <= 4; ++i)
        {
            CFan::SVfxBranchRecord& rLevel = s.Fan()->m_asVfxBranches[i];
            EXPECT_FLOAT_EQ(static_cast<float>(rLevel.m_pIndependence->GetReal()), c.m_afIndependence[i - 1])
                << "level " << i;
            EXPECT_FLOAT_EQ(EndHeight(rLevel.m_pFlexibility), c.m_afFlexibilityEnd[i - 1]) << "level " << i;
            // The presets put their numbers into the profile's points and leave the multiplier at
            // 1. An end height from the table is therefore the real strength at the tip.
            for (CSplineProperty* pCurve :
                 {rLevel.m_pBend, rLevel.m_pFrequency, rLevel.m_pTurbulence, rLevel.m_pFlexibility})
                EXPECT_EQ(pCurve->m_fValue, 1.0f) << pCurve->GetName();
        }
        const EyeBezierSpline& rBend = rShared.m_pBend->GetProfileSpline();
        // Asserted before the second point is read. The first point is not compared.
        ASSERT_EQ(rBend.GetControlPointCount(), 2);
        EXPECT_FLOAT_EQ(rBend.GetControlPoints()[1].m_vPosition.y, c.m_fSharedBendEnd);
        EXPECT_EQ(rShared.m_pBend->m_fValue, 1.0f);
        if (c.m_fLevel1BendEnd >= 0)
        {
            EXPECT_FLOAT_EQ(EndHeight(s.Fan()->m_asVfxBranches[1].m_pBend), c.m_fLevel1BendEnd);
        }
        EXPECT_EQ(rShared.m_pDisable->GetBool(), c.m_bLevelsDisabled);
        EXPECT_FALSE(s.Fan()->m_asVfxBranches[1].m_pDisable->GetBool());
        // Entry 1 is left out because it was checked on its own just above: it stays enabled even
        // where all its neighbours are disabled.
        for (int i = 2; i <= 4; ++i)
            EXPECT_EQ(s.Fan()->m_asVfxBranches[i].m_pDisable->GetBool(), c.m_bLevelsDisabled)
                << "level " << i;

        CFan::SVfxFrondGroupRecord& rFronds = s.Fan()->m_asVfxFrondGroups[0];
        EXPECT_FLOAT_EQ(static_cast<float>(rFronds.m_pTurbulenceIndependence->GetReal()),
                        c.m_fFrondIndependence);
        EXPECT_FLOAT_EQ(static_cast<float>(rFronds.m_pTurbulenceFlexibility->GetReal()), c.m_fFrondRipple);
        // The two outcomes for the frond group: models without frond motion get a Value of 0 with
        // a plain linear profile, so nothing moves, while the others get a Value of 1 and put
        // their bend into the profile's end height.
        if (c.m_fFrondBendEnd < 0)
        {
            EyeBezierSpline cLinear;
            cLinear.SetPreset(4);
            for (CSplineProperty* pCurve :
                 {rFronds.m_pBend, rFronds.m_pTurbulenceFrequency, rFronds.m_pTurbulence})
            {
                EXPECT_EQ(pCurve->m_fValue, 0.0f) << pCurve->GetName();
                ASSERT_EQ(pCurve->GetProfileSpline().GetControlPointCount(), cLinear.GetControlPointCount());
                EXPECT_FLOAT_EQ(EndHeight(pCurve), cLinear.GetControlPoints().back().m_vPosition.y);
            }
        }
        else
        {
            EXPECT_EQ(rFronds.m_pBend->m_fValue, 1.0f);
            EXPECT_FLOAT_EQ(EndHeight(rFronds.m_pBend), c.m_fFrondBendEnd);
        }
        // Pine needles: group 1 independence 5, group 2 its fixed 2.
        EXPECT_FLOAT_EQ(
            static_cast<float>(s.Fan()->m_asVfxLeafGroups[0].m_pTurbulenceIndependence->GetReal()), 5.0f);
        EXPECT_FLOAT_EQ(
            static_cast<float>(s.Fan()->m_asVfxLeafGroups[1].m_pTurbulenceIndependence->GetReal()), 2.0f);
        EXPECT_TRUE(s.Fan()->IsEnabled());
        // The family's scalars multiply on top of every entry, so the preset has to bring them
        // back to 1 for its numbers to take effect as written.
        for (const char* szScalar :
             {"Frequency", "Bend", "Turbulence", "Flexibility", "Independence", "Chaos"})
            EXPECT_FLOAT_EQ(s.Value(std::string("VFX Branch Motion:Scalars:") + szScalar), 1.0f);
    }
    {
        // The shade tree's telling rows: Level 3's frequency starts above 0, Level 2's bend is straight
        // at its start.
        SWizardTree s(CFan::eModeVisualEffects);
        SWizardChoices w(CWindWizardDialog::eModelShadeTree, c_nKeepWeights, c_nKeepConditions);
        s.Fan()->ApplyWindWizardChoices(*w.pDialog);
        const auto& vFrequency3 =
            s.Fan()->m_asVfxBranches[3].m_pFrequency->GetProfileSpline().GetControlPoints();
        ASSERT_EQ(vFrequency3.size(), 2u);
        EXPECT_FLOAT_EQ(vFrequency3[0].m_vPosition.y, 0.1147f);
        EXPECT_FLOAT_EQ(vFrequency3[1].m_vPosition.y, 0.4892f);
        const auto& vBend2 = s.Fan()->m_asVfxBranches[2].m_pBend->GetProfileSpline().GetControlPoints();
        ASSERT_EQ(vBend2.size(), 2u);
        EXPECT_FLOAT_EQ(vBend2[0].m_fTangentLength, 0.0f);
        EXPECT_FLOAT_EQ(vBend2[1].m_vPosition.y, 0.203f);
        EXPECT_FLOAT_EQ(vBend2[1].m_fTangentLength, 0.4959f);
    }
}

// The visual-effects leaf step reads each leaf row by its generator: "Leaves/Needles" stays in group 1,
// every other choice goes to group 2, a stationary object stops moving; group 2 takes the fruit values
// when a row is fruit (even beside flowers), else the flower values, else its own curves of the leaf
// description; group 1 takes the curves of the description, and descriptions 3 and 4 leave both alone.
TEST(FanWizardTest, VisualEffectsLeafStepFollowsTheRowsAndTheLeafDescription)
{
    CWizardApp cApp;
    const struct
    {
        // The names matter: the dialog proposes a row's choice from the generator's name. Other
        // tests here confirm it for "Leaves" (leaves), "Petals" (flowers), "Thorns" (stationary)
        // and "Apples" (fruit).
        std::vector<const char*> m_vNames;
        int m_nDescription;
        // Group 2 Values of turbulence frequency, flutter frequency and flutter.
        float m_fTurbulenceFrequency2, m_fFlutterFrequency2, m_fFlutter2;
        // The same -1 also marks the row in which both groups must stay untouched, and the loop
        // takes a separate path for it.
        float m_fTurbulence1End; // end height of group 1's turbulence; -1: left alone
        float m_fIndependence1;
    } c_aCases[] = {
        {{"Leaves", "Thorns"}, CWindWizardDialog::eLeavesSmall, 1, 1, 1, 0.9161f, 3},
        {{"Leaves", "Apples"}, CWindWizardDialog::eLeavesLarge, 3, 0, 0, 0.7221f, 3},
        {{"Leaves", "Petals"}, CWindWizardDialog::eLeavesNeedles, 0.75f, 1, 0.5f, 0.2618f, 5},
        {{"Petals", "Apples"}, CWindWizardDialog::eLeavesSmall, 3, 0, 0, 0.9161f, 3},
        {{"Leaves", "Thorns"}, CWindWizardDialog::eLeavesWideFronds, -1, -1, -1, -1, -1},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(std::string(c.m_vNames[0]) + " " + c.m_vNames[1] + " " +
                     std::to_string(c.m_nDescription));
        SWizardTree s(CFan::eModeVisualEffects);
        s.tree.SetWindMode(c_nWindModeVfx);
        std::vector<CGenerator*> vLeaves;
        for (const char* szName : c.m_vNames)
        {
            CGenerator* pGenerator = s.tree.AddGeneratorOf<CLeafNode>(s.pLimbs, szName);
            SBranchModel::SetCurve(pGenerator, "Generation:Frequency", 4.0f);
            SBranchModel::FixSeeds(pGenerator);
            // Starts at a half, so that the 0 expected for stationary objects must have been
            // written by the step and cannot be a value that was there from the start.
            SBranchModel::Curve(pGenerator, "Wind:Scalar")->SetValue(0.5f);
            vLeaves.push_back(pGenerator);
        }
        ASSERT_TRUE(s.tree.Compute());
        SWizardChoices w(CWindWizardDialog::eModelShadeTree, c_nKeepWeights, c_nKeepConditions);
        w.SetLeaves(c.m_nDescription, false);
        // The rows have to be added before the leaf step runs, because the step looks up each
        // generator's choice in the dialog. The returned list shows that row k belongs to
        // vLeaves[k], which the loop below relies on.
        ASSERT_EQ(s.Fan()->AddWindWizardLeafRows(*w.pDialog), vLeaves);
        CFan::SVfxLeafGroupRecord& rGroup1 = s.Fan()->m_asVfxLeafGroups[0];
        CFan::SVfxLeafGroupRecord& rGroup2 = s.Fan()->m_asVfxLeafGroups[1];
        // Three samples of the old state, one number or count from each of the things that could
        // be overwritten. They are needed for the wide-frond row, where the expected values are
        // simply the ones from before.
        const float fTurbulenceFrequencyBefore = rGroup2.m_pTurbulenceFrequency->m_fValue;
        const float fIndependenceBefore = static_cast<float>(rGroup1.m_pTurbulenceIndependence->GetReal());
        const size_t uiTurbulencePointsBefore =
            rGroup1.m_pTurbulence->GetProfileSpline().GetControlPoints().size();
        s.Fan()->SetVfxWizardLeafMotion(*w.pDialog);

        for (size_t k = 0; k < vLeaves.size(); ++k)
        {
            // The choice is read back from the dialog and not repeated in the table. Group numbers
            // start at 0 in the property, so "group 1" of the comments is stored as 0 and "group
            // 2" as 1.
            const int nChoice = w.pDialog->GetLeafRowChoice(int(k));
            EXPECT_EQ(vLeaves[k]->FindProperty("Wind:Group")->GetInt(),
                      nChoice == CWindWizardDialog::eRowLeaves ? 0 : 1)
                << vLeaves[k]->GetName();
            if (nChoice == CWindWizardDialog::eRowStationary)
            {
                EXPECT_EQ(SBranchModel::Curve(vLeaves[k], "Wind:Scalar")->m_fValue, 0.0f)
                    << vLeaves[k]->GetName();
            }
        }
        if (c.m_fTurbulence1End < 0)
        {
            // Wide fronds: both groups as they were.
            EXPECT_EQ(rGroup2.m_pTurbulenceFrequency->m_fValue, fTurbulenceFrequencyBefore);
            EXPECT_EQ(static_cast<float>(rGroup1.m_pTurbulenceIndependence->GetReal()), fIndependenceBefore);
            EXPECT_EQ(rGroup1.m_pTurbulence->GetProfileSpline().GetControlPoints().size(),
                      uiTurbulencePointsBefore);
            continue;
        }
        // These three numbers identify which source won for group 2: 3, 0, 0 for fruit, 0.75, 1,
        // 0.5 for flowers, and 1, 1, 1 when neither is there and the description's curves apply.
        // The row with petals and apples must show the fruit numbers.
        EXPECT_FLOAT_EQ(rGroup2.m_pTurbulenceFrequency->m_fValue, c.m_fTurbulenceFrequency2);
        EXPECT_FLOAT_EQ(rGroup2.m_pFlutterFrequency->m_fValue, c.m_fFlutterFrequency2);
        EXPECT_FLOAT_EQ(rGroup2.m_pFlutter->m_fValue, c.m_fFlutter2);
        EXPECT_FLOAT_EQ(static_cast<float>(rGroup2.m_pTurbulenceIndependence->GetReal()), 2.0f);
        EXPECT_FLOAT_EQ(static_cast<float>(rGroup1.m_pTurbulenceIndependence->GetReal()), c.m_fIndependence1);
        const auto& vTurbulence1 = rGroup1.m_pTurbulence->GetProfileSpline().GetControlPoints();
        ASSERT_FALSE(vTurbulence1.empty());
        EXPECT_FLOAT_EQ(vTurbulence1.back().m_vPosition.y, c.m_fTurbulence1End);
        EXPECT_EQ(rGroup1.m_pTurbulence->m_fValue, 1.0f);
    }
}

TEST(FanWizardTest, CurveSourceDumpWritesOneLinePerCurveAndValue)
{
    CWizardApp cApp;
    SWizardTree s(CFan::eModeVisualEffects);
    SWizardChoices w(CWindWizardDialog::eModelShadeTree, c_nKeepWeights, c_nKeepConditions);
    // The preset gives the curves known contents. The exact lines compared below hold the shade
    // tree's numbers.
    s.Fan()->ApplyVfxWizardPreset(*w.pDialog, CWindWizardDialog::eModelShadeTree);
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const std::string strPath = cDir.filePath("wizard_help.cpp").toStdString();
    ASSERT_TRUE(s.Fan()->WriteCurveSourceDump(strPath));
    QFile cFile(QString::fromStdString(strPath));
    ASSERT_TRUE(cFile.open(QIODevice::ReadOnly | QIODevice::Text));
    // Empty parts are dropped, so blank lines in the file do not shift the positions used below.
    const QStringList astrLines = QString::fromUtf8(cFile.readAll()).split('\n', Qt::SkipEmptyParts);
    // With headings at 0, 26 and 39, the 45 lines leave 25 statements for the branches, 12 for the
    // leaves and 5 for the fronds. Adding a curve to one of the groups moves every later heading.
    ASSERT_EQ(astrLines.size(), 45);
    EXPECT_EQ(astrLines[0], "////////// BRANCHES /////////////");
    EXPECT_EQ(astrLines[26], "////////// LEAVES /////////////");
    EXPECT_EQ(astrLines[39], "////////// FRONDS /////////////");
    // The shared frequency curve of the shade tree, in the statement form of the presets.
    EXPECT_EQ(astrLines[2].toStdString(),
              "\t{ \t\tEyeBezierSpline cSpline; "
              "\t\tcSpline.AddControlPoint(EyeVec2(  0.0000f,   0.0000f), EyeVec2(  1.0000f,   0.0000f),   "
              "0.0500f); "
              "\t\tcSpline.AddControlPoint(EyeVec2(  1.0000f,   0.1870f), EyeVec2(  1.0000f,   0.0000f),   "
              "0.0500f); "
              "\t\t*m_asVfxBranches[0].m_pFrequency->GetProfileSpline( ) = cSpline; "
              "\t\tm_asVfxBranches[0].m_pFrequency->SetValue(1.0f); \t}");
    // Plain numbers are written with SetAsFloat and no spline. The 0.4 is the shade tree's value
    // of the shared entry, the same one that the table of the visual-effects test lists as its
    // start.
    EXPECT_EQ(astrLines[5].toStdString(),
              "\t{ \t\tm_asVfxBranches[0].m_pIndependence->SetAsFloat(  0.4000f); \t}");

    // A folder that does not exist: nothing is written and the error is printed.
    cApp.m_strPrinted.clear();
    EXPECT_FALSE(s.Fan()->WriteCurveSourceDump(cDir.filePath("missing/wizard_help.cpp").toStdString()));
    EXPECT_NE(cApp.m_strPrinted.find("Couldn't open CFan::InternalUse( ) file."), std::string::npos);

    // The command in a batch run asks nothing: the same text goes to "wizard_help.cpp" in the
    // temporary folder, and the note says where.
    const QByteArray aOldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", cDir.filePath("batch").toUtf8());
    // The folder has to be made first: as the case above shows, the dump does not create a missing
    // one.
    ASSERT_TRUE(QDir().mkpath(cDir.filePath("batch")));
    // Asked for while the variable is redirected, because the path is built from the temporary
    // folder in force at the time of the call.
    const std::string strProposed = CFan::GetCurveSourceDumpPath();
    EXPECT_EQ(strProposed, cDir.filePath("batch/wizard_help.cpp").toStdString());
    cApp.m_strPrinted.clear();
    // Setting this property to true is what starts the command. It has to happen before the
    // variable is restored, or the file would go to the real temporary folder.
    s.Fan()->FindProperty("Wind Commands:Internal use")->SetBool(true);
    if (aOldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", aOldTemp);
    EXPECT_NE(cApp.m_strPrinted.find(strProposed), std::string::npos) << cApp.m_strPrinted;
    QFile cBatch(QString::fromStdString(strProposed));
    ASSERT_TRUE(cBatch.open(QIODevice::ReadOnly | QIODevice::Text));
    // Comparing with the lines read earlier shows that the command and the direct call write the
    // same text, without repeating any of it here.
    EXPECT_EQ(QString::fromUtf8(cBatch.readAll()).split('\n', Qt::SkipEmptyParts), astrLines);
}

namespace
{
// A two-point profile curve: height a at 0 with handle b, height c at 1 with handle d.
void ExpectTwoPointCurve(CSplineProperty* pCurve, float a, float b, float c, float d)
{
    ASSERT_NE(pCurve, nullptr);
    const auto& vPoints = pCurve->GetProfileSpline().GetControlPoints();
    // Heights and handles are read by position, so the count must be right first. Where the two
    // points lie along the curve is not compared.
    ASSERT_EQ(vPoints.size(), 2u) << pCurve->GetName();
    EXPECT_FLOAT_EQ(vPoints[0].m_vPosition.y, a) << pCurve->GetName();
    EXPECT_FLOAT_EQ(vPoints[0].m_fTangentLength, b) << pCurve->GetName();
    EXPECT_FLOAT_EQ(vPoints[1].m_vPosition.y, c) << pCurve->GetName();
    EXPECT_FLOAT_EQ(vPoints[1].m_fTangentLength, d) << pCurve->GetName();
}

} // namespace

// Every games preset on a tree with a leaf generator: the documented numbers of the shared motion and
// both branch levels, scaled by the tree's height, the levels' reaches and its largest leaf, and the
// ripple the leaf description asks for (the palm's and the fern's own changes on top).
TEST(FanWizardTest, GamesPresetsScaleByTheReachOfTheLevels)
{
    CWizardApp cApp;
    enum EStretch
    {
        // The three ways a level's stretch limit follows from its reach r, with t = tan(angle) *
        // r. For r = 3 and an angle of 30 degrees they give about 1.73, 3 and 1.5.
        eTangent, // t of the level
        eReach,   // r of the level
        eHalfReach
    };
    const struct
    {
        int m_nModel;
        bool m_bIndividual;
        int m_nDescription;
        // The two angles are in degrees and turn a level's reach into a sideways distance. The
        // response time after them is expected for both strength and direction.
        float m_fAngle1, m_fAngle2, m_fResponse;
        // False only for the fern. Its shared numbers are still written and checked, and only the
        // switch stays off.
        bool m_bShared;
        float m_fSharedBend, m_fSharedOscillation, m_fSharedSpeed, m_fStartHeight;
        float m_fBend1, m_fOscillation1, m_fSpeed1, m_fTurbulence1, m_fFlexibility1, m_fIndependence1;
        EStretch m_eStretch1;
        float m_fSpeed2, m_fTurbulence2, m_fFlexibility2, m_fIndependence2;
        EStretch m_eStretch2;
    } c_aCases[] = {
        // clang-format off
        {CWindWizardDialog::eModelShadeTree, false, CWindWizardDialog::eLeavesLarge, 30, 40, 13, true, 0.25f,
         0.25f, 0.5f, 0.02f, 0.5f, 1, 1, 0.8f, 0, 1, eTangent, 3, 0.8f, 0, 1, eTangent},
        {CWindWizardDialog::eModelTallPine, false, CWindWizardDialog::eLeavesNeedles, 20, 30, 11, true, 0.21f,
         0.3f, 1, 0.075f, 0.5f, 1, 1, 0.8f, 0, 1, eTangent, 3, 0.8f, 0, 1, eTangent},
        {CWindWizardDialog::eModelOrnamental, false, CWindWizardDialog::eLeavesSmall, 15, 22, 10, true, 0.15f,
         0.15f, 1, 0.075f, 0.35f, 1, 1.5f, 0.8f, 0, 1, eTangent, 4, 0.8f, 0, 1, eTangent},
        {CWindWizardDialog::eModelPalm, false, CWindWizardDialog::eLeavesWideFronds, 53, 53, 10, true, 0.2f,
         0.15f, 3, 0, 0.5f, 1, 5, 1, 0.5f, 2, eReach, 8, 1, 0.5f, 3, eReach},
        {CWindWizardDialog::eModelPalm, true, CWindWizardDialog::eLeavesSmall, 53, 53, 10, true, 0.2f, 0.15f, 3,
         0, 0.5f, 1, 5, 1, 0.5f, 2, eReach, 8, 1, 0.5f, 3, eReach},
        {CWindWizardDialog::eModelBush, false, CWindWizardDialog::eLeavesLongNarrow, 30, 45, 9, true, 0.15f,
         0.15f, 2, 0.075f, 0.35f, 1, 1.5f, 0.8f, 0, 1, eTangent, 4, 0.8f, 0, 1, eTangent},
        {CWindWizardDialog::eModelFern, false, CWindWizardDialog::eLeavesLarge, 54, 54, 10, false, 0.2f, 0.15f,
         3, 0, 1, 0.333f, 6, 1, 0.5f, 2, eHalfReach, 8, 1, 0.5f, 3, eReach},
        // clang-format on
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(std::to_string(c.m_nModel) + (c.m_bIndividual ? " individual" : ""));
        SWizardTree s(CFan::eModeGames);
        // Set before the computation, so that the nodes are built under the wind mode whose levels
        // the preset measures.
        s.tree.SetWindMode(c_nWindModeSdk);
        CGenerator* pLeaves = s.tree.AddGeneratorOf<CLeafNode>(s.pLimbs, "Leaves");
        SBranchModel::SetCurve(pLeaves, "Generation:Frequency", 4.0f);
        SBranchModel::FixSeeds(pLeaves);
        // Both generators are marked as wind levels by hand, because the dialog is told to keep
        // the weights. This gives the two non-zero reaches that the expectations divide by and
        // scale with.
        SBranchModel::SetBool(s.tree.pTrunks, "Wind:Games:Apply", true);
        SBranchModel::SetBool(s.pLimbs, "Wind:Games:Apply", true);
        ASSERT_TRUE(s.tree.Compute());
        // The largest leaf the model keeps (its wind update measures it in the running program).
        s.tree.model.m_fLeafExtent = 0.6f;
        SWizardChoices w(c.m_nModel, c_nKeepWeights, c_nKeepConditions);
        w.SetLeaves(c.m_nDescription, c.m_bIndividual);
        ASSERT_EQ(s.Fan()->AddWindWizardLeafRows(*w.pDialog).size(), 1u);
        // The rows were added just before this call, since the ripple part of the preset reads the
        // dialog's leaf rows.
        s.Fan()->ApplyGamesPreset(*w.pDialog, c.m_nModel);

        // The measures: height, the reaches of the levels, the largest leaf.
        const float H = s.tree.model.GetBoundingBox().vMax.z;
        // Read from the model after the preset, with one slot for each level. Only the first two
        // are used, and both are asserted to be positive, as r1 divides the leaf size further
        // down.
        float afReach[4] = {};
        s.tree.model.GetMaxValuePerLevel(afReach);
        const float r1 = afReach[0], r2 = afReach[1], L = s.tree.model.m_fLeafExtent;
        ASSERT_GT(r1, 0.0f);
        ASSERT_GT(r2, 0.0f);
        // Confirms that neither the preset nor a recomputation measured the leaf anew. The ripple
        // expectations rest on this 0.6.
        ASSERT_EQ(L, 0.6f);
        const float c_fDegree = 3.14159265f / 180.0f;
        // For the shade tree the angles are 30 and 40 degrees, so t1 is about 0.577 times r1 and
        // t2 about 0.839 times r2.
        const float t1 = std::tan(c.m_fAngle1 * c_fDegree) * r1, t2 = std::tan(c.m_fAngle2 * c_fDegree) * r2;
        const auto Stretch = [](EStretch e, float t, float r)
        { return e == eTangent ? t : (e == eReach ? r : r * 0.5f); };
        const bool bPalm = c.m_nModel == CWindWizardDialog::eModelPalm;
        const bool bFern = c.m_nModel == CWindWizardDialog::eModelFern;
        // Palm and fern fronds that are the leaves sway as the second level, by the leaf's size.
        const bool bLeafLevel2 = (bPalm || bFern) && !c.m_bIndividual;
        // Wide fronds count as large leaves here: both take the slower ripple speed of 5 and an
        // independence of 1, where the other descriptions take 10 and 3. The fern's speed of 8
        // goes before either.
        const bool bLargeLeaves = c.m_nDescription == CWindWizardDialog::eLeavesLarge ||
                                  c.m_nDescription == CWindWizardDialog::eLeavesWideFronds;
        // Shrinks the ripple when the leaf is large against level 1. With L = 0.6 and a reach of
        // 10 it is 0.2 + 0.8 * 0.94 = 0.952, which makes A about 0.114, or 0.228 where it is
        // doubled. The clamp holds the factor at 0.2 for a leaf longer than the reach, where the
        // difference would be negative.
        const float f = 0.2f + 0.8f * std::clamp(1.0f - L / r1, 0.0f, 1.0f);
        const float A = L * 0.2f * f * ((bPalm && !c.m_bIndividual) || bFern ? 2.0f : 1.0f);
        const std::pair<const char*, float> c_aExpected[] = {
            {"Settings:Strength response time", c.m_fResponse},
            {"Settings:Direction response time", c.m_fResponse},
            {"SDK Shared Motion:Bend", H * c.m_fSharedBend},
            {"SDK Shared Motion:Oscillation", H * c.m_fSharedOscillation},
            {"SDK Shared Motion:Speed", c.m_fSharedSpeed},
            {"SDK Shared Motion:Turbulence", 1},
            {"SDK Shared Motion:Flexibility", 0},
            {"SDK Shared Motion:Start height %", c.m_fStartHeight},
            {"SDK Branch Motion:Level 1:Bend", t1 * c.m_fBend1},
            {"SDK Branch Motion:Level 1:Oscillation", t1 * c.m_fOscillation1},
            {"SDK Branch Motion:Level 1:Speed", c.m_fSpeed1},
            {"SDK Branch Motion:Level 1:Turbulence", c.m_fTurbulence1},
            {"SDK Branch Motion:Level 1:Flexibility", c.m_fFlexibility1},
            {"SDK Branch Motion:Level 1:Independence", c.m_fIndependence1},
            {"SDK Branch Motion:Level 1:Stretch limit", Stretch(c.m_eStretch1, t1, r1)},
            {"SDK Branch Motion:Level 2:Bend", bLeafLevel2 ? L * 0.5f : t2 * 0.5f},
            {"SDK Branch Motion:Level 2:Oscillation", bLeafLevel2 ? L : t2},
            {"SDK Branch Motion:Level 2:Speed", bLeafLevel2 ? 8.0f : c.m_fSpeed2},
            {"SDK Branch Motion:Level 2:Turbulence", bLeafLevel2 ? 1.0f : c.m_fTurbulence2},
            {"SDK Branch Motion:Level 2:Flexibility", bLeafLevel2 ? 1.0f : c.m_fFlexibility2},
            {"SDK Branch Motion:Level 2:Independence", bLeafLevel2 ? 2.0f : c.m_fIndependence2},
            {"SDK Branch Motion:Level 2:Stretch limit",
             bLeafLevel2 ? L * 0.25f : Stretch(c.m_eStretch2, t2, r2)},
            {"SDK Ripple Motion:Planar", A},
            {"SDK Ripple Motion:Directional", A},
            {"SDK Ripple Motion:Speed", bFern ? 8.0f : (bLargeLeaves ? 5.0f : 10.0f)},
            {"SDK Ripple Motion:Flexibility", (bPalm && !c.m_bIndividual) || bFern ? 1.0f : 0.0f},
            {"SDK Ripple Motion:Independence", bLargeLeaves ? 1.0f : 3.0f},
            {"SDK Ripple Motion:Shimmer", 0.5f},
        };
        // The bLeafLevel2 rows replace the table's second-level numbers altogether. With L = 0.6
        // the bend is 0.3, the oscillation 0.6 and the stretch limit 0.15, whatever the reach of
        // level 2.
        for (const auto& [szName, fValue] : c_aExpected)
            ExpectRelative(s.Value(szName), fValue, szName);
        for (const char* szSwitch : {"SDK Branch Motion:Level 1:Enabled", "SDK Branch Motion:Level 2:Enabled",
                                     "SDK Ripple Motion:Enabled"})
            EXPECT_TRUE(s.Fan()->FindProperty(szSwitch)->GetBool()) << szSwitch;
        // Kept out of the loop above because the fern is expected to have its shared motion
        // switched off.
        EXPECT_EQ(s.Fan()->FindProperty("SDK Shared Motion:Enabled")->GetBool(), c.m_bShared);

        // The curves: the fern's level 1 and ripple have shapes of their own.
        ExpectTwoPointCurve(s.Curve("SDK Shared Motion:Bend"), 0, 0.2f, 1, 0.2f);
        ExpectTwoPointCurve(s.Curve("SDK Shared Motion:Speed"), 1, 0, 0.75f, 0);
        // The first handle is the difference: 0.75 makes the fern's bend follow another path along
        // the frond, while both end heights stay 0 and 1 as for the other models.
        ExpectTwoPointCurve(s.Curve("SDK Branch Motion:Level 1:Bend"), 0, bFern ? 0.75f : 0.2f, 1, 0.2f);
        ExpectTwoPointCurve(s.Curve("SDK Branch Motion:Level 1:Oscillation"), 0, bFern ? 0.75f : 0.5f, 1,
                            0.3f);
        ExpectTwoPointCurve(s.Curve("SDK Branch Motion:Level 2:Speed"), 0.4f, 0, 1, 0);
        ExpectTwoPointCurve(s.Curve("SDK Ripple Motion:Planar"), 0, bFern ? 0.5f : 0.125f, 1,
                            bFern ? 0.2f : 0.5f);
        ExpectTwoPointCurve(s.Curve("SDK Ripple Motion:Speed"), 0.33f, 0, 1, 0.5f);
    }
    {
        // "Set them for me": the generator step decides the levels again before the preset measures.
        SWizardTree s(CFan::eModeGames);
        s.tree.SetWindMode(c_nWindModeSdk);
        // Both generators start as levels, so the trunk's removal below is a decision of the step
        // and not a default.
        SBranchModel::SetBool(s.tree.pTrunks, "Wind:Games:Apply", true);
        SBranchModel::SetBool(s.pLimbs, "Wind:Games:Apply", true);
        ASSERT_TRUE(s.tree.Compute());
        // The 0 is the difference from the cases above: with it the generator step runs first, and
        // the preset then has to measure the levels which that step leaves behind.
        SWizardChoices w(CWindWizardDialog::eModelShadeTree, 0, c_nKeepConditions);
        s.Fan()->ApplyGamesPreset(*w.pDialog, CWindWizardDialog::eModelShadeTree);
        // The trunk has no branch-level ancestor and is not above level 1: it leaves the wind levels;
        // the limbs hang from a branch-level generator and stay.
        EXPECT_FALSE(s.tree.pTrunks->FindProperty("Wind:Games:Apply")->GetBool());
        // A level that was on and stays on. Together with the line above it shows that the step
        // does not simply clear every switch.
        EXPECT_TRUE(s.pLimbs->FindProperty("Wind:Games:Apply")->GetBool());
        // The reaches are those of the levels the step chose, measured with the anatomical weights.
        float afReach[4] = {};
        s.tree.model.UpdateLevelScaleCurves(2, afReach);
        ASSERT_GT(afReach[0], 0.0f);
        // 30 degrees is the shade tree's first angle. The limbs now fill the first level, so this
        // reach is theirs and no longer the trunk's.
        const float t1 = std::tan(30.0f * 3.14159265f / 180.0f) * afReach[0];
        ExpectRelative(s.Value("SDK Branch Motion:Level 1:Bend"), t1 * 0.5f,
                       "SDK Branch Motion:Level 1:Bend");
        ExpectRelative(s.Value("SDK Branch Motion:Level 1:Stretch limit"), t1,
                       "SDK Branch Motion:Level 1:Stretch limit");
    }
    // Grass has no games preset: nothing changes.
    SWizardTree s(CFan::eModeGames);
    s.tree.SetWindMode(c_nWindModeSdk);
    SWizardChoices w(CWindWizardDialog::eModelGrass, c_nKeepWeights, c_nKeepConditions);
    const std::vector<double> vBefore = PlainValues(s.Fan());
    s.Fan()->ApplyGamesPreset(*w.pDialog, CWindWizardDialog::eModelGrass);
    // Compared as a whole, so a single changed number anywhere in the wind object fails the test.
    EXPECT_EQ(PlainValues(s.Fan()), vBefore);
}

TEST(FanWizardTest, EachWindFamilyHasItsDocumentationPage)
{
    std::vector<std::string> vPages;
    for (int nMode = 0; nMode <= 3; ++nMode)
    {
        const std::string strUrl = CFan::GetWindDocsUrl(nMode);
        // The prefix is seven characters long, so substr(7) below leaves a plain file path whose
        // existence can be tested.
        ASSERT_EQ(strUrl.rfind("file://", 0), 0u) << strUrl;
        EXPECT_TRUE(QFile::exists(QString::fromStdString(strUrl.substr(7)))) << strUrl;
        vPages.push_back(strUrl);
    }
    // Sorting has to come first, because std::unique finds only neighbours that are equal. If it
    // returns the end, nothing was removed and all four pages differ.
    std::sort(vPages.begin(), vPages.end());
    EXPECT_EQ(std::unique(vPages.begin(), vPages.end()), vPages.end());
    // Numbers on either side of the valid range of 0 to 3 give an empty string and not the page of
    // some neighbouring family.
    EXPECT_EQ(CFan::GetWindDocsUrl(-1), "");
    EXPECT_EQ(CFan::GetWindDocsUrl(4), "");
}

namespace
{
// Branches whose generators the wizard counts as wind levels (the wizard's branch question).
class CWizardLevelBranchNode : public CBranchNode
{
  public:
    // This answer is what makes the wizard's branch steps consider the node at all, so the tree
    // below uses this class for all three of its generators.
    bool HasWindWizardOption() override { return true; }
};

// A trunk 10 long, limbs on it and twigs on the limbs, all of wizard-level branches.
struct SWizardLevels : TKindModel<CBranchNode>
{
    // Every share of the parent is set to zero, so lengths are exactly 10, 3 and 1. The ratios the
    // steps look at then follow directly: limbs to trunk 0.3, twigs to limbs about 0.33.
    SWizardLevels()
    {
        pTrunks = Add(model.FindTreeGenerator(), 1, "Trunk");
        SetCurve(pTrunks, "Spine:Orientation:Start angle", 0.5f);
        SetCurve(pTrunks, "Spine:Length:+ % of parent", 0.0f);
        SetCurve(pTrunks, "Spine:Length:Absolute", 10.0f);
        SetCurve(pTrunks, "Skin:Radius:Absolute", 1.0f);
        SetCurve(pTrunks, "Skin:Radius:+ % of parent", 0.0f);
        pLimbs = Add(pTrunks, 3, "Limbs");
        SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        pTwigs = Add(pLimbs, 2, "Twigs");
        SetCurve(pTwigs, "Spine:Length:Absolute", 1.0f);
        SetCurve(pTwigs, "Spine:Length:+ % of parent", 0.0f);
    }
    CGenerator* Add(CGenerator* pParent, int nFrequency, const char* szName)
    {
        CGenerator* pGenerator = AddGeneratorOf<CWizardLevelBranchNode>(pParent, szName);
        SetCurve(pGenerator, "Generation:Frequency", static_cast<float>(nFrequency));
        // The same seeds for each generator keep the shape the same from run to run. The tests on
        // position, such as limbs reaching below the ground, need that.
        FixSeedsFrom(pGenerator, 1234);
        return pGenerator;
    }
    // The switch as the generator's nodes read it.
    bool IsLevel(CGenerator* pGenerator)
    {
        // A generator without nodes fails the test and counts as no level, and the second check
        // keeps the index from reaching into an empty list. The first node answers for the whole
        // generator, and there are nodes only after a computation.
        EXPECT_FALSE(pGenerator->GetNodes().empty());
        return !pGenerator->GetNodes().empty() && pGenerator->GetNodes()[0]->IsWindWizardOptionOn();
    }
    CGenerator* pTrunks = nullptr;
    CGenerator* pLimbs = nullptr;
    CGenerator* pTwigs = nullptr;
};
} // namespace

TEST(FanWizardTest, LegacyBranchStepPicksTheWindLevels)
{
    CWizardApp cApp;
    {
        // Long limbs above the ground are a level; the outermost twigs are not (more than two generators).
        SWizardLevels s;
        s.SetWindMode(1);
        ASSERT_TRUE(s.Compute());
        // The weights entry is 0, the setting in which the wizard decides the levels.
        SWizardChoices w(CWindWizardDialog::eModelShadeTree, 0, c_nKeepConditions);
        s.model.m_pFan->SetLegacyWizardBranchWeights(*w.pDialog);
        // The limbs pass the length rule with 3 / 10 = 0.3, well above the limit of 0.15. The
        // twigs would pass it too, with 1 / 3, so only their place at the outer end keeps them
        // out.
        EXPECT_TRUE(s.IsLevel(s.pLimbs));
        EXPECT_FALSE(s.IsLevel(s.pTwigs));
        // The shade tree ramps every level's wind weight: three points ending at (1, 1).
        CSplineProperty* pWeight = static_cast<CSplineProperty*>(s.pTwigs->GetPropertyByIndex(
            static_cast<uint32_t>(s.pTwigs->GetTemplateNode()->GetWindWizardCurveRecord())));
        ASSERT_NE(pWeight, nullptr);
        // Asserted before the third point is read. The curve is checked on the twigs on purpose:
        // the ramp is written to a generator that did not become a level as well.
        ASSERT_EQ(pWeight->GetProfileSpline().GetControlPointCount(), 3);
        EXPECT_EQ(pWeight->GetProfileSpline().GetControlPoints()[2].m_vPosition.y, 1.0f);
    }
    {
        // Limbs at most 0.15 times as long as the trunk are no level.
        SWizardLevels s;
        s.SetWindMode(1);
        // 1.5 against a trunk of 10 is exactly the limit of 0.15, so this pins down that the limit
        // itself does not count as long enough.
        SWizardLevels::SetCurve(s.pLimbs, "Spine:Length:Absolute", 1.5f);
        ASSERT_TRUE(s.Compute());
        SWizardChoices w(CWindWizardDialog::eModelShadeTree, 0, c_nKeepConditions);
        s.model.m_pFan->SetLegacyWizardBranchWeights(*w.pDialog);
        EXPECT_FALSE(s.IsLevel(s.pLimbs));
    }
    {
        // Limbs hanging below the ground are no level, except for the fern.
        for (int nModel : {CWindWizardDialog::eModelShadeTree, CWindWizardDialog::eModelFern})
        {
            SCOPED_TRACE(nModel);
            SWizardLevels s;
            s.SetWindMode(1);
            // At three times the trunk's length the limbs easily pass the length rule, so a
            // refusal below can only come from their reaching under the ground.
            SWizardLevels::SetCurve(s.pLimbs, "Spine:Length:Absolute", 30.0f);
            SWizardLevels::SetCurve(s.pLimbs, "Spine:Orientation:Start angle", 1.0f);
            ASSERT_TRUE(s.Compute());
            // Checks the scene itself before the step is judged. If a change to the branch code
            // kept the limbs above zero, the test would stop here and not report a wrong level.
            float fLowest = FLT_MAX;
            for (CNode* pNode : s.pLimbs->GetNodes())
                fLowest = std::min(fLowest, pNode->GetBoundingBox().vMin.z);
            ASSERT_LT(fLowest, 0.0f);
            SWizardChoices w(nModel, 0, c_nKeepConditions);
            s.model.m_pFan->SetLegacyWizardBranchWeights(*w.pDialog);
            EXPECT_EQ(s.IsLevel(s.pLimbs), nModel == CWindWizardDialog::eModelFern);
        }
    }
}

TEST(FanWizardTest, VisualEffectsBranchStepTakesTheOutermostLevelForGrassAndFern)
{
    CWizardApp cApp;
    for (int nModel :
         {CWindWizardDialog::eModelShadeTree, CWindWizardDialog::eModelGrass, CWindWizardDialog::eModelFern})
    {
        SCOPED_TRACE(nModel);
        SWizardLevels s;
        s.SetWindMode(c_nWindModeVfx);
        ASSERT_TRUE(s.Compute());
        SWizardChoices w(nModel, 0, c_nKeepConditions);
        s.model.m_pFan->SetVfxWizardBranchWeights(*w.pDialog);
        EXPECT_TRUE(s.IsLevel(s.pLimbs));
        // The same twigs in the same tree: only the model decides whether the outermost generator
        // counts.
        EXPECT_EQ(s.IsLevel(s.pTwigs), nModel != CWindWizardDialog::eModelShadeTree);
        // A level's wind weight becomes "Linear growth" at Value 1.
        CSplineProperty* pWeight = static_cast<CSplineProperty*>(s.pLimbs->GetPropertyByIndex(
            static_cast<uint32_t>(s.pLimbs->GetTemplateNode()->GetWindWizardCurveRecord())));
        ASSERT_NE(pWeight, nullptr);
        EXPECT_EQ(pWeight->m_fValue, 1.0f);
        EyeBezierSpline cLinear;
        cLinear.SetPreset(4);
        // The counts are compared first, so the second point exists in both curves when it is
        // read.
        ASSERT_EQ(pWeight->GetProfileSpline().GetControlPointCount(), cLinear.GetControlPointCount());
        EXPECT_EQ(pWeight->GetProfileSpline().GetControlPoints()[1].m_vPosition.y,
                  cLinear.GetControlPoints()[1].m_vPosition.y);
    }
}

// A node that hangs from no node (detached from its parent) has no length to compare: the branch
// steps of both families skip it instead of reading a parent that is not there. With every node of
// the limbs detached, nothing makes the limbs a level.
TEST(FanWizardTest, BranchStepsSkipNodesWithoutAParentNode)
{
    CWizardApp cApp;
    for (const bool bVisualEffects : {false, true})
    {
        SCOPED_TRACE(bVisualEffects ? "visual effects" : "legacy");
        SWizardLevels s;
        s.SetWindMode(bVisualEffects ? c_nWindModeVfx : 1);
        ASSERT_TRUE(s.Compute());
        // Each call builds a new dialog with the same choices, so the two runs differ only in how
        // the limbs are attached.
        const auto RunStep = [&]()
        {
            SWizardChoices w(CWindWizardDialog::eModelShadeTree, 0, c_nKeepConditions);
            if (bVisualEffects)
                s.model.m_pFan->SetVfxWizardBranchWeights(*w.pDialog);
            else
                s.model.m_pFan->SetLegacyWizardBranchWeights(*w.pDialog);
        };
        // The first run is the control. It makes the limbs a level, so the false after the second
        // run is a change brought about by the detaching.
        RunStep();
        ASSERT_TRUE(s.IsLevel(s.pLimbs)) << "attached, the limbs are long against the trunk";
        std::vector<std::pair<CNode*, EyeDisplayObject*>> vDetached;
        for (CNode* pNode : s.pLimbs->GetNodes())
        {
            // The parent has to be noted before the link is cut, because afterwards the node no
            // longer knows it.
            vDetached.emplace_back(pNode, pNode->GetParent());
            pNode->LinkTo(nullptr, false);
        }
        // Without this, an empty list of nodes would let the test pass with nothing detached.
        ASSERT_FALSE(vDetached.empty());
        RunStep();
        // Not an ASSERT, so the loop below runs even when this fails and the nodes are back under
        // their parents before the model is destroyed.
        EXPECT_FALSE(s.IsLevel(s.pLimbs));
        for (const auto& [pNode, pParent] : vDetached)
            pNode->LinkTo(pParent, false);
    }
}

namespace
{
// Runs fnOnModal on the first modal window that opens within a second (it closes the window). The
// watch ends when the returned guard goes.
std::shared_ptr<bool> OnNextModal(std::function<void(QWidget*)> fnOnModal)
{
    auto pActive = std::make_shared<bool>(true);
    auto pTries = std::make_shared<int>(0);
    auto pPoll = std::make_shared<std::function<void()>>();
    // The poll holds only a weak reference, so the caller's copy alone keeps the watch going. A
    // strong one would keep it running after the test had dropped its guard.
    std::weak_ptr<bool> pWatch = pActive;
    *pPoll = [fnOnModal, pTries, pPoll, pWatch]()
    {
        // Comes before anything else: the callbacks write to local variables of the test, which
        // may be gone once the guard is.
        if (pWatch.expired())
            return;
        // The window is handled once and no further shot is scheduled, so a second window after it
        // would not be seen.
        if (QWidget* pModal = QApplication::activeModalWidget())
        {
            fnOnModal(pModal);
            return;
        }
        // 200 tries at 5 milliseconds each make up the second. After that the watch stops by
        // itself.
        if (++*pTries < 200)
            QTimer::singleShot(5, *pPoll);
    };
    // Started before the window exists. A modal window runs an event loop of its own, and it is
    // that loop which delivers this timer while the caller is still blocked inside it.
    QTimer::singleShot(5, *pPoll);
    return pActive;
}
} // namespace

TEST(FanWizardTest, RunShowsTheDialogAndACancelChangesNothing)
{
    CWizardApp cApp;
    SWizardTree s(CFan::eModeVisualEffects);
    ASSERT_TRUE(s.tree.Compute());
    s.Fan()->FindProperty("Settings:Enabled")->SetBool(false);
    const std::vector<double> vBefore = PlainValues(s.Fan());
    bool bSeen = false;
    // The guard must be kept in a variable for as long as the run lasts. If the result were
    // dropped, the watch would be over before the dialog opened.
    const std::shared_ptr<bool> pWatch = OnNextModal(
        [&bSeen](QWidget* pModal)
        {
            CWindWizardDialog* pDialog = qobject_cast<CWindWizardDialog*>(pModal);
            ASSERT_NE(pDialog, nullptr);
            bSeen = true;
            // The visual-effects family hides the individually-modelled-leaves row.
            EXPECT_TRUE(pDialog->GetForm()->m_pwIndividualLeaves->isHidden());
            // Ends the modal dialog as a cancel would. RunWindWizard returns only after this.
            pDialog->SlotRejected();
        });
    s.Fan()->RunWindWizard();
    // Needed because the other expectations would also hold if no dialog had opened at all.
    EXPECT_TRUE(bSeen);
    // A cancelled run leaves no undo step behind, so the steps must be recorded after the dialog
    // is accepted and not before it is shown.
    EXPECT_TRUE(cApp.m_vUndo.empty());
    EXPECT_FALSE(s.Fan()->IsEnabled());
    EXPECT_EQ(PlainValues(s.Fan()), vBefore);
}

// In the Lumberyard family the run only explains vertex-colour wind: in a box an interactive user
// closes, or, in a batch run, on the output without waiting for anyone.
TEST(FanWizardTest, LumberyardRunOnlyExplainsVertexColorWind)
{
    for (const bool bBatch : {false, true})
    {
        SCOPED_TRACE(bBatch ? "batch" : "interactive");
        CWizardApp cApp;
        cApp.m_bBatch = bBatch;
        SWizardTree s(CFan::eModeLumberyard);
        const std::vector<double> vBefore = PlainValues(s.Fan());
        QString strTitle, strText;
        bool bBox = false;
        // Set up in the batch case too. Should a box open there, it is closed and noted, and the
        // test fails on bBox where it would otherwise wait for a user.
        const std::shared_ptr<bool> pWatch = OnNextModal(
            [&](QWidget* pModal)
            {
                QMessageBox* pBox = qobject_cast<QMessageBox*>(pModal);
                ASSERT_NE(pBox, nullptr);
                bBox = true;
                strTitle = pBox->windowTitle();
                strText = pBox->text();
                pBox->accept();
            });
        s.Fan()->RunWindWizard();
        if (bBatch)
        {
            EXPECT_FALSE(bBox);
            // From here on the printed text takes the place of the box's text, so both ways of
            // running are held to the same wording.
            strText = QString::fromStdString(cApp.m_strPrinted);
        }
        else
        {
            EXPECT_TRUE(bBox);
            EXPECT_EQ(strTitle, "Wind Wizard");
        }
        EXPECT_TRUE(strText.startsWith("For vertex color wind, simply check the \"Wind:Apply\" property"))
            << strText.toStdString();
        EXPECT_TRUE(strText.contains("geometry.\n\nCustom vertex colors can be computed by enabling "
                                     "\"Compute Flags:Vertex color\" on the 'Tree' generator"))
            << strText.toStdString();
        EXPECT_TRUE(cApp.m_vUndo.empty());
        EXPECT_EQ(PlainValues(s.Fan()), vBefore);
    }
}

// Leaf rows that all stand for fruit leave no leaf to measure: the typical leaf size is 0, and every
// group-1 writer gets 0 (never 0 / 0) for its distances.
TEST(FanWizardTest, LegacyLeafStepWithNothingToMeasureWritesZeroDistances)
{
    const struct
    {
        int nModel;
        bool bIndividual;
    } c_aCases[] = {
        {CWindWizardDialog::eModelShadeTree, false}, // leaf cards
        {CWindWizardDialog::eModelShadeTree, true},  // modelled leaves
        {CWindWizardDialog::eModelGrass, false},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(std::to_string(c.nModel) + (c.bIndividual ? " individual" : ""));
        CWizardApp cApp;
        SWizardTree s(CFan::eModeLegacy);
        s.tree.SetWindMode(1);
        for (const char* szName : {"Apples", "Pinecones"})
        {
            CGenerator* pGenerator = s.tree.AddGeneratorOf<CLeafNode>(s.pLimbs, szName);
            SBranchModel::SetCurve(pGenerator, "Generation:Frequency", 4.0f);
            SBranchModel::FixSeeds(pGenerator);
        }
        ASSERT_TRUE(s.tree.Compute());
        SWizardChoices w(c.nModel, c_nKeepWeights, c_nKeepConditions);
        w.SetLeaves(CWindWizardDialog::eLeavesSmall, c.bIndividual);
        ASSERT_EQ(s.Fan()->AddWindWizardLeafRows(*w.pDialog).size(), 2u);
        // Checks the premise: if one of the names were read as leaves, there would be something to
        // measure and the zeros below would mean nothing.
        for (int k = 0; k < 2; ++k)
            ASSERT_EQ(w.pDialog->GetLeafRowChoice(k), CWindWizardDialog::eRowFruit) << k;
        s.Fan()->SetLegacyWizardLeafMotion(*w.pDialog);
        for (const char* szName : {"Leaf Motion:Ripple 1:Distance", "Leaf Motion:Ripple 2:Distance"})
        {
            // Tested apart from the zero check, so that a division of 0 by 0 shows up by name in
            // the failure.
            EXPECT_TRUE(std::isfinite(s.Value(szName))) << szName;
            EXPECT_EQ(s.Value(szName), 0.0f) << szName;
        }
        // Fruit: group 2 does not ripple.
        EXPECT_EQ(s.Int("Leaf Motion:Ripple 2:Style"), 0);
    }
}

TEST(FanWizardTest, LegacyLeafStepReadsTheRowsInGeneratorOrder)
{
    CWizardApp cApp;
    SWizardTree s(CFan::eModeLegacy);
    s.tree.SetWindMode(1);
    std::vector<CGenerator*> vLeaves;
    // One name for each kind but fruit. Leaving fruit out matters, since flowers make group 2
    // ripple only when no fruit is there.
    for (const char* szName : {"Leaves", "Petals", "Thorns"})
    {
        CGenerator* pGenerator = s.tree.AddGeneratorOf<CLeafNode>(s.pLimbs, szName);
        SBranchModel::SetCurve(pGenerator, "Generation:Frequency", 4.0f);
        SBranchModel::FixSeeds(pGenerator);
        vLeaves.push_back(pGenerator);
    }
    ASSERT_TRUE(s.tree.Compute());
    SWizardChoices w(CWindWizardDialog::eModelShadeTree, c_nKeepWeights, c_nKeepConditions);
    EXPECT_EQ(s.Fan()->AddWindWizardLeafRows(*w.pDialog), vLeaves);
    ASSERT_EQ(w.pDialog->GetLeafRowChoice(1), CWindWizardDialog::eRowFlowers);
    ASSERT_EQ(w.pDialog->GetLeafRowChoice(2), CWindWizardDialog::eRowStationary);

    // The typical leaf: the mean of the largest box edge of the shown "Leaves/Needles" leaves.
    float fSum = 0.0f;
    int nCount = 0;
    // The test works out the mean by itself, so the preset's own measurement is compared with
    // something independent.
    for (CNode* pNode : vLeaves[0]->GetNodes())
        if (pNode->IsSelectable(true))
        {
            // Counted before the box is looked at. A shown leaf without a valid box therefore adds
            // 0 to the sum but still lowers the mean: edges of 0.4 and none give 0.2.
            ++nCount;
            const EyeBounds cBox = pNode->GetBoundingBox();
            if (cBox.IsValid())
                fSum += std::max(
                    {cBox.vMax.x - cBox.vMin.x, cBox.vMax.y - cBox.vMin.y, cBox.vMax.z - cBox.vMin.z});
        }
    // Both this and the size are asserted, because a zero would make the products below agree
    // without proving anything.
    ASSERT_GT(nCount, 0);
    const float fLeafSize = fSum / static_cast<float>(nCount);
    ASSERT_GT(fLeafSize, 0.0f);

    // The rows and their choices were checked above, before this call, as the step takes the group
    // of each generator from them.
    s.Fan()->SetLegacyWizardLeafMotion(*w.pDialog);
    // Leaves in group 1, the flowers and the stationary thorns in group 2; the thorns do not move.
    EXPECT_EQ(vLeaves[0]->FindProperty("Wind:Group")->GetInt(), 0);
    EXPECT_EQ(vLeaves[1]->FindProperty("Wind:Group")->GetInt(), 1);
    EXPECT_EQ(vLeaves[2]->FindProperty("Wind:Group")->GetInt(), 1);
    EXPECT_FLOAT_EQ(SBranchModel::Curve(vLeaves[2], "Wind:Scalar")->m_fValue, 0.0f);
    // Small leaves on cards in group 1; flowers only (no fruit) ripple in group 2.
    EXPECT_FLOAT_EQ(s.Value("Leaf Motion:Ripple 1:Distance"), fLeafSize * 0.15f * 0.5f);
    EXPECT_EQ(s.Int("Leaf Motion:Ripple 2:Style"), 1);
    // The flowers' ripple is sized by the leaves: a fifth of the typical leaf measured from the
    // "Leaves" generator, not of the petals.
    EXPECT_FLOAT_EQ(s.Value("Leaf Motion:Ripple 2:Distance"), fLeafSize * 0.2f);
    EXPECT_FLOAT_EQ(s.Value("Leaf Motion:Tumble 2:Frequency"), 2.0f);
}

// The games ripple step reads the dialog's leaf rows by the same rule that added them: with a branch
// generator between the leaf generators, each leaf generator still gets its own row's choice.
TEST(FanWizardTest, GamesRippleStepReadsTheRowsItsRunAdded)
{
    CWizardApp cApp;
    SWizardTree s(CFan::eModeGames);
    std::vector<CGenerator*> vLeaves;
    for (const char* szName : {"Leaves", "Apple", "Thorns"})
    {
        CGenerator* pGenerator = s.tree.AddGeneratorOf<CLeafNode>(s.pLimbs, szName);
        SBranchModel::SetCurve(pGenerator, "Generation:Frequency", 4.0f);
        SBranchModel::FixSeeds(pGenerator);
        SBranchModel::Curve(pGenerator, "Wind:Scalar")->SetValue(0.5f);
        vLeaves.push_back(pGenerator);
        // Puts a branch generator right after the first leaf generator, so that from the second
        // leaf on the position among all generators and the position among the rows differ. A step
        // that mixed them up would read the wrong choice.
        if (vLeaves.size() == 1)
            s.tree.AddBranches(s.pLimbs, 2, "Sprigs");
    }
    ASSERT_TRUE(s.tree.Compute());
    SWizardChoices w(CWindWizardDialog::eModelShadeTree, c_nKeepWeights, c_nKeepConditions);
    ASSERT_EQ(s.Fan()->AddWindWizardLeafRows(*w.pDialog), vLeaves);
    const int c_anRows[] = {CWindWizardDialog::eRowLeaves, CWindWizardDialog::eRowFruit,
                            CWindWizardDialog::eRowStationary};
    // Asserted before the step runs, so that a wrong result below points to the step's reading of
    // the rows and not to the dialog's proposals.
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(w.pDialog->GetLeafRowChoice(k), c_anRows[k]) << k;

    // Made-up reaches handed straight to the step, so nothing has to be marked as a level or
    // measured first.
    const float afReach[4] = {2.0f, 1.0f, 0.0f, 0.0f};
    s.Fan()->ApplyGamesRipplePreset(*w.pDialog, afReach);
    // Leaves keep moving (their weight as it was, in the first leaf group); the fruit and the thorns
    // hang still.
    EXPECT_FLOAT_EQ(SBranchModel::Curve(vLeaves[0], "Wind:Scalar")->m_fValue, 0.5f);
    EXPECT_EQ(vLeaves[0]->FindProperty("Wind:Group")->GetInt(), 0);
    EXPECT_FLOAT_EQ(SBranchModel::Curve(vLeaves[1], "Wind:Scalar")->m_fValue, 0.0f);
    EXPECT_FLOAT_EQ(SBranchModel::Curve(vLeaves[2], "Wind:Scalar")->m_fValue, 0.0f);
    EXPECT_TRUE(s.Fan()->FindProperty("SDK Ripple Motion:Enabled")->GetBool());
    // 10 is the ripple speed for small leaves, the description that SWizardChoices sets when
    // nothing else is asked for.
    EXPECT_FLOAT_EQ(s.Value("SDK Ripple Motion:Speed"), 10.0f);
}

// The wizard reaches a frond generator: its wind defaults (skinned parent, wide fronds) and, through the
// generator step, its rib wind, which only a palm whose fronds are its leaves turns on.
TEST(FanWizardTest, GamesWizardWritesTheFrondWindRows)
{
    const struct
    {
        int nModel;
        // Here 3 is the choice with which the ribs get branch wind in the games rows, and 4 is one
        // without it. The third case uses 3 with a shade tree, which shows that the other rib
        // switch needs the palm as well.
        int nDescription;
        bool bIndividual;
        bool bWide;
        bool bRibWind;
    } aCases[] = {{CWindWizardDialog::eModelPalm, 3, false, true, true},
                  {CWindWizardDialog::eModelPalm, 4, true, false, false},
                  {CWindWizardDialog::eModelShadeTree, 3, false, true, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nModel * 10 + c.nDescription);
        CWizardApp cApp;
        cApp.m_nWindMode = c_nWindModeSdk;
        SWizardTree s(CFan::eModeGames);
        s.tree.SetWindMode(c_nWindModeSdk);
        CGenerator* pFronds = s.tree.AddGeneratorOf<CFrondNode>(s.pLimbs, "Fronds");
        ASSERT_TRUE(s.tree.Compute());
        auto Curve = [&](const char* szName)
        { return static_cast<CSplineProperty*>(pFronds->FindProperty(szName)); };
        ASSERT_NE(Curve("Wind:Games:Weight"), nullptr);
        // From here to the second switch, each value starts away from what the run should write:
        // the weights at 0.2 and the two switches at the opposite of the expected answer. None of
        // the checks on them can then pass by default.
        Curve("Wind:Games:Weight")->SetValue(0.2f);
        Curve("Wind:Games:Ribs:Weight")->SetValue(0.2f);
        Curve("Wind:Ribs:Amount")->SetValue(0.3f);
        pFronds->FindProperty("Wind:Games:Ribs:Apply branch wind")->SetBool(!c.bWide);
        pFronds->FindProperty("Wind:Ribs:Apply branch wind")->SetBool(!c.bRibWind);

        SWizardChoices w(c.nModel, 0, c_nKeepConditions);
        w.SetLeaves(c.nDescription, c.bIndividual);
        s.Fan()->ApplyWindWizardChoices(*w.pDialog);

        EXPECT_FLOAT_EQ(Curve("Wind:Games:Weight")->m_fValue, 1.0f);
        EXPECT_EQ(pFronds->FindProperty("Wind:Games:Ribs:Apply branch wind")->GetBool(), c.bWide);
        EXPECT_FLOAT_EQ(Curve("Wind:Games:Ribs:Weight")->m_fValue, 1.0f);
        EXPECT_EQ(pFronds->FindProperty("Wind:Ribs:Apply branch wind")->GetBool(), c.bRibWind);
        // The amount is written only together with the rib wind. In the other two cases it must
        // still be the 0.3 set above.
        EXPECT_FLOAT_EQ(Curve("Wind:Ribs:Amount")->m_fValue, c.bRibWind ? 1.0f : 0.3f);
        // The frond generator is among the generators the wizard's undo step records.
        EXPECT_TRUE(std::any_of(cApp.m_vUndo.begin(), cApp.m_vUndo.end(),
                                [&](const CWizardApp::SUndo& u) { return u.m_pObject == pFronds; }));
    }
}

// In the Visual Effects mode the leaf step sets up the wind of every frond generator that has a child
// generator: its weight at full strength, the ribs' branch wind for wide, flat fronds, half the ribs'
// weight. A frond generator without a child keeps its rows.
TEST(FanWizardTest, VisualEffectsWizardWritesTheFrondWindOfFrondsWithChildren)
{
    const struct
    {
        int nDescription;
        bool bChild;
    } aCases[] = {{CWindWizardDialog::eLeavesWideFronds, true},
                  {0, true},
                  {CWindWizardDialog::eLeavesWideFronds, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nDescription * 10 + (c.bChild ? 1 : 0));
        CWizardApp cApp;
        cApp.m_nWindMode = c_nWindModeVfx;
        SWizardTree s(CFan::eModeVisualEffects);
        s.tree.SetWindMode(c_nWindModeVfx);
        CGenerator* pFronds = s.tree.AddGeneratorOf<CFrondNode>(s.pLimbs, "Fronds");
        // The child is the condition under test: the first and last cases use the same leaf
        // description and differ only in whether the fronds carry this generator.
        if (c.bChild)
            s.tree.AddGeneratorOf<CLeafNode>(pFronds, "Frond leaves");
        ASSERT_TRUE(s.tree.Compute());
        auto Curve = [&](const char* szName)
        { return static_cast<CSplineProperty*>(pFronds->FindProperty(szName)); };
        ASSERT_NE(Curve("Wind:VFX:Weight"), nullptr);
        Curve("Wind:VFX:Weight")->SetValue(0.2f);
        Curve("Wind:VFX:Ribs:Weight")->SetValue(0.2f);
        // Starts at the opposite of what the step should write for this description, so a step
        // that did nothing would be noticed.
        pFronds->FindProperty("Wind:VFX:Ribs:Apply branch wind")->SetBool(c.nDescription != 3);

        SWizardChoices w(CWindWizardDialog::eModelPalm, 0, c_nKeepConditions);
        w.SetLeaves(c.nDescription, false);
        s.Fan()->ApplyWindWizardChoices(*w.pDialog);

        EXPECT_FLOAT_EQ(Curve("Wind:VFX:Weight")->m_fValue, c.bChild ? 1.0f : 0.2f);
        EXPECT_FLOAT_EQ(Curve("Wind:VFX:Ribs:Weight")->m_fValue, c.bChild ? 0.5f : 0.2f);
        // With a child, the switch follows the description. Without one, it must keep the starting
        // value from above, which for wide fronds is false.
        EXPECT_EQ(pFronds->FindProperty("Wind:VFX:Ribs:Apply branch wind")->GetBool(),
                  c.bChild ? c.nDescription == 3 : c.nDescription != 3);
    }
}
