/*
 * Holds the behaviour common to all nodes: selection and hiding, the property objects, hand-made
 * shape data, and the creation and removal of subtrees. Selecting a node builds its property
 * objects and loads them from the stored edits; deselecting deletes them again, so the edits are
 * the lasting record. Most changes of shape data end in Invalidate so that the node is computed
 * again. Nodes created or removed by workers of a parallel update are recorded per parent and
 * applied afterwards in parent order, which keeps tags and generator lists independent of thread
 * timing.
 */
#include "model/graph/Node.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeDisplaySystem.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/ProgramConstants.h"
#include "model/geometry/Skin.h"
#include "model/graph/AffinityLoop.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/NodeServices.h"
#include "model/graph/Placement.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>

// Table of function pointers through which nodes reach services outside the graph. An entry may be
// null, so each call here tests its pointer first.
SNodeServices g_sNodeServices;

namespace
{
// Writes a number as the C runtime's _gcvt does with six digits: "%.6g", but a whole number keeps its
// decimal point ("2.") and exponents have three digits ("1.e-005").
std::string FormatGcvt(float fValue)
{
    char szBuffer[64];
    std::snprintf(szBuffer, sizeof szBuffer, "%.6g", static_cast<double>(fValue));
    std::string strText = szBuffer;
    // The letters n and i occur in "inf" and "nan" but in no finite number, and those two words
    // must not receive a decimal point.
    if (strText.find_first_of("ni") != std::string::npos) // inf, nan
        return strText;
    const size_t nExponent = strText.find('e');
    // Without an exponent the position is npos and substr returns the whole text. 1234567 prints
    // as "1.23457e+06", is split into "1.23457" and "+06", and leaves as "1.23457e+006".
    std::string strMantissa = strText.substr(0, nExponent);
    if (strMantissa.find('.') == std::string::npos)
        strMantissa += '.';
    if (nExponent == std::string::npos)
        return strMantissa;
    // "e+05" -> "e+005"
    std::string strExponent = strText.substr(nExponent + 1);
    const char cSign = strExponent[0];
    std::string strDigits = strExponent.substr(1);
    while (strDigits.size() < 3)
        strDigits.insert(strDigits.begin(), '0');
    return strMantissa + "e" + cSign + strDigits;
}

// Indexed by ECommonProperty, so the entries must stay in the order of that enumeration. The order
// in which the properties are created comes from the next table.
const char* const c_aszCommonPropertyNames[CNode::eCommonPropertyCount] = {"Common:Position",
                                                                           "Common:Rotation",
                                                                           "Common:Size scalar",
                                                                           "Common:Number of children",
                                                                           "Common:Clear node edits",
                                                                           "Common:X",
                                                                           "Common:Y",
                                                                           "Common:Z",
                                                                           "Common:Sink",
                                                                           "Forces:Allow forces",
                                                                           "Common:Anchor:X",
                                                                           "Common:Anchor:Y",
                                                                           "Common:Anchor:Z",
                                                                           "Common:Anchor:Axis X",
                                                                           "Common:Anchor:Axis Y",
                                                                           "Common:Anchor:Axis Z",
                                                                           "Common:Anchor:Angle"};

// Creation order of the common properties.
const CNode::ECommonProperty c_aeCommonCreationOrder[CNode::eCommonPropertyCount] = {
    CNode::ePropClearNodeEdits, CNode::ePropPosition,    CNode::ePropRotation,    CNode::ePropSizeScalar,
    CNode::ePropNumChildren,    CNode::ePropX,           CNode::ePropY,           CNode::ePropZ,
    CNode::ePropSink,           CNode::ePropAnchorX,     CNode::ePropAnchorY,     CNode::ePropAnchorZ,
    CNode::ePropAnchorAxisX,    CNode::ePropAnchorAxisY, CNode::ePropAnchorAxisZ, CNode::ePropAnchorAngle,
    CNode::ePropAllowForces};

// CreateNodeProperties asks twice, for the type to create and to find the real-valued properties
// that get a clamp. A new whole-number or yes/no property needs its own case, or it becomes a
// real.
int32_t CommonPropertyType(int32_t nProperty)
{
    switch (nProperty)
    {
    case CNode::ePropNumChildren:
        return EyeProperty::eInteger;
    case CNode::ePropClearNodeEdits:
    case CNode::ePropAllowForces:
        return EyeProperty::eBoolean;
    default:
        return EyeProperty::eReal;
    }
}
} // namespace

// Maps a row of the common properties to the edit that stores its value. The clear button and the
// forces switch have no such edit and fall to -1, which callers must test before using the result
// as an index.
int32_t CommonEditOfProperty(int32_t nProperty)
{
    switch (nProperty)
    {
    case CNode::ePropPosition:
        return CNode::eEditPosition;
    case CNode::ePropRotation:
        return CNode::eEditRotation;
    case CNode::ePropSizeScalar:
        return CNode::eEditSizeScalar;
    case CNode::ePropNumChildren:
        return CNode::eEditNumChildren;
    case CNode::ePropX:
        return CNode::eEditX;
    case CNode::ePropY:
        return CNode::eEditY;
    case CNode::ePropZ:
        return CNode::eEditZ;
    case CNode::ePropSink:
        return CNode::eEditSink;
    case CNode::ePropAnchorX:
        return CNode::eEditAnchorX;
    case CNode::ePropAnchorY:
        return CNode::eEditAnchorY;
    case CNode::ePropAnchorZ:
        return CNode::eEditAnchorZ;
    case CNode::ePropAnchorAxisX:
        return CNode::eEditAnchorAxisX;
    case CNode::ePropAnchorAxisY:
        return CNode::eEditAnchorAxisY;
    case CNode::ePropAnchorAxisZ:
        return CNode::eEditAnchorAxisZ;
    case CNode::ePropAnchorAngle:
        return CNode::eEditAnchorAngle;
    default:
        return -1;
    }
}

