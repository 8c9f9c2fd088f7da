// The tree window's slots and pop-up menus without a main window: extras, forces and collision objects
// shown together, collision-object numbering, the degradation button, the highlighting toggle, the
// transform tool chosen again, and the entries of the forces, leaf-collision, gizmo and resolution menus.

#include "eye/EyeProperty.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/tree/SceneObjectFactory.h"
#include "render/3dDisplaySystem.h"
#include "render/TransformManipulator.h"
#include "render/TreeWindow.h"
#include "scene/CollisionObject.h"
#include "scene/Fan.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Each case runs against a window of its own whose model starts fresh, with no main window behind
// it. The cases call slots and menu builders directly, then read the model's public fields or turn
// the built menu into strings, so nothing has to be shown on screen.
class TreeWindowSlotsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EnsureTreeKindRegistered();
        m_pApp = CDocumentTestApp::Install();
        m_pWindow = std::make_unique<CTreeWindow>();
        // The application gets a plain pointer to the window while the fixture keeps ownership, so
        // the window has to exist before this line.
        m_pApp->m_pDocument = m_pWindow.get();
    }
    void TearDown() override
    {
        // The order mirrors SetUp in reverse: the application lets go of its pointer before the
        // window dies, and the window dies while the application still exists.
        m_pApp->m_pDocument = nullptr;
        m_pWindow.reset();
        m_pApp.reset();
    }
    CTreeModel& Model() { return m_pWindow->m_cTreeModel; }

    // The entry texts of a menu ("-" for separators, "[title]" for submenus), with "*" after checked
    // entries and "~" after disabled ones.
    static QStringList Entries(QMenu& rMenu)
    {
        QStringList v;
        for (QAction* pAction : rMenu.actions())
        {
            // Separators and submenus are recognised before the text is used. The text keeps
            // whatever follows a tab, so an entry with a shortcut reads "Rotate\tE".
            QString strEntry = pAction->isSeparator()       ? QString("-")
                               : pAction->menu() != nullptr ? "[" + pAction->menu()->title() + "]"
                                                            : pAction->text();
            // The check mark goes on before the disabled mark, so an entry that is both ends in
            // "*~", never "~*".
            if (pAction->isChecked())
                strEntry += "*";
            if (!pAction->isEnabled())
                strEntry += "~";
            v << strEntry;
        }
        return v;
    }
    // Looks through the top level of the menu for an exact title and gives null when there is
    // none. Deeper menus are reached by calling it again on the result, as with "Add force" and
    // then "Geometry".
    static QMenu* Submenu(QMenu& rMenu, const QString& strTitle)
    {
        for (QAction* pAction : rMenu.actions())
            if (pAction->menu() != nullptr && pAction->menu()->title() == strTitle)
                return pAction->menu();
        return nullptr;
    }
    // Compares the raw action text, so callers include the tab and shortcut but leave out the "*"
    // and "~" that Entries adds.
    static QAction* Entry(QMenu& rMenu, const QString& strText)
    {
        for (QAction* pAction : rMenu.actions())
            if (pAction->text() == strText)
                return pAction;
        return nullptr;
    }

    std::unique_ptr<CDocumentTestApp> m_pApp;
    std::unique_ptr<CTreeWindow> m_pWindow;
};
} // namespace

TEST_F(TreeWindowSlotsTest, ExtrasHideAndShowExactlyWhatWasShown)
{
    // The value is 295. The first toggle takes away 32 and 256 and leaves 7; the second has to
    // bring back both bits, not a fixed default.
    Model().SetDrawFlags(3 | 4 | 32 | 256);
    m_pWindow->SlotToggleExtras();
    EXPECT_EQ(Model().m_uiDrawFlags, 3u | 4u);
    m_pWindow->SlotToggleExtras();
    EXPECT_EQ(Model().m_uiDrawFlags, 3u | 4u | 32u | 256u) << "bones and normals come back";

    // After a draw-flag toggle the extras come back as bones alone.
    m_pWindow->SlotToggleExtras();
    QAction cLeaves("Leaves");
    // The bits to toggle travel in the action's data, so the slot is reached through a real signal
    // from this action and not by a direct call. Flags 7 with the bits of 3 flipped become 4.
    cLeaves.setData(3);
    QObject::connect(&cLeaves, &QAction::triggered, m_pWindow.get(), &CTreeWindow::SlotToggleDrawFlag);
    cLeaves.trigger();
    EXPECT_EQ(Model().m_uiDrawFlags, 4u);
    // The 256 taken away earlier is forgotten by now: 4 becomes 36, not 292.
    m_pWindow->SlotToggleExtras();
    EXPECT_EQ(Model().m_uiDrawFlags, 4u | 32u);

    // Toggle slots do nothing while the toolbar refresh writes check states.
    m_pWindow->m_bUpdatingToolbar = true;
    // Without the guard this call would take the 32 away again and leave 4.
    m_pWindow->SlotToggleExtras();
    EXPECT_EQ(Model().m_uiDrawFlags, 4u | 32u);
    m_pWindow->m_bUpdatingToolbar = false;
}

