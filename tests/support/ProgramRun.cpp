/*
 * Starts a child process with a prepared environment, blocks until it ends or time runs out, and
 * returns its status with the captured text. The shared export builds on that run: it looks up
 * sample, option and file name in a process-lifetime map and starts the program only when the key
 * is new. Later callers get a reference to the same stored result, even when that run failed.
 */
#include "support/ProgramRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>

SProgramRun RunProgramOffscreen(const QStringList& astrArguments, const QString& strWorkFolder,
                                const SProgramRunOptions& sOptions)
{
    QProcess cProcess;
    QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
    cEnvironment.insert("QT_QPA_PLATFORM", "offscreen");
    cEnvironment.insert("XDG_CONFIG_HOME", strWorkFolder + "/settings");
    // Runs after the defaults are set, so the caller's function can also replace the platform or
    // the settings folder.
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
    // Starting has its own limit of 10 seconds; the caller's limit counts only from then on. On
    // either timeout the exit code keeps its initial -1.
    if (cProcess.waitForStarted(10000) && cProcess.waitForFinished(sOptions.nTimeoutMs))
        sRun.nExitCode = cProcess.exitStatus() == QProcess::NormalExit ? cProcess.exitCode() : -1;
    else
        cProcess.kill();
    // Read on both paths, so a killed run still hands over what it had printed.
    sRun.strOutput = cProcess.readAllStandardOutput().toStdString();
    return sRun;
}

QString SampleModelPath(const QString& strName)
{
    return QCoreApplication::applicationDirPath() + "/../samples/" + strName;
}

const SSharedExport& SharedSampleExport(const QString& strSample, const QString& strOption,
                                        const QString& strFileName)
{
    // The folder lies in the test process's own temporary folder, which goes with the process.
    static QTemporaryDir s_cFolder;
    static std::map<QString, std::unique_ptr<SSharedExport>> s_mapExports;
    const QString strKey = strSample + " " + strOption + " " + strFileName;
    std::unique_ptr<SSharedExport>& rExport = s_mapExports[strKey];
    if (rExport == nullptr)
    {
        rExport = std::make_unique<SSharedExport>();
        // The lookup above has already inserted the new entry, so the size counts it: the first
        // export gets folder "1", the second "2".
        const QString strFolder = s_cFolder.filePath(QString::number(s_mapExports.size()));
        QDir().mkpath(strFolder);
        rExport->strFile = QDir(strFolder).filePath(strFileName);
        SProgramRunOptions sOptions;
        sOptions.fnEnvironment = [](QProcessEnvironment& rEnvironment)
        { rEnvironment.insert("OMP_NUM_THREADS", "1"); };
        rExport->sRun = RunProgramOffscreen({SampleModelPath(strSample), strOption, rExport->strFile},
                                            strFolder, sOptions);
    }
    return *rExport;
}
