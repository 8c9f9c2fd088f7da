#include "generators/cage/CageNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/cage/CageRefinement.h"
#include "generators/cap/CapNode.h"
#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"
#include "generators/spine/StartNode.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/NodeServices.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <unordered_map>

namespace
{
const SNodeKindIdentity c_sIdentity = {
    "Cage",
    {0xA5, 0xC6, 0x3C, 0xA6, 0x86, 0xA2, 0xAE, 0x48, 0x9E, 0xFD, 0x0B, 0x12, 0xE2, 0xB8, 0xB3, 0x0F},
    {0xE7, 0x2F, 0x61, 0x03, 0x31, 0xAE, 0xAA, 0x43, 0xB8, 0x87, 0x56, 0x36, 0xB7, 0x17, 0xEB, 0xC3}};

const SNodeKindRegistration s_cRegistration("Cage", "CCageNode", []() -> CNode* { return new CCageNode; });

const SKindRecordRow c_aCageRecordRows[] = {
    {0, "Subdivision:Level", 'I', 'p', 0.0f, 0.0f, 0.0f, 12.0f, nullptr, nullptr, 0, "cgn", {}},
    {1, "Subdivision:Relax", 'R', 'c', 0.25f, 0.0f, 0.0f, 1.0f, nullptr, "Linear growth", 0, "cgn", {}},
};
static_assert(std::size(c_aCageRecordRows) == CCageNode::eRecordCount);

SKindSchema& CageSchema()
{
    return KindSchema<CCageNode>();
}

// Sources of every cage register under this one lock, held for one append.
std::mutex s_cSourceLock;

// Under that lock: for each source, the cages that have listed it (in this pass or among the spare
// sources of their last build), so that a source that is destroyed leaves their lists. Never freed:
// nodes may still go while the program ends.
std::unordered_map<const CNode*, std::vector<CCageNode*>>& SourceCages()
{
    static auto* s_pSourceCages = new std::unordered_map<const CNode*, std::vector<CCageNode*>>;
    return *s_pSourceCages;
}
// The map's size, read without the lock: most destroyed nodes were never a source of any cage.
std::atomic<size_t> s_nListedSources{0};

void ForgetCageSource(CNode* pNode)
{
    if (s_nListedSources.load(std::memory_order_acquire) == 0)
        return;
    std::lock_guard<std::mutex> cLock(s_cSourceLock);
    auto& rMap = SourceCages();
    const auto it = rMap.find(pNode);
    if (it == rMap.end())
        return;
    for (CCageNode* pCage : it->second)
        pCage->DropSource(pNode);
    rMap.erase(it);
    s_nListedSources.store(rMap.size(), std::memory_order_release);
}

// The Tree node's own cage reads its level and relax amount from the Tree generator's properties.
CNode* MakeRootCage(CStartNode* /*pRoot*/, int32_t nLevelRecord, int32_t nRelaxRecord)
{
    CCageNode* pCage = new CCageNode;
    pCage->m_nLevelSource = nLevelRecord;
    pCage->m_nRelaxSource = nRelaxRecord;
    return pCage;
}

void AddSourceToCage(CNode* pCage, CNode* pSource)
{
    if (CCageNode* pCageKind = dynamic_cast<CCageNode*>(pCage))
        pCageKind->AddCageSource(pSource);
}

// Every Tree node made from now on owns a root cage, and cage sources reach their cage.
const bool s_bCageServices = []()
{
    CStartNode::SetSubdivisionNodeFactory(&MakeRootCage);
    g_pfnAddCageSource = &AddSourceToCage;
    g_sNodeServices.m_pfnForgetCageSource = &ForgetCageSource;
    return true;
}();
} // namespace

CCageNode::CCageNode()
{
    m_pDerivedValues = m_aDerivedValues;
    m_nNumDerivedValues = eRecordCount;
    m_aSeedValues.resize(1);
}

CCageNode::~CCageNode()
{
    {
        std::lock_guard<std::mutex> cLock(s_cSourceLock);
        auto& rMap = SourceCages();
        for (auto it = rMap.begin(); it != rMap.end();)
        {
            std::erase(it->second, this);
            it = it->second.empty() ? rMap.erase(it) : std::next(it);
        }
        s_nListedSources.store(rMap.size(), std::memory_order_release);
    }
    // The derived values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    m_nNumDerivedValues = 0;
}

const SNodeKindIdentity& CCageNode::GetIdentity() const
{
    return c_sIdentity;
}

const std::vector<std::string>& CCageNode::GetRandomSeedNames()
{
    return CageSchema().m_vSeedNames;
}

TPropertyRecords& CCageNode::GetPropertyRecords()
{
    return CageSchema().m_vRecords;
}

const std::vector<int32_t>& CCageNode::GetPropertyOrder()
{
    return CageSchema().m_vOrder;
}

TPropertyRecordMap& CCageNode::GetPropertyRecordMap()
{
    return CageSchema().m_mapRecords;
}

