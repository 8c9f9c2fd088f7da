// The wind object's maintenance commands: the source-text dump of its visual-effects curves (the
// statement form in which the wind wizard's presets are written) and the documentation pages of the
// wind families.

#include "scene/Fan.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/SplineProperty.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>

namespace
{
// One braced statement group that rebuilds a curve and assigns it to the member's profile curve.
void WriteCurveSource(FILE* pFile, const char* szArray, int nIndex, const char* szMember, CSplineProperty* pCurve)
{
    // A record field without a property writes nothing, so its group is simply absent from the
    // dump and the rest is still written.
    if (pCurve == nullptr)
        return;
    const EyeBezierSpline& rCurve = pCurve->GetProfileSpline();
    std::fprintf(pFile, "\t{ ");
    // Every group declares the same local name, which works only because each one sits in its own
    // braces. The pieces carry no line break, so a whole curve ends up on one line of the output.
    std::fprintf(pFile, "\t\tEyeBezierSpline cSpline; ");
    // Each control point becomes one call with position, tangent and tangent length, in the
    // spline's own order. The format keeps four decimals and pads to eight characters before the
    // literal f, so 0.5 is written as "  0.5000f" and anything below 0.00005 in size becomes zero.
    for (const EyeBezierSpline::SControlPoint& rPoint : rCurve.GetControlPoints())
        std::fprintf(pFile, "\t\tcSpline.AddControlPoint(EyeVec2(%8.4ff, %8.4ff), EyeVec2(%8.4ff, %8.4ff), %8.4ff); ",
                     rPoint.m_vPosition.x, rPoint.m_vPosition.y, rPoint.m_vTangent.x, rPoint.m_vTangent.y,
                     rPoint.m_fTangentLength);
    std::fprintf(pFile, "\t\t*%s[%d].%s->GetProfileSpline( ) = cSpline; ", szArray, nIndex, szMember);
    // The text sets the Value to 1 whatever the property holds now; only the shape of the curve is
    // carried over.
    std::fprintf(pFile, "\t\t%s[%d].%s->SetValue(1.0f); ", szArray, nIndex, szMember);
    std::fprintf(pFile, "\t}\n");
}

// Scalar counterpart of WriteCurveSource: one braced statement that sets the property to its
// present number, or nothing for a null property.
void WriteValueSource(FILE* pFile, const char* szArray, int nIndex, const char* szMember, EyeProperty* pValue)
{
    if (pValue == nullptr)
        return;
    std::fprintf(pFile, "\t{ ");
    // The number goes through float first, so the digits written are those of the value that
    // SetAsFloat will receive; the outer cast matches what printf expects for %f.
    std::fprintf(pFile, "\t\t%s[%d].%s->SetAsFloat(%8.4ff); ", szArray, nIndex, szMember,
                 static_cast<double>(static_cast<float>(pValue->GetReal())));
    std::fprintf(pFile, "\t}\n");
}
// The file the user picks for the dump, through the main window's save dialog (which remembers the
// folder) when there is one; empty when cancelled.
QString AskCurveSourceDumpFile(const QString& strProposed)
{
    const QString strCaption = "Save Wind Curve Source";
    const QString strFilter = "C++ source (*.cpp);;All files (*)";
    // The main window is recognised by its class name and called by method name, so this code
    // needs no header of it. The application object is tried first, since it may itself be that
    // window.
    QObject* pMain = dynamic_cast<QObject*>(g_pSysApp);
    if (pMain == nullptr || !pMain->inherits("MainWindow"))
    {
        // Otherwise the top-level widgets are searched. The loop does not stop at a match, so the
        // last one found is used.
        pMain = nullptr;
        for (QWidget* pWidget : QApplication::topLevelWidgets())
            if (pWidget->inherits("MainWindow"))
                pMain = pWidget;
    }
    QString strFile;
    // The direct connection runs the dialog before invokeMethod returns, so strFile is already
    // filled. invokeMethod gives false when no method fits this name and these argument types, and
    // then the plain dialog below opens. A cancelled dialog still counts as a successful call: the
    // empty name is returned and no second dialog appears.
    if (pMain != nullptr &&
        QMetaObject::invokeMethod(pMain, "GetSaveFileNameRemembered", Qt::DirectConnection,
                                  Q_RETURN_ARG(QString, strFile), Q_ARG(QWidget*, qobject_cast<QWidget*>(pMain)),
                                  Q_ARG(QString, strCaption), Q_ARG(QString, strFilter), Q_ARG(QString, strProposed),
                                  Q_ARG(int, 0), Q_ARG(QString*, nullptr)))
        return strFile;
    return QFileDialog::getSaveFileName(nullptr, strCaption, strProposed, strFilter);
}
} // namespace

