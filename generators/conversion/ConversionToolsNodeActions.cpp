// The mesh converter's action buttons: the map bake of the tiling mesh, a material (and a displacement
// asset) from the baked maps, and the conversion of the region into a branch or trunk generator made from
// an internal template.

#include "generators/common/KindRecords.h"
#include "generators/conversion/ConversionToolsNode.h"
#include "generators/stitch/StitchNode.h"

#include "assets/Assets.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/ModelServices.h"
#include "model/tree/ModelShaders.h"
#include "model/tree/TreeModel.h"

#include <QFile>

#include <algorithm>
#include <cmath>

TConversionBake g_pfnBakeConversionTextures = nullptr;
SConversionTemplates g_sConversionTemplates;

namespace
{
constexpr float c_fTwoPi = 6.28318531f;

// Record indices of the template's branch generator.
constexpr int32_t c_nBranchSegmentLength = 1;
constexpr int32_t c_nBranchRelativeSegmentLength = 2;
constexpr int32_t c_nBranchLength = 3;
constexpr int32_t c_nBranchRadialSegments = 13;
constexpr int32_t c_nBranchRadius = 15;
constexpr int32_t c_nBranchMaterials = 18;
constexpr int32_t c_nBranchDisplacementAmount = 28;
constexpr int32_t c_nBranchDisplacementSource = 29;

void SetCurveValue(CGenerator* pGenerator, int32_t nRecord, float fValue)
{
    if (CSplineProperty* pCurve = KindRecordCurve(pGenerator, nRecord))
        if (pCurve->m_fValue != fValue)
        {
            pCurve->SetValue(fValue);
            pCurve->NotifyChanged();
        }
}

// The profile curve of a record replaced by one control point per profile value.
void SetProfileFromValues(CGenerator* pGenerator, int32_t nRecord, const std::vector<float>& vValues,
                          float fScale, float fOffset)
{
    CSplineProperty* pCurve = KindRecordCurve(pGenerator, nRecord);
    if (pCurve == nullptr || vValues.size() < 2)
        return;
    EyeBezierSpline cSpline;
    for (size_t i = 0; i < vValues.size(); ++i)
        cSpline.AddControlPoint(EyeVec2(static_cast<float>(i) / static_cast<float>(vValues.size() - 1),
                                        vValues[i] * fScale + fOffset),
                                EyeVec2(1.0f, 0.0f), 0.0f);
    pCurve->EnsureProfileCurve();
    pCurve->GetProfileSpline() = cSpline;
    pCurve->NotifyChanged();
}

// Records the generators and links a conversion added after the first nGenerators and nLinks as one undo
// step that takes them away again.
void RecordAddedGenerators(CTreeModel& rModel, size_t nGenerators, size_t nLinks, const char* szAction)
{
    if (g_pSysApp == nullptr)
        return;
    for (size_t i = nGenerators; i < rModel.m_vGenerators.size(); ++i)
        g_pSysApp->AddUndo(rModel.m_vGenerators[i], szAction, true);
    for (size_t i = nLinks; i < rModel.m_vLinks.size(); ++i)
        g_pSysApp->AddUndo(rModel.m_vLinks[i], szAction, true);
}

// The asset library as it is before an action adds to it, kept in the action's undo step.
void RecordAssets(CTreeModel& rModel, const char* szAction)
{
    if (g_pSysApp == nullptr)
        return;
    if (EyePropertyContainer* pAssets = GetAssetsObject(rModel))
        g_pSysApp->AddUndo(pAssets, szAction, false);
}

// An internal template loaded for a conversion. Loading lets go of the chosen generators and nodes first:
// when the template does not load they are chosen again, so that a failed conversion leaves the model
// as it was.
CGenerator* LoadConversionTemplate(CTreeModel& rModel, const std::string& strFile, bool bLinkUnderRoot)
{
    std::vector<EyeSandboxIcon*> vChosen;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        if (pGenerator->IsSelected())
            vChosen.push_back(pGenerator);
        for (CNode* pNode : pGenerator->GetNodes())
            if (pNode != nullptr && pNode->IsSelected())
                vChosen.push_back(pNode);
    }
    CGenerator* pLoaded = rModel.LoadInternalTemplate(strFile, bLinkUnderRoot);
    if (pLoaded == nullptr && !vChosen.empty())
    {
        for (EyeSandboxIcon* pObject : vChosen)
            pObject->SetSelected(true);
        if (g_pSysApp != nullptr)
            g_pSysApp->SelectionChanged(false);
    }
    return pLoaded;
}

