// The leaf node outside its computation: its record in the model file, its second values, the property
// rows and buttons of a leaf generator, the hand-off of its skin to the GPU batches and the exporters,
// the leaf-collision hooks and the wind and lightmap rows.

#include "generators/leaf/LeafNode.h"
#include "assets/Assets.h"

#include "generators/common/PressedRow.h"
#include "generators/common/Manipulator.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/ModelFileValues.h"
#include "model/graph/FreehandData.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"

#include <string>

namespace
{
// A leaf stores at most one skin per level of detail of the model, and a model has at most 10,000 levels
// ("Dynamic LOD:Number"); a larger count is damage.
constexpr int32_t c_nMostStoredLevels = 10000;

// Both change handlers return on this, so values set by a load or an undo restore do not move the
// selection or the property-bar filter.
bool IsDocumentBusyNow()
{
    return IsLoadingDocument() || IsRestoringUndo();
}

// Gives a generator row as a curve, or null when the list is too short, the row is empty or it is
// no curve. A negative record number turns into a huge size_t and fails the same range test. The
// type test must come before the cast, which checks nothing itself.
CSplineProperty* CurveRow(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    if (static_cast<size_t>(nRecord) >= vProperties.size() ||
        vProperties[static_cast<size_t>(nRecord)] == nullptr ||
        !vProperties[static_cast<size_t>(nRecord)]->IsSplineProperty())
        return nullptr;
    return static_cast<CSplineProperty*>(vProperties[static_cast<size_t>(nRecord)]);
}
} // namespace

// ---- Model file -------------------------------------------------------------------------------------------

void CLeafNode::Save(EyeMasterXMLInterface* pXml)
{
    CNode::Save(pXml);
    // The base part is written in any case; a writer that skips generated data gets nothing from
    // the leaf itself, not even the collision offset or the type override.
    if (pXml == nullptr || pXml->SkipsGeneratedData())
        return;
    CTreeModel* pModel = GetTreeModel();
    const bool bEmbedded = pModel != nullptr && pModel->IsGeometryEmbedded();
    if (pXml->AppendChild("Collision"))
    {
        pXml->WriteBinary("CollisionOffset", &m_vCollisionOffset, static_cast<int>(sizeof(float) * 3));
        pXml->WriteBool("Culled", m_bCulled);
        pXml->Parent();
    }
    // The node's own choice of geometry is an edit of the node: it is written whenever the node is (a
    // hidden or culled leaf, an autosave and the opposite step an undo restore writes keep it, as the
    // reader sets it from every record). Only the computed rest is left out then.
    if (m_nLeafTypeOverride != 0)
        pXml->WriteInt("AltOffset", m_nLeafTypeOverride);
    const bool bAutosaving = g_pSysApp != nullptr && g_pSysApp->IsAutosaving();
    if (!IsVisibleInTree(false) || bAutosaving || IsRestoringUndo())
        return;
    // Written counting from 1, as GetWindGroup returns it: choice 0 is stored as 1. Load below
    // does not read this value or Facing.
    pXml->WriteInt("WindGroup", GetValueChoice(eWindGroup) + 1);
    pXml->WriteBool("Facing", (m_uFlags & eFlagFacing) != 0);
    if (!pXml->AppendChild("LODs"))
        return;
    pXml->WriteIntAttribute("Count", static_cast<int>(m_vSkinSlots.size()));
    // The edited type doubles as the material number handed to each skin.
    const int32_t nMaterial = m_aNodeValues[eType].GetIntOverride(m_vEdits);
    for (size_t i = 0; i < m_vSkinSlots.size(); ++i)
    {
        // A child that could not be opened must not be closed: Parent() here would step out of
        // LODs and misplace the remaining levels.
        if (!pXml->AppendChild("LOD"))
            continue;
        pXml->WriteIntAttribute("Level", static_cast<int>(i));
        // A slot without a skin still gets its LOD element with its level number.
        if (m_vSkinSlots[i].m_pSkin != nullptr)
            m_vSkinSlots[i].m_pSkin->WriteXml(bEmbedded, *pXml, "LeafMesh", nMaterial, true);
        pXml->Parent();
    }
    pXml->Parent();
}

