#include "model/geometry/SkinVertex.h"
#include "tests/model/geometry/SkinTestHelpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

using namespace SkinTest;

namespace
{
struct SWord
{
    std::uint32_t m_auiWords[41];
};

SWord WordsOf(const SSkinVertex& v)
{
    SWord s;
    std::memcpy(s.m_auiWords, &v, sizeof(v));
    return s;
}

float WordAsFloat(const SSkinVertex& v, int nWord)
{
    float f;
    std::memcpy(&f, reinterpret_cast<const char*>(&v) + 4 * nWord, 4);
    return f;
}

float ExtraWordAsFloat(const SSkinVertexExtra& x, int nWord)
{
    float f;
    std::memcpy(&f, reinterpret_cast<const char*>(&x) + 4 * nWord, 4);
    return f;
}

std::array<float, 12> WindWords(const SBranchWind& s)
{
    std::array<float, 12> a;
    std::memcpy(a.data(), s.m_afWords, sizeof(s.m_afWords));
    return a;
}

SBranchWind MakeWind(std::initializer_list<float> aValues)
{
    SBranchWind s;
    ClearBranchWind(s);
    int i = 0;
    for (float f : aValues)
        s.m_afWords[i++] = f;
    return s;
}
} // namespace

// The vertex is the GPU stream, the ray tracer's buffer and the file layout: every field must sit at
// its word. Each row writes one component and finds it at that word of the raw bytes.
TEST(SkinVertexLayout, EveryFieldSitsAtItsWord)
{
    struct SCase
    {
        const char* m_szField;
        int m_nWord;
        std::function<void(SSkinVertex&, float)> m_fnWrite;
    };
    const SCase aCases[] = {
        {"position.x", 0, [](SSkinVertex& v, float f) { v.m_vPosition.x = f; }},
        {"position.z", 2, [](SSkinVertex& v, float f) { v.m_vPosition.z = f; }},
        {"ambient occlusion", 3, [](SSkinVertex& v, float f) { v.m_fAmbientOcclusion = f; }},
        {"normal.x", 4, [](SSkinVertex& v, float f) { v.m_vNormal.x = f; }},
        {"normal w", 7, [](SSkinVertex& v, float f) { v.m_fNormalW = f; }},
        {"binormal.x", 8, [](SSkinVertex& v, float f) { v.m_vBinormal.x = f; }},
        {"binormal w", 11, [](SSkinVertex& v, float f) { v.m_fBinormalW = f; }},
        {"tangent.x", 12, [](SSkinVertex& v, float f) { v.m_vTangent.x = f; }},
        {"tangent.z", 14, [](SSkinVertex& v, float f) { v.m_vTangent.z = f; }},
        {"texcoord u", 15, [](SSkinVertex& v, float f) { v.m_vTexCoords.x = f; }},
        {"texcoord v", 16, [](SSkinVertex& v, float f) { v.m_vTexCoords.y = f; }},
        {"wind extra x", 17, [](SSkinVertex& v, float f) { v.m_vWindExtraXY.x = f; }},
        {"wind extra y", 18, [](SSkinVertex& v, float f) { v.m_vWindExtraXY.y = f; }},
        {"lod position.x", 19, [](SSkinVertex& v, float f) { v.m_vLodPosition.x = f; }},
        {"lod w", 22, [](SSkinVertex& v, float f) { v.m_fLodDataW = f; }},
        {"wind w0", 23, [](SSkinVertex& v, float f) { v.m_sBranchWind.m_afWords[0] = f; }},
        {"wind w11", 34, [](SSkinVertex& v, float f) { v.m_sBranchWind.m_afWords[11] = f; }},
        {"anchor.x", 35, [](SSkinVertex& v, float f) { v.m_vAnchor.x = f; }},
        {"anchor.z", 37, [](SSkinVertex& v, float f) { v.m_vAnchor.z = f; }},
        {"wind extra z", 38, [](SSkinVertex& v, float f) { v.m_fWindExtraZ = f; }},
    };
    for (const SCase& sCase : aCases)
    {
        SSkinVertex v;
        std::memset(static_cast<void*>(&v), 0, sizeof(v));
        sCase.m_fnWrite(v, 123.5f);
        const SWord s = WordsOf(v);
        for (int i = 0; i < 41; ++i)
            EXPECT_EQ(s.m_auiWords[i], i == sCase.m_nWord ? FloatBits(123.5f) : 0u)
                << sCase.m_szField << " word " << i;
    }

    SSkinVertex v;
    std::memset(static_cast<void*>(&v), 0, sizeof(v));
    v.m_uiPickIndex = 0x11223344u;
    v.m_uiColor = 0xAABBCCDDu;
    const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(&v);
    // Little-endian: the pick index at byte 156, red (lowest byte of the colour) at byte 160.
    EXPECT_EQ(pBytes[156], 0x44);
    EXPECT_EQ(pBytes[160], 0xDD);
    EXPECT_EQ(pBytes[163], 0xAA);
}

