// Generator construction, the generation properties with their defaults, derived-property
// assignment to nodes, and the property questions of the property bar.
#include "model/graph/Generator.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/GenerationHelp.h"
#include "model/graph/Node.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"
#include "model/graph/UvPatchProperty.h"
#include "model/tree/TreeModel.h"

#include <atomic>
#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
constexpr double c_dTwoTo31 = 2147483648.0;

// A seed drawn from the random table: the table value at the position times 2^31, truncated.
int32_t SeedFromTable(uint32_t nPosition)
{
    // The position wraps at 10000, so any 32-bit value is a valid index. The product is formed in
    // double and then truncated: a table value of 0.25 gives 536870912.
    return static_cast<int32_t>(static_cast<double>(g_afRandomTable[nPosition % 10000u]) * c_dTwoTo31);
}

// Zero means that no time is fixed, in which case CurrentTime reads the clock. A stored zero
// therefore switches back to clock-based seeds and can't itself serve as a fixed time.
std::atomic<uint32_t> g_uiSeedTime{0};

uint32_t CurrentTime()
{
    // Relaxed order is enough here because the number stands alone: no other data is published
    // along with it.
    const uint32_t uiFixed = g_uiSeedTime.load(std::memory_order_relaxed);
    return uiFixed != 0 ? uiFixed : static_cast<uint32_t>(std::time(nullptr));
}

// The search runs on the stored name, not on the label shown to the user. A null property simply
// doesn't match, so callers need no test of their own.
bool NameContains(EyeProperty* pProperty, const char* szText)
{
    return pProperty != nullptr && pProperty->GetStoredName().find(szText) != std::string_view::npos;
}

bool NameStartsWith(EyeProperty* pProperty, const char* szPrefix)
{
    return pProperty != nullptr && pProperty->GetStoredName().starts_with(szPrefix);
}

void ReportRecordOutOfRange(const CGenerator& rGenerator, uint32_t nRecord)
{
    EyePrintf(g_pSysApp,
              "<error>[INTERNAL ERROR - '%s'] property index out of range (%d not int [0, %d)) in generator "
              "'%s'\n",
              rGenerator.GetName().c_str(), static_cast<int>(nRecord),
              static_cast<int>(rGenerator.m_nNumPropertyRecords), rGenerator.GetName().c_str());
}

// What an assignment of one record leaves in a node: the stored value and the record's second value.
struct SAssignedState
{
    // False when the node had no slot for the record. AssignRecord then can't treat the record as
    // unchanged, even if two such states compare equal.
    bool m_bStored = false;
    uint32_t m_uValue = 0;
    int32_t m_nSecond = 0;

    bool operator==(const SAssignedState&) const = default;
};

// Values are compared as raw 32 bits whatever their type, so no float tolerance comes in: a float
// that differs in its last bit counts as a change. The slot is read only if the node has its value
// array and the position lies inside it.
SAssignedState ReadAssignedState(CNode* pNode, int32_t nPosition, const SPropertyRecord& rRecord)
{
    SAssignedState s;
    if (pNode->m_pDerivedValues != nullptr && nPosition >= 0 && nPosition < pNode->m_nNumDerivedValues)
    {
        s.m_bStored = true;
        s.m_uValue = static_cast<uint32_t>(pNode->m_pDerivedValues[nPosition].GetRawInt());
    }
    s.m_nSecond = pNode->GetSecondValueByRow(rRecord.m_nSecondValueRecord);
    return s;
}

// The generator's property itself, or (a list) any of its cells, was edited: the node may read more of
// it than the value it stores (a curve's shape, a row's texture area).
bool IsEditedProperty(EyeProperty* pProperty)
{
    // The cheap test on the property itself comes first; the cells are walked only for a list
    // whose own flag is clear. Null cells are skipped.
    if (pProperty->IsModified())
        return true;
    if (!pProperty->IsMultiProperty())
        return false;
    for (EyeProperty* pCell : static_cast<EyeMultiProperty*>(pProperty)->GetAllChildren())
        if (pCell != nullptr && pCell->IsModified())
            return true;
    return false;
}
} // namespace

namespace
{
// Innermost open scope of the current thread, or null. Each thread has its own chain, so a scope
// opened on one thread holds nothing back for work done on another.
thread_local CDeferredFullRecomputeScope* t_pDeferredFullRecompute = nullptr;

// The first parent curve of a property set to a preset, made when missing: the curve that
// EnsureParentCurve and SetPreset give, built once (a preset of 0 keeps the curve EnsureParentCurve
// makes).
void SetFirstParentPreset(CSplineProperty* p, int nPreset)
{
    // EnsureParentCurve is bypassed when a non-zero preset is about to shape the new curve anyway.
    // Either way at least one curve exists by the time front() is taken; curves after the first
    // keep their shape.
    if (p->m_vParentCurves.empty() && nPreset != 0)
        p->m_vParentCurves.emplace_back();
    else
        p->EnsureParentCurve();
    p->m_vParentCurves.front().SetPreset(nPreset);
}

// The profile curve set to a preset, made with it when missing (a new curve set to 0 becomes preset 1,
// which a preset of 0 keeps on an existing curve).
void SetProfilePreset(CSplineProperty* p, int nPreset)
{
    if (p->m_pProfileCurve.Get() == nullptr)
        p->EnsureProfileCurve(nPreset);
    else
        p->m_pProfileCurve->SetPreset(nPreset);
}
} // namespace

// The initializer saves the enclosing scope before the body replaces it. Scopes thus form a stack
// and must be closed in reverse order on the thread that opened them, or the restored pointer
// would name the wrong scope.
CDeferredFullRecomputeScope::CDeferredFullRecomputeScope(CTreeModel* pModel)
    : m_pModel(pModel), m_pPrevious(t_pDeferredFullRecompute)
{
    t_pDeferredFullRecompute = this;
}

CDeferredFullRecomputeScope::~CDeferredFullRecomputeScope()
{
    // The enclosing scope is put back before the model is marked, so a Defer made during the
    // marking can't land on the scope that is going away. However many requests were held, the
    // model is marked once here.
    t_pDeferredFullRecompute = m_pPrevious;
    if (m_bDue && m_pModel != nullptr)
        m_pModel->MarkAllDirty();
}

// Returns true when the request was taken over by the innermost scope, and false when the caller
// has nothing holding it back. Only the innermost scope is asked: an outer scope for the same
// model doesn't count while a scope for another model is open inside it.
bool CDeferredFullRecomputeScope::Defer(CTreeModel* pModel)
{
    CDeferredFullRecomputeScope* pScope = t_pDeferredFullRecompute;
    if (pScope == nullptr || pScope->m_pModel != pModel)
        return false;
    pScope->m_bDue = true;
    return true;
}

// Affects the default seeds and the std::srand call of generators built afterwards; existing seed
// values stay as they are. Passing 0 returns to the clock.
void CGenerator::SetSeedTime(uint32_t uiSeconds)
{
    g_uiSeedTime.store(uiSeconds, std::memory_order_relaxed);
}

// Properties are all created before defaults are written, because the defaults go through the
// member pointers that creation fills in. Without a template node the generator still gets its
// mode and shared properties, but no seeds and no derived properties.
CGenerator::CGenerator(CTreeModel* pTreeModel, CNode* pTemplateNode)
    : m_pTreeModel(pTreeModel), m_pTemplateNode(pTemplateNode)
{
    m_bRootGenerator = pTemplateNode != nullptr && pTemplateNode->IsStartNode();

    // The coherent noise behind the cohesion of curve properties: the noise's defaults, scaled by
    // the generator's amplitude.
    m_cNoise.m_fOutputScale = m_fNoiseAmplitude;
    m_cTimer.Start();

    if (m_pTemplateNode != nullptr)
        SetName(m_pTemplateNode->GetTypeName());

    // This restarts the process-wide std::rand sequence, which Randomize draws from when it is
    // given no stream. Generators built within the same second restart it at the same point.
    std::srand(static_cast<unsigned int>(CurrentTime()));

    CreateModeProperties();
    CreateSharedProperties();
    AddGenerationHelp();
    CreateTemplateProperties();

    m_pModeProperty->SetInt(eModeClassic);
    for (CGenerationAlgorithm* pAlgorithm : m_apAlgorithms)
    {
        if (pAlgorithm != nullptr)
            pAlgorithm->SetDefaults();
    }
    m_pAnchorsProperty->SetInt(0);

    // The property is missing when CreateTemplateProperties gave up early, either for lack of a
    // template or because the property order didn't match the records.
    if (m_pForcesSeedProperty != nullptr)
    {
        SRandomStream s = 0;
        // The offset of 300 starts this stream elsewhere than the one in ApplyRecordDefaults,
        // which is reduced from the plain time. The number NextRandom returns is dropped: it is
        // the advanced stream position that picks the table entry.
        ReduceSeed(s, CurrentTime() + 300u);
        NextRandom(s);
        m_pForcesSeedProperty->SetInt(SeedFromTable(s));
    }

    SetSharedDefaults();
    // Must follow SetSharedDefaults: it overrides the size scalar's variance and curve switches
    // according to whether this is the root generator, and the shared defaults would overwrite
    // that choice.
    ApplyRecordDefaults();

    // A constant, unlike the time-based seeds above, so the noise of every newly built generator
    // starts from the same seed.
    m_cNoise.m_nSeed = 777;
}

