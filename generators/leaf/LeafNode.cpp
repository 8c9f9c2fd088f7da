// The leaf node's identity, construction, value access, small answers and the size table that ranks
// leaves for the level-of-detail keep test.

#include "generators/leaf/LeafNode.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "generators/common/KindRecords.h"
#include "generators/common/LegacyRows.h"
#include "generators/common/NodeCollections.h"
#include "model/geometry/Skin.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace
{
// Gives the leaf kind its identity, answers the simple questions CNode asks of it, and keeps a
// table of the largest and smallest leaf size per generator. Value reads go through m_aNodeValues
// together with the node's edits, and the base class reaches the same array through a pointer set
// in the constructor. PrepareGeneratorPass must run for a generator before its leaves call
// GetLodBasisData, which otherwise reports an error and returns null. The table is shared by all
// leaves, and each access to it holds one mutex.
const uint8_t c_aLeafClassGuid[16] = {0x12, 0x7B, 0xE9, 0x19, 0x4D, 0x87, 0x6D, 0x4B,
                                      0xBB, 0x26, 0xF6, 0x6D, 0x42, 0x5C, 0x98, 0x30};
const uint8_t c_aLeafGeneratorGuid[16] = {0xDC, 0x32, 0x6D, 0xFF, 0x7C, 0x3D, 0x70, 0x4B,
                                          0xBD, 0x94, 0xB5, 0xD7, 0x65, 0x31, 0x4A, 0x4A};

// Constructed during static initialisation, so the kind is registered without an explicit call.
// The key is the same text that GetClassName returns.
const SNodeKindRegistration s_cLeafRegistration("Leaf", "CLeafNode",
                                                []() -> CNode* { return new CLeafNode; });

// Per leaf generator: (largest, smallest) leaf size, with the model the generator belonged to when it was
// prepared. Written only by PrepareGeneratorPass on the thread that computes the generator before its
// nodes; the workers of the pass only read it. The mutex keeps generators prepared on different threads
// from racing on the map itself.
struct SLodBasisEntry
{
    // Only compared with other addresses and never followed, so an entry may outlive its model.
    const CTreeModel* m_pModel = nullptr;
    std::pair<float, float> m_sSizes;
};
// Callers must hold LodBasisMutex while they use the returned map. Being a local static, it is
// built on first use and does not depend on the initialisation order of other source files.
std::map<const CGenerator*, SLodBasisEntry>& LodBasisTable()
{
    static std::map<const CGenerator*, SLodBasisEntry> s_mapTable;
    return s_mapTable;
}
std::mutex& LodBasisMutex()
{
    static std::mutex s_cMutex;
    return s_cMutex;
}
} // namespace

CLeafNode::CLeafNode()
{
    // The base works on the values through this pointer, so it must refer to the member array for
    // as long as the node lives.
    m_pDerivedValues = m_aNodeValues;
    m_nNumDerivedValues = c_nRecordCount;
}

CLeafNode::~CLeafNode()
{
    // The values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    m_nNumDerivedValues = 0;
    ReleaseSkins();
    m_vSkinSlots.clear();
}

// ---- Identity and creation ----------------------------------------------------------------------------

EyeGuid CLeafNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aLeafClassGuid);
}

std::string CLeafNode::GetClassName() const
{
    return "Leaf";
}

std::string CLeafNode::GetTypeName() const
{
    return "Leaf";
}

EyeGuid CLeafNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aLeafGeneratorGuid);
}

CNode* CLeafNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CLeafNode();
}

CNode** CLeafNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CLeafNode>(nCount);
}

size_t CLeafNode::GetInstanceSize()
{
    return sizeof(CLeafNode);
}

EyeTexture* CLeafNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_leaf.tga");
}

uint32_t* CLeafNode::GetSeedSlot(int32_t nSeedPosition)
{
    // Valid positions are 0 to 2; -1 or 3 gives null, which the caller has to test.
    if (nSeedPosition < 0 || nSeedPosition >= c_nSeedGroupCount)
        return nullptr;
    return &m_aSeedStreams[nSeedPosition];
}

// ---- Small answers ------------------------------------------------------------------------------------

bool CLeafNode::AttachChild(float, float, int32_t, EyeVec3&, EyeMatrix3&, EyeMatrix3&, float&, float&, void*,
                            uint32_t, CGenerator*, bool)
{
    // The reference arguments are left as they came in, so they hold no result after this answer.
    return false;
}

bool CLeafNode::IsSecondaryGeometry()
{
    return true;
}

bool CLeafNode::AvoidsBreakExtensions()
{
    return true;
}

