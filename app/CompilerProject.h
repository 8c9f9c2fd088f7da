#pragma once
#include <QByteArray>
#include <QString>

// What the runtime compiler's project file names for one tree.
struct SCompilerProject
{
    QString m_strOutputFolder; // ends with "/"
    QString m_strAtlasName;
    int m_nAtlasSize = 0;
    QString m_strTreeName;
    QString m_strTreeFile; // forward slashes
    int m_nBillboards = 0;
    bool m_bHorizontalBillboard = false;
};

// The project file ("temp.gxc"), on one line. It is written by an XML writer, so that quotes,
// ampersands and angle brackets in a name or path are escaped and cannot end an attribute.
QByteArray BuildCompilerProject(const SCompilerProject& sProject);

// The names the project uses for a model file: the atlas (base name up to the first "." + "_Atlas"),
// the tree (file name cut before its last ".") and the path with forward slashes.
void CompilerProjectNames(const QString& strModelPath, QString& rstrAtlas, QString& rstrTree,
                          QString& rstrPath);

// Removes a folder with everything in it; failures are ignored.
void RemoveFolderRecursively(const QString& strFolder);
