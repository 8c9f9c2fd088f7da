// A generator's own block in model documents (and undo snapshots, templates, the clipboard), the rule
// that keeps some of its properties out of its record, and the state the generation editor keeps on
// it: icon colours, collapse flags, the fade and move animations of its box and the graph mark.

#include "model/graph/Generator.h"

#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "eye/ProgramConstants.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
const char* const c_aszForegroundNames[4] = {"m_vecForegroundIconColor_r", "m_vecForegroundIconColor_g",
                                             "m_vecForegroundIconColor_b", "m_vecForegroundIconColor_a"};
const char* const c_aszBackgroundNames[4] = {"m_vecBackgroundIconColor_r", "m_vecBackgroundIconColor_g",
                                             "m_vecBackgroundIconColor_b", "m_vecBackgroundIconColor_a"};

// A packed colour (red in the lowest byte, alpha in the highest) as four floats 0..1.
void UnpackColor(uint32_t uColor, float afColor[4])
{
    // Byte i of the packed value becomes channel i, so 0x80FF4000 gives red 0, green 0.251, blue 1
    // and alpha 0.502.
    for (int i = 0; i < 4; ++i)
        afColor[i] = static_cast<float>((uColor >> (8 * i)) & 0xFFu) / 255.0f;
}

// The count with comma thousands separators ("1,234").
std::string WithThousands(uint64_t uCount)
{
    std::string strDigits = std::to_string(uCount);
    std::string strText;
    const size_t n = strDigits.size();
    for (size_t i = 0; i < n; ++i)
    {
        // A comma goes before a digit when the digits left, that one included, make whole groups
        // of three. For 1234567 that happens at i = 1 (6 left) and i = 4 (3 left), giving
        // "1,234,567". The test i > 0 keeps 123456 from starting with a comma.
        if (i > 0 && (n - i) % 3 == 0)
            strText += ',';
        strText += strDigits[i];
    }
    return strText;
}
} // namespace

// Writes into the element the interface currently stands on. The strings are the keys that Load
// looks up, so renaming one on one side only makes Load fall back to the value the generator
// already holds.
void CGenerator::Save(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    pXml->WriteBool("m_bHasDescendants", m_bHasDescendants);
    pXml->WriteBool("m_bHandDrawn", m_bHandDrawn);
    pXml->WriteBool("m_bHandDrawnTarget", m_bHandDrawnTarget);
    pXml->WriteBool("m_bHandDrawnSource", m_bHandDrawnSource);
    pXml->WriteBool("m_bEverBeenLinked", m_bEverBeenLinked);
    pXml->WriteBool("m_bCollapsed", m_bCollapsed);
    pXml->WriteBool("m_bHiddenByCollapse", m_bHiddenByCollapse);
    pXml->WriteInt("m_eFadePolicy", m_eFadePolicy);
    pXml->WriteInt("m_nOrderValue", m_nOrderValue);
    pXml->WriteInt("m_nMaPass", m_nMaPass);
    pXml->WriteBool("m_bSetForegroundIconColor", m_bSetForegroundIconColor);
    for (int i = 0; i < 4; ++i)
        pXml->WriteFloat(c_aszForegroundNames[i], m_vecForegroundIconColor[i]);
    pXml->WriteBool("m_bSetBackgroundIconColor", m_bSetBackgroundIconColor);
    for (int i = 0; i < 4; ++i)
        pXml->WriteFloat(c_aszBackgroundNames[i], m_vecBackgroundIconColor[i]);
    if (m_pBatchedNode != nullptr)
    {
        // The batched node gets a child element of its own, with its class name as an attribute:
        // Load needs the class to create the node before it can read the rest. Parent() must
        // follow, or whatever is written next would land inside this child.
        pXml->AppendChild("Batched");
        pXml->WriteStringAttribute("Type", m_pBatchedNode->GetClassName());
        m_pBatchedNode->Save(pXml);
        pXml->Parent();
    }
}

