/*
 * Implements the wind object of a tree model: it creates the wind properties, shows the ones that
 * fit the current mode and hands the settings to the model's wind state. The constructor creates
 * the properties, fills in the defaults and then clears m_bConstructing, which holds Compute back
 * until that point. Afterwards OnPropertyChanged runs the command buttons or applies a changed
 * setting, while Compute deals with changes that reach further, such as a new mode, style or
 * quality. m_bApplying silences OnPropertyChanged during a paste. Draw turns the blades by the
 * model's wind strength and paints a small fan over the view.
 */
#include "scene/Fan.h"

#include "assets/MeshTextFile.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "eye/ProgramConstants.h"
#include "eye/ViewState.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/PropertySnapshot.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "scene/CornerWidget.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace
{
// Built-in curve shapes.
constexpr int c_nPresetMax = 1;
constexpr int c_nPresetLinearGrowth = 4;
constexpr int c_nPresetLinearDecay = 5;

// These texts are lookup keys as well as names: the buttons are created under them, and the
// visibility and reaction code compares against them. Change a name here and not at one of its
// uses, or the button loses its reaction.
const char* const c_szCopy = "Wind Commands:Copy";
const char* const c_szPaste = "Wind Commands:Paste";
const char* const c_szResetDefaults = "Wind Commands:Reset to defaults";
const char* const c_szResetWeights = "Wind Commands:Reset wind weights";
const char* const c_szInternalUse = "Wind Commands:Internal use";
const char* const c_szWizard = "Settings:Actions:Wind wizard...";
const char* const c_szAnatomicalWeights = "Main:Actions:Set anatomical weights";
const char* const c_szViewDocs = "Main:Actions:View docs...";

// True when the part occurs anywhere in the text, not just at its start, so "Gusting:" also
// matches a label that carries a longer group path in front of it.
bool Contains(const std::string& strText, const char* szPart)
{
    return strText.find(szPart) != std::string::npos;
}

// A text shorter than the prefix gives false without a separate length test, because compare stops
// at the end of the text and then finds the lengths unequal. An empty prefix matches every text.
bool StartsWith(const std::string& strText, const std::string& strPrefix)
{
    return strText.compare(0, strPrefix.size(), strPrefix) == 0;
}

// One control point of a default curve: position, tangent, tangent length.
struct SCurvePoint
{
    float x, y, tx, ty, w;
};

// The points are added in the order of the list. The lists in this file run from position 0 to
// position 1 with rising positions, and a new one should do the same.
EyeBezierSpline MakeCurve(std::initializer_list<SCurvePoint> lPoints)
{
    EyeBezierSpline cCurve;
    for (const SCurvePoint& p : lPoints)
        cCurve.AddControlPoint(EyeVec2(p.x, p.y), EyeVec2(p.tx, p.ty), p.w);
    return cCurve;
}

// A straight segment from (0, fStart) to (1, fEnd).
EyeBezierSpline MakeStraight(float fStart, float fEnd)
{
    return MakeCurve({{0.0f, fStart, 0.0f, 0.0f, 0.0f}, {1.0f, fEnd, 0.0f, 0.0f, 0.0f}});
}

EyeBezierSpline MakePreset(int nPreset)
{
    EyeBezierSpline cCurve;
    cCurve.SetPreset(nPreset);
    return cCurve;
}

// Value and profile curve of a curve property; a missing property is passed over.
void SetCurve(CSplineProperty* pCurve, float fValue, const EyeBezierSpline& cShape)
{
    if (pCurve == nullptr)
        return;
    // The shape is assigned through the returned reference before the value goes through its
    // setter, so whatever the setter sets off already meets the new shape.
    pCurve->GetProfileSpline() = cShape;
    pCurve->SetValue(fValue);
}

// Writes the two limits and leaves the present value alone. The gust defaults therefore set the
// range first and the value after it.
void SetValueRange(CSplineProperty* pCurve, float fMin, float fMax)
{
    if (pCurve == nullptr)
        return;
    pCurve->m_fValueMin = fMin;
    pCurve->m_fValueMax = fMax;
}

// This helper and the ones for integers and reals pass over a null pointer, so the default and
// preset code can write the result of a lookup by name without testing each one.
void SetBool(EyeProperty* pProperty, bool bValue)
{
    if (pProperty != nullptr)
        pProperty->SetBool(bValue);
}

void SetInt(EyeProperty* pProperty, int32_t nValue)
{
    if (pProperty != nullptr)
        pProperty->SetInt(nValue);
}

void SetReal(EyeProperty* pProperty, double dValue)
{
    if (pProperty != nullptr)
        pProperty->SetReal(dValue);
}

void SetRealWithRange(EyeProperty* pProperty, double dValue, float fMin, float fMax)
{
    if (pProperty == nullptr)
        return;
    // The range goes in before the value, so the value meets the limits meant for it and not those
    // of an earlier mode. The strength, for example, may have had no real upper limit before it
    // returns to 0.25 within 0 to 1.
    pProperty->SetClamp(fMin, fMax);
    pProperty->SetReal(dValue);
}

// The first flag asks for a rebuilt bar and the second for doing it at once. Without an
// application object the request is dropped, so the wind object also works where no property bar
// exists.
void RequestPropertyBarUpdate(bool bRebuild, bool bImmediate)
{
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(bRebuild, bImmediate);
}
} // namespace

// Fills a number into a property name: "Branch Motion:Level %d:Whip" with 2 gives "Branch
// Motion:Level 2:Whip". The format must hold exactly one %d; a name with a bare percent sign, such
// as "SDK Shared Motion:Start height %", has to be used as plain text instead. A result longer
// than 127 characters would be cut off, and the names used here stay far below that.
std::string CFan::Numbered(const char* szFormat, int n)
{
    char szName[128];
    std::snprintf(szName, sizeof(szName), szFormat, n);
    return szName;
}

// The order matters: ResetToDefaults finds the properties by name and passes over the ones it
// cannot find, so run before CreateProperties it would set nothing and report nothing. The model
// may be null; the methods here test it before they use it.
CFan::CFan(CTreeModel* pModel) : m_pModel(pModel)
{
    SetName("Fan");
    CreateProperties();
    CreateTransformProperties(false, true, false);
    ResetToDefaults();
    SetBoundingBox(EyeBounds(EyeVec3(1.0f, 1.0f, 1.0f), EyeVec3(-1.0f, -1.0f, -1.0f)));
    // The defaults are the starting state: nothing counts as changed.
    Update();
    // Up to this line Compute stops after its base class part. Otherwise the freshly written
    // defaults would count as a change of mode and style and would set off the style preset and
    // the marking of the whole model.
    m_bConstructing = false;
    // The model's wind takes the object's mode and settings.
    if (SWindState* pState = GetModelWindState())
        ResetWindState(*pState);
}

CFan::~CFan() = default;

EyeGuid CFan::GetClassGuid() const
{
    // Bytes in memory order: 0a 1d c4 b8 21 49 97 43 bf 9d 19 46 2e e2 24 b0.
    return EyeGuid{0xb8c41d0a, 0x4921, 0x4397, {0xbf, 0x9d, 0x19, 0x46, 0x2e, 0xe2, 0x24, 0xb0}};
}

std::string CFan::GetClassName() const
{
    return "Fan";
}

void CFan::Save(EyeMasterXMLInterface* pXml)
{
    // Only the wizard's step and its redo carry the switch: the redo of another step that holds the
    // wind object leaves the switch as the user set it since.
    const bool bWizardStep = IsRestoringUndo() && g_pSysApp != nullptr &&
                             g_pSysApp->GetRestoringUndoName() == c_szWindWizardUndoName;
    // The switch is created as a property that is not stored, so this record is the one way it
    // gets written here. With neither condition true nothing is written, and Load then keeps the
    // switch as it stands.
    if (pXml != nullptr && m_pEnabled != nullptr && (m_bUndoKeepsSwitch || bWizardStep))
        pXml->WriteBool("Enabled", m_pEnabled->GetBool());
}

// Runs for a model file and for a restored undo step alike. The switch is read in the second case
// alone, while the settings go to the wind state in both.
void CFan::Load(EyeMasterXMLInterface* pXml)
{
    if (pXml != nullptr && m_pEnabled != nullptr && IsRestoringUndo())
    {
        // The present state is the fallback, so an undo record without the entry leaves the wind
        // on or off as it is. The comparison after it avoids writing the property when nothing
        // differs.
        const bool bOn = pXml->ReadBool("Enabled", m_pEnabled->GetBool());
        if (bOn != m_pEnabled->GetBool())
            m_pEnabled->SetBool(bOn);
    }
    if (SWindState* pState = GetModelWindState())
        ApplyToWindState(*pState);
    m_bLoaded = true;
}

void CFan::OnTransformChanged(bool bFromParent)
{
    // The fan's rotation gives the wind its direction, so a changed transform has to reach the
    // wind state in the same way as a changed setting.
    EyeDisplayObject::OnTransformChanged(bFromParent);
    if (SWindState* pState = GetModelWindState())
        ApplyToWindState(*pState);
}

void CFan::Draw(SViewState* pView, bool bPicking)
{
    // Neither a beauty render nor a rendered image shows the fan.
    if (bPicking || (pView != nullptr && (pView->m_bPickRender || pView->m_bLeaveOutSceneObjects)) ||
        (g_pSysApp != nullptr && (g_pSysApp->IsBeautyRender() || g_pSysApp->IsRenderingImage())))
        return;
    // This comes after the early return above, so a request made before a picking pass or an image
    // render stays pending until the next ordinary draw.
    if (m_bApplyAtNextDraw)
    {
        if (SWindState* pState = GetModelWindState())
            ApplyToWindState(*pState);
        m_bApplyAtNextDraw = false;
    }
    // The blades turn before the tests for the gizmo, so a pass that paints no fan still moves the
    // angle on. Several passes in one frame do not speed the fan up, because each call adds just
    // the time since the call before.
    if (pView == nullptr || !pView->m_bNoAnimation)
        TurnBlades(g_pSysApp != nullptr ? g_pSysApp->GetElapsedSeconds() : 0.0f);
    // The gizmo goes over the finished scene once per frame, never into shadows or square captures.
    if (pView == nullptr || pView->m_bShadowRender || pView->m_bOffscreenSquareRender ||
        pView->m_nObjectPass != 1)
        return;
    // The models and the texture are made at the first draw that needs them if InitResources has
    // not run by then. This point needs a current OpenGL context anyway.
    if (!m_bResourcesMade)
        InitResources();
    // The shader program is saved by hand because glPushAttrib does not cover it. The gizmo is
    // drawn with fixed-function lighting and materials, which take effect with program 0 bound.
    GLint nProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    glUseProgram(0);
    glEnable(GL_MULTISAMPLE);
    // With alpha to coverage on, the alpha of the blended gizmo would be turned into a sample
    // mask. Both this switch and the multisample switch come back with the glPopAttrib below.
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    DrawFanGizmo(pView);
    glPopAttrib();
    glUseProgram(static_cast<GLuint>(nProgram));
}

// Loads the two fan models as display lists and the fan's texture from the application data, then
// applies the settings to the wind state. DrawFanGizmo skips a list that is 0 and draws untextured
// when the texture did not load, so missing data costs the picture and nothing else.
void CFan::InitResources()
{
    const std::string strFolder =
        (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".")) +
        "/../app_data/Scene Objects/";
    m_uiFanBodyList = LoadModelDisplayList(strFolder + "Fan.gxh");
    m_uiFanBladesList = LoadModelDisplayList(strFolder + "FanBlades.gxh");
    m_cFanTexture.Load(strFolder + "FanMap.dds", false);
    // Set whether or not the loads succeeded, so Draw does not go back to the disk in each frame
    // for a file it could not read.
    m_bResourcesMade = true;
    if (SWindState* pState = GetModelWindState())
        ApplyToWindState(*pState);
}