// The asset panes show what a bake added: the library read again, the new material chosen in its pane.
void ShowAddedAssets(int32_t nMaterial)
{
    if (g_pSysApp == nullptr)
        return;
    g_pSysApp->RefreshAssetPanes();
    if (nMaterial >= 0)
        g_pSysApp->SelectAsset(1, nMaterial, false);
}

std::string FileNameOf(const std::string& strPath)
{
    const size_t n = strPath.find_last_of("/\\");
    return n == std::string::npos ? strPath : strPath.substr(n + 1);
}
} // namespace

std::string BakedMapCompanion(const std::string& strPath, const std::string& strSuffix)
{
    const size_t nDot = strPath.find_last_of('.');
    const size_t nSlash = strPath.find_last_of("/\\");
    if (nDot == std::string::npos || (nSlash != std::string::npos && nDot < nSlash))
        return strPath + strSuffix + ".";
    return strPath.substr(0, nDot) + strSuffix + strPath.substr(nDot);
}

void CConversionToolsNode::OnGeneratorPropertyChanged(EyeProperty* pProperty,
                                                      const TGeneratorProperties& vGeneratorProperties)
{
    if (pProperty == nullptr || IsLoadingDocument() || IsRestoringUndo())
        return;
    int32_t r = -1;
    for (size_t i = 0; i < vGeneratorProperties.size(); ++i)
        if (vGeneratorProperties[i] == pProperty)
            r = static_cast<int32_t>(i);
    switch (r)
    {
    case eExportMaps:
        BakeRegionMaps(m_fTilingAspect);
        break;
    case eMakeMaterial:
    {
        const std::string strPath = BakeRegionMaps(m_fTilingAspect);
        if (strPath.empty())
            break;
        CTreeModel* pModel = GetTreeModel();
        int32_t nMaterial = -1;
        if (pModel != nullptr && pModel->GetAssets() != nullptr)
        {
            RecordAssets(*pModel, "make new material");
            nMaterial = pModel->GetAssets()->AddMaterialFromTexture(strPath, m_bHeightInMaterial);
        }
        if (!m_bHeightInMaterial)
            AddDisplacementFromBakedMaps(strPath);
        ShowAddedAssets(nMaterial);
        break;
    }
    case eConvertToTrunk:
        ConvertToTrunk();
        break;
    case eConvertToBranch:
        ConvertToBranch();
        break;
    case eConvertInPlace:
        ConvertInPlace();
        break;
    default:
        break;
    }
}

bool CConversionToolsNode::GetBakeSize(int32_t& rnWidth, int32_t& rnHeight, float& rfAspect) const
{
    bool bRaised = false;
    static const int32_t c_anSizes[5] = {512, 1024, 2048, 4096, 8192};
    const int32_t nChoice = GetValueChoice(eResolution);
    const int32_t R = nChoice >= 0 && nChoice <= 4 ? c_anSizes[nChoice] : 2048;
    rfAspect = 1.0f;
    rnWidth = rnHeight = R;
    const float L = GetTilingLength();
    if (L > 0.0f)
    {
        const float a = m_fTilingRadius * c_fTwoPi / L;
        rfAspect = a;
        if (a > 0.0f)
        {
            // Rows as a float: a region millions of radii long has more than an int holds.
            const float n = std::floor(static_cast<float>(R) / a + 0.5f);
            const float fR = static_cast<float>(R);
            if (n <= fR)
            {
                // A region much wider round than long still gets a map one pixel high.
                bRaised = n < 1.0f;
                rnHeight = std::max(static_cast<int32_t>(n), 1);
            }
            else
            {
                // A region thousands of radii long likewise gets a map one pixel wide.
                const float w = fR / n * fR;
                bRaised = w < 1.0f;
                rnWidth = std::max(static_cast<int32_t>(w), 1);
            }
        }
    }
    return bRaised;
}