CGenerator::~CGenerator()
{
    // The properties go with the container: nothing may still show the generator or them.
    if (g_sNodeServices.m_pfnReleaseShownProperties)
        g_sNodeServices.m_pfnReleaseShownProperties(this, true);
    // The generator owns its algorithms and the batched node. The loop takes each slot by
    // reference so that the array itself is nulled, not a copy of the pointer. The template node
    // isn't deleted here.
    for (CGenerationAlgorithm*& pAlgorithm : m_apAlgorithms)
    {
        delete pAlgorithm;
        pAlgorithm = nullptr;
    }
    delete m_pBatchedNode;
    m_pBatchedNode = nullptr;
}

void CGenerator::ReportNoTemplate() const
{
    EyePrintf(g_pSysApp,
              "<error>[INTERNAL ERROR - '%s']No template node, computing for this generator disabled.\n",
              GetName().c_str());
}

// ---------------------------------------------------------------------------------------------
// Construction

void CGenerator::CreateModeProperties()
{
    m_pModeProperty = CreateProperty("Generation:Mode", EyeProperty::eInteger, true);
    m_pModeProperty->SetChoices(
        std::vector<std::string>(std::begin(g_aszGenerationModeNames), std::end(g_aszGenerationModeNames)));
    // Every algorithm object exists before the first one creates its properties. A slot may be
    // null when a mode has no algorithm, which is why the loops over this array test each entry.
    for (int32_t nMode = 0; nMode < eGenerationModeCount; ++nMode)
        m_apAlgorithms[nMode] = CreateGenerationAlgorithm(nMode, this);
    for (CGenerationAlgorithm* pAlgorithm : m_apAlgorithms)
    {
        if (pAlgorithm != nullptr)
            pAlgorithm->CreateProperties();
    }
    m_pAnchorsProperty = CreateProperty("Generation:Anchors", EyeProperty::eInteger, true);
    m_pAnchorsProperty->SetChoices({"All anchors", "1", "2", "3", "4", "5"});
}

