#pragma once
#include <string>

class QFontMetrics;
class QString;

// Shortens a text that is wider than nMaxWidth pixels by replacing characters in its middle with "...".
// Returns the text unchanged when it fits or when no shortened form fits.
QString ElideTextMiddle(const QString& strText, int nMaxWidth, const QFontMetrics& cMetrics);
