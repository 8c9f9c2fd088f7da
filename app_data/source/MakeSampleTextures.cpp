// Draws the textures of the sample models: a tiling bark, a broad leaf and a needle sprig, the last
// two with their cut-out in the alpha channel; and, given the application's data folder, the picture
// of the error material that stands in for a material whose maps fail to load, and the sketch pad's
// paper (an uncompressed DDS file) and pencil (a TGA file) under "sketch". They can be made
// again at any time:
//   grovix_make_sample_textures <textures folder> [<app_data folder>]
// Everything is computed per pixel from fixed seeds: the same files come out every time.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
constexpr float c_fPi = 3.14159265f;

float Clamp01(float f)
{
    return std::min(1.0f, std::max(0.0f, f));
}

float SmoothStep(float fEdge0, float fEdge1, float f)
{
    const float t = Clamp01((f - fEdge0) / (fEdge1 - fEdge0));
    return t * t * (3.0f - 2.0f * t);
}

// A hash of a lattice point into [0, 1).
float Hash(int nX, int nY, int nSeed)
{
    uint32_t h = static_cast<uint32_t>(nX) * 374761393u + static_cast<uint32_t>(nY) * 668265263u +
                 static_cast<uint32_t>(nSeed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFFu) / 16777216.0f;
}

// Value noise on a lattice that repeats every nPeriodX x nPeriodY cells, so that a texture made of it
// tiles when its size is a whole number of periods.
float PeriodicNoise(float fX, float fY, int nPeriodX, int nPeriodY, int nSeed)
{
    const int nX0 = static_cast<int>(std::floor(fX));
    const int nY0 = static_cast<int>(std::floor(fY));
    const float fTx = fX - static_cast<float>(nX0);
    const float fTy = fY - static_cast<float>(nY0);
    auto Corner = [&](int nX, int nY)
    {
        const int nWrappedX = ((nX % nPeriodX) + nPeriodX) % nPeriodX;
        const int nWrappedY = ((nY % nPeriodY) + nPeriodY) % nPeriodY;
        return Hash(nWrappedX, nWrappedY, nSeed);
    };
    const float fSx = fTx * fTx * (3.0f - 2.0f * fTx);
    const float fSy = fTy * fTy * (3.0f - 2.0f * fTy);
    const float fTop = Corner(nX0, nY0) + (Corner(nX0 + 1, nY0) - Corner(nX0, nY0)) * fSx;
    const float fBottom = Corner(nX0, nY0 + 1) + (Corner(nX0 + 1, nY0 + 1) - Corner(nX0, nY0 + 1)) * fSx;
    return fTop + (fBottom - fTop) * fSy;
}

// Four octaves of periodic noise over a unit square that tiles (u, v in [0, 1)).
float TilingFractal(float fU, float fV, int nCellsX, int nCellsY, int nSeed)
{
    float fSum = 0.0f;
    float fWeight = 0.5f;
    float fTotal = 0.0f;
    for (int nOctave = 0; nOctave < 4; ++nOctave)
    {
        const int nScale = 1 << nOctave;
        fSum += fWeight * PeriodicNoise(fU * nCellsX * nScale, fV * nCellsY * nScale, nCellsX * nScale,
                                        nCellsY * nScale, nSeed + nOctave);
        fTotal += fWeight;
        fWeight *= 0.5f;
    }
    return fSum / fTotal;
}

QRgb Rgba(float fRed, float fGreen, float fBlue, float fAlpha)
{
    auto Byte = [](float f) { return static_cast<int>(Clamp01(f) * 255.0f + 0.5f); };
    return qRgba(Byte(fRed), Byte(fGreen), Byte(fBlue), Byte(fAlpha));
}

// Bark: vertical ridges that wander, dark furrows between them and fine grain; tiles both ways.
QImage DrawBark(int nSize)
{
    QImage cImage(nSize, nSize, QImage::Format_ARGB32);
    for (int y = 0; y < nSize; ++y)
    {
        for (int x = 0; x < nSize; ++x)
        {
            const float fU = static_cast<float>(x) / nSize;
            const float fV = static_cast<float>(y) / nSize;
            const float fWander = TilingFractal(fU, fV, 4, 2, 11) - 0.5f;
            const float fRidge = std::fabs(std::sin(c_fPi * (fU * 7.0f + 1.6f * fWander)));
            const float fFurrow = SmoothStep(0.05f, 0.45f, fRidge);
            const float fGrain = TilingFractal(fU, fV, 32, 8, 23);
            const float fPlates = TilingFractal(fU, fV, 8, 6, 37);
            const float fLight =
                (0.35f + 0.65f * fFurrow) * (0.75f + 0.4f * fGrain) * (0.85f + 0.3f * fPlates);
            cImage.setPixel(
                x, nSize - 1 - y,
                Rgba(0.42f * fLight + 0.03f, 0.31f * fLight + 0.02f, 0.21f * fLight + 0.01f, 1.0f));
        }
    }
    return cImage;
}

