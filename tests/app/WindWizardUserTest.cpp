// The wind wizard as a user meets it in the real main window: the broadleaf sample in the games wind
// family, "Wind wizard..." clicked in the property bar's start panel, the dialog answered with keys and
// its OK button; the wind rows take the values the games shade-tree preset gives this tree, the wind
// blows, and one Ctrl+Z gives every wind and generator value back. The wind object's curve dump goes to
// the file the user picks.
#include "MainWindowTestSupport.h"


#include "editors/PropertyBar.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "model/tree/WindState.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "scene/Fan.h"
#include "support/HeadlessApp.h"
#include "support/SettledTree.h"
#include "widgets/NoWheelComboBox.h"
#include "widgets/WindWizardDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace WindWizardUser
{
CGenerator* WizardGeneratorNamed(CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == strName)
            return pGenerator;
    return nullptr;
}

// Every value of an object's properties, one text per property: a curve property's Value, Variance,
// enabled check and profile points; a plain property's value.
std::vector<std::string> ValueTexts(EyePropertyContainer* pObject)
{
    std::vector<std::string> vTexts;
    std::vector<EyeProperty*> vProperties;
    pObject->GetProperties(vProperties, false);
    for (EyeProperty* pProperty : vProperties)
    {
        // What documents do not keep is not recorded by an undo step, but for the wind's switch:
        // the wizard turns it on, and its undo step keeps it.
        if (!pProperty->m_bPersistent && pProperty->GetName() != "Settings:Enabled")
            continue;
        std::ostringstream cText;
        cText << pProperty->GetName() << " = ";
        if (pProperty->IsSplineProperty())
        {
            CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
            cText << pCurve->m_fValue << " / " << pCurve->m_fVariance << (pCurve->m_bEnabled ? " on" : " off");
            for (const EyeBezierSpline::SControlPoint& rPoint : pCurve->GetProfileSpline().GetControlPoints())
                cText << " (" << rPoint.m_vPosition.x << ", " << rPoint.m_vPosition.y << ") t(" << rPoint.m_vTangent.x
                      << ", " << rPoint.m_vTangent.y << ") w " << rPoint.m_fTangentLength;
        }
        else if (pProperty->IsMultiProperty() || pProperty->GetType() == EyeProperty::eUvPatch)
            continue;
        else if (pProperty->GetType() == EyeProperty::eString)
            cText << pProperty->GetString();
        else if (pProperty->GetType() == EyeProperty::eBoolean)
            cText << (pProperty->GetBool() ? "on" : "off");
        else if (pProperty->GetType() == EyeProperty::eInteger)
            cText << pProperty->GetInt();
        else
            cText << pProperty->GetReal();
        vTexts.push_back(cText.str());
    }
    return vTexts;
}

// The wind object's and every generator's values, by owner.
std::map<std::string, std::vector<std::string>> ModelValueTexts(CTreeModel& rModel)
{
    std::map<std::string, std::vector<std::string>> mapTexts;
    mapTexts["(wind)"] = ValueTexts(rModel.m_pFan);
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        mapTexts[pGenerator->GetName()] = ValueTexts(pGenerator);
    return mapTexts;
}

// Where two snapshots differ, as "owner: before -> after" lines.
std::vector<std::string> Differences(const std::map<std::string, std::vector<std::string>>& mapBefore,
                                     const std::map<std::string, std::vector<std::string>>& mapAfter)
{
    std::vector<std::string> vLines;
    for (const auto& [strOwner, vBefore] : mapBefore)
    {
        auto it = mapAfter.find(strOwner);
        if (it == mapAfter.end())
        {
            vLines.push_back(strOwner + ": gone");
            continue;
        }
        const std::vector<std::string>& vAfter = it->second;
        if (vAfter.size() != vBefore.size())
            vLines.push_back(strOwner + ": " + std::to_string(vBefore.size()) + " -> " +
                             std::to_string(vAfter.size()) + " properties");
        for (size_t n = 0; n < std::min(vBefore.size(), vAfter.size()); ++n)
            if (vBefore[n] != vAfter[n])
                vLines.push_back(strOwner + ": " + vBefore[n] + " -> " + vAfter[n]);
    }
    return vLines;
}

