#include "render/FStatGraph.h"

#include "core/XnAnsi.h"

FStatGraph* GStatGraph = nullptr;
FLineBatcher* GTempLineBatcher = nullptr;

TArray<FDrawnLine> GDrawnLines;

void FLineBatcher::DrawLine(FVector Start, FVector End, FColor Color)
{
    LineStarts.AddItem(Start);
    LineEnds.AddItem(End);
    LineColors.AddItem(Color);
}

void FLineBatcher::DrawBox(FBox Box, FColor Color)
{
    Boxes.AddItem(Box);
    BoxColors.AddItem(Color);
}

void FLineBatcher::DrawCircle(FVector Base, FVector X, FVector Y, FColor Color, FLOAT Radius, INT NumSides)
{
    if (NumSides <= 0)
        return;
    const FLOAT Step = 2.0f * PI / (FLOAT)NumSides;
    FVector Last = Base + X * Radius;
    for (INT Side = 1; Side <= NumSides; Side++)
    {
        const FLOAT Angle = Step * (FLOAT)Side;
        const FVector Next = Base + X * (Radius * appCos(Angle)) + Y * (Radius * appSin(Angle));
        DrawLine(Last, Next, Color);
        Last = Next;
    }
}

void FLineBatcher::Flush(DWORD)
{
    for (INT i = 0; i < LineStarts.Num(); i++)
        GDrawnLines.AddItem({LineStarts(i), LineEnds(i), LineColors(i)});
    for (INT i = 0; i < Boxes.Num(); i++)
    {
        const FVector C[2] = {Boxes(i).Min, Boxes(i).Max};
        auto Corner = [&C](INT Bits) { return FVector(C[Bits & 1].X, C[(Bits >> 1) & 1].Y, C[(Bits >> 2) & 1].Z); };
        // Each edge joins two corners that differ in one axis.
        for (INT A = 0; A < 8; A++)
            for (INT Axis = 1; Axis < 8; Axis <<= 1)
                if (!(A & Axis))
                    GDrawnLines.AddItem({Corner(A), Corner(A | Axis), BoxColors(i)});
    }
    LineStarts.Empty();
    LineEnds.Empty();
    LineColors.Empty();
    Boxes.Empty();
    BoxColors.Empty();
}
