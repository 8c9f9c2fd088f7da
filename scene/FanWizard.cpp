// The wind wizard of the wind object: its run (dialog, undo steps, preset, switch-on, conditions), the
// tree measure, the legacy-family presets with their shared weight and leaf steps, and the profile
// curves those presets write.

#include "scene/Fan.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "model/tree/WindState.h"
#include "widgets/NoWheelComboBox.h"
#include "widgets/WindWizardDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace
{
// A control point as the presets list it: position, tangent direction, handle length.
struct SWizardPoint
{
    float x, y, tx, ty, w;
};
using TWizardPoints = std::initializer_list<SWizardPoint>;

// Points are added in list order, and the lists in this file run with rising x from 0 to 1, so a
// new list should keep that order.
EyeBezierSpline WizardCurve(TWizardPoints lPoints)
{
    EyeBezierSpline cCurve;
    for (const SWizardPoint& p : lPoints)
        cCurve.AddControlPoint(EyeVec2(p.x, p.y), EyeVec2(p.tx, p.ty), p.w);
    return cCurve;
}

// Returns the preset as a spline value, so that it can be handed to WriteCurvePoints just like a
// curve built from a point list.
EyeBezierSpline PresetCurve(int nPreset)
{
    EyeBezierSpline cCurve;
    cCurve.SetPreset(nPreset);
    return cCurve;
}

// Curve presets of EyeBezierSpline::SetPreset the wizard uses.
constexpr int c_nLinearGrowth = 4;
constexpr int c_nExpGrowth = 6;

// Replaces the points of the property's profile curve (created when missing). Does not notify.
void WriteCurvePoints(CSplineProperty* pCurve, const EyeBezierSpline& cCurve)
{
    // The null test lets callers wrap this writer straight around a property lookup: a name that
    // finds no curve simply writes nothing.
    if (pCurve != nullptr)
        pCurve->GetProfileSpline() = cCurve;
}

// Climbs to 1 at x = 0.3 and falls back to 0.2 at the end. The grass leaves and the second leaf
// group share it for their tumble or twitch amounts.
const TWizardPoints c_lBump = {{0, 0, 1, 0, 0.15f}, {0.3f, 1, 1, 0, 0.2f}, {1, 0.2f, 1, 0, 0.4f}};
// Stays at 0 for the first quarter and then climbs to 1, so the start of a branch gets no weight.
// Shade tree and ornamental use it as their wind weight.
const TWizardPoints c_lRamp = {{0, 0, 0, 0, 0}, {0.25f, 0, 1, 0.02f, 0.19f}, {1, 1, 1, 0.75f, 0.25f}};

// The wind weight curve of a generator: the curve property at the template node's wizard curve record.
CSplineProperty* WindWeightCurve(CGenerator* pGenerator)
{
    CNode* pTemplate = pGenerator != nullptr ? pGenerator->GetTemplateNode() : nullptr;
    if (pTemplate == nullptr)
        return nullptr;
    // The template only supplies the index of the curve. A negative index means it has none, and
    // must be caught here because the cast to unsigned below would turn -1 into 4294967295.
    const int32_t nRecord = pTemplate->GetWindWizardCurveRecord();
    if (nRecord < 0)
        return nullptr;
    // The property itself is taken from the generator, not from the template, so a write through
    // the result changes this generator's own curve.
    EyeProperty* pProperty = pGenerator->GetPropertyByIndex(static_cast<uint32_t>(nRecord));
    // The kind is checked before the static_cast, which does no check of its own; a property of
    // another kind counts as no curve.
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}

// A null generator or one without a template node counts as not branch-like. The plain signature
// lets count_if take the function as its predicate.
bool IsBranchLike(CGenerator* pGenerator)
{
    CNode* pTemplate = pGenerator != nullptr ? pGenerator->GetTemplateNode() : nullptr;
    return pTemplate != nullptr && pTemplate->HasWindWizardOption();
}

// Goes through HasGeneratorWindChoice because that method points the template at the generator
// before asking. The rows of the dialog and the leaf step both filter with this test, which keeps
// their numbering equal.
bool IsLeafLike(CGenerator* pGenerator)
{
    return CFan::HasGeneratorWindChoice(pGenerator);
}

// A node is longer than 0.15 times its parent node; nodes without a parent node do not count.
bool IsLongAgainstParent(CNode* pNode)
{
    // The parent is a general display object and need not be a node, so its kind is tested before
    // the cast.
    EyeDisplayObject* pParent = pNode->GetParent();
    if (pParent == nullptr || !pParent->IsNode())
        return false;
    // With a parent of length 10 a node of length 2 is long, and one of length 1 is not.
    return pNode->GetLength() > 0.15f * static_cast<CNode*>(pParent)->GetLength();
}

// Only a box that reaches under z = 0 counts; one that just touches the ground plane does not.
bool DipsBelowGround(CNode* pNode)
{
    return pNode->GetBoundingBox().vMin.z < 0.0f;
}

// One member of the legacy preset family: the numbers that differ between the model choices.
struct SLegacyMember
{
    float a;          // weight of sqrt(S) in the blended scale k
    // A value other than 0 also multiplies the distances of level 1 and level 2 by q; with 0 they
    // depend on k alone.
    int nHeightRatio; // 0: q = 1, 1: q = S / H, 2: q = (S / H + 1) / 2
    float fStrengthResponse, fDirectionResponse;
    bool bAnchor; // palm and fern move the wind anchor
    float fAnchorOffset, fAnchorScale;
    bool bGlobal;
    float fHeightExponent;
    float fGlobalDistance; // times sqrt(H)
    bool bGlobalExpGrowth; // the global distance curve is "Exp growth" instead of the branch profile
    float fGlobalFrequency, fGlobalAdherence;
    int nLevel1Style;
    float fLevel1Distance;    // times k (and q where the member uses it)
    // A letter picks one of the point lists below; any other value falls through to the shared
    // profile. The level 1 frequency letter works the same way.
    char cLevel1DistanceList; // 0: branch distance profile, 'A' or 'G'
    float fLevel1Frequency;
    char cLevel1FrequencyList; // 0: branch frequency profile, 'B', or 'L' ("Linear growth")
    bool bLevel1WhipAndTurbulence;
    float fLevel1Adherence; // negative: the fern's choice by leaf description
    int nLevel2Style;
    float fLevel2Distance;
    bool bLevel2Lists; // lists C and D for the level 2 distance and frequency curves
    float fLevel2Frequency;
    bool bLevel2WhipAndTurbulence;
    float fLevel2Adherence;
    bool bFrondRipple;
    // Written to the style property before the member's other values, because applying a style
    // changes settings that those values then overwrite.
    int nPresetStyle;
};

// Indexed directly by the model choice, so the rows must stay in the order of the dialog's model
// constants. The values are matched to the fields by position: a new field needs a value at the
// same place in each row.
const SLegacyMember c_asLegacyMembers[7] = {
    // shade tree
    {0.7f,  1, 14,   14, false, 0,    0, true,  1.5f,  0.25f, false, 0.75f, 0.2f,  1,
     0.55f, 0, 1.5f, 0,  false, 0.1f, 1, 0.25f, false, 2.0f,  false, 0.0f,  false, 256},
    // tall pine
    {0.9f,  0, 6,     6, false, 0,    0, true,  1.75f, 0.45f, false, 0.6f, 0.075f, 1,
     0.55f, 0, 1.75f, 0, false, 0.1f, 1, 0.25f, false, 2.25f, false, 0.0f, false,  256},
    // ornamental
    {0.8f,  2, 8,     6, false, 0,    0, true,  1.25f, 0.25f, false, 0.75f, 0.1f,  1,
     1.25f, 0, 1.75f, 0, false, 0.1f, 1, 0.75f, false, 2.35f, false, 0.0f,  false, 256},
    // palm
    {0.8f,  0,   10,   6,   true, -0.25f, 1.15f, true,   1.5f, 0.1f, true, 1.25f, 0.1f, 3,
     0.75f, 'A', 2.5f, 'B', true, 0.3f,   2,     0.125f, true, 5.0f, true, 0.2f,  true, 8},
    // bush
    {0.7f,  0, 6,    6, false, 0,    0, true,  2.0f,  0.25f, false, 0.75f, 0.2f,  1,
     0.03f, 0, 1.5f, 0, false, 0.1f, 1, 0.25f, false, 2.0f,  false, 0.0f,  false, 256},
    // grass
    {0.8f, 0,   4,    4,   false, 0,     0, false, 1.65f, 0.0f,  false, 0.0f, 0.15f, 2,
     0.1f, 'G', 7.0f, 'L', true,  0.45f, 0, 0.25f, false, 2.35f, false, 0.0f, false, 8},
    // fern
    {0.8f,  0,   10,   6,   true, 0.5f,  1.15f, true,   1.5f, 0.06f, true, 1.25f, 0.1f, 3,
     0.75f, 'A', 3.0f, 'B', true, -1.0f, 2,     0.125f, true, 5.0f,  true, 0.2f,  true, 8},
};

const TWizardPoints c_lListA = {
    {0, 0, 1, 0.04f, 0.17f}, {0.35f, 0.55f, 0.99f, 0.11f, 0.17f}, {1, 0.25f, 0.2f, -0.98f, 1.5f}};
// Palm and fern level 1 frequency: climbs from 0 through the middle point to 1 at the end.
const TWizardPoints c_lListB = {
    {0, 0, 1, 0, 0.08f}, {0.41f, 0.41f, 1, 0.02f, 0.31f}, {1, 1, 1, -0.04f, 0.29f}};
// Palm and fern level 2 distance. It and the next list both climb from 0 to 1 with a steep start
// and differ only in their tangents and handles.
const TWizardPoints c_lListC = {{0, 0, 0.4f, 0.92f, 0.59f}, {1, 1, 0.88f, 0.47f, 0.7f}};
const TWizardPoints c_lListD = {{0, 0, 0.27f, 0.96f, 0.65f}, {1, 1, 0.99f, 0.14f, 0.72f}};
// Grass level 1 distance, which ends at 0.44 instead of 1.
const TWizardPoints c_lListG = {{0, 0, 1, 0.09f, 0.09f}, {1, 0.44f, 0.24f, -0.97f, 1.48f}};
// Ripple distance and frequency of palm and fern fronds whose leaves are modeled individually.
const TWizardPoints c_lListE = {{0, 0, 1, 0.02f, 0.34f}, {1, 1, 1, 0.09f, 0.43f}};
} // namespace

