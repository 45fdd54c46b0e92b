#pragma once

class TfrxResources;

// Puts the report engine's built-in Russian texts (preview window, zoom
// modes, error list) into the table, as the engine does when it starts.
void LoadEngineTexts(TfrxResources& table);