void CFan::DrawFanGizmo(SViewState* pView)
{
    if (pView == nullptr)
        return;
    const float fLineWidth = g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
    // The fan's square is one square below the view's top edge, leaving the corner itself to the
    // light's direction widget, which has the same size. With a viewport of 0, 0, 1000, 800 and a
    // line width of 1 the side is 65, the left edge 935 and the bottom 670, so the fan covers 670
    // to 735 in height. A fractional side is cut: a line width of 1.5 gives 97, not 97.5.
    const int a = static_cast<int>(65.0f * fLineWidth);
    const int32_t* r = pView->m_anViewport;
    const int nLeft = r[0] + r[2] - a;
    const int nBottom = r[1] + r[3] - 2 * a;
    m_fGizmoBottom = static_cast<float>(nBottom);

    // Only light 7, white, at the eye.
    BeginCornerWidgetView(pView, nLeft, nBottom, a);
    const float afWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float afNone[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float afHighlight[4] = {0.352f, 0.352f, 0.352f, 1.0f};
    const float afBlades[4] = {0.4f, 0.4f, 0.4f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, afWhite);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, afWhite);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, afNone);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, afHighlight);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 64.0f);
    // With colour material on, the current drawing colour would replace the material colours set
    // above. Culling is off so that both sides of the thin parts show.
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    // The scale by 1.7 below would leave the normals off unit length and falsify the lighting;
    // normalising corrects that.
    glEnable(GL_NORMALIZE);
    // Blended over the scene as the light's widget is, whatever function the drawers before left.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    // The gizmo lies in front of the scene drawn before it.
    glDepthRange(0.0, 0.01);
    // Without a loaded texture the unit is switched off, so that the texture a drawer before left
    // bound does not end up on the fan. The fan then shows in its plain material colours.
    if (m_cFanTexture.IsLoaded())
    {
        glEnable(GL_TEXTURE_2D);
        m_cFanTexture.Bind();
    }
    else
        glDisable(GL_TEXTURE_2D);

    // The corner view looks with the view camera; then the fan's own rotation, the same rotation that
    // gives the wind its direction.
    EyeMatrix4 cRotation;
    cRotation.SetIdentity();
    GetMatrix(cRotation);
    // The gizmo shows the direction and not the place. With the translation kept, a fan object
    // moved in the scene would slide out of its square.
    cRotation.SetTranslation(EyeVec3(0.0f, 0.0f, 0.0f));
    glMultMatrixf(cRotation.Data());

    // Calls issued later act on the vertices first: the model is scaled, then tipped by 90 degrees
    // about X, which takes its Y axis to Z, and then turned by the fan's own rotation.
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    glScalef(1.7f, 1.7f, 1.7f);
    if (m_uiFanBodyList != 0)
        glCallList(m_uiFanBodyList);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, afBlades);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, afBlades);
    // Issued after the body is drawn, so the spin touches the blades alone. It is the innermost
    // step and turns them about the X axis of their own model.
    glRotatef(m_fBladeAngle, 1.0f, 0.0f, 0.0f);
    if (m_uiFanBladesList != 0)
        glCallList(m_uiFanBladesList);

    // This method has pushed neither the matrices nor the attributes; the pops here answer the
    // pushes BeginCornerWidgetView has to make. A return added between that call and this point
    // would leave the stacks out of balance.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    // Puts the full depth range back by hand, so that whatever is drawn next does not land in the
    // nearest hundredth reserved for the gizmo.
    glDepthRange(0.0, 1.0);
}

void CFan::TurnBlades(float t)
{
    if (!IsEnabled())
        return;
    bool bTimeline = false;
    const float fStrength = m_pModel != nullptr ? m_pModel->GetCurrentWindStrength(bTimeline) : 0.0f;
    // The angle is in degrees, 900 per second at strength 1. At strength 0.25 a frame of 1/60
    // second turns the blades by 0.25 * 900 / 60 = 3.75 degrees. Scaling by the elapsed time keeps
    // the speed independent of the frame rate.
    m_fBladeAngle -= fStrength * 900.0f * (t - m_fLastDrawTime);
    m_fLastDrawTime = t;
}

void CFan::SetSelected(bool bSelected)
{
    // The tree window is switched before the base class marks the object, so the selection happens
    // with generator editing already active. Deselecting leaves the mode alone.
    if (bSelected && g_pSysApp != nullptr)
        g_pSysApp->EnterGeneratorEditMode();
    EyeDisplayObject::SetSelected(bSelected);
}

