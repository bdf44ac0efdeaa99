/*
 * Builds a small HUD world for tests: a canvas that records text instead of drawing it, a null
 * client and viewport, a player controller with its HUD, and two texture atlases of made-up
 * regions. The fixture's constructor links these together and puts the engine and both atlases
 * into globals; its destructor puts the old values back. Text has fixed measures, 8 units a
 * character and 10 a line, so a test can work out expected positions by hand. Printed and measured
 * strings collect in the canvas's lists for the test to read.
 */
#include "tests/game/hud/HudFixture.h"

#include <cstdarg>
#include <cstring>

#include "engine/XnGlobalTempObjects.h"
#include "game/XnKvReplicationInfo.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"

IMPLEMENT_CLASS(UHudTestCanvas)
IMPLEMENT_CLASS(UHudTestInput)

namespace
{
std::string Format(const char* Fmt, va_list Args)
{
    char Text[1024];
    appVsnprintf(Text, sizeof(Text), Fmt, Args);
    return Text;
}

// Stores the new region's index in the atlas field that HUD code looks it up by.
void AddRegion(UKvTexturesManager* Atlas, BYTE& Field, FLOAT X, FLOAT Y, FLOAT W, FLOAT H)
{
    Field = AddAtlasRegion(Atlas, X, Y, W, H);
}
} // namespace

BYTE AddAtlasRegion(UKvTexturesManager* Atlas, FLOAT X, FLOAT Y, FLOAT W, FLOAT H)
{
    // Taken before the append, so it is the new region's own position. A byte holds it, which
    // limits an atlas to 256 distinct indices.
    const BYTE Index = (BYTE)Atlas->Regions.Num();
    FSTextureInfo& Region = *new (Atlas->Regions) FSTextureInfo();
    Region.OriginX = X;
    Region.OriginY = Y;
    Region.Width = W;
    Region.Height = H;
    return Index;
}

INT UHudTestCanvas::_DrawString(UFont*, INT X, INT Y, const char* Text, FPlane Color, UBOOL, UBOOL, INT)
{
    // Style 0 leaves no record, yet the width is still returned.
    if (Style != 0)
        Printed.push_back({Text, (FLOAT)X, (FLOAT)Y, OriginX, OriginY, FColor(Color), 0, 0});
    return 8 * (INT)std::strlen(Text);
}

// Rounds up to whole lines: with ClipX 80, ten characters fit, so 25 characters give (25 + 9) / 10
// = 3. Empty text still counts as one line, and a ClipX under 8 still fits one character.
INT UHudTestCanvas::LinesOf(const char* Text) const
{
    const INT PerLine = std::max(1, (INT)(ClipX / 8.0f));
    return std::max(1, ((INT)std::strlen(Text) + PerLine - 1) / PerLine);
}

void UHudTestCanvas::WrappedStrLenf(UFont*, INT& XL, INT& YL, const char* Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    const std::string Text = Format(Fmt, Args);
    va_end(Args);
    Measured.push_back(Text);
    XL = std::min(8 * (INT)Text.size(), (INT)ClipX);
    YL = 10 * LinesOf(Text.c_str());
    // Measuring moves the pen down too, so text printed next starts below the measured block
    // unless PosY is set again.
    PosY += (FLOAT)YL;
}

void UHudTestCanvas::WrappedPrintf(UFont*, UBOOL bInCenter, const char* Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    const std::string Text = Format(Fmt, Args);
    va_end(Args);
    Printed.push_back({Text, PosX, PosY, OriginX, OriginY, DrawColor, bInCenter, 1});
    const INT Lines = LinesOf(Text.c_str());
    // The top of the last line, not its bottom: three lines from PosY 50 give 70 here, and PosY
    // ends at 80.
    LastLineY = PosY + 10.0f * (FLOAT)(Lines - 1);
    LastLineEndX = (FLOAT)std::min(8 * (INT)Text.size(), (INT)ClipX);
    PosY += 10.0f * (FLOAT)Lines;
}