// Searches the forward mapping instead of keeping a second table, so the two directions cannot
// drift apart.
int32_t CommonPropertyOfEdit(int32_t nCommonEdit)
{
    for (int32_t i = 0; i < CNode::eCommonPropertyCount; ++i)
        if (CommonEditOfProperty(i) == nCommonEdit)
            return i;
    return -1;
}

// ---- Construction and destruction --------------------------------------------------------------

CNode::CNode()
    : m_bCulled(false), m_bValidPosition(false), m_bNeedsCompute(true), m_bNeedsGeometry(true),
      m_bNeedsChildren(false), m_bHasSkin(false), m_bRefreshingProperties(false), m_bRejected(false),
      m_bDeleted(false), m_bVisited(false), m_bExcluded(false), m_bPristine(false),
      m_bHasNodeProperties(false), m_bShown(true), m_bAllowForces(true), m_bAtParentEnd(false),
      m_bExtensionChain(false), m_bOnParentMesh(false), m_bInheritsPrepass(false), m_bParentGeneration(false),
      m_bSiblingExtensions(false), m_bGeometryUploaded(false), m_bRefitPending(false),
      m_bComputedBeforeUpdate(false)
{
    ReduceSeed(m_uiRandom, 0);
    ReduceSeed(m_uiForceRandom, 0);
    // Zero would be a valid index, so -1 marks each edit slot as having no entry yet.
    std::fill(std::begin(m_anEditIndex), std::end(m_anEditIndex), static_cast<int16_t>(-1));
    // One draw from the program-wide stream. Nodes are created on the GUI thread or inside the
    // child-generation critical section, so the shared position never moves concurrently; a node made
    // by a worker of a parallel update draws later, when its creation is applied in parent order.
    if (!s_bDeferNodeTag)
        DrawRandomTag();
}

void CNode::DrawRandomTag()
{
    // Scales the draw by 1024 and cuts off the fraction: 0.5 gives 512. Each call advances the
    // program-wide stream by one draw, so the order of the calls decides which node gets which
    // tag.
    m_nRandomTag = static_cast<int32_t>(NextRandom(g_nNodeRandomIndex) * 1024.0f);
}

// ---- Child changes collected during a parallel update ------------------------------------------------

thread_local CNode::SDeferredChildChanges* CNode::s_pDeferredChildChanges = nullptr;
// Kept per thread: a worker that postpones its tags does not change how another thread constructs
// nodes.
thread_local bool CNode::s_bDeferNodeTag = false;

// Redirects the child changes of the current thread into rChanges for the life of the scope. The
// earlier target is saved before it is replaced, so scopes can nest. Only the address is kept; the
// record must outlive the scope.
CNode::SDeferredChildScope::SDeferredChildScope(SDeferredChildChanges& rChanges)
    : m_pPrevious(s_pDeferredChildChanges)
{
    s_pDeferredChildChanges = &rChanges;
}

CNode::SDeferredChildScope::~SDeferredChildScope()
{
    s_pDeferredChildChanges = m_pPrevious;
}

// Each parent's first draw of the shared stream and first place in the lists follow from the counts
// alone. When every new node goes to the same generator (the usual case: one child generator), its
// lists grow at once and the workers write the entries and the tags, parent by parent; otherwise the
// lists take the new nodes in parent order on this thread, and only the tags are shared out.
void CNode::ApplyCreatedInParallel(const std::vector<SDeferredChildChanges*>& vInOrder, int nThreads)
{
    // The start is copied because the workers reach their draws by offset from it. The shared
    // position itself moves once, after the loop, on the calling thread.
    const SRandomStream uiStart = g_nNodeRandomIndex;
    std::vector<uint32_t> vFirst(vInOrder.size());
    uint32_t nCreated = 0;
    CGenerator* pOnly = nullptr;
    bool bOneGenerator = true;
    for (size_t e = 0; e < vInOrder.size(); ++e)
    {
        const SDeferredChildChanges& rChanges = *vInOrder[e];
        // A running sum over the parents in order: with 3, 0 and 2 created nodes the first places
        // are 0, 3 and 3, and the total is 5. The ranges do not overlap, so the workers need no
        // lock.
        vFirst[e] = nCreated;
        if (rChanges.m_vCreated.empty())
            continue;
        nCreated += static_cast<uint32_t>(rChanges.m_vCreated.size());
        if (pOnly == nullptr)
            pOnly = rChanges.m_pOnlyGenerator;
        // Once false it stays false. A record with nodes but no single generator also ends the
        // shortcut, since its nodes cannot be written as one block.
        bOneGenerator =
            bOneGenerator && rChanges.m_pOnlyGenerator != nullptr && rChanges.m_pOnlyGenerator == pOnly;
    }
    // Both stay null when the lists are filled one by one, which tells the workers below to write
    // the tags alone.
    CNode** ppNodes = nullptr;
    CNode** ppVisible = nullptr;
    if (bOneGenerator && pOnly != nullptr)
        std::tie(ppNodes, ppVisible) = pOnly->ExtendNodeLists(nCreated);
    else
        for (const SDeferredChildChanges* pChanges : vInOrder)
            for (const auto& [pNode, pGenerator] : pChanges->m_vCreated)
                if (pGenerator != nullptr)
                    pGenerator->AppendToNodeLists(pNode);
    const int nCount = static_cast<int>(vInOrder.size());
    ParallelForWithAffinity(nCount, nThreads,
                            [&](int e, int)
                            {
                                uint32_t k = vFirst[static_cast<size_t>(e)];
                                for (const auto& rCreated : vInOrder[static_cast<size_t>(e)]->m_vCreated)
                                {
                                    CNode* pNode = rCreated.first;
                                    // Uses the same scaling as DrawRandomTag, with k as the node's
                                    // place among all created ones, so a node gets the tag that
                                    // drawing in parent order would have given it. The two
                                    // formulas must be changed together.
                                    pNode->m_nRandomTag =
                                        static_cast<int32_t>(RandomAhead(uiStart, k) * 1024.0f);
                                    if (ppNodes != nullptr)
                                    {
                                        ppNodes[k] = pNode;
                                        ppVisible[k] = pNode;
                                    }
                                    ++k;
                                }
                            });
    // Moves the shared stream past the draws that were read by offset; without it the next nodes
    // would be given the same tags again.
    SkipRandom(g_nNodeRandomIndex, nCreated);
}

