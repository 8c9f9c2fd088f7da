#pragma once
#include "eye/EyeMath.h"
#include "eye/EyePropertyContainer.h"
#include <memory>

// An object with a place in space: translation, axis-angle rotation and scale as properties, and the
// matrix built from them. Matrices are row-major with points as row vectors, so a point maps as
// p * S * R + t.
class EyeTransform : public EyePropertyContainer
{
  public:
    // Positions in the transform property table.
    enum ETransformProperty
    {
        eTranslationX,
        eTranslationY,
        eTranslationZ,
        eResetTranslation,
        eRotationAxisX,
        eRotationAxisY,
        eRotationAxisZ,
        eRotationAngle,
        eResetRotation,
        eScaleX,
        eScaleY,
        eScaleZ,
        eScaleUniform,
        eResetScaling,
        eTransformPropertyCount
    };

    EyeTransform();
    ~EyeTransform() override;

    // Marks the matrix for rebuilding when a translation, rotation or scale value changed.
    void Compute() override;
    // The three reset buttons.
    void OnPropertyChanged(EyeProperty* pProperty) override;
    // True exactly for the three reset properties.
    bool IsDrivingProperty(EyeProperty* pProperty) override;
    std::string GetPropertyDescription(EyeProperty* pProperty) override;

    // The viewport's manipulators act only on objects that answer true.
    virtual bool IsManipulable();
    // Called whenever the matrix changed or will change (bFromParent: passed down from a parent).
    virtual void OnTransformChanged(bool bFromParent);
    // False: the object never gets a matrix (generated nodes, generators, magnet forces).
    virtual bool HasTransform();
    // True: a manipulation of the object gets an undo record.
    virtual bool RecordsManipulationUndo();

    // Creates the requested property groups; objects call it once in their constructor.
    void CreateTransformProperties(bool bTranslation, bool bRotation, bool bScale);
    // The object's own matrix into rMatrix (callers pass an identity); an object without a matrix
    // leaves it unchanged.
    void GetMatrix(EyeMatrix4& rMatrix);

    // (0, 0, 0) without translation properties.
    EyeVec3 GetTranslation();
    // The axis normalised (when its length is not zero) and the angle in degrees; (1, 0, 0) and 0
    // without rotation properties.
    EyeAxisAngle GetRotation();
    // Per-axis values times the uniform value; (1, 1, 1) without scale properties.
    EyeVec3 GetScale();

    // Each setter does nothing when the object lacks the group it writes.
    void SetTranslation(const EyeVec3& vTranslation);
    // A zero axis becomes (1, 0, 0); any other axis is normalised.
    void SetRotation(const EyeVec3& vAxis, float fAngle);
    // Sets the per-axis values and the uniform value 1.
    void SetScale(const EyeVec3& vScale);
    // Splits a matrix into the scale, translation and rotation properties.
    void SetFromMatrix(const EyeMatrix4& cMatrix);

    // Creates the identity matrix when none exists and HasTransform allows.
    void EnsureMatrix();
    // Rebuilds the matrix from the properties when it is marked dirty.
    void RebuildMatrix();

    // The property at a table position; null until its group is created.
    EyeProperty* GetTransformProperty(ETransformProperty eProperty) const;
    bool IsMatrixDirty() const { return m_bMatrixDirty; }

  protected:
    // Reads a table property as a float, or fDefault when the property does not exist.
    float GetTransformValue(ETransformProperty eProperty, float fDefault);
    void SetTransformValue(ETransformProperty eProperty, float fValue);
    bool HasTranslationProperties() const;
    bool HasRotationProperties() const;
    bool HasScaleProperties() const;

    std::unique_ptr<EyeMatrix4> m_pMatrix;
    // Created with the first group; null entries for groups that were not created.
    std::unique_ptr<EyeProperty*[]> m_pTransformProperties;
    bool m_bMatrixDirty = true;
};

// Intersection of a ray with the plane a*x + b*y + c*z + d = 0 (given as (a, b, c, d)). False for a
// ray parallel to the plane or a hit not in front of the origin; the distance along the ray is
// written whenever the ray is not parallel.
bool EyeRayPlaneIntersect(const float afPlane[4], const EyeVec3& vOrigin, const EyeVec3& vDirection,
                          EyeVec3& vPoint, float& fDistance);