// Selects the generators that have at least one node on the given wind level. They are collected
// first and the selection is changed afterwards, so a level nobody uses leaves the present
// selection as it was and yields a note instead.
void CFan::SelectWindLevel(int nLevel)
{
    std::vector<CGenerator*> vFound;
    if (m_pModel != nullptr)
        for (CGenerator* pGenerator : m_pModel->m_vGenerators)
        {
            if (pGenerator == nullptr)
                continue;
            const std::vector<CNode*>& vNodes = pGenerator->GetNodes();
            // One matching node is enough, since a single generator can have nodes on different
            // levels. Null nodes are passed over, and a generator without nodes does not match.
            if (std::any_of(vNodes.begin(), vNodes.end(),
                            [nLevel](CNode* pNode)
                            { return pNode != nullptr && pNode->GetWindLevel() == nLevel; }))
                vFound.push_back(pGenerator);
        }
    if (vFound.empty())
    {
        const char* szText = "No generators currently use this wind level.";
        // Nobody closes a box in a batch run: the note goes to the console there.
        if (g_pSysApp == nullptr || g_pSysApp->IsBatchMode() ||
            qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
            EyePrintf(g_pSysApp, "%s\n", szText);
        else
            QMessageBox::information(QApplication::activeWindow(), "Wind level selction", szText,
                                     QMessageBox::Ok);
        return;
    }
    // The old selection is cleared before the found generators are added, which makes this a
    // replacement and not an extension. The application hears of it once at the end instead of
    // once per generator.
    if (g_pSysApp != nullptr)
        g_pSysApp->SetAllSelected(false);
    for (CGenerator* pGenerator : vFound)
        pGenerator->SetSelected(true);
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
}

// ---------------------------------------------------------------------------------------------
// Property creation

EyeProperty* CFan::Find(const std::string& strName) const
{
    return FindProperty(strName);
}

// Gives null for a name that does not exist and also for a property that is not a curve, so the
// cast is made on real curve properties alone and callers have a single case to test.
CSplineProperty* CFan::FindCurve(const std::string& strName) const
{
    EyeProperty* pProperty = FindProperty(strName);
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}

EyeProperty* CFan::CreateReal(const std::string& strName)
{
    // The last argument decides whether the property is stored with the model. The switch
    // "Settings:Enabled" is created with false for that reason and does not go through these
    // helpers.
    return CreateProperty(strName, EyeProperty::eReal, true);
}

EyeProperty* CFan::CreateBool(const std::string& strName)
{
    return CreateProperty(strName, EyeProperty::eBoolean, true);
}

EyeProperty* CFan::CreateButton(const std::string& strName)
{
    // A button is a boolean whose change is the event: OnPropertyChanged runs the command by the
    // name and does not look at the value, so both directions of the flip trigger it.
    return CreateProperty(strName, EyeProperty::eBoolean, true);
}

EyeProperty* CFan::CreateChoice(const std::string& strName, const std::vector<std::string>& vNames,
                                const std::vector<int32_t>& vValues)
{
    // Names and values pair up by position, and the integer stored is the value, not the position.
    // In "Settings:Algorithm" the fourth name, "SDK", stands for 4 and the fifth for 2, so entries
    // can be reordered for display without changing what a file means.
    EyeProperty* pProperty = CreateProperty(strName, EyeProperty::eInteger, true);
    if (pProperty != nullptr)
        pProperty->SetChoices(vNames, vValues);
    return pProperty;
}

// bCheck adds an on/off tick to the number, and bCurve then says whether there is a profile curve
// too. Without bCheck the curve is there whatever bCurve says: a distance created with false,
// false has one, while the turbulence created with true, false is a ticked number without a curve.
CSplineProperty* CFan::AddCurveProperty(const std::string& strName, bool bCheck, bool bCurve)
{
    CSplineProperty* pCurve = AddSplineProperty(this, strName);
    if (pCurve == nullptr)
        return nullptr;
    pCurve->m_bUseValue = 1;
    pCurve->m_bUseVariance = 0;
    pCurve->m_bUseParentCurves = 0;
    if (bCheck)
    {
        pCurve->m_bUseEnabled = 1;
        pCurve->m_bUseProfileCurve = bCurve ? 1 : 0;
    }
    else
        pCurve->m_bUseProfileCurve = 1;
    return pCurve;
}

CSplineProperty* CFan::AddGustCurveProperty(const std::string& strName)
{
    CSplineProperty* pCurve = AddSplineProperty(this, strName);
    if (pCurve == nullptr)
        return nullptr;
    // A gust setting is a number with a variance and has no profile curve; the gust getters and
    // setters below read and write these two parts separately.
    pCurve->m_bUseValue = 1;
    pCurve->m_bUseVariance = 1;
    pCurve->m_bUseParentCurves = 0;
    pCurve->m_bUseProfileCurve = 0;
    return pCurve;
}

CSplineProperty* CFan::AddWindCurve(const std::string& strName, bool bUseValue)
{
    CSplineProperty* pCurve = AddCurveProperty(strName, false, false);
    if (pCurve == nullptr)
        return nullptr;
    pCurve->m_bUseProfileCurve = 1;
    // Decides whether the number beside the curve counts. The visual effects curves are created
    // with false and the games curves with true, overriding what AddCurveProperty set above.
    pCurve->SetUseValue(bUseValue);
    pCurve->SetWindCurve(true);
    return pCurve;
}

void CFan::CreateModeProperties()
{
    m_pMode = CreateChoice("Settings:Mode",
                           {"Visual Effects", "Games", "Legacy Tessary / UnrealEngine", "Lumberyard"},
                           {0, 1, 2, 3});
    // The older form of the mode choice. IsPropertyVisible hides it, and UpgradeAlgorithmToMode
    // translates its value, so the numbers have to stay as they are.
    m_pAlgorithm = CreateChoice("Settings:Algorithm",
                                {"UE4", "Tessary", "Lumberyard", "SDK", "Visual Effects"}, {0, 1, 3, 4, 2});
    // The numbers carry an order: IsVisibleInLegacyMode compares the styles from 32 to 256 by size
    // to add settings step by step. The values 1 and 8 stand outside that ladder and have cases of
    // their own.
    m_pStyle = CreateChoice("Presets:Style", {"No wind", "Fastest", "Fast", "Better", "Best", "Palm"},
                            {1, 32, 64, 128, 256, 8});
    CreateButton(c_szWizard);
    CreateButton(c_szAnatomicalWeights);
    CreateButton(c_szViewDocs);
}

void CFan::CreateVfxProperties()
{
    m_pVfxQuality = CreateChoice("Main:Quality", {"Production", "Draft"}, {0, 1});
    for (const char* szScalar : {"Frequency", "Bend", "Turbulence", "Flexibility", "Independence", "Chaos"})
        CreateReal(std::string("VFX Branch Motion:Scalars:") + szScalar);

    // Record 0 is the shared branch motion. It keeps "Twist" in the flexibility slot and "Start"
    // in the independence slot, so the code that handles all five records can treat them alike. It
    // gets no select button, as it belongs to no single level.
    SVfxBranchRecord& rShared = m_asVfxBranches[0];
    rShared.m_pBend = AddWindCurve("VFX Branch Motion:Shared:Bend", false);
    rShared.m_pTurbulence = AddWindCurve("VFX Branch Motion:Shared:Turbulence", false);
    rShared.m_pFrequency = AddWindCurve("VFX Branch Motion:Shared:Frequency", false);
    rShared.m_pFlexibility = AddWindCurve("VFX Branch Motion:Shared:Twist", false);
    rShared.m_pIndependence = CreateReal("VFX Branch Motion:Shared:Start");
    rShared.m_pChaos = CreateReal("VFX Branch Motion:Shared:Chaos");
    rShared.m_pDisable = CreateBool("VFX Branch Motion:Shared:Disable");
    // The level number is the index here, because slot 0 is taken by the shared record. The leaf
    // groups further down have no shared record and sit at the group number minus 1.
    for (int nLevel = 1; nLevel <= 4; ++nLevel)
    {
        SVfxBranchRecord& rLevel = m_asVfxBranches[nLevel];
        rLevel.m_pBend = AddWindCurve(Numbered("VFX Branch Motion:Level %d:Bend", nLevel), false);
        rLevel.m_pTurbulence = AddWindCurve(Numbered("VFX Branch Motion:Level %d:Turbulence", nLevel), false);
        rLevel.m_pFrequency = AddWindCurve(Numbered("VFX Branch Motion:Level %d:Frequency", nLevel), false);
        rLevel.m_pFlexibility =
            AddWindCurve(Numbered("VFX Branch Motion:Level %d:Flexibility", nLevel), false);
        rLevel.m_pIndependence = CreateReal(Numbered("VFX Branch Motion:Level %d:Independence", nLevel));
        rLevel.m_pChaos = CreateReal(Numbered("VFX Branch Motion:Level %d:Chaos", nLevel));
        rLevel.m_pSelect = CreateButton(Numbered("VFX Branch Motion:Level %d:Select", nLevel));
        rLevel.m_pDisable = CreateBool(Numbered("VFX Branch Motion:Level %d:Disable", nLevel));
    }

    for (const char* szScalar : {"Rotation", "Frequency", "Independence"})
        CreateReal(std::string("VFX Leaf Motion:Scalars:") + szScalar);
    for (int nGroup = 1; nGroup <= 2; ++nGroup)
    {
        SVfxLeafGroupRecord& rGroup = m_asVfxLeafGroups[nGroup - 1];
        rGroup.m_pBend = AddWindCurve(Numbered("VFX Leaf Motion:Group %d:Bend", nGroup), false);
        rGroup.m_pTurbulenceFrequency =
            AddWindCurve(Numbered("VFX Leaf Motion:Group %d:Turbulence:Frequency", nGroup), false);
        rGroup.m_pTurbulence =
            AddWindCurve(Numbered("VFX Leaf Motion:Group %d:Turbulence:Amount", nGroup), false);
        rGroup.m_pTurbulenceIndependence =
            CreateReal(Numbered("VFX Leaf Motion:Group %d:Turbulence:Independence", nGroup));
        rGroup.m_pFlutterFrequency =
            AddWindCurve(Numbered("VFX Leaf Motion:Group %d:Flutter:Frequency", nGroup), false);
        rGroup.m_pFlutter = AddWindCurve(Numbered("VFX Leaf Motion:Group %d:Flutter:Amount", nGroup), false);
        rGroup.m_pShimmer = CreateReal(Numbered("VFX Leaf Motion:Group %d:Shimmer", nGroup));
    }

    SVfxFrondGroupRecord& rFronds = m_asVfxFrondGroups[0];
    rFronds.m_pBend = AddWindCurve(Numbered("VFX Frond Motion:Group %d:Bend", 1), false);
    rFronds.m_pTurbulenceFrequency =
        AddWindCurve(Numbered("VFX Frond Motion:Group %d:Turbulence:Frequency", 1), false);
    rFronds.m_pTurbulence = AddWindCurve(Numbered("VFX Frond Motion:Group %d:Turbulence:Amount", 1), false);
    rFronds.m_pTurbulenceIndependence =
        CreateReal(Numbered("VFX Frond Motion:Group %d:Turbulence:Independence", 1));
    rFronds.m_pTurbulenceFlexibility = CreateReal(Numbered("VFX Frond Motion:Group %d:Turbulence:Ripple", 1));
}

void CFan::CreateGamesProperties()
{
    // Its own name: older files held it as a second "Main:Quality" (the reader still sends that record
    // here, FanRegistration.cpp).
    m_pGamesQuality = CreateChoice("Main:Games quality", {"Production", "Draft"}, {0, 1});
    m_pGamesType = CreateChoice("Main:Type", {"Trees", "Grass"}, {0, 1});

    // Creates a games curve whose number counts. With bRange false the maximum passed is ignored
    // and the property keeps the range it was created with, as the ripple's planar, directional
    // and speed curves do.
    auto Curve = [this](const std::string& strName, float fMax, bool bRange)
    {
        CSplineProperty* pCurve = AddWindCurve(strName, true);
        if (bRange)
            SetValueRange(pCurve, 0.0f, fMax);
    };
    auto Real = [this](const std::string& strName, float fMax)
    {
        if (EyeProperty* pProperty = CreateReal(strName))
            pProperty->SetClamp(0.0f, fMax);
    };

    // Each of these groups has an "Enabled" switch at the same path as its settings.
    // IsVisibleInGamesMode builds the switch's name from the group prefix, so the naming pattern
    // must hold for a new group as well.
    CreateBool("SDK Shared Motion:Enabled");
    Curve("SDK Shared Motion:Bend", FLT_MAX, true);
    Curve("SDK Shared Motion:Oscillation", FLT_MAX, true);
    Curve("SDK Shared Motion:Speed", FLT_MAX, true);
    Curve("SDK Shared Motion:Turbulence", 1.0f, true);
    Curve("SDK Shared Motion:Flexibility", FLT_MAX, true);
    Real("SDK Shared Motion:Start height %", 1.0f);
    for (int nLevel = 1; nLevel <= 2; ++nLevel)
    {
        CreateBool(Numbered("SDK Branch Motion:Level %d:Enabled", nLevel));
        Curve(Numbered("SDK Branch Motion:Level %d:Bend", nLevel), FLT_MAX, true);
        Curve(Numbered("SDK Branch Motion:Level %d:Oscillation", nLevel), FLT_MAX, true);
        Curve(Numbered("SDK Branch Motion:Level %d:Speed", nLevel), FLT_MAX, true);
        Curve(Numbered("SDK Branch Motion:Level %d:Turbulence", nLevel), 1.0f, true);
        Curve(Numbered("SDK Branch Motion:Level %d:Flexibility", nLevel), FLT_MAX, true);
        Real(Numbered("SDK Branch Motion:Level %d:Independence", nLevel), FLT_MAX);
        Real(Numbered("SDK Branch Motion:Level %d:Stretch limit", nLevel), FLT_MAX);
    }
    CreateBool("SDK Ripple Motion:Enabled");
    Curve("SDK Ripple Motion:Planar", 0.0f, false);
    Curve("SDK Ripple Motion:Directional", 0.0f, false);
    Curve("SDK Ripple Motion:Speed", 0.0f, false);
    Curve("SDK Ripple Motion:Flexibility", FLT_MAX, true);
    Real("SDK Ripple Motion:Independence", FLT_MAX);
    Real("SDK Ripple Motion:Shimmer", FLT_MAX);
}

void CFan::CreateLumberyardProperties()
{
    for (const char* szName :
         {"Lumberyard:Wind strength", "Lumberyard:Bending", "Lumberyard:Branch amplitude",
          "Lumberyard:Edges amplitude", "Lumberyard:Detail frequency"})
        CreateReal(szName);
}

void CFan::CreateProperties()
{
    // The command buttons, the settings and the three families of motion are created whatever the
    // mode is. The mode decides later which of them are shown, so switching back and forth loses
    // no values.
    for (const char* szName : {c_szCopy, c_szPaste, c_szResetDefaults, c_szResetWeights, c_szInternalUse})
        CreateButton(szName);
    // The on/off switch of the wind is never stored: a model always opens with its wind off.
    m_pEnabled = CreateProperty("Settings:Enabled", EyeProperty::eBoolean, false);
    CreateModeProperties();
    for (const char* szName :
         {"Settings:Strength", "Settings:Strength response time", "Settings:Direction response time",
          "Settings:Wind Anchor:Vertical offset", "Settings:Wind Anchor:Distance scale",
          "Settings:Scalars:Distance", "Settings:Scalars:Frequency", "Settings:Scalars:Direction adherence"})
        CreateReal(szName);

    CreateVfxProperties();
    CreateGamesProperties();

    CreateBool("Global Motion:Enabled");
    CreateBool("Global Motion:Preserve shape");
    CreateReal("Global Motion:Height exponent");
    AddCurveProperty("Global Motion:Distance", false, false);
    AddCurveProperty("Global Motion:Frequency", false, false);
    AddCurveProperty("Global Motion:Direction adherence", false, false);

    CreateLumberyardProperties();

    for (int nLevel = 1; nLevel <= 2; ++nLevel)
    {
        CreateChoice(Numbered("Branch Motion:Level %d:Style", nLevel),
                     {"Disabled", "Simple", "Directional", "Directional (palm frond style)"}, {0, 1, 2, 3});
        AddCurveProperty(Numbered("Branch Motion:Level %d:Distance", nLevel), false, false);
        AddCurveProperty(Numbered("Branch Motion:Level %d:Frequency", nLevel), false, false);
        AddCurveProperty(Numbered("Branch Motion:Level %d:Whip", nLevel), true, true);
        AddCurveProperty(Numbered("Branch Motion:Level %d:Direction adherence", nLevel), false, false);
        AddCurveProperty(Numbered("Branch Motion:Level %d:Turbulence", nLevel), true, false);
        CreateChoice(Numbered("Branch Motion:Level %d:Oscillation style", nLevel), {"Basic", "Swaying"},
                     {0, 1});
        CreateReal(Numbered("Branch Motion:Level %d:Sway bias", nLevel));
        CreateReal(Numbered("Branch Motion:Level %d:Sway freq", nLevel));
    }

    CreateBool("Leaf Motion:Enabled");
    CreateChoice("Leaf Motion:Group", {"1", "2", "Both"}, {0, 1, 2});
    for (int nGroup = 1; nGroup <= 2; ++nGroup)
    {
        CreateChoice(Numbered("Leaf Motion:Ripple %d:Style", nGroup), {"None", "Vertex normal", "Computed"},
                     {0, 1, 2});
        AddCurveProperty(Numbered("Leaf Motion:Ripple %d:Distance", nGroup), false, false);
        AddCurveProperty(Numbered("Leaf Motion:Ripple %d:Frequency", nGroup), false, false);
        CreateBool(Numbered("Leaf Motion:Tumble %d:Enabled", nGroup));
        AddCurveProperty(Numbered("Leaf Motion:Tumble %d:Flip", nGroup), false, false);
        AddCurveProperty(Numbered("Leaf Motion:Tumble %d:Twist", nGroup), false, false);
        AddCurveProperty(Numbered("Leaf Motion:Tumble %d:Frequency", nGroup), false, false);
        AddCurveProperty(Numbered("Leaf Motion:Tumble %d:Direction Adherence", nGroup), false, false);
        CreateBool(Numbered("Leaf Motion:Tumble %d:Twitch:Enabled", nGroup));
        AddCurveProperty(Numbered("Leaf Motion:Tumble %d:Twitch:Throw", nGroup), false, false);
        AddCurveProperty(Numbered("Leaf Motion:Tumble %d:Twitch:Frequency", nGroup), false, false);
        CreateReal(Numbered("Leaf Motion:Tumble %d:Twitch:Sharpness", nGroup));
        CreateBool(Numbered("Leaf Motion:Occlusion %d:Enabled", nGroup));
        CreateReal(Numbered("Leaf Motion:Occlusion %d:Leeward dampening", nGroup));
    }

    CreateChoice("Frond Motion:Ripple:Style", {"None", "One sided", "Two sided"}, {0, 1, 2});
    AddCurveProperty("Frond Motion:Ripple:Distance", false, false);
    AddCurveProperty("Frond Motion:Ripple:Frequency", false, false);
    CreateReal("Frond Motion:Ripple:Tile");
    CreateBool("Frond Motion:Ripple:Adjust lighting");
    CreateReal("Frond Motion:Ripple:Lighting scalar");

    CreateBool("Gusting:Enabled");
    CreateReal("Gusting:Frequency");
    AddGustCurveProperty("Gusting:Strength");
    AddGustCurveProperty("Gusting:Duration");
    CreateReal("Gusting:Response Scalars:Rise");
    CreateReal("Gusting:Response Scalars:Fall");

    CreateBool("Rolling:Enabled");
    for (const char* szName : {"Rolling:Branches:Field min", "Rolling:Branches:Lighting adjust",
                               "Rolling:Branches:Vertical offset", "Rolling:Leaves:Ripple min",
                               "Rolling:Leaves:Tumble min", "Rolling:Noise:Density", "Rolling:Noise:Twist",
                               "Rolling:Noise:Turbulence", "Rolling:Noise:Period", "Rolling:Noise:Speed"})
        CreateReal(szName);
    CreateChoice("Rolling:Noise:Rendering", {"Off", "Standard", "Large"}, {0, 1, 2});
    CreateReal("Rolling:Noise:Render height");

    // Labels: the names the property bar shows.
    const std::pair<const char*, const char*> c_aLabels[] = {
        {"Settings:Enabled", "Main:Enabled"},
        {"Settings:Mode", "Main:Mode"},
        {"Settings:Algorithm", "Main:Algorithm"},
        {"Presets:Style", "Main:Preset"},
        {c_szWizard, "Main:Actions:Wind wizard..."},
        {"Settings:Strength response time", "Settings:Response Times:Strength"},
        {"Settings:Direction response time", "Settings:Response Times:Direction"},
    };
    // The label changes what is shown and nothing else; the name stays the key for lookups.
    // Visibility tests differ in which of the two they read, so check them before giving a
    // property a new label.
    for (const auto& [szName, szLabel] : c_aLabels)
    {
        if (EyeProperty* pProperty = Find(szName))
            pProperty->SetLabel(szLabel);
    }
    // The games settings keep their "SDK" names and show as "Games": cutting three characters
    // turns "SDK Ripple Motion:Speed" into "Games Ripple Motion:Speed", with the space kept from
    // the old name.
    for (EyeProperty* pProperty : m_vProperties)
    {
        const std::string strName = pProperty->GetName();
        if (StartsWith(strName, "SDK"))
            pProperty->SetLabel("Games" + strName.substr(3));
    }
}

// ---------------------------------------------------------------------------------------------
// Defaults

void CFan::ResetToDefaults()
{
    // A reset also turns the wind off. The mode, the algorithm, the style and the games type are
    // left as they are, and the mode decides the strength: 1 with no practical upper limit for
    // eModeLumberyard, 0.25 within 0 to 1 otherwise.
    SetBool(m_pEnabled, false);
    const bool bLumberyard = m_pMode != nullptr && m_pMode->GetInt() == eModeLumberyard;
    if (bLumberyard)
        SetRealWithRange(Find("Settings:Strength"), 1.0, 0.0f, FLT_MAX);
    else
        SetRealWithRange(Find("Settings:Strength"), 0.25, 0.0f, 1.0f);
    // Just the lower limit is set here. The values, 14 for both, come from SetGamesWindDefaults,
    // which runs at the end of this method.
    for (const char* szName : {"Settings:Strength response time", "Settings:Direction response time"})
    {
        if (EyeProperty* pProperty = Find(szName))
            pProperty->SetClamp(0.01f, FLT_MAX);
    }
    SetReal(Find("Settings:Wind Anchor:Vertical offset"), 0.0);
    SetReal(Find("Settings:Wind Anchor:Distance scale"), 1.0);
    SetReal(Find("Settings:Scalars:Distance"), 1.0);
    SetReal(Find("Settings:Scalars:Frequency"), 1.0);
    SetReal(Find("Settings:Scalars:Direction adherence"), 1.0);

    SetReal(Find("Lumberyard:Wind strength"), 1.0);
    SetRealWithRange(Find("Lumberyard:Bending"), 5.0, 0.0f, FLT_MAX);
    SetRealWithRange(Find("Lumberyard:Branch amplitude"), -0.1, -10.0f, 10.0f);
    SetRealWithRange(Find("Lumberyard:Edges amplitude"), 0.1, 0.0f, 1.0f);
    SetRealWithRange(Find("Lumberyard:Detail frequency"), 5.0, 0.0f, 10.0f);

    // The two point lists the legacy defaults copy into their curves.
    const EyeBezierSpline cBump = MakeCurve(
        {{0.0f, 0.0f, 1.0f, 0.0f, 0.15f}, {0.3f, 1.0f, 1.0f, 0.0f, 0.2f}, {1.0f, 0.2f, 1.0f, 0.0f, 0.4f}});
    const EyeBezierSpline cRise =
        MakeCurve({{0.0f, 0.0f, 1.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.25f, 1.0f, 0.75f}});

    SetBool(Find("Global Motion:Enabled"), true);
    SetBool(Find("Global Motion:Preserve shape"), true);
    SetRealWithRange(Find("Global Motion:Height exponent"), 1.75, 1.0f, 2.0f);
    // The first shape climbs from 0 to its peak of 1 at position 0.3 and drops to 0.2 at the end;
    // the second climbs from 0 to 1. The legacy distances take the first and the frequencies and
    // direction adherences the second.
    SetCurve(FindCurve("Global Motion:Distance"), 0.5f, cBump);
    SetCurve(FindCurve("Global Motion:Frequency"), 0.5f, cRise);
    SetCurve(FindCurve("Global Motion:Direction adherence"), 0.05f, cRise);

    for (int nLevel = 1; nLevel <= 2; ++nLevel)
    {
        SetInt(Find(Numbered("Branch Motion:Level %d:Style", nLevel)), 1);
        SetCurve(FindCurve(Numbered("Branch Motion:Level %d:Distance", nLevel)), 4.0f, cBump);
        SetCurve(FindCurve(Numbered("Branch Motion:Level %d:Frequency", nLevel)), 5.0f, cRise);
        SetCurve(FindCurve(Numbered("Branch Motion:Level %d:Direction adherence", nLevel)), 0.1f, cRise);
        if (CSplineProperty* pWhip = FindCurve(Numbered("Branch Motion:Level %d:Whip", nLevel)))
        {
            // The tick is a plain field, and writing it tells nobody, hence the explicit
            // notification once the curve is in place as well.
            pWhip->m_bEnabled = 0;
            SetCurve(pWhip, 0.5f, MakePreset(c_nPresetLinearDecay));
            pWhip->NotifyChanged();
        }
        // The turbulence has no curve; its number is the curve property's Value.
        if (CSplineProperty* pTurbulence = FindCurve(Numbered("Branch Motion:Level %d:Turbulence", nLevel)))
            pTurbulence->SetValue(0.3f);
        SetInt(Find(Numbered("Branch Motion:Level %d:Oscillation style", nLevel)), 1);
        SetRealWithRange(Find(Numbered("Branch Motion:Level %d:Sway bias", nLevel)), 0.75, 0.0f, 1.0f);
        SetRealWithRange(Find(Numbered("Branch Motion:Level %d:Sway freq", nLevel)), 0.3, 0.0f, 1.0f);
    }
    // The loop gave both levels style 1, "Simple". The second level starts as "Disabled" but keeps
    // its other defaults, so choosing a style for it later gives usable motion straight away.
    SetInt(Find("Branch Motion:Level 2:Style"), 0);

    SetBool(Find("Leaf Motion:Enabled"), true);
    for (int nGroup = 1; nGroup <= 2; ++nGroup)
    {
        SetInt(Find(Numbered("Leaf Motion:Ripple %d:Style", nGroup)), 1);
        SetCurve(FindCurve(Numbered("Leaf Motion:Ripple %d:Distance", nGroup)), 0.25f, cBump);
        SetCurve(FindCurve(Numbered("Leaf Motion:Ripple %d:Frequency", nGroup)), 5.0f, cRise);
        SetBool(Find(Numbered("Leaf Motion:Tumble %d:Enabled", nGroup)), true);
        SetCurve(FindCurve(Numbered("Leaf Motion:Tumble %d:Flip", nGroup)), 5.0f, cBump);
        SetCurve(FindCurve(Numbered("Leaf Motion:Tumble %d:Twist", nGroup)), 10.0f, cBump);
        SetCurve(FindCurve(Numbered("Leaf Motion:Tumble %d:Frequency", nGroup)), 10.0f, cRise);
        SetCurve(FindCurve(Numbered("Leaf Motion:Tumble %d:Direction Adherence", nGroup)), 0.5f, cRise);
        SetBool(Find(Numbered("Leaf Motion:Tumble %d:Twitch:Enabled", nGroup)), true);
        SetCurve(FindCurve(Numbered("Leaf Motion:Tumble %d:Twitch:Throw", nGroup)), 10.0f, cBump);
        SetCurve(FindCurve(Numbered("Leaf Motion:Tumble %d:Twitch:Frequency", nGroup)), 0.3f, cRise);
        SetReal(Find(Numbered("Leaf Motion:Tumble %d:Twitch:Sharpness", nGroup)), 1.0);
        SetBool(Find(Numbered("Leaf Motion:Occlusion %d:Enabled", nGroup)), false);
        SetRealWithRange(Find(Numbered("Leaf Motion:Occlusion %d:Leeward dampening", nGroup)), 0.5, 0.0f,
                         1.0f);
    }

    SetInt(Find("Frond Motion:Ripple:Style"), 1);
    SetBool(Find("Frond Motion:Ripple:Adjust lighting"), true);
    SetReal(Find("Frond Motion:Ripple:Lighting scalar"), 1.0);
    SetCurve(FindCurve("Frond Motion:Ripple:Distance"), 0.2f, cBump);
    SetCurve(FindCurve("Frond Motion:Ripple:Frequency"), 0.3f, cRise);
    SetRealWithRange(Find("Frond Motion:Ripple:Tile"), 30.0, 0.0f, FLT_MAX);

    SetBool(Find("Gusting:Enabled"), true);
    SetRealWithRange(Find("Gusting:Frequency"), 0.5, 0.0f, 1.0f);
    if (CSplineProperty* pStrength = FindCurve("Gusting:Strength"))
    {
        // The limits go in before the value and its variance, since both were written without
        // limits up to here.
        SetValueRange(pStrength, 0.0f, 1.0f);
        pStrength->SetValue(0.5f);
        pStrength->SetVariance(0.25f);
    }
    if (CSplineProperty* pDuration = FindCurve("Gusting:Duration"))
    {
        SetValueRange(pDuration, 0.0f, FLT_MAX);
        pDuration->SetValue(0.0f);
        pDuration->SetVariance(0.0f);
    }
    SetRealWithRange(Find("Gusting:Response Scalars:Rise"), 1.0, 0.0f, FLT_MAX);
    SetRealWithRange(Find("Gusting:Response Scalars:Fall"), 1.0, 0.0f, FLT_MAX);

    SetBool(Find("Rolling:Enabled"), false);
    SetRealWithRange(Find("Rolling:Branches:Field min"), 0.5, -1.0f, 1.0f);
    SetReal(Find("Rolling:Branches:Lighting adjust"), 0.5);
    SetReal(Find("Rolling:Branches:Vertical offset"), -0.5);
    SetRealWithRange(Find("Rolling:Leaves:Ripple min"), 0.5, 0.0f, 1.0f);
    SetRealWithRange(Find("Rolling:Leaves:Tumble min"), 0.5, 0.0f, 1.0f);
    SetReal(Find("Rolling:Noise:Density"), 1.0);
    SetReal(Find("Rolling:Noise:Twist"), 9.0);
    SetReal(Find("Rolling:Noise:Turbulence"), 32.0);
    SetReal(Find("Rolling:Noise:Period"), 0.4);
    SetReal(Find("Rolling:Noise:Speed"), 0.05);
    SetInt(Find("Rolling:Noise:Rendering"), 1);
    SetReal(Find("Rolling:Noise:Render height"), 0.0);

    // These two run last. The second one also writes the two response times, which the legacy and
    // visual effects modes share with the games mode.
    SetVfxDefaults();
    SetGamesWindDefaults();
}

void CFan::SetVfxDefaults()
{
    SetInt(m_pVfxQuality, 0);
    for (const char* szScalar : {"Frequency", "Bend", "Turbulence", "Flexibility", "Independence", "Chaos"})
        SetReal(Find(std::string("VFX Branch Motion:Scalars:") + szScalar), 1.0);

    // Bend, frequency, turbulence, twist or flexibility, start or independence of each branch group.
    struct SBranchDefaults
    {
        EyeBezierSpline m_cBend, m_cFrequency, m_cTurbulence, m_cFlexibility;
        float m_fIndependence;
    };
    // Five rows in the order of the records: the shared motion first, then levels 1 to 4. The
    // columns are bend, frequency, turbulence, flexibility and independence, which differs from
    // the order in which the properties are created, so read the struct before editing a row.
    const SBranchDefaults c_asBranches[5] = {
        {MakeCurve({{0, 0, 0.9999f, 0.0157f, 0.2803f}, {1, 0.1147f, 0.9998f, 0.0206f, 0.4289f}}),
         MakeStraight(0.0f, 0.3281f),
         MakeCurve({{0, 0, 1, 0.0088f, 0.4988f}, {1, 0.1942f, 0.9996f, 0.0283f, 0.4669f}}),
         MakeStraight(0.0f, 0.7955f), 0.0f},
        {MakeCurve({{0, 0, 0.9999f, 0.0103f, 0.4289f}, {1, 0.1148f, 1, 0, 0.4959f}}),
         MakeCurve({{0, 0, 0.9986f, 0.0523f, 0.2514f}, {1, 0.3083f, 0.9998f, 0.0178f, 0.493f}}),
         MakeCurve({{0, 0, 0.9986f, 0.052f, 0.1697f}, {1, 0.1384f, 0.9997f, 0.0264f, 0.5018f}}),
         MakeStraight(0.0f, 0.2653f), 2.0f},
        {MakeCurve({{0, 0, 0, 0, 0}, {1, 0.3221f, 1, 0, 0.4959f}}),
         MakeCurve({{0, 0, 0.9989f, 0.0459f, 0.1901f}, {1, 0.2995f, 0.9998f, 0.0178f, 0.493f}}),
         MakeCurve({{0, 0.0529f, 0.9986f, 0.052f, 0.1697f}, {1, 0.4504f, 0.9978f, 0.066f, 0.4677f}}),
         MakeStraight(0.0f, 0.3527f), 1.5f},
        {MakeCurve({{0, 0, 0.9996f, 0.0267f, 0.4961f}, {1, 0.2559f, 1, 0, 0.4959f}}),
         MakeStraight(0.2111f, 0.6426f), MakeCurve({{0, 0, 1, 0, 0.1928f}, {1, 0.5996f, 1, 0.008f, 0.5513f}}),
         MakeStraight(0.0f, 0.3703f), 3.0f},
        {MakeCurve({{0, 0, 0.9996f, 0.0267f, 0.4961f}, {1, 0.6615f, 1, 0, 0.4959f}}),
         MakeStraight(0.2378f, 0.8147f),
         MakeCurve({{0, 0, 0.9998f, -0.0201f, 0.2191f}, {1, 0.5996f, 1, 0.008f, 0.5513f}}),
         MakeStraight(0.0f, 0.3968f), 4.0f},
    };
    for (int i = 0; i < 5; ++i)
    {
        SVfxBranchRecord& rRecord = m_asVfxBranches[i];
        const SBranchDefaults& rDefaults = c_asBranches[i];
        SetCurve(rRecord.m_pBend, 1.0f, rDefaults.m_cBend);
        SetCurve(rRecord.m_pFrequency, 1.0f, rDefaults.m_cFrequency);
        SetCurve(rRecord.m_pTurbulence, 1.0f, rDefaults.m_cTurbulence);
        SetCurve(rRecord.m_pFlexibility, 1.0f, rDefaults.m_cFlexibility);
        // For row 0 this number lands in the property shown as "Start", which therefore begins at
        // 0. Levels 1 to 4 get independences of 2, 1.5, 3 and 4.
        SetReal(rRecord.m_pIndependence, rDefaults.m_fIndependence);
    }
    // The independence limit is set after the value in this case. That changes nothing, since the
    // defaults above run from 0 to 4 and lie inside the range.
    for (SVfxBranchRecord& rRecord : m_asVfxBranches)
    {
        SetRealWithRange(rRecord.m_pChaos, 1.0, 0.0f, 1.0f);
        if (rRecord.m_pIndependence != nullptr)
            rRecord.m_pIndependence->SetClamp(0.0f, FLT_MAX);
    }

    SVfxFrondGroupRecord& rFronds = m_asVfxFrondGroups[0];
    SetCurve(rFronds.m_pBend, 1.0f, MakePreset(c_nPresetLinearGrowth));
    SetCurve(rFronds.m_pTurbulenceFrequency, 1.0f, MakePreset(c_nPresetLinearGrowth));
    SetCurve(rFronds.m_pTurbulence, 1.5f, MakePreset(c_nPresetLinearGrowth));
    SetReal(rFronds.m_pTurbulenceIndependence, 2.0);
    SetReal(rFronds.m_pTurbulenceFlexibility, 0.0);

    for (const char* szScalar : {"Rotation", "Frequency", "Independence"})
        SetReal(Find(std::string("VFX Leaf Motion:Scalars:") + szScalar), 1.0);
    struct SLeafDefaults
    {
        EyeBezierSpline m_cBend, m_cTurbulenceFrequency, m_cTurbulence, m_cFlutterFrequency, m_cFlutter;
        float m_fTurbulenceIndependence;
    };
    // One row for each leaf group. The second group's bend curve is 1 at both ends, so unlike the
    // first group's, which starts at 0, it does not begin from rest.
    const SLeafDefaults c_asLeaves[2] = {
        {MakeCurve({{0, 0, 1, 0.0084f, 0.528f}, {1, 0.6787f, 0.9997f, 0.0239f, 0.7438f}}),
         MakeCurve({{0, 0.0273f, 0.9994f, 0.0341f, 0.2571f}, {1, 0.2131f, 0.9997f, 0.0248f, 0.3532f}}),
         MakeCurve({{0, 0, 1, 0, 0.45f}, {1, 0.9161f, 1, 0, 0.6387f}}),
         MakeCurve({{0, 0.0886f, 1, 0, 0.05f}, {1, 0.7474f, 0.9999f, 0.0125f, 0.3502f}}),
         MakeCurve({{0, 0, 1, 0, 0.1287f}, {1, 0.2248f, 0.9998f, 0.0187f, 0.7088f}}), 3.0f},
        {MakeCurve({{0, 1, 1, 0, 0}, {1, 1, 1, 0, 0}}),
         MakeCurve({{0, 0.5f, 1, 0, 0.25f}, {1, 1, 1, 0, 0.5f}}),
         MakeCurve({{0, 0, 1, 0, 0}, {1, 1, 1, 0, 0.5f}}),
         MakeCurve({{0, 0.5f, 1, 0, 0.25f}, {1, 1, 1, 0, 0.5f}}),
         MakeCurve({{0, 0, 1, 0, 0.05f}, {0.5f, 1, 1, 0, 0.25f}, {1, 0.75f, 1, 0, 0.25f}}), 2.0f},
    };
    for (int i = 0; i < 2; ++i)
    {
        SVfxLeafGroupRecord& rRecord = m_asVfxLeafGroups[i];
        const SLeafDefaults& rDefaults = c_asLeaves[i];
        SetCurve(rRecord.m_pBend, 1.0f, rDefaults.m_cBend);
        SetCurve(rRecord.m_pTurbulenceFrequency, 1.0f, rDefaults.m_cTurbulenceFrequency);
        SetCurve(rRecord.m_pTurbulence, 1.0f, rDefaults.m_cTurbulence);
        SetCurve(rRecord.m_pFlutterFrequency, 1.0f, rDefaults.m_cFlutterFrequency);
        SetCurve(rRecord.m_pFlutter, 1.0f, rDefaults.m_cFlutter);
        SetReal(rRecord.m_pTurbulenceIndependence, rDefaults.m_fTurbulenceIndependence);
        SetReal(rRecord.m_pShimmer, 0.25);
    }
}

void CFan::SetGamesWindDefaults()
{
    for (const char* szName : {"SDK Shared Motion:Enabled", "SDK Branch Motion:Level 1:Enabled",
                               "SDK Branch Motion:Level 2:Enabled", "SDK Ripple Motion:Enabled"})
        SetBool(Find(szName), true);
    // IsVisibleInGamesMode hides this choice, so the reset puts it back to "Production" without
    // the user seeing it.
    SetInt(m_pGamesQuality, 0);
    SetReal(Find("Settings:Strength response time"), 14.0);
    SetReal(Find("Settings:Direction response time"), 14.0);

    // Two-point curves: height and tangent length at 0, height and tangent length at 1.
    auto Two = [](float a, float b, float c, float d) { return EyeBezierSpline(a, b, c, d); };
    const EyeBezierSpline cMax = MakePreset(c_nPresetMax);
    const EyeBezierSpline cGrowth = MakePreset(c_nPresetLinearGrowth);

    SetCurve(FindCurve("SDK Shared Motion:Bend"), 0.1f, Two(0, 0, 1, 0));
    // As an example of the four numbers: this curve starts at height 0 with a tangent of length
    // 0.5 and ends at height 1 with a tangent of length 0. The number before it, 0.35, is the
    // property's value and not part of the shape.
    SetCurve(FindCurve("SDK Shared Motion:Oscillation"), 0.35f, Two(0, 0.5f, 1, 0));
    SetCurve(FindCurve("SDK Shared Motion:Speed"), 2.0f, Two(1, 0, 0.75f, 0));
    SetCurve(FindCurve("SDK Shared Motion:Turbulence"), 1.0f, cMax);
    SetCurve(FindCurve("SDK Shared Motion:Flexibility"), 0.0f, cMax);
    SetReal(Find("SDK Shared Motion:Start height %"), 0.075);

    SetCurve(FindCurve("SDK Branch Motion:Level 1:Bend"), 0.15f, cGrowth);
    SetCurve(FindCurve("SDK Branch Motion:Level 1:Oscillation"), 0.5f, Two(0, 0.5f, 1, 0));
    SetCurve(FindCurve("SDK Branch Motion:Level 1:Speed"), 2.0f, Two(0.2f, 0, 1, 0));
    SetCurve(FindCurve("SDK Branch Motion:Level 1:Turbulence"), 0.8f, cMax);
    SetCurve(FindCurve("SDK Branch Motion:Level 1:Flexibility"), 0.0f, cMax);
    SetReal(Find("SDK Branch Motion:Level 1:Independence"), 1.0);
    SetReal(Find("SDK Branch Motion:Level 1:Stretch limit"), 0.8);

    SetCurve(FindCurve("SDK Branch Motion:Level 2:Bend"), 0.45f, cGrowth);
    SetCurve(FindCurve("SDK Branch Motion:Level 2:Oscillation"), 0.37f, cGrowth);
    SetCurve(FindCurve("SDK Branch Motion:Level 2:Speed"), 4.0f, Two(0.4f, 0, 1, 0));
    SetCurve(FindCurve("SDK Branch Motion:Level 2:Turbulence"), 0.8f, cMax);
    SetCurve(FindCurve("SDK Branch Motion:Level 2:Flexibility"), 0.0f, cMax);
    SetReal(Find("SDK Branch Motion:Level 2:Independence"), 1.0);
    SetReal(Find("SDK Branch Motion:Level 2:Stretch limit"), 0.5);

    SetCurve(FindCurve("SDK Ripple Motion:Planar"), 0.2f, Two(0, 0.125f, 1, 0.5f));
    SetCurve(FindCurve("SDK Ripple Motion:Directional"), 0.2f, Two(0.125f, 0, 1, 0.5f));
    SetCurve(FindCurve("SDK Ripple Motion:Speed"), 30.0f, Two(0.33f, 0, 1, 0.5f));
    SetCurve(FindCurve("SDK Ripple Motion:Flexibility"), 0.0f, cMax);
    SetReal(Find("SDK Ripple Motion:Independence"), 3.0);
    SetReal(Find("SDK Ripple Motion:Shimmer"), 0.5);
}

// ---------------------------------------------------------------------------------------------
// Visibility

void CFan::RecoverWindFromV8()
{
    UpgradeAlgorithmToMode();
}

bool CFan::IsPropertyVisible(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    // The tests run from the general to the particular. The command buttons are hidden by their
    // label in every mode, the mode choice and the documents button are shown in every mode, and
    // the old algorithm choice is hidden. What is left depends on the mode.
    if (Contains(pProperty->GetLabel(), "Wind Commands:"))
        return false;
    const std::string strName = pProperty->GetName();
    if (strName == "Settings:Mode" || strName == c_szViewDocs)
        return true;
    if (strName == "Settings:Algorithm")
        return false;
    switch (GetMode())
    {
    case eModeVisualEffects:
        return IsVisibleInVfxMode(pProperty);
    case eModeGames:
        return IsVisibleInGamesMode(pProperty);
    case eModeLegacy:
        return IsVisibleInLegacyMode(pProperty);
    case eModeLumberyard:
        // This mode shows the on/off switch and its own group. The general strength, the response
        // times and the gusts do not appear, in line with IsGustingEnabled, which gives false
        // here.
        return pProperty == m_pEnabled || StartsWith(strName, "Lumberyard:");
    default:
        return false;
    }
}

// Besides answering, this sets whether the branch settings can be edited, so it must be asked
// again after a "Disable" switch has changed. Compute requests a rebuilt property bar in that
// case.
bool CFan::IsVisibleInVfxMode(EyeProperty* pProperty)
{
    static const std::set<std::string> c_setShown = {c_szWizard, "Settings:Enabled", "Settings:Strength",
                                                     "Settings:Strength response time",
                                                     "Settings:Direction response time"};
    const std::string strName = pProperty->GetName();
    if (c_setShown.count(strName) != 0 || StartsWith(strName, "VFX Branch Motion:Scalars:") ||
        StartsWith(strName, "VFX Leaf Motion:Scalars:") || Contains(pProperty->GetLabel(), "Gusting:"))
        return true;
    for (int i = 0; i < 5; ++i)
    {
        const SVfxBranchRecord& rRecord = m_asVfxBranches[i];
        if (pProperty == rRecord.m_pDisable)
            return true;
        // The shared record's chaos is left out by the index test, so it stays hidden while the
        // chaos of levels 1 to 4 shows.
        const bool bMember = pProperty == rRecord.m_pFrequency || pProperty == rRecord.m_pBend ||
                             pProperty == rRecord.m_pTurbulence || pProperty == rRecord.m_pFlexibility ||
                             pProperty == rRecord.m_pIndependence || (i > 0 && pProperty == rRecord.m_pChaos);
        if (bMember)
        {
            // A disabled level stays on view but is greyed. The "Disable" switch itself was
            // answered above and remains editable, or the level could not be turned on again.
            pProperty->SetEditable(rRecord.m_pDisable == nullptr || !rRecord.m_pDisable->GetBool());
            return true;
        }
    }
    for (const SVfxLeafGroupRecord& rRecord : m_asVfxLeafGroups)
    {
        if (pProperty == rRecord.m_pBend || pProperty == rRecord.m_pTurbulenceFrequency ||
            pProperty == rRecord.m_pTurbulence || pProperty == rRecord.m_pTurbulenceIndependence ||
            pProperty == rRecord.m_pFlutterFrequency || pProperty == rRecord.m_pFlutter)
            return true;
    }
    for (const SVfxFrondGroupRecord& rRecord : m_asVfxFrondGroups)
    {
        if (pProperty == rRecord.m_pBend || pProperty == rRecord.m_pTurbulenceFrequency ||
            pProperty == rRecord.m_pTurbulence || pProperty == rRecord.m_pTurbulenceIndependence ||
            pProperty == rRecord.m_pTurbulenceFlexibility)
            return true;
    }
    return false;
}

bool CFan::IsVisibleInGamesMode(EyeProperty* pProperty)
{
    if (pProperty == m_pGamesQuality || pProperty == m_pGamesType)
        return false;
    static const std::set<std::string> c_setShown = {c_szWizard,
                                                     c_szAnatomicalWeights,
                                                     "Settings:Enabled",
                                                     "Settings:Strength",
                                                     "Settings:Strength response time",
                                                     "Settings:Direction response time"};
    const std::string strName = pProperty->GetName();
    if (c_setShown.count(strName) != 0 || Contains(pProperty->GetLabel(), "Gusting:"))
        return true;
    for (const char* szGroup : {"SDK Shared Motion:", "SDK Branch Motion:Level 1:",
                                "SDK Branch Motion:Level 2:", "SDK Ripple Motion:"})
    {
        if (!StartsWith(strName, szGroup))
            continue;
        const std::string strEnabled = std::string(szGroup) + "Enabled";
        // The settings of a group follow its switch, and the switch is exempt so that a disabled
        // group can be enabled again. A group without a switch counts as enabled. Here too the
        // answer about visibility has the side effect of setting the editable state.
        if (strName != strEnabled)
        {
            EyeProperty* pEnabled = Find(strEnabled);
            pProperty->SetEditable(pEnabled == nullptr || pEnabled->GetBool());
        }
        return true;
    }
    return false;
}

bool CFan::IsVisibleInLegacyMode(EyeProperty* pProperty)
{
    const std::string strName = pProperty->GetName();
    // These two are shown for every legacy style, "No wind" included, because the user needs them
    // to get to another style.
    if (strName == "Presets:Style" || strName == c_szWizard)
        return true;
    const bool bGusting = Contains(pProperty->GetLabel(), "Gusting:");
    // The sets for the styles from 32 to 256 build on one another, each holding just what its step
    // adds. The palm set further down is complete in itself and must be extended separately when a
    // setting should show there too.
    static const std::set<std::string> c_setFastest = {"Settings:Enabled",
                                                       "Settings:Strength",
                                                       "Settings:Strength response time",
                                                       "Settings:Direction response time",
                                                       "Settings:Scalars:Distance",
                                                       "Settings:Scalars:Frequency",
                                                       "Settings:Scalars:Direction adherence",
                                                       "Global Motion:Height exponent",
                                                       "Global Motion:Distance",
                                                       "Global Motion:Frequency",
                                                       "Global Motion:Direction adherence"};
    static const std::set<std::string> c_setFast = {"Leaf Motion:Ripple 1:Distance",
                                                    "Leaf Motion:Ripple 1:Frequency"};
    static const std::set<std::string> c_setBetter = {
        "Branch Motion:Level 1:Distance", "Branch Motion:Level 1:Frequency",
        "Branch Motion:Level 1:Sway bias", "Branch Motion:Level 1:Sway freq"};
    static const std::set<std::string> c_setBest = {"Leaf Motion:Tumble 1:Flip",
                                                    "Leaf Motion:Tumble 1:Twist",
                                                    "Leaf Motion:Tumble 1:Frequency",
                                                    "Leaf Motion:Tumble 1:Direction Adherence",
                                                    "Leaf Motion:Tumble 1:Twitch:Throw",
                                                    "Leaf Motion:Tumble 1:Twitch:Frequency",
                                                    "Leaf Motion:Tumble 1:Twitch:Sharpness"};
    static const std::set<std::string> c_setPalm = {"Settings:Enabled",
                                                    "Settings:Strength",
                                                    "Settings:Strength response time",
                                                    "Settings:Direction response time",
                                                    "Settings:Wind Anchor:Vertical offset",
                                                    "Settings:Wind Anchor:Distance scale",
                                                    "Settings:Scalars:Distance",
                                                    "Settings:Scalars:Frequency",
                                                    "Settings:Scalars:Direction adherence",
                                                    "Global Motion:Height exponent",
                                                    "Global Motion:Distance",
                                                    "Global Motion:Frequency",
                                                    "Global Motion:Direction adherence",
                                                    "Branch Motion:Level 1:Distance",
                                                    "Branch Motion:Level 1:Frequency",
                                                    "Branch Motion:Level 1:Direction adherence",
                                                    "Branch Motion:Level 1:Turbulence",
                                                    "Branch Motion:Level 1:Whip",
                                                    "Branch Motion:Level 1:Sway bias",
                                                    "Branch Motion:Level 1:Sway freq",
                                                    "Frond Motion:Ripple:Distance",
                                                    "Frond Motion:Ripple:Frequency",
                                                    "Frond Motion:Ripple:Tile",
                                                    "Frond Motion:Ripple:Adjust lighting",
                                                    "Frond Motion:Ripple:Lighting scalar"};

    // A missing style property counts as 1, "No wind", here as in ApplyStylePreset.
    const int nStyle = m_pStyle != nullptr ? m_pStyle->GetInt() : 1;
    switch (nStyle)
    {
    case 1:
        return false;
    case 8:
        return bGusting || c_setPalm.count(strName) != 0;
    case 32:
    case 64:
    case 128:
    case 256:
        break;
    // A style value outside the list shows the gust settings and nothing of the motion itself.
    default:
        return bGusting;
    }
    // Each step adds to the ones before. Style 128, for example, shows the first set, the leaf
    // ripple of 64 and the branch settings of 128, and fails the last test, so the leaf tumble
    // stays hidden.
    if (bGusting || c_setFastest.count(strName) != 0)
        return true;
    if (nStyle >= 64 && c_setFast.count(strName) != 0)
        return true;
    if (nStyle >= 128 && c_setBetter.count(strName) != 0)
        return true;
    return nStyle >= 256 && c_setBest.count(strName) != 0;
}

// ---------------------------------------------------------------------------------------------
// Reactions

bool CFan::IsDrivingProperty(EyeProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    // Properties that run a command instead of holding a setting. OnPropertyChanged asks this
    // method about a button it has no branch for and then leaves the wind state alone, so a new
    // button needs an entry here and a branch there.
    static const std::set<std::string> c_setButtons = {c_szCopy,
                                                       c_szPaste,
                                                       c_szResetDefaults,
                                                       c_szResetWeights,
                                                       c_szWizard,
                                                       c_szViewDocs,
                                                       c_szAnatomicalWeights,
                                                       "VFX Branch Motion:Level 1:Select",
                                                       "VFX Branch Motion:Level 2:Select",
                                                       "VFX Branch Motion:Level 3:Select",
                                                       "VFX Branch Motion:Level 4:Select",
                                                       c_szInternalUse};
    if (c_setButtons.count(pProperty->GetName()) != 0)
        return true;
    return EyeDisplayObject::IsDrivingProperty(pProperty);
}

void CFan::OnPropertyChanged(EyeProperty* pProperty)
{
    // A paste works from a snapshot of the whole property list, command buttons among them.
    // Without this test, writing those back would run the commands, and a paste could start
    // another paste or a reset.
    if (m_bApplying || pProperty == nullptr)
        return;
    EyeDisplayObject::OnPropertyChanged(pProperty);
    const std::string strName = pProperty->GetName();
    if (strName == c_szCopy)
        CopyWindSettings();
    else if (strName == c_szPaste)
        PasteWindSettings();
    else if (strName == c_szResetDefaults)
    {
        ResetToDefaults();
        RequestPropertyBarUpdate(false, false);
    }
    else if (strName == c_szAnatomicalWeights)
    {
        // Handled by the model; the fan's own settings do not change, so nothing is applied to the
        // wind state in this branch or in the one for the wind weights.
        if (m_pModel != nullptr)
            m_pModel->UpdateLevelScaleCurves(0, nullptr);
    }
    else if (strName == c_szResetWeights)
    {
        if (m_pModel != nullptr)
            m_pModel->RefreshRoot();
    }
    else if (StartsWith(strName, "VFX Branch Motion:Level ") && Contains(strName, ":Select"))
    {
        // The level is found by rebuilding the four possible names and comparing, so a name that
        // passes the prefix test above but belongs to none of the levels selects nothing.
        for (int nLevel = 1; nLevel <= 4; ++nLevel)
            if (strName == Numbered("VFX Branch Motion:Level %d:Select", nLevel))
                SelectWindLevel(nLevel);
    }
    else if (strName == c_szWizard)
    {
        // A modal dialog: never in batch runs.
        if (g_pSysApp != nullptr && !g_pSysApp->IsBatchMode())
            RunWindWizard();
    }
    else if (strName == c_szInternalUse)
        InternalUse();
    else if (strName == c_szViewDocs)
    {
        // The address depends on the mode, and an empty one opens nothing. A batch run does not
        // start a browser either.
        const std::string strUrl = GetWindDocsUrl(GetMode());
        if (!strUrl.empty() && g_pSysApp != nullptr && !g_pSysApp->IsBatchMode())
            QDesktopServices::openUrl(QUrl(QString::fromStdString(strUrl), QUrl::TolerantMode));
    }
    else if (IsDrivingProperty(pProperty) && !EyeDisplayObject::IsDrivingProperty(pProperty))
    {
        // Any other button changes no wind setting.
    }
    else if (SWindState* pState = GetModelWindState())
        ApplyToWindState(*pState);
}

void CFan::Compute()
{
    EyeDisplayObject::Compute();
    if (m_bConstructing)
        return;

    // Tells whether a property carries a change this compute has to deal with. A name that does
    // not exist counts as unchanged, which lets the code after a positive answer use the property
    // without a null test.
    auto Changed = [this](const std::string& strName)
    {
        EyeProperty* pProperty = Find(strName);
        return pProperty != nullptr && pProperty->IsModified();
    };
    // Taken once at the start, because these two answers steer both the preset right below and the
    // choice between the short and the long way at the end.
    const bool bModeChanged = m_pMode != nullptr && m_pMode->IsModified();
    const bool bStyleChanged = m_pStyle != nullptr && m_pStyle->IsModified();
    if (bModeChanged || bStyleChanged)
    {
        // A model file brings the switches the style once set, and the user's changes after it: while
        // a document loads only the strength range follows the wind family.
        if (IsLoadingDocument())
            ApplyStrengthRange();
        else
            ApplyStylePreset();
    }

    // These four switches update the legacy options without the plain refresh of the property bar.
    // The ones passed to Option ask for both. This stands after the style preset, so the switches
    // the preset has written are already in place.
    bool bOptionChange = Changed("Leaf Motion:Enabled") || Changed("Global Motion:Enabled") ||
                         Changed("Global Motion:Preserve shape") || Changed("Rolling:Enabled");
    bool bBarUpdate = false;
    auto Option = [&](const std::string& strName)
    {
        if (Changed(strName))
            bOptionChange = bBarUpdate = true;
    };
    Option("Frond Motion:Ripple:Style");
    Option("Frond Motion:Ripple:Adjust lighting");
    for (int nGroup = 1; nGroup <= 2; ++nGroup)
    {
        Option(Numbered("Leaf Motion:Ripple %d:Style", nGroup));
        Option(Numbered("Leaf Motion:Tumble %d:Enabled", nGroup));
        Option(Numbered("Leaf Motion:Occlusion %d:Enabled", nGroup));
        Option(Numbered("Leaf Motion:Tumble %d:Twitch:Enabled", nGroup));
    }
    for (int nLevel = 1; nLevel <= 2; ++nLevel)
    {
        Option(Numbered("Branch Motion:Level %d:Style", nLevel));
        Option(Numbered("Branch Motion:Level %d:Oscillation style", nLevel));
        Option(Numbered("Branch Motion:Level %d:Turbulence", nLevel));
        Option(Numbered("Branch Motion:Level %d:Whip", nLevel));
    }
    if (bBarUpdate)
        RequestPropertyBarUpdate(false, false);

    // A rebuild is needed where a change alters which properties show or can be edited, as with
    // the style or an "Enabled" or "Disable" switch. The visibility methods then set the editable
    // states anew.
    bool bRebuild = bStyleChanged || Changed("Leaf Motion:Group") ||
                    (m_pGamesType != nullptr && m_pGamesType->IsModified());
    for (const SVfxBranchRecord& rRecord : m_asVfxBranches)
        bRebuild = bRebuild || (rRecord.m_pDisable != nullptr && rRecord.m_pDisable->IsModified());
    for (const char* szName : {"SDK Shared Motion:Enabled", "SDK Branch Motion:Level 1:Enabled",
                               "SDK Branch Motion:Level 2:Enabled", "SDK Ripple Motion:Enabled"})
        bRebuild = bRebuild || Changed(szName);

    if (Changed("Gusting:Enabled"))
    {
        // The lookup cannot fail here, since Changed gives true for existing properties alone. The
        // gust settings are greyed together with their switch and stay visible.
        const bool bGusting = Find("Gusting:Enabled")->GetBool();
        for (const char* szName : {"Gusting:Frequency", "Gusting:Strength", "Gusting:Duration",
                                   "Gusting:Response Scalars:Rise", "Gusting:Response Scalars:Fall"})
        {
            if (EyeProperty* pProperty = Find(szName))
                pProperty->SetEditable(bGusting);
        }
        bRebuild = true;
    }
    if (bRebuild)
        RequestPropertyBarUpdate(true, false);

    SWindState* pState = GetModelWindState();
    if (bOptionChange)
    {
        // While the user is navigating the view, neither the immediate rebuild of the bar nor the
        // update of the legacy options takes place. The settings themselves still go to the wind
        // state further down.
        const bool bNavigating =
            g_pSysApp != nullptr &&
            (g_pSysApp->IsNavigating(0) || g_pSysApp->IsNavigating(1) || g_pSysApp->IsNavigating(2));
        if (!bNavigating)
        {
            RequestPropertyBarUpdate(true, true);
            if (pState != nullptr)
                UpdateLegacyOptions(*pState, true);
        }
    }
    if (m_pEnabled != nullptr && m_pEnabled->IsModified())
    {
        // Turning the wind on makes an update of it due; turning it off does not need one. The
        // status display follows in both directions.
        if (m_pEnabled->GetBool() && m_pModel != nullptr)
            m_pModel->m_bWindUpdateDue = true;
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestStatusUpdate();
    }

    const bool bVfxQualityChanged = m_pVfxQuality != nullptr && m_pVfxQuality->IsModified();
    // The common case ends here: a changed number reaches the wind state and the model updates its
    // wind, without the geometry and shaders being made again. A new mode, style or visual effects
    // quality takes the longer way below.
    if (!bModeChanged && !bStyleChanged && !bVfxQualityChanged)
    {
        if (m_pModel != nullptr)
            m_pModel->m_bWindUpdateDue = true;
        if (pState != nullptr)
            ApplyToWindState(*pState);
        return;
    }
    // A new wind family or style changes the wind mode, the switches, the shaders and the generated
    // geometry. A model file being read brings the switches it was saved with.
    if (!IsLoadingDocument())
        ApplyLegacyStyleSwitches();
    // Follows the style switches, so that the options are worked out from the switches as they now
    // stand.
    if (pState != nullptr)
        UpdateLegacyOptions(*pState, true);
    if (m_pModel != nullptr)
    {
        // Marks the generated parts, the render modes and the drawn data as outdated together.
        // With one of them left out, the model would show the new wind on geometry or shaders made
        // for the old one.
        m_pModel->MarkAllDirty();
        m_pModel->m_bRenderModesDirty = true;
        m_pModel->m_bInvalidateRendering = true;
        m_pModel->m_bWindUpdateDue = true;
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
    // Last in the order, because the wind state takes the settings after the switches and options
    // have settled.
    if (pState != nullptr)
        ApplyToWindState(*pState);
}

void CFan::ApplyStrengthRange()
{
    // The current wind family decides: the algorithm an older file kept may name another one.
    if (EyeProperty* pStrength = Find("Settings:Strength"))
        pStrength->SetClamp(0.0f, GetMode() == eModeLumberyard ? FLT_MAX : 1.0f);
}

void CFan::ApplyStylePreset()
{
    // Done for every mode, unlike the switches. Only the limits move: eModeLumberyard accepts a
    // strength of 3, while the other modes end at 1.
    ApplyStrengthRange();
    // The legacy switches belong to the legacy family; in the other families a style change leaves them.
    if (GetMode() != eModeLegacy)
        return;

    struct SStyleSwitches
    {
        int m_nStyle;
        bool m_bGlobal;
        int m_nLevel1Style;
        bool m_bLevel1Turbulence;
        bool m_bLeaves;
        int m_nRippleStyle;
        bool m_bTumble;
        int m_nFrondStyle;
    };
    // One row for each choice of "Presets:Style". Row 128 turns on the global motion, a simple
    // level 1 with turbulence and the leaf ripple, but no tumble. Row 8 gives level 1 the palm
    // frond style and adds a one-sided frond ripple. Row 1 turns every part off.
    static const SStyleSwitches c_asStyles[] = {
        {1, false, 0, false, false, 0, false, 0}, {32, true, 0, false, false, 0, false, 0},
        {64, true, 0, false, true, 1, false, 0},  {128, true, 1, true, true, 1, false, 0},
        {256, true, 1, true, true, 1, true, 0},   {8, true, 3, false, true, 1, true, 1},
    };
    const int nStyle = m_pStyle != nullptr ? m_pStyle->GetInt() : 1;
    for (const SStyleSwitches& rStyle : c_asStyles)
    {
        if (rStyle.m_nStyle != nStyle)
            continue;
        SetBool(Find("Global Motion:Enabled"), rStyle.m_bGlobal);
        SetInt(Find("Branch Motion:Level 1:Style"), rStyle.m_nLevel1Style);
        // The two styles with turbulence, 128 and 256, swap the whip for it. The other rows leave
        // the ticks of both as the user had them.
        if (rStyle.m_bLevel1Turbulence)
        {
            if (CSplineProperty* pWhip = FindCurve("Branch Motion:Level 1:Whip"))
            {
                pWhip->m_bEnabled = 0;
                pWhip->NotifyChanged();
            }
            if (CSplineProperty* pTurbulence = FindCurve("Branch Motion:Level 1:Turbulence"))
            {
                // The tick is written as a field and announced by hand, while the value's setter
                // needs no such call. The 0.7 replaces the 0.3 that ResetToDefaults gives.
                pTurbulence->m_bEnabled = 1;
                pTurbulence->NotifyChanged();
                pTurbulence->SetValue(0.7f);
            }
        }
        // The second branch level and the leaf occlusion belong to no style: each one turns them
        // off, and the user can enable them afterwards.
        SetInt(Find("Branch Motion:Level 2:Style"), 0);
        SetBool(Find("Leaf Motion:Enabled"), rStyle.m_bLeaves);
        for (int nGroup = 1; nGroup <= 2; ++nGroup)
        {
            SetInt(Find(Numbered("Leaf Motion:Ripple %d:Style", nGroup)), rStyle.m_nRippleStyle);
            SetBool(Find(Numbered("Leaf Motion:Tumble %d:Enabled", nGroup)), rStyle.m_bTumble);
            SetBool(Find(Numbered("Leaf Motion:Tumble %d:Twitch:Enabled", nGroup)), rStyle.m_bTumble);
            SetBool(Find(Numbered("Leaf Motion:Occlusion %d:Enabled", nGroup)), false);
        }
        SetInt(Find("Frond Motion:Ripple:Style"), rStyle.m_nFrondStyle);
        // The table holds each style once, so the search can end at the first match. A style value
        // without a row falls out of the loop and changes no switch.
        return;
    }
}

void CFan::UpgradeAlgorithmToMode()
{
    if (m_pMode == nullptr || m_pAlgorithm == nullptr)
        return;
    int nMode = eModeVisualEffects;
    // Turns the choice of an older model into a mode. The first two algorithms share the legacy
    // mode, and 3 and 4 have a mode each: a stored 4, "SDK", becomes eModeGames.
    switch (m_pAlgorithm->GetValue().GetInt())
    {
    case 0:
    case 1:
        nMode = eModeLegacy;
        break;
    case 3:
        nMode = eModeLumberyard;
        break;
    case 4:
        nMode = eModeGames;
        break;
    default:
        // Visual Effects (2), negative and unknown values.
        nMode = eModeVisualEffects;
        break;
    }
    m_pMode->SetInt(nMode);
}

void CFan::ApplyWindPreset(int nIndex)
{
    struct SCondition
    {
        bool m_bGusting;
        float m_fFrequency, m_fStrength, m_fStrengthVariance, m_fDuration, m_fDurationVariance, m_fRise,
            m_fFall;
        float m_fWindStrength;
    };
    // One row for each ready-made wind: gusting, gust frequency, strength and its variance,
    // duration and its variance, rise, fall, and the wind strength. Row 4 gives gusts of strength
    // 0.25 with variance 0.25 on a wind of 0.65.
    static const SCondition c_asConditions[] = {
        {true, 1.0f, 0.2f, 0.25f, 0.25f, 0.25f, 1.0f, 0.5f, 0.25f},
        {true, 0.35f, 0.4f, 0.15f, 0.0f, 0.25f, 0.75f, 0.5f, 0.15f},
        {true, 0.35f, 0.15f, 0.075f, 0.0f, 0.25f, 1.0f, 0.5f, 0.15f},
        {false, 0, 0, 0, 0, 0, 0, 0, 0.15f},
        {true, 1.0f, 0.25f, 0.25f, 0.0f, 0.25f, 0.75f, 0.5f, 0.65f},
    };
    // An index outside 0 to 4 changes no setting, yet the wind is still turned on below.
    if (nIndex >= 0 && nIndex < 5)
    {
        const SCondition& rCondition = c_asConditions[nIndex];
        SetBool(Find("Gusting:Enabled"), rCondition.m_bGusting);
        // A row without gusts leaves the gust numbers alone. The zeros in row 3 are placeholders
        // and do not overwrite what the user set for the time gusting is on again.
        if (rCondition.m_bGusting)
        {
            SetReal(Find("Gusting:Frequency"), rCondition.m_fFrequency);
            if (CSplineProperty* pStrength = FindCurve("Gusting:Strength"))
            {
                pStrength->SetValue(rCondition.m_fStrength);
                pStrength->SetVariance(rCondition.m_fStrengthVariance);
            }
            if (CSplineProperty* pDuration = FindCurve("Gusting:Duration"))
            {
                pDuration->SetValue(rCondition.m_fDuration);
                pDuration->SetVariance(rCondition.m_fDurationVariance);
            }
            SetReal(Find("Gusting:Response Scalars:Rise"), rCondition.m_fRise);
            SetReal(Find("Gusting:Response Scalars:Fall"), rCondition.m_fFall);
        }
        SetReal(Find("Settings:Strength"), rCondition.m_fWindStrength);
    }
    // The wind shows afterwards. The switch is set, never flipped: while the timeline drives the wind
    // the model's fan wind is not active even with the switch on, and a flip would turn it off.
    const bool bActive = m_pModel != nullptr ? m_pModel->IsFanWindActive() : IsEnabled();
    if (bActive)
        return;
    SetBool(m_pEnabled, true);
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestUpdate(0);
        g_pSysApp->RequestStatusUpdate();
    }
}

// ---------------------------------------------------------------------------------------------
// Settings

int CFan::GetMode()
{
    return m_pMode != nullptr ? m_pMode->GetInt() : eModeVisualEffects;
}

bool CFan::IsEnabled()
{
    return m_pEnabled != nullptr && m_pEnabled->GetBool();
}

bool CFan::IsGustingEnabled()
{
    // This mode has no gusts, so the switch is ignored there even if it was left on in another
    // mode.
    if (GetMode() == eModeLumberyard)
        return false;
    EyeProperty* pGusting = Find("Gusting:Enabled");
    return pGusting != nullptr && pGusting->GetBool();
}

float CFan::GetGustFrequency()
{
    EyeProperty* pFrequency = Find("Gusting:Frequency");
    return pFrequency != nullptr ? static_cast<float>(pFrequency->GetReal()) : 0.0f;
}

float CFan::GetGustStrengthValue()
{
    CSplineProperty* pStrength = FindCurve("Gusting:Strength");
    // Gives the plain number of the property; the variance is fetched separately. A missing
    // property reads as 0, here and in the other gust getters.
    return pStrength != nullptr ? pStrength->m_fValue : 0.0f;
}

float CFan::GetGustStrengthVariance()
{
    CSplineProperty* pStrength = FindCurve("Gusting:Strength");
    return pStrength != nullptr ? pStrength->m_fVariance : 0.0f;
}

void CFan::SetGustFrequencyValue(float fValue)
{
    SetReal(Find("Gusting:Frequency"), fValue);
}

void CFan::SetGustStrengthValue(float fValue)
{
    if (CSplineProperty* pStrength = FindCurve("Gusting:Strength"))
        pStrength->SetValue(fValue);
}

void CFan::SetGustStrengthVariance(float fValue)
{
    if (CSplineProperty* pStrength = FindCurve("Gusting:Strength"))
        pStrength->SetVariance(fValue);
}

void CFan::GetLumberyardValues(float& rfDetailFrequency, float& rfBranchAmplitude, float& rfEdgesAmplitude,
                               float& rfBending)
{
    auto Read = [this](const char* szName)
    {
        EyeProperty* pProperty = Find(szName);
        return pProperty != nullptr ? static_cast<float>(pProperty->GetReal()) : 0.0f;
    };
    // The four values come back through the references, with 0 for a property that does not exist.
    // The mode's wind strength is not among them.
    rfDetailFrequency = Read("Lumberyard:Detail frequency");
    rfBranchAmplitude = Read("Lumberyard:Branch amplitude");
    rfEdgesAmplitude = Read("Lumberyard:Edges amplitude");
    rfBending = Read("Lumberyard:Bending");
}

void CFan::ToggleEnabled()
{
    // Flips whatever the switch shows. ApplyWindPreset sets the switch instead, because there the
    // wind has to be on afterwards in every case.
    if (m_pEnabled != nullptr)
        m_pEnabled->SetBool(!m_pEnabled->GetBool());
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestUpdate(0);
        g_pSysApp->RequestStatusUpdate();
    }
}