// Finishes a parallel update on the calling thread: creations first, then removals, then the
// records are emptied for reuse. The order of vInOrder decides tags and list positions, so it must
// be the same from run to run for the same result.
void CNode::ApplyDeferredChildChanges(const std::vector<SDeferredChildChanges*>& vInOrder, int nThreads)
{
    size_t nCreated = 0;
    for (const SDeferredChildChanges* pChanges : vInOrder)
        nCreated += pChanges->m_vCreated.size();
    // A few hundred nodes cost less than waking a thread team, and the team shares the work out parent
    // by parent: one pass in parent order on this thread, each node taking its tag and joining its
    // lists, unless there are many nodes and several parents for each worker.
    constexpr size_t c_nMinParallelNodes = 2048;
    constexpr size_t c_nMinParentsPerWorker = 4;
    // With 8 threads the parallel way needs at least 2048 new nodes and 32 parents. Both ways give
    // the same tags and the same list order, so the thresholds affect speed alone.
    if (nThreads <= 1 || nCreated < c_nMinParallelNodes ||
        vInOrder.size() < static_cast<size_t>(nThreads) * c_nMinParentsPerWorker)
    {
        for (const SDeferredChildChanges* pChanges : vInOrder)
            for (const auto& [pNode, pGenerator] : pChanges->m_vCreated)
            {
                pNode->DrawRandomTag();
                if (pGenerator != nullptr)
                    pGenerator->AppendToNodeLists(pNode);
            }
    }
    else
        ApplyCreatedInParallel(vInOrder, nThreads);
    // Removals after all creations: taking a node out of a list and appending another to it give the
    // same list in either order.
    for (SDeferredChildChanges* pChanges : vInOrder)
    {
        // Deletes the node itself too, so the recorded pointers are dead after this loop and the
        // list must be cleared.
        for (CNode* pNode : pChanges->m_vRemoved)
            pNode->DeleteSubtree(true, true);
        pChanges->m_vCreated.clear();
        pChanges->m_vRemoved.clear();
        pChanges->m_pOnlyGenerator = nullptr;
    }
}

CNode::~CNode()
{
    // The static cast matters: the address of the reporter base, not that of the node, is what the
    // message sets hold.
    if (m_pGenerator)
        m_pGenerator->m_cMessages.Add(-1, static_cast<SMessageReporterObject*>(this));

    // Anchor manipulators of nodes on the root or on a stitch (the node kind's own answer is gone by
    // now: the kind part is destroyed before this base).
    if (g_sNodeServices.m_pfnRemoveAnchorManipulator)
    {
        CNode* pParent = GetParentNode();
        if (UsesAnchorHandles() || (pParent && (pParent->IsStartNode() || pParent->IsStitchKind())))
            g_sNodeServices.m_pfnRemoveAnchorManipulator(this);
    }

    // The model, the cages and the property bar are told while the members still exist; the data
    // they might look at is freed further down.
    if (CTreeModel* pModel = GetTreeModel())
        pModel->OnNodeRemoved(this);
    // No cage may read the quads of a source that is gone.
    if (g_sNodeServices.m_pfnForgetCageSource)
        g_sNodeServices.m_pfnForgetCageSource(this);
    // The properties go with the container below: nothing may still show the node or them.
    if (g_sNodeServices.m_pfnReleaseShownProperties)
        g_sNodeServices.m_pfnReleaseShownProperties(this, true);

    delete m_pHandDrawn;
    m_pHandDrawn = nullptr;
    delete m_pFreeHand;
    m_pFreeHand = nullptr;
    delete[] m_pDerivedValues;
    m_pDerivedValues = nullptr;
    m_nNumDerivedValues = 0;
    delete[] m_apNodeProperties;
    m_apNodeProperties = nullptr;
    m_vEdits.clear();
    m_cRayCast.Release();
    m_vForces.clear();
}

std::string Vec3ToString(const EyeVec3& v)
{
    return "(X:" + FormatGcvt(v.x) + ", Y:" + FormatGcvt(v.y) + ", Z:" + FormatGcvt(v.z) + ")";
}

// ---- Inherited operations ------------------------------------------------------------------------

std::string CNode::GetName() const
{
    if (!m_pGenerator)
        return const_cast<CNode*>(this)->GetClassName();
    return m_pGenerator->GetName() + "_node_" + Vec3ToString(m_vecStart);
}

// The name is derived from the generator and the start position each time it is asked for, so a
// given name is accepted and dropped.
bool CNode::SetName(const std::string& /*strName*/)
{
    return true;
}

