// The wind wizard's games-family presets: per kind of plant the shared, branch-level and ripple
// motion of the runtime wind, scaled by the tree's height, its largest leaf and the reach of its
// first two branch levels; and the step that decides which generators take branch wind.

#include "scene/Fan.h"
#include "scene/FanWizardFronds.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "widgets/WindWizardDialog.h"

#include <QCheckBox>

#include <algorithm>
#include <cmath>

namespace
{
// Profile preset number that SetGamesShape callers pass to the turbulence and flexibility curves.
constexpr int c_nShapeMax = 1;

// The numbers of one games preset.
struct SGamesMember
{
    // The tangent of each angle times the measured reach gives the sway distance of that level.
    // With a1 = 30 and a reach of 10, t1 is about 5.77.
    float a1, a2; // angles of the level reaches, in degrees
    float T;      // response times
    bool bShared; // shared motion on
    // kB and kO are fractions of the tree height for the shared bend and oscillation; sS is the
    // shared speed and S goes to "Start height %".
    float kB, kO, sS, S;
    // b1 and o1 multiply t1 into the level 1 bend and oscillation. The other four are written
    // unscaled as speed, turbulence, flexibility and independence.
    float b1, o1, s1, u1, f1, i1;
    int nStretch1; // 0: t1, 1: r1, 2: r1 x 0.5
    // Level 2 has no bend or oscillation factors here: those are fixed at half of t2 and the whole
    // of t2.
    float s2, u2, f2, i2;
    bool bStretch2Reach; // x2 is r2 instead of t2
};

// Indexed directly by the wizard's model choice, so the row order must follow that enumeration.
// The empty grass row keeps the row after it at its index. Values are positional, so a new field
// in SGamesMember must be added at the same place in each filled row.
const SGamesMember c_asGamesMembers[7] = {
    {30, 40, 13, true, 0.25f, 0.25f, 0.5f, 0.02f, 0.5f, 1, 1, 0.8f, 0, 1, 0, 3, 0.8f, 0, 1, false},
    {20, 30, 11, true, 0.21f, 0.3f, 1, 0.075f, 0.5f, 1, 1, 0.8f, 0, 1, 0, 3, 0.8f, 0, 1, false},
    {15, 22, 10, true, 0.15f, 0.15f, 1, 0.075f, 0.35f, 1, 1.5f, 0.8f, 0, 1, 0, 4, 0.8f, 0, 1, false},
    {53, 53, 10, true, 0.2f, 0.15f, 3, 0, 0.5f, 1, 5, 1, 0.5f, 2, 1, 8, 1, 0.5f, 3, true},
    {30, 45, 9, true, 0.15f, 0.15f, 2, 0.075f, 0.35f, 1, 1.5f, 0.8f, 0, 1, 0, 4, 0.8f, 0, 1, false},
    {}, // grass: no preset
    {54, 54, 10, false, 0.2f, 0.15f, 3, 0, 1, 0.333f, 6, 1, 0.5f, 2, 2, 8, 1, 0.5f, 3, true},
};

// Accepts null, because it also serves as the counting predicate over ancestor lists.
bool HasBranchWindLevels(CGenerator* pGenerator)
{
    return pGenerator != nullptr && pGenerator->GetTemplateNode() != nullptr &&
           pGenerator->GetTemplateNode()->HasWindWizardOption();
}

} // namespace

using namespace FanWizardFronds;

// The named presets differ only in the model index they hand to ApplyGamesPreset, where the table
// row is picked.
void CFan::ApplyGamesShadeTreePreset(CWindWizardDialog& rDialog)
{
    ApplyGamesPreset(rDialog, CWindWizardDialog::eModelShadeTree);
}
void CFan::ApplyGamesTallPinePreset(CWindWizardDialog& rDialog)
{
    ApplyGamesPreset(rDialog, CWindWizardDialog::eModelTallPine);
}
void CFan::ApplyGamesOrnamentalPreset(CWindWizardDialog& rDialog)
{
    ApplyGamesPreset(rDialog, CWindWizardDialog::eModelOrnamental);
}
void CFan::ApplyGamesPalmPreset(CWindWizardDialog& rDialog)
{
    ApplyGamesPreset(rDialog, CWindWizardDialog::eModelPalm);
}
void CFan::ApplyGamesBushPreset(CWindWizardDialog& rDialog)
{
    ApplyGamesPreset(rDialog, CWindWizardDialog::eModelBush);
}
void CFan::ApplyGamesFernPreset(CWindWizardDialog& rDialog)
{
    ApplyGamesPreset(rDialog, CWindWizardDialog::eModelFern);
}