// A broad leaf standing on its stalk: the stalk at the bottom of the picture (texture v = 0, where
// leaf meshes attach), the tip at the top; alpha 0 around the leaf. Texels outside keep the edge's
// colour so that reduced levels do not darken the rim.
QImage DrawLeaf(int nWidth, int nHeight)
{
    QImage cImage(nWidth, nHeight, QImage::Format_ARGB32);
    const float fPixel = 2.0f / nWidth;
    for (int y = 0; y < nHeight; ++y)
    {
        for (int x = 0; x < nWidth; ++x)
        {
            const float fU = (x + 0.5f) / nWidth * 2.0f - 1.0f; // -1 .. 1 across
            const float fT = (y + 0.5f) / nHeight;              // 0 at the stalk, 1 at the tip
            const float fAcross = std::fabs(fU);
            float fCoverage = 0.0f;
            float fRed = 0.20f, fGreen = 0.40f, fBlue = 0.09f;
            if (fT < 0.14f)
            {
                // The stalk: a narrow strip, a little lighter.
                const float fHalf = 0.035f;
                fCoverage = Clamp01((fHalf - fAcross) / fPixel + 0.5f) * Clamp01((fT - 0.01f) / 0.01f);
                fRed = 0.35f;
                fGreen = 0.45f;
                fBlue = 0.15f;
            }
            else
            {
                const float s = (fT - 0.14f) / 0.84f;
                const float fHalf = s < 1.0f ? 0.92f * std::pow(std::sin(c_fPi * std::min(s, 1.0f)), 0.75f) *
                                                   (1.0f - 0.25f * s)
                                             : 0.0f;
                // A slightly serrated rim.
                const float fTeeth = 0.025f * std::fabs(std::sin(s * 60.0f));
                fCoverage = Clamp01((fHalf - fTeeth - fAcross) / fPixel + 0.5f);
                const float fVariation = TilingFractal(fU * 0.5f + 0.5f, fT, 6, 12, 51);
                const float fCentre = 1.0f - 0.35f * Clamp01(fHalf > 0.0f ? fAcross / fHalf : 1.0f);
                float fShade = (0.75f + 0.25f * fCentre) * (0.85f + 0.3f * fVariation);
                // The midrib and the side veins, running out and up from it.
                const float fMidrib = 1.0f - SmoothStep(0.008f, 0.025f, fAcross);
                const float fVeinPhase = s * 9.0f - fAcross * 3.2f;
                const float fVein =
                    (1.0f - SmoothStep(0.02f, 0.08f, std::fabs(fVeinPhase - std::round(fVeinPhase)))) *
                    SmoothStep(0.02f, 0.06f, fAcross);
                const float fLighter = std::max(fMidrib, 0.6f * fVein);
                fShade *= 1.0f + 0.35f * fLighter;
                fRed = 0.20f * fShade + 0.10f * fLighter;
                fGreen = 0.42f * fShade + 0.08f * fLighter;
                fBlue = 0.09f * fShade + 0.04f * fLighter;
            }
            cImage.setPixel(x, nHeight - 1 - y, Rgba(fRed, fGreen, fBlue, fCoverage));
        }
    }
    return cImage;
}

// Distance of a point from a segment.
float SegmentDistance(float fPx, float fPy, float fAx, float fAy, float fBx, float fBy)
{
    const float fDx = fBx - fAx;
    const float fDy = fBy - fAy;
    const float fLength = fDx * fDx + fDy * fDy;
    const float t = fLength > 0.0f ? Clamp01(((fPx - fAx) * fDx + (fPy - fAy) * fDy) / fLength) : 0.0f;
    return std::hypot(fPx - (fAx + t * fDx), fPy - (fAy + t * fDy));
}

