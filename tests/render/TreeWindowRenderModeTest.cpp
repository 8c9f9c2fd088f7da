// The tree window's render-mode menus and choices, and its idle animation step.

#include "eye/EyeProperty.h"
#include "eye/EyeTransform.h"
#include "eye/ViewState.h"
#include "render/3dDisplaySystem.h"
#include "render/TreeWindow.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <omp.h>
#include <set>
#include <thread>

namespace
{
// Each test gets a fresh application, window and temporary folder. A test that wants its own
// render-mode files calls MakeApplicationFolder before building a menu; otherwise the folder set
// up by the test application is used.
class TreeWindowRenderModeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EnsureTreeKindRegistered();
        m_pApp = CDocumentTestApp::Install();
        m_pWindow = std::make_unique<CTreeWindow>();
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(m_cFolder.isValid());
    }
    void TearDown() override
    {
        // The window goes before the application it was created under, the reverse of SetUp.
        m_pWindow.reset();
        m_pApp.reset();
        if (m_bUserFolderMade)
        {
            // The folder must be removed while test mode is still on. UserFolder() asks for the
            // path anew, so with test mode off it would name the real user's folder and delete
            // that.
            QDir(UserFolder()).removeRecursively();
            QStandardPaths::setTestModeEnabled(false);
        }
    }

    // An application folder whose render-mode folder holds the given files (folders end in "/").
    void MakeApplicationFolder(const std::vector<std::string>& vEntries)
    {
        // The application folder is set to "bin", and the render modes lie beside it, not inside
        // it: "_Extra/Inner_Mode.fx" ends up as render_modes/_Extra/Inner_Mode.fx next to bin.
        QDir cRoot(m_cFolder.path());
        cRoot.mkpath("bin");
        cRoot.mkpath("render_modes");
        for (const std::string& strEntry : vEntries)
            WriteEntry(cRoot.filePath("render_modes/" + QString::fromStdString(strEntry)));
        m_pApp->m_strApplicationFolder = cRoot.filePath("bin").toStdString();
    }
    // Creates missing parent folders first, because QFile::open does not. The ASSERT only leaves
    // this function: the test is marked as failed, but its caller carries on.
    static void WriteEntry(const QString& strPath)
    {
        QDir().mkpath(QFileInfo(strPath).path());
        QFile cFile(strPath);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write("// render mode\n");
    }
    // The result depends on the test mode at the moment of the call, so turn test mode on before
    // writing here. The trailing slash lets a file name be appended directly.
    QString UserFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/render_modes/";
    }

    // The menu's entries in order: "-" for a separator, "[title]" for a submenu followed by its own
    // entries and "[end]".
    static std::vector<std::string> Entries(QMenu& rMenu)
    {
        // Recursion flattens nested menus into one list, so a single comparison covers order,
        // nesting and separators. Texts keep their shortcut part, as in "Leaf Shade\tCtrl+1".
        std::vector<std::string> vEntries;
        for (QAction* pAction : rMenu.actions())
        {
            if (pAction->isSeparator())
                vEntries.push_back("-");
            else if (pAction->menu() != nullptr)
            {
                vEntries.push_back("[" + pAction->menu()->title().toStdString() + "]");
                for (const std::string& strInner : Entries(*pAction->menu()))
                    vEntries.push_back(strInner);
                vEntries.push_back("[end]");
            }
            else
                vEntries.push_back(pAction->text().toStdString());
        }
        return vEntries;
    }
    // Searches depth first, in menu order, for the entry whose data equals strData exactly. The
    // action that opens a submenu is never returned itself, only entries inside it; nullptr means
    // nothing matched.
    static QAction* FindAction(QMenu& rMenu, const QString& strData)
    {
        for (QAction* pAction : rMenu.actions())
        {
            if (pAction->menu() != nullptr)
            {
                if (QAction* pInner = FindAction(*pAction->menu(), strData))
                    return pInner;
            }
            else if (pAction->data().toString() == strData)
                return pAction;
        }
        return nullptr;
    }

    std::unique_ptr<CDocumentTestApp> m_pApp;
    std::unique_ptr<CTreeWindow> m_pWindow;
    // Deletes itself and its contents when the fixture is destroyed, which is after TearDown.
    QTemporaryDir m_cFolder;
    // Set by a test that has turned on test mode for the standard paths; tells TearDown to remove
    // the user folder and turn the mode off.
    bool m_bUserFolderMade = false;
};

