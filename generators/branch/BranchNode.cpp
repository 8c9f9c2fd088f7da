// The branch node's identity, construction, value access and small queries.

#include "generators/branch/BranchNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace
{
const uint8_t c_aClassGuid[16] = {0xF8, 0xB9, 0x6F, 0x49, 0xE7, 0xCA, 0x05, 0x42,
                                  0xBA, 0xB0, 0xEA, 0xEC, 0x4B, 0x90, 0x17, 0x32};
const uint8_t c_aGeneratorGuid[16] = {0x71, 0xD9, 0xFB, 0x96, 0x1D, 0x93, 0x72, 0x44,
                                      0x94, 0x6C, 0x55, 0xEA, 0x0B, 0x2E, 0x31, 0x93};

const SNodeKindRegistration s_cRegistration("Branch", "CBranchNode",
                                            []() -> CNode* { return new CBranchNode; });

// The raw 32 bits of a generator property (plain properties keep their value there).
int32_t PropertyInt(EyeProperty* pProperty)
{
    return pProperty != nullptr ? pProperty->GetValue().GetInt() : 0;
}
} // namespace

CBranchNode::CBranchNode()
{
    m_pDerivedValues = m_aValues;
    m_nNumDerivedValues = c_nRecordCount;
}

CBranchNode::~CBranchNode()
{
    ReleaseControlPoints();
    ReleaseRayCast();
    // The values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    m_nNumDerivedValues = 0;
}

// ---- Identity and creation -----------------------------------------------------------------------------

EyeGuid CBranchNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aClassGuid);
}

std::string CBranchNode::GetClassName() const
{
    return "Branch";
}

std::string CBranchNode::GetTypeName() const
{
    return "Branch";
}

EyeGuid CBranchNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aGeneratorGuid);
}

CNode* CBranchNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CBranchNode();
}

CNode** CBranchNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CBranchNode>(nCount);
}

size_t CBranchNode::GetInstanceSize()
{
    return sizeof(CBranchNode);
}

EyeTexture* CBranchNode::GetIconTexture()
{
    // Four icons by skin type and decorator switch.
    static const char* const c_aszFiles[4] = {
        "/../app_data/generator_branch_node.tga", "/../app_data/generator_branches_subd.tga",
        "/../app_data/generator_branch_spine.tga", "/../app_data/generator_branch_node_decorator.tga"};

    bool bDecorator = false;
    int32_t nSkinType = 0;
    if (m_pGenerator != nullptr)
    {
        const std::vector<EyeProperty*>& vProperties = m_pGenerator->GetDerivedProperties();
        if (vProperties.size() == static_cast<size_t>(c_nRecordCount))
        {
            bDecorator = PropertyInt(vProperties[eDecoratorEnabled]) != 0;
            nSkinType = PropertyInt(vProperties[eSkinType]);
        }
    }
    const int nIcon = bDecorator ? 3 : (nSkinType == 1 || nSkinType == 2) ? 1 : nSkinType == 3 ? 2 : 0;

    return BindKindIcon(c_aszFiles[nIcon]);
}

bool CBranchNode::IsBranchKind()
{
    return true;
}

bool CBranchNode::MaterialOptional()
{
    return true;
}

bool CBranchNode::IsWindWizardOptionOn()
{
    const int nMode = CTreeModel::GetWindMode(GetTreeModel());
    if (nMode < 0 || m_pGenerator == nullptr)
        return false;
    const std::vector<EyeProperty*>& vProperties = m_pGenerator->GetDerivedProperties();
    if (vProperties.size() != static_cast<size_t>(c_nRecordCount))
        return false;
    if (nMode <= 5)
        return PropertyInt(vProperties[eWindLegacyApply]) != 0;
    if (nMode == 6)
        return PropertyInt(vProperties[eWindGamesApply]) != 0;
    if (nMode == 7)
        return PropertyInt(vProperties[eWindVfxApply]) != 0;
    return false;
}

// ---- Values ----------------------------------------------------------------------------------------------

float CBranchNode::GetValueFloat(int32_t nRecord) const
{
    // A value that is not a number (a damaged file's) reads as 0, so that no geometry inherits it.
    const float fValue = m_aValues[nRecord].GetFloat(m_vEdits);
    return std::isnan(fValue) ? 0.0f : fValue;
}

int32_t CBranchNode::GetValueInt(int32_t nRecord) const
{
    return m_aValues[nRecord].GetIntPlusOffset(m_vEdits);
}

bool CBranchNode::GetValueBool(int32_t nRecord) const
{
    return m_aValues[nRecord].GetBool(m_vEdits);
}

int32_t CBranchNode::GetValueChoice(int32_t nRecord) const
{
    return m_aValues[nRecord].GetIntReplace(m_vEdits);
}

