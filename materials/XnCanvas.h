// UCanvas: the 2D drawing surface of a viewport. Least form: the viewport it
// draws on and the drawing state the rest of the engine reads; drawing
// itself comes with the fonts and materials.
#pragma once

#include "core/XnColor.h"
#include "core/XnProp.h"

class UViewport;

class UCanvas : public UObject
{
    DECLARE_CLASS(UCanvas, UObject, CLASS_Transient, Engine)

public:
    FLOAT OrgX;
    FLOAT OrgY;
    FLOAT ClipX;
    FLOAT ClipY;
    FLOAT CurX;
    FLOAT CurY;
    FColor DrawColor;
    BYTE Style; // 0 draws nothing, 5 alpha-blended
    INT SizeX;
    INT SizeY;
    UViewport* Viewport;

    UCanvas() {}
    ~UCanvas() override { ConditionalDestroy(); }

    // Binds the canvas to the viewport it draws on.
    virtual void Init(UViewport* InViewport);
};
