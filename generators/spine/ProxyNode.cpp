// The proxy node: schema and identity, placement with its own rotation and sink, the spike or mesh
// placeholder and its collision sphere, culling, drawing, manipulators, the model-file record and the
// instances it hands to the world-building export.

#include "generators/spine/ProxyNode.h"

#include "assets/Assets.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"
#include "generators/common/Manipulator.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <numbers>

namespace
{
const uint8_t c_aProxyClassGuid[16] = {0xA5, 0xC6, 0x3C, 0xA6, 0x86, 0xA2, 0xAE, 0x48,
                                       0x9E, 0xFD, 0x0B, 0x12, 0xE2, 0xB8, 0xB3, 0x0F};
const uint8_t c_aProxyKindGuid[16] = {0xE7, 0x2F, 0x61, 0x03, 0x31, 0xAE, 0xAA, 0x43,
                                      0xB8, 0x87, 0x56, 0x36, 0xB7, 0x17, 0xEB, 0xC3};

// A static at namespace scope, so its constructor runs during static initialization. The lambda
// gives the registration a way to make a default-constructed node without knowing the class.
const SNodeKindRegistration s_cProxyRegistration("Proxy", "CProxyNode",
                                                 []() -> CNode* { return new CProxyNode; });

constexpr float c_fProxyMax = FLT_MAX;

// The leading number of each row equals its ERecord value, and the code below indexes both the
// records and m_aDerivedValues with that enum. Inserting a row therefore means updating the enum,
// this table and c_anProxyOrder together.
const SKindRecordRow c_aProxyRecordRows[] = {
    {0, "Geometry:Spike height", 'R', 'p', 20.0f, 0.0f, 0.0f, c_fProxyMax, nullptr, nullptr, 0, "gn", {}},
    {1, "Geometry:Spike radius", 'R', 'p', 1.0f, 0.0f, 0.0f, c_fProxyMax, nullptr, nullptr, 0, "gn", {}},
    {2, "Geometry:Mesh", 'I', 'w', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, 0, "gn", {}},
    {3, "Rotation:Up", 'R', 'c', 0.0f, 0.5f, 0.0f, c_fProxyMax, "Max", nullptr, 0, "cg", {}},
    {4, "Rotation:Out", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fProxyMax, "Max", nullptr, 0, "cg", {}},
    {5, "Rotation:Right", 'R', 'c', 0.0f, 0.0f, 0.0f, c_fProxyMax, "Max", nullptr, 0, "cg", {}},
    {6, "Collision:Global scale", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fProxyMax, "Max", nullptr, 0, "cg", {}},
    {7, "Collision:Self scale", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fProxyMax, "Max", nullptr, 0, "cg", {}},
    {8, "Collision:Weight scale", 'R', 'c', 1.0f, 0.0f, 0.0f, c_fProxyMax, "Max", nullptr, 0, "cg", {}},
    {9, "Collision:Allow", 'B', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, 0, "cg", {}},
};
// Compares the counts only; two swapped rows would still compile, and GetValueFloat would then
// read one setting under the other's name.
static_assert(std::size(c_aProxyRecordRows) == CProxyNode::eRecordCount);

// A permutation of the record numbers: rotation first, then geometry, then collision with Allow
// (9) ahead of its three scales. The array size is fixed by eRecordCount, so a forgotten entry
// still compiles and is filled with 0, which would list record 0 twice.
const int32_t c_anProxyOrder[CProxyNode::eRecordCount] = {3, 4, 5, 0, 1, 2, 9, 6, 7, 8};

// The one schema object of this kind. The getters below return references into it, so a change
// made through one of them is seen by every proxy node.
SKindSchema& ProxySchema()
{
    return KindSchema<CProxyNode>();
}

// A vertex with the skin defaults and its side record reset.
void ResetSkinVertex(CSkin& rSkin, uint32_t i)
{
    // The two arrays run in parallel and i is not checked here, so BuildSpike and BuildMesh resize
    // the skin's vertices before they call this.
    rSkin.m_pVertices[i] = SSkinVertex();
    rSkin.m_pVertexExtras[i].Reset();
}
} // namespace