float CBranchNode::GetCurveValue(int32_t nRecord, float t) const
{
    const EyeBezierSpline* pCurve = FindValueCurve(nRecord);
    return pCurve != nullptr ? ReadValueCurve(nRecord, pCurve, t) : 1.0f;
}

const EyeBezierSpline* CBranchNode::FindValueCurve(int32_t nRecord) const
{
    if (m_pGenerator == nullptr)
        return nullptr;
    const std::vector<EyeProperty*>& vProperties = m_pGenerator->GetDerivedProperties();
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vProperties.size())
        return nullptr;
    EyeProperty* pProperty = vProperties[static_cast<size_t>(nRecord)];
    if (pProperty == nullptr || !pProperty->IsSplineProperty())
        return nullptr;
    return static_cast<CSplineProperty*>(pProperty)->m_pProfileCurve;
}

float CBranchNode::ReadValueCurve(int32_t nRecord, const EyeBezierSpline* pCurve, float t) const
{
    // A position that is not a number reads the curve at its start.
    const float fValue =
        m_aValues[nRecord].EvaluateCurve(std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f), pCurve, m_vEdits);
    return std::isnan(fValue) ? 0.0f : fValue;
}

bool CBranchNode::IsExtensionNode() const
{
    return m_bAtParentEnd;
}

bool CBranchNode::IsReversedExtension() const
{
    return m_bAtParentEnd && m_nPlacementCode == -5;
}

// ---- Queries
// -----------------------------------------------------------------------------------------------

float CBranchNode::GetLength()
{
    return m_fSpineLength2;
}

float CBranchNode::GetBaseRadius()
{
    // A "Spine only" branch has no skin of its own: it answers for the surface it rides on.
    if (GetValueChoice(eSkinType) == 3)
    {
        CNode* pParent = GetParentNode();
        if (pParent != nullptr)
            return pParent->GetBaseRadius();
    }
    return m_fStartRadius;
}

bool CBranchNode::HasSpineGeometry()
{
    return !m_sLod0.m_vSpine.empty();
}

void CBranchNode::GetSpineAndSkin(std::vector<SSpinePoint>*& rpSpine, CSkin*& rpSkin)
{
    rpSpine = &m_sLod0.m_vSpine;
    rpSkin = &m_sLod0.m_cSkin0;
}

int32_t CBranchNode::GetExtensionCount()
{
    // A split branch has two limbs to extend while its level 0 holds their half spines, any other one
    // spine end.
    const bool bHalves = !m_sLod0.m_avHalfSpines[0].empty() || !m_sLod0.m_avHalfSpines[1].empty();
    return bHalves && m_nSplitMode == 2 ? 2 : 1;
}

const std::vector<SSpinePoint>* CBranchNode::GetLevelExtensionSpine(int32_t nIndex, int32_t nLevel)
{
    const SBranchLodData* pLevel = GetLodRecord(nLevel);
    if (pLevel == nullptr)
        return nullptr;
    // A reversed extension (-5) continues the spine from the tip down, where one was kept.
    if (nIndex == -5)
        return pLevel->m_vReversedSpine.empty() ? &pLevel->m_vSpine : &pLevel->m_vReversedSpine;
    // An extension of a split branch continues the limb of its index.
    const std::vector<SSpinePoint>(&aHalves)[2] = pLevel->m_avHalfSpines;
    if ((nIndex == 0 || nIndex == 1) && !aHalves[0].empty() && !aHalves[1].empty())
        return &aHalves[nIndex];
    return &pLevel->m_vSpine;
}

bool CBranchNode::GetExtensionCandidate(int32_t nIndex, std::vector<SSpinePoint>*& rpSpine, bool& rbThin,
                                        bool& rbBroken)
{
    rpSpine = nullptr;
    rbThin = false;
    rbBroken = false;
    if (nIndex == -5)
    {
        if (m_sLod0.m_vReversedSpine.empty())
            return false;
        rpSpine = &m_sLod0.m_vReversedSpine;
        return true;
    }
    if (nIndex < 0 || nIndex >= GetExtensionCount())
        return false;
    const std::vector<SSpinePoint>(&aHalves)[2] = m_sLod0.m_avHalfSpines;
    if (!aHalves[0].empty() && !aHalves[1].empty())
    {
        // One limb of a split: the thin one is limb 1, or limb 0 when the balance gives limb 0 the
        // smaller share (branch flags A bit 4).
        rpSpine = &m_sLod0.m_avHalfSpines[nIndex];
        rbThin = (m_uFlagsA & 16u) == 0 ? nIndex != 0 : nIndex == 0;
        return true;
    }
    // The whole spine: not a thin limb ("Fat" extensions continue it), broken when broken off.
    rpSpine = &m_sLod0.m_vSpine;
    rbBroken = m_bBroken;
    return !m_sLod0.m_vSpine.empty();
}

CNode* CBranchNode::GetSpineOwner()
{
    if (GetValueChoice(eSkinType) == 3)
    {
        CNode* pParent = GetParentNode();
        return pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    }
    return this;
}

