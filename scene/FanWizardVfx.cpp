// The wind wizard's visual-effects presets: branch curves per kind of plant, the shared branch step
// (which generators take wind) and the shared leaf step (leaf groups, fruit and flowers).

#include "scene/Fan.h"
#include "scene/FanWizardFronds.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "widgets/WindWizardDialog.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{
// Fills the tree's wind settings for one of seven plant models. A choice picks constant curves and
// numbers, which are written into the property records that CFan holds, and the model is then
// recomputed. Branch wind weights come first when the dialog asks for them, then branch curves,
// frond curves, leaf motion and the condition and style presets. The curve tables are built as
// edits of the shade tree's table, so a change there reaches the models that keep the curve in
// question. Property pointers may be null, and the write helpers then skip them.
struct SVfxPoint
{
    // Position, tangent direction and a third number, passed in that order to AddControlPoint. The
    // tangents that are not zero have a length of about 1: 0.9986 and 0.0523 give 1.000.
    float x, y, tx, ty, w;
};
// A curve of up to three points; nCount says how many are used.
struct SVfxCurve
{
    // Must match the number of points filled in, because the write loops stop here and ignore the
    // rest of the array.
    int nCount;
    SVfxPoint aPoints[3];
};

constexpr SVfxCurve Two(SVfxPoint a, SVfxPoint b)
{
    // The third slot is zeroed just to fill the array. With a count of 2 it never reaches a
    // spline.
    return {2, {a, b, {}}};
}
constexpr SVfxCurve Three(SVfxPoint a, SVfxPoint b, SVfxPoint c)
{
    return {3, {a, b, c}};
}

// Curve write: the points replace the profile curve, then Value 1.
void WriteVfxCurve(CSplineProperty* pCurve, const SVfxCurve& rCurve)
{
    // A record whose property was not found holds null, so a preset still writes the curves that
    // do exist.
    if (pCurve == nullptr)
        return;
    // Built fresh for each write, so no control point of the former curve survives next to the new
    // ones.
    EyeBezierSpline cCurve;
    for (int i = 0; i < rCurve.nCount; ++i)
    {
        const SVfxPoint& p = rCurve.aPoints[i];
        cCurve.AddControlPoint(EyeVec2(p.x, p.y), EyeVec2(p.tx, p.ty), p.w);
    }
    pCurve->GetProfileSpline() = cCurve;
    // Any Value set before this call is lost. Code that needs another Value with a curve has to
    // write the two itself, as the fruit and flower step does.
    pCurve->SetValue(1.0f);
}

void WriteVfxReal(EyeProperty* pProperty, float fValue)
{
    if (pProperty != nullptr)
        pProperty->SetReal(fValue);
}

// Bend, frequency, turbulence and flexibility of one branch entry.
struct SVfxBranchCurves
{
    // The tables below are filled by position, so reordering these members would silently swap
    // curves between wind effects.
    SVfxCurve sBend, sFrequency, sTurbulence, sFlexibility;
};
using TVfxBranchTable = std::array<SVfxBranchCurves, 5>;

// The shade tree's branch curves (shared entry, then levels 1 to 4).
const TVfxBranchTable c_sShadeTree = {{
    {Two({0, 0, 0.9999f, 0.0157f, 0.2803f}, {1, 0.0751f, 0.9998f, 0.0206f, 0.4289f}),
     Two({0, 0, 1, 0, 0.05f}, {1, 0.187f, 1, 0, 0.05f}),
     Two({0, 0, 1, 0.0088f, 0.4988f}, {1, 0.1942f, 0.9996f, 0.0283f, 0.4669f}),
     Two({0, 0, 0, 0, 0}, {1, 0.2709f, 0, 0, 0})},
    {Two({0, 0, 0.9999f, 0.0103f, 0.4289f}, {1, 0.0663f, 1, 0, 0.4959f}),
     Two({0, 0, 0.9986f, 0.0523f, 0.2514f}, {1, 0.1672f, 0.9998f, 0.0178f, 0.4931f}),
     Two({0, 0, 0.9986f, 0.052f, 0.1697f}, {1, 0.0988f, 0.9997f, 0.0264f, 0.5018f}),
     Two({0, 0, 0, 0, 0}, {1, 0.2653f, 0, 0, 0})},
    {Two({0, 0, 0, 0, 0}, {1, 0.203f, 1, 0, 0.4959f}),
     Two({0, 0, 0.9992f, 0.0395f, 0.3329f}, {1, 0.273f, 0.9998f, 0.0178f, 0.4931f}),
     Two({0, 0, 0.9986f, 0.052f, 0.1697f}, {1, 0.2927f, 0.9978f, 0.066f, 0.4677f}),
     Two({0, 0, 0, 0, 0}, {1, 0.3527f, 0, 0, 0})},
    {Two({0, 0, 0.9996f, 0.0267f, 0.4961f}, {1, 0.2559f, 1, 0, 0.4959f}),
     Two({0, 0.1147f, 0, 0, 0}, {1, 0.4892f, 0, 0, 0}),
     Two({0, 0, 1, 0.0099f, 0.4435f}, {1, 0.5996f, 1, 0.008f, 0.5513f}),
     Two({0, 0, 0, 0, 0}, {1, 0.3703f, 0, 0, 0})},
    {Two({0, 0, 0.9996f, 0.0267f, 0.4961f}, {1, 0.6615f, 1, 0, 0.4959f}),
     Two({0, 0.1852f, 0, 0, 0}, {1, 0.8147f, 0, 0, 0}),
     Two({0, 0, 1, 0, 0.3065f}, {1, 0.5996f, 1, 0.008f, 0.5513f}),
     Two({0, 0, 0, 0, 0}, {1, 0.3968f, 0, 0, 0})},
}};

