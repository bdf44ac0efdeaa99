// WAV files of 16-bit stereo PCM at 48,000 Hz: the sound processor's output
// on the host (a 44-byte RIFF header whose sizes are patched at Close).
#pragma once

#include <cstdio>

#include "console/BaseTypes.h"

enum { HOST_WAV_HEADER = 44 };

// Frames written as they come; the header's sizes are patched at Close.
class FHostWavWriter
{
public:
    FHostWavWriter() = default;
    ~FHostWavWriter() { Close(); }
    FHostWavWriter(const FHostWavWriter&) = delete;
    FHostWavWriter& operator=(const FHostWavWriter&) = delete;

    // False when the file cannot be made.
    bool Open(const char* HostPath);
    bool IsOpen() const { return File != nullptr; }
    // Frames of left and right samples, interleaved.
    void Write(const SWORD* Samples, INT Frames);
    // Patches the sizes and closes; false when a write failed on the way.
    bool Close();
    QWORD Frames() const { return FramesWritten; }

private:
    FILE* File = nullptr;
    QWORD FramesWritten = 0;
    bool Failed = false;
};