// Each read passes the member's present value as the default, so a key the record does not hold
// leaves that member as it was. Loading over a generator in use therefore merges the record into
// it and resets nothing by itself.
void CGenerator::Load(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    // -1 stands for a record without a level; the generator then keeps its own, and SetLevel is
    // not called.
    const int nLevel = pXml->ReadInt("Level", -1);
    if (nLevel >= 0)
        SetLevel(nLevel);
    m_bHasDescendants = pXml->ReadBool("m_bHasDescendants", m_bHasDescendants);
    m_bHandDrawn = pXml->ReadBool("m_bHandDrawn", m_bHandDrawn);
    m_bCollapsed = pXml->ReadBool("m_bCollapsed", m_bCollapsed);
    m_bHiddenByCollapse = pXml->ReadBool("m_bHiddenByCollapse", m_bHiddenByCollapse);
    m_eFadePolicy = pXml->ReadInt("m_eFadePolicy", m_eFadePolicy);
    // The linking state belongs to the generator's place in its own model: templates, pastes and
    // duplicates keep theirs.
    if (g_pSysApp != nullptr && (g_pSysApp->IsRestoringUndo() || g_pSysApp->IsReadingModelFile()))
    {
        m_bHandDrawnTarget = pXml->ReadBool("m_bHandDrawnTarget", m_bHandDrawnTarget);
        m_bEverBeenLinked = pXml->ReadBool("m_bEverBeenLinked", m_bEverBeenLinked);
        m_bHandDrawnSource = pXml->ReadBool("m_bHandDrawnSource", m_bHandDrawnSource);
    }
    m_nOrderValue = pXml->ReadInt("m_nOrderValue", m_nOrderValue);
    m_nMaPass = pXml->ReadInt("m_nMaPass", m_nMaPass);
    m_bSetForegroundIconColor = pXml->ReadBool("m_bSetForegroundIconColor", m_bSetForegroundIconColor);
    for (int i = 0; i < 4; ++i)
        m_vecForegroundIconColor[i] = pXml->ReadFloat(c_aszForegroundNames[i], m_vecForegroundIconColor[i]);
    m_bSetBackgroundIconColor = pXml->ReadBool("m_bSetBackgroundIconColor", m_bSetBackgroundIconColor);
    for (int i = 0; i < 4; ++i)
        m_vecBackgroundIconColor[i] = pXml->ReadFloat(c_aszBackgroundNames[i], m_vecBackgroundIconColor[i]);

    if (pXml->EnterChild("Batched"))
    {
        // The unknown GUID serves as the "no attribute" answer. With no type, no tree model or no
        // template of that class, the child element is passed over and a batched node already held
        // stays in place.
        const std::string strType = pXml->ReadStringAttribute("Type", g_strUnknownGuid);
        CNode* pTemplate = strType != g_strUnknownGuid && m_pTreeModel != nullptr
                               ? m_pTreeModel->FindNodeTemplateByClassName(strType)
                               : nullptr;
        if (pTemplate != nullptr)
        {
            if (CNode* pNode = pTemplate->CreateInstance(1, this))
            {
                // A batched node read earlier is replaced, not leaked.
                if (m_pBatchedNode != nullptr && m_pBatchedNode != pNode)
                    delete m_pBatchedNode;
                m_pBatchedNode = pNode;
                // The node is given its generator before it reads its record, so that Load runs on
                // a node that already belongs to this generator.
                pNode->SetGenerator(this);
                pNode->Load(pXml);
            }
        }
        // Runs whether or not a node could be made, since EnterChild has already moved the reader
        // down; without it the caller would go on reading inside "Batched".
        pXml->Parent();
    }
}

// True means the property stays out of the record. The tests run from the general to the
// particular: no template skips everything, a null property skips nothing, force strengths are
// skipped, an unfinished material list is kept, and the template's kind decides the rest.
bool CGenerator::SkipsPropertyOnSave(EyeProperty* pProperty)
{
    if (m_pTemplateNode == nullptr)
    {
        ReportNoTemplate();
        return true;
    }
    if (pProperty == nullptr)
        return false;
    for (const SGeneratorForce& force : m_vGeneratorForces)
        if (force.m_pStrengthProperty != nullptr && force.m_pStrengthProperty == pProperty)
            return true;
    // Material lists with geometry and UV-patch columns are written while a row still chooses no
    // material of its own.
    for (size_t i = 0; i < m_vDerivedProperties.size() && i < m_vPropertyRecords.size(); ++i)
    {
        // The two lists run in parallel: record i describes property i. The loop stops at the
        // shorter one, so a property without a record goes straight to the kind's rule.
        if (m_vDerivedProperties[i] != pProperty)
            continue;
        const SPropertyRecord& rRecord = m_vPropertyRecords[i];
        if (rRecord.m_bMaterialList && rRecord.m_bGeometryColumn && rRecord.m_bUvPatchColumn &&
            pProperty->IsMultiProperty())
        {
            const EyeMultiProperty* pList = static_cast<const EyeMultiProperty*>(pProperty);
            for (size_t nRow = 0; nRow < pList->GetRowCount(); ++nRow)
            {
                EyeProperty* pCell = pList->GetChild(static_cast<int>(nRow), 0);
                if (pCell == nullptr)
                    continue;
                // The first column may be stored as a real or an integer, so both are brought to
                // double. With first cells 3 and 0 the second row is below 1 and the list is
                // written; with 3 and 5 no row is, and the kind's rule below decides.
                const double fFirst = pCell->GetType() == EyeProperty::eReal
                                          ? pCell->GetReal()
                                          : static_cast<double>(pCell->GetInt());
                if (fFirst < 1.0)
                    return false;
            }
        }
        break;
    }
    return m_pTemplateNode->SkipsGeneratorProperty(pProperty);
}