void CFan::ToggleGusting()
{
    if (EyeProperty* pGusting = Find("Gusting:Enabled"))
        pGusting->SetBool(!pGusting->GetBool());
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestStatusUpdate();
    }
}

void CFan::TurnOffGusting()
{
    // Sets the switch and does not flip it, so calling this twice leaves gusting off.
    SetBool(Find("Gusting:Enabled"), false);
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestStatusUpdate();
    }
}

void CFan::DisableRolling()
{
    // Records that rolling cannot be used and greys every property with "Rolling:" in its name,
    // its switch included. The values stay as they are, and nothing in this file makes the
    // properties editable again.
    m_bRollingUnavailable = true;
    for (EyeProperty* pProperty : m_vProperties)
    {
        if (Contains(pProperty->GetName(), "Rolling:"))
            pProperty->SetEditable(false);
    }
}

// Adapts the legacy wind to a model scaled by the factor. Distances and the noise speed grow with
// the size, while the noise density shrinks, as the same pattern has to stretch over more space. A
// factor of 2 takes a branch distance of 4 to 8, a speed of 0.05 to 0.1 and a density of 1 to 0.5.
void CFan::ScaleObject(float fFactor)
{
    std::vector<std::string> vDistances = {"Global Motion:Distance", "Frond Motion:Ripple:Distance"};
    for (int n = 1; n <= 2; ++n)
    {
        vDistances.push_back(Numbered("Branch Motion:Level %d:Distance", n));
        vDistances.push_back(Numbered("Leaf Motion:Ripple %d:Distance", n));
    }
    for (const std::string& strName : vDistances)
    {
        if (CSplineProperty* pCurve = FindCurve(strName))
            pCurve->SetValue(pCurve->m_fValue * fFactor);
    }
    // A factor of 0 is kept out of the division, and the density then stays as it is.
    if (EyeProperty* pDensity = Find("Rolling:Noise:Density"); pDensity != nullptr && fFactor != 0.0f)
        pDensity->SetReal(pDensity->GetReal() / fFactor);
    if (EyeProperty* pSpeed = Find("Rolling:Noise:Speed"))
        pSpeed->SetReal(pSpeed->GetReal() * fFactor);
}