std::string CConversionToolsNode::BakeRegionMaps(float& rfAspect, const std::string& strPath)
{
    const bool bSingle = m_pGenerator != nullptr && m_pGenerator->GetNodes().size() == 1;
    if (!bSingle && !IsSelected())
    {
        EyePrintf(g_pSysApp,
                  "<alert>This generator has created multiple stitches.  Please select a single stitch "
                  "in node editing mode to generate textures.\n");
        return std::string();
    }
    if (!m_bValidPosition || m_TilingSkin.m_uiNumVertices == 0)
    {
        EyePrintf(g_pSysApp, "<warning>The mesh converter has no captured region to bake.\n");
        return std::string();
    }
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    if (GetBakeSize(nWidth, nHeight, rfAspect))
    {
        if (rfAspect >= 1.0f)
            EyePrintf(g_pSysApp,
                      "<alert>The tiling region is far wider than it is long (its circumference is %g times "
                      "its length): its maps are only %d x %d pixels. Move its top and bottom points further "
                      "apart for a usable texture.\n",
                      static_cast<double>(rfAspect), static_cast<int>(nWidth), static_cast<int>(nHeight));
        else
            EyePrintf(
                g_pSysApp,
                "<alert>The tiling region is far longer than it is wide (its length is %g times its "
                "circumference): its maps are only %d x %d pixels. Move its top and bottom points closer "
                "together for a usable texture.\n",
                1.0 / static_cast<double>(rfAspect), static_cast<int>(nWidth), static_cast<int>(nHeight));
    }
    if (g_pfnBakeConversionTextures == nullptr)
    {
        EyePrintf(g_pSysApp, "<error>Texture baking is not available; nothing was baked.\n");
        return std::string();
    }
    // The bake draws the region's layers as the preview does: blend layers on, the converter's flat
    // pictures. The conversion switch goes off again afterwards; the blend-layer value goes back to what
    // the view had, which draws the model's own blend batches with it.
    float* c = g_cConstantBuffer.m_afValues;
    const float fBlendLayer = c[c_nBlendLayerFloat];
    c[c_nBlendLayerFloat] = 1.0f;
    c[c_nConversionBakeFloat] = 1.0f;
    m_bBakingMaps = true;
    const std::string strChosen = g_pfnBakeConversionTextures(this, nWidth, nHeight, strPath);
    m_bBakingMaps = false;
    c[c_nConversionBakeFloat] = 0.0f;
    c[c_nBlendLayerFloat] = fBlendLayer;
    return strChosen;
}

int32_t CConversionToolsNode::AddDisplacementFromBakedMaps(const std::string& strPath)
{
    const std::string strFile = BakedMapCompanion(strPath, "_VertexDisplacement");
    if (!QFile::exists(QString::fromStdString(strFile)))
    {
        EyePrintf(g_pSysApp,
                  "<warning>The bake left no vertex displacement map [%s]; no displacement asset was made.\n",
                  strFile.c_str());
        return -2;
    }
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    if (pAssets == nullptr)
        return -1;
    std::string strName = FileNameOf(strPath);
    strName = strName.substr(0, strName.find_last_of('.'));
    const unsigned nIndex = pAssets->AddDisplacement(strName, -1);
    CAssets::SRoughness& rDisplacement = pAssets->GetDisplacements()[nIndex];
    rDisplacement.m_strFilename = strFile;
    rDisplacement.m_bNormalize = false;
    const int32_t nId = rDisplacement.m_nID;
    if (nId == -1)
        return -1;
    pAssets->RebuildIndexMaps();
    pAssets->ProcessDisplacementImage(rDisplacement);
    pModel->RefreshDisplacementChoices(true, true);
    return nId;
}

// ---- Conversions ----------------------------------------------------------------------------------------

namespace
{
// The material and, with the height kept apart, the displacement asset from the baked maps, set on the
// branch generator G. Without that asset (the bake left no vertex displacement map) the generator keeps
// the source of its template, the built-in noise, which is no relief of the region: false then, and the
// conversion gives it no displacement.
bool ApplyMaterialAndDisplacement(CGenerator* pGenerator, int32_t nMaterial, int32_t nDisplacement,
                                  bool bHeightInMaterial)
{
    if (pGenerator == nullptr)
        return false;
    if (nMaterial >= 0)
        pGenerator->SetMultiPropertyItem(0, nMaterial, c_nBranchMaterials, false, false);
    if (!bHeightInMaterial && nDisplacement < 0)
        return false;
    pGenerator->SetPropertyInt(bHeightInMaterial ? -3 : nDisplacement, c_nBranchDisplacementSource);
    return true;
}
} // namespace