TEST_F(TreeWindowRenderModeTest, MenuListsTheProgramsRenderModes)
{
    // The program's own folder beside the executable's.
    QMenu cMenu;
    // False lists the application's folder, true the user's.
    m_pWindow->BuildRenderModeMenu(&cMenu, false, QString());
    std::set<std::string> setLabels;
    // Cuts each text at the tab, so the shortcut does not take part in the comparison. The set
    // checks that labels are present, not their order.
    for (QAction* pAction : cMenu.actions())
        if (!pAction->isSeparator() && pAction->menu() == nullptr)
            setLabels.insert(pAction->text().section('\t', 0, 0).toStdString());
    for (const char* szLabel : {"Standard", "Unlit", "Normals"})
        EXPECT_EQ(setLabels.count(szLabel), 1u) << szLabel;
    // The data keeps the file name as it is on disk, while the label "Standard" has lost the
    // leading underscores and the extension.
    QAction* pStandard = FindAction(cMenu, "_____Standard.fx");
    ASSERT_NE(pStandard, nullptr);
    EXPECT_TRUE(pStandard->text().contains("\tCtrl+"));
    EXPECT_TRUE(pStandard->isCheckable());
}

TEST_F(TreeWindowRenderModeTest, MenuLabelsShortcutsSeparatorsAndSubmenus)
{
    // Each name tests one rule: an upper-case extension still counts, a .txt file is left out,
    // only the final ".fx" is dropped so the inner "fx" stays, and a folder's leading underscore
    // is not shown. For the order, '_' (95) comes before 'p' (112) in lower case, whereas 'P' (80)
    // would come before '_'.
    MakeApplicationFolder({"__Leaf_Shade.FX", "notes.txt", "Pre_fx_Look.fx", "_Extra/Inner_Mode.fx"});
    // Must come before the first use of UserFolder(), or the file would land in the real user's
    // folder. The flag is set before writing, so TearDown cleans up even if the write fails.
    QStandardPaths::setTestModeEnabled(true);
    m_bUserFolderMade = true;
    WriteEntry(UserFolder() + "User_One.fx");
    // Set before the menus are built, because the check mark is read from them below without a
    // rebuild.
    m_pWindow->m_cTreeModel.m_strRenderMode = "Pre_fx_Look.fx";

    QMenu cMenu;
    m_pWindow->BuildRenderModeMenu(&cMenu, false, QString());
    // The second call appends to the same menu, which is why the user's files follow the
    // application's.
    m_pWindow->BuildRenderModeMenu(&cMenu, true, QString());
    const std::vector<std::string> vEntries = Entries(cMenu);
    // Files first by name (letter case ignored, so underscores lead), then a separator and the
    // submenus, then a separator and the user's files. Only the application's top level has shortcuts.
    EXPECT_EQ(vEntries, (std::vector<std::string>{"Leaf Shade\tCtrl+1", "Pre fx Look\tCtrl+2", "-", "[Extra]",
                                                  "Inner Mode", "[end]", "-", "User One"}));

    // Entries carry their path relative to their folder; the current one is checked.
    QAction* pCurrent = FindAction(cMenu, "Pre_fx_Look.fx");
    ASSERT_NE(pCurrent, nullptr);
    EXPECT_TRUE(pCurrent->isChecked());
    QAction* pInner = FindAction(cMenu, "_Extra/Inner_Mode.fx");
    ASSERT_NE(pInner, nullptr);
    EXPECT_FALSE(pInner->isChecked());
    EXPECT_NE(FindAction(cMenu, "User_One.fx"), nullptr);

    // Choosing an entry stores its path; the next frame builds the programs.
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    // Cleared first, so that a true value afterwards can only come from the triggered entry.
    rModel.m_bRenderModesDirty = false;
    pInner->trigger();
    EXPECT_EQ(rModel.m_strRenderMode, "_Extra/Inner_Mode.fx");
    EXPECT_TRUE(rModel.m_bRenderModesDirty);
}

