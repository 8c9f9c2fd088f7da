// The mesh pane's settings: orientation, flips and winding (applied by a fresh load of the levels),
// wind axes, collection styles, further levels, scale and the proxy values.
#include "platform/QtOpenGL.h"

#include "editors/AssetMeshPane.h"

#include "editors/OpenGLPreview.h"
#include "eye/EyeSysApp.h"
#include "model/tree/TreeModel.h"
#include "widgets/DragSpinBox.h"
#include "widgets/NoWheelComboBox.h"

#include <QCheckBox>
#include <QSettings>

#include <cmath>

// Turns a wind vector into its position in the "Growth" list, the inverse of WindChange. Z is
// tested first, then X, and Y is what remains: (0, -1, 0) gives axis 1 plus 3, which is "-Y" at 4.
// A zero vector ends at 1, "+Y".
int CAssetMeshPane::WindPosition(const EyeVec3& vWind)
{
    const int nAxis = vWind[2] != 0.0f ? 2 : (vWind[0] == 0.0f ? 1 : 0);
    return nAxis + (vWind[nAxis] < 0.0f ? 3 : 0);
}

// Gives the position in the "Ripple" list. The normal flag wins over any stored vector; otherwise
// Y is tested before X, and Z at 3 is the answer for what is left, a zero vector included.
int CAssetMeshPane::RipplePosition(const SMeshInfo& rMesh)
{
    if (rMesh.m_bRippleDirectionIsNormal)
        return 0;
    if (rMesh.m_vRippleDir[1] != 0.0f)
        return 2;
    return rMesh.m_vRippleDir[0] != 0.0f ? 1 : 3;
}

// Sums the texture-space area of the first level that has indices and answers its square root, the
// side of a square of equal area. Triangles that cover a quarter of the unit square give an area
// of 0.25 and a scale of 0.5. When no level has indices, the result is false and rfScale keeps its
// value.
bool CAssetMeshPane::ComputeUVScale(const SMeshInfo& rMesh, float& rfScale)
{
    for (const SMeshData& rLevel : rMesh.m_vLods)
    {
        if (rLevel.m_vIndices.empty())
            continue;
        double dArea = 0.0;
        const size_t nVertices = rLevel.m_vVertices.size();
        // The bound t + 2 leaves out an incomplete triangle at the end of the list.
        for (size_t t = 0; t + 2 < rLevel.m_vIndices.size(); t += 3)
        {
            const uint32_t a = rLevel.m_vIndices[t], b = rLevel.m_vIndices[t + 1],
                           c = rLevel.m_vIndices[t + 2];
            // An index past the vertices drops just this triangle; the others still count.
            if (a >= nVertices || b >= nVertices || c >= nVertices)
                continue;
            const EyeVec2& ta = rLevel.m_vVertices[a].m_vTexCoords;
            const EyeVec2& tb = rLevel.m_vVertices[b].m_vTexCoords;
            const EyeVec2& tc = rLevel.m_vVertices[c].m_vTexCoords;
            const double dU1 = ta.x - tb.x, dV1 = ta.y - tb.y;
            const double dU2 = tc.x - tb.x, dV2 = tc.y - tb.y;
            // Half the cross product of two edges that start at b. The absolute value makes
            // mirrored triangles add to the sum instead of cancelling others.
            dArea += 0.5 * std::fabs(dU1 * dV2 - dV1 * dU2);
        }
        rfScale = float(std::sqrt(dArea));
        return true;
    }
    return false;
}

// Last step of the orientation, flip, normals and winding slots. The new setting must already be
// in the mesh, since the load is what applies it. Callers have passed CanEdit, because Current()
// is dereferenced here without a test.
void CAssetMeshPane::ReloadAfterTransform()
{
    m_pAssets->LoadMeshFile(*Current(), -1);
    // The preview lets go of the mesh it was showing before the controls are refreshed.
    if (m_pwPreview != nullptr)
        m_pwPreview->SetMesh(nullptr, false);
    RefreshControls();
    RefreshModelChoices();
}

