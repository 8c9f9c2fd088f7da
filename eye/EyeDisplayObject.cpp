/*
 * Keeps the scene graph's parent pointers and child lists in step, derives world matrices and
 * boxes from them, and supplies plain default drawing. LinkTo and AddChild call each other:
 * whichever is entered first does its half, and an early return in the other ends the exchange.
 * World results multiply each object's own matrix on the way from the root down, independently of
 * the stored display matrix. Picking uses state shared by the whole program: a begin call reads a
 * reference depth, then DepthPickTest must follow each candidate's drawing directly.
 */
#include "eye/EyeDisplayObject.h"
#include "eye/EyeDisplaySystem.h"
#include "eye/EyeListFind.h"
#include "eye/EyeSysApp.h"
#include "platform/OpenGL.h"
#include <algorithm>

namespace
{
constexpr float c_afDisplayColor[4] = {0.5f, 0.75f, 1.0f, 1.0f};
constexpr float c_afHiddenDisplayColor[4] = {0.75f, 0.87f, 1.0f, 1.0f};

// The depth-pick state, shared by the whole program (one pick at a time).
EyeDisplayObject* s_pPickedObject = nullptr;
// 1.0 is the far end of the default depth range, so it stands for nothing having been hit.
float s_fPickDepth = 1.0f;
int32_t s_nPickX = 0;
int32_t s_nPickY = 0;

// Coordinates count from the lower left corner, as glReadPixels expects. The call waits for the
// drawing issued so far, which is why the result already includes the candidate just drawn.
float ReadDepthAt(int32_t nX, int32_t nY)
{
    // Preset because glReadPixels leaves the variable untouched when it fails; the pixel then
    // reads as far away.
    float fDepth = 1.0f;
    glReadPixels(nX, nY, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &fDepth);
    return fDepth;
}

// Removes pObject from the list, where it is once; false when it is not there. Children leave from
// either end of a list (FindFromBothEnds).
bool RemoveFirst(std::vector<EyeDisplayObject*>& vList, const EyeDisplayObject* pObject)
{
    auto it = FindFromBothEnds(vList, pObject);
    if (it == vList.end())
        return false;
    vList.erase(it);
    return true;
}
} // namespace

EyeDisplayObject::EyeDisplayObject() = default;

EyeDisplayObject::~EyeDisplayObject()
{
    m_pLocalMatrix.reset();
    // A detached object leaves its parent's list alone, because the owner that set the flag
    // maintains that list itself.
    if (!m_bDetached && m_pParent != nullptr)
    {
        RemoveFirst(m_pParent->m_lChildren, this);
        m_pParent->OnChildrenChanged();
    }
    // The children survive as roots; their owners delete them.
    const std::vector<EyeDisplayObject*> vChildren = m_lChildren;
    // With bLink false LinkTo only clears the child's parent pointer and notifies the child. The
    // loop runs over a copy, so nothing that happens in a child's OnChildrenChanged can disturb
    // the iteration.
    for (EyeDisplayObject* pChild : vChildren)
        pChild->LinkTo(nullptr, false);
    m_lChildren.clear();
    // A pick result must not outlive its object.
    if (s_pPickedObject == this)
        s_pPickedObject = nullptr;
}

// The result points to four static floats, so the caller may keep it but must not free it.
const float* EyeDisplayObject::GetColor()
{
    return IsHiddenOrIsolated() ? c_afHiddenDisplayColor : c_afDisplayColor;
}

std::string EyeDisplayObject::GetPropertyDescription(EyeProperty* /*pProperty*/)
{
    return std::string();
}

void EyeDisplayObject::OnTransformChanged(bool /*bFromParent*/)
{
    // Children get true whatever came in, since for them the change does come from a parent.
    for (EyeDisplayObject* pChild : m_lChildren)
        pChild->OnTransformChanged(true);
}

bool EyeDisplayObject::Supports3DRendering()
{
    return false;
}

