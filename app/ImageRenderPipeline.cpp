// The image dialog's render: every row of every frame drawn offscreen by the tree window, read back,
// padded, merged with its alpha pass and written as a picture file or as layers of one OpenEXR file.
#include "platform/QtOpenGL.h"

#include "app/ImageRenderDialog.h"

#include "app/MainWindow.h"

#include "eye/ConstantBuffer.h"
#include "eye/EyeImageBudget.h"
#include "eye/EyeMath.h"
#include "eye/EyeSysApp.h"
#include "eye/ImagePadding.h"
#include "model/graph/SplineProperty.h"
#include "render/TreeWindow.h"
#include "scene/Fan.h"
#include "scene/SceneCamera.h"
#include "widgets/ColorButton.h"
#include "widgets/DragSpinBox.h"
#include "widgets/NoWheelComboBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QOpenGLFramebufferObject>

#include <FreeImage.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfThreading.h>
#include <half.h>

#include <algorithm>
#include <exception>
#include <memory>

namespace
{
// Bitmaps made by FreeImage must go back through FreeImage_Unload. With this deleter TBitmap
// releases them on each early return of RenderImages as well.
struct SFreeImageDeleter
{
    void operator()(FIBITMAP* p) const
    {
        if (p != nullptr)
            FreeImage_Unload(p);
    }
};
using TBitmap = std::unique_ptr<FIBITMAP, SFreeImageDeleter>;

// One renderable row, copied out of its widgets before the first frame. The suffix becomes part of
// a file name, or a layer name in OpenEXR; both modes are paths taken from RenderModeList. Rows
// without a colour mode get no plan, so plan indices can differ from row indices.
struct SRowPlan
{
    QString strSuffix;
    std::string strRGBMode;
    std::string strAlphaMode; // empty: no alpha pass
    float afRGB[4];
    float afAlpha[4];
};

// Writes four floats: red, green and blue from 0 to 1, then alpha fixed at 0, so the opacity of
// the chosen colour is ignored. White gives 1, 1, 1, 0.
void ColorToFloats(const QColor& c, float* pf)
{
    pf[0] = static_cast<float>(c.redF());
    pf[1] = static_cast<float>(c.greenF());
    pf[2] = static_cast<float>(c.blueF());
    pf[3] = 0.0f;
}

// Blits the sample target into the resolve target and reads the image rows from it, image row r from
// framebuffer row E + r (bottom-up) or R - 1 - (E + r) (top-down).
void ResolveAndRead(QOpenGLFramebufferObject& rSample, QOpenGLFramebufferObject& rResolve, int W, int R,
                    int H, int E, bool bTopDown, GLenum eFormat, GLenum eType,
                    const std::function<void*(int)>& fnRow)
{
    // glReadPixels cannot read a multisampled framebuffer, so the samples are first resolved by a
    // blit into the single-sample target. Both rectangles have the same size, as a multisample
    // blit requires.
    QOpenGLFramebufferObject::blitFramebuffer(&rResolve, QRect(0, 0, W, R), &rSample, QRect(0, 0, W, R),
                                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
    rResolve.bind();
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    // Rows go one at a time straight into the caller's memory, so GL must add no padding of its
    // own; fnRow takes care of the image's pitch. A 5-pixel BGR row is 15 bytes in a 16-byte
    // FreeImage line.
    glPixelStorei(GL_PACK_ROW_LENGTH, W);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int r = 0; r < H; ++r)
    {
        // Both orders read the same band of the framebuffer. With R = 8, H = 4 and E = 2,
        // bottom-up reads rows 2, 3, 4, 5 and top-down reads 5, 4, 3, 2.
        const int nRow = bTopDown ? R - 1 - (E + r) : E + r;
        glReadPixels(0, nRow, W, 1, eFormat, eType, fnRow(r));
    }
    // Pixel store settings belong to the context and outlive this call, so the row length and the
    // alignments return to GL's defaults of 0 and 4.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    rResolve.release();
}

// The turntable rotation (registers 20.x to 22.x) and its inverse (22.y to 24.y) as nine floats each.
constexpr int c_nTurntableFloat = 80;
constexpr int c_nTurntableInverseFloat = 89;

// Elements 0, 4 and 8 of each nine-float block are the diagonal of a 3 x 3 matrix. Frames without
// a turntable leave both blocks alone, so a run has to end with the identity in them.
void SetTurntableIdentity()
{
    for (int nBase : {c_nTurntableFloat, c_nTurntableInverseFloat})
        for (int i = 0; i < 9; ++i)
            g_cConstantBuffer.m_afValues[nBase + i] = i % 4 == 0 ? 1.0f : 0.0f;
}

// Restores what a run changes, whichever way it ends.
struct SRunState
{
    CTreeModel* pModel = nullptr;
    // Has to be read before the run touches the fan, because the destructor compares the fan's
    // state with it.
    bool bWindActiveBefore = false;
    bool bCapture = false;
    // The run switched the wind object on for "Include wind".
    bool bWindToggled = false;
    // The run switched gusting off for the timeline's wind curve.
    bool bRestoreGusting = false;
    // Runs on every return after the object is built, a stopped or failed run included. Capture
    // ends before the fan's state is compared, and since ToggleEnabled flips the state instead of
    // setting it, one condition covers both reasons and the fan is flipped at most once.
    ~SRunState()
    {
        // The OpenEXR flag (w of register 103) and the ground clipping flag (z of register 98) are
        // cleared, not restored: after a run both are 0 whatever they held before.
        g_cConstantBuffer.m_afValues[103 * 4 + 3] = 0.0f;
        g_cConstantBuffer.m_afValues[98 * 4 + 2] = 0.0f;
        if (pModel != nullptr)
        {
            if (bCapture)
                pModel->EndWindCapture();
            // While the timeline drives the wind the object's state does not show as active, so the
            // object the run switched on is switched off again by what the run did.
            if (pModel->m_pFan != nullptr && (bWindToggled || pModel->IsFanWindActive() != bWindActiveBefore))
                pModel->m_pFan->ToggleEnabled();
            if (bRestoreGusting)
                pModel->m_sWindState.SetGusting(true);
        }
        SetTurntableIdentity();
        if (g_pSysApp != nullptr)
        {
            g_pSysApp->EndProgress();
            g_pSysApp->SelectionChanged(false);
        }
    }
};
} // namespace

