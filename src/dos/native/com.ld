/* The DOS program as a .COM file: one segment, loaded at 100h behind the PSP, the stack
   at the top of what the program uses so that DOS can have the rest for the interpreter. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)

/* The deepest path (a fatal report from a console message while the host, with its copy
   of the environment, sits at the bottom of the stack) takes about 7 KiB. */
KVASDORN_STACK_SIZE = 16384;

SECTIONS
{
  . = 0x100;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.* .data.rel.ro*) }
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  kvasdorn_bss_start = .;
  .bss : { *(.bss .bss.*) *(COMMON) }
  kvasdorn_bss_end = .;
  . = ALIGN(16);
  kvasdorn_stack_bottom = .;
  . += KVASDORN_STACK_SIZE;
  kvasdorn_stack_top = .;
  kvasdorn_program_end = .;
  kvasdorn_program_paragraphs = (kvasdorn_program_end + 15) / 16;
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gnu.*) }
}

ASSERT(SIZEOF(.init_array) == 0, "the DOS program runs no static constructors")
/* The two file blocks and the console's block come from DOS right behind the program
   and must still lie inside its segment. */
ASSERT(kvasdorn_program_end <= 0xE000, "the DOS program leaves too little of its segment")