TEST(SkinVertexLayout, SideRecordFieldsSitAtTheirWords)
{
    struct SCase
    {
        const char* m_szField;
        int m_nWord;
        std::function<void(SSkinVertexExtra&, float)> m_fnWrite;
    };
    const SCase aCases[] = {
        {"texcoords2 v", 1, [](SSkinVertexExtra& x, float f) { x.m_vTexCoords2.y = f; }},
        {"occlusion value", 5, [](SSkinVertexExtra& x, float f) { x.m_vAmbientOcclusion[3] = f; }},
        {"spine range start", 7, [](SSkinVertexExtra& x, float f) { x.m_vSpineRange.x = f; }},
        {"spine range end", 8, [](SSkinVertexExtra& x, float f) { x.m_vSpineRange.y = f; }},
        {"generator data 0", 9, [](SSkinVertexExtra& x, float f) { x.m_afGeneratorData0[0] = f; }},
        {"alt coords", 12, [](SSkinVertexExtra& x, float f) { x.m_vAltCoords.x = f; }},
        {"generator data 1", 14, [](SSkinVertexExtra& x, float f) { x.m_afGeneratorData1[0] = f; }},
        {"bone parameter", 16, [](SSkinVertexExtra& x, float f) { x.m_fBoneParameter = f; }},
        {"generator data 2", 17, [](SSkinVertexExtra& x, float f) { x.m_afGeneratorData2[0] = f; }},
        {"generator data 3", 24, [](SSkinVertexExtra& x, float f) { x.m_afGeneratorData3[4] = f; }},
    };
    for (const SCase& sCase : aCases)
    {
        SSkinVertexExtra x;
        std::memset(static_cast<void*>(&x), 0, sizeof(x));
        sCase.m_fnWrite(x, -7.25f);
        for (int i = 0; i < 26; ++i)
            EXPECT_EQ(ExtraWordAsFloat(x, i), i == sCase.m_nWord ? -7.25f : 0.0f)
                << sCase.m_szField << " word " << i;
    }
    SSkinVertexExtra x;
    std::memset(static_cast<void*>(&x), 0, sizeof(x));
    x.m_uiBoneId = 77;
    std::uint32_t uiWord6;
    std::memcpy(&uiWord6, reinterpret_cast<const char*>(&x) + 24, 4);
    EXPECT_EQ(uiWord6, 77u);
}

TEST(SkinVertexDefaults, ConstructorAndInitWhite)
{
    const SSkinVertex v;
    const float afExpected[41] = {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 39; ++i)
        EXPECT_EQ(WordAsFloat(v, i), afExpected[i]) << "word " << i;
    EXPECT_EQ(v.m_uiPickIndex, 0u);
    EXPECT_EQ(v.m_uiColor, 0u);

    SSkinVertex w;
    w.m_vPosition = EyeVec3(5, 6, 7);
    w.m_sBranchWind.m_afWords[4] = 3.0f;
    w.InitWhite();
    const float afWhite[39] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 39; ++i)
        EXPECT_EQ(WordAsFloat(w, i), afWhite[i]) << "word " << i;
    EXPECT_EQ(w.m_uiPickIndex, 0xFFFFFFFFu);
    EXPECT_EQ(w.m_uiColor, 0xFFFFFFFFu);
}