// The other members start from the shade tree's curves and change the curves that tell them apart.
TVfxBranchTable TallPineCurves()
{
    // Works on a copy, so the shared table stays as it is for the other models.
    TVfxBranchTable t = c_sShadeTree;
    // Only the end height differs from the shade tree: 0.15 in place of 0.0751, about twice the
    // bend at full strength.
    t[0].sBend = Two({0, 0, 0.9999f, 0.0157f, 0.2803f}, {1, 0.15f, 0.9998f, 0.0206f, 0.4289f});
    // Level 2 ends at 0.3612 in place of 0.273, and its start takes the tangent and weight of the
    // shade tree's level 1 frequency.
    t[2].sFrequency = Two({0, 0, 0.9986f, 0.0523f, 0.2514f}, {1, 0.3612f, 0.9998f, 0.0178f, 0.4931f});
    return t;
}

TVfxBranchTable OrnamentalCurves()
{
    TVfxBranchTable t = c_sShadeTree;
    // The end height goes from 0.0751 to 0.1147, between the shade tree and the tall pine.
    t[0].sBend = Two({0, 0, 0.9999f, 0.0157f, 0.2803f}, {1, 0.1147f, 0.9998f, 0.0206f, 0.4289f});
    // Flexibility of the shared entry ends at 0.7955 where the shade tree has 0.2709. Levels 1 to
    // 4 keep the shade tree's values.
    t[0].sFlexibility = Two({0, 0, 0, 0, 0}, {1, 0.7955f, 0, 0, 0});
    return t;
}

TVfxBranchTable BushCurves()
{
    TVfxBranchTable t = c_sShadeTree;
    t[0].sBend = Two({0, 0, 0, 0, 0}, {1, 0.1721f, 0, 0, 0});
    // Starts at 0.1306, so level 1 has some frequency even at the low end of the curve, unlike the
    // shade tree's, which starts at 0.
    t[1].sFrequency = Two({0, 0.1306f, 0, 0, 0}, {1, 0.2928f, 0.7999f, -0.6002f, 0.4159f});
    // Three points make a hump: turbulence climbs to 0.4004 at two thirds of the range and falls
    // back to 0.2707 at the end.
    t[2].sTurbulence =
        Three({0, 0, 1, 0, 0.5017f}, {0.6661f, 0.4004f, 1, 0, 0.152f}, {1, 0.2707f, 0.9993f, 0.0367f, 0.12f});
    // A flat line at 0 for levels 1 to 4. The shared entry is left out of the loop and keeps the
    // shade tree's flexibility.
    for (int i = 1; i <= 4; ++i)
        t[i].sFlexibility = Two({0, 0, 1, 0, 0}, {1, 0, 1, 0, 0});
    return t;
}

// Both plants share one table apart from frequency and turbulence of level 1, where bFern chooses.
TVfxBranchTable GrassOrFernCurves(bool bFern)
{
    TVfxBranchTable t = c_sShadeTree;
    t[0].sBend = Two({0, 0, 1, 0, 0.45f}, {1, 0.3544f, 1, 0, 0.45f});
    t[0].sFlexibility = Two({0, 0, 1, 0, 0.5f}, {1, 1, 0.2425f, 0.9701f, 0.75f});
    t[1].sBend = Two({0, 0, 1, 0, 0.45f}, {1, 0.8393f, 1, 0, 0.45f});
    // With equal tangents and weights the two plants differ just in end height: 0.8929 for fern
    // and 0.7965 for grass.
    t[1].sFrequency = Two({0, 0, 1, 0, 0.45f}, {1, bFern ? 0.8929f : 0.7965f, 1, 0, 0.45f});
    // Fern turbulence rises steadily to 0.5263. Grass peaks at 0.5428 near the middle and drops to
    // 0.3198.
    t[1].sTurbulence =
        bFern ? Two({0, 0, 1, 0, 0.45f}, {1, 0.5263f, 1, 0, 0.45f})
              : Three({0, 0.0088f, 1, 0, 0.3305f}, {0.5321f, 0.5428f, 0.9999f, -0.0163f, 0.2686f},
                      {1, 0.3198f, 1, 0, 0.2227f});
    // A flat line at 1, the opposite of the bush, which holds the same levels at 0.
    for (int i = 1; i <= 4; ++i)
        t[i].sFlexibility = Two({0, 1, 1, 0, 0}, {1, 1, 1, 0, 0});
    // These three levels get one common shape. ApplyVfxWizardPreset also sets the disable property
    // on them for grass and fern, so level 1 is the one that matters while that switch is on.
    for (int i = 2; i <= 4; ++i)
    {
        t[i].sBend = Two({0, 0.25f, 1, 0, 0.25f}, {1, 1, 1, 0, 0.5f});
        t[i].sFrequency = Two({0, 0.5f, 1, 0, 0.25f}, {1, 1, 1, 0, 0.5f});
        t[i].sTurbulence = Three({0, 0, 1, 0, 0.25f}, {0.5f, 1, 1, 0, 0.25f}, {1, 0.75f, 1, 0, 0.25f});
    }
    return t;
}

