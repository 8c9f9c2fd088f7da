// The texture packing editor used as a user does: its default row, adding rows up to the limit,
// channel choices that follow the source, Return in the name field, names that are no plain names,
// replacing an existing packer only when asked, and the definition and shader it writes.

#include "export/dialogs/TexturePackingDialog.h"

#include "export/TexturePacking.h"
#include "export/TexturePackingSources.h"
#include "eye/ShaderCache.h"
#include "eye/ShaderProgram.h"
#include "support/ShaderTestSupport.h"
#include "support/TestEnvironment.h"
#include "widgets/NoWheelComboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{
// Answers the message boxes that open while it lives: the next entry of m_astrButtons (then
// m_strButton) is clicked; records "title|text" of each box.
class CBoxAnswerer : public QObject
{
  public:
    // The timer fires through the event loop, so it keeps running inside the nested loop of a
    // modal message box. A test can therefore make a plain blocking click: the click waits in the
    // box until Poll answers it. The object must exist before the action that opens a box, or
    // nothing would end that wait.
    CBoxAnswerer()
    {
        connect(&m_cTimer, &QTimer::timeout, this, &CBoxAnswerer::Poll);
        m_cTimer.start(5);
    }
    // Entries are used up as boxes open, so a test that goes on with the same object sets the list
    // anew before its next click.
    QStringList m_astrButtons;
    QString m_strButton = "OK";
    QStringList m_astrBoxes;

  private:
    void Poll()
    {
        // The cast gives null both when no modal widget is open and when the modal widget is some
        // other kind of dialog; the timer then simply tries again on its next tick.
        QMessageBox* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (pBox == nullptr)
            return;
        // Recorded before the click, because the click ends the box and may lead straight on to
        // another one.
        m_astrBoxes << pBox->windowTitle() + "|" + pBox->text();
        // Example: with m_astrButtons {"No"} the first box gets "No" and later ones get
        // m_strButton, "OK" unless changed.
        const QString strButton = m_astrButtons.isEmpty() ? m_strButton : m_astrButtons.takeFirst();
        for (QAbstractButton* pButton : pBox->buttons())
            if (pButton->text().remove('&') == strButton)
            {
                pButton->click();
                return;
            }
        // Without a button of that label the box is still closed, so the test goes on to its
        // checks instead of waiting for ever.
        pBox->reject();
    }
    QTimer m_cTimer;
};

class TexturePackingDialogTest : public ::testing::Test
{
  protected:
    // The test mode of QStandardPaths is a process-wide switch, so its former state is kept for
    // TearDown. It is switched on before the folder is asked for and removed: a folder derived
    // from the standard paths would otherwise be the real one of whoever runs the tests.
    void SetUp() override
    {
        m_bWasTestMode = QStandardPaths::isTestModeEnabled();
        QStandardPaths::setTestModeEnabled(true);
        QDir(CTexturePackingDialog::UserFolder()).removeRecursively();
    }
    void TearDown() override
    {
        // Removed while the test mode is still on, for the same reason as in SetUp; the old mode
        // comes back last.
        QDir(CTexturePackingDialog::UserFolder()).removeRecursively();
        QStandardPaths::setTestModeEnabled(m_bWasTestMode);
    }
    // A file that cannot be opened reads as an empty string and so fails the comparison of its
    // caller. Text mode turns "\r\n" into "\n", which lets the expected texts use plain newlines
    // on any platform.
    static QString Read(const QString& strPath)
    {
        QFile cFile(strPath);
        cFile.open(QIODevice::ReadOnly | QIODevice::Text);
        return QString::fromUtf8(cFile.readAll());
    }
    static QPushButton* OkButton(CTexturePackingDialog& rDialog)
    {
        // Looks the box up by its object name, so the dialog must keep the name "buttonBox" and a
        // standard Ok button.
        return rDialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
    }
    bool m_bWasTestMode = false;
};
} // namespace