TEST(SkinVertexDefaults, SideRecordConstructorAndReset)
{
    const SSkinVertexExtra x;
    const float afDefault[25] = {0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 25; ++i)
    {
        if (i == 6)
            continue; // the bone id, an integer
        EXPECT_EQ(ExtraWordAsFloat(x, i), afDefault[i]) << "word " << i;
    }
    EXPECT_EQ(x.m_uiBoneId, 0u);

    SSkinVertexExtra y;
    y.m_uiBoneId = 9;
    y.m_afGeneratorData3[2] = 4.0f;
    y.Reset();
    const std::array<float, 4> aReset = {0, 0, 1, 1};
    EXPECT_EQ(y.m_vAmbientOcclusion, aReset);
    EXPECT_EQ(y.m_uiBoneId, 0u);
    for (float f : y.m_afGeneratorData2)
        EXPECT_EQ(f, -FLT_MAX);
    for (float f : y.m_afGeneratorData3)
        EXPECT_EQ(f, 0.0f);
}

TEST(SkinVertexDefaults, SubdivisionRecords)
{
    const SSubdFace sFace;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(sFace.m_anCorners[i], -1);
        EXPECT_EQ(sFace.m_afWeights[i], 1.0f);
    }
    EXPECT_TRUE(sFace.m_bEnabled);
    EXPECT_EQ(sFace.m_uiUserValue, 0u);
    for (std::uint8_t uc : sFace.m_aucData)
        EXPECT_EQ(uc, 0);

    const SSubdVertex sVertex;
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(sVertex.m_afValues[i], (i == 8 || i == 13 || i == 20) ? 1.0f : 0.0f) << i;
}

TEST(SkinVertexDefaults, WindBlockFollowsTheActiveWindMode)
{
    {
        CScopedWindMode cMode(7);
        const SSkinVertex v;
        for (int nTriple = 0; nTriple < 4; ++nTriple)
        {
            EXPECT_EQ(v.m_sBranchWind.m_afWords[3 * nTriple], 0.0001f);
            EXPECT_EQ(FloatBits(v.m_sBranchWind.m_afWords[3 * nTriple + 1]), 0x424A0A23u);
            EXPECT_EQ(v.m_sBranchWind.m_afWords[3 * nTriple + 2], 0.0f);
        }
    }
    {
        CScopedWindMode cMode(6);
        SBranchWind s;
        DefaultBranchWind(s);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(s.m_afWords[i], (i == 8 || i == 9) ? 50.5099f : 0.0f) << i;
    }
    for (int nMode : {0, 5, 8, 9})
    {
        CScopedWindMode cMode(nMode);
        const SSkinVertex v;
        for (float f : v.m_sBranchWind.m_afWords)
            EXPECT_EQ(f, 0.0f) << "mode " << nMode;
    }
}

TEST(SkinVertexPacking, QuantizeDirectionKey)
{
    struct SCase
    {
        EyeVec3 m_vDirection;
        float m_fKey;
    };
    const SCase aCases[] = {
        {{0, 0, 1}, 50.5099f}, {{0, 0, -1}, 50.5f},   {{-1, 0, 0}, 0.505f},
        {{0, 1, 0}, 50.995f},  {{1, 0, 0}, 100.505f}, {{0, 0, 0}, 50.505f},
    };
    for (const SCase& sCase : aCases)
        EXPECT_FLOAT_EQ(QuantizeDirectionKey(sCase.m_vDirection), sCase.m_fKey)
            << sCase.m_vDirection.x << " " << sCase.m_vDirection.y << " " << sCase.m_vDirection.z;
    EXPECT_EQ(FloatBits(QuantizeDirectionKey(EyeVec3(0, 0, 1))), 0x424A0A23u);
}

