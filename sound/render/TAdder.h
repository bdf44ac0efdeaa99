// The mixing adder: any number of children mixed into one 16-bit stream with
// saturation. One child writes straight into the caller's buffer; two are
// added with 16-bit saturation; three or more are summed in 32 bits and
// saturated once.
#pragma once

#include "sound/render/CTool.h"

class TAdder;

struct CHILDADDER_
{
    CTool* pChild;
    INT lIndex;
    _SND_tdstToolFormat stFormat;
    CHILDADDER_* pNext;
    CHILDADDER_* pPrev;
    TAdder* pList;
};

class TAdder : public CTool
{
public:
    TAdder();
    ~TAdder() override;

    // Indices start at 1 and are never reused.
    int AddChild(CTool* pChild) override;
    bool ChangeChild(CTool* pChild, int lIndex) override;
    bool RemoveChild(int lIndex) override;
    // The output's kind, bits and rate (channel counts are checked at mixing).
    bool IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const override;
    bool SetOutputFormat(const _SND_tdstToolFormat* pFormat) override;
    int GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled,
                      unsigned int ulCaller) override;

    // The sample routines; byte counts are of the 16-bit side.
    static void MixBuffers_16_16(SWORD* pOut, const SWORD* pIn, unsigned int ulBytes);
    static void MixBuffers_32_16(INT* pAcc, const SWORD* pIn, unsigned int ulBytes);
    static void ConvertBuffer16to32(INT* pAcc, const SWORD* pIn, unsigned int ulBytes);
    static void ConvertBuffer32to16(SWORD* pOut, const INT* pAcc, unsigned int ulTargetBytes);
    static INT GetBufferAlignment() { return 16; }

    CHILDADDER_* m_pFirst;
    CHILDADDER_* m_pLast;
    INT m_lNbRecords;
    INT m_lNbChannels;
    INT m_lBytesPerFrame;
    INT m_lNextIndex;
    SWORD* m_pWork;
    INT* m_pAccumulator;
    DWORD m_ulWorkBytes;
    DWORD m_ulAccumulatorBytes;

private:
    typedef int (TAdder::*FProc)(_SND_tdstToolBufferSample*, unsigned int*);
    FProc m_pfnProc;

    void InitBuffers();
    void DeleteBuffers();
    bool GrowBuffers(DWORD ulFrames, bool bAccumulator);
    void Update_GetDataSampleProcPointer();
    CHILDADDER_* Find(int lIndex) const;
    bool GetDataSampleFromChild(CHILDADDER_* pRecord, _SND_tdstToolBufferSample* pBuffer, unsigned int* pulFilled,
                                int& eState);
    int GetDataSample_OneChildProc(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulFilled);
    int GetDataSample_TwoChildrenProc(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulFilled);
    int GetDataSample_ThreeAndMoreChildrenProc(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulFilled);
};

int Create_TAdder(TAdder** ppAdder, const _SND_tdstToolFormat* pFormat);
void Destroy_TAdder(TAdder** ppAdder);