TEST_F(TreeWindowSlotsTest, ForcesAndCollisionObjectsShowOrHideTogether)
{
    CForceObject* pA = m_pWindow->CreateForce(eForceDirection);
    CForceObject* pB = m_pWindow->CreateForce(eForceTwist);
    ASSERT_TRUE(pA != nullptr && pB != nullptr);
    EXPECT_EQ(pB->GetName(), "Twist");
    // Hiding one of the two gives a mixed state. Flipping each force by itself would hide the
    // first and show the second; the slot instead shows both, and hides both once none is hidden.
    pB->SetHidden(true);
    m_pWindow->SlotToggleForces();
    EXPECT_FALSE(pA->IsHiddenOrIsolated());
    EXPECT_FALSE(pB->IsHiddenOrIsolated()) << "one hidden force: all are shown";
    m_pWindow->SlotToggleForces();
    EXPECT_TRUE(pA->IsHiddenOrIsolated());
    EXPECT_TRUE(pB->IsHiddenOrIsolated());

    // Capsules take the lowest free number.
    m_pWindow->SlotAddCollisionCapsule();
    m_pWindow->SlotAddCollisionCapsule();
    m_pWindow->SlotAddCollisionCapsule();
    // A fatal check, because the next line indexes the second element.
    ASSERT_EQ(Model().m_vCollisionObjects.size(), 3u);
    // Renaming the middle capsule leaves "Capsule 1" and "Capsule 3", which frees the number 2.
    // Numbering by count would have produced "Capsule 4".
    Model().m_vCollisionObjects[1]->SetName("Renamed");
    m_pWindow->SlotAddCollisionCapsule();
    ASSERT_EQ(Model().m_vCollisionObjects.size(), 4u);
    CCollisionObject* pNew = Model().m_vCollisionObjects.back();
    EXPECT_EQ(pNew->GetName(), "Capsule 2");
    EXPECT_TRUE(pNew->IsCapsule());
    EXPECT_TRUE(pNew->IsSelected());
    // Spheres are numbered apart from capsules: four capsules exist, yet the first sphere gets 1.
    m_pWindow->SlotAddCollisionSphere();
    EXPECT_EQ(Model().m_vCollisionObjects.back()->GetName(), "Sphere 1");
    EXPECT_FALSE(Model().m_vCollisionObjects.back()->IsCapsule());

    // The list now holds four capsules and a sphere, so the loops check that one toggle reaches
    // both kinds.
    m_pWindow->SlotToggleCollisionObjects();
    for (CCollisionObject* pObject : Model().m_vCollisionObjects)
        EXPECT_TRUE(pObject->IsHiddenOrIsolated());
    m_pWindow->SlotToggleCollisionObjects();
    for (CCollisionObject* pObject : Model().m_vCollisionObjects)
        EXPECT_FALSE(pObject->IsHiddenOrIsolated());
}

