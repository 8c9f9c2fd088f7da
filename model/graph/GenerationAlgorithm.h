#pragma once
// The placement algorithm of one generation mode. Every generator owns one object of each mode for
// its whole life; the objects create their properties on the generator, hold no nodes and keep no
// state between calls, so one object serves several threads at once.

#include "eye/RandomTable.h"
#include "model/graph/Placement.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CGenerator;
class CNode;
class CSplineProperty;
class EyeProperty;

// The generation modes, in the order of the "Generation:Mode" choices.
enum EGenerationMode : int32_t
{
    eModeClassic = 0,
    eModeProportional = 1,
    eModeProportionalSteps = 2,
    eModeAbsolute = 3,
    eModeAbsoluteSteps = 4,
    eModePhyllotaxy = 5,
    eModeInterval = 6,
    eModeBifurcation = 7,
    eModeFlood = 8,
    eModeParent = 9,
    eGenerationModeCount = 10
};

// The texts of the "Generation:Mode" choices, by mode.
extern const char* const g_aszGenerationModeNames[eGenerationModeCount];

// What one placement of the template's kind takes from a compute budget before its node is made.
std::size_t PlacementBudgetBytes(CNode* pTemplate);

class CGenerationAlgorithm
{
  public:
    explicit CGenerationAlgorithm(CGenerator* pGenerator);
    virtual ~CGenerationAlgorithm();
    CGenerationAlgorithm(const CGenerationAlgorithm&) = delete;
    CGenerationAlgorithm& operator=(const CGenerationAlgorithm&) = delete;

    // Creates the mode's properties on the owning generator and keeps pointers to them.
    virtual void CreateProperties() = 0;
    // Option settings, default values, curves, ranges, choices and labels of the mode's properties.
    virtual void SetDefaults() = 0;
    // Clears the three change flags, then raises them from the modified state of the properties.
    virtual void UpdateChangeFlags() = 0;
    // Appends the placements of one parent node (nSeed identifies the parent for the random streams;
    // fLength is the parent's length over its size scalar). Stores the First and Last it evaluated
    // through the pointers when given. True when nothing was placed for one of the mode's reasons.
    virtual bool Generate(uint32_t nSeed, std::vector<SPlacement>& vList, float fLength, CNode* pParent,
                          float* pFirst, float* pLast) = 0;
    // True when the property is one of this mode's and the mode is not active or hide-all is set.
    virtual bool HidesProperty(EyeProperty* pProperty, bool bHideAll, bool bActive) = 0;
    // Only Classic takes a count (when a generator leaves hand-drawn mode).
    virtual void SetClassicCount(uint32_t uiCount);
    virtual bool GetReplaceNodes();
    virtual bool GetRegenerate();
    virtual bool GetRebuildPropertyBar();
    // True for the modes that place children from the parent's detail (splits, the whole parent).
    virtual bool DependsOnParentDetail();
    virtual void ResetAlign();
    virtual void DecreaseDensity();
    virtual void IncreaseDensity();
    virtual EyeProperty* GetJumbleProperty();
    virtual EyeProperty* GetSpreadProperty();
    // The property that sets how many children a parent gets; null when no single one does.
    virtual EyeProperty* GetCountProperty();

    CGenerator* GetGenerator() const { return m_pGenerator; }

    // Reserves nCount more placements from the generator's compute budget before they are listed, so
    // that a typed count never fills the list past it; false when the budget refuses them (the mode
    // then lists no more for this parent).
    bool ReservePlacements(size_t nCount) const;
    // The placements reserved on this thread since the last call (GeneratePlacements reserves the rest).
    static size_t TakeReservedPlacements();

    // Shared helpers of the modes --------------------------------------------------------------

    // A roll in turns that turns a child's frame at position p toward world up (1.5 + the roll / 360);
    // 0 when the parent refuses the attachment or the frame's Y axis points up already.
    float ComputeAlignAngle(float p, CNode* pParent) const;
    // The parent's length over its size scalar over the template's nominal length (0 for a size
    // scalar of 0, the plain ratio when the template has no positive nominal length).
    float GetLengthRatio(CNode* pParent) const;
    // Up to nCount positions that prefer the parent's bends, drawn from a curve of bend weights
    // raised to favor x 10; empty when the parent has no bends.
    void SampleFavorSplits(std::vector<float>& vOut, float fFavor, CNode* pParent, CSplineProperty* pNumber,
                           int nCount) const;
    // Rejects the records [nFirst, nEnd) whose draw from the stream exceeds the pruning value.
    void ApplyPruning(std::vector<SPlacement>& vList, size_t nFirst, size_t nEnd, SRandomStream& stream,
                      CNode* pParent) const;