// Copies how the generator looks in the editor, not its properties or nodes. Going through
// SetHidden also marks the target's batches dirty and its nodes for upload. A source hidden only
// by isolation gives a target that is plainly hidden.
void CGenerator::CopyEditorState(CGenerator* pTarget)
{
    if (pTarget == nullptr || pTarget == this)
        return;
    pTarget->SetHidden(IsHiddenOrIsolated());
    pTarget->SetName(GetName());
    pTarget->m_bCollapsed = m_bCollapsed;
    pTarget->m_bHiddenByCollapse = m_bHiddenByCollapse;
    pTarget->m_bHasDescendants = m_bHasDescendants;
    // Cleared instead of copied: it depends on the children a generator has, and the target's need
    // not be the source's.
    pTarget->m_bChildDependsOnParentDetail = false;
}

// Strengths are paired by index, so the target must hold the same forces in the same order. If the
// two lists differ in length nothing is copied at all, and a pair with a null on either side is
// left alone.
void CGenerator::CopyForceStrengths(CGenerator* pTarget)
{
    if (pTarget == nullptr || pTarget == this ||
        pTarget->m_vGeneratorForces.size() != m_vGeneratorForces.size())
        return;
    for (size_t i = 0; i < m_vGeneratorForces.size(); ++i)
    {
        const CSplineProperty* pSource = m_vGeneratorForces[i].m_pStrengthProperty;
        CSplineProperty* pDestination = pTarget->m_vGeneratorForces[i].m_pStrengthProperty;
        if (pSource != nullptr && pDestination != nullptr)
            pDestination->Assign(*pSource);
    }
}

// Does its work only when both generators share one template node, because that single object
// handles both property lists. Any other pairing leaves everything unchanged.
void CGenerator::CopyTemplateSetting(CGenerator* pOther)
{
    if (pOther == nullptr || pOther == this || m_pTemplateNode == nullptr ||
        pOther->m_pTemplateNode != m_pTemplateNode)
        return;
    m_pTemplateNode->CopyKindSetting(pOther->m_vDerivedProperties, m_vDerivedProperties);
}

void CGenerator::GetForegroundIconColor(float afColor[4])
{
    // The stored colour is used once the user flag is set, and also without a template, when there
    // is no kind to ask for a default.
    if (m_bSetForegroundIconColor || m_pTemplateNode == nullptr)
    {
        for (int i = 0; i < 4; ++i)
            afColor[i] = m_vecForegroundIconColor[i];
        return;
    }
    UnpackColor(m_pTemplateNode->GetDefaultColor(), afColor);
}

void CGenerator::GetBackgroundIconColor(float afColor[4])
{
    if (m_bSetBackgroundIconColor || m_pTemplateNode == nullptr)
    {
        for (int i = 0; i < 4; ++i)
            afColor[i] = m_vecBackgroundIconColor[i];
        return;
    }
    // The kind receives the generator's properties as well, so this colour can differ between two
    // generators of one kind, unlike the default foreground colour, which is asked for without
    // them.
    m_pTemplateNode->GetKindColor(afColor, &m_vDerivedProperties);
}

void CGenerator::SetForegroundIconColor(const float afColor[4])
{
    for (int i = 0; i < 4; ++i)
        m_vecForegroundIconColor[i] = afColor[i];
    // Without this flag the getter would go on returning the template's colour and the stored one
    // would have no effect.
    m_bSetForegroundIconColor = true;
}

void CGenerator::SetBackgroundIconColor(const float afColor[4])
{
    for (int i = 0; i < 4; ++i)
        m_vecBackgroundIconColor[i] = afColor[i];
    m_bSetBackgroundIconColor = true;
}

// An animated move starts from the position last shown, not from the old target, so a box
// redirected halfway does not jump. Moving from 0 to 100 and shown at 40, a new target of 200
// gives a start of 40, and t = 0.5 then shows 120.
void CGenerator::SetGraphPosition(const EyeVec2& vPosition, bool bImmediate)
{
    if (bImmediate)
        m_vecPreviousGraphPosition = m_vecShownGraphPosition = vPosition;
    else
        m_vecPreviousGraphPosition = m_vecShownGraphPosition;
    m_vecGraphPosition = vPosition;
}