// The three frond group curves of a member.
struct SVfxFrondCurves
{
    // Initialised by position in the three constants below: bend, turbulence frequency,
    // turbulence.
    SVfxCurve sBend, sTurbulenceFrequency, sTurbulence;
};
const SVfxFrondCurves c_sPalmFronds = {Two({0, 0, 1, 0, 0.45f}, {1, 0.7418f, 1, 0, 0.45f}),
                                       Two({0, 0.2204f, 1, 0, 0.45f}, {1, 0.6215f, 1, 0, 0.45f}),
                                       Two({0, 0, 1, 0, 0.2431f}, {1, 0.5815f, 1, 0, 0.45f})};
// The bend ends at 0.0071, close to none, against 0.7418 for the palm and 0.2228 for the fern.
const SVfxFrondCurves c_sGrassFronds = {Two({0, 0, 0, 0, 0}, {1, 0.0071f, 1, 0, 0.5f}),
                                        Two({0, 0.2611f, 1, 0, 0.25f}, {1, 0.5798f, 1, 0, 0.5f}),
                                        Two({0, 0, 0, 0, 0}, {1, 0.2365f, 1, 0, 0.5f})};
const SVfxFrondCurves c_sFernFronds = {Two({0, 0, 1, 0, 0.45f}, {1, 0.2228f, 1, 0, 0.45f}),
                                       Two({0, 0.2028f, 1, 0, 0.45f}, {1, 0.6166f, 1, 0, 0.45f}),
                                       Two({0, 0, 1, 0, 0.45f}, {1, 0.1831f, 1, 0, 0.45f})};

// The leaf group curves of one group and description.
struct SVfxLeafCurves
{
    SVfxCurve sBend, sTurbulenceFrequency, sTurbulence;
    // Sits between the curves in the initialisers too, so the number must stay the fourth item of
    // each row.
    float fTurbulenceIndependence;
    SVfxCurve sFlutterFrequency, sFlutter;
};
// The row is the leaf description 0 to 2 from the dialog. Rows 0 and 1 share bend and turbulence
// frequency and differ in turbulence and flutter. Row 2 has a three-point turbulence curve and
// independence 5 in place of 3.
const SVfxLeafCurves c_asLeafGroup1[3] = {
    {Two({0, 0, 1, 0.0084f, 0.528f}, {1, 0.6787f, 0.9997f, 0.0239f, 0.7438f}),
     Two({0, 0.0273f, 0.9994f, 0.0341f, 0.2571f}, {1, 0.2131f, 0.9997f, 0.0248f, 0.3532f}),
     Two({0, 0, 1, 0, 0.45f}, {1, 0.9161f, 1, 0, 0.6387f}), 3.0f,
     Two({0, 0.0886f, 1, 0, 0.05f}, {1, 0.7474f, 0.9999f, 0.0125f, 0.3502f}),
     Two({0, 0, 1, 0, 0.1287f}, {1, 0.2248f, 0.9998f, 0.0187f, 0.7088f})},
    {Two({0, 0, 1, 0.0084f, 0.528f}, {1, 0.6787f, 0.9997f, 0.0239f, 0.7438f}),
     Two({0, 0.0273f, 0.9994f, 0.0341f, 0.2571f}, {1, 0.2131f, 0.9997f, 0.0248f, 0.3532f}),
     Two({0, 0, 1, 0, 0.45f}, {1, 0.7221f, 1, 0, 0.6387f}), 3.0f,
     Two({0, 0.1456f, 1, 0, 0.05f}, {1, 0.5372f, 0.9999f, 0.0125f, 0.3502f}),
     Two({0, 0, 0.9996f, 0.029f, 0.1521f}, {1, 0.141f, 0.9998f, 0.0187f, 0.7088f})},
    {Two({0, 0, 0.9998f, 0.0209f, 0.4232f}, {1, 0.5288f, 0.9997f, 0.0239f, 0.7438f}),
     Two({0, 0.0273f, 0.9994f, 0.0341f, 0.2571f}, {1, 0.1824f, 0.9997f, 0.0248f, 0.3532f}),
     Three({0, 0, 0.9999f, 0.0166f, 0.2657f}, {0.5554f, 0.3447f, 0.9997f, 0.0236f, 0.187f},
           {1, 0.2618f, 0.9992f, 0.0412f, 0.3213f}),
     5.0f, Two({0, 0.1237f, 1, 0, 0.0937f}, {1, 0.5503f, 0.9999f, 0.0125f, 0.3502f}),
     Two({0, 0, 0.999f, 0.045f, 0.1959f}, {1, 0.1234f, 0.9998f, 0.0187f, 0.7088f})},
};
// Rises from 0 to 1. The three small curves here are shared by leaf group 2 and by the fruit and
// flower settings, which keep pointers to them.
constexpr SVfxCurve c_sK1 = Two({0, 0, 1, 0, 0}, {1, 1, 1, 0, 0.5f});
constexpr SVfxCurve c_sK2 = Two({0, 0.5f, 1, 0, 0.25f}, {1, 1, 1, 0, 0.5f});
// Reaches 1 halfway and eases back to 0.75 at the end.
constexpr SVfxCurve c_sK3 = Three({0, 0, 1, 0, 0.05f}, {0.5f, 1, 1, 0, 0.25f}, {1, 0.75f, 1, 0, 0.25f});
// One setting for group 2 whatever the leaf description is. Its bend is a flat line at 1.
const SVfxLeafCurves c_sLeafGroup2 = {
    Two({0, 1, 1, 0, 0}, {1, 1, 1, 0, 0}), c_sK2, c_sK1, 2.0f, c_sK2, c_sK3};

