// The vertex tool's side of the vertex edits: picking corners, the soft selection around them, clearing
// and deleting, the manipulator's placement on the selection and its moves, and the pane's texts.

#include "model/graph/VertexEdits.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeTransform.h"
#include "model/geometry/Skin.h"
#include "model/graph/Node.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace
{
// Lets the user pick mesh vertices, spreads a soft weight around them and hands the selection to a
// manipulator. A pick sets flags in m_aSelection, and UpdateSoftSelection then derives the count,
// weights, colours, centre and texts from those flags. PlaceManipulator moves the manipulator onto
// the selection behind a block flag, while OnManipulatorMoved stores the drag that follows as one
// live offset and rotation. Clearing and deleting change only the stored edits and flags, not the
// mesh vertices.
const EyeVec3 c_vUnselectedColor(0.2f, 0.1f, 0.0f);
const EyeVec3 c_vSelectedColor(1.0f, 1.0f, 0.0f);
const EyeVec3 c_vSoftColor(0.447f, 0.733f, 1.0f);
// Shown as the report when no vertex or more than one is selected, since the values belong to a
// single vertex.
const char* const c_szSingleHint = "Select a single vertex to see its values.";

// Prints the vertex as the mesh holds it now, edits included. The twelve wind words come out as
// three rows of four, and snprintf cuts the text at the buffer's end instead of running past it.
std::string FormatReport(const SSkinVertex& v)
{
    char sz[1024];
    const float* w = v.m_sBranchWind.m_afWords;
    std::snprintf(sz, sizeof(sz),
                  "position: %g, %g, %g\nuv: %g, %g\nnormal: %g, %g, %g\nbinormal: %g, %g, %g\n"
                  "tangent: %g, %g, %g\nao: %g\ncolor: %0x\nwind_alpha: %g, %g, %g, %g\n"
                  "wind_beta:  %g, %g, %g, %g\nwind_gamma: %g, %g, %g, %g\n",
                  double(v.m_vPosition.x), double(v.m_vPosition.y), double(v.m_vPosition.z),
                  double(v.m_vTexCoords.x), double(v.m_vTexCoords.y), double(v.m_vNormal.x), double(v.m_vNormal.y),
                  double(v.m_vNormal.z), double(v.m_vBinormal.x), double(v.m_vBinormal.y),
                  double(v.m_vBinormal.z), double(v.m_vTangent.x), double(v.m_vTangent.y),
                  double(v.m_vTangent.z), double(v.m_fAmbientOcclusion), v.m_uiColor, double(w[0]), double(w[1]),
                  double(w[2]), double(w[3]), double(w[4]), double(w[5]), double(w[6]), double(w[7]),
                  double(w[8]), double(w[9]), double(w[10]), double(w[11]));
    return sz;
}
} // namespace

// e runs from just above 0 at the rim of the radius to 1 at the selected vertex. For e = 0.75,
// kind 2 gives 0.5625, kind 3 about 0.92 and the linear default 0.75.
float SVertexEdits::ShapeFalloff(float e, int32_t nFalloff)
{
    switch (nFalloff)
    {
    case 0:
        // The logistic curve is centred on e = 0.5, where it gives 0.5. It does not quite reach
        // its ends: about 0.0025 at e = 0 and 0.9975 at e = 1.
        return 1.0f / (1.0f + std::exp(-(12.0f * e - 6.0f)));
    case 2:
        return e * e;
    case 3:
        return std::sin(e * std::numbers::pi_v<float> * 0.5f);
    case 4:
        return 1.0f;
    default:
        return e;
    }
}

EyeVec3 SVertexEdits::GetMeshPosition(uint32_t uiVertex) const
{
    if (m_pSkin == nullptr || m_pSkin->m_pVertices == nullptr || uiVertex >= m_pSkin->m_uiNumVertices)
        return EyeVec3();
    return m_pSkin->m_pVertices[uiVertex].m_vPosition;
}

uint32_t SVertexEdits::GetCornerVertex(uint32_t uiEntry) const
{
    if (m_pSkin == nullptr || m_pSkin->m_pIndices == nullptr || uiEntry >= m_pSkin->m_uiNumIndices)
        return std::numeric_limits<uint32_t>::max();
    const uint32_t v = m_pSkin->m_pIndices[uiEntry];
    // The vertex must lie inside both the mesh and the selection list, so a caller that gets
    // anything but UINT32_MAX can index either one without another check.
    return v < m_pSkin->m_uiNumVertices && v < m_aSelection.size() ? v : std::numeric_limits<uint32_t>::max();
}