// ---- Construction and identity ---------------------------------------------------------------------

CProxyNode::CProxyNode()
{
    // The base class reaches the kind's values through this pointer and count, so both must
    // describe m_aDerivedValues exactly.
    m_pDerivedValues = m_aDerivedValues;
    m_nNumDerivedValues = eRecordCount;
    // One seed value, matching the single name that BuildPropertyRecords assigns.
    m_aSeedValues.resize(1);
}

CProxyNode::~CProxyNode()
{
    // m_aDerivedValues is destroyed before the base destructor runs. Clearing the pointer and the
    // count keeps the base from reaching values that no longer exist.
    m_pDerivedValues = nullptr;
    m_nNumDerivedValues = 0;
}

EyeGuid CProxyNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aProxyClassGuid);
}

std::string CProxyNode::GetClassName() const
{
    return "Proxy";
}

std::string CProxyNode::GetTypeName() const
{
    return "Proxy";
}

EyeGuid CProxyNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aProxyKindGuid);
}

CNode* CProxyNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CProxyNode();
}

CNode** CProxyNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CProxyNode>(nCount);
}

size_t CProxyNode::GetInstanceSize()
{
    return sizeof(CProxyNode);
}

EyeTexture* CProxyNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_proxy.tga");
}

const std::vector<std::string>& CProxyNode::GetRandomSeedNames()
{
    return ProxySchema().m_vSeedNames;
}

TPropertyRecords& CProxyNode::GetPropertyRecords()
{
    return ProxySchema().m_vRecords;
}

const std::vector<int32_t>& CProxyNode::GetPropertyOrder()
{
    return ProxySchema().m_vOrder;
}

TPropertyRecordMap& CProxyNode::GetPropertyRecordMap()
{
    return ProxySchema().m_mapRecords;
}

// Returns a pointer into m_aSeedValues, or null for a position out of range: with one seed, 0
// gives a slot while -1 and 1 give null. The pointer holds only until the vector is resized.
uint32_t* CProxyNode::GetSeedSlot(int32_t nSeedPosition)
{
    if (nSeedPosition < 0 || static_cast<size_t>(nSeedPosition) >= m_aSeedValues.size())
        return nullptr;
    return &m_aSeedValues[static_cast<size_t>(nSeedPosition)];
}

void CProxyNode::BuildPropertyRecords()
{
    SKindSchema& rSchema = ProxySchema();
    // A filled record list means an earlier call has already built the shared schema, so later
    // calls leave it untouched.
    if (!rSchema.m_vRecords.empty())
        return;
    rSchema.m_vSeedNames.assign({"Random Seeds:Skin"});
    // Must come before the mesh record is adjusted, since m_vRecords is empty until this call and
    // eMesh would index past its end.
    WriteKindRecords(c_aProxyRecordRows, std::size(c_aProxyRecordRows), eRecordCount, rSchema.m_vRecords);
    // The geometry column offers the spike (value 0) and the mesh assets, no cards or simple leaves.
    SPropertyRecord& rMesh = rSchema.m_vRecords[eMesh];
    rMesh.m_bCardsChoice = false;
    rMesh.m_bSimpleLeafChoice = false;
    rSchema.m_vOrder.assign(std::begin(c_anProxyOrder), std::end(c_anProxyOrder));
    AddKindHelpTexts("ProxyNode", rSchema.m_vRecords);
    // Comes last so that the check sees the finished records, order and seed names.
    CheckKindSchema(rSchema, eRecordCount, "ProxyNode", GetName());
}

// Each tab pairs a label with the text that starts its property names, such as "Rotation:" for
// "Rotation:Up". The "Gen" tab appears only when there is an application object and its edit mode
// is below 1.
void CProxyNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                                 const std::vector<EyeProperty*>* /*pContext*/)
{
    vTabs.clear();
    if (g_pSysApp != nullptr && g_pSysApp->GetEditMode() < 1)
        vTabs.push_back({"Gen", "Generation:", "", ""});
    vTabs.push_back({"Orientation", "Rotation:", "", ""});
    vTabs.push_back({"Skin", "Geometry:", "", ""});
    vTabs.push_back({"Collision", "Collision", "", ""});
}

