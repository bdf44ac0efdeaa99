// The disc's HUD pieces for the HUD picture tests.
#pragma once

class UKvHudTextures;

// The disc's HUD fonts, their pages' blends as loading gives them, and the
// HUD atlas texture, each made once.
void LoadDiscHudFontsAndAtlas();
// The HUD atlas as the engine makes it from the disc: the disc's texture and
// its region table with the message box's pieces.
UKvHudTextures* MakeDiscHudAtlas();
