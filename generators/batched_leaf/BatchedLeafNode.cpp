// The batched-leaf node's identity, construction, small kind answers and value access.

#include "generators/batched_leaf/BatchedLeafNode.h"

#include "assets/Assets.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/MeshInfo.h"
#include "generators/common/KindRecords.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>

namespace
{
// Four 32-bit little-endian words 0x6C8E8170, 0x43899CE2, 0x31D7D4BA, 0xA8A33D3A.
const uint8_t c_aBatchedLeafGuid[16] = {0x70, 0x81, 0x8E, 0x6C, 0xE2, 0x9C, 0x89, 0x43,
                                        0xBA, 0xD4, 0xD7, 0x31, 0x3A, 0x3D, 0xA3, 0xA8};

// Nothing else here refers to this object: its constructor runs during static initialization and
// hands over the two names with a function that creates a node.
const SNodeKindRegistration s_cBatchedLeafRegistration("BatchedLeaf", "CBatchedLeafNode",
                                                       []() -> CNode* { return new CBatchedLeafNode; });
} // namespace

SBatchedLeafSet::SBatchedLeafSet() : m_sFrontBatch(1024, 1024), m_sBackBatch(1024, 1024)
{
    m_sBounds.SetEmpty();
}

int32_t CBatchedLeafNode::BatchesPerThread(int32_t nThreads)
{
    // Rounds 12 / nThreads up, so that all threads together cover at least 12 batches. Five
    // threads give 2, and 10 is short of 12, so the answer is 3; 16 threads give 0, raised to 1.
    // The lower limit of one thread prevents a division by zero.
    nThreads = std::max(nThreads, 1);
    int32_t c = 12 / nThreads;
    if (c * nThreads < 12)
        ++c;
    return c;
}

CBatchedLeafNode::CBatchedLeafNode()
{
    SRandomStream stream = 0;
    // A new node has exactly one seed stream, so at first GetSeedSlot answers only for position 0.
    m_vSeedStreams.assign(1, ReduceSeed(stream, 0));
    // The general value pointer and count are directed at this node's own records; the destructor
    // resets both.
    m_pDerivedValues = m_aNodeValues;
    m_nNumDerivedValues = c_nRecordCount;
}

CBatchedLeafNode::~CBatchedLeafNode()
{
    // The GPU batches free their buffer objects: the context must be current.
    if (g_pSysApp != nullptr && !m_vBatches.empty())
        g_pSysApp->MakeGLContextCurrent();
    // Cleared here and not left to the member's own destruction, so that the buffers are freed
    // right after the context was made current.
    m_vBatches.clear();
    // Destructors that run after this body then find no values to look at.
    m_pDerivedValues = nullptr;
    m_nNumDerivedValues = 0;
}

// ---- Identity and creation ------------------------------------------------------------------------

EyeGuid CBatchedLeafNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aBatchedLeafGuid);
}

std::string CBatchedLeafNode::GetClassName() const
{
    return "BatchedLeaf";
}

std::string CBatchedLeafNode::GetTypeName() const
{
    return "Batched leaf";
}

EyeGuid CBatchedLeafNode::GetKindGuid() const
{
    // The kind and the class share one GUID.
    return EyeGuid::FromBytes(c_aBatchedLeafGuid);
}

void CBatchedLeafNode::GetKindColor(float afColor[4], const TGeneratorProperties* /*pGeneratorProperties*/)
{
    // 8-bit colour parts scaled to the range 0 to 1, about 0.19, 0.62 and 0.38, opaque. The
    // properties are ignored, so the colour is the same for every generator.
    afColor[0] = 48.0f / 255.0f;
    afColor[1] = 159.0f / 255.0f;
    afColor[2] = 98.0f / 255.0f;
    afColor[3] = 1.0f;
}

CNode* CBatchedLeafNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    // Both arguments are ignored; the new node is not yet tied to a generator here.
    return new CBatchedLeafNode();
}

CNode** CBatchedLeafNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CBatchedLeafNode>(nCount);
}

size_t CBatchedLeafNode::GetInstanceSize()
{
    return sizeof(CBatchedLeafNode);
}

EyeTexture* CBatchedLeafNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_leaf_batch.tga");
}

uint32_t* CBatchedLeafNode::GetSeedSlot(int32_t nSeedPosition)
{
    // Positions outside the list give null, which callers must expect. The address returned points
    // into the vector and becomes stale if the vector is reallocated.
    if (nSeedPosition < 0 || static_cast<size_t>(nSeedPosition) >= m_vSeedStreams.size())
        return nullptr;
    return &m_vSeedStreams[static_cast<size_t>(nSeedPosition)];
}

// ---- Small kind answers ------------------------------------------------------------------------------

void CBatchedLeafNode::Compute()
{
    // A change invalidates the whole node; a changed record that shapes the rows also rebuilds the
    // property bar of the selected node.
    ComputeWithRecordEffects();
}

bool CBatchedLeafNode::AttachChild(float, float, int32_t, EyeVec3&, EyeMatrix3&, EyeMatrix3&, float&, float&,
                                   void*, uint32_t, CGenerator*, bool)
{
    // Reports success without writing to the reference arguments, so position, matrices and the
    // float values keep what the caller put in them.
    return true;
}

