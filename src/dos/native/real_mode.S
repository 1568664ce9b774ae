# The DOS program's entry, its interrupt gates, its reach into memory outside its own
# segment, and the runtime's traps. A .COM program: CS = DS = ES = SS, code from 100h.
# Its twin is real_mode.h: the offsets into Registers, the gate's argument and the trap
# slots come from real_mode_layout.h, which real_mode.h checks against the C++ struct and
# constants (change the three together); the fatal status and the report's frame come
# from dos/fatal_end.h, as the C++ takes them.
#include "dos/fatal_end.h"
#include "dos/native/real_mode_layout.h"

        .code16

# A report the start-up makes before any C++ can run: written to standard error (handle
# 2) with 8086 instructions only, then the fatal end. `report_end` follows each report.
.macro REPORT_AND_END report
        movw $0x4000, %ax
        movw $2, %bx
        movw $(\report\()_end - \report), %cx
        movw $\report, %dx
        int $0x21
        movw $(0x4c00 + KVASDORN_FATAL_STATUS), %ax
        int $0x21
.endm

        .section .text.start,"ax",@progbits
        .globl _start
_start:
        cld
        # Up to here and in not_386 only 8086 instructions: the test of the processor must
        # run on every processor a PC may have. FLAGS bits 12-15 cannot be cleared on the
        # 8086 and 8088 and cannot be set on the 80286 in real mode; from the 386 on, bits
        # 12-14 can (IsThe386OrLater in native_layout.cpp is the same decision in C++).
        pushfw
        popw %cx
        movw %cx, %ax
        andw $0x0FFF, %ax
        pushw %ax
        popfw
        pushfw
        popw %ax
        andw $0xF000, %ax
        cmpw $0xF000, %ax
        je not_386
        movw %cx, %ax
        orw $0xF000, %ax
        pushw %ax
        popfw
        pushfw
        popw %ax
        pushw %cx
        popfw
        andw $0xF000, %ax
        jnz the_386
not_386:
        REPORT_AND_END not_386_report
the_386:
        # DOS says in PSP 02h where the memory it gave us ends; the program needs all of
        # it up to the top of its stack.
        movw 2, %ax
        movw %cs, %bx
        subw %bx, %ax
        cmpw $kvasdorn_program_paragraphs, %ax
        jb no_memory
        movl $kvasdorn_stack_top, %esp
        xorl %ebp, %ebp
        movw $kvasdorn_bss_start, %di
        movw $kvasdorn_bss_end, %cx
        subw %di, %cx
        xorb %al, %al
        rep stosb
        # A freestanding compiler gives main no special linkage: it is main(int, char**),
        # its arguments in EAX and EDX (the program is built with -mregparm=3).
        xorl %eax, %eax
        xorl %edx, %edx
        calll _Z4mainiPPc
        movb $0x4c, %ah
        int $0x21

no_memory:
        REPORT_AND_END no_memory_report

        .section .rodata.no_memory,"a",@progbits
no_memory_report:
        .ascii KVASDORN_REPORT_START, KVASDORN_INSUFFICIENT_MEMORY, KVASDORN_REPORT_OFFSET
        .ascii "0000", KVASDORN_REPORT_SEGMENT, KVASDORN_REPORT_PROGRAM, KVASDORN_REPORT_END
no_memory_report_end:
not_386_report:
        .ascii KVASDORN_REPORT_START, KVASDORN_MESSAGE_PREFIX "386 processor required", KVASDORN_REPORT_OFFSET
        .ascii "0000", KVASDORN_REPORT_SEGMENT, KVASDORN_REPORT_PROGRAM, KVASDORN_REPORT_END
not_386_report_end:

# void gate(Registers*): loads the registers with DS and ES, calls the interrupt, stores
# them back with ES and the carry flag. DOS 2 keeps nothing across EXEC but CS:IP, so the stack and the
# data segments come back from CS.
.macro INTERRUPT_GATE name, number
        .section .text.\name,"ax",@progbits
        .globl \name
        .type \name, @function