// Reads what Save wrote, in the same order, and ends in Invalidate on each path so that the leaf
// is computed again from the loaded values. Without a reader only the base call and the Invalidate
// happen.
void CLeafNode::Load(EyeMasterXMLInterface* pXml)
{
    CNode::Load(pXml);
    if (pXml == nullptr)
    {
        Invalidate();
        return;
    }
    if (pXml->EnterChild("Collision"))
    {
        // A stored offset shorter than three floats, or holding a number that is not finite (reported),
        // leaves the offset as it was.
        float afOffset[3];
        // The finite check runs only after a successful read; before that afOffset is
        // uninitialised.
        if (pXml->ReadBinary("CollisionOffset", afOffset, static_cast<int>(sizeof(afOffset))) &&
            CheckFiniteBlob(afOffset, 3, "CollisionOffset"))
            m_vCollisionOffset = EyeVec3(afOffset[0], afOffset[1], afOffset[2]);
        m_bCulled = pXml->ReadBool("Culled", false);
        pXml->Parent();
    }
    // Save leaves AltOffset out when it is 0, so a missing entry has to read as 0, and it clears
    // an override the node held before.
    m_nLeafTypeOverride = ReadCheckedInt(*pXml, "AltOffset", 0);
    if (pXml->EnterChild("LODs"))
    {
        // The count sizes the slot list: a negative or absurd count is damage, reported so that the file
        // is refused before anything of it reaches the open model; a direct read keeps the slots.
        const int32_t nCount = ReadCheckedIntAttribute(*pXml, "Count", 0);
        // Both ends are allowed: 0 empties the list and 10000 still passes.
        if (nCount < 0 || nCount > c_nMostStoredLevels)
            ReportReadDamage("LODs Count", std::to_string(nCount));
        else
        {
            // Skins in slots about to be cut are released before the resize destroys them. With 5
            // slots and a stored count of 3, slots 3 and 4 are released. When the list grows, the
            // loop does not run.
            for (size_t i = static_cast<size_t>(nCount); i < m_vSkinSlots.size(); ++i)
                if (m_vSkinSlots[i].m_pSkin != nullptr)
                    m_vSkinSlots[i].m_pSkin->Release();
            m_vSkinSlots.resize(static_cast<size_t>(nCount));
            if (pXml->FirstChild())
            {
                do
                {
                    // In a do-while loop, continue jumps to the condition, so NextSibling still
                    // moves on and a foreign element cannot stall the loop.
                    if (pXml->GetName() != "LOD")
                        continue;
                    const int32_t nLevel = ReadCheckedIntAttribute(*pXml, "Level", -1);
                    // With a count of 3 the levels 0 to 2 are taken; a missing level reads as -1
                    // and is skipped. The test keeps the index below inside the resized list.
                    if (nLevel < 0 || nLevel >= nCount)
                        continue;
                    SLeafSkinSlot& rSlot = m_vSkinSlots[static_cast<size_t>(nLevel)];
                    // A skin already in the slot is reused and read into again. Two elements with
                    // the same level therefore share one skin, the later read coming second.
                    if (rSlot.m_pSkin == nullptr)
                        rSlot.m_pSkin = std::make_unique<CSkin>();
                    rSlot.m_pSkin->ReadXml(*pXml, "LeafMesh", "", false);
                } while (pXml->NextSibling());
                // Pairs with FirstChild, so it runs only when a child was entered; the Parent()
                // after it closes LODs itself.
                pXml->Parent();
            }
        }
        pXml->Parent();
    }
    Invalidate();
}

// The row pair works on m_nLeafType, the position pair below on the node's own override. Mixing
// them up would turn a leaf type into an edit that Save stores.
void CLeafNode::SetSecondValueByRow(int32_t nRow, int32_t nValue)
{
    if (nRow == 0)
        m_nLeafType = nValue;
}

int32_t CLeafNode::GetSecondValueByRow(int32_t nRow)
{
    return nRow == 0 ? m_nLeafType : 0;
}

