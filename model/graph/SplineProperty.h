#pragma once
// The curve-valued property behind most numeric parameters of generators, nodes, forces and the
// wind object: a base Value and a Variance with their own clamp ranges, one curve per parent level,
// an optional profile curve along the parent, and the settings of the random term (distribution,
// cohesion with coherent noise, outliers). SampleValue turns it into one value per generated
// instance from the shared random table.

#include "eye/EyeProperty.h"
#include "eye/EyePublishedPointer.h"
#include "eye/RandomTable.h"

#include <string>
#include <vector>

class CGradientNoise;
class EyeBezierSpline;
class EyePropertyContainer;
class EyeXMLInterface;

// True while the tree model converts legacy generators: curve assignment then copies values and
// curves only.
extern bool g_bUpgradingLegacyGenerators;

class CSplineProperty : public EyeProperty
{
  public:
    // A Real property saved with the document: Value 1, Variance 0, unlimited ranges, no curves,
    // only the Value in use.
    CSplineProperty(const std::string& strName, EyePropertyContainer* pContainer);
    ~CSplineProperty() override;

    bool IsSplineProperty() override;
    // The document record of the property: Save / Load at the cursor of its "SplineProperty" element.
    bool SaveValue(EyeXMLInterface* pXml) override;
    bool LoadValue(EyeXMLInterface* pXml) override;

    // The end of every change: outside document loading the name goes to the application and Value
    // and Variance are clamped into their ranges, an open end to a million; then, always,
    // the property is marked modified, its container dirty, and a redraw requested.
    void NotifyChanged();

    // Curves appear lazily; none of these notify.
    // One "Linear growth" curve when there is no parent curve yet.
    void EnsureParentCurve();
    // Appends "Max" curves until there are nCount; never removes curves.
    void EnsureParentCurveCount(int nCount);
    // Creates the profile curve on first use, set to the preset (0 or less: "Max", as preset 1); safe
    // when several threads get here at once. An existing curve is left as it is.
    void EnsureProfileCurve(int nPreset = 1);
    // The profile curve, created first when needed. Writing through the reference does not notify.
    EyeBezierSpline& GetProfileSpline();

    // Copy a curve in and notify.
    void SetParentCurve(const EyeBezierSpline& cCurve);
    void SetProfileCurve(const EyeBezierSpline& cCurve);
    // Copies curves, values, ranges, noise settings and switches of another curve property (values,
    // curves and the enabled state only while legacy generators are upgraded). No notification.
    void Assign(const CSplineProperty& other);

    // Setters: each changes its member and notifies (the first three only when the value differs).
    void SetValue(float fValue);
    void SetVariance(float fVariance);
    void SetEnabledCombo(int nValue);
    void SetCurveOptions(bool bParent, bool bProfile);
    void SetUseValue(bool bUse);
    void SetUseVariance(bool bUse);
    void SetHalfOffsetFlag(bool bInteger);
    void SetHighlightProfile(bool bHighlight);
    void SetWindCurve(bool bWind);

    // The Value range (limited to +-FLT_MAX); bit 0: a minimum is set, bit 1: a maximum is set.
    int GetValueClamp(float& fMin, float& fMax) const;
    // The value or variance a change keeps of f (NotifyChanged): clamped to the Value or Variance range
    // and, where the range is open, to at most a million either way.
    float ClampValue(float f) const;
    float ClampVariance(float f) const;
    // Among the first nLevels parent curves, the first that is not flat at 1, with its index; else
    // curve 0. Makes sure one parent curve exists.
    EyeBezierSpline& FindFirstCustomParentCurve(int& nIndex, int nLevels);
    // Profile value at x (plus pAdd's), clamped to 0..1 when the property clamps its profile; 0 without
    // a profile curve.
    float EvaluateProfileCurve(float x, const EyeBezierSpline* pAdd = nullptr) const;
    // n placement positions spread by the profile's cumulative weight, from 0 to 1; vPositions stays
    // untouched without a profile curve.
    void GetProfileDistribution(unsigned int n, std::vector<float>& vPositions,
                                const EyeBezierSpline* pSecond = nullptr, bool bInvert = false) const;
    // Draws one position by the profile's weight (advancing the stream by one): afResult[0] is the
    // position, afResult[1] the remainder of the draw. False without a profile curve or weight.
    bool RandomProfileSample(SRandomStream& nRandomIndex, float afResult[2],
                             const EyeBezierSpline* pSecond = nullptr) const;
    // The value of one instance: fCurve (the caller's parent-curve product) x Value, plus a random term
    // from the stream (none without one), blended with coherent noise at the noise coordinates by the
    // cohesion, pushed toward +-Variance by the outliers, plus 0.5 for integer properties.
    float SampleValue(float fCurve, float fNoiseX, float fNoiseY, float fNoiseSeed,
                      SRandomStream* pRandomIndex, const CGradientNoise* pNoise) const;

