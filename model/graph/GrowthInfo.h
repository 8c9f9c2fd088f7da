#pragma once
// What a node tells the children that grow on it during growth playback: whether it grows itself,
// how far, how long it is now and when full grown, how fast and from which timeline time. A node
// that does not grow answers the default record.

struct SGrowthInfo
{
    bool m_bGrowing = false;
    float m_fFraction = 1.0f;
    float m_fCurrentLength = 0.0f;
    float m_fFullLength = 0.0f;
    float m_fSpeed = 1.0f;
    float m_fStartFrame = 0.0f;
    float m_fScale = 1.0f;
    float m_fSpeedFromParent = 0.0f;
};
