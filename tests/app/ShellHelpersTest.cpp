// The shell's helpers without a main window: help addresses, the scaled style sheet, the update
// reply, the compiler project with hostile names, preference validation and the dialog's
// conversions, the tree information dialog's record handling and numbered names.
#include "MainWindowTestSupport.h"

#include "app/AppPreferences.h"
#include "app/AppPreferencesDialog.h"
#include "app/CompilerProject.h"
#include "app/StyleSheet.h"
#include "app/TextFormat.h"
#include "app/UpdateCheck.h"
#include "eye/EyeXMLInterface.h"
#include "generators/spine/StartNode.h"
#include "widgets/TreeInfoDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <cmath>
#include <limits>

// Each row pairs a term as typed with the exact end of its address. A blank turns into a plus
// sign, while &, =, #, / and ? become percent codes; left bare, they would split the query or cut
// it short.
TEST(ShellHelpers, HelpSearchEncodesTheTerm)
{
    const struct
    {
        QString strText;
        QString strQueryEnd;
    } asCases[] = {
        {"wind wizard", "id=wind+wizard"},
        {"", "id="},
        {"a&b=c#d", "id=a%26b%3Dc%23d"},
        {"leaf/cards?", "id=leaf%2Fcards%3F"},
    };
    for (const auto& c : asCases)
    {
        const QString strUrl = MainWindow::HelpSearchUrl(c.strText);
        EXPECT_TRUE(strUrl.startsWith("https://") && strUrl.contains("vurudiz/doku.php?do=search&"))
            << strUrl.toStdString();
        EXPECT_TRUE(strUrl.endsWith(c.strQueryEnd)) << strUrl.toStdString();
        // The term reads back as typed, and nothing else joins the query.
        const QUrlQuery cQuery(QUrl(strUrl).query());
        // The two items are do and id. Were the & in "a&b=c#d" left bare, the query would split
        // there and a third item would appear.
        EXPECT_EQ(cQuery.queryItems().size(), 2) << strUrl.toStdString();
        // QUrlQuery leaves a plus sign as it is even when fully decoded, so it is turned back into
        // a blank by hand. A term that itself holds a plus could not be compared this way.
        EXPECT_EQ(cQuery.queryItemValue("id", QUrl::FullyDecoded).replace('+', ' '), c.strText);
    }
}

// Sizes come out as whole pixels, but the fraction counts before scaling: 2.5px at scale 2 gives
// 5px rather than 4px, and 0.5px at scale 1 gives 0px. The blanks around the colon go too when a
// size follows.
TEST(ShellHelpers, StyleSheetSizesScaleWithTheDisplay)
{
    const struct
    {
        QString strStyle;
        float fScale;
        // A prefix rather than the whole result, since the function adds a padding rule of its own
        // after the caller's text.
        QString strStart;
    } asCases[] = {
        {"QLabel { font-size : 12px; margin: 0.5px }", 1.0f, "QLabel { font-size:12px; margin:0px }"},
        {"QLabel { font-size: 12px }", 3.0f, "QLabel { font-size:36px }"},
        {"a{b:2.5px 3px}", 2.0f, "a{b:5px 6px}"},
        // A blank before "px" stops the walk: a 0 is put before the unit.
        {"a{b:12 px}", 2.0f, "a{b:12 0px}"},
    };
    for (const auto& c : asCases)
    {
        const QString strScaled = ScaleStyleSheet(c.strStyle, c.fScale);
        EXPECT_TRUE(strScaled.startsWith(c.strStart)) << strScaled.toStdString();
    }
    // With an empty sheet the added rule is still there, and its sizes scale like the others: 4
    // and 20 become 12 and 60 at scale 3.
    EXPECT_TRUE(ScaleStyleSheet("", 1.0f).endsWith("{ padding:4px 20px 4px 4px }"));
    EXPECT_TRUE(ScaleStyleSheet("", 3.0f).endsWith("{ padding:12px 60px 12px 12px }"));
}

