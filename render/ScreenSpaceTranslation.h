#pragma once
// CScreenSpaceTranslation: moves selected scene objects with the mouse in the plane through the
// grabbed point that faces the viewer. The objects keep their offsets to each other; every move is
// computed from the start translations. Each drag that moves them is one undo step per object,
// recorded at its first move; a control point records it on its curve's node, and an anchor takes its
// two handles along.

#include "eye/EyeMath.h"

#include <cstdint>
#include <vector>

class EyeDisplayObject;
struct SViewState;

class CScreenSpaceTranslation
{
  public:
    struct SEntry
    {
        EyeDisplayObject* m_pObject = nullptr;
        EyeVec3 m_vStart;
    };

    // Unprojects the grabbed point (window depth 0..1) and keeps the objects with their start
    // translations; inactive when the unprojection fails or a control point that
    // never moves (the first of its curve) is among them.
    void Begin(SViewState* pView, int32_t x, int32_t y, float fDepth,
               const std::vector<EyeDisplayObject*>& vObjects);
    // Moves the objects to follow the cursor ray's hit on the drag plane; rays that miss do nothing.
    void Drag(SViewState* pView, int32_t x, int32_t y);
    // Records the objects' undo steps and starts their manipulation, once a drag.
    void BeginChange();
    void Clear();

    std::vector<SEntry> m_vEntries;
    // The grabbed objects, whose undo steps the first move records.
    std::vector<EyeDisplayObject*> m_vObjects;
    bool m_bChangeBegun = false;
    bool m_bActive = false;
    EyeVec3 m_vGrabPoint;
    // n . p + offset = 0.
    float m_afPlane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
};
