// Loading the text table from the resource library, and unloading the library at shutdown.
#pragma once

// Loads "ZRTLauncherRes.dll" and fills g_textTable from its TEXT resource 5002. Returns false,
// with the table untouched, when the library or a non-empty resource cannot be had; the library
// stays loaded whenever it loaded, for the splash bitmap and for UnloadResourceLibrary.
bool LoadTextTable();

// Frees the resource library; harmless when it was never loaded.
void UnloadResourceLibrary();
