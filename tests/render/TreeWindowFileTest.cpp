// The tree window in model files: its settings and toolbar memories travel in the "Window" record and
// come back when the file is opened into another window.

#include "eye/EyeGrid.h"
#include "eye/EyeProperty.h"
#include "eye/EyeXMLInterface.h"
#include "render/Projection.h"
#include "render/3dDisplaySystem.h"
#include "render/TreeWindow.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <memory>

namespace
{
// These tests save a tree window to a model file in a temporary folder, then open that file in
// another window or read its XML directly. The application answers for one document at a time, so
// each test calls Activate on a window or document before its Save or Open, and again when it
// moves on to the next one. ChangeSettings supplies known non-default values, which lets a test
// tell a restored setting from one that was never touched.
class TreeWindowFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EnsureTreeKindRegistered();
        m_pApp = CDocumentTestApp::Install();
        // A fatal failure here skips the test body, but TearDown still runs. The application is
        // therefore installed first, because TearDown dereferences it.
        ASSERT_TRUE(m_cFolder.isValid());
    }
    void TearDown() override
    {
        // The documents are locals of the test body and are already destroyed by now, so the
        // pointer is dropped before the application itself goes.
        m_pApp->m_pDocument = nullptr;
        m_pApp.reset();
    }

    // Only builds a name inside the temporary folder; nothing is created there until a test writes
    // it.
    std::string Path(const std::string& strName) const
    {
        return m_cFolder.filePath(QString::fromStdString(strName)).toStdString();
    }
    // The application answers for the document that reads or writes.
    void Activate(CTreeDocument& rDocument) { m_pApp->m_pDocument = &rDocument; }

    // Changes settings of every stored type away from their defaults.
    void ChangeSettings(CTreeWindow& rWindow)
    {
        rWindow.FindProperty("Viewport:Layout")->SetInt(3);
        // The damaged-file test looks for this colour in the saved text as "ff302010", so the two
        // must change together.
        rWindow.FindProperty("Viewport:Background:Color")->SetColor(0xFF302010u);
        rWindow.FindProperty("Viewport:Label color")->SetColor(0x40FFEEDDu);
        rWindow.FindProperty("Viewport:Background:Image")->SetString(Path("sky.png"));
        rWindow.FindProperty("Frustum:Automatic clipping planes")->SetBool(false);
        rWindow.FindProperty("Frustum:Manual far clipping plane")->SetReal(250.5);
        rWindow.FindProperty("Screenshot Safe Frame:Width")->SetInt(2048);
        rWindow.FindProperty("Screenshot Assist:Seed")->SetInt(-5);
        rWindow.FindProperty("User Shader Constant 2:W")->SetReal(0.25);
        rWindow.FindProperty("Hover:X")->SetInt(17);
        rWindow.FindProperty("Viewport:Show ground")->SetBool(false);
        rWindow.FindProperty("General Rendering:Conserve graphics card memory")->SetBool(true);
        // The three memories are set to the opposite of, or a number other than, what a new window
        // holds (true, false and 32), as the last part of the bare-record test confirms.
        rWindow.m_bRememberedLowDetailNav = false;
        rWindow.m_bRememberedDegradation = true;
        rWindow.m_nRememberedExtras = 7;
    }

    std::unique_ptr<CDocumentTestApp> m_pApp;
    QTemporaryDir m_cFolder;
};