// Not a plain getter: it records the position it returns, and SetGraphPosition starts the next
// move from that record. t is 0 at the start of a move and 1 at the target, and is not clamped
// here.
EyeVec2 CGenerator::GetGraphPosition(float t)
{
    m_vecShownGraphPosition =
        m_vecPreviousGraphPosition + (m_vecGraphPosition - m_vecPreviousGraphPosition) * t;
    return m_vecShownGraphPosition;
}

void CGenerator::ToggleCollapse(float t)
{
    if (m_pTreeModel == nullptr)
        return;
    std::vector<CGenerator*> vChildren;
    m_pTreeModel->GetChildren(this, vChildren);
    if (vChildren.empty())
        return;
    m_bCollapsed = !m_bCollapsed;
    // The children are handed the place where this box is drawn at time t, which during a move is
    // not its target position. A generator without children has returned by now with its flag
    // unchanged.
    const EyeVec2 vShown = GetGraphPosition(t);
    for (CGenerator* pChild : vChildren)
        pChild->SetCollapsed(m_bCollapsed, vShown);
}

// Policy 0 is fully shown, 1 fades in, 2 is fully hidden and 3 fades out. At t = 0.75 the power
// term is 0.25^1.5 = 0.125, so a box fading in has 0.875 and one fading out 0.125.
float CGenerator::GetFadeFactor(float t)
{
    switch (m_eFadePolicy)
    {
    case 0:
        return 1.0f;
    case 1:
        if (t < 1.0f)
            return 1.0f - std::pow(1.0f - t, 1.5f);
        // A finished fade settles into its resting policy (1 into 0, 3 into 2), so a later
        // animation that starts again at t = 0 does not replay it.
        m_eFadePolicy = 0;
        return 1.0f;
    case 2:
        return 0.0f;
    case 3:
        if (t < 1.0f)
            return std::pow(1.0f - t, 1.5f);
        m_eFadePolicy = 2;
        return 0.0f;
    default:
        EyePrintf(g_pSysApp, "<error>INTERNAL ERROR:  Invalid fade policy for %s.\n", GetName().c_str());
        return 1.0f;
    }
}

// Walks down the tree, handing each child the mark this generator ends up with. A start outranks a
// stop, and a kind that does not carry the mark ends it for itself and for what its children
// inherit, even where it is a start. Without a template the mark ends as well.
void CGenerator::UpdateGraphMark(bool bInherited)
{
    bool bStart = false, bStop = false, bCarries = false;
    if (m_pTemplateNode != nullptr)
    {
        // The flag set asks the kind for its own rule: the default kind neither starts nor stops.
        m_pTemplateNode->GetGraphMarkRule(m_vDerivedProperties, true, bStart, bStop);
        bCarries = m_pTemplateNode->CarriesGraphMark();
    }
    bool bMark = bInherited;
    if (bStop)
        bMark = false;
    m_bGraphMarkStart = bStart;
    if (bStart)
        bMark = true;
    bMark = bMark && bCarries;
    m_bGraphMark = bMark;

    if (m_pTreeModel == nullptr)
        return;
    std::vector<CGenerator*> vChildren;
    m_pTreeModel->GetChildren(this, vChildren);
    // A generator listed as its own child is passed over, since visiting it would recurse without
    // end.
    for (CGenerator* pChild : vChildren)
        if (pChild != nullptr && pChild != this)
            pChild->UpdateGraphMark(bMark);
}

float CGenerator::GetComputeTimePerNode()
{
    int64_t nInstances = m_nNumNodes;
    // A batched kind's work lies in the leaves of its one batched node, so the time is shared
    // among those instead of the nodes. 12 ms over 400 leaves gives 0.03 ms each; a count of zero
    // returns 0 before the division.
    if (m_pTemplateNode != nullptr && m_pTemplateNode->IsBatched())
        nInstances = m_pBatchedNode != nullptr ? m_pBatchedNode->CountBatchedLeaves() : 0;
    if (nInstances <= 0)
        return 0.0f;
    return m_fUpdateMilliseconds / static_cast<float>(nInstances);
}

std::string CGenerator::GetNodeCountText()
{
    if (m_pBatchedNode != nullptr)
        return m_pBatchedNode->DescribeBatchedLeaves();
    return WithThousands(m_nNumNodes);
}

int32_t CGenerator::GetEditorNodeValue()
{
    // The first selectable node in list order speaks for the whole generator; -1 means there is
    // none.
    for (CNode* pNode : m_vNodes)
        if (pNode != nullptr && pNode->IsSelectable(false))
            return pNode->GetWindLevel();
    return -1;
}

float CGenerator::NextForceMarkerAngle()
{
    // Returns the angle held before the step, so successive calls starting from 0 give 0, 29, 58
    // and so on. The sum is not wrapped.
    const float fAngle = m_fForceMarkerAngle;
    m_fForceMarkerAngle += 29.0f;
    return fAngle;
}
