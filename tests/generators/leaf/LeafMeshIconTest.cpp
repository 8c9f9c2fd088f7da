// The generation editor's kind icons: read once (also when missing) and released, textures and all,
// while the GL context they were made in is current.

#include "support/TestEnvironment.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "generators/leaf/LeafMeshNode.h"
#include "model/graph/NodeKindSupport.h"
#include "platform/QtOpenGL.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using LeafMeshIcon = CGLTest;

TEST_F(LeafMeshIcon, MissingIconIsReadOnceAndReleasedAtClose)
{
    ReleaseKindIcons();
    CLeafMeshNode cNode;
    EyeTexture* pFirst = cNode.GetIconTexture();
    ASSERT_NE(pFirst, nullptr);
    const size_t nCount = GetKindIconCount();
    EXPECT_EQ(cNode.GetIconTexture(), pFirst);
    EXPECT_EQ(GetKindIconCount(), nCount);
    ReleaseKindIcons();
    EXPECT_EQ(GetKindIconCount(), 0u);
    // The next draw after a release reads the file again.
    EXPECT_NE(cNode.GetIconTexture(), nullptr);
    EXPECT_EQ(GetKindIconCount(), 1u);
    ReleaseKindIcons();
}

TEST_F(LeafMeshIcon, ReleaseDeletesTheIconTextures)
{
    ReleaseKindIcons();
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    QImage cImage(4, 4, QImage::Format_RGBA8888);
    cImage.fill(Qt::red);
    const QString strFile = cFolder.filePath("icon.png");
    ASSERT_TRUE(cImage.save(strFile));
    const std::string strApplication = g_pSysApp->GetApplicationFolder();
    const std::string strRelative =
        "/" + QDir(QString::fromStdString(strApplication)).relativeFilePath(strFile).toStdString();

    EyeTexture* pIcon = BindKindIcon(strRelative.c_str());
    ASSERT_NE(pIcon, nullptr);
    ASSERT_TRUE(pIcon->IsLoaded());
    const GLuint uiName = pIcon->GetTextureName();
    ASSERT_NE(uiName, 0u);
    EXPECT_TRUE(glIsTexture(uiName));
    EXPECT_EQ(BindKindIcon(strRelative.c_str()), pIcon);

    ReleaseKindIcons();
    EXPECT_EQ(GetKindIconCount(), 0u);
    EXPECT_EQ(EyeTexture::GetCacheReferenceCount(strApplication + strRelative), -1);
    EXPECT_FALSE(glIsTexture(uiName));
}
