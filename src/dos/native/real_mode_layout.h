// The numbers real_mode.S and real_mode.h share: the assembly reads and writes the
// Registers struct at these offsets, finds its argument past PUSHAL and the return
// address, and keeps the trap handlers' slots. This file is read by the assembler as well as
// by the compiler, so it holds #defines only; real_mode.h checks each against the C++
// it stands for. Change one side and the DOS build stops until the other agrees.
#pragma once

#define KVASDORN_REGISTERS_EAX 0
#define KVASDORN_REGISTERS_EBX 4
#define KVASDORN_REGISTERS_ECX 8
#define KVASDORN_REGISTERS_EDX 12
#define KVASDORN_REGISTERS_ESI 16
#define KVASDORN_REGISTERS_EDI 20
#define KVASDORN_REGISTERS_ES 24
#define KVASDORN_REGISTERS_CARRY 26
#define KVASDORN_REGISTERS_DS 28
#define KVASDORN_REGISTERS_SIZE 32

// A gate's Registers* lies above PUSHAL's eight registers and CALLL's return address.
#define KVASDORN_GATE_ARGUMENT (8 * 4 + 4)

// The two trap slots (interrupts 0 and 4): offset and segment of the system's handler
// each, and a byte each for whether ours is in the vector.
#define KVASDORN_TRAP_SLOTS 2
#define KVASDORN_DIVIDE_ERROR_VECTOR 0
#define KVASDORN_OVERFLOW_VECTOR 4
#define KVASDORN_TRAP_ORIGINAL_SLOT_BYTES 4
