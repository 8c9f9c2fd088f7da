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