// Notes the parent of every message box that shows while it lives.
class CBoxParents : public QObject
{
  public:
    CBoxParents() { qApp->installEventFilter(this); }
    ~CBoxParents() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Show)
            if (QMessageBox* pBox = qobject_cast<QMessageBox*>(pObject))
                m_vParents.push_back(pBox->parentWidget());
        return false;
    }
    std::vector<QWidget*> m_vParents;
};

std::string Joined(const std::vector<std::string>& vLines)
{
    std::string strText;
    for (const std::string& strLine : vLines)
        strText += strLine + "\n";
    return strText;
}

// A button property is pressed as the property bar presses it: its check flips.
void Press(EyeProperty* pButton)
{
    ASSERT_NE(pButton, nullptr);
    pButton->SetBool(!pButton->GetBool());
}

// Picks the combo box entry with the keyboard, as a user tabbing through the dialog does.
void ChooseWithKeys(QComboBox* pCombo, int nIndex)
{
    pCombo->setFocus();
    QTest::keyClick(pCombo, Qt::Key_Home);
    for (int n = 0; n < nIndex; ++n)
        QTest::keyClick(pCombo, Qt::Key_Down);
}
} // namespace WindWizardUser

using namespace WindWizardUser;

class WindWizardUserTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    void OpenWindow()
    {
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1600, 1000);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        Activate();
    }

    void Activate()
    {
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
    }

    bool WaitForTree(CTreeModel& rModel) { return WaitForSettledTree(*m_pWindow, rModel); }

    // The view that draws the current tree window's frames.
    CDisplaySystemWidget* CurrentTreeView() const
    {
        const EyeDisplaySystem* pSystem = m_pWindow->GetCurrentTreeWindow(true);
        for (CDisplaySystemWidget* pView : m_pWindow->findChildren<CDisplaySystemWidget*>())
            if (pSystem != nullptr && pView->GetDisplaySystem() == pSystem)
                return pView;
        return nullptr;
    }

    CTreeModel* OpenSample(const char* szName)
    {
        // A copy: the edited tree's backup copy goes beside it.
        const QString strSample = CopySampleInto(m_cModels.path(), szName);
        if (strSample.isEmpty())
            return nullptr;
        {
            CCapturedOutput cQuiet(false);
            if (!m_pWindow->OpenModelFile(strSample, false, false))
                return nullptr;
        }
        CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
        if (pTreeWindow == nullptr || pTreeWindow->m_cTreeModel.m_pFan == nullptr)
            return nullptr;
        return WaitForTree(pTreeWindow->m_cTreeModel) ? &pTreeWindow->m_cTreeModel : nullptr;
    }

    QPushButton* StartButton(const QString& strText)
    {
        QWidget* pStartPanel = m_pWindow->GetPropertyBar()->findChild<QWidget*>("SimpleWidget");
        if (pStartPanel == nullptr)
            return nullptr;
        for (QPushButton* pButton : pStartPanel->findChildren<QPushButton*>())
            if (pButton->text() == strText)
                return pButton;
        return nullptr;
    }

    // Runs fnAnswer on the wizard dialog as soon as it shows (once); it should end the dialog.
    void AnswerWizardWith(std::function<void(CWindWizardDialog*)> fnAnswer)
    {
        m_bWizardSeen = false;
        auto pTimer = new QTimer(m_pWindow.get());
        pTimer->setInterval(50);
        QObject::connect(pTimer, &QTimer::timeout,
                         [this, pTimer, fnAnswer]
                         {
                             auto pDialog = qobject_cast<CWindWizardDialog*>(QApplication::activeModalWidget());
                             if (pDialog == nullptr || !pDialog->isVisible())
                                 return;
                             pTimer->stop();
                             pTimer->deleteLater();
                             m_bWizardSeen = true;
                             fnAnswer(pDialog);
                         });
        pTimer->start();
    }

    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
    bool m_bWizardSeen = false;
    QTemporaryDir m_cModels;
};