TEST_F(TexturePackingDialogTest, DefaultRowAndAddingRowsUpToTheLimit)
{
    CBoxAnswerer cAnswer;
    CTexturePackingDialog cDialog;
    cDialog.show();
    EXPECT_EQ(cDialog.windowTitle(), "Texture Packing Setup");
    EXPECT_EQ(cDialog.m_pName->text(), "New Texture Packer");
    ASSERT_EQ(cDialog.Rows().size(), 1);
    const CTexturePackingTexture* p = cDialog.Rows()[0];
    EXPECT_EQ(p->m_pSuffix->text(), "");
    EXPECT_EQ(p->m_pType->currentText(), "Auto");
    EXPECT_TRUE(p->m_pSrgb->isChecked());
    // Source box, channel box, expected source, expected channel and whether the channel can be
    // chosen. Opacity is a single value, so its channel box shows Gray and is disabled, while the
    // three colour channels stay selectable.
    const std::vector<std::tuple<QComboBox*, QComboBox*, QString, QString, bool>> vChannels = {
        {p->m_pFromR, p->m_pChannelR, "Color", "Red", true},
        {p->m_pFromG, p->m_pChannelG, "Color", "Green", true},
        {p->m_pFromB, p->m_pChannelB, "Color", "Blue", true},
        {p->m_pFromA, p->m_pChannelA, "Opacity", "Gray", false},
    };
    for (const auto& [pFrom, pChannel, strSource, strChannel, bEnabled] : vChannels)
    {
        // One entry for each source in the table, whose size of 20 TexturePackingSourcesTest
        // checks.
        EXPECT_EQ(pFrom->count(), 20);
        EXPECT_EQ(pFrom->currentText(), strSource);
        EXPECT_EQ(pChannel->currentText(), strChannel);
        EXPECT_EQ(pChannel->isEnabled(), bEnabled) << strSource.toStdString();
    }

    // Fifteen presses bring the list to sixteen rows, named _tex2 .. _tex16; the sixteenth is refused.
    for (int i = 0; i < 15; ++i)
        QTest::mouseClick(cDialog.m_pAdd, Qt::LeftButton);
    // An assertion rather than an expectation, since index 15 is read below. The number in a
    // suffix is the index plus one here: index 1 has "_tex2", index 15 has "_tex16".
    ASSERT_EQ(cDialog.Rows().size(), 16);
    EXPECT_EQ(cDialog.Rows()[1]->m_pSuffix->text(), "_tex2");
    EXPECT_EQ(cDialog.Rows()[15]->m_pSuffix->text(), "_tex16");
    // Checked before the refused press, so the box found after it can have come from that press
    // alone.
    EXPECT_TRUE(cAnswer.m_astrBoxes.isEmpty());
    QTest::mouseClick(cDialog.m_pAdd, Qt::LeftButton);
    EXPECT_EQ(cDialog.Rows().size(), 16);
    // Nothing stands before the bar because this box has no window title.
    EXPECT_EQ(cAnswer.m_astrBoxes, QStringList({"|There is a limit of 16 textures during texture packing"}));

    // A deleted row leaves room for one more, named on from the counter.
    QTest::mouseClick(cDialog.Rows()[3]->m_pDelete, Qt::LeftButton);
    // Deferred deletions normally wait until control is back in the event loop, which a test body
    // does not reach. Sending them here finishes the removal of the row before the rows are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(cDialog.Rows().size(), 15);
    QTest::mouseClick(cDialog.m_pAdd, Qt::LeftButton);
    ASSERT_EQ(cDialog.Rows().size(), 16);
    // The new row goes to the end, not into the gap at index 3. The earlier presses used the
    // numbers 2 to 16, and the refused press used none, or this would be "_tex18".
    EXPECT_EQ(cDialog.Rows()[15]->m_pSuffix->text(), "_tex17");

    // A new dialog counts from the start again.
    CTexturePackingDialog cSecond;
    // The first dialog is still alive and has already given out 17, so the counter has to belong
    // to the dialog and cannot be shared.
    QTest::mouseClick(cSecond.m_pAdd, Qt::LeftButton);
    EXPECT_EQ(cSecond.Rows()[0]->m_pSuffix->text(), "");
    EXPECT_EQ(cSecond.Rows()[1]->m_pSuffix->text(), "_tex2");
}