bool CLeafNode::HasWindWizardChoice()
{
    return true;
}

int32_t CLeafNode::GetLodStyle()
{
    return 5;
}

void CLeafNode::DescribeMaterialGroups(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                                       bool /*bWithTexCoords*/) const
{
    CopyLeafTypeRows(pSource, pTarget);
}

void CLeafNode::CollectCollections(std::vector<int32_t>& vCollections)
{
    AppendGeneratorCollections(m_pGenerator, vCollections);
    CNode::CollectCollections(vCollections);
}

// The node's override wins over the type the generator chose. As 0 already means no override, -1
// stands for an explicit choice of cards: with a leaf type of 12, override 0 gives 12, -1 gives 0
// and -3 gives -3.
int32_t CLeafNode::GetMaterialSetIndex(int32_t /*nList*/)
{
    const int32_t o = m_nLeafTypeOverride;
    if (o == 0)
        return m_nLeafType;
    if (o == -1)
        return 0;
    return o;
}

int32_t CLeafNode::GetCardShape()
{
    return eType;
}

int32_t CLeafNode::GetWindWizardCurveRecord()
{
    return eWindScalar;
}

float CLeafNode::GetLeafFactor()
{
    return GetValueFloat(eCullScalar);
}

float CLeafNode::GetLeafSecondFactor()
{
    return GetValueFloat(eSpreadScalar);
}

// Uses the plain row values without variance or node edits. Distances of 2 to 5 give 5 - 2 + 1 =
// 4; a minimum above the maximum gives 1, so the result never drops below 1.
float CLeafNode::GetPlacementMultiplier()
{
    if (m_pGenerator == nullptr)
        return 1.0f;
    const TGeneratorProperties& vProperties = m_pGenerator->GetDerivedProperties();
    auto Value = [&vProperties](int32_t nRecord)
    {
        // A row that is missing, null or not a curve counts as 0.
        if (static_cast<size_t>(nRecord) >= vProperties.size() ||
            vProperties[static_cast<size_t>(nRecord)] == nullptr ||
            !vProperties[static_cast<size_t>(nRecord)]->IsSplineProperty())
            return 0.0f;
        return static_cast<CSplineProperty*>(vProperties[static_cast<size_t>(nRecord)])->m_fValue;
    };
    return std::max(Value(eMaxDistance) - Value(eMinDistance), 0.0f) + 1.0f;
}

void CLeafNode::SetCulled(bool bCulled)
{
    m_bCulled = bCulled;
}

void CLeafNode::GetLeafDimensions(float afDimensions[4], bool bPlaced, bool bFromSkin)
{
    // The skin request takes precedence, and bPlaced is then ignored. A leaf without slots or
    // without a built skin yields four zeros.
    if (bFromSkin)
    {
        const CSkin* pSkin = m_vSkinSlots.empty() ? nullptr : m_vSkinSlots.front().m_pSkin.get();
        if (pSkin != nullptr)
            pSkin->ComputeBoundingSphere(afDimensions);
        else
            afDimensions[0] = afDimensions[1] = afDimensions[2] = afDimensions[3] = 0.0f;
        return;
    }
    const EyeVec3& v = bPlaced ? m_vPlacedPosition : m_vLeafPosition;
    afDimensions[0] = v.x;
    afDimensions[1] = v.y;
    afDimensions[2] = v.z;
    // The radius is an estimate from the card width, so a width of 6 gives 2; it needs no skin and
    // can be asked for before the geometry is built.
    afDimensions[3] = m_fWidth / 3.0f;
}

void CLeafNode::GetLeafDimensions(float afDimensions[4])
{
    GetLeafDimensions(afDimensions, false, false);
}

// ---- Values ----------------------------------------------------------------------------------------------

float CLeafNode::GetValueFloat(int32_t nRecord) const
{
    // The index is not checked here or in the two readers below, so nRecord must lie in 0 to 76.
    return m_aNodeValues[nRecord].GetFloat(m_vEdits);
}

bool CLeafNode::GetValueBool(int32_t nRecord) const
{
    return m_aNodeValues[nRecord].GetBool(m_vEdits);
}

int32_t CLeafNode::GetValueChoice(int32_t nRecord) const
{
    return m_aNodeValues[nRecord].GetIntReplace(m_vEdits);
}

const EyeBezierSpline* CLeafNode::GetProfileCurve(int32_t nRecord) const
{
    const CSplineProperty* pCurve = KindRecordCurve(m_pGenerator, nRecord);
    return pCurve != nullptr ? pCurve->m_pProfileCurve.Get() : nullptr;
}