TEST_F(TreeWindowFileTest, SavedSettingsComeBackInAnotherWindow)
{
    CTreeWindow cSaved;
    ChangeSettings(cSaved);
    Activate(cSaved);
    const std::string strPath = Path("settings.gxm");
    ASSERT_TRUE(cSaved.Save(strPath, false, false));

    CTreeWindow cOpened;
    // Never saved or opened, so it keeps the default values that the count of changed settings is
    // measured against.
    const CTreeWindow cFresh;
    Activate(cOpened);
    ASSERT_TRUE(cOpened.Open(strPath, false));

    // Fatal on purpose: the loop uses one index for both windows, so the lists must have the same
    // length and, as checked below, the same names in the same order.
    ASSERT_EQ(cOpened.GetPropertyCount(), cSaved.GetPropertyCount());
    size_t nChanged = 0;
    for (size_t nIndex = 0; nIndex < cSaved.GetPropertyCount(); ++nIndex)
    {
        EyeProperty* pSaved = cSaved.GetProperty(nIndex);
        EyeProperty* pOpened = cOpened.GetProperty(nIndex);
        SCOPED_TRACE(pSaved->GetName());
        ASSERT_EQ(pOpened->GetName(), pSaved->GetName());
        // Raw bits are compared without a tolerance, so a real number that lost digits on its way
        // through the file would fail here.
        EXPECT_EQ(pOpened->GetValue().m_uBits, pSaved->GetValue().m_uBits);
        EXPECT_EQ(pOpened->GetString(), pSaved->GetString());
        // ChangeSettings sets twelve properties, yet eleven are expected. This count looks at
        // GetValue alone, while the background image is text, which the loop compares through
        // GetString.
        nChanged += pSaved->GetValue() != cFresh.GetProperty(nIndex)->GetValue() ? 1 : 0;
    }
    // The comparison covers the changed settings, not only defaults.
    EXPECT_EQ(nChanged, 11u);
    EXPECT_EQ(cOpened.FindProperty("Viewport:Background:Image")->GetString(), Path("sky.png"));
    EXPECT_FLOAT_EQ(static_cast<float>(cOpened.FindProperty("Frustum:Manual far clipping plane")->GetReal()), 250.5f);
    EXPECT_TRUE(cOpened.IsConservingGraphicsMemory());
    // The settings' effects are applied after the read: manual planes are editable, scales not.
    EXPECT_TRUE(cOpened.FindProperty("Frustum:Manual far clipping plane")->m_bEditable);
    EXPECT_FALSE(cOpened.FindProperty("Frustum:Near clipping plane scale")->m_bEditable);

    EXPECT_FALSE(cOpened.m_bRememberedLowDetailNav);
    EXPECT_TRUE(cOpened.m_bRememberedDegradation);
    EXPECT_EQ(cOpened.m_nRememberedExtras, 7);
    EXPECT_EQ(cOpened.GetFileName(), strPath);
}

TEST_F(TreeWindowFileTest, WindowRecordHoldsTheSettingsButNotTheButtons)
{
    CTreeWindow cWindow;
    ChangeSettings(cWindow);
    Activate(cWindow);
    const std::string strPath = Path("record.gxm");
    ASSERT_TRUE(cWindow.Save(strPath, false, false));

    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.Load(strPath));
    // The reader keeps a current position: EnterChild goes down one level and Parent goes back up.
    // The walk is Window, Extra, TreeModel, back to Extra for the three memories, then back to
    // Window for Properties.
    xml.GoToBase();
    ASSERT_TRUE(xml.EnterChild("Window"));
    ASSERT_TRUE(xml.EnterChild("Extra"));
    EXPECT_TRUE(xml.EnterChild("TreeModel"));
    xml.Parent();
    // Each fallback differs from the expected value, so a missing element fails the test instead
    // of passing by its default.
    EXPECT_FALSE(xml.ReadBool("RestoreLowDetailNavState", true));
    EXPECT_TRUE(xml.ReadBool("RestoreInteractiveDegradationState", false));
    EXPECT_EQ(xml.ReadInt("RestoreExtras", 0), 7);
    xml.Parent();
    ASSERT_TRUE(xml.EnterChild("Properties"));
    std::vector<std::string> vNames;
    if (xml.FirstChild())
    {
        // FirstChild already stands on the first entry, so its name is read before moving to the
        // next one.
        do
            vNames.push_back(xml.ReadString("Name", ""));
        while (xml.NextSibling());
    }
    // Every window property but the two buttons, in list order.
    std::vector<std::string> vExpected;
    // The expected names come from the window itself, so a new setting needs only the total below
    // updated, while a setting missing from the record or out of order still shows.
    for (size_t nIndex = 0; nIndex < cWindow.GetPropertyCount(); ++nIndex)
    {
        EyeProperty* pProperty = cWindow.GetProperty(nIndex);
        if (!cWindow.IsDrivingProperty(pProperty))
            vExpected.push_back(pProperty->GetName());
    }
    // The later test that fills every setting counts 100 because it also leaves out display object
    // properties, so one property of that type is among these 101.
    EXPECT_EQ(vExpected.size(), 101u);
    EXPECT_EQ(vNames, vExpected);
}