// The mesh record carries two integers: its derived value is the material id used for drawing, and
// m_nAssetSlotValue is the geometry id. This pair of methods handles the geometry id, for row 0
// only; other rows are ignored on write and read as 0.
void CProxyNode::SetSecondValueByRow(int32_t nRow, int32_t nValue)
{
    if (nRow == 0)
        m_nAssetSlotValue = nValue;
}

int32_t CProxyNode::GetSecondValueByRow(int32_t nRow)
{
    return nRow == 0 ? m_nAssetSlotValue : 0;
}

// The per-node counterpart of the row value: it writes m_nAltOffset, which GetGeometryChoice
// weighs against the list's choice. Only position 0 exists here.
void CProxyNode::SetSecondValue(int32_t nPosition, int32_t nValue)
{
    if (nPosition == 0)
        m_nAltOffset = nValue;
}

int32_t CProxyNode::GetSecondValue(int32_t nPosition)
{
    return nPosition == 0 ? m_nAltOffset : 0;
}

// Zero stands for "no override", so a node that overrides the list with the spike has to store a
// nonzero value. Positions other than 0 always count as empty.
bool CProxyNode::IsSecondValueEmpty(int32_t nPosition)
{
    return nPosition != 0 || m_nAltOffset == 0;
}

bool CProxyNode::IsPropertyVisible(EyeProperty* pProperty)
{
    // The two null tests come first so that the property array is not indexed before it exists;
    // until then every property counts as visible.
    return m_apNodeProperties == nullptr || pProperty == nullptr ||
           pProperty != m_apNodeProperties[ePropNumChildren];
}

int32_t CProxyNode::GetGeometryChoice() const
{
    return ResolveIntOverride(m_nAssetSlotValue, m_nAltOffset);
}

float CProxyNode::GetValueFloat(int32_t nRecord) const
{
    // nRecord is not range-checked, so callers pass ERecord values below eRecordCount.
    return m_aDerivedValues[nRecord].GetFloat(m_vEdits);
}

// ---- Persistence ------------------------------------------------------------------------------------------

void CProxyNode::Save(EyeMasterXMLInterface* pXml)
{
    // Load reads a missing entry as 0, so leaving out a zero override loses nothing.
    if (pXml != nullptr && m_nAltOffset != 0)
        pXml->WriteInt("AltOffset", m_nAltOffset);
    CNode::Save(pXml);
}

void CProxyNode::Load(EyeMasterXMLInterface* pXml)
{
    CNode::Load(pXml);
    if (pXml != nullptr)
        m_nAltOffset = pXml->ReadInt("AltOffset", 0);
    // Comes after both reads, so the node is marked for recomputing with the loaded values and the
    // loaded override in place.
    Invalidate();
}

// ---- Compute and geometry ---------------------------------------------------------------------------------

void CProxyNode::ComputeNode()
{
    // A legacy kind: every compute asks the user to upgrade the generator.
    AddMessage(103);
    // Both flags are dropped first, so a compute that stops early cannot leave the node looking
    // placed or built from the previous run.
    m_bValidPosition = false;
    m_bHasSkin = false;
    if (!ComputeStartFrame(nullptr))
    {
        m_bValidPosition = false;
        // Without a start frame the old placeholder has no place to stand. The skin is emptied
        // before the bounds are stored, so that the box no longer covers the former position.
        m_cProxySkin.Reset();
        m_bHasSkin = false;
        StoreSkinBounds();
        return;
    }
    // Full turns about the local Z, Y and X axes, in that order.
    EyeMatrix3 R;
    // The values are fractions of a turn: 0.25 gives 90 degrees and 1.0 comes back to the start.
    // The three rotations do not commute, so changing their order would turn existing proxies
    // differently.
    R.RotateZ(360.0f * GetValueFloat(eRotationUp));
    R.RotateY(360.0f * GetValueFloat(eRotationOut));
    R.RotateX(360.0f * GetValueFloat(eRotationRight));
    m_matStartFrame = m_matStartFrame.Multiply(R);
    // Uses row 2 of the frame after the rotation, so a tilted proxy sinks along its own axis and
    // not along the parent's. With that axis at (0, 0, 1) and a sink of 2, a start at z = 10 moves
    // to z = 8.
    m_vecStart -= m_matStartFrame.GetRow(2) * GetEffectiveSink();
    m_bValidPosition = true;
    StoreSkinBounds();
}

