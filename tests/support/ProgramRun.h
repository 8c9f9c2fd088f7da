#pragma once
// Runs the program the way a user's shell does in the command-line tests: on Qt's off-screen platform
// (no window shows; an export's OpenGL context still uses the display the tests run under), with a
// settings folder of its own below the work folder, waiting a bounded time for its end.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

struct SProgramRun
{
    // The exit status of a normal end; -1 when the program crashed, did not start or was killed after
    // the time limit.
    int nExitCode = -1;
    // Its standard output (and standard error, when asked to merge them).
    std::string strOutput;
};

struct SProgramRunOptions
{
    // The program to start; empty for grovix beside the test program.
    QString strProgram;
    int nTimeoutMs = 240000;
    bool bMergeErrors = false;
    // Further changes to the environment.
    std::function<void(QProcessEnvironment&)> fnEnvironment;
};

SProgramRun RunProgramOffscreen(const QStringList& astrArguments, const QString& strWorkFolder,
                                const SProgramRunOptions& sOptions = {});

// One command-line export of a shipped sample with the default options ("<sample> <option> <file>",
// the option "-export" or "-export_game"), run once per test process in a folder of its own and shared
// by the tests that read its files; they must leave the files as they are. It computes on one thread
// (OMP_NUM_THREADS=1), so it is also the reference that exports at other thread counts are compared
// with.
struct SSharedExport
{
    SProgramRun sRun;
    // The exported file; its companions (material and texture files) lie beside it.
    QString strFile;
};
const SSharedExport& SharedSampleExport(const QString& strSample, const QString& strOption,
                                        const QString& strFileName);

// A shipped sample model beside the program, by file name ("Broadleaf.gxm").
QString SampleModelPath(const QString& strName);