// Checks the name and the rows, copies the rows into plans, sets up size, targets and wind, then
// loops over the frames and, inside each, over the plans. One pair of framebuffers and one pair of
// bitmaps serve all passes, so a row's image has to be saved, copied out or cloned before the next
// row is drawn. With pOutput the returned count stays 0, so such a caller has to look at the image
// instead.
int CRenderModeImageDialog::RenderImages(const QString& strFileName, QImage* pOutput, bool bCropToSafeFrame)
{
    m_strLastError.clear();
    CSceneCamera* pCamera = m_pSceneCamera;
    // The camera counts for one call only. It is taken and cleared before the first early return,
    // so a refused render uses it up too, and the next one takes the size fields unless SetCamera
    // is called again.
    m_pSceneCamera = nullptr;
    const int nRows = RowCount();
    if (nRows == 0 || m_pTreeWindow == nullptr)
        return 0;
    const bool bExr = pOutput == nullptr && strFileName.toLower().endsWith(".exr");
    if (pOutput == nullptr)
    {
        QString strReason;
        if (!IsWritableImageName(strFileName, true, &strReason))
        {
            m_strLastError = strReason;
            EyePrintf(g_pSysApp, "<error>%s Nothing was rendered.\n", strReason.toUtf8().constData());
            return 0;
        }
    }

    // Files are written for every row or for none: a row without a colour mode fails the whole set.
    if (pOutput == nullptr)
    {
        const QString strMissing = MissingRenderModeMessage();
        if (!strMissing.isEmpty())
        {
            m_strLastError = strMissing;
            EyePrintf(g_pSysApp, "<error>%s Nothing was rendered.\n", strMissing.toUtf8().constData());
            return 0;
        }
    }

    // The rows' plans; a row without a colour mode is left out (of a picture, which takes the first rows).
    const SRenderModeList& rList = RenderModeList();
    std::vector<SRowPlan> vPlans;
    for (int i = 0; i < nRows; ++i)
    {
        const CRenderModeImage* pRow = Row(i);
        SRowPlan s;
        // The index is -1 when nothing is chosen. The upper bound matters as well, because the
        // index is used on the shared mode list and not on the box's own entries.
        const int nRGB = pRow->m_pRGB->currentIndex();
        if (nRGB < 0 || nRGB >= rList.m_astrPaths.size())
        {
            EyePrintf(g_pSysApp, "<warning>Image %d has no render mode and is left out.\n", i + 1);
            continue;
        }
        s.strSuffix = pRow->m_pSuffix->text();
        s.strRGBMode = rList.m_astrPaths[nRGB].toStdString();
        // Entry 0 of the alpha box stands for no alpha pass, which shifts its entries by one
        // against the mode list: index 3 selects path 2.
        const int nAlpha = pRow->m_pAlpha->currentIndex();
        if (nAlpha > 0 && nAlpha - 1 < rList.m_astrPaths.size())
            s.strAlphaMode = rList.m_astrPaths[nAlpha - 1].toStdString();
        ColorToFloats(pRow->m_pBackgroundRGB->GetColor(), s.afRGB);
        ColorToFloats(pRow->m_pBackgroundAlpha->GetColor(), s.afAlpha);
        vPlans.push_back(s);
    }
    if (vPlans.empty())
        return 0;
    const bool bAnyAlpha =
        std::any_of(vPlans.begin(), vPlans.end(), [](const SRowPlan& s) { return !s.strAlphaMode.empty(); });

    int W = static_cast<int>(m_pWidth->value()), H = static_cast<int>(m_pHeight->value());
    if (pCamera != nullptr)
    {
        // The camera call receives the dialog's size in w and h and may replace both.
        int32_t w = W, h = H;
        pCamera->GetOutputSize(w, h);
        W = w, H = h;
    }
    // At least one pixel each way, so the division by H below and the bitmaps and framebuffers
    // never get a zero size.
    W = std::max(W, 1);
    H = std::max(H, 1);
    // R is the height that is drawn and E the number of drawn rows skipped at the bottom; H rows
    // are kept. Without a crop everything drawn is kept.
    int R = H, E = 0;
    if (bCropToSafeFrame && pCamera == nullptr)
    {
        int32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0;
        m_pTreeWindow->GetSize(&w0, &h0, false);
        m_pTreeWindow->GetSize(&w1, &h1, true);
        if ((w0 != w1 || h0 != h1) && w1 > 0 && h1 > 0)
        {
            const float A = float(w1) / float(h1);
            // An image wider than the safe frame is drawn taller and its middle band kept. For
            // 1920 x 1080 and a square safe frame, A = 1 gives R = 1920 and E = 420, so rows 420
            // to 1499 are read. R is at least H here, which keeps E from going negative.
            if (float(W) / float(H) > A)
                R = static_cast<int>(float(W) / A + 0.5f);
            E = (R - H) / 2;
        }
    }

    CTreeModel& rModel = m_pTreeWindow->m_cTreeModel;
    // Built before the run first changes wind or constants, so each return from here on undoes
    // those changes. Locals are destroyed in reverse order, so this one goes after the bitmaps and
    // framebuffers declared below.
    SRunState sState;
    sState.pModel = &rModel;
    sState.bWindActiveBefore = rModel.IsFanWindActive();
    g_cConstantBuffer.m_afValues[103 * 4 + 3] = bExr ? 1.0f : 0.0f;
    if (m_pClipGround->isChecked())
        g_cConstantBuffer.m_afValues[98 * 4 + 2] = 1.0f;
    if (g_pSysApp != nullptr)
        g_pSysApp->BeginProgress("Images", 0, false);
    // False means the run should stop. Without an application object there is no progress to
    // report and the run continues.
    const auto Step = [](const char* pText)
    { return g_pSysApp == nullptr || g_pSysApp->StepProgress(0, pText); };

    // For OpenEXR the 16-bit FreeImage types serve as plain storage: GL fills their 2-byte
    // channels with half floats, 6 bytes a pixel here and 8 in the alpha bitmap.
    TBitmap pRGB(bExr ? FreeImage_AllocateT(FIT_RGB16, W, H, 48) : FreeImage_Allocate(W, H, 24));
    TBitmap pAlpha;
    if (bAnyAlpha)
        pAlpha.reset(bExr ? FreeImage_AllocateT(FIT_RGBA16, W, H, 64) : FreeImage_Allocate(W, H, 32));
    // Slots are filled for OpenEXR only; slot i owns the pixels of plan i until the frame's file
    // is written. The vector is never resized, so the bitmaps stay where they are.
    std::vector<TBitmap> vSlots(vPlans.size());
    if (pRGB == nullptr || (bAnyAlpha && pAlpha == nullptr))
    {
        m_strLastError = "The images could not be allocated.";
        EyePrintf(g_pSysApp, "<error>%s\n", m_strLastError.toUtf8().constData());
        return 0;
    }

    // Framebuffer objects need a current context when they are created, so this comes before
    // cSample and cResolve, and the test below ends a run that has none.
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    if (QOpenGLContext::currentContext() == nullptr)
    {
        // The thumbnail of a save without OpenGL (an offscreen batch run) falls back quietly.
        m_strLastError = "No OpenGL context for rendering images.";
        if (pOutput == nullptr)
            EyePrintf(g_pSysApp, "<error>%s\n", m_strLastError.toUtf8().constData());
        return 0;
    }
    QOpenGLFramebufferObjectFormat cSampleFormat;
    cSampleFormat.setSamples(m_pMultisampling->isChecked() ? 8 : 0);
    cSampleFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    cSampleFormat.setTextureTarget(GL_TEXTURE_2D);
    cSampleFormat.setMipmap(false);
    // A half-float target keeps values above 1, which an 8-bit one would clamp.
    cSampleFormat.setInternalTextureFormat(bExr ? GL_RGBA16F : GL_RGBA);
    QOpenGLFramebufferObjectFormat cResolveFormat;
    // This target only receives resolved colour, so it has no depth, stencil or samples. Its size
    // and colour format match the sample target's.
    cResolveFormat.setAttachment(QOpenGLFramebufferObject::NoAttachment);
    cResolveFormat.setTextureTarget(GL_TEXTURE_2D);
    cResolveFormat.setInternalTextureFormat(bExr ? GL_RGBA16F : GL_RGBA);
    QOpenGLFramebufferObject cSample(W, R, cSampleFormat);
    QOpenGLFramebufferObject cResolve(W, R, cResolveFormat);
    if (!cSample.isValid() || !cResolve.isValid())
    {
        m_strLastError = "Initialization of rendering framebuffers failed.";
        if (pOutput == nullptr)
            EyePrintf(g_pSysApp, "<error>%s\n", m_strLastError.toUtf8().constData());
        return 0;
    }

    const bool bSequence = m_pSequence->isChecked();
    int F = 1;
    uint32_t uiT0 = 0;
    const bool bTimeline = bSequence && m_pUseTimeline->isChecked();
    MainWindow* pMain = dynamic_cast<MainWindow*>(g_pSysApp);
    CSplineProperty* pWindCurve = rModel.m_sTimelineData.m_pWindCurve;
    const bool bTimelineWind = bTimeline && rModel.m_sTimelineData.m_bWind && pWindCurve != nullptr;
    QString strFrameFormat;
    if (bSequence)
    {
        F = static_cast<int>(m_pFrames->value());
        if (bTimeline)
        {
            uint32_t uiLast = rModel.m_sTimelineData.m_uiEndFrame;
            if (pMain != nullptr)
                pMain->GetTimelineFrameRange(uiT0, uiLast);
            // The last frame is exclusive: a range from 10 to 40 gives 30 frames, 10 to 39. The
            // comparison keeps the unsigned subtraction from wrapping on an empty or reversed
            // range; F is then 0, the frame loop does not run and nothing is written.
            F = static_cast<int>(uiLast > uiT0 ? uiLast - uiT0 : 0);
            if (bTimelineWind)
            {
                sState.bRestoreGusting = rModel.m_sWindState.DisableGusting();
                // The strength takes the curve's starting value before the capture begins; frame 0
                // sets the same value again.
                rModel.m_sWindState.SetStrengthImmediate(pWindCurve->EvaluateProfileCurve(0.0f));
            }
        }
        rModel.BeginWindCapture();
        // Set directly after the capture starts, so the destructor ends it even when the next Step
        // stops the run.
        sState.bCapture = true;
        strFrameFormat = FrameNumberFormat(F);
        if (m_pWind->isChecked() && !rModel.IsFanWindActive() && rModel.m_pFan != nullptr)
        {
            rModel.m_pFan->ToggleEnabled();
            sState.bWindToggled = true;
        }
    }
    if (!Step(bSequence ? "Rendering images..." : "Rendering image..."))
        return 0;

    const bool bStreak = m_pStreak->isChecked();
    QImage cCoverage;
    std::vector<int32_t> vTable;
    if (bStreak)
        cCoverage = QImage(W, H, QImage::Format_RGB32);
    const bool bGround = m_pGround->isChecked(), bShadows = m_pShadows->isChecked();
    const bool bOverride = m_pOverrideBackground->isChecked();
    const float afBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const GLenum eType = bExr ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE;
    // Draws one pass into cSample at W x R, the full height before cropping. Progress and timeline
    // calls run between passes, so the context is made current again each time. The result has to
    // be read before the next call draws over it.
    const auto Render =
        [&](const std::string& strMode, bool bOverrideBackground, const float* pafColor, bool bWithShadows)
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->MakeGLContextCurrent();
        cSample.bind();
        m_pTreeWindow->RenderImageWithRenderMode(uint32_t(W), uint32_t(R), bGround, bWithShadows, strMode,
                                                 bOverrideBackground, pafColor, &cSample);
        glFinish();
        cSample.release();
    };
    const auto ReadInto = [&](FIBITMAP* pImage, GLenum eFormat)
    {
        ResolveAndRead(cSample, cResolve, W, R, H, E, bExr, eFormat, eType,
                       [pImage](int r) { return static_cast<void*>(FreeImage_GetScanLine(pImage, r)); });
    };

    int nWritten = 0;
    for (int f = 0; f < F; ++f)
    {
        // The floor of 1 keeps the step finite; 25 frames a second give 0.04 seconds. The camera
        // takes this step for a still as well, while the model's capture time moves in a sequence
        // only.
        const float dt = 1.0f / static_cast<float>(std::max(m_pFps->value(), 1.0));
        m_pTreeWindow->AdvanceCaptureCamera(dt);
        if (bSequence && m_pTurntable->isChecked())
        {
            EyeMatrix3 cRotation;
            // Dividing by F, not F - 1, stops one step short of the full turn, so a looped
            // sequence does not show its first view twice. With one rotation and 100 frames, frame
            // 25 is at 90 degrees and frame 99 at 356.4.
            const float fAngle = static_cast<float>(m_pRotations->value()) * 360.0f * float(f) / float(F);
            cRotation.RotateZ(fAngle);
            const EyeMatrix3 cInverse = cRotation.GetInverse();
            std::copy(cRotation.Data(), cRotation.Data() + 9,
                      g_cConstantBuffer.m_afValues + c_nTurntableFloat);
            std::copy(cInverse.Data(), cInverse.Data() + 9,
                      g_cConstantBuffer.m_afValues + c_nTurntableInverseFloat);
        }
        if (bTimeline)
        {
            // Timeline frames start at uiT0 while f, which also numbers the files, starts at 0: a
            // range from 10 writes frame 10 as number 0.
            if (pMain != nullptr)
                pMain->SetTimelineFrame(int32_t(uiT0) + f);
            rModel.SetTimelineTime(uiT0 + uint32_t(f));
            // Growth changes the tree with time, so the model is computed and its batches rebuilt
            // for each frame. This has to follow SetTimelineTime, or the frame would show the tree
            // of the previous time.
            if (rModel.m_sTimelineData.m_bGrowth)
            {
                rModel.Compute();
                rModel.IdleStep(false);
                rModel.InvalidateRendering();
                rModel.RebuildGeneratorBatches(0, false);
            }
            // The curve is read from 0 up to, but not including, 1: with 100 frames the last one
            // reads it at 0.99.
            if (bTimelineWind)
                rModel.m_sWindState.SetStrengthImmediate(
                    pWindCurve->EvaluateProfileCurve(float(f) / float(F)));
        }
        if (bSequence)
            rModel.AdvanceCaptureTime(dt);
        if (!Step(bSequence ? "Rendering images..." : "Rendering image..."))
            break;
        // Edge padding needs to know which pixels the tree covers. An opacity pass over black,
        // without shadows, supplies that once per frame, and the table computed from it serves all
        // plans of the frame.
        if (bStreak)
        {
            Render("_Material/____Opacity.fx", true, afBlack, false);
            // Read in the same row order as the images, so row r of the coverage is row r of what
            // gets padded. It is 8-bit even for OpenEXR; GL converts from the float target.
            ResolveAndRead(cSample, cResolve, W, R, H, E, bExr, GL_BGRA, GL_UNSIGNED_BYTE,
                           [&cCoverage](int r) { return static_cast<void*>(cCoverage.scanLine(r)); });
            ComputeNearestCoveredPixels(cCoverage, vTable);
        }
        if (!Step(bSequence ? "Rendering images..." : "Rendering image..."))
            break;

        // Header and frame buffer are new for each frame, and the plans below add their channels
        // to them. For other formats they stay empty.
        Imf::Header cHeader(W, H, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f, Imf::INCREASING_Y,
                            Imf::ZIP_COMPRESSION);
        Imf::FrameBuffer cFrameBuffer;
        for (size_t i = 0; i < vPlans.size(); ++i)
        {
            const SRowPlan& s = vPlans[i];
            // With padding on, the background is black whatever the row's colour and the override
            // box say.
            Render(s.strRGBMode, bStreak || bOverride, bStreak ? afBlack : s.afRGB, bShadows);
            ReadInto(pRGB.get(), GL_BGR);
            // An opacity image is left unpadded: spreading covered values outwards would fill the
            // very areas it has to show as empty.
            if (bStreak && s.strRGBMode.find("Opacity.") == std::string::npos)
                PadImageEdges(pRGB.get(), cCoverage, vTable);
            if (!Step("Rendering image..."))
                break;
            FIBITMAP* pFinished = pRGB.get();
            if (!s.strAlphaMode.empty())
            {
                // The alpha pass overrides the background whatever the override box says. The
                // brightness of that background becomes the alpha of the empty areas, so black
                // there gives 0.
                Render(s.strAlphaMode, true, bStreak ? afBlack : s.afAlpha, bShadows);
                ReadInto(pAlpha.get(), GL_BGRA);
                if (bStreak && s.strAlphaMode.find("Opacity.") == std::string::npos)
                    PadImageEdges(pAlpha.get(), cCoverage, vTable);
#pragma omp parallel for schedule(static)
                for (int y = 0; y < H; ++y)
                {
                    // The merge turns the alpha pass into the finished image: its brightness moves
                    // to the fourth channel and the colour comes from pRGB, which must still hold
                    // this row's colour pass. Each iteration touches one scan line only, so lines
                    // can run in parallel.
                    uint8_t* pA = FreeImage_GetScanLine(pAlpha.get(), y);
                    const uint8_t* pC = FreeImage_GetScanLine(pRGB.get(), y);
                    for (int x = 0; x < W; ++x)
                    {
                        if (bExr)
                        {
                            half* a = reinterpret_cast<half*>(pA) + 4 * x;
                            const half* c = reinterpret_cast<const half*>(pC) + 3 * x;
                            // Pixels are stored blue first, so a[2] is red. The brightness has to
                            // be taken before the next line overwrites those channels. It is not
                            // clamped here, so alpha above 1 survives in OpenEXR.
                            const float fA = 0.21f * float(a[2]) + 0.72f * float(a[1]) + 0.07f * float(a[0]);
                            a[0] = c[0], a[1] = c[1], a[2] = c[2];
                            a[3] = half(fA);
                        }
                        else
                        {
                            uint8_t* a = pA + 4 * x;
                            const uint8_t* c = pC + 3 * x;
                            const float fA = 0.21f * a[2] + 0.72f * a[1] + 0.07f * a[0];
                            a[0] = c[0], a[1] = c[1], a[2] = c[2];
                            // The fraction is cut off, not rounded: pure red gives 0.21 x 255 =
                            // 53.55 and is stored as 53.
                            a[3] = static_cast<uint8_t>(std::clamp(fA, 0.0f, 255.0f));
                        }
                    }
                }
                pFinished = pAlpha.get();
            }
            if (pOutput != nullptr)
            {
                *pOutput = QImage(W, H, QImage::Format_RGB32);
                // Sets the fourth byte of each pixel to 0xFF; the copy below writes only the three
                // colour bytes and leaves it alone.
                pOutput->fill(0xFF000000u);
#pragma omp parallel for schedule(static)
                for (int y = 0; y < H; ++y)
                {
                    const uint8_t* pC = FreeImage_GetScanLine(pRGB.get(), y);
                    uint8_t* pQ = pOutput->scanLine(y);
                    for (int x = 0; x < W; ++x)
                        std::copy(pC + 3 * x, pC + 3 * x + 3, pQ + 4 * x);
                }
                continue;
            }
            if (!bExr)
            {
                // A still passes -1, which leaves the frame number out of the name.
                const QString strFile =
                    ImageOutputFileName(strFileName, s.strSuffix, bSequence ? f : -1, strFrameFormat, false);
                const QByteArray aName = strFile.toLocal8Bit();
                const FREE_IMAGE_FORMAT eFormat = ImageFormatFromFileName(aName.constData());
                TBitmap pConverted;
                FIBITMAP* pSave = pFinished;
                // A format without alpha (JPEG) takes the colour alone.
                if (eFormat != FIF_UNKNOWN &&
                    !FreeImage_FIFSupportsExportBPP(eFormat, int(FreeImage_GetBPP(pSave))))
                {
                    // pConverted owns the copy until the end of this iteration. If the conversion
                    // fails pSave is null, which the next test treats like a failed save.
                    pConverted.reset(FreeImage_ConvertTo24Bits(pSave));
                    pSave = pConverted.get();
                }
                if (eFormat == FIF_UNKNOWN || pSave == nullptr ||
                    !FreeImage_Save(eFormat, pSave, aName.constData(), 0))
                {
                    // A failed file does not end the run: later rows and frames are still tried,
                    // and m_strLastError keeps the latest failure.
                    m_strLastError = QString("The image [%1] could not be written.").arg(strFile);
                    EyePrintf(g_pSysApp, "<error>%s\n", m_strLastError.toUtf8().constData());
                }
                else
                    ++nWritten;
                continue;
            }
            // OpenEXR: the row's finished image, kept in its slot, becomes a layer of the frame's file.
            if (vSlots[i] == nullptr)
                vSlots[i].reset(FreeImage_Clone(pFinished));
            else
                std::copy(FreeImage_GetBits(pFinished),
                          FreeImage_GetBits(pFinished) + size_t(FreeImage_GetPitch(pFinished)) * size_t(H),
                          FreeImage_GetBits(vSlots[i].get()));
            // Slices hold addresses, not pixels, and the next plan draws over pRGB and pAlpha, so
            // they have to point into the slot. Later frames can copy into the same slot because a
            // plan's alpha choice, and with it the pixel size and pitch, stays the same during a
            // run.
            FIBITMAP* pSlot = vSlots[i].get();
            // OpenEXR names layers by a prefix with a dot: suffix "normal" gives "normal.R", no
            // suffix gives plain "R". Inserting a name again replaces the earlier entry, so layers
            // need different suffixes.
            const std::string strPrefix =
                s.strSuffix.isEmpty() ? std::string() : s.strSuffix.toStdString() + ".";
            // Marks the colour channels of a normal map as perceptually linear. This is a hint for
            // lossy compression; the ZIP compression chosen above is lossless.
            const bool bLinear = s.strRGBMode.find("Normal.") != std::string::npos;
            const bool bAlpha = !s.strAlphaMode.empty();
            char* pBase = reinterpret_cast<char*>(FreeImage_GetBits(pSlot));
            // Byte steps from pixel to pixel and from line to line. With alpha and a width of 100
            // the pitch is 800, so green of pixel (3, 2) lies at 2 + 3 x 8 + 2 x 800 = 1626.
            const size_t uiX = bAlpha ? 8 : 6, uiY = FreeImage_GetPitch(pSlot);
            const char* apNames[4] = {"B", "G", "R", "A"};
            for (int c = 0; c < (bAlpha ? 4 : 3); ++c)
            {
                const std::string strChannel = strPrefix + apNames[c];
                cHeader.channels().insert(strChannel, Imf::Channel(Imf::HALF, 1, 1, c < 3 && bLinear));
                cFrameBuffer.insert(strChannel, Imf::Slice(Imf::HALF, pBase + 2 * c, uiX, uiY, 1, 1, 0.0));
            }
        }
        if (bExr)
        {
            const QString strFile =
                ImageOutputFileName(strFileName, QString(), bSequence ? f : -1, strFrameFormat, true);
            // OpenEXR reports failure by throwing. Catching it here lets the run go on with the
            // next frame.
            try
            {
                Imf::OutputFile cFile(strFile.toLocal8Bit().constData(), cHeader, Imf::globalThreadCount());
                cFile.setFrameBuffer(cFrameBuffer);
                cFile.writePixels(H);
                ++nWritten;
            }
            catch (const std::exception& e)
            {
                m_strLastError =
                    QString("The OpenEXR image [%1] could not be written: %2").arg(strFile, e.what());
                EyePrintf(g_pSysApp, "<error>%s\n", m_strLastError.toUtf8().constData());
            }
        }
    }
    // The framebuffer objects are destroyed on return and release their GL names, so the context
    // is made current once more.
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    return nWritten;
}