// Start and the Independence values of levels 1 to 4, response time.
struct SVfxMemberValues
{
    // fStart is the independence of the shared branch entry. Level i reads afIndependence[i - 1],
    // as the shared entry has its own field.
    float fResponse, fStart, afIndependence[4];
};
// The row is the model number itself, so the rows must keep the order of the dialog's model
// values, and the count of 7 must agree with the range check in ApplyVfxWizardPreset.
const SVfxMemberValues c_asVfxValues[7] = {
    {14, 0.4f, {2, 2, 2.5f, 3}},  {14, 0.1f, {2, 2, 2.5f, 3}},    {11, 0.0f, {2, 1.5f, 3, 4}},
    {10, 0.05f, {3, 3, 3, 3}},    {10, 0.0f, {1.5f, 2, 2.5f, 4}}, {10, 0.15f, {0.5f, 2, 3, 4}},
    {10, 0.15f, {0.5f, 2, 3, 4}},
};

// Finds the weight curve through an index that the generator's template node supplies. Returns
// null when there is no generator, template, index or spline property, so callers test the result.
CSplineProperty* WindWeightCurveOf(CGenerator* pGenerator)
{
    CNode* pTemplate = pGenerator != nullptr ? pGenerator->GetTemplateNode() : nullptr;
    const int32_t nRecord = pTemplate != nullptr ? pTemplate->GetWindWizardCurveRecord() : -1;
    // A missing template and a template without a curve both arrive as a negative number. Leaving
    // here also keeps -1 from turning into a huge unsigned index in the next call.
    if (nRecord < 0)
        return nullptr;
    EyeProperty* pProperty = pGenerator->GetPropertyByIndex(static_cast<uint32_t>(nRecord));
    // The type is tested before the cast, because a static_cast on another kind of property would
    // give an invalid pointer.
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}

// Accepts null, since it also serves as the predicate over a list of descendants in
// SetVfxWizardBranchWeights.
bool TakesBranchWind(CGenerator* pGenerator)
{
    return pGenerator != nullptr && pGenerator->GetTemplateNode() != nullptr &&
           pGenerator->GetTemplateNode()->HasWindWizardOption();
}
} // namespace

// This and the six methods after it fix the model number and hand over to ApplyVfxWizardPreset,
// where the models' differences are settled.
void CFan::ApplyVfxWizardShadeTree(CWindWizardDialog& rDialog)
{
    ApplyVfxWizardPreset(rDialog, CWindWizardDialog::eModelShadeTree);
}
void CFan::ApplyVfxWizardTallPine(CWindWizardDialog& rDialog)
{
    ApplyVfxWizardPreset(rDialog, CWindWizardDialog::eModelTallPine);
}
void CFan::ApplyVfxWizardOrnamental(CWindWizardDialog& rDialog)
{
    ApplyVfxWizardPreset(rDialog, CWindWizardDialog::eModelOrnamental);
}
void CFan::ApplyVfxWizardPalm(CWindWizardDialog& rDialog)
{
    ApplyVfxWizardPreset(rDialog, CWindWizardDialog::eModelPalm);
}
void CFan::ApplyVfxWizardBush(CWindWizardDialog& rDialog)
{
    ApplyVfxWizardPreset(rDialog, CWindWizardDialog::eModelBush);
}
void CFan::ApplyVfxWizardGrass(CWindWizardDialog& rDialog)
{
    ApplyVfxWizardPreset(rDialog, CWindWizardDialog::eModelGrass);
}
void CFan::ApplyVfxWizardFern(CWindWizardDialog& rDialog)
{
    ApplyVfxWizardPreset(rDialog, CWindWizardDialog::eModelFern);
}

