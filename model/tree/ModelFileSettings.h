#pragma once
// Settings of a model that its model file keeps in header blocks of their own.

#include <cstdint>

// The choices of the collision-object generation dialog, remembered per model.
struct SCollisionGenerationSettings
{
    // Stored as a byte: only exactly 1 is written as "true".
    uint8_t m_bClearExisting = 1;
    bool m_bCapsules = true;
    int32_t m_nBranchCapsules = 3;
    float m_fEncompassPercentage = 0.75f;
    bool m_bSpheres = true;
    bool m_bSphereLeaves = true;
    bool m_bSphereForces = true;
    bool m_bSphereZones = true;
    int32_t m_nLeafSpheres = 3;
    float m_fLeafEncompassPercentage = 0.5f;
};