void CAssetMeshPane::OrientChange(int)
{
    if (!CanEdit())
        return;
    // The undo step is recorded before the write, so that it holds the old state. The other slots
    // here keep the same order.
    RecordUndo("orient change");
    // The code comes from the item data, because the list is not sorted by code.
    Current()->m_nOrient = m_pwOrient->currentData().toInt();
    ReloadAfterTransform();
}

void CAssetMeshPane::FlipChange(int nIndex)
{
    if (!CanEdit())
        return;
    RecordUndo("flip change");
    Current()->m_nFlip = nIndex;
    ReloadAfterTransform();
}

void CAssetMeshPane::FlipNormals(bool bState)
{
    if (!CanEdit())
        return;
    RecordUndo("flip normals change");
    Current()->m_bFlipNormals = bState;
    ReloadAfterTransform();
}

void CAssetMeshPane::FixWinding(bool bState)
{
    if (!CanEdit())
        return;
    RecordUndo("winding fix change");
    Current()->m_bFixWinding = bState;
    ReloadAfterTransform();
}

// Only a flag changes, so unlike the transform slots this one needs no fresh load.
void CAssetMeshPane::DraftIsSimple(bool bState)
{
    if (!CanEdit())
        return;
    RecordUndo("draft mesh change");
    Current()->m_bDraftIsSimple = bState;
    RefreshControls();
    RefreshModelChoices();
}

void CAssetMeshPane::MoreChanged(int)
{
    if (!CanEdit())
        return;
    RecordUndo("mesh lod change");
    Current()->m_nMoreLodsMeshID = m_pMoreLods->currentData().toInt();
    RefreshModelChoices();
}

// Builds a unit vector from the list position: 5 gives axis 5 % 3 = 2 and, being 3 or more, the
// value -1, so (0, 0, -1). A combo box reports -1 when it has no selection, which would index
// outside the vector.
void CAssetMeshPane::WindChange(int nIndex)
{
    if (!CanEdit() || nIndex < 0)
        return;
    RecordUndo("wind direction change");
    EyeVec3 vWind(0.0f, 0.0f, 0.0f);
    vWind[nIndex % 3] = nIndex < 3 ? 1.0f : -1.0f;
    Current()->m_vWind = vWind;
    RefreshModelChoices();
}

void CAssetMeshPane::RippleChange(int nIndex)
{
    if (!CanEdit() || nIndex < 0)
        return;
    RecordUndo("ripple direction change");
    CAssets::SMesh& rMesh = *Current();
    rMesh.m_bRippleDirectionIsNormal = nIndex == 0;
    EyeVec3 vRipple(0.0f, 0.0f, 0.0f);
    // Position 0 sets the normal flag and still stores a unit Z vector, so the vector is never
    // zero. Otherwise the axis is the position less one: 2 is Y.
    vRipple[nIndex == 0 ? 2 : nIndex - 1] = 1.0f;
    rMesh.m_vRippleDir = vRipple;
    RefreshModelChoices();
}

void CAssetMeshPane::SlotSpineStyle(int nIndex)
{
    if (!CanEdit())
        return;
    RecordUndo("spine collection change");
    Current()->m_nSpineStyle = nIndex;
    RefreshModelChoices();
}

void CAssetMeshPane::SlotPivotStyle(int nIndex)
{
    if (!CanEdit())
        return;
    RecordUndo("pivot style change");
    Current()->m_nPivotStyle = nIndex;
    RefreshModelChoices();
}

void CAssetMeshPane::SlotCollection(bool bState)
{
    if (!CanEdit())
        return;
    RecordUndo("toggle collection");
    // Goes through the asset library instead of setting a field here. The property bar is then
    // asked to update as well, which the other settings do not do.
    m_pAssets->SetMeshCollection(*Current(), bState);
    RefreshControls();
    RefreshModelChoices();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}