// The rows depend on the version that GetProgramVersion returns: 9.3.0 must not count as newer and
// 9.3.1 must. Raising the program's version to 9.3.1 or beyond means adapting them. Parts compare
// as numbers, for "10" beats 9.3 although it sorts lower as text.
TEST(ShellHelpers, UpdateRepliesAreJudgedPerVersion)
{
    const struct
    {
        QString strReply;
        // One entry for each "ver" in the reply, in reply order. A reply without that key gives an
        // empty list, and a repeated key gives one verdict per occurrence, so the last row expects
        // true and then false.
        std::vector<bool> vNewer;
    } asCases[] = {
        {R"({"ver":"9.3.0"})", {false}},
        {R"({"ver":"9.3.1"})", {true}},
        {R"({"ver":"9.4"})", {true}},
        {R"({"ver":"10"})", {true}},
        {R"({"ver":"9.2.9"})", {false}},
        {R"({"ver":"9.3"})", {false}},
        {R"({"ver":"9.3.x"})", {false}},
        {R"({"other":"12.0.0"})", {}},
        {R"({"ver":"9.3.1","x":1,"ver":"1.0.0"})", {true, false}},
    };
    for (const auto& c : asCases)
    {
        std::vector<bool> vNewer;
        for (const TVersion& aVersion : ReadReplyVersions(c.strReply))
            vNewer.push_back(IsNewerVersion(aVersion, GetProgramVersion()));
        EXPECT_EQ(vNewer, c.vNewer) << c.strReply.toStdString();
    }
}

// The atlas name stops at the first dot of the file name while the tree name loses just the last
// extension, so "oak.young.gxm" gives "oak_Atlas" and "oak.young". Backslashes in the path become
// forward slashes.
TEST(ShellHelpers, CompilerProjectNamesAndHostilePaths)
{
    QString strAtlas, strTree, strPath;
    CompilerProjectNames("D:\\Trees\\oak.young.gxm", strAtlas, strTree, strPath);
    EXPECT_EQ(strAtlas, "oak_Atlas");
    EXPECT_EQ(strTree, "oak.young");
    EXPECT_EQ(strPath, "D:/Trees/oak.young.gxm");

    SCompilerProject sProject;
    sProject.m_strOutputFolder = "/tmp/{id}/";
    // The path holds quotes, an ampersand and angle brackets, and its tail reads like a second
    // Value attribute. Unescaped, it would end the attribute early and change the structure of the
    // document.
    sProject.m_strTreeFile = R"(/data/a"b&c<d>/x" Value="evil.gxm)";
    CompilerProjectNames(sProject.m_strTreeFile, sProject.m_strAtlasName, sProject.m_strTreeName, strPath);
    sProject.m_nAtlasSize = 4;
    sProject.m_nBillboards = 0;
    sProject.m_bHorizontalBillboard = true;
    const QByteArray aText = BuildCompilerProject(sProject);
    EXPECT_FALSE(aText.contains('\n'));
    // The output folder is written with a leading asterisk, and its {id} mark passes through
    // unchanged.
    EXPECT_TRUE(
        aText.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><GrovixCompiler VersionMajor=\"6\" "
                         "VersionMinor=\"3\"><General><Property Name=\"General:Output directory\" "
                         "Value=\"*/tmp/{id}/\"/></General>"))
        << aText.toStdString();
    // The horizontal billboard's entries are written even though the number of billboards is 0;
    // the two settings do not depend on each other.
    EXPECT_TRUE(aText.endsWith("<Property Name=\"Billboards:Number\" Value=\"0\"/><Property "
                               "Name=\"Billboards:Horizontal:Include\" Value=\"true\"/><Property "
                               "Name=\"Billboards:Horizontal:Height\" Value=\"0.5\"/></Tree></Trees></Atlas>"
                               "</Atlases></GrovixCompiler>"))
        << aText.toStdString();

    // An XML reader sees exactly one tree whose file name is the hostile path, and no injected attribute.
    QXmlStreamReader cReader(aText);
    int nTrees = 0;
    QString strFile;
    // atEnd also turns true when the reader meets an error, so a broken document ends the loop
    // early. The hasError check after the loop tells the two cases apart.
    while (!cReader.atEnd())
    {
        if (cReader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (cReader.name() == QLatin1String("Tree"))
        {
            ++nTrees;
            EXPECT_EQ(cReader.attributes().size(), 1);
        }
        if (cReader.name() == QLatin1String("Property") &&
            cReader.attributes().value("Name") == QLatin1String("Tree:Filename"))
        {
            // Name and Value, nothing more. A third attribute would mean that part of the path had
            // been read as markup.
            EXPECT_EQ(cReader.attributes().size(), 2);
            strFile = cReader.attributes().value("Value").toString();
        }
    }
    EXPECT_FALSE(cReader.hasError()) << cReader.errorString().toStdString();
    EXPECT_EQ(nTrees, 1);
    // The reader has undone the escaping, so the value must equal the raw path, character for
    // character, behind the leading asterisk.
    EXPECT_EQ(strFile, "*" + sProject.m_strTreeFile);
}

