#pragma once
#include <string>

class QFontMetrics;
class QString;

// Stored asset paths are relative to a base folder (the model's folder, ending in a separator, or the
// application folder when no model is open). A stored path that starts with "*" is absolute as it stands.

// The absolute path of a stored path: "*" + path gives the path itself; a path holding ":" (a drive or a
// scheme) or starting with "//" (a network path) is returned unchanged; any other is appended to the base
// folder and normalised ("." and ".." parts and doubled separators removed).
std::string MakeAbsolutePath(const std::string& strPath, const std::string& strBaseFolder);

// The path relative to the base folder; an empty path stays empty.
std::string MakeRelativePath(const std::string& strPath, const std::string& strBaseFolder);

// Shortens a text that is wider than nMaxWidth pixels by replacing characters in its middle with "...".
// Returns the text unchanged when it fits or when no shortened form fits.
QString ElideTextMiddle(const QString& strText, int nMaxWidth, const QFontMetrics& cMetrics);
