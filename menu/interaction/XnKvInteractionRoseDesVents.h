// UKvInteractionRoseDesVents: the command rose, the circular overlay in the
// middle of the screen through which the player gives team orders. Four
// mirrored quarters of the HUD atlas's rose tile meet at the screen's
// centre, a highlight marks the direction being chosen and four labels name
// the directions (up, right, down, left); the labels are drawn back through
// the script event DrawTextCenteredInBox. The script class holds the rest.
#pragma once

#include "core/XnColor.h"
#include "engine/XnInteraction.h"

class UCanvas;
class UFont;

class UKvInteractionRoseDesVents : public UInteraction
{
    DECLARE_ENGINE_CLASS(UKvInteractionRoseDesVents, UInteraction, CLASS_Config, KvEngine)

public:
    enum
    {
        DIR_Up = 0,
        DIR_Right = 1,
        DIR_Down = 2,
        DIR_Left = 3,
        DIR_Count = 4,
    };

    // Per direction: 1 draws its label in the active colour.
    BYTE m_abActive[DIR_Count];
    // The highlighted direction; the highlight shows with m_bShowSelected.
    INT m_iSelected;
    DWORD m_bShowSelected : 1;
    UFont* m_LabelFont;
    FStringNoInit m_aLabels[DIR_Count];

    UKvInteractionRoseDesVents() {}

    // The rose, its highlight and labels on the canvas: the tiles in
    // TileColour, each label in ActiveColour or InactiveColour. Nothing
    // without the HUD atlas.
    void DrawRoseDesVents(UCanvas* Canvas, const FColor& TileColour, const FColor& ActiveColour,
                          const FColor& InactiveColour);

    DECLARE_FUNCTION(execDrawRoseDesVents)
};
