// The property-bar side of caps and cards: the tabs by edit mode, which node rows show, the reset of
// lightmap weights (one undo step only when a weight was edited) and the card's wind rows.

#include "generators/cap/CapNode.h"
#include "generators/card/CardNode.h"
#include "generators/common/KindRecords.h"
#include "tests/generators/branch/BranchTestSupport.h"

#include "eye/EyeBezierSpline.h"
#include "model/graph/GeneratorPropertyAccess.h"

namespace
{
// Stands in for the application while it lives: an edit mode, a wind mode and the undo steps asked for;
// generator table rows get their cells.
class CRowsTestApp : public EyeSysApp
{
  public:
    CRowsTestApp() : EyeSysApp(Detach(this)) {}
    ~CRowsTestApp() override { g_pSysApp = m_pPrevious; }
    EyeGuid CreateGuid() override { return m_pPrevious->CreateGuid(); }
    void Print(const std::string& strText) override { m_pPrevious->Print(strText); }
    int GetEditMode() override { return m_nEditMode; }
    void AddUndo(EyeBase*, const std::string& strAction, bool) override { m_vUndo.push_back(strAction); }
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }
    int m_nEditMode = 0;
    std::vector<std::string> m_vUndo;

  private:
    EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        // Runs while the argument of the base constructor is evaluated, so the global is already
        // null when EyeSysApp's constructor starts. The saved pointer serves the forwarding calls
        // and the destructor.
        m_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    EyeSysApp* m_pPrevious;
};

std::vector<std::string> TabNames(CGrovixBaseObject& rObject)
{
    // The list starts with a tab that belongs to no object: the exact comparisons in the test pass
    // only if GetPropertyTabs replaces the content instead of adding to it.
    std::vector<SPropertyTab> vTabs = {{"stale", "", "", ""}};
    rObject.GetPropertyTabs(vTabs, nullptr);
    std::vector<std::string> vNames;
    for (const SPropertyTab& rTab : vTabs)
        vNames.push_back(rTab.m_strTabName);
    return vNames;
}

TEST(CapCardRows, TabsStartWithGenOnlyInGeneratorEditMode)
{
    CRowsTestApp cApp;
    CCapNode cCap;
    CCardNode cCard;
    for (int nMode : {0, 1})
    {
        SCOPED_TRACE(nMode);
        // The mode changes under the same two nodes, so the tabs must follow the mode at the time
        // of the call and not be kept from an earlier one.
        cApp.m_nEditMode = nMode;
        std::vector<std::string> vCap = {"Geometry", "Displacement", "Material", "Segments", "LOD"};
        std::vector<std::string> vCard = {"Skin", "Orientation", "Lighting", "Material",
                                          "LOD",  "Animation",   "Collision"};
        if (nMode == 0)
        {
            vCap.insert(vCap.begin(), "Gen");
            vCard.insert(vCard.begin(), "Gen");
        }
        EXPECT_EQ(TabNames(cCap), vCap);
        EXPECT_EQ(TabNames(cCard), vCard);
    }
}

struct SRowCase
{
    const char* szKind;
    const char* szRow;
    int nWindMode;
    bool bShown;
};

TEST(CapCardRows, NodeRowsShowByKindAndWindMode)
{
    // The wind rows part at mode 8: "Wind:Group" shows at 9 and "Wind:Seed" at 7, both hide at 8,
    // while "Wind:Scalar" still shows there. The other rows are asked at 9 only.
    const SRowCase aCases[] = {
        {"Cap", "Common:Number of children", 9, false},
        {"Cap", "Segments:Rings resolution", 9, false},
        {"Cap", "Segments:Lip resolution", 9, false},
        {"Cap", "Segments:Rings", 9, true},
        {"Cap", "Cap:Lip:Height", 9, true},
        {"Card", "Common:Number of children", 9, false},
        {"Card", "Leaves:Fix winding", 9, false},
        {"Card", "Leaves:Resolution:Mesh LOD", 9, false},
        {"Card", "Leaves:Resolution:Size increase %", 9, false},
        {"Card", "Leaves:Size", 9, true},
        {"Card", "Wind:Group", 9, true},
        {"Card", "Wind:Seed", 7, true},
        {"Card", "Wind:Group", 8, false},
        {"Card", "Wind:Seed", 8, false},
        {"Card", "Wind:Scalar", 8, true},
    };
    CRowsTestApp cApp;
    // The nodes read the wind mode of their model.
    BranchTest::SBranchModel tree;
    CCapNode cCap;
    CCardNode cCard;
    // Neither node was created by a generator, so the trunk generator is set by hand as their way
    // to the model whose wind mode changes per case.
    cCap.m_pGenerator = tree.pTrunks;
    cCard.m_pGenerator = tree.pTrunks;
    for (const SRowCase& c : aCases)
    {
        SCOPED_TRACE(std::string(c.szKind) + " " + c.szRow + " " + std::to_string(c.nWindMode));
        tree.SetWindMode(c.nWindMode);
        // The row is a loose property with no owner, and real even for integer rows such as
        // "Segments:Rings"; only its name tells it apart.
        EyeProperty cRow(c.szRow, nullptr, EyeProperty::eReal, false);
        CNode& rNode =
            std::string(c.szKind) == "Cap" ? static_cast<CNode&>(cCap) : static_cast<CNode&>(cCard);
        EXPECT_EQ(rNode.IsPropertyVisible(&cRow), c.bShown);
        // The question is repeated because asking must not change the answer.
        EXPECT_EQ(rNode.IsPropertyVisible(&cRow), c.bShown);
    }
}

