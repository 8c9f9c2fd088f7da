// The sample models of the "samples" folder as the program opens them: the rows of every leaf
// generator's material list name the sample's leaf material, and the leaves grow where the sample puts
// them, the conifer's needles all along each of its whorls, the broadleaf's leaves several to a twig;
// wood is drawn brown and leaves green, seen from both sides.

#include "assets/Assets.h"
#include "eye/EyeMultiProperty.h"
#include "generators/batched_leaf/BatchedLeafNode.h"
#include "model/file/TreeDocument.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/tree/TreeModel.h"
#include "support/SampleReadApp.h"

#include <QImage>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
using TestSupport::CSampleReadApp;

CGenerator* FindSampleGenerator(CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == strName)
            return pGenerator;
    return nullptr;
}

// The material names the "Material" cells of a generator's list rows choose, row by row.
std::vector<std::string> RowMaterialNames(CGenerator* pGenerator, CAssets* pAssets,
                                          const std::string& strList)
{
    std::vector<std::string> vNames;
    EyeProperty* pList = pGenerator->FindProperty(strList);
    if (pList == nullptr || !pList->IsMultiProperty())
        return vNames;
    EyeMultiProperty* pRows = static_cast<EyeMultiProperty*>(pList);
    for (size_t nRow = 0; nRow < pRows->GetRowCount(); ++nRow)
        for (EyeProperty* pCell : pRows->GetRow(static_cast<int>(nRow)))
        {
            const std::string strName = pCell->GetName();
            if (strName.size() > 9 && strName.compare(strName.size() - 9, 9, ":Material") == 0)
                vNames.push_back(pAssets->GetMaterialName(pCell->GetInt()));
        }
    return vNames;
}
} // namespace

