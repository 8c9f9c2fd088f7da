#pragma once
// CCollisionObject: a collision primitive the user places in the scene, a sphere or a capsule with a
// radius, a height (capsules: the distance of the two sphere centres along the local Z axis), a free
// user-data text and a position and orientation. The tree model owns the list; exports receive each as
// two points, a radius and the text. Drawn as a wireframe with a translucent body.

#include "eye/EyeDisplayObject.h"
#include "model/graph/GrovixBaseObject.h"

#include <cstdint>
#include <string>

class CTreeModel;
struct GLUquadric;

class CCollisionObject : public EyeDisplayObject, public CGrovixBaseObject
{
  public:
    explicit CCollisionObject(CTreeModel* pModel);
    ~CCollisionObject() override;
    CCollisionObject(const CCollisionObject&) = delete;
    CCollisionObject& operator=(const CCollisionObject&) = delete;

    // Deletes the quadric the drawing made.
    void ReleaseResources() override;
    // Selecting the object also shows it again.
    void SetSelected(bool bSelected) override;
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    void Compute() override;
    void Draw(SViewState* pView, bool bPicking) override;
    // A selected collision object draws no box.
    void DrawBoundingBox(SViewState* pView, bool bPicking) override;

    // "Collision object:Type" is "Capsule".
    bool IsCapsule() const;
    // Places the object by two points: a sphere at the centre, or a capsule from the centre to the end
    // point (its local Z axis along that line, its height their distance).
    void SetShape(const EyeVec3& vCentre, float fRadius, bool bCapsule, const EyeVec3& vEnd);
    // The primitive as exports and the model file's core block take it: the position, the radius,
    // the capsule flag, a capsule's second sphere centre and the user text.
    void GetCollisionInfo(EyeVec3& rvPosition, float& rfRadius, bool& rbCapsule, EyeVec3& rvPosition2,
                          std::string& rstrUserData);
    // Radius, height and translation times the factor (the rotation stays).
    void Scale(float fFactor);

    // The stacks of a capsule's cylinder of the height and radius: at least 1, and 1 for a radius
    // that is not above 0.
    static int32_t GetCylinderStacks(float fHeight, float fRadius);

  private:
    void DrawShape();
    float GetRealValue(const char* szName, float fDefault) const;

    CTreeModel* m_pTreeModel;
    GLUquadric* m_pQuadric = nullptr;
};
