// The generation editor's commands on the generator graph: adding generators (free or under the
// selection), converting leaf generators, deleting, duplicating, level and row moves, icon colours
// and the variance commands. Every command that changes the model records its undo step through the
// document before it changes anything.
#include "editors/GenerationEditor.h"

#include "eye/EyeSysApp.h"
#include "model/file/TreeDocument.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/graph/PropertySnapshot.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"
#include "scene/CollisionObject.h"

#include <QColor>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace
{
// Action texts handed to Record. One text serves a whole command: in a conversion the old
// generator, the new one and the new links are all recorded under c_szGeneratorConversion.
const char* const c_szGeneratorCreation = "generator creation";
const char* const c_szGeneratorConversion = "generator conversion";
const char* const c_szLinkCreation = "link creation";
const char* const c_szLevelMove = "generator level move";
const char* const c_szRowMove = "generator move";

// Without an application object the message is dropped.
void Say(const std::string& strText)
{
    if (g_pSysApp != nullptr)
        g_pSysApp->Print(strText);
}

// Call with bCreated false before an existing object is changed or deleted, and with true after a
// new one has been made. A null object is ignored, so the result of CreateLink can be passed on
// unchecked.
void Record(EyeBase* pObject, const char* szAction, bool bCreated)
{
    if (g_pSysApp != nullptr && pObject != nullptr)
        g_pSysApp->AddUndo(pObject, szAction, bCreated);
}

// Text beyond 1023 characters is cut off by snprintf, not overrun. A format with a single %s may
// leave b out, since surplus arguments are ignored.
std::string Format(const char* szFormat, const std::string& a, const std::string& b = std::string())
{
    char acText[1024];
    std::snprintf(acText, sizeof(acText), szFormat, a.c_str(), b.c_str());
    return acText;
}

// Null when there is no application, no active display system, or an active one that is not a tree
// window; callers must test the result.
CTreeWindow* ActiveTreeWindow()
{
    return g_pSysApp != nullptr ? dynamic_cast<CTreeWindow*>(g_pSysApp->GetActiveDisplaySystem()) : nullptr;
}

// The template node decides whether children are accepted, so a generator without one is refused,
// as is null.
bool TakesChildren(const CGenerator* pGenerator)
{
    return pGenerator != nullptr && pGenerator->GetTemplateNode() != nullptr &&
           pGenerator->GetTemplateNode()->AcceptsChildGenerators();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Adding

CGenerator* CGenerationEditor::CreateDefaultGenerator(int nTemplate, int32_t nLevel)
{
    // The clamp keeps a negative index from turning into a huge unsigned one: -3 looks up template
    // 0, and the next test then rejects it. Callers must have checked m_pTreeModel.
    CNode* pTemplate = m_pTreeModel->GetNodeTemplate(static_cast<unsigned int>(std::max(nTemplate, 0)));
    if (nTemplate < 0 || pTemplate == nullptr)
        return nullptr;
    CGenerator* pGenerator = m_pTreeModel->CreateGenerator(pTemplate);
    if (pGenerator == nullptr)
        return nullptr;
    // Level and name are set before the creation is recorded, so the recorded generator is already
    // complete. Selecting, linking and laying out are left to the caller.
    pGenerator->SetLevel(nLevel);
    pGenerator->SetName(m_pTreeModel->MakeUniqueGeneratorName(pGenerator->GetName(), pGenerator));
    Record(pGenerator, c_szGeneratorCreation, true);
    return pGenerator;
}

void CGenerationEditor::AddDefaultGenerator(int nTemplate)
{
    if (m_pTreeModel == nullptr)
        return;
    // With a selection the new generator becomes a child. If none of the selected generators
    // accepts children, AddChildGenerator returns and nothing is added, not even a free one.
    if (CountSelectedGenerators() > 0)
    {
        AddChildGenerator(nTemplate);
        return;
    }
    // A free generator never starts below level 1, the lowest level MoveSelectedDown allows: a
    // drop level of 0 or -1 becomes 1.
    CGenerator* pGenerator = CreateDefaultGenerator(nTemplate, std::max(m_nDropLevel, 1));
    if (pGenerator == nullptr)
        return;
    // The old selection is cleared first so that the new generator ends up as the only selected
    // object.
    if (g_pSysApp != nullptr)
        g_pSysApp->SetAllSelected(false);
    pGenerator->SetSelected(true);
    m_pTreeModel->SetNeedsCompute();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->SelectionChanged(false);
        g_pSysApp->RequestRedraw();
    }
    // The layout has to run first, because RevealSelected frames the positions the layout gives.
    LayoutGenerators();
    RevealSelected();
}

void CGenerationEditor::AddChildGenerator(int nTemplate)
{
    if (m_pTreeModel == nullptr)
        return;
    // With several generators selected, only the first in list order that accepts children gets
    // the new child.
    CGenerator* pParent = nullptr;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
        if (pGenerator->IsSelected() && TakesChildren(pGenerator))
        {
            pParent = pGenerator;
            break;
        }
    if (pParent == nullptr)
        return;
    // One level above the parent, so a parent on 2 gets a child on 3. LinkSelectedToHover links
    // only from a lower level to a higher one and would find no parent otherwise.
    CGenerator* pChild = CreateDefaultGenerator(nTemplate, pParent->GetLevel() + 1);
    if (pChild == nullptr)
        return;
    // LinkSelectedToHover works on the selection and the hovered generator, so both are set up for
    // the call: the parent as the only selected generator, the unselected child as the hovered
    // one. Afterwards the real hover comes back and the selection moves to the child.
    CGenerator* const pHoverBefore = m_pHoverGenerator;
    m_pTreeModel->SetAllSelected(false, true);
    pParent->SetSelected(true);
    m_pHoverGenerator = pChild;
    LinkSelectedToHover();
    m_pHoverGenerator = pHoverBefore;
    pParent->SetSelected(false);
    pChild->SetSelected(true);
    m_pTreeModel->SetNeedsCompute();
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
    UpdateHasDescendants();
    LayoutGenerators();
    RevealSelected();
}

// A hovered generator that is itself selected is refused, since it would be parent and child at
// once. If no selected generator qualifies, the existing link stays as it is.
void CGenerationEditor::LinkSelectedToHover()
{
    if (m_pTreeModel == nullptr || m_pHoverGenerator == nullptr || m_pHoverGenerator->IsSelected())
        return;
    CGenerator* pChild = m_pHoverGenerator;
    // A generator has one parent: of the selected generators on levels above the hovered one, the
    // last in the model's list takes it (as if each had linked it in turn).
    CGenerator* pParent = nullptr;
    // There is no break, so a later match replaces an earlier one. With the hovered generator on
    // level 3 and A (level 1), B (level 2) and C (level 3) selected in that list order, C fails
    // the level test and B becomes the parent. Candidates that would close a cycle are passed
    // over.
    for (CGenerator* pCandidate : m_pTreeModel->m_vGenerators)
        if (pCandidate->IsSelected() && pCandidate->GetLevel() < pChild->GetLevel() &&
            TakesChildren(pCandidate) && !m_pTreeModel->LinkWouldCloseCycle(pCandidate, pChild))
            pParent = pCandidate;
    if (pParent != nullptr)
    {
        // The former link (and the nodes it takes along) goes first, in the same step; the user is
        // asked about node edits it would lose before anything is recorded.
        std::vector<CLink*> vFormer;
        // A newly created child has no former link, so the list is empty and neither the question
        // nor the deletion takes place.
        m_pTreeModel->GetLinksInto(pChild, vFormer);
        const std::vector<EyeBase*> vDelete(vFormer.begin(), vFormer.end());
        if (!vDelete.empty() && !m_pTreeModel->ConfirmDeletion(vDelete))
        {
            UpdateHasDescendants();
            return;
        }
        // Links and nodes are recorded while they still exist; after DeleteObjects there would be
        // nothing left to record.
        for (EyeBase* pLink : vDelete)
            Record(pLink, c_szLinkCreation, false);
        if (!vDelete.empty())
        {
            m_pTreeModel->RecordNodesOf(pChild, c_szLinkCreation);
            m_pTreeModel->DeleteObjects(vDelete, false, true);
        }
        // CreateLink may return null. The flag on the child and the invalidation of the parent's
        // nodes therefore depend on a link having really been made.
        if (CLink* pLink = m_pTreeModel->CreateLink(pParent, pChild))
        {
            Record(pLink, c_szLinkCreation, true);
            pChild->m_bEverBeenLinked = true;
            pParent->InvalidateAllNodes();
        }
    }
    UpdateHasDescendants();
}

void CGenerationEditor::RevealSelected()
{
    if (m_pTreeModel == nullptr)
        return;
    // Starting from the current view means the box can only grow to take in the selection. Before
    // the margin is taken off, icons already in sight leave it unchanged.
    SGridBox cBox = m_cGrid.GetView();
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        if (!pGenerator->IsSelected() || pGenerator->m_bHiddenByCollapse)
            continue;
        const EyeVec2 p = ShownPosition(pGenerator);
        // Such a coordinate is no usable position, and a single one would stretch the box without
        // limit.
        if (std::fabs(p.x) >= FLT_MAX || std::fabs(p.y) >= FLT_MAX)
            continue;
        // Room for the icon and its surroundings, with more on the upper side: an icon at (5, 3)
        // claims x 3 to 7 and y 2 to 4.725.
        float x0 = p.x - 2.0f, x1 = p.x + 2.0f, y0 = p.y - 1.0f, y1 = p.y + 1.725f;
        if (s_bLandscape)
        {
            // Landscape view turns a point (x, y) into (y, -x). The negation swaps the ends of the
            // x range: x 3 to 7 becomes y -7 to -3, with the smaller value still first. All four
            // values are worked out before any is overwritten.
            const float ax0 = y0, ax1 = y1, ay0 = -x1, ay1 = -x0;
            x0 = ax0, x1 = ax1, y0 = ay0, y1 = ay1;
        }
        cBox.fMinX = std::min(cBox.fMinX, x0);
        cBox.fMaxX = std::max(cBox.fMaxX, x1);
        cBox.fMinY = std::min(cBox.fMinY, y0);
        cBox.fMaxY = std::max(cBox.fMaxY, y1);
    }
    // Ten pixels in grid units at the current zoom: at 0.05 units per pixel, 0.5 comes off each
    // side before ZoomToBoxWithMargin is called.
    const float fMargin = 10.0f * m_cGrid.GetUnitsPerPixel();
    cBox.fMinX += fMargin;
    cBox.fMinY += fMargin;
    cBox.fMaxX -= fMargin;
    cBox.fMaxY -= fMargin;
    // A view of 20 pixels or less in either direction would be empty or inverted after the margin
    // is taken off; then the view stays as it is.
    if (cBox.fMaxX > cBox.fMinX && cBox.fMaxY > cBox.fMinY)
        m_cGrid.ZoomToBoxWithMargin(cBox);
}

