// A packing text in the form the texture-packing editor writes (its preamble and channel expressions
// from the source table) builds into a packing program, and one quad drawn with it puts each output
// texture's channels into the pixels.
#include "support/ShaderTestSupport.h"

#include "export/TexturePackingSources.h"
#include "eye/ConstantBuffer.h"
#include "eye/ShaderCache.h"
#include "eye/ShaderProgram.h"
#include "platform/OpenGL.h"
#include "support/TestEnvironment.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
int FindSourceByLabel(const std::string& strLabel)
{
    for (size_t i = 0; i < g_asTexturePackingSources.size(); ++i)
        if (g_asTexturePackingSources[i].m_strLabel == strLabel)
            return int(i);
    return -1;
}

// One output row: a source label and a channel pick for r, g, b and a, and the sRGB switch.
struct SPackingRow
{
    std::array<std::pair<const char*, int>, 4> m_aChannels;
    bool m_bSrgb;
};

// The packing function as the editor writes it.
std::string PackingText(const std::vector<SPackingRow>& vRows)
{
    std::string strText =
        "void TexturePacking(STexturePackingInput sInput, inout STexturePackingOutput sOutput)\n{\n" +
        g_strTexturePackingPrelude + "\n";
    const char* const aszComponents[4] = {"r", "g", "b", "a"};
    for (size_t i = 0; i < vRows.size(); ++i)
    {
        const std::string strOutput = "sOutput.m_vTexture" + std::to_string(i);
        for (int c = 0; c < 4; ++c)
        {
            const int nSource = FindSourceByLabel(vRows[i].m_aChannels[size_t(c)].first);
            EXPECT_GE(nSource, 0) << vRows[i].m_aChannels[size_t(c)].first;
            strText += "\t" + strOutput + "." + aszComponents[c] + " = " +
                       GetTexturePackingChannelText(nSource, vRows[i].m_aChannels[size_t(c)].second) + ";\n";
        }
        strText += "\t" + strOutput + " = saturate(" + strOutput + ");\n";
        if (vRows[i].m_bSrgb)
            strText += "\t" + strOutput + ".rgb = LinearTosRgb(" + strOutput + ".rgb);\n";
        strText += "\n";
    }
    return strText + "}\n";
}

GLuint SolidTexture(const std::array<uint8_t, 4>& aColor)
{
    GLuint uiTexture = 0;
    glGenTextures(1, &uiTexture);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const std::vector<uint8_t> vTexels = {aColor[0], aColor[1], aColor[2], aColor[3], aColor[0], aColor[1],
                                          aColor[2], aColor[3], aColor[0], aColor[1], aColor[2], aColor[3],
                                          aColor[0], aColor[1], aColor[2], aColor[3]};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, vTexels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return uiTexture;
}

class TexturePackingProgramTest : public CGLTest
{
  protected:
    void SetUp() override
    {
        CGLTest::SetUp();
        // The user folders of the test mode for this test only: later tests of the program list the
        // user folders they expect.
        m_bWasTestMode = QStandardPaths::isTestModeEnabled();
        QStandardPaths::setTestModeEnabled(true);
        ClearShaderCache(false);
        // Errors an earlier test left pending are not this test's.
        while (glGetError() != GL_NO_ERROR)
        {
        }
    }
    void TearDown() override
    {
        UnbindShaderProgram();
        ClearShaderCache(false);
        g_cConstantBuffer.ResetToDefaults();
        QStandardPaths::setTestModeEnabled(m_bWasTestMode);
    }
    bool m_bWasTestMode = false;
};
} // namespace