// ---------------------------------------------------------------------------------------------
// The run

std::vector<CGenerator*> CFan::AddWindWizardLeafRows(CWindWizardDialog& rDialog)
{
    std::vector<CGenerator*> vLeafGenerators;
    if (m_pModel == nullptr)
        return vLeafGenerators;
    // The row number is the position among the leaf-like generators, not among all generators.
    // SetLegacyWizardLeafMotion counts rows again in the same way, so the filter and the order
    // must match there.
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
        if (IsLeafLike(pGenerator))
        {
            rDialog.AddLeafRow(QString::fromStdString(pGenerator->GetName()));
            vLeafGenerators.push_back(pGenerator);
        }
    return vLeafGenerators;
}

namespace
{
const char* const c_szLumberyardHint =
    "For vertex color wind, simply check the \"Wind:Apply\" property on the branch levels where branch "
    "bending should apply. Use the windcurves to adjust how wind motion is distributed across the "
    "geometry.\n\nCustom vertex colors can be computed by enabling \"Compute Flags:Vertex color\" on the "
    "'Tree' generator and using each generator's vertex color properties.";

// The program's main window: the application itself, else a top-level window of that class; null
// where there is none (tests without one).
QWidget* MainWindowWidget()
{
    // The cast of a null application pointer gives null, so the search moves on to the top-level
    // windows. The class is tested by name, which needs no header of the window class here.
    if (QWidget* pApplication = dynamic_cast<QWidget*>(g_pSysApp);
        pApplication != nullptr && pApplication->inherits("MainWindow"))
        return pApplication;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (pWidget->inherits("MainWindow"))
            return pWidget;
    return nullptr;
}
} // namespace

void CFan::RunWindWizard()
{
    // This mode has no presets to apply: the run shows the hint and ends before a dialog, an undo
    // step or a change is made.
    if (GetMode() == eModeLumberyard)
    {
        // A batch run never waits for a click: the hint goes to the output instead.
        if (g_pSysApp != nullptr && g_pSysApp->IsBatchMode())
            EyePrintf(g_pSysApp, "%s\n", c_szLumberyardHint);
        else
            QMessageBox::information(MainWindowWidget(), "Wind Wizard", c_szLumberyardHint, QMessageBox::Ok);
        return;
    }
    CWindWizardDialog cDialog(nullptr);
    const bool bVisualEffects = GetMode() == eModeVisualEffects;
    // The question about individual leaves is hidden for visual effects, label and field together.
    cDialog.GetForm()->m_pwIndividualLabel->setVisible(!bVisualEffects);
    cDialog.GetForm()->m_pwIndividualLeaves->setVisible(!bVisualEffects);
    // The rows must exist before the dialog opens, since the user answers them there.
    AddWindWizardLeafRows(cDialog);
    // Cancelling leaves no trace, because undo steps and changes only start in
    // ApplyWindWizardChoices.
    if (cDialog.exec() != QDialog::Accepted)
        return;
    ApplyWindWizardChoices(cDialog);
}