// The highlighting toggle switches the model's selection highlighting and, with it, the control
// points: hidden while highlighting is off, shown again when it comes back on.
TEST_F(TreeWindowSlotsTest, HighlightingToggleSwitchesTheModelsFlagAndTheControlPoints)
{
    // The points live on the stack and the model holds bare pointers to them, so the list has to
    // be emptied before the case returns; the window is destroyed later, in TearDown.
    CControlPoint aPoints[2];
    for (CControlPoint& rPoint : aPoints)
        Model().m_vControlPoints.push_back(&rPoint);
    ASSERT_TRUE(Model().m_bSelectionHighlighting);
    // Cleared by hand so that finding it set after the toggle proves that the toggle set it.
    Model().m_bOutlineDirty = false;
    m_pWindow->SlotToggleHighlighting();
    EXPECT_FALSE(Model().m_bSelectionHighlighting);
    EXPECT_TRUE(Model().m_bOutlineDirty);
    for (CControlPoint& rPoint : aPoints)
        EXPECT_TRUE(rPoint.IsHidden());
    m_pWindow->m_bUpdatingToolbar = true;
    m_pWindow->SlotToggleHighlighting();
    EXPECT_FALSE(Model().m_bSelectionHighlighting) << "ignored while the toolbar updates";
    m_pWindow->m_bUpdatingToolbar = false;
    m_pWindow->SlotToggleHighlighting();
    EXPECT_TRUE(Model().m_bSelectionHighlighting);
    for (CControlPoint& rPoint : aPoints)
        EXPECT_FALSE(rPoint.IsHidden());
    // Leaves the model no pointers to the local points, which end with this scope.
    Model().m_vControlPoints.clear();
}

TEST_F(TreeWindowSlotsTest, DegradationButtonRemembersWhatItSwitchedOff)
{
    CGenerator* pTree = Model().FindTreeGenerator();
    ASSERT_NE(pTree, nullptr);
    EyeProperty* pEnabled = pTree->FindProperty("Interactive Degradation:Enabled");
    EyeProperty* pLowDetail = pTree->FindProperty("Interactive Degradation:Low detail navigation");
    ASSERT_TRUE(pEnabled != nullptr && pLowDetail != nullptr);
    // Both settings start off, the state in which a press restores the remembered pair instead of
    // storing a new one.
    pEnabled->SetBool(false);
    pLowDetail->SetBool(false);
    // A fresh window remembers low-detail navigation on and degradation off.
    m_pWindow->SlotDegradationButton();
    EXPECT_FALSE(pEnabled->GetBool());
    EXPECT_TRUE(pLowDetail->GetBool());
    // With low detail already on from the first press, both are now on. The next press has to
    // store that pair before switching both off, and the press after it brings both back.
    pEnabled->SetBool(true);
    m_pWindow->SlotDegradationButton();
    EXPECT_FALSE(pEnabled->GetBool());
    EXPECT_FALSE(pLowDetail->GetBool());
    // The first press restored degradation as off, so true here shows that the second press
    // replaced the remembered value.
    EXPECT_TRUE(m_pWindow->m_bRememberedDegradation);
    EXPECT_TRUE(m_pWindow->m_bRememberedLowDetailNav);
    m_pWindow->SlotDegradationButton();
    EXPECT_TRUE(pEnabled->GetBool());
    EXPECT_TRUE(pLowDetail->GetBool());
}

TEST_F(TreeWindowSlotsTest, ForcesMenuWithOneForceHasNoSelectAll)
{
    // Each state is built into a menu of its own, so a list holds the entries of a single build.
    QMenu cEmpty;
    m_pWindow->BuildForcesMenu(&cEmpty);
    EXPECT_EQ(Entries(cEmpty), (QStringList{"[Add force]"}));
    QMenu* pAdd = Submenu(cEmpty, "Add force");
    ASSERT_NE(pAdd, nullptr);
    // Every kind but Geometry, which has its own submenu.
    EXPECT_EQ(Entries(*pAdd),
              (QStringList{"Direction", "Magnet", "Gnarl", "Twist", "Curl", "Planar", "Return",
                           "Season light", "Season wind", "Knockout", "[Geometry]"}));
    QMenu* pGeometry = Submenu(*pAdd, "Geometry");
    ASSERT_NE(pGeometry, nullptr);
    // The case has selected nothing, and the entry that needs selected generators is disabled; the
    // one without a mesh stays available.
    EXPECT_EQ(Entries(*pGeometry), (QStringList{"From selected generators~", "No specified mesh"}));

    m_pWindow->CreateForce(eForceMagnet);
    QMenu cOne;
    m_pWindow->BuildForcesMenu(&cOne);
    // A single force is listed by its name with no "Select all" above it.
    EXPECT_EQ(Entries(cOne), (QStringList{"Toggle visibility\t6", "-", "Magnet", "-", "[Add force]"}));
    m_pWindow->CreateForce(eForceCurl);
    QMenu cTwo;
    m_pWindow->BuildForcesMenu(&cTwo);
    // Just the first four entries are compared. They show that a second force brings in "Select
    // all" with its own separator; the entries after them are left open.
    EXPECT_EQ(Entries(cTwo).mid(0, 4), (QStringList{"Toggle visibility\t6", "-", "Select all", "-"}));
}