void CProxyNode::ComputeGeometry()
{
    // Stays false unless BuildProxyGeometry runs to its end and sets it. A node without a valid
    // position gets radius 0, so its collision sphere has no extent.
    m_bHasSkin = false;
    if (m_bValidPosition)
        BuildProxyGeometry();
    else
        m_fProxyRadius = 0.0f;
    StoreSkinBounds();
}

// Copies the skin's extent into the node's bounding box. It has to follow any change of the skin,
// because UploadGeometry hands this stored box on with the skin.
void CProxyNode::StoreSkinBounds()
{
    EyeBounds cBox;
    m_cProxySkin.ComputeBounds(cBox);
    SetBoundingBox(cBox);
}

void CProxyNode::BuildProxyGeometry()
{
    // The size scalar applies to both spike measures: a height of 20 at scalar 0.5 gives 10. They
    // are set even when a mesh is chosen, because GetLength and the debug lines use the height and
    // BuildSpike is the fallback.
    const float fScalar = GetSizeScalar();
    m_fSpikeHeight = GetValueFloat(eSpikeHeight) * fScalar;
    m_fSpikeRadius = GetValueFloat(eSpikeRadius) * fScalar;
    const int32_t g = GetGeometryChoice();
    // BuildMesh is tried only for a nonzero choice, and its false result leads to the spike, so a
    // skin exists after this line either way.
    if (g == 0 || !BuildMesh(g))
        BuildSpike();

    EyeBounds cBox;
    m_cProxySkin.ComputeBounds(cBox);
    // An invalid box is replaced by the single point m_vecStart, which makes every corner distance
    // below 0.
    if (!cBox.IsValid())
        cBox = EyeBounds(m_vecStart, m_vecStart);
    m_fGlobalScale = GetValueFloat(eCollisionGlobalScale);
    float d = 0.0f;
    // For a chosen spike the sphere follows the spike's radius and ignores its height: height 20
    // and radius 1 give d = 1. Any other choice uses the farthest box corner, including a mesh
    // that could not be built and left a spike in the skin.
    if (g == 0)
        d = m_fSpikeRadius;
    else
        for (int c = 0; c < 8; ++c)
        {
            // The bits of c pick the max or min side for x, y and z, so 0 to 7 visit each corner
            // once. For c = 5 the corner is max x, min y, max z.
            const EyeVec3 vCorner((c & 1) ? cBox.vMax.x : cBox.vMin.x, (c & 2) ? cBox.vMax.y : cBox.vMin.y,
                                  (c & 4) ? cBox.vMax.z : cBox.vMin.z);
            d = std::max(d, (vCorner - m_vecStart).Length());
        }
    m_fProxyRadius = m_fGlobalScale * d;
    m_fProxyWeight = GetValueFloat(eCollisionWeightScale);
    m_bHasSkin = true;
}