// ---------------------------------------------------------------------------------------------
// Converting leaf generators

CGenerator* CGenerationEditor::ConvertLeafGenerator(CGenerator* pOld, const std::string& strKind)
{
    // Null here means nothing was touched: no model, the root, a generator not in the model's
    // list, an unknown class name, or a generator that is already of the wanted kind.
    if (m_pTreeModel == nullptr || pOld == nullptr || pOld->IsRootGenerator())
        return nullptr;
    CTreeModel& rModel = *m_pTreeModel;
    std::vector<CGenerator*>& vList = rModel.m_vGenerators;
    if (std::find(vList.begin(), vList.end(), pOld) == vList.end())
        return nullptr;
    CNode* pTemplate = rModel.FindNodeTemplateByClassName(strKind);
    if (pTemplate == nullptr || pTemplate == pOld->GetTemplateNode())
        return nullptr;

    // What the new generator takes over: level, name, settings, place in its row, parent and children.
    const int32_t nLevel = pOld->GetLevel();
    // From here on everything needed is copied into locals, because pOld must not be used once
    // DeleteObjects has run. The property values are captured, not the property pointers, which
    // belong to the old generator.
    const std::string strOldName = pOld->GetName();
    std::vector<EyeProperty*> vOldProperties;
    pOld->GetProperties(vOldProperties, false);
    std::vector<SPropertyValue> vValues;
    for (EyeProperty* pProperty : vOldProperties)
        CapturePropertyValue(pProperty, vValues);
    std::vector<CGenerator*> vParents, vChildren;
    rModel.GetParents(pOld, vParents);
    rModel.GetChildren(pOld, vChildren);
    CGenerator* pParent = vParents.empty() ? nullptr : vParents.front();
    // The index in the model's list also fixes the place within the row, since generators of one
    // level are ordered by their position in that list.
    const size_t nPlace = size_t(std::find(vList.begin(), vList.end(), pOld) - vList.begin());
    const bool bCollapsed = pOld->m_bCollapsed;

    // The old generator goes first, with its links, as recorded deletions. Only the generator itself
    // goes: the subtree a collapsed one hides is taken over by the new generator, and the question
    // about lost node edits is the caller's, once for everything it converts.
    if (m_pHoverGenerator == pOld)
        m_pHoverGenerator = nullptr;
    // The editor keeps these pointers between mouse events, so each one that names pOld is dropped
    // before the deletion leaves it dangling.
    if (m_pHoverMessageGenerator == pOld)
        m_pHoverMessageGenerator = nullptr;
    if (m_pPressedGenerator == pOld)
        m_pPressedGenerator = nullptr;
    Record(pOld, c_szGeneratorConversion, false);
    // If the deletion does not go through, no replacement is created and the caller gets null.
    if (!rModel.DeleteObjects(std::vector<EyeBase*>{pOld}, true, true))
        return nullptr;

    CGenerator* pNew = rModel.CreateGenerator(pTemplate);
    if (pNew == nullptr)
        return nullptr;
    pNew->SetLevel(nLevel);
    // A name containing "Batched" would describe the former kind, so the new generator keeps its
    // own default name: "Batched Leaf 2" is dropped, "Twigs" is carried over. The search is
    // case-sensitive.
    if (strOldName.find("Batched") == std::string::npos)
        pNew->SetName(rModel.MakeUniqueGeneratorName(strOldName, pNew));
    else
        pNew->SetName(rModel.MakeUniqueGeneratorName(pNew->GetName(), pNew));
    // The values are applied twice, with RefreshMaterialChoices in between. The second pass
    // fetches the property list again, so a value that depends on the refreshed choices gets
    // another chance to take hold.
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        std::vector<EyeProperty*> vNewProperties;
        pNew->GetProperties(vNewProperties, false);
        for (const SPropertyValue& rValue : vValues)
            ApplyPropertyValue(rValue, vNewProperties);
        if (nPass == 0)
            rModel.RefreshMaterialChoices(std::vector<CGenerator*>{pNew}, false);
    }
    // The new generator stands where the old one stood.
    vList.erase(std::find(vList.begin(), vList.end(), pNew));
    // With the old generator at index 3 of 8, seven others remain and the new one goes back in at
    // 3. The clamp covers a list that has become shorter than the old index; the generator then
    // goes to the end.
    vList.insert(vList.begin() + std::ptrdiff_t(std::min(nPlace, vList.size())), pNew);
    Record(pNew, c_szGeneratorConversion, true);

    if (pParent != nullptr)
    {
        // The parent is recorded before it gains the link, the link after it exists. Record skips
        // a null link, and the flag below is set only if one was made.
        Record(pParent, c_szGeneratorConversion, false);
        CLink* pLink = rModel.CreateLink(pParent, pNew);
        Record(pLink, c_szGeneratorConversion, true);
        pNew->m_bEverBeenLinked = pLink != nullptr;
    }
    // The new generator has the old one's level, so the former children still stand on higher
    // levels and can be linked without moving.
    for (CGenerator* pChild : vChildren)
    {
        Record(pChild, c_szGeneratorConversion, false);
        CLink* pLink = rModel.CreateLink(pNew, pChild);
        Record(pLink, c_szGeneratorConversion, true);
    }
    // Set again after linking, so that the generator ends on the old level even if making the
    // links has touched it.
    pNew->SetLevel(nLevel);
    // The collapsed state returns only after the children are attached, and before
    // UpdateHasDescendants and the layout, which then see the finished subtree.
    pNew->m_bCollapsed = bCollapsed;
    pNew->SetSelected(true);

    UpdateHasDescendants();
    rModel.MarkAllDirty();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
    LayoutGenerators();
    return pNew;
}