TEST_F(TreeWindowSlotsTest, LeafCollisionMenuChecksAndEnables)
{
    // Quality 0 disables the overlap submenu and the spherical test, yet their values still show:
    // the test keeps its check mark and 0.35 still marks "Medium".
    Model().m_eCollisionQuality = 0;
    Model().m_fClusterPlaneScale = 0.35f;
    Model().m_bSphericalTests = true;
    QMenu cMenu;
    m_pWindow->BuildCollisionMenu(&cMenu);
    EXPECT_EQ(Entries(cMenu),
              (QStringList{"None*", "Low quality", "Medium quality", "High quality", "-",
                           "[Cluster plane overlap prevention]~", "Use spherical test for leaves*~"}));
    EXPECT_EQ(Entries(*Submenu(cMenu, "Cluster plane overlap prevention")),
              (QStringList{"None", "Low", "Medium*", "High"}));

    // A threshold set elsewhere matches no entry; choosing one sets it and recomputes.
    Model().m_eCollisionQuality = 2;
    // 0.2 belongs to none of the four levels, so no entry is checked, not even the nearest.
    Model().m_fClusterPlaneScale = 0.2f;
    QMenu cSecond;
    m_pWindow->BuildCollisionMenu(&cSecond);
    QMenu* pOverlap = Submenu(cSecond, "Cluster plane overlap prevention");
    EXPECT_EQ(Entries(*pOverlap), (QStringList{"None", "Low", "Medium", "High"}));
    // The same method takes actions from the submenu and from the menu itself: "High" sets the
    // scale to 0.8, and "Low quality" then moves the quality from 2 to 1.
    m_pWindow->ApplyCollisionMenuChoice(Entry(*pOverlap, "High"));
    EXPECT_FLOAT_EQ(Model().m_fClusterPlaneScale, 0.8f);
    m_pWindow->ApplyCollisionMenuChoice(Entry(cSecond, "Low quality"));
    EXPECT_EQ(Model().m_eCollisionQuality, 1);
    // Null is what QMenu::exec returns when the user closes a menu without choosing.
    m_pWindow->ApplyCollisionMenuChoice(nullptr);
    EXPECT_EQ(Model().m_eCollisionQuality, 1) << "a dismissed menu changes nothing";
}

TEST_F(TreeWindowSlotsTest, GizmoAndTransformMenusFollowTheManipulatorMode)
{
    // In this property 0 means no gizmo, 1 translating and 2 rotating, as the choices below show.
    EyeProperty* pMode = m_pWindow->FindProperty("Manipulator:Mode");
    pMode->SetInt(1);
    QMenu cMenu;
    m_pWindow->BuildGizmoMenu(&cMenu);
    EXPECT_EQ(Entries(cMenu),
              (QStringList{"Translate\tW*", "Rotate\tE", "Scale\tR", "-", "Global space\tQ (toggles)*",
                           "Local space\t", "-", "Orient Z to look vector\tY~", "Orient Y to look vector~",
                           "Orient X to look vector~", "Hold 'T' to move object to next spot clicked~"}));
    // Translate chosen while translating switches the gizmo off; Rotate switches to rotating.
    m_pWindow->ApplyGizmoMenuChoice(Entry(cMenu, "Translate\tW"));
    EXPECT_EQ(pMode->GetInt(), 0);
    m_pWindow->ApplyGizmoMenuChoice(Entry(cMenu, "Rotate\tE"));
    EXPECT_EQ(pMode->GetInt(), 2);
    m_pWindow->ApplyGizmoMenuChoice(Entry(cMenu, "Local space\t"));
    EXPECT_EQ(m_pWindow->FindProperty("Manipulator:Coordinate system")->GetInt(), 2);

    QMenu cTransform;
    // Built after those choices, so the check mark sits on Rotate for mode 2.
    m_pWindow->BuildTransformMenu(&cTransform);
    EXPECT_EQ(Entries(cTransform), (QStringList{"Select", "Translate\tW", "Rotate\tE*", "Scale\tR"}));
}

