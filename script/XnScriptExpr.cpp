// Bytecode through an archive: one expression at a time, every object
// reference and name through the archive's own operators, everything else
// byte for byte. The in-memory form keeps 4-byte references, so offsets the
// compiler wrote stay valid; every operand and code offset is checked
// against the script's size, so damaged bytecode is a fatal error rather
// than a read or write outside the script.
#include "core/XnAddr.h"
#include "core/XnAnsi.h"
#include "core/XnClass.h"
#include "script/XnStack.h"

namespace
{
// Deepest nesting of expressions accepted: deeper is damaged bytecode.
constexpr INT MAX_EXPR_DEPTH = 1000;
// Counts the SerializeExpr calls now on the stack, for every script together, so it is back at 0
// when no walk is under way.
INT GExprDepth = 0;

// A cursor over one script. Code refers to the caller's own offset, so the walker of a nested
// expression moves the outer walker too. Num is taken once, at construction: the script must have
// its full size by then and keep it during the walk.
class FExprWalk
{
public:
    FExprWalk(TArray<BYTE>& InScript, INT& InCode, FArchive& InAr)
        : Script(InScript), Code(InCode), Ar(InAr), Num(InScript.Num())
    {
    }

    BYTE* At(INT Size)
    {
        // Compares with the bytes left rather than adding to Code. With Num 10 and Code 8, two
        // bytes pass; four fail and are reported as "Got 12, expected 10".
        if (Size > Num - Code)
            appErrorf("Script serialization mismatch: Got %i, expected %i", Code + Size, Num);
        BYTE* P = Script.GetTypedData() + Code;
        Code += Size;
        return P;
    }
    BYTE Byte()
    {
        BYTE* P = At(1);
        Ar.Serialize(P, 1);
        // Read back after the archive has run: when loading, the byte holds its value only from
        // then on.
        return *P;
    }
    _WORD Word()
    {
        BYTE* P = At(2);
        Ar.ByteOrderSerialize(P, 2);
        return Read16(P);
    }
    DWORD Int()
    {
        BYTE* P = At(4);
        Ar.ByteOrderSerialize(P, 4);
        return Read32(P);
    }
    void Object()
    {
        BYTE* P = At(4);
        // The archive works on a full pointer, so the 4-byte slot is widened for it and narrowed
        // again. The copies go through memcpy because an operand can start at an odd offset.
        UObject* Obj = Addr32ToPtr<UObject>(Read32(P));
        Ar << Obj;
        const DWORD Addr = PtrToAddr32(Obj);
        memcpy(P, &Addr, 4);
    }
    void Name()
    {
        BYTE* P = At(4);
        FName N((EName)(INT)Read32(P));
        Ar << N;
        const INT Index = N.GetIndex();
        memcpy(P, &Index, 4);
    }
    void String()
    {
        // The terminating zero is consumed as well. A string without one runs into the size check
        // in At.
        while (Byte())
        {
        }
    }
    void UnicodeString()
    {
        while (Word())
        {
        }
    }
    // A code offset that must lie inside the script.
    void CodeOffset(DWORD Offset, const char* What)
    {
        // The end itself is refused: in a script of 10 bytes, 9 is the last valid offset.
        if (Offset >= (DWORD)Num)
            appErrorf("Script serialization mismatch: %s offset %u outside %i bytes", What, Offset, Num);
    }
    // A skip count from here that must stay inside the script.
    void SkipCount(DWORD Count)
    {
        // Counted from the byte after the operands already read. Ending exactly at Num is allowed:
        // at Code 4 of 10, a count of 6 passes and 7 fails. The sum is 64-bit so that a large
        // count cannot wrap.
        if ((QWORD)Code + Count > (QWORD)Num)
            appErrorf("Script serialization mismatch: skip of %u bytes at %i outside %i bytes", Count, Code, Num);
    }

private:
    TArray<BYTE>& Script;
    INT& Code;
    FArchive& Ar;
    INT Num;
};

struct FDepthScope
{
    FDepthScope()
    {
        if (++GExprDepth > MAX_EXPR_DEPTH)
        {
            // Cleared before the error because this scope's destructor will not run for an
            // unfinished constructor; outer scopes that unwind then find 0 and leave it there.
            GExprDepth = 0;
            appErrorf("Script serialization mismatch: expressions nested deeper than %i", MAX_EXPR_DEPTH);
        }
    }
    ~FDepthScope()
    {
        if (GExprDepth > 0)
            --GExprDepth;
    }
};
} // namespace