TEST(SkinVertexPacking, UnpackDirection)
{
    const EyeVec3 v = UnpackDirection(50.5099f);
    EXPECT_NEAR(v.x, 0.0104f, 1e-4f);
    EXPECT_NEAR(v.y, 0.0202f, 1e-4f);
    EXPECT_NEAR(v.z, 0.9997f, 1e-4f);

    // Round trips keep a direction to within the packing's two decimals.
    const EyeVec3 aDirections[] = {{0.6f, 0.0f, 0.8f}, {-0.48f, 0.6f, -0.64f}, {0.0f, -1.0f, 0.0f}};
    for (const EyeVec3& d : aDirections)
    {
        const EyeVec3 r = UnpackDirection(QuantizeDirectionKey(d));
        EXPECT_NEAR(r.Length(), 1.0f, 1e-5f);
        EXPECT_GT(r.Dot(d), 0.999f) << d.x << " " << d.y << " " << d.z;
    }
}

TEST(SkinVertexPacking, SphericalKeys)
{
    EXPECT_FLOAT_EQ(DirectionToSphericalKey(EyeVec3(0, 0, 0)), 0.505f);
    EXPECT_NEAR(SphericalKeyToDirection(25.505f).Length(), 2.5f, 1e-5f);
    EXPECT_EQ(SphericalKeyToDirection(0.0001f).LengthSquared(), 0.0f);

    const EyeVec3 v(0.0f, 2.5f, 0.0f);
    const EyeVec3 r = SphericalKeyToDirection(DirectionToSphericalKey(v));
    EXPECT_NEAR(r.x, v.x, 0.1f);
    EXPECT_NEAR(r.y, v.y, 0.1f);
    EXPECT_NEAR(r.z, v.z, 0.1f);
}

TEST(SkinVertexWind, LegacyPairPackingAndDirections)
{
    const SBranchWind a = MakeWind({2500.25f, 37.1234f, 1000.5f, 50.5099f, 1, 2, 3, 4, 5, 6, 7, 8});
    const float fTilted = QuantizeDirectionKey(EyeVec3(0.6f, 0.0f, 0.8f));
    const SBranchWind b = MakeWind({5000.75f, 37.1234f, 3000.0f, fTilted, 9, 9, 9, 9, 9, 9, 9, 9});
    SBranchWind r;
    LerpBranchWind(r, a, b, 0.5f, 0);
    EXPECT_FLOAT_EQ(r.m_afWords[0], 3750.5f);
    EXPECT_FLOAT_EQ(r.m_afWords[2], 2000.25f);
    // Equal direction words are kept bit for bit in the legacy modes.
    EXPECT_EQ(FloatBits(r.m_afWords[1]), FloatBits(37.1234f));
    // Different ones are unpacked, blended and packed again.
    const EyeVec3 vBlend = UnpackDirection(r.m_afWords[3]);
    const EyeVec3 vHalfway = EyeVec3(0.3f, 0.0f, 0.9f).Normalized();
    EXPECT_GT(vBlend.Dot(vHalfway), 0.999f);
    for (int i = 4; i < 12; ++i)
        EXPECT_EQ(r.m_afWords[i], a.m_afWords[i]) << i;

    // The same equal word is always re-quantised in mode 6.
    const SBranchWind c = MakeWind({0, 0, 0, 0, 0, 0, 0, 0, 37.1234f, 37.1234f});
    LerpBranchWind(r, c, c, 0.5f, 6);
    EXPECT_NE(FloatBits(r.m_afWords[8]), FloatBits(37.1234f));
    EXPECT_EQ(r.m_afWords[8], QuantizeDirectionKey(UnpackDirection(37.1234f)));
}