// Runs the whole preset in a fixed order: weights, response times, branch entries, frond group,
// leaf motion, condition and style presets, then a rebuild. The palm has its own branch path
// because its curves depend on where its fronds grow.
void CFan::ApplyVfxWizardPreset(CWindWizardDialog& rDialog, int nModel)
{
    // Protects the lookup in the seven-row value table. A number outside it changes nothing at
    // all.
    if (nModel < 0 || nModel > 6)
        return;
    const SVfxMemberValues& rValues = c_asVfxValues[nModel];
    // With any other choice the generators keep the branch wind options and weight curves they
    // already have.
    if (rDialog.GetWeightsAndLevelsChoice() == 0)
        SetVfxWizardBranchWeights(rDialog);
    // Both response times take the same number, 14 for row 0 for instance.
    WriteVfxReal(Find("Settings:Strength response time"), rValues.fResponse);
    WriteVfxReal(Find("Settings:Direction response time"), rValues.fResponse);

    const bool bGrass = nModel == CWindWizardDialog::eModelGrass;
    const bool bFern = nModel == CWindWizardDialog::eModelFern;
    if (nModel == CWindWizardDialog::eModelPalm)
    {
        // Levels on which a frond generator grows take the frond shape.
        bool abFrondLevel[5] = {};
        // Without a model no level is marked, so levels 1 to 4 take the other shape.
        if (m_pModel != nullptr)
            for (CGenerator* pGenerator : m_pModel->m_vGenerators)
            {
                // A frond generator that has produced no nodes has no level to report and marks
                // nothing.
                if (pGenerator == nullptr || pGenerator->GetNodes().empty() ||
                    pGenerator->GetTypeName() != "Frond")
                    continue;
                // The deepest level among the nodes stands for the generator. If its nodes report
                // 1 and 2, level 2 is marked and level 1 is not.
                int32_t nHighest = 0;
                for (CNode* pNode : pGenerator->GetNodes())
                {
                    if (pNode == nullptr)
                        continue;
                    SBranchWindBlock sBlock;
                    int32_t nLevel = 0;
                    // Called for the level it returns through its last argument. The filled block
                    // is not used.
                    pNode->GetBranchWind(sBlock, 0.0f, 0, nLevel);
                    nHighest = std::max(nHighest, nLevel);
                }
                // Index 0 is the shared entry, not a level, and there are no records past 4, so
                // other results are dropped.
                if (nHighest > 0 && nHighest <= 4)
                    abFrondLevel[nHighest] = true;
            }
        SVfxBranchRecord& rShared = m_asVfxBranches[0];
        WriteVfxCurve(rShared.m_pBend,
                      Two({0, 0, 0.9999f, 0.0157f, 0.2803f}, {1, 0.269f, 0.9998f, 0.0206f, 0.4289f}));
        WriteVfxCurve(rShared.m_pFrequency, Two({0, 0, 0, 0, 0}, {1, 0.5926f, 0.9992f, 0.0408f, 0.3242f}));
        WriteVfxCurve(rShared.m_pTurbulence,
                      Two({0, 0, 1, 0.0088f, 0.4988f}, {1, 0.0663f, 0.9996f, 0.0283f, 0.4669f}));
        WriteVfxCurve(rShared.m_pFlexibility, Two({0, 0, 0, 0, 0}, {1, 0.2929f, 0, 0, 0}));
        // Palm independence is written from literals here and in the loop below. The value table
        // supplies just the response time on this path.
        WriteVfxReal(rShared.m_pIndependence, 0.05f);
        // Curve heights may pass 1 in this table: turbulence ends at 1.0198 and flexibility at
        // 2.3742.
        static const SVfxBranchCurves c_sFrondLevel = {
            Two({0, 0, 0, 0, 0}, {1, 0.979f, 1, 0, 0.4959f}),
            Two({0, 0.216f, 0.9989f, 0.0459f, 0.1901f}, {1, 0.9344f, 0.9998f, 0.0178f, 0.493f}),
            Two({0, 0, 0.9996f, 0.0268f, 0.3299f}, {1, 1.0198f, 0.9978f, 0.066f, 0.4677f}),
            Two({0, 0, 0, 0, 0}, {1, 2.3742f, 1, -0.0067f, 0.6533f})};
        static const SVfxBranchCurves c_sOtherLevel = {
            Two({0, 0, 0.9999f, 0.0103f, 0.4289f}, {1, 0.4278f, 1, 0, 0.4959f}),
            Two({0, 0.1146f, 0.9986f, 0.0523f, 0.2514f}, {1, 0.4582f, 0.9998f, 0.0178f, 0.493f}),
            Two({0, 0, 0.9986f, 0.052f, 0.1697f}, {1, 0.5969f, 0.9997f, 0.0264f, 0.5018f}),
            Two({0, 0, 0, 0, 0}, {1, 1.3366f, 0.9978f, 0.0667f, 0.3305f})};
        for (int i = 1; i <= 4; ++i)
        {
            // Chosen level by level. If fronds grow on level 2, that level gets the frond curves
            // and independence 3.5, while levels 1, 3 and 4 get the other curves and 3.0.
            const SVfxBranchCurves& rShape = abFrondLevel[i] ? c_sFrondLevel : c_sOtherLevel;
            SVfxBranchRecord& rLevel = m_asVfxBranches[i];
            WriteVfxCurve(rLevel.m_pBend, rShape.sBend);
            WriteVfxCurve(rLevel.m_pFrequency, rShape.sFrequency);
            WriteVfxCurve(rLevel.m_pTurbulence, rShape.sTurbulence);
            WriteVfxCurve(rLevel.m_pFlexibility, rShape.sFlexibility);
            WriteVfxReal(rLevel.m_pIndependence, abFrondLevel[i] ? 3.5f : 3.0f);
            // For wide fronds, chaos is set to zero on levels 2 to 4. In other cases this method
            // leaves chaos untouched.
            if (rDialog.GetLeafDescription() == CWindWizardDialog::eLeavesWideFronds && i >= 2)
                WriteVfxReal(rLevel.m_pChaos, 0.0f);
        }
    }
    else
    {
        // The shade tree needs no branch of its own below, as its table is the starting value.
        TVfxBranchTable sCurves = c_sShadeTree;
        if (nModel == CWindWizardDialog::eModelTallPine)
            sCurves = TallPineCurves();
        else if (nModel == CWindWizardDialog::eModelOrnamental)
            sCurves = OrnamentalCurves();
        else if (nModel == CWindWizardDialog::eModelBush)
            sCurves = BushCurves();
        else if (bGrass || bFern)
            sCurves = GrassOrFernCurves(bFern);
        for (int i = 0; i <= 4; ++i)
        {
            SVfxBranchRecord& rEntry = m_asVfxBranches[i];
            WriteVfxCurve(rEntry.m_pBend, sCurves[i].sBend);
            WriteVfxCurve(rEntry.m_pFrequency, sCurves[i].sFrequency);
            WriteVfxCurve(rEntry.m_pTurbulence, sCurves[i].sTurbulence);
            WriteVfxCurve(rEntry.m_pFlexibility, sCurves[i].sFlexibility);
            // Entry 0 takes the start value. Entry 1 reads element 0 of the array, and entry 4
            // reads element 3.
            WriteVfxReal(rEntry.m_pIndependence, i == 0 ? rValues.fStart : rValues.afIndependence[i - 1]);
        }
        // Grass and fern are driven by level 1 alone: the shared entry and levels 2 to 4 are
        // disabled, although their curves were written just above.
        if (bGrass || bFern)
            for (int i : {0, 2, 3, 4})
                if (m_asVfxBranches[i].m_pDisable != nullptr)
                    m_asVfxBranches[i].m_pDisable->SetBool(true);
    }

    // The presets write the first frond group and no other.
    SVfxFrondGroupRecord& rFronds = m_asVfxFrondGroups[0];
    if (nModel == CWindWizardDialog::eModelPalm || bGrass || bFern)
    {
        const SVfxFrondCurves& rShape = nModel == CWindWizardDialog::eModelPalm
                                            ? c_sPalmFronds
                                            : (bGrass ? c_sGrassFronds : c_sFernFronds);
        WriteVfxCurve(rFronds.m_pBend, rShape.sBend);
        WriteVfxCurve(rFronds.m_pTurbulenceFrequency, rShape.sTurbulenceFrequency);
        WriteVfxCurve(rFronds.m_pTurbulence, rShape.sTurbulence);
        WriteVfxReal(rFronds.m_pTurbulenceIndependence, 1.0f);
        // Turbulence flexibility is 1 for grass and 0 for palm and fern. The independence above is
        // 1 for the three of them.
        WriteVfxReal(rFronds.m_pTurbulenceFlexibility, bGrass ? 1.0f : 0.0f);
    }
    else
    {
        // The other models set these curves to Value 0 and a preset shape, so that nothing from an
        // earlier palm, grass or fern preset remains in them.
        for (CSplineProperty* pCurve :
             {rFronds.m_pBend, rFronds.m_pTurbulenceFrequency, rFronds.m_pTurbulence})
            if (pCurve != nullptr)
            {
                pCurve->SetValue(0.0f);
                pCurve->GetProfileSpline().SetPreset(4);
            }
        WriteVfxReal(rFronds.m_pTurbulenceIndependence, 0.0f);
        WriteVfxReal(rFronds.m_pTurbulenceFlexibility, 0.0f);
    }

    // Follows the branch and frond writes, and puts the leaf groups and the generators' own wind
    // settings in place before the condition and style presets run.
    SetVfxWizardLeafMotion(rDialog);
    ApplyWindPreset(rDialog.GetConditionsChoice());
    ApplyStylePreset();
    if (m_pModel != nullptr)
    {
        // The generators and their properties have changed, so the model is marked dirty before it
        // is computed. Wind is updated last, on the computed result.
        m_pModel->MarkAllDirty();
        m_pModel->ComputeModel();
        m_pModel->UpdateWind();
    }
}