TEST_F(TexturePackingProgramTest, EditorPackingTextBuildsAndDrawsEachOutput)
{
    CScopedShaderApp cApp;
    const int nGray = ePickGray;
    const std::vector<SPackingRow> vRows = {
        // Colour with opacity.
        {{{{"Color", ePickRed}, {"Color", ePickGreen}, {"Color", ePickBlue}, {"Opacity", nGray}}}, false},
        // Roughness, flipped normal green, combined subsurface, white luminance; encoded as sRGB.
        {{{{"Roughness (1-Gloss)", nGray},
           {"Normal (flipped green)", ePickGreen},
           {"Subsurface (color*amount)", ePickRed},
           {"White", nGray}}},
         true},
        // Black, metallic, height, ambient occlusion.
        {{{{"Empty / Black", ePickRed},
           {"Metallic", nGray},
           {"Height", nGray},
           {"Ambient Occlusion", nGray}}},
         false},
    };
    cApp.WriteFile("texture_packing/Editor.fx", PackingText(vRows));
    SShaderProgram sProgram;
    CCapturedOutput cOutput(false);
    ASSERT_EQ(LoadTexturePackingShader(sProgram, "Editor.fx", true), 0) << cOutput.Text();
    ASSERT_TRUE(sProgram.IsValid());

    // The six inputs: colour + opacity, normal + gloss, specular + metallic, subsurface colour +
    // amount, custom + ambient occlusion, custom2 + height.
    const std::array<std::array<uint8_t, 4>, 6> aaInputs = {{{200, 100, 50, 255},
                                                             {128, 64, 255, 51},
                                                             {10, 20, 30, 102},
                                                             {255, 128, 0, 128},
                                                             {0, 0, 0, 153},
                                                             {0, 0, 0, 204}}};
    GLuint auiInputs[6] = {};
    for (int i = 0; i < 6; ++i)
        auiInputs[i] = SolidTexture(aaInputs[size_t(i)]);

    constexpr int c_nSize = 8;
    GLuint uiColor = 0, uiFramebuffer = 0;
    glGenTextures(1, &uiColor);
    glBindTexture(GL_TEXTURE_2D, uiColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, c_nSize, c_nSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &uiFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, uiFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, uiColor, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

    // Expected bytes of each output, from the inputs as floats.
    auto F = [&](int nInput, int nChannel)
    { return float(aaInputs[size_t(nInput)][size_t(nChannel)]) / 255.0f; };
    auto Srgb = [](float v)
    { return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f; };
    const std::array<std::array<float, 4>, 3> aaExpected = {{
        {F(0, 0), F(0, 1), F(0, 2), F(0, 3)},
        {Srgb(1.0f - F(1, 3)), Srgb(1.0f - F(1, 1)), Srgb(F(3, 0) * F(3, 3)), 1.0f},
        {0.0f, F(2, 3), F(5, 3), F(4, 3)},
    }};

    // The pass's transform: the unit square fills the target.
    float* c = g_cConstantBuffer.m_afValues;
    const float afOrtho[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    g_cConstantBuffer.SetMatrix(0, afOrtho);
    glViewport(0, 0, c_nSize, c_nSize);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < 6; ++i)
            g_cConstantBuffer.SetTexture(auiInputs[i], unsigned(i), false, false);
        c[394] = float(k);
        ASSERT_TRUE(BindShaderProgram(sProgram));
        glBegin(GL_QUADS);
        const float afCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& afCorner : afCorners)
        {
            glVertexAttrib4f(4, afCorner[0], afCorner[1], 0.0f, 0.0f);
            glVertex3f(afCorner[0], afCorner[1], 0.0f);
        }
        glEnd();
        UnbindShaderProgram();
        glFinish();
        std::vector<uint8_t> vPixels(size_t(c_nSize) * c_nSize * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, c_nSize, c_nSize, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
        // Every pixel of the target is drawn, with the output's channels.
        for (size_t p = 0; p < vPixels.size(); p += 4)
            for (int ch = 0; ch < 4; ++ch)
                ASSERT_NEAR(vPixels[p + size_t(ch)], aaExpected[size_t(k)][size_t(ch)] * 255.0f, 2.0f)
                    << "pixel " << p / 4 << " channel " << ch;
    }
    c[394] = 0.0f;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (int i = 0; i < 6; ++i)
        g_cConstantBuffer.SetTexture(0, unsigned(i), false, false);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &uiFramebuffer);
    glDeleteTextures(1, &uiColor);
    glDeleteTextures(6, auiInputs);
}