// Selecting builds and fills the property objects, deselecting removes them. A request to deselect
// is carried out in every edit mode, so properties left from an earlier mode are still cleaned up.
void CNode::SetSelected(bool bSelected)
{
    // In generator edit mode a selection request selects the generator instead.
    if (bSelected && g_pSysApp && g_pSysApp->GetEditMode() < 1)
    {
        if (m_pGenerator)
            m_pGenerator->SetSelected(true);
        return;
    }

    // Compared before m_bSelected is written. The generator's counter moves on a real change
    // alone, so selecting a node twice counts it once.
    const bool bChanged = IsSelected() != bSelected;
    if (m_pGenerator && bChanged)
        m_pGenerator->m_nSelectedNodeCount += bSelected ? 1 : -1;

    if (bSelected)
    {
        // The flag stays up while values are loaded into the properties, so that code reading it
        // can tell this filling from an edit by the user.
        m_bRefreshingProperties = true;
        if (!m_bHasNodeProperties)
            CreateNodeProperties(GetPropertyRecords());
        LoadPropertiesFromEdits(GetPropertyRecords());
        RefreshAssetChoices(false);
        if (IsHandDrawn())
            RefreshControlPoints();
        Update();
        m_bRefreshingProperties = false;
    }
    else
    {
        if (IsHandDrawn())
            if (CTreeModel* pModel = GetTreeModel())
                pModel->QueueControlPointRemoval(this);
        DeleteNodeProperties();
        // m_bSelected still has its old value here, so edits are pruned when the node really was
        // selected and not on a repeated deselect.
        if (IsSelected())
            PruneNeutralEdits();
    }

    // Written before the anchor handles are updated, so that the service sees the new state.
    m_bSelected = bSelected;
    if (bChanged && NeedsAnchorHandles() && g_sNodeServices.m_pfnUpdateAnchorHandles)
        g_sNodeServices.m_pfnUpdateAnchorHandles(this, false);
}

// The clear row works as a button: a change of it resets the node, and any other property goes to
// the base class. The array is null while no properties exist, so it is tested before it is
// indexed.
void CNode::OnPropertyChanged(EyeProperty* pProperty)
{
    if (!m_apNodeProperties || pProperty != m_apNodeProperties[ePropClearNodeEdits])
    {
        EyeDisplayObject::OnPropertyChanged(pProperty);
        return;
    }
    // The undo entry is made before the edits are cleared, while there is still something to
    // return to.
    if (g_pSysApp)
        g_pSysApp->AddUndo(this, "node reset", false);
    ClearNodeEdits();
}

bool CNode::IsDrivingProperty(EyeProperty* pProperty)
{
    return m_apNodeProperties && pProperty && pProperty == m_apNodeProperties[ePropClearNodeEdits];
}

uint32_t CNode::GetDefaultColor()
{
    // Opaque mid grey.
    return 0xFF808080u;
}

bool CNode::HasTransform()
{
    return false;
}

// Changes this node alone: unlike SetHidden it does not touch the parent, the generator's batches
// or the seeds. The flags ask for a new compute, geometry, children and upload of the node.
void CNode::SetHiddenOwnState(bool bHidden)
{
    EyeDisplayObject::SetHidden(bHidden);
    m_bNeedsCompute = true;
    m_bNeedsGeometry = true;
    m_bNeedsChildren = true;
    m_bGeometryUploaded = false;
}

void CNode::SetHidden(bool bHidden)
{
    EyeDisplayObject::SetHidden(bHidden);
    Invalidate();
    if (m_pGenerator)
        m_pGenerator->m_bBatchesDirty = true;
    // Such a node takes part in the shape of its parent, so the parent has to be rebuilt when the
    // node appears or disappears.
    if (ModifiesParentGeometry())
        if (CNode* pParent = GetParentNode())
            pParent->Invalidate();
    // A node that comes back gets its seeds assigned again. While a document loads this is
    // skipped.
    if (!bHidden && m_pGenerator && !IsLoadingDocument())
        m_pGenerator->AssignNodeSeeds(this, true, true);
}

void CNode::ToggleHidden()
{
    EyeDisplayObject::ToggleHidden();
    Invalidate();
    if (m_pGenerator)
        m_pGenerator->m_bBatchesDirty = true;
    // Read after the base class has toggled, so this is the new state: seeds are assigned when the
    // node has just become visible.
    if (!IsHidden() && m_pGenerator && !IsLoadingDocument())
        m_pGenerator->AssignNodeSeeds(this, true, true);
}

bool CNode::IsInactive()
{
    return m_bRejected || m_bDeleted || m_bCulled;
}

void CNode::Draw(SViewState* /*pView*/, bool /*bPicking*/)
{
    EyePrintf(g_pSysApp, "<error> INTERNAL ERROR: Node '%s' rendered directly\n", GetName().c_str());
}

void CNode::DrawBoundingBox(SViewState* /*pView*/, bool /*bPicking*/) {}

bool CNode::IsNode()
{
    return true;
}

bool CNode::HasChildNodes() const
{
    // The child list can hold null entries and objects that are not nodes; neither counts.
    return std::any_of(m_lChildren.begin(), m_lChildren.end(),
                       [](EyeDisplayObject* pChild) { return pChild != nullptr && pChild->IsNode(); });
}

// ---- Node objects ---------------------------------------------------------------------------------

