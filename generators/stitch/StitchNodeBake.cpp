// The band texture actions of a stitch: the band's unwrapped surface with the child's and the parent's
// materials blended, baked into image files the user chooses, and a material made of them that the band
// then uses; the generator's buttons that reach them and its "Randomize" of the blend texture rows.

#include "generators/stitch/StitchNode.h"

#include "assets/Assets.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/RandomTable.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeTextureBakes.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>

// Runs one bake for two buttons: both refuse an unready stitch, derive the picture size from the
// band's shape, and call a replaceable bake function while m_bBaking is set. One then only marks
// the band's material as changed, while the other also makes a material from the baked file and
// writes it into the generator's list. Button presses arrive through OnGeneratorPropertyChanged,
// which finds the record by the property's position in the generator's list. Changes to generator
// values record undo first and call Update last.
TBakeStitchTextures& StitchTextureBake()
{
    // Stays null until some code assigns through the returned reference; both bake actions then
    // end with an empty file name.
    static TBakeStitchTextures s_pfnBake = nullptr;
    return s_pfnBake;
}

namespace
{
constexpr const char* c_szSeveralStitches = "This generator has created multiple stitches.  Please select a "
                                            "single stitch in node editing mode to generate textures.";
constexpr const char* c_szNotReady =
    "This stitch node is not ready for textures. Please make sure it is in a "
    "valid location and that the band geometry is correct.";

// The record of a generator property, -1 for none.
int32_t RecordOfGeneratorProperty(const EyeProperty* pProperty, const TGeneratorProperties& vProperties)
{
    if (pProperty == nullptr)
        return -1;
    // The match is by address, and the position found serves as the ERecord number, so the list
    // must keep the order of that enum.
    const auto it = std::find(vProperties.begin(), vProperties.end(), pProperty);
    return it == vProperties.end() ? -1 : static_cast<int32_t>(it - vProperties.begin());
}

// Sets on while the stitch's band is baked, off again however the bake ends.
class CBakingScope
{
  public:
    // Holds a reference, so the flag must outlive the scope. The destructor writes false rather
    // than the earlier value, so two scopes on one flag must not nest.
    explicit CBakingScope(bool& rbBaking) : m_rbBaking(rbBaking) { m_rbBaking = true; }
    ~CBakingScope() { m_rbBaking = false; }
    // A copy would clear the flag at its own end while the first scope was still baking.
    CBakingScope(const CBakingScope&) = delete;
    CBakingScope& operator=(const CBakingScope&) = delete;

  private:
    bool& m_rbBaking;
};
} // namespace

std::string CStitchNode::GetBandBakeRefusal()
{
    // A generator with a single node passes without a selection; with two or more, this stitch
    // itself must be selected.
    if (m_pGenerator != nullptr && m_pGenerator->GetNodes().size() > 1 && !IsSelected())
        return c_szSeveralStitches;
    // BuildStitchMesh fills m_aBandSkins[3] only after both loops were found and the band surface
    // was built, so a band skin alone is not enough.
    if (m_LodData.m_cBandSkin.m_uiNumVertices == 0 || m_aBandSkins[3].m_uiNumVertices == 0)
        return c_szNotReady;
    return std::string();
}

// The width comes from the user's choice and the height follows the band's length over its mean
// circumference. Choice 2 with an aspect of 0.3 gives 1024 by 307, as the fraction is cut off.
void CStitchNode::GetBandTextureSize(int32_t& rnWidth, int32_t& rnHeight) const
{
    switch (GetValueChoice(eBandTextureSize))
    {
    case 1:
        rnWidth = 2048;
        break;
    case 2:
        rnWidth = 1024;
        break;
    case 3:
        rnWidth = 512;
        break;
    default:
        rnWidth = 4096;
        break;
    }
    // A band of no height (or a broken aspect) still bakes one row of pixels.
    const float fHeight = static_cast<float>(rnWidth) * m_fBandAspect;
    // The finite test comes before the cast because converting NaN or infinity to an integer is
    // undefined. At width 1024, an aspect of 6 would give 6144 rows and is held to 4096.
    rnHeight = std::isfinite(fHeight) ? std::clamp(static_cast<int32_t>(fHeight), 1, 4 * rnWidth) : 1;
}