TEST_F(TreeWindowFileTest, FileWithoutWindowValuesLeavesTheWindowAsItWas)
{
    // A document without window settings or toolbar memories writes a bare "Window" record.
    CTreeDocument cPlain;
    Activate(cPlain);
    const std::string strPath = Path("plain.gxm");
    ASSERT_TRUE(cPlain.Save(strPath, false, false));

    CTreeWindow cWindow;
    // The settings are changed before opening, so that values left alone can be told from values
    // reset to their defaults.
    ChangeSettings(cWindow);
    std::vector<uint32_t> vBefore;
    for (size_t nIndex = 0; nIndex < cWindow.GetPropertyCount(); ++nIndex)
        vBefore.push_back(cWindow.GetProperty(nIndex)->GetValue().m_uBits);
    Activate(cWindow);
    ASSERT_TRUE(cWindow.Open(strPath, false));

    for (size_t nIndex = 0; nIndex < cWindow.GetPropertyCount(); ++nIndex)
        EXPECT_EQ(cWindow.GetProperty(nIndex)->GetValue().m_uBits, vBefore[nIndex]) << cWindow.GetProperty(nIndex)->GetName();
    EXPECT_FALSE(cWindow.m_bRememberedLowDetailNav);
    EXPECT_TRUE(cWindow.m_bRememberedDegradation);
    EXPECT_EQ(cWindow.m_nRememberedExtras, 7);

    // A new window reading the same file keeps its construction values.
    CTreeWindow cNew;
    // The application still answers for the previous window, so it is switched before the same
    // file is opened again.
    Activate(cNew);
    ASSERT_TRUE(cNew.Open(strPath, false));
    EXPECT_TRUE(cNew.m_bRememberedLowDetailNav);
    EXPECT_FALSE(cNew.m_bRememberedDegradation);
    EXPECT_EQ(cNew.m_nRememberedExtras, 32);
}

TEST_F(TreeWindowFileTest, DamagedWindowSettingIsRefusedAndChangesNothing)
{
    CTreeWindow cSaved;
    ChangeSettings(cSaved);
    Activate(cSaved);
    const std::string strPath = Path("damaged.gxm");
    ASSERT_TRUE(cSaved.Save(strPath, false, false));
    std::string strText = ReadDocumentText(strPath);
    // The background colour 0xFF302010 as the file spells it, in lower-case hexadecimal.
    const std::string strColor = "ff302010";
    const size_t nAt = strText.find(strColor);
    // Stops the test if the colour is not found, since replacing at npos would throw.
    ASSERT_NE(nAt, std::string::npos);
    strText.replace(nAt, strColor.size(), "not a colour");
    WriteFileBytes(strPath, strText);

    CTreeWindow cWindow;
    Activate(cWindow);
    CCapturedOutput cOutput(false);
    EXPECT_FALSE(cWindow.Open(strPath, false));
    // The colour and layout are those of a new window. The saved layout was 3 and its entry is
    // undamaged, so the 0 below shows that one bad value keeps the good ones from being applied
    // too.
    EXPECT_EQ(cWindow.FindProperty("Viewport:Background:Color")->GetColor(), 0xFF8E7E6Fu);
    EXPECT_EQ(cWindow.FindProperty("Viewport:Layout")->GetInt(), 0);
    EXPECT_TRUE(cWindow.GetFileName().empty());
}

