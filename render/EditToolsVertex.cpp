// The freehand vertex tool: hovering and clicking picks corners of one mesh of the edit node (with a
// soft selection around them), Space+click adds a vertex on the surface, and the edit helper carries
// the selection so that the transform manipulator moves and turns it.

#include "render/EditTools.h"

#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "model/geometry/RayCast.h"
#include "model/geometry/Skin.h"
#include "model/graph/Node.h"
#include "model/graph/VertexEdits.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "render/EditHelper.h"
#include "scene/NodeManipulators.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
// The pattern of rays cast around the mouse, in window pixels.
constexpr int c_aanRayOffsets[9][2] = {{0, 0}, {4, 0}, {0, 4}, {-4, 0}, {0, -4}, {8, 0}, {0, 8}, {-8, 0}, {0, -8}};

// Takes the query as a member pointer, so that one null test serves each key. Without an
// application the key counts as up.
bool KeyDown(bool (EyeSysApp::*pfnQuery)())
{
    return g_pSysApp != nullptr && (g_pSysApp->*pfnQuery)();
}

// Unprojects one window point at depth 0 and at depth 1: the first is the ray's origin, the
// difference between the two its direction. x and y must include the viewport's own offset, as
// gluUnProject expects. False means no usable ray, either because the matrices could not be
// inverted or because the two points coincide; the outputs may already have been written in the
// second case.
bool RayThrough(const SViewState& rView, float x, float y, EyeVec3& rOrigin, EyeVec3& rDirection)
{
    double n[3] = {}, f[3] = {};
    if (gluUnProject(x, y, 0.0, rView.m_adModelview, rView.m_adProjection, rView.m_anViewport, &n[0], &n[1],
                     &n[2]) != GL_TRUE ||
        gluUnProject(x, y, 1.0, rView.m_adModelview, rView.m_adProjection, rView.m_anViewport, &f[0], &f[1],
                     &f[2]) != GL_TRUE)
        return false;
    rOrigin = EyeVec3(float(n[0]), float(n[1]), float(n[2]));
    rDirection = EyeVec3(float(f[0] - n[0]), float(f[1] - n[1]), float(f[2] - n[2]));
    // Written as a negated comparison so that a NaN length is rejected too, before it reaches
    // Normalize.
    if (!(rDirection.Length() > 0.0f))
        return false;
    rDirection.Normalize();
    return true;
}

// Casts the rays of the pattern around (x, y) against the mesh of the edits, in order, until one hits.
class CMeshRays
{
  public:
    // Decides once which scene the rays go to. The model's scene serves only mesh 0 at level 0 of
    // the node it was built for; mesh 1 of the same node, for example, gets a scene of its own.
    // The edits are held by reference and must outlive this object.
    CMeshRays(SVertexEdits& rEdits, CTreeModel* pModel) : m_rEdits(rEdits), m_pModel(pModel)
    {
        // The model's scene already covers the main mesh of the most detailed level.
        m_bModelScene = pModel != nullptr && rEdits.m_uiSkin == 0 && rEdits.m_uiLod == 0 &&
                        pModel->m_pRayCastTarget == rEdits.m_pNode;
    }
    ~CMeshRays()
    {
        if (m_pOwn)
            m_pOwn->Release();
    }
    CMeshRays(const CMeshRays&) = delete;
    CMeshRays& operator=(const CMeshRays&) = delete;

    // Casts a single ray. A point that gives no ray and a ray that misses both return false, so
    // callers simply go on to the next offset.
    bool Cast(const SViewState& rView, float x, float y, SRayHit& rHit)
    {
        EyeVec3 o, d;
        if (!RayThrough(rView, x, y, o, d))
            return false;
        if (m_bModelScene)
        {
            const float afRay[6] = {o.x, o.y, o.z, d.x, d.y, d.z};
            return m_pModel->IntersectRayCastTarget(afRay, rHit);
        }
        // Built at the first ray that needs it and kept for the rest of the pattern, so nine
        // misses cost one build. The record must have its mesh by now; both users test m_pSkin
        // before they cast.
        if (!m_pOwn)
        {
            m_pOwn = std::make_unique<CRayCast>();
            m_pOwn->Build(m_rEdits.m_pSkin);
        }
        return m_pOwn->Intersect(o, d, rHit, 3.4e38f);
    }