std::string CStitchNode::GenerateBandTextures()
{
    const std::string strRefusal = GetBandBakeRefusal();
    if (!strRefusal.empty())
    {
        EyePrintf(g_pSysApp, "<alert>%s\n", strRefusal.c_str());
        return std::string();
    }
    int32_t nWidth = 0, nHeight = 0;
    GetBandTextureSize(nWidth, nHeight);
    std::string strFile;
    {
        // The inner block ends the baking state before the material is touched.
        CBakingScope cBaking(m_bBaking);
        if (StitchTextureBake() != nullptr)
            strFile = StitchTextureBake()(this, nWidth, nHeight);
    }
    // The band's own material shows the new pictures.
    CTreeModel* pModel = GetTreeModel();
    if (m_anMaterialIds[eBandMaterialId] > 0 && pModel != nullptr && pModel->GetAssets() != nullptr)
        pModel->GetAssets()->MarkMaterialTexturesDirty(m_anMaterialIds[eBandMaterialId]);
    return strFile;
}

// Returns the baked file's name even when no material could be made or assigned, so a non-empty
// result proves only the bake.
std::string CStitchNode::CreateBandMaterial()
{
    const std::string strRefusal = GetBandBakeRefusal();
    if (!strRefusal.empty())
    {
        EyePrintf(g_pSysApp, "<alert>%s\n", strRefusal.c_str());
        return std::string();
    }
    int32_t nWidth = 0, nHeight = 0;
    GetBandTextureSize(nWidth, nHeight);
    std::string strFile;
    {
        CBakingScope cBaking(m_bBaking);
        if (StitchTextureBake() != nullptr)
            strFile = StitchTextureBake()(this, nWidth, nHeight);
    }
    if (strFile.empty())
        return strFile;
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    const int32_t nMaterial = pAssets != nullptr ? pAssets->AddMaterialFromTexture(strFile, false) : -1;
    if (nMaterial < 0 || m_pGenerator == nullptr)
        return strFile;
    // The band's material list takes the new material in its first row: a setting of the generator.
    const TGeneratorProperties& vProperties = m_pGenerator->GetDerivedProperties();
    // The size test must precede the indexing, and the cast yields null if the record holds
    // another kind of property.
    auto* pList = static_cast<size_t>(eBandMaterial) < vProperties.size()
                      ? dynamic_cast<EyeMultiProperty*>(vProperties[eBandMaterial])
                      : nullptr;
    if (pList == nullptr)
        return strFile;
    // Must come before AddRow and SetInt, so that undo returns to the list as it was before both.
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(m_pGenerator, "create band material", false);
    if (pList->GetRowCount() == 0)
        pList->AddRow();
    // An existing first row is overwritten; further rows keep their materials.
    if (EyeProperty* pCell = pList->GetChild(0, 0))
        pCell->SetInt(nMaterial);
    m_pGenerator->EyePropertyContainer::Update();
    return strFile;
}

// ---- The generator's buttons -------------------------------------------------------------------------

bool CStitchNode::IsStructuralProperty(EyeProperty* pProperty)
{
    // Compares names, not addresses, so a property object that is not in this node's own records
    // still matches.
    if (pProperty == nullptr)
        return false;
    const std::string& strName = pProperty->GetName();
    const TPropertyRecords& vRecords = GetPropertyRecords();
    for (ERecord eRecord : {eToolCenter, eToolOrient, eToolAlignShort, eToolAlignMedium, eToolAlignLong,
                            eToolReset, eTextureRandomize, eBandCreateMaterial, eBandGenerateTextures})
        if (static_cast<size_t>(eRecord) < vRecords.size() && vRecords[eRecord].m_strName == strName)
            return true;
    return CNode::IsStructuralProperty(pProperty);
}