void CGenerator::CreateSharedProperties()
{
    // Both helpers take a stored name and an optional label. The name identifies the property in
    // lookups such as NameStartsWith, while the label only replaces what is displayed. A null
    // label leaves the display as it is.
    auto Curve = [this](const char* szName, const char* szLabel)
    {
        CSplineProperty* pProperty = AddSplineProperty(this, szName);
        if (pProperty != nullptr && szLabel != nullptr)
            pProperty->SetLabel(szLabel);
        return pProperty;
    };
    auto Plain = [this](const char* szName, const char* szLabel, int32_t eType)
    {
        EyeProperty* pProperty = CreateProperty(szName, eType, true);
        if (pProperty != nullptr && szLabel != nullptr)
            pProperty->SetLabel(szLabel);
        return pProperty;
    };

    m_pActiveProperty = Curve("Generation:Shared:Active", nullptr);
    m_pPassProperty = Plain("Generation:Shared:Pass", nullptr, EyeProperty::eInteger);
    m_pFirstProperty = Curve("Generation:First", "Generation:Shared:Boundaries:First");
    m_pLastProperty = Curve("Generation:Last", "Generation:Shared:Boundaries:Last");
    m_pClipProperty = Curve("Generation:Shared:Boundaries:Clip", nullptr);
    m_pRotationProperty = Curve("Generation:Shared:Rotation", nullptr);
    m_pPositionProperty = Curve("Generation:Shared:Position", nullptr);
    m_pSizeScalarProperty = Curve("Generation:Size scalar", "Generation:Shared:Size scalar");
    m_pSinkProperty = Curve("Generation:Sink", "Generation:Shared:Sink");
    m_pPruningProperty = Curve("Generation:Pruning", "Generation:Shared:Pruning");
    m_pExtendParentProperty = Plain("Generation:Shared:Extend parent", "Generation:Shared:Extend parent:Type",
                                    EyeProperty::eInteger);
    m_pExtendParentProperty->SetChoices(
        {"None", "Any", "Split 1", "Split 2", "Skinny", "Fat", "Breaks only", "Bottom", "Not breaks"});
    m_pExtendParentCountProperty = Curve("Generation:Shared:Extend parent:Count", nullptr);
    m_pClickPlaceProperty = Plain("Generation:Shared:Click place", nullptr, EyeProperty::eInteger);
    // These choices carry explicit values because they don't follow the list positions: the
    // numbered entries keep their own number, 0 is left out, and the special entries are negative.
    // IsClickPlaceTarget relies on "Any" being -1. Names and values must stay equal in number, now
    // 13 each.
    m_pClickPlaceProperty->SetChoices(
        {"Ready", "None", "Any", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
        {-3, -2, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    m_pKnockoutProperty = Curve("Generation:Knockout", "Generation:Shared:Knockout:Amount");
    m_pResolutionProperty = Curve("Generation:Resolution", "Generation:Shared:Knockout:+ Resolution");
    m_pProximityRangeProperty = Curve("Generation:Shared:Knockout:Proximity:Range", nullptr);
    m_pProximityWeightProperty = Curve("Generation:Shared:Knockout:Proximity:Weight", nullptr);
    m_pIncludeContainersProperty = Plain("Generation:Shared:Force Mesh Containers:Include",
                                         "Generation:Shared:Force Containers:Include", EyeProperty::eString);
    m_pExcludeContainersProperty = Plain("Generation:Shared:Force Mesh Containers:Exclude",
                                         "Generation:Shared:Force Containers:Exclude", EyeProperty::eString);
    m_pMasksProperty = CreateIndexedMultiProperty("Generation:Masks", EyeProperty::eInteger, true);
    m_pAllowForcesProperty = Plain("Forces:Allow forces", "Forces:Forces:Allow", EyeProperty::eBoolean);
    m_pMeshAlignmentProperty = Plain("Generation:Shared:Mesh alignment", nullptr, EyeProperty::eInteger);
    // The values are the list positions, and GetMeshAlignmentVector switches on them: 2 is
    // "Tangent", 4 to 6 are the parent axes, 7 to 9 the world axes. A name inserted in the middle
    // would shift all later cases.
    m_pMeshAlignmentProperty->SetChoices({"None", "Normal", "Tangent", "Binormal", "Parent X", "Parent Y",
                                          "Parent Z", "World X", "World Y", "World Z"});
}

void CGenerator::SetSharedDefaults()
{
    // Gives a property its first parent curve with preset 1, the starting shape shared by the
    // parent curves below.
    auto Max = [](CSplineProperty* p) { SetFirstParentPreset(p, 1); };

    // Here the profile curve alone carries the setting: plain value, variance and parent curves
    // are switched off. The resolution property below is set up the same way but with profile
    // preset 2.
    CSplineProperty* p = m_pActiveProperty;
    p->m_fValue = 0.0f;
    p->m_fValueMin = 0.0f;
    p->m_fValueMax = 1.0f;
    p->m_bUseValue = 0;
    p->m_bUseVariance = 0;
    p->m_bUseProfileCurve = 1;
    p->m_bUseParentCurves = 0;
    p->m_bLodCurve = 1;
    SetProfilePreset(p, 1);
    p->NotifyChanged();

    m_pPassProperty->SetClamp(1, 1073741823);

    // The two boundaries share every setting except the value: 0 for the first and 1 for the last,
    // so by default nothing is cut from either end of the 0 to 1 range.
    for (CSplineProperty* pBoundary : {m_pFirstProperty, m_pLastProperty})
    {
        pBoundary->m_fValue = pBoundary == m_pFirstProperty ? 0.0f : 1.0f;
        pBoundary->m_fVariance = 0.0f;
        pBoundary->m_bUseVariance = 1;
        pBoundary->m_bUseParentCurves = 1;
        pBoundary->m_bUseProfileCurve = 0;
        pBoundary->m_bClampProfile = 1;
        pBoundary->m_bClampParentProduct = 0;
        pBoundary->m_bGenerationCurve = 1;
        Max(pBoundary);
        pBoundary->NotifyChanged();
    }

    // Clip has an enable switch of its own and starts switched off, so the value of 0.025 is in
    // place for when the user turns it on.
    p = m_pClipProperty;
    p->m_fValue = 0.025f;
    p->m_fVariance = 0.0f;
    p->m_bUseVariance = 0;
    p->m_bUseEnabled = 1;
    p->m_bEnabled = 0;
    p->m_bUseParentCurves = 1;
    Max(p);
    // The profile curve is built and shaped although its use is switched off on the next line;
    // switching it on later finds a curve ready. Rotation and position do the same.
    SetProfilePreset(p, 1);
    p->m_bUseProfileCurve = 0;
    p->m_bClampProfile = 1;
    p->m_bGenerationCurve = 1;
    p->NotifyChanged();

    for (CSplineProperty* pOffset : {m_pRotationProperty, m_pPositionProperty})
    {
        pOffset->m_fValue = 0.0f;
        pOffset->m_fVariance = 0.0f;
        pOffset->m_bUseVariance = 1;
        pOffset->m_bUseParentCurves = 1;
        Max(pOffset);
        SetProfilePreset(pOffset, 1);
        pOffset->m_bUseProfileCurve = 0;
        pOffset->m_bClampProfile = 1;
        pOffset->NotifyChanged();
    }

    // The range is open upwards but excludes negative sizes. The variance and curve switches of
    // this property are settled later, in ApplyRecordDefaults.
    p = m_pSizeScalarProperty;
    p->m_fValue = 1.0f;
    p->m_fVariance = 0.0f;
    p->m_fValueMin = 0.0f;
    p->m_fValueMax = FLT_MAX;
    p->m_bUseParentCurves = 1;
    Max(p);
    p->NotifyChanged();

    p = m_pSinkProperty;
    p->m_fValue = 0.0f;
    p->m_fVariance = 0.0f;
    p->m_bUseVariance = 1;
    p->m_bUseParentCurves = 1;
    Max(p);
    p->NotifyChanged();

    p = m_pPruningProperty;
    p->m_fValue = 1.0f;
    p->m_bUseValue = 0;
    p->m_bUseVariance = 0;
    p->m_bUseParentCurves = 1;
    p->m_bHighlightParent = 1;
    Max(p);
    p->NotifyChanged();

    m_pExtendParentProperty->SetInt(0);

    // A whole number of at least 1. The upper bound is 2 to the power of 30, which a float holds
    // exactly and which still fits a signed 32-bit integer.
    p = m_pExtendParentCountProperty;
    p->m_fValue = 1.0f;
    p->m_fVariance = 0.0f;
    p->m_fValueMin = 1.0f;
    p->m_fValueMax = 1073741824.0f;
    p->m_bUseVariance = 1;
    p->m_bIntegerValued = 1;
    p->m_bUseParentCurves = 1;
    Max(p);
    p->NotifyChanged();

    p = m_pKnockoutProperty;
    p->m_fValue = 0.0f;
    p->m_fValueMin = 0.0f;
    p->m_fValueMax = 1.0f;
    p->m_bUseValue = 1;
    p->m_bUseVariance = 0;
    p->m_bUseParentCurves = 1;
    Max(p);
    p->NotifyChanged();

    p = m_pResolutionProperty;
    p->m_fValue = 0.0f;
    p->m_fValueMin = 0.0f;
    p->m_fValueMax = 1.0f;
    p->m_bUseValue = 0;
    p->m_bUseVariance = 0;
    p->m_bUseProfileCurve = 1;
    p->m_bUseParentCurves = 0;
    p->m_bLodCurve = 1;
    SetProfilePreset(p, 2);
    p->NotifyChanged();

    p = m_pProximityRangeProperty;
    p->m_fValue = 0.0f;
    p->m_fValueMin = 0.0f;
    p->m_fValueMax = 1.0f;
    p->m_bUseValue = 1;
    p->m_bUseVariance = 0;
    p->m_bUseParentCurves = 1;
    Max(p);
    p->NotifyChanged();

    p = m_pProximityWeightProperty;
    p->m_fValue = 1.0f;
    // The one non-zero variance among these defaults: proximity weights differ from each other
    // from the start, while the other shared properties begin without variance.
    p->m_fVariance = 0.5f;
    p->m_bUseValue = 1;
    p->m_bUseParentCurves = 1;
    Max(p);
    p->NotifyChanged();

    m_pIncludeContainersProperty->SetString(std::string());
    m_pExcludeContainersProperty->SetString(std::string());
    m_pAllowForcesProperty->SetBool(true);
    m_pMeshAlignmentProperty->SetInt(0);
}

// Takes seeds, records and order from the template node, then creates the properties in display
// order but files them by record index. With the order {2, 0, 1}, the first property created goes
// to slot 2. m_vDerivedProperties[r] therefore belongs to m_vPropertyRecords[r], which the rest of
// the class depends on.
void CGenerator::CreateTemplateProperties()
{
    if (m_pTemplateNode == nullptr)
    {
        ReportNoTemplate();
        return;
    }

    const std::vector<std::string> vSeedNames = m_pTemplateNode->GetRandomSeedNames();
    m_nNumSeeds = static_cast<uint32_t>(vSeedNames.size());
    m_vSeedProperties.assign(m_nNumSeeds, SSeedProperty());
    TPropertyRecords& vRecords = m_pTemplateNode->GetPropertyRecords();
    // The template hands out a reference, which may already be the generator's own vector; the
    // copy is then skipped.
    if (&vRecords != &m_vPropertyRecords)
        m_vPropertyRecords = vRecords;
    m_nNumPropertyRecords = static_cast<uint32_t>(m_vPropertyRecords.size());
    const std::vector<int32_t> vOrder = m_pTemplateNode->GetPropertyOrder();

    // On a mismatch nothing more is created: the derived list stays empty and the seed entries
    // hold null properties. The record count is already set by then, so code that indexes derived
    // properties has to check the size of that list as well.
    if (vOrder.size() != m_vPropertyRecords.size())
    {
        EyePrintf(
            g_pSysApp,
            "<error>[INTERNAL ERROR - %s]Property order vector does not match property record vector - no "
            "properties added.\n",
            GetName().c_str());
        return;
    }

    // Runs exactly once per successful pass: inside the loop when the template's position falls
    // within the order, otherwise after it. Only the placed group gets the labels named by the
    // kind.
    auto CreateSeedGroup = [&](bool bLabels)
    {
        m_pGenerationSeedProperty = CreateProperty("Random Seeds:Generation", EyeProperty::eInteger, true);
        m_pForcesSeedProperty = CreateProperty("Random Seeds:Forces", EyeProperty::eInteger, true);
        for (uint32_t i = 0; i < m_nNumSeeds; ++i)
        {
            EyeProperty* pSeed = CreateProperty(vSeedNames[i], EyeProperty::eInteger, true);
            // Stored at the seed's own index even when creation failed, because a record refers to
            // its seed by that index.
            m_vSeedProperties[i].m_pProperty = pSeed;
            // The kind names the label of each seed.
            if (bLabels && pSeed != nullptr)
            {
                const std::string strLabel = m_pTemplateNode->GetGenerationSeedName(i);
                if (!strLabel.empty())
                    pSeed->SetLabel(strLabel);
            }
        }
        m_pRandomizeAllProperty = CreateProperty("Random Seeds:Randomize all", EyeProperty::eBoolean, true);
        AddSeedHelp(*this);
    };

    m_vDerivedProperties.assign(m_vPropertyRecords.size(), nullptr);
    const int32_t nSeedPosition = m_pTemplateNode->GetSeedGroupPosition();
    bool bSeedsCreated = false;
    for (size_t k = 0; k < vOrder.size(); ++k)
    {
        if (static_cast<int32_t>(k) == nSeedPosition)
        {
            CreateSeedGroup(true);
            bSeedsCreated = true;
        }
        const int32_t r = vOrder[k];
        // An order entry that points outside the records is skipped.
        if (r < 0 || static_cast<size_t>(r) >= m_vPropertyRecords.size())
            continue;
        const SPropertyRecord& record = m_vPropertyRecords[static_cast<size_t>(r)];
        EyeProperty* pProperty = nullptr;
        // Curve flags win over the list flag, and the list flag over a plain property.
        // ApplyRecordDefaults tests in the same order and casts accordingly, so a change to one
        // chain must be made in the other too.
        if (record.m_bProfileCurve || record.m_bParentCurves || record.m_bCurveValued)
        {
            CSplineProperty* pCurve = AddSplineProperty(this, record.m_strName);
            if (pCurve != nullptr)
            {
                pCurve->m_bNoVariance = record.m_bStoreVariance;
                pCurve->m_bLodOnly = record.m_bKeepAssigning;
            }
            if (!record.m_vChoiceNames.empty())
                EyePrintf(g_pSysApp,
                          "<error>Property '%s' in generator '%s' requested enumeration names for a spline "
                          "property.\n",
                          record.m_strName.c_str(), GetName().c_str());
            pProperty = pCurve;
        }
        else if (record.m_bMaterialList)
        {
            // The column layout built here is read by fixed position elsewhere. With a geometry
            // column a row is geometry, material, weight; with a mesh column it is material, mesh,
            // weight; otherwise material, weight. The UV patch comes last when present. The weight
            // thus sits in column 2 or 1, as UpdateMaterialSumPerNode expects.
            std::vector<std::string> vSuffixes;
            std::vector<int32_t> vTypes;
            if (record.m_bGeometryColumn)
                vSuffixes.push_back(":%d:Geometry");
            vSuffixes.push_back(":%d:Material");
            if (record.m_bMeshColumn)
                vSuffixes.push_back(":%d:Mesh");
            vSuffixes.push_back(":%d:Weight");
            if (record.m_bUvPatchColumn)
                vSuffixes.push_back(":%d:UV patch");
            // Geometry, material and mesh are all integers, so it doesn't matter that the extra
            // type goes in front even for a mesh, whose name comes after the material. One extra
            // type is added for the pair, so a record is taken to have at most one of the two
            // columns.
            if (record.m_bGeometryColumn || record.m_bMeshColumn)
                vTypes.push_back(EyeProperty::eInteger);
            vTypes.push_back(EyeProperty::eInteger);
            vTypes.push_back(EyeProperty::eCurve);
            if (record.m_bUvPatchColumn)
                vTypes.push_back(EyeProperty::eUvPatch);
            pProperty = CreateMultiProperty(record.m_strName, vSuffixes, vTypes, true);
            // Remembers the first list in display order, which need not be the one with the lowest
            // record index. AssignListProperty lets this list choose the row that the others may
            // follow.
            if (m_nFirstMaterialListIndex == -1)
                m_nFirstMaterialListIndex = r;
        }
        else
        {
            pProperty = CreateProperty(record.m_strName, record.m_eType, true);
            if (pProperty != nullptr && !record.m_vChoiceNames.empty())
            {
                if (record.m_eType == EyeProperty::eInteger)
                {
                    // Explicit values are used only if there is one for every name. Otherwise the
                    // names go in alone, and the unlisted choices are left out with the values.
                    if (record.m_vChoiceValues.size() == record.m_vChoiceNames.size())
                    {
                        pProperty->SetChoices(record.m_vChoiceNames, record.m_vChoiceValues);
                        pProperty->SetUnlistedChoices(record.m_vUnlistedChoiceNames,
                                                      record.m_vUnlistedChoiceValues);
                    }
                    else
                        pProperty->SetChoices(record.m_vChoiceNames);
                }
                else
                {
                    EyePrintf(g_pSysApp,
                              "<error>Property '%s' in generator '%s' requested enumeration names for a "
                              "non-integer property.\n",
                              record.m_strName.c_str(), GetName().c_str());
                }
            }
        }
        m_vDerivedProperties[static_cast<size_t>(r)] = pProperty;
        if (pProperty != nullptr && !record.m_strLabel.empty())
            pProperty->SetLabel(record.m_strLabel);
        if (pProperty != nullptr)
            pProperty->SetHelp(record.m_strHelp);
    }
    // Reached when the template's position lies outside the order, for example -1 or the number of
    // entries. The seeds then come last and keep their plain names.
    if (!bSeedsCreated)
        CreateSeedGroup(false);
}

// Fills seeds from one stream started at the current time, then writes each record's default in
// the form its property kind needs. It can run only after CreateTemplateProperties, and uses the
// same index to pair property and record.
void CGenerator::ApplyRecordDefaults()
{
    const uint32_t uTime = CurrentTime();
    SRandomStream s = 0;
    ReduceSeed(s, uTime);
    for (SSeedProperty& seed : m_vSeedProperties)
    {
        // The stream advances for a missing seed property too, so the value a seed receives
        // depends on its index and the time, not on which other seeds exist.
        NextRandom(s);
        if (seed.m_pProperty != nullptr)
            seed.m_pProperty->SetInt(SeedFromTable(s));
    }
    if (m_pGenerationSeedProperty != nullptr)
    {
        // The remainder lies in 0 to 9998 and one is added, so the table position is 1 to 9999 and
        // position 0 isn't used. A time of 9000 gives 10000 % 9999 = 1, hence position 2.
        const uint32_t i = (uTime + 1000u) % 9999u;
        m_pGenerationSeedProperty->SetInt(SeedFromTable(i + 1u));
    }

    const bool bLoading = IsLoadingDocument();
    for (size_t r = 0; r < m_vDerivedProperties.size() && r < m_vPropertyRecords.size(); ++r)
    {
        EyeProperty* P = m_vDerivedProperties[r];
        if (P == nullptr)
            continue;
        const SPropertyRecord& record = m_vPropertyRecords[r];
        P->m_bPersistent = record.m_bPersistent;

        if (record.m_bProfileCurve || record.m_bParentCurves || record.m_bCurveValued)
        {
            CSplineProperty* pCurve = static_cast<CSplineProperty*>(P);
            if (record.m_eType == EyeProperty::eInteger)
                pCurve->m_bIntegerValued = 1;
            if (pCurve->m_bIntegerValued)
            {
                // The default is kept as 32 raw bits. For an integer curve they are read as a
                // signed number first and then widened to float, so stored bits of -1 become -1.0
                // and not a huge positive value.
                pCurve->m_fValue = static_cast<float>(static_cast<int32_t>(record.m_uDefaultValue));
                pCurve->m_fVariance = static_cast<float>(static_cast<int32_t>(record.m_uDefaultVariance));
            }
            else
            {
                pCurve->m_fValue = record.GetDefaultFloat();
                pCurve->m_fVariance = record.GetDefaultVarianceFloat();
            }
            pCurve->m_bUseProfileCurve = record.m_bProfileCurve;
            pCurve->m_bUseParentCurves = record.m_bParentCurves;
            pCurve->m_bUseVariance = record.m_bShowVariance;
            pCurve->m_bUseValue = record.m_bShowValue;
            // Parent and profile curves are built only for records that use them. The profile
            // options below are likewise copied only with a profile curve.
            if (record.m_bParentCurves)
            {
                SetFirstParentPreset(pCurve, record.m_nParentCurvePreset);
            }
            if (record.m_bProfileCurve)
            {
                SetProfilePreset(pCurve, record.m_nProfilePreset);
                pCurve->m_bProfileIsDistribution = record.m_bCurveOptionA;
                pCurve->m_bHighlightProfile = record.m_bCurveOptionB;
                pCurve->m_bLodCurve = record.m_bCurveOptionC;
            }
            pCurve->m_fValueMin = record.m_fMin;
            pCurve->m_fValueMax = record.m_fMax;
            pCurve->m_bClampParentProduct = record.m_bClampPosition;
            pCurve->m_bClampProfile = record.m_bClampProfile;
            pCurve->NotifyChanged();
        }
        else if (record.m_bMaterialList)
        {
            if (!P->IsMultiProperty())
            {
                EyePrintf(
                    g_pSysApp,
                    "<error>[INTERNAL ERROR - '%s'] property index %d should be a multiproperty but isn't.\n",
                    GetName().c_str(), static_cast<int>(r));
                continue;
            }
            EyeMultiProperty* pList = static_cast<EyeMultiProperty*>(P);
            std::vector<EyePropertyValue> vDefaults;
            auto IntValue = [](int32_t n)
            {
                EyePropertyValue v;
                v.SetInt(n);
                return v;
            };
            auto FloatValue = [](float f)
            {
                EyePropertyValue v;
                v.SetFloat(f);
                return v;
            };
            // The values follow the column order set up in CreateTemplateProperties, with the
            // weight of 1.0 last before any UV patch. Changing the columns there means changing
            // these lists too, or a value would land in the wrong cell.
            if (record.m_bGeometryColumn)
                vDefaults = {IntValue(record.m_bSimpleLeafChoice ? -3 : 0), IntValue(0), FloatValue(1.0f)};
            else if (record.m_bMeshColumn)
                vDefaults = {IntValue(-3), IntValue(0), FloatValue(1.0f)};
            else
                vDefaults = {IntValue(0), FloatValue(1.0f)};
            if (record.m_bUvPatchColumn)
                vDefaults.push_back(IntValue(1));
            pList->SetDefaultValues(vDefaults);
            // A new list starts with one row so that nodes have something to choose. While a
            // document is being read no row is added, since it would come on top of the rows being
            // read.
            if (!bLoading)
                pList->AddRow();
        }
        else
        {
            EyePropertyValue value;
            // The bits are copied as they are, without conversion; the property interprets them
            // according to its own type.
            value.m_uBits = record.m_uDefaultValue;
            P->SetValue(value);
            // Properties with a choice list or an asset choice get no clamp, since their values
            // are identifiers and not amounts: a choice such as -3 could fall outside the record's
            // range. For integers the float limits are truncated to whole numbers.
            if (!record.m_bAssetChoice && !record.m_bDisplacementSource && !record.m_bPlainChoices &&
                record.m_vChoiceNames.empty())
            {
                if (record.m_eType == EyeProperty::eInteger)
                    P->SetClamp(static_cast<int32_t>(record.m_fMin), static_cast<int32_t>(record.m_fMax));
                else if (record.m_eType != EyeProperty::eBoolean && record.m_eType != EyeProperty::eString &&
                         record.m_eType != EyeProperty::eFilename)
                    P->SetClamp(record.m_fMin, record.m_fMax);
            }
        }
    }

    if (CSplineProperty* pSize = m_pSizeScalarProperty)
    {
        // A root generator has no parent to vary along, so its size scalar is the plain value
        // alone. Any other generator gets variance and parent curves; the profile curve is off for
        // both.
        if (m_bRootGenerator)
        {
            pSize->m_bUseVariance = 0;
            pSize->m_bUseParentCurves = 0;
            pSize->m_bUseProfileCurve = 0;
        }
        else
        {
            pSize->m_bUseVariance = 1;
            pSize->m_bUseParentCurves = 1;
            pSize->m_bUseProfileCurve = 0;
        }
        pSize->NotifyChanged();
    }
}

// ---------------------------------------------------------------------------------------------
// Framework overrides

void CGenerator::Release()
{
    // The nodes go first, while the generator is still whole; the base class release comes after.
    DeleteAllNodes();
    EyeInput::Release();
}

void CGenerator::SetSelected(bool bSelected)
{
    // The base class settles the state first, and the nodes are then given IsSelected() and not
    // the argument, so they follow the state actually reached. The two template questions are
    // independent: a kind may want its nodes selected, merely told, both or neither.
    EyeInput::SetSelected(bSelected);
    if (m_pTemplateNode != nullptr && m_pTemplateNode->SelectsNodesWithGenerator())
    {
        for (CNode* pNode : m_vNodes)
            pNode->SetNodeSelected(IsSelected());
    }
    if (m_pTemplateNode != nullptr && m_pTemplateNode->FollowsGeneratorSelection())
        for (CNode* pNode : m_vNodes)
            pNode->OnGeneratorSelected(IsSelected());
}

EyeGuid CGenerator::GetClassGuid() const
{
    if (m_pTemplateNode == nullptr)
        return EyeGuid();
    return m_pTemplateNode->GetKindGuid();
}

std::string CGenerator::GetClassName() const
{
    if (m_pTemplateNode == nullptr)
        return "Generator";
    return m_pTemplateNode->GetClassName();
}

void CGenerator::OnPropertyChanged(EyeProperty* pProperty)
{
    // A document being read or an undo step being restored writes the buttons' values back: the
    // buttons (and the seeds' randomizer) act only when the user presses them, whatever the kind.
    if (!IsLoadingDocument() && !IsRestoringUndo())
    {
        // The button draws new seeds at once, unasked: one step that takes the nodes made anew along,
        // so that its undo gives them back with their edits.
        if (pProperty != nullptr && pProperty == m_pRandomizeAllProperty)
        {
            // The model carries out the randomizing when there is one, so that it forms a single
            // undo step. A generator without a model changes its own seeds directly.
            if (m_pTreeModel != nullptr)
                m_pTreeModel->RandomizeGenerators({this}, false, false);
            else
                Randomize(nullptr);
        }
        // A generator without nodes still answers its buttons, through its kind's template.
        if (CNode* pKind = !m_vNodes.empty() ? m_vNodes.front() : m_pTemplateNode)
            pKind->OnGeneratorPropertyChanged(pProperty, m_vDerivedProperties);
    }
    EyeInput::OnPropertyChanged(pProperty);
}

bool CGenerator::IsDrivingProperty(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    if (NameContains(pProperty, "shabidoo"))
        return true;
    if (EyeInput::IsDrivingProperty(pProperty))
        return true;
    // The tests that need no template come first, so they also hold for a generator without one.
    // Only the last question depends on the kind.
    if (pProperty == m_pRandomizeAllProperty)
        return true;
    if (m_pTemplateNode == nullptr)
        return false;
    return m_pTemplateNode->IsStructuralProperty(pProperty);
}

// A chain of vetoes in which the first match decides: fixed rules, one node per parent, the
// algorithms, the root, hand-drawn generators, then seeds. Only a property that passes them all is
// put to the kind. A rule moved up or down can change the answer for a property that several rules
// name.
bool CGenerator::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    // 1-4: always hidden, or shown by the placement state.
    if (NameStartsWith(pProperty, "Generation:Collections:"))
        return false;
    if (pProperty == m_pActiveProperty || pProperty == m_pResolutionProperty)
        return false;
    if (pProperty == m_pAnchorsProperty)
        return m_bParentProvidesPlacements;
    if (pProperty == m_pProximityRangeProperty || pProperty == m_pProximityWeightProperty)
        return false;
    if (m_pTemplateNode == nullptr)
    {
        ReportNoTemplate();
        return true;
    }

    // Decided by where the first node actually hangs, not by m_bRootGenerator, so a generator
    // without nodes doesn't count as root here. The null test on the model keeps a parentless node
    // from matching a missing model.
    const bool bRootGenerator =
        !m_vNodes.empty() && m_vNodes.front()->GetParent() == static_cast<EyeDisplayObject*>(m_pTreeModel) &&
        m_pTreeModel != nullptr;
    const bool bOnePerParent = m_pTemplateNode->IsOnePerParent();
    const bool bPlacedElsewhere =
        bRootGenerator || m_bHandDrawn || bOnePerParent || m_bParentProvidesPlacements;
    auto IsOneOf = [pProperty](std::initializer_list<const EyeProperty*> list)
    { return std::find(list.begin(), list.end(), pProperty) != list.end(); };

    if (bPlacedElsewhere && m_bParentProvidesPlacements &&
        IsOneOf({m_pModeProperty, m_pPositionProperty, m_pExtendParentProperty, m_pClipProperty,
                 m_pClickPlaceProperty}))
        return false;

    if (bOnePerParent)
    {
        if (IsOneOf({m_pGenerationSeedProperty,
                     m_pFirstProperty,
                     m_pLastProperty,
                     m_pForcesSeedProperty,
                     m_pAllowForcesProperty,
                     m_pSinkProperty,
                     m_pIncludeContainersProperty,
                     m_pExcludeContainersProperty,
                     m_pPruningProperty,
                     m_pKnockoutProperty,
                     m_pResolutionProperty,
                     m_pProximityRangeProperty,
                     m_pProximityWeightProperty,
                     m_pRandomizeAllProperty,
                     m_pSizeScalarProperty,
                     m_pMasksProperty,
                     m_pClipProperty,
                     m_pClickPlaceProperty,
                     m_pRotationProperty,
                     m_pPositionProperty,
                     m_pPassProperty,
                     m_pModeProperty}))
            return false;
        // With one node per parent, extending the parent still makes sense for a cap, so this
        // property stays open to the later rules for that kind alone.
        if (pProperty == m_pExtendParentProperty && !m_pTemplateNode->IsCapKind())
            return false;
        if (pProperty == m_pActiveProperty && m_pTemplateNode->IsConversionToolsKind())
            return false;
    }

    // Every algorithm may veto, not just the active one, and each is told whether it is active. An
    // inactive mode can thus hide the properties that belong to it.
    for (int32_t nMode = 0; nMode < eGenerationModeCount; ++nMode)
    {
        if (m_apAlgorithms[nMode] != nullptr &&
            m_apAlgorithms[nMode]->HidesProperty(pProperty, bPlacedElsewhere, nMode == m_nMode))
            return false;
    }

    const bool bForceStrength = std::any_of(m_vGeneratorForces.begin(), m_vGeneratorForces.end(),
                                            [pProperty](const SGeneratorForce& force)
                                            { return force.m_pStrengthProperty == pProperty; });
    if (bRootGenerator && (bForceStrength || IsOneOf({m_pGenerationSeedProperty,
                                                      m_pFirstProperty,
                                                      m_pLastProperty,
                                                      m_pForcesSeedProperty,
                                                      m_pAllowForcesProperty,
                                                      m_pSinkProperty,
                                                      m_pIncludeContainersProperty,
                                                      m_pExcludeContainersProperty,
                                                      m_pPruningProperty,
                                                      m_pKnockoutProperty,
                                                      m_pResolutionProperty,
                                                      m_pProximityRangeProperty,
                                                      m_pProximityWeightProperty,
                                                      m_pRandomizeAllProperty,
                                                      m_pExtendParentProperty,
                                                      m_pClickPlaceProperty,
                                                      m_pRotationProperty,
                                                      m_pPositionProperty,
                                                      m_pClipProperty,
                                                      m_pActiveProperty,
                                                      m_pPassProperty,
                                                      m_pModeProperty,
                                                      m_pMeshAlignmentProperty})))
        return false;

    if (m_bHandDrawn &&
        IsOneOf({m_pGenerationSeedProperty, m_pFirstProperty, m_pLastProperty, m_pIncludeContainersProperty,
                 m_pExcludeContainersProperty, m_pPruningProperty, m_pKnockoutProperty,
                 m_pProximityRangeProperty, m_pProximityWeightProperty, m_pResolutionProperty,
                 m_pMeshAlignmentProperty}))
        return false;

    // A forces seed has no effect without forces, so it appears only once the generator has at
    // least one. Root and one-per-parent generators have already returned above.
    if (pProperty == m_pForcesSeedProperty)
        return !m_vGeneratorForces.empty();

    for (const SSeedProperty& seed : m_vSeedProperties)
    {
        if (seed.m_pProperty == pProperty)
            return m_pTemplateNode->IsSeedPropertyVisible(pProperty);
    }

    const bool bDisplay = m_pTreeModel != nullptr && m_pTreeModel->m_bPropertyDisplay;
    // The first node answers for all of them. An empty generator asks its template, which is known
    // to exist at this point.
    CNode* pAsked = m_vNodes.empty() ? m_pTemplateNode : m_vNodes.front();
    return pAsked->IsGeneratorPropertyVisible(pProperty, m_vDerivedProperties, bDisplay);
}

bool CGenerator::IsPropertyVisibleAt(uint32_t nRecord)
{
    if (nRecord >= m_vDerivedProperties.size())
        return false;
    return IsPropertyVisible(m_vDerivedProperties[nRecord]);
}

bool CGenerator::HasTransform()
{
    return false;
}

bool CGenerator::HasRandomizeButton(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    if (pProperty == m_pGenerationSeedProperty || pProperty == m_pForcesSeedProperty)
        return true;
    for (const SSeedProperty& seed : m_vSeedProperties)
    {
        if (seed.m_pProperty == pProperty)
            return true;
    }
    // The flag is found by searching for the property and reading the record at the same index.
    // Both sizes bound the loop because the derived list can be empty while records exist.
    for (size_t r = 0; r < m_vDerivedProperties.size() && r < m_vPropertyRecords.size(); ++r)
    {
        if (m_vDerivedProperties[r] == pProperty)
            return m_vPropertyRecords[r].m_bRandomizable;
    }
    return false;
}

SThreadMessageLists* CGenerator::GetMessageLists()
{
    return &m_cMessages;
}

int32_t CGenerator::GetLevel()
{
    return m_nLevel;
}

void CGenerator::SetLevel(int32_t nLevel)
{
    m_nLevel = nLevel;
}

void CGenerator::BindIconTexture()
{
    if (m_pTemplateNode == nullptr)
    {
        ReportNoTemplate();
        return;
    }
    m_pTemplateNode->GetIconTexture(this);
}

// ---------------------------------------------------------------------------------------------
// Property access and randomize

EyeProperty* CGenerator::GetPropertyByIndex(uint32_t nRecord) const
{
    // A valid index can still give null, without a message, when no property was created for that
    // record. Callers have to test the result in either case.
    if (nRecord < m_vDerivedProperties.size())
        return m_vDerivedProperties[nRecord];
    EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR]Property for index '%d' on generator '%s' not found.\n",
              static_cast<int>(nRecord), GetName().c_str());
    return nullptr;
}