TEST(SampleModels, LeafRowsChooseTheLeafMaterialAndTheLeavesGrow)
{
    const struct
    {
        const char* m_szFile;
        const char* m_szLeaves;
        const char* m_szParents;
        const char* m_szMaterial;
        bool m_bBatched;
        const char* m_szWoodMaterial;
        // Leaf meshes: the fewest leaves on average per carrying branch.
        int m_nLeavesPerParent;
    } aCases[] = {
        {"Broadleaf.gxm", "Leaves", "Twigs", "Leaf", false, "Bark", 5},
        {"Conifer.gxm", "Needles", "Whorls", "Needles", true, "Bark", 0},
        {"Sapling.gxm", "Leaves", "Stem", "Leaf", false, "Stem", 1},
        {"Shrub.gxm", "Leaves", "Branches", "Leaf", false, "Stem", 3},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_szFile);
        CSampleReadApp cApp;
        CTreeDocument cDocument;
        ASSERT_TRUE(cApp.OpenSample(cDocument, c.m_szFile)) << CSampleReadApp::SamplePath(c.m_szFile);
        CTreeModel& rModel = cDocument.m_cTreeModel;
        rModel.MarkAllDirty();
        ASSERT_TRUE(rModel.ComputeModel());

        CGenerator* pLeaves = FindSampleGenerator(rModel, c.m_szLeaves);
        CGenerator* pParents = FindSampleGenerator(rModel, c.m_szParents);
        ASSERT_NE(pLeaves, nullptr);
        ASSERT_NE(pParents, nullptr);
        ASSERT_NE(rModel.GetAssets(), nullptr);
        const std::vector<std::string> vMaterials =
            RowMaterialNames(pLeaves, rModel.GetAssets(), "Leaves:Type");
        ASSERT_FALSE(vMaterials.empty());
        for (const std::string& strMaterial : vMaterials)
            EXPECT_EQ(strMaterial, c.m_szMaterial);
        // The wood that carries the leaves is drawn in the sample's wood material.
        const std::vector<std::string> vWood =
            RowMaterialNames(pParents, rModel.GetAssets(), "Materials:Branch");
        ASSERT_FALSE(vWood.empty());
        for (const std::string& strMaterial : vWood)
            EXPECT_EQ(strMaterial, c.m_szWoodMaterial);

        // The colour maps' textures carry the colours a tree has: wood brown (red over green over
        // blue), leaves green (green over red and blue where the leaf is, its cut-out around it).
        const auto MaterialNamed = [&rModel](const std::string& strName) -> const CAssets::SMaterial*
        {
            for (const CAssets::SMaterial& rMaterial : rModel.GetAssets()->GetMaterials())
                if (rMaterial.m_strName == strName)
                    return &rMaterial;
            return nullptr;
        };
        const CAssets::SMaterial* pWood = MaterialNamed(c.m_szWoodMaterial);
        const CAssets::SMaterial* pLeaf = MaterialNamed(c.m_szMaterial);
        ASSERT_NE(pWood, nullptr);
        ASSERT_NE(pLeaf, nullptr);
        // The average colour of a texture over its opaque texels, and the share of clear texels.
        const auto Average = [](const std::string& strFile, double& rdClear)
        {
            const QImage cImage(QString::fromStdString(strFile));
            double adSum[3] = {};
            double dCount = 0.0;
            rdClear = 0.0;
            for (int y = 0; y < cImage.height(); ++y)
                for (int x = 0; x < cImage.width(); ++x)
                {
                    const QRgb uiPixel = cImage.pixel(x, y);
                    if (qAlpha(uiPixel) < 128)
                    {
                        rdClear += 1.0;
                        continue;
                    }
                    adSum[0] += qRed(uiPixel);
                    adSum[1] += qGreen(uiPixel);
                    adSum[2] += qBlue(uiPixel);
                    dCount += 1.0;
                }
            const double dTexels = std::max(1.0, double(cImage.width()) * cImage.height());
            rdClear /= dTexels;
            return EyeVec3(float(adSum[0] / std::max(dCount, 1.0)), float(adSum[1] / std::max(dCount, 1.0)),
                           float(adSum[2] / std::max(dCount, 1.0)));
        };
        const CAssets::SMaterialMap& rLeafOpacity = pLeaf->m_aMaps[CAssets::eMapOpacity];
        EXPECT_EQ(rLeafOpacity.m_strTexFilename, pLeaf->m_aMaps[CAssets::eMapColor].m_strTexFilename);
        EXPECT_EQ(rLeafOpacity.m_nTexSource, 4) << "the opacity is the leaf picture's alpha";
        double dWoodClear = 0.0, dLeafClear = 0.0;
        const EyeVec3 vWoodColor = Average(pWood->m_aMaps[CAssets::eMapColor].m_strTexFilename, dWoodClear);
        const EyeVec3 vLeafColor = Average(pLeaf->m_aMaps[CAssets::eMapColor].m_strTexFilename, dLeafClear);
        EXPECT_TRUE(vWoodColor.x > vWoodColor.y && vWoodColor.y > vWoodColor.z)
            << vWoodColor.x << " " << vWoodColor.y << " " << vWoodColor.z;
        EXPECT_TRUE(vLeafColor.y > vLeafColor.x && vLeafColor.y > vLeafColor.z)
            << vLeafColor.x << " " << vLeafColor.y << " " << vLeafColor.z;
        EXPECT_EQ(dWoodClear, 0.0);
        EXPECT_GT(dLeafClear, 0.2) << "the leaf is cut out of its picture";
        EXPECT_TRUE(pLeaf->m_bTwoSided);
        EXPECT_FALSE(pWood->m_bTwoSided);

        if (!c.m_bBatched)
        {
            // The broadleaf has a crown, not a leaf here and there: several leaves on every twig.
            int nParents = 0;
            for (CNode* pParent : pParents->GetNodes())
                nParents += pParent->IsPresent() ? 1 : 0;
            int nLeaves = 0;
            for (CNode* pLeafNode : pLeaves->GetNodes())
                nLeaves += pLeafNode->IsPresent() ? 1 : 0;
            ASSERT_GT(nParents, 0);
            EXPECT_GE(nLeaves, c.m_nLeavesPerParent * nParents)
                << nLeaves << " leaves on " << nParents << " branches";
            continue;
        }
        // Batched leaves: one leaf type in the needles' material, and needles along every whorl.
        CBatchedLeafNode* pNode = dynamic_cast<CBatchedLeafNode*>(pLeaves->m_pBatchedNode);
        ASSERT_NE(pNode, nullptr);
        ASSERT_EQ(pNode->m_vLeafTypes.size(), 1u);
        EXPECT_EQ(rModel.GetAssets()->GetMaterialName(pNode->m_vLeafTypes[0].m_nMaterialId), c.m_szMaterial);
        std::map<const CNode*, int> mapNeedles;
        for (const SBatchedLeafBatch& rBatch : pNode->m_vBatches)
            for (const SPlacement& rPlacement : rBatch.m_vPlacements)
                if (!rPlacement.m_bRejected)
                    ++mapNeedles[rPlacement.m_pParentNode];
        int nWhorls = 0;
        for (CNode* pWhorl : pParents->GetNodes())
        {
            if (!pWhorl->IsPresent())
                continue;
            ++nWhorls;
            EXPECT_GE(mapNeedles[pWhorl], 10) << "whorl " << nWhorls;
        }
        EXPECT_GT(nWhorls, 10);
        EXPECT_GT(pNode->CountBatchedLeaves(), 10 * nWhorls);
    }
}