uint32_t* CCageNode::GetSeedSlot(int32_t nSeedPosition)
{
    if (nSeedPosition < 0 || static_cast<size_t>(nSeedPosition) >= m_aSeedValues.size())
        return nullptr;
    return &m_aSeedValues[static_cast<size_t>(nSeedPosition)];
}

void CCageNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = CageSchema();
    if (!rSchema.m_vRecords.empty())
        return;
    rSchema.m_vSeedNames.assign({"Random Seeds:Cage"});
    WriteKindRecords(c_aCageRecordRows, std::size(c_aCageRecordRows), eRecordCount, rSchema.m_vRecords);
    rSchema.m_vOrder = {eSubdivisionLevel, eSubdivisionRelax};
    AddKindHelpTexts("CageNode", rSchema.m_vRecords);
    CheckKindSchema(rSchema, eRecordCount, "CageNode", GetName());
}

int32_t CCageNode::GetSubdivisionLevel()
{
    int32_t nLevel = 0;
    if (m_nLevelSource == 0)
        nLevel = m_aDerivedValues[eSubdivisionLevel].GetIntPlusOffset(m_vEdits);
    else if (m_pGenerator != nullptr)
    {
        EyeProperty* pLevel = m_pGenerator->GetPropertyByIndex(static_cast<uint32_t>(m_nLevelSource));
        nLevel = pLevel != nullptr ? pLevel->GetInt() : 0;
    }
    // While a value is dragged in a degraded pass the cage shows its control quads; the full level
    // comes back with the pass after the drag.
    CTreeModel* pModel = GetTreeModel();
    if (pModel != nullptr && pModel->m_sDegradation.m_bDegradedPass && g_pSysApp != nullptr &&
        g_pSysApp->IsDraggingValue())
        return 0;
    return nLevel < 1 ? 0 : nLevel;
}

void CCageNode::AddCageSource(CNode* pSource)
{
    if (pSource == nullptr || !pSource->NeedsPrepass())
        return;
    SCageSource sSource;
    sSource.m_pNode = pSource;
    std::lock_guard<std::mutex> cLock(s_cSourceLock);
    // The first source to register in a pass starts the list over: the sources that do not compute
    // again stay registered and rejoin it before the build.
    if (!m_bSourcesRestarted)
        ResetCage();
    m_vSources.push_back(sSource);
    std::vector<CCageNode*>& rCages = SourceCages()[pSource];
    if (std::find(rCages.begin(), rCages.end(), this) == rCages.end())
        rCages.push_back(this);
    s_nListedSources.store(SourceCages().size(), std::memory_order_release);
}

void CCageNode::DropSource(const CNode* pSource)
{
    std::erase_if(m_vSpareSources, [pSource](const SCageSource& r) { return r.m_pNode == pSource; });
    if (std::erase_if(m_vSources, [pSource](const SCageSource& r) { return r.m_pNode == pSource; }) == 0)
        return;
    ForgetControlMesh();
}

void CCageNode::ForgetControlMesh()
{
    // The control mesh numbers its quads' sources, and its quad records point into their quad lists:
    // it is built anew.
    m_vControlPoints.clear();
    m_vQuadCorners.clear();
    m_vQuadSources.clear();
    m_vQuadRecords.clear();
    m_bRebuildRequested = true;
}

void CCageNode::ResetCage()
{
    // The sources' buffers wait for the same sources' next build. A pass resets a cage twice (its
    // compute and its geometry step) before any source registers: the second keeps the spares.
    if (!m_vSources.empty())
    {
        m_vSpareSources.swap(m_vSources);
        m_vSources.clear();
    }
    ForgetControlMesh();
    m_bHasSkin = false;
    m_bSourcesRestarted = true;
}

void CCageNode::ComputeNode()
{
    m_bValidPosition = false;
    ResetCage();
    if (GetParentNode() != nullptr && ComputeStartFrame(nullptr))
        m_bValidPosition = true;
}

void CCageNode::ComputeGeometry()
{
    ResetCage();
}

void CCageNode::RebuildCage()
{
    // A source stays registered until it is destroyed or stops feeding the cage: the mesh is always
    // built from all of them, whether they computed in this pass or not.
    if (m_bSourcesRestarted)
    {
        std::vector<const CNode*> vRegistered;
        vRegistered.reserve(m_vSources.size());
        for (const SCageSource& rSource : m_vSources)
            vRegistered.push_back(rSource.m_pNode);
        std::sort(vRegistered.begin(), vRegistered.end());
        for (SCageSource& rSpare : m_vSpareSources)
            if (rSpare.m_pNode != nullptr &&
                !std::binary_search(vRegistered.begin(), vRegistered.end(), rSpare.m_pNode) &&
                StillFeedsCage(rSpare.m_pNode, this))
            {
                m_vSources.push_back(std::move(rSpare));
                rSpare = SCageSource();
            }
        std::erase_if(m_vSpareSources, [](const SCageSource& r) { return r.m_pNode == nullptr; });
    }
    else if (std::erase_if(m_vSources,
                           [this](const SCageSource& r) { return !StillFeedsCage(r.m_pNode, this); }) > 0)
        ForgetControlMesh();
    m_bSourcesRestarted = false;
    // A level that changed with no source computing again (the pass after a drag that held it at 0)
    // is built all the same.
    if (!m_bRebuildRequested && !m_vSources.empty() && GetSubdivisionLevel() != m_nBuiltLevel)
        m_bRebuildRequested = true;
    if (m_bRebuildRequested)
        BuildSurface();
}

