#include "render/FStatGraph.h"

#include "render/FRenderInterface.h"
#include "render/XnRenderInterface.h"

FStatGraph* GStatGraph = nullptr;
FLineBatcher* GTempLineBatcher = nullptr;

namespace
{
// The pending lines of a batch as a vertex stream.
class FPendingLines : public FVertexStream
{
public:
    const FLineBatcher& Batch;
    explicit FPendingLines(const FLineBatcher& InBatch) : Batch(InBatch) {}
    QWORD GetCacheId() override { return 0; }
    INT GetRevision() override { return 1; }
    INT GetStride() override { return 32; }
    INT GetSize() override { return Batch.LineStarts.Num() * 2 * 32; }
    INT GetComponents(FVertexComponent* Components) override
    {
        Components[0] = {CT_Float3, FVF_Position};
        Components[1] = {CT_Color, FVF_Diffuse};
        return 2;
    }
    void GetStreamData(void* Dest) override
    {
        BYTE* Out = (BYTE*)Dest;
        for (INT i = 0; i < Batch.LineStarts.Num(); i++)
            for (const FVector* End : {&Batch.LineStarts(i), &Batch.LineEnds(i)})
            {
                appMemset(Out, 0, 32);
                appMemcpy(Out, End, sizeof(FVector));
                appMemcpy(Out + 16, &Batch.LineColors(i), sizeof(FColor));
                Out += 32;
            }
    }
    void GetRawStreamData(void** Dest, INT) override { *Dest = nullptr; }
};
} // namespace

void FLineBatcher::Flush(DWORD)
{
    if (!RenderInterface || !LineStarts.Num())
        return;
    FPendingLines Stream(*this);
    const INT Base = RenderInterface->SetDynamicStream((EVertexShader)0, &Stream);
    RenderInterface->DrawPrimitive(PT_LineList, Base, LineStarts.Num(), 0, LineStarts.Num() * 2 - 1);
    LineStarts.Empty();
    LineEnds.Empty();
    LineColors.Empty();
}
