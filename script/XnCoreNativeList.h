// The native functions of UObject with the numbers compiled script calls
// them by. Each list is applied to X(Name, Number); the handler is
// UObject::exec + Name. Only macros: the declaration of UObject includes this
// inside its body.
#pragma once

// The binary int operators (two ints, one int or bool result), one-byte
// tokens all: registered with the rest of XN_OBJECT_NATIVES.
#define XN_OBJECT_INT_OPERATORS(X)                                                                                   \
    X(Multiply_IntInt, 144) X(Divide_IntInt, 145) X(Add_IntInt, 146) X(Subtract_IntInt, 147)                         \
    X(LessLess_IntInt, 148) X(GreaterGreater_IntInt, 149) X(Less_IntInt, 150) X(Greater_IntInt, 151)                 \
    X(LessEqual_IntInt, 152) X(GreaterEqual_IntInt, 153) X(EqualEqual_IntInt, 154) X(NotEqual_IntInt, 155)           \
    X(And_IntInt, 156) X(Xor_IntInt, 157) X(Or_IntInt, 158) X(GreaterGreaterGreater_IntInt, 196) X(Min, 249)         \
    X(Max, 250)

// Registered by number and found by name.
#define XN_OBJECT_NATIVES(X)                                                                                         \
    X(Concat_StringString, 112) X(GotoState, 113) X(EqualEqual_ObjectObject, 114) X(Less_StringString, 115)          \
    X(Greater_StringString, 116) X(Enable, 117) X(Disable, 118) X(NotEqual_ObjectObject, 119)                        \
    X(LessEqual_StringString, 120) X(GreaterEqual_StringString, 121) X(EqualEqual_StringString, 122)                 \
    X(NotEqual_StringString, 123) X(ComplementEqual_StringString, 124) X(Len, 125) X(InStr, 126) X(Mid, 127)         \
    X(Left, 128) X(Not_PreBool, 129) X(AndAnd_BoolBool, 130) X(XorXor_BoolBool, 131) X(OrOr_BoolBool, 132)           \
    X(MultiplyEqual_ByteByte, 133) X(DivideEqual_ByteByte, 134) X(AddEqual_ByteByte, 135)                            \
    X(SubtractEqual_ByteByte, 136) X(AddAdd_PreByte, 137) X(SubtractSubtract_PreByte, 138) X(AddAdd_Byte, 139)       \
    X(SubtractSubtract_Byte, 140) X(Complement_PreInt, 141) X(EqualEqual_RotatorRotator, 142)                        \
    X(Subtract_PreInt, 143) XN_OBJECT_INT_OPERATORS(X) X(MultiplyEqual_IntFloat, 159)                                \
    X(DivideEqual_IntFloat, 160) X(AddEqual_IntInt, 161) X(SubtractEqual_IntInt, 162) X(AddAdd_PreInt, 163)          \
    X(SubtractSubtract_PreInt, 164) X(AddAdd_Int, 165) X(SubtractSubtract_Int, 166) X(Rand, 167)                     \
    X(At_StringString, 168) X(Subtract_PreFloat, 169) X(MultiplyMultiply_FloatFloat, 170)                            \
    X(Multiply_FloatFloat, 171) X(Divide_FloatFloat, 172) X(Percent_FloatFloat, 173) X(Add_FloatFloat, 174)          \
    X(Subtract_FloatFloat, 175) X(Less_FloatFloat, 176) X(Greater_FloatFloat, 177) X(LessEqual_FloatFloat, 178)      \
    X(GreaterEqual_FloatFloat, 179) X(EqualEqual_FloatFloat, 180) X(NotEqual_FloatFloat, 181)                        \
    X(MultiplyEqual_FloatFloat, 182) X(DivideEqual_FloatFloat, 183) X(AddEqual_FloatFloat, 184)                      \
    X(SubtractEqual_FloatFloat, 185) X(Abs, 186) X(Sin, 187) X(Cos, 188) X(Tan, 189) X(Atan, 190) X(Exp, 191)        \
    X(Loge, 192) X(Sqrt, 193) X(Square, 194) X(FRand, 195)                                                           \
    X(NotEqual_RotatorRotator, 203) X(ComplementEqual_FloatFloat, 210) X(Subtract_PreVector, 211)                    \
    X(Multiply_VectorFloat, 212) X(Multiply_FloatVector, 213) X(Divide_VectorFloat, 214) X(Add_VectorVector, 215)    \
    X(Subtract_VectorVector, 216) X(EqualEqual_VectorVector, 217) X(NotEqual_VectorVector, 218)                      \
    X(Dot_VectorVector, 219) X(Cross_VectorVector, 220) X(MultiplyEqual_VectorFloat, 221)                            \
    X(DivideEqual_VectorFloat, 222) X(AddEqual_VectorVector, 223) X(SubtractEqual_VectorVector, 224) X(VSize, 225)   \
    X(Normal, 226) X(Invert, 227) X(GetAxes, 229) X(GetUnAxes, 230) X(Log, 231) X(Warn, 232) X(Right, 234)           \
    X(Caps, 235) X(Chr, 236) X(Asc, 237) X(Pow, 241) X(EqualEqual_BoolBool, 242) X(NotEqual_BoolBool, 243)           \
    X(FMin, 244) X(FMax, 245) X(FClamp, 246) X(Lerp, 247) X(Smerp, 248) X(Clamp, 251)                                \
    X(VRand, 252) X(EqualEqual_NameName, 254) X(NotEqual_NameName, 255) X(ClassIsChildOf, 258)                       \
    X(LessLess_VectorRotator, 275) X(GreaterGreater_VectorRotator, 276) X(IsInState, 281) X(GetStateName, 284)       \
    X(Multiply_RotatorFloat, 287) X(Multiply_FloatRotator, 288) X(Divide_RotatorFloat, 289)                          \
    X(MultiplyEqual_RotatorFloat, 290) X(DivideEqual_RotatorFloat, 291) X(Multiply_VectorVector, 296)                \
    X(MultiplyEqual_VectorVector, 297) X(MirrorVectorByNormal, 300) X(IsA, 303) X(Add_RotatorRotator, 316)           \
    X(Subtract_RotatorRotator, 317) X(AddEqual_RotatorRotator, 318) X(SubtractEqual_RotatorRotator, 319)             \
    X(RotRand, 320) X(SaveConfig, 536) X(ResetConfig, 543) X(LoadConfig, 1010) X(Itoa, 1227) X(Atoi, 1228)           \
    X(LogSnd, 2718)

// Registered by number only: no name finds them.
#define XN_OBJECT_UNNAMED_NATIVES(X)                                                                                 \
    X(RemoveInvalidChars, 238) X(ClearOuter, 1850) X(ShortestAngle2D, 1851) X(Clock, 1852) X(Unclock, 1853)          \
    X(PauseLinear, 1856) X(GetLanguage, 3552)

// Found by name only (registered with -1).
#define XN_OBJECT_NAMED_NATIVES(X)                                                                                   \
    X(Acos, -1) X(Asin, -1) X(ClockwiseFrom_IntInt, -1) X(DynamicLoadObject, -1) X(FindObject, -1) X(GetEnum, -1)    \
    X(GetPropertyText, -1) X(InterpCurveEval, -1) X(Localize, -1) X(Normalize, -1) X(OrthoRotation, -1)              \
    X(SetPropertyText, -1) X(StaticSaveConfig, -1)
