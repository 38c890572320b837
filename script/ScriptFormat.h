#pragma once
// The binary program format: a compiled script's constants, labels and instructions as bytes, the
// reader that checks untrusted bytes against the registries before anything runs them, and a
// readable dump. The interpreter (ScriptProgram.h) runs what the reader accepts.
//
// Format (little-endian): the short string "KS1.0"; the constant count and the constants, each
// a kind byte (1 int32, 2 double, 3 string of up to 255 bytes of UTF-8 after a length byte,
// 4 boolean byte, 5 string of an int32 length and its bytes); the label count and each
// label's instruction number; the instruction count and the instructions, each its first
// operand, second operand and operation as int32. A routine's return names the range of its
// own slots (first, end; 0, 0 for none).

#include "ScriptInstructions.h"
#include "ScriptValue.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct TProgramImage {
    std::vector<TScriptValue> Constants;
    std::vector<int32_t> Labels;
    std::vector<TInstruction> Code;
};

// The bytes of a program; a constant of a kind the format has no place for sets problem.
QByteArray WriteProgram(const TProgramImage& image, QString* problem = nullptr);
// Reads and checks untrusted bytes against the registries as they stand: counts within the
// bytes, every operand in range for its operation, label addresses on instructions, carriers
// and argument instructions present, a stop or return last. ECompilerError "Bad header",
// "Unknown reader type" or "Bad program".
TProgramImage ReadProgram(const QByteArray& bytes);
// Checks a program image against the registries as they stand, as ReadProgram does after
// reading: ECompilerError "Bad program" unless every operand is in range for its operation,
// label addresses fall on instructions, carriers and argument instructions are present and a
// stop or return comes last. For each instruction, whether it is code (1) or data that the
// instruction before it reads (0: carriers and argument lists).
std::vector<uint8_t> CheckProgram(const TProgramImage& image);
// A readable listing of a program (one instruction a line).
QString DumpProgram(const TProgramImage& image);
