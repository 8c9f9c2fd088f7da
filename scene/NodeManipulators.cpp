#include "scene/NodeManipulators.h"

#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
const uint8_t c_aNodeManipulatorsClassGuid[16] = {0x3C, 0x71, 0xE4, 0x0B, 0x5A, 0x92, 0x4F, 0x16,
                                                  0x8D, 0x27, 0xB0, 0x6E, 0x19, 0xC5, 0xA3, 0x48};
// Handles are sized in window pixels: the handle scale is the scene size of this many pixels.
constexpr float c_fHandlePixels = 40.0f;
} // namespace

CNodeManipulators::CNodeManipulators(TNodeSource fnNodes) : m_fnNodes(std::move(fnNodes))
{
    SetName("Node Manipulators");
}

CNodeManipulators::~CNodeManipulators() = default;

EyeGuid CNodeManipulators::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aNodeManipulatorsClassGuid);
}

std::string CNodeManipulators::GetClassName() const
{
    return "NodeManipulators";
}

bool CNodeManipulators::ContributesToBounds()
{
    return false;
}

bool CNodeManipulators::Supports3DRendering()
{
    return true;
}

void CNodeManipulators::Clear()
{
    m_vNodes.clear();
    m_vSlots.clear();
    m_vEnds.clear();
    m_dRecords.clear();
}

void CNodeManipulators::Rebuild(const std::vector<CNode*>& vNodes)
{
    Clear();
    m_bRebuildRequested = false;
    for (CNode* pNode : vNodes)
    {
        if (pNode == nullptr)
            continue;
        m_vNodes.push_back(pNode);
        pNode->AddManipulators(m_vSlots);
        // The node grew the list by empty slots: each gets a record of its own (a deque keeps the
        // addresses of the earlier ones).
        for (void*& rpSlot : m_vSlots)
            if (rpSlot == nullptr)
            {
                m_dRecords.emplace_back();
                rpSlot = &m_dRecords.back();
            }
        m_vEnds.push_back(m_vSlots.size());
    }
    Refill();
    // Every node has just added and filled records that match its state; a kind whose fill does not
    // look at the bit (or that has no records) is not rebuilt again until its node changes.
    for (CNode* pNode : m_vNodes)
        pNode->SetManipulatorRebuild(false);
}

void CNodeManipulators::Refill()
{
    // A node sees the list only up to the end of its own records: a node whose record count has grown
    // since the list was built (a force bound meanwhile) cannot write into the records of the nodes
    // after it; its fill stops short and its rebuild bit stays set.
    std::vector<void*> vPrefix;
    for (size_t i = 0; i < m_vNodes.size(); ++i)
    {
        vPrefix.assign(m_vSlots.begin(), m_vSlots.begin() + static_cast<std::ptrdiff_t>(m_vEnds[i]));
        m_vNodes[i]->PlaceManipulators(vPrefix);
    }
}

void CNodeManipulators::Update()
{
    std::vector<CNode*> vNodes;
    if (m_fnNodes)
        m_fnNodes(vNodes);
    std::erase(vNodes, nullptr);
    // The stored nodes are asked only while they are the current ones: a node that left the list may be
    // gone already. A node updated since the list was built may need another number of records (spine
    // points or force bindings gained or lost): its records are made again.
    bool bRebuild = m_bRebuildRequested || vNodes != m_vNodes;
    for (size_t i = 0; i < vNodes.size() && !bRebuild; ++i)
        bRebuild = vNodes[i]->NeedsManipulatorRebuild();
    if (bRebuild)
        Rebuild(vNodes);
    else
        Refill();
}

void CNodeManipulators::CollectEditedNodes(CTreeModel& rModel, int nEditMode, std::vector<CNode*>& vNodes)
{
    vNodes.clear();
    if (nEditMode >= 1)
        for (CGenerator* pGenerator : rModel.m_vGenerators)
        {
            if (pGenerator == nullptr)
                continue;
            const std::vector<CNode*>& vGeneratorNodes = pGenerator->GetNodes();
            const size_t nCount = std::min<size_t>(pGenerator->GetNodeCount(), vGeneratorNodes.size());
            for (size_t i = 0; i < nCount; ++i)
                if (vGeneratorNodes[i] != nullptr && vGeneratorNodes[i]->IsSelected())
                    vNodes.push_back(vGeneratorNodes[i]);
            // A batched generator keeps its leaves in one node outside its node list: that node is
            // edited while it or its generator is selected.
            if (CNode* pBatched = pGenerator->m_pBatchedNode)
                if (pBatched->IsSelected() || pGenerator->IsSelected())
                    vNodes.push_back(pBatched);
        }
    if (vNodes.empty())
    {
        if (CNode* pEditNode = rModel.GetEditNode())
            vNodes.push_back(pEditNode);
        else
            // No generator with nodes is selected: the first selected batched generator's node.
            for (CGenerator* pGenerator : rModel.m_vComputeOrder)
                if (pGenerator != nullptr && pGenerator->IsSelected() && pGenerator->m_pBatchedNode != nullptr)
                {
                    vNodes.push_back(pGenerator->m_pBatchedNode);
                    break;
                }
    }
}

