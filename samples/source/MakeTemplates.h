#pragma once
// The generator templates shipped in the "templates" folder, written through the document API.
#include <QString>

#include <functional>

class CTreeDocument;

// Writes the templates into the folder (its sub-folders "Generators" and "Trees"); fnUse tells the
// application object which document is being written (null when done). False when one failed.
bool WriteShippedTemplates(const QString& strFolder, const std::function<void(CTreeDocument*)>& fnUse);

// Writes the two generator templates of the sketch pad ("trunk.gxt", "branch.gxt") into the folder.
bool WriteSketchTemplates(const QString& strFolder, const std::function<void(CTreeDocument*)>& fnUse);

// Writes the mesh converter's conversion templates ("convert_to_branch.gxt", "convert_to_trunk.gxt",
// "convert_in_place.gxt") into the folder.
bool WriteConversionTemplates(const QString& strFolder, const std::function<void(CTreeDocument*)>& fnUse);