void CConversionToolsNode::ConvertToBranch()
{
    const std::string strPath = BakeRegionMaps(m_fTilingAspect);
    if (strPath.empty())
        return;
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr)
        return;
    const size_t nGenerators = pModel->m_vGenerators.size();
    const size_t nLinks = pModel->m_vLinks.size();
    CGenerator* G = LoadConversionTemplate(*pModel, g_sConversionTemplates.m_strBranch, false);
    if (G == nullptr)
        return;
    RecordAddedGenerators(*pModel, nGenerators, nLinks, "convert to branch");
    RecordAssets(*pModel, "convert to branch");
    const int32_t nMaterial = pModel->GetAssets() != nullptr
                                  ? pModel->GetAssets()->AddMaterialFromTexture(strPath, m_bHeightInMaterial)
                                  : -1;
    const int32_t nDisplacement = m_bHeightInMaterial ? -1 : AddDisplacementFromBakedMaps(strPath);
    ShowAddedAssets(nMaterial);
    const bool bDisplaced = ApplyMaterialAndDisplacement(G, nMaterial, nDisplacement, m_bHeightInMaterial);
    G->SetName("Branch");
    G->SetLevel(1);
    const float L = GetTilingLength();
    SetCurveValue(G, c_nBranchLength, L);
    SetCurveValue(G, c_nBranchRadius, L * m_fTilingAspect / c_fTwoPi);
    SetCurveValue(G, c_nBranchDisplacementAmount, bDisplaced ? m_fRadialSpread : 0.0f);
    if (GetValueChoice(eSegmentStyle) == 1)
    {
        SetProfileFromValues(G, c_nBranchSegmentLength, m_afTilingProfile, 1.0f, 0.0f);
        SetProfileFromValues(G, c_nBranchRadialSegments, m_afTilingProfile, 0.5f, 0.5f);
    }
    G->EyePropertyContainer::Update();
}

void CConversionToolsNode::ConvertToTrunk(const std::string& strMapPath)
{
    const std::string strPath = BakeRegionMaps(m_fTilingAspect, strMapPath);
    if (strPath.empty())
        return;
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr)
        return;
    const size_t nGenerators = pModel->m_vGenerators.size();
    const size_t nLinks = pModel->m_vLinks.size();
    // Without its template the conversion stops before it changes the model or the assets.
    CGenerator* G = LoadConversionTemplate(*pModel, g_sConversionTemplates.m_strTrunk, true);
    if (G == nullptr)
        return;
    RecordAddedGenerators(*pModel, nGenerators, nLinks, "convert to trunk");
    RecordAssets(*pModel, "convert to trunk");
    const int32_t nMaterial = pModel->GetAssets() != nullptr
                                  ? pModel->GetAssets()->AddMaterialFromTexture(strPath, m_bHeightInMaterial)
                                  : -1;
    const int32_t nDisplacement = m_bHeightInMaterial ? -1 : AddDisplacementFromBakedMaps(strPath);
    ShowAddedAssets(nMaterial);
    const bool bDisplaced = ApplyMaterialAndDisplacement(G, nMaterial, nDisplacement, m_bHeightInMaterial);
    G->SetName("Trunk");
    SizeConvertedTrunk(G);
    if (!bDisplaced)
        SetCurveValue(G, c_nBranchDisplacementAmount, 0.0f);
}

void CConversionToolsNode::SizeConvertedTrunk(CGenerator* G)
{
    if (G == nullptr)
        return;
    SetCurveValue(G, c_nBranchLength, GetTilingLength());
    SetCurveValue(G, c_nBranchRadius, m_fMidRadius);
    SetCurveValue(G, c_nBranchDisplacementAmount, m_fRadialSpread);
    if (GetValueChoice(eSegmentStyle) == 1)
    {
        SetProfileFromValues(G, c_nBranchSegmentLength, m_afTilingProfile, 1.0f, 0.0f);
        SetProfileFromValues(G, c_nBranchRadialSegments, m_afTilingProfile, 0.5f, 0.5f);
    }
    G->EyePropertyContainer::Update();
}