// Tells whether randomizing may change the generation seed. It is kept for hand-drawn generators,
// for neighbours of a stitch and for kinds that modify their parent's geometry; their other seeds
// are still redrawn.
bool CGenerator::DrawsGenerationSeed() const
{
    if (m_pGenerationSeedProperty == nullptr)
        return false;
    const bool bNextToStitch = m_pTreeModel != nullptr && m_pTreeModel->HasStitchNeighbour(this);
    return !m_bHandDrawn && !bNextToStitch &&
           (m_pTemplateNode == nullptr || !m_pTemplateNode->ModifiesParentGeometry());
}

void CGenerator::Randomize(SRandomStream* pStream)
{
    // The undo state has to be taken before the first seed changes, or it would hold the new
    // values.
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "randomize", false);
    // With a stream the result is repeatable: a draw of 0.5 gives 536870912. Without one it comes
    // from std::rand. A seed that is skipped uses no draw, so the seeds after it receive different
    // values than if it had been drawn.
    auto Next = [pStream]() -> int32_t
    {
        if (pStream != nullptr)
            return static_cast<int32_t>(static_cast<double>(NextRandom(*pStream)) * 1073741824.0);
        return std::rand();
    };
    if (DrawsGenerationSeed())
        m_pGenerationSeedProperty->SetInt(Next());
    if (m_pForcesSeedProperty != nullptr)
        m_pForcesSeedProperty->SetInt(Next());
    for (SSeedProperty& seed : m_vSeedProperties)
    {
        if (seed.m_pProperty != nullptr)
            seed.m_pProperty->SetInt(Next());
    }
}

