// The front end as the console client shows it, for picture tests: the
// front end's interaction over the sample disc's menu files, drawn on the
// console viewport (512 x 512) by the real drawer, render device and
// software rasteriser, its key entry fed from the pad stand-in through the
// pad input manager (as the engine offers the events to the interactions).
#pragma once

#include <initializer_list>

#include "tests/program/input/PadInputFixture.h"
#include "tests/ps2render/DeviceFrameFixture.h"

class UCanvas;
class UEngine;
class UKvZolvaInteractionMain;

class FFrontEndPictureTest : public FDeviceFrameTest, public FPadInputFixture
{
protected:
    UEngine* SavedEngine = nullptr;
    UCanvas* SavedCanvas = nullptr;
    UCanvas* Canvas = nullptr;
    UKvZolvaInteractionMain* Menus = nullptr;

    // The disc's menu files, pictures and font, and the localised Texts
    // beside them.
    static void PrepareMenuDisc(std::initializer_list<const char*> Texts);
    // The console viewport made the engine's first, with its canvas, and the
    // front end's interaction loaded on it.
    void LoadFrontEnd();
    // The interaction unloaded and the viewport, canvas and engine as they
    // were; the display stack and the texture cache emptied.
    void UnloadFrontEnd();
    // One frame: the pads read and their events offered to the menus' key
    // entry, then the menus' script tick.
    void Frame();
    // The display stack through the interaction's post-render, against the
    // golden picture Name.
    void ExpectPicture(const char* Name);
};