// Sets the override that Save writes as AltOffset. Zero means none, and positions other than 0 are
// ignored.
void CLeafNode::SetSecondValue(int32_t nPosition, int32_t nValue)
{
    if (nPosition == 0)
        m_nLeafTypeOverride = nValue;
}

int32_t CLeafNode::GetSecondValue(int32_t nPosition)
{
    return nPosition == 0 ? m_nLeafTypeOverride : 0;
}

// Positions other than 0 hold no second value and so count as empty.
bool CLeafNode::IsSecondValueEmpty(int32_t nPosition)
{
    return nPosition != 0 || m_nLeafTypeOverride == 0;
}

// ---- GPU batches and exports ------------------------------------------------------------------------------

int32_t CLeafNode::GetWindGroup() const
{
    return GetValueChoice(eWindGroup) + 1;
}

// Hands the skin of level 0 to the generator's geometry batches, once. The uploaded flag is set
// only at the end, so a leaf turned away by a test, say because it still needs computing, is tried
// again on the next call. bForce lifts the uploaded test alone; the others still apply.
void CLeafNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                               bool bForce)
{
    if (m_bGeometryUploaded && !bForce)
        return;
    if (m_bDeleted || m_bRejected || m_bCulled || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown ||
        !m_bValidPosition)
        return;
    // Spreads the nodes over buckets by index: with 4 buckets, node 10 belongs to bucket 2 and is
    // passed over for the rest. A bucket count of 0 turns the split off.
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (IsHidden() || m_pGenerator == nullptr || m_pGenerator->IsHidden() || m_vSkinSlots.empty())
        return;
    SLeafSkinSlot& rSlot = m_vSkinSlots.front();
    if (rSlot.IsRemoved() || rSlot.m_pSkin == nullptr)
        return;
    const bool bSecondGroup = GetWindGroup() == 2;
    // Camera-facing leaves are kind 7 and the rest kind 8; the second wind group adds 2 to either,
    // giving 9 and 10.
    const int32_t nKind = (m_uFlags & eFlagFacing) != 0 ? (bSecondGroup ? 9 : 7) : (bSecondGroup ? 10 : 8);
    // The bounds go into the skin before the batch receives it.
    rSlot.m_pSkin->SetBounds(GetBoundingBox());
    m_pGenerator->AddToGeometryBatch(nKind, static_cast<uint32_t>(nNodeIndex), eType, nRow, nBucket,
                                     static_cast<uint32_t>(m_aNodeValues[eType].GetIntOverride(m_vEdits)),
                                     rSlot.m_pSkin.get(), 0, 0, 0);
    m_bGeometryUploaded = true;
}

// nRow serves as the level of detail here. The pointers appended are borrowed: the slot keeps
// ownership, so they end with the skin when Load cuts the list. Hidden leaves are not filtered
// here; CollectSkins does that first.
void CLeafNode::CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins)
{
    if (m_bDeleted || m_bRejected || m_bCulled || nRow < 0 ||
        static_cast<size_t>(nRow) >= m_vSkinSlots.size())
        return;
    const SLeafSkinSlot& rSlot = m_vSkinSlots[static_cast<size_t>(nRow)];
    if (rSlot.m_pSkin != nullptr && !rSlot.IsRemoved())
        vSkins.push_back(rSlot.m_pSkin.get());
}

void CLeafNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool /*bIncludeHidden*/)
{
    if (IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()))
        return;
    CollectGeometryBatches(nLod, vSkins);
}

// A leaf has one skin per level, so only skin 0 exists. Unlike the collectors this does not ask
// whether the slot is removed, and the result is null for a slot without a skin.
CSkin* CLeafNode::GetSkin(int32_t nLod, int32_t nSkin)
{
    if (nSkin != 0 || nLod < 0 || static_cast<size_t>(nLod) >= m_vSkinSlots.size())
        return nullptr;
    return m_vSkinSlots[static_cast<size_t>(nLod)].m_pSkin.get();
}

