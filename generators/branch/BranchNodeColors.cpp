// Vertex colours of a branch's spine points (the "Vertex Color:" settings, offset from the parent's
// colour where asked, or the Lumberyard wind data that rides in the colour channel), the colour a
// child reads at its place on the branch, and the fit of a turned ring to the attachment points of a
// subdivision attachment.

#include "generators/branch/BranchNode.h"

#include "eye/EyeSysApp.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t c_nRecordRedStyle = 152;
constexpr int32_t c_nRecordRedValue = 153;
constexpr int32_t c_nRecordGreenStyle = 154;
constexpr int32_t c_nRecordGreenValue = 155;
constexpr int32_t c_nRecordBlueStyle = 156;
constexpr int32_t c_nRecordBlueValue = 157;
constexpr int32_t c_nRecordHiddenGreen = 160;

uint32_t PackChannel(float c)
{
    // NaN packs as 0.
    return std::isnan(c) ? 0u : static_cast<uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Red in the lowest byte, then green and blue; alpha always full.
uint32_t PackSpineColor(float r, float g, float b)
{
    return PackChannel(r) | (PackChannel(g) << 8) | (PackChannel(b) << 16) | 0xFF000000u;
}
} // namespace

EyeVec3 CBranchNode::GetReferencePoint(float fPosition, int32_t nAnchor, bool bFromExtension,
                                       const EyeVec3* /*pPoint*/)
{
    float afColor[3] = {0.0f, 0.0f, 0.0f};
    GetVertexColorAt(fPosition, nAnchor, bFromExtension, EyeVec3(), afColor);
    return EyeVec3(afColor[0], afColor[1], afColor[2]);
}

void CBranchNode::GetParentVertexColor(float afColor[3])
{
    afColor[0] = afColor[1] = afColor[2] = 0.0f;
    // Every parent kind answers its own colour at the place: the tree root its vertex-colour values
    // (or, in the Lumberyard wind mode, the full wind weight in blue), a branch its spine's colours.
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return;
    const EyeVec3 vColor = pParent->GetReferencePoint(GetEffectiveStartPercent(), m_nAnchorIndex,
                                                      IsExtensionNode(), &m_vecStart);
    for (int i = 0; i < 3; ++i)
        afColor[i] = vColor[i];
}

void CBranchNode::GetVertexColorAt(float fPosition, int32_t /*nAnchor*/, bool bFromExtension,
                                   const EyeVec3& /*vPoint*/, float afColor[3])
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (vSpine.empty())
    {
        GetParentVertexColor(afColor);
        return;
    }
    auto Unpack = [](uint32_t uiColor, int nChannel)
    { return static_cast<float>((uiColor >> (8 * nChannel)) & 0xFFu) / 255.0f; };
    if (bFromExtension)
    {
        for (int i = 0; i < 3; ++i)
            afColor[i] = Unpack(vSpine.back().m_uiColor, i);
        return;
    }
    for (size_t k = 0; k < vSpine.size(); ++k)
    {
        if (vSpine[k].m_fPercent < fPosition - 0.0000001f)
            continue;
        const size_t j = k > 0 ? k - 1 : k;
        const float fSpan = vSpine[k].m_fPercent - vSpine[j].m_fPercent;
        const float d = fSpan != 0.0f ? (fPosition - vSpine[j].m_fPercent) / fSpan : 1.0f;
        for (int i = 0; i < 3; ++i)
        {
            const float a = Unpack(vSpine[j].m_uiColor, i);
            afColor[i] = a + (Unpack(vSpine[k].m_uiColor, i) - a) * d;
        }
        return;
    }
    afColor[0] = afColor[1] = afColor[2] = 0.0f;
}

void CBranchNode::ComputeSpineVertexColors(std::vector<SSpinePoint>& vSpine)
{
    CTreeModel* pModel = GetTreeModel();
    if (pModel != nullptr && pModel->m_bComputeVertexColors)
    {
        const int32_t anRecords[3] = {c_nRecordRedValue, c_nRecordGreenValue, c_nRecordBlueValue};
        const bool abFromParent[3] = {GetValueInt(c_nRecordRedStyle) == 1,
                                      GetValueInt(c_nRecordGreenStyle) == 1,
                                      GetValueInt(c_nRecordBlueStyle) == 1};
        float afParent[3] = {0.0f, 0.0f, 0.0f};
        if (abFromParent[0] || abFromParent[1] || abFromParent[2])
            GetParentVertexColor(afParent);
        float afValue[3];
        float afOffset[3];
        for (int i = 0; i < 3; ++i)
        {
            afValue[i] = GetValueFloat(anRecords[i]);
            afOffset[i] = abFromParent[i] ? afParent[i] : 0.0f;
        }
        for (SSpinePoint& rPoint : vSpine)
        {
            float c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = GetCurveValue(anRecords[i], rPoint.m_fPercent) * afValue[i] + afOffset[i];
            rPoint.m_uiColor = PackSpineColor(c[0], c[1], c[2]);
        }
        return;
    }
    const int nMode = CTreeModel::GetWindMode(GetTreeModel());
    if (nMode == 8)
    {
        const bool bApply = GetValueBool(eWindLumberyardApply);
        const float fWeight = GetValueFloat(eWindLumberyardWeight);
        for (SSpinePoint& rPoint : vSpine)
        {
            float c[3];
            GetParentVertexColor(c);
            if (bApply)
            {
                c[0] = 0.0f;
                if (m_nWindLevel == 1)
                    c[1] = GetValueFloat(c_nRecordHiddenGreen);
                c[2] *= 1.0f - fWeight * GetCurveValue(eWindLumberyardWeight, rPoint.m_fPercent);
            }
            rPoint.m_uiColor = PackSpineColor(c[0], c[1], c[2]);
        }
        return;
    }
    for (SSpinePoint& rPoint : vSpine)
        rPoint.m_uiColor = 0xFFFFFFFFu;
}

float CBranchNode::MeasureRingFit(float fAngle, float fOffset, const SSpinePoint& rFirst,
                                  const std::vector<EyeVec3>& vAttachments, int32_t n) const
{
    if (n < 2)
        return 0.0f;
    float fError = 0.0f;
    for (int32_t i = 0; i <= n - 2 && static_cast<size_t>(i) < vAttachments.size(); ++i)
    {
        EyeMatrix3 F = rFirst.m_mOrientation;
        F.RotateZ(fAngle + fOffset + 360.0f * static_cast<float>(i) / static_cast<float>(n - 1));
        fError += (rFirst.m_vPosition + F.GetRow(0) * m_fStartRadius - vAttachments[static_cast<size_t>(i)])
                      .Length();
    }
    return fError;
}