float CBranchNode::GetEndScale()
{
    return m_fVRate;
}

void CBranchNode::GetTipFrame(float& rfRadiusBasis, float& rfSkew)
{
    if (IsExtensionNode())
    {
        if (CNode* pParent = GetParentNode())
            pParent->GetTipFrame(rfRadiusBasis, rfSkew);
        return;
    }
    rfRadiusBasis = m_fMaxRadius;
    rfSkew = GetValueFloat(eUvVSkewCorrection) * GetCurveValue(eUvVSkewCorrection, 1.0f);
}

CSkin* CBranchNode::GetSkin(int32_t nLod, int32_t nSkin)
{
    SBranchLodData* pLevel = GetLodRecord(nLod);
    if (pLevel == nullptr)
        return nullptr;
    if (nSkin == 0)
        return &pLevel->m_cSkin0;
    if (nSkin == 1)
        return &pLevel->m_cSkin1;
    return nullptr;
}

void CBranchNode::GetTipWind(SBranchWindBlock& rBlock, int32_t& rnLevel)
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (vSpine.empty())
    {
        GetBranchWind(rBlock, 1.0f, 0, rnLevel);
        return;
    }
    static_assert(sizeof(rBlock.m_afValues) == sizeof(vSpine.back().m_sBranchWind));
    rnLevel = m_nWindLevel;
    std::memcpy(rBlock.m_afValues, vSpine.back().m_sBranchWind, sizeof(rBlock.m_afValues));
}

void CBranchNode::GetBranchWind(SBranchWindBlock& rBlock, float fPosition, int32_t /*nAnchor*/,
                                int32_t& rnLevel)
{
    static_assert(sizeof(SBranchWindBlock) == sizeof(SBranchWind));
    rnLevel = m_nWindLevel;
    const int nMode = CTreeModel::GetWindMode(GetTreeModel());
    SBranchWind sDefault;
    DefaultBranchWind(sDefault, nMode);
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;

    // The first sample at or past the fraction and the one before it.
    const SSpinePoint* pA = nullptr;
    const SSpinePoint* pB = nullptr;
    float f = 1.0f;
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        if (vSpine[i].m_fPercent < fPosition - 0.0000001f)
            continue;
        pB = &vSpine[i];
        pA = &GetSpinePointClamped(static_cast<int64_t>(i) - 1, vSpine);
        if (pB->m_fPercent != pA->m_fPercent)
            f = (fPosition - pA->m_fPercent) / (pB->m_fPercent - pA->m_fPercent);
        break;
    }
    auto Block = [](const SSpinePoint& rPoint)
    {
        SBranchWind sBlock;
        std::memcpy(sBlock.m_afWords, rPoint.m_sBranchWind, sizeof(sBlock.m_afWords));
        return sBlock;
    };

    SBranchWind sResult = sDefault;
    if (nMode == 6 || nMode == 7)
    {
        if (pB != nullptr)
            LerpBranchWind(sResult, Block(*pA), Block(*pB), f, nMode);
        else if (!vSpine.empty() && fPosition >= 1.0f)
            sResult = Block(vSpine.back());
        else if (!vSpine.empty() && fPosition <= 0.0f)
            sResult = Block(vSpine.front());
    }
    else
    {
        // Only the first four words: 1 and 3 blend linearly; 0 and 2 carry a weight in thousandths in
        // their integer part, which blends on its own, and keep the fraction of the first sample.
        for (int w = 0; w < 4; ++w)
            sResult.m_afWords[w] = 0.0f;
        if (pB != nullptr)
        {
            for (int w = 0; w < 4; ++w)
            {
                const float a = pA->m_sBranchWind[w];
                const float b = pB->m_sBranchWind[w];
                if (w == 1 || w == 3)
                {
                    sResult.m_afWords[w] = a + (b - a) * f;
                    continue;
                }
                const float fWholeA = std::floor(a);
                const float fWholeB = std::floor(b);
                const float fBlend =
                    std::trunc(((fWholeB / 1000.0f - fWholeA / 1000.0f) * f + fWholeA / 1000.0f) * 1000.0f);
                sResult.m_afWords[w] = fBlend + (a - fWholeA);
            }
        }
    }
    std::memcpy(rBlock.m_afValues, sResult.m_afWords, sizeof(rBlock.m_afValues));
}

int32_t CBranchNode::GetWindLevel()
{
    return m_nWindLevel;
}

int32_t CBranchNode::GetWindChoicePropertyIndex()
{
    return m_nWindLevel;
}

int32_t CBranchNode::GetActiveLevel()
{
    // Only a node that owns its level (it wrote the level's start key) answers it; a node that merely
    // inherits its parent's level, or kept a level from an earlier fill, answers 0.
    return m_nWindLevel > 0 && (m_uFlagsB & 1u) != 0 ? m_nWindLevel : 0;
}