void CGenerationEditor::ConvertBatchedLeafGenerators()
{
    if (m_pTreeModel == nullptr)
        return;
    // A snapshot: every conversion changes the list. A generator no longer listed is never looked at
    // (its memory may be gone).
    const std::vector<CGenerator*> vBefore = m_pTreeModel->m_vGenerators;
    // Only the pointer's value is compared with the current list; the generator is not
    // dereferenced until it has been found there.
    for (CGenerator* pGenerator : vBefore)
    {
        const std::vector<CGenerator*>& vNow = m_pTreeModel->m_vGenerators;
        if (std::find(vNow.begin(), vNow.end(), pGenerator) == vNow.end())
            continue;
        // The test is on the template's class name, not on the generator's own name, which the
        // user can change. Without a "Leaf Mesh" template each conversion returns null and the
        // generators stay as they are.
        if (pGenerator->GetTemplateNode() != nullptr &&
            pGenerator->GetTemplateNode()->GetClassName() == "BatchedLeaf")
            ConvertLeafGenerator(pGenerator, "Leaf Mesh");
    }
}

void CGenerationEditor::ConvertSelectedGenerators(const std::string& strKind)
{
    if (m_pTreeModel == nullptr)
        return;
    std::vector<CGenerator*> vSelected;
    m_pTreeModel->GetSelectedGenerators(vSelected);
    // Those that would really change; the user is asked once about the node edits all of them lose.
    CNode* pTemplate = m_pTreeModel->FindNodeTemplateByClassName(strKind);
    // An unknown kind ends the command before the user is asked anything.
    if (pTemplate == nullptr)
        return;
    // ConvertLeafGenerator would refuse these, so they must not appear in the question either.
    // With the root, one generator already of the kind and one other selected, only the last is
    // asked about.
    vSelected.erase(std::remove_if(vSelected.begin(), vSelected.end(),
                                   [&](CGenerator* pGenerator) {
                                       return pGenerator->IsRootGenerator() ||
                                              pGenerator->GetTemplateNode() == pTemplate;
                                   }),
                    vSelected.end());
    if (vSelected.empty())
        return;
    // One answer covers the whole selection: declining converts none of them.
    if (!m_pTreeModel->ConfirmDeletion(std::vector<EyeBase*>(vSelected.begin(), vSelected.end())))
        return;
    for (CGenerator* pGenerator : vSelected)
    {
        // The reference follows the live list, which each conversion changes. An earlier
        // conversion may have removed a generator that is still in vSelected, so each is looked up
        // before use.
        const std::vector<CGenerator*>& vNow = m_pTreeModel->m_vGenerators;
        if (std::find(vNow.begin(), vNow.end(), pGenerator) != vNow.end())
            ConvertLeafGenerator(pGenerator, strKind);
    }
}