    // The usable length: fLength times the template's placement multiplier.
    float GetUsableLength(float fLength) const;
    // The random streams of one Generate call for the parent seed nSeed.
    struct SStreams
    {
        SRandomStream m_nPlacement = 0;
        SRandomStream m_nSize = 0;
        SRandomStream m_nSink = 0;
        SRandomStream m_nStep = 0;
        SRandomStream m_nSpiral = 0;
    };
    SStreams StartStreams(uint32_t nSeed) const;
    // A per-parent value of a curve property: drawn from the placement stream when it has variance.
    float EvaluateForParent(CSplineProperty* pProperty, CNode* pParent, SRandomStream& stream) const;
    // Fills size scalar and sink of a record from their streams at its relative position and angle.
    void FillSizeAndSink(SPlacement& placement, CNode* pParent, SStreams& streams) const;
    // A record at relative position u inside [fFirst, fLast] with the given angle (size and sink not
    // yet filled).
    SPlacement MakePlacement(float u, float fFirst, float fLast, float fAngle) const;
    // The generator's First and Last for the parent, drawn from the placement stream; also stored
    // through pFirst and pLast when given.
    struct SBoundaries
    {
        float m_fFirst = 0.0f;
        float m_fLast = 0.0f;
    };
    SBoundaries EvaluateBoundaries(CNode* pParent, SStreams& streams, float* pFirst, float* pLast) const;
    // Appends the extra children of the parent's edit at random positions inside [fFirst, fLast] and
    // random angles.
    void AppendEditedChildren(std::vector<SPlacement>& vList, CNode* pParent, SStreams& streams, float fFirst,
                              float fLast) const;
    // Recentres the angles of the records [nFirst, nEnd) around 0 and adds fOffset.
    static void RecentreAngles(std::vector<SPlacement>& vList, size_t nFirst, size_t nEnd, float fOffset);
    // The profile curve's raw value at x (created with "Max" first), ignoring the clamp option.
    static float EvaluateRawProfile(CSplineProperty* pProperty, float x);
    // Sets up a curve property of a mode in the shared order: options (each change notified),
    // Value, Variance, range, first parent curve "Max", profile preset (0 for none).
    // Options of SetDefaults: -1 leaves an option as it is, 0 switches it off, 1 on.
    struct SCurveDefaults
    {
        float m_fValue = 0.0f;
        float m_fVariance = 0.0f;
        int8_t m_nVariance = -1;
        int8_t m_nParentCurves = -1;
        int8_t m_nProfile = -1;
        int8_t m_nDistribution = -1;
        int8_t m_nInteger = -1;
        int8_t m_nClampProfile = -1;
        int8_t m_nClampProduct = -1;
        int8_t m_nPerParentLevels = -1;
        bool m_bRange = false;
        float m_fRangeMin = 0.0f;
        float m_fRangeMax = 0.0f;
        // Preset of the profile curve; 0 for none.
        int m_nProfilePreset = 0;
    };
    static void ApplyCurveDefaults(CSplineProperty* pProperty, const SCurveDefaults& defaults);
    // Changes a curve property's Value, notifying when it differs, refreshes it and shows its group.
    static void StepValue(CSplineProperty* pProperty, float fValue);

  protected:
    CGenerator* m_pGenerator;
    bool m_bReplaceNodes = false;
    bool m_bRegenerate = false;
    bool m_bRebuildPropertyBar = false;
};

// Reading a property from node computation: on OpenMP workers the stored value is read as it is (the
// generator refreshed its properties before the workers started), elsewhere the property is refreshed
// first as every reader does.
int32_t ReadPropertyInt(EyeProperty* pProperty);
bool ReadPropertyBool(EyeProperty* pProperty);

// Creates the algorithm of a mode for a generator; null for a mode that has no algorithm yet.
using TGenerationAlgorithmFactory = CGenerationAlgorithm* (*)(CGenerator* pGenerator);
// The factory of each mode (null entries: the mode is not available).
extern TGenerationAlgorithmFactory g_apfnGenerationAlgorithms[eGenerationModeCount];
CGenerationAlgorithm* CreateGenerationAlgorithm(int32_t nMode, CGenerator* pGenerator);
