#pragma once
// The user's hand edits of one generated mesh (one skin of one level of detail of a node): per-vertex
// moves in the vertex's own frame, per-vertex normal rotations, added vertices in surface
// coordinates and deletion flags, kept across recomputation. Generators that support vertex editing
// bind the record to every freshly built mesh and re-apply the edits (moves, then rotations). The
// record also carries the live offset and rotation of one manipulator drag, weighted per vertex by
// the soft selection, until the drag is baked in.

#include "eye/EyeMath.h"

#include <cstdint>
#include <string>
#include <vector>

class CNode;
class CSkin;
class EyeXMLInterface;
class EyeTransform;

struct SVertexSelection
{
    EyeVec3 m_vecPosition; // the position as generated, before any edit
    float m_fWeight = 0.0f;
    bool m_bSelected = false;
};

struct SVertexEdits
{
    SVertexEdits(uint32_t uiSkin = 0, uint32_t uiLod = 0);

    // Binds the record to a freshly computed mesh (null or empty unbinds); true when the stored edits
    // had to be reset because the vertex count changed in a way the edits cannot follow.
    bool BindToMesh(CNode* pNode, CSkin* pSkin, uint32_t uiSkin, uint32_t uiLod);
    // position += move in the vertex frame + weight x live offset. Nothing while unbound.
    void ApplyMoves();
    // normal = third row of R.F.G, then binormal = N x T and tangent = B x N. Nothing while unbound.
    void ApplyRotations();
    // Rebinds to the node's current mesh of this skin and level and captures its vertex frames.
    void CaptureFrames();
    void CopyMeshPositions();
    // Bakes the weighted live offset and rotation into the per-vertex edits and clears them.
    void CommitManipulation();
    void Unbind();
    void AddCustomVertex(float fU, float fV);
    bool IsDeleted(uint32_t uiVertex) const;
    // Appends the custom vertices to a flat (x, y) point list: (u x uScale, v) while v is below the
    // limit, a copy of the list's first point for a deleted one.
    void AppendCustomPoints(std::vector<double>& vPoints, double dUScale, double dVLimit) const;
    // The record's own elements at the document cursor (the "Editor" element). Reading a damaged
    // count drops that list with a message instead of allocating for it.
    void ReadXml(EyeXMLInterface* pXml);
    void WriteXml(EyeXMLInterface* pXml) const;

    // ---- Selection (the vertex tool) ----
    // Recomputes the selected count, the soft weights around the selected vertices (radius r times
    // the mesh scale, falloff kind k), the line colours, the centre, the title and the report.
    void UpdateSoftSelection(float fRadius, int32_t nFalloff);
    // The report of the first selected vertex, and the title for the selected count.
    void RefreshReport();
    // Selects the first corner of the triangle at uiFirst in the index list lying closer than
    // fDistance to the point, then updates the soft selection; true when a corner was selected.
    bool SelectNearTriangle(const EyeVec3& vPoint, uint32_t uiFirst, float fDistance, float fRadius,
                                   int32_t nFalloff);
    // True when a corner of that triangle lies closer than fDistance to the point.
    bool IsNearTriangle(const EyeVec3& vPoint, uint32_t uiFirst, float fDistance) const;
    void ClearSelection();
    // The selected vertices lose their moves and rotations (they stay selected).
    void ClearSelected();
    // Every vertex loses its move and rotation, and the live drag its offset and rotation.
    void ClearAll();
    // The selected vertices are flagged deleted and deselected.
    void DeleteSelected();
    // Puts the manipulator object at the mean position of the selected vertices, turned to their mean
    // frame, without that placement counting as a move. Nothing without a selection.
    void PlaceManipulator(EyeTransform* pManipulator);
    // A manipulator drag: the live offset and rotation since the drag started.
    void OnManipulatorMoved(const EyeVec3& vOffset, const EyeAxisAngle& sRotation);
    // The undo step "Vertex move" of the owning node.
    void RecordMoveUndo();
    // The current (edited) position of a vertex, or the origin outside the mesh.
    EyeVec3 GetMeshPosition(uint32_t uiVertex) const;
    // The corner vertex of an index-list entry, or UINT32_MAX outside the mesh.
    uint32_t GetCornerVertex(uint32_t uiEntry) const;
    // The weight the soft selection gives at e = 1 - d / R for a falloff kind.
    static float ShapeFalloff(float e, int32_t nFalloff);

    // The frame a vertex's edits are expressed in: the captured one, or identity past the list.
    EyeMatrix3 GetVertexFrame(uint32_t uiVertex) const;
    // The live rotation as a matrix, for a vertex of weight w.
    EyeMatrix3 GetLiveRotation(float fWeight) const;

    CNode* m_pNode = nullptr;
    CSkin* m_pSkin = nullptr;
    std::vector<SVertexSelection> m_aSelection;
    std::vector<EyeVec3> m_aLineColors;
    std::vector<EyeVec3> m_aPointColors;
    std::vector<EyeVec3> m_aMoves;
    std::vector<EyeMatrix3> m_aRotations;
    std::vector<EyeVec2> m_aCustomVertices;
    std::vector<uint8_t> m_aDeleted;
    EyeVec3 m_vecOffset;
    EyeVec3 m_vecRotationAxis;
    float m_fRotationAngle = 0.0f;
    uint32_t m_uiSelectedCount = 0;
    uint32_t m_uiLastCount = 0;
    bool m_bBlockManipulator = false;
    float m_fSoftRadius = 0.0f;
    EyeVec3 m_vecCenter;
    float m_fMeshScale = 1.0f;
    bool m_bSoftSelection = true;
    std::string m_strTitle;
    std::string m_strReport;
    std::vector<EyeMatrix3> m_aFrames;
    uint32_t m_uiSkin = 0;
    uint32_t m_uiLod = 0;
    bool m_bEdited = false;
};

// Installs the record's operations in the node's vertex-edit services (done once at load time of
// the library; tests may swap in their own and restore these).
void InstallVertexEditServices();
