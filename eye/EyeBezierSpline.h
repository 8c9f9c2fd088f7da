#pragma once
// Curve-valued settings: y(x) on 0 <= x <= 1 as a chain of cubic Bezier segments through control
// points. Evaluation reads a cached table of 1000 samples (five simple shapes skip the table); the
// same samples serve as a weight function for spreading and drawing positions.

#include "eye/EyeMath.h"
#include "eye/RandomTable.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <type_traits>
#include <vector>

// A list of trivially copyable values that keeps its first N in the object itself and goes to the
// heap only beyond them: a curve's few points need no allocation of their own (models hold tens of
// thousands of curves, nearly all of two to four points).
template <class T, unsigned int N>
class EyeSmallList
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    EyeSmallList() {}
    EyeSmallList(const EyeSmallList& cOther) { Assign(cOther); }
    EyeSmallList& operator=(const EyeSmallList& cOther)
    {
        if (this != &cOther)
            Assign(cOther);
        return *this;
    }
    ~EyeSmallList() { ::operator delete(m_pHeap); }

    size_t size() const { return m_uiSize; }
    bool empty() const { return m_uiSize == 0; }
    const T* data() const { return m_pHeap != nullptr ? m_pHeap : m_aInline; }
    T* data() { return m_pHeap != nullptr ? m_pHeap : m_aInline; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_uiSize; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& operator[](size_t i) { return data()[i]; }
    const T& front() const { return data()[0]; }
    const T& back() const { return data()[m_uiSize - 1]; }

    // Keeps the room it has.
    void clear() { m_uiSize = 0; }
    void reserve(size_t nCount)
    {
        if (nCount > m_uiCapacity)
            Grow(static_cast<unsigned int>(nCount));
    }
    void push_back(const T& value)
    {
        // The value may be one of the list's own, which growing moves.
        const T copy = value;
        if (m_uiSize == m_uiCapacity)
            Grow(2 * m_uiCapacity);
        ::new (static_cast<void*>(data() + m_uiSize)) T(copy);
        ++m_uiSize;
    }

    // A copy as a standard vector.
    operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

  private:
    void Assign(const EyeSmallList& cOther)
    {
        m_uiSize = 0;
        reserve(cOther.m_uiSize);
        if (cOther.m_uiSize > 0)
            std::memcpy(static_cast<void*>(data()), cOther.data(), cOther.m_uiSize * sizeof(T));
        m_uiSize = cOther.m_uiSize;
    }
    void Grow(unsigned int uiCapacity)
    {
        T* pHeap = static_cast<T*>(::operator new(uiCapacity * sizeof(T)));
        if (m_uiSize > 0)
            std::memcpy(static_cast<void*>(pHeap), data(), m_uiSize * sizeof(T));
        ::operator delete(m_pHeap);
        m_pHeap = pHeap;
        m_uiCapacity = uiCapacity;
    }

    T* m_pHeap = nullptr;
    unsigned int m_uiSize = 0;
    unsigned int m_uiCapacity = N;
    union
    {
        T m_aInline[N];
    };
};

class EyeBezierSpline
{
  public:
    struct SControlPoint
    {
        EyeVec2 m_vPosition;
        EyeVec2 m_vTangent; // unit length (or zero)
        float m_fTangentLength = 0.0f;
    };

    // Shape modes: how EvaluateCurve answers.
    enum EShapeMode
    {
        SHAPE_TABLE = 0,   // interpolate in the sample table
        SHAPE_ONE = 1,     // constant 1
        SHAPE_ZERO = 2,    // constant 0
        SHAPE_RISING = 4,  // y = x
        SHAPE_FALLING = 5, // y = 1 - x
    };

    static constexpr int c_nSampleCount = 1000;
    static constexpr int c_nPresetCount = 24; // 0 "Custom" to 23

    // An empty curve: a preset or AddControlPoint must follow before it is evaluated.
    EyeBezierSpline();
    // Two control points (0, start height) and (1, end height) with horizontal tangents.
    EyeBezierSpline(float fStartHeight, float fStartTangentLength, float fEndHeight, float fEndTangentLength);
    EyeBezierSpline(const EyeBezierSpline& cOther);
    // Copies the curve but not its position-table cache; a copy with fewer than two control points
    // becomes preset 1 ("Max").
    EyeBezierSpline& operator=(const EyeBezierSpline& cOther);
    virtual ~EyeBezierSpline();