// Builds one batch for the current level and adds it to the context. A leaf outside the selection,
// out of sight, without that level or without indices adds nothing.
void CLeafNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr)
        return;
    // An export of the selection takes the leaf only when it or its generator is selected.
    if (pContext->m_sOptions.m_bSelectedOnly && !IsSelected() &&
        (m_pGenerator == nullptr || !m_pGenerator->IsSelected()))
        return;
    // Only a leaf the tree shows goes out: its own marks and those of every ancestor (a leaf under a
    // hidden, deleted or rejected branch stays out).
    if (!IsVisibleInTree(false))
        return;
    // The level comes from the export options and may exceed what this leaf holds, so it is
    // checked against the slots before use.
    const int32_t nLod = pContext->m_sOptions.m_nCurrentLod;
    if (nLod < 0 || static_cast<size_t>(nLod) >= m_vSkinSlots.size())
        return;
    SLeafSkinSlot& rSlot = m_vSkinSlots[static_cast<size_t>(nLod)];
    if (rSlot.IsRemoved() || rSlot.m_pSkin == nullptr || rSlot.m_pSkin->m_uiNumIndices == 0)
        return;
    CSkin& rSkin = *rSlot.m_pSkin;
    SExportBatch sBatch;
    sBatch.m_nLod = nLod;
    sBatch.m_pNode = this;
    sBatch.m_pGenerator = m_pGenerator;
    sBatch.m_eGeometryType = (m_uFlags & eFlagFacing) != 0 ? eExportCameraFacingLeaves : eExportLeaves;
    sBatch.m_bWindLeaf2 = GetWindGroup() == 2 ? 1 : 0;
    sBatch.m_nMaterial = m_aNodeValues[eType].GetIntOverride(m_vEdits);
    // The batch points at the slot's skin instead of owning one. The lightmap value and curve
    // below are pointers into this node too, so the node must neither go nor recompute its skins
    // while the batch is in use.
    sBatch.m_pSkin = &rSkin;
    sBatch.m_nMeshId = GetMaterialSetIndex(0);
    sBatch.m_fLightmapScalar = GetValueFloat(eLightmapWeight);
    sBatch.m_pLightmapScalarValue = &m_aNodeValues[eLightmapWeight];
    sBatch.m_pLightmapScalarCurve = const_cast<EyeBezierSpline*>(GetProfileCurve(eLightmapWeight));
    sBatch.m_vLeafPosition = m_vLeafPosition;
    // m_vAxisAngle holds the rotation axis in its first three numbers and the angle in the fourth.
    sBatch.m_vLeafRotationAxis = EyeVec3(m_vAxisAngle[0], m_vAxisAngle[1], m_vAxisAngle[2]);
    sBatch.m_fLeafRotationAngle = m_vAxisAngle[3];
    sBatch.m_fScale = m_fWidth;
    // This writes into the leaf's own skin, not into a copy, so the anchors and the bone ids set
    // next remain after the export. Both must be in place before AddBatch.
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        rSkin.m_pVertices[i].m_vAnchor = m_vLeafPosition;
    // The leaf sways with the physics bone of the branch it hangs from.
    rSkin.SetBoneIds(static_cast<uint32_t>(FindSpinePointAt(0.0f, m_uiSeedId)));
    pContext->AddBatch(sBatch);
}

// Adds one record of 13 floats for this leaf: three from the sphere's centre, nine from the rows
// of the start frame and the sphere's fourth number last. Readers depend on that order. No
// visibility test is made here.
void CLeafNode::CollectInstancesByMaterial(std::map<std::string, std::vector<std::vector<float>>>& mapInstances)
{
    const int32_t nMaterial = m_aNodeValues[eType].GetIntOverride(m_vEdits);
    std::string strKey;
    // Leaves with a material are grouped under its name; material 0 means none, and the
    // generator's name groups them instead.
    if (nMaterial != 0)
    {
        CTreeModel* pModel = GetTreeModel();
        if (pModel != nullptr && pModel->GetAssets() != nullptr)
            strKey = pModel->GetAssets()->GetMaterialName(nMaterial);
    }
    else if (m_pGenerator != nullptr)
        strKey = m_pGenerator->GetName();
    float afSphere[4];
    GetLeafDimensions(afSphere, false, true);
    std::vector<float> vRecord = {afSphere[0], afSphere[1], afSphere[2]};
    for (int nRow = 0; nRow < 3; ++nRow)
    {
        const EyeVec3 vRow = m_matStartFrame.GetRow(nRow);
        vRecord.insert(vRecord.end(), {vRow.x, vRow.y, vRow.z});
    }
    vRecord.push_back(afSphere[3]);
    // Indexing the map creates the list when a key is met for the first time.
    mapInstances[strKey].push_back(std::move(vRecord));
}