TEST(SkinVertexWind, GameAndEffectModes)
{
    const SBranchWind a = MakeWind({1, 2, 3, 4, 5, 6, 7, 8, 50.5099f, 50.5f, 10, 20});
    const SBranchWind b = MakeWind({3, 4, 5, 6, 7, 8, 9, 10, 50.5099f, 50.5099f, 30, 40});
    SBranchWind r;
    LerpBranchWind(r, a, b, 0.25f, 6);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(r.m_afWords[i], a.m_afWords[i] + 0.5f) << i;
    EXPECT_FLOAT_EQ(r.m_afWords[10], 15.0f);
    EXPECT_FLOAT_EQ(r.m_afWords[11], 25.0f);
    EXPECT_EQ(r.m_afWords[8], QuantizeDirectionKey(UnpackDirection(50.5099f)));

    // Mode 7: spherical keys are blended as vectors, weights plainly.
    const SBranchWind e =
        MakeWind({25.505f, 50.5099f, 2.0f, 0.0001f, 50.5099f, 0, 0.0001f, 50.5099f, 0, 0.0001f, 50.5099f, 0});
    const SBranchWind f =
        MakeWind({0.0001f, 50.5099f, 4.0f, 0.0001f, 50.5099f, 0, 0.0001f, 50.5099f, 0, 0.0001f, 50.5099f, 0});
    LerpBranchWind(r, e, f, 0.5f, 7);
    EXPECT_FLOAT_EQ(r.m_afWords[2], 3.0f);
    EXPECT_NEAR(SphericalKeyToDirection(r.m_afWords[0]).Length(), 1.2f, 1e-5f);
    EXPECT_EQ(SphericalKeyToDirection(r.m_afWords[3]).LengthSquared(), 0.0f);

    // Other modes give the defaults of the active mode (none here).
    LerpBranchWind(r, a, b, 0.5f, 9);
    for (float w : r.m_afWords)
        EXPECT_EQ(w, 0.0f);
}

TEST(SkinVertexWind, InterpolateThreeVertices)
{
    SSkinVertex a, b, c;
    a.m_sBranchWind = MakeWind({1, 2, 3, 4, 5, 6, 7, 8, 50.5099f, 50.5099f, 11, 12});
    b.m_sBranchWind = MakeWind({2, 3, 4, 5, 6, 7, 8, 9, 50.5099f, 50.5099f, 13, 14});
    c.m_sBranchWind = MakeWind({4, 5, 6, 7, 8, 9, 10, 11, 50.5099f, 50.5099f, 15, 16});
    SBranchWind r;

    InterpolateBranchWind(r, a, b, c, 0.25f, 0.25f, 0.5f, 3);
    EXPECT_EQ(WindWords(r), WindWords(a.m_sBranchWind));

    InterpolateBranchWind(r, a, b, c, 0.25f, 0.25f, 0.5f, 6);
    EXPECT_FLOAT_EQ(r.m_afWords[0], 0.25f * 1 + 0.25f * 2 + 0.5f * 4);
    EXPECT_FLOAT_EQ(r.m_afWords[7], 0.25f * 8 + 0.25f * 9 + 0.5f * 11);
    // Words 10 and 11 keep the defaults.
    EXPECT_EQ(r.m_afWords[10], 0.0f);
    EXPECT_EQ(r.m_afWords[11], 0.0f);
    EXPECT_EQ(r.m_afWords[8], QuantizeDirectionKey(UnpackDirection(50.5099f)));
}

