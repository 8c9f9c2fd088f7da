// The generation editor's icon of the decal kind loads from the application's data folder as a 64-pixel
// square of its own, the painting of the icon maker: a glyph without colour of its own, which the editor
// tints like every other kind's.

#include "support/TestEnvironment.h"

#include "eye/EyeTexture.h"
#include "generators/decal/DecalIcon.h"
#include "generators/decal/DecalNode.h"
#include "model/graph/NodeKindSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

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
    // The painting, rows bottom first: the same coverage, and white and grey only where it shows.
    const QImage cPainted = PaintDecalIcon();
    ASSERT_EQ(cPainted.width(), c_nDecalIconSize);
    ASSERT_EQ(cPainted.height(), c_nDecalIconSize);
    int nSame = 0, nCoverage = 0, nTinted = 0;
    for (int y = 0; y < c_nDecalIconSize; ++y)
        for (int x = 0; x < c_nDecalIconSize; ++x)
        {
            const auto* q = reinterpret_cast<const uint8_t*>(vBytes.constData()) + 18 +
                            4 * ((c_nDecalIconSize - 1 - y) * c_nDecalIconSize + x);
            nSame += std::abs(int(q[3]) - qAlpha(cPainted.pixel(x, y))) <= 2 ? 1 : 0;
            if (q[3] < 128)
                continue;
            ++nCoverage;
            nTinted += std::max({q[0], q[1], q[2]}) - std::min({q[0], q[1], q[2]}) > 8 ? 1 : 0;
        }
    EXPECT_EQ(nSame, c_nDecalIconSize * c_nDecalIconSize);
    EXPECT_GT(nCoverage, c_nDecalIconSize * c_nDecalIconSize / 8);
    EXPECT_EQ(nTinted, 0);
    ReleaseKindIcons();
    CDecalNode cDecal;
    EyeTexture* pIcon = cDecal.GetIconTexture();
    ASSERT_NE(pIcon, nullptr);
    EXPECT_TRUE(pIcon->IsLoaded());
    EXPECT_EQ(pIcon->GetWidth(), 64);
    EXPECT_EQ(pIcon->GetHeight(), 64);
    ReleaseKindIcons();
}