TEST(ShellHelpers, RemovingAFolderTakesEverythingInIt)
{
    QTemporaryDir cTemp;
    const QString strRoot = cTemp.path() + "/out";
    ASSERT_TRUE(QDir().mkpath(strRoot + "/a/b"));
    // The files sit at three depths, and one has a leading dot: Qt's directory listings skip such
    // names on Unix unless hidden entries are asked for, and a folder with a file left in it
    // cannot be removed.
    for (const QString& strFile : {strRoot + "/x.tga", strRoot + "/a/.hidden", strRoot + "/a/b/y.gxr"})
    {
        QFile cFile(strFile);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
    }
    RemoveFolderRecursively(strRoot);
    EXPECT_FALSE(QDir(strRoot).exists());
    // A missing folder is no error.
    RemoveFolderRecursively(strRoot);
}

// For the autosave interval, zero, negative and NaN values fall back to the default of 5, while
// positive values outside the range move to the nearer limit: 0.01 becomes 0.1 and 5000 becomes
// 1000. Texture sizes become powers of two: 3000 gives 4096, though 2048 is closer by difference,
// and 1 << 20 is capped at 8192.
TEST(ShellHelpers, StoredPreferencesAreValidated)
{
    QTemporaryDir cTemp;
    // An ini file in the temporary folder keeps the test away from the settings of the user who
    // runs it.
    QSettings cSettings(cTemp.path() + "/prefs.ini", QSettings::IniFormat);
    const struct
    {
        const char* pKey;
        QVariant cStored;
        std::function<bool(const SAppPreferences&)> fnCheck;
    } asCases[] = {
        {"m_fAutosaveInterval", 0.0, [](const SAppPreferences& s) { return s.m_fAutosaveInterval == 5.0f; }},
        {"m_fAutosaveInterval", -3.0, [](const SAppPreferences& s) { return s.m_fAutosaveInterval == 5.0f; }},
        {"m_fAutosaveInterval", 0.01, [](const SAppPreferences& s) { return s.m_fAutosaveInterval == 0.1f; }},
        {"m_fAutosaveInterval", 5000.0,
         [](const SAppPreferences& s) { return s.m_fAutosaveInterval == 1000.0f; }},
        {"m_fAutosaveInterval", "nan",
         [](const SAppPreferences& s) { return s.m_fAutosaveInterval == 5.0f; }},
        {"m_fDisplayScaling", 7.0, [](const SAppPreferences& s) { return s.m_fDisplayScaling == 1.0f; }},
        {"m_fSizeIndicator", 0.0, [](const SAppPreferences& s) { return s.m_fSizeIndicator == 6.0f; }},
        {"m_fTexelDensityTarget", 1e9,
         [](const SAppPreferences& s) { return s.m_fTexelDensityTarget == 65536.0f; }},
        {"m_nMaxTextureResolution", 3000,
         [](const SAppPreferences& s) { return s.m_nMaxTextureResolution == 4096; }},
        {"m_nMaxTextureResolution", 0,
         [](const SAppPreferences& s) { return s.m_nMaxTextureResolution == 2048; }},
        {"m_nMaxTextureResolution", 1 << 20,
         [](const SAppPreferences& s) { return s.m_nMaxTextureResolution == 8192; }},
        {"m_nSamples", 9, [](const SAppPreferences& s) { return s.m_nSamples == 2; }},
        {"m_nShadowSamples", -1, [](const SAppPreferences& s) { return s.m_nShadowSamples == 1; }},
        {"m_nFanVisibility", 3, [](const SAppPreferences& s) { return s.m_nFanVisibility == 0; }},
        {"m_eControlScheme", 2, [](const SAppPreferences& s) { return s.m_eControlScheme == 2; }},
        {"m_iGroupClick", 5, [](const SAppPreferences& s) { return s.m_iGroupClick == 0; }},
    };
    for (const auto& c : asCases)
    {
        // Without this, a key stored by an earlier row would still be loaded in the rows after it.
        cSettings.clear();
        cSettings.setValue(QString("preferences/") + c.pKey, c.cStored);
        SAppPreferences sPreferences;
        LoadPreferences(cSettings, sPreferences, SPreferenceExtras());
        EXPECT_TRUE(c.fnCheck(sPreferences)) << c.pKey << " = " << c.cStored.toString().toStdString();
    }
}

