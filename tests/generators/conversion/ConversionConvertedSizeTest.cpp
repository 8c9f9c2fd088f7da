// The generators a conversion makes from the internal templates, grown where the region was: "Convert to
// trunk..." and "Convert in place..." on the round upright tube of radius 1 (its region 2 to 6 up), the
// made branch computed, its skin at its start as wide as the tube. The bake writes no files: the branch
// wears a material of missing maps and is not displaced, so its width is its radius alone.

#include "generators/stitch/StitchNode.h"
#include "model/file/TreeDocument.h"
#include "model/graph/NodeTextureBakes.h"
#include "model/graph/SpinePoint.h"
#include "support/SampleReadApp.h"
#include "tests/generators/conversion/ConversionTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace
{
using ConversionTest::CCylinderMeshNode;

// The program as a conversion needs it: the model's document active, the internal templates beside
// the application folder.
class CConversionApp : public TestSupport::CSampleReadApp
{
  public:
    EyeDisplaySystem* GetActiveDisplaySystem() override { return m_pDocument; }
};

// The mean distance from the spine of the skin's ring nearest the spine's start, measured across the
// spine's first direction.
float StartRingRadius(const std::vector<SSpinePoint>& vSpine, const CSkin& rSkin)
{
    if (vSpine.size() < 2 || rSkin.m_uiNumVertices == 0)
        return 0.0f;
    const EyeVec3 p0 = vSpine[0].m_vPosition;
    EyeVec3 d = vSpine[1].m_vPosition - p0;
    d.Normalize();
    float fFirst = 1e30f;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        fFirst = std::min(fFirst, (rSkin.m_pVertices[i].m_vPosition - p0).Dot(d));
    float fSum = 0.0f;
    int nRing = 0;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        const EyeVec3 v = rSkin.m_pVertices[i].m_vPosition - p0;
        const float t = v.Dot(d);
        if (t - fFirst < 1e-3f)
        {
            fSum += (v - d * t).Length();
            ++nRing;
        }
    }
    return nRing >= 8 ? fSum / static_cast<float>(nRing) : 0.0f;
}

struct SConversionResult
{
    float m_fValue = 0.0f;       // the radius value the conversion set
    float m_fSpineRadius = 0.0f; // the spine's radius at its start
    float m_fSkinRadius = 0.0f;  // the skin's width there
};

// Puts the converter's region on the tube, runs the conversion and computes the branch it made (the
// only generator of the branch kind).
SConversionResult Convert(const std::function<void(CConversionToolsNode&)>& fnConvert)
{
    SConversionResult sResult;
    // The placement a conversion in place leaves is taken by its stitch's compute, and gone afterwards.
    struct SPlacementScope
    {
        ~SPlacementScope() { g_sPendingStitchPlacement = SPendingStitchPlacement(); }
    } sPlacement;
    CConversionApp cApp;
    CTreeDocument cDocument;
    cApp.m_pDocument = &cDocument;
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CGenerator* pMeshes =
        TestSupport::AddTemplateGenerator(rModel, new CCylinderMeshNode, rModel.FindTreeGenerator(), "Mesh");
    CGenerator* pConverters =
        TestSupport::AddTemplateGenerator(rModel, new CConversionToolsNode, pMeshes, "Converter");
    rModel.MarkAllDirty();
    EXPECT_TRUE(rModel.ComputeModel());
    auto Converter = [pConverters]
    {
        return pConverters->GetNodes().size() == 1
                   ? static_cast<CConversionToolsNode*>(pConverters->GetNodes().front())
                   : nullptr;
    };
    if (Converter() == nullptr)
    {
        ADD_FAILURE() << "no converter";
        return sResult;
    }
    Converter()->SetRegionPointWorld(CConversionToolsNode::ePointBottom, EyeVec3(0.0f, 0.0f, 2.0f));
    Converter()->SetRegionPointWorld(CConversionToolsNode::ePointTop, EyeVec3(0.0f, 0.0f, 6.0f));
    rModel.MarkAllDirty();
    EXPECT_TRUE(rModel.ComputeModel());
    CConversionToolsNode* pConverter = Converter();
    EXPECT_NEAR(pConverter->m_fMidRadius, 1.0f, 0.01f);

    static QTemporaryDir* s_pMaps = nullptr;
    QTemporaryDir cMaps;
    s_pMaps = &cMaps;
    const TConversionBake pfnBefore = g_pfnBakeConversionTextures;
    g_pfnBakeConversionTextures = [](CNode*, int, int, const std::string&) -> std::string
    { return QDir(s_pMaps->path()).filePath("bark.png").toStdString(); };
    fnConvert(*pConverter);
    g_pfnBakeConversionTextures = pfnBefore;

    CGenerator* pBranches = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetTemplateNode() != nullptr &&
            pGenerator->GetTemplateNode()->GetClassName() == "Branch")
            pBranches = pGenerator;
    if (pBranches == nullptr)
    {
        ADD_FAILURE() << "the conversion made no branch";
        return sResult;
    }
    if (auto* pRadius = dynamic_cast<CSplineProperty*>(pBranches->FindProperty("Skin:Radius:Absolute")))
        sResult.m_fValue = pRadius->m_fValue;
    rModel.MarkAllDirty();
    EXPECT_TRUE(rModel.ComputeModel());
    if (pBranches->GetNodes().size() != 1)
    {
        ADD_FAILURE() << pBranches->GetNodes().size() << " branch nodes";
        return sResult;
    }
    std::vector<SSpinePoint>* pSpine = nullptr;
    CSkin* pSkin = nullptr;
    pBranches->GetNodes().front()->GetSpineAndSkin(pSpine, pSkin);
    if (pSpine == nullptr || pSpine->empty() || pSkin == nullptr)
    {
        ADD_FAILURE() << "the branch grew no spine or skin";
        return sResult;
    }
    sResult.m_fSpineRadius = pSpine->front().m_fRadius;
    sResult.m_fSkinRadius = StartRingRadius(*pSpine, *pSkin);
    return sResult;
}
} // namespace

TEST(ConversionConvertedSize, TheMadeBranchStartsAsWideAsTheRegion)
{
    struct SCase
    {
        const char* m_szName;
        std::function<void(CConversionToolsNode&)> m_fnConvert;
    };
    const SCase aCases[] = {
        {"convert to trunk", [](CConversionToolsNode& r) { r.ConvertToTrunk(); }},
        {"convert in place", [](CConversionToolsNode& r) { r.ConvertInPlace(); }},
    };
    const float fRadius = CCylinderMeshNode::s_cCylinder.m_fRadius;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        const SConversionResult s = Convert(c.m_fnConvert);
        EXPECT_NEAR(s.m_fValue, fRadius, 0.03f * fRadius);
        EXPECT_NEAR(s.m_fSpineRadius, fRadius, 0.03f * fRadius);
        EXPECT_NEAR(s.m_fSkinRadius, fRadius, 0.03f * fRadius);
    }
}