void CNode::CreateNodeProperties(TPropertyRecords& vRecords)
{
    // An existing array means that the common properties were made before; a second pass would add
    // every row twice.
    if (m_apNodeProperties)
        return;
    // The empty parentheses set all entries to null, so a property that could not be created is
    // found as null and not as garbage.
    m_apNodeProperties = new EyeProperty*[eCommonPropertyCount]();
    for (ECommonProperty eProperty : c_aeCommonCreationOrder)
    {
        EyeProperty* pProperty =
            CreateProperty(c_aszCommonPropertyNames[eProperty], CommonPropertyType(eProperty), false);
        if (pProperty != nullptr && CommonPropertyType(eProperty) == EyeProperty::eReal)
            pProperty->SetClamp(-c_fMostCommonEditOffset, c_fMostCommonEditOffset);
        m_apNodeProperties[eProperty] = pProperty;
    }
    if (m_apNodeProperties[ePropAllowForces])
        m_apNodeProperties[ePropAllowForces]->SetLabel("Forces:Forces:Allow");

    for (SNodeForce& rBinding : m_vForces)
        CreateForceProperty(rBinding);

    // The order has to name one position for each record. On a mismatch the node keeps its common
    // and force properties and gets none of the record ones.
    const std::vector<int32_t>& vOrder = GetPropertyOrder();
    if (vOrder.size() != vRecords.size())
    {
        EyePrintf(
            g_pSysApp,
            "<error>[INTERNAL ERROR - %s]Property order vector does not match property record vector - no "
            "properties added.\n",
            GetName().c_str());
        return;
    }
    // Allocated once, with one value per record. The properties keep pointers into this array as
    // user data, so it must not move while they exist.
    if (!m_pDerivedValues)
    {
        m_nNumDerivedValues = static_cast<int32_t>(vRecords.size());
        m_pDerivedValues = new SEditableValue[vRecords.size()];
    }
    for (int32_t nPosition : vOrder)
    {
        // Positions read from the kind's order are checked before use.
        if (nPosition < 0 || static_cast<size_t>(nPosition) >= vRecords.size() ||
            nPosition >= m_nNumDerivedValues)
            continue;
        SPropertyRecord& rRecord = vRecords[static_cast<size_t>(nPosition)];
        // Read before the property is created: the present count is the index the new one will
        // get, so with 20 properties in the container it becomes number 20.
        rRecord.m_nNodePropertyIndex = static_cast<int32_t>(GetPropertyCount());
        // The value is chosen by record position, not by place in the display order, so values and
        // records share one index however the rows are sorted.
        CreateRecordProperty(m_pDerivedValues[nPosition], rRecord);
    }
    m_bHasNodeProperties = true;
}

// The first matching case wins: profile curve, material table, Boolean, integer with choices, and
// the plain type for the rest. The property is tied to rValue by pointer, so the value must
// outlive it.
EyeProperty* CNode::CreateRecordProperty(SEditableValue& rValue, const SPropertyRecord& rRecord)
{
    EyeProperty* pProperty = nullptr;
    if (rRecord.m_bProfileCurve)
    {
        CSplineProperty* pCurve = AddSplineProperty(this, rRecord.m_strName);
        if (pCurve)
        {
            pCurve->m_bPersistent = false;
            pCurve->m_bUseValue = rRecord.m_bShowValue;
        }
        pProperty = pCurve;
    }
    else if (rRecord.m_bMaterialList)
    {
        // The columns appear in the order geometry, material, mesh, with the material column in
        // every table. The type list is sized from the suffixes, so both stay equally long.
        std::vector<std::string> vSuffixes;
        if (rRecord.m_bGeometryColumn)
            vSuffixes.push_back(":%d:Geometry");
        vSuffixes.push_back(":%d:Material");
        if (rRecord.m_bMeshColumn)
            vSuffixes.push_back(":%d:Mesh");
        std::vector<int32_t> vTypes(vSuffixes.size(), EyeProperty::eInteger);
        EyeMultiProperty* pTable = CreateMultiProperty(rRecord.m_strName, vSuffixes, vTypes, false);
        if (pTable)
            ConfigureSingleRowTable(pTable);
        // Tables leave here and therefore get no user data, label or help text from the end of the
        // method.
        return pTable;
    }
    else if (rRecord.m_eType == EyeProperty::eBoolean)
    {
        if (rRecord.m_bPlainBoolean)
            pProperty = CreateProperty(rRecord.m_strName, EyeProperty::eBoolean, false);
        else
        {
            // A Boolean cannot hold the third state "generated", so the row is made as an integer
            // with three choices.
            pProperty = CreateProperty(rRecord.m_strName, EyeProperty::eInteger, false);
            if (pProperty)
                pProperty->SetChoices({g_strGeneratedChoice, "True", "False"});
        }
    }
    else if (rRecord.m_eType == EyeProperty::eInteger && !rRecord.m_vChoiceNames.empty())
    {
        pProperty = CreateProperty(rRecord.m_strName, EyeProperty::eInteger, false);
        if (pProperty)
        {
            if (rRecord.m_bPlainChoices)
                pProperty->SetChoices(rRecord.m_vChoiceNames);
            else
            {
                std::vector<std::string> vNames{g_strGeneratedChoice};
                vNames.insert(vNames.end(), rRecord.m_vChoiceNames.begin(), rRecord.m_vChoiceNames.end());
                // Stays empty when the record has no explicit values. Otherwise the added first
                // name needs a value too, or the lists would be shifted: values 3 and 7 become -1,
                // 3 and 7 beside the generated choice and the two names.
                std::vector<int32_t> vValues;
                if (!rRecord.m_vChoiceValues.empty())
                {
                    vValues.push_back(-1);
                    vValues.insert(vValues.end(), rRecord.m_vChoiceValues.begin(),
                                   rRecord.m_vChoiceValues.end());
                }
                pProperty->SetChoices(vNames, vValues);
                pProperty->SetUnlistedChoices(rRecord.m_vUnlistedChoiceNames,
                                              rRecord.m_vUnlistedChoiceValues);
            }
        }
    }
    else
        pProperty = CreateProperty(rRecord.m_strName, rRecord.m_eType, false);

    if (pProperty)
    {
        // Passes the type of the record, which can differ from that of the property: a three-state
        // row is an integer but is still marked as a Boolean.
        pProperty->SetUserData(&rValue, rRecord.m_eType);
        if (!rRecord.m_strLabel.empty())
            pProperty->SetLabel(rRecord.m_strLabel);
        pProperty->SetHelp(rRecord.m_strHelp);
    }
    return pProperty;
}

void CNode::RefreshNodeProperties()
{
    m_bRefreshingProperties = true;
    // Derived values without properties mean that the node had its properties built once and lost
    // them since. A node that never had them is not given any here.
    if (m_pDerivedValues && !m_bHasNodeProperties)
    {
        CreateNodeProperties(GetPropertyRecords());
        LoadPropertiesFromEdits(GetPropertyRecords());
    }
    RefreshAssetChoices(false);
    if (IsHandDrawn())
        RefreshControlPoints();
    Update();
    m_bRefreshingProperties = false;
}

