// The spine node's identity, construction, icon and tabs, value access, asset slots, property states
// and the small queries children and the rest of the system ask.

#include "generators/spine/SpineNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/common/KindRecords.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
// Identifies the node class through GetClassGuid; the table after it identifies the generator kind
// through GetKindGuid. The two are different identities and must not be swapped.
const uint8_t c_aSpineClassGuid[16] = {0xB6, 0xF5, 0xE5, 0xF9, 0x56, 0x37, 0x2F, 0x4D,
                                       0x8A, 0x46, 0x83, 0x59, 0x0B, 0xA7, 0x10, 0x4B};
// The words 0x4276B3AB, 0x4E86F487, 0x982531BB, 0xB5704BF9 in memory order.
const uint8_t c_aSpineGeneratorGuid[16] = {0xAB, 0xB3, 0x76, 0x42, 0x87, 0xF4, 0x86, 0x4E,
                                           0xBB, 0x31, 0x25, 0x98, 0xF9, 0x4B, 0x70, 0xB5};

// Runs during static initialisation and hands the node factory a way to make this kind by name, so
// nothing in this file has to be called first.
const SNodeKindRegistration s_cSpineRegistration("Spine", "CSpineNode",
                                                 []() -> CNode* { return new CSpineNode; });

// A generator property's Boolean after a refresh (false when missing).
bool GeneratorBool(const std::vector<EyeProperty*>& vProperties, int32_t nRecord)
{
    // A record outside the list reads as off, so an empty or short property list is valid input
    // here.
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vProperties.size())
        return false;
    EyeProperty* pProperty = vProperties[static_cast<size_t>(nRecord)];
    if (pProperty == nullptr)
        return false;
    pProperty->Refresh();
    return pProperty->GetValue().GetInt() != 0;
}

// Looks a row up as GeneratorBool does. Callers cannot tell a missing row from a stored 0: without
// a "Segments:Style" row, OnGeneratorPropertiesApplied works as for style 0.
int32_t GeneratorInt(const std::vector<EyeProperty*>& vProperties, int32_t nRecord)
{
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vProperties.size())
        return 0;
    EyeProperty* pProperty = vProperties[static_cast<size_t>(nRecord)];
    if (pProperty == nullptr)
        return 0;
    pProperty->Refresh();
    return pProperty->GetValue().GetInt();
}

// The IsSplineProperty test is what makes the static_cast valid. A missing row and a row that is
// no curve both give null, which SetCountStyle accepts. The curve stays owned by the property
// list.
CSplineProperty* GeneratorCurve(const std::vector<EyeProperty*>& vProperties, int32_t nRecord)
{
    if (nRecord < 0 || static_cast<size_t>(nRecord) >= vProperties.size())
        return nullptr;
    EyeProperty* pProperty = vProperties[static_cast<size_t>(nRecord)];
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}

// Rounding and range of a segment or bone curve: counts are rounded (half offset) from 1 up.
void SetCountStyle(CSplineProperty* pCurve, bool bCount, float fMinimum)
{
    if (pCurve == nullptr)
        return;
    pCurve->m_bIntegerValued = bCount;
    pCurve->m_fValueMin = fMinimum;
    // No upper limit is set. Rounding, minimum and maximum are all in place before NotifyChanged,
    // so whatever reacts to it sees one consistent state.
    pCurve->m_fValueMax = FLT_MAX;
    pCurve->NotifyChanged();
}
} // namespace

CSpineNode::CSpineNode()
{
    for (SEditableValue& rValue : m_aDerivedValues)
        rValue = SEditableValue();
    for (uint32_t& ruiSeed : m_auiSeeds)
    {
        // The stream starts again at 0 for each seed, so all four slots are filled by the same
        // call with the same inputs rather than by successive draws.
        SRandomStream stream = 0;
        ruiSeed = ReduceSeed(stream, 0u);
    }
    // The base reaches the values through this pointer and count, although the array is a member
    // of this object. A copied node would point into the other node's array, which is one reason
    // copying is deleted.
    m_pDerivedValues = m_aDerivedValues;
    m_nNumDerivedValues = c_nRecordCount;
}

