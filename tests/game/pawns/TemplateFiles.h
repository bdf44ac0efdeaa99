// Character templates for the tests: texts that stand in the engine's list
// of preloaded template files while the fixture lives, the report lines
// the reader logs, and the random numbers set up for a wanted draw.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/FOutputDevice.h"
#include "engine/XnGame.h"
#include "engine/FTextFile.h"

struct FTemplateFiles
{
    TArray<FTextFile*> Kept;
    std::vector<std::unique_ptr<FTextFile>> Files;

    FTemplateFiles()
    {
        Kept = tptfile;
        tptfile.Empty();
    }
    ~FTemplateFiles() { tptfile = Kept; }

    // The template Name, as start-up names its file.
    FTextFile* Add(const char* Name, const std::string& Text)
    {
        Files.push_back(std::make_unique<FTextFile>());
        FTextFile* File = Files.back().get();
        File->Directory = "..\\template\\";
        File->Extension = ".tpt";
        File->FileName = File->Directory + Name + File->Extension;
        File->Text = Text.c_str();
        File->bLoaded = 1;
        File->ReadPos = *File->Text;
        tptfile.AddItem(File);
        return File;
    }
};

// The lines logged while it lives.
struct FTemplateLog : FOutputDevice
{
    std::vector<std::string> Lines;
    FOutputDevice* KeptLog = GLog;
    FTemplateLog() { GLog = this; }
    ~FTemplateLog() override { GLog = KeptLog; }
    void Serialize(const char* Text, EName) override { Lines.push_back(Text); }
};

// The next appRand() % 100 is Draw.
inline void NextDraw(INT Draw)
{
    for (INT Seed = 1;; Seed++)
    {
        appRandInit(Seed);
        if (appRand() % 100 == Draw)
        {
            appRandInit(Seed);
            return;
        }
    }
}