TEST_F(TreeWindowFileTest, EverySavedSettingComesBackAndReachesTheRenderer)
{
    // Every stored setting gets a value of its own, away from its default and inside its limits.
    CTreeWindow cSaved;
    const CTreeWindow cFresh;
    size_t nStored = 0;
    for (size_t nIndex = 0; nIndex < cSaved.GetPropertyCount(); ++nIndex)
    {
        EyeProperty* p = cSaved.GetProperty(nIndex);
        // Buttons are not stored, and a display object has no plain value that could be set here.
        if (cSaved.IsDrivingProperty(p) || p->GetType() == EyeProperty::eDisplayObject)
            continue;
        ++nStored;
        float fMin = 0.0f, fMax = 0.0f;
        p->GetClamp(fMin, fMax);
        std::vector<std::string> vChoices;
        std::vector<int32_t> vValues;
        p->GetChoices(vChoices, vValues);
        switch (p->GetType())
        {
        case EyeProperty::eBoolean:
            p->SetBool(!p->GetBool());
            break;
        case EyeProperty::eInteger:
            // For a setting with choices, 0 moves to the last choice and anything else moves to 0,
            // so the result differs from the default and stays in the list.
            if (!vChoices.empty())
                p->SetInt(p->GetInt() == 0 ? int32_t(vChoices.size()) - 1 : 0);
            else
                p->SetInt(fMax < 1e6f ? int32_t(fMax) - int32_t(nIndex % 5) : p->GetInt() + 3 + int32_t(nIndex));
            break;
        case EyeProperty::eReal:
            // A limited real lands a little over a third of the way up its range: limits 0 and 1
            // at index 10 give 0.37 + 0.003 = 0.373. An unlimited one moves up by at least 0.5.
            if (fMax < 1e6f)
                p->SetReal(fMin + (fMax - fMin) * 0.37 + 0.001 * double(nIndex % 7));
            else
                p->SetReal(p->GetReal() + 0.5 + 0.01 * double(nIndex));
            break;
        case EyeProperty::eColor:
            // With about a hundred properties the index alters only the lowest byte, so each
            // colour is distinct: index 102 gives 0x10 + 0x66 = 0x76 there.
            p->SetColor(0x80402010u + uint32_t(nIndex));
            break;
        case EyeProperty::eFilename:
            p->SetString(Path("file" + std::to_string(nIndex) + ".dat"));
            break;
        default:
            // A setting of a type not handled above is reported without ending the loop, so a new
            // stored type has to get its own case.
            ADD_FAILURE() << "unexpected type of " << p->GetName();
        }
        // Adding the hash of the text to the value bits covers both kinds of setting, since a file
        // name shows in the text and a number in the bits.
        EXPECT_NE(p->GetValue().m_uBits + std::hash<std::string>()(p->GetString()),
                  cFresh.GetProperty(nIndex)->GetValue().m_uBits +
                      std::hash<std::string>()(cFresh.GetProperty(nIndex)->GetString()))
            << p->GetName() << " kept its default";
    }
    EXPECT_EQ(nStored, 100u);
    // Settings that load a file are left empty: the file names above are not real files.
    cSaved.FindProperty("Viewport:Camera FBX file")->SetString("");
    cSaved.FindProperty("Viewport:Background:Image")->SetString("");
    Activate(cSaved);
    const std::string strPath = Path("every.gxm");
    ASSERT_TRUE(cSaved.Save(strPath, false, false));

    CTreeWindow cOpened;
    Activate(cOpened);
    ASSERT_TRUE(cOpened.Open(strPath, false));
    for (size_t nIndex = 0; nIndex < cSaved.GetPropertyCount(); ++nIndex)
    {
        EyeProperty* pSaved = cSaved.GetProperty(nIndex);
        if (cSaved.IsDrivingProperty(pSaved) || pSaved->GetType() == EyeProperty::eDisplayObject)
            continue;
        EyeProperty* pOpened = cOpened.GetProperty(nIndex);
        SCOPED_TRACE(pSaved->GetName());
        EXPECT_EQ(pOpened->GetValue().m_uBits, pSaved->GetValue().m_uBits);
        EXPECT_EQ(pOpened->GetString(), pSaved->GetString());
    }

    // The opened window's renderer works with the loaded values.
    m_pApp->m_pDocument = nullptr;
    // The number is discarded; the read is there to let the window apply its settings, so it must
    // come before the renderer's fields are compared.
    cOpened.FindProperty("Viewport:Layout")->GetInt();
    const C3dDisplaySystem* pSystem = cOpened.Get3dDisplaySystem();
    EXPECT_EQ(pSystem->m_nLayout, cSaved.FindProperty("Viewport:Layout")->GetInt());
    EXPECT_EQ(pSystem->m_nLabelMode, cSaved.FindProperty("Viewport:Show labels")->GetInt());
    // The property answers in double precision, so it is narrowed to float before the comparison
    // with the renderer's field.
    EXPECT_FLOAT_EQ(pSystem->m_fFogExponent,
                    static_cast<float>(cSaved.FindProperty("Frustum:Fog exponent")->GetReal()));
    EXPECT_FLOAT_EQ(pSystem->m_fManualFar,
                    static_cast<float>(cSaved.FindProperty("Frustum:Manual far clipping plane")->GetReal()));
    EXPECT_EQ(pSystem->m_bLighting, cSaved.FindProperty("General Rendering:Render States:Lighting")->GetBool());
}
} // namespace

