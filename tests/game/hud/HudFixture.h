// The HUD's surroundings: a level with the HUD and its player controller,
// an engine whose client's first viewport draws into a recording canvas
// (texts 8 units a character, wrapped lines 10 units high) and a recording
// render interface, a HUD atlas and a training atlas of known regions, and
// an input whose bindings the test sets.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/hud/XnKvHUD.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/OrthoRecorder.h"

class UFont;
class UTexture;

// One text the canvas printed (Style not 0) or measured.
struct FHudText
{
    std::string Text;
    FLOAT X, Y; // the pen (or the position given), from the origin
    FLOAT OriginX, OriginY;
    FColor Color;
    UBOOL bCenter;
    UBOOL bWrapped;
};

class UHudTestCanvas : public UCanvas
{
    DECLARE_CLASS(UHudTestCanvas, UCanvas, 0, Engine)
public:
    std::vector<FHudText> Printed;
    std::vector<std::string> Measured;
    UHudTestCanvas() {}
    INT _DrawString(UFont*, INT X, INT Y, const char* Text, FPlane Color, UBOOL, UBOOL, INT) override;
    void WrappedStrLenf(UFont*, INT& XL, INT& YL, const char* Fmt, ...) override;
    void WrappedPrintf(UFont*, UBOOL bInCenter, const char* Fmt, ...) override;
    // Wrapped text: as many 10-unit lines as the clip width needs.
    INT LinesOf(const char* Text) const;
};

class UHudTestInput : public UInput
{
    DECLARE_CLASS(UHudTestInput, UInput, 0, Engine)
public:
    std::map<std::string, INT> Bound;
    UHudTestInput() {}
    INT GetKey(const char* Command, UBOOL) override
    {
        auto It = Bound.find(Command);
        return It == Bound.end() ? 0 : It->second;
    }
};

struct FHudFixture : FLevelFixture
{
    UNullEngine* Engine;
    UNullClient* Client;
    UNullViewport* Viewport;
    UHudTestCanvas* Canvas;
    UHudTestInput* Input;
    FOrthoRecorder RI;
    AKvPlayerController* Player;
    AKvHUD* HUD;
    UFont* Font;
    UKvHudTextures* HudAtlas;
    UKvTrainingTextures* TrainingAtlas;
    UEngine* SavedEngine;
    UKvHudTextures* SavedHudAtlas;
    UKvTrainingTextures* SavedTrainingAtlas;

    explicit FHudFixture(INT SizeX = 640, INT SizeY = 480);
    ~FHudFixture();

    // A message or chatter appended as script appends them.
    FHudMessage& AddMessage(const char* Text, FLOAT LifeTime, BYTE bPersistent = 0);
    FChatter& AddChatter(const char* Name, const char* Text, FLOAT LifeTime);
    // The texts of the queue, bottom line first.
    std::vector<std::string> Messages() const;
};

// A region at texels (X, Y) of size W x H appended to the atlas; its index.
BYTE AddAtlasRegion(UKvTexturesManager* Atlas, FLOAT X, FLOAT Y, FLOAT W, FLOAT H);

// A palettised texture of Colors entries (entry i holds (i, 0, 0)), its
// palette's capacity Capacity.
UTexture* MakeTraceTexture(UObject* Outer, INT Colors, INT Capacity);