\name:
        pushal
        movl %esp, %cs:gate_saved_esp
        movl KVASDORN_GATE_ARGUMENT(%esp), %ebp
        movw KVASDORN_REGISTERS_ES(%ebp), %es
        movl KVASDORN_REGISTERS_EAX(%ebp), %eax
        movl KVASDORN_REGISTERS_EBX(%ebp), %ebx
        movl KVASDORN_REGISTERS_ECX(%ebp), %ecx
        movl KVASDORN_REGISTERS_EDX(%ebp), %edx
        movl KVASDORN_REGISTERS_ESI(%ebp), %esi
        movl KVASDORN_REGISTERS_EDI(%ebp), %edi
        movw KVASDORN_REGISTERS_DS(%ebp), %ds
        int $\number
        movl %eax, %cs:gate_eax
        setc %cs:gate_carry
        movw %cs, %ax
        movw %ax, %ss
        movl %cs:gate_saved_esp, %esp
        movw %ax, %ds
        cld
        movl KVASDORN_GATE_ARGUMENT(%esp), %ebp
        movw %es, KVASDORN_REGISTERS_ES(%ebp)
        movw %ax, %es
        movl %cs:gate_eax, %eax
        movl %eax, KVASDORN_REGISTERS_EAX(%ebp)
        movl %ebx, KVASDORN_REGISTERS_EBX(%ebp)
        movl %ecx, KVASDORN_REGISTERS_ECX(%ebp)
        movl %edx, KVASDORN_REGISTERS_EDX(%ebp)
        movl %esi, KVASDORN_REGISTERS_ESI(%ebp)
        movl %edi, KVASDORN_REGISTERS_EDI(%ebp)
        movb %cs:gate_carry, %al
        movb %al, KVASDORN_REGISTERS_CARRY(%ebp)
        popal
        retl
.endm

        INTERRUPT_GATE kvasdorn_int21, 0x21
        INTERRUPT_GATE kvasdorn_int10, 0x10

# uint16_t kvasdorn_far_peek16(segment, offset)
        .section .text.kvasdorn_far_peek16,"ax",@progbits
        .globl kvasdorn_far_peek16
kvasdorn_far_peek16:
        movl 4(%esp), %eax
        movl 8(%esp), %edx
        movw %ax, %es
        movzwl %es:(%edx), %eax
        movw %ds, %dx
        movw %dx, %es
        retl

# void kvasdorn_far_poke16(segment, offset, value)
        .section .text.kvasdorn_far_poke16,"ax",@progbits
        .globl kvasdorn_far_poke16
kvasdorn_far_poke16:
        movl 4(%esp), %eax
        movw %ax, %es
        movl 8(%esp), %edx
        movl 12(%esp), %eax
        movw %ax, %es:(%edx)
        movw %ds, %dx
        movw %dx, %es
        retl

# Both far copies move four bytes a turn, then the rest (ECX, the count, in EDX meanwhile).
.macro COPY_COUNT_IN_ECX
        movl %ecx, %edx
        shrl $2, %ecx
        rep movsl
        movl %edx, %ecx
        andl $3, %ecx
        rep movsb
.endm

# void kvasdorn_far_copy_in(segment, offset, into, count)
        .section .text.kvasdorn_far_copy_in,"ax",@progbits
        .globl kvasdorn_far_copy_in
kvasdorn_far_copy_in:
        pushl %esi
        pushl %edi
        movl 12(%esp), %eax
        movl 16(%esp), %esi
        movl 20(%esp), %edi
        movl 24(%esp), %ecx
        pushw %ds
        movw %ax, %ds
        COPY_COUNT_IN_ECX
        popw %ds
        popl %edi
        popl %esi
        retl

# void kvasdorn_far_copy_out(segment, offset, from, count)
        .section .text.kvasdorn_far_copy_out,"ax",@progbits
        .globl kvasdorn_far_copy_out
kvasdorn_far_copy_out:
        pushl %esi
        pushl %edi
        movl 12(%esp), %eax
        movl 16(%esp), %edi
        movl 20(%esp), %esi
        movl 24(%esp), %ecx
        movw %ax, %es
        COPY_COUNT_IN_ECX
        movw %ds, %ax
        movw %ax, %es
        popl %edi
        popl %esi
        retl