// Marks the node and leaves the object in place; IsInactive reports it from now on. Deselecting
// through SetSelected also corrects the generator's counter and drops the property objects.
void CNode::MarkDeleted()
{
    m_bDeleted = true;
    if (CTreeModel* pModel = GetTreeModel())
        pModel->RemoveControlPoints(this, false);
    if (m_pGenerator)
    {
        // The child generators' nodes on this node are placed again.
        std::vector<CGenerator*> vChildren;
        if (CTreeModel* pModel = GetTreeModel())
            pModel->GetChildren(m_pGenerator, vChildren);
        for (CGenerator* pChild : vChildren)
            pChild->InvalidateChildPlacements();
    }
    SetSelected(false);
}

// Marks a control point together with two neighbours, so the list shrinks by three and keeps the
// length 3k + 1 of joined cubic segments. With 7 points, position 3 marks 2, 3 and 4 and leaves 0,
// 1, 5 and 6: one segment.
void CNode::MarkControlPointForDeletion(int32_t nPosition)
{
    if (!m_pHandDrawn)
        return;
    const int32_t n = static_cast<int32_t>(m_pHandDrawn->m_vTransformedControlPoints.size());
    // Four entries are one cubic segment, the shortest curve there is: two end points with a
    // handle each.
    if (n <= 4)
    {
        EyePrintf(g_pSysApp,
                  "<warning> The last two control points cannot be deleted (delete the node instead).\n");
        return;
    }
    // Marks add up over several calls until DeleteMarkedControlPoints runs; bringing the list to
    // the right length keeps those already set.
    if (static_cast<int32_t>(m_pHandDrawn->m_vDeletionMarks.size()) != n)
        m_pHandDrawn->m_vDeletionMarks.resize(static_cast<size_t>(n), false);
    if (nPosition < 0 || nPosition >= n)
        return;
    int32_t nFirst = nPosition - 1;
    int32_t nLast = nPosition + 1;
    // An end has a neighbour on one side alone, so the triple is shifted inwards. For 7 points the
    // first end marks 0 to 2 and the last one 4 to 6.
    if (nPosition == 0)
    {
        nFirst = 0;
        nLast = 2;
    }
    else if (nPosition == n - 1)
    {
        nFirst = n - 3;
        nLast = n - 1;
    }
    for (int32_t i = nFirst; i <= nLast; ++i)
        m_pHandDrawn->m_vDeletionMarks[static_cast<size_t>(i)] = true;
}

void CNode::DeleteMarkedControlPoints()
{
    if (!m_pHandDrawn)
        return;
    // The displayed points are removed before the lists shrink, because their positions would no
    // longer agree with the entries.
    if (CTreeModel* pModel = GetTreeModel())
        pModel->RemoveControlPoints(this, true);
    SHandDrawnData& rData = *m_pHandDrawn;
    // Offsets and styles may be shorter than the point list; an index past their end is skipped.
    auto EraseAt = [](auto& vList, size_t i)
    {
        if (i < vList.size())
            vList.erase(vList.begin() + static_cast<std::ptrdiff_t>(i));
    };
    size_t i = 0;
    while (i < rData.m_vDeletionMarks.size())
    {
        if (!rData.m_vDeletionMarks[i])
        {
            ++i;
            continue;
        }
        // The index stays put after erasing because the next entry slides into its place. All four
        // lists lose the same index, so points, offsets, styles and marks remain aligned.
        EraseAt(rData.m_vTransformedControlPoints, i);
        EraseAt(rData.m_vControlPointOffsets, i);
        EraseAt(rData.m_vControlPointStyles, i);
        EraseAt(rData.m_vDeletionMarks, i);
    }
    rData.m_vDeletionMarks.clear();
    Invalidate();
}

void CNode::InsertControlPoints(int32_t nPosition)
{
    if (!m_pHandDrawn)
        return;
    if (CTreeModel* pModel = GetTreeModel())
        pModel->RemoveControlPoints(this, true);
    SHandDrawnData& rData = *m_pHandDrawn;
    const int32_t n = static_cast<int32_t>(rData.m_vTransformedControlPoints.size());
    // Returns the point as edited, with its offset added when one is stored, so that new points
    // are placed along the visible curve.
    auto P = [&](int32_t i)
    {
        EyeVec3 v = rData.m_vTransformedControlPoints[static_cast<size_t>(i)];
        if (static_cast<size_t>(i) < rData.m_vControlPointOffsets.size())
            v += rData.m_vControlPointOffsets[static_cast<size_t>(i)];
        return v;
    };
    // Offsets and styles are brought to one entry per point first, so the inserted entries line up.
    rData.m_vControlPointOffsets.resize(static_cast<size_t>(n));
    rData.m_vControlPointStyles.resize(static_cast<size_t>(n), 0);

    if (nPosition >= 0 && nPosition + 2 < n)
    {
        // Splits a segment: the three new points go between its two handles, at 0.2, 0.5 and 0.8
        // of the way. Between 0 and 10 they are 2, 5 and 8. Four points with position 0 become
        // seven, the middle new one being the joint.
        const EyeVec3 B = P(nPosition + 1);
        const EyeVec3 C = P(nPosition + 2);
        const EyeVec3 aNew[3] = {B + (C - B) * 0.2f, B + (C - B) * 0.5f, B + (C - B) * 0.8f};
        const auto nAt = static_cast<std::ptrdiff_t>(nPosition + 2);
        rData.m_vTransformedControlPoints.insert(rData.m_vTransformedControlPoints.begin() + nAt, aNew,
                                                 aNew + 3);
        rData.m_vControlPointOffsets.insert(rData.m_vControlPointOffsets.begin() + nAt, 3, EyeVec3());
        rData.m_vControlPointStyles.insert(rData.m_vControlPointStyles.begin() + nAt, 3, 0);
    }
    else if (n > 3 && nPosition >= 3 && nPosition < n)
    {
        // Near the end there is no segment to split, so the curve is lengthened in the direction
        // of the last one. From a previous joint at 0 and the end at 10, the new points are 14, 20
        // and 26.
        const EyeVec3 B = P(nPosition);
        const EyeVec3 D = P(nPosition) - P(nPosition - 3);
        const EyeVec3 aNew[3] = {B + D * 0.4f, B + D * 1.0f, B + D * 1.6f};
        rData.m_vTransformedControlPoints.insert(rData.m_vTransformedControlPoints.end(), aNew, aNew + 3);
        // The new positions already include the offsets of their neighbours, so their own start at
        // zero.
        rData.m_vControlPointOffsets.insert(rData.m_vControlPointOffsets.end(), 3, EyeVec3());
        rData.m_vControlPointStyles.insert(rData.m_vControlPointStyles.end(), 3, 0);
    }
    if (g_pSysApp)
        g_pSysApp->SelectionChanged(false);
    Invalidate();
}