TEST(ShellHelpers, PreferencesDialogConvertsItsControls)
{
    SAppPreferences sStored;
    sStored.m_fSizeIndicator = 1.9f; // nearest to the metre's 1.8288
    sStored.m_nMaxTextureResolution = 3000;
    sStored.m_fDisplayScaling = 0.0005f;
    sStored.m_fTexelDensityTarget = 70000.0f;
    sStored.m_fAutosaveInterval = 1500.0f;
    sStored.m_bUseSliders = false;
    sStored.m_bAllowAnalytics = false;
    CAppPreferencesDialog cDialog(nullptr);
    cDialog.CopyFromRecord(sStored);
    EXPECT_EQ(cDialog.m_pHeightIndicator->currentText(), "Meter");
    EXPECT_EQ(cDialog.m_pMaxTextureResolution->currentText(), "4096");
    EXPECT_EQ(cDialog.m_pDisplayScaling->value(), 0);
    // Starting from the stored record makes it visible which members CopyToRecord writes and which
    // it leaves alone.
    SAppPreferences sResult = sStored;
    cDialog.CopyToRecord(sResult);
    EXPECT_FLOAT_EQ(sResult.m_fSizeIndicator, 1.8288f);
    EXPECT_EQ(sResult.m_nMaxTextureResolution, 4096);
    // The control already shows 0 for 0.0005, so the small value is lost on the way through the
    // dialog.
    EXPECT_FLOAT_EQ(sResult.m_fDisplayScaling, 0.0f);
    EXPECT_FLOAT_EQ(sResult.m_fTexelDensityTarget, 65536.0f);
    EXPECT_FLOAT_EQ(sResult.m_fAutosaveInterval, 1000.0f);
    // Members without controls keep their values...
    EXPECT_FALSE(sResult.m_bUseSliders);
    EXPECT_FALSE(sResult.m_bAllowAnalytics);

    // ...except that a Property Bar reset turns sliders on; each reset touches its own page only.
    cDialog.m_pwMultithreading->setChecked(false);
    // Together with the unchecked box above, this moves two controls off their defaults, so that a
    // reset reaching beyond its own page would show.
    cDialog.m_pwNumSamples->setCurrentIndex(0);
    cDialog.ResetPropertyBar();
    cDialog.ResetTreeWindow();
    EXPECT_FALSE(cDialog.m_pwMultithreading->isChecked());
    EXPECT_EQ(cDialog.m_pwNumSamples->currentIndex(), 0);
    EXPECT_EQ(cDialog.m_pHeightIndicator->currentText(), "Foot");
    cDialog.CopyToRecord(sResult);
    // The record held false until now. The dialog has no control for sliders, so the earlier reset
    // takes effect when the record is written.
    EXPECT_TRUE(sResult.m_bUseSliders);
    EXPECT_FLOAT_EQ(sResult.m_fSizeIndicator, 6.0f);
    cDialog.ResetGeneral();
    cDialog.ResetRender();
    EXPECT_TRUE(cDialog.m_pwMultithreading->isChecked());
    EXPECT_EQ(cDialog.m_pwNumSamples->currentText(), "4x");
    EXPECT_EQ(cDialog.m_pMaxTextureResolution->currentText(), "2048");
    // The defaults come back whole.
    SAppPreferences sDefaults;
    // No reset touches this member, so it still has the stored false and the expected record must
    // match that.
    sDefaults.m_bAllowAnalytics = false;
    SAppPreferences sReset = sStored;
    cDialog.CopyToRecord(sReset);
    // Copying the interval from the defaults takes it out of the comparison below.
    sReset.m_fAutosaveInterval = sDefaults.m_fAutosaveInterval;
    EXPECT_TRUE(sReset == sDefaults);
}

