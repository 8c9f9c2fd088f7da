/*
 * Shows the curve of one or more properties as a small picture on a button and copies or pastes
 * curves through a right-click menu. SetProperties stores the properties and drops the cached
 * picture; the next paint event renders it again. The first property supplies the picture, the
 * badge and the copied curves, while a paste writes to all of them. Two global clipboards, one for
 * a profile curve and one for a set of parent curves, are shared by the buttons, and m_bProfile
 * picks between them. The property pointers are not owned and must stay valid until SetProperties
 * is called again.
 */
#include "editors/CurveThumbnailButton.h"

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

EyeBezierSpline g_CurveClipboard;
std::vector<EyeBezierSpline> g_ParentCurvesClipboard;
const char* const g_szInvalidCurve = "Invalid curve created";

bool IsValidCurve(const EyeBezierSpline& cCurve)
{
    return cCurve.IsMonotonic(1000);
}

CSplineButton::CSplineButton(QWidget* pParent) : QPushButton(pParent) {}

CSplineButton::~CSplineButton() = default;

// Null entries and properties that are not curves are left out, which makes the static_cast valid
// but can leave the list empty; the other methods check for that. Calling it again is also a way
// to refresh the picture after a curve has changed.
void CSplineButton::SetProperties(const std::vector<EyeProperty*>& vProperties, bool bProfile, bool bDiffers)
{
    m_vProperties.clear();
    for (EyeProperty* pProperty : vProperties)
        if (pProperty != nullptr && pProperty->IsSplineProperty())
            m_vProperties.push_back(static_cast<CSplineProperty*>(pProperty));
    m_bProfile = bProfile;
    m_bDiffers = bDiffers;
    m_imgThumbnail = QImage();
    update();
}

// The result is empty for a null property, a container that is not a generator, or a generator
// outside a tree.
std::vector<CGenerator*> ListParentLevelGenerators(CSplineProperty* pProperty)
{
    std::vector<CGenerator*> vAncestors;
    auto* pGenerator = pProperty != nullptr ? dynamic_cast<CGenerator*>(pProperty->GetContainer()) : nullptr;
    if (pGenerator == nullptr || pGenerator->GetTreeModel() == nullptr)
        return vAncestors;
    pGenerator->GetTreeModel()->GetAncestors(pGenerator, vAncestors);
    // A generation curve's first level is the generator's grandparent.
    if (pProperty->m_bGenerationCurve && !vAncestors.empty())
        vAncestors.erase(vAncestors.begin());
    return vAncestors;
}

int CountParentLevels(CSplineProperty* pProperty)
{
    // At least one level is reported even without ancestors. Three ancestors give 3, or 2 for a
    // generation curve, whose nearest ancestor is left out.
    return std::max(1, static_cast<int>(ListParentLevelGenerators(pProperty).size()));
}

int CSplineButton::CountLevels() const
{
    return m_vProperties.empty() ? 1 : CountParentLevels(m_vProperties.front());
}

// The index of the parent level whose curve is shown, or -1 without properties.
// FindFirstCustomParentCurve delivers it through its reference argument; the returned curve is not
// needed here.
int CSplineButton::GetBadgeIndex() const
{
    if (m_vProperties.empty())
        return -1;
    int nIndex = 0;
    m_vProperties.front()->FindFirstCustomParentCurve(nIndex, CountLevels());
    return nIndex;
}

bool CSplineButton::event(QEvent* pEvent)
{
    // A disabled Qt button swallows wheel events by default. Returning false passes them on to the
    // parent, so scrolling still works with the pointer over the button.
    if (!isEnabled() && pEvent->type() == QEvent::Wheel)
        return false;
    // Line and background colours depend on the enabled state and are baked into the picture, so
    // it has to be rendered again.
    if (pEvent->type() == QEvent::EnabledChange)
        m_imgThumbnail = QImage();
    return QPushButton::event(pEvent);
}

// Installed on the copy menu: a right click in the menu (the release of the click that opened it
// included) chooses nothing; entries are chosen with the left button or the keyboard.
bool CSplineButton::eventFilter(QObject*, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::MouseButtonPress || pEvent->type() == QEvent::MouseButtonRelease)
        return static_cast<QMouseEvent*>(pEvent)->button() == Qt::RightButton;
    return false;
}

void CSplineButton::CopyCurves()
{
    if (m_vProperties.empty())
        return;
    CSplineProperty* pFirst = m_vProperties.front();
    if (m_bProfile)
        g_CurveClipboard = pFirst->GetProfileSpline();
    else
        g_ParentCurvesClipboard = pFirst->m_vParentCurves;
}

