#pragma once
#include "eye/EyeTransform.h"

// A transform with a bounding box in its own space, the box's radius about the origin and two
// hidden flags (hidden by the user, hidden by isolation).
class EyeNode : public EyeTransform
{
  public:
    EyeNode();
    ~EyeNode() override;

    virtual void SetHidden(bool bHidden);
    virtual void ToggleHidden();
    // Hidden by the user or by isolation.
    virtual bool IsHiddenOrIsolated();
    virtual bool IsHidden();
    // A generated node answers true while it is rejected, deleted or culled.
    virtual bool IsInactive();
    virtual void SetIsolateHidden(bool bIsolateHidden);
    virtual bool IsIsolateHidden();
    // False keeps the object's box out of the scene's world bounds.
    virtual bool ContributesToBounds();

    // A copy of the box, in the object's own space.
    EyeBounds GetBoundingBox() const { return m_cBounds; }
    // Stores the box and sets the radius: the largest distance from the origin to a corner, or 0 for
    // an invalid box. Nothing happens when the box is unchanged.
    void SetBoundingBox(const EyeBounds& cBounds);
    float GetBoundingRadius() const { return m_fBoundingRadius; }

  protected:
    EyeBounds m_cBounds;
    float m_fBoundingRadius;
    uint8_t m_bHidden : 1;
    uint8_t m_bIsolateHidden : 1;
    uint8_t m_uNodeSpareFlags : 6;
};