// Takes a dialog that already holds its answers and never opens it, so the choices can be applied
// without user input. The order matters: undo steps first, then resets, the preset, the switch and
// the conditions.
void CFan::ApplyWindWizardChoices(CWindWizardDialog& rDialog)
{
    const int nMode = GetMode();
    if (g_pSysApp != nullptr)
    {
        // The undo steps come before the first write, so that they hold the state from before the
        // run. Generators are included because the weight and leaf steps change their options and
        // curves as well as the wind object.
        if (m_pModel != nullptr)
            for (CGenerator* pGenerator : m_pModel->m_vGenerators)
                g_pSysApp->AddUndo(pGenerator, c_szWindWizardUndoName, false);
        // The run switches the wind on: its step keeps the switch, so that one undo turns it back.
        m_bUndoKeepsSwitch = true;
        g_pSysApp->AddUndo(this, c_szWindWizardUndoName, false);
        // The flag covers just the one AddUndo call above; left set, it would also affect later
        // undo steps of this object.
        m_bUndoKeepsSwitch = false;
    }

    if (nMode == eModeVisualEffects)
    {
        // Each name is joined to the prefix, for example "VFX Branch Motion:Scalars:Bend". Setting
        // the scalars to 1 and clearing the disable flags keeps earlier adjustments from
        // distorting the preset that follows. Names that are not found are skipped.
        for (const char* szScalar :
             {"Frequency", "Bend", "Turbulence", "Flexibility", "Independence", "Chaos"})
            if (EyeProperty* pScalar = Find(std::string("VFX Branch Motion:Scalars:") + szScalar))
                pScalar->SetReal(1.0);
        if (EyeProperty* pDisable = Find("VFX Branch Motion:Shared:Disable"))
            pDisable->SetBool(false);
        if (EyeProperty* pDisable = Find("VFX Branch Motion:Level 1:Disable"))
            pDisable->SetBool(false);
        if (EyeProperty* pChaos = Find("VFX Branch Motion:Shared:Chaos"))
            pChaos->SetReal(1.0);
        if (EyeProperty* pChaos = Find("VFX Branch Motion:Level 1:Chaos"))
            pChaos->SetReal(1.0);
    }

    // The preset of the model choice, by family: visual effects, games, and every other mode legacy.
    // Grass has no games preset.
    using TPreset = void (CFan::*)(CWindWizardDialog&);
    // The row is the family and the column the model choice, in the same order as the legacy
    // member table. A null entry means that the family has no preset for that model.
    static const TPreset c_aapPresets[3][7] = {
        {&CFan::ApplyVfxWizardShadeTree, &CFan::ApplyVfxWizardTallPine, &CFan::ApplyVfxWizardOrnamental,
         &CFan::ApplyVfxWizardPalm, &CFan::ApplyVfxWizardBush, &CFan::ApplyVfxWizardGrass,
         &CFan::ApplyVfxWizardFern},
        {&CFan::ApplyGamesShadeTreePreset, &CFan::ApplyGamesTallPinePreset, &CFan::ApplyGamesOrnamentalPreset,
         &CFan::ApplyGamesPalmPreset, &CFan::ApplyGamesBushPreset, nullptr, &CFan::ApplyGamesFernPreset},
        {&CFan::ApplyLegacyWizardShadeTree, &CFan::ApplyLegacyWizardTallPine,
         &CFan::ApplyLegacyWizardOrnamental, &CFan::ApplyLegacyWizardPalm, &CFan::ApplyLegacyWizardBush,
         &CFan::ApplyLegacyWizardGrass, &CFan::ApplyLegacyWizardFern}};
    const int nModel = rDialog.GetModelChoice();
    // In games mode a model choice of 3 gives row 1, column 3 and so runs ApplyGamesPalmPreset.
    // With choice 5 the entry is null and no preset runs.
    const int nFamily = nMode == eModeVisualEffects ? 0 : (nMode == eModeGames ? 1 : 2);
    // A choice out of range or an empty entry skips only the preset: the wind is still switched on
    // and the conditions are still applied.
    if (nModel >= 0 && nModel <= 6 && c_aapPresets[nFamily][nModel] != nullptr)
        (this->*c_aapPresets[nFamily][nModel])(rDialog);

    if (m_pEnabled != nullptr)
    {
        m_pEnabled->SetBool(true);
        m_pEnabled->Refresh();
    }
    // The conditions go last, on top of whatever the preset wrote, and are applied even when no
    // preset ran.
    ApplyWindPreset(rDialog.GetConditionsChoice());
}

// The option is reached through the template node, which must point at the generator in question
// during the write. The former generator is put back afterwards, so the call leaves the template's
// binding as it found it.
void CFan::SetGeneratorWindOption(CGenerator* pGenerator, bool bOn)
{
    CNode* pTemplate = pGenerator != nullptr ? pGenerator->GetTemplateNode() : nullptr;
    if (pTemplate == nullptr)
        return;
    CGenerator* pPrevious = pTemplate->GetGenerator();
    pTemplate->SetGenerator(pGenerator);
    pTemplate->SetWindWizardOption(bOn);
    pTemplate->SetGenerator(pPrevious);
}

// Uses the same borrowing of the template as SetGeneratorWindOption, but for reading. Without a
// generator or template the answer is no.
bool CFan::HasGeneratorWindChoice(CGenerator* pGenerator)
{
    CNode* pTemplate = pGenerator != nullptr ? pGenerator->GetTemplateNode() : nullptr;
    if (pTemplate == nullptr)
        return false;
    CGenerator* pPrevious = pTemplate->GetGenerator();
    pTemplate->SetGenerator(pGenerator);
    // The answer is kept in a local, since it has to be read while the template still points at
    // this generator.
    const bool bChoice = pTemplate->HasWindWizardChoice();
    pTemplate->SetGenerator(pPrevious);
    return bChoice;
}

// The height is the top of the box above z = 0, not the full extent: a box from -2 to 10 gives 10,
// and one entirely below ground gives 0.
void CFan::MeasureTree(float& rfHeight, float& rfScale)
{
    // Both results get their defaults first, so a caller can use them on each return path, also
    // without a model.
    rfHeight = 0.0f;
    rfScale = 1.0f;
    if (m_pModel == nullptr)
        return;
    const EyeBounds cBox = m_pModel->GetBoundingBox();
    if (cBox.IsValid())
        rfHeight = std::max(cBox.vMax.z, 0.0f);
    // The scale is read only while the model's wind state is in the visual effects mode; in other
    // modes it stays 1.
    if (m_pModel->m_sWindState.m_nMode == c_nWindModeVfx)
    {
        // A scale of 0 is replaced by 1, as the legacy preset would otherwise multiply its level
        // distances down to 0.
        const float fScale = m_pModel->m_sWindState.GetVfxParams().m_afLevelScales[0];
        rfScale = fScale != 0.0f ? fScale : 1.0f;
    }
}