CSpineNode::~CSpineNode()
{
    // The caps inside the levels carry a pointer to their owner, so they are released while the
    // node is still whole.
    m_vLods.clear();
    if (m_pHandDrawnCurve != nullptr)
    {
        // The curve owns the control point objects but the model lists them. They must leave the
        // model's list before the reset below frees them, or the list would keep dangling
        // pointers. Without a model only the curve is freed.
        if (CTreeModel* pModel = GetTreeModel())
            pModel->RemoveControlPoints(this, true);
        m_pHandDrawnCurve.reset();
    }
    m_pWeldAttachment.reset();
    for (auto& rpSpine : m_apSpines)
        rpSpine.reset();
    // The values are members of this object: the base must not free them.
    m_pDerivedValues = nullptr;
    // Cleared together with the pointer, so that the base never sees a count of 196 with no array
    // behind it.
    m_nNumDerivedValues = 0;
}

// ---- Identity and creation -----------------------------------------------------------------------------

EyeGuid CSpineNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aSpineClassGuid);
}

std::string CSpineNode::GetClassName() const
{
    return "Spine";
}

std::string CSpineNode::GetTypeName() const
{
    return "Spine";
}

EyeGuid CSpineNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aSpineGeneratorGuid);
}

// Both arguments are ignored: each call makes one fresh node that is not yet tied to a generator.
CNode* CSpineNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CSpineNode();
}

CNode** CSpineNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CSpineNode>(nCount);
}

size_t CSpineNode::GetInstanceSize()
{
    return sizeof(CSpineNode);
}

// The leaf style counts only while fronds are on. With branch and frond off and leaf style on, the
// result is still the plain spine icon. The paths are string literals, so the returned pointer
// never expires.
const char* CSpineNode::GetIconFile(bool bBranch, bool bFrond, bool bLeafStyle)
{
    if (bBranch)
        return !bFrond      ? "/../app_data/Legacy/generator_branch.tga"
               : bLeafStyle ? "/../app_data/Legacy/generator_branch-frond-leaf.tga"
                            : "/../app_data/Legacy/generator_branch-frond.tga";
    return !bFrond      ? "/../app_data/Legacy/generator_spine.tga"
           : bLeafStyle ? "/../app_data/Legacy/generator_frond_leaf.tga"
                        : "/../app_data/Legacy/generator_frond.tga";
}

EyeTexture* CSpineNode::GetIconTexture()
{
    return GetIconTexture(m_pGenerator);
}

EyeTexture* CSpineNode::GetIconTexture(CGenerator* pGenerator)
{
    bool bBranch = true;
    bool bFrond = false;
    bool bLeafStyle = false;
    // No generator and a generator without the rows differ: the first keeps the defaults above and
    // shows the branch icon, while missing rows read as false and lead to the spine icon.
    if (pGenerator != nullptr)
    {
        const std::vector<EyeProperty*>& vProperties = pGenerator->GetDerivedProperties();
        bBranch = GeneratorBool(vProperties, eTypesBranch);
        bFrond = GeneratorBool(vProperties, eTypesFrond);
        bLeafStyle = GeneratorBool(vProperties, eTypesLeafStyle);
    }
    return BindKindIcon(GetIconFile(bBranch, bFrond, bLeafStyle));
}

void CSpineNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs, const std::vector<EyeProperty*>* pContext)
{
    // The caller's list is replaced, not extended, so asking again does not double the tabs.
    vTabs.clear();
    // Filters are joined by a bar. The negative lookahead keeps "Branch:" rows that go on with
    // "Cap" out of this tab; the "Cap" tab further down picks those up.
    std::string strBranch = "Geometry Types:Branch|(Branch:)(?!Cap)|Segments:Radial|Segments:Optimization|"
                            "Segments:Weld|Materials:Branch|Texture Coordinates:";
    // The null test comes first because GeneratorBool takes a reference. Without a property list
    // the geometry counts as on, which gives the widest filter.
    if (pContext == nullptr || GeneratorBool(*pContext, eTypesBranch))
        strBranch += "|Segments:Radial|Segments:Length|Segments:Optimization";
    std::string strFrond = "Geometry Types:Frond|Geometry Types:Leaf|Frond:|Materials:Frond";
    if (pContext == nullptr || GeneratorBool(*pContext, eTypesFrond))
        strFrond += "|Segments:Frond|Segments:Length|Segments:Optimization";
    vTabs.push_back({"Gen", "Generation:", "", ""});
    vTabs.push_back({"Spine", "Spine:|Bifurcation:|Segments:Accuracy|Forces:", "", ""});
    vTabs.push_back({"Branch", strBranch, "", ""});
    vTabs.push_back({"Frond", strFrond, "", ""});
    vTabs.push_back({"Cap", "Cap", "", ""});
    vTabs.push_back({"Material", "Texture|Material|Normal|Ambient|Light", "", ""});
    vTabs.push_back({"Animation", "Wind:|Growth:", "", ""});
    vTabs.push_back({"LOD", "Segments:|Level of Detail:", "", ""});
}

// ---- Asset slots -----------------------------------------------------------------------------------------

void CSpineNode::SetSecondValueByRow(int32_t nRow, int32_t nValue)
{
    // The bound must match the size of m_aiAssetSlots. A row outside 0 to 2 is dropped here and
    // reads back as 0 in GetSecondValueByRow.
    if (nRow >= 0 && nRow < 3)
        m_aiAssetSlots[nRow] = nValue;
}

int32_t CSpineNode::GetSecondValueByRow(int32_t nRow)
{
    return nRow >= 0 && nRow < 3 ? m_aiAssetSlots[nRow] : 0;
}

// Position 0 is the only one this kind stores; writes to other positions are ignored.
void CSpineNode::SetSecondValue(int32_t nPosition, int32_t nValue)
{
    if (nPosition == 0)
        m_nMeshOffset = nValue;
}

int32_t CSpineNode::GetSecondValue(int32_t nPosition)
{
    return nPosition == 0 ? m_nMeshOffset : 0;
}

// 0 means that the node has no mesh override, so a stored 0 and a value never set are the same. An
// override of -1 (no mesh) is not empty.
bool CSpineNode::IsSecondValueEmpty(int32_t nPosition)
{
    return nPosition != 0 || m_nMeshOffset == 0;
}

// ---- Property states
// ---------------------------------------------------------------------------------------

