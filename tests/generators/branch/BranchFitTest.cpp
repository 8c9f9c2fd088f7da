// "Fit to mesh": a point inside the parent moves to the centre of the parent's surface around it; a
// point whose fan of rays misses a quarter stays; a branch that is not hand drawn records nothing;
// the generator's "Fit to mesh" button only warns.

#include "tests/generators/branch/BranchTestSupport.h"
#include "support/StandInApp.h"

#include "model/tree/SceneObjectFactory.h"

using namespace BranchTest;

namespace
{
class CFitUndoCounter : public CStandInApp
{
  public:
    void Print(const std::string& strText) override { strPrinted += strText; }
    void AddUndo(EyeBase* /*pObject*/, const std::string& strActionName, bool /*bCreated*/) override
    {
        vActions.push_back(strActionName);
    }
    std::vector<std::string> vActions;
    std::string strPrinted;
};

TEST(BranchFit, PointsMoveToTheCentreOfTheParentSurface)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 1, "Limbs");
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_FALSE(vLimbs.empty());
    CBranchNode* pLimb = vLimbs.front();
    const SSpinePoint& rAxis = pTrunk->m_sLod0.m_vSpine[pTrunk->m_sLod0.m_vSpine.size() / 4];
    const EyeVec3 vSide = rAxis.m_mOrientation.GetRow(0);
    // Off the axis inside the trunk: back onto the axis.
    EyeVec3 vPoint = rAxis.m_vPosition + vSide * 0.3f;
    ASSERT_TRUE(pLimb->FitPointToMesh(vPoint, rAxis.m_mOrientation, 1.0f));
    EXPECT_LT((vPoint - rAxis.m_vPosition).Length(), 0.1f);
    // Far outside: the fan cannot find the surface all around; the point stays.
    const EyeVec3 vFar = rAxis.m_vPosition + vSide * 20.0f;
    vPoint = vFar;
    EXPECT_FALSE(pLimb->FitPointToMesh(vPoint, rAxis.m_mOrientation, 1.0f));
    EXPECT_EQ(vPoint, vFar);

    // Not hand drawn: no fit and no undo step.
    CFitUndoCounter cApp;
    pLimb->FitToMesh();
    EXPECT_TRUE(cApp.vActions.empty());
    // The generator's button warns that the fit is per node.
    pLimb->OnGeneratorPropertyChanged(pLimbs->FindProperty("Hand Drawn:Fit to mesh"), pLimbs->GetDerivedProperties());
    EXPECT_NE(cApp.strPrinted.find("<warning>'Fit to mesh' should be done on a node by node basis."), std::string::npos);
}
} // namespace

namespace
{
// Notes what the generator's buttons ask of the application, and answers whether a document is being
// read or an undo step restored.
class CButtonApp : public CStandInApp
{
  public:
    bool IsLoadingDocument() override { return bLoading; }
    bool IsRestoringUndo() override { return bRestoring; }
    void SetAllSelected(bool bSelected) override { vCalls.push_back(bSelected ? "select all" : "deselect all"); }
    void SetPropertyBarFilter(const std::string& strFilter) override { vCalls.push_back("status '" + strFilter + "'"); }
    void SelectionChanged(bool) override { vCalls.push_back("selection changed"); }
    void Print(const std::string& strText) override { strPrinted += strText; }
    bool bLoading = false;
    bool bRestoring = false;
    std::vector<std::string> vCalls;
    std::string strPrinted;
};
} // namespace

// "Wind:Edit global wind" on the branch generator deselects everything, selects the wind object, clears
// the status text and reports the new selection; while a document is read or an undo step restored, no
// button of the generator does anything.
TEST(BranchFit, GeneratorButtonsActOnlyWhenPressed)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    EyeDisplayObject* pWind = GetFanObject(tree.model.m_pFan);
    ASSERT_NE(pWind, nullptr);
    EyeProperty* pWindButton = tree.pTrunks->FindProperty("Wind:Edit global wind");
    EyeProperty* pFitButton = tree.pTrunks->FindProperty("Hand Drawn:Fit to mesh");
    ASSERT_NE(pWindButton, nullptr);
    ASSERT_NE(pFitButton, nullptr);
    struct SCase
    {
        const char* szName;
        bool bLoading;
        bool bRestoring;
        bool bActs;
    };
    for (const SCase& c : {SCase{"pressed", false, false, true}, SCase{"while loading", true, false, false},
                           SCase{"while restoring undo", false, true, false}})
    {
        CButtonApp cApp;
        cApp.bLoading = c.bLoading;
        cApp.bRestoring = c.bRestoring;
        pWind->SetSelected(false);
        tree.pTrunks->OnPropertyChanged(pWindButton);
        tree.pTrunks->OnPropertyChanged(pFitButton);
        EXPECT_EQ(pWind->IsSelected(), c.bActs) << c.szName;
        const std::vector<std::string> vExpected =
            c.bActs ? std::vector<std::string>{"deselect all", "status ''", "selection changed"}
                    : std::vector<std::string>{};
        EXPECT_EQ(cApp.vCalls, vExpected) << c.szName;
        EXPECT_EQ(cApp.strPrinted.find("'Fit to mesh' should be done") != std::string::npos, c.bActs) << c.szName;
    }
}

// The node's own "Wind:Edit global wind" row selects the wind object the same way and reports the new
// selection once.
TEST(BranchFit, NodeWindButtonReportsTheSelectionOnce)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    EyeDisplayObject* pWind = GetFanObject(tree.model.m_pFan);
    ASSERT_NE(pWind, nullptr);
    pTrunk->RefreshNodeProperties();
    EyeProperty* pButton = pTrunk->FindProperty("Wind:Edit global wind");
    ASSERT_NE(pButton, nullptr);
    CButtonApp cApp;
    pWind->SetSelected(false);
    pTrunk->OnPropertyChanged(pButton);
    EXPECT_TRUE(pWind->IsSelected());
    EXPECT_EQ(cApp.vCalls, (std::vector<std::string>{"deselect all", "status ''", "selection changed"}));
}