void CNode::AddClickSpotOnMesh(int32_t nTriangle, float fU, float fV, int32_t nGroup)
{
    SClickSpot sSpot;
    sSpot.m_nGroup = nGroup;
    sSpot.m_nTriangle = nTriangle;
    sSpot.m_fBaryU = fU;
    sSpot.m_fBaryV = fV;
    sSpot.m_bOnMesh = true;
    AppendClickSpot(sSpot);
}

void CNode::AddClickSpot(float fPercent, float fAngle, int32_t nGroup)
{
    SClickSpot sSpot;
    sSpot.m_fPercent = fPercent;
    sSpot.m_fAngle = fAngle;
    sSpot.m_nGroup = nGroup;
    // Fixed weights of 0.3 and 0.3 leave 0.4 for the third corner, a point well inside a triangle,
    // for spots that are given by percent and angle instead.
    sSpot.m_fBaryU = 0.3f;
    sSpot.m_fBaryV = 0.3f;
    AppendClickSpot(sSpot);
}

// Both kinds of click spot end here. The free-hand data is created with the first one, so a null
// pointer means that nothing was placed by hand.
void CNode::AppendClickSpot(const SClickSpot& sSpot)
{
    if (!m_pFreeHand)
        m_pFreeHand = new SFreeHandData();
    m_pFreeHand->m_vClickSpots.push_back(sSpot);
    if (m_pGenerator)
        m_pGenerator->SetClickGroup(sSpot.m_nGroup);
    Invalidate();
    if (g_pSysApp)
        g_pSysApp->RequestRedraw();
}

// Turns the stored spots into placements at the end of the list. A group of -1 takes all spots;
// any other number takes that group alone.
void CNode::AppendClickPlacements(std::vector<SPlacement>& vPlacements, CGenerator* pGenerator, float fFirst,
                                  float fLast, int32_t nGroup)
{
    if (!m_pFreeHand)
        return;
    for (const SClickSpot& sSpot : m_pFreeHand->m_vClickSpots)
    {
        if (nGroup != -1 && sSpot.m_nGroup != nGroup)
            continue;
        SPlacement sPlacement;
        sPlacement.m_fAbsolutePercent = sSpot.m_fPercent;
        // Between boundaries 0.2 and 0.8 a spot at 0.5 gets (0.5 - 0.2) / 0.6 = 0.5. Equal
        // boundaries give 0 instead of a division by zero.
        sPlacement.m_fRelativePercent =
            fLast != fFirst ? (sSpot.m_fPercent - fFirst) / (fLast - fFirst) : 0.0f;
        sPlacement.m_fAnglePercent = sSpot.m_fAngle;
        sPlacement.m_pGenerator = pGenerator;
        sPlacement.m_nTriangle = sSpot.m_nTriangle;
        sPlacement.m_fBaryU = sSpot.m_fBaryU;
        sPlacement.m_fBaryV = sSpot.m_fBaryV;
        sPlacement.m_bOnMesh = sSpot.m_bOnMesh ? 1 : 0;
        vPlacements.push_back(sPlacement);
    }
}

void CNode::ClearClickSpots()
{
    // With no spots stored there is nothing to recompute, so neither the node nor the view is
    // disturbed.
    if (!m_pFreeHand || m_pFreeHand->m_vClickSpots.empty())
        return;
    m_pFreeHand->m_vClickSpots.clear();
    Invalidate();
    if (g_pSysApp)
        g_pSysApp->RequestRedraw();
}

void CNode::ClearBends()
{
    if (!m_pFreeHand)
        return;
    // The current index goes back to 0 along with the list, since it would otherwise point past
    // the end. Click spots in the same record stay.
    m_pFreeHand->m_vBends.clear();
    m_pFreeHand->m_nCurrentBendIndex = 0;
    Invalidate();
}

void CNode::ClearMeshEdits()
{
    // Drops the whole free-hand record, click spots and bends alike. The pointer must be set to
    // null because the other methods take null for "no data".
    delete m_pFreeHand;
    m_pFreeHand = nullptr;
    Invalidate();
}

bool CNode::ClearHandDrawn()
{
    if (!m_pHandDrawn)
        return false;
    delete m_pHandDrawn;
    m_pHandDrawn = nullptr;
    if (CTreeModel* pModel = GetTreeModel())
        pModel->RemoveControlPoints(this, true);
    // Forces are allowed again once the drawn curve is gone. While the property object exists the
    // value is set there; without it the flag is written directly.
    if (m_apNodeProperties && m_apNodeProperties[ePropAllowForces])
        m_apNodeProperties[ePropAllowForces]->SetBool(true);
    else
        m_bAllowForces = true;
    return false;
}

