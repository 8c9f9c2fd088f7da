// The band texture buttons of a band stitch on a round trunk: the picture size from the texture size row
// and the band's aspect, the refusals (several stitches and none selected; no band), what the bake is
// handed while it runs (the child's surface with the parent's blended over it through the band mask), the
// material made of the baked file becoming the band's material, and the randomized blend texture rows.

#include "tests/generators/stitch/StitchTestModel.h"

#include "assets/Assets.h"
#include "export/context/ExportContext.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/graph/NodeTextureBakes.h"

#include <QImage>
#include <QTemporaryDir>

namespace
{
// Stands in for the application while it lives: generator table rows get their cells (the band material
// list's weight curve), everything else goes to the application it replaced.
class CStitchBakeRowApp : public EyeSysApp
{
  public:
    CStitchBakeRowApp() : EyeSysApp(Detach(this)) {}
    ~CStitchBakeRowApp() override { g_pSysApp = m_pPrevious; }
    EyeGuid CreateGuid() override { return m_pPrevious->CreateGuid(); }
    void Print(const std::string& strText) override { m_pPrevious->Print(strText); }
    int GetWindMode() override { return m_pPrevious->GetWindMode(); }
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }

  private:
    EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        m_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    EyeSysApp* m_pPrevious;
};

struct SStitchBakeAppHolder
{
    CStitchBakeRowApp m_cApp;
};

struct SBakeRowModel : SStitchBakeAppHolder, SStitchedChildModel
{
};

// What the bake was handed, call by call.
struct SBakeCall
{
    CNode* m_pNode = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bBaking = false;
    std::vector<SExportBatch> m_vBatches;
};
std::vector<SBakeCall> s_vBakeCalls;
std::string s_strBakeAnswer;

std::string RecordingBake(CNode* pNode, int nWidth, int nHeight)
{
    SBakeCall sCall;
    sCall.m_pNode = pNode;
    sCall.m_nWidth = nWidth;
    sCall.m_nHeight = nHeight;
    auto* pStitch = dynamic_cast<CStitchNode*>(pNode);
    sCall.m_bBaking = pStitch != nullptr && pStitch->m_bBaking;
    if (pNode != nullptr)
    {
        SExportOptions sOptions;
        sOptions.m_bGame = true;
        CExportContext cContext(pNode->GetTreeModel(), sOptions);
        // As the export manager's bake of a single node.
        cContext.m_bBakeSingleNode = 1;
        pNode->CollectExportBatches(&cContext);
        sCall.m_vBatches = cContext.m_vBatches;
    }
    s_vBakeCalls.push_back(sCall);
    return s_strBakeAnswer;
}

// Puts the recording bake in place of the export manager's while it lives.
class CBakeStandIn
{
  public:
    CBakeStandIn() : m_pfnPrevious(StitchTextureBake())
    {
        StitchTextureBake() = &RecordingBake;
        s_vBakeCalls.clear();
        s_strBakeAnswer.clear();
    }
    ~CBakeStandIn() { StitchTextureBake() = m_pfnPrevious; }
    CBakeStandIn(const CBakeStandIn&) = delete;
    CBakeStandIn& operator=(const CBakeStandIn&) = delete;

  private:
    TBakeStitchTextures m_pfnPrevious;
};
} // namespace

TEST(StitchBandBake, PictureSizeFollowsTheTextureSizeRowAndTheBandsAspect)
{
    SStitchedChildModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    const struct
    {
        int32_t nChoice;
        float fAspect;
        int32_t nWidth;
        int32_t nHeight;
    } asCases[] = {{0, 0.5f, 4096, 2048}, {1, 0.5f, 2048, 1024}, {2, 0.5f, 1024, 512},
                   {3, 0.25f, 512, 128},  {2, 0.0f, 1024, 1},    {2, std::nanf(""), 1024, 1}};
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(::testing::Message() << c.nChoice << " " << c.fAspect);
        tree.SetInt(tree.pStitches, "Band Region:Band Material:Texture size", c.nChoice);
        ASSERT_TRUE(tree.Compute());
        r.m_fBandAspect = c.fAspect;
        int32_t nWidth = 0, nHeight = 0;
        r.GetBandTextureSize(nWidth, nHeight);
        EXPECT_EQ(nWidth, c.nWidth);
        EXPECT_EQ(nHeight, c.nHeight);
    }
}