// Writes three base vertices around the start and a tip along row 2 of the frame. It reads
// m_fSpikeHeight and m_fSpikeRadius, so BuildProxyGeometry must have set them first.
void CProxyNode::BuildSpike()
{
    const EyeMatrix3& F = m_matStartFrame;
    const EyeVec3 P = m_vecStart;
    m_cProxySkin.ResizeVertices(4);
    m_cProxySkin.SetAnchor(EyeVec3(), false);
    for (uint32_t i = 0; i < 3; ++i)
    {
        ResetSkinVertex(m_cProxySkin, i);
        // The angles are 0, -120 and -240 degrees. At radius 1 the base points lie at (1, 0),
        // (-0.5, -0.87) and (-0.5, 0.87) along frame rows 0 and 1.
        const double dTheta = (static_cast<double>(i) / 3.0) * (-2.0 * std::numbers::pi);
        const float c = static_cast<float>(std::cos(dTheta));
        const float s = static_cast<float>(std::sin(dTheta));
        const EyeVec3 vOut = F.GetRow(0) * c + F.GetRow(1) * s;
        SSkinVertex& rVertex = m_cProxySkin.m_pVertices[i];
        rVertex.m_vPosition = P + vOut * m_fSpikeRadius;
        rVertex.m_vNormal = vOut;
        rVertex.m_vTexCoords = EyeVec2(c, s);
    }
    ResetSkinVertex(m_cProxySkin, 3);
    SSkinVertex& rTip = m_cProxySkin.m_pVertices[3];
    rTip.m_vPosition = P + F.GetRow(2) * m_fSpikeHeight;
    rTip.m_vNormal = F.GetRow(2);
    rTip.m_vTexCoords = EyeVec2(0.5f, 0.5f);
    // Three side triangles that share the tip, vertex 3; the base is left open. Reordering the
    // indices within a triangle can flip the way it faces.
    static const uint32_t c_auiSpike[9] = {0, 3, 1, 1, 3, 2, 2, 3, 0};
    m_cProxySkin.ResizeTriangleIndices(9);
    std::copy(std::begin(c_auiSpike), std::end(c_auiSpike), m_cProxySkin.m_pIndices);
}

bool CProxyNode::BuildMesh(int32_t nMeshId)
{
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    SMeshInfo* pInfo = pAssets != nullptr ? pAssets->GetMeshInfo(nMeshId) : nullptr;
    // All tests come before the first change to the skin, so a false return leaves it as it was
    // and BuildSpike can take over.
    if (pInfo == nullptr || pInfo->m_vLods.empty() || pInfo->m_vLods.front().m_vIndices.empty())
        return false;
    const SMeshData& D = pInfo->m_vLods.front();
    // Indices that name no vertex would read outside the skin: such a mesh gives the spike.
    const uint32_t uiVertices = static_cast<uint32_t>(D.m_vVertices.size());
    if (std::any_of(D.m_vIndices.begin(), D.m_vIndices.end(),
                    [uiVertices](uint32_t i) { return i >= uiVertices; }))
        return false;
    // Combines the node's size with the asset's own scale: 2 and 0.5 give 1. It applies to
    // positions only; normals, binormals and tangents are just turned by the frame, so their
    // length does not depend on the size.
    const float k = GetSizeScalar() * pInfo->m_fScale;
    const EyeMatrix3& F = m_matStartFrame;
    const EyeVec3 P = m_vecStart;
    m_cProxySkin.ResizeVertices(uiVertices);
    m_cProxySkin.ResizeTriangleIndices(static_cast<uint32_t>(D.m_vIndices.size()));
    std::copy(D.m_vIndices.begin(), D.m_vIndices.end(), m_cProxySkin.m_pIndices);
    m_cProxySkin.SetAnchor(EyeVec3(), false);
    for (uint32_t i = 0; i < uiVertices; ++i)
    {
        ResetSkinVertex(m_cProxySkin, i);
        const SMeshVertex& rSource = D.m_vVertices[i];
        SSkinVertex& rVertex = m_cProxySkin.m_pVertices[i];
        rVertex.m_vPosition = F.TransformVector(rSource.m_vPosition * k) + P;
        rVertex.m_vNormal = F.TransformVector(rSource.m_vNormal);
        rVertex.m_vBinormal = F.TransformVector(rSource.m_vBinormal);
        rVertex.m_vTangent = F.TransformVector(rSource.m_vTangent);
        rVertex.m_vTexCoords = rSource.m_vTexCoords;
        // Clears x and keeps the y that ResetSkinVertex left as the default.
        rVertex.m_vWindExtraXY = EyeVec2(0.0f, rVertex.m_vWindExtraXY.y);
        std::fill(std::begin(rVertex.m_sBranchWind.m_afWords), std::end(rVertex.m_sBranchWind.m_afWords),
                  0.0f);
        SSkinVertexExtra& rExtra = m_cProxySkin.m_pVertexExtras[i];
        rExtra.m_vAmbientOcclusion = {0.0f, 0.0f, 0.0f, 1.0f};
        rExtra.m_uiBoneId = 0;
        rExtra.m_vSpineRange = EyeVec2(0.0f, 0.0f);
    }
    return true;
}