// ---------------------------------------------------------------------------------------------
// Deleting and duplicating

bool CGenerationEditor::DeleteSelected(bool bSceneObjects)
{
    // The return value is true on each path, with or without a model and whatever was deleted.
    if (m_pTreeModel == nullptr)
        return true;
    std::vector<EyeBase*> vDelete;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        if (!pGenerator->IsSelected())
            continue;
        if (pGenerator->IsRootGenerator())
        {
            // The root is left out with a warning, and the rest of the selection is still deleted.
            Say("<warning>The 'Tree Generator' cannot be deleted.\n");
            continue;
        }
        vDelete.push_back(pGenerator);
        // Hover pointers are dropped while collecting, because after DeleteObjects they could
        // point to a generator that is gone.
        if (m_pHoverGenerator == pGenerator)
            m_pHoverGenerator = nullptr;
        if (m_pHoverMessageGenerator == pGenerator)
            m_pHoverMessageGenerator = nullptr;
    }
    for (CLink* pLink : m_pTreeModel->m_vLinks)
        if (pLink->IsSelected())
            vDelete.push_back(pLink);
    // Selected forces and collision objects go in the same deletion, once: only those still in the
    // model's lists are taken (a cut may have deleted them already).
    for (CForceObject* pForce : m_pTreeModel->m_vForces)
        if (pForce->IsSelected())
            vDelete.push_back(pForce);
    for (CCollisionObject* pObject : m_pTreeModel->m_vCollisionObjects)
        if (pObject->IsSelected())
            vDelete.push_back(pObject);
    // Generators, links, forces and collision objects go in a single call. Its result is not
    // looked at: the cleanup and the new layout below run either way.
    m_pTreeModel->DeleteObjects(vDelete, true);
    // The window's own scene objects follow only on request, and only when a tree window is the
    // active display.
    if (bSceneObjects)
        if (CTreeWindow* pWindow = ActiveTreeWindow())
            pWindow->DeleteSelectedSceneObjects();
    // The pressed state and the force marker are reset without checking whether they belonged to a
    // deleted object, so a mouse press begun before the command does not continue after it.
    m_pPressedGenerator = nullptr;
    m_bGeneratorPressed = false;
    m_pHoverForceMarker = nullptr;
    UpdateHasDescendants();
    LayoutGenerators();
    StartArrangeAnimation();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(1);
    return true;
}