// ---------------------------------------------------------------------------------------------
// Profile writers

void CFan::SetLeafDistanceProfile(CSplineProperty* pCurve)
{
    // Two steps up with a shallow dip between them: 0.32 at a quarter, 0.22 just past the middle
    // and nearly 1 at the end.
    WriteCurvePoints(pCurve, WizardCurve({{0, 0, 1, 0, 0.2f},
                                          {0.25f, 0.32f, 1, 0.06f, 0.11f},
                                          {0.55f, 0.22f, 1, 0.08f, 0.2f},
                                          {1, 0.99f, 1, -0.04f, 0.29f}}));
}

void CFan::SetLeafFrequencyProfile(CSplineProperty* pCurve)
{
    // Peaks at 0.99 before the middle and eases off to 0.77 at the end.
    WriteCurvePoints(pCurve, WizardCurve({{0, 0, 1, -0.01f, 0.15f},
                                          {0.42f, 0.99f, 1, 0.04f, 0.21f},
                                          {1, 0.77f, 1, 0.02f, 0.27f}}));
}

void CFan::SetAdherenceProfile(CSplineProperty* pCurve)
{
    WriteCurvePoints(pCurve, WizardCurve({{0, 0, 1, 0, 0.39f}, {1, 1, 0.99f, 0.14f, 0.72f}}));
}

// Close to the leaf distance profile but not equal: the inner points and the first handle differ
// slightly, so the two cannot be merged without changing the curves.
void CFan::SetBranchDistanceProfile(CSplineProperty* pCurve)
{
    WriteCurvePoints(pCurve, WizardCurve({{0, 0, 1, 0.02f, 0.17f},
                                          {0.26f, 0.3f, 1, 0.06f, 0.11f},
                                          {0.56f, 0.21f, 1, 0.08f, 0.2f},
                                          {1, 0.99f, 1, -0.04f, 0.29f}}));
}

void CFan::SetBranchFrequencyProfile(CSplineProperty* pCurve)
{
    // The middle point lies at 1.01, slightly above 1, so code that reads the curve should not
    // count on values ending at 1.
    WriteCurvePoints(
        pCurve, WizardCurve({{0, 0, 1, 0, 0.16f}, {0.5f, 1.01f, 1, 0, 0.19f}, {1, 0.74f, 1, 0.05f, 0.21f}}));
}

void CFan::SetFrondRippleProfile(CSplineProperty* pCurve)
{
    WriteCurvePoints(pCurve, WizardCurve({{0, 0, 1, -0.1f, 0.04f},
                                          {0.16f, 0.33f, 0.34f, 0.94f, 0.34f},
                                          {1, 1, 0.99f, 0.1f, 0.4f}}));
}

void CFan::SetWhipProfile(CSplineProperty* pCurve)
{
    // Runs the other way from the remaining profiles: full at the start and down to 0.24 at the
    // end.
    WriteCurvePoints(pCurve, WizardCurve({{0, 1, 1, 0.04f, 0.44f}, {1, 0.24f, 1, 0.03f, 0.47f}}));
}

// ---------------------------------------------------------------------------------------------
// Legacy family

void CFan::ApplyLegacyWizardShadeTree(CWindWizardDialog& rDialog)
{
    ApplyLegacyWizardPreset(rDialog, CWindWizardDialog::eModelShadeTree);
}
void CFan::ApplyLegacyWizardTallPine(CWindWizardDialog& rDialog)
{
    ApplyLegacyWizardPreset(rDialog, CWindWizardDialog::eModelTallPine);
}
void CFan::ApplyLegacyWizardOrnamental(CWindWizardDialog& rDialog)
{
    ApplyLegacyWizardPreset(rDialog, CWindWizardDialog::eModelOrnamental);
}
void CFan::ApplyLegacyWizardPalm(CWindWizardDialog& rDialog)
{
    ApplyLegacyWizardPreset(rDialog, CWindWizardDialog::eModelPalm);
}
void CFan::ApplyLegacyWizardBush(CWindWizardDialog& rDialog)
{
    ApplyLegacyWizardPreset(rDialog, CWindWizardDialog::eModelBush);
}
void CFan::ApplyLegacyWizardGrass(CWindWizardDialog& rDialog)
{
    ApplyLegacyWizardPreset(rDialog, CWindWizardDialog::eModelGrass);
}
void CFan::ApplyLegacyWizardFern(CWindWizardDialog& rDialog)
{
    ApplyLegacyWizardPreset(rDialog, CWindWizardDialog::eModelFern);
}

