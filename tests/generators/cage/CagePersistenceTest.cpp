// A cage generator through the model file: its level and relax amount come back, and the opened model
// refines the same control mesh into the same source skins.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "generators/branch/BranchNode.h"
#include "generators/cage/CageNode.h"
#include "generators/cap/CapNode.h"

namespace
{
// Builds a small model of a cage with a trunk and caps below it, computes it, and flattens what
// the cage refined into one list of floats. The model is then saved, opened in a second document
// and computed again, and the two lists must match. Both sides go through the same flattening
// helper, so a difference in counts, order or position shows up as a mismatch.
class CagePersistence : public CTreeDocumentTestBase
{
  protected:
    // The spline check must come before the static_cast, which does no checking of its own. A
    // failed ASSERT leaves only this helper, so the calling test runs on.
    static void SetCurve(CGenerator* pGenerator, const char* szName, float fValue)
    {
        EyeProperty* pProperty = pGenerator->FindProperty(szName);
        ASSERT_NE(pProperty, nullptr) << szName;
        ASSERT_TRUE(pProperty->IsSplineProperty()) << szName;
        static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
        // The qualified name calls the container's own Update directly, bypassing any override in
        // the generator.
        pGenerator->EyePropertyContainer::Update();
    }
    static void SetInt(CGenerator* pGenerator, const char* szName, int32_t nValue)
    {
        EyeProperty* pProperty = pGenerator->FindProperty(szName);
        ASSERT_NE(pProperty, nullptr) << szName;
        pProperty->SetInt(nValue);
        pGenerator->EyePropertyContainer::Update();
    }

    // What the cages of a document wrote: per cage its control quad count, then per source skin its
    // vertex and index counts and every position.
    static std::vector<float> CageSurface(CTreeDocument& rDocument)
    {
        // One cage with a single skin of 8 vertices gives 1 + 2 + 8 * 3 = 27 floats.
        std::vector<float> vAll;
        for (CGenerator* pGenerator : rDocument.m_cTreeModel.m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
            {
                CCageNode* pCage = dynamic_cast<CCageNode*>(pNode);
                if (pCage == nullptr)
                    continue;
                vAll.push_back(pCage->GetCageSize());
                for (const SCageSource& rSource : pCage->m_vSources)
                {
                    std::vector<CSkin*> vSkins;
                    rSource.m_pNode->CollectPrepassGeometry(vSkins);
                    for (const CSkin* pSkin : vSkins)
                    {
                        // A null entry adds nothing to the list, not even zero counts.
                        if (pSkin == nullptr)
                            continue;
                        vAll.push_back(static_cast<float>(pSkin->m_uiNumVertices));
                        vAll.push_back(static_cast<float>(pSkin->m_uiNumIndices));
                        for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                        {
                            const EyeVec3& p = pSkin->m_pVertices[i].m_vPosition;
                            vAll.insert(vAll.end(), {p.x, p.y, p.z});
                        }
                    }
                }
            }
        return vAll;
    }
};

TEST_F(CagePersistence, SaveAndOpenRefineTheSameSurface)
{
    CGenerator* pCage = AddGenerator("Cage", Model().FindTreeGenerator(), "Cage");
    ASSERT_NE(pCage, nullptr);
    SetInt(pCage, "Subdivision:Level", 2);
    SetCurve(pCage, "Subdivision:Relax", 0.6f);
    CGenerator* pTrunk = AddGenerator("Branch", pCage, "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    SetInt(pTrunk, "Skin:Type", 1);
    SetCurve(pTrunk, "Skin:Radius:Absolute", 1.0f);
    SetCurve(pTrunk, "Skin:Radius:+ % of parent", 0.0f);
    pTrunk->GetPropertyCurve(CBranchNode::eRadiusAbsolute)->SetPreset(1);
    CGenerator* pCaps = AddGenerator("Cap", pTrunk, "Caps");
    ASSERT_NE(pCaps, nullptr);
    SetInt(pCaps, "Generation:Shared:Extend parent", 1);
    // Marked after the last property change, so that the compute sees the final settings.
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());
    const std::vector<float> vBefore = CageSurface(*m_pDocument);
    // The cage refined: more than its count and one cage's two source skins.
    ASSERT_GT(vBefore.size(), 100u);
    // Element 0 is the first cage's control quad count; the size check above makes the access
    // valid.
    ASSERT_GT(vBefore[0], 0.0f);

    const std::string strFile = Path("cage.gxm");
    ASSERT_TRUE(m_pDocument->Save(strFile, false, false));
    CTreeDocument& rCopy = NewDocument();
    // The app points at the copy while it opens and computes, and returns to the fixture's
    // document afterwards.
    m_pApp->m_pDocument = &rCopy;
    ASSERT_TRUE(rCopy.Open(strFile, false));
    rCopy.m_cTreeModel.MarkAllDirty();
    ASSERT_TRUE(rCopy.m_cTreeModel.ComputeModel());
    m_pApp->m_pDocument = m_pDocument.get();

    CGenerator* pCageCopy = FindGeneratorByName(rCopy, "Cage");
    ASSERT_NE(pCageCopy, nullptr);
    EXPECT_EQ(pCageCopy->FindProperty("Subdivision:Level")->GetValue().GetInt(), 2);
    EXPECT_FLOAT_EQ(static_cast<CSplineProperty*>(pCageCopy->FindProperty("Subdivision:Relax"))->m_fValue,
                    0.6f);
    // Vector equality has no tolerance, unlike the relax check above: lengths, vertex order and
    // each coordinate must agree exactly, so refinement has to be repeatable.
    EXPECT_EQ(CageSurface(rCopy), vBefore);
}
} // namespace
