#include "app/CommandLine.h"
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <iostream>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(true);
    const QString strStartFolder = QDir::currentPath();
    QStringList astrArguments;
    for (int i = 1; i < argc; ++i)
        astrArguments << QString::fromLocal8Bit(argv[i]);

    const SCommandLine sLine =
        ParseCommandLine(QString::fromLocal8Bit(argc > 0 ? argv[0] : "grovix"), astrArguments, strStartFolder);
    (void)sLine; // the main window and batch jobs take it from here

    std::fflush(stdout);
    std::fflush(stderr);
    return 0;
}