  private:
    SVertexEdits& m_rEdits;
    CTreeModel* m_pModel;
    bool m_bModelScene = false;
    // Stays null while the model's scene serves, and until the first cast otherwise.
    std::unique_ptr<CRayCast> m_pOwn;
};

void Redraw()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}
} // namespace

// Finds the record of the chosen mesh and level on the active node, and readies it for use.
// Although const, it can change the node: it may set up the edit table, bind a record to its mesh
// and compute weights. Callers must expect null, and also a record whose m_pSkin is still null
// because the node has no such mesh yet.
SVertexEdits* CEditTools::GetCurrentMeshEdits() const
{
    CNode* pNode = GetActiveNode();
    if (pNode == nullptr || !pNode->SupportsVertexEdits())
        return nullptr;
    pNode->EnsureVertexEditTable();
    SVertexEdits* pEdits = pNode->GetMeshEdits(m_nVertexMesh, m_nLevelOfDetail, true);
    // A record made before the node had a mesh binds once there is one.
    if (pEdits != nullptr && pEdits->m_pSkin == nullptr)
        pEdits->BindToMesh(pNode, pNode->GetSkin(m_nLevelOfDetail, m_nVertexMesh), uint32_t(m_nVertexMesh),
                           uint32_t(m_nLevelOfDetail));
    // A record new to the tool gets its texts and weights before the pane reads them.
    if (pEdits != nullptr && pEdits->m_pSkin != nullptr && pEdits->m_strTitle.empty())
        pEdits->UpdateSoftSelection(m_fVertexFalloffDistance, int32_t(m_uiVertexFalloffCurve));
    return pEdits;
}

// The helper is emptied whichever tool is chosen. BindEditHelper hands over a record only if it
// differs from the helper's, so starting from null makes it place the gizmo afresh even for the
// same record.
void CEditTools::SetFreehandTool(uint32_t uiTool)
{
    m_uiFreehandTool = uiTool;
    HandEditsToHelper(nullptr, false);
    if (uiTool == eVertex && m_nEditMode == 2)
        BindEditHelper(GetActiveNode());
}

// Null detaches the helper from the vertices. The manipulator update is asked for in that case
// too, so that the gizmo follows the change; with bPlace false the helper keeps its present
// transform.
void CEditTools::HandEditsToHelper(SVertexEdits* pEdits, bool bPlace)
{
    if (m_pEditHelper == nullptr)
        return;
    m_pEditHelper->SetVertexEdits(pEdits);
    if (pEdits != nullptr && bPlace)
        PlaceHelper(pEdits);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestManipulatorUpdate();
}

void CEditTools::PlaceHelper(SVertexEdits* pEdits)
{
    if (m_pEditHelper == nullptr || pEdits == nullptr)
        return;
    pEdits->PlaceManipulator(m_pEditHelper);
    // The placed transform is where the next move starts from; the helper reports the placement
    // itself later, as no move.
    m_pEditHelper->ResetReference();
}

// Keeps the helper from holding a record that the node no longer uses. The lookup passes false, so
// checking creates no record; if the tool is off or the node has no table, pCurrent stays null and
// the helper is detached.
void CEditTools::ValidateHelperEdits()
{
    if (m_pEditHelper == nullptr || m_pEditHelper->GetVertexEdits() == nullptr)
        return;
    // Compared by address only: an undo step may have replaced the node's records.
    CNode* pNode = GetActiveNode();
    SVertexEdits* pCurrent = nullptr;
    if (pNode != nullptr && IsVertexToolActive() && pNode->m_pFreeHand != nullptr)
        pCurrent = pNode->GetMeshEdits(m_nVertexMesh, m_nLevelOfDetail, false);
    if (pCurrent != m_pEditHelper->GetVertexEdits())
    {
        HandEditsToHelper(pCurrent, pCurrent != nullptr);
        return;
    }
    // A compute that added a vertex brings it in selected: the texts and the gizmo follow.
    uint32_t uiSelected = 0;
    // pCurrent cannot be null here, since it equals the helper's record, which was tested at the
    // top. The flags themselves are counted because the stored count can lag behind: 3 flags
    // against a stored 2 brings a refresh.
    for (const SVertexSelection& r : pCurrent->m_aSelection)
        uiSelected += r.m_bSelected ? 1u : 0u;
    if (uiSelected != pCurrent->m_uiSelectedCount)
    {
        pCurrent->UpdateSoftSelection(m_fVertexFalloffDistance, int32_t(m_uiVertexFalloffCurve));
        HandEditsToHelper(pCurrent, true);
    }
}