// Changes the value alone and leaves the profile as it was, which the palm and fern adjustments
// rely on. A name that finds no curve is skipped.
void CFan::SetGamesValue(const std::string& strName, float fValue)
{
    if (CSplineProperty* pCurve = FindCurve(strName))
        pCurve->SetValue(fValue);
}

// Sets the value and replaces the whole profile with a spline built from the four numbers.
void CFan::SetGamesCurve(const std::string& strName, float fValue, float a, float b, float c, float d)
{
    if (CSplineProperty* pCurve = FindCurve(strName))
    {
        pCurve->SetValue(fValue);
        pCurve->GetProfileSpline() = EyeBezierSpline(a, b, c, d);
    }
}

// Like SetGamesCurve, but the profile comes from a numbered preset of the spline.
void CFan::SetGamesShape(const std::string& strName, float fValue, int nShape)
{
    if (CSplineProperty* pCurve = FindCurve(strName))
    {
        pCurve->SetValue(fValue);
        pCurve->GetProfileSpline().SetPreset(nShape);
    }
}

// The order matters: reaches are measured first, since the level distances derive from them, and
// the ripple step needs the same array.
void CFan::ApplyGamesPreset(CWindWizardDialog& rDialog, int nModel)
{
    // Runs before the table is indexed: 0 to 6 are its seven rows, and grass is turned away
    // because its row is all zeros.
    if (nModel < 0 || nModel > 6 || nModel == CWindWizardDialog::eModelGrass || m_pModel == nullptr)
        return;
    const SGamesMember& m = c_asGamesMembers[nModel];
    const bool bPalm = nModel == CWindWizardDialog::eModelPalm;
    const bool bFern = nModel == CWindWizardDialog::eModelFern;
    auto Real = [this](const std::string& strName, float fValue)
    {
        if (EyeProperty* pProperty = Find(strName))
            pProperty->SetReal(fValue);
    };
    auto Bool = [this](const std::string& strName, bool bValue)
    {
        if (EyeProperty* pProperty = Find(strName))
            pProperty->SetBool(bValue);
    };

    // 1. Reaches of the branch levels.
    float afReach[4] = {};
    // Choice 0 decides anew which generators take branch wind and recomputes the model before the
    // level curves are updated, so the reaches reflect the new assignment. Any other choice leaves
    // the assignment alone and only reads the present maxima.
    if (rDialog.GetWeightsAndLevelsChoice() == 0)
    {
        SetGeneratorWindWeightsAndLevels(rDialog);
        m_pModel->UpdateLevelScaleCurves(2, afReach);
    }
    else
        m_pModel->GetMaxValuePerLevel(afReach);
    const float r1 = afReach[0], r2 = afReach[1];

    // 2 to 4.
    Bool("SDK Shared Motion:Enabled", m.bShared);
    Bool("SDK Branch Motion:Level 1:Enabled", true);
    Bool("SDK Branch Motion:Level 2:Enabled", true);
    Bool("SDK Ripple Motion:Enabled", true);
    const float c_fDegrees = 3.14159265f / 180.0f;
    const float t1 = std::tan(m.a1 * c_fDegrees) * r1;
    const float t2 = std::tan(m.a2 * c_fDegrees) * r2;
    if (m_pGamesQuality != nullptr)
        m_pGamesQuality->SetInt(0);
    Real("Settings:Strength response time", m.T);
    Real("Settings:Direction response time", m.T);

    // 5 and 6: shared motion. An empty tree box counts as height 0.
    const EyeBounds cBox = m_pModel->GetBoundingBox();
    // The height is the top of the box above z = 0, not the box's extent. At H = 20 the first
    // table row gives a shared bend and oscillation of 5 each.
    const float H = cBox.IsValid() ? cBox.vMax.z : 0.0f;
    // The shared curves are written even when the row switches shared motion off.
    SetGamesCurve("SDK Shared Motion:Bend", H * m.kB, 0, 0.2f, 1, 0.2f);
    SetGamesCurve("SDK Shared Motion:Oscillation", H * m.kO, 0, 0.5f, 1, 0.3f);
    SetGamesCurve("SDK Shared Motion:Speed", m.sS, 1, 0, 0.75f, 0);
    SetGamesShape("SDK Shared Motion:Turbulence", 1.0f, c_nShapeMax);
    SetGamesShape("SDK Shared Motion:Flexibility", 0.0f, c_nShapeMax);
    Real("SDK Shared Motion:Start height %", m.S);

    // 7: level 1.
    const std::string strLevel1 = "SDK Branch Motion:Level 1:";
    // The fern differs from the other kinds here only in the second spline number, 0.75, for both
    // bend and oscillation.
    SetGamesCurve(strLevel1 + "Bend", t1 * m.b1, 0, bFern ? 0.75f : 0.2f, 1, 0.2f);
    SetGamesCurve(strLevel1 + "Oscillation", t1 * m.o1, 0, bFern ? 0.75f : 0.5f, 1, 0.3f);
    SetGamesCurve(strLevel1 + "Speed", m.s1, 0.2f, 0, 1, 0);
    SetGamesShape(strLevel1 + "Turbulence", m.u1, c_nShapeMax);
    SetGamesShape(strLevel1 + "Flexibility", m.f1, c_nShapeMax);
    Real(strLevel1 + "Independence", m.i1);
    // The palm row has 1 and so takes the full reach r1; the last row has 2 and takes half of it;
    // rows with 0 stop at the sway distance t1.
    Real(strLevel1 + "Stretch limit", m.nStretch1 == 0 ? t1 : (m.nStretch1 == 1 ? r1 : r1 * 0.5f));

    // 8: level 2 from the table (the branch step).
    auto Level2 = [&](float fBend, float fOscillation, float fSpeed, float fTurbulence, float fFlexibility,
                      float fIndependence, float fStretch)
    {
        const std::string strLevel2 = "SDK Branch Motion:Level 2:";
        SetGamesCurve(strLevel2 + "Bend", fBend, 0, 0.2f, 1, 0.2f);
        SetGamesCurve(strLevel2 + "Oscillation", fOscillation, 0, 0.5f, 1, 0.3f);
        SetGamesCurve(strLevel2 + "Speed", fSpeed, 0.4f, 0, 1, 0);
        SetGamesShape(strLevel2 + "Turbulence", fTurbulence, c_nShapeMax);
        SetGamesShape(strLevel2 + "Flexibility", fFlexibility, c_nShapeMax);
        Real(strLevel2 + "Independence", fIndependence);
        Real(strLevel2 + "Stretch limit", fStretch);
    };
    // With t2 = 4 this gives a bend of 2, an oscillation of 4 and, unless the row asks for r2, a
    // stretch limit of 4.
    auto TableLevel2 = [&]() { Level2(t2 * 0.5f, t2, m.s2, m.u2, m.f2, m.i2, m.bStretch2Reach ? r2 : t2); };
    if (!bPalm && !bFern)
    {
        TableLevel2();
        ApplyGamesRipplePreset(rDialog, afReach);
        return;
    }

    // 9 and 10: palm and fern ripple first, then their level 2.
    ApplyGamesRipplePreset(rDialog, afReach);
    // The ripple step has to come before this point: it writes the planar, directional,
    // flexibility and speed curves that are adjusted below, and running it later would overwrite
    // those adjustments.
    const bool bIndividual = rDialog.AreLeavesIndividual();
    if (bIndividual)
        TableLevel2();
    else
    {
        const float L = m_pModel->m_fLeafExtent;
        // Without individual leaves, level 2 is sized by the largest leaf instead of the branch
        // reach. L = 2 gives bend 1, oscillation 2 and stretch limit 0.5.
        Level2(L * 0.5f, L, 8.0f, 1.0f, 1.0f, 2.0f, L * 0.25f);
    }
    CSplineProperty* pPlanar = FindCurve("SDK Ripple Motion:Planar");
    CSplineProperty* pDirectional = FindCurve("SDK Ripple Motion:Directional");
    // A palm with individual leaves keeps the ripple values unchanged.
    if (bFern || !bIndividual)
    {
        for (CSplineProperty* pCurve : {pPlanar, pDirectional})
            if (pCurve != nullptr)
            {
                // Doubles the value the curve holds now, so an amplitude of 0.336 from the ripple
                // step becomes 0.672. A palm keeps the profile set there; a fern gets its own.
                pCurve->SetValue(pCurve->m_fValue * 2.0f);
                if (bFern)
                    pCurve->GetProfileSpline() = EyeBezierSpline(0.0f, 0.5f, 1.0f, 0.2f);
            }
        // Replaces the 0 from the ripple step while keeping its profile shape.
        SetGamesValue("SDK Ripple Motion:Flexibility", 1.0f);
        if (bFern)
            SetGamesValue("SDK Ripple Motion:Speed", 8.0f);
    }
}