TEST_F(WindWizardUserTest, GamesShadeTreeFromTheStartPanelIsOneUndoStep)
{
    OpenWindow();
    CModalAnswerer cAnswers;
    CTreeModel* pModel = OpenSample("Broadleaf.gxm");
    ASSERT_NE(pModel, nullptr);
    CTreeModel& rModel = *pModel;
    CFan* pFan = rModel.m_pFan;
    pFan->FindProperty("Settings:Mode")->SetInt(CFan::eModeGames);
    pFan->FindProperty("Settings:Enabled")->SetBool(false);
    pFan->FindProperty("Settings:Strength")->GetReal();
    ASSERT_TRUE(WaitForTree(rModel));
    m_pWindow->GetCurrentTreeWindow(true)->FlushPendingUndo();
    const auto mapBefore = ModelValueTexts(rModel);
    const int nUndoSteps = static_cast<int>(m_pWindow->GetCurrentTreeWindow(true)->m_vUndo.size());

    // The dialog: a row for the leaf generator, named after it; the leaf description follows the
    // plant; the user settles on a shade tree with small rustling leaves in a breeze.
    QString strLeafRow;
    int nLeafRowChoice = -1;
    bool bIndividualShown = false;
    QString strPineLeaves;
    AnswerWizardWith(
        [&](CWindWizardDialog* pDialog)
        {
            Ui_WindWizardDialog* pForm = pDialog->GetForm();
            auto pLeaves = qobject_cast<QFormLayout*>(pForm->m_pwLeavesGroup->layout());
            if (pLeaves != nullptr && pLeaves->rowCount() > CWindWizardDialog::c_nFirstLeafRow)
            {
                QLayoutItem* pLabel = pLeaves->itemAt(CWindWizardDialog::c_nFirstLeafRow, QFormLayout::LabelRole);
                if (auto pText = qobject_cast<QLabel*>(pLabel != nullptr ? pLabel->widget() : nullptr))
                    strLeafRow = pText->text();
                nLeafRowChoice = pDialog->GetLeafRowChoice(0);
            }
            bIndividualShown = !pForm->m_pwIndividualLeaves->isHidden();
            ChooseWithKeys(pForm->m_pwModelCombo, CWindWizardDialog::eModelTallPine);
            strPineLeaves = pForm->m_pwLeafDescriptionCombo->currentText();
            ChooseWithKeys(pForm->m_pwModelCombo, CWindWizardDialog::eModelShadeTree);
            ChooseWithKeys(pForm->m_pwLeafDescriptionCombo, CWindWizardDialog::eLeavesSmall);
            ChooseWithKeys(pForm->m_pwWeightsAndLevels, 0);
            ChooseWithKeys(pForm->m_pwConditions, 0);
            QTest::mouseClick(pForm->m_pwButtonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
    QPushButton* pWizard = StartButton("Wind wizard...");
    ASSERT_NE(pWizard, nullptr);
    QTest::mouseClick(pWizard, Qt::LeftButton);
    ASSERT_TRUE(m_bWizardSeen);
    EXPECT_EQ(strLeafRow, "Leaves");
    EXPECT_EQ(nLeafRowChoice, CWindWizardDialog::eRowLeaves);
    EXPECT_TRUE(bIndividualShown) << "the individual-leaves row shows in the games family";
    EXPECT_EQ(strPineLeaves, "Pine needles");
    ASSERT_TRUE(WaitForTree(rModel));

    // The documented values, from this tree's height, level reaches and largest leaf.
    const float H = rModel.GetBoundingBox().vMax.z;
    float afReach[4] = {};
    rModel.GetMaxValuePerLevel(afReach);
    const float r1 = afReach[0], r2 = afReach[1], L = rModel.m_fLeafExtent;
    ASSERT_GT(H, 1.0f);
    ASSERT_GT(r1, 0.0f);
    ASSERT_GT(r2, 0.0f);
    ASSERT_GT(L, 0.0f);
    const float c_fDegree = 3.14159265f / 180.0f;
    const float t1 = std::tan(30.0f * c_fDegree) * r1, t2 = std::tan(40.0f * c_fDegree) * r2;
    const float f = 0.2f + 0.8f * std::clamp(1.0f - L / r1, 0.0f, 1.0f);
    const float A = L * 0.2f * f;
    struct SExpected
    {
        const char* m_szName;
        float m_fValue;
    };
    const SExpected c_asExpected[] = {
        {"Settings:Strength response time", 13},
        {"Settings:Direction response time", 13},
        {"SDK Shared Motion:Enabled", 1},
        {"SDK Shared Motion:Bend", H * 0.25f},
        {"SDK Shared Motion:Oscillation", H * 0.25f},
        {"SDK Shared Motion:Speed", 0.5f},
        {"SDK Shared Motion:Turbulence", 1},
        {"SDK Shared Motion:Flexibility", 0},
        {"SDK Shared Motion:Start height %", 0.02f},
        {"SDK Branch Motion:Level 1:Enabled", 1},
        {"SDK Branch Motion:Level 1:Bend", t1 * 0.5f},
        {"SDK Branch Motion:Level 1:Oscillation", t1},
        {"SDK Branch Motion:Level 1:Speed", 1},
        {"SDK Branch Motion:Level 1:Turbulence", 0.8f},
        {"SDK Branch Motion:Level 1:Independence", 1},
        {"SDK Branch Motion:Level 1:Stretch limit", t1},
        {"SDK Branch Motion:Level 2:Bend", t2 * 0.5f},
        {"SDK Branch Motion:Level 2:Oscillation", t2},
        {"SDK Branch Motion:Level 2:Speed", 3},
        {"SDK Branch Motion:Level 2:Stretch limit", t2},
        {"SDK Ripple Motion:Enabled", 1},
        {"SDK Ripple Motion:Planar", A},
        {"SDK Ripple Motion:Directional", A},
        {"SDK Ripple Motion:Speed", 10},
        {"SDK Ripple Motion:Flexibility", 0},
        {"SDK Ripple Motion:Independence", 3},
        {"SDK Ripple Motion:Shimmer", 0.5f},
        // Switched on, and the breeze.
        {"Settings:Enabled", 1},
        {"Settings:Strength", 0.25f},
        {"Gusting:Enabled", 1},
        {"Gusting:Frequency", 1},
        {"Gusting:Strength", 0.2f},
        {"Gusting:Duration", 0.25f},
        {"Gusting:Response Scalars:Rise", 1},
        {"Gusting:Response Scalars:Fall", 0.5f},
    };
    for (const SExpected& e : c_asExpected)
    {
        EyeProperty* pProperty = pFan->FindProperty(e.m_szName);
        ASSERT_NE(pProperty, nullptr) << e.m_szName;
        float fValue = 0.0f;
        if (pProperty->IsSplineProperty())
            fValue = static_cast<CSplineProperty*>(pProperty)->m_fValue;
        else if (pProperty->GetType() == EyeProperty::eBoolean)
            fValue = pProperty->GetBool() ? 1.0f : 0.0f;
        else
            fValue = static_cast<float>(pProperty->GetReal());
        EXPECT_NEAR(fValue, e.m_fValue, 1e-4f * std::max(1.0f, std::fabs(e.m_fValue))) << e.m_szName;
    }
    // The curves of a row as the preset draws them: level 1 bends from 0 to 1 with handles of 0.2.
    const auto& vBend = static_cast<CSplineProperty*>(pFan->FindProperty("SDK Branch Motion:Level 1:Bend"))
                            ->GetProfileSpline()
                            .GetControlPoints();
    ASSERT_EQ(vBend.size(), 2u);
    EXPECT_FLOAT_EQ(vBend[0].m_vPosition.y, 0.0f);
    EXPECT_FLOAT_EQ(vBend[1].m_vPosition.y, 1.0f);

    // The generators: the limbs and twigs bend with the wind, the trunk's own branch wind stays off,
    // the leaves ripple.
    const std::pair<const char*, bool> c_aApply[] = {{"Trunk", false}, {"Limbs", true}, {"Twigs", true}};
    for (const auto& [szName, bOn] : c_aApply)
    {
        CGenerator* pGenerator = WizardGeneratorNamed(rModel, szName);
        ASSERT_NE(pGenerator, nullptr) << szName;
        EyeProperty* pApply = pGenerator->FindProperty("Wind:Games:Apply");
        ASSERT_NE(pApply, nullptr) << szName;
        EXPECT_EQ(pApply->GetBool(), bOn) << szName;
    }

    // The tree sways: the model's wind runs in the games mode and moves with time.
    EXPECT_EQ(rModel.m_sWindState.m_nMode, c_nWindModeSdk);
    EXPECT_TRUE(rModel.IsFanWindActive());
    // Each frame the view draws moves the clock on to the application's time. Another program on the
    // display may have taken the activation the wizard's dialog gave back, so the window is made
    // active again; the wait then follows the frames (a loaded machine draws few a second, and each
    // frame starts the wait anew) instead of a fixed time.
    Activate();
    CDisplaySystemWidget* pView = CurrentTreeView();
    ASSERT_NE(pView, nullptr);
    QSignalSpy cFrames(pView, &QOpenGLWidget::frameSwapped);
    const float fTimeBefore = rModel.m_sWindState.m_fTime;
    // Frames that keep coming while the clock stands still end the wait after a minute.
    QElapsedTimer cWaited;
    cWaited.start();
    while (rModel.m_sWindState.m_fTime <= fTimeBefore + 0.1f && cWaited.elapsed() < 60000 &&
           cFrames.wait(20000))
    {
    }
    EXPECT_GT(rModel.m_sWindState.m_fTime, fTimeBefore + 0.1f)
        << "the wind's clock advances while the window draws (" << cFrames.count() << " frames drawn)";

    // One undo step, named after the wizard, gives every value back.
    m_pWindow->GetCurrentTreeWindow(true)->FlushPendingUndo();
    ASSERT_EQ(static_cast<int>(m_pWindow->GetCurrentTreeWindow(true)->m_vUndo.size()), nUndoSteps + 1);
    EXPECT_EQ(m_pWindow->GetCurrentTreeWindow(true)->m_vUndo.back().m_strName, "Wind wizard");
    EXPECT_FALSE(Differences(mapBefore, ModelValueTexts(rModel)).empty());
    Activate();
    const auto mapAfter = ModelValueTexts(rModel);
    QTest::keyClick(m_pWindow.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(Joined(Differences(mapBefore, ModelValueTexts(rModel))), "");
    EXPECT_FALSE(pFan->IsEnabled()) << "the undo turns the wind off again";
    // Redo gives the wizard's values back, the switch with them.
    Activate();
    QTest::keyClick(m_pWindow.get(), Qt::Key_Y, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(Joined(Differences(mapAfter, ModelValueTexts(rModel))), "");
    EXPECT_TRUE(pFan->IsEnabled());
    EXPECT_TRUE(cAnswers.m_astrBoxes.isEmpty()) << cAnswers.m_astrBoxes.join("\n").toStdString();

    // Another step that holds the wind object leaves the switch alone: a strength edit undone, the wind
    // switched off (no step), the edit redone: the wind stays off.
    CTreeWindow* pTree = m_pWindow->GetCurrentTreeWindow(true);
    EyeProperty* pStrength = pFan->FindProperty("Settings:Strength");
    ASSERT_NE(pStrength, nullptr);
    m_pWindow->AddUndo(pFan, "property change", false);
    pStrength->SetReal(0.123);
    pTree->FlushPendingUndo();
    pTree->Undo();
    pFan->FindProperty("Settings:Enabled")->SetBool(false);
    ASSERT_FALSE(pFan->IsEnabled());
    pTree->Redo();
    EXPECT_NEAR(pStrength->GetReal(), 0.123, 1e-6);
    EXPECT_FALSE(pFan->IsEnabled()) << "the redo of a strength edit switched the wind back on";
}

// Cancelling (the wizard opened from the wind menu) changes nothing and records no step; in the
// Lumberyard family only the hint shows.
TEST_F(WindWizardUserTest, CancelAndLumberyardLeaveTheModelAlone)
{
    OpenWindow();
    CModalAnswerer cAnswers;
    cAnswers.m_strButton = "OK";
    CTreeModel* pModel = OpenSample("Broadleaf.gxm");
    ASSERT_NE(pModel, nullptr);
    CTreeModel& rModel = *pModel;
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    rModel.m_pFan->FindProperty("Settings:Mode")->SetInt(CFan::eModeGames);
    ASSERT_TRUE(WaitForTree(rModel));
    pTreeWindow->FlushPendingUndo();
    const auto mapBefore = ModelValueTexts(rModel);
    const size_t nSteps = pTreeWindow->m_vUndo.size();

    AnswerWizardWith(
        [](CWindWizardDialog* pDialog)
        {
            ChooseWithKeys(pDialog->GetForm()->m_pwModelCombo, CWindWizardDialog::eModelPalm);
            QTest::mouseClick(pDialog->GetForm()->m_pwButtonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
    // This time through the tree window's wind menu.
    QMenu cWindMenu;
    pTreeWindow->BuildWindMenu(&cWindMenu);
    QAction* pWizardEntry = nullptr;
    for (QAction* pAction : cWindMenu.actions())
        if (pAction->text() == "Wind wizard...")
            pWizardEntry = pAction;
    ASSERT_NE(pWizardEntry, nullptr);
    pWizardEntry->trigger();
    ASSERT_TRUE(m_bWizardSeen);
    ASSERT_TRUE(WaitForTree(rModel));
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nSteps);
    EXPECT_EQ(Joined(Differences(mapBefore, ModelValueTexts(rModel))), "");
    EXPECT_FALSE(QSettings().contains("WindWizard/m_pModelCombo")) << "a cancelled dialog stores nothing";

    rModel.m_pFan->FindProperty("Settings:Mode")->SetInt(CFan::eModeLumberyard);
    rModel.m_pFan->FindProperty("Settings:Strength")->GetReal();
    ASSERT_TRUE(WaitForTree(rModel));
    pTreeWindow->FlushPendingUndo();
    const auto mapLumberyard = ModelValueTexts(rModel);
    const size_t nLumberyardSteps = pTreeWindow->m_vUndo.size();
    AnswerWizardWith([](CWindWizardDialog* pDialog) { pDialog->reject(); });
    QTest::mouseClick(StartButton("Wind wizard..."), Qt::LeftButton);
    EXPECT_FALSE(m_bWizardSeen);
    // Started from the wind menu while another window of the program is active, the hint still
    // belongs to the main window.
    QWidget cOther;
    cOther.resize(200, 100);
    cOther.show();
    cOther.activateWindow();
    QApplication::setActiveWindow(&cOther);
    (void)QTest::qWaitFor([&] { return cOther.isActiveWindow(); }, 2000);
    {
        CBoxParents cParents;
        pWizardEntry->trigger();
        EXPECT_EQ(cParents.m_vParents, std::vector<QWidget*>{m_pWindow.get()});
    }
    cOther.hide();
    ASSERT_EQ(cAnswers.m_astrBoxes.size(), 2);
    EXPECT_TRUE(cAnswers.m_astrBoxes[0].startsWith("Wind Wizard|For vertex color wind, simply check the \"Wind:Apply\""))
        << cAnswers.m_astrBoxes[0].toStdString();
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nLumberyardSteps);
    EXPECT_EQ(Joined(Differences(mapLumberyard, ModelValueTexts(rModel))), "");
}

// The wind object's curve dump asks where to go and writes the statements there; cancelled, nothing.
TEST_F(WindWizardUserTest, CurveDumpGoesToTheChosenFile)
{
    OpenWindow();
    CTreeModel* pModel = OpenSample("Broadleaf.gxm");
    ASSERT_NE(pModel, nullptr);
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const QString strChosen = cDir.filePath("tuned_wind.cpp");
    {
        CModalAnswerer cAnswers;
        cAnswers.m_strFile = strChosen;
        Press(pModel->m_pFan->FindProperty("Wind Commands:Internal use"));
        ASSERT_EQ(cAnswers.m_astrFileDialogs.size(), 1);
        EXPECT_TRUE(cAnswers.m_astrFileDialogs[0].endsWith("|wizard_help.cpp"))
            << cAnswers.m_astrFileDialogs[0].toStdString();
    }
    QFile cFile(strChosen);
    ASSERT_TRUE(cFile.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList astrLines = QString::fromUtf8(cFile.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(astrLines.size(), 45);
    EXPECT_EQ(astrLines[0], "////////// BRANCHES /////////////");
    EXPECT_TRUE(astrLines[1].contains("m_asVfxBranches[0].m_pBend->SetValue(1.0f);")) << astrLines[1].toStdString();
    cFile.close();

    // Cancelled: the earlier file stays as it was.
    QFile::remove(strChosen);
    {
        CModalAnswerer cAnswers;
        Press(pModel->m_pFan->FindProperty("Wind Commands:Internal use"));
        EXPECT_EQ(cAnswers.m_astrFileDialogs.size(), 1);
    }
    EXPECT_FALSE(QFile::exists(strChosen));
}
