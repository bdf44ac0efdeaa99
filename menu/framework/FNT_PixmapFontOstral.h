// The pixmap font read from a ".mft" file through the engine's file manager.
#pragma once

#include "menu/framework/FNT_Font.h"

class FNT_CPixmapFontOstral : public FNT_CPixmapFont
{
public:
    // Reads directory + name + ".mft". False when the file is missing, cannot
    // be read, or holds less coverage than its texture size asks.
    bool Load(const char* directory, const char* name) override;
    // Drawing through the engine canvas is not built yet: nothing is drawn.
    void DrawString(const char*, int, int, float, unsigned int, bool, bool, bool, int) const override {}
};