// ---------------------------------------------------------------------------------------------
// Assignment of derived properties

void CGenerator::AssignNodeProperty(CNode* pNode, uint32_t nRecord)
{
    // Without the keep-unchanged option a record that invalidates does so even when the node ends
    // up with the same value.
    AssignRecord(pNode, nRecord, false);
}

void CGenerator::AssignRecord(CNode* pNode, uint32_t nRecord, bool bKeepUnchanged, SNodeSeeding* pSeeding)
{
    // Both limits are needed: the record count is set even when the derived list was left empty by
    // a mismatched property order.
    if (nRecord >= m_nNumPropertyRecords || nRecord >= m_vDerivedProperties.size())
    {
        ReportRecordOutOfRange(*this, nRecord);
        return;
    }
    if (pNode == nullptr)
        return;
    EyeProperty* P = m_vDerivedProperties[nRecord];
    const SPropertyRecord& record = m_vPropertyRecords[nRecord];
    SRandomStream* pStream = nullptr;
    if (record.m_nSeedIndex != -1)
    {
        // An index of -1 means the record has no seed and the stream stays null. Any other index
        // outside the seeds is reported, and the node keeps its old value.
        if (record.m_nSeedIndex < 0 || static_cast<uint32_t>(record.m_nSeedIndex) >= m_nNumSeeds)
        {
            EyePrintf(g_pSysApp,
                      "<error>[INTERNAL ERROR] '%s' seed reference greater than the number of reported "
                      "seeds.\n",
                      P != nullptr ? P->GetName().c_str() : "undefined");
            return;
        }
        // The stream belongs to the node and moves on with each draw. Records that share a seed
        // draw from it one after another, so their values depend on the order in which they are
        // assigned.
        pStream = pNode->GetSeedSlot(record.m_nSeedIndex);
    }
    if (P == nullptr)
        return;

    // A node whose record comes out as it was, from a property nobody edited (another record of the same
    // seed drawn again), has nothing to compute again for it. Not so for a new seed value: the node's
    // compute draws from it too (the material it picks from a list among others).
    const int32_t nPosition = static_cast<int32_t>(nRecord);
    const bool bInvalidates = record.m_bRecomputeNode || record.m_bRecomputeGeometry;
    bool bCompare = false;
    if (bKeepUnchanged && bInvalidates)
    {
        const EyeProperty* pSeed =
            record.m_nSeedIndex >= 0 && static_cast<uint32_t>(record.m_nSeedIndex) < m_vSeedProperties.size()
                ? m_vSeedProperties[static_cast<size_t>(record.m_nSeedIndex)].m_pProperty
                : nullptr;
        const bool bSeedEdited = pSeed != nullptr && pSeed->m_bModified;
        bCompare = !bSeedEdited && !IsEditedProperty(P);
    }
    // Read before the assignment overwrites it. Without a comparison the empty state stands in,
    // and its cleared flag forces the invalidation below.
    const SAssignedState sBefore = bCompare ? ReadAssignedState(pNode, nPosition, record) : SAssignedState();
    if (record.m_bMaterialList)
        AssignListProperty(pNode, nRecord, pStream, pSeeding);
    else
        AssignPlainProperty(pNode, nRecord, pStream, pSeeding);
    // While the generator is assigning properties, plain records only store their value. Material
    // lists are exempt from this and still invalidate the node.
    const bool bAssignOnly = !record.m_bMaterialList && m_bAssigningProperties;
    if (bInvalidates && !bAssignOnly &&
        !(bCompare && sBefore.m_bStored && ReadAssignedState(pNode, nPosition, record) == sBefore))
    {
        // Two flags record what immediate calls would have done. A geometry-only record followed
        // by a node record sets both; in the reverse order only the pending flag is set, because
        // the geometry call would have found the node invalid already. A record with both effects
        // counts as a node invalidation.
        if (pSeeding != nullptr && pSeeding->m_bDeferInvalidation)
        {
            // Held back for the node's last record: after the first invalidation, the node's next ones
            // (and any geometry invalidation) find it invalid already.
            if (record.m_bRecomputeNode)
                pSeeding->m_bInvalidatePending = true;
            else if (!pSeeding->m_bInvalidatePending)
                pSeeding->m_bGeometryInvalidationFirst = true;
        }
        else
        {
            if (record.m_bRecomputeNode)
                pNode->Invalidate();
            if (record.m_bRecomputeGeometry)
                pNode->InvalidateGeometry();
        }
    }
    if (!record.m_bMaterialList && record.m_bRefitOnChange && !IsLoadingDocument() && P->m_bModified)
    {
        // A held-back invalidation is applied now, because the control points are removed and the
        // node is refitted right after, and both should meet the node in the state that immediate
        // invalidation would have left.
        if (pSeeding != nullptr)
            ApplySeedingInvalidation(*pSeeding);
        if (m_pTreeModel != nullptr)
            m_pTreeModel->RemoveControlPoints(pNode, true);
        pNode->RefitHandDrawn();
    }
}

