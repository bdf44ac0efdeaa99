// Feeds skinning streams, index arrays and sections of a skeletal mesh's
// first model, built from the input and often damaged, through the render
// device: the rebuild from the stream (TestSkeletalMesh), the patches and
// the chain, an instance's relocated copy, a draw of every section and the
// frame's chain through DMA, VIF1 and the static-mesh program (its GS
// packets counted, not drawn).
//
// Input: the bone count (byte % 12 + 1), the skin-point count (byte % 40),
// then records until the input ends: a kind byte (its low 2 bits: 0 a new
// vertex of (kind >> 2) % 8 + 1 influences, each a bone byte and a weight
// byte, then a flag byte keeping it for reuse; 1 a repeated vertex of a
// reuse entry byte; 2 a raw stream word of 4 bytes; 3 a face of three wedge
// bytes, or, with bit 2, a section of a first-face and a face-count byte),
// and the end word unless the last byte's top bit is set.
#include <cstddef>
#include <cstdint>

#include "console/host/DmaHost.h"
#include "console/host/GsHost.h"
#include "console/host/Vu1Host.h"
#include "fuzz/support/FuzzObjects.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/geometry/XnPS2SkeletalMesh.h"
#include "tests/fixtures/SkeletalDrawRecorder.h"
#include "world/XnEngineClasses.h"

namespace
{
struct FInput
{
    const uint8_t* Data;
    size_t Size;
    size_t Pos = 0;
    bool More() const { return Pos < Size; }
    BYTE Byte() { return Pos < Size ? Data[Pos++] : 0; }
};

DWORD FloatBits(FLOAT F)
{
    DWORD B;
    __builtin_memcpy(&B, &F, 4);
    return B;
}

void BuildModel(FInput& In, USkeletalMesh* Mesh)
{
    const INT Bones = In.Byte() % 12 + 1;
    for (INT b = 0; b < Bones; b++)
        (new (Mesh->RefBones) FMeshBone())->Parent = b ? b - 1 : 0;
    FStaticLODModel& M = *new (Mesh->LodModels) FStaticLODModel();
    const INT Points = In.Byte() % 40;
    for (INT p = 0; p < Points; p++)
    {
        FSkinPoint& Point = *new (M.SkinPoints) FSkinPoint();
        Point.Point = FVector((FLOAT)(p % 7) * 5.0f, (FLOAT)(p / 7) * 5.0f, (FLOAT)(p % 3));
        Point.Normal.Packed = (DWORD)p * 0x9E3779B9u;
    }
    INT Wedges = 0;
    while (In.More())
    {
        const BYTE Kind = In.Byte();
        switch (Kind & 3)
        {
        case 0:
        {
            const INT n = (Kind >> 2) % 8 + 1;
            for (INT k = 0; k < n; k++)
            {
                const DWORD Bone = In.Byte(), Weight = In.Byte();
                DWORD Word = (Weight * 257u) << 12 | (Bone % 16) * 8;
                if (k == 0)
                    Word |= (DWORD)(n - 1) << 28 | (In.Byte() & 1 ? 0x80000000u : 0u);
                M.SkinCommands.AddItem(Word);
            }
            M.SkinCommands.AddItem(FloatBits((FLOAT)(Wedges % 4) * 0.25f));
            M.SkinCommands.AddItem(FloatBits(0.5f));
            Wedges++;
            break;
        }
        case 1:
            M.SkinCommands.AddItem(0xF0000000u | (DWORD)In.Byte() * 6);
            M.SkinCommands.AddItem(0);
            M.SkinCommands.AddItem(0);
            Wedges++;
            break;
        case 2:
        {
            DWORD Word = 0;
            for (INT i = 0; i < 4; i++)
                Word |= (DWORD)In.Byte() << (8 * i);
            M.SkinCommands.AddItem(Word);
            break;
        }
        default:
            if (Kind & 4)
            {
                FSkelMeshSection& S = *new (M.SmoothSections) FSkelMeshSection();
                S.FirstFace = In.Byte();
                S.TotalFaces = In.Byte();
            }
            else
                for (INT k = 0; k < 3; k++)
                    M.SmoothIndexBuffer.Indices.AddItem((_WORD)(In.Byte() % (Wedges + 2)));
            break;
        }
    }
    if (!(In.Size && In.Data[In.Size - 1] & 0x80))
        M.SkinCommands.AddItem(0xFFFFFFFFu);
    M.StreamVertexCount = Wedges;
}

// A bent pose: bone b turned by b / 10 about Z and lifted by b.
void Pose(INT Bones, TArray<FCoords>& Out)
{
    for (INT b = 0; b < Bones; b++)
    {
        const FLOAT A = 0.1f * (FLOAT)b, C = __builtin_cosf(A), S = __builtin_sinf(A);
        Out.AddItem(FCoords(FVector(0, 0, (FLOAT)b), FVector(C, -S, 0), FVector(S, C, 0), FVector(0, 0, 1)));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2 || Size > 1 << 13)
        return 0;
    FuzzStartObjects(&RegisterEngineClasses);
    static FSkeletalDrawRecorder* Device = [] {
        GsHostReset();
        DmaHostReset();
        Vif1Reset();
        Vu1Reset();
        Vu1HostCountKicks(true);
        return new FSkeletalDrawRecorder;
    }();
    FInput In{Data, Size};
    // Named, so that runs reuse their names instead of filling the name table.
    static const FName MeshName("FuzzSkinnedMesh"), InstanceName("FuzzSkinnedInstance");
    USkeletalMesh* Mesh = (USkeletalMesh*)UObject::StaticConstructObject(
        USkeletalMesh::StaticClass(), (UObject*)UObject::GetTransientPackage(), MeshName);
    BuildModel(In, Mesh);
    PreCachePS2SkeletalMesh(*Mesh);
    USkeletalMeshInstance* Instance = (USkeletalMeshInstance*)UObject::StaticConstructObject(
        USkeletalMeshInstance::StaticClass(), (UObject*)UObject::GetTransientPackage(), InstanceName);
    Instance->Mesh = Mesh;
    PreCachePS2SkeletalMeshInstance(*Mesh, Instance);

    Device->Clear();
    // The program goes up with the frame.
    Device->Device->CurrentProgram = -1;
    TArray<FCoords> Bones;
    Pose(Mesh->RefBones.Num(), Bones);
    FMatrix Camera = FMatrix::Identity;
    Camera.M[3][2] = 100.0f;
    Device->Device->SetTransform(TT_WorldToCamera, Camera);
    for (INT s = -1; s <= Mesh->LodModels(0).SmoothSections.Num(); s++)
        Device->Device->RenderSkeletalMesh(Instance, s, Bones, 0);
    FlushDMA(1, 0);
    for (USkeletalMeshInstance* I : Device->Device->SkeletalInstances)
        CopyStagedBoneMatrices(I);
    Device->Device->SkeletalInstances.Empty();
    CurrentDeferredRenderer().KickFrame();
    WaitDma1();
    delete Instance;
    delete Mesh;
    return 0;
}