    // Children of the "SplineProperty" element (the caller wrote "Name").
    void Save(EyeXMLInterface* pXml);
    void Load(EyeXMLInterface* pXml);
    // Load that also reports every damaged number of the record (its values, the counts of its curve
    // lists, every control point and drawn height, also of curves the property does not use) to the
    // damage record of the read in progress, as CheckCurveRecord does, in one pass.
    void LoadAndCheck(EyeXMLInterface* pXml);
    // Rebuilds the lower parent levels of an older document from its last curve and cascade factor.
    void ApplyParentCascade(float fCascade, bool bGenerationProperty);

    // Members, written directly by owners that then call NotifyChanged.
    std::vector<EyeBezierSpline> m_vParentCurves;
    // The profile curve, owned by the property; null until first use. Worker threads read it while
    // another may be creating it: EnsureProfileCurve publishes it only once it is fully built.
    EyePublishedPointer<EyeBezierSpline> m_pProfileCurve;
    float m_fValue = 1.0f;
    float m_fVariance = 0.0f;
    float m_fValueMin;
    float m_fValueMax;
    float m_fVarianceMin;
    float m_fVarianceMax;
    // The three-way on/off choice of the row (0, 1, 2). A node's force property without an edit marks it
    // -1 (unset) until the generator's setting fills it.
    int32_t m_nEnabledCombo = 0;
    float m_fCohesion = 0.0f;
    float m_fCohesionScale = 1.0f;
    float m_fCohesionOffset = 0.0f;
    float m_fOutliers = 0.0f;
    int32_t m_nForceBehaviorID = -1;
    // 0 uniform, 1 Gaussian; any other value gives no random term.
    int32_t m_eDistribution = 0;

    // Option flags.
    uint32_t m_bUseValue : 1;
    uint32_t m_bUseVariance : 1;
    uint32_t m_bUseParentCurves : 1;
    uint32_t m_bUseProfileCurve : 1;
    uint32_t m_bProfileIsDistribution : 1;
    uint32_t m_bClampParentProduct : 1;
    uint32_t m_bClampProfile : 1;
    uint32_t m_bUseEnabled : 1;
    uint32_t m_bEnabled : 1;
    uint32_t m_bIntegerValued : 1;
    uint32_t m_bHighlightParent : 1;
    uint32_t m_bHighlightProfile : 1;
    uint32_t m_bNoVariance : 1;
    uint32_t m_bForceCurve : 1;
    uint32_t m_bUseEnabledCombo : 1;
    uint32_t m_bLodCurve : 1;
    uint32_t m_bWindCurve : 1;
    uint32_t m_bGenerationCurve : 1;
    uint32_t m_bLockFirstPoint : 1;
    // Display only: the curve belongs to a property that only levels of detail use.
    uint32_t m_bLodOnly : 1;
    uint32_t m_uSpareOptions : 12;

  private:
    void LoadRecord(EyeXMLInterface* pXml, bool bCheck);
};

// Creates a curve property with the name on the container; null when the container refuses it.
CSplineProperty* AddSplineProperty(EyePropertyContainer* pContainer, const std::string& strName);

// Sets a preset row of a wizard: the value, the variance unless it is below 0, and the profile's preset
// shape unless the preset is 0 or less. Value and variance notify only when they change. A null curve
// is left out.
void SetCurvePreset(CSplineProperty* pCurve, float fValue, float fVariance, int nProfilePreset);

// One curve as the content of the cursor element: "ControlPoint" children and, for drawn curves,
// the "DrawMode" attribute with the 1000 sample heights under "DrawnCurve".
void WriteCurveXml(EyeXMLInterface* pXml, const EyeBezierSpline& cCurve);
void ReadCurveXml(EyeXMLInterface* pXml, EyeBezierSpline& cCurve);