void SVertexEdits::UpdateSoftSelection(float fRadius, int32_t nFalloff)
{
    if (m_pSkin == nullptr)
        return;
    m_fSoftRadius = fRadius;
    // The radius is stored as given and scaled only for the distance test, so a repeated update
    // does not scale it twice.
    const float R = m_pNode != nullptr ? fRadius * m_fMeshScale : fRadius;
    const size_t n = m_aSelection.size();
    m_uiSelectedCount = 0;
    m_vecCenter = EyeVec3();
    m_aLineColors.assign(n, c_vUnselectedColor);
    // Weights are rebuilt from zero on each update. The loop below only ever raises them, so an
    // old weight left here would survive a smaller radius.
    for (SVertexSelection& r : m_aSelection)
        r.m_fWeight = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        if (!m_aSelection[i].m_bSelected)
            continue;
        m_vecCenter = m_vecCenter + GetMeshPosition(uint32_t(i));
        // Only the first selected vertex fills the report. With several selected, the hint
        // replaces it further down.
        if (++m_uiSelectedCount == 1 && i < m_pSkin->m_uiNumVertices)
            m_strReport = FormatReport(m_pSkin->m_pVertices[i]);
        m_aSelection[i].m_fWeight = 1.0f;
        m_aLineColors[i] = c_vSelectedColor;
        // Written as a negation so that a NaN radius also ends here, before the division by R.
        if (!m_bSoftSelection || !(R > 0.0f))
            continue;
        for (size_t j = 0; j < n; ++j)
        {
            // Selected neighbours keep their full weight of 1 and their own colour.
            if (j == i || m_aSelection[j].m_bSelected)
                continue;
            // Distances use the generated positions, not the edited ones, so dragging vertices
            // does not change which neighbours the selection reaches.
            const float d = (m_aSelection[i].m_vecPosition - m_aSelection[j].m_vecPosition).Length();
            if (d >= R)
                continue;
            const float w = ShapeFalloff(1.0f - d / R, nFalloff);
            // A vertex within reach of several selected ones takes the largest weight, not the
            // sum. Weights of 0.3 and 0.6 give 0.6, whatever the order of the vertices.
            if (w > m_aSelection[j].m_fWeight)
            {
                m_aSelection[j].m_fWeight = w;
                m_aLineColors[j] = c_vUnselectedColor + (c_vSoftColor - c_vUnselectedColor) * w;
            }
        }
    }
    if (m_uiSelectedCount == 0)
    {
        m_strTitle = "No vertex selected";
        m_strReport = c_szSingleHint;
    }
    else if (m_uiSelectedCount == 1)
    {
        for (size_t i = 0; i < n; ++i)
            if (m_aSelection[i].m_bSelected)
            {
                char sz[64];
                std::snprintf(sz, sizeof(sz), "Vertex %d", int(i));
                m_strTitle = sz;
                break;
            }
    }
    else
    {
        m_strTitle = "Multiple";
        m_strReport = c_szSingleHint;
    }
    // Until here the centre is a plain sum. Without a selection it stays at the origin and the
    // division by zero is avoided.
    if (m_uiSelectedCount > 0)
        m_vecCenter = m_vecCenter * (1.0f / float(m_uiSelectedCount));
}

void SVertexEdits::RefreshReport()
{
    if (m_pSkin == nullptr || m_pSkin->m_pVertices == nullptr)
    {
        m_strTitle = "Invalid selection";
        m_strReport = "Missing mesh";
        return;
    }
    // Relies on the count from the last UpdateSoftSelection or ClearSelection and does not
    // recount. With one vertex selected only the report is renewed and the title stays.
    for (size_t i = 0; i < m_aSelection.size() && i < m_pSkin->m_uiNumVertices; ++i)
        if (m_aSelection[i].m_bSelected)
        {
            m_strReport = FormatReport(m_pSkin->m_pVertices[i]);
            break;
        }
    if (m_uiSelectedCount == 0)
        m_strReport = c_szSingleHint;
    else if (m_uiSelectedCount > 1)
    {
        m_strTitle = "Multiple";
        m_strReport = c_szSingleHint;
    }
}

// Adds to the selection: vertices selected earlier stay selected. The corners are tried in index
// order and the first one within reach wins, even if a later one is closer.
bool SVertexEdits::SelectNearTriangle(const EyeVec3& vPoint, uint32_t uiFirst, float fDistance,
                                             float fRadius, int32_t nFalloff)
{
    if (m_pSkin == nullptr)
        return false;
    bool bSelected = false;
    for (uint32_t k = 0; k < 3 && !bSelected; ++k)
    {
        const uint32_t v = GetCornerVertex(uiFirst + k);
        if (v == std::numeric_limits<uint32_t>::max() || !((GetMeshPosition(v) - vPoint).Length() < fDistance))
            continue;
        m_aSelection[v].m_bSelected = true;
        m_aSelection[v].m_fWeight = 1.0f;
        bSelected = true;
    }
    // Runs on a miss too, so a changed radius or falloff still takes effect.
    UpdateSoftSelection(fRadius, nFalloff);
    return bSelected;
}