void CGenerationEditor::DuplicateSelected()
{
    // The tree window does the actual copying, so without an active one the command does nothing.
    CTreeWindow* pWindow = ActiveTreeWindow();
    if (m_pTreeModel == nullptr || pWindow == nullptr)
        return;
    for (CGenerator* pGenerator : std::vector<CGenerator*>(m_pTreeModel->m_vGenerators))
    {
        // A collapsed generator stands for the subtree it hides. Its descendants are selected too,
        // so that they are copied with it: a collapsed one with two hidden children makes three
        // selected generators.
        if (!pGenerator->IsSelected() || !pGenerator->m_bCollapsed)
            continue;
        std::vector<CGenerator*> vBelow;
        m_pTreeModel->GetDescendants(pGenerator, vBelow);
        for (CGenerator* pBelow : vBelow)
            pBelow->SetSelected(true);
    }
    pWindow->Duplicate();
    UpdateHasDescendants();
    LayoutGenerators();
}

// ---------------------------------------------------------------------------------------------
// Level and row moves

void CGenerationEditor::MoveSelectedDown()
{
    if (m_pTreeModel == nullptr)
        return;
    // Each generator is judged on its own, in list order, against levels that earlier ones may
    // have just changed. With a parent on 2 and its child on 3 both selected, both move if the
    // parent is listed first. If the child is listed first it is blocked, and only the parent
    // moves.
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        if (!pGenerator->IsSelected())
            continue;
        if (pGenerator->IsRootGenerator())
        {
            Say("<warning>The 'Tree Generator' cannot be moved.\n");
            continue;
        }
        const int32_t nLevel = pGenerator->GetLevel();
        // Level 1 is the lowest for anything but the root, so a generator there stays put with a
        // warning.
        if (nLevel < 2)
        {
            Say(Format("<warning>'%s' can not go below level 1.\n", pGenerator->GetName()));
            continue;
        }
        std::vector<CGenerator*> vParents;
        m_pTreeModel->GetParents(pGenerator, vParents);
        CGenerator* pBlocker = nullptr;
        // A parent has to stay strictly below its child after the move. A generator on 4 wants to
        // go to 3: a parent on 3 blocks it, one on 2 does not.
        for (CGenerator* pParent : vParents)
            if (pParent->GetLevel() >= nLevel - 1)
            {
                pBlocker = pParent;
                break;
            }
        if (pBlocker != nullptr)
        {
            Say(Format("<warning>'%s' cannot move down a level due to its link from '%s'.\n",
                       pGenerator->GetName(), pBlocker->GetName()));
            continue;
        }
        // Recorded only after all checks have passed, so a refused move leaves no undo step
        // behind.
        Record(pGenerator, c_szLevelMove, false);
        pGenerator->SetLevel(nLevel - 1);
        // Some kinds shape their nodes by the level: the moved generator recomputes.
        pGenerator->InvalidateAllNodes();
        m_pTreeModel->SetNeedsCompute();
    }
}