// ---- Leaf collision ---------------------------------------------------------------------------------------

void CLeafNode::UpdateDrop(const EyeVec3& vPosition)
{
    // A welded leaf, one with a nonzero edit offset on eIgnoreSpread or one with node edits keeps
    // its place, and nothing is changed.
    uint32_t uiWord = 0;
    if ((m_uFlags & eFlagWelded) != 0 || m_aNodeValues[eIgnoreSpread].GetEditOffset(uiWord, m_vEdits) != 0 ||
        HasNodeEdits())
        return;
    // The offset must be taken before the position is overwritten: moving from (1, 0, 5) to (1, 0,
    // 4) gives (0, 0, -1). The other order would give zero.
    m_vCollisionOffset = vPosition - m_vLeafPosition;
    m_vLeafPosition = vPosition;
    // A leaf dropped exactly on the origin gets a tiny height, so its position is not the zero
    // vector. The offset above is taken before this nudge.
    if (vPosition == EyeVec3())
        m_vLeafPosition.z = 0.0001f;
    // The skins keep their own anchors, so each level has to follow the move; the anchor-offset
    // flag of each is passed back unchanged.
    for (SLeafSkinSlot& rSlot : m_vSkinSlots)
        if (rSlot.m_pSkin != nullptr)
            rSlot.m_pSkin->SetAnchor(m_vLeafPosition, rSlot.m_pSkin->m_bAnchorOffset);
    // Comes last, once the position and the anchors are final.
    UpdateBounds();
}

void CLeafNode::ResetDrop()
{
    // A leaf that ignores spread or carries node edits keeps its present position and offset.
    if (GetValueBool(eIgnoreSpread) || HasNodeEdits())
        return;
    // Returns to the placed position held apart from the leaf position, so this does not depend on
    // the stored offset or on the nudge in UpdateDrop.
    m_vLeafPosition = m_vPlacedPosition;
    m_vCollisionOffset = EyeVec3();
    for (SLeafSkinSlot& rSlot : m_vSkinSlots)
        if (rSlot.m_pSkin != nullptr)
            rSlot.m_pSkin->SetAnchor(m_vLeafPosition, rSlot.m_pSkin->m_bAnchorOffset);
}

// ---- Property rows and buttons ----------------------------------------------------------------------------