float CLeafNode::GetCurveValue(int32_t nRecord, float t) const
{
    const EyeBezierSpline* pCurve = GetProfileCurve(nRecord);
    // A result of 1 leaves a value unchanged when it is multiplied by the curve.
    if (pCurve == nullptr)
        return 1.0f;
    return m_aNodeValues[nRecord].EvaluateCurve(std::clamp(t, 0.0f, 1.0f), pCurve, m_vEdits);
}

// ---- Size table of the keep test ----------------------------------------------------------------------

void CLeafNode::PrepareGeneratorPass(CGenerator* pGenerator, const TGeneratorProperties& vGeneratorProperties)
{
    if (pGenerator == nullptr)
        return;
    // The zero pair is stored even when the size row is missing or not a curve, so a prepared
    // generator always has an entry.
    std::pair<float, float> sEntry(0.0f, 0.0f);
    // eSize is record 0, so a vector that is not empty is long enough.
    EyeProperty* pSize = vGeneratorProperties.empty() ? nullptr : vGeneratorProperties[eSize];
    if (pSize != nullptr && pSize->IsSplineProperty())
    {
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pSize);
        const float v = pCurve->m_fValue;
        const float w = std::fabs(pCurve->m_fVariance);
        // A size row without parent curves gets the record's default one. This writes to the
        // generator's own property, and makes the front() call below valid.
        if (pCurve->m_vParentCurves.empty())
        {
            EyeBezierSpline cDefault;
            cDefault.SetPreset(GetPropertyRecords()[eSize].m_nParentCurvePreset);
            pCurve->m_vParentCurves.push_back(cDefault);
        }
        const EyeBezierSpline& rFirst = pCurve->m_vParentCurves.front();
        rFirst.BuildSamples(false);
        // The variance widens the range at both ends. With value 2, variance 0.5 and a curve
        // between 0.25 and 1, the largest size is 2 * 1 + 0.5 = 2.5 and the smallest 2 * 0.25 -
        // 0.5 = 0. The smallest is not clamped and can be negative.
        sEntry.first = v * rFirst.GetMaximum() + w;
        sEntry.second = v * rFirst.GetMinimum() - w;
    }
    CTreeModel* pModel = pGenerator->GetTreeModel();
    // Taken only now, so the curve sampling above does not hold up other threads.
    std::lock_guard<std::mutex> cLock(LodBasisMutex());
    std::map<const CGenerator*, SLodBasisEntry>& rTable = LodBasisTable();
    // Generators deleted from this model are forgotten, so that the table does not grow with every
    // generator ever made and a new generator at a deleted one's address starts from its own entry.
    if (pModel != nullptr)
        for (auto it = rTable.begin(); it != rTable.end();)
        {
            // Entries of other models are left alone, since their generators are not in this list.
            // The generator being prepared is spared even if the model does not list it.
            if (it->second.m_pModel == pModel && it->first != pGenerator &&
                std::find(pModel->m_vGenerators.begin(), pModel->m_vGenerators.end(), it->first) ==
                    pModel->m_vGenerators.end())
                it = rTable.erase(it);
            else
                ++it;
        }
    rTable[pGenerator] = SLodBasisEntry{pModel, sEntry};
}

// The pointer is used after the lock is released. That works because std::map keeps its elements
// in place while others are added or erased; it stays valid until this generator's own entry is
// erased.
const std::pair<float, float>* CLeafNode::GetLodBasisData(CGenerator* pGenerator)
{
    {
        std::lock_guard<std::mutex> cLock(LodBasisMutex());
        const auto it = LodBasisTable().find(pGenerator);
        if (it != LodBasisTable().end())
            return &it->second.m_sSizes;
    }
    // Reached with the mutex already released, so printing does not block the other users of the
    // table.
    EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - %s]Failed to find LOD basis data for generator '%s'.\n",
              GetName().c_str(), pGenerator != nullptr ? pGenerator->GetName().c_str() : "");
    return nullptr;
}

bool CLeafNode::HasLodBasis(const CGenerator* pGenerator)
{
    std::lock_guard<std::mutex> cLock(LodBasisMutex());
    return LodBasisTable().count(pGenerator) != 0;
}

void CLeafNode::ForgetGenerator(const CGenerator* pGenerator)
{
    std::lock_guard<std::mutex> cLock(LodBasisMutex());
    // The generator serves only as a key and is not followed, so this can be called while it is
    // being destroyed. Erasing a key that has no entry does nothing.
    LodBasisTable().erase(pGenerator);
}
