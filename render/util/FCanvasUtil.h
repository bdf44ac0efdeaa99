// FCanvasUtil: the batched 2D drawer. Tiles, quads and lines of one kind and
// one material are encoded at once as GS register writes (RGBAQ, UV, XYZF2)
// into a ready DMA packet held inline; a flush hands the packet to the render
// interface as its dynamic stream. Positions are pixels of the render target.
#pragma once

#include "core/XnColor.h"
#include "core/XnGeometry.h"
#include "render/FRenderInterface.h"
#include "render/XnRenderInterface.h"

class UViewport;
class UMaterial;

// Set around the drawer's DrawPrimitiveOrtho; the device reads it.
extern INT GOrthoTiles;

class alignas(16) FCanvasUtil : public FVertexStream
{
public:
    // Quadwords of the packet: tag, GIF tag, TEX1_1, PRIM, then 3 per vertex.
    static constexpr INT MaxVertices = 128;
    static constexpr INT PacketQuadwords = 4 + 3 * MaxVertices;

    EPrimitiveType PrimitiveType;
    UMaterial* LastMaterial;
    UMaterial* CurrentMaterial;
    // Quadword q is Packet[2q] (bits 0-63) and Packet[2q + 1] (bits 64-127).
    alignas(16) QWORD Packet[2 * PacketQuadwords];
    FRenderInterface* RenderInterface;
    FMatrix ClipToPixel;
    FMatrix PixelToClip;
    INT NumVertices;
    QWORD CacheId = 0;

    FCanvasUtil(UViewport* Viewport, FRenderInterface* RI, INT SizeX = 0, INT SizeY = 0);
    ~FCanvasUtil() override { Flush(); }
    FCanvasUtil(const FCanvasUtil&) = delete;
    FCanvasUtil& operator=(const FCanvasUtil&) = delete;

    // Back to the constructed state for RI and Viewport; a pending batch is
    // dropped (flush first).
    void ReInit(UViewport* Viewport, FRenderInterface* RI, INT SizeX = 0, INT SizeY = 0);
    // The pixel-to-clip matrix of a drawer for Viewport (its size; 1 x 1
    // without one); ClipToPixel is its inverse.
    static FMatrix PixelToClipOf(const UViewport* Viewport);

    void DrawTile(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2, FLOAT Z,
                  UMaterial* Material, FColor Color);
    // Turned by Angle (radians) about its centre; the scales apply to the
    // turned corners. Angle 0 truncates the corners to whole pixels.
    void DrawTileRotated(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2, FLOAT Z,
                         UMaterial* Material, FColor Color, FLOAT Angle, FLOAT ScaleX, FLOAT ScaleY);
    // Four corners, U and V as fractions of the material's size.
    void DrawQuad(FLOAT X0, FLOAT Y0, FLOAT U0, FLOAT V0, FColor C0, FLOAT X1, FLOAT Y1, FLOAT U1, FLOAT V1, FColor C1,
                  FLOAT X2, FLOAT Y2, FLOAT U2, FLOAT V2, FColor C2, FLOAT X3, FLOAT Y3, FLOAT U3, FLOAT V3, FColor C3,
                  FLOAT Z, UMaterial* Material, FLOAT Angle);
    void DrawLine(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FColor Color);
    // Draws and empties the pending batch; nothing when it is empty.
    void Flush();

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return 1; }
    INT GetStride() override { return 0; }
    INT GetSize() override { return NumVertices; } // a count of vertices
    INT GetComponents(FVertexComponent* Components) override;
    void GetStreamData(void*) override {}
    void GetRawStreamData(void** Dest, INT) override { *Dest = Packet; }

private:
    // Flushes when the kind or material differs, then takes them.
    void SwitchBatch(EPrimitiveType Type, UMaterial* Material);
    void AddVertex(FLOAT X, FLOAT Y, FLOAT U, FLOAT V, FColor Color);
};
