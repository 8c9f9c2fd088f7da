// A model-file round trip of branch generators with edited values: the file opened and saved again is
// the same text, the values come back, and the opened model computes the same skins.

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "generators/branch/BranchNode.h"

namespace
{

// Builds branch documents through the fixture and checks what comes back after a save and reopen,
// and after an undo and redo. SetCurve makes the edits on the generators, and Positions flattens
// the computed skins into one list of floats, so two documents can be compared in a single step.
// Both tests edit first, then mark the model dirty and compute, and only then look at nodes, since
// the geometry they read belongs to the computed nodes.
class BranchPersistence : public CTreeDocumentTestBase
{
  protected:
    static void SetCurve(CGenerator* pGenerator, const char* szName, float fValue)
    {
        EyeProperty* pProperty = pGenerator->FindProperty(szName);
        ASSERT_NE(pProperty, nullptr) << szName;
        // Guards the static_cast below, which does no check of its own. A failed ASSERT leaves
        // only this helper, so the calling test still runs on.
        ASSERT_TRUE(pProperty->IsSplineProperty()) << szName;
        static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
        // The qualified name calls the container's own Update, even where a derived class
        // overrides it.
        pGenerator->EyePropertyContainer::Update();
    }

    // Every vertex position of every branch of the document, generator by generator.
    static std::vector<float> Positions(CTreeDocument& rDocument)
    {
        std::vector<float> vAll;
        for (CGenerator* pGenerator : rDocument.m_cTreeModel.m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
            {
                // Other node types must be skipped before the cast to CBranchNode.
                if (pNode->GetTypeName() != "Branch")
                    continue;
                const CSkin& rSkin = static_cast<CBranchNode*>(pNode)->m_sLod0.m_cSkin0;
                // Adds x, y and z in vertex order, so a skin of 4 vertices gives 12 floats, and a
                // change in generator, node or vertex order shows up as a difference too.
                for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
                    vAll.insert(vAll.end(),
                                {rSkin.m_pVertices[i].m_vPosition.x, rSkin.m_pVertices[i].m_vPosition.y,
                                 rSkin.m_pVertices[i].m_vPosition.z});
            }
        return vAll;
    }
};

TEST_F(BranchPersistence, SaveOpenSaveKeepsTheGeneratorsValuesAndGeometry)
{
    CGenerator* pTrunk = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    SetCurve(pTrunk, "Spine:Orientation:Start angle", 0.5f);
    SetCurve(pTrunk, "Skin:Radius:Absolute", 1.25f);
    SetCurve(pTrunk, "Skin:Radius:+ % of parent", 0.0f);
    SetCurve(pTrunk, "Spine:Shape:Twist", 0.3f);
    pTrunk->GetPropertyCurve(CBranchNode::eRadiusAbsolute)->SetPreset(13);
    CGenerator* pLimbs = AddGenerator("Branch", pTrunk, "Limbs");
    ASSERT_NE(pLimbs, nullptr);
    SetCurve(pLimbs, "Generation:Frequency", 5.0f);
    SetCurve(pLimbs, "Spine:Orientation:Start angle", 0.35f);
    SetCurve(pLimbs, "Spine:Shape:Gravity", 0.4f);
    pLimbs->FindProperty("UV Mapping:V:Style")->SetInt(2);
    pLimbs->FindProperty("Spine:Prune:Ground")->SetBool(true);
    pLimbs->EyePropertyContainer::Update();
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());
    const std::vector<float> vBefore = Positions(*m_pDocument);
    // Two empty lists would compare equal at the end, so the first document must have produced
    // vertices.
    ASSERT_FALSE(vBefore.empty());

    const std::string strFirst = Path("branches.gxm");
    ASSERT_TRUE(m_pDocument->Save(strFirst, false, false));
    ASSERT_TRUE(m_pDocument->Save(strFirst, false, false));
    // The save date and the record GUIDs are taken out of both texts, so the comparison rests on
    // the remaining content.
    const std::string strFirstText =
        BranchTest::WithoutRecordGuids(WithoutSaveDate(ReadDocumentText(strFirst)));