TEST_F(TexturePackingDialogTest, ChannelChoicesFollowTheSource)
{
    CTexturePackingDialog cDialog;
    cDialog.show();
    CTexturePackingTexture* p = cDialog.Rows()[0];
    struct SCase
    {
        const char* m_szRed;
        bool m_bSrgb, m_bChannelEnabled;
    };
    // The cases run in this order on one row, each starting from the state the last one left. sRGB
    // thus goes off, on, off, stays off and comes on again. The normal case shows that the two
    // results are independent: a vector source with selectable channels, yet without sRGB.
    for (const SCase& c : std::vector<SCase>{{"Normal (flipped green)", false, true},
                                             {"Specular", true, true},
                                             {"Opacity", false, false},
                                             {"Roughness (1-Gloss)", false, false},
                                             {"Color", true, true}})
    {
        p->m_pFromR->setCurrentText(c.m_szRed);
        EXPECT_EQ(p->m_pSrgb->isChecked(), c.m_bSrgb) << c.m_szRed;
        EXPECT_EQ(p->m_pChannelR->isEnabled(), c.m_bChannelEnabled) << c.m_szRed;
    }
    // Another channel's source never changes sRGB.
    p->m_pSrgb->setChecked(false);
    // Red still holds Color while sRGB was switched off by hand. Code that applied red's setting
    // again on a change of green would turn it back on and be caught here.
    p->m_pFromG->setCurrentText("White");
    EXPECT_FALSE(p->m_pSrgb->isChecked());
    // Alpha starts on Opacity with its channel box disabled; Custom is a vector, so the box has to
    // become usable.
    p->m_pFromA->setCurrentText("Custom");
    EXPECT_TRUE(p->m_pChannelA->isEnabled());

    // Return in the name field keeps the dialog open.
    cDialog.m_pName->setFocus();
    // Return normally presses the default button of a QDialog. The main key and the one on the
    // number pad have different key codes, so both are tried.
    QTest::keyClick(cDialog.m_pName, Qt::Key_Return);
    QTest::keyClick(cDialog.m_pName, Qt::Key_Enter);
    EXPECT_TRUE(cDialog.isVisible());
    // 0 is also the result before a dialog has been closed, so it is the visibility check above
    // that shows the dialog stayed open.
    EXPECT_EQ(cDialog.result(), 0);
}