void CGenerationEditor::MoveSelectedUp()
{
    if (m_pTreeModel == nullptr)
        return;
    // The mirror of MoveSelectedDown, with children as the limit instead of parents. Here a linked
    // pair moves together when the child comes first in the list, since it has then already made
    // room.
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        if (!pGenerator->IsSelected())
            continue;
        if (pGenerator->IsRootGenerator())
        {
            Say("<warning>The 'Tree Generator' cannot be moved.\n");
            continue;
        }
        const int32_t nLevel = pGenerator->GetLevel();
        std::vector<CGenerator*> vChildren;
        m_pTreeModel->GetChildren(pGenerator, vChildren);
        CGenerator* pBlocker = nullptr;
        // The generator would land on nLevel + 1, so a child there or lower blocks it: from level
        // 2 to 3, a child on 3 stops the move and one on 4 allows it. There is no upper limit
        // here.
        for (CGenerator* pChild : vChildren)
            if (pChild->GetLevel() <= nLevel + 1)
            {
                pBlocker = pChild;
                break;
            }
        if (pBlocker != nullptr)
        {
            Say(Format("<warning>'%s' cannot move up a level due to its link to '%s'\n",
                       pGenerator->GetName(), pBlocker->GetName()));
            continue;
        }
        Record(pGenerator, c_szLevelMove, false);
        pGenerator->SetLevel(nLevel + 1);
        // Some kinds shape their nodes by the level: the moved generator recomputes.
        pGenerator->InvalidateAllNodes();
        m_pTreeModel->SetNeedsCompute();
    }
}

