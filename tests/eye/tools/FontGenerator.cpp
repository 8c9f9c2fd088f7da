/*
 * Draws the printable ASCII glyphs of a TrueType font into one transparent image, left to right in
 * rows of fixed-height cells, and returns the font file as bytes. Each glyph's record is written
 * as soon as its cell is placed; the alpha channel is copied behind the records once painting has
 * ended.
 */
#include "tests/eye/tools/FontGenerator.h"
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cstring>

namespace FontGenerator
{
namespace
{
constexpr int c_nGap = 4; // empty texels around cells, so filtering never mixes two glyphs

void PutWord(QByteArray& aBytes, int nOffset, quint32 uiValue)
{
    // Low byte first, whatever the host's byte order: 6666 (0x1A0A) becomes 0A 1A 00 00.
    for (int i = 0; i < 4; ++i)
        aBytes[nOffset + i] = char((uiValue >> (8 * i)) & 0xFF);
}
} // namespace

QString DefaultFontPath()
{
    return QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

QByteArray Generate(const QString& strTrueTypePath)
{
    const int nFontId = QFontDatabase::addApplicationFont(strTrueTypePath);
    if (nFontId < 0)
        return QByteArray();
    const QStringList astrFamilies = QFontDatabase::applicationFontFamilies(nFontId);
    if (astrFamilies.isEmpty())
        return QByteArray();

    QFont cFont(astrFamilies.first());
    cFont.setPixelSize(c_nPixelSize);
    cFont.setStyleStrategy(QFont::PreferAntialias);
    cFont.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF cMetrics(cFont);

    const int W = c_nTextureWidth, H = c_nTextureHeight, F = c_nCellHeight;
    // The reader samples 1/512 of the texture height below the rows it is given.
    const int nRowBias = H / 512;

    QImage cImage(W, H, QImage::Format_ARGB32_Premultiplied);
    cImage.fill(Qt::transparent);
    QPainter cPainter(&cImage);
    cPainter.setFont(cFont);
    cPainter.setPen(Qt::white);
    cPainter.setRenderHint(QPainter::TextAntialiasing);

    // 6160 is the 16-byte header plus 256 records of 24 bytes. The zero fill leaves the records of
    // undrawn codes all zero.
    QByteArray aFile(6160 + W * H, '\0');
    PutWord(aFile, 0, 6666);
    PutWord(aFile, 4, quint32(W));
    PutWord(aFile, 8, quint32(H));
    PutWord(aFile, 12, quint32(F));

    int x = c_nGap, nTop = c_nGap;
    for (int nCode = 32; nCode <= 126; ++nCode)
    {
        const QString strGlyph{QChar(char16_t(nCode))};
        const int nAdvance = qRound(cMetrics.horizontalAdvance(strGlyph));
        // The right gap must fit too: with an advance of 30, x may be at most 478.
        if (x + nAdvance + c_nGap > W)
        {
            x = c_nGap;
            nTop += F + c_nGap;
        }
        if (nTop + F + c_nGap > H)
            return QByteArray();

        // Ink beyond the advance or the cell is cut off, which keeps the gaps empty.
        cPainter.setClipRect(x, nTop, nAdvance, F);
        cPainter.drawText(QPointF(x, nTop + c_nBaseline), strGlyph);

        const int nRecord = 16 + nCode * 24;
        // With H = 512 the bias is 1, so the first row, texels 4 to 68, is stored as 3 to 67.
        PutWord(aFile, nRecord + 0, quint32(nTop - nRowBias));
        PutWord(aFile, nRecord + 4, quint32(x));
        PutWord(aFile, nRecord + 8, quint32(nTop + F - nRowBias));
        PutWord(aFile, nRecord + 12, quint32(x + nAdvance));
        PutWord(aFile, nRecord + 16, 1);
        // Advance relative to the cell height: 32 texels give 0.5, stored as the float's raw bits.
        const float fFraction = float(nAdvance) / float(F);
        quint32 uiBits = 0;
        std::memcpy(&uiBits, &fFraction, 4);
        PutWord(aFile, nRecord + 20, uiBits);
        x += nAdvance + c_nGap;
    }
    cPainter.end();
    QFontDatabase::removeApplicationFont(nFontId);

    // Coverage is the alpha of the white text, first row at texture coordinate 0.
    for (int y = 0; y < H; ++y)
    {
        const QRgb* pLine = reinterpret_cast<const QRgb*>(cImage.constScanLine(y));
        for (int i = 0; i < W; ++i)
            aFile[6160 + y * W + i] = char(qAlpha(pLine[i]));
    }
    return aFile;
}
} // namespace FontGenerator