// Decides for each generator with a branch wind option whether it takes wind. Outermost generators
// are judged by the model alone, inner ones by node length and position.
void CFan::SetVfxWizardBranchWeights(CWindWizardDialog& rDialog)
{
    if (m_pModel == nullptr)
        return;
    // Comes before the generator list and the descendants are read.
    m_pModel->RefreshRoot();
    const int nModel = rDialog.GetModelChoice();
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
    {
        if (!TakesBranchWind(pGenerator))
            continue;
        std::vector<CGenerator*> vDescendants;
        m_pModel->GetDescendants(pGenerator, vDescendants);
        // Outermost means that no descendant has a branch wind option. Leaves without that option
        // do not count, and a generator with no descendants qualifies.
        const bool bOutermost = std::none_of(vDescendants.begin(), vDescendants.end(), TakesBranchWind);
        bool bApply = false;
        if (bOutermost)
            bApply = nModel == CWindWizardDialog::eModelGrass || nModel == CWindWizardDialog::eModelFern;
        else
        {
            // One node longer than 15 percent of its parent node is enough. With a parent of
            // length 10, a node of 1.6 passes and one of 1.5 does not. Nodes whose parent is not a
            // node are passed over.
            for (CNode* pNode : pGenerator->GetNodes())
            {
                EyeDisplayObject* pParent = pNode != nullptr ? pNode->GetParent() : nullptr;
                if (pParent != nullptr && pParent->IsNode() &&
                    pNode->GetLength() > 0.15f * static_cast<CNode*>(pParent)->GetLength())
                {
                    bApply = true;
                    break;
                }
            }
            // Outside the fern model, a single node reaching below z = 0 cancels the wind for the
            // whole generator, however long its nodes are.
            if (nModel != CWindWizardDialog::eModelFern)
                for (CNode* pNode : pGenerator->GetNodes())
                {
                    // Ends the search once the answer is no, including when the length test had
                    // already failed.
                    if (!bApply)
                        break;
                    if (pNode != nullptr && pNode->GetBoundingBox().vMin.z < 0.0f)
                        bApply = false;
                }
        }
        // Written for a no as well as a yes, which clears an option left on by an earlier run.
        SetGeneratorWindOption(pGenerator, bApply);
        if (bApply)
            if (CSplineProperty* pWeight = WindWeightCurveOf(pGenerator))
            {
                // Restores a standard weight shape at Value 1, replacing any edited curve.
                // Generators that take no wind keep theirs.
                pWeight->GetProfileSpline().SetPreset(4);
                pWeight->SetValue(1.0f);
            }
    }
}