// A row has no list of its own: its order is that of the generators of one level within
// m_vGenerators. A step swaps a generator with its nearest neighbour of the same level, and
// entries of other levels in between keep their places.
void CGenerationEditor::MoveSelectedAlongLevel(bool bRight)
{
    if (m_pTreeModel == nullptr)
        return;
    std::vector<CGenerator*>& vList = m_pTreeModel->m_vGenerators;
    bool bAny = false;
    int32_t nLowest = INT_MAX;
    // The rows the walk may change are recorded before anything moves.
    std::set<int32_t> setLevels;
    for (CGenerator* pGenerator : vList)
        if (pGenerator->IsSelected() && !pGenerator->IsRootGenerator())
            setLevels.insert(pGenerator->GetLevel());
    RecordLevelsForUndo(setLevels, c_szRowMove);
    for (size_t i = 0; i < vList.size(); ++i)
    {
        CGenerator* pGenerator = vList[i];
        if (!pGenerator->IsSelected())
            continue;
        if (pGenerator->IsRootGenerator())
        {
            Say("<warning>The 'Tree Generator' cannot be moved.\n");
            continue;
        }
        bAny = true;
        const int32_t nLevel = pGenerator->GetLevel();
        nLowest = std::min(nLowest, nLevel);
        if (!bRight)
        {
            // The test reads j before lowering it, so the unsigned index runs from i - 1 down to 0
            // and the loop is skipped for i = 0. With B and C selected in the row A, B, C, first B
            // and then C passes A, giving B, C, A.
            for (size_t j = i; j-- > 0;)
                if (vList[j]->GetLevel() == nLevel)
                {
                    std::swap(vList[i], vList[j]);
                    break;
                }
        }
        else
        {
            for (size_t j = i + 1; j < vList.size(); ++j)
                if (vList[j]->GetLevel() == nLevel)
                {
                    // With B selected in B, A, C, the swap gives A, B, C. Without moving i on to
                    // the new place, the walk would meet B again there and carry it to the end of
                    // the row.
                    std::swap(vList[i], vList[j]);
                    // Go on after the new place: one step per command.
                    i = j;
                    break;
                }
        }
    }
    // Skipped when nothing but the root was selected. The order values are brought up to date
    // after the swaps and before the sort, which starts with the row above the lowest one touched:
    // for selections on levels 2 and 4 it is given 3.
    if (bAny)
    {
        UpdateOrderValues();
        SortLevelByParent(nLowest + 1);
    }
}

void CGenerationEditor::MoveSelectedLeft()
{
    MoveSelectedAlongLevel(false);
}

void CGenerationEditor::MoveSelectedRight()
{
    MoveSelectedAlongLevel(true);
}

// ---------------------------------------------------------------------------------------------
// Icon colours