TEST_F(TexturePackingDialogTest, WritesTheDefinitionAndItsShader)
{
    CBoxAnswerer cAnswer;
    CTexturePackingDialog cDialog;
    cDialog.show();
    // Two presses give three rows; row 0 keeps its defaults and so covers the default output in
    // the written files.
    QTest::mouseClick(cDialog.m_pAdd, Qt::LeftButton);
    QTest::mouseClick(cDialog.m_pAdd, Qt::LeftButton);
    // Row 1: normal with gloss, no sRGB, full texture; row 2: noisy opacity in alpha beside a normal.
    CTexturePackingTexture* p1 = cDialog.Rows()[1];
    // Choosing a normal for red switches sRGB off, which is why the expected shader has no
    // LinearTosRgb line for this output. The channel picks stay Red, Green and Blue.
    p1->m_pFromR->setCurrentText("Normal");
    p1->m_pFromG->setCurrentText("Normal");
    p1->m_pFromB->setCurrentText("Normal");
    p1->m_pFromA->setCurrentText("Gloss");
    p1->m_pType->setCurrentText("Full Texture");
    p1->m_pSuffix->setText("_Normal");
    CTexturePackingTexture* p2 = cDialog.Rows()[2];
    // Green and blue keep Color here. With the Gray pick below, green becomes
    // Luminance(sInput.m_vColor), while blue stays a plain ".b".
    p2->m_pFromR->setCurrentText("Normal");
    p2->m_pFromA->setCurrentText("Opacity (noisy)");
    p2->m_pChannelG->setCurrentText("Gray");
    p2->m_pType->setCurrentText("Color");

    // Typed keys go in at the cursor, so the default name is selected first and replaced by the
    // typing.
    cDialog.m_pName->selectAll();
    QTest::keyClicks(cDialog.m_pName, "Leaves");
    QTest::mouseClick(OkButton(cDialog), Qt::LeftButton);
    ASSERT_EQ(cDialog.result(), int(QDialog::Accepted));
    // The click on OK only accepts the dialog; this call reports the written file in a message
    // box, which the answerer closes. The replace test below shows the same split: up to this call
    // it sees nothing but the question.
    EXPECT_EQ(cDialog.WriteDefinition(), "Leaves");
    const QString strFolder = CTexturePackingDialog::UserFolder();
    EXPECT_EQ(cAnswer.m_astrBoxes, QStringList({"Texture Packer|New texture packer \"Leaves\" written to\n\n" +
                                                strFolder + "Leaves.xml"}));

    const QString strDefinition = Read(strFolder + "Leaves.xml");
    EXPECT_TRUE(strDefinition.contains("<!-- Grovix Texture Packer -->")) << strDefinition.toStdString();
    EXPECT_TRUE(strDefinition.contains("<GrovixTexturePacker Shader=\"Leaves.fx\">")) << strDefinition.toStdString();
    // Reading the file back through the real lookup shows that the writer and the reader agree on
    // names and values, not just that some text is present.
    STexturePackingDefinition s;
    ASSERT_TRUE(FindTexturePackingDefinition("Leaves", s));
    EXPECT_EQ(s.m_strShader, "Leaves.fx");
    ASSERT_EQ(s.m_nOutputs, 3);
    EXPECT_EQ(s.m_aOutputs[0].m_strSuffix, "");
    EXPECT_EQ(s.m_aOutputs[0].m_eType, ePackingAuto);
    // 1 stands for AlphaIsOpacity and 2 for RgbIsNormal. Row 0 has opacity in alpha and gets 1;
    // row 1 has a normal in red and gloss in alpha and gets 2. Row 2 has a normal in red but noisy
    // opacity in alpha, and the opacity wins: 1.
    EXPECT_EQ(s.m_aOutputs[0].m_nMipmapMode, 1);
    EXPECT_EQ(s.m_aOutputs[1].m_strSuffix, "_Normal");
    EXPECT_EQ(s.m_aOutputs[1].m_eType, ePackingFullTexture);
    EXPECT_EQ(s.m_aOutputs[1].m_nMipmapMode, 2);
    EXPECT_EQ(s.m_aOutputs[2].m_strSuffix, "_tex3");
    EXPECT_EQ(s.m_aOutputs[2].m_eType, ePackingColor);
    EXPECT_EQ(s.m_aOutputs[2].m_nMipmapMode, 1);

    const QString strShader = Read(strFolder + "Leaves.fx");
    // The prelude ends with a newline, so the added one makes a blank line. Then comes a block per
    // row: four channels, the clamp and, where sRGB is on, the encoding, which has to work on
    // clamped values. The number in m_vTexture is the row index, not the number in the suffix.
    const QString strExpected =
        "void TexturePacking(STexturePackingInput sInput, inout STexturePackingOutput sOutput)\n{\n" +
        QString::fromStdString(g_strTexturePackingPrelude) + "\n" +
        "\tsOutput.m_vTexture0.r = sInput.m_vColor.r;\n\tsOutput.m_vTexture0.g = sInput.m_vColor.g;\n"
        "\tsOutput.m_vTexture0.b = sInput.m_vColor.b;\n\tsOutput.m_vTexture0.a = sInput.m_fOpacity;\n"
        "\tsOutput.m_vTexture0 = saturate(sOutput.m_vTexture0);\n"
        "\tsOutput.m_vTexture0.rgb = LinearTosRgb(sOutput.m_vTexture0.rgb);\n\n"
        "\tsOutput.m_vTexture1.r = sInput.m_vNormal.r;\n\tsOutput.m_vTexture1.g = sInput.m_vNormal.g;\n"
        "\tsOutput.m_vTexture1.b = sInput.m_vNormal.b;\n\tsOutput.m_vTexture1.a = sInput.m_fGloss;\n"
        "\tsOutput.m_vTexture1 = saturate(sOutput.m_vTexture1);\n\n"
        "\tsOutput.m_vTexture2.r = sInput.m_vNormal.r;\n\tsOutput.m_vTexture2.g = Luminance(sInput.m_vColor);\n"
        "\tsOutput.m_vTexture2.b = sInput.m_vColor.b;\n\tsOutput.m_vTexture2.a = fNoisyOpacity;\n"
        "\tsOutput.m_vTexture2 = saturate(sOutput.m_vTexture2);\n\n"
        "}\n";
    EXPECT_EQ(strShader.toStdString(), strExpected.toStdString());
}

