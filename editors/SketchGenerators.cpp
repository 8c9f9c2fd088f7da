// Turning a sketch into parts of a tree model: three force objects, and one generator per stroke
// level loaded from a template and fitted to its strokes, all in one undo step.
#include "editors/Sketch.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeSysApp.h"
#include "eye/ProgramConstants.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
// The stroke tree is converted in a fixed order: existing generators are recorded for undo, the
// forces are created and bound, the strokes are measured, and then one generator is made per
// level, from the trunks outward. Each level is summarized first, then its template is loaded and
// linked under the generator of the level before, and the summary is written into its properties
// by name. A property that a template does not have is skipped. The undo step is flushed only at
// the end, so that it holds everything.
constexpr char c_szUndoName[] = "sketch";
constexpr int c_nForceDirection = 0;
constexpr int c_nForceReturn = 7;
constexpr int c_nCurvePoints = 7;

// The generator property each measure feeds.
const char* const c_aszMeasureProperties[eSketchMeasureCount] = {
    "Spine:Length:Absolute", "Spine:Length:+ % of parent", "Spine:Orientation:Start angle",
    "Forces:Down",           "Spine:Noise:Late:Amount",    "Spine:Noise:Late:Turbulence",
};

// Null when the property is missing as well as when it is not a curve, so callers need only one
// test.
CSplineProperty* FindCurve(CGenerator* pGenerator, const std::string& strName)
{
    return dynamic_cast<CSplineProperty*>(pGenerator->FindProperty(strName));
}

// Writes a curve property's Value only when it changes.
void SetCurveValue(CSplineProperty* pCurve, float fValue)
{
    if (pCurve == nullptr || pCurve->m_fValue == fValue)
        return;
    pCurve->m_fValue = fValue;
    pCurve->NotifyChanged();
}

void SetNumber(CGenerator* pGenerator, const std::string& strName, float fValue)
{
    EyeProperty* pProperty = pGenerator->FindProperty(strName);
    // Curves are tested first, as their value is a member of their own that SetCurveValue writes
    // with a notification. Whole-number properties get the nearest integer, 2.6 becoming 3, and a
    // missing property is ignored.
    if (CSplineProperty* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
        SetCurveValue(pCurve, fValue);
    else if (pProperty != nullptr && pProperty->GetType() == EyeProperty::eInteger)
        pProperty->SetInt(int32_t(std::lround(fValue)));
    else if (pProperty != nullptr)
        pProperty->SetReal(fValue);
}
} // namespace

void CSketch::MakeGenerators()
{
    if (m_pTreeModel == nullptr || m_pTreeWindow == nullptr)
        return;
    CTreeModel& rModel = *m_pTreeModel;
    CTreeDocument& rDocument = *m_pTreeWindow;
    // The whole conversion is one undo step: the generators that are there change (links, force
    // bindings), everything else is created by it.
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        rDocument.AddUndo(pGenerator, c_szUndoName, false);

    const struct
    {
        const char* szName;
        int nType;
        EyeVec3 vTranslation;
        bool bTurned;
    } asForces[] = {
        {g_strSketchDownName, c_nForceDirection, {0.0f, 0.0f, -5.0f}, false},
        {g_strSketchReturnName, c_nForceReturn, {0.0f, 0.0f, -10.0f}, false},
        {g_strSketchUpName, c_nForceDirection, {0.0f, 0.0f, -15.0f}, true},
    };
    for (const auto& sForce : asForces)
    {
        CForceObject* pForce = rModel.CreateForce(sForce.nType);
        if (pForce == nullptr)
            continue;
        if (EyeProperty* pType = pForce->FindProperty("Force:Type"))
            pType->SetInt(sForce.nType);
        // The type's own name comes first, so that the next compute keeps the name given here.
        pForce->Update();
        pForce->SetName(sForce.szName);
        pForce->SetTranslation(sForce.vTranslation);
        if (sForce.bTurned)
            pForce->SetRotation({1.0f, 0.0f, 0.0f}, 180.0f);
        m_pTreeWindow->AddDisplayObject(pForce);
        rDocument.AddUndo(pForce, c_szUndoName, true);
    }
    // Runs after all three forces exist, so that the generators already in the model can bind to
    // them.
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        pGenerator->SyncForces(rModel.m_vForces);
    rModel.MarkForcesChanged();

    // The ancestor samples are built from the measures, so this order is fixed.
    ComputeStrokeStatistics(*m_pGroundLine);
    CollectAncestorSamples(*m_pGroundLine);

    CGenerator* pParent = rModel.FindTreeGenerator();
    // Level 1 hangs on the Tree generator, each further level on the one made before it. A
    // stroke's level is its parent's plus one, so the first empty level means that no deeper one
    // has strokes.
    for (int32_t e = 1; pParent != nullptr; ++e)
    {
        const SSketchLevel sLevel = GatherLevel(*m_pGroundLine, e);
        if (sLevel.m_nCount == 0)
            break;
        // Without its template a level has no generator, and the levels above it nothing to hang on.
        CGenerator* pGenerator = CreateLevelGenerator(pParent, sLevel, e);
        if (pGenerator == nullptr)
            break;
        SetGenerationProperties(pGenerator, sLevel, e);
        for (int k = 0; k < eSketchMeasureCount; ++k)
            SetShapeProperty(pGenerator, sLevel, e, k);
        pParent = pGenerator;
    }
    rDocument.FlushPendingUndo();
    rModel.MarkAllDirty();
}

