/*
 * Checks a source that reads from memory, the format and state rules of the common tool base, the
 * refusal of two decoder kinds, and the text of tool assertions. The source is pulled through a
 * 400-byte buffer until it is done, then rewound and moved about to test its position rules.
 * Errors are read back from a report list shared by the tests, so it is cleared before a step
 * whose reports are counted or looked up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FakeTool.h"
#include "sound/core/SndError.h"
#include "sound/core/SndResource.h"
#include "sound/render/SMemory.h"
#include "sound/render/TDecoder.h"

namespace
{

_SND_tdstToolSourceFormat MemoryFormat(const void* Data, DWORD Bytes, DWORD BytesPerSecond)
{
    _SND_tdstToolSourceFormat F = {};
    F.pvData = const_cast<void*>(Data);
    F.ulNbBytes = Bytes;
    F.ulBytesPerSecond = BytesPerSecond;
    return F;
}

TEST(ToolTest, AMemorySourceSaysItsEndOnce)
{
    std::vector<BYTE> Data(1000);
    for (size_t i = 0; i < Data.size(); i++)
        Data[i] = (BYTE)i;
    const _SND_tdstToolSourceFormat Format = MemoryFormat(Data.data(), 1000, 1000);
    CSource* Source = nullptr;
    ASSERT_EQ(Create_Source(&Source, &Format, nullptr), 0);
    BYTE Out[400];
    _SND_tdstToolBufferByte Buffer = {400, Out};
    unsigned int Got = 0;
    struct FStep
    {
        // 1000 bytes in pulls of 400 give 400, 400 and 200. The imminent end comes with the second
        // pull, while 200 bytes are still left, and a pull after the end fills nothing.
        int Result;
        unsigned int Bytes;
    } const Steps[] = {{C_TOOL_OK, 400}, {C_IMMINENT_END_OF_STREAM, 400}, {C_END_OF_STREAM, 200}, {C_TOOL_DONE, 0}};
    for (const FStep& S : Steps)
    {
        EXPECT_EQ(Source->GetDataByte(&Buffer, &Got, 0), S.Result);
        EXPECT_EQ(Got, S.Bytes);
    }
    // The third pull wrote bytes 800 to 999 to the start of Out, so Out[199] holds byte 999,
    // stored as 231.
    EXPECT_EQ(Out[199], 999 % 256);
    EXPECT_EQ(Source->GetPosByte(), (unsigned int)SND_TOOL_POS_FINISHED);

    // Rewound, it runs again, without a second imminent end; an exact
    // emptying pull is the end.
    Source->SetPosByte(0);
    EXPECT_EQ(Source->GetDataByte(&Buffer, &Got, 0), C_TOOL_OK);
    EXPECT_EQ(Source->GetDataByte(&Buffer, &Got, 0), C_TOOL_OK);
    // 800 bytes are gone after the rewind, so 200 is an exact fit. The end must come with this
    // full buffer, not with an empty pull after it.
    Buffer.ulNbBytes = 200;
    EXPECT_EQ(Source->GetDataByte(&Buffer, &Got, 0), C_END_OF_STREAM);
    EXPECT_EQ(Got, 200u);

    SndReportsClear();
    // 1500 is still accepted and taken as the end. 1501 is refused with a report and leaves the
    // position at 300.
    Source->SetPosByte(1000 + 500);
    EXPECT_EQ(Source->GetPosByte(), (unsigned int)SND_TOOL_POS_FINISHED); // still done, at the end
    Source->SetPosByte(300);
    EXPECT_EQ(Source->GetPosByte(), 300u);
    Source->SetPosByte(1000 + 501);
    EXPECT_EQ(Source->GetPosByte(), 300u);
    EXPECT_TRUE(SndReported(0));

    Source->Pause();
    EXPECT_EQ(Source->GetDataByte(&Buffer, &Got, 0), C_TOOL_PAUSED);
    Destroy_Source(&Source);
    EXPECT_EQ(Source, nullptr);
}

TEST(ToolTest, FormatsStatesAndDecoders)
{
    FFakeTool Tool(2);
    struct FCase
    {
        _SND_tdstToolFormat Format;
        bool Valid;
    } const Cases[] = {
        {PcmFormat(2), true},  {PcmFormat(1, 11025), true}, {PcmFormat(2, 48000, SND_E_FORMAT_BYTES), true},
        {PcmFormat(0), false}, {PcmFormat(3), false},       {PcmFormat(2, 48000, 0), false},
    };
    for (const FCase& C : Cases)
        EXPECT_EQ(Tool.IsFormatValid(&C.Format), C.Valid);
    _SND_tdstToolFormat EightBits = PcmFormat(2);
    EightBits.uFormat.stPCM.uwNbBitsPerSample = 8;
    EXPECT_FALSE(Tool.IsFormatValid(&EightBits));
    EXPECT_FALSE(Tool.IsFormatValid(nullptr));

    Tool.Resume();
    EXPECT_EQ(Tool.m_eState, SND_E_TOOL_RUNNING);
    Tool.m_eState = SND_E_TOOL_DONE;
    // Pausing must not overwrite the done state, or a finished tool could be resumed; Reset is
    // what brings it back to running.
    Tool.Pause();
    EXPECT_TRUE(Tool.IsDone());
    Tool.Reset();
    EXPECT_EQ(Tool.m_eState, SND_E_TOOL_RUNNING);

    for (INT Kind : {0, 5})
    {
        SndReportsClear();
        TDecoder* Decoder = nullptr;
        const _SND_tdstToolFormat F = PcmFormat(2);
        EXPECT_EQ(Create_TDecoder(&Decoder, &F, Kind, nullptr), -1) << Kind;
        EXPECT_TRUE(SndReported(SND_ERR_NO_PLAYER));
    }
}

TEST(ToolTest, AssertionsNameTheResource)
{
    FFakeTool Tool(2);
    SndReportsClear();
    Tool._tool_assert("x", __FILE__, __LINE__, "Boom");
    EXPECT_STREQ(SndReport(0).Text, "Boom\nError occuring while mixing an undefined res.");
    _tdstBlockResourceMem Res = {};
    Res.ulId = 0x1234;
    Res.eType = TYPE_SAMPLE;
    // The tool holds a pointer to Res, so the stream fields set further down show in the third
    // message without attaching it again.
    Tool.m_pResource = &Res;
    Tool._tool_assert("x", __FILE__, __LINE__, "Boom");
    EXPECT_STREQ(SndReport(1).Text, "Boom\nError occuring while mixing res Id 0x1234.");
    Res.uRes.stSample.stSource.bStream = 1;
    std::strcpy(Res.uRes.stSample.stSource.szFileName, "music.raw");
    Tool._tool_assert("x", __FILE__, __LINE__, "Boom");
    EXPECT_STREQ(SndReport(2).Text, "Boom\nError occuring while mixing res Id 0x1234 (music.raw).");
}

} // namespace