// Assigns each leaf generator to a wind group from its dialog row, then fills the two leaf groups,
// overrides group 2 for fruit or flowers, and finally sets the wind mode of fronds that carry
// children.
void CFan::SetVfxWizardLeafMotion(CWindWizardDialog& rDialog)
{
    bool bFruit = false, bFlowers = false;
    if (m_pModel != nullptr)
    {
        int nRow = 0;
        for (CGenerator* pGenerator : m_pModel->m_vGenerators)
        {
            // Must be passed over before the row number advances: rows count just the generators
            // that have a wind choice, in model order. With A and C eligible and B not, A reads
            // row 0 and C reads row 1.
            if (!HasGeneratorWindChoice(pGenerator))
                continue;
            // The number advances even if the row turns out to hold no choice, so later generators
            // still match their own rows.
            const int c = rDialog.GetLeafRowChoice(nRow++);
            if (c < 0)
                continue;
            // Leaves go to the first group. Fruit, flowers and stationary rows go to the second.
            pGenerator->SetWindApply(c == CWindWizardDialog::eRowLeaves ? 0u : 1u, true);
            if (c == CWindWizardDialog::eRowFruit)
                bFruit = true;
            else if (c == CWindWizardDialog::eRowFlowers)
                bFlowers = true;
            else if (c == CWindWizardDialog::eRowStationary)
                if (CSplineProperty* pWeight = WindWeightCurveOf(pGenerator))
                    pWeight->SetValue(0.0f);
        }
    }

    // Covers the six settings of a group in one place, since group 1 and group 2 take theirs from
    // different tables.
    auto WriteGroup = [](SVfxLeafGroupRecord& rGroup, const SVfxLeafCurves& rCurves)
    {
        WriteVfxCurve(rGroup.m_pBend, rCurves.sBend);
        WriteVfxCurve(rGroup.m_pTurbulenceFrequency, rCurves.sTurbulenceFrequency);
        WriteVfxCurve(rGroup.m_pTurbulence, rCurves.sTurbulence);
        WriteVfxReal(rGroup.m_pTurbulenceIndependence, rCurves.fTurbulenceIndependence);
        WriteVfxCurve(rGroup.m_pFlutterFrequency, rCurves.sFlutterFrequency);
        WriteVfxCurve(rGroup.m_pFlutter, rCurves.sFlutter);
    };
    const int d = rDialog.GetLeafDescription();
    // The table has three rows. Any other description leaves both groups as they were, apart from
    // the fruit and flower step below.
    if (d >= 0 && d <= 2)
    {
        WriteGroup(m_asVfxLeafGroups[0], c_asLeafGroup1[d]);
        WriteGroup(m_asVfxLeafGroups[1], c_sLeafGroup2);
    }

    // Fruit or flowers in group 2: the Value first, then the curve (no Value 1 afterwards).
    if (bFruit || bFlowers)
    {
        struct SValueCurve
        {
            float fValue;
            const SVfxCurve* pCurve;
        };
        // Five entries in the order of apCurves below: bend, turbulence frequency, turbulence,
        // flutter frequency, flutter. Fruit has Value 0 for both flutter entries, while flowers
        // have 1 and 0.5.
        const SValueCurve asFruit[5] = {{0.1f, &c_sK1}, {3, &c_sK1}, {1, &c_sK1}, {0, &c_sK2}, {0, &c_sK3}};
        const SValueCurve asFlowers[5] = {
            {0.1f, &c_sK1}, {0.75f, &c_sK2}, {1, &c_sK1}, {1, &c_sK2}, {0.5f, &c_sK3}};
        // Fruit and flowers share this one group, so when both are present the fruit settings win.
        const SValueCurve* pValues = bFruit ? asFruit : asFlowers;
        SVfxLeafGroupRecord& rGroup = m_asVfxLeafGroups[1];
        CSplineProperty* apCurves[5] = {rGroup.m_pBend, rGroup.m_pTurbulenceFrequency, rGroup.m_pTurbulence,
                                        rGroup.m_pFlutterFrequency, rGroup.m_pFlutter};
        for (int i = 0; i < 5; ++i)
        {
            if (apCurves[i] == nullptr)
                continue;
            // Goes around WriteVfxCurve, whose closing Value 1 would wipe out numbers such as the
            // 3 for the turbulence frequency of fruit.
            apCurves[i]->SetValue(pValues[i].fValue);
            const SVfxCurve& rCurve = *pValues[i].pCurve;
            EyeBezierSpline cCurve;
            for (int j = 0; j < rCurve.nCount; ++j)
                cCurve.AddControlPoint(EyeVec2(rCurve.aPoints[j].x, rCurve.aPoints[j].y),
                                       EyeVec2(rCurve.aPoints[j].tx, rCurve.aPoints[j].ty),
                                       rCurve.aPoints[j].w);
            apCurves[i]->GetProfileSpline() = cCurve;
        }
        // The same number c_sLeafGroup2 gives. It is needed here for descriptions outside 0 to 2,
        // where group 2 was not written above.
        WriteVfxReal(rGroup.m_pTurbulenceIndependence, 2.0f);
    }

    // Fronds with a child generator take the frond wind of this mode, asking their first child whether
    // it is skinned, and whether they are wide, flat fronds.
    if (m_pModel == nullptr)
        return;
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
    {
        if (!FanWizardFronds::IsFrondGenerator(pGenerator))
            continue;
        std::vector<CGenerator*> vChildren;
        m_pModel->GetChildren(pGenerator, vChildren);
        // A frond with no direct children keeps its present wind mode, as there is no child to
        // ask.
        if (vChildren.empty() || vChildren.front() == nullptr)
            continue;
        const int32_t nFlags = FanWizardFronds::FrondWindFlags(vChildren.front(), d == 3);
        // The lambda refers to locals of this loop pass, so it is valid just while the pass lasts.
        FanWizardFronds::WithFrondTemplate(pGenerator, [&](CNode* pTemplate)
                                           { pTemplate->ApplyFrondWindMode(pGenerator->GetDerivedProperties(), nFlags); });
    }
}