void CStitchNode::OnGeneratorPropertyChanged(EyeProperty* pProperty,
                                             const TGeneratorProperties& vGeneratorProperties)
{
    // Loading and undo also change properties; without this test they could start a bake or draw
    // new random values over the restored ones.
    if (pProperty == nullptr ||
        (g_pSysApp != nullptr && (g_pSysApp->IsLoadingDocument() || g_pSysApp->IsRestoringUndo())))
        return;
    // The generator asks its first stitch; the template answers for a generator without stitches.
    switch (RecordOfGeneratorProperty(pProperty, vGeneratorProperties))
    {
    case eBandGenerateTextures:
        if (m_pGenerator != nullptr)
            GenerateBandTextures();
        break;
    case eBandCreateMaterial:
        if (m_pGenerator != nullptr)
            CreateBandMaterial();
        break;
    case eTextureRandomize:
    {
        const float fSeconds = g_pSysApp != nullptr ? g_pSysApp->GetElapsedSeconds() : 0.0f;
        // The remainder keeps the seed below 2 to the power 32, so the cast to uint32_t fits. Two
        // elapsed seconds give 4294967.
        const double fSeed =
            std::fmod(std::fabs(static_cast<double>(fSeconds)) / 1000.0 * 2147483647.0, 4294967296.0);
        RandomizeTextureBlend(vGeneratorProperties, static_cast<uint32_t>(fSeed));
        break;
    }
    default:
        // The placement tools work on single stitches only.
        break;
    }
}

// The values depend on the seed and the order of the draws; adding or moving a row changes what
// later rows receive from the same seed.
void CStitchNode::RandomizeTextureBlend(const TGeneratorProperties& vGeneratorProperties, uint32_t uSeed)
{
    SRandomStream cStream = 0;
    ReduceSeed(cStream, uSeed);
    if (g_pSysApp != nullptr && m_pGenerator != nullptr)
        g_pSysApp->AddUndo(m_pGenerator, "randomize texture blend", false);
    auto Set = [&](int32_t nRecord, float fValue)
    {
        // Missing rows are skipped, but their number was already drawn by the caller, so the other
        // rows keep their values.
        if (static_cast<size_t>(nRecord) < vGeneratorProperties.size() &&
            vGeneratorProperties[nRecord] != nullptr)
            vGeneratorProperties[nRecord]->SetReal(fValue);
    };
    // A draw of 0.5 gives a scale of 11.
    Set(eTextureNoiseScale, 18.0f * NextRandom(cStream) + 2.0f);
    for (int32_t nRecord : {eTexturePinch, eTextureNormalAmount, eTextureNormalSharpness,
                            eTextureCustomAmount, eTextureFive, eTextureSharpness})
        Set(nRecord, NextRandom(cStream));
    if (m_pGenerator != nullptr)
        m_pGenerator->EyePropertyContainer::Update();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// ---- Lightmap weight --------------------------------------------------------------------------------------

void CStitchNode::ResetLightmapScalars()
{
    // An edited weight is recorded first, so that the reset can be undone.
    if (IsDerivedValueActive(eLightmapWeight))
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(this, "reset lightmap scalars", false);
        ResetDerivedEdit(eLightmapWeight);
        // Node properties are refreshed only where they exist, after the edit is gone, so that
        // they show the reset value.
        if (m_bHasNodeProperties)
            RefreshNodeProperties();
    }
    // Runs whether or not the weight had been edited.
    CNode::ResetLightmapScalars();
}

void CStitchNode::ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties)
{
    auto* pCurve = static_cast<size_t>(eLightmapWeight) < vGeneratorProperties.size()
                       ? dynamic_cast<CSplineProperty*>(vGeneratorProperties[eLightmapWeight])
                       : nullptr;
    if (pCurve == nullptr)
        return;
    if (pCurve->m_fValue != 1.0f)
        pCurve->SetValue(1.0f);
    // Must precede the next line, since front() on an empty list is undefined.
    pCurve->EnsureParentCurve();
    pCurve->m_vParentCurves.front().SetPreset(1);
    pCurve->GetProfileSpline().SetPreset(9);
}