    CTreeDocument& rCopy = NewDocument();
    // The application's current document is switched to the copy while it is opened, computed and
    // saved, and is set back afterwards.
    m_pApp->m_pDocument = &rCopy;
    ASSERT_TRUE(rCopy.Open(strFirst, false));
    // Everything is marked dirty so that the positions compared below come from a compute on the
    // opened values.
    rCopy.m_cTreeModel.MarkAllDirty();
    ASSERT_TRUE(rCopy.m_cTreeModel.ComputeModel());
    const std::string strSecond = Path("copy.gxm");
    ASSERT_TRUE(rCopy.Save(strSecond, false, false));
    m_pApp->m_pDocument = m_pDocument.get();
    EXPECT_EQ(FirstDifference(strFirstText,
                              BranchTest::WithoutRecordGuids(WithoutSaveDate(ReadDocumentText(strSecond)))),
              "");

    CGenerator* pLimbsCopy = FindGeneratorByName(rCopy, "Limbs");
    ASSERT_NE(pLimbsCopy, nullptr);
    EXPECT_EQ(pLimbsCopy->FindProperty("UV Mapping:V:Style")->GetValue().GetInt(), 2);
    EXPECT_TRUE(pLimbsCopy->FindProperty("Spine:Prune:Ground")->GetValue().GetInt() != 0);
    EXPECT_FLOAT_EQ(static_cast<CSplineProperty*>(pLimbsCopy->FindProperty("Spine:Shape:Gravity"))->m_fValue,
                    0.4f);
    // Compares the floats exactly, with no tolerance: the opened values must lead to the very same
    // geometry.
    EXPECT_EQ(Positions(rCopy), vBefore);
}
} // namespace

namespace
{
// The model's "reset lightmap scalars" action on a branch with an edited weight is one undo step: undo
// brings the branch's edit back, redo takes it away again.
TEST_F(BranchPersistence, UndoBringsBackAResetLightmapWeight)
{
    CGenerator* pTrunks = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(pTrunks, nullptr);
    SetCurve(pTrunks, "Spine:Orientation:Start angle", 0.5f);
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());
    // Looks the node up again on each call, so no check depends on a pointer taken before the
    // reset, the undo or the redo. It gives null when the generator has no nodes.
    auto Trunk = [pTrunks]() -> CBranchNode*
    {
        const std::vector<CNode*>& vNodes = pTrunks->GetNodes();
        return vNodes.empty() ? nullptr : static_cast<CBranchNode*>(vNodes.front());
    };
    ASSERT_NE(Trunk(), nullptr);
    {
        CBranchNode* pTrunk = Trunk();
        // Sets up the edit by hand: one entry in the edit list with offset 0.5, and the lightmap
        // weight's value pointing to it by index 0.
        pTrunk->m_vEdits.resize(1);
        pTrunk->m_vEdits[0].SetOffsetFloat(0.5f);
        pTrunk->m_aValues[CBranchNode::eLightmapWeight].m_nEditIndex = 0;
    }
    // Starts from empty stacks, so the count of 1 below can only come from the reset.
    m_pDocument->ClearUndoStacks(true, true);

    Model().ResetLightmapScalars();
    // The pending undo is flushed before the stack is counted.
    m_pDocument->FlushPendingUndo();
    ASSERT_EQ(m_pDocument->m_vUndo.size(), 1u);
    EXPECT_EQ(m_pDocument->m_vUndo.back().m_strName, "reset lightmap scalars");
    ASSERT_NE(Trunk(), nullptr);
    EXPECT_FALSE(Trunk()->IsDerivedValueActive(CBranchNode::eLightmapWeight));

    m_pDocument->Undo();
    ASSERT_NE(Trunk(), nullptr);
    EXPECT_TRUE(Trunk()->IsDerivedValueActive(CBranchNode::eLightmapWeight));
    // The index is read back and checked against the list, not taken to be 0 again, because the
    // undo only has to restore a valid link to an edit of 0.5.
    const int16_t nEdit = Trunk()->m_aValues[CBranchNode::eLightmapWeight].m_nEditIndex;
    ASSERT_GE(nEdit, 0);
    ASSERT_LT(static_cast<size_t>(nEdit), Trunk()->m_vEdits.size());
    EXPECT_FLOAT_EQ(Trunk()->m_vEdits[static_cast<size_t>(nEdit)].GetOffsetFloat(), 0.5f);

    m_pDocument->Redo();
    ASSERT_NE(Trunk(), nullptr);
    EXPECT_FALSE(Trunk()->IsDerivedValueActive(CBranchNode::eLightmapWeight));
}
} // namespace
