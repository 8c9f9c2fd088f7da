#include "support/ProgramRun.h"

#include <QCoreApplication>
#include <QProcess>

SProgramRun RunProgramOffscreen(const QStringList& astrArguments, const QString& strWorkFolder,
                                const SProgramRunOptions& sOptions)
{
    QProcess cProcess;
    QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
    cEnvironment.insert("QT_QPA_PLATFORM", "offscreen");
    cEnvironment.insert("XDG_CONFIG_HOME", strWorkFolder + "/settings");
    if (sOptions.fnEnvironment)
        sOptions.fnEnvironment(cEnvironment);
    cProcess.setProcessEnvironment(cEnvironment);
    cProcess.setWorkingDirectory(strWorkFolder);
    if (sOptions.bMergeErrors)
        cProcess.setProcessChannelMode(QProcess::MergedChannels);
    const QString strProgram = sOptions.strProgram.isEmpty()
                                   ? QCoreApplication::applicationDirPath() + "/grovix"
                                   : sOptions.strProgram;
    cProcess.start(strProgram, astrArguments);
    SProgramRun sRun;
    if (cProcess.waitForStarted(10000) && cProcess.waitForFinished(sOptions.nTimeoutMs))
        sRun.nExitCode = cProcess.exitStatus() == QProcess::NormalExit ? cProcess.exitCode() : -1;
    else
        cProcess.kill();
    sRun.strOutput = cProcess.readAllStandardOutput().toStdString();
    return sRun;
}

QString SampleModelPath(const QString& strName)
{
    return QCoreApplication::applicationDirPath() + "/../samples/" + strName;
}
