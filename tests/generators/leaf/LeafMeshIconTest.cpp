// The generation editor's kind icons: read once (also when missing) and released, textures and all,
// while the GL context they were made in is current; the painted kind icon files (leaf kinds, cap).

#include "support/TestEnvironment.h"

#include "eye/EyeImage.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "generators/cap/CapNode.h"
#include "generators/common/LeafKindIcons.h"
#include "generators/frond/FrondNode.h"
#include "generators/leaf/LeafMeshNode.h"
#include "generators/leaf/LeafNode.h"
#include "model/graph/NodeKindSupport.h"
#include "platform/QtOpenGL.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using LeafMeshIcon = CGLTest;

TEST_F(LeafMeshIcon, MissingIconIsReadOnceAndReleasedAtClose)
{
    ReleaseKindIcons();
    const char* szMissing = "/../app_data/no_such_kind_icon.tga";
    EyeTexture* pFirst = BindKindIcon(szMissing);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_FALSE(pFirst->IsLoaded());
    const size_t nCount = GetKindIconCount();
    EXPECT_EQ(BindKindIcon(szMissing), pFirst);
    EXPECT_EQ(GetKindIconCount(), nCount);
    ReleaseKindIcons();
    EXPECT_EQ(GetKindIconCount(), 0u);
    // The next draw after a release reads the file again.
    CLeafMeshNode cNode;
    EXPECT_NE(cNode.GetIconTexture(), nullptr);
    EXPECT_EQ(GetKindIconCount(), 1u);
    ReleaseKindIcons();
}

// The leaf kinds' icons are in the application's data folder: each kind's icon loads as a 64-pixel
// square, and each file is what the painting code makes (so the files can be made again).
TEST_F(LeafMeshIcon, EveryLeafKindIconLoadsAndMatchesItsPainting)
{
    ReleaseKindIcons();
    CLeafMeshNode cLeafMesh;
    CLeafNode cLeaf;
    EyeTexture* pMeshIcon = cLeafMesh.GetIconTexture();
    ASSERT_NE(pMeshIcon, nullptr);
    EXPECT_TRUE(pMeshIcon->IsLoaded());
    EyeTexture* pLeafIcon = cLeaf.GetIconTexture();
    ASSERT_NE(pLeafIcon, nullptr);
    EXPECT_TRUE(pLeafIcon->IsLoaded());
    // The cap kind's icon is painted and stored the same way.
    CCapNode cCap;
    EyeTexture* pCapIcon = cCap.GetIconTexture();
    ASSERT_NE(pCapIcon, nullptr);
    EXPECT_TRUE(pCapIcon->IsLoaded());
    // So are the frond kind's.
    CFrondNode cFrond;
    EyeTexture* pFrondIcon = cFrond.GetIconTexture();
    ASSERT_NE(pFrondIcon, nullptr);
    EXPECT_TRUE(pFrondIcon->IsLoaded());

    const std::string strFolder = g_pSysApp->GetApplicationFolder() + "/../app_data/";
    ASSERT_EQ(GetLeafKindIcons().size(), 9u);
    for (const SLeafKindIcon& rIcon : GetLeafKindIcons())
    {
        SCOPED_TRACE(rIcon.m_szFile);
        EyeTexture* pIcon = BindKindIcon((std::string("/../app_data/") + rIcon.m_szFile).c_str());
        ASSERT_NE(pIcon, nullptr);
        ASSERT_TRUE(pIcon->IsLoaded());
        EXPECT_EQ(pIcon->GetWidth(), c_nLeafKindIconSize);
        EXPECT_EQ(pIcon->GetHeight(), c_nLeafKindIconSize);

        EyeImage cFile;
        ASSERT_TRUE(cFile.Load((strFolder + rIcon.m_szFile).c_str(), 1));
        const QImage cPainted = PaintLeafKindIcon(rIcon.m_nGlyph);
        ASSERT_EQ(cFile.GetWidth(), cPainted.width());
        ASSERT_EQ(cFile.GetHeight(), cPainted.height());
        ASSERT_EQ(cFile.GetChannels(), 4);
        int nDiffering = 0;
        for (int y = 0; y < cPainted.height(); ++y)
            for (int x = 0; x < cPainted.width(); ++x)
            {
                const unsigned char* p =
                    cFile.GetPixels() + 4 * ((cPainted.height() - 1 - y) * cPainted.width() + x);
                const QRgb c = cPainted.pixel(x, y);
                if (std::abs(p[0] - qBlue(c)) > 8 || std::abs(p[1] - qGreen(c)) > 8 ||
                    std::abs(p[2] - qRed(c)) > 8 || std::abs(p[3] - qAlpha(c)) > 8)
                    ++nDiffering;
            }
        EXPECT_EQ(nDiffering, 0);
    }
    ReleaseKindIcons();
}

// The Targa writer keeps orientation, channel order and alpha: a file read back gives the image's
// pixels; an empty image or a folder that does not exist writes nothing.
TEST_F(LeafMeshIcon, TargaFilesReadBackAsTheirImage)
{
    QImage cImage(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            cImage.setPixel(x, y, qRgba(40 * x, 60 * y, 255 - 30 * x, 100 + 50 * y));
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    const std::string strFile = cFolder.filePath("image.tga").toStdString();
    ASSERT_TRUE(WriteTargaImage(cImage, strFile));
    EyeImage cRead;
    ASSERT_TRUE(cRead.Load(strFile.c_str(), 1));
    ASSERT_EQ(cRead.GetWidth(), 5);
    ASSERT_EQ(cRead.GetHeight(), 3);
    ASSERT_EQ(cRead.GetChannels(), 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const unsigned char* p = cRead.GetPixels() + 4 * ((2 - y) * 5 + x);
            const QRgb c = cImage.pixel(x, y);
            EXPECT_EQ(p[0], qBlue(c)) << x << "," << y;
            EXPECT_EQ(p[1], qGreen(c)) << x << "," << y;
            EXPECT_EQ(p[2], qRed(c)) << x << "," << y;
            EXPECT_EQ(p[3], qAlpha(c)) << x << "," << y;
        }
    EXPECT_FALSE(WriteTargaImage(QImage(), cFolder.filePath("empty.tga").toStdString()));
    EXPECT_FALSE(WriteTargaImage(cImage, cFolder.filePath("missing/image.tga").toStdString()));

    // The painted glyphs differ from one another and are not empty.
    std::vector<QImage> vGlyphs;
    for (int nGlyph = 0; nGlyph < 9; ++nGlyph)
    {
        vGlyphs.push_back(PaintLeafKindIcon(nGlyph));
        int nCovered = 0;
        for (int y = 0; y < c_nLeafKindIconSize; ++y)
            for (int x = 0; x < c_nLeafKindIconSize; ++x)
                nCovered += qAlpha(vGlyphs.back().pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(nCovered, 200) << nGlyph;
        for (int nOther = 0; nOther < nGlyph; ++nOther)
            EXPECT_NE(vGlyphs[static_cast<size_t>(nOther)], vGlyphs.back()) << nOther << " " << nGlyph;
    }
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