// Picks one row of the list for the node, with a chance proportional to its weight, and stores the
// row's material plus, where the record has one, its geometry or UV area as second value. The row
// of the first list may replace the pick in later lists.
void CGenerator::AssignListProperty(CNode* pNode, uint32_t nRecord, SRandomStream* pStream,
                                    const SNodeSeeding* pSeeding)
{
    EyeProperty* P = m_vDerivedProperties[nRecord];
    const SPropertyRecord& record = m_vPropertyRecords[nRecord];
    // The row the first list chooses for a node is remembered for the node's other lists (nodes
    // assigned on different workers remember their rows apart). Until the first list has chosen, no
    // row is remembered: a node whose first list chooses none leaves its other lists to choose their
    // own rows instead of taking the row of the node assigned before it.
    int32_t& rnRemembered = ChosenMaterialRowSlot();
    const bool bFirstList = static_cast<int32_t>(nRecord) == m_nFirstMaterialListIndex;
    if (bFirstList)
        rnRemembered = -1;
    if (!P->IsMultiProperty())
    {
        EyePrintf(g_pSysApp,
                  "<error>[INTERNAL ERROR - '%s']Property index %d should be a multiproperty but isn't.\n",
                  GetName().c_str(), static_cast<int>(nRecord));
        pNode->SetDerivedInt(static_cast<int32_t>(nRecord), 0);
        return;
    }
    EyeMultiProperty* pList = static_cast<EyeMultiProperty*>(P);

    float fTotal = 0.0f;
    std::vector<float> vSums;
    UpdateMaterialSumPerNode(pNode, nRecord, pList, fTotal, vSums, pSeeding);

    // A list without a seed of its own draws from a stream restarted for the node at every assignment:
    // the node keeps its row however often the list is assigned to it.
    SRandomStream seedless = 0;
    if (pStream == nullptr)
    {
        seedless = MaterialListStream(pNode, record);
        pStream = &seedless;
    }
    // The draw is made before the remembered row is considered, and for an empty list as well. A
    // seeded stream therefore advances by one per list whatever the outcome, and later records on
    // that seed aren't shifted.
    const float u = NextRandom(*pStream);
    int32_t nChosen = -1;
    for (size_t i = 0; i < vSums.size(); ++i)
    {
        // Takes the first running sum that reaches the drawn share of the total. Weights 1, 0, 3
        // give sums 1, 1, 4: a draw of 0.2 asks for 0.8 and takes row 0, a draw of 0.5 asks for 2
        // and takes row 2. Row 1 can't win, as row 0 reaches the same sum earlier. If all weights
        // are zero, row 0 is taken.
        if (vSums[i] >= fTotal * u)
        {
            nChosen = static_cast<int32_t>(i);
            break;
        }
    }

    const bool bHasGeometry = record.m_bGeometryColumn;
    // Happens for a list without usable rows. The second value is written too, so the node doesn't
    // keep the geometry or area of an earlier choice. For UV patches this is -10, distinct from
    // the 0 stored when a chosen row has no patch.
    if (nChosen < 0)
    {
        pNode->SetDerivedInt(static_cast<int32_t>(nRecord), 0);
        if (bHasGeometry)
            pNode->SetSecondValueByRow(record.m_nSecondValueRecord, 0);
        else if (record.m_bUvPatchColumn)
            pNode->SetSecondValueByRow(record.m_nSecondValueRecord, -10);
        return;
    }

    if (bFirstList)
    {
        // Later lists follow this row only if the kind shares the choice and the row exists in
        // them as well. A first list choosing row 4 leaves a list of three rows with its own pick.
        rnRemembered = nChosen;
    }
    else if (m_pTemplateNode != nullptr && m_pTemplateNode->SharesMaterialChoice(m_vDerivedProperties) &&
             rnRemembered != -1 && static_cast<size_t>(rnRemembered) < pList->GetRowCount())
    {
        nChosen = rnRemembered;
    }

    // Mirrors the column order from CreateTemplateProperties: geometry, when present, pushes the
    // material to column 1.
    const int nMaterialColumn = bHasGeometry ? 1 : 0;
    EyeProperty* pMaterial = pList->GetChild(nChosen, nMaterialColumn);
    pNode->SetDerivedInt(static_cast<int32_t>(nRecord),
                         pMaterial != nullptr ? ReadPropertyInt(pMaterial) : 0);
    if (bHasGeometry)
    {
        EyeProperty* pGeometry = pList->GetChild(nChosen, 0);
        pNode->SetSecondValueByRow(record.m_nSecondValueRecord,
                                   pGeometry != nullptr ? ReadPropertyInt(pGeometry) : 0);
    }
    else if (record.m_bUvPatchColumn && record.m_nSecondValueRecord != -1 && pList->GetColumnCount() >= 3)
    {
        // The patch is the last column in every layout, so it is addressed from the end. The
        // checked cast yields null for a cell of another type, and area 0 is stored then.
        const CUvPatchProperty* pPatch = dynamic_cast<const CUvPatchProperty*>(
            pList->GetChild(nChosen, static_cast<int>(pList->GetColumnCount()) - 1));
        pNode->SetSecondValueByRow(record.m_nSecondValueRecord, pPatch != nullptr ? pPatch->m_nAreaIndex : 0);
    }
}