// Refuses every attachment and leaves the output references untouched, which is how the kind stays
// without children placed along it.
bool CProxyNode::AttachChild(float, float, int32_t, EyeVec3&, EyeMatrix3&, EyeMatrix3&, float&, float&, void*,
                             uint32_t, CGenerator*, bool)
{
    return false;
}

// The scaled spike height, also when a mesh is drawn; 0 until BuildProxyGeometry has run for the
// first time.
float CProxyNode::GetLength()
{
    return m_fSpikeHeight;
}

// ---- Proxy culling ----------------------------------------------------------------------------------------

bool CProxyNode::HasProxyGeometry()
{
    return true;
}

float CProxyNode::GetProxyFirstValue()
{
    return m_fProxyRadius;
}

float CProxyNode::GetProxySecondValue()
{
    return m_fProxyWeight;
}

void CProxyNode::SetCulled(bool bCulled)
{
    // With "Collision:Allow" off the flag becomes false whatever the caller asks, so a call also
    // clears an earlier cull.
    m_bCulled = bCulled && m_aDerivedValues[eCollisionAllow].GetBool(m_vEdits);
}

bool CProxyNode::IsSecondaryGeometry()
{
    return true;
}

// The node's own state and its generator's are tested first. The climb to the root happens only on
// request, and one ancestor that does not count as placed is enough to refuse.
bool CProxyNode::IsSelectable(bool bWithAncestors)
{
    if (!m_bValidPosition || m_bDeleted || m_bExcluded || m_bCulled || IsHidden())
        return false;
    if (m_pGenerator != nullptr && m_pGenerator->IsHidden())
        return false;
    if (bWithAncestors)
        for (CNode* pAncestor = GetParentNode(); pAncestor != nullptr; pAncestor = pAncestor->GetParentNode())
            if (!pAncestor->CountsAsPlaced())
                return false;
    return true;
}

// ---- Drawing and manipulators
// -------------------------------------------------------------------------------

void CProxyNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                                bool bForce)
{
    // A forced call skips only this test; the ones below still apply.
    if (m_bGeometryUploaded && !bForce)
        return;
    if (m_bDeleted || m_bExcluded || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown)
        return;
    // Spreads the nodes over buckets by index: with 4 buckets, node 6 belongs to bucket 2. A count
    // of 0 means no split, and testing it first also avoids a division by zero.
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (IsHidden() || m_bCulled || m_pGenerator == nullptr || m_pGenerator->IsHidden())
        return;
    m_cProxySkin.SetBounds(GetBoundingBox());
    // The batch gets the mesh record's derived value, which is the material id; the geometry
    // choice is already contained in the skin.
    const uint32_t uiMaterial = static_cast<uint32_t>(m_aDerivedValues[eMesh].GetIntOverride(m_vEdits));
    m_pGenerator->AddToGeometryBatch(eGeometryProxy, static_cast<uint32_t>(nNodeIndex), eMesh, nRow, nBucket,
                                     uiMaterial, &m_cProxySkin, 1, 0, 0);
    // Set only after the hand-over, so a node that returned early above is tried again on the next
    // call.
    m_bGeometryUploaded = true;
}

void CProxyNode::CollectSkins(int32_t /*nLod*/, std::vector<CSkin*>& vSkins, bool bIncludeHidden)
{
    // These states leave the skin out even with bIncludeHidden, which lifts only the hidden tests
    // below.
    if (m_bDeleted || m_bExcluded || m_bCulled)
        return;
    if (!bIncludeHidden && (IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden())))
        return;
    // The list receives a pointer to the node's own member, so it must not be deleted by the
    // receiver or used after the node is gone.
    vSkins.push_back(&m_cProxySkin);
}

void CProxyNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    // Returns before the children as well, so nothing below a deleted or excluded proxy is drawn
    // through this call.
    if (m_bDeleted || m_bExcluded)
        return;
    const CTreeModel* pModel = GetTreeModel();
    // Only the debug lines of a highlighted node are drawn here, and only while the model's flag
    // 256 is set. Their length is a quarter of the spike height: 20 gives 5.
    if (IsHighlighted() && pModel != nullptr && (pModel->m_uiDrawFlags & 256u) != 0)
        m_cProxySkin.DrawDebugLines(false, nullptr, true, 0.25f * m_fSpikeHeight);
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

void CProxyNode::AddManipulators(std::vector<void*>& vManipulators)
{
    CNode::AddManipulators(vManipulators);
    // Appends six empty slots after those of the base class. PlaceManipulators stops at a null
    // slot, so records have to be put into them before it can fill them.
    vManipulators.resize(vManipulators.size() + c_nManipulatorCount, nullptr);
}

void CProxyNode::PlaceManipulators(std::vector<void*>& vManipulators)
{
    const EyeMatrix3& F = m_matStartFrame;
    const EyeVec3 P = m_vecStart;
    // 35 degrees in radians; each dial runs from -35 to +35 degrees, an arc of 70.
    constexpr float c_fArc = 0.61086524f;
    for (int i = 0; i < c_nManipulatorCount; ++i)
    {
        const int32_t nIndex = m_nFirstManipulator + i;
        // The negative test comes before the cast, and the bounds test before the null test, so
        // the list is never indexed with a bad position.
        if (m_nFirstManipulator < 0 || static_cast<size_t>(nIndex) >= vManipulators.size() ||
            vManipulators[static_cast<size_t>(nIndex)] == nullptr)
        {
            if (i < 3)
                EyePrintf(g_pSysApp,
                          "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%d of %d].\n",
                          static_cast<int>(nIndex), static_cast<int>(vManipulators.size()));
            else
                EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                          GetName().c_str(), static_cast<int>(nIndex));
            return;
        }
        SManipulator& r = *static_cast<SManipulator*>(vManipulators[static_cast<size_t>(nIndex)]);
        r.m_pOwner = this;
        r.m_fHandleWidth = 0.015f;
        r.m_matFrame = F;
        if (i < 3)
        {
            static const char* const c_aszNames[3] = {"Right rotation", "Out rotation", "Up rotation"};
            // The dials run right, out, up, the reverse of the records: slot 0 edits record 5 and
            // slot 2 edits record 3. The name, record and drag tables must keep the same order.
            static const int32_t c_anRecords[3] = {eRotationRight, eRotationOut, eRotationUp};
            static const float c_afDrag[3] = {500.0f, -500.0f, 500.0f};
            r.m_strName = c_aszNames[i];
            r.m_nKind = 4;
            r.m_vPosition = P;
            // All three dials share the point P and differ in their frames: the first keeps the
            // node's frame, the others are turned by quarter turns, and then each gets the same 45
            // degree turn about X.
            if (i == 1)
                r.m_matFrame.RotateZ(-90.0f);
            else if (i == 2)
            {
                r.m_matFrame.RotateY(-90.0f);
                r.m_matFrame.RotateX(-90.0f);
            }
            r.m_matFrame.RotateX(45.0f);
            r.m_nValueIndex = c_anRecords[i];
            // The dial edits the node value of its record; the viewport finds the property by it.
            r.m_pProperty = nullptr;
            r.m_fSize = 1.0f;
            r.m_fInnerRadius = 0.5f;
            r.m_fOuterRadius = 0.725f;
            r.m_nSegments = 69;
            r.m_fStartAngle = -c_fArc;
            r.m_fEndAngle = c_fArc;
            r.m_afDragScale[0] = c_afDrag[i];
            r.m_afDragScale[1] = c_afDrag[i];
            r.m_uDialMode = 1;
            r.m_vLabelPoint = P;
        }
        else
        {
            static const char* const c_aszNames[3] = {"X offset", "Y offset", "Z offset"};
            static const int32_t c_anCommon[3] = {ePropX, ePropY, ePropZ};
            // Slots 3 to 5 map to frame rows 0 to 2, so the arrows follow the proxy's own rotated
            // axes.
            const EyeVec3 vAxis = F.GetRow(i - 3);
            r.m_strName = c_aszNames[i - 3];
            r.m_nKind = 5;
            r.m_vPosition = P + vAxis;
            // No record stands behind an arrow; it edits the common X, Y or Z property set on the
            // next line, which is null when the node has no property array.
            r.m_nValueIndex = -1;
            r.m_pProperty = m_apNodeProperties != nullptr ? m_apNodeProperties[c_anCommon[i - 3]] : nullptr;
            r.m_fSize = 0.25f;
            r.m_afDragScale[0] = 1.0f;
            r.m_afDragScale[1] = 500.0f;
            r.m_uDialMode = 0;
            r.m_vLabelPoint = P + vAxis * 2.0f;
        }
    }
    m_bRefitPending = false;
}

