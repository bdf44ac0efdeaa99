// The multi-pass brackets the scene renderer opens around fur, bump-mapped
// and mesh-modified drawing; the mesh renderers read their state.
#include "ps2render/XnPS2Material.h"
#include "ps2render/XnPSX2RenderInterface.h"

// Holds the pass state of fur, bump and mesh-modified drawing: Start opens a bracket, a Set call
// names the pass and End closes it. RenderBspNodes reads this state while it builds its
// environment, so the pass has to be set before the draw. Fur and bump brackets can be open
// together, but neither kind nests in itself.
INT FPSX2RenderInterface::StartFurProcessing(UEFur* Fur)
{
    if (CurrentFur)
        appErrorf("StartFurProcessing: a fur bracket is open");
    CurrentFur = Fur;
    FurPass = 0;
    return 1;
}

void FPSX2RenderInterface::SetFurPass(INT Pass)
{
    if (!CurrentFur)
        appErrorf("SetFurPass: no fur bracket is open");
    FurPass = Pass;
}

void FPSX2RenderInterface::EndFurProcessing()
{
    if (!CurrentFur)
        appErrorf("EndFurProcessing: no fur bracket is open");
    CurrentFur = nullptr;
}

INT FPSX2RenderInterface::StartBumpProcessing(FLOAT Scale)
{
    if (bBumpActive)
        appErrorf("StartBumpProcessing: a bump bracket is open");
    bBumpActive = 1;
    BumpScale = Scale;
    // Matches no pass: until one is named, the tests for pass 2 in the BSP renderer fail.
    BumpPass = -1;
    return 1;
}

void FPSX2RenderInterface::SetBumpProcessingPass(INT Pass)
{
    BumpPass = Pass;
}

void FPSX2RenderInterface::EndBumpProcessing()
{
    if (!bBumpActive)
        appErrorf("EndBumpProcessing: no bump bracket is open");
    bBumpActive = 0;
    BumpPass = -1;
}

void FPSX2RenderInterface::SetCurrentMeshModifier(UEModifier* Modifier)
{
    CurrentMeshModifier = Modifier;
}
