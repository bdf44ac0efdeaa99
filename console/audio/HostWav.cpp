/*
 * Writes a header with a data size of zero, appends samples as they come, and rewrites the header
 * with the real size in Close. Errors after opening are collected in Failed, and Close reports
 * them.
 */
#include "console/audio/HostWav.h"

#include <cstring>

namespace
{
enum
{
    CHANNELS = 2,
    RATE = 48000,
    BYTES_PER_FRAME = CHANNELS * 2,
};
// The largest data a RIFF size field can describe.
const QWORD MaxDataBytes = 0xFFFFFFFFull - (HOST_WAV_HEADER - 8);

void Header(BYTE* Out, DWORD DataBytes)
{
    std::memcpy(Out, "RIFF", 4);
    // The RIFF size leaves out its first 8 bytes: one second is 192000 data bytes, giving 192036
    // here.
    appPutLE32(Out + 4, DataBytes + HOST_WAV_HEADER - 8);
    std::memcpy(Out + 8, "WAVEfmt ", 8);
    appPutLE32(Out + 16, 16);
    appPutLE16(Out + 20, 1); // PCM
    appPutLE16(Out + 22, CHANNELS);
    appPutLE32(Out + 24, RATE);
    appPutLE32(Out + 28, RATE * BYTES_PER_FRAME);
    appPutLE16(Out + 32, BYTES_PER_FRAME);
    appPutLE16(Out + 34, 16);
    std::memcpy(Out + 36, "data", 4);
    appPutLE32(Out + 40, DataBytes);
}
} // namespace

bool FHostWavWriter::Open(const char* HostPath)
{
    Close();
    File = std::fopen(HostPath, "wb");
    if (!File)
        return false;
    FramesWritten = 0;
    Failed = false;
    BYTE Bytes[HOST_WAV_HEADER];
    Header(Bytes, 0);
    // A failed header write still returns true, and Close reports it.
    Failed = std::fwrite(Bytes, 1, sizeof(Bytes), File) != sizeof(Bytes);
    return true;
}

void FHostWavWriter::Write(const SWORD* Samples, INT Frames)
{
    if (!File || Frames <= 0)
        return;
    // A write that would pass the limit is refused whole, so FramesWritten still matches the file
    // and its byte count fits the DWORD in Close.
    if ((FramesWritten + (QWORD)Frames) * BYTES_PER_FRAME > MaxDataBytes)
    {
        Failed = true;
        return;
    }
    BYTE Bytes[4096];
    INT Done = 0;
    while (Done < Frames)
    {
        // The buffer holds 1024 frames, so longer writes take several passes.
        const INT Now = Frames - Done < (INT)sizeof(Bytes) / BYTES_PER_FRAME ? Frames - Done
                                                                            : (INT)sizeof(Bytes) / BYTES_PER_FRAME;
        for (INT i = 0; i < Now * CHANNELS; i++)
            appPutLE16(Bytes + i * 2, (_WORD)Samples[Done * CHANNELS + i]);
        if (std::fwrite(Bytes, 1, (size_t)Now * BYTES_PER_FRAME, File) != (size_t)Now * BYTES_PER_FRAME)
            Failed = true;
        Done += Now;
    }
    FramesWritten += (QWORD)Frames;
}

bool FHostWavWriter::Close()
{
    // Closing again repeats the last result; a writer never opened gives true.
    if (!File)
        return !Failed;
    BYTE Bytes[HOST_WAV_HEADER];
    Header(Bytes, (DWORD)(FramesWritten * BYTES_PER_FRAME));
    if (std::fseek(File, 0, SEEK_SET) != 0 || std::fwrite(Bytes, 1, sizeof(Bytes), File) != sizeof(Bytes))
        Failed = true;
    if (std::fclose(File) != 0)
        Failed = true;
    File = nullptr;
    return !Failed;
}
