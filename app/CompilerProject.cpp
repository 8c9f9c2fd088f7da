/*
 * Writes the compiler's project as XML, derives the names that go into it from a model path, and
 * deletes a folder tree. The functions share no state; CompilerProjectNames yields strings in the
 * form that the atlas and tree fields of SCompilerProject take. BuildCompilerProject does not
 * check its input: apart from XML escaping and a "*" before the two paths, the fields are written
 * as given.
 */
#include "app/CompilerProject.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>

namespace
{
void WriteProperty(QXmlStreamWriter& cXml, const QString& strName, const QString& strValue)
{
    // The attributes must follow at once, because the writer adds them to the element just begun;
    // an empty element needs no end call.
    cXml.writeEmptyElement("Property");
    cXml.writeAttribute("Name", strName);
    cXml.writeAttribute("Value", strValue);
}
} // namespace

QByteArray BuildCompilerProject(const SCompilerProject& s)
{
    QByteArray aText;
    QXmlStreamWriter cXml(&aText);
    cXml.setAutoFormatting(false);
    cXml.writeStartDocument("1.0");
    cXml.writeStartElement("GrovixCompiler");
    cXml.writeAttribute("VersionMajor", "6");
    cXml.writeAttribute("VersionMinor", "3");
    cXml.writeStartElement("General");
    WriteProperty(cXml, "General:Output directory", "*" + s.m_strOutputFolder);
    cXml.writeEndElement();
    cXml.writeStartElement("Textures");
    WriteProperty(cXml, "Default:File type", "9");
    cXml.writeEndElement();
    cXml.writeStartElement("Compile");
    WriteProperty(cXml, "Platforms:DirectX 9", "false");
    WriteProperty(cXml, "Effects:Flip texcoords", "true");
    WriteProperty(cXml, "Effects:Enable wind", "true");
    WriteProperty(cXml, "Shader Types:3D", "false");
    WriteProperty(cXml, "Shader Types:Billboard", "false");
    WriteProperty(cXml, "Shader Compilation:Material merging", "6");
    cXml.writeEndElement();
    cXml.writeStartElement("Atlases");
    cXml.writeAttribute("Count", "1");
    cXml.writeStartElement("Atlas");
    cXml.writeAttribute("Name", s.m_strAtlasName);
    WriteProperty(cXml, "Layout:Billboards:Atlas size", QString::number(s.m_nAtlasSize));
    cXml.writeStartElement("Trees");
    cXml.writeAttribute("Count", "1");
    cXml.writeStartElement("Tree");
    cXml.writeAttribute("Name", s.m_strTreeName);
    WriteProperty(cXml, "Tree:Filename", "*" + s.m_strTreeFile);
    WriteProperty(cXml, "Billboards:Number", QString::number(s.m_nBillboards));
    if (s.m_bHorizontalBillboard)
    {
        WriteProperty(cXml, "Billboards:Horizontal:Include", "true");
        WriteProperty(cXml, "Billboards:Horizontal:Height", "0.5");
    }
    // Closes the elements still open here, from Tree out to GrovixCompiler, so they need no
    // writeEndElement of their own.
    cXml.writeEndDocument();
    // The writer ends the document with a line break; the project is one line.
    while (aText.endsWith('\n'))
        aText.chop(1);
    return aText;
}

void CompilerProjectNames(const QString& strModelPath, QString& rstrAtlas, QString& rstrTree,
                          QString& rstrPath)
{
    rstrPath = strModelPath;
    rstrPath.replace('\\', '/');
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and takes the whole text.
    // "C:\trees\oak.v2.gxm" gives the path "C:/trees/oak.v2.gxm", the atlas "oak_Atlas" and the
    // tree "oak.v2".
    const QString strFile = rstrPath.mid(rstrPath.lastIndexOf('/') + 1);
    rstrAtlas = strFile.left(strFile.indexOf('.') < 0 ? strFile.size() : strFile.indexOf('.')) + "_Atlas";
    const int nDot = strFile.lastIndexOf('.');
    rstrTree = nDot < 0 ? strFile : strFile.left(nDot);
}

void RemoveFolderRecursively(const QString& strFolder)
{
    QDir cFolder(strFolder);
    if (!cFolder.exists())
        return;
    // Hidden and system entries are listed too, because one left behind would keep rmdir from
    // removing the folder.
    const QFileInfoList aEntries = cFolder.entryInfoList(
        QDir::Files | QDir::AllDirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::DirsFirst);
    for (const QFileInfo& cEntry : aEntries)
    {
        // isDir follows links, so the second test is what keeps the recursion out of a linked
        // folder, whose content lies elsewhere.
        if (cEntry.isDir() && !cEntry.isSymLink())
            RemoveFolderRecursively(cEntry.absoluteFilePath());
        else
            QFile::remove(cEntry.absoluteFilePath());
    }
    cFolder.rmdir(cFolder.absolutePath());
}