// Walks one expression with all its operands and leaves iCode just past it. The token is returned
// so that a caller reading a list can recognise its end. Operands must be visited in stored order,
// since each read starts where the last one stopped.
INT UStruct::SerializeExpr(INT& iCode, FArchive& Ar)
{
    FDepthScope Depth;
    FExprWalk W(Script, iCode, Ar);
    auto Expr = [&]() { return SerializeExpr(iCode, Ar); };
    auto UntilEndParms = [&]() {
        // Consumes the end token too; a nested call ends its own list inside Expr.
        while (Expr() != EX_EndFunctionParms)
        {
        }
    };

    const INT Token = W.Byte();
    if (Token >= EX_FirstNative)
    {
        UntilEndParms();
        return Token;
    }
    // Tokens 0x60 to 0x6F carry one more byte before their arguments; those from 0x70 up have
    // none.
    if (Token >= EX_ExtendedNative && Token < EX_FirstNative)
    {
        W.Byte();
        UntilEndParms();
        return Token;
    }
    switch (Token)
    {
    case EX_LocalVariable:
    case EX_InstanceVariable:
    case EX_DefaultVariable:
    case EX_ObjectConst:
    case EX_NativeParm:
        W.Object();
        break;
    case EX_Return:
    case EX_GotoLabel:
    case EX_EatString:
    case EX_DynArrayLength:
        Expr();
        break;
    case EX_Switch:
        W.Byte();
        Expr();
        break;
    case EX_Jump:
        W.CodeOffset(W.Word(), "jump");
        break;
    case EX_JumpIfNot:
        W.CodeOffset(W.Word(), "jump");
        Expr();
        break;
    case EX_Assert:
        W.Word();
        Expr();
        break;
    case EX_Case:
    {
        const _WORD Next = W.Word();
        // 0xFFFF is no offset: such a case has no value expression, so neither the bounds check
        // nor Expr applies.
        if (Next != 0xFFFF)
        {
            W.CodeOffset(Next, "case");
            Expr();
        }
        break;
    }
    case EX_Stop:
    case EX_Nothing:
    case EX_EndFunctionParms:
    case EX_Self:
    case EX_IntZero:
    case EX_IntOne:
    case EX_True:
    case EX_False:
    case EX_NoObject:
    case EX_BoolVariable:
    case EX_IteratorPop:
    case EX_IteratorNext:
        break;
    case EX_LabelTable:
        for (;;)
        {
            const INT Before = iCode;
            W.Name();
            // The index is read back from the script after Name, which may have changed it while
            // loading. Each entry takes 8 bytes, and the closing None entry has an offset as well,
            // which must be consumed but is not checked.
            const INT NameIndex = (INT)Read32(Script.GetTypedData() + Before);
            const DWORD Offset = W.Int();
            if (NameIndex == NAME_None)
                break;
            W.CodeOffset(Offset, "label");
        }
        break;
    case EX_Let:
    case EX_DynArrayElement:
    case EX_LetBool:
    case EX_ArrayElement:
    case EX_LetDelegate:
        Expr();
        Expr();
        break;
    case EX_New:
        Expr();
        Expr();
        Expr();
        Expr();
        break;
    case EX_ClassContext:
    case EX_Context:
    {
        Expr();
        const _WORD Skip = W.Word();
        W.Byte();
        // Checked after the byte operand, so the count is measured from the start of the second
        // expression.
        W.SkipCount(Skip);
        Expr();
        break;
    }
    case EX_MetaCast:
    case EX_DynamicCast:
    case EX_StructMember:
        W.Object();
        Expr();
        break;
    case EX_Skip:
        W.SkipCount(W.Word());
        Expr();
        break;
    case EX_VirtualFunction:
    case EX_GlobalFunction:
        W.Name();
        UntilEndParms();
        break;
    case EX_FinalFunction:
        W.Object();
        UntilEndParms();
        break;
    case EX_IntConst:
    case EX_FloatConst:
        W.Int();
        break;
    case EX_StringConst:
        W.String();
        break;
    case EX_NameConst:
    case EX_DelegateProperty:
        W.Name();
        break;
    case EX_RotationConst:
    case EX_VectorConst:
        W.Int();
        W.Int();
        W.Int();
        break;
    case EX_ByteConst:
    case EX_IntConstByte:
        W.Byte();
        break;
    case EX_Iterator:
        Expr();
        // Here the offset follows the expression, whereas EX_JumpIfNot stores it in front.
        W.CodeOffset(W.Word(), "iterator");
        break;
    case EX_StructCmpEq:
    case EX_StructCmpNe:
        W.Object();
        Expr();
        Expr();
        break;
    case EX_UnicodeStringConst:
        W.UnicodeString();
        break;
    case EX_PrimitiveCast:
        W.Byte();
        Expr();
        break;
    case EX_DynArrayInsert:
    case EX_DynArrayRemove:
        Expr();
        Expr();
        Expr();
        break;
    case EX_DebugInfo:
        W.Int();
        W.Int();
        W.Int();
        W.String();
        break;
    case EX_DelegateFunction:
        W.Object();
        W.Name();
        break;
    default:
        // Without a known token the operand length is unknown, so the walk cannot step over it.
        appErrorf("Bad expr token %02x", Token);
    }
    return Token;
}