// Works in phases that build on each other: branch weights, a recomputed model, measures taken
// from it, the style switches, the member's own values, the leaf motion and the conditions. A last
// recompute then brings the model up to date with them.
void CFan::ApplyLegacyWizardPreset(CWindWizardDialog& rDialog, int nModel)
{
    // The number indexes the member table, which has seven rows, so anything else ends the preset
    // before a change is made.
    if (nModel < 0 || nModel > 6)
        return;
    const SLegacyMember& m = c_asLegacyMembers[nModel];
    // This and the next setters pass over a name that is not found without a message, so a
    // misspelled property name shows up only as a setting that does not change.
    auto Real = [this](const std::string& strName, float fValue)
    {
        if (EyeProperty* pProperty = Find(strName))
            pProperty->SetReal(fValue);
    };
    auto Int = [this](const std::string& strName, int nValue)
    {
        if (EyeProperty* pProperty = Find(strName))
            pProperty->SetInt(nValue);
    };
    auto Bool = [this](const std::string& strName, bool bValue)
    {
        if (EyeProperty* pProperty = Find(strName))
            pProperty->SetBool(bValue);
    };
    // Sets the value and hands the curve back, so that a profile can be written to it in the same
    // statement. The result is null when the curve is not found, which the profile writers accept.
    auto Value = [this](const std::string& strName, float fValue)
    {
        CSplineProperty* pCurve = FindCurve(strName);
        if (pCurve != nullptr)
            pCurve->SetValue(fValue);
        return pCurve;
    };
    // Notifies only if the curve was off before, and returns it in either case for the profile
    // writers.
    auto SwitchOn = [this](const std::string& strName)
    {
        CSplineProperty* pCurve = FindCurve(strName);
        if (pCurve != nullptr && !pCurve->m_bEnabled)
        {
            pCurve->m_bEnabled = 1;
            pCurve->NotifyChanged();
        }
        return pCurve;
    };

    // Only choice 0 lets the wizard set the weights; with any other choice the branch options and
    // weight curves stay as they are.
    if (rDialog.GetWeightsAndLevelsChoice() == 0)
        SetLegacyWizardBranchWeights(rDialog);
    // The model is computed again before it is measured below, so that the new weights are already
    // part of it.
    if (m_pModel != nullptr)
    {
        m_pModel->MarkAllDirty();
        m_pModel->ComputeModel();
        m_pModel->UpdateWind();
    }

    float H = 0.0f, S = 1.0f;
    MeasureTree(H, S);
    // A height of 0 gives the ratio 1 instead of a division by zero.
    const float fRatio = H != 0.0f ? S / H : 1.0f;
    // With S = 1 and H = 10 the ratio is 0.1: the shade tree gets q = 0.1, the ornamental q = 0.55
    // and the other members q = 1.
    const float q = m.nHeightRatio == 1 ? fRatio : (m.nHeightRatio == 2 ? (fRatio + 1.0f) * 0.5f : 1.0f);
    // Blends the square root of the scale with the scale itself. For a = 0.7 and S = 4 this is 0.7
    // * 2 + 0.3 * 4 = 2.6; for S = 1 it is 1 whatever the member.
    const float k = m.a * std::sqrt(S) + (1.0f - m.a) * S;
    const int nLeafDescription = rDialog.GetLeafDescription();

    // The style the member names sets the legacy switches first, and the update settles that change
    // so that no later update applies the style again; the member's own values below then have the
    // last word (its level 2 style survives, the grass keeps global motion off).
    Int("Presets:Style", m.nPresetStyle);
    ApplyStylePreset();
    ApplyLegacyStyleSwitches();
    Update();

    Real("Settings:Strength response time", m.fStrengthResponse);
    Real("Settings:Direction response time", m.fDirectionResponse);
    Real("Settings:Scalars:Distance", 1.0f);
    Real("Settings:Scalars:Frequency", 1.0f);
    Real("Settings:Scalars:Direction adherence", 1.0f);
    // Members without an anchor shift leave the anchor settings as they were instead of resetting
    // them.
    if (m.bAnchor)
    {
        Real("Settings:Wind Anchor:Vertical offset", m.fAnchorOffset);
        Real("Settings:Wind Anchor:Distance scale", m.fAnchorScale);
    }

    // The grass switches global motion off here, but its global values and curves are still
    // written below.
    Bool("Global Motion:Enabled", m.bGlobal);
    Bool("Global Motion:Preserve shape", true);
    Real("Global Motion:Height exponent", m.fHeightExponent);
    // Grows with the square root of the height: a shade tree of height 16 gets 0.25 * 4 = 1. A
    // height of 0 gives 0.
    CSplineProperty* pGlobalDistance = Value("Global Motion:Distance", m.fGlobalDistance * std::sqrt(H));
    if (m.bGlobalExpGrowth)
        WriteCurvePoints(pGlobalDistance, PresetCurve(c_nExpGrowth));
    else
        SetBranchDistanceProfile(pGlobalDistance);
    SetBranchFrequencyProfile(Value("Global Motion:Frequency", m.fGlobalFrequency));
    SetAdherenceProfile(Value("Global Motion:Direction adherence", m.fGlobalAdherence));

    // Level 1.
    const bool bLevelHeightRatio = m.nHeightRatio != 0;
    Int("Branch Motion:Level 1:Style", m.nLevel1Style);
    // For a shade tree with S = 4 and H = 16, k is 2.6 and q is 0.25, which gives 0.55 * 2.6 *
    // 0.25 = 0.3575.
    CSplineProperty* pDistance =
        Value("Branch Motion:Level 1:Distance", m.fLevel1Distance * k * (bLevelHeightRatio ? q : 1.0f));
    if (m.cLevel1DistanceList == 'A')
        WriteCurvePoints(pDistance, WizardCurve(c_lListA));
    else if (m.cLevel1DistanceList == 'G')
        WriteCurvePoints(pDistance, WizardCurve(c_lListG));
    else
        SetBranchDistanceProfile(pDistance);
    CSplineProperty* pFrequency = Value("Branch Motion:Level 1:Frequency", m.fLevel1Frequency);
    if (m.cLevel1FrequencyList == 'B')
        WriteCurvePoints(pFrequency, WizardCurve(c_lListB));
    else if (m.cLevel1FrequencyList == 'L')
        WriteCurvePoints(pFrequency, PresetCurve(c_nLinearGrowth));
    else
        SetBranchFrequencyProfile(pFrequency);
    // Without this flag nothing is written to whip and turbulence, so they keep the state left by
    // the style switches above.
    if (m.bLevel1WhipAndTurbulence)
    {
        SetWhipProfile(SwitchOn("Branch Motion:Level 1:Whip"));
        Value("Branch Motion:Level 1:Whip", 0.3f);
        SwitchOn("Branch Motion:Level 1:Turbulence");
        Value("Branch Motion:Level 1:Turbulence", 0.7f);
    }
    // The fern's -1 is a marker and never reaches the property: long narrow leaves get 0.3, any
    // other description 0.15.
    const float fLevel1Adherence =
        m.fLevel1Adherence >= 0.0f
            ? m.fLevel1Adherence
            : (nLeafDescription == CWindWizardDialog::eLeavesLongNarrow ? 0.3f : 0.15f);
    SetAdherenceProfile(Value("Branch Motion:Level 1:Direction adherence", fLevel1Adherence));
    // The oscillation style, sway bias and sway frequency are the same for all members, which is
    // why the member table has no fields for them.
    Int("Branch Motion:Level 1:Oscillation style", 1);
    Real("Branch Motion:Level 1:Sway bias", 0.75f);
    Real("Branch Motion:Level 1:Sway freq", 0.3f);

    // Level 2.
    Int("Branch Motion:Level 2:Style", m.nLevel2Style);
    // Scaled like level 1, with the same k and q, so both levels grow together with the tree. The
    // two curve pointers are reused from level 1 and must be assigned before the profile writes.
    pDistance =
        Value("Branch Motion:Level 2:Distance", m.fLevel2Distance * k * (bLevelHeightRatio ? q : 1.0f));
    if (m.bLevel2Lists)
        WriteCurvePoints(pDistance, WizardCurve(c_lListC));
    else
        SetBranchDistanceProfile(pDistance);
    pFrequency = Value("Branch Motion:Level 2:Frequency", m.fLevel2Frequency);
    if (m.bLevel2Lists)
        WriteCurvePoints(pFrequency, WizardCurve(c_lListD));
    else
        SetBranchFrequencyProfile(pFrequency);
    if (m.bLevel2WhipAndTurbulence)
    {
        SwitchOn("Branch Motion:Level 2:Turbulence");
        Value("Branch Motion:Level 2:Turbulence", 0.3f);
        SetWhipProfile(SwitchOn("Branch Motion:Level 2:Whip"));
        Value("Branch Motion:Level 2:Whip", 0.4f);
    }
    SetAdherenceProfile(Value("Branch Motion:Level 2:Direction adherence", m.fLevel2Adherence));
    Int("Branch Motion:Level 2:Oscillation style", 1);
    Real("Branch Motion:Level 2:Sway bias", 0.75f);
    Real("Branch Motion:Level 2:Sway freq", 0.3f);

    // Frond ripple.
    Int("Frond Motion:Ripple:Style", m.bFrondRipple ? 1 : 0);
    // With the ripple off only its style is written; distance, frequency, tile and lighting keep
    // their former values.
    if (m.bFrondRipple)
    {
        if (rDialog.AreLeavesIndividual())
        {
            WriteCurvePoints(Value("Frond Motion:Ripple:Distance", 0.005f * k), WizardCurve(c_lListE));
            WriteCurvePoints(Value("Frond Motion:Ripple:Frequency", 3.0f), WizardCurve(c_lListE));
            Real("Frond Motion:Ripple:Tile", 1.0f);
        }
        else
        {
            // The starting numbers are the palm's. A fern with long narrow leaves changes only the
            // distance factor to 0.05, while other ferns change all three numbers.
            float f = 0.025f, fFrequency = 2.0f, fTile = 3.0f;
            if (nModel == CWindWizardDialog::eModelFern)
            {
                if (nLeafDescription == CWindWizardDialog::eLeavesLongNarrow)
                    f = 0.05f;
                else
                {
                    f = 0.0125f;
                    fFrequency = 3.0f;
                    fTile = 1.0f;
                }
            }
            SetFrondRippleProfile(Value("Frond Motion:Ripple:Frequency", fFrequency));
            Real("Frond Motion:Ripple:Tile", fTile);
            SetBranchFrequencyProfile(Value("Frond Motion:Ripple:Distance", f * k));
        }
        Bool("Frond Motion:Ripple:Adjust lighting", true);
        Real("Frond Motion:Ripple:Lighting scalar", 2.0f);
    }

    // Has to follow the recompute above, because it averages the bounding boxes of the leaf nodes.
    SetLegacyWizardLeafMotion(rDialog);
    ApplyWindPreset(rDialog.GetConditionsChoice());
    // Computed a second time because the leaf step may have changed wind options and weight curves
    // of the generators since the first pass.
    if (m_pModel != nullptr)
    {
        m_pModel->MarkAllDirty();
        m_pModel->ComputeModel();
        m_pModel->UpdateWind();
    }
}