TEST(StitchBandBake, GenerateTexturesBakesTheChildSurfaceWithTheParentBlendedOverIt)
{
    SStitchedChildModel tree;
    tree.SetInt(tree.pStitches, "Band Region:Band Material:Texture size", 2);
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    ASSERT_TRUE(r.m_bValidPosition);
    ASSERT_GT(r.GetLodData(0)->m_cBandSkin.m_uiNumVertices, 0u);
    ASSERT_GT(r.m_aBandSkins[3].m_uiNumVertices, 0u);
    CBakeStandIn cStandIn;
    s_strBakeAnswer = "/nowhere/band.png";
    EXPECT_EQ(r.GenerateBandTextures(), "/nowhere/band.png");
    ASSERT_EQ(s_vBakeCalls.size(), 1u);
    const SBakeCall& rCall = s_vBakeCalls.front();
    EXPECT_EQ(rCall.m_pNode, &r);
    EXPECT_EQ(rCall.m_nWidth, 1024);
    EXPECT_EQ(rCall.m_nHeight, static_cast<int>(1024.0f * r.m_fBandAspect));
    EXPECT_TRUE(rCall.m_bBaking);
    EXPECT_FALSE(r.m_bBaking);
    // One batch: the child's surface round the stitch, the parent's laid over it through the band mask.
    ASSERT_EQ(rCall.m_vBatches.size(), 1u);
    const SExportBatch& rBatch = rCall.m_vBatches.front();
    EXPECT_EQ(rBatch.m_pSkin, &r.m_aBandSkins[0]);
    EXPECT_EQ(rBatch.m_nMaterial, r.m_anMaterialIds[CStitchNode::eChildMaterialId]);
    EXPECT_EQ(rBatch.m_pBlendSkin, &r.m_aBandSkins[3]);
    EXPECT_EQ(rBatch.m_nBlendMaterial, r.m_anMaterialIds[CStitchNode::eParentMaterialId]);
    EXPECT_EQ(rBatch.m_nStitchBlendA, rBatch.m_nStitchBlendB);
    EXPECT_EQ(rBatch.m_bStitchBlend, 1);
    // Outside the bake the stitch exports its band, its parent side and its child side.
    SExportOptions sOptions;
    CExportContext cContext(&tree.model, sOptions);
    r.CollectExportBatches(&cContext);
    EXPECT_EQ(cContext.m_vBatches.size(), 3u);
}

TEST(StitchBandBake, StitchesThatCannotBeBakedAreRefusedWithTheReason)
{
    SStitchedChildModel tree;
    tree.SetCurve(tree.pStitches, "Generation:Frequency", 3.0f);
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(tree.pStitches->GetNodes().size(), 3u);
    CStitchNode& r = *tree.Stitch();
    CBakeStandIn cStandIn;
    s_strBakeAnswer = "/nowhere/band.png";
    {
        CCapturedOutput cOutput(false);
        EXPECT_EQ(r.GenerateBandTextures(), "");
        EXPECT_EQ(r.CreateBandMaterial(), "");
        const std::string strText = cOutput.Text();
        EXPECT_NE(
            strText.find("This generator has created multiple stitches.  Please select a single stitch"),
            std::string::npos)
            << strText;
    }
    EXPECT_TRUE(s_vBakeCalls.empty());
    // Selected, it passes the first test and meets the second when it has no band.
    r.SetSelected(true);
    tree.SetCurve(tree.pStitches, "Generation:Frequency", 1.0f);
    tree.SetInt(tree.pStitches, "Settings:Style", CStitchNode::eStyleWrap);
    ASSERT_TRUE(tree.Compute());
    CStitchNode& rWrap = *tree.Stitch();
    {
        CCapturedOutput cOutput(false);
        EXPECT_EQ(rWrap.GenerateBandTextures(), "");
        const std::string strText = cOutput.Text();
        EXPECT_NE(strText.find("This stitch node is not ready for textures."), std::string::npos) << strText;
        EXPECT_EQ(strText.find("multiple stitches"), std::string::npos) << strText;
    }
    EXPECT_TRUE(s_vBakeCalls.empty());
    EXPECT_FALSE(rWrap.m_bBaking);
}

TEST(StitchBandBake, CreateMaterialMakesTheBakedFileTheBandsMaterial)
{
    SBakeRowModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    CAssets* pAssets = tree.model.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    QTemporaryDir cDir;
    const QString strFile = cDir.filePath("band.png");
    QImage cImage(8, 4, QImage::Format_RGB32);
    cImage.fill(Qt::darkGreen);
    ASSERT_TRUE(cImage.save(strFile));
    CBakeStandIn cStandIn;

    // A cancelled file dialog makes no material.
    const size_t nMaterials = pAssets->GetMaterials().size();
    EXPECT_EQ(r.CreateBandMaterial(), "");
    EXPECT_EQ(s_vBakeCalls.size(), 1u);
    EXPECT_EQ(pAssets->GetMaterials().size(), nMaterials);

    s_strBakeAnswer = strFile.toStdString();
    EXPECT_EQ(r.CreateBandMaterial(), s_strBakeAnswer);
    ASSERT_EQ(pAssets->GetMaterials().size(), nMaterials + 1);
    const CAssets::SMaterial& rMade = pAssets->GetMaterials().back();
    EXPECT_EQ(rMade.m_strName, "band");
    auto* pList =
        dynamic_cast<EyeMultiProperty*>(tree.pStitches->FindProperty("Band Region:Band Material:Material"));
    ASSERT_NE(pList, nullptr);
    ASSERT_GE(pList->GetRowCount(), 1u);
    EXPECT_EQ(pList->GetChild(0, 0)->GetInt(), rMade.m_nID);
    // The next compute builds the band in the new material.
    ASSERT_TRUE(tree.Compute());
    CStitchNode& rAfter = *tree.Stitch();
    EXPECT_EQ(rAfter.m_anMaterialIds[CStitchNode::eBandMaterialId], rMade.m_nID);
}