void CFan::ApplyGamesRipplePreset(CWindWizardDialog& rDialog, const float afReach[4])
{
    if (EyeProperty* pEnabled = Find("SDK Ripple Motion:Enabled"))
        pEnabled->SetBool(true);
    if (m_pModel == nullptr)
        return;
    // Counts only generators that have a wind choice, so it stays in step with the dialog's leaf
    // rows. If the first generator has no choice, the second reads row 0. The row is used up even
    // when its choice is negative and the generator is skipped.
    int nRow = 0;
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
    {
        if (!HasGeneratorWindChoice(pGenerator))
            continue;
        const int c = rDialog.GetLeafRowChoice(nRow++);
        if (c < 0)
            continue;
        // Fruit and stationary rows share the same apply value, but only stationary ones also get
        // their weight curve set to zero.
        const bool bStill = c == CWindWizardDialog::eRowFruit || c == CWindWizardDialog::eRowStationary;
        pGenerator->SetWindApply(bStill ? 3u : 0u, true);
        if (c == CWindWizardDialog::eRowStationary)
        {
            // The template node names the curve by property index, negative meaning none. The type
            // is checked before the cast because the index alone doesn't prove it is a spline.
            const int32_t nRecord = pGenerator->GetTemplateNode()->GetWindWizardCurveRecord();
            EyeProperty* pWeight =
                nRecord >= 0 ? pGenerator->GetPropertyByIndex(static_cast<uint32_t>(nRecord)) : nullptr;
            if (pWeight != nullptr && pWeight->IsSplineProperty())
                static_cast<CSplineProperty*>(pWeight)->SetValue(0.0f);
        }
    }

    // Fronds take the frond wind defaults, knowing whether their parent is skinned and whether they are
    // wide, flat fronds.
    const bool bWideFronds = rDialog.GetLeafDescription() == 3;
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
    {
        if (!IsFrondGenerator(pGenerator))
            continue;
        std::vector<CGenerator*> vParents;
        m_pModel->GetParents(pGenerator, vParents);
        // The flags ask about the first parent only, so a frond generator without one is left as
        // it is.
        if (vParents.empty() || vParents.front() == nullptr)
            continue;
        // A skinned parent with wide fronds gives 1 | 2 = 3.
        const int32_t nFlags = FrondWindFlags(vParents.front(), bWideFronds);
        WithFrondTemplate(pGenerator, [&](CNode* pTemplate)
                          { pTemplate->ApplyFrondWindMode(pGenerator->GetDerivedProperties(), nFlags); });
    }

    const float L = m_pModel->m_fLeafExtent;
    const float r1 = afReach[0];
    // Weakens the ripple as the leaf grows relative to the level 1 reach. L = 2 and r1 = 10 give f
    // = 0.2 + 0.8 * 0.8 = 0.84 and A = 0.336. A leaf as long as the reach or longer gives 0.2, and
    // a reach of zero gives 1 without dividing.
    const float f = r1 > 0.0f ? 0.2f + 0.8f * std::clamp(1.0f - L / r1, 0.0f, 1.0f) : 1.0f;
    const float A = L * 0.2f * f;
    const int d = rDialog.GetLeafDescription();
    float fSpeed = 0.0f, fIndependence = 0.0f;
    // A description outside 0 to 4 returns before the curves are written, though the generator and
    // frond settings above have already been applied.
    if (d == 0 || d == 2 || d == 4)
        fSpeed = 10.0f, fIndependence = 3.0f;
    else if (d == 1 || d == 3)
        fSpeed = 5.0f, fIndependence = 1.0f;
    else
        return;
    // Planar and directional share one amplitude and differ only in profile.
    SetGamesCurve("SDK Ripple Motion:Planar", A, 0, 0.125f, 1, 0.5f);
    SetGamesCurve("SDK Ripple Motion:Directional", A, 0.125f, 0, 1, 0.5f);
    SetGamesCurve("SDK Ripple Motion:Speed", fSpeed, 0.33f, 0, 1, 0.5f);
    SetGamesShape("SDK Ripple Motion:Flexibility", 0.0f, c_nShapeMax);
    if (EyeProperty* p = Find("SDK Ripple Motion:Independence"))
        p->SetReal(fIndependence);
    if (EyeProperty* p = Find("SDK Ripple Motion:Shimmer"))
        p->SetReal(0.5);
}