bool CLeafNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                           const TGeneratorProperties& vGeneratorProperties,
                                           bool /*bDisplay*/)
{
    // Decides whether a generator row is shown and, on the way, whether it can be edited, so a
    // call can change the row's state. Rows are told apart by pointer, not by name, up to the
    // group test at the end.
    if (pProperty == nullptr)
        return false;
    // A list too short for a record gives null, which cannot equal pProperty since that was tested
    // above. The comparisons below therefore need no range checks.
    auto Row = [&vGeneratorProperties](int32_t nRecord) -> EyeProperty*
    {
        return static_cast<size_t>(nRecord) < vGeneratorProperties.size() ? vGeneratorProperties[nRecord]
                                                                          : nullptr;
    };
    for (int32_t nHidden : {eDistance, eIgnoreSpread, eCardOffsetA, eCardOffsetB, eCardOffsetC, eCardOffsetD,
                            eFaceCamera, eGrowthStartRotation, eKeepOverride})
        if (pProperty == Row(nHidden))
            return false;
    auto EditableWhen = [pProperty](bool bEditable)
    {
        pProperty->Refresh();
        pProperty->SetEditable(bEditable);
    };
    // Weld swaps which placement rows can be edited: the two distances and the exponent without
    // it, surface adhesion with it. They stay visible either way.
    const bool bWeld = Row(eWeld) != nullptr && Row(eWeld)->GetBool();
    if (pProperty == Row(eMinDistance) || pProperty == Row(eMaxDistance) || pProperty == Row(eExponent))
        EditableWhen(!bWeld);
    // If the list has no row for eUseActualSize, the size row keeps the state it had.
    if (pProperty == Row(eSize) && Row(eUseActualSize) != nullptr)
        EditableWhen(!Row(eUseActualSize)->GetBool());
    if (pProperty == Row(eSurfaceAdhesion))
        EditableWhen(bWeld);
    // Choice 0 shows hang and alignment, choice 1 the four sensitivity rows, and choice 2 neither
    // group. A missing row counts as choice 0. The numbers follow the option order in the record
    // table, so reordering the options there changes what is shown here.
    const int32_t nOrientation = Row(eOrientation) != nullptr ? Row(eOrientation)->GetInt() : 0;
    if (pProperty == Row(eHang) || pProperty == Row(eAlignment))
        return nOrientation == 0;
    if (pProperty == Row(eSensitivityParent) || pProperty == Row(eSensitivitySky) ||
        pProperty == Row(eSensitivityAngle) || pProperty == Row(eSensitivityParentAmount))
        return nOrientation == 1;
    const int32_t nStyle = Row(eGlobalStyle) != nullptr ? Row(eGlobalStyle)->GetInt() : 0;
    if (pProperty == Row(eGlobalReference))
        return nStyle == 0;
    if (pProperty == Row(eGlobalAnchor))
        return nStyle == 1;
    // Matches the group anywhere in the name, so new rows under these three groups are hidden
    // without being listed here.
    const std::string& strName = pProperty->GetName();
    for (const char* szGroup : {"Season:", "Growth:", "Level of Detail:"})
        if (strName.find(szGroup) != std::string::npos)
            return false;
    return true;
}

// Turns a record number into this node's own row by way of the leaf schema. The callers compare
// the result with a property pointer to learn which row they were given.
EyeProperty* CLeafNode::GetNodeRow(int32_t nRecord) const
{
    return FindNodeRecordRow(this, GetLeafPropertyRecords(), nRecord);
}

// The node's counterpart of IsGeneratorPropertyVisible. It reads the node's own values instead of
// a row list and leaves editability alone. The hidden sets differ: here the distance limits and
// the exponent go, while eDistance and eIgnoreSpread stay.
bool CLeafNode::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    for (int32_t nHidden : {eMaxDistance, eMinDistance, eExponent, eCardOffsetA, eCardOffsetB, eCardOffsetC,
                            eCardOffsetD, eFaceCamera, eGrowthStartRotation, eEditLeafCollision})
        if (pProperty == GetNodeRow(nHidden))
            return false;
    // The node property array can be null, so it is tested before it is indexed.
    if (m_apNodeProperties != nullptr && pProperty == m_apNodeProperties[ePropNumChildren])
        return false;
    const int32_t nOrientation = GetValueChoice(eOrientation);
    if (pProperty == GetNodeRow(eHang) || pProperty == GetNodeRow(eAlignment))
        return nOrientation == 0;
    for (int32_t nSky : {eSensitivityParent, eSensitivityParentAmount, eSensitivitySky, eSensitivityAngle})
        if (pProperty == GetNodeRow(nSky))
            return nOrientation == 1;
    const int32_t nStyle = GetValueChoice(eGlobalStyle);
    if (pProperty == GetNodeRow(eGlobalReference))
        return nStyle == 0;
    if (pProperty == GetNodeRow(eGlobalAnchor))
        return nStyle == 1;
    const std::string& strName = pProperty->GetName();
    for (const char* szGroup : {"Season:", "Growth:", "Level of Detail:"})
        if (strName.find(szGroup) != std::string::npos)
            return false;
    return true;
}