    // Appends a control point (the tangent is normalised) and its handles.
    void AddControlPoint(const EyeVec2& vPosition, const EyeVec2& vTangent, float fTangentLength);
    // Empties the curve: no control points, handles or samples, weight 0, table mode, not frozen.
    void Clear();

    // The point on the Bezier chain at parameter t (each segment gets an equal share of 0..1).
    EyeVec2 GetPointAt(float t) const;
    // The smallest position whose value (plus the second curve's) exceeds fValue; fValue itself when
    // the curve never exceeds it.
    float InverseEvaluate(float fValue, const EyeBezierSpline* pSecond = nullptr) const;
    // True when the points at parameters i / nSteps (i = 0..nSteps) have strictly increasing x, the
    // first above -0.00001.
    bool IsMonotonic(int nSteps) const;
    // Makes the ends meet: the last point takes the first point's height and tangent or, when that
    // folds the curve, the first takes the last's. False, the curve unchanged, when neither is valid;
    // true without change for fewer than two points.
    bool MakeCyclic();

    // Rebuilds the sample table when out of date, recognising the simple shapes when asked.
    void BuildSamples(bool bDetectShape) const;
    // Recomputes the total weight (sum of max(0, y) over the samples) when out of date.
    void UpdateWeights() const;

    // Positions in 0..1 spread by cumulative weight (of 1 - y when inverted, or of the sum with the
    // second curve), starting with 0 and ending with 1. The first form answers sample positions,
    // the second interpolates inside the sample steps. Both are cached per (count, second, inverted).
    void GetSampleTable(unsigned int uiCount, std::vector<float>& aPositions,
                        const EyeBezierSpline* pSecond = nullptr, bool bInverted = false) const;
    void GetSampleTable2(unsigned int uiCount, std::vector<float>& aPositions,
                         const EyeBezierSpline* pSecond = nullptr, bool bInverted = false) const;
    // Raises the samples to the power in place (kept until the table is rebuilt: use a scratch
    // curve), then answers positions spread by their cumulative weight. Not cached.
    void BuildDistribution(unsigned int uiCount, std::vector<float>& aPositions, float fPower);
    // Draws a position by weight: advances the random index by one, then finds the first sample at
    // which the draw, less the heights up to and including it, reaches 0 (a binary search over running
    // sums; the samples are walked only where float rounding decides it). vResult = (position,
    // remainder of the draw at that sample; off the walk's float remainder by rounding only). False,
    // index untouched, when the total weight is not positive.
    bool RandomSample(SRandomStream& uiIndex, EyeVec2& vResult,
                      const EyeBezierSpline* pSecond = nullptr) const;

    // Replaces the control points by preset nPreset (see GetPresetName).
    void SetPreset(int nPreset);
    static const char* GetPresetName(int nPreset);
    // Exactly two control points (0, 1) and (1, 1) / (0, 0) and (1, 0) with tangents (1, 0).
    bool IsFlatOne() const;
    bool IsFlatZero() const;

    // Frozen (drawn) curves keep their sample table whatever control points are added; unfreezing
    // fits control points to the table.
    void SetFrozen(bool bFrozen);
    bool IsFrozen() const;
    // Freezes the curve with a drawn table: sample i becomes (i / 1000, height i). False and nothing
    // changes unless exactly 1000 heights are given.
    bool SetDrawnSamples(const std::vector<float>& aHeights);

    // A curve keeps up to four control points (and their ten handles) without an allocation.
    using TControlPoints = EyeSmallList<SControlPoint, 4>;
    using THandlePoints = EyeSmallList<EyeVec2, 10>;

    int GetControlPointCount() const { return static_cast<int>(m_aControlPoints.size()); }
    const TControlPoints& GetControlPoints() const { return m_aControlPoints; }
    // P0, out-handle of P0, in-handle of P1, P1, ...: 3(n - 1) + 1 points.
    const THandlePoints& GetHandlePoints() const { return m_aHandlePoints; }
    // The sample table as it stands (empty before a build and while a simple shape is recognised).
    const std::vector<EyeVec2>& GetSamples() const { return m_aSamples; }
    float GetTotalWeight() const { return m_fTotalWeight; }
    float GetMinimum() const { return m_fMinimum; }
    float GetMaximum() const { return m_fMaximum; }
    int GetShapeMode() const { return m_nMode.load(std::memory_order_acquire); }

  private:
    friend float EvaluateCurve(const EyeBezierSpline* pCurve, float t, const EyeBezierSpline* pSecond);
    friend float InverseCumulative(const EyeBezierSpline* pCurve, float fFraction,
                                   const EyeBezierSpline* pSecond);