CGenerator* CSketch::CreateLevelGenerator(CGenerator* pParent, const SSketchLevel& sLevel, int32_t nLevel)
{
    CTreeModel& rModel = *m_pTreeModel;
    CTreeDocument& rDocument = *m_pTreeWindow;
    const std::string strPath =
        (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".")) +
        (nLevel == 1 ? "/../app_data/sketch/trunk.gxt" : "/../app_data/sketch/branch.gxt");
    // Loading reports only success, so the generators and links it adds are found by comparing
    // with these snapshots.
    const std::set<CGenerator*> setBefore(rModel.m_vGenerators.begin(), rModel.m_vGenerators.end());
    const std::set<CLink*> setLinksBefore(rModel.m_vLinks.begin(), rModel.m_vLinks.end());
    // The last generator must be a new one. If the load added none, the last one belongs to the
    // model already and must not be renamed or fitted.
    if (!rDocument.LoadTemplate(strPath, true, true) || rModel.m_vGenerators.empty() ||
        setBefore.count(rModel.m_vGenerators.back()) != 0)
        return nullptr;
    CGenerator* pGenerator = rModel.m_vGenerators.back();
    CLink* pLink = rModel.CreateLink(pParent, pGenerator);
    if (pLink != nullptr)
        pGenerator->m_bEverBeenLinked = true;
    // Level 1 with one stroke is "Trunk", with three "Trunks"; deeper levels are "Branches"
    // whatever their count.
    pGenerator->SetName(nLevel > 1 ? "Branches" : (sLevel.m_nCount == 1 ? "Trunk" : "Trunks"));
    // The template's generators bind to the sketch's forces now, so that "Forces:Down" is there.
    for (CGenerator* pLoaded : rModel.m_vGenerators)
        if (setBefore.count(pLoaded) == 0)
        {
            pLoaded->SyncForces(rModel.m_vForces);
            rDocument.AddUndo(pLoaded, c_szUndoName, true);
        }
    // This catches the links that came with the template as well as the one made above to the
    // parent, so undo covers both.
    for (CLink* pNew : rModel.m_vLinks)
        if (setLinksBefore.count(pNew) == 0)
            rDocument.AddUndo(pNew, c_szUndoName, true);
    return pGenerator;
}

void CSketch::SetGenerationProperties(CGenerator* pGenerator, const SSketchLevel& sLevel, int32_t nLevel)
{
    SetNumber(pGenerator, "Generation:First", sLevel.m_fFirst);
    SetNumber(pGenerator, "Generation:Last", sLevel.m_fLast);
    // The mode has to match the group of settings filled below: the absolute number for trunks,
    // the interval for other levels.
    if (EyeProperty* pMode = pGenerator->FindProperty("Generation:Mode"))
        pMode->SetInt(nLevel == 1 ? 3 : 6);
    // Trunks are made in exactly the number drawn. Deeper levels get a fixed frequency and count,
    // so their number of strokes does not enter here.
    if (nLevel == 1)
        SetNumber(pGenerator, "Generation:Absolute:Number", float(sLevel.m_nCount));
    else
    {
        SetNumber(pGenerator, "Generation:Interval:Frequency", 1.0f);
        SetNumber(pGenerator, "Generation:Interval:Count", 3.0f);
    }
}

void CSketch::SetShapeProperty(CGenerator* pGenerator, const SSketchLevel& sLevel, int32_t nLevel,
                               int32_t nMeasure)
{
    CSplineProperty* pCurve = FindCurve(pGenerator, c_aszMeasureProperties[nMeasure]);
    if (pCurve == nullptr)
        return;
    // Trunks take an absolute length, branches one relative to their parent.
    if ((nMeasure == eSketchLength && nLevel > 1) || (nMeasure == eSketchRelativeLength && nLevel == 1))
    {
        // Written out as zero, because the template may bring a length of its own that would add
        // to the one in use.
        SetCurveValue(pCurve, 0.0f);
        return;
    }
    SetCurveValue(pCurve, nMeasure == eSketchDroop ? sLevel.m_fDroop : sLevel.m_afMaxima[size_t(nMeasure)]);
    // One curve per ancestor level, the ground included: a trunk needs one, a branch on a trunk
    // two.
    pCurve->EnsureParentCurveCount(nLevel);
    if (nMeasure == eSketchDroop)
    {
        // The force curve can be switched off in the template, and the droop would then have no
        // effect.
        if (!pCurve->m_bEnabled)
        {
            pCurve->m_bEnabled = 1;
            pCurve->NotifyChanged();
        }
        // The profile curve may not exist yet; it has to be made before it is dereferenced.
        pCurve->EnsureProfileCurve();
        SetCurvePoints(*pCurve->m_pProfileCurve, sLevel.m_vDroopProfile);
    }
    else if (nMeasure == eSketchWiggleAmplitude)
    {
        pCurve->EnsureProfileCurve();
        SetCurvePoints(*pCurve->m_pProfileCurve, sLevel.m_vWiggleProfile);
    }
    // Bounded by the level, the samples gathered and the curves present, as either list may be
    // shorter than the level asks for.
    for (int i = 0;
         i < nLevel && i < int(sLevel.m_vSamples.size()) && i < int(pCurve->m_vParentCurves.size()); ++i)
    {
        const TSketchCurve& vSamples = sLevel.m_vSamples[size_t(i)][size_t(nMeasure)];
        // Only a full set of seven points replaces a curve; otherwise the template's curve stays.
        if (!vSamples.empty() && int(vSamples.size()) == c_nCurvePoints)
            SetCurvePoints(pCurve->m_vParentCurves[size_t(i)], vSamples);
    }
    // SetCurveValue notifies only when the number changes, so the curves replaced here need a
    // notification of their own.
    pCurve->NotifyChanged();
}