void CGenerationEditor::ForegroundColorChanged(QColor cColor)
{
    if (m_pTreeModel != nullptr)
    {
        // Asked once for the whole colour change, so that all selected generators are treated
        // alike.
        const bool bRecord = IconColorRecordsUndo();
        // QColor delivers components from 0 to 1, so (255, 128, 0) becomes about (1, 0.502, 0).
        // The fourth value is fixed at 1; the alpha of the picked colour is not used.
        const float afColor[4] = {static_cast<float>(cColor.redF()), static_cast<float>(cColor.greenF()),
                                  static_cast<float>(cColor.blueF()), 1.0f};
        for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
            if (pGenerator->IsSelected())
            {
                if (bRecord)
                    Record(pGenerator, "icon color", false);
                pGenerator->SetForegroundIconColor(afColor);
            }
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

void CGenerationEditor::ResetIconColors(bool bForeground)
{
    if (m_pTreeModel == nullptr)
        return;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        if (!pGenerator->IsSelected())
            continue;
        // A reference, so that one loop serves both flags and the assignment below writes into the
        // generator itself.
        bool& rbSet =
            bForeground ? pGenerator->m_bSetForegroundIconColor : pGenerator->m_bSetBackgroundIconColor;
        // A generator whose colour is not set gets no undo record. For the others only the flag is
        // cleared; the stored colour values are not touched here.
        if (!rbSet)
            continue;
        Record(pGenerator, "icon color", false);
        rbSet = false;
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

// ---------------------------------------------------------------------------------------------
// Variances

void CGenerationEditor::ApplyVarianceCommand(int nCommand)
{
    // 0 clear, 1 uniform, 2 gaussian, 3 cohesive, 4 blended.
    static const float c_afCohesion[5] = {0.0f, 0.0f, 0.0f, 1.0f, 0.8f};
    // Both tables are indexed by the command: 3 gives cohesion 1.0 with distribution 1, 4 gives
    // 0.8 with 0. Entry 0 only keeps the indices aligned, since clearing takes the other branch
    // below.
    static const int32_t c_anDistribution[5] = {0, 0, 1, 1, 0};
    // The range test protects the table lookups; another number leaves the model alone and only
    // the property bar and redraw requests go out.
    if (m_pTreeModel != nullptr && nCommand >= 0 && nCommand <= 4)
    {
        const char* szAction = nCommand == 1 ? "Uniform variances" : "Clear variances";
        for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
        {
            if (!pGenerator->IsSelected())
                continue;
            if (g_pSysApp != nullptr)
                g_pSysApp->AddUndo(pGenerator, szAction, false);
            std::vector<EyeProperty*> vProperties;
            pGenerator->GetProperties(vProperties, false);
            for (EyeProperty* pProperty : vProperties)
            {
                // Variance, cohesion and distribution belong to spline properties, so the cast
                // passes over all other kinds.
                CSplineProperty* pCurve = dynamic_cast<CSplineProperty*>(pProperty);
                if (pCurve == nullptr)
                    continue;
                const std::string strName = pCurve->GetName();
                // Curves that hold seeds are left alone, recognised by name. Both spellings are
                // tested because find is case-sensitive.
                if (strName.find("Seed") != std::string::npos || strName.find("seed") != std::string::npos)
                    continue;
                if (nCommand == 0)
                {
                    // A curve whose variance is already zero is skipped, so it sends no needless
                    // change notice.
                    if (!(pCurve->m_fVariance != 0.0f))
                        continue;
                    pCurve->m_fVariance = 0.0f;
                    pCurve->NotifyChanged();
                }
                else
                {
                    // Commands 1 to 4 change how the variance is spread, not how large it is:
                    // m_fVariance stays as it was.
                    pCurve->m_fCohesion = c_afCohesion[nCommand];
                    pCurve->NotifyChanged();
                    pCurve->m_eDistribution = c_anDistribution[nCommand];
                }
            }
            pGenerator->InvalidateAllNodes();
        }
        m_pTreeModel->SetNeedsCompute();
    }
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestPropertyBarUpdate(false, false);
        g_pSysApp->RequestRedraw();
    }
}

// ---------------------------------------------------------------------------------------------
// Randomize

void CGenerationEditor::Randomize()
{
    if (m_pTreeModel == nullptr)
        return;
    // The selected generators draw new seeds, or every generator when none but the root is selected;
    // the model asks first when node edits would go.
    bool bSelectedOnly = false;
    // A selected root does not count: with the root alone selected the flag stays false and the
    // whole tree is randomized, while one other selected generator limits it to the selection.
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
        bSelectedOnly |= pGenerator->IsSelected() && !pGenerator->IsRootGenerator();
    m_pTreeModel->Randomize(bSelectedOnly);
    // The refresh is requested whether or not the model went through with the change.
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestPropertyBarUpdate(false, false);
        g_pSysApp->RequestUpdate(1);
    }
}
