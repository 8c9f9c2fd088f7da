// A decal's own edits in the model file: the place a drag gave it and an edit of its rotation are saved,
// and the opened file builds the same decal geometry.

#include "support/ModelFileOpening.h"
#include "support/SampleReadApp.h"

#include "generators/branch/BranchNode.h"
#include "generators/decal/DecalNode.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace
{
// The first decal on a branch of the model, with the generator and the node's index in it.
struct SFoundDecal
{
    CDecalNode* pDecal = nullptr;
    std::string strGenerator;
    size_t nIndex = 0;
};

SFoundDecal FindDecal(CTreeModel& rModel, const std::string& strGenerator = std::string(), size_t nIndex = 0)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        if (!strGenerator.empty() && pGenerator->GetName() != strGenerator)
            continue;
        const std::vector<CNode*>& vNodes = pGenerator->GetNodes();
        for (size_t i = strGenerator.empty() ? 0 : nIndex; i < vNodes.size(); ++i)
        {
            auto* pDecal = dynamic_cast<CDecalNode*>(vNodes[i]);
            if (pDecal == nullptr || (strGenerator.empty() && !pDecal->m_bValidPosition) ||
                (strGenerator.empty() && dynamic_cast<CBranchNode*>(pDecal->GetParentNode()) == nullptr))
                continue;
            return {pDecal, pGenerator->GetName(), i};
        }
    }
    return {};
}

std::vector<EyeVec3> Positions(const CDecalNode& rDecal)
{
    const CSkin& rSkin = rDecal.m_sLod0.m_cSkin;
    std::vector<EyeVec3> v;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        v.push_back(rSkin.m_pVertices[i].m_vPosition);
    return v;
}

} // namespace

TEST(DecalPersistence, ADraggedAndTurnedDecalOpensWithTheSameGeometry)
{
    TestSupport::CSampleReadApp cApp;
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    // The sample, saved once into the folder of the copies, so that every document reads its files from
    // one place.
    const std::string strPlain = cFolder.filePath("decals.gxm").toStdString();
    {
        CTreeDocument cSample;
        ASSERT_TRUE(cApp.OpenSample(cSample, "Decals.gxm"));
        ASSERT_TRUE(cSample.Save(strPlain, false, false));
    }
    CTreeDocument cDocument;
    ASSERT_TRUE(TestSupport::OpenAndComputeModelFile(cApp, cDocument, strPlain));
    CTreeModel& rModel = cDocument.m_cTreeModel;
    SFoundDecal sFound = FindDecal(rModel);
    ASSERT_NE(sFound.pDecal, nullptr);
    const std::vector<EyeVec3> vUnedited = Positions(*sFound.pDecal);
    ASSERT_FALSE(vUnedited.empty());
    const EyeVec3 vUneditedPlace = sFound.pDecal->m_vPlacement;
    const float fUneditedTurn = sFound.pDecal->GetValueFloat(CDecalNode::eOrientation);

    // The drag's edit of the place along the parent, and a quarter turn of the decal's own rotation.
    CDecalNode& rDecal = *sFound.pDecal;
    const float fPosition = rDecal.GetCommonEditFloat(CNode::eEditPosition) + 0.04f;
    rDecal.EnsureCommonEdit(CNode::eEditPosition).SetOffsetFloat(fPosition);
    rDecal.m_vEdits.emplace_back();
    rDecal.m_vEdits.back().SetOffsetFloat(0.25f);
    rDecal.m_aNodeValues[CDecalNode::eOrientation].m_nEditIndex = int16_t(rDecal.m_vEdits.size() - 1);
    rModel.MarkAllDirty();
    ASSERT_TRUE(rModel.ComputeModel());
    sFound = FindDecal(rModel, sFound.strGenerator, sFound.nIndex);
    ASSERT_NE(sFound.pDecal, nullptr);
    const std::vector<EyeVec3> vEdited = Positions(*sFound.pDecal);
    ASSERT_EQ(vEdited.size(), vUnedited.size());
    // Both edits took: the place moved along the parent, the decal turned.
    EXPECT_NEAR(sFound.pDecal->GetCommonEditFloat(CNode::eEditPosition), fPosition, 1e-6f);
    EXPECT_GT((sFound.pDecal->m_vPlacement - vUneditedPlace).Length(), 1e-3f);
    EXPECT_NEAR(sFound.pDecal->GetValueFloat(CDecalNode::eOrientation), fUneditedTurn + 0.25f, 1e-6f);
    float fMoved = 0.0f;
    for (size_t i = 0; i < vEdited.size(); ++i)
        fMoved = std::max(fMoved, (vEdited[i] - vUnedited[i]).Length());
    EXPECT_GT(fMoved, 1e-3f);

    const std::string strEdited = cFolder.filePath("decals-edited.gxm").toStdString();
    ASSERT_TRUE(cDocument.Save(strEdited, false, false));
    CTreeDocument cOpened;
    ASSERT_TRUE(TestSupport::OpenAndComputeModelFile(cApp, cOpened, strEdited));
    const SFoundDecal sOpened = FindDecal(cOpened.m_cTreeModel, sFound.strGenerator, sFound.nIndex);
    ASSERT_NE(sOpened.pDecal, nullptr);
    EXPECT_NEAR(sOpened.pDecal->GetCommonEditFloat(CNode::eEditPosition), fPosition, 1e-6f);
    EXPECT_NEAR(sOpened.pDecal->GetValueFloat(CDecalNode::eOrientation), fUneditedTurn + 0.25f, 1e-6f);
    const std::vector<EyeVec3> vOpened = Positions(*sOpened.pDecal);
    ASSERT_EQ(vOpened.size(), vEdited.size());
    for (size_t i = 0; i < vOpened.size(); ++i)
        ASSERT_LT((vOpened[i] - vEdited[i]).Length(), 1e-5f) << i;
}