TEST_F(TreeWindowRenderModeTest, OnlyTheFirstEightFilesGetShortcutsAndCtrlDigitsCountFiles)
{
    // Ten files are two more than there are shortcuts. The single digits make name order equal to
    // number order, and the file in "Sub" must not count among the top-level files.
    std::vector<std::string> vFiles;
    for (int i = 0; i < 10; ++i)
        vFiles.push_back("Mode" + std::to_string(i) + ".fx");
    vFiles.push_back("Sub/Deep.fx");
    MakeApplicationFolder(vFiles);

    QMenu cMenu;
    m_pWindow->BuildRenderModeMenu(&cMenu, false, QString());
    std::vector<std::string> vTopFiles;
    int nWithShortcut = 0;
    for (QAction* pAction : cMenu.actions())
    {
        if (pAction->isSeparator() || pAction->menu() != nullptr)
            continue;
        vTopFiles.push_back(pAction->data().toString().toStdString());
        if (pAction->text().contains("\tCtrl+"))
        {
            // Counted before the comparison, so the first shortcut found must read Ctrl+1, the
            // second Ctrl+2, and so on without gaps.
            ++nWithShortcut;
            EXPECT_TRUE(pAction->text().endsWith("\tCtrl+" + QString::number(nWithShortcut)));
        }
    }
    // Fatal on a mismatch, because the checks below index this list up to 8.
    ASSERT_EQ(vTopFiles.size(), 10u);
    EXPECT_EQ(vTopFiles[1], "Mode1.fx") << "listed by name";
    EXPECT_EQ(vTopFiles[8], "Mode8.fx");
    EXPECT_EQ(nWithShortcut, 8);

    // Ctrl+9 (index 8) chooses the ninth file though it shows no shortcut; beyond the last nothing.
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    // The index counts from zero, so it is one less than the digit on the key.
    m_pWindow->SetRenderModeByIndex(8);
    EXPECT_EQ(rModel.m_strRenderMode, vTopFiles[8]);
    m_pWindow->SetRenderModeByIndex(0);
    EXPECT_EQ(rModel.m_strRenderMode, vTopFiles[0]);
    // With ten files the valid indexes are 0 to 9, so 10 is the first one past the end; the file
    // in the submenu is not reached as an eleventh. Neither the mode nor the flag may change.
    rModel.m_bRenderModesDirty = false;
    m_pWindow->SetRenderModeByIndex(10);
    EXPECT_EQ(rModel.m_strRenderMode, vTopFiles[0]);
    EXPECT_FALSE(rModel.m_bRenderModesDirty);
}

TEST_F(TreeWindowRenderModeTest, LightmapRenderModeSwitchesTheLightmapViewAndRecomputes)
{
    MakeApplicationFolder({"Lit.fx", "View_lightmap.fx", "Ink_scribed.fx"});
    QMenu cMenu;
    m_pWindow->BuildRenderModeMenu(&cMenu, false, QString());
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    // A "_scribed" file sets the scribed flag; it does not touch the lightmap view.
    const struct
    {
        const char* m_szFile;
        bool m_bLightmap;
        bool m_bRecompute;
        bool m_bScribed;
    } aSteps[] = {{"View_lightmap.fx", true, true, false},
                  {"View_lightmap.fx", true, false, false},
                  {"Lit.fx", false, true, false},
                  {"Ink_scribed.fx", false, false, true},
                  {"Lit.fx", false, false, false}};
    // The rows build on each other and must run in order. A recompute is expected only when the
    // lightmap view changes: on in the first row, unchanged when the same file is chosen again,
    // off with "Lit.fx", and unchanged in the last two rows, where only the scribed flag goes on
    // and off.
    for (const auto& rStep : aSteps)
    {
        SCOPED_TRACE(rStep.m_szFile);
        // Cleared on every round, so the check sees what this choice alone asked for.
        rModel.m_bNeedsCompute = false;
        QAction* pAction = FindAction(cMenu, rStep.m_szFile);
        ASSERT_NE(pAction, nullptr);
        pAction->trigger();
        EXPECT_EQ(rModel.m_bLightmapRenderMode, rStep.m_bLightmap);
        EXPECT_EQ(rModel.m_bNeedsCompute, rStep.m_bRecompute);
        EXPECT_EQ(rModel.m_bScribedRenderMode, rStep.m_bScribed);
    }
}

// Idle animation -------------------------------------------------------------------------------