void CSpineNode::OnGeneratorPropertiesApplied(const TGeneratorProperties& vGeneratorProperties)
{
    // The style decides two things separately, whether the length curve and whether the ring
    // curves hold whole counts. Style 0 gives neither, 1 only the rings, 2 only the length, 3
    // both.
    const int32_t nStyle = GeneratorInt(vGeneratorProperties, eSegmentsStyle);
    const bool bLengthCount = nStyle > 1;
    SetCountStyle(GeneratorCurve(vGeneratorProperties, eSegmentsLength), bLengthCount,
                  bLengthCount ? 1.0f : 0.0f);
    // Any bone style but 1 means a count, including the 0 read for a missing row. The minimum
    // stays 0 in both cases, unlike the segment curves, whose counts start at 1.
    const bool bBoneCount = GeneratorInt(vGeneratorProperties, ePhysicsBoneStyle) != 1;
    SetCountStyle(GeneratorCurve(vGeneratorProperties, ePhysicsBones), bBoneCount, 0.0f);
    const bool bRadialCount = nStyle != 0 && nStyle != 2;
    for (int32_t nRecord : {eSegmentsRadial, eSegmentsCap, eSegmentsFrondShape})
        SetCountStyle(GeneratorCurve(vGeneratorProperties, nRecord), bRadialCount,
                      bRadialCount ? 1.0f : 0.0f);

    // The rows of nodes that show them follow here, on the GUI thread, rather than in the nodes'
    // computes on the workers. Such a node takes the generator's new values first (the generator hands
    // them to all its nodes right after this, the same way).
    EyeProperty* pStyle = static_cast<size_t>(eSegmentsStyle) < vGeneratorProperties.size()
                              ? vGeneratorProperties[static_cast<size_t>(eSegmentsStyle)]
                              : nullptr;
    // The generator is not passed in, so it is found through the container of its own style row. A
    // container that is not a generator gives null; the curves above are then styled already and
    // only the node rows are skipped.
    CGenerator* pGenerator = pStyle != nullptr ? dynamic_cast<CGenerator*>(pStyle->GetContainer()) : nullptr;
    if (pGenerator == nullptr)
        return;
    for (CNode* pNode : pGenerator->GetNodes())
        if (pNode != nullptr && pNode->m_bHasNodeProperties)
        {
            pGenerator->AssignNodeSeeds(pNode, false, true);
            // The row types follow the node's own segment and bone styles, so this has to come
            // after the assignment; the other way round the rows would be set up for the previous
            // style.
            pNode->RefreshPropertyLabels();
        }
}

void CSpineNode::CheckLengthLimit()
{
    RaiseLengthCurve(m_pGenerator, eSpineLength, m_fNodeLength);
}

// ---- Values
// --------------------------------------------------------------------------------------------------

float CSpineNode::GetValueFloat(int32_t nRecord) const
{
    // The index is not checked, here or in the accessors that follow: callers pass an ERecord
    // position, which has to lie in 0 to 195.
    return m_aDerivedValues[nRecord].GetFloat(m_vEdits);
}

int32_t CSpineNode::GetValueInt(int32_t nRecord) const
{
    // Reads the value in its offset form, while GetValueChoice uses the replacing form. The two
    // are not interchangeable for a record that carries a node edit.
    return m_aDerivedValues[nRecord].GetIntPlusOffset(m_vEdits);
}

bool CSpineNode::GetValueBool(int32_t nRecord) const
{
    return m_aDerivedValues[nRecord].GetBool(m_vEdits);
}

int32_t CSpineNode::GetValueChoice(int32_t nRecord) const
{
    return m_aDerivedValues[nRecord].GetIntReplace(m_vEdits);
}

int32_t CSpineNode::GetEditOffset(int32_t nRecord) const
{
    uint32_t uiWord = 0;
    return static_cast<int32_t>(m_aDerivedValues[nRecord].GetEditOffset(uiWord, m_vEdits));
}

CSplineProperty* CSpineNode::GetGeneratorCurve(int32_t nRecord) const
{
    return KindRecordCurve(m_pGenerator, nRecord);
}

// Without a generator curve the answer is 1, which leaves a product unchanged, and the node's
// profile edit is not applied either. Positions outside the curve take its ends: t = 1.2 is read
// at 1.0 and t = -0.1 at 0.
float CSpineNode::GetCurveValue(int32_t nRecord, float t) const
{
    const CSplineProperty* pCurve = GetGeneratorCurve(nRecord);
    if (pCurve == nullptr || pCurve->m_pProfileCurve == nullptr)
        return 1.0f;
    return m_aDerivedValues[nRecord].EvaluateCurve(std::clamp(t, 0.0f, 1.0f), pCurve->m_pProfileCurve,
                                                   m_vEdits);
}

// ---- Queries
// ----------------------------------------------------------------------------------------------------

float CSpineNode::GetLength()
{
    return m_fNodeLength;
}

float CSpineNode::GetBaseRadius()
{
    return m_fBaseRadius;
}