// Detaches the helper unless pNode is the active node, takes vertex edits and the tool is on. If
// the helper already holds the right record nothing happens, so repeated calls don't disturb its
// transform.
void CEditTools::BindEditHelper(CNode* pNode)
{
    if (!IsVertexToolActive() || pNode == nullptr || pNode != GetActiveNode() || !pNode->SupportsVertexEdits())
    {
        HandEditsToHelper(nullptr, false);
        return;
    }
    SVertexEdits* pEdits = GetCurrentMeshEdits();
    if (m_pEditHelper != nullptr && pEdits != m_pEditHelper->GetVertexEdits())
        HandEditsToHelper(pEdits, true);
}

void CEditTools::RefreshVertexTarget(CNode* pNode, int32_t /*a*/, int32_t /*b*/)
{
    BindEditHelper(pNode);
}

// Renews the node's table only. The helper's pointer is left alone here; ValidateHelperEdits
// brings it into line.
void CEditTools::RebindVertexEdits()
{
    CNode* pNode = GetActiveNode();
    if (IsVertexToolActive() && pNode != nullptr && pNode->SupportsVertexEdits())
        pNode->EnsureVertexEditTable();
}

// Answers in edit modes 1 and 2, whereas the vertices are drawn in mode 2 only. Asking goes
// through GetCurrentMeshEdits and can therefore create the record.
int32_t CEditTools::GetSelectedVertexCount() const
{
    if ((m_nEditMode != 1 && m_nEditMode != 2) || m_uiFreehandTool != eVertex)
        return 0;
    const SVertexEdits* pEdits = GetCurrentMeshEdits();
    return pEdits != nullptr ? int32_t(pEdits->m_uiSelectedCount) : 0;
}

// An index out of range falls back to mesh 0: with 3 meshes, 2 is kept while -1 and 3 become 0.
// The validation then moves the helper to the new mesh's record, or detaches it if that mesh has
// none.
void CEditTools::SetVertexMesh(int32_t nMesh)
{
    m_nVertexMesh = GetActiveNode() == nullptr || nMesh < 0 || nMesh >= GetVertexMeshCount() ? 0 : nMesh;
    ValidateHelperEdits();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestManipulatorUpdate();
    Redraw();
}

// Negative distances count as 0, and an unchanged value ends the call before any weights are
// recomputed. The value is stored even while the tool is off, and the next soft selection update
// uses it.
void CEditTools::SetVertexFalloffDistance(float fDistance)
{
    fDistance = fDistance < 0.0f ? 0.0f : fDistance;
    if (fDistance == m_fVertexFalloffDistance)
        return;
    m_fVertexFalloffDistance = fDistance;
    if (SVertexEdits* pEdits = IsVertexToolActive() ? GetCurrentMeshEdits() : nullptr)
        pEdits->UpdateSoftSelection(m_fVertexFalloffDistance, int32_t(m_uiVertexFalloffCurve));
    Redraw();
}

// Both branches amount to 1 + fDelta / 1000: a delta of 100 multiplies the distance by 1.1, one of
// -100 by 0.9. Below -1000 the factor turns negative and the setter clamps the result to 0. A
// distance of 0 stays 0, whatever the delta.
void CEditTools::ScaleVertexFalloff(float fDelta, bool bManipulating)
{
    const float fFactor = fDelta >= 0.0f ? 1.0f + fDelta / 1000.0f : 1.0f - std::fabs(fDelta) / 1000.0f;
    SetVertexFalloffDistance(m_fVertexFalloffDistance * fFactor);
    // During a drag the new weights take effect at once.
    if (bManipulating)
        if (CNode* pNode = GetActiveNode())
            pNode->Invalidate();
    Redraw();
}

void CEditTools::SetVertexFalloffCurve(uint32_t uiCurve)
{
    m_uiVertexFalloffCurve = uiCurve;
    if (SVertexEdits* pEdits = IsVertexToolActive() ? GetCurrentMeshEdits() : nullptr)
        pEdits->UpdateSoftSelection(m_fVertexFalloffDistance, int32_t(m_uiVertexFalloffCurve));
    Redraw();
}