TEST_F(TreeWindowSlotsTest, ResolutionMenuChecksWithinATolerance)
{
    struct SCase
    {
        float m_fResolution;
        QStringList m_vEntries;
    };
    // The entries stand for 0, 1/3, 2/3 and 1. The value 0.667 is about 0.0003 from 2/3 and still
    // checks "Low", while 0.5 is a sixth away from both neighbours and checks nothing.
    const SCase c_asCases[] = {
        {0.0f, {"High*", "Medium", "Low", "-", "Draft"}},
        {1.0f / 3.0f, {"High", "Medium*", "Low", "-", "Draft"}},
        {0.667f, {"High", "Medium", "Low*", "-", "Draft"}},
        {0.5f, {"High", "Medium", "Low", "-", "Draft"}},
    };
    for (const SCase& c : c_asCases)
    {
        // Adds the resolution to a failure message, since the cases share one comparison.
        SCOPED_TRACE(c.m_fResolution);
        Model().m_fPreviewResolution = c.m_fResolution;
        QMenu cMenu;
        m_pWindow->BuildResolutionMenu(&cMenu);
        EXPECT_EQ(Entries(cMenu), c.m_vEntries);
    }
    // An entry applies the level it names.
    QMenu cMenu;
    m_pWindow->BuildResolutionMenu(&cMenu);
    // Triggering the action is enough, with no separate apply call. The last case left 0.5 in the
    // model, so 1.0 has to come from this entry.
    Entry(cMenu, "Draft")->trigger();
    EXPECT_FLOAT_EQ(Model().m_fPreviewResolution, 1.0f);
}

// A drag turns the wind object about the world origin: only the larger of the two moves counts, a
// horizontal drag yaws by its pixels (twice with Shift), a vertical one pitches by a quarter of them.
TEST_F(TreeWindowSlotsTest, DragTurnsTheWindObjectByTheLargerMove)
{
    CFan* pFan = Model().m_pFan;
    ASSERT_NE(pFan, nullptr);
    EyeTransform* pWind = GetFanObject(pFan);
    ASSERT_NE(pWind, nullptr);
    // Angle in degrees between the object's x axis before and after a drag, and the change of its
    // x axis' height.
    auto Turn = [&](float dx, float dy, bool bShift, float& rfLift)
    {
        EyeMatrix4 cStart;
        cStart.SetIdentity();
        cStart.SetTranslation(EyeVec3(10.0f, 0.0f, 0.0f));
        pWind->SetFromMatrix(cStart);
        // The vector passed in is not the pitch axis itself: turning about x would leave the
        // measured x axis in place, yet a vertical drag has to move it by 2.5 degrees.
        CTreeWindow::RotateObjectByDrag(pWind, EyeVec3(1.0f, 0.0f, 0.0f), dx, dy, bShift);
        EyeMatrix4 cEnd;
        pWind->GetMatrix(cEnd);
        const EyeVec3 vBefore = cStart.TransformVector(EyeVec3(1, 0, 0));
        const EyeVec3 vAfter = cEnd.TransformVector(EyeVec3(1, 0, 0));
        rfLift = vAfter.z - vBefore.z;
        // Rounding can push the product of two unit vectors slightly past 1, where acos gives NaN.
        const float fDot =
            std::clamp(vBefore.x * vAfter.x + vBefore.y * vAfter.y + vBefore.z * vAfter.z, -1.0f, 1.0f);
        return std::acos(fDot) * 180.0f / 3.14159265f;
    };
    float fLift = 0.0f;
    EXPECT_NEAR(Turn(10.0f, 0.0f, true, fLift), 20.0f, 0.05f) << "Shift doubles the yaw";
    EXPECT_NEAR(fLift, 0.0f, 1e-5f) << "a yaw keeps the axis level";
    EXPECT_NEAR(Turn(10.0f, 0.0f, false, fLift), 10.0f, 0.05f);
    EXPECT_NEAR(Turn(0.0f, 10.0f, false, fLift), 2.5f, 0.05f);
    // Tilting by 2.5 degrees changes the axis height by about 0.044, well above the limit.
    EXPECT_GT(std::fabs(fLift), 0.01f) << "a pitch tilts the axis";
    // A diagonal drag does only the larger move: here the 6-pixel yaw.
    EXPECT_NEAR(Turn(6.0f, 4.0f, false, fLift), 6.0f, 0.05f);
    // Applying the 4-pixel pitch too would add one degree of tilt and move the height by about
    // 0.017.
    EXPECT_NEAR(fLift, 0.0f, 1e-5f);
}