TEST_F(TexturePackingDialogTest, NamesThatAreNoPlainNamesAreRefused)
{
    CBoxAnswerer cAnswer;
    CTexturePackingDialog cDialog;
    // Empty, blank, with either kind of slash, the parent folder, two dots inside a name, and an
    // absolute path.
    for (const QString& strName : {QString(""), QString("  "), QString("a/b"), QString("..\\up"), QString(".."),
                                   QString("x..y"), QString("/tmp/abs")})
    {
        // Cleared for each name, so the count below belongs to this click whatever earlier calls
        // have shown.
        cAnswer.m_astrBoxes.clear();
        // Changes nothing while the dialog is open; had a name been accepted by mistake, the next
        // one would still start from a visible dialog.
        cDialog.show();
        cDialog.m_pName->setText(strName);
        QTest::mouseClick(OkButton(cDialog), Qt::LeftButton);
        EXPECT_TRUE(cDialog.isVisible()) << strName.toStdString();
        ASSERT_EQ(cAnswer.m_astrBoxes.size(), 1) << strName.toStdString();
        EXPECT_TRUE(cAnswer.m_astrBoxes[0].startsWith("Texture Packer|")) << cAnswer.m_astrBoxes[0].toStdString();
        // Even called directly, nothing is written for such a name.
        EXPECT_EQ(cDialog.WriteDefinition(), "") << strName.toStdString();
    }
    // A folder that was never created also lists no files, so this holds whether or not the folder
    // exists.
    EXPECT_TRUE(QDir(CTexturePackingDialog::UserFolder()).entryList(QDir::Files).isEmpty());
    // A file written to the absolute path would lie outside the user's folder, where the check
    // above cannot see it.
    EXPECT_FALSE(QFileInfo::exists("/tmp/abs.xml"));
}