TEST(ShellHelpers, TreeInfoDialogShowsAndCollectsRecords)
{
    // Byte-wise order: upper-case keys first.
    CTreeInfoDialog cDialog(nullptr, {{"Author", "A"}, {"Zeta", "z"}, {"alpha", "a"}}, QString());
    EXPECT_EQ(cDialog.m_pAuthor->text(), "A");
    // Author has a field of its own, so the custom rows start with the first key that has none.
    EXPECT_EQ(cDialog.m_apCustomKeys[0]->text(), "Zeta");
    EXPECT_EQ(cDialog.m_apCustomKeys[1]->text(), "alpha");
    EXPECT_EQ(cDialog.GetInfo(), (TTreeInfo{{"Author", "A"}, {"Zeta", "z"}, {"alpha", "a"}}));

    const struct
    {
        const char* pWhat;
        // All rows share one dialog, so each edit begins with SetInfo to clear what the row before
        // it typed.
        std::function<void(CTreeInfoDialog&)> fnEdit;
        TTreeInfo mapExpected;
    } asCases[] = {
        {"all empty", [](CTreeInfoDialog& d) { d.SetInfo({}); }, {}},
        {"empty key",
         [](CTreeInfoDialog& d)
         {
             d.SetInfo({});
             // A value without a key is kept under the empty key, whereas a key without a value is
             // dropped, as a later row shows.
             d.m_apCustomValues[0]->setText("v");
         },
         {{"", "v"}}},
        {"custom Author wins",
         [](CTreeInfoDialog& d)
         {
             d.SetInfo({{"Author", "field"}});
             // Rows 0 and 1 stay blank here and add nothing to the result. The custom row takes
             // precedence over the Author field when both supply the same key.
             d.m_apCustomKeys[2]->setText("Author");
             d.m_apCustomValues[2]->setText("row");
         },
         {{"Author", "row"}}},
        {"key without value dropped",
         [](CTreeInfoDialog& d)
         {
             d.SetInfo({});
             d.m_apCustomKeys[0]->setText("k");
         },
         {}},
        {"description keeps its lines",
         [](CTreeInfoDialog& d)
         {
             d.SetInfo({});
             d.m_pDescription->setPlainText("one\ntwo");
         },
         {{"Description", "one\ntwo"}}},
    };
    for (const auto& c : asCases)
    {
        c.fnEdit(cDialog);
        EXPECT_EQ(cDialog.GetInfo(), c.mapExpected) << c.pWhat;
    }

    // More custom items than rows: all of them come back, and a row edit still wins.
    TTreeInfo mapMany;
    for (int i = 0; i < 8; ++i)
        mapMany["key " + std::to_string(i)] = "value " + std::to_string(i);
    cDialog.SetInfo(mapMany);
    EXPECT_EQ(cDialog.GetInfo(), mapMany);
    // Row 0 shows "key 0", the first key in byte order. GetInfo has to merge this edit with the
    // items that found no row; dropping those would lose user data when the dialog is accepted.
    cDialog.m_apCustomValues[0]->setText("changed");
    mapMany["key 0"] = "changed";
    EXPECT_EQ(cDialog.GetInfo(), mapMany);

    // The standard fields come in a fixed order, not that of the map, which would put Author
    // before Tags. Custom items follow, and each line ends with a newline.
    EXPECT_EQ(CTreeInfoDialog::ClipboardText({{"x", "1"}, {"Tags", "t"}, {"Author", "A"}}),
              "Tags:t\nAuthor:A\nx:1\n");
}

// The items include an empty key and a value with markup characters, both of which must come back
// unchanged. Save needs the document that NewDocument creates, and Load reads from the same
// object.
TEST(ShellHelpers, TreeInfoItemsSurviveTheRootNodesRecord)
{
    CStartNode cNode;
    cNode.m_mapTreeInfo = {{"", "no key"}, {"Author", "Jo & <Q>"}, {"custom", "c"}};
    EyeMasterXMLInterface xml;
    xml.NewDocument("Object", "");
    cNode.Save(&xml);
    CStartNode cLoaded;
    cLoaded.Load(&xml);
    EXPECT_EQ(cLoaded.m_mapTreeInfo, cNode.m_mapTreeInfo);
}

// The first name stays bare and numbering starts at 2. A count of zero gives an empty list.
TEST(ShellHelpers, NumberedNamesStayApart)
{
    EXPECT_EQ(NumberedNames("Branch", 3), (std::vector<std::string>{"Branch", "Branch 2", "Branch 3"}));
    EXPECT_EQ(NumberedNames("Leaf", 1), std::vector<std::string>{"Leaf"});
    EXPECT_TRUE(NumberedNames("x", 0).empty());
}