// Unlike the distance and the curve, which the tool keeps for all meshes, this switch lives in the
// mesh's record. While the tool is off there is nowhere to store it, and the call only redraws.
void CEditTools::SetSoftSelection(bool bOn)
{
    if (SVertexEdits* pEdits = IsVertexToolActive() ? GetCurrentMeshEdits() : nullptr)
    {
        pEdits->m_bSoftSelection = bOn;
        pEdits->UpdateSoftSelection(m_fVertexFalloffDistance, int32_t(m_uiVertexFalloffCurve));
    }
    Redraw();
}

bool CEditTools::GetSoftSelection() const
{
    const SVertexEdits* pEdits = m_uiFreehandTool == eVertex ? GetCurrentMeshEdits() : nullptr;
    return pEdits != nullptr && pEdits->m_bSoftSelection;
}

// The title is text that UpdateSoftSelection refreshes, so each change of the selection or falloff
// has to go through it for the pane to stay right.
std::string CEditTools::GetVertexSelectionTitle() const
{
    const SVertexEdits* pEdits = GetCurrentMeshEdits();
    return pEdits != nullptr ? pEdits->m_strTitle : "None";
}

std::string CEditTools::GetVertexReport() const
{
    const SVertexEdits* pEdits = GetCurrentMeshEdits();
    return pEdits != nullptr ? pEdits->m_strReport : std::string();
}

bool CEditTools::AreVertexColorsEnabled() const
{
    return m_pTreeModel != nullptr && m_pTreeModel->m_bComputeVertexColors;
}

std::string CEditTools::GetVertexColorMessage() const
{
    return AreVertexColorsEnabled() ? std::string()
                                    : "Vertex colors are disabled. Select the 'Tree' generator to enable them.";
}

// The undo step is taken before the edits are cleared, so that it holds the state to return to.
// The active node needs no null test here, because GetCurrentMeshEdits returns a record only when
// there is one.
void CEditTools::ClearAllVertexEdits()
{
    SVertexEdits* pEdits = GetCurrentMeshEdits();
    if (pEdits == nullptr)
        return;
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(GetActiveNode(), "Vertex move", false);
    pEdits->ClearAll();
    GetActiveNode()->Invalidate();
    Redraw();
}

// Keeps the same order as ClearAllVertexEdits: undo step, change, then Invalidate so that the node
// is computed again.
void CEditTools::ClearSelectedVertexEdits()
{
    SVertexEdits* pEdits = GetCurrentMeshEdits();
    if (pEdits == nullptr)
        return;
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(GetActiveNode(), "Vertex move", false);
    pEdits->ClearSelected();
    GetActiveNode()->Invalidate();
    Redraw();
}

// Tells whether the mouse is near a corner, without changing the selection. x and y go to the rays
// as they come, so they must already include the viewport's offset, which PickVertices adds for
// itself. A hit too far from the corners doesn't end the search; the remaining offsets are still
// tried.
bool CEditTools::VertexHover(int32_t x, int32_t y, SViewState* pView)
{
    // Cleared first, so that the early return below leaves no old hover behind.
    m_bVertexHovered = false;
    ValidateHelperEdits();
    SVertexEdits* pEdits = pView != nullptr ? GetCurrentMeshEdits() : nullptr;
    if (pEdits == nullptr || pEdits->m_pSkin == nullptr)
        return false;
    CMeshRays cRays(*pEdits, m_pTreeModel);
    for (const auto& an : c_aanRayOffsets)
    {
        SRayHit sHit;
        if (!cRays.Cast(*pView, float(x + an[0]), float(y + an[1]), sHit))
            continue;
        // Ten pixels turned into scene units at the depth of the hit: where a pixel spans 0.02
        // units, the tolerance is 0.2. The reach on screen thus stays the same at any zoom.
        const float fPick = 10.0f * CNodeManipulators::UnitsPerPixel(sHit.m_vPosition, *pView);
        if (pEdits->IsNearTriangle(sHit.m_vPosition, sHit.m_uiFirstIndex, fPick))
        {
            m_bVertexHovered = true;
            break;
        }
    }
    return m_bVertexHovered;
}