std::string CFan::GetCurveSourceDumpPath()
{
    return QDir(QDir::tempPath()).filePath("wizard_help.cpp").toStdString();
}

void CFan::InternalUse()
{
    const std::string strProposed = GetCurveSourceDumpPath();
    // Without an application object or in a batch run nobody can answer a dialog, so the proposed
    // path is used directly and a file of that name is overwritten.
    if (g_pSysApp == nullptr || g_pSysApp->IsBatchMode())
    {
        if (WriteCurveSourceDump(strProposed))
            EyePrintf(g_pSysApp, "<note>Wind curve source written to %s\n", strProposed.c_str());
        return;
    }
    const QString strFile = AskCurveSourceDumpFile(QString::fromStdString(strProposed));
    // The result is not needed here, because a failed open has already printed its error.
    if (!strFile.isEmpty())
        WriteCurveSourceDump(strFile.toStdString());
}

bool CFan::WriteCurveSourceDump(const std::string& strPath)
{
    // Opening for writing empties an existing file, so each dump replaces the one before it.
    FILE* pFile = std::fopen(strPath.c_str(), "w");
    if (pFile == nullptr)
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL]Couldn't open CFan::InternalUse( ) file.\n");
        return false;
    }
    std::fprintf(pFile, "////////// BRANCHES /////////////\n");
    // Index 0 is the shared group and 1 to 4 are the levels. The array and member names are passed
    // as text, so renaming a record field in the class means changing these strings too.
    for (int i = 0; i < 5; ++i)
    {
        const SVfxBranchRecord& r = m_asVfxBranches[i];
        WriteCurveSource(pFile, "m_asVfxBranches", i, "m_pBend", r.m_pBend);
        WriteCurveSource(pFile, "m_asVfxBranches", i, "m_pFrequency", r.m_pFrequency);
        WriteCurveSource(pFile, "m_asVfxBranches", i, "m_pTurbulence", r.m_pTurbulence);
        WriteCurveSource(pFile, "m_asVfxBranches", i, "m_pFlexibility", r.m_pFlexibility);
        WriteValueSource(pFile, "m_asVfxBranches", i, "m_pIndependence", r.m_pIndependence);
    }
    std::fprintf(pFile, "////////// LEAVES /////////////\n");
    for (int j = 0; j < 2; ++j)
    {
        const SVfxLeafGroupRecord& r = m_asVfxLeafGroups[j];
        WriteCurveSource(pFile, "m_asVfxLeafGroups", j, "m_pBend", r.m_pBend);
        WriteCurveSource(pFile, "m_asVfxLeafGroups", j, "m_pTurbulenceFrequency", r.m_pTurbulenceFrequency);
        WriteCurveSource(pFile, "m_asVfxLeafGroups", j, "m_pTurbulence", r.m_pTurbulence);
        WriteValueSource(pFile, "m_asVfxLeafGroups", j, "m_pTurbulenceIndependence", r.m_pTurbulenceIndependence);
        WriteCurveSource(pFile, "m_asVfxLeafGroups", j, "m_pFlutterFrequency", r.m_pFlutterFrequency);
        WriteCurveSource(pFile, "m_asVfxLeafGroups", j, "m_pFlutter", r.m_pFlutter);
    }
    std::fprintf(pFile, "////////// FRONDS /////////////\n");
    // There is a single frond group, hence the fixed index 0 in place of a loop.
    const SVfxFrondGroupRecord& r = m_asVfxFrondGroups[0];
    WriteCurveSource(pFile, "m_asVfxFrondGroups", 0, "m_pBend", r.m_pBend);
    WriteCurveSource(pFile, "m_asVfxFrondGroups", 0, "m_pTurbulenceFrequency", r.m_pTurbulenceFrequency);
    WriteCurveSource(pFile, "m_asVfxFrondGroups", 0, "m_pTurbulence", r.m_pTurbulence);
    WriteValueSource(pFile, "m_asVfxFrondGroups", 0, "m_pTurbulenceIndependence", r.m_pTurbulenceIndependence);
    WriteValueSource(pFile, "m_asVfxFrondGroups", 0, "m_pTurbulenceFlexibility", r.m_pTurbulenceFlexibility);
    std::fclose(pFile);
    return true;
}

std::string CFan::GetWindDocsUrl(int nMode)
{
    // The pages ship with the program, below its data folder; no address outside the machine.
    static const char* const c_aszPages[] = {"visual_effects_wind.html", "games_wind.html", "legacy_wind.html",
                                             "vertex_color_wind.html"};
    // The range must match the table above, whose order is that of EMode: 0 visual effects, 1
    // games, 2 legacy, 3 Lumberyard.
    if (nMode < 0 || nMode > 3)
        return std::string();
    const std::string strFolder = g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".");
    return "file://" + strFolder + "/../app_data/Documentation/" + c_aszPages[nMode];
}