bool CBatchedLeafNode::UsesCollections()
{
    return false;
}

bool CBatchedLeafNode::IsSecondaryGeometry()
{
    return true;
}

bool CBatchedLeafNode::AcceptsChildGenerators()
{
    return true;
}

bool CBatchedLeafNode::AvoidsBreakExtensions()
{
    return true;
}

bool CBatchedLeafNode::HasWindWizardChoice()
{
    return true;
}

bool CBatchedLeafNode::IsLeafLike()
{
    return true;
}

// Saving and loading are both empty, so they agree with each other; data added to one needs its
// counterpart in the other.
void CBatchedLeafNode::Save(EyeMasterXMLInterface* /*pXml*/) {}

void CBatchedLeafNode::Load(EyeMasterXMLInterface* /*pXml*/) {}

bool CBatchedLeafNode::IsBatched()
{
    return true;
}

// ---- Values --------------------------------------------------------------------------------------------

CSplineProperty* CBatchedLeafNode::GetCurveProperty(int32_t nRecord) const
{
    return KindRecordCurve(m_pGenerator, nRecord);
}

const EyeBezierSpline* CBatchedLeafNode::GetProfileCurve(int32_t nRecord) const
{
    const CSplineProperty* pCurve = GetCurveProperty(nRecord);
    // Null when the record has no curve property, so callers must test the result before using the
    // curve.
    return pCurve != nullptr ? pCurve->m_pProfileCurve.Get() : nullptr;
}

float CBatchedLeafNode::GetPlainFloat(int32_t nRecord) const
{
    // Curve records answer with the property's plain value and leave its profile curve out. Other
    // records go through the generator's property list below.
    if (const CSplineProperty* pCurve = GetCurveProperty(nRecord))
        return pCurve->m_fValue;
    if (m_pGenerator == nullptr)
        return 0.0f;
    const std::vector<EyeProperty*>& vProperties = m_pGenerator->GetDerivedProperties();
    // The negative test comes before the cast, and both index tests before the entry is read. With
    // 10 properties, record 9 is the last one read and record 10 gives 0. A result of 0 can
    // therefore mean a missing property as well as a stored zero.
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vProperties.size() ||
        vProperties[static_cast<size_t>(nRecord)] == nullptr)
        return 0.0f;
    return static_cast<float>(vProperties[static_cast<size_t>(nRecord)]->GetReal());
}

int32_t CBatchedLeafNode::GetPlainInt(int32_t nRecord) const
{
    // Unlike GetPlainFloat this does not look for a curve property first; the record number
    // indexes the property list directly.
    if (m_pGenerator == nullptr)
        return 0;
    const std::vector<EyeProperty*>& vProperties = m_pGenerator->GetDerivedProperties();
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vProperties.size() ||
        vProperties[static_cast<size_t>(nRecord)] == nullptr)
        return 0;
    return vProperties[static_cast<size_t>(nRecord)]->GetInt();
}

bool CBatchedLeafNode::GetPlainBool(int32_t nRecord) const
{
    // A missing generator, a record outside the list and an empty entry all read as false, the
    // same as a switch that is off.
    if (m_pGenerator == nullptr)
        return false;
    const std::vector<EyeProperty*>& vProperties = m_pGenerator->GetDerivedProperties();
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vProperties.size() ||
        vProperties[static_cast<size_t>(nRecord)] == nullptr)
        return false;
    return vProperties[static_cast<size_t>(nRecord)]->GetBool();
}

// A stored 1 gives group 2 and any other value gives group 1. A node without a generator reads 0
// and so lands in group 1.
int32_t CBatchedLeafNode::GetWindGroup() const
{
    // The visible "Wind:VFX:Group" row is the user's choice; the plain "Wind:Group" row is always hidden.
    return GetPlainInt(eWindVfxGroup) == 1 ? 2 : 1;
}

const SMeshInfo* CBatchedLeafNode::FindMesh(int32_t nMeshId) const
{
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr)
        return nullptr;
    // The id -3 stands for a mesh held by the model itself. It is answered before the assets are
    // asked for, so it works even when there are none. The pointer leads into the model, and the
    // caller must not delete it.
    if (nMeshId == -3)
        return &pModel->m_sLeafMeshUp;
    CAssets* pAssets = pModel->GetAssets();
    // Every other id, negative ones included, is passed on to the assets.
    return pAssets != nullptr ? pAssets->GetMeshInfo(nMeshId) : nullptr;
}

CGenerator* CBatchedLeafNode::FindParentGenerator() const
{
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr || m_pGenerator == nullptr)
        return nullptr;
    std::vector<CGenerator*> vParents;
    pModel->GetParents(m_pGenerator, vParents);
    // Only a single parent that already has nodes counts. No parent, two parents or a parent
    // without nodes all give null, so a caller that gets a generator can rely on its node list not
    // being empty at that moment.
    if (vParents.size() != 1 || vParents.front() == nullptr || vParents.front()->GetNodes().empty())
        return nullptr;
    return vParents.front();
}
