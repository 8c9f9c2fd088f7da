#pragma once
#include <QString>
#include <QStringList>
#include <cstdio>

// What the command line asks for. Option errors and "-h" clear m_bGoOn: then no window is built.
struct SCommandLine
{
    QString m_strModelFile;
    QString m_strModelArgument; // the model file as given, before it was resolved
    QString m_strExportTarget;
    QString m_strOptionsFile;
    QString m_strTestFolder;
    int m_nTestVersion = -1;
    bool m_bGameExport = false;
    bool m_bGoOn = true;
    bool m_bOptionError = false; // go on was cleared by an option error, not by "-h"
    bool m_bInteractive = true;
    bool m_bShowStartDialog = true;
};

// Reads the arguments after the program name, left to right; relative paths are resolved against
// the start folder. Usage and option errors are written to the given stream.
SCommandLine ParseCommandLine(const QString& strProgram, const QStringList& astrArguments,
                              const QString& strStartFolder, FILE* pOut = stdout);

// The model file the run opens: the resolved model file, or, when the name given names no file, that
// name joined to the start folder (so that the open reports it under an absolute name); empty without
// a model argument.
QString ModelToOpen(const SCommandLine& sLine, const QString& strStartFolder);

// The usage text, with the program's name in place of "%s".
void PrintUsage(const QString& strProgram, FILE* pOut = stdout);