TEST(CapCardRows, LightmapResetRecordsUndoOnlyForEditedWeights)
{
    for (bool bEdited : {false, true})
    {
        SCOPED_TRACE(bEdited);
        CRowsTestApp cApp;
        CCapNode cCap;
        CCardNode cCard;
        if (bEdited)
        {
            // An edited weight is set up in two steps: a default entry goes into m_vEdits, then
            // the value refers to it by its index, 0 for the first.
            cCap.m_vEdits.emplace_back();
            cCap.m_aNodeValues[CCapNode::eLightmapCapWeight].m_nEditIndex = 0;
            cCard.m_vEdits.emplace_back();
            cCard.m_aNodeValues[CCardNode::eLightmapWeight].m_nEditIndex = 0;
        }
        cCap.ResetLightmapScalars();
        cCard.ResetLightmapScalars();
        // Each node records its own step, so two edited nodes give two and unedited ones give
        // none.
        EXPECT_EQ(cApp.m_vUndo.size(), bEdited ? 2u : 0u);
        for (const std::string& strAction : cApp.m_vUndo)
            EXPECT_EQ(strAction, "reset lightmap scalars");
        EXPECT_TRUE(cCap.m_aNodeValues[CCapNode::eLightmapCapWeight].IsUnedited());
        EXPECT_TRUE(cCard.m_aNodeValues[CCardNode::eLightmapWeight].IsUnedited());
    }
}

TEST(CardWindRows, WindChoiceSetsGroupProfileOrScalar)
{
    // Created before the model, so that the generator rows made below get their cells from
    // CreateRowProperty, and destroyed after it.
    CRowsTestApp cApp;
    BranchTest::SBranchModel tree;
    CCardNode* pTemplate = new CCardNode;
    pTemplate->BuildPropertyRecords();
    pTemplate->BuildRecordIndexMap();
    tree.model.AddNodeTemplate(pTemplate);
    CGenerator* pCards = tree.model.CreateGenerator(pTemplate);
    tree.model.CreateLink(tree.pTrunks, pCards);
    const TGeneratorProperties& vProperties = pCards->GetDerivedProperties();
    CSplineProperty* pScalar = static_cast<CSplineProperty*>(vProperties[CCardNode::eWindScalar]);
    EyeProperty* pGroup = vProperties[CCardNode::eWindGroup];
    ASSERT_NE(pScalar, nullptr);
    ASSERT_NE(pGroup, nullptr);

    // Choice 1 sets the group to 1 and a profile that starts at 1; choice 0 sets the group to 0
    // and a profile that passes through 0.5 at 0.5.
    pTemplate->ApplyWindMode(vProperties, 1, false);
    EXPECT_EQ(pGroup->GetInt(), 1);
    EXPECT_FLOAT_EQ(EvaluateCurve(pScalar->m_pProfileCurve, 0.0f), 1.0f);
    pTemplate->ApplyWindMode(vProperties, 0, false);
    EXPECT_EQ(pGroup->GetInt(), 0);
    EXPECT_NEAR(EvaluateCurve(pScalar->m_pProfileCurve, 0.5f), 0.5f, 1e-3f);
    // Choice 2: the scalar goes to 0, the group stays.
    pTemplate->ApplyWindMode(vProperties, 2, false);
    EXPECT_EQ(pGroup->GetInt(), 0);
    EXPECT_FLOAT_EQ(pScalar->m_fValue, 0.0f);

    // The reset: Value 1, Variance 0, a profile rising from 0 to 1.
    pScalar->SetVariance(0.3f);
    // The variance was set to 0.3 just before, so that its return to 0 is seen to come from the
    // reset.
    pTemplate->ApplyWindModeToProperties(vProperties, 7);
    EXPECT_FLOAT_EQ(pScalar->m_fValue, 1.0f);
    EXPECT_FLOAT_EQ(pScalar->m_fVariance, 0.0f);
    EXPECT_NEAR(EvaluateCurve(pScalar->m_pProfileCurve, 0.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(EvaluateCurve(pScalar->m_pProfileCurve, 1.0f), 1.0f, 1e-3f);
    // The two ends would also fit a straight line, so the middle decides: the reset curve stays
    // below 0.5 there, where choice 0 gives 0.5.
    EXPECT_LT(EvaluateCurve(pScalar->m_pProfileCurve, 0.5f), 0.5f);
}
} // namespace