// Rebuilds the list from scratch. The second string of a tab holds the name parts it gathers,
// joined by a bar, so a row can turn up under several tabs: "Leaves:" is in three of them.
void CLeafNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                                const std::vector<EyeProperty*>* /*pContext*/)
{
    vTabs.clear();
    // The generation tab appears only in an edit mode below 1, and not at all without the
    // application object.
    if (g_pSysApp != nullptr && g_pSysApp->GetEditMode() < 1)
        vTabs.push_back({"Gen", "Generation:", "", ""});
    vTabs.push_back({"Placement", "Generation:|Placement:|Leaves:|Meshes:", "", ""});
    vTabs.push_back({"Meshes", "Leaves:|Meshes:", "", ""});
    vTabs.push_back({"Cards", "Leaves:|Cards:", "", ""});
    vTabs.push_back({"Lighting", "Normal|Ambient|Lighting|Lightmap", "", ""});
    vTabs.push_back({"LOD", "Level of Detail:", "", ""});
    vTabs.push_back({"Animation", "Wind|Growth|Season", "", ""});
}

bool CLeafNode::IsStructuralProperty(EyeProperty* pProperty)
{
    // Asked of the template node, which belongs to no generator: the rows are known by their names.
    if (pProperty == nullptr)
        return false;
    // The names come from the schema, so renaming one of these rows in the table needs no change
    // here.
    const TPropertyRecords& vRecords = GetPropertyRecords();
    for (int32_t nRecord : {eEditLeafCollision, eEditGlobalWind})
        if (static_cast<size_t>(nRecord) < vRecords.size() &&
            pProperty->GetStoredName() == vRecords[static_cast<size_t>(nRecord)].m_strName)
            return true;
    return false;
}

// Adds the two button rows to those the base class already treats as driving.
bool CLeafNode::IsDrivingProperty(EyeProperty* pProperty)
{
    if (pProperty != nullptr &&
        (pProperty == GetNodeRow(eEditLeafCollision) || pProperty == GetNodeRow(eEditGlobalWind)))
        return true;
    return CNode::IsDrivingProperty(pProperty);
}

void CLeafNode::Compute()
{
    ComputeWithRecordEffects();
}

void CLeafNode::OnPropertyChanged(EyeProperty* pProperty)
{
    if (IsDocumentBusyNow())
        return;
    // The button acts first, then the base class handles the change like that of another row.
    if (pProperty != nullptr && pProperty == GetNodeRow(eEditGlobalWind))
        SelectWindObject(GetTreeModel());
    CNode::OnPropertyChanged(pProperty);
}

void CLeafNode::OnGeneratorPropertyChanged(EyeProperty* pProperty,
                                           const TGeneratorProperties& vGeneratorProperties)
{
    if (pProperty == nullptr || IsDocumentBusyNow())
        return;
    // The model comes from the pressed row: the kind is asked through its shared template (no generator
    // of its own) or through any node, and a generator may have no node.
    CGenerator* pGenerator = GeneratorOfPressedRow(pProperty, m_pGenerator);
    CTreeModel* pModel = pGenerator != nullptr ? pGenerator->GetTreeModel() : nullptr;
    // Returns after the wind button, so the collision part below does not see that press.
    if (static_cast<size_t>(eEditGlobalWind) < vGeneratorProperties.size() &&
        vGeneratorProperties[eEditGlobalWind] == pProperty)
    {
        SelectWindObject(pModel);
        return;
    }
    const bool bCollision = static_cast<size_t>(eEditLeafCollision) < vGeneratorProperties.size() &&
                            vGeneratorProperties[eEditLeafCollision] == pProperty;
    if (bCollision && g_pSysApp != nullptr)
    {
        // The leaf-collision settings live on the tree's root generator.
        g_pSysApp->SetPropertyBarFilter("Leaf Collision");
        // The selection is cleared before the tree generator is selected; the other way round the
        // clearing would undo it. Without a model or a tree generator, the filter is set and
        // nothing is selected.
        g_pSysApp->SetAllSelected(false);
        if (pModel != nullptr)
            if (CGenerator* pTree = pModel->FindTreeGenerator())
                pTree->SetSelected(true);
    }
}

// ---- Wind and lightmap rows -------------------------------------------------------------------------------