    enum EFlags : std::uint8_t
    {
        FLAG_SAMPLES_DIRTY = 1 << 0,
        FLAG_WEIGHTS_DIRTY = 1 << 1,
        FLAG_RESERVED = 1 << 2,
        FLAG_FROZEN = 1 << 3,
    };

    // Position tables of GetSampleTable and GetSampleTable2 differ for the same arguments, so the
    // key also names the form.
    struct SPositionTableKey
    {
        std::uint32_t m_uiCount;
        const EyeBezierSpline* m_pSecond;
        bool m_bInverted;
        bool m_bInterpolated;
        bool operator<(const SPositionTableKey& o) const;
    };
    struct SPositionTable
    {
        // Weight version of the second curve the table was computed with.
        std::uint32_t m_uiSecondVersion;
        std::vector<float> m_aPositions;
    };

    bool HasFlag(std::uint8_t uiFlag) const
    {
        return (m_uiFlags.load(std::memory_order_acquire) & uiFlag) != 0;
    }
    void SetFlags(std::uint8_t uiFlags) const { m_uiFlags.fetch_or(uiFlags, std::memory_order_acq_rel); }
    void ClearFlags(std::uint8_t uiFlags) const
    {
        m_uiFlags.fetch_and(static_cast<std::uint8_t>(~uiFlags), std::memory_order_acq_rel);
    }
    // Empties the curve as a preset does; the frozen flag is left to the caller.
    void Empty();
    void EmptyCache() const;
    // Prepares both curves' weights for a weighted query; empties this curve's cache when its own
    // weights change.
    void PrepareWeights(const EyeBezierSpline* pSecond) const;
    bool FindCachedTable(const SPositionTableKey& cKey, const EyeBezierSpline* pSecond,
                         std::vector<float>& aPositions) const;
    void StoreCachedTable(const SPositionTableKey& cKey, const EyeBezierSpline* pSecond,
                          const std::vector<float>& aPositions) const;

    TControlPoints m_aControlPoints;
    mutable std::map<SPositionTableKey, SPositionTable> m_mapPositionTables;
    THandlePoints m_aHandlePoints;
    mutable std::vector<EyeVec2> m_aSamples;
    mutable float m_fTotalWeight = 0.0f;
    mutable float m_fMinimum = 0.0f;
    mutable float m_fMaximum = 1.0f;
    // Read without the lock by evaluation, hence atomic.
    mutable std::atomic<std::int32_t> m_nMode{SHAPE_TABLE};
    mutable std::atomic<std::uint8_t> m_uiFlags{FLAG_SAMPLES_DIRTY | FLAG_WEIGHTS_DIRTY | FLAG_RESERVED};
    // Counts recomputations of the total weight, so that other curves' cached tables that used this
    // curve as their second curve notice a change.
    mutable std::uint32_t m_uiWeightsVersion = 0;

    // Running sums of the sample heights for RandomSample: the walk over the samples becomes a binary
    // search. m_adSums[i] is the sum of heights 0..i, m_adRising[i] the largest of m_adSums[0..i],
    // m_adSumOfSums[i] the sum of m_adSums[0..i-1], all in double.
    struct SDrawTable
    {
        std::vector<double> m_adSums;
        std::vector<double> m_adRising;
        std::vector<double> m_adSumOfSums;
        double m_dAbsoluteTotal = 0.0;
        bool m_bUsable = false; // false when a height is not finite
    };
    // Brings the draw table up to the samples (under the curve's lock); false when it cannot be used.
    bool PrepareDrawTable() const;
    // Every change of m_aSamples counts here; the draw table belongs to one count.
    void SamplesChanged() const { m_uiSamplesVersion.fetch_add(1, std::memory_order_acq_rel); }
    mutable SDrawTable m_cDrawTable;
    mutable std::atomic<std::uint32_t> m_uiSamplesVersion{1};
    mutable std::atomic<std::uint32_t> m_uiDrawTableVersion{0};
};

// The curve's value at t (clamped to 0..1), plus the second curve's value at t when one is given.
// A null curve counts as 0.
float EvaluateCurve(const EyeBezierSpline* pCurve, float t, const EyeBezierSpline* pSecond = nullptr);
// The position where the cumulative weight (with the second curve's) reaches the fraction.
float InverseCumulative(const EyeBezierSpline* pCurve, float fFraction,
                        const EyeBezierSpline* pSecond = nullptr);