TEST(StitchBandBake, RandomizeGivesEveryBlendTextureRowAValueInsideItsRange)
{
    SStitchedChildModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    const TGeneratorProperties& vRows = tree.pStitches->GetDerivedProperties();
    const CStitchNode::ERecord aeUnit[] = {CStitchNode::eTexturePinch,
                                           CStitchNode::eTextureNormalAmount,
                                           CStitchNode::eTextureNormalSharpness,
                                           CStitchNode::eTextureCustomAmount,
                                           CStitchNode::eTextureFive,
                                           CStitchNode::eTextureSharpness};
    std::set<float> setScales;
    for (uint32_t uSeed : {0u, 1u, 9998u, 9999u, 123456789u, 4294967295u})
    {
        SCOPED_TRACE(uSeed);
        r.RandomizeTextureBlend(vRows, uSeed);
        const float fScale = vRows[CStitchNode::eTextureNoiseScale]->GetReal();
        EXPECT_GT(fScale, 2.0f);
        EXPECT_LT(fScale, 20.0f);
        setScales.insert(fScale);
        std::set<float> setValues;
        for (CStitchNode::ERecord eRecord : aeUnit)
        {
            const float f = vRows[eRecord]->GetReal();
            EXPECT_GT(f, 0.0f) << eRecord;
            EXPECT_LT(f, 1.0f) << eRecord;
            setValues.insert(f);
        }
        // Each row draws its own value.
        EXPECT_EQ(setValues.size(), 6u);
    }
    EXPECT_GE(setScales.size(), 4u);
    // The generator's button reaches it.
    EyeProperty* pButton = tree.pStitches->FindProperty("Blend Region:Texture Blend:Randomize");
    ASSERT_NE(pButton, nullptr);
    ASSERT_TRUE(tree.pStitches->IsDrivingProperty(pButton));
    vRows[CStitchNode::eTexturePinch]->SetReal(0.0f);
    pButton->SetBool(!pButton->GetBool());
    EXPECT_GT(vRows[CStitchNode::eTexturePinch]->GetReal(), 0.0f);
}

TEST(StitchBandBake, LightmapResetsTakeTheNodesWeightEditAndRestoreTheCurve)
{
    SStitchedChildModel tree;
    ASSERT_TRUE(tree.Compute());
    CStitchNode& r = *tree.Stitch();
    auto* pWeight = dynamic_cast<CSplineProperty*>(tree.pStitches->FindProperty("Lightmap:Weight"));
    ASSERT_NE(pWeight, nullptr);
    pWeight->SetValue(0.25f);
    tree.pStitches->GetTemplateNode()->ApplyLightmapDefaults(tree.pStitches->GetDerivedProperties());
    EXPECT_EQ(pWeight->m_fValue, 1.0f);
    ASSERT_FALSE(pWeight->m_vParentCurves.empty());
    EXPECT_FLOAT_EQ(EvaluateCurve(&pWeight->m_vParentCurves.front(), 0.3f), 1.0f); // "Max"
    EyeBezierSpline cDroop;
    cDroop.SetPreset(9);
    for (float t : {0.1f, 0.5f, 0.9f})
        EXPECT_FLOAT_EQ(EvaluateCurve(&pWeight->GetProfileSpline(), t), EvaluateCurve(&cDroop, t)) << t;

    // A node edit of the weight goes, an edit of another value stays.
    r.m_vEdits.emplace_back();
    r.m_vEdits.back().SetOffsetFloat(0.5f);
    r.m_aValues[CStitchNode::eLightmapWeight].m_nEditIndex = static_cast<int16_t>(r.m_vEdits.size() - 1);
    r.m_vEdits.emplace_back();
    r.m_vEdits.back().SetOffsetFloat(0.2f);
    r.m_aValues[CStitchNode::eHeight].m_nEditIndex = static_cast<int16_t>(r.m_vEdits.size() - 1);
    ASSERT_TRUE(r.IsDerivedValueActive(CStitchNode::eLightmapWeight));
    tree.model.ResetLightmapScalars();
    EXPECT_FALSE(r.IsDerivedValueActive(CStitchNode::eLightmapWeight));
    EXPECT_TRUE(r.IsDerivedValueActive(CStitchNode::eHeight));
}