// The views travel in the model file under their element names, in the record's order, and open into
// another window with their kinds, grids and active view.
TEST_F(TreeWindowFileTest, ViewsTravelInTheModelFileUnderTheirElementNames)
{
    CTreeWindow cSaved;
    C3dDisplaySystem* pSaved = cSaved.Get3dDisplaySystem();
    pSaved->m_nWidth = pSaved->m_nHeight = 200;
    pSaved->SetViewProjection(0, 0);
    // Only views 0 and 3 are set here. Views 1 and 2 are expected to be saved with kinds 2 and 0
    // without being set by the test.
    pSaved->SetViewProjection(3, 2);
    pSaved->GetGrid(1)->SetSpacing(7);
    pSaved->m_nActiveView = 1;
    Activate(cSaved);
    const std::string strPath = Path("views.gxm");
    ASSERT_TRUE(cSaved.Save(strPath, false, false));

    EyeMasterXMLInterface cFile;
    ASSERT_TRUE(cFile.Load(strPath));
    // The loaded document is written out again as one string, so the search works on the
    // interface's own formatting.
    const std::string strText = cFile.SaveToString();
    // Entries that carry a value end with the opening bracket of the closing tag, so "2<" matches
    // the whole number 2 and not the start of a longer one.
    const char* const c_aszElements[] = {
        "<Near_Clip>",           "<Far_Clip>",           "<Projection_Types>",      "<PT_UPPER_LEFT>0<",
        "<PT_LOWER_LEFT>2<",     "<PT_UPPER_RIGHT>0<",   "<PT_LOWER_RIGHT>2<",      "<Grid_Upper_Left>",
        "<Grid_Lower_Left>",     "<Grid_Upper_Right>",   "<Grid_Lower_Right>",      "<Projection_Upper_Left>",
        "<Projection_Lower_Left>", "<Projection_Upper_Right>", "<Projection_Lower_Right>", "<Current_Projection>1<"};
    size_t nAt = 0;
    for (const char* szElement : c_aszElements)
    {
        // Each search starts at the previous match, so an element that is present but out of order
        // is not found and fails just like a missing one.
        const size_t nFound = strText.find(szElement, nAt);
        ASSERT_NE(nFound, std::string::npos) << szElement << " after position " << nAt;
        nAt = nFound;
    }

    CTreeWindow cOpened;
    Activate(cOpened);
    ASSERT_TRUE(cOpened.Open(strPath, false));
    C3dDisplaySystem* pOpened = cOpened.Get3dDisplaySystem();
    // Indexed by view number, in the same order as the elements above: upper left, lower left,
    // upper right, lower right.
    const int32_t anKinds[4] = {0, 2, 0, 2};
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(pOpened->GetProjection(v)->GetKind(), anKinds[v]) << v;
    EXPECT_EQ(pOpened->GetGrid(1)->GetSpacing(), 7);
    EXPECT_EQ(pOpened->m_nActiveView, 1);
}