void CConversionToolsNode::ConvertInPlace()
{
    if (m_nBlendSource != eFromBelow)
    {
        EyePrintf(g_pSysApp,
                  "<alert>The blend source must be set to 'From below' in order to perform a 'convert in "
                  "place' action.\n");
        return;
    }
    CNode* pParent = GetParentNode();
    CGenerator* Q = pParent != nullptr ? pParent->GetGenerator() : nullptr;
    CTreeModel* pModel = GetTreeModel();
    if (Q == nullptr || pModel == nullptr || m_pGenerator == nullptr)
        return;
    const int32_t nLevel = Q->GetLevel();
    const std::string strPath = BakeRegionMaps(m_fTilingAspect);
    if (strPath.empty())
        return;

    // The stitch generator of the template and the generators below it, their levels taken below Q's.
    // Without the template the conversion stops before it changes the model or the assets.
    const size_t nGenerators = pModel->m_vGenerators.size();
    const size_t nLinks = pModel->m_vLinks.size();
    CGenerator* S = LoadConversionTemplate(*pModel, g_sConversionTemplates.m_strInPlace, false);
    if (S == nullptr)
        return;
    // One undo step: the asset library and this generator as they were, everything the template adds.
    RecordAssets(*pModel, "convert in place");
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(m_pGenerator, "convert in place", false);
    CGenerator* B = nullptr;
    {
        std::vector<CGenerator*> vBelow;
        std::vector<CGenerator*> vOpen = {S};
        while (!vOpen.empty())
        {
            CGenerator* pGenerator = vOpen.back();
            vOpen.pop_back();
            for (CLink* pLink : pModel->m_vLinks)
                if (pLink->GetParent() == pGenerator && pLink->GetChild() != nullptr &&
                    std::find(vBelow.begin(), vBelow.end(), pLink->GetChild()) == vBelow.end())
                {
                    vBelow.push_back(pLink->GetChild());
                    vOpen.push_back(pLink->GetChild());
                }
        }
        for (CGenerator* pGenerator : vBelow)
            pGenerator->SetLevel(pGenerator->GetLevel() + nLevel);
        if (vBelow.size() == 1u)
            B = vBelow.front();
    }
    const int32_t nMaterial = pModel->GetAssets() != nullptr
                                  ? pModel->GetAssets()->AddMaterialFromTexture(strPath, m_bHeightInMaterial)
                                  : -1;
    const int32_t nDisplacement = m_bHeightInMaterial ? -1 : AddDisplacementFromBakedMaps(strPath);
    ShowAddedAssets(nMaterial);

    // The new stitch, and no other, moves itself to the end of the region the converted piece starts
    // from.
    if (m_bValidPosition && !m_aTilingSlices.empty())
    {
        g_sPendingStitchPlacement.m_vPosition = m_aTilingSlices.front().m_vPosition;
        g_sPendingStitchPlacement.m_mFrame = m_aTilingSlices.front().m_mFrame;
        g_sPendingStitchPlacement.m_bPending = true;
        g_sPendingStitchPlacement.m_guidStitch = S->m_guid;
        g_sPendingStitchPlacement.m_pSource = this;
    }
    S->SetLevel(nLevel + 1);
    pModel->CreateLink(Q, S);
    S->m_bEverBeenLinked = true;
    if (nMaterial >= 0)
        S->SetMultiPropertyItem(0, nMaterial, CStitchNode::eBandMaterial, false, false);
    const std::vector<EyeProperty*>& vStitch = S->GetDerivedProperties();
    if (static_cast<size_t>(CStitchNode::eInPlace) < vStitch.size() &&
        vStitch[CStitchNode::eInPlace] != nullptr)
        vStitch[CStitchNode::eInPlace]->SetBool(true);
    S->EyePropertyContainer::Update();
    pModel->RebuildGeneratorOrder();
    if (B != nullptr)
    {
        const bool bDisplaced =
            ApplyMaterialAndDisplacement(B, nMaterial, nDisplacement, m_bHeightInMaterial);
        const float L = GetTilingLength();
        // The piece grows as long and as thick as the region it replaces.
        SetCurveValue(B, c_nBranchLength, L);
        SetCurveValue(B, c_nBranchRadius, m_fMidRadius);
        SetCurveValue(B, c_nBranchDisplacementAmount, bDisplaced ? m_fRadialSpread : 0.0f);
        if (L > 0.0f && m_fTilingAspect > 0.0f)
            SetCurveValue(
                B, c_nBranchRelativeSegmentLength,
                std::sqrt(static_cast<float>(GetValueInt(eTargetPolygons)) * 0.5f / m_fTilingAspect) *
                    m_fMidRadius / L);
        B->EyePropertyContainer::Update();
    }
    RecordAddedGenerators(*pModel, nGenerators, nLinks, "convert in place");

    // The region is replaced: the converter itself goes out of sight.
    m_pGenerator->SetHidden(true);
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->LayoutGenerationEditor();
        g_pSysApp->RequestUpdate(1);
    }
}