TEST_F(TreeWindowRenderModeTest, IdleStepFadesAndStopsWhenNothingMoves)
{
    CTreeWindow& rWindow = *m_pWindow;
    // A new window has no fade running and no capture style active, so the step has nothing to do.
    EXPECT_FALSE(rWindow.Animate());
    EXPECT_FLOAT_EQ(rWindow.m_fFadeValue, rWindow.m_fFadeTarget);

    // A fade from 1 to 0 started 0.1 s ago and ending in 0.15 s stands at 0.6.
    const float fNow = g_pSysApp->GetElapsedSeconds();
    rWindow.m_fFadeStart = 1.0f;
    rWindow.m_fFadeTarget = 0.0f;
    // The fade is linear and 0.25 s long in all: 0.15 s left gives 0.15 / 0.25 = 0.6. The
    // tolerance of 0.02 allows about 5 ms to pass between reading the clock and the step.
    rWindow.m_fFadeEndTime = fNow + 0.15f;
    EXPECT_TRUE(rWindow.Animate());
    EXPECT_NEAR(rWindow.m_fFadeValue, 0.6f, 0.02f);

    // Past its end the fade rests at its target and the step answers false again.
    rWindow.m_fFadeEndTime = fNow - 1.0f;
    EXPECT_FALSE(rWindow.Animate());
    EXPECT_FLOAT_EQ(rWindow.m_fFadeValue, 0.0f);
}

TEST_F(TreeWindowRenderModeTest, InteractiveCaptureTurnsTheLight)
{
    CTreeWindow& rWindow = *m_pWindow;
    CTreeModel& rModel = rWindow.m_cTreeModel;
    auto* pLight = static_cast<EyeTransform*>(rModel.GetLightObject());
    ASSERT_NE(pLight, nullptr);
    // Starts from a zero angle, so the angle read later is exactly what the steps have added.
    pLight->SetRotation(EyeVec3(1.0f, 0.0f, 0.0f), 0.0f);
    rWindow.FindProperty("Capture Camera:Style")->SetInt(1);
    rWindow.FindProperty("Capture Camera:Light pitch")->SetReal(1.0);
    rWindow.FindProperty("User Shader Constant 1:X")->SetReal(0.75);
    // The property and the model's value both start at 0.75, so the 0 read after the first step
    // must have been written by that step.
    rModel.m_afUserShaderConstant1[0] = 0.75f;

    // The first step only starts the clock, and answers true.
    EXPECT_TRUE(rWindow.Animate());
    EXPECT_FLOAT_EQ(rModel.m_afUserShaderConstant1[0], 0.0f);
    EXPECT_FLOAT_EQ(pLight->GetRotation().fAngle, 0.0f);
    // The expected angle is worked out from the window's own recorded times, not from the 300 ms,
    // because a sleep may last longer. A step 0.3 s later would give about 3 degrees.
    const float fStart = rWindow.m_fLastCaptureTime;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(rWindow.Animate());
    // Pitch 1 turns the light by ten degrees a second about its X axis.
    const float fSeconds = rWindow.m_fLastCaptureTime - fStart;
    const EyeAxisAngle cRotation = pLight->GetRotation();
    EXPECT_NEAR(cRotation.fAngle, 10.0f * fSeconds, 0.05f);
    // The absolute value accepts the axis pointing either way along X.
    EXPECT_NEAR(std::fabs(cRotation.vAxis.x), 1.0f, 1e-4f);

    // Leaving the style resets the clock.
    rWindow.FindProperty("Capture Camera:Style")->SetInt(0);
    rWindow.Animate();
    EXPECT_FLOAT_EQ(rWindow.m_fLastCaptureTime, -1.0f);
}

// Status lines -----------------------------------------------------------------------------------