// A needle sprig: a thin brown twig up the middle (stalk at the bottom) with dark green needles
// leaving it on both sides towards the tip; alpha 0 between the needles.
QImage DrawNeedles(int nWidth, int nHeight)
{
    QImage cImage(nWidth, nHeight, QImage::Format_ARGB32);
    const float fAspect = static_cast<float>(nHeight) / nWidth;
    const float fPixel = 2.0f / nWidth;
    for (int y = 0; y < nHeight; ++y)
    {
        for (int x = 0; x < nWidth; ++x)
        {
            const float fU = (x + 0.5f) / nWidth * 2.0f - 1.0f;
            const float fT = (y + 0.5f) / nHeight;
            const float fY = fT * 2.0f * fAspect; // the same units across and along
            float fCoverage = 0.0f;
            float fRed = 0.13f, fGreen = 0.28f, fBlue = 0.12f;
            // The twig.
            const float fTwig = Clamp01((0.03f - std::fabs(fU)) / fPixel + 0.5f) * (fT < 0.97f ? 1.0f : 0.0f);
            if (fTwig > 0.0f)
            {
                fCoverage = fTwig;
                fRed = 0.33f;
                fGreen = 0.24f;
                fBlue = 0.14f;
            }
            // Needles: pairs every few hundredths along the twig, shorter towards the tip.
            for (int n = 0; n < 24; ++n)
            {
                const float fStart = (0.06f + n * 0.038f) * 2.0f * fAspect;
                const float fReach = 0.85f * (1.0f - 0.45f * n / 24.0f);
                for (float fSide : {-1.0f, 1.0f})
                {
                    const float fJitter = 0.05f * (Hash(n, fSide > 0 ? 1 : 0, 71) - 0.5f);
                    const float fDistance = SegmentDistance(fU, fY, 0.0f, fStart, fSide * fReach,
                                                            fStart + 0.45f * fReach + fJitter);
                    const float fNeedle = Clamp01((0.028f - fDistance) / fPixel + 0.5f);
                    if (fNeedle > fCoverage)
                    {
                        const float fShade = 0.85f + 0.3f * Hash(n, fSide > 0 ? 3 : 2, 83);
                        fCoverage = fNeedle;
                        fRed = 0.12f * fShade;
                        fGreen = 0.30f * fShade;
                        fBlue = 0.13f * fShade;
                    }
                }
            }
            cImage.setPixel(x, nHeight - 1 - y, Rgba(fRed, fGreen, fBlue, fCoverage));
        }
    }
    return cImage;
}
// The error material's picture: white with dark diagonal bands, which the error material's red
// colour turns into red and dark red warning stripes; it tiles.
QImage DrawErrorPattern(int nSize)
{
    QImage cImage(nSize, nSize, QImage::Format_ARGB32);
    for (int y = 0; y < nSize; ++y)
    {
        for (int x = 0; x < nSize; ++x)
        {
            const float fBand = std::fmod(static_cast<float>(x + y) / (nSize / 4.0f), 1.0f);
            const float fDark = SmoothStep(0.45f, 0.5f, fBand) * (1.0f - SmoothStep(0.95f, 1.0f, fBand));
            const float fValue = 1.0f - 0.7f * fDark;
            cImage.setPixel(x, y, Rgba(fValue, fValue, fValue, 1.0f));
        }
    }
    return cImage;
}

// Drawing paper: a warm off-white with soft blotches and fine fibres; tiles both ways.
QImage DrawPaper(int nSize)
{
    QImage cImage(nSize, nSize, QImage::Format_ARGB32);
    for (int y = 0; y < nSize; ++y)
        for (int x = 0; x < nSize; ++x)
        {
            const float u = float(x) / float(nSize), v = float(y) / float(nSize);
            const float fBlotch = TilingFractal(u, v, 4, 4, 31);
            const float fFibre = TilingFractal(u, v, 64, 16, 37);
            const float f = 0.9f + 0.06f * (fBlotch - 0.5f) + 0.08f * (fFibre - 0.5f);
            cImage.setPixel(x, y, Rgba(0.92f * f, 0.9f * f, 0.82f * f, 1.0f));
        }
    return cImage;
}

// Pencil graphite: grey grain whose coverage lives in the alpha channel; tiles both ways.
QImage DrawGraphite(int nSize)
{
    QImage cImage(nSize, nSize, QImage::Format_ARGB32);
    for (int y = 0; y < nSize; ++y)
        for (int x = 0; x < nSize; ++x)
        {
            const float u = float(x) / float(nSize), v = float(y) / float(nSize);
            const float fGrain = TilingFractal(u, v, 32, 32, 41);
            cImage.setPixel(x, y, Rgba(0.25f, 0.25f, 0.27f, SmoothStep(0.3f, 0.7f, fGrain)));
        }
    return cImage;
}