bool CSpineNode::HasSpineGeometry()
{
    // Each test guards the one after it. Only the main part of the first level counts, so arms or
    // later levels alone do not make this true. Entries of m_vLods are expected to be non-null, as
    // they are not tested.
    return !m_vLods.empty() && m_vLods.front()->m_apParts[0] != nullptr &&
           !m_vLods.front()->m_apParts[0]->m_vPoints.empty();
}

void CSpineNode::GetSpineAndSkin(std::vector<SSpinePoint>*& rpSpine, CSkin*& rpSkin)
{
    // Cleared before the early return, so a node without geometry leaves the caller with two nulls
    // and not with old pointers.
    rpSpine = nullptr;
    rpSkin = nullptr;
    if (!HasSpineGeometry())
        return;
    SSpinePart& rPart = *m_vLods.front()->m_apParts[0];
    rpSpine = &rPart.m_vPoints;
    // The skin may be null although the points exist, since HasSpineGeometry looks at the points
    // alone. Both results point into the level and are valid only until its parts are rebuilt or
    // released.
    rpSkin = rPart.m_pBranchSkin.get();
}

void CSpineNode::CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins)
{
    // Takes the default for hidden nodes, so a hidden node contributes no batches.
    CollectSkins(nRow, vSkins);
}

CSkin* CSpineNode::GetSkin(int32_t nLod, int32_t nSkin)
{
    // The list is gathered anew on each call, and nSkin is a position in it, not a fixed slot:
    // when one skin is absent, those after it move down. To visit several skins, call CollectSkins
    // once.
    std::vector<CSkin*> vSkins;
    CollectSkins(nLod, vSkins);
    return nSkin >= 0 && static_cast<size_t>(nSkin) < vSkins.size() ? vSkins[static_cast<size_t>(nSkin)]
                                                                    : nullptr;
}

void CSpineNode::ExtendBounds(EyeBounds& rBox)
{
    // The base bounds go in first, so they count even for a node that is not visible and returns
    // below.
    CNode::ExtendBounds(rBox);
    if (!IsVisibleInTree(false))
        return;
    // Arm slots can still hold parts after a fork has ended; they must not widen the box, so they
    // are read only while the node is forked.
    const int nParts = m_bBifurcated ? 3 : 1;
    for (const std::unique_ptr<SSpineLod>& rpLevel : m_vLods)
    {
        EyeBounds cBox;
        for (int p = 0; p < nParts; ++p)
            if (const SSpinePart* pPart = rpLevel->m_apParts[static_cast<size_t>(p)].get())
                if (pPart->m_pBranchSkin != nullptr)
                {
                    pPart->m_pBranchSkin->ComputeBounds(cBox);
                    rBox.Include(cBox);
                }
        for (int p = 0; p < nParts; ++p)
            if (const SSpinePart* pPart = rpLevel->m_apParts[static_cast<size_t>(p)].get())
            {
                // A mesh laid on the frond replaces the sheet, but only if it has vertices. An
                // empty mesh skin falls back to the sheet, and the result is null when the part
                // has neither.
                const CSkin* pFrond =
                    pPart->m_pFrondMeshSkin != nullptr && pPart->m_pFrondMeshSkin->m_uiNumVertices > 0
                        ? pPart->m_pFrondMeshSkin.get()
                        : pPart->m_pFrondSkin.get();
                if (pFrond != nullptr)
                {
                    pFrond->ComputeBounds(cBox);
                    rBox.Include(cBox);
                }
            }
        for (int p = 0; p < nParts; ++p)
            if (const SSpinePart* pPart = rpLevel->m_apParts[static_cast<size_t>(p)].get())
                if (pPart->m_pCap != nullptr)
                {
                    // The cap holds its skin by value, so the test for the cap is enough here.
                    pPart->m_pCap->m_cSkin.ComputeBounds(cBox);
                    rBox.Include(cBox);
                }
    }
}

// ---- Attachment of children
// --------------------------------------------------------------------------------------