TEST_F(TreeWindowRenderModeTest, StatusLinesTellWhatTheProgramDoes)
{
    CTreeWindow& rWindow = *m_pWindow;
    CTreeModel& rModel = rWindow.m_cTreeModel;
    // The width fixes the expected x position below: 400 - 5 = 395.
    rWindow.SetSize(400, 300);
    // The OpenMP setting outlives this test, so it is kept here and put back after the loop.
    const int nThreadsBefore = omp_get_max_threads();
    struct SCase
    {
        const char* m_szCase;
        int m_nThreads;
        bool m_bOrthographic;
        bool m_bComputeDisabled;
        bool m_bConserveMemory;
        // The expected beginning of each line, from the bottom line upwards.
        std::vector<std::string> m_vStarts;
    };
    const SCase aCases[] = {
        {"one thread", 1, false, false, false, {"[1 cpu thread], Last Compute "}},
        {"eight threads", 8, false, false, false, {"[8 cpu threads], Last Compute "}},
        {"compute off", 2, false, true, false, {"Computing disabled - press F11 to resume"}},
        {"memory",
         2,
         false,
         false,
         true,
         {"[2 cpu threads], Last Compute ", "Conserve graphics card memory: on"}},
    };
    for (const SCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szCase);
        omp_set_num_threads(rCase.m_nThreads);
        rModel.m_bComputeDisabled = rCase.m_bComputeDisabled;
        rWindow.FindProperty("General Rendering:Conserve graphics card memory")
            ->SetBool(rCase.m_bConserveMemory);
        rWindow.QueueStatusLines(12.0f);
        const std::vector<SOverlayText>& vTexts = rWindow.GetOverlayTexts();
        // The exact count also shows that each call replaces the lines of the one before;
        // otherwise they would pile up from case to case. It is fatal because the loop below
        // indexes both lists.
        ASSERT_EQ(vTexts.size(), rCase.m_vStarts.size());
        for (size_t i = 0; i < vTexts.size(); ++i)
        {
            // rfind with position 0 matches only at the very start, so this tests the beginning
            // and leaves the rest of the line open.
            EXPECT_EQ(vTexts[i].m_strText.rfind(rCase.m_vStarts[i], 0), 0u) << vTexts[i].m_strText;
            // Bottom right, one line above the other.
            EXPECT_FLOAT_EQ(vTexts[i].m_fX, 395.0f);
            // The first line stands at 5 and the second at 22, with y growing upwards.
            EXPECT_FLOAT_EQ(vTexts[i].m_fY, 5.0f + float(i) * 17.0f);
            EXPECT_EQ(vTexts[i].m_nAlignment, 11);
        }
        if (rCase.m_bComputeDisabled)
        {
            EXPECT_FLOAT_EQ(vTexts[0].m_afColor[1], 0.75f);
        }
    }
    omp_set_num_threads(nThreadsBefore);

    // A view in depth adds the distance to the tree; a plane view leaves it out.
    rModel.m_bComputeDisabled = false;
    // The last case left this option on.
    rWindow.FindProperty("General Rendering:Conserve graphics card memory")->SetBool(false);
    rWindow.QueueStatusLines(12.0f);
    EXPECT_NE(rWindow.GetOverlayTexts().front().m_strText.find(", distance "), std::string::npos);
    rWindow.Get3dDisplaySystem()->GetActiveViewState()->m_bOrthographic = true;
    // The texts are composed when they are queued, so the changed view shows only after another
    // call.
    rWindow.QueueStatusLines(12.0f);
    EXPECT_EQ(rWindow.GetOverlayTexts().front().m_strText.find("distance"), std::string::npos);
}

TEST_F(TreeWindowRenderModeTest, ShadowMapAboveTheDriversLimitIsCutAndSaidOnce)
{
    // As in a fresh run of the program, whatever windows earlier tests drew.
    CTreeWindow::s_bShadowMapCutTold = false;
    CCapturedOutput cOutput(false);
    const struct
    {
        int32_t m_nRequested;
        int32_t m_nLimit;
        // The first two rows stay within the limit, the second exactly at it, and come back
        // unchanged. The third is cut and gives the warning; the fourth is cut as well, but
        // silently.
        int32_t m_nSize;
    } aCases[] = {{1024, 16384, 1024}, {16384, 16384, 16384}, {16384, 8192, 8192}, {32768, 4096, 4096}};
    for (const auto& rCase : aCases)
        EXPECT_EQ(CTreeWindow::LimitShadowMapSize(rCase.m_nRequested, rCase.m_nLimit), rCase.m_nSize);
    const std::string strText = cOutput.Text();
    EXPECT_NE(strText.find("<warning>Shadow map of 16384 texels per side"), std::string::npos) << strText;
    // The warning names the requested size, so a second one would contain 32768.
    EXPECT_NE(strText.find("using 8192."), std::string::npos);
    // The second cut says nothing more.
    EXPECT_EQ(strText.find("32768"), std::string::npos);
}
} // namespace
