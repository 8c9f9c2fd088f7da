#pragma once
// A point OpenSubdiv's primvar refiner can interpolate: three floats, cleared and summed with weights
// in the refiner's order.

struct SRefinerPoint
{
    float m_af[3];
    void Clear(void* = nullptr) { m_af[0] = m_af[1] = m_af[2] = 0.0f; }
    void AddWithWeight(const SRefinerPoint& r, float w)
    {
        for (int k = 0; k < 3; ++k)
            m_af[k] += w * r.m_af[k];
    }
};