void CFan::SetGeneratorWindWeightsAndLevels(CWindWizardDialog& rDialog)
{
    if (m_pModel == nullptr)
        return;
    m_pModel->RefreshRoot();
    const bool bPalm = rDialog.GetModelChoice() == CWindWizardDialog::eModelPalm;
    const bool bIndividual = rDialog.AreLeavesIndividual();
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
    {
        if (!HasBranchWindLevels(pGenerator))
            continue;
        std::vector<CGenerator*> vAncestors, vChildren;
        m_pModel->GetAncestors(pGenerator, vAncestors);
        m_pModel->GetChildren(pGenerator, vChildren);
        // j counts ancestors that can take branch wind themselves; k counts children that are
        // fronds or whose kind avoids break extensions.
        const long j = std::count_if(vAncestors.begin(), vAncestors.end(), HasBranchWindLevels);
        const long k = std::count_if(
            vChildren.begin(), vChildren.end(),
            [](CGenerator* pChild)
            {
                CNode* pNode = pChild != nullptr ? pChild->GetTemplateNode() : nullptr;
                return pNode != nullptr && (pNode->AvoidsBreakExtensions() || pNode->IsFrondKind());
            });
        // One such ancestor is enough. Without one, a palm needs individual leaves and a counted
        // child, and other kinds need a counted child and a level above 1. A level 1 generator
        // carrying only leaves is therefore switched off, while the same one at level 2 is
        // switched on.
        const bool bApply =
            j >= 1 || (bPalm ? (bIndividual && k >= 1) : (k >= 1 && pGenerator->GetLevel() > 1));
        SetGeneratorWindOption(pGenerator, bApply);
    }
    // Frond ribs follow the branch wind only on a palm whose fronds are its leaves.
    const bool bRibWind = bPalm && !bIndividual;
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
        if (IsFrondGenerator(pGenerator))
            WithFrondTemplate(pGenerator, [&](CNode* pTemplate) { pTemplate->SetFrondOption(0, bRibWind); });
    if (m_pModel->m_pRootNode != nullptr)
    {
        // The recompute makes the new options count before the caller reads the level reaches. The
        // second marking leaves everything dirty again after it.
        m_pModel->MarkAllDirty();
        m_pModel->ComputeModel();
        m_pModel->MarkAllDirty();
    }
}