EyeTexture* CCageNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_cage.tga");
}

CNode* CCageNode::GetCageNode()
{
    return this;
}

bool CCageNode::ComputesBeforeWalk(int32_t /*nPass*/)
{
    return true;
}

float CCageNode::GetCageSize()
{
    return static_cast<float>(m_vQuadCorners.size() / 4);
}

bool CCageNode::AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                            EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                            float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                            bool bFlag)
{
    CNode* pParent = GetParentNode();
    if (!m_bValidPosition || pParent == nullptr)
        return false;
    return pParent->AttachChild(fPercent, fAngle, nAnchorIndex, rvPosition, rmatStartFrame, rmatAttachFrame,
                                rfPathValue, rfRadius, pContext, uiSeedId, pGenerator, bFlag);
}

float CCageNode::GetLength()
{
    return 1.0f;
}

bool CCageNode::IsSelectable(bool bWithAncestors)
{
    if (!m_bValidPosition || m_bRejected || m_bDeleted || IsHiddenOrIsolated())
        return false;
    if (m_pGenerator != nullptr && m_pGenerator->IsHiddenOrIsolated())
        return false;
    if (bWithAncestors)
        for (CNode* pAncestor = GetParentNode(); pAncestor != nullptr; pAncestor = pAncestor->GetParentNode())
            if (!pAncestor->IsSelectable(false))
                return false;
    return true;
}

bool CCageNode::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return true;
    if (pProperty->GetName().find("Forces:") != std::string::npos)
        return false;
    return m_apNodeProperties == nullptr || pProperty != m_apNodeProperties[ePropNumChildren];
}

bool CCageNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                           const TGeneratorProperties& /*vGeneratorProperties*/,
                                           bool /*bDisplay*/)
{
    return pProperty == nullptr || pProperty->GetName().find("Forces:") == std::string::npos;
}

void CCageNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    if (m_bRejected || m_bDeleted)
        return;
    const bool bGeneratorSelected = m_pGenerator != nullptr && m_pGenerator->IsSelected();
    bool bDraw = IsSelected() || bGeneratorSelected;
    if (!bDraw)
    {
        // "Cages" shows every cage while a generator that computes before the walk is selected.
        CTreeModel* pModel = GetTreeModel();
        if (pModel != nullptr && (pModel->m_uiDrawFlags & 0x100000u) != 0)
            for (CGenerator* pGenerator : pModel->m_vComputeOrder)
                if (pGenerator->IsSelected() && pGenerator->IsPrepassGenerator())
                    bDraw = true;
    }
    if (bDraw && !IsHiddenOrIsolated() && !(m_pGenerator != nullptr && m_pGenerator->IsHiddenOrIsolated()))
    {
        glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
        glDisable(GL_LIGHTING);
        glLineWidth(2.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glPolygonOffset(0.0f, -5.0f);
        const size_t nQuads = std::min(m_vQuadCorners.size() / 4, m_vQuadSources.size());
        glBegin(GL_QUADS);
        for (size_t q = 0; q < nQuads; ++q)
        {
            const uint32_t uiSource = m_vQuadSources[q];
            CNode* pSource = uiSource < m_vSources.size() ? m_vSources[uiSource].m_pNode : nullptr;
            const bool bSourceSelected =
                pSource != nullptr && (pSource->IsSelected() || (pSource->GetGenerator() != nullptr &&
                                                                 pSource->GetGenerator()->IsSelected()));
            if (pSource != nullptr && pSource->IsSubdivisionDirty())
                glColor4f(1.0f, bSourceSelected ? 1.0f : 0.0f, 0.0f, 1.0f);
            else if (bSourceSelected)
                glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
            else
                glColor4f(0.9f, 1.0f, 1.0f, 1.0f);
            const int32_t* anCorners = &m_vQuadCorners[4 * q];
            if (std::any_of(anCorners, anCorners + 4,
                            [this](int32_t n)
                            { return n < 0 || static_cast<size_t>(n) >= m_vControlPoints.size(); }))
                continue;
            for (int k = 0; k < 4; ++k)
            {
                const EyeVec3& P = m_vControlPoints[static_cast<size_t>(anCorners[k])];
                glVertex3f(P.x, P.y, P.z);
            }
        }
        glEnd();
        if (m_bErrorPointSet)
        {
            glPointSize(12.0f);
            glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
            glBegin(GL_POINTS);
            glVertex3f(m_vErrorPoint.x, m_vErrorPoint.y, m_vErrorPoint.z);
            glEnd();
        }
        glPopAttrib();
    }
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}