// Decides for each branch-like generator whether wind bends it, and gives some models a new weight
// curve. The decision rests on the branch-like levels below it, the length of its nodes against
// their parents and whether they reach below ground.
void CFan::SetLegacyWizardBranchWeights(CWindWizardDialog& rDialog)
{
    if (m_pModel == nullptr)
        return;
    m_pModel->RefreshRoot();
    const int nModel = rDialog.GetModelChoice();
    const bool bPalmOrFern =
        nModel == CWindWizardDialog::eModelPalm || nModel == CWindWizardDialog::eModelFern;
    // A copy, so that the loop and the size test below work on one fixed list even if the model's
    // own list changes meanwhile.
    const std::vector<CGenerator*> vGenerators = m_pModel->m_vGenerators;
    for (CGenerator* pGenerator : vGenerators)
    {
        if (!IsBranchLike(pGenerator))
            continue;
        std::vector<CGenerator*> vDescendants;
        m_pModel->GetDescendants(pGenerator, vDescendants);
        // Only branch-like descendants count: a branch level that carries nothing but leaves has
        // the count 0.
        const int nDescendants =
            static_cast<int>(std::count_if(vDescendants.begin(), vDescendants.end(), IsBranchLike));
        CSplineProperty* pWeight = WindWeightCurve(pGenerator);
        bool bApply = false;
        // A last branch level bends only if the model has exactly two generators. In a larger
        // model the bending is left to the levels above it.
        if (nDescendants == 0)
            bApply = vGenerators.size() == 2;
        else
        {
            // A single node longer than 0.15 times its parent is enough to select the whole
            // generator.
            for (CNode* pNode : pGenerator->GetNodes())
                if (pNode != nullptr && IsLongAgainstParent(pNode))
                {
                    bApply = true;
                    break;
                }
            std::vector<CGenerator*> vParents;
            m_pModel->GetParents(pGenerator, vParents);
            // A selected level between other levels, with at least two branch-like levels below it
            // and no leaf-like parent, stays selected only for palm and fern. A level without
            // parents is not touched by this rule.
            if (nDescendants > 1 && bApply && !vParents.empty() &&
                std::none_of(vParents.begin(), vParents.end(), IsLeafLike))
                bApply = bPalmOrFern;
            // One node reaching below ground takes the whole generator out again. The fern is
            // exempt, so its low fronds keep their bending.
            if (nModel != CWindWizardDialog::eModelFern)
                for (CNode* pNode : pGenerator->GetNodes())
                {
                    // Ends the search at the first node found below ground, and at once if the
                    // generator was not selected to begin with.
                    if (!bApply)
                        break;
                    if (pNode != nullptr && DipsBelowGround(pNode))
                        bApply = false;
                }
            // A top level with several branch-like levels below it gets linear growth, and a level
            // with exactly one gets exponential growth. A level in the middle with more than one
            // keeps its present curve.
            if (bPalmOrFern)
            {
                if (nDescendants > 1 && vParents.empty())
                    WriteCurvePoints(pWeight, PresetCurve(c_nLinearGrowth));
                else if (nDescendants == 1)
                    WriteCurvePoints(pWeight, PresetCurve(c_nExpGrowth));
            }
        }
        // The curve is written whether or not the generator was selected. Tall pine and bush match
        // neither case and keep the curve they have.
        if (nModel == CWindWizardDialog::eModelGrass)
            WriteCurvePoints(pWeight, PresetCurve(c_nExpGrowth));
        else if (nModel == CWindWizardDialog::eModelShadeTree ||
                 nModel == CWindWizardDialog::eModelOrnamental)
            WriteCurvePoints(pWeight, WizardCurve(c_lRamp));
        // Written for false as well, so a selection left from an earlier run is cleared.
        SetGeneratorWindOption(pGenerator, bApply);
    }
}

