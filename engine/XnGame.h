// UGameEngine: the engine object of the running game.
#pragma once

#include "engine/XnEngine.h"

class ULevel;

class UGameEngine : public UEngine
{
    DECLARE_ENGINE_CLASS(UGameEngine, UEngine, 0xc, Engine)

public:
    ULevel* CurrentLevel;
    ULevel* EntryLevel;

    UGameEngine() {}
    ~UGameEngine() override { ConditionalDestroy(); }
};
