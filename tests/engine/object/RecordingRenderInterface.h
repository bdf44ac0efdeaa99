// A render interface that writes each call it receives, with the arguments
// the tests look at, as one line of text.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "render/FDynamicLight.h"
#include "render/FRenderInterface.h"

// Stands in for a renderer so that a test can compare the exact sequence of calls it received.
// Each override passes its own name, and for some calls chosen arguments, to Record, which appends
// one string to Calls in call order. Overrides that return a value answer 1, except SetMaterial,
// whose answer the test can choose. Calls is not emptied here, so a test that looks at one step
// clears it before that step.
class FRecordingRenderInterface : public FRenderInterface
{
public:
    std::vector<std::string> Calls;
    // What SetMaterial answers.
    INT MaterialResult = 1;

    // The format attribute counts the implicit this as argument 1, so Format is argument 2 and the
    // first variadic one is 3. With it the compiler can check the arguments of each Record call
    // against the conversions in its text.
    void Record(const char* Format, ...) __attribute__((format(printf, 2, 3)))
    {
        // vsnprintf stops at the size it is given and still ends the text, so a line longer than
        // 255 characters is cut short instead of overrunning the buffer.
        char Text[256];
        va_list Args;
        va_start(Args, Format);
        vsnprintf(Text, sizeof(Text), Format, Args);
        va_end(Args);
        // The vector stores its own std::string copy, so the line outlives the local buffer.
        Calls.push_back(Text);
    }
    // Gives the channels in the order R, G, B, A with the brackets included, so FColor(1, 2, 3, 4)
    // reads "(1, 2, 3, 4)". The longest text for channels up to 255 has 20 characters and fits the
    // buffer.
    static std::string ColorText(FColor C)
    {
        char Text[64];
        snprintf(Text, sizeof(Text), "(%d, %d, %d, %d)", C.R, C.G, C.B, C.A);
        return Text;
    }

