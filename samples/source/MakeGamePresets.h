#pragma once
// The game presets of the "export_to_game_presets" folder: one option file of the game export dialog
// per game format and the wind its engine runs, written through the settings library in the dialog's
// file format.
#include <QString>

// Writes the presets into the folder; false when one could not be written.
bool WriteGamePresets(const QString& strFolder);