void CLeafNode::ResetWindPropertyEdits()
{
    // Drops the node's own edit of the wind scalar, the leaf's share, before the base class resets
    // the rest.
    ResetDerivedEdit(eWindScalar);
    CNode::ResetWindPropertyEdits();
}

// Puts the wind scalar row back to its default curve whatever the mode; a list without that row is
// left alone.
void CLeafNode::ApplyWindModeToProperties(const TGeneratorProperties& vGeneratorProperties,
                                          int32_t /*nWindMode*/)
{
    CSplineProperty* pCurve = CurveRow(vGeneratorProperties, eWindScalar);
    if (pCurve == nullptr)
        return;
    // The default weight curve: Value 1, Variance 0, a flat parent curve and a rising profile.
    if (pCurve->m_fValue != 1.0f || pCurve->m_fVariance != 0.0f)
    {
        pCurve->m_fValue = 1.0f;
        pCurve->m_fVariance = 0.0f;
        pCurve->NotifyChanged();
    }
    // front() on an empty list is undefined, so the parent curve has to exist before the next
    // line.
    pCurve->EnsureParentCurve();
    pCurve->m_vParentCurves.front().SetPreset(1);
    pCurve->EnsureProfileCurve();
    EyeBezierSpline& rProfile = *pCurve->m_pProfileCurve;
    // Without the clearing, the two points would be added to those already there, and again on
    // each call. They run from (0, 0) to (1, 1).
    rProfile.Clear();
    rProfile.AddControlPoint(EyeVec2(0.0f, 0.0f), EyeVec2(1.0f, 0.0f), 0.5f);
    rProfile.AddControlPoint(EyeVec2(1.0f, 1.0f), EyeVec2(0.25f, 1.0f), 0.75f);
    pCurve->NotifyChanged();
}

// Modes above 2 only set the wind scalar to 0 and leave the group row alone; lower modes write the
// group. Mode 0 without the flag therefore changes the group and nothing on the curve.
void CLeafNode::ApplyWindMode(const TGeneratorProperties& vGeneratorProperties, int32_t nMode, bool bFlag)
{
    CSplineProperty* pCurve = CurveRow(vGeneratorProperties, eWindScalar);
    if (nMode > 2)
    {
        if (pCurve != nullptr && pCurve->m_fValue != 0.0f)
        {
            pCurve->m_fValue = 0.0f;
            pCurve->NotifyChanged();
        }
        return;
    }
    if (static_cast<size_t>(eWindGroup) < vGeneratorProperties.size() &&
        vGeneratorProperties[eWindGroup] != nullptr)
    {
        vGeneratorProperties[eWindGroup]->SetInt(nMode);
        vGeneratorProperties[eWindGroup]->Refresh();
    }
    // The profile preset is applied for mode 1, or for another mode up to 2 when the flag asks for
    // it.
    if ((nMode == 1 || bFlag) && pCurve != nullptr)
    {
        pCurve->EnsureProfileCurve();
        pCurve->m_pProfileCurve->SetPreset(1);
        pCurve->NotifyChanged();
    }
}

void CLeafNode::ResetLightmapScalars()
{
    // The undo step is recorded before the edit is dropped, while the old weight is still there to
    // be kept, and only when there is an edit to lose.
    if (IsDerivedValueActive(eLightmapWeight) && g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "reset lightmap scalars", false);
    ResetDerivedEdit(eLightmapWeight);
    CNode::ResetLightmapScalars();
}

// Sets the lightmap weight to 0 with parent curve preset 1. Listeners hear of the value only if it
// differed, so a row already at 0 causes no notification.
void CLeafNode::ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties)
{
    CSplineProperty* pCurve = CurveRow(vGeneratorProperties, eLightmapWeight);
    if (pCurve == nullptr)
        return;
    if (pCurve->m_fValue != 0.0f)
    {
        pCurve->m_fValue = 0.0f;
        pCurve->NotifyChanged();
    }
    // Makes sure front() has a curve to return.
    pCurve->EnsureParentCurve();
    pCurve->m_vParentCurves.front().SetPreset(1);
}