TEST_F(TexturePackingDialogTest, AnExistingPackerIsReplacedOnlyWhenTheUserSaysSo)
{
    CBoxAnswerer cAnswer;
    const QString strFolder = CTexturePackingDialog::UserFolder();
    // SetUp removed the folder, and opening a file for writing does not create missing folders.
    QDir().mkpath(strFolder);
    {
        // Only the shader is put there, without a definition: the shader file alone is enough for
        // the name to count as taken. The inner block closes the file, so its text is on disk
        // before the dialog looks.
        QFile cFile(strFolder + "Mine.fx");
        cFile.open(QIODevice::WriteOnly);
        cFile.write("// mine\n");
    }
    CTexturePackingDialog cDialog;
    cDialog.m_pName->setText("Mine");
    const QString strQuestion =
        "Texture Packer|A texture packer named \"Mine\" already exists. Do you want to replace it?";

    // After No the dialog stays open with its name, so the same dialog can be accepted in the
    // second half.
    cAnswer.m_astrButtons = QStringList({"No"});
    cDialog.show();
    QTest::mouseClick(OkButton(cDialog), Qt::LeftButton);
    EXPECT_TRUE(cDialog.isVisible());
    EXPECT_EQ(cAnswer.m_astrBoxes, QStringList({strQuestion}));
    EXPECT_EQ(Read(strFolder + "Mine.fx"), "// mine\n");

    cAnswer.m_astrBoxes.clear();
    cAnswer.m_astrButtons = QStringList({"Yes"});
    QTest::mouseClick(OkButton(cDialog), Qt::LeftButton);
    EXPECT_FALSE(cDialog.isVisible());
    EXPECT_EQ(cDialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(cAnswer.m_astrBoxes, QStringList({strQuestion}));
    // The list of answers is used up by now, so a box opened here gets "OK"; a second replace
    // question would not be given its "Yes".
    EXPECT_EQ(cDialog.WriteDefinition(), "Mine");
    EXPECT_TRUE(Read(strFolder + "Mine.fx").startsWith("void TexturePacking("));
}

TEST_F(TexturePackingDialogTest, NoRowsWriteAnEmptyDefinition)
{
    CBoxAnswerer cAnswer;
    CTexturePackingDialog cDialog;
    cDialog.show();
    QTest::mouseClick(cDialog.Rows()[0]->m_pDelete, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(cDialog.Rows().isEmpty());
    cDialog.m_pName->setText("Empty");
    // Called without the OK button; the name comes straight from the name field.
    EXPECT_EQ(cDialog.WriteDefinition(), "Empty");
    const QString strFolder = CTexturePackingDialog::UserFolder();
    // Without outputs the root element has no children and is written in its self-closing form.
    EXPECT_TRUE(Read(strFolder + "Empty.xml").contains("<GrovixTexturePacker Shader=\"Empty.fx\" />"))
        << Read(strFolder + "Empty.xml").toStdString();
    EXPECT_EQ(Read(strFolder + "Empty.fx").toStdString(),
              "void TexturePacking(STexturePackingInput sInput, inout STexturePackingOutput sOutput)\n{\n" +
                  g_strTexturePackingPrelude + "\n}\n");
    // Being found with zero outputs is a different result from not being found at all.
    STexturePackingDefinition s;
    ASSERT_TRUE(FindTexturePackingDefinition("Empty", s));
    EXPECT_EQ(s.m_nOutputs, 0);
}

namespace
{
// The same folder handling as above, with an OpenGL context and an emptied shader cache around
// each test.
class TexturePackingDialogBuildTest : public CGLTest
{
  protected:
    void SetUp() override
    {
        CGLTest::SetUp();
        m_bWasTestMode = QStandardPaths::isTestModeEnabled();
        QStandardPaths::setTestModeEnabled(true);
        QDir(CTexturePackingDialog::UserFolder()).removeRecursively();
        // A program left by an earlier test would also leave its key in the cache, and the check
        // for the source file reads those keys.
        ClearShaderCache(false);
    }
    void TearDown() override
    {
        ClearShaderCache(false);
        QDir(CTexturePackingDialog::UserFolder()).removeRecursively();
        QStandardPaths::setTestModeEnabled(m_bWasTestMode);
    }
    bool m_bWasTestMode = false;
};
} // namespace

TEST_F(TexturePackingDialogBuildTest, WrittenShaderBuildsAndWinsOverAnInstalledOneOfItsName)
{
    CScopedShaderApp cApp;
    CBoxAnswerer cAnswer;
    CTexturePackingDialog cDialog;
    QTest::mouseClick(cDialog.m_pAdd, Qt::LeftButton);
    // Both sources rest on values the prelude derives, so the build also covers the prelude's own
    // definitions in use.
    cDialog.Rows()[1]->m_pFromR->setCurrentText("Subsurface (color*amount)");
    cDialog.Rows()[1]->m_pFromG->setCurrentText("Normal (flipped green)");
    cDialog.m_pName->setText("Standard");
    ASSERT_EQ(cDialog.WriteDefinition(), "Standard");
    STexturePackingDefinition s;
    ASSERT_TRUE(FindTexturePackingDefinition("Standard", s));
    // The installed packer of this name has four outputs and the written one has two, so the count
    // tells which definition was read.
    EXPECT_EQ(s.m_nOutputs, 2);
    EXPECT_EQ(s.m_aOutputs[1].m_strSuffix, "_tex2");
    SShaderProgram sProgram;
    CCapturedOutput cOutput(false);
    // Asked for by the bare file name, as a definition stores it, so finding the user's copy is
    // left to the loader.
    ASSERT_EQ(LoadTexturePackingShader(sProgram, "Standard.fx", true), 0) << cOutput.Text();
    EXPECT_GE(sProgram.m_nCBLocation, 0);
    // The program was built from the user's file, not the installed one.
    bool bFromUser = false, bFromInstalled = false;
    for (const auto& [strKey, sEntry] : GetShaderCacheEntries())
    {
        // A shader from the user's folder is cached under its full path and an installed one under
        // its bare name, so the key tells where the text came from.
        bFromUser = bFromUser || strKey == GetUserTexturePackingFolder() + "Standard.fx";
        bFromInstalled = bFromInstalled || strKey == "Standard.fx";
    }
    EXPECT_TRUE(bFromUser);
    // Also rules out that the installed shader was built in addition to the user's.
    EXPECT_FALSE(bFromInstalled);
}
