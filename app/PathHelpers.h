#pragma once
#include <string>

class QFontMetrics;
class QString;

// Stored asset paths are relative to a base folder (the model's folder, ending in a separator, or the
// application folder when no model is open). Their way back is MakeAbsolutePath (model/file/TreeDocument.h).

// The path relative to the base folder; an empty path stays empty.
std::string MakeRelativePath(const std::string& strPath, const std::string& strBaseFolder);

// Shortens a text that is wider than nMaxWidth pixels by replacing characters in its middle with "...".
// Returns the text unchanged when it fits or when no shortened form fits.
QString ElideTextMiddle(const QString& strText, int nMaxWidth, const QFontMetrics& cMetrics);