# The traps: entered by the processor while the program runs (a child of ours runs with
# the system's handlers in the vectors). They move to a stack of their own and hand over
# to C++, which reports and ends the process.
        .section .text.kvasdorn_traps,"ax",@progbits
        .globl kvasdorn_divide_trap
        .globl kvasdorn_overflow_trap
kvasdorn_divide_trap:
        movw $0, %cs:trap_vector
        jmp trap_common
kvasdorn_overflow_trap:
        movw $4, %cs:trap_vector
trap_common:
        cli
        popw %cs:trap_offset
        movl %cs:gate_saved_esp, %eax
        movl %eax, %cs:trap_saved_gate_esp
        movw %cs, %ax
        movw %ax, %ds
        movw %ax, %es
        movw %ax, %ss
        movl $trap_stack_top, %esp
        sti
        cld
        xorl %ebp, %ebp
        movzwl trap_offset, %eax
        pushl %eax
        movzwl trap_vector, %eax
        pushl %eax
        calll kvasdorn_trap_entered

# void kvasdorn_end_after_trap(return_code): the end of whichever process the trap hit.
# Should that ever be a child, DOS goes back into our EXEC, whose gate needs its stack
# again.
        .globl kvasdorn_end_after_trap
kvasdorn_end_after_trap:
        movl 4(%esp), %eax
        movl %cs:trap_saved_gate_esp, %edx
        movl %edx, %cs:gate_saved_esp
        movb $0x4c, %ah
        int $0x21

# Entered by DOS once the process has ended, on the parent's stack: whatever ended the
# program, its traps must not stay in the vectors.
        .section .text.kvasdorn_terminate_hook,"ax",@progbits
        .globl kvasdorn_terminate_hook
kvasdorn_terminate_hook:
        pushw %ds
        pushal
        cmpb $0, %cs:kvasdorn_trap_installed
        je 1f
        movw $(0x2500 + KVASDORN_DIVIDE_ERROR_VECTOR), %ax
        ldsw %cs:kvasdorn_trap_original, %dx
        int $0x21
        movb $0, %cs:kvasdorn_trap_installed
1:
        cmpb $0, %cs:kvasdorn_trap_installed+1
        je 2f
        movw $(0x2500 + KVASDORN_OVERFLOW_VECTOR), %ax
        ldsw %cs:kvasdorn_trap_original+KVASDORN_TRAP_ORIGINAL_SLOT_BYTES, %dx
        int $0x21
        movb $0, %cs:kvasdorn_trap_installed+1
2:
        cmpb $0, %cs:kvasdorn_strategy_taken
        je 3f
        movw $0x5801, %ax
        movw %cs:kvasdorn_caller_strategy, %bx
        int $0x21
        movb $0, %cs:kvasdorn_strategy_taken
3:
        popal
        popw %ds
        ljmpw *%cs:kvasdorn_original_terminate

# INT 23h while the program runs: the break is noted for the look before the COPY, and
# the IRET tells DOS to go on with the call instead of ending the process.
        .section .text.kvasdorn_break_handler,"ax",@progbits
        .globl kvasdorn_break_handler
kvasdorn_break_handler:
        movb $1, %cs:kvasdorn_break_seen
        iret

        .data
        .globl kvasdorn_trap_original
        .globl kvasdorn_trap_installed
        .globl kvasdorn_original_terminate
kvasdorn_trap_original:
        .fill KVASDORN_TRAP_SLOTS * 2, 2, 0
kvasdorn_original_terminate:
        .word 0, 0
kvasdorn_trap_installed:
        .fill KVASDORN_TRAP_SLOTS, 1, 0
        .globl kvasdorn_caller_strategy
        .globl kvasdorn_strategy_taken
        .globl kvasdorn_break_seen
kvasdorn_strategy_taken:
        .byte 0
kvasdorn_break_seen:
        .byte 0
        .balign 2
kvasdorn_caller_strategy:
        .word 0
        .balign 4
gate_saved_esp:
        .long 0
gate_eax:
        .long 0
trap_saved_gate_esp:
        .long 0
trap_vector:
        .word 0
trap_offset:
        .word 0
gate_carry:
        .byte 0

        .bss
        .balign 16
trap_stack:
        .skip 1024
trap_stack_top:

        .section .note.GNU-stack,"",@progbits
