// The training box: the controller's picture in the middle of the screen
// with the keys of the lesson's commands marked on it.
#include "game/hud/XnKvHUD.h"

#include "game/pawns/XnKvPlayerController.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"

// Turns a key code into up to three marks, each an atlas region with its offset from the picture's
// top left corner. Single marks use entry 0, arrow pairs entries 1 and 2; an unknown key leaves
// all of them unused.
void GetControllerTextureInfo(BYTE Key, FControllerButtonInfo& Info)
{
    // Cleared before the texture check, so a caller finds -1 in each entry even when there is no
    // atlas.
    for (FControllerButtonInfo::FEntry& Entry : Info.Entries)
        Entry.Region = -1;
    const UKvTrainingTextures* T = GTrainingTextures;
    auto Set = [&](INT Slot, INT X, INT Y, INT Region) { Info.Entries[Slot] = {X, Y, Region}; };
    if (!T)
        return;
    switch (Key)
    {
    case 200: Set(0, 196, 75, T->Key200Mark); break;
    case 201: Set(0, 216, 56, T->Key201Mark); break;
    case 202: Set(0, 177, 56, T->Key202Mark); break;
    case 203: Set(0, 197, 36, T->Key203Mark); break;
    case 204: Set(0, 219, 91, T->Key204Mark); break;
    case 205: Set(0, 199, 108, T->Key205Mark); break;
    case 206: Set(0, 3, 2, T->ClearMark); break;
    case 207: Set(0, 245, 2, T->ZuluMark); break;
    case 208: Set(0, 93, 89, T->RoseUpMark); break;
    case 209: Set(0, 93, 115, T->RoseDownMark); break;
    case 210: Set(0, 79, 103, T->RoseLeftMark); break;
    case 211: Set(0, 105, 103, T->RoseRightMark); break;
    case 212: Set(0, 43, 100, T->Key212Mark); break;
    // Shares its region with key 212, as 215 does with 214; only the position differs.
    case 213: Set(0, 28, 84, T->Key212Mark); break;
    case 214: Set(0, 44, 47, T->Key214Mark); break;
    case 215: Set(0, 149, 89, T->Key214Mark); break;
    case 224:
        Set(1, 45, 57, T->ArrowLeft);
        Set(2, 68, 57, T->ArrowRight);
        break;
    case 225:
        Set(1, 54, 48, T->ArrowUp);
        Set(2, 54, 71, T->ArrowDown);
        break;
    case 232:
        Set(1, 150, 99, T->ArrowLeft);
        Set(2, 173, 99, T->ArrowRight);
        break;
    case 233:
        Set(1, 159, 90, T->ArrowUp);
        Set(2, 159, 113, T->ArrowDown);
        break;
    default: break;
    }
}

// Goes from the button to its command string, from that to a key, and from the key to marks; X and
// Y are the picture's corner, to which each mark's offset is added.
void AKvHUD::DrawTrainingControllerButton(BYTE Button, INT X, INT Y, UCanvas* Canvas, FCanvasUtil* Util,
                                          UFinalBlend* Blend, const FColor& Color)
{
    (void)Canvas;
    if (!m_pPlayerController || !GTrainingTextures)
        return;
    FColor Mark = Color;
    // The pulse that UpdateTimers moves replaces the caller's alpha, so the marks fade while the
    // picture keeps its own.
    Mark.A = (BYTE)(INT)m_fActionPulse;
    const FString Command = m_pPlayerController->GetKeyString(Button);
    const BYTE Key = m_pPlayerController->GetKey(Command, 1);
    FControllerButtonInfo Info;
    GetControllerTextureInfo(Key, Info);
    for (const FControllerButtonInfo::FEntry& Entry : Info.Entries)
        if (Entry.Region != -1)
            GTrainingTextures->DrawTileEx(Util, Blend, Entry.Region, Mark, (FLOAT)(X + Entry.X), (FLOAT)(Y + Entry.Y),
                                          m_fStretchX, m_fStretchY, 0.0f, 0, 0);
}

// Draws nothing without an atlas or with an empty button list. Later tiles go over earlier ones,
// so the picture comes first, then the two frame pieces, then the marks.
void AKvHUD::DrawTrainingBox(UCanvas* Canvas, FCanvasUtil* Util)
{
    const UKvTrainingTextures* Atlas = GTrainingTextures;
    if (!Atlas || m_aTrainingButtons.Num() == 0)
        return;
    const INT Picture = Atlas->ControllerPicture;
    // Centres the picture on the design size; the half is cut to a whole unit, so a leftover width
    // of 275 gives 137.
    const INT X = (INT)((KV_HUD_DESIGN_WIDTH - (FLOAT)Atlas->GetWidth(Picture)) / 2.0f);
    const INT Y = (INT)((KV_HUD_DESIGN_HEIGHT - (FLOAT)Atlas->GetHeight(Picture)) / 2.0f);
    const FColor Color = Canvas->DrawColor;
    auto Tile = [&](INT Region, INT TX, INT TY) {
        Atlas->DrawTileEx(Util, m_pTrainingBlend, Region, Color, (FLOAT)TX, (FLOAT)TY, m_fStretchX, m_fStretchY, 0.0f,
                          0, 0);
    };
    Tile(Picture, X, Y);
    // The two frame pieces sit at the same offsets as the marks of keys 206 and 207, so moving one
    // means moving the other.
    Tile(m_iTrainingFrameLeft, X + 3, Y + 2);
    Tile(m_iTrainingFrameRight, X + 245, Y + 2);
    for (INT i = 0; i < m_aTrainingButtons.Num(); i++)
        DrawTrainingControllerButton(m_aTrainingButtons(i), X, Y, Canvas, Util, m_pTrainingBlend, Color);
}
