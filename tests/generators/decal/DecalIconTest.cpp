// The generation editor's icon of the decal kind loads from the application's data folder as a 64-pixel
// square of its own.

#include "support/TestEnvironment.h"

#include "eye/EyeTexture.h"
#include "generators/decal/DecalNode.h"
#include "model/graph/NodeKindSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

using DecalIcon = CGLTest;

TEST_F(DecalIcon, TheDecalIconLoadsAsItsOwnImage)
{
    const QString strFile = QCoreApplication::applicationDirPath() + "/../app_data/generator_decal_node.tga";
    ASSERT_TRUE(QFileInfo::exists(strFile));
    // An uncompressed 32-bit image: transparent round its patch, opaque in the middle.
    QFile cFile(strFile);
    ASSERT_TRUE(cFile.open(QIODevice::ReadOnly));
    const QByteArray vBytes = cFile.readAll();
    ASSERT_EQ(vBytes.size(), 18 + 64 * 64 * 4);
    EXPECT_EQ(uint8_t(vBytes[2]), 2u);
    EXPECT_EQ(uint8_t(vBytes[12]) | (uint8_t(vBytes[13]) << 8), 64);
    EXPECT_EQ(uint8_t(vBytes[16]), 32u);
    EXPECT_EQ(uint8_t(vBytes[18 + 3]), 0u);
    EXPECT_EQ(uint8_t(vBytes[18 + (32 * 64 + 32) * 4 + 3]), 255u);
    ReleaseKindIcons();
    CDecalNode cDecal;
    EyeTexture* pIcon = cDecal.GetIconTexture();
    ASSERT_NE(pIcon, nullptr);
    EXPECT_TRUE(pIcon->IsLoaded());
    EXPECT_EQ(pIcon->GetWidth(), 64);
    EXPECT_EQ(pIcon->GetHeight(), 64);
    ReleaseKindIcons();
}
