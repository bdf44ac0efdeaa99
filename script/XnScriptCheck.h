// The check of loaded bytecode. A package's script is proved once, when it
// is loaded, to be safe to run as it stands: every operand is of the kind
// its token needs, every value fits where it is written, every jump lands on
// a statement and no code runs past its end. The interpreter then trusts it;
// the few facts a load cannot prove (the class of an object a context
// expression yields, the function a delegate is bound to) are checked where
// the interpreter meets them.
#pragma once

#include "core/XnClass.h"

class FFrame;

// The declaration of each numbered native: the function of a native class
// that carries the number. Calls of native number N are checked against it.
UFunction* GetNativeDeclaration(INT Number);
// Records Function as the declaration of its native number when its owner
// is a class with native code; called when a function is loaded or bound.
void RegisterNativeDeclaration(UFunction* Function);
// Drops the declaration of Function (it is being destroyed).
void ForgetNativeDeclaration(UFunction* Function);

// Natives that read their own code: the && and || operators take a skip
// offset in front of their second argument; iterator natives read an end
// offset after their arguments. Each answers 0, so a static byte can be
// initialised with the call.
BYTE GRegisterNativeSkip(INT Number, INT SkippedParm);
BYTE GRegisterIteratorNative(INT Number);

// Whether the class record was made by native registration (its C++
// declarations are the contract of its native functions).
UBOOL IsNativeRecord(const UClass* Class);

// The function a call of Function reaches: the declaration of its native
// number when it has one, else Function itself.
UFunction* EffectiveFunction(UFunction* Function);

// Whether two functions take and return values of the same kinds, in the
// same order and with the same out and return flags.
UBOOL SameSignature(UFunction* A, UFunction* B);

// Whether a function found for a delegate takes and returns what the
// delegate's own function does.
UBOOL DelegateFits(UFunction* Found, UFunction* Signature);

// Checks the bytecode of a loaded function, state or class, and that its
// functions declare the same parameters as those they override. A failure
// is the fatal error "Bad script in <full name> at <offset>: <reason>".
void CheckScript(UStruct* Node);

// The class an object expression (at Expr inside the running node, run on
// an object of ContextClass) is declared to yield; with Meta, the class a
// class expression is declared to derive from. UObject's class when the
// code says nothing narrower.
UClass* ScriptExprClass(UStruct* Node, const BYTE* Expr, UClass* ContextClass, UBOOL Meta);