// The first ray that hits the surface settles the click, and the result is true even if no corner
// was near enough to select. In that case a click without Control has still cleared the selection.
bool CEditTools::PickVertices(int32_t x, int32_t y, SViewState* pView)
{
    // Detached before the checks, so that a failed pick leaves the helper without a record.
    HandEditsToHelper(nullptr, false);
    SVertexEdits* pEdits = pView != nullptr ? GetCurrentMeshEdits() : nullptr;
    if (pEdits == nullptr || pEdits->m_pSkin == nullptr)
        return false;
    // Attached without placing: the gizmo's position depends on the selection, which is settled
    // only further down.
    HandEditsToHelper(pEdits, false);
    CNode* pNode = GetActiveNode();
    const bool bControl = KeyDown(&EyeSysApp::IsControlDown);
    // The pick pass hands viewport coordinates.
    const float fx = float(x + pView->m_anViewport[0]), fy = float(y + pView->m_anViewport[1]);
    CMeshRays cRays(*pEdits, m_pTreeModel);
    for (const auto& an : c_aanRayOffsets)
    {
        SRayHit sHit;
        if (!cRays.Cast(*pView, fx + float(an[0]), fy + float(an[1]), sHit))
            continue;
        if (KeyDown(&EyeSysApp::IsSpaceDown))
        {
            // A new vertex at the hit, in the surface coordinates its corners carry.
            const CSkin& rSkin = *pEdits->m_pSkin;
            float u = 0.0f, v = 0.0f;
            // The corners' shares of the hit point, which add up to 1. With U = 0.2 and V = 0.3
            // they are 0.5, 0.2 and 0.3, and the loop blends the corners' surface coordinates in
            // that proportion.
            const float afWeights[3] = {1.0f - sHit.m_fU - sHit.m_fV, sHit.m_fU, sHit.m_fV};
            for (uint32_t k = 0; k < 3 && rSkin.m_pVertexExtras != nullptr; ++k)
            {
                const uint32_t c = pEdits->GetCornerVertex(sHit.m_uiFirstIndex + k);
                // UINT32_MAX marks a corner without a vertex and must not be used as an index into
                // the extras.
                if (c == UINT32_MAX)
                    continue;
                u += afWeights[k] * rSkin.m_pVertexExtras[c].m_afGeneratorData1[1];
                v += afWeights[k] * rSkin.m_pVertexExtras[c].m_fBoneParameter;
            }
            if (g_pSysApp != nullptr)
                g_pSysApp->AddUndo(pNode, "Vertex move", false);
            // Control keeps what is selected and adds to it; the selecting branch below does the
            // same.
            if (!bControl)
                pEdits->ClearSelection();
            pEdits->AddCustomVertex(u, v);
            pNode->Invalidate();
            // Places the gizmo for the selection as it is now. The new vertex joins once the node
            // has been computed, and ValidateHelperEdits then places it again.
            PlaceHelper(pEdits);
        }
        else
        {
            if (!bControl)
                pEdits->ClearSelection();
            const float fPick = 10.0f * CNodeManipulators::UnitsPerPixel(sHit.m_vPosition, *pView);
            if (pEdits->SelectNearTriangle(sHit.m_vPosition, sHit.m_uiFirstIndex, fPick,
                                                  m_fVertexFalloffDistance, int32_t(m_uiVertexFalloffCurve)))
                PlaceHelper(pEdits);
        }
        if (g_pSysApp != nullptr)
        {
            g_pSysApp->RequestManipulatorUpdate();
            g_pSysApp->RequestPropertyBarUpdate(true, false);
        }
        Redraw();
        return true;
    }
    // Reached when all nine rays miss, so a click beside the mesh leaves the selection as it was.
    return false;
}

bool CEditTools::DeleteSelectedVertices()
{
    if (!IsVertexToolActive())
        return false;
    SVertexEdits* pEdits = GetCurrentMeshEdits();
    if (pEdits == nullptr || pEdits->m_uiSelectedCount == 0)
        return false;
    CNode* pNode = GetActiveNode();
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(pNode, "delete vertex", false);
    pEdits->DeleteSelected();
    // The weights and texts are renewed after the deletion and before the gizmo is placed, so that
    // neither still reflects the deleted vertices.
    pEdits->UpdateSoftSelection(m_fVertexFalloffDistance, int32_t(m_uiVertexFalloffCurve));
    PlaceHelper(pEdits);
    pNode->Invalidate();
    Redraw();
    return true;
}

// Makes the helper's pending move and turn permanent. It works on the helper's own record, as that
// is the one being dragged, and takes no undo step itself.
void CEditTools::BakeVertexManipulation()
{
    if (m_pEditHelper == nullptr || m_pEditHelper->GetVertexEdits() == nullptr)
        return;
    SVertexEdits* pEdits = m_pEditHelper->GetVertexEdits();
    // A drag of something else left the vertices as they were.
    if (pEdits->m_vecOffset.Length() == 0.0f && pEdits->m_fRotationAngle == 0.0f)
        return;
    pEdits->CommitManipulation();
    pEdits->UpdateSoftSelection(m_fVertexFalloffDistance, int32_t(m_uiVertexFalloffCurve));
    if (CNode* pNode = GetActiveNode())
        pNode->Invalidate();
    Redraw();
}