void PutWord(QByteArray& aBytes, int nOffset, uint32_t uValue)
{
    for (int i = 0; i < 4; ++i)
        aBytes[nOffset + i] = char((uValue >> (8 * i)) & 0xFF);
}

bool WriteBytes(const QByteArray& aBytes, const QString& strPath)
{
    QFile cFile(strPath);
    const bool bDone = cFile.open(QIODevice::WriteOnly) && cFile.write(aBytes) == aBytes.size();
    std::printf("%s %s\n", bDone ? "wrote" : "failed", strPath.toLocal8Bit().constData());
    return bDone;
}

// An uncompressed 24-bit DDS file (rows top first, blue green red).
bool WriteDDS(const QImage& cImage, const QString& strPath)
{
    QByteArray aBytes(128, '\0');
    aBytes.replace(0, 4, "DDS ");
    PutWord(aBytes, 4, 124);
    PutWord(aBytes, 8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000); // caps, height, width, pitch, pixel format
    PutWord(aBytes, 12, uint32_t(cImage.height()));
    PutWord(aBytes, 16, uint32_t(cImage.width()));
    PutWord(aBytes, 20, uint32_t(cImage.width() * 3));
    PutWord(aBytes, 76, 32);
    PutWord(aBytes, 80, 0x40); // RGB
    PutWord(aBytes, 88, 24);
    PutWord(aBytes, 92, 0xFF0000);
    PutWord(aBytes, 96, 0xFF00);
    PutWord(aBytes, 100, 0xFF);
    PutWord(aBytes, 108, 0x1000); // texture
    for (int y = 0; y < cImage.height(); ++y)
        for (int x = 0; x < cImage.width(); ++x)
        {
            const QRgb c = cImage.pixel(x, y);
            aBytes.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        }
    return WriteBytes(aBytes, strPath);
}

// An uncompressed 32-bit TGA file (rows bottom first, blue green red alpha).
bool WriteTGA(const QImage& cImage, const QString& strPath)
{
    QByteArray aBytes(18, '\0');
    aBytes[2] = 2;
    aBytes[12] = char(cImage.width() & 0xFF);
    aBytes[13] = char(cImage.width() >> 8);
    aBytes[14] = char(cImage.height() & 0xFF);
    aBytes[15] = char(cImage.height() >> 8);
    aBytes[16] = 32;
    aBytes[17] = 8; // alpha bits
    for (int y = cImage.height() - 1; y >= 0; --y)
        for (int x = 0; x < cImage.width(); ++x)
        {
            const QRgb c = cImage.pixel(x, y);
            aBytes.append(char(qBlue(c)))
                .append(char(qGreen(c)))
                .append(char(qRed(c)))
                .append(char(qAlpha(c)));
        }
    return WriteBytes(aBytes, strPath);
}

bool Write(const QImage& cImage, const QString& strPath)
{
    if (cImage.save(strPath, "PNG"))
    {
        std::printf("%s\n", strPath.toLocal8Bit().constData());
        return true;
    }
    std::fprintf(stderr, "%s could not be written\n", strPath.toLocal8Bit().constData());
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication cApplication(argc, argv);
    if (argc != 2 && argc != 3)
    {
        std::fprintf(stderr, "usage: grovix_make_sample_textures <textures folder> [<app_data folder>]\n");
        return 2;
    }
    const QString strFolder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(strFolder);
    const struct
    {
        const char* m_szName;
        QImage m_cImage;
    } asTextures[] = {
        {"Bark.png", DrawBark(512)},
        {"Leaf.png", DrawLeaf(256, 512)},
        {"Needles.png", DrawNeedles(256, 512)},
    };
    int nFailures = 0;
    for (const auto& sTexture : asTextures)
        nFailures += Write(sTexture.m_cImage, QDir(strFolder).filePath(sTexture.m_szName)) ? 0 : 1;
    if (argc == 3)
        nFailures +=
            Write(DrawErrorPattern(64), QDir(QString::fromLocal8Bit(argv[2])).filePath("MaterialError.png"))
                ? 0
                : 1;
    if (argc == 3)
    {
        const QString strSketch = QDir(QString::fromLocal8Bit(argv[2])).filePath("sketch");
        QDir().mkpath(strSketch);
        nFailures += WriteDDS(DrawPaper(256), QDir(strSketch).filePath("paper.dds")) ? 0 : 1;
        nFailures += WriteTGA(DrawGraphite(128), QDir(strSketch).filePath("graphite.tga")) ? 0 : 1;
    }
    return nFailures == 0 ? 0 : 1;
}