void CNode::AddManipulators(std::vector<void*>& vManipulators)
{
    // Remembers where this node's records will start in the shared list, so it has to be read
    // before any of them is added.
    m_nFirstManipulator = static_cast<int32_t>(vManipulators.size());
    // Records just added are empty: the kind's next fill writes them.
    m_bManipulatorRebuild = true;
}

void CNode::ExtendBounds(EyeBounds& rBox)
{
    const EyeBounds& cOwn = m_cBounds;
    bool bSet = true;
    // An axis still at FLT_MAX or -FLT_MAX, or with its minimum above its maximum, means that the
    // box was never filled. Such a box is left out, but the children below are still asked.
    for (int i = 0; i < 3; ++i)
        if (cOwn.vMin[i] == FLT_MAX || cOwn.vMax[i] == -FLT_MAX || cOwn.vMin[i] > cOwn.vMax[i])
            bSet = false;
    if (bSet)
        for (int i = 0; i < 3; ++i)
        {
            rBox.vMin[i] = std::min({rBox.vMin[i], cOwn.vMin[i], cOwn.vMax[i]});
            rBox.vMax[i] = std::max({rBox.vMax[i], cOwn.vMin[i], cOwn.vMax[i]});
        }
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->ExtendBounds(rBox);
}

// Adds nothing for the node itself and passes the request down, so contributions come from node
// kinds that override this.
void CNode::CollectWorldBuilding(SWorldBuildingData& rData, int32_t nNameSource, const std::string& strFolder)
{
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->CollectWorldBuilding(rData, nNameSource, strFolder);
}

void CNode::ApplyPositionEdits(EyeVec3& rvPoint, EyeMatrix3& rmatFrame)
{
    // The offsets are entered in the node's own frame and turned into the parent space by it. Both
    // translations use the frame before the anchor rotation changes it; rotating first would move
    // the point somewhere else.
    const EyeVec3 vEdit(GetCommonEditFloat(eEditX), GetCommonEditFloat(eEditY), GetCommonEditFloat(eEditZ));
    if (vEdit.x != 0.0f || vEdit.y != 0.0f || vEdit.z != 0.0f)
        rvPoint += rmatFrame.TransformVector(vEdit);

    const EyeVec3 vAnchor(GetCommonEditFloat(eEditAnchorX), GetCommonEditFloat(eEditAnchorY),
                          GetCommonEditFloat(eEditAnchorZ));
    const float fAngle = GetCommonEditFloat(eEditAnchorAngle);
    if (vAnchor.x == 0.0f && vAnchor.y == 0.0f && vAnchor.z == 0.0f && fAngle == 0.0f)
        return;
    rvPoint += rmatFrame.TransformVector(vAnchor);
    if (fAngle == 0.0f)
        return;
    EyeVec3 vAxis(GetCommonEditFloat(eEditAnchorAxisX), GetCommonEditFloat(eEditAnchorAxisY),
                  GetCommonEditFloat(eEditAnchorAxisZ));
    // A zero axis has no direction and would divide by zero when normalised.
    if (vAxis.LengthSquared() != 0.0f)
        vAxis.Normalize();
    EyeMatrix3 M;
    M.RotateAxisAngle({vAxis, fAngle});
    rmatFrame = rmatFrame.Multiply(M);
}

// Deletes all descendants, then this node. It ends in "delete this", so the node must come from
// new and the caller may not touch it afterwards.
void CNode::DeleteSubtree(bool bRemoveFromGenerator, bool bDetached)
{
    // Newest child first, so that each leaves the end of the child list (see RemoveChild).
    const std::vector<EyeDisplayObject*> vChildren = m_lChildren;
    for (auto itChild = vChildren.rbegin(); itChild != vChildren.rend(); ++itChild)
    {
        EyeDisplayObject* pChild = *itChild;
        if (!pChild)
            continue;
        // The branch is cut off from this node first, so the deletions below do not change the
        // child list at this level.
        RemoveChild(pChild, false);
        pChild->LinkTo(nullptr, false);
        std::vector<EyeDisplayObject*> vSubtree;
        pChild->CollectDescendants(vSubtree, false);
        for (auto it = vSubtree.rbegin(); it != vSubtree.rend(); ++it)
        {
            EyeDisplayObject* pObject = *it;
            if (pObject->IsNode())
            {
                CNode* pNode = static_cast<CNode*>(pObject);
                // Each node leaves its generator's lists before it is deleted, or the lists would
                // keep a dangling pointer. This happens for descendants whatever
                // bRemoveFromGenerator says; the argument concerns this node alone.
                if (pNode->m_pGenerator)
                    pNode->m_pGenerator->RemoveNode(pNode);
            }
            // Deleted last-collected first: children go before their parents and leave their
            // parents' lists on the way.
            pObject->Release();
            delete pObject;
        }
    }

    if (bRemoveFromGenerator && m_pGenerator)
        m_pGenerator->RemoveNode(this);
    Release();
    if (bDetached)
        SetDetached(true);
    if (IsSelected() && g_pSysApp)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
    // The display system is told while the object still exists, because it receives its pointer.
    if (g_pSysApp)
        if (EyeDisplaySystem* pDisplay = g_pSysApp->GetActiveDisplaySystem())
            pDisplay->OnObjectRemoved(this);
    delete this;
}

// Adds to the caller's counter, which must start at 0 for a plain count. The node itself and
// hidden or rejected descendants are included: a node with two children that have one child each
// adds 5.
void CNode::CountSubtree(int32_t& rnCount)
{
    ++rnCount;
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild && pChild->IsNode())
            static_cast<CNode*>(pChild)->CountSubtree(rnCount);
}