// ---------------------------------------------------------------------------------------------
// Copy and paste through the property clipboard

void CFan::CopyWindSettings()
{
    // The type text marks the clipboard as holding wind settings, and CanPasteWindSettings looks
    // for the same text, so settings copied from another kind of object are told apart.
    CopyToPropertyClipboard(m_vProperties, g_strFanObjectType);
    RequestPropertyBarUpdate(true, false);
}

bool CFan::CanPasteWindSettings()
{
    return PropertyClipboardHolds(g_strFanObjectType);
}

void CFan::PasteWindSettings(const std::string& strUndoName)
{
    // Set before the first write and cleared at the end, so that OnPropertyChanged stays quiet for
    // the whole paste. Compute does not test this flag, which is how the pasted settings still
    // take effect.
    m_bApplying = true;
    // The undo step has to be recorded before any property is written, or it would hold the pasted
    // values instead of the old ones.
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, strUndoName, false);
    // Each snapshot goes to the property of its name; should names ever repeat, the n-th snapshot of a
    // name goes to the n-th property of that name.
    std::map<std::string, size_t> mapSeen;
    // A copy of the global clipboard, so the loop is not disturbed if anything set off by a
    // written property changes the clipboard.
    const std::vector<SPropertyValue> vValues = g_vecPropertyClipboard;
    for (const SPropertyValue& rValue : vValues)
    {
        // Holds how many snapshots of this name came before. For the second one it is 1: the first
        // matching property lowers it to 0, and the second one matches at 0 and ends the search.
        // The countdown works on a local copy, so the count in the map stays right. With fewer
        // properties than snapshots, the last match is used.
        size_t nOccurrence = mapSeen[rValue.m_strName]++;
        EyeProperty* pTarget = nullptr;
        for (EyeProperty* pProperty : m_vProperties)
        {
            if (pProperty->GetName() != rValue.m_strName)
                continue;
            pTarget = pProperty;
            if (nOccurrence-- == 0)
                break;
        }
        // A snapshot whose name this object does not have is passed over, and the rest of the
        // paste goes on.
        if (pTarget == nullptr)
            continue;
        std::vector<EyeProperty*> vTarget = {pTarget};
        ApplyPropertyValue(rValue, vTarget);
    }
    // Reading a value lets the object compute the pasted settings.
    if (EyeProperty* pStrength = Find("Settings:Strength"))
        pStrength->GetReal();
    // Cleared after the read above and not before it, so reactions to the pasted values that this
    // read sets off still find the flag set.
    m_bApplying = false;
    RequestPropertyBarUpdate(true, false);
}