    void PushState() override { Record("PushState"); }
    void PopState() override { Record("PopState"); }
    INT SetRenderTarget(FRenderTarget*) override
    {
        Record("SetRenderTarget");
        return 1;
    }
    void SetViewport(INT X, INT Y, INT Width, INT Height) override
    {
        Record("SetViewport(%d, %d, %d, %d)", X, Y, Width, Height);
    }
    void Clear(INT, FColor, INT, FLOAT, INT, DWORD) override { Record("Clear"); }
    void PushHit(const BYTE*, INT) override { Record("PushHit"); }
    void PopHit(INT, INT) override { Record("PopHit"); }
    void SetCullMode(ECullMode CullMode) override { Record("SetCullMode(%d)", (INT)CullMode); }
    // No bracket or space follows the name because ColorText brings its own, giving for example
    // "SetAmbientLight(66, 68, 70, 255)". The temporary string lives until the end of the full
    // expression, so c_str() stays valid while Record formats it.
    void SetAmbientLight(FColor Color) override { Record("SetAmbientLight%s", ColorText(Color).c_str()); }
    void EnableLighting(INT UseDynamic, INT UseStatic, INT Modulate2X, FBaseTexture* Lightmap, INT LightingOnly,
                        FSphere LitSphere) override
    {
        // The lightmap is written as "map" or "none" instead of its address, so an expected line
        // can be a fixed literal. %g drops trailing zeros, so a sphere of 1, 2, 3 and radius 4
        // ends the line with "1 2 3 4".
        Record("EnableLighting(%d, %d, %d, %s, %d, %g %g %g %g)", UseDynamic, UseStatic, Modulate2X,
               Lightmap ? "map" : "none", LightingOnly, LitSphere.X, LitSphere.Y, LitSphere.Z, LitSphere.W);
    }
    void SetLight(INT LightIndex, FDynamicLight* Light) override
    {
        // The colour is turned into text during the call, so a caller that changes the light and
        // puts it back afterwards does not alter what was recorded. A null light is a valid call
        // and reads "none".
        if (Light)
            Record("SetLight(%d, %g %g %g %g)", LightIndex, Light->Color.X, Light->Color.Y, Light->Color.Z,
                   Light->Color.W);
        else
            Record("SetLight(%d, none)", LightIndex);
    }
    void SetDistanceFog(INT Enable, FLOAT FogStart, FLOAT FogEnd, FColor Color) override
    {
        Record("SetDistanceFog(%d, %g, %g, %s)", Enable, FogStart, FogEnd, ColorText(Color).c_str());
    }
    void SetGlobalColor(FColor Color) override { Record("SetGlobalColor%s", ColorText(Color).c_str()); }
    void SetTransform(ETransformType Type, FMatrix&) override { Record("SetTransform(%d)", (INT)Type); }
    INT SetMaterial(UMaterial* Material, FString*, UMaterial**) override
    {
        // The address is the only identity recorded, so two materials are told apart by pointer
        // and the material is not dereferenced.
        Record("SetMaterial(%p)", (void*)Material);
        return MaterialResult;
    }
    INT SetConstantColorMaterial(UMaterial*, FColor, FString*, UMaterial**) override
    {
        Record("SetConstantColorMaterial");
        return 1;
    }
    void SetStencilOp(ECompareFunction, DWORD, DWORD, EStencilOp, EStencilOp, EStencilOp, DWORD) override
    {
        Record("SetStencilOp");
    }
    void SetPrecacheMode(EPrecacheMode) override { Record("SetPrecacheMode"); }
    void SetZBias(INT ZBias) override { Record("SetZBias(%d)", ZBias); }
    void IncrementZBias() override { Record("IncrementZBias"); }
    INT SetVertexStreams(EVertexShader Shader, FVertexStream**, INT NumStreams) override
    {
        // Only the shader and the count are recorded; the stream array is not read, so a test may
        // pass null with a count of 2.
        Record("SetVertexStreams(%d, %d)", (INT)Shader, NumStreams);
        return 1;
    }
    INT SetDynamicStream(EVertexShader Shader, FVertexStream*) override
    {
        Record("SetDynamicStream(%d)", (INT)Shader);
        return 1;
    }
    INT SetIndexBuffer(FIndexBuffer*, INT BaseIndex) override
    {
        Record("SetIndexBuffer(%d)", BaseIndex);
        return 1;
    }
    INT SetDynamicIndexBuffer(FIndexBuffer*, INT BaseIndex) override
    {
        Record("SetDynamicIndexBuffer(%d)", BaseIndex);
        return 1;
    }
    void DrawPrimitive(EPrimitiveType Type, INT FirstIndex, INT NumPrimitives, INT MinIndex, INT MaxIndex) override
    {
        Record("DrawPrimitive(%d, %d, %d, %d, %d)", (INT)Type, FirstIndex, NumPrimitives, MinIndex, MaxIndex);
    }
    void DrawPrimitiveOrtho(EPrimitiveType, INT, INT, INT, INT, INT, INT) override { Record("DrawPrimitiveOrtho"); }
    void SetLightBeamActor(AKvLightBeam*) override { Record("SetLightBeamActor"); }
    void SetSkinningInfo(USkeletalMesh*, USkeletalMeshInstance*) override { Record("SetSkinningInfo"); }
    void SetPolygonOffset(FLOAT, FLOAT) override { Record("SetPolygonOffset"); }
    void SetOutputMask(INT, INT, INT, INT) override { Record("SetOutputMask"); }
    void SetAlphaModulateMode(INT, BYTE) override { Record("SetAlphaModulateMode"); }
    void SetDetailTexture(UMaterial*) override { Record("SetDetailTexture"); }
    void SetCurrentMeshModifier(UEModifier*) override { Record("SetCurrentMeshModifier"); }
    void SetRenderTargetGlowTexture(INT, INT) override { Record("SetRenderTargetGlowTexture"); }
    void GlowPostProcessing(INT, INT) override { Record("GlowPostProcessing"); }
    INT StartBumpProcessing(FLOAT) override
    {
        Record("StartBumpProcessing");
        return 1;
    }
    void SetBumpProcessingPass(INT) override { Record("SetBumpProcessingPass"); }
    void EndBumpProcessing() override { Record("EndBumpProcessing"); }
    INT StartFurProcessing(UEFur*) override
    {
        Record("StartFurProcessing");
        return 1;
    }
    void SetFurPass(INT) override { Record("SetFurPass"); }
    void EndFurProcessing() override { Record("EndFurProcessing"); }
    void SetRenderTargetShadowTexture(AProjector*) override { Record("SetRenderTargetShadowTexture"); }
    void ShadowPostProcessing() override { Record("ShadowPostProcessing"); }
    void PushFullScreenDrawMode() override { Record("PushFullScreenDrawMode"); }
    void PopFullScreenDrawMode() override { Record("PopFullScreenDrawMode"); }
    void UpdateOceanTexture(AEOceanInfo*) override { Record("UpdateOceanTexture"); }
    void SetOceanMaterial(AEOceanInfo*) override { Record("SetOceanMaterial"); }
};