FHudFixture::FHudFixture(INT SizeX, INT SizeY)
{
    // Class defaults are shared by all fixtures, so this runs once per process, and before the
    // first Spawn, whose actors take their Role from them.
    static const UBOOL Events = [] {
        for (UClass* Class : {AKvPlayerController::StaticClass(), AKvHUD::StaticClass(), AKvTalvern::StaticClass(),
                              AKvGameReplicationInfo::StaticClass()})
        {
            AddLevelEvents(Class);
            ((AActor*)Class->GetDefaultObject())->Role = ROLE_Authority;
        }
        return 1;
    }();
    (void)Events;
    if (!GGlobalTempObjects)
        GGlobalTempObjects = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());
    // Saved before the assignments below replace them; the destructor needs the earlier values.
    SavedEngine = g_pEngine;
    SavedHudAtlas = GHudTextures;
    SavedTrainingAtlas = GTrainingTextures;
    Engine = ConstructObject<UNullEngine>(UNullEngine::StaticClass(), Package);
    Client = NewBareObject<UNullClient>("HudClient");
    Viewport = NewBareObject<UNullViewport>("HudViewport");
    Viewport->SizeX = SizeX;
    Viewport->SizeY = SizeY;
    Viewport->RI = &RI;
    Canvas = ConstructObject<UHudTestCanvas>(UHudTestCanvas::StaticClass(), Package);
    Canvas->Viewport = Viewport;
    Canvas->SizeX = SizeX;
    Canvas->SizeY = SizeY;
    // Any value but 0 makes _DrawString record its text.
    Canvas->Style = 5;
    Viewport->Canvas = Canvas;
    Client->Viewports.AddItem(Viewport);
    Engine->Client = Client;
    g_pEngine = Engine;
    Input = NewBareObject<UHudTestInput>("HudInput");
    Viewport->Input = Input;

    Player = Spawn<AKvPlayerController>();
    Player->Player = Viewport;
    Viewport->Actor = Player;
    HUD = Spawn<AKvHUD>();
    HUD->PlayerOwner = Player;
    HUD->m_pPlayerController = Player;
    Player->PlayerHUD = HUD;
    Font = ConstructObject<UFont>(UFont::StaticClass(), Package);
    // One font serves both sizes, since the canvas ignores the font when it measures.
    HUD->m_pSmallFont = HUD->m_pLargeFont = Font;
    HUD->m_fStretchX = HUD->m_fStretchY = 1.0f;
    HUD->m_iMaxMessageLines = 4;
    HUD->m_HudColor = FColor(200, 200, 200, 255);
    HUD->m_MessageColor = FColor(255, 255, 255, 220);

    // The HUD atlas: the message box's frame pieces (corners 8 x 6, edges
    // 4 wide, side 3 wide) on a 128 x 128 texture.
    HudAtlas = ConstructObject<UKvHudTextures>(UKvHudTextures::StaticClass(), Package);
    HudAtlas->Texture = ConstructObject<UTexture>(UTexture::StaticClass(), Package);
    HudAtlas->Texture->USize = HudAtlas->Texture->VSize = 128;
    AddRegion(HudAtlas, HudAtlas->CornerUp, 0, 0, 8, 6);
    AddRegion(HudAtlas, HudAtlas->TileUp, 8, 0, 4, 5);
    AddRegion(HudAtlas, HudAtlas->CornerDown, 0, 8, 8, 6);
    AddRegion(HudAtlas, HudAtlas->TileDown, 8, 8, 4, 5);
    AddRegion(HudAtlas, HudAtlas->TileSide, 16, 0, 3, 4);
    AddRegion(HudAtlas, HudAtlas->TileCenter, 20, 0, 4, 4);
    GHudTextures = HudAtlas;

    // The training atlas: a 250 x 130 picture, 8 x 8 marks and arrows.
    TrainingAtlas = ConstructObject<UKvTrainingTextures>(UKvTrainingTextures::StaticClass(), Package);
    TrainingAtlas->Texture = ConstructObject<UTexture>(UTexture::StaticClass(), Package);
    TrainingAtlas->Texture->USize = TrainingAtlas->Texture->VSize = 256;
    UKvTrainingTextures* T = TrainingAtlas;
    AddRegion(T, T->ControllerPicture, 0, 0, 250, 130);
    FLOAT X = 0;
    for (BYTE* Mark : {&T->Key200Mark, &T->Key201Mark, &T->Key202Mark, &T->Key203Mark, &T->Key204Mark,
                       &T->Key205Mark, &T->Key212Mark, &T->Key214Mark, &T->ClearMark, &T->ZuluMark, &T->RoseUpMark,
                       &T->RoseDownMark, &T->RoseLeftMark, &T->RoseRightMark, &T->ArrowLeft, &T->ArrowRight,
                       &T->ArrowUp, &T->ArrowDown})
    {
        // The 18 marks sit side by side in a row below the picture, which ends at 130. The last
        // starts at X 136 and ends at 144, within the 256 texture.
        AddRegion(T, *Mark, X, 140, 8, 8);
        X += 8;
    }
    AddRegion(T, T->PromptLead, 0, 160, 20, 10);
    GTrainingTextures = TrainingAtlas;
}

FHudFixture::~FHudFixture()
{
    g_pEngine = SavedEngine;
    GHudTextures = SavedHudAtlas;
    GTrainingTextures = SavedTrainingAtlas;
    // The viewport is unlinked from the client and the controller, so neither still points to it
    // when they are torn down.
    Client->Viewports.Empty();
    Player->Player = nullptr;
}

// Appends straight to the HUD's array, and fields not set here stay zero. The reference points
// into that array, so another append may move the message and leave it dangling.
FHudMessage& FHudFixture::AddMessage(const char* Text, FLOAT LifeTime, BYTE bPersistent)
{
    FHudMessage& Message = HUD->m_aMessages(HUD->m_aMessages.AddZeroed());
    Message.Text = Text;
    Message.fLifeTime = LifeTime;
    Message.bPersistent = bPersistent;
    return Message;
}

FChatter& FHudFixture::AddChatter(const char* Name, const char* Text, FLOAT LifeTime)
{
    FChatter& Chatter = HUD->m_aChatters(HUD->m_aChatters.AddZeroed());
    Chatter.Name = Name;
    Chatter.Text = Text;
    Chatter.fLifeTime = LifeTime;
    return Chatter;
}

// Copies the texts in array order, so a result taken earlier keeps its contents when the HUD later
// drops messages.
std::vector<std::string> FHudFixture::Messages() const
{
    std::vector<std::string> Out;
    for (INT i = 0; i < HUD->m_aMessages.Num(); i++)
        Out.push_back(*HUD->m_aMessages(i).Text);
    return Out;
}

// Each palette entry carries its own index in red, so a test can tell which entry was used; past
// 256 entries the values repeat. Capacity reserves room apart from the count: 16 colors with
// capacity 256 leave 240 free slots.
UTexture* MakeTraceTexture(UObject* Outer, INT Colors, INT Capacity)
{
    UTexture* Texture = ConstructObject<UTexture>(UTexture::StaticClass(), Outer);
    Texture->USize = 64;
    Texture->VSize = 16;
    Texture->Palette = ConstructObject<UPalette>(UPalette::StaticClass(), Outer);
    TArray<FColor>& C = Texture->Palette->Colors;
    C.Empty(Capacity);
    for (INT i = 0; i < Colors; i++)
        C.AddItem(FColor((BYTE)i, 0, 0, 255));
    return Texture;
}
