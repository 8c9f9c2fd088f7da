// Writes the generation editor's icons of the spine family (the legacy spine, branch and frond
// variants, the tree root, the target and the proxy) and the fan's texture into the application's
// data folder, so that they can be made again from this painting code at any time:
//   grovix_make_spine_icons <app_data folder>
// Each icon is a white glyph on a transparent 64 x 64 square, as the leaf kinds' icons are: the
// editor tints it with the generator's icon colour.

#include "generators/common/LeafKindIcons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace
{
const QColor c_cGlyph(255, 255, 255);
const QColor c_cDetail(150, 150, 150);
constexpr qreal s = c_nLeafKindIconSize;

enum EGlyph
{
    eSpine,
    eBranch,
    eFrond,
    eFrondLeaf,
    eBranchFrond,
    eBranchFrondLeaf,
    eTree,
    eTarget,
    eProxy
};

struct SIcon
{
    const char* m_szFile;
    EGlyph m_eGlyph;
};

const SIcon c_aIcons[] = {
    {"Legacy/generator_spine.tga", eSpine},
    {"Legacy/generator_branch.tga", eBranch},
    {"Legacy/generator_frond.tga", eFrond},
    {"Legacy/generator_frond_leaf.tga", eFrondLeaf},
    {"Legacy/generator_branch-frond.tga", eBranchFrond},
    {"Legacy/generator_branch-frond-leaf.tga", eBranchFrondLeaf},
    {"generator_tree.tga", eTree},
    {"generator_target.tga", eTarget},
    {"generator_proxy.tga", eProxy},
};

// A gently bent spine from the bottom towards the top, fWidth pixels thick.
QPainterPath SpinePath()
{
    QPainterPath cPath;
    cPath.moveTo(0.5 * s, 0.94 * s);
    cPath.cubicTo(0.44 * s, 0.7 * s, 0.58 * s, 0.36 * s, 0.5 * s, 0.08 * s);
    return cPath;
}

void DrawSpine(QPainter& rPainter, qreal fWidth)
{
    rPainter.setPen(QPen(c_cGlyph, fWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    rPainter.setBrush(Qt::NoBrush);
    rPainter.drawPath(SpinePath());
}

// A limb leaving the spine to the right.
void DrawLimb(QPainter& rPainter)
{
    QPainterPath cLimb;
    cLimb.moveTo(0.5 * s, 0.6 * s);
    cLimb.cubicTo(0.62 * s, 0.5 * s, 0.76 * s, 0.44 * s, 0.86 * s, 0.26 * s);
    rPainter.setPen(QPen(c_cGlyph, 5.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    rPainter.drawPath(cLimb);
}

// A frond sheet around the upper spine, with a darker midrib; with leaf marks along its edges when
// it stands for leaf-style fronds.
void DrawFrond(QPainter& rPainter, bool bLeafMarks)
{
    QPainterPath cSheet;
    cSheet.moveTo(0.5 * s, 0.9 * s);
    cSheet.cubicTo(0.14 * s, 0.66 * s, 0.2 * s, 0.22 * s, 0.5 * s, 0.06 * s);
    cSheet.cubicTo(0.8 * s, 0.22 * s, 0.86 * s, 0.66 * s, 0.5 * s, 0.9 * s);
    cSheet.closeSubpath();
    rPainter.setPen(Qt::NoPen);
    rPainter.setBrush(c_cGlyph);
    rPainter.drawPath(cSheet);
    rPainter.setPen(QPen(c_cDetail, 2.0, Qt::SolidLine, Qt::RoundCap));
    rPainter.setBrush(Qt::NoBrush);
    rPainter.drawLine(QPointF(0.5 * s, 0.86 * s), QPointF(0.5 * s, 0.12 * s));
    if (!bLeafMarks)
        return;
    for (qreal y : {0.28, 0.44, 0.6, 0.74})
    {
        rPainter.drawLine(QPointF(0.5 * s, y * s), QPointF(0.32 * s, (y - 0.1) * s));
        rPainter.drawLine(QPointF(0.5 * s, y * s), QPointF(0.68 * s, (y - 0.1) * s));
    }
}

QImage PaintIcon(EGlyph eGlyph)
{
    const QImage cImage = PaintTransparentImage(
        c_nLeafKindIconSize, c_nLeafKindIconSize, QImage::Format_ARGB32_Premultiplied,
        [eGlyph](QPainter& rPainter)
        {
            switch (eGlyph)
            {
            case eSpine:
                DrawSpine(rPainter, 6.0);
                break;
            case eBranch:
                DrawSpine(rPainter, 8.0);
                DrawLimb(rPainter);
                break;
            case eFrond:
            case eFrondLeaf:
                DrawFrond(rPainter, eGlyph == eFrondLeaf);
                break;
            case eBranchFrond:
            case eBranchFrondLeaf:
            {
                // A short tube carrying the frond.
                rPainter.setPen(QPen(c_cGlyph, 8.0, Qt::SolidLine, Qt::RoundCap));
                rPainter.drawLine(QPointF(0.5 * s, 0.96 * s), QPointF(0.5 * s, 0.7 * s));
                rPainter.scale(0.86, 0.86);
                rPainter.translate(0.08 * s, -0.02 * s);
                DrawFrond(rPainter, eGlyph == eBranchFrondLeaf);
                break;
            }
            case eTree:
            {
                // The root: a ground line under a trunk and its crown.
                rPainter.setPen(QPen(c_cGlyph, 4.0, Qt::SolidLine, Qt::RoundCap));
                rPainter.drawLine(QPointF(0.12 * s, 0.92 * s), QPointF(0.88 * s, 0.92 * s));
                rPainter.setPen(QPen(c_cGlyph, 7.0, Qt::SolidLine, Qt::RoundCap));
                rPainter.drawLine(QPointF(0.5 * s, 0.9 * s), QPointF(0.5 * s, 0.5 * s));
                rPainter.setPen(Qt::NoPen);
                rPainter.setBrush(c_cGlyph);
                rPainter.drawEllipse(QPointF(0.5 * s, 0.36 * s), 0.3 * s, 0.26 * s);
                rPainter.setPen(QPen(c_cDetail, 2.0, Qt::SolidLine, Qt::RoundCap));
                rPainter.drawLine(QPointF(0.5 * s, 0.52 * s), QPointF(0.38 * s, 0.36 * s));
                rPainter.drawLine(QPointF(0.5 * s, 0.48 * s), QPointF(0.62 * s, 0.3 * s));
                break;
            }
            case eTarget:
            {
                // Rings and a cross hair.
                rPainter.setPen(QPen(c_cGlyph, 4.0));
                rPainter.setBrush(Qt::NoBrush);
                rPainter.drawEllipse(QPointF(0.5 * s, 0.5 * s), 0.38 * s, 0.38 * s);
                rPainter.drawEllipse(QPointF(0.5 * s, 0.5 * s), 0.2 * s, 0.2 * s);
                rPainter.setPen(QPen(c_cGlyph, 3.0, Qt::SolidLine, Qt::FlatCap));
                rPainter.drawLine(QPointF(0.5 * s, 0.04 * s), QPointF(0.5 * s, 0.96 * s));
                rPainter.drawLine(QPointF(0.04 * s, 0.5 * s), QPointF(0.96 * s, 0.5 * s));
                rPainter.setPen(Qt::NoPen);
                rPainter.setBrush(c_cGlyph);
                rPainter.drawEllipse(QPointF(0.5 * s, 0.5 * s), 0.06 * s, 0.06 * s);
                break;
            }
            case eProxy:
            {
                // A dashed box standing in for the tree's shape, with a solid spine inside.
                QPen cDashed(c_cGlyph, 4.0, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
                cDashed.setDashPattern({2.0, 1.5});
                rPainter.setPen(cDashed);
                rPainter.setBrush(Qt::NoBrush);
                rPainter.drawRect(QRectF(0.12 * s, 0.08 * s, 0.76 * s, 0.84 * s));
                rPainter.setPen(QPen(c_cGlyph, 6.0, Qt::SolidLine, Qt::RoundCap));
                rPainter.drawLine(QPointF(0.5 * s, 0.8 * s), QPointF(0.5 * s, 0.24 * s));
                break;
            }
            }
        });
    return cImage.convertToFormat(QImage::Format_ARGB32);
}

// The fan's texture: a brushed grey disk (the blades and the hub) on a darker housing grey.
QImage PaintFanMap()
{
    constexpr int n = 256;
    QImage cImage(n, n, QImage::Format_ARGB32);
    cImage.fill(QColor(92, 96, 102));
    QPainter cPainter(&cImage);
    cPainter.setRenderHint(QPainter::Antialiasing, true);
    QRadialGradient cShine(QPointF(0.42 * n, 0.4 * n), 0.5 * n);
    cShine.setColorAt(0.0, QColor(214, 218, 224));
    cShine.setColorAt(1.0, QColor(120, 124, 132));
    cPainter.setPen(Qt::NoPen);
    cPainter.setBrush(cShine);
    cPainter.drawEllipse(QPointF(0.5 * n, 0.5 * n), 0.46 * n, 0.46 * n);
    cPainter.setPen(QPen(QColor(70, 72, 78), 3.0));
    cPainter.setBrush(QColor(150, 154, 160));
    cPainter.drawEllipse(QPointF(0.5 * n, 0.5 * n), 0.12 * n, 0.12 * n);
    cPainter.end();
    return cImage;
}

// Writes the image as an uncompressed 32-bit DDS file (one level, rows top first, blue, green, red,
// alpha), the layout the texture loader reads as BGRA.
bool WriteDdsImage(const QImage& cImage, const std::string& strFile)
{
    if (cImage.isNull())
        return false;
    const uint32_t w = static_cast<uint32_t>(cImage.width()), h = static_cast<uint32_t>(cImage.height());
    std::vector<unsigned char> vData(128, 0);
    auto Word = [&vData](size_t nOffset, uint32_t uiValue)
    {
        for (int i = 0; i < 4; ++i)
            vData[nOffset + static_cast<size_t>(i)] = static_cast<unsigned char>(uiValue >> (8 * i));
    };
    vData[0] = 'D';
    vData[1] = 'D';
    vData[2] = 'S';
    vData[3] = ' ';
    Word(4, 124);                            // header size
    Word(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x8); // caps, height, width, pixel format, pitch
    Word(12, h);
    Word(16, w);
    Word(20, w * 4);       // pitch
    Word(28, 0);           // no mip levels beyond the first
    Word(76, 32);          // pixel format size
    Word(80, 0x1 | 0x40);  // alpha pixels, RGB
    Word(88, 32);          // bits per pixel
    Word(92, 0x00FF0000);  // red mask
    Word(96, 0x0000FF00);  // green mask
    Word(100, 0x000000FF); // blue mask
    Word(104, 0xFF000000); // alpha mask
    Word(108, 0x1000);     // texture
    return WriteBgraImageFile(std::move(vData), cImage, false, strFile);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: grovix_make_spine_icons <app_data folder>\n");
        return 2;
    }
    const std::string strFolder = argv[1];
    int nFailures = 0;
    auto Report = [&nFailures](bool bWritten, const std::string& strFile)
    {
        if (bWritten)
            std::printf("%s\n", strFile.c_str());
        else
        {
            std::fprintf(stderr, "cannot write %s\n", strFile.c_str());
            ++nFailures;
        }
    };
    for (const SIcon& rIcon : c_aIcons)
    {
        const std::string strFile = strFolder + "/" + rIcon.m_szFile;
        Report(WriteTargaImage(PaintIcon(rIcon.m_eGlyph), strFile), strFile);
    }
    const std::string strFan = strFolder + "/Scene Objects/FanMap.dds";
    Report(WriteDdsImage(PaintFanMap(), strFan), strFan);
    return nFailures == 0 ? 0 : 1;
}
