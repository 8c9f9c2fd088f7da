#pragma once
// CEditHelper: the invisible scene object the transform manipulator moves and turns while the vertex
// tool edits a mesh. The edit tools point it at the vertex edits of the mesh being edited and place it
// at the selected vertices; every change of its transform since the start of a drag reaches those
// edits as a move and a rotation. It has no scale, so a manipulation never scales vertices.

#include "eye/EyeDisplayObject.h"
#include "model/graph/GrovixBaseObject.h"

struct SVertexEdits;

class CEditHelper : public EyeDisplayObject, public CGrovixBaseObject
{
  public:
    CEditHelper();
    ~CEditHelper() override;
    CEditHelper(const CEditHelper&) = delete;
    CEditHelper& operator=(const CEditHelper&) = delete;

    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    // With a target: the move and the rotation since the drag started go to its selected vertices.
    void OnTransformChanged(bool bFromParent) override;
    // A drag starts: the target records its undo step and the current transform becomes the start.
    void OnManipulationBegin() override;
    // The vertex edits carry the undo step of a drag, not the helper.
    bool RecordsManipulationUndo() override;
    // Without a target there is nothing to manipulate.
    bool IsInactive() override;
    bool ContributesToBounds() override;
    // The views carry it like any scene object (it draws nothing of its own).
    bool Supports3DRendering() override;
    // Draws nothing: the manipulator and the vertex overlay show where it is.
    void Draw(SViewState* pView, bool bPicking) override;

    // The vertex edits the helper passes its moves to (not owned); null releases them.
    void SetVertexEdits(SVertexEdits* pVertexEdits) { m_pVertexEdits = pVertexEdits; }
    // The current transform becomes the start of the next move, without an undo step.
    void ResetReference();
    SVertexEdits* GetVertexEdits() const { return m_pVertexEdits; }

    EyeVec3 m_vReferencePosition;
    // Axis and angle in degrees at the start of the drag.
    float m_afReferenceRotation[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SVertexEdits* m_pVertexEdits = nullptr;
};
