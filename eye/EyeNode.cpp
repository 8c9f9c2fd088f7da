/*
 * Keeps two independent hidden flags, so that setting or clearing the isolation flag never loses
 * the state set through SetHidden. Storing a box also derives its radius about the origin.
 */
#include "eye/EyeNode.h"
#include <algorithm>
#include <cfloat>

EyeNode::EyeNode() : m_fBoundingRadius(FLT_MAX), m_bHidden(0), m_bIsolateHidden(0), m_uNodeSpareFlags(0) {}

EyeNode::~EyeNode() = default;

void EyeNode::SetHidden(bool bHidden)
{
    m_bHidden = bHidden;
}

void EyeNode::ToggleHidden()
{
    m_bHidden = !m_bHidden;
}

bool EyeNode::IsHiddenOrIsolated()
{
    return m_bHidden || m_bIsolateHidden;
}

bool EyeNode::IsHidden()
{
    return m_bHidden;
}

bool EyeNode::IsInactive()
{
    return false;
}

void EyeNode::SetIsolateHidden(bool bIsolateHidden)
{
    m_bIsolateHidden = bIsolateHidden;
}

bool EyeNode::IsIsolateHidden()
{
    return m_bIsolateHidden;
}

bool EyeNode::ContributesToBounds()
{
    return true;
}

void EyeNode::SetBoundingBox(const EyeBounds& cBounds)
{
    // An equal box returns before the radius is computed, so the radius stays at FLT_MAX until a
    // box that differs from the initial one arrives.
    if (cBounds == m_cBounds)
        return;
    m_cBounds = cBounds;
    if (!m_cBounds.IsValid())
    {
        m_fBoundingRadius = 0.0f;
        return;
    }
    float fLargest = 0.0f;
    for (int nCorner = 0; nCorner < 8; ++nCorner)
    {
        // Bits 0, 1 and 2 of the index pick max over min for x, y and z: corner 5 is max x, min y,
        // max z.
        const EyeVec3 vCorner((nCorner & 1) ? m_cBounds.vMax.x : m_cBounds.vMin.x,
                              (nCorner & 2) ? m_cBounds.vMax.y : m_cBounds.vMin.y,
                              (nCorner & 4) ? m_cBounds.vMax.z : m_cBounds.vMin.z);
        fLargest = std::max(fLargest, vCorner.Length());
    }
    m_fBoundingRadius = fLargest;
}