// ---- World-building export
// ------------------------------------------------------------------------------------

std::string CProxyNode::GetInstanceKey(int32_t nNameSource, const std::string& strFolder)
{
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    const int32_t g = GetGeometryChoice();
    if (pAssets != nullptr)
    {
        // A spike has no asset, so with either mesh name source it skips this branch and ends at
        // the generator name.
        if ((nNameSource == eWorldNameMeshFile || nNameSource == eWorldNameMeshName) && g != 0)
        {
            if (SMeshInfo* pInfo = pAssets->GetMeshInfo(g))
            {
                if (nNameSource == eWorldNameMeshName)
                    return pInfo->m_strName;
                if (!pInfo->m_vLods.empty())
                {
                    const std::string& strFile = pInfo->m_vLods.front().m_strFilename;
                    const std::filesystem::path cRelative =
                        std::filesystem::path(strFile).lexically_relative(std::filesystem::path(strFolder));
                    // lexically_relative gives an empty path when no relative one can be formed,
                    // for example across different drives; the stored file name is then used as it
                    // is. Otherwise the key has forward slashes on every platform.
                    return cRelative.empty() ? strFile : cRelative.generic_string();
                }
            }
        }
        else if (nNameSource == eWorldNameMaterial)
        {
            const int32_t nMaterial = m_aDerivedValues[eMesh].GetIntOverride(m_vEdits);
            std::vector<std::pair<std::string, int32_t>> vNames;
            pAssets->GetMaterialNames(vNames);
            // Looks the material id up among the asset names. Id 0 never matches, so a proxy
            // without a material falls through to the generator name.
            for (const auto& rEntry : vNames)
                if (nMaterial != 0 && rEntry.second == nMaterial)
                    return rEntry.first;
        }
    }
    return m_pGenerator != nullptr ? m_pGenerator->GetName() : std::string();
}

void CProxyNode::CollectWorldBuilding(SWorldBuildingData& rData, int32_t nNameSource,
                                      const std::string& strFolder)
{
    CNode* pParent = GetParentNode();
    if (IsCollectedForWorldBuilding(*this) && (pParent == nullptr || pParent->CountsAsPlaced()))
    {
        const std::string strKey = GetInstanceKey(nNameSource, strFolder);
        // An empty key gives no record, so the map never gets an entry without a name.
        if (!strKey.empty())
        {
            // Thirteen values: the start point at 0 to 2, the nine frame values at 3 to 11 and the
            // size scalar at 12.
            SWorldBuildingRecord aRecord{};
            for (int i = 0; i < 3; ++i)
                aRecord[static_cast<size_t>(i)] = m_vecStart[i];
            for (int i = 0; i < 9; ++i)
                aRecord[static_cast<size_t>(3 + i)] = m_matStartFrame[i];
            aRecord[12] = GetSizeScalar();
            // Instances with the same key share one list, and operator[] creates that list for the
            // first of them.
            rData.m_mapRecords[strKey].push_back(aRecord);
        }
    }
    // Stands outside the test above, so the call goes on even when this node adds no record.
    CNode::CollectWorldBuilding(rData, nNameSource, strFolder);
}