TEST(SkinVertexLerp, AtZeroReproducesTheFirstVertex)
{
    SSkinVertex a, b, out;
    a.m_vPosition = EyeVec3(1, 2, 3);
    a.m_fAmbientOcclusion = 0.25f;
    a.m_vNormal = EyeVec3(0, 0, 1);
    a.m_vTexCoords = EyeVec2(0.5f, 0.75f);
    a.m_vLodPosition = EyeVec3(4, 5, 6);
    a.m_vAnchor = EyeVec3(-1, -2, -3);
    a.m_sBranchWind = MakeWind({2500.25f, 50.5099f, 1000.5f, 50.5099f, 1, 2, 3, 4, 5, 6, 7, 8});
    a.m_uiColor = 0x80FF4010u;
    a.m_uiPickIndex = 5;
    b.m_vPosition = EyeVec3(9, 9, 9);
    b.m_vNormal = EyeVec3(1, 0, 0);
    b.m_sBranchWind = MakeWind({100.5f, 50.5099f, 200.25f, 50.5099f});
    b.m_uiColor = 0x00000000u;
    out.m_uiPickIndex = 99;
    LerpSkinVertex(out, a, b, 0.0f, 0);

    SSkinVertex sExpected = a;
    sExpected.m_uiPickIndex = 99;
    const SWord sOut = WordsOf(out);
    const SWord sWant = WordsOf(sExpected);
    for (int i = 0; i < 41; ++i)
        EXPECT_EQ(sOut.m_auiWords[i], sWant.m_auiWords[i]) << "word " << i;
}

TEST(SkinVertexLerp, ColoursAndFrameVectors)
{
    SSkinVertex a, b, out;
    a.m_uiColor = 0x00000000u;
    b.m_uiColor = 0xFFFFFFFFu;
    a.m_vNormal = EyeVec3(1, 0, 0);
    b.m_vNormal = EyeVec3(0, 1, 0);
    a.m_vTangent = EyeVec3(0, 0, 0);
    b.m_vTangent = EyeVec3(0, 0, 0);
    LerpSkinVertex(out, a, b, 0.5f, 9);
    EXPECT_EQ(out.m_uiColor, 0x80808080u);
    EXPECT_NEAR(out.m_vNormal.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(out.m_vNormal.y, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(out.m_vTangent.LengthSquared(), 0.0f);
}

TEST(SkinVertexOrder, PositionLess)
{
    struct SCase
    {
        EyeVec3 a, b;
        bool m_bLess, m_bGreater;
    };
    const SCase aCases[] = {
        {{0, 0, 0}, {0.000009f, 0, 0}, false, false}, {{0, 0, 0}, {0.00002f, 0, 0}, true, false},
        {{0, 0, 0}, {0.000005f, 1, 0}, true, false},  {{0, 5, 0}, {0.000005f, 1, 0}, false, true},
        {{1, 1, 1}, {1, 1, 1}, false, false},         {{0, 0, -3}, {0, 0, 3}, true, false},
    };
    for (const SCase& s : aCases)
    {
        EXPECT_EQ(PositionLess(s.a, s.b), s.m_bLess) << s.a.x << "," << s.a.y << "," << s.a.z;
        EXPECT_EQ(PositionLess(s.b, s.a), s.m_bGreater) << s.a.x << "," << s.a.y << "," << s.a.z;
    }
}

TEST(SkinVertexOrder, VertexLessIgnoresUnorderedWords)
{
    SSkinVertex a, b;
    a.m_uiColor = b.m_uiColor = 0xFFFFFFFFu; // a NaN pattern read as a float
    EXPECT_FALSE(VertexLess(a, b));
    EXPECT_FALSE(VertexLess(b, a));
    a.m_vPosition.x = 1.0f;
    b.m_vPosition.x = 2.0f;
    EXPECT_TRUE(VertexLess(a, b));
    EXPECT_FALSE(VertexLess(b, a));

    // The first differing word decides, the pick index included.
    SSkinVertex c, d;
    c.m_uiPickIndex = 1;
    d.m_uiPickIndex = 2;
    EXPECT_TRUE(VertexLess(c, d));
    c.m_vTexCoords.x = 3.0f;
    EXPECT_FALSE(VertexLess(c, d));
    EXPECT_TRUE(VertexLess(d, c));
}