float CNodeManipulators::UnitsPerPixel(const EyeVec3& vPoint, const SViewState& rView)
{
    double adA[3] = {};
    double adB[3] = {};
    const double adPoint[3] = {vPoint.x, vPoint.y, vPoint.z};
    if (gluProject(adPoint[0], adPoint[1], adPoint[2], rView.m_adModelview, rView.m_adProjection,
                   rView.m_anViewport, &adA[0], &adA[1], &adA[2]) != GL_TRUE ||
        gluProject(adPoint[0] + rView.m_afRight[0], adPoint[1] + rView.m_afRight[1],
                   adPoint[2] + rView.m_afRight[2], rView.m_adModelview, rView.m_adProjection, rView.m_anViewport,
                   &adB[0], &adB[1], &adB[2]) != GL_TRUE)
        return 0.0f;
    const double d = std::hypot(adB[0] - adA[0], adB[1] - adA[1]);
    return d > 0.0 && std::isfinite(d) ? static_cast<float>(1.0 / d) : 0.0f;
}

std::vector<EyeVec3> CNodeManipulators::BuildStrip(const SManipulator& r, float fHandleScale,
                                                   const EyeVec3& vViewDirection)
{
    std::vector<EyeVec3> vStrip;
    if (r.m_nKind == 4)
    {
        if (r.m_nSegments < 1 || r.m_fOuterRadius <= 0.0f)
            return vStrip;
        const EyeVec3 vY = r.m_matFrame.GetRow(1);
        const EyeVec3 vZ = r.m_matFrame.GetRow(2);
        const float fInner = r.m_fInnerRadius * fHandleScale;
        const float fOuter = r.m_fOuterRadius * fHandleScale;
        vStrip.reserve(2 * static_cast<size_t>(r.m_nSegments + 1));
        for (int32_t i = 0; i <= r.m_nSegments; ++i)
        {
            const float a = r.m_fStartAngle + (r.m_fEndAngle - r.m_fStartAngle) * static_cast<float>(i) /
                                                  static_cast<float>(r.m_nSegments);
            const EyeVec3 vRadial = vY * std::cos(a) + vZ * std::sin(a);
            vStrip.push_back(r.m_vPosition + vRadial * fInner);
            vStrip.push_back(r.m_vPosition + vRadial * fOuter);
        }
    }
    else if (r.m_nKind == 5)
    {
        EyeVec3 d = r.m_vLabelPoint - r.m_vPosition;
        EyeVec3 s = d.Cross(vViewDirection);
        if (d.LengthSquared() == 0.0f || s.LengthSquared() == 0.0f)
            return vStrip;
        d.Normalize();
        s.Normalize();
        const float c = r.m_fSize * 0.65f * fHandleScale;
        s = s * c;
        const EyeVec3 P = r.m_vPosition;
        const EyeVec3 T = P + d * (c * 8.0f);
        vStrip = {P, P - s + d * c, P + s + d * c, T - s - d * c, T + s - d * c, T};
    }
    return vStrip;
}

void CNodeManipulators::Draw(SViewState* pView, bool bPicking)
{
    if (bPicking || pView == nullptr || pView->m_nObjectPass != 1 || pView->m_bPickRender ||
        pView->m_bShadowRender || pView->m_bOffscreenSquareRender)
        return;
    if (g_pSysApp != nullptr && (g_pSysApp->IsBeautyRender() || g_pSysApp->IsRenderingImage()))
        return;
    Update();
    if (m_vSlots.empty())
        return;

    const EyeVec3 vLook(pView->m_afDirection[0], pView->m_afDirection[1], pView->m_afDirection[2]);
    // Orange while nodes are edited one by one, grey in generator edit mode.
    const bool bNodeMode = g_pSysApp != nullptr && g_pSysApp->GetEditMode() >= 1;
    const float afFill[3] = {bNodeMode ? 1.0f : 0.6f, bNodeMode ? 0.55f : 0.6f, bNodeMode ? 0.1f : 0.6f};

    GLint nProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
    glUseProgram(0);
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    // Handles lie on top of the scene.
    glDisable(GL_DEPTH_TEST);
    glLineWidth(3.0f);
    // Arrows first, the narrower arcs over them: an arc that crosses an arrow stays in sight (and the
    // edit tools pick it there).
    for (size_t n = 0; n < 2 * m_vSlots.size(); ++n)
    {
        const size_t i = n % m_vSlots.size();
        const SManipulator& r = GetRecord(i);
        if ((r.m_nKind == 5) != (n < m_vSlots.size()) || (m_fnShown && !m_fnShown(r)))
            continue;
        const std::vector<EyeVec3> vStrip = BuildStrip(r, UnitsPerPixel(r.m_vPosition, *pView) * c_fHandlePixels, vLook);
        if (vStrip.size() < 3)
            continue;
        glColor4f(afFill[0], afFill[1], afFill[2], 1.0f);
        glBegin(GL_TRIANGLE_STRIP);
        for (const EyeVec3& p : vStrip)
            glVertex3f(p.x, p.y, p.z);
        glEnd();
        // Dark grey outline: along the inner points and back along the outer ones (an arrow's outline
        // passes its six points in the order 1, 2, 4, 6, 5, 3).
        glColor4f(0.25f, 0.25f, 0.25f, 1.0f);
        glBegin(GL_LINE_LOOP);
        if (r.m_nKind == 5)
            for (int k : {0, 1, 3, 5, 4, 2})
                glVertex3f(vStrip[static_cast<size_t>(k)].x, vStrip[static_cast<size_t>(k)].y,
                           vStrip[static_cast<size_t>(k)].z);
        else
        {
            for (size_t k = 0; k < vStrip.size(); k += 2)
                glVertex3f(vStrip[k].x, vStrip[k].y, vStrip[k].z);
            for (size_t k = vStrip.size() - 1; k < vStrip.size(); k -= 2)
                glVertex3f(vStrip[k].x, vStrip[k].y, vStrip[k].z);
        }
        glEnd();
    }
    glPopAttrib();
    glUseProgram(static_cast<GLuint>(nProgram));
}
