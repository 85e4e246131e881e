// Start-up code, the critical-error entry and the program loader call of
// the DOS program. The compiler's -m16 code calls with 32-bit return
// addresses (calll/retl), so the routines here that C++ calls end in retl
// and find their arguments from 4(%esp) on (regparm(0)).
        .code16

        .section .text.start, "ax"
        .globl _start
_start:
        // In 8086 code alone until the processor is known. DOS has loaded
        // the image where it runs, and CS, DS, ES and SS all hold the PSP's
        // segment (the header's CS and SS are FFF0h: the load segment less
        // the PSP's 10h paragraphs) with SP at the stack's top. The
        // resident part's data is in the image, zero.
        .arch   i8086
        // The processor: bits 12 to 15 of FLAGS cannot be cleared on an
        // 8086 or 8088 and cannot be set on an 80286 in real mode.
#ifdef TAVREL_FORCE_OLD_CPU
        // A test build: the old processor's way, on any processor.
        jmp     old_cpu
#endif
        // FLAGS as DOS gave them, put back after the test.
        pushf
        pushf
        pop     %cx
        mov     %cx, %ax
        and     $0x0FFF, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xF000, %ax
        cmp     $0xF000, %ax
        je      old_cpu
        mov     %cx, %ax
        or      $0xF000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        popf
        test    $0xF000, %ax
        jnz     cpu_ok
old_cpu:
        mov     $old_cpu_text, %dx
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4CFF, %ax
        int     $0x21
old_cpu_text:
        .ascii  "TAVREL needs a 386 or later\r\n$"
        // The preprocessor defines i386 as 1.
#undef i386
        .arch   i386
cpu_ok:
        // The compiler's code addresses the stack through ESP.
        movzwl  %sp, %esp
        cld
        // BSS to zero, four bytes at a time (it starts and ends on a
        // paragraph).
        mov     $__tavrel_bss_start, %di
        mov     $__tavrel_bss_dwords, %cx
        xor     %eax, %eax
        rep stosl
        // The run's own Ctrl-C and critical-error entries, for the whole
        // run: one 32-bit store each into the vector table. DOS keeps the
        // caller's in the PSP and puts them back from there when the
        // process ends; the resident part puts them in force around a
        // child.
        mov     %ax, %fs
        mov     %cs, %ax
        shl     $16, %eax
        mov     $TavrelInt23Entry, %ax
        movl    %eax, %fs:0x8C
        mov     $TavrelInt24Entry, %ax
        movl    %eax, %fs:0x90
        // DOS gave the program one 64 KiB segment (the header's minimum
        // and maximum allocation), so child programs can be loaded.
        calll   TavrelDosStart
        mov     $0x4C, %ah
        int     $0x21

// The interrupt 24h entry. DOS calls it on its own stack with the error's
// flags in AH; we move to a stack of our own in our segment, let C++ choose
// the answer (TavrelCriticalError) and give it to DOS in AL. Nothing else
// changes for DOS.
        .text
        .globl  TavrelInt24Entry
TavrelInt24Entry:
        mov     %ax, %cs:int24_ax
        mov     %ss, %cs:int24_ss
        mov     %esp, %cs:int24_esp
        mov     %cs, %ax
        mov     %ax, %ss
        mov     $int24_stack_top, %esp
        pushal
        push    %ds
        push    %es
        mov     %ax, %ds
        mov     %ax, %es
        cld
        movzbl  %cs:int24_ax+1, %eax
        pushl   %eax
        calll   TavrelCriticalError
        addl    $4, %esp
        mov     %al, %cs:int24_answer
        pop     %es
        pop     %ds
        popal
        mov     %cs:int24_ss, %ss
        mov     %cs:int24_esp, %esp
        mov     %cs:int24_answer, %al
        iret

// uint32_t TavrelExec(const char* name, void* parameter_block): load and
// execute (4B00h). Gives AX, with bit 16 set when DOS refused. Keeps every
// register and SS:SP itself, which DOS 2 does not. The caller's Ctrl-C and
// critical-error vectors are put in force just before the load, and right
// after the child, before any DOS call, the run's own again
// (TavrelGiveVectors, TavrelTakeVectors: swap.S).
        .globl  TavrelExec
TavrelExec:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        push    %ds
        push    %es
        movl    24(%esp), %edx
        movl    28(%esp), %ebx
        mov     %ss, %cs:exec_ss
        mov     %esp, %cs:exec_esp
        call    TavrelGiveVectors
        mov     $0x4B00, %ax
        int     $0x21
        cli
        mov     %cs:exec_ss, %ss
        mov     %cs:exec_esp, %esp
        sti
        call    TavrelTakeVectors
        pop     %es
        pop     %ds
        movzwl  %ax, %eax
        jnc     2f
        orl     $0x10000, %eax
2:      popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

        .bss
        .balign 4
int24_esp:      .skip 4
exec_esp:       .skip 4
int24_ss:       .skip 2
int24_ax:       .skip 2
exec_ss:        .skip 2
int24_answer:   .skip 1

        // The critical-error entry's stack: never read before written, so
        // not cleared at the start.
        .section .noinit, "aw", @nobits
        .balign 4
int24_stack:    .skip 512
int24_stack_top:

        .section .note.GNU-stack, "", @progbits