void EyeDisplayObject::Draw(SViewState* /*pView*/, bool bPicking)
{
    if (bPicking)
        return;
    // A cube from -1 to 1: six faces of four corners each.
    static constexpr float c_aCorners[24][3] = {
        {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},  // +z
        {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, // -z
        {-1, 1, -1},  {-1, 1, 1},  {1, 1, 1},  {1, 1, -1},  // +y
        {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}, // -y
        {1, -1, -1},  {1, 1, -1},  {1, 1, 1},  {1, -1, 1},  // +x
        {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, // -x
    };
    glColor4f(0.2f, 1.0f, 0.5f, 1.0f);
    // The corners of each face run counter-clockwise seen from outside, so the cube survives
    // back-face culling with OpenGL's default front face. Keep that order when editing the table.
    glBegin(GL_QUADS);
    for (const auto& aCorner : c_aCorners)
        glVertex3f(aCorner[0], aCorner[1], aCorner[2]);
    glEnd();
}

void EyeDisplayObject::DrawBoundingBox(SViewState* /*pView*/, bool bPicking)
{
    if (bPicking || !m_cBounds.IsValid())
        return;
    // The three groups cover what is changed below: enables, line width and current colour.
    // glPopAttrib must therefore be reached on every path from here.
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    // The program enums are valid only where the extension exists; elsewhere glDisable would raise
    // a GL error.
    if (GLEW_ARB_vertex_program)
        glDisable(GL_VERTEX_PROGRAM_ARB);
    if (GLEW_ARB_fragment_program)
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glLineWidth(2.0f);
    glColor4f(1.0f, 1.0f, 0.0f, 1.0f);

    // At each corner, three marks along the box's edges towards the inside, a tenth of the extent.
    const EyeVec3 vTick = (m_cBounds.vMax - m_cBounds.vMin) * 0.1f;
    glBegin(GL_LINES);
    // The bits of nCorner choose minimum or maximum per axis: bit 0 for x, bit 1 for y, bit 2 for
    // z. Corner 5 (binary 101) is x max, y min, z max. In a box from 0 to 10 on each axis the tick
    // is 1, so its marks run from (10, 0, 10) to (9, 0, 10), (10, 1, 10) and (10, 0, 9).
    for (int nCorner = 0; nCorner < 8; ++nCorner)
    {
        EyeVec3 vCorner, vInward;
        for (int nAxis = 0; nAxis < 3; ++nAxis)
        {
            const bool bMax = (nCorner >> nAxis) & 1;
            vCorner[nAxis] = bMax ? m_cBounds.vMax[nAxis] : m_cBounds.vMin[nAxis];
            vInward[nAxis] = bMax ? -vTick[nAxis] : vTick[nAxis];
        }
        for (int nAxis = 0; nAxis < 3; ++nAxis)
        {
            EyeVec3 vEnd = vCorner;
            vEnd[nAxis] += vInward[nAxis];
            glVertex3f(vCorner.x, vCorner.y, vCorner.z);
            glVertex3f(vEnd.x, vEnd.y, vEnd.z);
        }
    }
    glEnd();
    glPopAttrib();
}

bool EyeDisplayObject::SkipsChildTraversal()
{
    return false;
}

void EyeDisplayObject::DrawOverlay(SViewState* /*pView*/) {}

void EyeDisplayObject::AfterDraw() {}

void EyeDisplayObject::OnManipulationBegin() {}

EyeVec2 EyeDisplayObject::GetIconScale()
{
    return EyeVec2(1.0f, 1.0f);
}

void EyeDisplayObject::DrawIcon()
{
    // The strip's two triangles share the diagonal from (0, 1) to (1, 0). The current colour is
    // not restored afterwards.
    glBegin(GL_TRIANGLE_STRIP);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glVertex2f(0.0f, 0.0f);
    glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
    glVertex2f(0.0f, 1.0f);
    glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
    glVertex2f(1.0f, 0.0f);
    glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
    glVertex2f(1.0f, 1.0f);
    glEnd();
}

// Order matters: refuse cycles, undo a reversed list entry, leave the old parent, set the pointer,
// then enter the new list. A null pParent with bLink true leaves the old parent's list and makes
// this object a root.
void EyeDisplayObject::LinkTo(EyeDisplayObject* pParent, bool bLink)
{
    if (pParent == m_pParent || pParent == this)
        return;
    // This object must not become its own ancestor.
    if (pParent != nullptr && pParent->HasInChain(this))
    {
        ReportWarning("Linking %s to %s would create an invalid scene graph (no link created)\n",
                      GetName().c_str(), pParent->GetName().c_str());
        return;
    }
    // A list entry can exist without a matching parent pointer, because AddChild with bLink false
    // makes just that. The cycle test follows parent pointers and misses it, so the future parent
    // is taken out of this object's list here.
    if (bLink && pParent != nullptr &&
        std::find(m_lChildren.begin(), m_lChildren.end(), pParent) != m_lChildren.end())
    {
        pParent->LinkTo(nullptr, false);
        RemoveFirst(m_lChildren, pParent);
    }
    if (bLink && m_pParent != nullptr)
    {
        EyeDisplayObject* pOldParent = m_pParent;
        // Cleared before the old parent is notified, so that its OnChildrenChanged sees this
        // object gone from both the list and the pointer.
        m_pParent = nullptr;
        RemoveFirst(pOldParent->m_lChildren, this);
        pOldParent->OnChildrenChanged();
    }
    m_pParent = pParent;
    // The pointer is already set, so when AddChild calls LinkTo back it returns at once.
    if (pParent != nullptr && bLink)
        pParent->AddChild(this, true);
    OnChildrenChanged();
}

bool EyeDisplayObject::WantsFrontOfChildList()
{
    return false;
}

void EyeDisplayObject::OnChildrenChanged() {}

EyeMatrix4 EyeDisplayObject::GetLocalMatrix()
{
    return m_pLocalMatrix ? *m_pLocalMatrix : EyeMatrix4();
}

EyeMatrix4 EyeDisplayObject::GetParentMatrix()
{
    return m_pParent != nullptr ? m_pParent->GetLocalMatrix() : EyeMatrix4();
}

int32_t EyeDisplayObject::GetObjectCategory()
{
    return 4;
}

bool EyeDisplayObject::IsNode()
{
    return false;
}

bool EyeDisplayObject::IsSceneObject()
{
    return false;
}

void EyeDisplayObject::OnManipulate(const EyeVec3& /*vPoint*/, uint32_t /*uFlags*/,
                                    const EyeVec3& /*vViewDirection*/, EyeDisplayObject* /*pPicked*/,
                                    const float* /*pafRay*/)
{
}

void EyeDisplayObject::AddChild(EyeDisplayObject* pChild, bool bLink)
{
    if (pChild == nullptr || pChild == this)
        return;
    if (HasInChain(pChild))
    {
        ReportWarning("Adding %s to %s would create an invalid scene graph (no link created)\n",
                      pChild->GetName().c_str(), GetName().c_str());
        return;
    }
    // This is also where the call coming back from LinkTo ends when AddChild was entered first.
    // The child keeps its place in the list and no duplicate is added.
    if (std::find(m_lChildren.begin(), m_lChildren.end(), pChild) != m_lChildren.end())
    {
        OnChildrenChanged();
        return;
    }
    // During loading every child is appended, so the list keeps the order in which the document
    // adds them.
    if (pChild->WantsFrontOfChildList() && !IsLoadingDocument())
        m_lChildren.insert(m_lChildren.begin(), pChild);
    else
        m_lChildren.push_back(pChild);
    if (bLink)
        pChild->LinkTo(this, true);
    OnChildrenChanged();
}

void EyeDisplayObject::RemoveChild(EyeDisplayObject* pChild, bool bUnlink)
{
    if (FindFromBothEnds(m_lChildren, pChild) == m_lChildren.end())
        return;
    // Only the pointer is cleared here; the list entry is removed below, so this object is
    // notified once.
    if (bUnlink)
        pChild->LinkTo(nullptr, false);
    RemoveFirst(m_lChildren, pChild);
    OnChildrenChanged();
}

EyeDisplayObject* EyeDisplayObject::GetChild(int32_t i) const
{
    // Checked while still signed, as a negative index would become a huge size_t.
    if (i < 0 || i >= GetChildCount())
        return nullptr;
    return m_lChildren[static_cast<size_t>(i)];
}

void EyeDisplayObject::GetAncestors(std::vector<EyeDisplayObject*>& vAncestors) const
{
    vAncestors.clear();
    for (EyeDisplayObject* pAncestor = m_pParent; pAncestor != nullptr; pAncestor = pAncestor->m_pParent)
        vAncestors.push_back(pAncestor);
    // The walk collects the nearest parent first; reversing puts the root first, the order
    // GetWorldMatrix multiplies in.
    std::reverse(vAncestors.begin(), vAncestors.end());
}

EyeMatrix4 EyeDisplayObject::GetWorldMatrix()
{
    std::vector<EyeDisplayObject*> vChain;
    GetAncestors(vChain);
    vChain.push_back(this);
    EyeMatrix4 cWorld;
    for (EyeDisplayObject* pObject : vChain)
    {
        EyeMatrix4 cOwn;
        pObject->GetMatrix(cOwn);
        cWorld = cWorld.Multiply(cOwn);
    }
    return cWorld;
}

EyeBounds EyeDisplayObject::GetBounds(bool bIncludeOrigin)
{
    EyeBounds cBounds = m_cBounds;
    if (bIncludeOrigin)
        cBounds.Include(EyeVec3(0.0f, 0.0f, 0.0f));
    // An invalid box is returned as it is, without a transform, so callers must test IsValid.
    if (!cBounds.IsValid())
        return cBounds;
    cBounds.TransformByMatrix(GetWorldMatrix());
    return cBounds;
}

// Unlike GetBounds, an object without a valid box adds nothing here, even when the origin is asked
// for.
void EyeDisplayObject::ComputeWorldBounds(EyeBounds& rAccumulator, EyeMatrix4& rWorld, bool bIncludeOrigin)
{
    EyeMatrix4 cOwn;
    GetMatrix(cOwn);
    rWorld = rWorld.Multiply(cOwn);

    if (!IsHiddenOrIsolated() && ContributesToBounds() && m_cBounds.IsValid())
    {
        EyeBounds cBounds = m_cBounds;
        if (bIncludeOrigin)
            cBounds.Include(EyeVec3(0.0f, 0.0f, 0.0f));
        cBounds.TransformByMatrix(rWorld);
        if (cBounds.IsValid())
            rAccumulator.Include(cBounds);
    }
    if (SkipsChildTraversal())
        return;
    // Hidden objects add no box of their own, but their children still do.
    for (EyeDisplayObject* pChild : m_lChildren)
    {
        // Each child gets its own copy because the call overwrites its matrix argument; a shared
        // one would carry the first child's transform into its siblings.
        EyeMatrix4 cWorld = rWorld;
        pChild->ComputeWorldBounds(rAccumulator, cWorld, true);
    }
}

void EyeDisplayObject::CollectDescendants(std::vector<EyeDisplayObject*>& vObjects, bool bSkipHidden)
{
    const bool bHidden = bSkipHidden && IsHiddenOrIsolated();
    if (!bHidden)
        vObjects.push_back(this);
    // A hidden object that is also inactive cuts off its whole subtree; one that is only hidden is
    // left out itself while its children are still visited.
    if (bHidden && IsInactive())
        return;
    for (EyeDisplayObject* pChild : m_lChildren)
        pChild->CollectDescendants(vObjects, bSkipHidden);
}

void EyeDisplayObject::CollectSelected(std::vector<EyeDisplayObject*>& vObjects)
{
    if (IsSelected())
        vObjects.push_back(this);
    for (EyeDisplayObject* pChild : m_lChildren)
        pChild->CollectSelected(vObjects);
}

void EyeDisplayObject::SetSelectedRecursive(bool bSelected)
{
    SetSelected(bSelected);
    for (EyeDisplayObject* pChild : m_lChildren)
        pChild->SetSelectedRecursive(bSelected);
}

void EyeDisplayObject::SetLocalMatrix(const EyeMatrix4& cMatrix)
{
    // HasTransform is asked only until the first matrix is stored; later calls overwrite it
    // directly.
    if (!m_pLocalMatrix)
    {
        if (!HasTransform())
            return;
        m_pLocalMatrix = std::make_unique<EyeMatrix4>();
    }
    *m_pLocalMatrix = cMatrix;
}

void EyeDisplayObject::BeginDepthPick(int32_t nX, int32_t nY)
{
    int32_t nPixelX = 0, nPixelY = 0;
    EyeDisplaySystem::WindowToViewport(nX, nY, nPixelX, nPixelY);
    BeginDepthPickAtPixel(nPixelX, nPixelY);
}

void EyeDisplayObject::BeginDepthPickAtPixel(int32_t nPixelX, int32_t nPixelY)
{
    s_pPickedObject = nullptr;
    s_nPickX = nPixelX;
    s_nPickY = nPixelY;
    s_fPickDepth = ReadDepthAt(s_nPickX, s_nPickY);
}

bool EyeDisplayObject::DepthPickTest(EyeDisplayObject* pObject)
{
    const float fDepth = ReadDepthAt(s_nPickX, s_nPickY);
    // Exact comparison is right because an untouched pixel reads back the same value. With the
    // usual nearer-wins depth test and a reference of 1.0, A drawn at 0.6 is picked, B at 0.8 is
    // hidden and changes nothing, and C at 0.4 replaces A.
    if (fDepth == s_fPickDepth)
        return false;
    s_fPickDepth = fDepth;
    s_pPickedObject = pObject;
    return true;
}

EyeDisplayObject* EyeDisplayObject::GetPickedObject()
{
    return s_pPickedObject;
}

float EyeDisplayObject::GetPickedDepth()
{
    return s_fPickDepth;
}

void EyeDisplayObject::ClearPickedObject()
{
    s_pPickedObject = nullptr;
}

void EyeDisplayObject::DisableClipPlanes()
{
    // The clip plane enums are consecutive, and OpenGL guarantees at least six.
    for (int i = 0; i < 6; ++i)
        glDisable(GL_CLIP_PLANE0 + i);
}

bool EyeDisplayObject::HasInChain(const EyeDisplayObject* pObject) const
{
    // Ends because links that would close a loop are refused. A null pObject is never found.
    for (const EyeDisplayObject* pWalk = this; pWalk != nullptr; pWalk = pWalk->m_pParent)
    {
        if (pWalk == pObject)
            return true;
    }
    return false;
}

void EyeDisplayObject::GetZoomAxes(EyeVec3& rRight, EyeVec3& rUp)
{
    rRight = EyeVec3(1.0f, 0.0f, 0.0f);
    rUp = EyeVec3(0.0f, 1.0f, 1.0f);
}

void EyeDisplayObject::SelectPartsInBox(const EyeBounds&, int32_t) {}