void CAssetMeshPane::ComputeScale()
{
    if (m_bRefreshing || m_pAssets == nullptr || m_nCurrentMesh < 0 ||
        m_nCurrentMesh >= int(m_pAssets->GetMeshes().size()))
        return;
    RecordUndo("scale change");
    float fScale = 0.0f;
    // The scale is only written when a level with indices was found; otherwise the old one stays.
    if (ComputeUVScale(*Current(), fScale))
        Current()->m_fScale = fScale;
    RefreshControls();
    RefreshModelChoices();
}

// A display preference, not a change to the mesh, so no undo step is recorded. The flag is static
// and therefore shared by all previews, while only this pane's own is repainted here.
void CAssetMeshPane::SlotAlignmentHelp(bool bState)
{
    if (m_bRefreshing)
        return;
    COpenGLPreview::s_bShowAlignmentHelp = bState;
    if (m_pwPreview != nullptr)
        m_pwPreview->update();
    QSettings().setValue("preferences/meshpane/showalignmenthelp", bState);
}

// ---------------------------------------------------------------------------------------------
// The spin boxes: a drag records its step at its start, a typed value when editing finishes.

void CAssetMeshPane::StartValueDrag(const char* szAction)
{
    // The one undo step of a drag is taken here, before the first value arrives. The flag then
    // lets ValueDragged write and keeps FinishValue from recording a second step.
    if (m_bRefreshing || Current() == nullptr)
        return;
    RecordUndo(szAction);
    m_bSpinning = true;
}

void CAssetMeshPane::ValueDragged(const CDoubleSpinBox* pSpin, float SMeshInfo::*pField)
{
    // Outside a drag, value changes are ignored, so the digits of a number being typed do not
    // reach the mesh until FinishValue runs.
    if (!m_bSpinning || !CanEdit())
        return;
    Current()->*pField = float(pSpin->value());
    RefreshModelChoices();
}

void CAssetMeshPane::FinishValue(const CDoubleSpinBox* pSpin, float SMeshInfo::*pField, const char* szAction)
{
    if (!CanEdit())
        return;
    const float fValue = float(pSpin->value());
    // Leaving the field without a change is no edit.
    if (!m_bSpinning && Current()->*pField == fValue)
        return;
    if (!m_bSpinning)
        RecordUndo(szAction);
    Current()->*pField = fValue;
    RefreshModelChoices();
}

void CAssetMeshPane::EndScroll()
{
    // From here on a finished value counts as typed again and records its own undo step.
    m_bSpinning = false;
}

void CAssetMeshPane::ScaleStartScroll()
{
    StartValueDrag("scale change");
}

void CAssetMeshPane::ScaleChanged(double)
{
    ValueDragged(m_pwScale, &SMeshInfo::m_fScale);
}

// Uses the same undo text as ScaleStartScroll, so a typed and a dragged change carry one name. The
// collision scale and weight slots are paired in the same way.
void CAssetMeshPane::ScaleDone()
{
    FinishValue(m_pwScale, &SMeshInfo::m_fScale, "scale change");
}

void CAssetMeshPane::CollisionScaleStartScroll()
{
    StartValueDrag("collision scale change");
}

void CAssetMeshPane::CollisionScaleChanged(double)
{
    ValueDragged(m_pwCollisionScale, &SMeshInfo::m_fCollisionScale);
}

void CAssetMeshPane::CollisionScaleDone()
{
    FinishValue(m_pwCollisionScale, &SMeshInfo::m_fCollisionScale, "collision scale change");
}

void CAssetMeshPane::WeightStartScroll()
{
    StartValueDrag("weight change");
}

void CAssetMeshPane::WeightChanged(double)
{
    ValueDragged(m_pwWeight, &SMeshInfo::m_fWeight);
}

void CAssetMeshPane::WeightDone()
{
    FinishValue(m_pwWeight, &SMeshInfo::m_fWeight, "weight change");
}