SRandomStream CGenerator::MaterialListStream(const CNode* pNode, const SPropertyRecord& rRecord) const
{
    const uint32_t h = pNode->GetHierarchySeed();
    // Shifted away from the node's other streams that start at its hierarchy seed (the hand-drawn size
    // stream, a seed of value 1, the leaf's cut-out mesh pick), whose first draws would otherwise be
    // the row pick's own.
    constexpr uint32_t c_uiSeedlessListShift = 4931u;
    // The remainder keeps the shifted position within 0 to 9998. A restart at 8000 becomes 12931 %
    // 9999 = 2932. The result depends on the hierarchy seed alone, so repeated calls agree.
    if (rRecord.m_nSeedIndex < 0)
        return static_cast<SRandomStream>((RestartSeedStream(h, 1u) + c_uiSeedlessListShift) % 9999u);
    uint32_t uiSeed = 0;
    if (static_cast<size_t>(rRecord.m_nSeedIndex) < m_vSeedProperties.size() &&
        m_vSeedProperties[static_cast<size_t>(rRecord.m_nSeedIndex)].m_pProperty != nullptr)
        uiSeed = static_cast<uint32_t>(
            m_vSeedProperties[static_cast<size_t>(rRecord.m_nSeedIndex)].m_pProperty->GetValue().GetInt());
    // A record with a seed restarts from that seed's current value, or from 0 if its property is
    // missing. Nothing in the node is advanced by this method.
    return RestartSeedStream(h, uiSeed);
}

// Returns a reference so that the caller can both read and set the row. Outside a parallel region
// there is a single slot; inside one each thread uses its own, so that one worker's first list
// doesn't steer the lists of a node on another worker.
int32_t& CGenerator::ChosenMaterialRowSlot()
{
    if (!omp_in_parallel())
        return m_nChosenMaterialRow;
    const size_t nThread = static_cast<size_t>(omp_get_thread_num());
    // The slots are made before a parallel loop starts (RefreshPropertiesForWorkers); a larger team
    // than then shares the last slot.
    if (m_vChosenMaterialRows.empty())
        return m_nChosenMaterialRow;
    // With four slots, threads 0 to 3 have one each, and thread 5 of a larger team is sent to slot
    // 3 instead of past the end.
    return m_vChosenMaterialRows[std::min(nThread, m_vChosenMaterialRows.size() - 1)].m_value;
}

// Builds the running sums that AssignListProperty searches. The sums must not fall from one row to
// the next, which is why no weight below zero is added. Both outputs are reset first, so an empty
// list gives a total of 0 and no sums.
void CGenerator::UpdateMaterialSumPerNode(CNode* pNode, uint32_t nRecord, EyeMultiProperty* pList,
                                          float& rfSum, std::vector<float>& vSums,
                                          const SNodeSeeding* pSeeding)
{
    const SPropertyRecord& record = m_vPropertyRecords[nRecord];
    const size_t nWeightColumn = (record.m_bGeometryColumn || record.m_bMeshColumn) ? 2 : 1;
    rfSum = 0.0f;
    vSums.clear();
    for (size_t i = 0; i < pList->GetRowCount(); ++i)
    {
        const std::vector<EyeProperty*> vRow = pList->GetRow(static_cast<int>(i));
        if (vRow.size() <= nWeightColumn)
        {
            EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - '%s']UpdateMaterialSumPerNode( ) : nCut (%d)\n",
                      GetName().c_str(), static_cast<int>(vRow.size()));
            continue;
        }
        EyeProperty* pWeight = vRow[nWeightColumn];
        float w = 0.0f;
        if (pWeight->IsSplineProperty())
        {
            CSplineProperty* pCurve = static_cast<CSplineProperty*>(pWeight);
            // Weights may be curves, so they are evaluated for this node and can differ between
            // nodes of the same generator. Prepared seeding data is used when the caller has it.
            // No stream is passed in either case.
            w = pSeeding != nullptr ? EvaluateForSeeding(*pSeeding, pCurve, nullptr, 0.0f)
                                    : EvaluatePropertyForParent(pNode, pCurve, nullptr, 0.0f);
            if (w < 0.0f)
            {
                // Besides counting as zero here, a negative result also resets the value on the
                // curve property itself, not just for this node.
                pCurve->SetValue(0.0f);
                w = 0.0f;
            }
        }
        else
        {
            w = std::max(0.0f, pWeight->GetValue().GetFloat());
        }
        rfSum += w;
        vSums.push_back(rfSum);
    }
}

