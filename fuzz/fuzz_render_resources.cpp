// Opens arbitrary bytes as a package file holding stored render resources
// (vertex streams, index buffers, skin vertex buffers) among meshes and
// textures, loads every object, then reads each loaded stream's elements
// through GetData and GetDataSize. Fatal errors arrive as exceptions from a
// throwing error device; nothing may crash, overrun or leak into a sanitizer
// report. Seeds: the sample disc's "SampleMeshes" package.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/FuzzPackages.h"
#include "render/resources/XnRenderResources.h"
#include "world/XnEngineClasses.h"

namespace
{
void RegisterClasses()
{
    RegisterEngineClasses();
    for (UClass* Class :
         {URenderResource::StaticClass(), UVertexStreamBase::StaticClass(), UVertexStreamVECTOR::StaticClass(),
          UVertexStreamCOLOR::StaticClass(), UVertexStreamUV::StaticClass(), UVertexStreamPosNormTex::StaticClass(),
          UVertexBuffer::StaticClass(), UIndexBuffer::StaticClass(), USkinVertexBuffer::StaticClass()})
        (void)Class;
}

volatile BYTE GSink;

// Every byte a stream says it holds, and every index and skin vertex.
void Touch(UPackage* Package)
{
    BYTE Sum = 0;
    for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
    {
        UObject* Object = UObject::GObjObjects(i);
        if (!Object || !Object->IsIn(Package))
            continue;
        if (UVertexStreamBase* Stream = Cast<UVertexStreamBase>(Object))
        {
            const BYTE* Data = (const BYTE*)Stream->GetData();
            for (INT b = 0; b < Stream->GetDataSize(); b++)
                Sum += Data[b];
        }
        else if (UIndexBuffer* Indices = Cast<UIndexBuffer>(Object))
            for (_WORD I : Indices->Indices)
                Sum += (BYTE)I;
        else if (USkinVertexBuffer* Skin = Cast<USkinVertexBuffer>(Object))
            for (const FSkinVertex& V : Skin->Vertices)
                Sum += (BYTE)V.Values[9];
    }
    GSink = Sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 16)
        return 0;
    FuzzStartPackages(&RegisterClasses);
    FuzzWriteFile("Fuzz.u", std::vector<uint8_t>(Data, Data + Size));
    if (UPackage* Package = FuzzLoadPackage("Fuzz", "Fuzz.u"))
        Touch(Package);
    FuzzCleanUp();
    return 0;
}
