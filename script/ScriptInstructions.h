#pragma once
// The instruction set of compiled scripts: three-operand instructions over numbered value slots,
// the operations they name and the limits of the variable area. The compiler emits them
// (ScriptCompiler.h), the program format writes, reads and checks them (ScriptFormat.h) and the
// interpreter runs them (ScriptProgram.h).

#include <cstdint>

// Operations of the instruction set.
enum TOpCode : int32_t {
    opAdd = 0, opSub, opMul, opIntDiv, opMod, opDiv, opShl, opShr, opNot, opOr, opXor, opAnd,
    opGreaterEqual, opEqual, opLessEqual, opNotEqual, opGreater, opLess, opNegate,
    opJump = 19, opJumpIfFalse = 20, opLoadConst = 23, opStop = 26, opIncrement = 29, opDecrement = 30,
    opCarrier = 34, opCallHost = 42, opSetObject = 44, opReadDyna = 45, opWriteDyna = 46,
    opSetObjectFromSlot = 47, opMove = 48, opCallScript = 49, opReturn = 50, opNewArray = 51,
    opStoreElement = 52, opAppend = 53,
};

// One instruction as the program holds it.
struct TInstruction {
    int32_t First = 0;
    int32_t Second = 0;
    int32_t Op = 0;
};

// The variable area of a program and the array literal's limit.
constexpr int SlotCount = 1000;
constexpr int MaxArrayElements = 201;
// opAppend (First: the variable's slot, Second: the count of terms, followed by the terms' slots
// three to an instruction, as a host call's arguments) adds its terms to the variable in one step,
// a text in place; the most terms one instruction takes.
constexpr int MaxAppendTerms = 30;
// The work of an instruction on long texts counts against a run's budget as one instruction for
// every so many characters it handles.
constexpr int StringCharsPerInstruction = 16;
