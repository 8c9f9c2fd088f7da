#pragma once
// Small helpers shared by the generation modes that place children by counts, steps, nodes,
// intervals and split points: the option sets of their curve properties, safe truncation of
// counts, and the property-list questions every mode answers.

#include "eye/EyeMath.h"
#include "eye/EyeProperty.h"
#include "model/graph/GenerationAlgorithm.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace GenerationMode
{
// Options of a curve property, as bits of a mask.
enum ECurveOption : uint32_t
{
    eVariance = 1u << 0,
    eParentCurves = 1u << 1,
    eProfile = 1u << 2,
    eDistribution = 1u << 3,
    eInteger = 1u << 4,
    eClampProfile = 1u << 5,
    eClampProduct = 1u << 6,
    ePerParentLevels = 1u << 7,
};

// Values of the "Align style" choice properties.
enum EAlignStyle
{
    eAlignIndividual = 0,
    eAlignGroup = 1
};

// Presets of the profile curve (EyeBezierSpline preset numbers).
constexpr int c_nNoProfile = 0;
constexpr int c_nPresetMax = 1;
constexpr int c_nPresetMin = 2;

// The defaults of one curve property: options switched on and off (others stay), Value, Variance
// 0, the profile preset, and the Value range when bRange is set.
inline CGenerationAlgorithm::SCurveDefaults MakeCurveDefaults(float fValue, uint32_t uOn, uint32_t uOff,
                                                              int nProfilePreset, bool bRange = false,
                                                              float fRangeMin = 0.0f,
                                                              float fRangeMax = FLT_MAX)
{
    CGenerationAlgorithm::SCurveDefaults d;
    auto Setting = [uOn, uOff](uint32_t uBit) -> int8_t
    {
        if ((uOn & uBit) != 0)
            return 1;
        if ((uOff & uBit) != 0)
            return 0;
        return -1;
    };
    d.m_fValue = fValue;
    d.m_fVariance = 0.0f;
    d.m_nVariance = Setting(eVariance);
    d.m_nParentCurves = Setting(eParentCurves);
    d.m_nProfile = Setting(eProfile);
    d.m_nDistribution = Setting(eDistribution);
    d.m_nInteger = Setting(eInteger);
    d.m_nClampProfile = Setting(eClampProfile);
    d.m_nClampProduct = Setting(eClampProduct);
    d.m_nPerParentLevels = Setting(ePerParentLevels);
    d.m_bRange = bRange;
    d.m_fRangeMin = fRangeMin;
    d.m_fRangeMax = fRangeMax;
    d.m_nProfilePreset = nProfilePreset;
    return d;
}

// A count: the truncated value, at least 0.
inline int TruncateToCount(float v)
{
    const int n = EyeTruncToInt(v);
    return n > 0 ? n : 0;
}

// A sum or product of counts taken in 64 bits, kept inside the int range.
inline int ClampToInt(long long n)
{
    if (n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return static_cast<int>(n);
}

// The most children, and the most steps, a mode places on one parent. Curve values may be anything a
// file holds; a huge count would ask for billions of placements and exhaust memory.
constexpr int c_nMaxChildrenPerParent = 100000;

// A count kept at or below c_nMaxChildrenPerParent (and at least 0); rbCapped is set when the limit
// applied and left as it is otherwise.
inline int CapChildCount(long long n, bool& rbCapped)
{
    if (n > c_nMaxChildrenPerParent)
    {
        rbCapped = true;
        return c_nMaxChildrenPerParent;
    }
    return n > 0 ? static_cast<int>(n) : 0;
}

// Whether any of the properties reports a modification.
inline bool AnyModified(std::initializer_list<EyeProperty*> properties)
{
    for (EyeProperty* pProperty : properties)
    {
        if (pProperty != nullptr && pProperty->IsModified())
            return true;
    }
    return false;
}

// Whether the property is one of the list (null never is).
inline bool IsOneOf(const EyeProperty* pProperty, std::initializer_list<EyeProperty*> properties)
{
    if (pProperty == nullptr)
        return false;
    for (EyeProperty* pEntry : properties)
    {
        if (pEntry == pProperty)
            return true;
    }
    return false;
}

// Enters a mode's factory in the generators' algorithm table; run once per mode while the library
// loads (the table itself is constant-initialised, so it is ready before any such call).
inline bool RegisterAlgorithm(EGenerationMode eMode, TGenerationAlgorithmFactory pfnFactory)
{
    g_apfnGenerationAlgorithms[eMode] = pfnFactory;
    return true;
}
} // namespace GenerationMode