// Applies the answer of each leaf row to its generator and collects the mean leaf size along the
// way. The size then scales the ripple distances of the two leaf groups.
void CFan::SetLegacyWizardLeafMotion(CWindWizardDialog& rDialog)
{
    if (m_pModel == nullptr)
        return;
    const bool bIndividual = rDialog.AreLeavesIndividual();
    const int nModel = rDialog.GetModelChoice();
    float fSum = 0.0f;
    int nCount = 0;
    bool bFruit = false, bFlowers = false;
    int nRow = 0;
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
    {
        if (!IsLeafLike(pGenerator))
            continue;
        // The counter moves for each leaf-like generator, also when the choice is then skipped;
        // otherwise the later generators would read the rows of their neighbours.
        const int c = rDialog.GetLeafRowChoice(nRow++);
        // A negative choice means no answer for this row, and the generator is left as it is.
        if (c < 0)
            continue;
        // Choice 0 switches the wind off for this generator and any higher choice switches it on.
        pGenerator->SetWindApply(c >= 1 ? 1u : 0u, bIndividual);
        if (c == CWindWizardDialog::eRowLeaves)
        {
            for (CNode* pNode : pGenerator->GetNodes())
            {
                if (pNode == nullptr || !pNode->IsSelectable(true))
                    continue;
                // Counted before the box is tested, so a node without a valid box enters the mean
                // with size 0: sizes 0.4, 0.2 and one invalid box give 0.2.
                ++nCount;
                const EyeBounds cBox = pNode->GetBoundingBox();
                if (cBox.IsValid())
                {
                    const EyeVec3 vSize = cBox.vMax - cBox.vMin;
                    // The longest edge of the box stands for the size of the leaf, so a box of 0.1
                    // by 0.3 by 0.05 counts as 0.3.
                    fSum += std::max({vSize.x, vSize.y, vSize.z});
                }
            }
            if (nModel == CWindWizardDialog::eModelGrass)
                WriteCurvePoints(WindWeightCurve(pGenerator), PresetCurve(c_nExpGrowth));
        }
        else if (c == CWindWizardDialog::eRowFruit)
            bFruit = true;
        else if (c == CWindWizardDialog::eRowFlowers)
            bFlowers = true;
        else if (c == CWindWizardDialog::eRowStationary)
        {
            // Value 0 takes the weight away without touching the points of the curve.
            if (CSplineProperty* pWeight = WindWeightCurve(pGenerator))
                pWeight->SetValue(0.0f);
        }
    }
    // Without a counted leaf the size is 0 instead of a division by zero, and the ripple distances
    // derived from it become 0 too.
    const float fLeafSize = nCount > 0 ? fSum / static_cast<float>(nCount) : 0.0f;
    // Grass is tested first, so it ignores both the individual leaves answer and the leaf
    // description.
    if (nModel == CWindWizardDialog::eModelGrass)
        SetLegacyLeafMotionGrass(fLeafSize);
    else if (bIndividual)
        SetLegacyLeafMotionModeled(fLeafSize, rDialog.GetLeafDescription());
    else
        SetLegacyLeafMotionCards(fLeafSize, rDialog.GetLeafDescription());
    // The second group is written on each run, whatever the rows say. One fruit row is enough to
    // turn off its flower settings, even when there are flower rows too.
    SetLegacyLeafMotionGroup2(nModel == CWindWizardDialog::eModelPalm, bFlowers && !bFruit,
                              nModel == CWindWizardDialog::eModelFern, fLeafSize);
}

namespace
{
// The legacy leaf-motion group of a number, written through the wind object's properties.
struct SLegacyLeafGroupWriter
{
    // Holds only a reference, so a writer must not outlive the wind object; the callers below
    // create it as a local of one call.
    CFan& rFan;
    int nGroup;

    // Puts the group number in place of the first "%d" and adds the prefix: "Tumble %d:Flip" with
    // group 2 becomes "Leaf Motion:Tumble 2:Flip". A part without the marker is used unchanged.
    std::string Name(const char* szPart) const
    {
        std::string strPart = szPart;
        const size_t nAt = strPart.find("%d");
        if (nAt != std::string::npos)
            strPart.replace(nAt, 2, std::to_string(nGroup));
        return "Leaf Motion:" + strPart;
    }
    EyeProperty* Find(const char* szPart) const { return rFan.FindProperty(Name(szPart)); }
    CSplineProperty* Value(const char* szPart, float fValue) const
    {
        EyeProperty* pProperty = Find(szPart);
        if (pProperty == nullptr)
            return nullptr;
        // A plain number property takes the value too but returns null, so that the profile writer
        // around the call finds no curve and does nothing.
        if (!pProperty->IsSplineProperty())
        {
            pProperty->SetReal(fValue);
            return nullptr;
        }
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
        pCurve->SetValue(fValue);
        return pCurve;
    }
    void Int(const char* szPart, int nValue) const
    {
        if (EyeProperty* pProperty = Find(szPart))
            pProperty->SetInt(nValue);
    }
    void Bool(const char* szPart, bool bValue) const
    {
        if (EyeProperty* pProperty = Find(szPart))
            pProperty->SetBool(bValue);
    }
};
} // namespace

void CFan::SetLegacyLeafMotionCards(float fLeafSize, int nLeafDescription)
{
    // Factors by leaf description: d for the ripple distance, e for the ripple frequency, c for
    // flip and twist, b for the tumble frequency. A description not listed keeps them all at 1.
    float d = 1.0f, e = 1.0f, c = 1.0f, b = 1.0f;
    switch (nLeafDescription)
    {
    case CWindWizardDialog::eLeavesSmall:
        d = 0.5f, e = 0.75f, c = 1.0f, b = 1.0f;
        break;
    case CWindWizardDialog::eLeavesLarge:
    case CWindWizardDialog::eLeavesWideFronds:
    case CWindWizardDialog::eLeavesLongNarrow:
        d = 1.0f, e = 0.55f, c = 1.5f, b = 0.75f;
        break;
    case CWindWizardDialog::eLeavesNeedles:
        d = 0.25f, e = 0.75f, c = 0.65f, b = 0.75f;
        break;
    default:
        break;
    }
    const SLegacyLeafGroupWriter g{*this, 1};
    g.Int("Ripple %d:Style", 1);
    // Small leaves of size 0.4 ripple by 0.4 * 0.15 * 0.5 = 0.03, so the motion stays in
    // proportion to the leaf.
    SetLeafDistanceProfile(g.Value("Ripple %d:Distance", fLeafSize * 0.15f * d));
    SetLeafFrequencyProfile(g.Value("Ripple %d:Frequency", 5.0f * e));
    g.Bool("Tumble %d:Enabled", true);
    // Needles get 12 * 0.65 = 7.8 here, the broad descriptions 12 * 1.5 = 18.
    SetLeafDistanceProfile(g.Value("Tumble %d:Flip", 12.0f * c));
    SetLeafDistanceProfile(g.Value("Tumble %d:Twist", 6.0f * c));
    SetLeafFrequencyProfile(g.Value("Tumble %d:Frequency", 3.0f * b));
    SetAdherenceProfile(g.Value("Tumble %d:Direction Adherence", 0.25f));
    g.Bool("Tumble %d:Twitch:Enabled", true);
    SetLeafDistanceProfile(g.Value("Tumble %d:Twitch:Throw", 20.0f));
    SetLeafFrequencyProfile(g.Value("Tumble %d:Twitch:Frequency", 2.0f));
    g.Value("Tumble %d:Twitch:Sharpness", 0.05f);
    g.Bool("Occlusion %d:Enabled", false);
}