void CEditTools::DrawVertexEdits(const SViewState& rView)
{
    if (m_nEditMode != 2 || m_uiFreehandTool != eVertex)
        return;
    CNode* pNode = GetActiveNode();
    if (pNode == nullptr || !pNode->SupportsVertexEdits() || pNode->m_pFreeHand == nullptr)
        return;
    // Drawn only when they exist: drawing creates none.
    const SVertexEdits* pEdits = pNode->GetMeshEdits(m_nVertexMesh, m_nLevelOfDetail, false);
    if (pEdits == nullptr || pEdits->m_pSkin == nullptr || pEdits->m_pSkin->m_pVertices == nullptr ||
        pEdits->m_pSkin->m_pIndices == nullptr)
        return;
    const CSkin& rSkin = *pEdits->m_pSkin;
    const uint32_t n = rSkin.m_uiNumVertices;
    // glDrawElements reads the colours by vertex index, so arrays shorter than the vertex count
    // would be read past their end.
    if (pEdits->m_aLineColors.size() < n || pEdits->m_aPointColors.size() < n)
        return;
    // Each early return stands above this line, which keeps the pushes and pops balanced.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_POINT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // The attribute stacks don't save the current program, so program 0 is still in use after this
    // method.
    glUseProgram(0);
    // With a buffer bound, the pointers given below would be read as offsets into it instead of as
    // addresses in memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // Culling works on whole triangles even when they are drawn as lines or points, so the marks
    // of faces turned away don't show.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(SSkinVertex), &rSkin.m_pVertices[0].m_vPosition);
    const GLsizei nIndices = GLsizei(rSkin.m_uiNumIndices);
    // Wire, then large points in the line colours, then small points in the point colours.
    glColorPointer(3, GL_FLOAT, sizeof(EyeVec3), pEdits->m_aLineColors.data());
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(2.0f);
    glEnable(GL_POLYGON_OFFSET_LINE);
    // Negative offsets pull the drawing towards the viewer, so the wire wins over the surface it
    // lies on. The later passes use -20 and -30 to put the large points over the wire and the
    // small ones over the large.
    glPolygonOffset(-1.0f, -8.0f);
    glDrawElements(GL_TRIANGLES, nIndices, GL_UNSIGNED_INT, rSkin.m_pIndices);
    glEnable(GL_POLYGON_OFFSET_POINT);
    glPolygonOffset(0.0f, -20.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    glPointSize(10.0f);
    glDrawElements(GL_TRIANGLES, nIndices, GL_UNSIGNED_INT, rSkin.m_pIndices);
    glColorPointer(3, GL_FLOAT, sizeof(EyeVec3), pEdits->m_aPointColors.data());
    glPolygonOffset(0.0f, -30.0f);
    // Smaller than the 10-pixel points underneath, so a rim of the line colour remains around
    // each.
    glPointSize(3.0f);
    glDrawElements(GL_TRIANGLES, nIndices, GL_UNSIGNED_INT, rSkin.m_pIndices);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (pEdits->m_uiSelectedCount > 0)
    {
        // The soft-selection radius around the selection's centre, facing the viewer.
        const float rho = pEdits->m_fSoftRadius * (pEdits->m_pNode != nullptr ? pEdits->m_fMeshScale : 1.0f);
        const EyeVec3 vRight(rView.m_afRight[0], rView.m_afRight[1], rView.m_afRight[2]);
        const EyeVec3 vUp(rView.m_afUp[0], rView.m_afUp[1], rView.m_afUp[2]);
        // The circle shows through the mesh; the popped enable bits bring the depth test back.
        glDisable(GL_DEPTH_TEST);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < 64; ++i)
        {
            // Dividing by 63 rather than 64 lets the last of the 64 points complete the full turn
            // and close the strip.
            const float a = float(i) / 63.0f * 6.2831853f;
            const EyeVec3 p = pEdits->m_vecCenter + (vRight * std::cos(a) + vUp * std::sin(a)) * rho;
            glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
    }
    glPopClientAttrib();
    glPopAttrib();
}