bool SVertexEdits::IsNearTriangle(const EyeVec3& vPoint, uint32_t uiFirst, float fDistance) const
{
    if (m_pSkin == nullptr)
        return false;
    for (uint32_t k = 0; k < 3; ++k)
    {
        const uint32_t v = GetCornerVertex(uiFirst + k);
        if (v != std::numeric_limits<uint32_t>::max() && (GetMeshPosition(v) - vPoint).Length() < fDistance)
            return true;
    }
    return false;
}

void SVertexEdits::ClearSelection()
{
    for (SVertexSelection& r : m_aSelection)
    {
        r.m_bSelected = false;
        r.m_fWeight = 0.0f;
    }
    m_uiSelectedCount = 0;
}

void SVertexEdits::ClearSelected()
{
    for (size_t i = 0; i < m_aSelection.size(); ++i)
    {
        if (!m_aSelection[i].m_bSelected)
            continue;
        // The edit lists are checked separately because they may be shorter than the selection
        // list.
        if (i < m_aMoves.size())
            m_aMoves[i] = EyeVec3();
        if (i < m_aRotations.size())
            m_aRotations[i] = EyeMatrix3();
        m_aSelection[i].m_fWeight = 0.0f;
    }
}

// Leaves the selection, the custom vertices and the deletion flags as they are.
void SVertexEdits::ClearAll()
{
    for (EyeVec3& r : m_aMoves)
        r = EyeVec3();
    for (EyeMatrix3& r : m_aRotations)
        r = EyeMatrix3();
    m_vecOffset = EyeVec3();
    m_vecRotationAxis = EyeVec3();
    m_fRotationAngle = 0.0f;
}

void SVertexEdits::DeleteSelected()
{
    // The list only grows here, and new entries start as not deleted, so earlier flags keep their
    // places.
    if (m_aDeleted.size() < m_aSelection.size())
        m_aDeleted.resize(m_aSelection.size(), 0);
    for (size_t i = 0; i < m_aSelection.size(); ++i)
    {
        if (!m_aSelection[i].m_bSelected)
            continue;
        m_aDeleted[i] = 1;
        m_aSelection[i].m_bSelected = false;
        m_aSelection[i].m_fWeight = 0.0f;
        m_bEdited = true;
    }
}

void SVertexEdits::PlaceManipulator(EyeTransform* pManipulator)
{
    if (m_pSkin == nullptr || pManipulator == nullptr)
        return;
    // Must come before the loop: it rebinds the record to the node's current mesh, and the
    // positions and frames below are read from that.
    CaptureFrames();
    EyeVec3 vPosition, avRows[3];
    uint32_t uiCount = 0;
    for (size_t i = 0; i < m_aSelection.size(); ++i)
    {
        if (!m_aSelection[i].m_bSelected)
            continue;
        vPosition = vPosition + GetMeshPosition(uint32_t(i));
        const EyeMatrix3 F = GetVertexFrame(uint32_t(i));
        for (int r = 0; r < 3; ++r)
            avRows[r] = avRows[r] + F.GetRow(r);
        ++uiCount;
    }
    if (uiCount == 0)
        return;
    vPosition = vPosition * (1.0f / float(uiCount));
    // Opposed frames can cancel to a zero row, which has no direction to normalize.
    for (EyeVec3& v : avRows)
        if (v.Length() > 0.0f)
            v.Normalize();
    EyeMatrix3 F(avRows[0], avRows[1], avRows[2]);
    // Averaged rows are generally no longer perpendicular to each other, and the conversion to
    // axis and angle needs a pure rotation.
    F.Orthonormalize();
    const EyeAxisAngle s = F.ToAxisAngle();
    // The placement itself is no move of the vertices. The object reports a changed transform again
    // when its matrix is next rebuilt (the draw reads it): that report belongs to the placement too,
    // so the matrix is brought up to date here, while the block holds.
    m_bBlockManipulator = true;
    pManipulator->SetTranslation(vPosition);
    pManipulator->SetRotation(s.vAxis, s.fAngle);
    EyeMatrix4 mPlaced;
    pManipulator->GetMatrix(mPlaced);
    m_bBlockManipulator = false;
}

void SVertexEdits::OnManipulatorMoved(const EyeVec3& vOffset, const EyeAxisAngle& sRotation)
{
    if (m_bBlockManipulator)
        return;
    m_bEdited = true;
    // Offset and rotation replace the previous values because they are measured from the start of
    // the drag. Adding them up would count earlier steps again.
    m_vecOffset = vOffset;
    m_vecRotationAxis = sRotation.vAxis;
    m_fRotationAngle = sRotation.fAngle;
    RefreshReport();
    if (m_pNode != nullptr)
        m_pNode->Invalidate();
}

void SVertexEdits::RecordMoveUndo()
{
    if (m_pSkin != nullptr && m_pNode != nullptr && g_pSysApp != nullptr)
        g_pSysApp->AddUndo(m_pNode, "Vertex move", false);
}
