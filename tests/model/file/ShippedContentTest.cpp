// The content shipped beside the program, used as a new user uses it: every sample opens and computes
// without a warning, and every generator and tree template added to the sapling (under its stem, or
// under the Tree generator when nothing is selected, as the generation editor adds them) grows away
// from its parent, carries leaves where its name says so, stays a sensible size and raises no warning.

#include "eye/EyeXMLInterface.h"
#include "generators/batched_leaf/BatchedLeafNode.h"
#include "generators/branch/BranchNode.h"
#include "model/file/ModelFile.h"
#include "model/file/TreeDocument.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SpinePoint.h"
#include "model/tree/MessageTable.h"
#include "model/tree/TreeModel.h"
#include "support/SampleReadApp.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace
{
using TestSupport::CSampleReadApp;

std::string ContentFolder(const std::string& strFolder)
{
    return std::string(GROVIX_TEST_DATA_DIR) + "/../../" + strFolder;
}

// The warnings and errors (not the notes) the generators collected in the last compute, one line each.
// The notice of the older generator kinds (message 103, "No longer supported") is left out: the sample
// of such a kind carries it on every compute by design.
std::string WarningsOf(CTreeModel& rModel)
{
    std::string strWarnings;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        for (const SMessageSet& rSet : pGenerator->m_cMessages.m_vMessages)
        {
            if (rSet.m_nMessage == 103)
                continue;
            const SMessageInfo* pInfo = GetGenerationMessage(rSet.m_nMessage);
            if (pInfo != nullptr && pInfo->m_nSeverity <= 2 && !rSet.m_setReporters.empty())
                strWarnings += pGenerator->GetName() + ": " + pInfo->m_strTitle + "\n";
        }
    return strWarnings;
}

CGenerator* Named(CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == strName)
            return pGenerator;
    return nullptr;
}

int PresentNodes(CGenerator* pGenerator)
{
    int n = 0;
    for (CNode* pNode : pGenerator->GetNodes())
        n += pNode->IsPresent() ? 1 : 0;
    return n;
}
} // namespace

TEST(ShippedContent, EverySampleOpensAndComputesWithoutAWarning)
{
    const QStringList astrSamples =
        QDir(QString::fromStdString(ContentFolder("samples"))).entryList({"*.gxm"}, QDir::Files, QDir::Name);
    ASSERT_EQ(astrSamples.size(), 15);
    for (const QString& strSample : astrSamples)
    {
        SCOPED_TRACE(strSample.toStdString());
        CSampleReadApp cApp;
        CTreeDocument cDocument;
        cApp.BeginCapture();
        cApp.OpenAndComputeSample(cDocument, strSample.toStdString());
        const std::string strPrinted = cApp.EndCapture();
        EXPECT_EQ(strPrinted.find("<warning"), std::string::npos) << strPrinted;
        EXPECT_EQ(strPrinted.find("<error"), std::string::npos) << strPrinted;
        EXPECT_EQ(strPrinted.find("<alert"), std::string::npos) << strPrinted;
        EXPECT_EQ(WarningsOf(cDocument.m_cTreeModel), "");

        // The picture the file stores (the start and open dialogs show it) is a render of the tree:
        // many colours, neither black nor one flat tone.
        EyeMasterXMLInterface xml;
        ASSERT_TRUE(xml.Load(CSampleReadApp::SamplePath(strSample.toStdString())));
        xml.GoToBase();
        std::vector<unsigned char> vJpeg;
        ASSERT_TRUE(ReadStoredThumbnail(xml, vJpeg));
        QImage cThumbnail;
        ASSERT_TRUE(cThumbnail.loadFromData(vJpeg.data(), int(vJpeg.size()), "JPG"));
        EXPECT_EQ(cThumbnail.size(), QSize(512, 512));
        std::set<QRgb> setColours;
        double dBrightness = 0.0;
        for (int y = 0; y < cThumbnail.height(); y += 4)
            for (int x = 0; x < cThumbnail.width(); x += 4)
            {
                const QRgb uiPixel = cThumbnail.pixel(x, y);
                setColours.insert(uiPixel & 0xf0f0f0u);
                dBrightness += qGray(uiPixel);
            }
        dBrightness /= double(cThumbnail.width() / 4) * double(cThumbnail.height() / 4);
        EXPECT_GT(setColours.size(), 50u);
        EXPECT_GT(dBrightness, 40.0);
    }
}

