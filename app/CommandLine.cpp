/*
 * Turns the program's arguments into an SCommandLine and picks the model file to open.
 * ParseCommandLine walks the list once, takes an option's value from the next argument, and stops
 * at the first option error or "-h". The model and the options file go through ResolveExisting,
 * which yields an empty string for a missing relative file; the export target and the test folder
 * go through ResolveTarget, which does not require the path to exist. ModelToOpen relies on that
 * empty string to fall back to the name as given.
 */
#include "app/CommandLine.h"
#include <QDir>
#include <QFileInfo>

namespace
{
// A relative path joined to the start folder and canonicalised: empty when no such file exists.
QString ResolveExisting(const QString& strPath, const QString& strStartFolder)
{
    // An absolute path comes back unchanged even when nothing exists there; the check for
    // existence applies to relative paths.
    if (!QFileInfo(strPath).isRelative())
        return strPath;
    return QFileInfo(strStartFolder + "/" + strPath).canonicalFilePath();
}

// A relative path joined to the start folder; the file need not exist.
QString ResolveTarget(const QString& strPath, const QString& strStartFolder)
{
    if (!QFileInfo(strPath).isRelative())
        return strPath;
    return strStartFolder + "/" + strPath;
}
} // namespace

void PrintUsage(const QString& strProgram, FILE* pOut)
{
    const QByteArray program = strProgram.toLocal8Bit();
    std::fprintf(pOut, "\nGrovix Vurudiz by Orv, Inc.\n\n");
    std::fprintf(pOut, "usage: %s [options]\n\n", program.constData());
    std::fprintf(pOut, "options:\n");
    std::fprintf(pOut, "   yourfilehere.gxm     - filename of .gxm tree file to open.\n");
    std::fprintf(pOut, "  -export file          - export the loaded gxm file to the specified mesh file (fbx, obj, "
                       "abc, usd, or xml)\n");
    std::fprintf(pOut, "  -export_game file     - export the loaded gxm file to the specified game format (fbx, "
                       "obj, gx, gxsdk, or xml)\n");
    std::fprintf(pOut, "  -export_options file  - set options for exporting using the indicated ini file\n");
    std::fprintf(pOut, "  -h                    - this help message.\n\n");
    std::fflush(pOut);
}

SCommandLine ParseCommandLine(const QString& strProgram, const QStringList& astrArguments,
                              const QString& strStartFolder, FILE* pOut)
{
    SCommandLine sLine;
    // Records an option error; the caller then leaves the loop. bClearsInteractive is true for the
    // options that turn the interactive run off when they succeed; for the others the flag keeps
    // its value so far.
    auto fail = [&](const char* pMessage, bool bClearsInteractive) {
        std::fprintf(pOut, "%s", pMessage);
        std::fflush(pOut);
        sLine.m_bGoOn = false;
        sLine.m_bOptionError = true;
        if (bClearsInteractive)
            sLine.m_bInteractive = false;
    };

    for (int i = 0; i < astrArguments.size() && sLine.m_bGoOn; ++i)
    {
        const QString& strArg = astrArguments[i];
        const bool bHasValue = i + 1 < astrArguments.size();
        if (strArg.isEmpty())
            continue;
        if (strArg == "-h")
        {
            PrintUsage(strProgram, pOut);
            // Ends the loop without setting m_bOptionError, so later arguments are not read.
            sLine.m_bGoOn = false;
        }
        else if (strArg == "-export" || strArg == "-export_game")
        {
            if (!bHasValue)
            {
                fail("<grovix error> Option '-export' must be followed by a filename.\n", true);
                break;
            }
            // ++i consumes the value, so the loop does not read it again as an option or a model
            // name. A repeated option replaces the earlier target.
            sLine.m_strExportTarget = ResolveTarget(astrArguments[++i], strStartFolder);
            // Once set, the flag stays: "-export_game a.gx -export b.fbx" leaves b.fbx as the
            // target with m_bGameExport true.
            sLine.m_bGameExport = sLine.m_bGameExport || strArg == "-export_game";
            sLine.m_bInteractive = false;
            sLine.m_bShowStartDialog = false;
        }
        else if (strArg == "-export_options")
        {
            if (!bHasValue)
            {
                fail("<grovix error> Option '-export_options' must be followed by a filename.\n", false);
                break;
            }
            sLine.m_strOptionsFile = ResolveExisting(astrArguments[++i], strStartFolder);
        }
        else if (strArg == "-test")
        {
            if (!bHasValue)
            {
                fail("<grovix error> Option '-test' must be followed by a directory path.\n", true);
                break;
            }
            sLine.m_strTestFolder = ResolveTarget(astrArguments[++i], strStartFolder);
            sLine.m_bInteractive = false;
            sLine.m_bShowStartDialog = false;
        }
        else if (strArg == "-test_version")
        {
            if (!bHasValue)
            {
                fail("<grovix error> Option '-test_version' must be followed by a version number.\n", false);
                break;
            }
            bool bOk = false;
            const int nVersion = astrArguments[++i].toInt(&bOk, 10);
            // Text that is no whole decimal number, such as "7x", gives 0, which differs from the
            // -1 that stands when the option is absent.
            sLine.m_nTestVersion = bOk ? nVersion : 0;
        }
        else if (strArg.startsWith('-'))
        {
            // unknown options are ignored
        }
        else
        {
            sLine.m_strModelArgument = strArg;
            sLine.m_strModelFile = ResolveExisting(strArg, strStartFolder);
            sLine.m_bShowStartDialog = false;
        }
    }
    return sLine;
}

QString ModelToOpen(const SCommandLine& sLine, const QString& strStartFolder)
{
    // With start folder "/work" and an argument "oak.gxm" that names no file, m_strModelFile is
    // empty and the result is "/work/oak.gxm".
    if (sLine.m_strModelFile.isEmpty() && !sLine.m_strModelArgument.isEmpty())
        return ResolveTarget(sLine.m_strModelArgument, strStartFolder);
    return sLine.m_strModelFile;
}