bool CSplineButton::ClipboardFilled() const
{
    return m_bProfile ? g_CurveClipboard.GetControlPointCount() > 0 : !g_ParentCurvesClipboard.empty();
}

bool CSplineButton::ClipboardValid() const
{
    // Every curve that reaches a property passes the one validity check.
    if (!ClipboardFilled())
        return false;
    if (m_bProfile)
        return IsValidCurve(g_CurveClipboard);
    // One invalid curve rejects the whole set.
    return std::all_of(g_ParentCurvesClipboard.begin(), g_ParentCurvesClipboard.end(), IsValidCurve);
}

bool CSplineButton::PasteCurves()
{
    if (m_vProperties.empty())
        return false;
    // Checked here as well as in the menu, and before the loop, so a refused paste leaves every
    // property untouched.
    if (!ClipboardValid())
    {
        EyePrintf(g_pSysApp, "<warning>%s: the clipboard's curve is not pasted\n", g_szInvalidCurve);
        // The user sees the refusal where the paste was asked for.
        QToolTip::showText(mapToGlobal(rect().bottomLeft()), g_szInvalidCurve, this);
        return false;
    }
    for (CSplineProperty* pProperty : m_vProperties)
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pProperty->GetContainer(), "curve edit", false);
        if (m_bProfile)
            pProperty->GetProfileSpline() = g_CurveClipboard;
        else
            pProperty->m_vParentCurves = g_ParentCurvesClipboard;
        pProperty->NotifyChanged();
        pProperty->GetReal();
    }
    m_imgThumbnail = QImage();
    update();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(false, false);
    return true;
}

void CSplineButton::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::RightButton || m_vProperties.empty())
    {
        QAbstractButton::mousePressEvent(pEvent);
        return;
    }
    QMenu cMenu(this);
    cMenu.installEventFilter(this);
    QAction* pCopy = cMenu.addAction("Copy");
    QAction* pPaste = cMenu.addAction("Paste");
    // An invalid clipboard cannot be pasted: the entry is disabled and says why.
    pPaste->setEnabled(ClipboardValid());
    if (ClipboardFilled() && !ClipboardValid())
    {
        pPaste->setToolTip(g_szInvalidCurve);
        cMenu.setToolTipsVisible(true);
    }
    // Blocks until the menu closes and returns null when it is dismissed, in which case neither
    // branch runs.
    QAction* pChosen = cMenu.exec(pEvent->globalPos());
    if (pChosen == pCopy)
        CopyCurves();
    else if (pChosen == pPaste)
        PasteCurves();
}