void CGenerator::AssignPlainProperty(CNode* pNode, uint32_t nRecord, SRandomStream* pStream,
                                     const SNodeSeeding* pSeeding)
{
    EyeProperty* P = m_vDerivedProperties[nRecord];
    const SPropertyRecord& record = m_vPropertyRecords[nRecord];
    const int32_t nPosition = static_cast<int32_t>(nRecord);
    const bool bCurve = record.m_bProfileCurve || record.m_bParentCurves || record.m_bCurveValued;

    if (bCurve && P->IsSplineProperty())
    {
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(P);
        if (record.m_bSampleAtPosition)
        {
            // The sample position is 0; the node's start and angle are only noise coordinates.
            const float fSample = pCurve->SampleValue(0.0f, pNode->GetRelativeStartPercent(),
                                                      pNode->GetAngleStartPercent(), 0.0f, nullptr, nullptr);
            // The sampled value is scaled by a random factor. A record without a seed takes that
            // factor from the node's own random stream, so such an assignment advances it for
            // whoever draws next.
            SRandomStream& stream = pStream != nullptr ? *pStream : pNode->m_uiRandom;
            pNode->SetDerivedFloat(nPosition, fSample * NextRandom(stream));
        }
        else
        {
            const float fKey = static_cast<float>(nRecord);
            const float fValue = pSeeding != nullptr
                                     ? EvaluateForSeeding(*pSeeding, pCurve, pStream, fKey)
                                     : EvaluatePropertyForParent(pNode, pCurve, pStream, fKey);
            if (pCurve->m_bIntegerValued)
                pNode->SetDerivedInt(nPosition, EyeTruncToInt(fValue));
            else
                pNode->SetDerivedFloat(nPosition, fValue);
            // The second value is an integer slot, so the variance's float bits are copied
            // unchanged and not converted: 0.5 is stored as 1056964608. A reader has to turn the
            // bits back into a float.
            if (record.m_bStoreVariance)
            {
                int32_t nBits = 0;
                std::memcpy(&nBits, &pCurve->m_fVariance, sizeof(nBits));
                pNode->SetSecondValueByRow(record.m_nSecondValueRecord, nBits);
            }
        }
    }
    else
    {
        // The raw 32 bits, whatever the type; workers read what the generator refreshed before.
        if (pSeeding != nullptr ? !pSeeding->m_bOnWorker : !omp_in_parallel())
            P->Refresh();
        pNode->SetDerivedInt(nPosition, P->GetValue().GetInt());
    }
}

void CGenerator::AssignPropertyToAllNodes(uint32_t nRecord)
{
    if (nRecord >= m_nNumPropertyRecords)
    {
        ReportRecordOutOfRange(*this, nRecord);
        return;
    }
    // Covers the visible nodes only; hidden ones keep the value they had. Each node goes through
    // AssignRecord without comparison, so a record that invalidates does so for each of them.
    for (CNode* pNode : m_vVisibleNodes)
        AssignNodeProperty(pNode, nRecord);
}

// ---------------------------------------------------------------------------------------------
// Queries

bool CGenerator::IsPrepassGenerator()
{
    if (m_pTemplateNode == nullptr)
        return false;
    if (m_pTemplateNode->ComputesBeforeWalk(-1))
        return true;
    if (m_pTemplateNode->AsksNodesForPrepass())
    {
        // With no nodes to ask yet, the generator is counted as a prepass generator. Once there
        // are nodes, a single one that needs the prepass is enough.
        if (m_vNodes.empty())
            return true;
        return std::any_of(m_vNodes.begin(), m_vNodes.end(),
                           [](CNode* pNode) { return pNode->NeedsPrepass(); });
    }
    return false;
}

bool CGenerator::UsesSelectedForce() const
{
    // Forces don't count for the root generator here, whatever its list holds. UsesForce below
    // makes no such exception and doesn't look at selection.
    if (m_bRootGenerator)
        return false;
    for (const SGeneratorForce& force : m_vGeneratorForces)
    {
        if (force.m_pForce != nullptr && force.m_pForce->IsSelected() && force.IsEnabled())
            return true;
    }
    return false;
}

bool CGenerator::UsesForce(const CForceObject* pForce) const
{
    for (const SGeneratorForce& force : m_vGeneratorForces)
    {
        // A force that is listed but switched off for this generator counts as unused. The search
        // goes on past it, since another entry could name the same force.
        if (force.m_pForce == pForce && force.IsEnabled())
            return true;
    }
    return false;
}

bool CGenerator::IsClickPlaceTarget(int32_t nKind)
{
    if (m_pTemplateNode == nullptr || !m_pTemplateNode->SupportsClickPlace(nKind))
        return false;
    // The kind must support click placing before the setting matters. A setting of 3 accepts kind
    // 3 alone, and -1, the "Any" choice, accepts every supported kind.
    const int32_t nValue = m_pClickPlaceProperty->GetInt();
    return nValue == nKind || nValue == -1;
}

// Returns false for "None" or an unknown value and leaves vOut untouched, so the caller must not
// use the vector without checking the result.
bool CGenerator::GetMeshAlignmentVector(EyeVec3& vOut, const EyeVec3& vNormal, const EyeVec3& vBinormal,
                                        const EyeVec3& vTangent, const EyeMatrix3& matParentFrame)
{
    switch (m_pMeshAlignmentProperty->GetInt())
    {
    case 1:
        vOut = vNormal;
        return true;
    case 2:
        vOut = vTangent;
        return true;
    case 3:
        vOut = vBinormal;
        return true;
    case 4:
    case 5:
    case 6:
        // Settings 4, 5 and 6 map to rows 0, 1 and 2 of the parent frame, its X, Y and Z axes.
        vOut = matParentFrame.GetRow(m_pMeshAlignmentProperty->GetInt() - 4);
        return true;
    case 7:
        vOut = EyeVec3(1.0f, 0.0f, 0.0f);
        return true;
    case 8:
        vOut = EyeVec3(0.0f, 1.0f, 0.0f);
        return true;
    case 9:
        vOut = EyeVec3(0.0f, 0.0f, 1.0f);
        return true;
    default:
        return false;
    }
}

// Counts generator levels from here down the deepest branch, this one included. In a plain chain
// of three the last returns 1, the middle 2 and the top 3. The first call only takes the flag from
// the template's magnet mode; the flag is then handed down unchanged and each generator below
// applies its kind's mark rule with it.
int32_t CGenerator::GetDepthBelow(bool bFirstCall, bool bFlag)
{
    if (bFirstCall)
    {
        if (m_pTemplateNode != nullptr)
            bFlag = m_pTemplateNode->IsMagnetMode(m_vDerivedProperties);
    }
    else if (m_pTemplateNode != nullptr)
    {
        bool bStart = false;
        bool bStop = false;
        m_pTemplateNode->GetGraphMarkRule(m_vDerivedProperties, bFlag, bStart, bStop);
        // Stop is tested before start. A stopping generator adds nothing, so in the chain of three
        // a stop at the last gives 2 at the top. A starting one counts as one level, but its own
        // children aren't visited.
        if (bStop)
            return 0;
        if (bStart)
            return 1;
    }
    int32_t nDeepest = 0;
    if (m_pTreeModel != nullptr)
    {
        std::vector<CGenerator*> vChildren;
        m_pTreeModel->GetChildren(this, vChildren);
        for (CGenerator* pChild : vChildren)
            nDeepest = std::max(nDeepest, pChild->GetDepthBelow(false, bFlag));
    }
    return 1 + nDeepest;
}

bool CGenerator::HasCollections() const
{
    return AnyCollectionTicked(m_vCollections);
}

CGenerationAlgorithm* CGenerator::GetAlgorithm(int32_t nMode) const
{
    // Any integer may be passed: an unknown mode gives null, as does a mode that has no algorithm.
    // The generator keeps ownership of what is returned.
    if (nMode < 0 || nMode >= eGenerationModeCount)
        return nullptr;
    return m_apAlgorithms[nMode];
}