void CFan::SetLegacyLeafMotionModeled(float fLeafSize, int nLeafDescription)
{
    // The letters do not mean the same as for the cards: here c scales the ripple and tumble
    // frequencies and b scales flip and twist. Wide fronds and long narrow leaves are not listed
    // and keep 1.
    float d = 1.0f, c = 1.0f, b = 1.0f;
    switch (nLeafDescription)
    {
    case CWindWizardDialog::eLeavesSmall:
        d = 0.33f;
        break;
    case CWindWizardDialog::eLeavesLarge:
        d = 0.5f, c = 0.5f;
        break;
    case CWindWizardDialog::eLeavesNeedles:
        d = 0.25f, c = 0.75f, b = 0.65f;
        break;
    default:
        break;
    }
    const SLegacyLeafGroupWriter g{*this, 1};
    g.Int("Ripple %d:Style", 1);
    // The base factor is 0.02 against 0.15 for cards, so a modeled leaf ripples far less for its
    // size: 0.4 * 0.02 * 0.33 gives 0.00264 for a small one.
    SetLeafDistanceProfile(g.Value("Ripple %d:Distance", fLeafSize * 0.02f * d));
    SetLeafFrequencyProfile(g.Value("Ripple %d:Frequency", 20.0f * c));
    g.Bool("Tumble %d:Enabled", true);
    SetLeafDistanceProfile(g.Value("Tumble %d:Flip", 20.0f * b));
    SetLeafDistanceProfile(g.Value("Tumble %d:Twist", 20.0f * b));
    SetLeafFrequencyProfile(g.Value("Tumble %d:Frequency", 4.0f * c));
    SetAdherenceProfile(g.Value("Tumble %d:Direction Adherence", 0.75f));
    g.Bool("Tumble %d:Twitch:Enabled", true);
    SetLeafDistanceProfile(g.Value("Tumble %d:Twitch:Throw", 10.0f));
    SetLeafFrequencyProfile(g.Value("Tumble %d:Twitch:Frequency", 0.3f));
    g.Value("Tumble %d:Twitch:Sharpness", 1.0f);
    g.Bool("Occlusion %d:Enabled", false);
}

void CFan::SetLegacyLeafMotionGrass(float fLeafSize)
{
    const SLegacyLeafGroupWriter g{*this, 1};
    g.Int("Ripple %d:Style", 1);
    // The grass writes its own curves instead of the shared leaf profiles, so a change to those
    // profiles does not reach it.
    WriteCurvePoints(g.Value("Ripple %d:Distance", fLeafSize * 0.015f), WizardCurve(c_lBump));
    WriteCurvePoints(g.Value("Ripple %d:Frequency", 12.0f),
                     WizardCurve({{0, 0.08f, 0.99f, 0.16f, 0.51f}, {1, 1, 0.98f, 0.21f, 0.64f}}));
    g.Bool("Tumble %d:Enabled", true);
    // Flip and twist get equal copies of this curve and differ only in their values.
    const EyeBezierSpline cTumble = WizardCurve({{0, 0, 1, 0, 0.15f}, {1, 0.66f, 1, 0, 0.4f}});
    WriteCurvePoints(g.Value("Tumble %d:Flip", 2.5f), cTumble);
    WriteCurvePoints(g.Value("Tumble %d:Twist", 5.0f), cTumble);
    WriteCurvePoints(g.Value("Tumble %d:Frequency", 10.0f), PresetCurve(c_nExpGrowth));
    WriteCurvePoints(g.Value("Tumble %d:Direction Adherence", 0.35f), PresetCurve(c_nExpGrowth));
    g.Bool("Tumble %d:Twitch:Enabled", true);
    WriteCurvePoints(g.Value("Tumble %d:Twitch:Throw", 20.0f), WizardCurve(c_lBump));
    WriteCurvePoints(g.Value("Tumble %d:Twitch:Frequency", 6.0f), PresetCurve(c_nExpGrowth));
    g.Value("Tumble %d:Twitch:Sharpness", 0.1f);
    g.Bool("Occlusion %d:Enabled", false);
}

void CFan::SetLegacyLeafMotionGroup2(bool bPalm, bool bFlowersOnly, bool bFern, float fLeafSize)
{
    const SLegacyLeafGroupWriter g{*this, 2};
    // Only a model with flowers and no fruit gets a ripple in this group; otherwise the style and
    // the distance are both 0, while the tumble below is still written.
    g.Int("Ripple %d:Style", bFlowersOnly ? 1 : 0);
    SetLeafDistanceProfile(g.Value("Ripple %d:Distance", bFlowersOnly ? fLeafSize * 0.2f : 0.0f));
    SetLeafFrequencyProfile(g.Value("Ripple %d:Frequency", 6.0f));
    g.Bool("Tumble %d:Enabled", true);
    float fFlip = 1.0f, fFrequency = bFlowersOnly ? 2.0f : 1.0f;
    // Palm and fern override the flower frequency chosen above. Their flip becomes 10 * 0.15 = 1.5
    // and 10 * 0.05 = 0.5, against 10 for the other models.
    if (bPalm)
        fFlip = 0.15f, fFrequency = 0.5f;
    else if (bFern)
        fFlip = 0.05f, fFrequency = 0.5f;
    WriteCurvePoints(g.Value("Tumble %d:Flip", 10.0f * fFlip), WizardCurve(c_lBump));
    WriteCurvePoints(g.Value("Tumble %d:Twist", 10.0f * fFlip), WizardCurve(c_lBump));
    WriteCurvePoints(g.Value("Tumble %d:Frequency", fFrequency),
                     WizardCurve({{0, 0.14f, 0.97f, 0.23f, 0.5f}, {1, 1, 1, 0.04f, 0.94f}}));
    WriteCurvePoints(g.Value("Tumble %d:Direction Adherence", 0.5f),
                     WizardCurve({{0, 0, 1, 0, 0.52f}, {1, 1, 0.99f, 0.15f, 0.56f}}));
    g.Bool("Tumble %d:Twitch:Enabled", true);
    WriteCurvePoints(g.Value("Tumble %d:Twitch:Throw", 5.0f), WizardCurve(c_lBump));
    WriteCurvePoints(g.Value("Tumble %d:Twitch:Frequency", 0.3f),
                     WizardCurve({{0, 0, 1, 0, 0.5f}, {1, 1, 0.24f, 0.97f, 0.75f}}));
    g.Value("Tumble %d:Twitch:Sharpness", 1.0f);
    // Written as off instead of being left alone, so that an occlusion setting from before the run
    // does not stay active.
    g.Bool("Occlusion %d:Enabled", false);
}