// Draws at four times the size and scales down for a smooth line: a 60 x 20 area is rendered as
// 240 x 80. The list of properties must not be empty.
void CSplineButton::RenderThumbnail(const QRect& R, const QColor& cBackground)
{
    const float s = g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
    const int W = 4 * R.width(), H = 4 * R.height();
    // Keeps the division by W - 1 valid and leaves some height after the margin of 8. On this
    // return the picture stays null and the button shows only its background and frame.
    if (W < 2 || H < 9)
        return;
    CSplineProperty* pFirst = m_vProperties.front();
    const EyeBezierSpline* pCurve = nullptr;
    bool bClamp = false;
    QColor cPen;
    if (m_bProfile)
    {
        pCurve = &pFirst->GetProfileSpline();
        bClamp = pFirst->m_bClampProfile;
        if (pFirst->m_bProfileIsDistribution)
            cPen = QColor(230, 180, 0);
        else if (pFirst->m_bLodCurve)
            cPen = QColor(204, 102, 76);
        else if (pFirst->m_bHighlightProfile)
            cPen = QColor(69, 106, 242);
        else if (pFirst->m_bGenerationCurve)
            cPen = QColor(157, 192, 113);
        else
            cPen = QColor(124, 149, 164);
    }
    else
    {
        int nIndex = 0;
        // The same search as in GetBadgeIndex, so the curve shown and the number on the badge
        // belong to one level.
        pCurve = &pFirst->FindFirstCustomParentCurve(nIndex, CountLevels());
        bClamp = pFirst->m_bClampParentProduct;
        cPen = pFirst->m_bHighlightParent ? QColor(180, 0, 180) : QColor(157, 192, 113);
    }
    if (!isEnabled())
        cPen = QColor(150, 150, 150);

    std::vector<float> afY(W);
    // The range starts at 0..1 and only grows, so a flat curve at 0.5 stays in the middle instead
    // of being stretched. For H = 80 the scale is 72; a curve reaching 2 gives y = -1 and halves
    // it to 36.
    float fLo = 0.0f, fHi = 1.0f;
    for (int i = 0; i < W; ++i)
    {
        const float x = std::clamp(static_cast<float>(i) / static_cast<float>(W - 1), 0.0f, 1.0f);
        // Flipped because image rows count downwards.
        float y = 1.0f - EvaluateCurve(pCurve, x);
        if (bClamp)
            y = std::clamp(y, 0.0f, 1.0f);
        afY[i] = y;
        fLo = std::min(fLo, y);
        fHi = std::max(fHi, y);
    }
    const float k = fHi != fLo ? static_cast<float>(H - 8) / (fHi - fLo) : static_cast<float>(H - 8);
    for (float& y : afY)
        y = (y - fLo) * k + 0.5f;

    QImage img(W, H, QImage::Format_ARGB32);
    img.fill(cBackground);
    QPainter cPainter(&img);
    cPainter.setRenderHint(QPainter::Antialiasing);
    QPen pen(cPen);
    pen.setWidthF(4.0 * s + 0.5);
    cPainter.setPen(pen);
    cPainter.setBrush(Qt::NoBrush);
    // The 4 added here is the upper half of the 8 rows held back, so a line at the edge of the
    // range is not cut off.
    for (int i = 0; i + 1 < W; ++i)
        cPainter.drawLine(QPointF(i, afY[i] + 4.0), QPointF(i + 1, afY[i + 1] + 4.0));
    if (m_bProfile && pFirst->m_bGenerationCurve)
    {
        pen.setColor(cPen.darker(200));
        cPainter.setPen(pen);
        for (int i = 0; i + 1 < W; ++i)
            if ((i / 15) % 2 == 0)
                cPainter.drawLine(QPointF(i, afY[i] + 4.0), QPointF(i + 1, afY[i + 1] + 4.0));
    }
    // The painter must be finished before the image it draws on is read for scaling.
    cPainter.end();
    m_imgThumbnail = img.scaledToWidth(R.width(), Qt::SmoothTransformation);
}

// Draws the whole button itself without the base class, so the style's normal button look never
// appears. The picture is rendered only when none is cached.
void CSplineButton::paintEvent(QPaintEvent*)
{
    const float s = g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
    QColor C = palette().color(QPalette::Active, QPalette::Window);
    if (!isEnabled() || m_bDiffers)
        C = palette().color(QPalette::Disabled, QPalette::Window).darker(110);
    QPainter cPainter(this);
    cPainter.setPen(Qt::NoPen);
    cPainter.setBrush(C);
    QRect R = rect();
    cPainter.drawRoundedRect(R.adjusted(0, 0, -1, -1), 3, 3, Qt::AbsoluteSize);
    const int c = static_cast<int>(1.5f * s);
    R.adjust(c, c, -c, -c);

    if (m_imgThumbnail.isNull() && !m_vProperties.empty())
        RenderThumbnail(R, C);
    if (!m_imgThumbnail.isNull())
        cPainter.drawImage(R.topLeft(), m_imgThumbnail);

    const int nIndex = GetBadgeIndex();
    // Level index 0 gets no badge; index 1 shows "2", as the number is counted from one. Profile
    // curves have no levels and never show one.
    if (!m_bProfile && nIndex > 0)
    {
        QRect B = R;
        B.setLeft(R.left() + (R.right() - 7));
        B.setTop(R.top() + 6);
        B.setBottom(R.bottom() + 1);
        QColor cBadge = C.lighter(400);
        cBadge.setAlpha(200);
        cPainter.fillRect(B, cBadge);
        B.setTop(B.top() - 1);
        B.setRight(B.right() - 1);
        QFont cFont = font();
        cFont.setPixelSize(9);
        cPainter.setFont(cFont);
        cPainter.setPen(Qt::black);
        cPainter.drawText(B, Qt::AlignRight | Qt::AlignTop, QString::number(nIndex + 1));
    }
    cPainter.setBrush(Qt::NoBrush);
    // The frame is drawn last so that it covers the edges of the picture and the badge.
    cPainter.setPen(isEnabled() ? QColor(32, 32, 32) : QColor(54, 54, 54));
    cPainter.drawRoundedRect(R.adjusted(-1, -1, 1, 1), 3, 3, Qt::AbsoluteSize);
}