TEST(ShippedContent, TemplatesAddedToTheSaplingGrowOutwardWithTheirLeaves)
{
    struct SCase
    {
        const char* m_szTemplate;
        // Added under the sapling's stem; otherwise with nothing selected (under the Tree generator).
        bool m_bUnderStem;
        // The template's branches leave their parent at an angle (not along it).
        bool m_bBranches;
        // Generators of the template that must grow geometry (leaves, fronds, ...), by kind.
        const char* m_szGrowingKind;
    };
    const SCase aCases[] = {
        {"Generators/Branch.gxt", true, true, nullptr},
        {"Generators/Leaf_mesh.gxt", true, false, "Leaf Mesh"},
        {"Generators/Batched_leaves.gxt", true, false, "BatchedLeaf"},
        {"Generators/Frond.gxt", true, false, "Frond"},
        {"Generators/Fin.gxt", true, false, "Fin"},
        {"Generators/Knot.gxt", true, false, "Knot"},
        {"Generators/Card.gxt", true, false, "Card"},
        // The cap template brings the broken branches whose ends it closes.
        {"Generators/Cap.gxt", true, true, "Cap"},
        {"Generators/Decal.gxt", true, false, "Decal"},
        {"Trees/_Branches_with_leaves.gxt", true, true, "Leaf Mesh"},
        {"Trees/Fronds_on_branches.gxt", true, true, "Frond"},
        {"Trees/Conifer_whorls.gxt", false, true, "BatchedLeaf"},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szTemplate);
        CSampleReadApp cApp;
        CTreeDocument cDocument;
        cApp.OpenAndComputeSample(cDocument, "Sapling.gxm");
        CTreeModel& rModel = cDocument.m_cTreeModel;
        CGenerator* pStem = Named(rModel, "Stem");
        ASSERT_NE(pStem, nullptr);
        ASSERT_EQ(PresentNodes(pStem), 1);
        CBranchNode* pStemNode = dynamic_cast<CBranchNode*>(pStem->GetNodes().front());
        ASSERT_NE(pStemNode, nullptr);
        ASSERT_GE(pStemNode->m_vSpine.size(), 2u);
        const float fStemLength = pStemNode->m_fSpineLength;
        ASSERT_GT(fStemLength, 1.0f);

        // As the generation editor adds a template: under the selection, or under the Tree generator.
        const size_t nBefore = rModel.m_vGenerators.size();
        rModel.SetAllSelected(false, true);
        (c.m_bUnderStem ? pStem : rModel.FindTreeGenerator())->SetSelected(true);
        cApp.BeginCapture();
        cApp.m_pDocument = &cDocument;
        ASSERT_TRUE(cDocument.LoadTemplate(ContentFolder("templates/") + c.m_szTemplate, false, false));
        cApp.m_pDocument = nullptr;
        ASSERT_GT(rModel.m_vGenerators.size(), nBefore);
        rModel.MarkAllDirty();
        ASSERT_TRUE(rModel.ComputeModel());
        const std::string strPrinted = cApp.EndCapture();
        EXPECT_EQ(strPrinted.find("<warning"), std::string::npos) << strPrinted;
        EXPECT_EQ(strPrinted.find("<error"), std::string::npos) << strPrinted;
        EXPECT_EQ(WarningsOf(rModel), "");

        const std::vector<CGenerator*> vAdded(rModel.m_vGenerators.begin() + long(nBefore),
                                              rModel.m_vGenerators.end());
        // Every added generator grows something.
        for (CGenerator* pGenerator : vAdded)
        {
            auto* pBatched = dynamic_cast<CBatchedLeafNode*>(pGenerator->m_pBatchedNode);
            EXPECT_GT(pBatched != nullptr ? int(pBatched->CountBatchedLeaves()) : PresentNodes(pGenerator), 0)
                << pGenerator->GetName();
        }

        // Branches: several, leaving their parent at an angle, and none longer than the sapling is
        // tall nor reaching far above it or below the ground.
        int nBranches = 0;
        int nOutward = 0;
        for (CGenerator* pGenerator : vAdded)
            for (CNode* pNode : pGenerator->GetNodes())
            {
                CBranchNode* pBranch = dynamic_cast<CBranchNode*>(pNode);
                if (pBranch == nullptr || !pBranch->IsPresent() || pBranch->m_vSpine.size() < 2)
                    continue;
                ++nBranches;
                const EyeVec3 vStart = pBranch->m_vSpine.front().m_vPosition;
                const EyeVec3 vEnd = pBranch->m_vSpine.back().m_vPosition;
                const EyeVec3 vRun = vEnd - vStart;
                const float fRun = std::sqrt(vRun.x * vRun.x + vRun.y * vRun.y + vRun.z * vRun.z);
                const float fSideways = std::sqrt(vRun.x * vRun.x + vRun.y * vRun.y);
                nOutward += fRun > 0.0f && fSideways > 0.3f * fRun ? 1 : 0;
                float fLow = vStart.z, fHigh = vStart.z;
                for (const SSpinePoint& rPoint : pBranch->m_vSpine)
                {
                    fLow = std::min(fLow, rPoint.m_vPosition.z);
                    fHigh = std::max(fHigh, rPoint.m_vPosition.z);
                }
                if (pBranch->m_fSpineLength > fStemLength * 1.5f || fLow < -0.01f * fStemLength ||
                    fHigh > 2.0f * fStemLength)
                    ADD_FAILURE() << pGenerator->GetName() << ": length " << pBranch->m_fSpineLength
                                  << " from " << fLow << " to " << fHigh << " beside a stem " << fStemLength
                                  << " long";
            }
        if (c.m_bBranches)
        {
            EXPECT_GE(nBranches, 4);
            // Nearly all of them leave their parent sideways; a leader may grow along it.
            EXPECT_GE(nOutward, nBranches * 3 / 4) << nOutward << " of " << nBranches;
        }
        if (c.m_szGrowingKind != nullptr)
        {
            int nGrowing = 0;
            for (CGenerator* pGenerator : vAdded)
                if (pGenerator->GetTemplateNode() != nullptr &&
                    pGenerator->GetTemplateNode()->GetClassName() == c.m_szGrowingKind)
                {
                    auto* pBatched = dynamic_cast<CBatchedLeafNode*>(pGenerator->m_pBatchedNode);
                    nGrowing +=
                        pBatched != nullptr ? int(pBatched->CountBatchedLeaves()) : PresentNodes(pGenerator);
                }
            EXPECT_GT(nGrowing, 0) << c.m_szGrowingKind;
        }
    }
}
